/*
 * Announces the purchasing windows, access rights and main-window actions to the program's
 * registries. RegisterPurchasing() is a plain forward to RegisterPurchasingWindows(), which calls
 * the registration functions of the separate windows and then adds the summary price list's rights
 * and its action. Forms are registered as classes or factory functions, so this code creates no
 * window itself; the factories run when a registry asks for a form.
 */
#include "RegisterPurchasing.h"

#include "DefectLoaderUnit.h"

#include "AnalizeGlossariesUnit.h"
#include "CommercialOfferListUnit.h"
#include "EditPriceForm.h"
#include "EditPricesHeadersForm.h"
#include "GetVarListUnit.h"
#include "FBUserProgram.h"
#include "InvoicesAutoGenUnit.h"
#include "KnownForms.h"
#include "MultiPriceUIUnit.h"
#include "PreqIncomeListUnit.h"
#include "PricesCrossUnit.h"
#include "PricesHeadersForm.h"
#include "PricesUnit.h"
#include "RefFormRegistry.h"
#include "RightsGate.h"
#include "p2EditDefectUnit.h"
#include "p2RefPReqsUnit.h"

void RegisterPurchasing() { RegisterPurchasingWindows(); }

void RegisterPurchasingWindows()
{
    // The key is taken from the class's meta object, so renaming the class changes the key as
    // well.
    RegisterRefEditForm(QString::fromLatin1(TEditPricesHeadersForm::staticMetaObject.className()),
                        [](QWidget *parent) -> QWidget * { return new TEditPricesHeadersForm(parent); });
    RegisterRefListFormClass<TPricesHeadersForm>();
    RegisterRefEditForm(QString::fromLatin1(TEditPriceForm::staticMetaObject.className()),
                        [](QWidget *parent) -> QWidget * { return new TEditPriceForm(parent); });
    RegisterKnownForm<TGetVarListForm>();
    RegisterPricesWindows();
    RegisterPricesCrossWindow();
    RegisterRefEditFormClass<TEditDefectForm>();
    RegisterAnalizeGlossariesForm();
    RegisterPReqWindows();
    RegisterCommercialOfferWindows();
    RegisterPreqIncomeWindows();
    RegisterInvoicesAutoGenWindows();
    RegisterDefectLoaderScripts();

    // The summary price list: its rights and the main window's action.
    RegisterPolicy(QStringLiteral("PRICESIN:MULTIPRICE"), QStringLiteral("Сводный прайс-лист"),
                   QStringLiteral("Доступ к окну \"Сводный прайс-лист\""), true, true, 1);
    // The part after the last colon names a right under PRICESIN:MULTIPRICE. These keys are plain
    // strings, so a place that checks such a right has to use the identical spelling, including
    // the Russian part.
    RegisterPolicy(QStringLiteral("PRICESIN:MULTIPRICE:Настройки"), QStringLiteral("Настройки"),
                   QStringLiteral("Доступ к странице настроек в сводном прайс-листе"), true, false, 1);
    RegisterPolicy(QStringLiteral("PRICESIN:MULTIPRICE:Скидки"), QStringLiteral("Доступ к скидкам"),
                   QStringLiteral("Доступ к настройкам скидок в сводном прайс-листе"), true, false, 1);
    RegisterPolicy(QStringLiteral("PRICESIN:MULTIPRICE:Генерация заявок"), QStringLiteral("Генерация заявок"),
                   QStringLiteral("Доступ к генерации готовых заявок в сводном прайс-листе"), true, false, 1);
    RegisterPolicy(QStringLiteral("REPORTS:PREQLIST"), QStringLiteral("Заявки"),
                   QStringLiteral("Доступ к исходящим заявкам (поставщикам)"), true, false, 1);
    // Links the action name to a function; ShowMultiPrice() runs when the action is invoked, not
    // during registration.
    RegisterActionHandler(QStringLiteral("ActionMultiprice"), [] { ShowMultiPrice(); });
}
