#include "RegisterDocuments.h"

#include "InInvoiceUnit.h"
#include "OutInvoiceUnit.h"
#include "RegisterInInvoicesListUnit.h"

void RegisterDocuments()
{
    RegisterInInvoiceUnit();
    RegisterInInvoicesListUnit();
    RegisterOutInvoiceUnit();
}
