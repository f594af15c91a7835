/*
 * Gives typed access to settings that the base class reads and writes by section and key. Most
 * properties are generated from the VEX_DB_INI_KEYS table, where a letter in each row selects what
 * is generated and what runs after a write. Properties with a computed default, an older key, a
 * forced sign or a key built from arguments are written by hand. Writes to tax or grid settings
 * also pass the whole group on to the code that uses it, so those settings should be changed
 * through their setters and not by a bare write.
 */
#include "MyDBIniFile.h"
#include "BarcodePrefix.h"

#include "AppIniFile.h"
#include "Formatting.h"
#include "GridLayoutList.h"
#include "MoneyText.h"
#include "TaxSummaryUnit.h"
#include "UibHelpers.h"

#include <cmath>

namespace {

const QString kCommon = QStringLiteral("common");
const QString kMinusGroups = QStringLiteral("minusgroups");
const QString kOutOrgsContracts = QStringLiteral("out_orgs_contracts");

// Used where a stored integer is wider than the property's type, so that a value out of range
// raises an error and does not wrap round.
[[noreturn]] void rangeError() { throw ERangeError(QStringLiteral("Range check error")); }

// Typed reads and writes by the key table's value types.
bool read_Bool(TMyDBIniFileBase &ini, const QString &s, const QString &k, bool d) { return ini.ReadBool(s, k, d); }
// The macros below form the names read_ and write_ plus the type word of the key table. A type
// used there needs the matching function here, under exactly that name.
void write_Bool(TMyDBIniFileBase &ini, const QString &s, const QString &k, bool v) { ini.WriteBool(s, k, v); }
int read_Int(TMyDBIniFileBase &ini, const QString &s, const QString &k, int d) { return ini.ReadInteger(s, k, d); }
void write_Int(TMyDBIniFileBase &ini, const QString &s, const QString &k, int v) { ini.WriteInteger(s, k, v); }
qint16 read_I16(TMyDBIniFileBase &ini, const QString &s, const QString &k, qint16 d)
{
    const int v = ini.ReadInteger(s, k, d);
    // A stored 40000 raises the range error; a bare cast would turn it into -25536.
    if (v < -32768 || v > 32767)
        rangeError();
    return qint16(v);
}
void write_I16(TMyDBIniFileBase &ini, const QString &s, const QString &k, qint16 v) { ini.WriteInteger(s, k, v); }
// Goes through 64 bits because the upper half of the quint32 range, from 2147483648 on, does not
// fit a signed int.
quint32 read_Card(TMyDBIniFileBase &ini, const QString &s, const QString &k, quint32 d) { return quint32(ini.ReadInt64(s, k, d)); }
void write_Card(TMyDBIniFileBase &ini, const QString &s, const QString &k, quint32 v) { ini.WriteInt64(s, k, v); }
qint64 read_I64(TMyDBIniFileBase &ini, const QString &s, const QString &k, qint64 d) { return ini.ReadInt64(s, k, d); }
void write_I64(TMyDBIniFileBase &ini, const QString &s, const QString &k, qint64 v) { ini.WriteInt64(s, k, v); }
double read_Flt(TMyDBIniFileBase &ini, const QString &s, const QString &k, double d) { return ini.ReadFloat(s, k, d); }
void write_Flt(TMyDBIniFileBase &ini, const QString &s, const QString &k, double v) { ini.WriteFloat(s, k, v); }
DateTime read_Date(TMyDBIniFileBase &ini, const QString &s, const QString &k, DateTime d) { return ini.ReadDate(s, k, d); }
void write_Date(TMyDBIniFileBase &ini, const QString &s, const QString &k, DateTime v) { ini.WriteDate(s, k, v); }
// A time is stored as a plain number and not through WriteDate, because readTime parses the stored
// text as a float.
void write_Time(TMyDBIniFileBase &ini, const QString &s, const QString &k, DateTime v) { ini.WriteFloat(s, k, v); }
// The default comes from the key table as a narrow literal and is taken as UTF-8, so defaults
// outside ASCII need the source saved in that encoding.
QString read_Str(TMyDBIniFileBase &ini, const QString &s, const QString &k, const char *d) { return ini.ReadString(s, k, QString::fromUtf8(d)); }
void write_Str(TMyDBIniFileBase &ini, const QString &s, const QString &k, const QString &v) { ini.WriteString(s, k, v); }
// Enumerations are stored by number, here and for RefrNomerTypes, so renumbering their members
// would change the meaning of settings already saved.
TP2PType read_P2P(TMyDBIniFileBase &ini, const QString &s, const QString &k, TP2PType d) { return TP2PType(ini.ReadInteger(s, k, d)); }
void write_P2P(TMyDBIniFileBase &ini, const QString &s, const QString &k, TP2PType v) { ini.WriteInteger(s, k, int(v)); }
RefrNomerTypes read_Refr(TMyDBIniFileBase &ini, const QString &s, const QString &k, RefrNomerTypes d)
{
    return RefrNomerTypes(ini.ReadInteger(s, k, d));
}
void write_Refr(TMyDBIniFileBase &ini, const QString &s, const QString &k, RefrNomerTypes v) { ini.WriteInteger(s, k, int(v)); }

QString withTrailingDelimiter(const QString &path)
{
    // An empty path stays empty; with a delimiter added, an unset path would turn into "/", the
    // root directory.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

} // namespace

const std::vector<DBIniKeyInfo> &DBIniKeyTable()
{
    // Built once, on the first call, from the same macro as the properties, so the two cannot
    // drift apart. The rule letter and the default of a row are left out.
    static const std::vector<DBIniKeyInfo> table = {
#define VEX_DBI_ROW(how, type, name, section, key, def) {#name, section, key, #type},
        VEX_DB_INI_KEYS(VEX_DBI_ROW)
#undef VEX_DBI_ROW
    };
    return table;
}

TMyDBIniFile::TMyDBIniFile(QObject *DB, Pack pack) : TMyDBIniFileBase(DB, pack) {}

TMyDBIniFile::~TMyDBIniFile() = default;

void TMyDBIniFile::UpdateFile()
{
    TMyDBIniFileBase::UpdateFile();
    // Drops the cached list along with any edits not yet saved. A pointer obtained earlier from
    // MinusGroups() must not be used after this call.
    FMinusGroups.reset();
}

// ---------------------------------------------------------------------------------------------
// The generated properties

#define VEX_DBI_GET(type, name, section, key, def)                                                  \
    DBIni##type TMyDBIniFile::name() { return read_##type(*this, QStringLiteral(section), QStringLiteral(key), def); }
// The last argument is a statement placed after the write, inside the member function, so it can
// call other members and already reads the new value. (void)0 stands for no further action.
#define VEX_DBI_SET(type, name, section, key, after)                                                \
    void TMyDBIniFile::Set##name(const DBIni##type &value)                                          \
    {                                                                                               \
        write_##type(*this, QStringLiteral(section), QStringLiteral(key), value);                   \
        after;                                                                                      \
    }
#define VEX_DBI_DEF_P(type, name, section, key, def)                                                \
    VEX_DBI_GET(type, name, section, key, def) VEX_DBI_SET(type, name, section, key, (void)0)
// T rows rebuild the complete tax settings after each write, so a change takes effect at once.
#define VEX_DBI_DEF_T(type, name, section, key, def)                                                \
    VEX_DBI_GET(type, name, section, key, def) VEX_DBI_SET(type, name, section, key, CheckTaxSummaryParams())
// S rows hand the grid parameters on again after each write.
#define VEX_DBI_DEF_S(type, name, section, key, def)                                                \
    VEX_DBI_GET(type, name, section, key, def) VEX_DBI_SET(type, name, section, key, SetGridSaver())
// G rows generate the setter only; the getter needs a body of its own, for instance where its
// default is computed.
#define VEX_DBI_DEF_G(type, name, section, key, def) VEX_DBI_SET(type, name, section, key, (void)0)
// C rows generate nothing, yet they still appear in DBIniKeyTable(). Their accessors are written
// by hand.
#define VEX_DBI_DEF_C(type, name, section, key, def)
// The letter is pasted onto the macro name, so a row with an unknown letter fails to compile
// instead of being skipped.
#define VEX_DBI_DEF(how, type, name, section, key, def) VEX_DBI_DEF_##how(type, name, section, key, def)
VEX_DB_INI_KEYS(VEX_DBI_DEF)
#undef VEX_DBI_DEF
#undef VEX_DBI_DEF_C
#undef VEX_DBI_DEF_G
#undef VEX_DBI_DEF_S
#undef VEX_DBI_DEF_T
#undef VEX_DBI_DEF_P
#undef VEX_DBI_SET
#undef VEX_DBI_GET

// ---------------------------------------------------------------------------------------------
// Properties with rules of their own

QString TMyDBIniFile::PrefixBarCodeGoods()
{
    // The older key BarCodeInc only supplies the default; once PrefixBarcodeGoods has a value,
    // that value is returned unchanged.
    return ReadString(kCommon, QStringLiteral("PrefixBarcodeGoods"),
                      PrefixBarCodeGoodsDefault(ReadString(kCommon, QStringLiteral("BarCodeInc"), QString())));
}

QString PrefixBarCodeGoodsDefault(QString Older)
{
    // The older key's zeros were fillers: they become blanks, and what is left is the default.
    Older.replace(QLatin1Char('0'), QLatin1Char(' '));
    // Only the blanks at the ends go: "0200" becomes "2", while "2003" becomes "2  3" with two
    // blanks inside.
    return Older.trimmed();
}

int TMyDBIniFile::carryOverOlderKey(const QString &olderKey)
{
    // The current key is the older name with "1" added. With default_days_sleep = 30, the first
    // read stores default_days_sleep1 = 30, deletes the older key and returns 30, so these getters
    // can write. With neither key present the result is -1.
    const QString current = olderKey + QLatin1Char('1');
    if (ValueExists(kOutOrgsContracts, olderKey)) {
        const int v = ReadInteger(kOutOrgsContracts, olderKey, 0);
        // An older value of 0 or less is dropped and the current key is left as it was; a positive
        // one replaces it.
        if (v > 0)
            WriteInteger(kOutOrgsContracts, current, v);
        // Deleting the older key makes the move happen once. If it stayed, each read would
        // overwrite later changes to the current key.
        DeleteKey(kOutOrgsContracts, olderKey);
    }
    return ReadInteger(kOutOrgsContracts, current, -1);
}

int TMyDBIniFile::OutOrgsContractsDefaultDaysSleep() { return carryOverOlderKey(QStringLiteral("default_days_sleep")); }
int TMyDBIniFile::OutOrgsContractsMaxCountSleep() { return carryOverOlderKey(QStringLiteral("max_count_sleep")); }
int TMyDBIniFile::OutOrgsContractsMaxDaysSleep() { return carryOverOlderKey(QStringLiteral("max_days_sleep")); }

double TMyDBIniFile::MainDiscountPercentIsLiveneed()
{
    // Until it has a value of its own, this percentage follows MainDiscountPercent(), including
    // later changes to it.
    return ReadFloat(kCommon, QStringLiteral("MainDiscountPercentIsLiveneed"), MainDiscountPercent());
}

QString TMyDBIniFile::IntegrationExtDefectScript()
{
    const QString section = QStringLiteral("integration");
    const QString key = QStringLiteral("integrationExtdefectscript");
    // The application's ini file, under the same section and key, supplies the default, so a value
    // stored here takes precedence over it.
    return ReadString(section, key, GetAppIniFile()->ReadString(section, key, QString()));
}

QString TMyDBIniFile::CashDiscountPercentScript()
{
    // The delimiter is also added on reading, which covers values that were stored without one.
    return withTrailingDelimiter(ReadString(QStringLiteral("cashform"), QStringLiteral("CashDiscountPercentScript"), QString()));
}

void TMyDBIniFile::SetCashDiscountPercentScript(const QString &value)
{
    WriteString(QStringLiteral("cashform"), QStringLiteral("CashDiscountPercentScript"), withTrailingDelimiter(value));
}

// The ID is kept as a float and rounded, not cut off, so a value read as 41.9999999 still gives
// 42.
qint64 TMyDBIniFile::MainOrg() { return qint64(std::llround(ReadFloat(kCommon, QStringLiteral("mainorg"), 0))); }
void TMyDBIniFile::SetMainOrg(const qint64 &value) { WriteFloat(kCommon, QStringLiteral("mainorg"), double(value)); }

double TMyDBIniFile::readAbsFloat(const QString &section, const QString &key, const QString &def)
{
    // The sign is dropped on reading as well as in the setters, so a stored "-5" counts as 5
    // percent.
    return std::fabs(StrToFloatProtected(ReadString(section, key, def), 0));
}

#define VEX_DBI_ABS_PERCENT(name, key)                                                              \
    double TMyDBIniFile::name() { return readAbsFloat(kCommon, QStringLiteral(key), QStringLiteral("0")); } \
    void TMyDBIniFile::Set##name(const double &value) { WriteFloat(kCommon, QStringLiteral(key), std::fabs(value)); }
// The key is given apart from the name because the spellings can differ: SkidkiProcentIsLiveneed
// is stored under SkidkiProcentIsLiveNeed.
VEX_DBI_ABS_PERCENT(SkidkiProcent, "SkidkiProcent")
VEX_DBI_ABS_PERCENT(SkidkiProcent1, "SkidkiProcent1")
VEX_DBI_ABS_PERCENT(SkidkiProcentIsLiveneed, "SkidkiProcentIsLiveNeed")
VEX_DBI_ABS_PERCENT(SkidkiProcent1IsLiveneed, "SkidkiProcent1IsLiveNeed")
#undef VEX_DBI_ABS_PERCENT

DateTime TMyDBIniFile::readTime(const QString &section, const QString &key, const QString &def, bool zeroOnFailure)
{
    // Without zeroOnFailure an error from the parsing reaches the caller of the getter.
    if (!zeroOnFailure)
        return StrToFloatProtected(ReadString(section, key, def), 0);
    try {
        return StrToFloatProtected(ReadString(section, key, def), 0);
    } catch (const Exception &) {
        // An unreadable time becomes 0, which callers cannot tell from a stored 0.
        return 0;
    }
}

// The flag affects reading only; the setter writes the number the same way for each of these
// times.
#define VEX_DBI_TIME(name, section, key, def, zeroOnFailure)                                        \
    DateTime TMyDBIniFile::name() { return readTime(QStringLiteral(section), QStringLiteral(key), QStringLiteral(def), zeroOnFailure); } \
    void TMyDBIniFile::Set##name(const DateTime &value) { write_Time(*this, QStringLiteral(section), QStringLiteral(key), value); }
VEX_DBI_TIME(SkidkiMinTime, "common", "SkidkiMinTime", "0", false)
VEX_DBI_TIME(SkidkiMaxTime, "common", "SkidkiMaxTime", "0", false)
VEX_DBI_TIME(SkidkiMinTime1, "common", "SkidkiMinTime1", "0", false)
VEX_DBI_TIME(SkidkiMaxTime1, "common", "SkidkiMaxTime1", "0", false)
VEX_DBI_TIME(EgaisMinTime, "egais", "egaismintime", "", true)
VEX_DBI_TIME(EgaisMaxTime, "egais", "egaismaxtime", "", true)
#undef VEX_DBI_TIME

// ---------------------------------------------------------------------------------------------
// Keyed settings

QString TMyDBIniFile::WayBillsGr(int N) { return ReadString(kCommon, QStringLiteral("WayBillsGr%1").arg(N), QString()); }
void TMyDBIniFile::SetWayBillsGr(int N, const QString &value) { WriteString(kCommon, QStringLiteral("WayBillsGr%1").arg(N), value); }
// The number becomes part of the key, so N = 2 reads WayBillsUseCnt2. A number that was never
// stored counts as switched on.
bool TMyDBIniFile::WayBillsUseCnt(int N) { return ReadBool(kCommon, QStringLiteral("WayBillsUseCnt%1").arg(N), true); }
void TMyDBIniFile::SetWayBillsUseCnt(int N, bool value) { WriteBool(kCommon, QStringLiteral("WayBillsUseCnt%1").arg(N), value); }
QString TMyDBIniFile::WayBillsUseCntFromAdvField(int N)
{
    return ReadString(kCommon, QStringLiteral("WayBillsUseCntFromAdvField%1").arg(N), QString());
}
void TMyDBIniFile::SetWayBillsUseCntFromAdvField(int N, const QString &value)
{
    WriteString(kCommon, QStringLiteral("WayBillsUseCntFromAdvField%1").arg(N), value);
}
// Each day has its own key in a section of its own, such as "3" for day 3, and a day without an
// entry counts as on. SkidkiDays works the same way in another section.
bool TMyDBIniFile::FixedDiscountsDays(quint8 D) { return ReadBool(QStringLiteral("FixedDiscountsDays"), QString::number(D), true); }
void TMyDBIniFile::SetFixedDiscountsDays(quint8 D, bool value) { WriteBool(QStringLiteral("FixedDiscountsDays"), QString::number(D), value); }
bool TMyDBIniFile::SkidkiDays(quint8 D) { return ReadBool(QStringLiteral("SkidkiDays"), QString::number(D), true); }
void TMyDBIniFile::SetSkidkiDays(quint8 D, bool value) { WriteBool(QStringLiteral("SkidkiDays"), QString::number(D), value); }
QString TMyDBIniFile::CashBarcode(const QString &A, const QString &B)
{
    // The key is "cash", A, "barcode" and B joined; the setter must build it identically or the
    // value will not be found again.
    return ReadString(kCommon, QStringLiteral("cash") + A + QStringLiteral("barcode") + B, QString());
}
void TMyDBIniFile::SetCashBarcode(const QString &A, const QString &B, const QString &value)
{
    WriteString(kCommon, QStringLiteral("cash") + A + QStringLiteral("barcode") + B, value);
}
QString TMyDBIniFile::MDLPThumbprint(qint64 ID) { return ReadString(QStringLiteral("mdlp"), QStringLiteral("thumbprint%1").arg(ID), QString()); }
void TMyDBIniFile::SetMDLPThumbprint(qint64 ID, const QString &value)
{
    WriteString(QStringLiteral("mdlp"), QStringLiteral("thumbprint%1").arg(ID), value);
}
qint64 TMyDBIniFile::DefaultOsnov(const QString &A, const QString &B)
{
    // Read as text and trimmed before conversion, so blanks around the number do no harm and text
    // that is not a number gives 0.
    return StrToInt64Def(ReadString(kCommon, A + QStringLiteral("osnov") + B, QString()).trimmed(), 0);
}
void TMyDBIniFile::SetDefaultOsnov(const QString &A, const QString &B, qint64 value) { WriteInt64(kCommon, A + QStringLiteral("osnov") + B, value); }
qint64 TMyDBIniFile::DefaultOsnovReturn(const QString &A)
{
    return StrToInt64Def(ReadString(kCommon, A + QStringLiteral("osnovreturn"), QString()).trimmed(), 0);
}
void TMyDBIniFile::SetDefaultOsnovReturn(const QString &A, qint64 value) { WriteInt64(kCommon, A + QStringLiteral("osnovreturn"), value); }
double TMyDBIniFile::ProcentByKey(const QString &A, const QString &B)
{
    return readAbsFloat(kCommon, A + QStringLiteral("Procent") + B, QStringLiteral("0"));
}
void TMyDBIniFile::SetProcentByKey(const QString &A, const QString &B, double value)
{
    WriteFloat(kCommon, A + QStringLiteral("Procent") + B, std::fabs(value));
}
double TMyDBIniFile::ProcentByKeyIsLiveneed(const QString &A, const QString &B)
{
    // The default is the ordinary percentage for the same A and B, turned into text because
    // readAbsFloat parses its default like a stored value. With 7 stored for the pair and nothing
    // here, the result is 7.
    return readAbsFloat(kCommon, A + QStringLiteral("Procent") + B + QStringLiteral("IsLiveneed"), zvFloatToStr(ProcentByKey(A, B)));
}
void TMyDBIniFile::SetProcentByKeyIsLiveneed(const QString &A, const QString &B, double value)
{
    WriteFloat(kCommon, A + QStringLiteral("Procent") + B + QStringLiteral("IsLiveneed"), std::fabs(value));
}
DateTime TMyDBIniFile::DiscountTimeMin(const QString &S)
{
    // S sits in the middle of the key, between "TimeMin" and "discount". Here and in
    // DiscountTimeMax a value that cannot be parsed gives 0 and no error.
    return readTime(kCommon, QStringLiteral("TimeMin") + S + QStringLiteral("discount"), QStringLiteral("0"), true);
}
void TMyDBIniFile::SetDiscountTimeMin(const QString &S, DateTime value)
{
    write_Time(*this, kCommon, QStringLiteral("TimeMin") + S + QStringLiteral("discount"), value);
}
DateTime TMyDBIniFile::DiscountTimeMax(const QString &S)
{
    return readTime(kCommon, QStringLiteral("TimeMax") + S + QStringLiteral("discount"), QStringLiteral("0"), true);
}
void TMyDBIniFile::SetDiscountTimeMax(const QString &S, DateTime value)
{
    write_Time(*this, kCommon, QStringLiteral("TimeMax") + S + QStringLiteral("discount"), value);
}
bool TMyDBIniFile::DisableFixOsn(const QString &A, const QString &B)
{
    return ReadBool(kCommon, QStringLiteral("DisableFixOsnFor") + A + QStringLiteral("Osnov") + B, false);
}
void TMyDBIniFile::SetDisableFixOsn(const QString &A, const QString &B, bool value)
{
    WriteBool(kCommon, QStringLiteral("DisableFixOsnFor") + A + QStringLiteral("Osnov") + B, value);
}
void TMyDBIniFile::SetLastSpeedDate(qint64 N, DateTime value) { WriteDate(kCommon, QStringLiteral("LastSpeedDate%1").arg(N), value); }

qint8 TMyDBIniFile::DefaultRoundParam()
{
    const int v = ReadInteger(kCommon, QStringLiteral("defaultroundparam"), 0);
    // A stored 200 raises the range error here; a bare cast to qint8 would give -56.
    if (v < -128 || v > 127)
        rangeError();
    return qint8(v);
}

void TMyDBIniFile::SetDefaultRoundParam(qint8 value)
{
    WriteInteger(kCommon, QStringLiteral("defaultroundparam"), value);
    // The value is also kept in DB_VARS, and the statement has no condition, so it sets every row
    // there. Writing the setting without this setter would leave the two apart.
    uib::UIBExecSQLDB(QStringLiteral("update DB_VARS set DEFAULTROUNDPARAM = :DEFAULTROUNDPARAM"), {int(value)}, Database());
}

// ---------------------------------------------------------------------------------------------
// Helpers

void TMyDBIniFile::CheckTaxSummaryParams()
{
    // The structure is filled afresh and handed over whole. A field added to TaxSettings has to be
    // read here too, or each call would put its initial value back.
    TaxSettings s;
    s.FirstPercentFormula = FirstPercentFormula();
    s.FirstPercentFormulaGNVLS = FirstPercentFormulaGNVLS();
    s.FirstNacenType = FirstNacenType();
    s.IsLiveNeedPercEnabled = IsLiveNeedPercEnabled();
    s.IsLiveNeedPercWHSStorages = IsLiveNeedPercWHSStorages();
    s.IsLiveneedNarcoticPercent = IsLiveneedNarcoticPercent();
    s.IsLiveneedNarcoticPercentOpt = IsLiveneedNarcoticPercentOpt();
    s.NacenType = NacenType();
    s.IsNDSOut = IsNDSOut();
    s.RoundNDS = RoundNDS();
    s.GoodsGroupNDS = GoodsGroupNDS();
    const int priority = MaxOutPriceFromRegistryPriority();
    // The check comes before setTaxSettings, so an out-of-range priority leaves the settings in
    // use unchanged.
    if (priority < -32768 || priority > 32767)
        rangeError();
    s.MaxOutPriceFromRegistryPriority = qint16(priority);
    setTaxSettings(s);
}

void TMyDBIniFile::SetGridSaver() { applyGridSaverParams(GridSaverParams()); }

StringList *TMyDBIniFile::MinusGroups()
{
    if (!FMinusGroups)
        FMinusGroups = std::make_unique<StringList>();
    // The section is read again on each call into the same list, which this object owns. To edit
    // it, call MinusGroups() once, change the list through that pointer and call SaveMinusGroups()
    // before anything asks for the groups again; CodeInMinusGroups() does so as well.
    ReadSection(kMinusGroups, *FMinusGroups);
    return FMinusGroups.get();
}

bool TMyDBIniFile::CodeInMinusGroups(const QString &Code)
{
    const StringList *groups = MinusGroups();
    for (int i = 0; i < groups->Count(); ++i) {
        const QString &prefix = (*groups)[i];
        // Every string starts with an empty one, so a blank entry would put all codes in the minus
        // groups. The comparison is case-sensitive and from the start only: prefix "12" matches
        // "1234" but not "0123".
        if (!prefix.isEmpty() && Code.startsWith(prefix))
            return true;
    }
    return false;
}

void TMyDBIniFile::SaveMinusGroups()
{
    // Erasing first removes entries that were deleted from the list; writing alone would leave
    // them stored.
    EraseSection(kMinusGroups);
    // The list has to be loaded through MinusGroups() beforehand; without one the section stays
    // empty.
    if (!FMinusGroups)
        return;
    // Each group is written as both key and value, because MinusGroups() gets its entries back
    // from the section through ReadSection.
    for (int i = 0; i < FMinusGroups->Count(); ++i)
        WriteString(kMinusGroups, (*FMinusGroups)[i], (*FMinusGroups)[i]);
}
