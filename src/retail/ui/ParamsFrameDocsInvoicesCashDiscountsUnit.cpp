/*
 * Builds the controls for timed and fixed discounts in their screen order, then ties them to
 * settings in a second pass whose order is that of loading and saving. Arrays of widgets
 * (weekdays, times, percents) carry the controls from the first pass to the second, so an index
 * must mean the same thing in both. Most values use the stock check, spin and float bindings. The
 * four times have their own load step: checkStoredTime looks at the raw text first, and the typed
 * getter is called when that text is a number or blank. Times are kept as a fraction of a day and
 * edited as hours and minutes.
 */
#include "ParamsFrameDocsInvoicesCashDiscountsUnit.h"

#include "Exceptions.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "zvShowHintUnit.h"

#include <QDoubleSpinBox>
#include <QTimeEdit>

namespace {
// Monday comes first: index d stands for day d + 1 in the control names and in the stored day
// keys, so reordering the names would put a label on another day's setting.
const char *const kWeekdays[7] = {"Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота", "Воскресенье"};

// The four times: control, key, header of the alert when the stored text is no time.
struct TTimeCell
{
    // Header holds UTF-8 bytes and has to go through QString::fromUtf8; Key is plain ASCII and is
    // read as Latin-1.
    const char *Name, *Key, *Header;
};
// Both starts come before both ends. The constructor's times[] and timeAccess[] follow the same
// order and are joined to this table by index alone, so a change here must be made in all three.
const TTimeCell kTimes[4] = {
    {"SkidkiMinTime", "SkidkiMinTime", "Временные скидки: Неправильно указано время с.."},
    {"SkidkiMinTime1", "SkidkiMinTime1", "Временные скидки (1): Неправильно указано время с.."},
    {"SkidkiMaxTime", "SkidkiMaxTime", "Временные скидки: Неправильно указано время по.."},
    {"SkidkiMaxTime1", "SkidkiMaxTime1", "Временные скидки (1): Неправильно указано время по.."},
};

// Raises the conversion error when the stored text cannot be read as a number ("." or ","
// as the decimal separator, as the settings store reads numbers); nothing stored reads as 0.
void checkStoredTime(const QString &Key)
{
    // Reads the raw string, not the typed value, because a typed 0 cannot tell midnight from
    // unreadable text.
    QString s = ParamsDBIni().ReadString(QStringLiteral("common"), Key, QString()).trimmed();
    if (s.isEmpty())
        return;
    // With this, "0,5" and "0.5" both read as 0.5, whatever decimal separator the current settings
    // use.
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    // A local copy of the settings, so the separator set on the next line does not reach the rest
    // of the program.
    FormatSettings fs = GetFormatSettings();
    fs.DecimalSeparator = QLatin1Char('.');
    // The number itself is dropped; the call is made for the exception it raises on text such as
    // "abc".
    StrToFloat(s, fs);
}
} // namespace

