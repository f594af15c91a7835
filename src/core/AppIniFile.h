#pragma once
// The workstation's local settings: one process-wide TAppIniFile over the settings file beside
// the program (or the registry stand-in when "locationinregistry.flag" lies there), with one
// typed property per key of AppIniKeys.h. Cached properties are read once when the object is
// loaded and changed only by their setters; live ones are read from the store at each use.
// Getters are named as the properties, setters Set + the property name.
//
// The object keeps the whole ini interface of TzvIniFile: other parts keep sections of their
// own in it. Loading hands the format keys to the process-wide format settings once; the format
// setters afterwards change their fields and keys only, so a change reaches the process-wide
// settings at the next start.
#include "AppIniKeys.h"
#include "Currency.h"
#include "zvIniUnit.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class ScriptRegistry;

enum class TScanerType : int { stNone = 0, stKeyboard = 1, stCom = 2 };

// Text and background colour (0x00BBGGRR).
struct TColorPoint
{
    quint32 PColor = 0;
    quint32 PBackground = 0;
};

// C++ types of the key table's value types.
using AppIniStr = QString;
using AppIniInt = int;
using AppIniBool = bool;
using AppIniI16 = qint16;
using AppIniI64 = qint64;
using AppIniDbl = double;
using AppIniChr = QChar;
using AppIniScan = TScanerType;
using AppIniClr = quint32;

// Plays sound files for PlaySound; the program installs a player, tests a recording one.
class ISoundPort
{
public:
    virtual ~ISoundPort() = default;
    // Starts playing the file without waiting; false when it cannot be played.
    virtual bool PlaySoundFile(const QString &fileName) = 0;
};
// Installs a port (null: none, PlaySound then plays nothing) and returns the previous one.
std::shared_ptr<ISoundPort> SetSoundPort(std::shared_ptr<ISoundPort> port);
// The installed port (null when none).
std::shared_ptr<ISoundPort> GetSoundPort();

// Replaces the busy cursor with the one of a file; an empty name puts back the standard busy
// cursor. Returns false when the file could not be loaded (the previous cursor stays).
// Without a hook (no windows) nothing is shown and every file counts as loaded.
using CursorHourGlassHook = std::function<bool(const QString &fileName)>;
void SetCursorHourGlassHook(CursorHourGlassHook hook);

// One row of the key table, for lists of the keys.
struct AppIniKeyInfo
{
    const char *Property;
    const char *Section;
    const char *Key;
    const char *Type;
    bool Cached;
};
const std::vector<AppIniKeyInfo> &AppIniKeyTable();

class TAppIniFile : public TzvIniFile
{
public:
    // asFile: a settings file named fileName; otherwise the registry stand-in for the key path.
    // A settings file created by this object is readable by its owner only.
    explicit TAppIniFile(const QString &fileName, bool asFile = true);

