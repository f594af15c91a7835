/*
 * Makes seven analytic report windows known to the program and declares the rights that go with
 * them, in one call without arguments or result. The three assortment-plan crosses go through a
 * template that derives the right's description from its caption. The other four write the form
 * and the right out separately, since their descriptions are worded or built differently. One of
 * those windows also gets a second right, for printing.
 */
#include "RegisterAnalyticReportsUnits.h"

#include "AccGroupsInStorages1Unit.h"
#include "AccGroupsInStorages2Unit.h"
#include "AccGroupsInStoragesUnit.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "MoneysBalancesOutUnit.h"
#include "OutSummariesAndUsersUnit.h"
#include "OutSummaryGiftsUnit.h"
#include "PaySummUnit.h"
#include "ReportFrameUnit.h"

namespace {

// The right's caption is the menu entry's; the description quotes it.
template <class T>
void registerAnalyticReport(const char *key, const QString &caption)
{
    RegisterKnownForm<T>();
    // The caption goes into the description between quotes, so it is passed without quotes of its
    // own. The key is read as Latin-1 and has to stay plain ASCII, unlike the caption.
    RegisterPolicy(QString::fromLatin1(key), caption, QStringLiteral("Доступ к отчету \"") + caption + QStringLiteral("\""), true, true, 0);
}

} // namespace

void RegisterAnalyticReportsUnits()
{
    registerAnalyticReport<TAccGroupsInStoragesForm>("REPORTS:ACCJOINTOVINSTORAGES",
                                                     QStringLiteral("Кросс-отчет по асс.планам: товары/склады"));
    registerAnalyticReport<TAccGroupsInStorages1Form>("REPORTS:ACCJOINTOVINSTORAGES1",
                                                      QStringLiteral("Кросс-отчет по асс.планам: склады/группы"));
    registerAnalyticReport<TAccGroupsInStorages2Form>("REPORTS:ACCJOINTOVINSTORAGES2",
                                                      QStringLiteral("Кросс-отчет по асс.планам: товары/асс.планы"));
    // Written out because the description is a sentence of its own and not the quoted caption that
    // the template would produce.
    RegisterKnownForm<TPaySummForm>();
    RegisterPolicy(QStringLiteral("MONEYS:PAYSUMM"), QStringLiteral("Входящие и исходящие выплаты"),
                   QStringLiteral("Отчет по выплатам (входящим и исходящим) от контрагентов(контрагентам)"), true, true, 0);
    RegisterKnownForm<TMoneysBalancesOutForm>();
    RegisterPolicy(QStringLiteral("MONEYS:BALANCESOUT"), QStringLiteral("Товары на реализации"),
                   QStringLiteral("Отчет по товарам, находящимся на реализации у покупателей (не оплачено)"), true, true, 0);
    RegisterKnownForm<TOutSummaryGiftsForm>();
    RegisterPolicy(QStringLiteral("REPORTS:OUTSUMMARYGIFTS"), QStringLiteral("Отчет по подаркам в рознице"),
                   ReportRightDescription(QStringLiteral("Отчет по подаркам в рознице")), true, true, 0);
    RegisterKnownForm<TOutSummariesAndUsersForm>();
    RegisterPolicy(QStringLiteral("REPORTS:OUTSUMMARIESANDUSERS"), QStringLiteral("Отчет по выручкам и кассирам"),
                   ReportRightDescription(QStringLiteral("Отчет по выручкам и кассирам")), true, true, 0);
    // No form goes with this right: it extends the window's key with ":PRINT" and concerns an
    // action inside that window.
    RegisterPolicy(QStringLiteral("REPORTS:OUTSUMMARIESANDUSERS:PRINT"), QStringLiteral("Отчет по выручкам и кассирам: печать"),
                   QStringLiteral("Доступ к печати из формы \"Отчет по выручкам и кассирам\""), true, true, 0);
}
