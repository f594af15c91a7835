/*
 * Works with a storage's sales-speed table, kept in a local file, and transfers its results to
 * goods_registries. DefineSpeedFields builds the columns and hooks in the calculated ones,
 * OpenSpeedTable then loads the file or makes an empty set, and after that the filter, order and
 * totals functions work on the open table. SaveSpeedInfo reads the file on its own, limits the
 * speed change against the database, writes the differing rows in one transaction and rewrites the
 * file. LimitSpeed is shared by the calculated column and the save, so both apply the same rule.
 * The script module at the end reaches the same file name and save functions.
 */
#include "SpeedTovar.h"

#include "AppDataFolderUnit.h"
#include "CustomIniFile.h"
#include "DM.h"
#include "ScriptRegistry.h"
#include "Exceptions.h"
#include "FbStatement.h"
#include "Field.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "MyDBIniFile.h"
#include "Rounding.h"
#include "WorkScope.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace {

// Section names under which settings are stored: kLocal for the filter and the
// ReadLocal/WriteLocal values, kDB for the calculation settings. Changing either text makes
// previously saved values unreachable.
const QString kLocal = QStringLiteral("TSpeedTovarForm");
const QString kDB = QStringLiteral("SPEEDINFO");
const QString kNoFile = QStringLiteral("Не найден файл с расчетами скорости продаж");
const QString kSaved = QStringLiteral("Операция сохранения коэффициентов продаж завершена");

// One column description, from which DefineSpeedFields creates a field. A fkCalculated column gets
// its value from calcFields or from code elsewhere, so it needs no place in the file.
struct SpeedColumn
{
    const char *name;
    DataType type;
    int size;
    FieldKind kind;
    const char *format;
};
// The speed file's columns in their order; the calculated ones are not stored.
const SpeedColumn kColumns[] = {
    {"ID", ftLargeint, 0, fkData, ""},
    {"CODE", ftString, 30, fkData, ""},
    {"Name", ftString, 200, fkData, ""},
    {"Days", ftFloat, 0, fkData, ""},
    {"Speed", ftFloat, 0, fkData, "#.###"},
    {"BALANCE_DBL", ftFloat, 0, fkData, ""},
    {"QUANTITY_DBL", ftFloat, 0, fkData, ""},
    {"InpSumma", ftCurrency, 0, fkData, "#.00;-#.00; ;"},
    {"OutSumma", ftCurrency, 0, fkData, "#.00;-#.00; ;"},
    {"ThisPRICE", ftCurrency, 0, fkData, "#.00;-#.00; ;"},
    {"SPEED_OLD", ftFloat, 0, fkData, "#.###"},
    {"PRICE_AVG", ftCurrency, 0, fkCalculated, "#.00;-#.00; ;"},
    {"BadQUANTITY_DBL", ftFloat, 0, fkData, ""},
    {"BadSumma", ftCurrency, 0, fkData, ""},
    {"QUANTITY_IN_DBL", ftFloat, 0, fkData, ""},
    {"QUANTITY_OUT_DBL", ftFloat, 0, fkData, ""},
    {"QUANTITY_OUT_OTHER_DBL", ftFloat, 0, fkData, ""},
    {"FirstBALANCE_DBL", ftFloat, 0, fkData, ""},
    {"PotrebDays", ftFloat, 0, fkCalculated, ""},
    {"MIN_QUANTITY", ftFloat, 0, fkData, ""},
    {"coeffdays", ftFloat, 0, fkCalculated, ""},
    {"DiffSpeedPercent", ftInteger, 0, fkCalculated, "#.#"},
    {"NewSpeed", ftFloat, 0, fkCalculated, "#.###"},
    {"RetailCount", ftInteger, 0, fkData, ""},
    {"Gr1", ftInteger, 0, fkData, ""},
    {"Gr2", ftInteger, 0, fkData, ""},
    {"Gr3", ftInteger, 0, fkData, ""},
    {"Gr4", ftInteger, 0, fkData, ""},
    {"Gr5", ftInteger, 0, fkData, ""},
    {"Gr6", ftInteger, 0, fkData, ""},
    {"Gr1Name", ftString, 100, fkCalculated, ""},
    {"Gr2Name", ftString, 100, fkCalculated, ""},
    {"Gr3Name", ftString, 100, fkCalculated, ""},
    {"Gr4Name", ftString, 100, fkCalculated, ""},
    {"Gr5Name", ftString, 100, fkCalculated, ""},
    {"Gr6Name", ftString, 100, fkCalculated, ""},
    {"ABC", ftString, 5, fkData, ""},
    {"ABC_OLD", ftString, 5, fkData, ""},
    {"PartAmount", ftFloat, 0, fkData, "#.##"},
    {"PartSumm", ftFloat, 0, fkData, "#.##"},
    {"PartMargin", ftFloat, 0, fkData, "#.##"},
    {"CoeffAmount", ftFloat, 0, fkData, "#.##"},
    {"CoeffSumm", ftFloat, 0, fkData, "#.##"},
    {"CoeffMargin", ftFloat, 0, fkData, "#.##"},
    {"FullCoeff", ftFloat, 0, fkData, "#.##"},
    {"IncreasingCoeff", ftFloat, 0, fkData, "#.##"},
    {"Gr7", ftInteger, 0, fkData, ""},
    {"Gr7Name", ftString, 100, fkCalculated, ""},
    {"GROUP_NAMES", ftString, 1000, fkData, ""},
};