    // Reads the cached keys and applies the loading rules; applyFormatSettings hands the
    // format keys to the process-wide format settings.
    void Load(bool applyFormatSettings = true);
    // A new object over this program's store (file or registry stand-in), loaded.
    static std::unique_ptr<TAppIniFile> CreateLoaded(bool applyFormatSettings = true);
    // The settings file of this program: data folder + program name without extension + ".ini".
    static QString ProgramIniFileName();

#define VEX_AI_DECL_S(type, name)                                                                   \
public:                                                                                             \
    AppIni##type name() const { return F##name; }                                                   \
    void Set##name(const AppIni##type &value);                                                      \
                                                                                                    \
private:                                                                                            \
    AppIni##type F##name{};
#define VEX_AI_DECL_SW(type, name) VEX_AI_DECL_S(type, name)
#define VEX_AI_DECL_SX(type, name) VEX_AI_DECL_S(type, name)
#define VEX_AI_DECL_L(type, name)                                                                   \
public:                                                                                             \
    AppIni##type name();                                                                            \
    void Set##name(const AppIni##type &value);
#define VEX_AI_DECL_LW(type, name) VEX_AI_DECL_L(type, name)
#define VEX_AI_DECL_LX(type, name) VEX_AI_DECL_L(type, name)
#define VEX_AI_DECL(how, type, name, section, key, def) VEX_AI_DECL_##how(type, name)
    VEX_APP_INI_KEYS(VEX_AI_DECL)
#undef VEX_AI_DECL
#undef VEX_AI_DECL_S
#undef VEX_AI_DECL_SW
#undef VEX_AI_DECL_SX
#undef VEX_AI_DECL_L
#undef VEX_AI_DECL_LW
#undef VEX_AI_DECL_LX

public:
    // Indexed properties, read and written at each use.
    int OtdelValue(const QString &a, const QString &b);
    void SetOtdelValue(const QString &a, const QString &b, int value);
    QString MDLPThumbprint(qint64 organisationId);
    void SetMDLPThumbprint(qint64 organisationId, const QString &value);
    quint32 ColorBadSeriaFactor(int n);
    void SetColorBadSeriaFactor(int n, quint32 value);
    quint32 ColorBadSeriaFactorBG(int n);
    void SetColorBadSeriaFactorBG(int n, quint32 value);
    // An empty value deletes the key when it exists.
    QString CashCheckDeviceGroup(int n);
    void SetCashCheckDeviceGroup(int n, const QString &value);
    // A value of 0 or less deletes the key when it exists.
    int CashTaxTypeGroup(int n);
    void SetCashTaxTypeGroup(int n, int value);
    int CashDeviceGroup(int n);
    void SetCashDeviceGroup(int n, int value);
    // An empty value deletes the key when it exists.
    QString CashReasonListGroup(int n);
    void SetCashReasonListGroup(int n, const QString &value);
    int CashSectionGroup(int n);
    void SetCashSectionGroup(int n, int value);
    // The sound of an event: a sound file.
    QString SoundFile(const QString &eventName);
    void SetSoundFile(const QString &eventName, const QString &value);
    // Scanner prefix and suffix codes 1..3 (-1 unset, and for any other index).
    qint16 BarCodeHeader(int index) const;
    qint16 BarCodeTrailer(int index) const;

    // Money as currency text with MyCurrencyDecimals decimals and the process-wide settings.
    QString MyCurrToStr(Currency value) const;
    // Hands the shared folder to its users and adds its scripts folder to the script path.
    void CheckSharedDirs();
    // Places the desktop alerts by HintsBottom and HintsDisplace.
    void CheckHintsPosition();
    // Groups 0, 1, … up to the first missing CashCheckDeviceGroupN.
    int CashDeviceGroupCount();
    // CashDefaultDevice, then each group's device number not yet in the list.
    QList<int> DevicesList();
    // Whether the reason is allowed for the group (an empty list allows every reason).
    bool ReasonIsInDeviceGroups(int groupIndex, const QString &reason);
    // The colours of an ABC class; the given colours where the class sets none.
    TColorPoint GetABCColors(const QString &abcName, quint32 color, quint32 background);
    // The set codes move to the front; the codes go to the fields and to the keys.
    void SetBarCodeHeader(qint16 char1, qint16 char2, qint16 char3);
    void SetBarCodeTrailer(qint16 char1, qint16 char2, qint16 char3);
    QString BarCodeHeaderStr() const;
    QString BarCodeTrailerStr() const;
    // Plays the sound file of an event through the sound port; false when there is none, the
    // value is not an existing file or playing fails (shown as a warning alert).
    bool PlaySound(const QString &soundName);

private:
    std::array<qint16, 3> FBarCodeHeader{{-1, -1, -1}};
    std::array<qint16, 3> FBarCodeTrailer{{-1, -1, -1}};

    bool applyCursorRule(const QString &value);
    void setBarCodes(std::array<qint16, 3> &codes, const char *keyPrefix, qint16 c1, qint16 c2, qint16 c3);
    void setOrDelete(const QString &section, const QString &key, const QString &value, bool remove);
};

// The process-wide settings object, created and loaded on the first call (safe from several
// threads); callers never free it.
TAppIniFile *GetAppIniFile();

// The sound list file: the data folder followed by "AudioFiles.cds".
QString AudioFilesFileName();

// The script module TInicallmethodclass: declares the settings variables with their values of
// this moment (a script scope calls it when it is built).
void RegisterInicallmethodclass(ScriptRegistry &registry, TAppIniFile &ini);
void RegisterInicallmethodclass(ScriptRegistry &registry);
