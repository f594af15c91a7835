/*
 * Splits numbered entries into phrases, renumbers them and moves the list to and from one
 * delimited setting. Renumbered and ApplyDigit both take phrases through PhraseOf, so the number
 * written in an entry never reaches the result. Save and Load are a pair and must use the same
 * section, key and delimiters.
 */
#include "QuickPhrases.h"

#include "CustomIniFile.h"
#include "StringList.h"

namespace quickphrases {

QString PhraseOf(const QString &entry)
{
    // The first mark splits, so "2) a) b" gives "a) b"; without a mark "3abc" gives "abc".
    const int p = entry.indexOf(QStringLiteral(") "));
    return p >= 0 ? entry.mid(p + 2) : entry.mid(1);
}

QStringList Renumbered(const QStringList &entries)
{
    QStringList out;
    for (int i = 0; i < entries.size(); ++i)
        out << QString::number(i + 1) + QStringLiteral(") ") + PhraseOf(entries.at(i));
    return out;
}

QString NewEntry(const QStringList &entries, const QString &phrase)
{
    return QString::number(entries.size() + 1) + QStringLiteral(") ") + phrase;
}

std::optional<QString> ApplyDigit(const QString &text, const QStringList &entries)
{
    if (text.isEmpty())
        return std::nullopt;
    const QChar last = text.back();
    if (last < QLatin1Char('1') || last > QLatin1Char('9'))
        return std::nullopt;
    // The digit is a position in the list, not the number written in the entry: "x2" takes
    // entries.at(1).
    const int n = last.unicode() - '0';
    if (n > entries.size())
        return std::nullopt;
    return text.left(text.size() - 1) + PhraseOf(entries.at(n - 1)) + QLatin1Char(' ');
}

QString ToDelimited(const QStringList &entries)
{
    StringList list;
    for (const QString &e : entries)
        list.Add(e);
    return list.DelimitedText(QLatin1Char('|'), QLatin1Char('"'));
}

QStringList FromDelimited(const QString &text)
{
    StringList list;
    list.SetDelimitedText(text, QLatin1Char('|'), QLatin1Char('"'));
    return list.toQStringList();
}

QStringList Load(CustomIniFile &ini, const QString &className)
{
    return FromDelimited(ini.ReadString(className, QStringLiteral("FAST_LIST"), QString()));
}

void Save(CustomIniFile &ini, const QString &className, const QStringList &entries)
{
    ini.WriteString(className, QStringLiteral("FAST_LIST"), ToDelimited(entries));
}

} // namespace quickphrases