// Null reads as 0, so the formulas and totals below need no null checks of their own.
double num(const DataSet &t, const char *name)
{
    Field *f = t.FieldByName(QLatin1String(name));
    return f->IsNull() ? 0.0 : f->AsFloat();
}

void setCalc(DataSet &t, const char *name, const Variant &v) { t.FieldByName(QLatin1String(name))->SetValue(v); }

// Recomputes the derived columns of one row from its stored values and the shared parameters. A
// ratio whose divisor is 0 becomes null instead of a number, so it shows as absent and not as a
// real zero.
void calcFields(DataSet &t, const TSpeedCalcParams &p)
{
    const double q = num(t, "QUANTITY_DBL"), speed = num(t, "Speed"), old = num(t, "SPEED_OLD");
    // Days are fractional in the file but enter the formulas as whole days, so 0.4 becomes 0 and
    // leaves PotrebDays null.
    const double d = std::round(num(t, "Days"));
    setCalc(t, "PRICE_AVG", q != 0 ? Variant(Currency::fromDouble(num(t, "OutSumma") / q)) : Variant::null());
    // Quantity per day times the days needed: 20 sold in 10 days with NeedDays 5 gives 10.
    setCalc(t, "PotrebDays", d != 0 ? Variant(std::round(q / d * p.NeedDays)) : Variant::null());
    // Share of the period, kept to two decimals: 30 days of 90 gives 0.33.
    setCalc(t, "coeffdays", p.PeriodDays != 0 ? Variant(std::round(d / p.PeriodDays * 100) / 100) : Variant::null());
    // Percent change against the old speed: 1.5 against 1 gives 50. Without an old speed there is
    // no base to divide by, so a non-zero speed counts as 100 and a zero one as null.
    if (old != 0)
        setCalc(t, "DiffSpeedPercent", Variant(int(std::lround((speed / old - 1) * 100))));
    else
        setCalc(t, "DiffSpeedPercent", speed != 0 ? Variant(100) : Variant::null());
    setCalc(t, "NewSpeed", Variant(LimitSpeed(speed, old, p.MaxPercentChange)));
}

// index name, field, descending
struct SpeedIndex
{
    const char *name;
    const char *field;
    bool desc;
};
// The position here is the order item's number, parallel to SpeedOrderItems, so both arrays must
// be changed together. Entries 0, 18 and 19 are empty: 0 means no index, and ApplySpeedOrder
// refuses the other two.
const SpeedIndex kIndexes[21] = {
    {"", "", false},
    {"NAME", "NAME", false},
    {"OSTATPLUS", "BALANCE_DBL", false},
    {"OSTATMINUS", "BALANCE_DBL", true},
    {"DAYSPLUS", "DAYS", false},
    {"DAYSMINUS", "DAYS", true},
    {"SPEEDPLUS", "SPEED", false},
    {"SPEEDMINUS", "SPEED", true},
    {"KOLPLUS", "QUANTITY_DBL", false},
    {"KOLMINUS", "QUANTITY_DBL", true},
    {"OUTSUMMAPLUS", "OUTSUMMA", false},
    {"OUTSUMMAMINUS", "OUTSUMMA", true},
    {"OLDSPEEDPLUS", "SPEED_OLD", false},
    {"OLDSPEEDMINUS", "SPEED_OLD", true},
    {"BADKOLPLUS", "BadQUANTITY_DBL", false},
    {"BADKOLMINUS", "BadQUANTITY_DBL", true},
    {"BADSUMMAPLUS", "BADSUMMA", false},
    {"BADSUMMAMINUS", "BADSUMMA", true},
    {"", "", false},
    {"", "", false},
    {"FULLCOEFF", "FULLCOEFF", true},
};

// Both bounds are inclusive. With maxOpen the upper bound is ignored, while the lower one still
// applies.
bool inRange(double v, double min, double max, bool maxOpen) { return v >= min && (maxOpen || v <= max); }

// The number is read as text because IDs need 64 bits. Missing or malformed text gives def, so a
// damaged setting does not stop the load.
qint64 readInt64(CustomIniFile &ini, const QString &section, const QString &key, qint64 def)
{
    bool ok = false;
    const qint64 v = ini.ReadString(section, key, QString()).trimmed().toLongLong(&ok);
    return ok ? v : def;
}

} // namespace

// Each storage has its own file; storage 0 gives speedtov0.cds. SaveSpeedInfo falls back on this
// name when no file is given, so whoever writes the file must use the same function.
QString GetSpeedTableName(qint64 Storage)
{
    return GetAppLocalDataFolder() + QStringLiteral("speedtov") + QString::number(Storage) + QStringLiteral(".cds");
}

