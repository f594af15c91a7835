/*
 * Registers nine cross report windows, each with one right, through a single template. The
 * template ties the form class to its key, so adding a report takes one line and the form cannot
 * be registered there without its right.
 */
#include "RegisterCrossReportsUnits.h"

#include "CrossBalancesStoragesAndDatesUnit.h"
#include "CrossGroupBalancesUnit.h"
#include "CrossInOrgsAndDatesPricesUnit.h"
#include "CrossInOrgsAndDatesUnit.h"
#include "CrossInStoragesAndDatesUnit.h"
#include "CrossInStoragesAndDocReasonsUnit.h"
#include "CrossOutOrgsAndDatesUnit.h"
#include "CrossOutStoragesAndDatesUnit.h"
#include "CrossOutStoragesAndDocReasonsUnit.h"
#include "FBUserProgram.h"
#include "KnownForms.h"

namespace {

// The default caption is instantiated when a call leaves the argument out, so a form needs a
// static Caption() just for that case; a caption passed explicitly replaces it in both the right's
// caption and its description.
template <class T>
void registerReport(const char *key, const QString &caption = T::Caption())
{
    RegisterKnownForm<T>();
    RegisterPolicy(QString::fromLatin1(key), caption, QStringLiteral("Доступ к отчету \"") + caption + QStringLiteral("\""), true, true, 0);
}

} // namespace

void RegisterCrossReportsUnits()
{
    registerReport<TCrossInStoragesAndDocReasonsForm>("REPORTS:CROSSINSTORAGESANDDOCREASONS");
    // The issues window's right is captioned otherwise than the window.
    registerReport<TCrossOutStoragesAndDocReasonsForm>("REPORTS:CROSSOUTSTORAGESANDDOCREASONS",
                                                       QStringLiteral("Кросс-отчет: Склады и Основания в расходных документах"));
    registerReport<TCrossOutStoragesAndDatesForm>("REPORTS:CROSSOUTSTORAGESANDDATES");
    registerReport<TCrossInStoragesAndDatesForm>("REPORTS:CROSSINSTORAGESANDDATES");
    registerReport<TCrossBalancesStoragesAndDatesForm>("REPORTS:CROSSBALANCESSTORAGESANDDATES");
    registerReport<TCrossOutOrgsAndDatesForm>("REPORTS:CROSSOUTORGSANDDATES");
    registerReport<TCrossInOrgsAndDatesForm>("REPORTS:CROSSINORGSANDDATES");
    registerReport<TCrossInOrgsAndDatesPricesForm>("REPORTS:CROSSINORGSANDDATESPRICES");
    registerReport<TCrossGroupBalancesForm>("REPORTS:CROSSGROUPBALANCES");
}
