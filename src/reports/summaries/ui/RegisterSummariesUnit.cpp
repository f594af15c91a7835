/*
 * Registers the goods report windows at start-up: each window class becomes known to the program
 * by type, and nearly every one gets an access right with its key, title and description. Three
 * local templates cover the windows whose description follows a fixed pattern; the rest are
 * registered by hand. Two action handlers open windows registered here by class name and then
 * switch them to the payments view. RegisterSummariesUnit has to run before those actions fire or
 * a window is asked for by name.
 */
#include "RegisterSummariesUnit.h"

#include "DvigNNUnit.h"
#include "EditRefGoodsInPlanUnit.h"
#include "EditRefGoodsOutPlanUnit.h"
#include "InSummaryGoodsUnit.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "InSummaryGoodsOrgsUnit.h"
#include "InSummaryGoodsStoragesUnit.h"
#include "OutSummaryGoodsDaysUnit.h"
#include "OutSummaryGoodsInOrgsUnit.h"
#include "OutSummaryGoodsOrgsUnit.h"
#include "OutSummaryGoodsStoragesUnit.h"
#include "OutSummaryGoodsUnit.h"
#include "ReportFrameUnit.h"
#include "RightsGate.h"
#include "BalancesGroupUnit.h"
#include "BalancesStoragesUnit.h"
#include "SummaryOrgsBalancesUnit.h"
#include "SummaryStoragesBalancesUnit.h"
#include "SummaryStoragesBalancesDinamicUnit.h"
#include "RealizDiapazonSumUnit.h"
#include "BalancesPricesDinamicUnit.h"
#include "CheckBadFirstCenaUnit.h"
#include "zvControls.h"

#include <QComboBox>

namespace {

// A report window and its right ("Доступ к отчету").
template <class TForm>
void registerReport(const char *key, const QString &caption)
{
    // The form class and its right are registered together, so a window added through this
    // template cannot end up known but without a right.
    RegisterKnownForm<TForm>();
    // The title is quoted inside the description. For REPORTS:CHECKFIXPRICES the result is: Доступ
    // к отчету "Проверка максимальных цен продажи". The key is plain Latin text, so fromLatin1 is
    // enough for it; the Cyrillic captions arrive as ready QStrings.
    RegisterPolicy(QString::fromLatin1(key), caption, QStringLiteral("Доступ к отчету \"") + caption + QLatin1Char('"'), true, true, 0);
}

// A summary statement window and its right ("Доступ к отчетной форме").
template <class TForm>
void registerStatement(const char *key, const QString &caption)
{
    RegisterKnownForm<TForm>();
    // Differs from registerReport only in the wording of the description. The wording is the whole
    // reason to choose one template over another, as the key format and the other arguments are
    // the same.
    RegisterPolicy(QString::fromLatin1(key), caption, QStringLiteral("Доступ к отчетной форме \"") + caption + QLatin1Char('"'), true,
                   true, 0);
}

// An analytic window and its right ("Доступ к аналитической форме").
template <class TForm>
void registerAnalytic(const char *key, const QString &caption)
{
    RegisterKnownForm<TForm>();
    RegisterPolicy(QString::fromLatin1(key), caption, QStringLiteral("Доступ к аналитической форме \"") + caption + QLatin1Char('"'), true,
                   true, 0);
}

} // namespace