// Keeps the new speed within P percent of the old one: with old 10 and P 20 the range is 8 to 12,
// so 15 becomes 12 and 9 stays. P of 0 means no limit, and an old speed of 0 gives no base for a
// percentage, so in both cases the new speed passes unchanged.
double LimitSpeed(double NewSpeed, double OldSpeed, double P)
{
    if (P == 0 || OldSpeed == 0 || OldSpeed == NewSpeed)
        return NewSpeed;
    const double lo = OldSpeed * (1 - P / 100), hi = OldSpeed * (1 + P / 100);
    // A negative old speed puts lo above hi (-10 with 20 percent gives -8 and -12). std::clamp
    // requires ordered bounds, hence the min and max.
    return std::clamp(NewSpeed, std::min(lo, hi), std::max(lo, hi));
}

// Rebuilds the table's structure, discarding what was open. Params must not be null: it is
// dereferenced on every calculation. The callback shares ownership of it, and the owner of the
// object can change NeedDays or the other values without defining the fields again; rows show the
// change once they are recalculated.
void DefineSpeedFields(MemDataSet &Table, std::shared_ptr<const TSpeedCalcParams> Params)
{
    // The set is closed and its old fields and definitions are cleared first, so a second call
    // does not meet columns with the same names.
    Table.Close();
    Table.ClearFields();
    Table.GetFieldDefs().Clear();
    for (const SpeedColumn &c : kColumns) {
        Field *f = Table.CreateField(QLatin1String(c.name), c.type, c.size, c.kind);
        f->DisplayFormat = QString::fromUtf8(c.format);
        if (c.type == ftCurrency)
            f->Currency = true;
    }
    Table.OnCalcFields = [Params](DataSet &t) { calcFields(t, *Params); };
    Table.SetLogChanges(false);
}

// A missing file is not an error here: it gives an empty set. The columns of that set come from
// the fields already created, so DefineSpeedFields has to run first.
void OpenSpeedTable(MemDataSet &Table, const QString &FileName)
{
    Table.Close();
    if (QFileInfo::exists(FileName))
        Table.LoadFromFile(FileName);
    else
        Table.CreateDataSet();
    Table.SetLogChanges(false);
}

// Tells ApplySpeedFilter whether there is anything to test. A name of spaces counts as empty, and
// bounds count only when their check box is on. A new condition has to be added here as well as in
// PassValues, or it has no effect when used alone.
bool TSpeedFilter::Active() const
{
    return ID_GOODS != 0 || !Name.trimmed().isEmpty() || CheckOstat || CheckDays || CheckSpeed || CheckCurrentSpeed ||
           CheckKol || CheckSumma || CheckCena || CheckBadSumma || CheckBadKol;
}

// Reads the current record through its fields, so PRICE_AVG comes from the calculated column,
// unlike in the row callback of ApplySpeedFilter.
bool TSpeedFilter::Pass(const MemDataSet &T) const
{
    return PassValues([&T](const char *name) { return T.FieldByName(QLatin1String(name))->Value(); });
}

// Conditions are joined by "and", and the first failure ends the test. Values come through a
// callback, so the same rules serve the current record and a raw row, and a column is fetched only
// when its condition is on.
bool TSpeedFilter::PassValues(const std::function<Variant(const char *)> &Value) const
{
    auto num = [&Value](const char *name) {
        const Variant v = Value(name);
        // An empty number counts as 0, so it passes a range that starts at 0 and fails one that
        // starts at 1.
        return v.isNullOrEmpty() ? 0.0 : v.toDouble();
    };
    if (ID_GOODS != 0 && Value("ID").toInt64() != ID_GOODS)
        return false;
    if (!Name.trimmed().isEmpty()) {
        // The mask has to cover the whole name, ignoring case: "asp*" finds "Aspirin 500" but not
        // "Baby aspirin", which needs "*asp*". The conversion adds no anchors of its own;
        // anchoredPattern supplies them.
        const QRegularExpression re(QRegularExpression::anchoredPattern(QRegularExpression::wildcardToRegularExpression(
                                        Name.trimmed(), QRegularExpression::UnanchoredWildcardConversion)),
                                    QRegularExpression::CaseInsensitiveOption);
        if (!re.match(Value("Name").toString()).hasMatch())
            return false;
    }
    // A negative maximum means no upper bound, which is what the default of -1 in Read relies on.
    if (CheckOstat && !inRange(num("BALANCE_DBL"), MinOstat, MaxOstat, MaxOstat < 0))
        return false;
    // Rounded as in calcFields, so 9.6 days passes a minimum of 10.
    if (CheckDays && !inRange(std::round(num("Days")), MinDays, MaxDays, MaxDays < 0))
        return false;
    if (CheckSpeed && !inRange(num("Speed"), MinSpeed, MaxSpeed, MaxSpeed < 0))
        return false;
    // Here only exactly -1 opens the range; another negative maximum stays a real bound.
    if (CheckCurrentSpeed && !inRange(num("SPEED_OLD"), MinCurrentSpeed, MaxCurrentSpeed, MaxCurrentSpeed == -1))
        return false;
    if (CheckKol && !inRange(num("QUANTITY_DBL"), MinKol, MaxKol, MaxKol < 0))
        return false;
    // The sums and the price are fractional, so the range opens from -1 downwards, and a maximum
    // such as -0.5 still limits.
    if (CheckSumma && !inRange(num("OutSumma"), MinSumma, MaxSumma, MaxSumma <= -1))
        return false;
    if (CheckCena && !inRange(num("PRICE_AVG"), MinCena, MaxCena, MaxCena <= -1))
        return false;
    if (CheckBadKol && !inRange(num("BadQUANTITY_DBL"), MinBadKol, MaxBadKol, MaxBadKol < 0))
        return false;
    // Compared without its sign, so shortfalls and surpluses are found alike: a range of 10 to 50
    // keeps both 30 and -30.
    if (CheckBadSumma && !inRange(std::fabs(num("BadSumma")), MinBadSumma, MaxBadSumma, MaxBadSumma <= -1))
        return false;
    return true;
}

