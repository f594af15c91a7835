#pragma once
// The ini interface every settings store of the program offers (profile files, the registry
// stand-in, memory, the database settings table). Descendants implement the string operations;
// the typed reads and writes here go through ReadString / WriteString:
// integers in decimal ("0x"/"0X" hexadecimal accepted on reading), Booleans "1"/"0",
// floats, dates and times in the process format settings, binary values as hexadecimal text.
#include "DateTime.h"
#include "Exceptions.h"
#include "StringList.h"

#include <QByteArray>
#include <QString>

// The error of an entry that an ini text cannot hold.
VEX_DECLARE_EXCEPTION(EIniFileException, Exception)

class CustomIniFile
{
public:
    explicit CustomIniFile(const QString &fileName) : FFileName(fileName) {}
    virtual ~CustomIniFile() = default;
    CustomIniFile(const CustomIniFile &) = delete;
    CustomIniFile &operator=(const CustomIniFile &) = delete;

    const QString &FileName() const { return FFileName; }

    virtual QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) = 0;
    virtual void WriteString(const QString &section, const QString &ident, const QString &value) = 0;

    virtual int ReadInteger(const QString &section, const QString &ident, int defaultValue);
    virtual void WriteInteger(const QString &section, const QString &ident, int value);
    virtual bool ReadBool(const QString &section, const QString &ident, bool defaultValue);
    virtual void WriteBool(const QString &section, const QString &ident, bool value);
    virtual DateTime ReadDate(const QString &section, const QString &ident, DateTime defaultValue);
    virtual void WriteDate(const QString &section, const QString &ident, DateTime value);
    virtual DateTime ReadDateTime(const QString &section, const QString &ident, DateTime defaultValue);
    virtual void WriteDateTime(const QString &section, const QString &ident, DateTime value);
    virtual double ReadFloat(const QString &section, const QString &ident, double defaultValue);
    virtual void WriteFloat(const QString &section, const QString &ident, double value);
    virtual DateTime ReadTime(const QString &section, const QString &ident, DateTime defaultValue);
    virtual void WriteTime(const QString &section, const QString &ident, DateTime value);
    // Reads the hexadecimal text of the key into value; returns the number of bytes read.
    virtual int ReadBinaryStream(const QString &section, const QString &ident, QByteArray &value);
    virtual void WriteBinaryStream(const QString &section, const QString &ident, const QByteArray &value);

    virtual bool SectionExists(const QString &section);
    // Key names of a section in their stored order.
    virtual void ReadSection(const QString &section, StringList &keys) = 0;
    virtual void ReadSections(StringList &sections) = 0;
    // "key=value" lines of a section.
    virtual void ReadSectionValues(const QString &section, StringList &values);
    virtual void EraseSection(const QString &section) = 0;
    virtual void DeleteKey(const QString &section, const QString &ident) = 0;
    virtual void UpdateFile() = 0;
    virtual bool ValueExists(const QString &section, const QString &ident);

protected:
    // The stores that keep ini text call this before writing: a line break in a section name
    // or a value, and a key with "=" or a line break or one that begins with "[" or ";", would
    // be read back as other lines (another key, another section). Such an entry is refused with
    // EIniFileException and nothing is written.
    static void CheckTextEntry(const QString &section, const QString &ident, const QString &value);

private:
    QString FFileName;
};