void RegisterSummariesUnit()
{
    RegisterKnownForm<TDvigNNForm>();
    // Written out instead of using a template because the short title and the text in the
    // description differ here: the title says "по коду", the description "по товарному коду". The
    // description comes from ReportRightDescription.
    RegisterPolicy(QStringLiteral("REPORTS:DVIGNN"), QStringLiteral("Движение по коду"),
                   ReportRightDescription(QStringLiteral("Движение по товарному коду")), true, true, 0);
    RegisterKnownForm<TOutSummaryGoodsForm>();
    RegisterPolicy(QStringLiteral("REPORTS:OUTSUMMARYGOODS"), QStringLiteral("Ведомость реализации товаров"),
                   ReportRightDescription(QStringLiteral("Ведомость реализации товаров")), true, true, 0);
    // The statement by payments: the window with its payment switch on the payments.
    RegisterActionHandler(QStringLiteral("ActionOutSummaryGoods1"), [] {
        // The window is created by its class name given as a string, so the compiler does not
        // notice a renamed class. The name has to match a form registered with RegisterKnownForm,
        // as is done just above.
        QWidget *w = CreateFormWithWaitCursor(
            [](QWidget *owner) { return CreateKnownForm(QStringLiteral("TOutSummaryGoodsForm"), owner); }, nullptr, false);
        auto *f = qobject_cast<TOutSummaryGoodsForm *>(w);
        // qobject_cast gives null both for a null window and for one of another class, and the
        // action then ends without showing anything.
        if (!f)
            return;
        AdjustFormStyleToInterface(f);
        f->show();
        // Index 1 is set last, on a window already shown, so it replaces whatever the switch
        // received while the window was being created and shown.
        f->CheckOplat->setCurrentIndex(1);
    });
    registerStatement<TOutSummaryGoodsOrgsForm>("REPORTS:OUTSUMMARYGOODSORGS",
                                                QStringLiteral("Суммарная ведомость реализации товаров по покупателям"));
    registerStatement<TOutSummaryGoodsStoragesForm>("REPORTS:OUTSUMMARYGOODSSTORAGES",
                                                    QStringLiteral("Суммарная ведомость реализации товаров по складам"));
    registerStatement<TOutSummaryGoodsInOrgsForm>("REPORTS:OUTSUMMARYGOODSINORGS",
                                                  QStringLiteral("Суммарная ведомость реализации товаров по поставщикам"));
    registerStatement<TOutSummaryGoodsDaysForm>("REPORTS:OUTSUMMARYGOODSDAYS", QStringLiteral("Суммарная ведомость реализации по дням"));
    RegisterKnownForm<TInSummaryGoodsForm>();
    RegisterPolicy(QStringLiteral("REPORTS:INSUMMARYGOODS"), QStringLiteral("Ведомость поступлений"),
                   ReportRightDescription(QStringLiteral("Ведомость поступлений")), true, true, 0);
    // The per-goods plan header dialogs, opened by class name by the statements and the plan books.
    RegisterKnownForm<TEditRefGoodsOutPlanForm>();
    // The two plan dialogs get no RegisterPolicy call here, unlike the report windows around them;
    // they are only made known by class.
    RegisterKnownForm<TEditRefGoodsInPlanForm>();
    registerStatement<TInSummaryGoodsOrgsForm>("REPORTS:INSUMMARYGOODSORGS",
                                               QStringLiteral("Суммарная ведомость поступлений товаров по поставщикам"));
    registerStatement<TInSummaryGoodsStoragesForm>("REPORTS:INSUMMARYGOODSSTORAGES",
                                                   QStringLiteral("Суммарная ведомость поступлений товаров по складам"));
    // The by-buyers statement counted by payment.
    RegisterActionHandler(QStringLiteral("ActionOutSummaryGoodsOrgs1"), [] {
        // Same steps and same order as in ActionOutSummaryGoods1, with the by-buyers window:
        // create by name, check the class, adjust the style, show, then set the switch.
        QWidget *w = CreateFormWithWaitCursor(
            [](QWidget *owner) { return CreateKnownForm(QStringLiteral("TOutSummaryGoodsOrgsForm"), owner); }, nullptr, false);
        auto *f = qobject_cast<TOutSummaryGoodsOrgsForm *>(w);
        if (!f)
            return;
        AdjustFormStyleToInterface(f);
        f->show();
        f->CheckOplat->setCurrentIndex(1);
    });
    // The template argument and the key are independent of each other. A right is tied to its
    // window by nothing but this line, so both have to be changed with care.
    registerReport<TSummaryStoragesBalancesForm>("REPORTS:SUMMARYSTORAGESBALANCES", QStringLiteral("Суммарные остатки на складах"));
    registerReport<TSummaryOrgsBalancesForm>("REPORTS:SUMMARYORGSBALANCES", QStringLiteral("Суммарные остатки по поставщикам"));
    registerReport<TBalancesGroupForm>("REPORTS:GROUPS:BALANCESGROUP", QStringLiteral("Товарные остатки и движение по группам"));
    registerReport<TBalancesStoragesForm>("REPORTS:STORAGES:BALANCESSTORAGES", QStringLiteral("Товарные остатки и движение по складам"));
    registerAnalytic<TSummaryStoragesBalancesDinamicForm>("REPORTS:SUMMARYSTORAGESBALANCESDINAMIC",
                                                           QStringLiteral("Динамика остатков и выручек на складах"));
    registerReport<TRealizDiapazonForm>("REPORTS:REALIZDIAPAZON", QStringLiteral("Сводная ведомость реализации товаров по ценовым диапазонам"));
    registerReport<TRealizDiapazonSumForm>("REPORTS:REALIZDIAPAZONSUM",
                                           QStringLiteral("Сводная ведомость реализации товаров по диапазонам сумм документов"));
    registerAnalytic<TBalancesPricesDinamicForm>("REPORTS:BALANCESPRICESDINAMIC", QStringLiteral("Динамика цен за период (остатки)"));
    registerReport<TCheckBadFirstCenaForm>("REPORTS:CHECKFIXPRICES", QStringLiteral("Проверка максимальных цен продажи"));
}