// Loads the filter with defaults that restrict nothing: checks off, minimums 0, maximums -1. The
// key texts, including their uneven letter case, must stay the same as in Write.
void TSpeedFilter::Read(CustomIniFile &I)
{
    ID_GOODS = readInt64(I, kLocal, QStringLiteral("FilterID_GOODS"), 0);
    Name = I.ReadString(kLocal, QStringLiteral("FilterName"), QString());
    auto b = [&](const char *k) { return I.ReadBool(kLocal, QLatin1String(k), false); };
    // Quantity, day and speed bounds are stored as whole numbers; the sums and the price use the
    // floating-point reader below.
    auto i = [&](const char *k, int d) { return I.ReadInteger(kLocal, QLatin1String(k), d); };
    auto f = [&](const char *k, double d) { return I.ReadFloat(kLocal, QLatin1String(k), d); };
    CheckOstat = b("CheckFilterOstat");
    CheckDays = b("CheckFilterDays");
    CheckSpeed = b("CheckFilterSpeed");
    CheckCurrentSpeed = b("CheckFilterCurrentSpeed");
    CheckKol = b("CheckFilterKol");
    CheckSumma = b("checkFilterSumma");
    CheckCena = b("CheckFilterCena");
    CheckBadKol = b("checkfilterBadKol");
    CheckBadSumma = b("CheckFilterBadSumma");
    MinOstat = i("FilterMinOstat", 0);
    MinDays = i("FilterMinDays", 0);
    MinSpeed = i("FilterMinSpeed", 0);
    MinCurrentSpeed = i("FilterMinCurrentSpeed", 0);
    MinKol = i("FilterMinKol", 0);
    // Despite its "Check" prefix, this key holds the bound itself; the flag is stored under
    // "checkfilterBadKol". The same goes for "CheckMaxBadKol".
    MinBadKol = i("CheckMinBadKol", 0);
    MaxOstat = i("FilterMaxOstat", -1);
    MaxDays = i("FilterMaxDays", -1);
    MaxSpeed = i("FilterMaxSpeed", -1);
    MaxCurrentSpeed = i("FiltermaxCurrentSpeed", -1);
    MaxKol = i("FilterMaxKol", -1);
    MaxBadKol = i("CheckMaxBadKol", -1);
    MinSumma = f("FilterMinSumma", 0);
    MinCena = f("FilterMinCena", 0);
    MinBadSumma = f("FilterMinBadSumma", 0);
    MaxSumma = f("FilterMaxsumma", -1);
    MaxCena = f("FilterMaxCena", -1);
    MaxBadSumma = f("FilterMaxBadSumma", -1);
}

void TSpeedFilter::Write(CustomIniFile &I) const
{
    // Written as text to keep all 64 bits; readInt64 reads it back.
    I.WriteString(kLocal, QStringLiteral("FilterID_GOODS"), QString::number(ID_GOODS));
    I.WriteString(kLocal, QStringLiteral("FilterName"), Name);
    auto b = [&](const char *k, bool v) { I.WriteBool(kLocal, QLatin1String(k), v); };
    auto i = [&](const char *k, int v) { I.WriteInteger(kLocal, QLatin1String(k), v); };
    auto f = [&](const char *k, double v) { I.WriteFloat(kLocal, QLatin1String(k), v); };
    b("CheckFilterOstat", CheckOstat);
    b("CheckFilterDays", CheckDays);
    b("CheckFilterSpeed", CheckSpeed);
    b("CheckFilterCurrentSpeed", CheckCurrentSpeed);
    b("CheckFilterKol", CheckKol);
    b("checkFilterSumma", CheckSumma);
    b("CheckFilterCena", CheckCena);
    b("checkfilterBadKol", CheckBadKol);
    b("CheckFilterBadSumma", CheckBadSumma);
    i("FilterMinOstat", MinOstat);
    i("FilterMinDays", MinDays);
    i("FilterMinSpeed", MinSpeed);
    i("FilterMinCurrentSpeed", MinCurrentSpeed);
    i("FilterMinKol", MinKol);
    i("CheckMinBadKol", MinBadKol);
    i("FilterMaxOstat", MaxOstat);
    i("FilterMaxDays", MaxDays);
    i("FilterMaxSpeed", MaxSpeed);
    i("FiltermaxCurrentSpeed", MaxCurrentSpeed);
    i("FilterMaxKol", MaxKol);
    i("CheckMaxBadKol", MaxBadKol);
    f("FilterMinSumma", MinSumma);
    f("FilterMinCena", MinCena);
    f("FilterMinBadSumma", MinBadSumma);
    f("FilterMaxsumma", MaxSumma);
    f("FilterMaxCena", MaxCena);
    f("FilterMaxBadSumma", MaxBadSumma);
}

