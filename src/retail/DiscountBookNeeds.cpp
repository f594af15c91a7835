/*
 * Tests the settings that discount rules depend on and turns whatever is missing into one line of
 * text for the user. The functions are independent: each reads the settings object handed to it
 * and returns an empty string when there is nothing to report, so the caller can show the answer
 * as it stands. The names of the settings pages are shared constants that end the sentences.
 */
#include "DiscountBookNeeds.h"

#include "AppIniFile.h"
#include "MyDBIniFile.h"
#include "ReceiptReason.h"

#include <QStringList>

namespace {
const QString kDiscountsPage = QStringLiteral("Установки → Документы → Накладные → Чеки ТЗ → Скидки");
const QString kPeripheryPage = QStringLiteral("Установки → Документы → Накладные → Чеки ТЗ → Периферия");
const QString kReasonsPage = QStringLiteral("Установки → Документы → Накладные → Чеки ТЗ → Скидки по типам операций");

// A mode of the receipt has a reason with some payment kind.
bool modeHasReason(TMyDBIniFile &Ini, const QString &Mode)
{
    // The first payment kind with a nonzero reason settles the answer; which reason it is does not
    // matter here.
    for (TCashPayKind p : {TCashPayKind::Cash, TCashPayKind::Cashless, TCashPayKind::BankCard, TCashPayKind::Certificate})
        if (ReceiptReason(Ini, {p, Mode, 0, false}) != 0)
            return true;
    return false;
}
} // namespace

QString FixedDiscountsNeeds(TMyDBIniFile &Ini)
{
    if (!Ini.CheckFixedDiscounts())
        return QStringLiteral("Фиксированные скидки не действуют: включите \"Активизировать фиксированные скидки по списку "
                              "\"фиксированные надбавки/скидки\"\" в ")
            + kDiscountsPage;
    // Ticks on days 1 and 5 leave anyDay true and allDays false, which gives the hint; seven ticks
    // give true and true, and no hint.
    bool anyDay = false, allDays = true;
    for (quint8 d = 1; d <= 7; ++d) {
        anyDay = anyDay || Ini.FixedDiscountsDays(d);
        allDays = allDays && Ini.FixedDiscountsDays(d);
    }
    // Every day ticked or none: every day (as the receipt reads it).
    if (anyDay && !allDays)
        return QStringLiteral("Фиксированные скидки действуют только в отмеченные дни недели: ") + kDiscountsPage;
    return QString();
}

QString CouponTypesNeeds(TAppIniFile &App)
{
    // Trimming makes a script name made of spaces count as missing.
    if (App.CashDiscountCouponsPrintScript().trimmed().isEmpty())
        return QStringLiteral("Купоны не выдаются: укажите \"Скрипт печати скидочного купона\" в ") + kPeripheryPage;
    return QString();
}

QString ClubButtonsNeeds(TMyDBIniFile &Ini)
{
    // Captions are gathered first because one hidden button needs a singular sentence and two need
    // a plural one.
    QStringList hidden;
    if (!modeHasReason(Ini, QStringLiteral("Diskont")))
        hidden << QStringLiteral("\"Ди\"");
    if (!modeHasReason(Ini, QStringLiteral("Diskont1")))
        hidden << QStringLiteral("\"Ди1\"");
    if (hidden.isEmpty())
        return QString();
    if (hidden.size() == 1)
        return QStringLiteral("Кнопка ") + hidden[0] + QStringLiteral(" в чеке скрыта: укажите для нее основание в ") + kReasonsPage;
    return QStringLiteral("Кнопки ") + hidden.join(QStringLiteral(" и ")) + QStringLiteral(" в чеке скрыты: укажите для них основания в ")
        + kReasonsPage;
}
