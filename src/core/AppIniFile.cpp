/*
 * Keeps the settings of a workstation in an ini file or a registry-like store and spreads them
 * over the process. One macro list, VEX_APP_INI_KEYS, is expanded three times: into a table
 * describing the keys, into getters and setters, and into the loading of cached fields. Load fills
 * those fields, corrects unusable values, builds the number and date formats and passes paths,
 * hints and cursor settings to other modules. Setters write to the store, and those with a cached
 * field mostly update it too, while uncached values are read from the store at each call.
 * GetAppIniFile creates the shared instance on first use; the sound port and the cursor hook live
 * outside it under their own lock.
 */
#include "AppIniFile.h"
#include "AppDataFolderUnit.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "IniFile.h"
#include "Pictures.h"
#include "ScriptRegistry.h"
#include "SettingsLinks.h"
#include "StringCipher.h"
#include "StringList.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <unistd.h>

namespace {

// Guards gSoundPort and gCursorHook. It is held just long enough to copy or swap them, and the
// port and the hook are called without it.
std::mutex gHooksLock;
std::shared_ptr<ISoundPort> gSoundPort;
CursorHourGlassHook gCursorHook;

QString L(const char *s) { return QString::fromUtf8(s); }

// The stores of the settings: a file that does not exist yet is created readable and writable
// by its owner only before the first write (the stored passwords are kept in clear text).
template <class Store>
class PrivateStore : public Store
{
public:
    using Store::Store;
    // The file must exist with its narrow permissions before the base class writes; otherwise the
    // base class would be the one to create it.
    void WriteString(const QString &section, const QString &ident, const QString &value) override
    {
        ensureFile();
        Store::WriteString(section, ident, value);
    }

private:
    void ensureFile()
    {
        // The base class depends on the template parameter, so Path() is found only through
        // this->.
        const QString path = this->Path();
        if (QFileInfo::exists(path))
            return;
        // open() creates no folders, so the path to the file is made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // O_EXCL makes the call fail if another process has created the file since the check
        // above, and that file is then left as it is. A failed open is not reported here; the
        // write simply goes on.
        int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
};

// An empty path stays empty: with a slash added, an unset folder would turn into the root "/".
// "/data" becomes "/data/", and "/data/" is unchanged.
QString withDelimiter(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

// A null character means "not set" and is stored as an empty string rather than as a character
// with code 0.
QString charText(QChar c) { return c.isNull() ? QString() : QString(c); }

// Chooses the store's read method by the type of the setting at compile time. The default has a
// type of its own because text defaults are given as C strings.
template <class T, class D>
T aiRead(TAppIniFile &ini, const char *section, const char *key, const D &def)
{
    const QString s = L(section), k = L(key);
    if constexpr (std::is_same_v<T, QString>) {
        return ini.ReadString(s, k, L(def));
    } else if constexpr (std::is_same_v<T, bool>) {
        return ini.ReadBool(s, k, def);
    } else if constexpr (std::is_same_v<T, int>) {
        return ini.ReadInteger(s, k, def);
    } else if constexpr (std::is_same_v<T, qint16>) {
        const int v = ini.ReadInteger(s, k, def);
        // A number outside the 16-bit range gives the default instead of wrapping: 40000 would
        // otherwise become -25536.
        return v < std::numeric_limits<qint16>::min() || v > std::numeric_limits<qint16>::max() ? qint16(def) : qint16(v);
    } else if constexpr (std::is_same_v<T, double>) {
        return ini.ReadFloat(s, k, def);
    } else if constexpr (std::is_same_v<T, quint32>) {
        // The store reads signed integers, so an unsigned value passes through int and back:
        // 4294967295 is kept as -1 and returns as 4294967295.
        return quint32(ini.ReadInteger(s, k, int(quint32(def))));
    } else if constexpr (std::is_same_v<T, TScanerType>) {
        const int v = ini.ReadInteger(s, k, int(def));
        // The number is checked against the first and last enumerators before the cast, so an
        // unknown scanner type in the store yields the default.
        return v >= int(TScanerType::stNone) && v <= int(TScanerType::stCom) ? TScanerType(v) : def;
    } else {
        // The condition depends on T, so it breaks the build only when a type without a branch is
        // used. QChar is such a type: aiWrite accepts it, but reading it is done by hand in Load.
        static_assert(sizeof(T) == 0, "read by hand");
    }
}

// The counterpart of aiRead. Unsigned values and the scanner type are written as int, which is the
// form aiRead expects; a new type needs a branch in both if it is to be read back.
template <class T>
void aiWrite(TAppIniFile &ini, const char *section, const char *key, const T &value)
{
    const QString s = L(section), k = L(key);
    if constexpr (std::is_same_v<T, QString>)
        ini.WriteString(s, k, value);
    else if constexpr (std::is_same_v<T, bool>)
        ini.WriteBool(s, k, value);
    else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, qint16>)
        ini.WriteInteger(s, k, value);
    else if constexpr (std::is_same_v<T, double>)
        ini.WriteFloat(s, k, value);
    else if constexpr (std::is_same_v<T, quint32>)
        ini.WriteInteger(s, k, int(value));
    else if constexpr (std::is_same_v<T, TScanerType>)
        ini.WriteInteger(s, k, int(value));
    else if constexpr (std::is_same_v<T, QChar>)
        ini.WriteString(s, k, charText(value));
    else
        static_assert(sizeof(T) == 0, "written by hand");
}

const char *const kSection = "common";

// The week starts on Sunday here, so index 0 belongs to the key "Day1".
const char *const kDayNames[7] = {"Воскресенье", "Понедельник", "Вторник", "Среда", "Четверг", "Пятница", "Суббота"};
const char *const kMonthNames[12] = {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь",
                                     "Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
const char *const kShortDateDefault = "dd/mm/yy";
// Used when the key is absent from the store; an empty stored value leads to kLongDateEmpty, which
// has no final dot.
const char *const kLongDateDefault = "dd mmmm yyyyг.";
const char *const kLongDateEmpty = "dd mmmm yyyyг";

} // namespace

// Installs the new port and returns the previous one, so the caller can put it back later. The
// swap also means that the old port is not destroyed while the lock is held.
std::shared_ptr<ISoundPort> SetSoundPort(std::shared_ptr<ISoundPort> port)
{
    std::lock_guard l(gHooksLock);
    std::swap(gSoundPort, port);
    return port;
}

// The returned pointer shares ownership, so the port stays alive for the caller even if another
// one is installed meanwhile.
std::shared_ptr<ISoundPort> GetSoundPort()
{
    std::lock_guard l(gHooksLock);
    return gSoundPort;
}

// The hook is only stored here. It is first called the next time applyCursorRule runs, from Load
// or from SetCursorHourGlassFile.
void SetCursorHourGlassHook(CursorHourGlassHook hook)
{
    std::lock_guard l(gHooksLock);
    gCursorHook = std::move(hook);
}

const std::vector<AppIniKeyInfo> &AppIniKeyTable()
{
// The kinds of keys: S is cached with a generated setter, SW is cached with a setter written by
// hand, and SX is cached but also loaded by hand. L is read at each call with both accessors
// generated, LW has only its getter generated, and LX has neither.
#define VEX_AI_CACHED_S true
#define VEX_AI_CACHED_SW true
#define VEX_AI_CACHED_SX true
#define VEX_AI_CACHED_L false
#define VEX_AI_CACHED_LW false
#define VEX_AI_CACHED_LX false
#define VEX_AI_INFO(how, type, name, section, key, def) {#name, section, key, #type, VEX_AI_CACHED_##how},
    // Built once, on the first call, from the same list as the accessors, so a key added to the
    // list appears here by itself.
    static const std::vector<AppIniKeyInfo> table = {VEX_APP_INI_KEYS(VEX_AI_INFO)};
#undef VEX_AI_INFO
    return table;
}

// Generated getters and setters ----------------------------------------------------------

#define VEX_AI_DEF_S(type, name, section, key, def)                                                 \
    void TAppIniFile::Set##name(const AppIni##type &value)                                          \
    {                                                                                               \
        aiWrite(*this, section, key, value);                                                        \
        F##name = value;                                                                            \
    }
// The setter generated for S writes to the store before it changes the field, so an exception from
// the write leaves the old value in memory. SW and SX expand to nothing because their setters are
// written out below.
#define VEX_AI_DEF_SW(type, name, section, key, def)
#define VEX_AI_DEF_SX(type, name, section, key, def)
#define VEX_AI_GET_L(type, name, section, key, def)                                                 \
    AppIni##type TAppIniFile::name() { return aiRead<AppIni##type>(*this, section, key, def); }
#define VEX_AI_DEF_L(type, name, section, key, def)                                                 \
    VEX_AI_GET_L(type, name, section, key, def)                                                     \
    void TAppIniFile::Set##name(const AppIni##type &value) { aiWrite(*this, section, key, value); }
#define VEX_AI_DEF_LW(type, name, section, key, def) VEX_AI_GET_L(type, name, section, key, def)
#define VEX_AI_DEF_LX(type, name, section, key, def)
// Pastes the kind onto the macro name, so each row of the list picks its own expansion.
#define VEX_AI_DEF(how, type, name, section, key, def) VEX_AI_DEF_##how(type, name, section, key, def)
VEX_APP_INI_KEYS(VEX_AI_DEF)
#undef VEX_AI_DEF

// Creation and loading ---------------------------------------------------------------------

TAppIniFile::TAppIniFile(const QString &fileName, bool asFile) : TzvIniFile(fileName, asFile)
{
    // Both kinds of store are wrapped in PrivateStore, so the first write creates the file with
    // owner-only access in either case.
    if (asFile)
        FIni = std::make_unique<PrivateStore<IniFile>>(fileName);
    else
        FIni = std::make_unique<PrivateStore<RegistryIni>>(fileName);
}

QString TAppIniFile::ProgramIniFileName()
{
    // Only the last suffix of the program's name is dropped: "client.v2.exe" gives
    // "client.v2.ini".
    return GetAppLocalDataFolder() + QFileInfo(GetProgramFilePath()).completeBaseName() + QStringLiteral(".ini");
}

// Returns an object whose cached fields are already filled. With applyFormatSettings false the
// process-wide formats stay untouched.
std::unique_ptr<TAppIniFile> TAppIniFile::CreateLoaded(bool applyFormatSettings)
{
    std::unique_ptr<TAppIniFile> ini = IsDataLocationInRegistry()
                                           ? std::make_unique<TAppIniFile>(GetAppRegistryKey(), false)
                                           : std::make_unique<TAppIniFile>(ProgramIniFileName(), true);
    ini->Load(applyFormatSettings);
    return ini;
}

void TAppIniFile::Load(bool applyFormatSettings)
{
    const QString common = L(kSection);
    // A store holding nothing yet is a new data folder: see the scanner's first value below.
    StringList sections;
    ReadSections(sections);
    // Has to be determined before the scanner setters below write to the store, since the first
    // write would make it non-empty.
    const bool newDataFolder = sections.Count() == 0;
    // Can run before the cached fields are loaded because SharedDir reads the store directly.
    CheckSharedDirs();

    // The format keys are applied to a copy that becomes the process-wide settings at the end.
    FormatSettings fs = GetFormatSettings();
    fs.DateSeparator = QLatin1Char('.');
    const QString storedSeparator = ReadString(common, QStringLiteral("DateSeparator"), QStringLiteral("."));
    // Only the first character counts, and a key stored empty gives the same "." as a missing one.
    const QChar dateSeparator = storedSeparator.isEmpty() ? QLatin1Char('.') : storedSeparator.at(0);

    int decimals = ReadInteger(common, QStringLiteral("CurrencyDecimals"), 2);
    // The range keeps the cast to quint8 below exact: 300 would otherwise become 44. Zero and
    // negative counts also fall back to 2.
    if (decimals < 1 || decimals > 255)
        decimals = 2;
    FMyCurrencyDecimals = decimals;
    fs.CurrencyDecimals = quint8(decimals);

// Only S and SW are filled by the expansion. The SX fields are set by hand in this method, and the
// L kinds have nothing to load.
#define VEX_AI_LOAD_S(type, name, section, key, def) F##name = aiRead<AppIni##type>(*this, section, key, def);
#define VEX_AI_LOAD_SW(type, name, section, key, def) VEX_AI_LOAD_S(type, name, section, key, def)
#define VEX_AI_LOAD_SX(type, name, section, key, def)
#define VEX_AI_LOAD_L(type, name, section, key, def)
#define VEX_AI_LOAD_LW(type, name, section, key, def)
#define VEX_AI_LOAD_LX(type, name, section, key, def)
#define VEX_AI_LOAD(how, type, name, section, key, def) VEX_AI_LOAD_##how(type, name, section, key, def)
    // Must come before the code below that uses or corrects the loaded fields, such as the hint
    // flags, the currency sign and the number lengths.
    VEX_APP_INI_KEYS(VEX_AI_LOAD)
#undef VEX_AI_LOAD

    for (int i = 0; i < 3; ++i) {
        // -1 marks an unused position and also replaces a value that does not fit 16 bits. The
        // temporary byte array behind constData() lives until the end of the full expression, long
        // enough for the call.
        FBarCodeHeader[i] = aiRead<qint16>(*this, kSection, QStringLiteral("barcodeheader%1").arg(i + 1).toLatin1().constData(), -1);
        FBarCodeTrailer[i] = aiRead<qint16>(*this, kSection, QStringLiteral("barcodetrailer%1").arg(i + 1).toLatin1().constData(), -1);
    }

    // A new workstation's scanner works at once: a keyboard wedge ending its codes with CR, as
    // such scanners come. Written into the store, so that the data folder keeps it as its own
    // value; a data folder that existed before keeps whatever it holds.
    if (newDataFolder) {
        SetBarCodeScanerType(TScanerType::stKeyboard);
        SetBarCodeTrailer(13, -1, -1);
    }

    // The result is ignored: if the hook refuses the stored file, loading continues and the field
    // is not set to that name.
    applyCursorRule(ReadString(common, QStringLiteral("CursorHourGlass"), QString()));
    ::SetIndicatorPosOnEdge(FIndicatorPosOnEdge);
    CheckHintsPosition();

    QString shortFormat = ReadString(common, QStringLiteral("ShortDateFormat"), L(kShortDateDefault));
    if (shortFormat.isEmpty())
        shortFormat = L(kShortDateDefault);
    FMyShortDateFormat = shortFormat;
    QString longFormat = ReadString(common, QStringLiteral("LongDateFormat"), L(kLongDateDefault));
    // Unlike the short format, an empty stored value and a missing key differ: the missing one has
    // already received the default ending with a dot.
    if (longFormat.isEmpty())
        longFormat = L(kLongDateEmpty);
    FMyLongDateFormat = longFormat;
    fs.LongDateFormat = longFormat;
    // The separator rule with no old separator: the stored short format stays as it is.
    FMyDateSeparator = dateSeparator;
    fs.DateSeparator = dateSeparator;
    fs.ShortDateFormat = FMyShortDateFormat;

    fs.CurrencyString = FMyCurrencyString;
    // Without a currency sign a sum carries no blank for it either ("2 235,00", "-2 235,00").
    if (fs.CurrencyString.isEmpty()) {
        fs.CurrencyFormat = 1;
        fs.NegCurrFormat = 5;
    }
    // The separators left to the system follow the Russian convention whatever the machine's
    // locale says, so that every window shows a sum the same way ("2 235,00").
    const FormatSettings russian = RussianFormatSettings();
    fs.ThousandSeparator = russian.ThousandSeparator;
    fs.DecimalSeparator = russian.DecimalSeparator;
    // The Russian separator serves as the default for a missing key and also remains when the
    // stored value is empty. The decimal separator below follows the same rule.
    const QString thousand = ReadString(common, QStringLiteral("ThousandSeparator"), charText(fs.ThousandSeparator));
    if (!thousand.isEmpty())
        fs.ThousandSeparator = thousand.at(0);
    FMyThousandSeparator = fs.ThousandSeparator;
    const QString decimal = ReadString(common, QStringLiteral("DecimalSeparator"), charText(fs.DecimalSeparator));
    if (!decimal.isEmpty())
        fs.DecimalSeparator = decimal.at(0);
    FMyDecimalSeparator = fs.DecimalSeparator;
    // A list separator equal to the decimal one would make lists of numbers ambiguous. With "," as
    // the decimal sign the list uses ";", and with any other it uses ",".
    if (fs.ListSeparator == fs.DecimalSeparator)
        fs.ListSeparator = fs.DecimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    for (int i = 0; i < 7; ++i)
        fs.LongDayNames[i] = ReadString(common, QStringLiteral("Day%1").arg(i + 1), L(kDayNames[i]));
    // The key is "Month1" followed by the number of the month, so January is read from "Month11"
    // and December from "Month112".
    for (int i = 0; i < 12; ++i)
        fs.LongMonthNames[i] = ReadString(common, QStringLiteral("Month1%1").arg(i + 1), L(kMonthNames[i]));

    // The value is stored in quotes so that blanks at its ends survive. The default is a blank
    // followed by a slash.
    FOstatDelimiter = UnquoteString(ReadString(common, QStringLiteral("OstatDelimiter"), QStringLiteral("\" /\"")));
    // The number settings must be at least 1, and the two intervals at least -1: a stored -5 is
    // used as -1. The store itself is not corrected.
    FNewNNFirstSymb = std::max(FNewNNFirstSymb, 1);
    FDefaultNNLength = std::max(FDefaultNNLength, 1);
    FMailCheckInterval = std::max(FMailCheckInterval, -1);
    FAutoPackageInterval = std::max(FAutoPackageInterval, -1);

    FStdScanAddressBook = ReadInteger(QStringLiteral("integration"), QStringLiteral("stdscanAddressBook"), 0);
    // The slash is added on reading, so a folder typed into the store without one still works when
    // a file name is appended.
    FStdScanDir = withDelimiter(ReadString(QStringLiteral("integration"), QStringLiteral("stdscandir"), QString()));
    FStdExportDir = withDelimiter(ReadString(QStringLiteral("integration"), QStringLiteral("stdexportdir"), QString()));

    // An ID: read as a whole number first so that large values keep every digit; older files
    // may hold a float text.
    const QString storage = ReadString(common, QStringLiteral("CurrentStorage"), QString()).trimmed();
    qint64 storageId = 0;
    if (!TryStrToInt64(storage, storageId)) {
        double f = 0;
        // Uses the separators just built in fs, so it must follow them: with a decimal comma
        // "17,0" gives 17. The bound lies below the 64-bit maximum of about 9.223e18, so llround
        // cannot overflow. Text that is no number, or is out of range, gives 0.
        if (TryStrToFloat(storage, f, fs) && std::isfinite(f) && std::fabs(f) < 9.2e18)
            storageId = std::llround(f);
        else
            storageId = 0;
    }
    FCurrentStorage = storageId;

    SetSevenZipLibraryPath(FSevenZipDLLPath);

    // Without the flag fs is dropped, yet the cached format fields are filled all the same.
    if (applyFormatSettings)
        SetProcessFormatSettings(fs);
    // Runs last because the loader receives this object and may rely on everything read above.
    RunGlobalGridSettingsLoader(*this);
}

// Setters with rules of their own ---------------------------------------------------------

void TAppIniFile::SetMyDateSeparator(const QChar &value)
{
    // Only the separator is written. The short format is changed in memory alone: going from "."
    // to "-" turns "dd.mm.yy" into "dd-mm-yy", while "dd/mm/yy" has no old separator in it and
    // stays.
    WriteString(L(kSection), QStringLiteral("DateSeparator"), charText(value));
    const QChar old = FMyDateSeparator;
    FMyDateSeparator = value;
    if (!old.isNull())
        FMyShortDateFormat.replace(old, value);
}

void TAppIniFile::SetMyCurrencyDecimals(const int &value)
{
    // Zero and negative counts become 2, as they do in Load.
    const int v = value <= 0 ? 2 : value;
    WriteInteger(L(kSection), QStringLiteral("CurrencyDecimals"), v);
    FMyCurrencyDecimals = v;
}

void TAppIniFile::SetMyShortDateFormat(const QString &value)
{
    // An empty format is replaced before it is written, so the store and the field receive the
    // same usable text.
    const QString v = value.isEmpty() ? L(kShortDateDefault) : value;
    WriteString(L(kSection), QStringLiteral("ShortDateFormat"), v);
    FMyShortDateFormat = v;
}

void TAppIniFile::SetMyLongDateFormat(const QString &value)
{
    // An empty value takes the form without the final dot, the same choice that Load makes for an
    // empty stored format.
    const QString v = value.isEmpty() ? L(kLongDateEmpty) : value;
    WriteString(L(kSection), QStringLiteral("LongDateFormat"), v);
    FMyLongDateFormat = v;
}

void TAppIniFile::SetMyThousandSeparator(const QChar &value)
{
    // A null character is written as an empty string, which the next Load reads as the Russian
    // separator.
    WriteString(L(kSection), QStringLiteral("ThousandSeparator"), charText(value));
    FMyThousandSeparator = value;
}

void TAppIniFile::SetMyDecimalSeparator(const QChar &value)
{
    WriteString(L(kSection), QStringLiteral("DecimalSeparator"), charText(value));
    FMyDecimalSeparator = value;
}

// Offers the cursor file to the hook and keeps the name if it is accepted. False is returned in
// one case only: the file exists, a hook is installed and the hook did not load it. A blank name
// or one that is not a file sends the hook an empty string, whose result does not matter, and the
// value is kept.
bool TAppIniFile::applyCursorRule(const QString &value)
{
    CursorHourGlassHook hook;
    {
        // The hook is copied and then called without the lock, so it may itself use the functions
        // that take this lock without a deadlock.
        std::lock_guard l(gHooksLock);
        hook = gCursorHook;
    }
    const QString name = value.trimmed();
    const bool useFile = !name.isEmpty() && QFileInfo(name).isFile();
    if (hook) {
        bool loaded = false;
        try {
            loaded = hook(useFile ? name : QString());
        } catch (...) {
            // An exception from the hook counts as a file that was not loaded and does not reach
            // the caller.
            loaded = false;
        }
        if (useFile && !loaded)
            return false;
    }
    FCursorHourGlassFile = value;
    return true;
}

void TAppIniFile::SetCursorHourGlassFile(const QString &value)
{
    // The rule is applied before the write, so a file that the hook refuses never replaces the
    // stored one.
    if (applyCursorRule(value))
        WriteString(L(kSection), QStringLiteral("CursorHourGlass"), value);
}

void TAppIniFile::SetIndicatorPosOnEdge(const bool &value)
{
    WriteBool(L(kSection), QStringLiteral("IndicatorPosOnEdge"), value);
    // The call below needs its leading "::" to reach the free function; without it the method
    // would call itself endlessly.
    FIndicatorPosOnEdge = value;
    ::SetIndicatorPosOnEdge(value);
}

void TAppIniFile::SetHintsBottom(const bool &value)
{
    WriteBool(L(kSection), QStringLiteral("HintsBottom"), value);
    // The field is set before CheckHintsPosition, which takes both hint flags from the fields.
    FHintsBottom = value;
    CheckHintsPosition();
}

void TAppIniFile::SetHintsDisplace(const bool &value)
{
    WriteBool(L(kSection), QStringLiteral("HintsDisplace"), value);
    FHintsDisplace = value;
    CheckHintsPosition();
}

void TAppIniFile::SetOstatDelimiter(const QString &value)
{
    // Adds the quotes that Load strips, while the field holds the bare text.
    WriteString(L(kSection), QStringLiteral("OstatDelimiter"), QLatin1Char('"') + value + QLatin1Char('"'));
    FOstatDelimiter = value;
}

void TAppIniFile::SetCurrentStorage(const qint64 &value)
{
    // Written as text because the ID has 64 bits; Load parses the same text back without losing
    // digits.
    WriteString(L(kSection), QStringLiteral("CurrentStorage"), QString::number(value));
    FCurrentStorage = value;
}

void TAppIniFile::SetKKMSysPassword(const QString &value)
{
    // The field keeps the value of the start until the next start.
    WriteString(L(kSection), QStringLiteral("KKMSysPassword"), value);
}

void TAppIniFile::SetKKMUserPassword(const QString &value)
{
    // As in SetKKMSysPassword, only the store changes here.
    WriteString(L(kSection), QStringLiteral("KKMUserPassword"), value);
}

void TAppIniFile::SetExportPreqPath(const QString &value)
{
    WriteString(L(kSection), QStringLiteral("exportpreqpath"), withDelimiter(value));
}

// Read from the store at each call. An empty value means the "Shared/" folder next to the program.
QString TAppIniFile::SharedDir()
{
    const QString dir = ReadString(L(kSection), QStringLiteral("shareddir"), QString());
    return dir.isEmpty() ? GetProgramDir() + QStringLiteral("Shared/") : withDelimiter(dir);
}

void TAppIniFile::SetSharedDir(const QString &value)
{
    // The write must come first, because CheckSharedDirs reads the folder back from the store.
    WriteString(L(kSection), QStringLiteral("shareddir"), value);
    CheckSharedDirs();
}

void TAppIniFile::SetSevenZipDLLPath(const QString &value)
{
    const QString v = withDelimiter(value);
    WriteString(QStringLiteral("7z"), QStringLiteral("path"), v);
    FSevenZipDLLPath = v;
    // The library gets the new path at once, as it does at the end of Load, so no restart is
    // needed.
    SetSevenZipLibraryPath(v);
}

void TAppIniFile::SetSevenZipExePath(const QString &value)
{
    const QString v = withDelimiter(value);
    WriteString(QStringLiteral("7zExe"), QStringLiteral("path"), v);
    FSevenZipExePath = v;
}

void TAppIniFile::SetRarPath(const QString &value)
{
    const QString v = withDelimiter(value);
    WriteString(QStringLiteral("rar"), QStringLiteral("path"), v);
    FRarPath = v;
}

void TAppIniFile::SetStdScanDir(const QString &value)
{
    const QString v = withDelimiter(value);
    WriteString(QStringLiteral("integration"), QStringLiteral("stdscandir"), v);
    FStdScanDir = v;
}

void TAppIniFile::SetStdScanDirToAll(const QString &value)
{
    const QString v = value.toUpper();
    WriteString(QStringLiteral("integration"), QStringLiteral("stdscandirtoall"), v);
    FStdScanDirToAll = v;
}

void TAppIniFile::SetStdExportDir(const QString &value)
{
    // The store receives the folder as given and only the field gets the closing slash; Load adds
    // it again when reading.
    WriteString(QStringLiteral("integration"), QStringLiteral("stdexportdir"), value);
    FStdExportDir = withDelimiter(value);
}

void TAppIniFile::SetStdScanAddressBook(const qint64 &value)
{
    // Checked before anything is written, so the exception leaves both the store and the field as
    // they were. Without the check 4294967297 would be stored as 1.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw ERangeError(QStringLiteral("Значение %1 вне допустимого диапазона").arg(value));
    WriteInteger(QStringLiteral("integration"), QStringLiteral("stdscanAddressBook"), int(value));
    FStdScanAddressBook = value;
}

QString TAppIniFile::MailProcessorPassword()
{
    // With nothing stored a fixed default is returned and no decryption takes place. Otherwise the
    // text is decrypted with StoredSecretKey(), the key that the setter encrypts with, so both
    // methods must keep using the same one.
    const QString stored = ReadString(QStringLiteral("mailprocessor"), QStringLiteral("password"), QString());
    if (stored.isEmpty())
        return QStringLiteral("1");
    return DecryptString(stored, StoredSecretKey());
}

void TAppIniFile::SetMailProcessorPassword(const QString &value)
{
    WriteString(QStringLiteral("mailprocessor"), QStringLiteral("password"), EncryptString(value, StoredSecretKey()));
}

// Indexed properties -------------------------------------------------------------------------

namespace {
const QString kCashDevices = QStringLiteral("CashDevices");
const QString kColors = QStringLiteral("colors");
// Builds the key of an indexed setting: "CashDeviceGroup" and 2 give "CashDeviceGroup2".
QString numbered(const char *prefix, int n) { return L(prefix) + QString::number(n); }
} // namespace

// Deletes the key instead of storing a value that means "none". For CashCheckDeviceGroup this
// matters, because CashDeviceGroupCount goes by the existence of the key and not by its content.
void TAppIniFile::setOrDelete(const QString &section, const QString &key, const QString &value, bool remove)
{
    if (!remove)
        WriteString(section, key, value);
    else if (ValueExists(section, key))
        DeleteKey(section, key);
}

int TAppIniFile::OtdelValue(const QString &a, const QString &b)
{
    // The two parts are joined without a separator: "1" and "2" read the key "Otdel12".
    // SetOtdelValue must build the key in the same way.
    return ReadInteger(L(kSection), QStringLiteral("Otdel") + a + b, 0);
}

void TAppIniFile::SetOtdelValue(const QString &a, const QString &b, int value)
{
    WriteInteger(L(kSection), QStringLiteral("Otdel") + a + b, value);
}

QString TAppIniFile::MDLPThumbprint(qint64 organisationId)
{
    // Each organisation has a key of its own, for example "thumbprint5" for ID 5, and a missing
    // one gives an empty string.
    return ReadString(QStringLiteral("mdlp"), QStringLiteral("thumbprint") + QString::number(organisationId), QString());
}

void TAppIniFile::SetMDLPThumbprint(qint64 organisationId, const QString &value)
{
    WriteString(QStringLiteral("mdlp"), QStringLiteral("thumbprint") + QString::number(organisationId), value);
}

quint32 TAppIniFile::ColorBadSeriaFactor(int n)
{
    // The colour is stored as a signed integer, so the casts here and in the setter must stay
    // paired for colours with the top bit set.
    return quint32(ReadInteger(kColors, numbered("ColorBadSeriaFactor", n), 0));
}

void TAppIniFile::SetColorBadSeriaFactor(int n, quint32 value)
{
    WriteInteger(kColors, numbered("ColorBadSeriaFactor", n), int(value));
}

quint32 TAppIniFile::ColorBadSeriaFactorBG(int n)
{
    // The suffix follows the number, so the background of factor 2 is kept under
    // "ColorBadSeriaFactor2BG".
    return quint32(ReadInteger(kColors, numbered("ColorBadSeriaFactor", n) + QStringLiteral("BG"), 0));
}

void TAppIniFile::SetColorBadSeriaFactorBG(int n, quint32 value)
{
    WriteInteger(kColors, numbered("ColorBadSeriaFactor", n) + QStringLiteral("BG"), int(value));
}

QString TAppIniFile::CashCheckDeviceGroup(int n)
{
    return ReadString(kCashDevices, numbered("CashCheckDeviceGroup", n), QString());
}

void TAppIniFile::SetCashCheckDeviceGroup(int n, const QString &value)
{
    setOrDelete(kCashDevices, numbered("CashCheckDeviceGroup", n), value, value.isEmpty());
}

int TAppIniFile::CashTaxTypeGroup(int n)
{
    return ReadInteger(kCashDevices, numbered("CashTaxTypeGroup", n), 0);
}

void TAppIniFile::SetCashTaxTypeGroup(int n, int value)
{
    // Zero and negative values remove the key, and the getter then returns its default of 0.
    setOrDelete(kCashDevices, numbered("CashTaxTypeGroup", n), QString::number(value), value <= 0);
}

int TAppIniFile::CashDeviceGroup(int n)
{
    return ReadInteger(kCashDevices, numbered("CashDeviceGroup", n), 0);
}

void TAppIniFile::SetCashDeviceGroup(int n, int value)
{
    WriteInteger(kCashDevices, numbered("CashDeviceGroup", n), value);
}

QString TAppIniFile::CashReasonListGroup(int n)
{
    return ReadString(kCashDevices, numbered("CashReasonListGroup", n), QString());
}

void TAppIniFile::SetCashReasonListGroup(int n, const QString &value)
{
    // An empty list removes the key and reads back as empty, which ReasonIsInDeviceGroups takes as
    // "every reason allowed".
    setOrDelete(kCashDevices, numbered("CashReasonListGroup", n), value, value.isEmpty());
}

int TAppIniFile::CashSectionGroup(int n)
{
    return ReadInteger(kCashDevices, numbered("CashSectionGroup", n), 0);
}

void TAppIniFile::SetCashSectionGroup(int n, int value)
{
    WriteInteger(kCashDevices, numbered("CashSectionGroup", n), value);
}

QString TAppIniFile::SoundFile(const QString &eventName)
{
    return ReadString(QStringLiteral("sound"), eventName, QString());
}

void TAppIniFile::SetSoundFile(const QString &eventName, const QString &value)
{
    WriteString(QStringLiteral("sound"), eventName, value);
}

qint16 TAppIniFile::BarCodeHeader(int index) const
{
    // Positions count from 1 to 3. Any other index gives -1, the same answer as for an unused
    // position.
    return index >= 1 && index <= 3 ? FBarCodeHeader[index - 1] : qint16(-1);
}

qint16 TAppIniFile::BarCodeTrailer(int index) const
{
    return index >= 1 && index <= 3 ? FBarCodeTrailer[index - 1] : qint16(-1);
}

// Methods -----------------------------------------------------------------------------------

QString TAppIniFile::MyCurrToStr(Currency value) const
{
    // The number of decimals comes from this object, but the separators and the sign come from the
    // process-wide settings, which Load replaces only when told to.
    return CurrToStrF(value, FMyCurrencyDecimals, GetFormatSettings());
}

// Passes the shared folder to the reports, tables and user menu and makes sure that its "scripts/"
// subfolder is in the script path. It runs at loading and after every change of the folder.
void TAppIniFile::CheckSharedDirs()
{
    const QString dir = SharedDir();
    SetReportSharedDir(dir);
    SetTab2TabSharedDir(dir);
    SetUserMenuSharedDir(dir);
    const QString scripts = dir + QStringLiteral("scripts/");
    const QString path = ScriptsPath();
    StringList folders;
    StringToList(path, folders);
    // The search ignores case and returns as soon as the folder is found, so repeated calls do not
    // add it twice. Steps that must always run belong above this loop.
    for (int i = 0; i < folders.Count(); ++i)
        if (folders.Strings(i).compare(scripts, Qt::CaseInsensitive) == 0)
            return;
    SetScriptsPath(path + QLatin1Char(';') + scripts);
}

// The leading "::" selects the free functions; the setters of the same names in this class call
// this method and would recurse.
void TAppIniFile::CheckHintsPosition()
{
    ::SetHintsBottom(FHintsBottom);
    ::SetHintsDisplace(FHintsDisplace);
}

int TAppIniFile::CashDeviceGroupCount()
{
    int n = 0;
    // Groups are numbered from 0 without gaps, and counting stops at the first missing key: with
    // keys 0, 1 and 3 the result is 2.
    while (ValueExists(kCashDevices, numbered("CashCheckDeviceGroup", n)))
        ++n;
    return n;
}

QList<int> TAppIniFile::DevicesList()
{
    // The default device comes first and each further device is listed once: default 1 with groups
    // on 1, 2 and 2 gives 1, 2. A group without a device of its own reads as 0, and 0 is then
    // listed as well.
    QList<int> devices{CashDefaultDevice()};
    const int count = CashDeviceGroupCount();
    for (int n = 0; n < count; ++n) {
        const int device = CashDeviceGroup(n);
        if (!devices.contains(device))
            devices.append(device);
    }
    return devices;
}

bool TAppIniFile::ReasonIsInDeviceGroups(int groupIndex, const QString &reason)
{
    // A negative index means that there is no group, so nothing matches.
    if (groupIndex < 0)
        return false;
    const QStringList items = StringToArray(CashReasonListGroup(groupIndex), QStringLiteral(";, "));
    // A group without a list of reasons accepts every reason; otherwise a whole item has to match,
    // regardless of case.
    if (items.isEmpty())
        return true;
    for (const QString &item : items)
        if (item.compare(reason, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Finds the text and background colours for an ABC class, starting from the two colours passed in.
// An unknown class name returns them unchanged.
TColorPoint TAppIniFile::GetABCColors(const QString &abcName, quint32 color, quint32 background)
{
    TColorPoint result{color, background};
    auto isSet = [](quint32 c) { return !IsColorUnset(c, true, false); };
    // Takes the first colour that is set and leaves the output alone if none is, so the caller's
    // colour remains as the last resort.
    auto pick = [&](std::initializer_list<quint32> colors, quint32 &out) {
        for (quint32 c : colors)
            if (isSet(c)) {
                out = c;
                return;
            }
    };
    // The subclasses A1 to A3 fall back to the colours of A. Text and background are resolved
    // separately, so A1 may have its own text colour on the background of A.
    if (abcName == QLatin1String("A1")) {
        pick({FColorABC_A1, FColorABC_A}, result.PColor);
        pick({FColorABC_A1_BG, FColorABC_A_BG}, result.PBackground);
    } else if (abcName == QLatin1String("A2")) {
        pick({FColorABC_A2, FColorABC_A}, result.PColor);
        pick({FColorABC_A2_BG, FColorABC_A_BG}, result.PBackground);
    } else if (abcName == QLatin1String("A3")) {
        pick({FColorABC_A3, FColorABC_A}, result.PColor);
        pick({FColorABC_A3_BG, FColorABC_A_BG}, result.PBackground);
    } else if (abcName == QLatin1String("A")) {
        pick({FColorABC_A}, result.PColor);
        pick({FColorABC_A_BG}, result.PBackground);
    } else if (abcName == QLatin1String("B")) {
        pick({FColorABC_B}, result.PColor);
        pick({FColorABC_B_BG}, result.PBackground);
    } else if (abcName == QLatin1String("C")) {
        pick({FColorABC_C}, result.PColor);
        pick({FColorABC_C_BG}, result.PBackground);
    } else if (abcName == QLatin1String("X")) {
        pick({FColorABC_X}, result.PColor);
        pick({FColorABC_X_BG}, result.PBackground);
    }
    return result;
}

void TAppIniFile::setBarCodes(std::array<qint16, 3> &codes, const char *keyPrefix, qint16 c1, qint16 c2, qint16 c3)
{
    // Moves the used codes to the front and fills the rest with -1: -1, 13, 10 becomes 13, 10, -1.
    // codesText depends on this order.
    std::array<qint16, 3> packed{{-1, -1, -1}};
    int k = 0;
    for (qint16 c : {c1, c2, c3})
        if (c >= 0)
            packed[k++] = c;
    // All three positions are written, including the unused ones, so that a shorter sequence
    // leaves no codes of a longer one behind.
    for (int i = 0; i < 3; ++i)
        WriteInteger(L(kSection), numbered(keyPrefix, i + 1), packed[i]);
    codes = packed;
}

void TAppIniFile::SetBarCodeHeader(qint16 char1, qint16 char2, qint16 char3)
{
    setBarCodes(FBarCodeHeader, "BarCodeHeader", char1, char2, char3);
}

void TAppIniFile::SetBarCodeTrailer(qint16 char1, qint16 char2, qint16 char3)
{
    setBarCodes(FBarCodeTrailer, "BarCodeTrailer", char1, char2, char3);
}

namespace {
QString codesText(const std::array<qint16, 3> &codes)
{
    QString s;
    for (qint16 c : codes) {
        // The first negative code ends the sequence, so 13, 10, -1 gives the two characters CR and
        // LF, and three unused positions give an empty string.
        if (c < 0)
            break;
        s += QChar(ushort(c));
    }
    return s;
}
} // namespace

QString TAppIniFile::BarCodeHeaderStr() const { return codesText(FBarCodeHeader); }
QString TAppIniFile::BarCodeTrailerStr() const { return codesText(FBarCodeTrailer); }

// Returns true only if an installed port reports that it played the file. An event without a file,
// a missing file or no port gives false quietly, while a caught exception is shown as a hint and
// also gives false.
bool TAppIniFile::PlaySound(const QString &soundName)
{
    try {
        const QString file = SoundFile(soundName);
        if (file.isEmpty())
            return false;
        // There are no system sound aliases here: only an existing file can be played.
        if (!QFileInfo(file).isFile())
            return false;
        std::shared_ptr<ISoundPort> port;
        {
            std::lock_guard l(gHooksLock);
            // The copy keeps the port alive during playback even if SetSoundPort replaces it, and
            // the lock is not held while the sound plays.
            port = gSoundPort;
        }
        return port && port->PlaySoundFile(file);
    } catch (const Exception &e) {
        CreateHintW(e.message(), QStringLiteral("Ошибка воспроизведения звука"));
    } catch (const std::exception &e) {
        CreateHintW(QString::fromLocal8Bit(e.what()), QStringLiteral("Ошибка воспроизведения звука"));
    }
    return false;
}

// The singleton ------------------------------------------------------------------------------

TAppIniFile *GetAppIniFile()
{
    // Initialised once, on the first call, even with several threads. Nothing that Load calls may
    // come back here, since re-entering the initialisation of a local static is undefined. The
    // object stays owned by the static, so callers must not delete the pointer.
    static const std::unique_ptr<TAppIniFile> instance = TAppIniFile::CreateLoaded();
    return instance.get();
}

QString AudioFilesFileName()
{
    return GetAppLocalDataFolder() + QStringLiteral("AudioFiles.cds");
}

// Script module ------------------------------------------------------------------------------

void RegisterInicallmethodclass(ScriptRegistry &registry, TAppIniFile &ini)
{
    ScriptBinding &b = registry.AddBinding(QStringLiteral("TInicallmethodclass"), ScriptDispatcher());
    // The settings object itself; the script engine binds it to its ini class.
    b.AddVariable(QStringLiteral("AppIniFile"), QStringLiteral("TCustomIniFile"), Variant());
    // The values are read from ini now, at registration; a setting changed afterwards is not
    // passed on by this function.
    b.AddVariable(QStringLiteral("StdScanDir"), QStringLiteral("string"), Variant(ini.StdScanDir()));
    b.AddVariable(QStringLiteral("StdScanDirToAll"), QStringLiteral("string"), Variant(ini.StdScanDirToAll()));
    b.AddVariable(QStringLiteral("StdExportDir"), QStringLiteral("string"), Variant(ini.StdExportDir()));
    b.AddVariable(QStringLiteral("StdScanAddressBook"), QStringLiteral("integer"), Variant(ini.StdScanAddressBook()));
    b.AddVariable(QStringLiteral("StdScanUseZentarServer"), QStringLiteral("boolean"), Variant(ini.StdScanUseZentarServer()));
    b.AddVariable(QStringLiteral("ID_Storage_Current"), QStringLiteral("int64"), Variant(ini.CurrentStorage()));
    b.AddVariable(QStringLiteral("AdvStorages"), QStringLiteral("string"), Variant(ini.AdvStorages()));
    b.AddVariable(QStringLiteral("Only_Storage_Current"), QStringLiteral("int64"), Variant(ini.UseOnlyCurrentStorage()));
}

void RegisterInicallmethodclass(ScriptRegistry &registry)
{
    // Uses the shared settings object, so the call creates and loads it if nothing has asked for
    // it before.
    RegisterInicallmethodclass(registry, *GetAppIniFile());
}
