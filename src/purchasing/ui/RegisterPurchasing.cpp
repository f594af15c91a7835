#include "RegisterPurchasing.h"

#include "EditPricesHeadersForm.h"
#include "PricesHeadersForm.h"
#include "RefFormRegistry.h"

void RegisterPurchasingWindows()
{
    RegisterRefEditForm(QString::fromLatin1(TEditPricesHeadersForm::staticMetaObject.className()),
                        [](QWidget *parent) -> QWidget * { return new TEditPricesHeadersForm(parent); });
    RegisterRefListFormClass<TPricesHeadersForm>();
}