TParamsFrameDocsInvoicesCashDiscounts::TParamsFrameDocsInvoicesCashDiscounts(QWidget *Owner) : TParamsFrameBase(Owner)
{
    setObjectName(QStringLiteral("ParamsFrameDocsInvoicesCashDiscounts"));
    QCheckBox *skidki = AddCheck(QStringLiteral("CheckSkidki"), QStringLiteral("Активизировать временные скидки "));
    QCheckBox *skidkiDays[7];
    // Names run from CheckSkidki1Day to CheckSkidki7Day, one above the array index.
    for (int d = 0; d < 7; ++d)
        skidkiDays[d] = AddCheck(QStringLiteral("CheckSkidki%1Day").arg(d + 1), QString::fromUtf8(kWeekdays[d]));
    QTimeEdit *times[4];
    QSpinBox *percents[4];
    // Period p puts its start in times[p], its end in times[p + 2], and its two percents in
    // percents[2p] and percents[2p + 1]. For the second period (p = 1) these are times[1],
    // times[3], percents[2] and percents[3].
    for (int period = 0; period < 2; ++period) {
        AddGroup(period == 0 ? QStringLiteral("Период 1") : QStringLiteral("Период 2"));
        // The first period has no suffix and the second has "1", so the group titled "Период 2"
        // edits SkidkiMinTime1, not a key ending in 2.
        const QString n = period == 0 ? QString() : QStringLiteral("1");
        times[period] = AddTime(QStringLiteral("SkidkiMinTime") + n, QStringLiteral("С:"));
        times[period + 2] = AddTime(QStringLiteral("SkidkiMaxTime") + n, QStringLiteral("ПО:"));
        percents[period * 2] = AddSpin(QStringLiteral("EditSkidkiProcent") + n, QStringLiteral("Скидки:"), 0, 90);
        percents[period * 2 + 1] = AddSpin(QStringLiteral("EditSkidkiProcent") + n + QStringLiteral("IsLiveNeed"),
                                           QStringLiteral("для ЖНВЛС:"), 0, 90);
    }
    QCheckBox *partial = AddCheck(QStringLiteral("CheckPartialDiscount"), QStringLiteral("Скидки выборочные (по умолч)"));
    SetHint(partial, QStringLiteral("Скидки будут работать только для товаров,\r\nпомеченных в справочнике товаров как "
                                    "\r\n\"участвующие в скидках\"."));
    QCheckBox *pension = AddCheck(QStringLiteral("CheckSkidkiPensionAdd"), QStringLiteral("Пенсионеры - скидки прибавлять"));
    QCheckBox *diskont = AddCheck(QStringLiteral("CheckSkidkiDiskontAdd"), QStringLiteral("Ди - скидки прибавлять"));
    SetHint(diskont, QStringLiteral("Если выставлен флаг, то дисконтникам (стандартный модификатор ДИ) временные скидки "
                                    "будут прибавляться к указанным скидкам для данного модификатора.\r\nВ противном случае "
                                    "будут выставлены скидки, установленные для данного модификатора."));
    QCheckBox *notBN = AddCheck(QStringLiteral("CheckSkidkiNotBNorBK"), QStringLiteral("Не распространяется на БК или БН"));
    SetHint(notBN, QStringLiteral("Если выставлен флаг, то скидка не будет распространяться на модификаторы безнала (БН или БК). "));
    QCheckBox *fixed = AddCheck(QStringLiteral("CheckFixedDiscounts"),
                                QStringLiteral("Активизировать фиксированные скидки по списку \"фиксированные надбавки/скидки\""));
    QCheckBox *fixedDays[7];
    for (int d = 0; d < 7; ++d)
        fixedDays[d] = AddCheck(QStringLiteral("CheckFixedDiscounts%1Day").arg(d + 1), QString::fromUtf8(kWeekdays[d]));
    QDoubleSpinBox *minSum = AddFloat(QStringLiteral("EditMinRosnSummaryForDiscount"),
                                      QStringLiteral("минимальная сумма чека при которой разрешены модификаторы и скидки:"), 2);
    // A QDoubleSpinBox ends at 99.99 by default, too low for a receipt total; the range also rules
    // out negative sums.
    minSum->setRange(0, 1e9);
    SetHint(minSum, QStringLiteral("Оставить поле пустым, \r\nесли контроль минимально допустимой наценки не нужен."));

    // Loaded and saved in this order.
    BindCheck(skidki, PARAMS_DB(CheckSkidki));
    BindCheck(partial, PARAMS_DB(CheckPartialDiscount));
    BindCheck(pension, PARAMS_DB(CheckSkidkiPensionAdd));
    BindCheck(diskont, PARAMS_DB(CheckSkidkiDiskontAdd));
    BindCheck(notBN, PARAMS_DB(CheckSkidkiNotBNOrBK));
    // Must name the same settings as the keys in kTimes: the check reads by kTimes[i].Key while
    // the value is read and written through timeAccess[i].
    const TParamsAccess<DateTime> timeAccess[4] = {PARAMS_DB(SkidkiMinTime), PARAMS_DB(SkidkiMinTime1),
                                                   PARAMS_DB(SkidkiMaxTime), PARAMS_DB(SkidkiMaxTime1)};
    for (int i = 0; i < 4; ++i) { // times[]: from 1, from 2, to 1, to 2, as kTimes
        QTimeEdit *edit = times[i];
        const TParamsAccess<DateTime> a = timeAccess[i];
        const QString key = QLatin1String(kTimes[i].Key), header = QString::fromUtf8(kTimes[i].Header);
        // The lambdas run after the constructor has returned, so they capture the edit pointer,
        // accessor and strings by value. Saving turns the time into seconds since midnight divided
        // by 86400: 09:30 is 34200 seconds, stored as about 0.3958.
        Bind(
            edit, a.Storage, a.Key,
            [edit, a, key, header] {
                // The exception stops here, so one unreadable time produces an alert under its own
                // header and does not break off the loading of the other settings.
                try {
                    checkStoredTime(key);
                    // Runs after the check has passed, and turns the fraction back into a clock
                    // time: 0.5 becomes 12:00.
                    edit->setTime(DayFractionToTime(double(a.Get())));
                } catch (const Exception &e) {
                    CreateHintE(e.message(), header);
                }
            },
            [edit, a] { a.Set(DateTime(QTime(0, 0).secsTo(edit->time()) / 86400.0)); });
    }
    // Even indexes are the general percents, odd ones the percents labelled "для ЖНВЛС"; the pairs
    // follow the periods.
    BindSpin(percents[0], PARAMS_DB(SkidkiProcent));
    BindSpin(percents[1], PARAMS_DB(SkidkiProcentIsLiveneed));
    BindSpin(percents[2], PARAMS_DB(SkidkiProcent1));
    BindSpin(percents[3], PARAMS_DB(SkidkiProcent1IsLiveneed));
    BindCheck(fixed, PARAMS_DB(CheckFixedDiscounts));
    // The day number is part of the key, so these settings need accessors built per day. The
    // lambdas take day by value, as the loop variable is gone when they run.
    for (int d = 0; d < 7; ++d) {
        const quint8 day = quint8(d + 1);
        BindCheck(skidkiDays[d], ParamsDBKeyed<bool>(
                                     QStringLiteral("SkidkiDays"), QString::number(day),
                                     [day](TMyDBIniFile &i) { return i.SkidkiDays(day); },
                                     [day](TMyDBIniFile &i, const bool &v) { i.SetSkidkiDays(day, v); }));
    }
    // Same 1 to 7 numbering as above, but under FixedDiscountsDays, so the two sets of weekdays
    // are independent.
    for (int d = 0; d < 7; ++d) {
        const quint8 day = quint8(d + 1);
        BindCheck(fixedDays[d], ParamsDBKeyed<bool>(
                                    QStringLiteral("FixedDiscountsDays"), QString::number(day),
                                    [day](TMyDBIniFile &i) { return i.FixedDiscountsDays(day); },
                                    [day](TMyDBIniFile &i, const bool &v) { i.SetFixedDiscountsDays(day, v); }));
    }
    BindFloat(minSum, PARAMS_DB(MinRosnSummaryForDiscount));
}
