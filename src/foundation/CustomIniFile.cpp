/*
 * Turns typed settings into text and back on top of the string operations a descendant supplies.
 * Each typed read asks ReadString with an empty default, so a missing key and an empty value look
 * the same to the parser, and the caller's default is applied afterwards. The section queries are
 * built in the same way from ReadSection. CheckTextEntry stands apart: no write here calls it, so
 * a store that keeps ini text has to call it itself before it changes anything.
 */
#include "CustomIniFile.h"
#include "Formatting.h"

namespace {
bool hasLineBreak(const QString &s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }
} // namespace

void CustomIniFile::CheckTextEntry(const QString &section, const QString &ident, const QString &value)
{
    if (hasLineBreak(section))
        throw EIniFileException(QStringLiteral("Нельзя записать в ini-файл раздел, в имени которого есть перевод строки"));
    // The leading character is tested on the trimmed name, so "  ;key" is refused just like
    // ";key".
    const QString key = ident.trimmed();
    if (hasLineBreak(ident) || ident.contains(QLatin1Char('=')) || key.startsWith(QLatin1Char('[')) ||
        key.startsWith(QLatin1Char(';')))
        throw EIniFileException(QStringLiteral("Нельзя записать в ini-файл ключ \"%1\" раздела [%2]: имя ключа не может "
                                               "содержать \"=\" или перевод строки и начинаться с \"[\" или \";\"")
                                    .arg(QString(ident).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                         section));
    if (hasLineBreak(value))
        throw EIniFileException(QStringLiteral("Нельзя записать в ini-файл значение ключа \"%1\" раздела [%2]: значение не "
                                               "может содержать перевод строки")
                                    .arg(ident, section));
}

int CustomIniFile::ReadInteger(const QString &section, const QString &ident, int defaultValue)
{
    QString s = ReadString(section, ident, QString());
    // Rewrites the prefix to the "$" form before parsing: "0x1F" becomes "$1F". A bare "0x" has no
    // digits after it and is passed on unchanged.
    if (s.length() > 2 && s[0] == QLatin1Char('0') && (s[1] == QLatin1Char('x') || s[1] == QLatin1Char('X')))
        s = QLatin1Char('$') + s.mid(2);
    return StrToIntDef(s, defaultValue);
}

void CustomIniFile::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool CustomIniFile::ReadBool(const QString &section, const QString &ident, bool defaultValue)
{
    // Any non-zero number counts as true, not just 1. The default travels through ReadInteger as 1
    // or 0, so it also answers for text that is no number.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void CustomIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

namespace {
// A stored text read with a parser: empty gives the default, unreadable text the default too.
template <class Parse>
DateTime readDateValue(const QString &text, DateTime defaultValue, Parse parse)
{
    if (text.isEmpty())
        return defaultValue;
    DateTime v;
    return parse(text, v) ? v : defaultValue;
}
} // namespace

DateTime CustomIniFile::ReadDate(const QString &section, const QString &ident, DateTime defaultValue)
{
    return readDateValue(ReadString(section, ident, QString()), defaultValue,
                         [](const QString &s, DateTime &v) { return TryStrToDate(s, v); });
}

void CustomIniFile::WriteDate(const QString &section, const QString &ident, DateTime value)
{
    // The text follows the current format settings, so it reads back as the same date only while
    // ReadDate parses under matching settings.
    WriteString(section, ident, DateToStr(value));
}

DateTime CustomIniFile::ReadDateTime(const QString &section, const QString &ident, DateTime defaultValue)
{
    return readDateValue(ReadString(section, ident, QString()), defaultValue,
                         [](const QString &s, DateTime &v) { return TryStrToDateTime(s, v); });
}

void CustomIniFile::WriteDateTime(const QString &section, const QString &ident, DateTime value)
{
    WriteString(section, ident, DateTimeToStr(value));
}

DateTime CustomIniFile::ReadTime(const QString &section, const QString &ident, DateTime defaultValue)
{
    return readDateValue(ReadString(section, ident, QString()), defaultValue,
                         [](const QString &s, DateTime &v) { return TryStrToTime(s, v); });
}

void CustomIniFile::WriteTime(const QString &section, const QString &ident, DateTime value)
{
    WriteString(section, ident, TimeToStr(value));
}

double CustomIniFile::ReadFloat(const QString &section, const QString &ident, double defaultValue)
{
    QString s = ReadString(section, ident, QString());
    if (s.isEmpty())
        return defaultValue;
    return StrToFloatDef(s, defaultValue);
}

void CustomIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    WriteString(section, ident, FloatToStr(value));
}

int CustomIniFile::ReadBinaryStream(const QString &section, const QString &ident, QByteArray &value)
{
    QString s = ReadString(section, ident, QString());
    // Clearing first means a missing key leaves an empty array rather than the caller's old bytes.
    value.clear();
    // Takes two digits per byte and stops at the first pair that is not hexadecimal, keeping the
    // bytes before it: "0AFFZZ01" gives 2 bytes. A single digit left over at the end is ignored.
    for (int i = 0; i + 1 < s.length(); i += 2) {
        bool ok = false;
        uint b = s.mid(i, 2).toUInt(&ok, 16);
        if (!ok)
            break;
        value.append(char(b));
    }
    return int(value.size());
}

void CustomIniFile::WriteBinaryStream(const QString &section, const QString &ident, const QByteArray &value)
{
    WriteString(section, ident, QString::fromLatin1(value.toHex().toUpper()));
}

bool CustomIniFile::SectionExists(const QString &section)
{
    // A section counts as existing only when it has at least one key, so an empty one gives false.
    StringList keys;
    ReadSection(section, keys);
    return keys.Count() > 0;
}

void CustomIniFile::ReadSectionValues(const QString &section, StringList &values)
{
    StringList keys;
    ReadSection(section, keys);
    values.Clear();
    // Values are fetched one by one through ReadString, so a descendant's own lookup rules apply
    // here too.
    for (int i = 0; i < keys.Count(); ++i)
        values.Add(keys[i] + QLatin1Char('=') + ReadString(section, keys[i], QString()));
}

bool CustomIniFile::ValueExists(const QString &section, const QString &ident)
{
    // Looks for the name among the section's keys instead of reading the value, which lets a key
    // with an empty value be told from an absent one.
    StringList keys;
    ReadSection(section, keys);
    return keys.IndexOf(ident) >= 0;
}
