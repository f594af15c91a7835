#pragma once
// The ini stores behind the ini interface.
//
// IniFile: a profile file as the system's profile-string routines keep it. Every write reaches
// the file at once (written to a temporary file in the same folder, then renamed over it; a
// write of the value the file holds already leaves the file as it is);
// sections and keys are case-insensitive; entries keep the order in which they were first
// written and untouched lines (comments, blank lines) stay as they were; Windows-1251 with
// CR LF on disk, a UTF-8 or UTF-16 byte-order mark accepted on reading (such a file is written
// back in its own encoding); values are trimmed and one pair of enclosing quotes removed on
// reading. Changes made to the file by another program are seen at the next call.
// Single calls are safe from several threads. An entry the text cannot hold (a line break in a
// value or section name, a key with "=" or a line break or beginning with "[" or ";") is
// refused with EIniFileException and the file is left as it was; MemIniFile refuses it alike.
//
// MemIniFile: an ini held in memory, read and written as a whole text; UpdateFile saves it
// to its file when it has one.
//
// RegistryIni: the stand-in for a registry key: one IniFile per key path, kept below the
// user's configuration folder in "Drontex/registry/".
#include "CustomIniFile.h"

#include <QString>
#include <mutex>
#include <vector>

class IniFile : public CustomIniFile
{
public:
    explicit IniFile(const QString &fileName);

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) override;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    void ReadSection(const QString &section, StringList &keys) override;
    void ReadSections(StringList &sections) override;
    void ReadSectionValues(const QString &section, StringList &values) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;
    // Writes go to the file at once: nothing is pending.
    void UpdateFile() override {}

    // The file on disk.
    const QString &Path() const { return FPath; }

protected:
    IniFile(const QString &fileName, const QString &path);

private:
    enum class Encoding { Ansi, Utf8Bom, Utf16Le, Utf16Be };
    struct Line
    {
        QString raw;     // the line as it is on disk (without CR LF)
        QString key;     // trimmed name before "=", empty for other lines
        bool isKey = false;
    };
    struct Section
    {
        QString header;  // the "[name]" line as on disk
        QString name;
        std::vector<Line> lines;
    };
    struct Stamp
    {
        bool exists = false;
        qint64 size = 0, mtimeNs = 0, inode = 0;
        bool operator==(const Stamp &o) const = default;
    };

    QString FPath;
    std::mutex FLock;
    bool FLoaded = false;
    Stamp FStamp;
    Encoding FEncoding = Encoding::Ansi;
    std::vector<Line> FPreamble;
    std::vector<Section> FSections;

    Stamp currentStamp() const;
    void refresh();
    void save();
    Section *findSection(const QString &name);
    static Line *findKey(Section &s, const QString &key);
    static QString valueOf(const Line &line);
};

class MemIniFile : public CustomIniFile
{
public:
    // Loads the file when it exists (an empty name: no file).
    explicit MemIniFile(const QString &fileName = QString());

    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) override;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    void ReadSection(const QString &section, StringList &keys) override;
    void ReadSections(StringList &sections) override;
    void ReadSectionValues(const QString &section, StringList &values) override;
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &ident) override;
    // Saves the text to the file (Windows-1251, CR LF) when the object has a file name.
    void UpdateFile() override;

    // The whole ini as lines: each section as "[name]", its lines, then an empty line.
    void GetStrings(StringList &list) const;
    // Replaces the content with the ini text of the list (comments and blank lines dropped).
    void SetStrings(const StringList &list);
    void Clear() { FSections.clear(); }

private:
    struct Section
    {
        QString name;
        StringList lines;
    };
    std::vector<Section> FSections;
    Section *findSection(const QString &name);
};

class RegistryIni : public IniFile
{
public:
    // keyPath: a registry key path such as "Software\Drontex\...".
    explicit RegistryIni(const QString &keyPath);
    // The file that stands for a key path.
    static QString FileForKey(const QString &keyPath);
};