// Installs the filter on an open table, or removes it when no condition is set. A closed table is
// left as it is, so the call has to follow OpenSpeedTable.
void ApplySpeedFilter(MemDataSet &Table, const TSpeedFilter &F)
{
    if (!Table.Active())
        return;
    // Filtering is off while the callback is replaced and is turned on again at the end, once the
    // new callback is in place.
    Table.SetFiltered(false);
    if (!F.Active()) {
        Table.OnFilterRecord = nullptr;
        return;
    }
    // The stored values of the row; the average price is the calculated column's rule.
    auto filter = std::make_shared<TSpeedFilter>(F);
    // The callback owns a copy of the filter, so it stays valid after the caller's object is gone,
    // and later edits to that object take effect only through another call.
    Table.OnFilterRecord = [filter](const DataSet &ds, const DataRow &row) {
        return filter->PassValues([&](const char *name) {
            if (qstrcmp(name, "PRICE_AVG") != 0)
                return ds.RowValue(row, QLatin1String(name));
            // The average price is worked out from the raw row: 150.00 for a quantity of 3 gives
            // 50. A zero or empty quantity gives null, which PassValues then compares as 0. A
            // change to the formula in calcFields has to be repeated here.
            const Variant q = ds.RowValue(row, QStringLiteral("QUANTITY_DBL")), s = ds.RowValue(row, QStringLiteral("OutSumma"));
            return q.isNullOrEmpty() || q.toDouble() == 0 ? Variant::null() : Variant(s.isNullOrEmpty() ? 0.0 : s.toDouble() / q.toDouble());
        });
    };
    Table.SetFiltered(true);
}

// The texts follow the item numbers that ApplySpeedOrder takes, so moving one changes which index
// its text stands for.
const char *const SpeedOrderItems[21] = {
    "Код", "Наименование", "Остаток (+)", "Остаток (-)", "К-во торг.дней (+)", "К-во торг.дней (-)", "Скорость (+)",
    "Скорость (-)", "Расход (+)", "Расход (-)", "Сумма расхода (+)", "Сумма расхода (-)", "Текущая скорость (+)",
    "Текущая скорость (-)", "Отклонение от старой скорости (+)", "Отклонение от старой скорости (-)",
    "Сумма отклонения от старой скор. (+)", "Сумма отклонения от старой скор. (-)", "Вес (ск. * цена) (+)",
    "Вес (ск. * цена) (-)", "Общий коэффициент (гр. ABC) (-)"};

// Switches the table to the index of the chosen item, creating it on first use. A closed table, a
// number outside 0 to 20, or items 18 and 19, which have no index, leave the current order
// untouched.
void ApplySpeedOrder(MemDataSet &Table, int Item)
{
    if (!Table.Active() || Item < 0 || Item > 20 || Item == 18 || Item == 19)
        return;
    const SpeedIndex &x = kIndexes[Item];
    if (Item == 0) {
        Table.SetIndexName(QString());
    } else {
        const QString name = QLatin1String(x.name);
        // An index already defined is reused, so choosing the same order twice does not try to add
        // a duplicate name.
        if (!Table.FindIndexDef(name)) {
            const QString field = QLatin1String(x.field);
            if (Item == 1)
                Table.AddIndex(name, field);
            else if (x.desc)
                Table.AddIndex(name, field, ixDescending | ixCaseInsensitive, field, field);
            else
                Table.AddIndex(name, field, ixCaseInsensitive, QString(), field);
        }
        Table.SetIndexName(name);
    }
    // Changing the order leaves the cursor on the first row, not on the record that was current.
    Table.First();
}

