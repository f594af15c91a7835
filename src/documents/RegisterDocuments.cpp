#include "RegisterDocuments.h"

#include "InInvoiceUnit.h"
#include "OutInvoiceUnit.h"
#include "RegisterInInvoicesListUnit.h"
#include "RegisterOutInvoicesListUnit.h"

void RegisterDocuments()
{
    RegisterInInvoiceUnit();
    RegisterInInvoicesListUnit();
    RegisterOutInvoiceUnit();
    RegisterOutInvoicesListUnit();
}
