#pragma once
// The program's settings-file class TzvIniFile and the helpers that move ini content between
// ini objects, text, streams and zlib-packed streams.
//
// TzvIniFile wraps an inner store (a profile file, or the registry stand-in) and may be used
// from several threads: every operation takes the object's lock. The first TzvIniFile created
// becomes DefaultIniFile() until it is destroyed. Storing dialog controls in it is in the
// user-interface library (zvIniComponents.h).
#include "CustomIniFile.h"

#include <QIODevice>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>

class TzvIniFile : public CustomIniFile
{
public:
    // asFile: a profile file named fileName; otherwise the registry stand-in for the key path fileName.
    TzvIniFile(const QString &fileName, bool asFile = true);
    // Saves pending changes; errors are swallowed.
    ~TzvIniFile() override;

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) override;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    bool ReadBool(const QString &section, const QString &ident, bool defaultValue) override;
    // Dates are kept as "dd/mm/yyyy" with "/" whatever the locale; a stored date in the
    // locale's format is read as well (a text readable in neither throws EConvertError).
    DateTime ReadDate(const QString &section, const QString &ident, DateTime defaultValue) override;
    void WriteDate(const QString &section, const QString &ident, DateTime value) override;
    void ReadSection(const QString &section, StringList &keys) override;
    void ReadSections(StringList &sections) override;
    void ReadSectionValues(const QString &section, StringList &values) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;
    // Saves the inner store when something changed since the last call.
    void UpdateFile() override;

    // A missing key gives defaultValue, a stored text that is not a whole number 0.
    qint64 ReadInt64(const QString &section, const QString &ident, qint64 defaultValue);
    void WriteInt64(const QString &section, const QString &ident, qint64 value);
    // A splitter position: never below 1, at least minValue, at most maxValue when maxValue > 0.
    int ReadSplitter(const QString &section, const QString &ident, int defaultValue, int minValue, int maxValue);

    // Takes ownership of a timer whose ticks save the ini (the class itself never creates one).
    void SetAutoSaveTimer(QTimer *timer);
    void DoTimerAutoSave() { UpdateFile(); }

    // The object's lock, for descendants and callers that bracket several calls.
    std::recursive_mutex &CS() { return FCS; }

protected:
    std::unique_ptr<CustomIniFile> FIni;
    std::unique_ptr<QTimer> FTimerAutoSave;
    int FChangeCNT = 0;
    std::recursive_mutex FCS;
};

// The first TzvIniFile created and still alive, or null.
TzvIniFile *DefaultIniFile();

// "dd/mm/yyyy" with "/" whatever the locale, as ini files keep dates.
QString IniDateToStr(DateTime value);

// Ini content as lines: a MemIniFile gives its own text; any other ini each section as "[name]"
// followed by its key=value lines.
void IniToStrings(CustomIniFile &ini, StringList &list);
// The ini afterwards holds exactly the list's content.
void StringsToIni(CustomIniFile &ini, const StringList &list);
// IniToStrings saved as Windows-1251 text with CR LF; the stream is left at position 0.
void IniToStream(CustomIniFile &ini, QIODevice &stream);
void StreamToIni(CustomIniFile &ini, QIODevice &stream);

// zlib (RFC 1950) packing at the given level (0-9, -1 for zlib's default); the source is read
// from position 0 and the destination left at position 0. Damaged data throws EInOutError.
void PackStream(QIODevice &source, QIODevice &dest, int level);
void UnpackStream(QIODevice &source, QIODevice &dest);
QByteArray PackBytes(const QByteArray &source, int level);
QByteArray UnpackBytes(const QByteArray &source);
// Text in Windows-1251, packed.
void StringToPackedStream(const QString &text, QIODevice &stream, int level);
QString UnpackStreamToString(QIODevice &stream);
void IniToPackedStream(CustomIniFile &ini, QIODevice &stream, int level);
void PackedStreamToIni(QIODevice &stream, CustomIniFile &ini);