// Sums the deviations over the rows the cursor can reach, so an active filter narrows the totals.
// Pluses and minuses are also kept apart: 2 at 10.00 and -3 at 5.00 give 20.00 and -15.00, with an
// overall sum of 5.00 and a quantity of -1.
TSpeedTotals SpeedTotals(MemDataSet &Table)
{
    TSpeedTotals r;
    if (!Table.Active())
        return r;
    // Bound controls are frozen during the walk and the position is remembered, so the user does
    // not see the cursor move.
    Table.DisableControls();
    const Bookmark b = Table.GetBookmark();
    for (Table.First(); !Table.Eof(); Table.Next()) {
        const double bad = num(Table, "BadQUANTITY_DBL");
        const Currency sum = Currency::fromDouble(bad * num(Table, "PRICE_AVG"));
        r.Bad += bad;
        r.BadSum += sum;
        if (bad > 0) {
            r.BadPlus += bad;
            r.BadPlusSum += sum;
        } else if (bad < 0) {
            r.BadMinus += bad;
            r.BadMinusSum += sum;
        }
        ++r.Visible;
    }
    // The bookmark is restored only if it is still usable; an empty table may have none.
    if (!b.isNull() && Table.BookmarkValid(b))
        Table.GotoBookmark(b);
    Table.EnableControls();
    // Removes the noise left by adding doubles: 0.1 + 0.2 ends as 0.3. The money sums are Currency
    // and need no such step.
    for (double *v : {&r.Bad, &r.BadPlus, &r.BadMinus})
        *v = std::round(*v * 1000) / 1000;
    // All is taken from a separate cursor over the same data, while Visible counts the rows that
    // the walk above reached.
    MemDataSet all;
    all.CloneCursor(Table);
    all.Open();
    r.All = all.RecordCount();
    return r;
}

void TSpeedSettings::ReadDB(CustomIniFile &I)
{
    PeriodDays = I.ReadInteger(kDB, QStringLiteral("perioddays"), 90);
    MaxDateInterval = I.ReadInteger(kDB, QStringLiteral("maxdateinterval"), 1);
    SpeedFormula = I.ReadInteger(kDB, QStringLiteral("speedFormula"), 0);
    CheckPost = I.ReadInteger(kDB, QStringLiteral("checkpost"), 0);
    MinOstat = I.ReadFloat(kDB, QStringLiteral("MinOstat"), 0);
    MinDaysCnt = I.ReadInteger(kDB, QStringLiteral("MinDaysCnt"), 0);
    MinRetailCnt = I.ReadInteger(kDB, QStringLiteral("MinRetailCnt"), 0);
    // This value is kept as text and becomes a number only in SaveSpeedInfo. An error while
    // reading it leaves it empty, and the remaining settings still load.
    try {
        MaxPercentChange = I.ReadString(kDB, QStringLiteral("maxpercentchange"), QString());
    } catch (const Exception &) {
        MaxPercentChange.clear();
    }
    DocReasonsOut = I.ReadString(kDB, QStringLiteral("DocReasonsOut"), QString());
}

void TSpeedSettings::WriteDB(CustomIniFile &I) const
{
    I.WriteInteger(kDB, QStringLiteral("perioddays"), PeriodDays);
    I.WriteInteger(kDB, QStringLiteral("maxdateinterval"), MaxDateInterval);
    I.WriteInteger(kDB, QStringLiteral("speedFormula"), SpeedFormula);
    I.WriteInteger(kDB, QStringLiteral("checkpost"), CheckPost);
    I.WriteFloat(kDB, QStringLiteral("MinOstat"), MinOstat);
    I.WriteInteger(kDB, QStringLiteral("MinDaysCnt"), MinDaysCnt);
    I.WriteInteger(kDB, QStringLiteral("MinRetailCnt"), MinRetailCnt);
    I.WriteString(kDB, QStringLiteral("maxpercentchange"), MaxPercentChange);
    I.WriteString(kDB, QStringLiteral("DocReasonsOut"), DocReasonsOut);
}

void TSpeedSettings::ReadLocal(CustomIniFile &I)
{
    // The storage ID goes through text for the sake of 64 bits, as in WriteLocal; an unreadable
    // value gives 0.
    Sklad = readInt64(I, kLocal, QStringLiteral("Sklad"), 0);
    Order = I.ReadInteger(kLocal, QStringLiteral("Order"), 1);
    NeedDays = I.ReadInteger(kLocal, QStringLiteral("EditDays"), 5);
}

void TSpeedSettings::WriteLocal(CustomIniFile &I) const
{
    I.WriteString(kLocal, QStringLiteral("Sklad"), QString::number(Sklad));
    I.WriteInteger(kLocal, QStringLiteral("Order"), Order);
    I.WriteInteger(kLocal, QStringLiteral("EditDays"), NeedDays);
}

// The sentence about the limit is added only for a non-zero P, matching LimitSpeed, where 0 means
// no limit.
QString SpeedSaveQuestion(double P)
{
    QString q = QStringLiteral("Сохранить скорость продаж в списке товаров?");
    if (P != 0)
        q += QStringLiteral("\rСохранение будет произведено только на значения коэффициентов,\rотличающиеся от текущих не более, чем на ") +
             QString::number(P) + QLatin1Char('%');
    return q;
}

// Returns false when the file is missing or the user declines; nothing has been written by then.
// After that the order matters: database rows, commit, date of the last save, then the file. An
// exception in the loop therefore leaves both the date and the file as they were.
bool SaveSpeedInfo(fb::Database *DB, CustomIniFile &DBIni, const TSpeedSaveInput &In, DateTime Today)
{
    const QString file = In.FileName.isEmpty() ? GetSpeedTableName(In.Storage) : In.FileName;
    // The limit comes from the stored settings, not from the caller, with 0 as the fallback when
    // the text is no number.
    const double p = StrToFloatProtected(DBIni.ReadString(kDB, QStringLiteral("maxpercentchange"), QString()), 0);
    if (!QFileInfo::exists(file)) {
        CreateHintE(kNoFile);
        return false;
    }
    if (In.NeedConfirm && GetConfirm(SpeedSaveQuestion(p)) != 1)
        return false;
    if (In.Wait) {
        In.Wait->SetText(QStringLiteral("Идет изменение в списке товара"));
        In.Wait->SetProgressBounds(0, 100);
    }
    MemDataSet t;
    t.LoadFromFile(file);
    t.SetLogChanges(false);
    // Storage 0 is kept in the database as null, so it is converted once here and used for both
    // the search and the insert.
    const Variant storage = In.Storage == 0 ? Variant::null() : Variant(In.Storage);
    {
        fb::WorkScope scope(DB, true);
        fb::Statement sel(nullptr, scope.transaction()), ins(nullptr, scope.transaction()), upd(nullptr, scope.transaction());
        // "is not distinct from" also matches null with null. With "=" a row without a storage
        // would never be found, and every save would insert another one.
        sel.SetSQL(QStringLiteral("select * from goods_registries where id_goods = :id_goods and id_storage is not distinct from :id_storage"));
        ins.SetSQL(QStringLiteral("insert into goods_registries(ID_GOODS,ID_STORAGE,SPEED,ABC) values (:ID_GOODS,:ID_STORAGE,:SPEED,:ABC)"));
        upd.SetSQL(QStringLiteral("update goods_registries set SPEED = :SPEED, ABC = :ABC where ID = :ID"));
        Field *fId = t.FieldByName(QStringLiteral("ID")), *fSpeed = t.FieldByName(QStringLiteral("Speed")),
              *fAbc = t.FieldByName(QStringLiteral("ABC")), *fOld = t.FieldByName(QStringLiteral("SPEED_OLD")),
              *fAbcOld = t.FieldByName(QStringLiteral("ABC_OLD"));
        const int count = t.RecordCount();
        int n = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            const qint64 goods = fId->AsLargeInt();
            const QString abc = fAbc->AsString();
            double s = fSpeed->IsNull() ? 0 : fSpeed->AsFloat();
            sel.SetParam(QStringLiteral("id_goods"), Variant(goods));
            sel.SetParam(QStringLiteral("id_storage"), storage);
            sel.Execute();
            // Only the first row found is used; its values are copied out before the cursor
            // closes, as the statement runs again for the next goods item.
            const bool found = !sel.Eof();
            const qint64 rowId = found ? sel.Value(QStringLiteral("ID")).toInt64() : 0;
            const Variant rowSpeed = found ? sel.Value(QStringLiteral("SPEED")) : Variant::null();
            const Variant rowAbc = found ? sel.Value(QStringLiteral("ABC")) : Variant::null();
            sel.Close(fb::EndAction::StayIn);
            const double stored = rowSpeed.isNullOrEmpty() ? 0 : rowSpeed.toDouble();
            // Limited against the speed now in the database, not the SPEED_OLD of the file, which
            // may be out of date. With 2 stored, 5 in the file and a limit of 50 percent, 3 is
            // written. Goods without a row take their speed unlimited.
            if (found)
                s = LimitSpeed(s, stored, p);
            // Unchanged rows are skipped. An empty stored speed is tested separately because it
            // counts as 0 in stored, and a new speed of 0 would otherwise look equal and leave the
            // null in place.
            if (!found || rowSpeed.isNullOrEmpty() || stored != s || rowAbc.toString() != abc) {
                // Both statements name SPEED and ABC alike, so these two are set in common; only
                // the key parameters differ.
                fb::Statement &q = found ? upd : ins;
                q.SetParam(QStringLiteral("SPEED"), Variant(s));
                q.SetParam(QStringLiteral("ABC"), abc.isEmpty() ? Variant::null() : Variant(abc));
                if (found) {
                    q.SetParam(QStringLiteral("ID"), Variant(rowId));
                } else {
                    q.SetParam(QStringLiteral("ID_GOODS"), Variant(goods));
                    q.SetParam(QStringLiteral("ID_STORAGE"), storage);
                }
                q.Execute();
                q.Close(fb::EndAction::StayIn);
                t.Edit();
                // The file's old values take what was just written, so the next comparison starts
                // from the database state. Speed itself keeps the calculated figure, even where
                // the limit changed the stored one.
                fOld->SetAsFloat(s);
                fAbcOld->SetAsString(abc);
                t.Post();
            }
            ++n;
            if (In.Wait && count > 0)
                In.Wait->SetProgressBarPos(n * 100 / count);
        }
        // One commit covers all the goods, so the rows are not left partly saved under the new
        // date.
        scope.Commit();
    }
    // Records the day of the save for this storage, without the time. TMyDBIniFile has its own
    // method for it; other settings stores get a key ending in the storage number, such as
    // LastSpeedDate5.
    if (auto *my = dynamic_cast<TMyDBIniFile *>(&DBIni))
        my->SetLastSpeedDate(In.Storage, dt::DateOf(Today));
    else
        DBIni.WriteDate(QStringLiteral("common"), QStringLiteral("LastSpeedDate") + QString::number(In.Storage), dt::DateOf(Today));
    t.SaveToFile(file);
    CreateHintI(kSaved);
    return true;
}

namespace {

// A storage given as a script integer or a double, as a whole 64-bit number.
qint64 scriptStorage(const std::vector<Variant> &args)
{
    if (args.empty() || args[0].isNullOrEmpty())
        return 0;
    // A double is rounded and not cut off, so 41.9999999 still means storage 42.
    return args[0].type() == Variant::Double ? qint64(std::llround(args[0].toDouble())) : args[0].toInt64();
}

// Maps script arguments by position: 0 storage, 1 confirmation, 2 wait window, 4 file name.
// Argument 3, the parent window, is accepted but not used. The positions must follow the
// SaveSpeedInfo declaration registered below.
void saveFromScript(const std::vector<Variant> &args)
{
    TDM *dm = DM();
    if (!dm)
        throw Exception(QStringLiteral("Не найден главный модуль TDM в приложении"));
    // An omitted trailing argument reads as an empty Variant, so the checks below treat it like an
    // empty value: no question, no wait window, standard file.
    auto arg = [&args](size_t i) { return i < args.size() ? args[i] : Variant(); };
    TSpeedSaveInput in;
    in.Storage = scriptStorage(args);
    in.NeedConfirm = !arg(1).isNullOrEmpty() && arg(1).toBool();
    in.FileName = arg(4).isNullOrEmpty() ? QString() : arg(4).toString();
    // Owns the wait window until the save returns or throws; SaveSpeedInfo receives only the bare
    // pointer.
    std::unique_ptr<TMyWait> wait;
    if (!arg(2).isNullOrEmpty() && arg(2).toBool())
        wait = std::make_unique<TMyWait>(QStringLiteral("Идет изменение данных"), nullptr, nullptr);
    in.Wait = wait.get();
    SaveSpeedInfo(dm->GetDB(), *dm->Ini(), in, dt::Now());
}

} // namespace

void RegisterSpeedTovarScriptModule()
{
    // Registers the module's functions for scripts. The lambda runs for a given scope, builds the
    // binding in a local registry and copies it into that scope.
    ScriptModuleList::instance().AddOnce(
        ScriptModuleSlot::Product, QStringLiteral("SpeedTovarUnit.Tcallmethodclass"),
        [](ScriptScope &scope) {
            ScriptRegistry registry;
            auto dispatch = [](ScriptInstance &, const QString &className, const QString &method, std::vector<Variant> &args,
                               Variant &result) {
                // Only calls without a class name, that is plain functions, are handled here; the
                // method names are compared in upper case.
                if (!className.isEmpty())
                    return;
                if (method == QLatin1String("GETSPEEDTABLENAME"))
                    result = Variant(GetSpeedTableName(scriptStorage(args)));
                else if (method == QLatin1String("SAVESPEEDINFO"))
                    saveFromScript(args);
                // CHECKSPEEDINFO: the calculation is not part of the program
            };
            ScriptBinding &b = registry.AddBinding(QStringLiteral("SpeedTovarUnit.Tcallmethodclass"), dispatch);
            const QString cat = QStringLiteral("Peloria");
            b.AddFunction(QStringLiteral("function GetSpeedTableName(Storage :integer) :string"), cat,
                          QStringLiteral("Возвращает имя стандартного файла с результатами расчетов скорости продаж для указанного склада"));
            b.AddFunction(QStringLiteral("procedure CheckSpeedInfo(Storage :integer;ShowWaitForm :boolean = true;ParentForWaitForm "
                                         ":TWinControl = nil; SpeedTAblename :string = ''; PeriodDays :integer = -1; "
                                         "MaxDateInterval :integer = -1; MinOstat :double = -1; MinDAys :integer = -1; "
                                         "MinRetailCount :integer = -1; SpeedFormula :integer= -1; CheckPost :integer =-1; "
                                         "REasons :string ='?')"),
                          cat, QStringLiteral("Производит расчет скорости продаж согласно указанным параметрам. Если параметры "
                                              "опущены, то берет стандартные настройки"));
            b.AddFunction(QStringLiteral("procedure SaveSpeedInfo(Storage :integer; NeedConfirm :boolean = false; ShowWaitForm "
                                         ":boolean; ParentForWaitForm :TWinControl; SpeedTableName : string = '')"),
                          cat, QStringLiteral("Сохраняет результаты расчетов скорости продаж в базе данных"));
            for (const ScriptBinding &bb : registry.Bindings())
                scope.AddBinding(bb);
        },
        true);
}
