/*
 * Cuts, joins, searches, compares and rewrites text, without windows or files beyond the streams
 * it is given. Separators come in two forms: StringToArray treats each character of the string as
 * a separator, while GetDelimitedItem and SetSubstring1 take the whole string as one. Positions
 * handed to callers count from 1, whereas indexes into lists count from 0. The cursor functions
 * scan the text they are given from its start and report through a PositionRecord, so the caller
 * advances the text between calls. The only state shared between calls is the constant alphabet
 * and the per-thread rows of LeveDist1.
 */
#include "zvStringUtils.h"
#include "Formatting.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>

namespace {
// The platform's Trim: characters up to the blank are removed from both ends.
QString trimText(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] <= QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] <= QLatin1Char(' '))
        --e;
    // Tabs and line breaks go as well, since they sort below the blank, but a no-break space
    // stays. Text with nothing to cut is returned as it is, without a new string being built.
    return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

Qt::CaseSensitivity cs(bool ignoreCase) { return ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive; }

// Text cut at every character of seps.
QStringList splitAtChars(const QString &text, const QString &seps, bool trimItems)
{
    QStringList out;
    // An empty text gives no items, not one empty item.
    if (text.isEmpty())
        return out;
    qsizetype start = 0;
    // The loop runs one step past the last character so that the final item is stored too.
    // Neighbouring and closing separators give empty items: "a;;b;" becomes "a", "", "b" and "".
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || seps.contains(text[i])) {
            QString item = text.mid(start, i - start);
            out << (trimItems ? trimText(item) : item);
            start = i + 1;
        }
    }
    return out;
}

template<class T>
QString joinQuoted(const QList<T> &items, const QString &delimiter, const QString &quoteWith)
{
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out += delimiter;
        out += quoteWith;
        // The choice is made at compile time, since QString::number has no form for a QString.
        // Quote marks inside an item are not doubled.
        if constexpr (std::is_same_v<T, QString>)
            out += items[i];
        else
            out += QString::number(items[i]);
        out += quoteWith;
    }
    return out;
}

void fillList(const QStringList &items, StringList &list, bool addValues)
{
    if (!addValues)
        list.Clear();
    for (const QString &s : items)
        list.Add(s);
}
} // namespace

// ---- Splitting and joining ----

QStringList StringToArray(const QString &text, const QString &separators, bool trimItems)
{
    return splitAtChars(text, separators, trimItems);
}

QStringList StringToArraySeps(const QString &text, const QStringList &separators, bool trimItems)
{
    if (separators.size() == 1 && separators[0].size() == 1)
        return splitAtChars(text, separators[0], trimItems);
    // Every separator is turned into the null character in list order, and one pass then cuts at
    // those. Order matters when one separator begins another: "a;;b" with ";;" before ";" gives
    // two items, but with ";" first it gives three. A null character already in the text also
    // cuts.
    QString t = text;
    // An empty separator would match between all characters, so it is skipped.
    for (const QString &sep : separators)
        if (!sep.isEmpty())
            t.replace(sep, QString(QChar(0)));
    return splitAtChars(t, QString(QChar(0)), trimItems);
}

QList<qint64> StringToInt64Array(const QString &text, const QString &separators, bool trimItems)
{
    QList<qint64> out;
    // An item that is not a number becomes 0 instead of being left out, so positions stay in step
    // with the text: "1;x;3" gives 1, 0, 3.
    for (const QString &s : StringToArray(text, separators, trimItems))
        out << StrToInt64Def(s, 0);
    return out;
}

void StringToList(const QString &str, StringList &list, const QString &separators, bool addValues,
                  bool trimStrings)
{
    fillList(StringToArray(str, separators.isEmpty() ? QStringLiteral(";") : separators, trimStrings), list,
             addValues);
}

void StringToListSeps(const QString &str, StringList &list, const QStringList &separators, bool addValues,
                      bool trimStrings)
{
    fillList(StringToArraySeps(str, separators, trimStrings), list, addValues);
}

QString ListToString(const StringList &list, const QString &separator)
{
    return list.toQStringList().join(separator);
}

QString ArrayToString(const std::vector<Variant> &arr, const QString &delimiter, const QString &quoteWith)
{
    QStringList items;
    for (const Variant &v : arr)
        items << (v.isNullOrEmpty() ? QString() : v.toString());
    return joinQuoted(items, delimiter, quoteWith);
}

QString ArrayToString(const QStringList &arr, const QString &delimiter, const QString &quoteWith)
{
    return joinQuoted(arr, delimiter, quoteWith);
}

QString ArrayToString(const QList<int> &arr, const QString &delimiter, const QString &quoteWith)
{
    return joinQuoted(arr, delimiter, quoteWith);
}

QString ArrayToString(const QList<qint64> &arr, const QString &delimiter, const QString &quoteWith)
{
    return joinQuoted(arr, delimiter, quoteWith);
}

QString SetDelimitedValue(const QString &text, const QString &name, const QString &value,
                          const QString &delimiter)
{
    // The text becomes a temporary list, StringList::SetValue changes the entry, and the list is
    // joined again.
    StringList list;
    StringToList(text, list, delimiter);
    list.SetValue(name, value);
    return ListToString(list, delimiter);
}

QString GetDelimitedItem(const QString &text, int index, const QString &delimiter)
{
    if (index < 1)
        return QString();
    // With no delimiter the whole text is item 1. Otherwise item 2 of "a;b;c" is "b", and an index
    // past the end gives an empty string.
    QStringList items = delimiter.isEmpty() ? QStringList{text} : text.split(delimiter);
    return index <= items.size() ? items[index - 1] : QString();
}

QString SetSubstring1(const QString &strValue, int index, const QString &substrValue, const QString &delimiter)
{
    if (index < 1)
        return strValue;
    QStringList items = delimiter.isEmpty() ? QStringList{strValue} : strValue.split(delimiter);
    // Missing items are added as empty ones, so setting item 3 of "a" to "x" with ";" gives
    // "a;;x". An index below 1 leaves the text unchanged.
    while (items.size() < index)
        items << QString();
    items[index - 1] = substrValue;
    return items.join(delimiter);
}

void SetSubstring(QString &strValue, int index, const QString &substrValue, const QString &delimiter)
{
    strValue = SetSubstring1(strValue, index, substrValue, delimiter);
}

bool IsEmptyDelimitedString(const QString &text, const QString &delimiters, bool trimItems)
{
    const QStringList items = StringToArray(text, delimiters, trimItems);
    // An empty text has no items, and all_of is true for an empty list, so it counts as empty just
    // as ";;" does.
    return std::all_of(items.begin(), items.end(), [](const QString &s) { return s.isEmpty(); });
}

void IncStr(QString &value, const QString &addValue, const QString &delimiter)
{
    // An empty addition brings no delimiter either, so repeated calls build a list without gaps or
    // a leading delimiter.
    if (addValue.isEmpty())
        return;
    if (!value.isEmpty())
        value += delimiter;
    value += addValue;
}

QString IncStrF(const QString &value, const QString &addValue, const QString &delimiter)
{
    QString r = value;
    IncStr(r, addValue, delimiter);
    return r;
}

// ---- Searching and testing ----

int LastPos(const QString &substr, const QString &sourceString)
{
    if (substr.isEmpty())
        return 0;
    // lastIndexOf gives -1 when nothing is found, so adding 1 yields both the 1-based position and
    // 0 for "not found": "b" in "abcb" gives 4.
    return int(sourceString.lastIndexOf(substr)) + 1;
}

int IndexOfString(const QString &text, const QStringList &items, bool ignoreCase)
{
    for (qsizetype i = 0; i < items.size(); ++i)
        if (QString::compare(text, items[i], cs(ignoreCase)) == 0)
            return int(i);
    return -1;
}

int IndexOfPrefix(const QString &text, const QStringList &items, bool ignoreCase, int from)
{
    if (from < 1 || from > text.size())
        return -1;
    const QStringView rest = QStringView(text).mid(from - 1);
    // The first matching item wins, not the longest, so "<=" must stand before "<" in the list to
    // be found. An empty item matches at every valid position.
    for (qsizetype i = 0; i < items.size(); ++i)
        if (rest.startsWith(items[i], cs(ignoreCase)))
            return int(i);
    return -1;
}

bool StringInArray(const QString &value, const QStringList &items, bool trimItems, bool ignoreCase)
{
    // Trimming applies to the items only; the value is compared as given.
    for (const QString &item : items)
        if (QString::compare(value, trimItems ? trimText(item) : item, cs(ignoreCase)) == 0)
            return true;
    return false;
}

bool StringInList(const QString &value, const QString &listValue, const QString &separators, bool trimStrings,
                  bool ignoreCase)
{
    return StringInArray(value, StringToArray(listValue, separators), trimStrings, ignoreCase);
}

bool StringInList1(const QString &value, const QString &listValue, const QStringList &separators,
                   bool trimStrings, bool ignoreCase)
{
    return StringInArray(value, StringToArraySeps(listValue, separators), trimStrings, ignoreCase);
}

namespace {
// One alternative of a template against the prepared text s.
bool matchAlternative(const QString &alt, const QString &s, QChar symb)
{
    // At most seven pieces: P1, P2 … P6 in the middle, PL after the last wildcard used.
    QStringList parts = alt.split(symb);
    // Pieces after the seventh take no part in the match. With wildcards, the first piece is tied
    // to the start, the last to the end, and those between are looked for in order.
    const int wildcards = int(std::min<qsizetype>(parts.size() - 1, 6));
    parts = parts.mid(0, wildcards + 1);
    const QString p1 = parts.first();
    const QString pl = wildcards > 0 ? parts.last() : QString();

    // An alternative that is empty or made of wildcards alone matches nothing, so "*" is not a way
    // to accept every text.
    if (std::all_of(parts.begin(), parts.end(), [](const QString &p) { return p.isEmpty(); }))
        return false;
    if (wildcards == 0 && alt != s)
        return false;
    if (!p1.isEmpty() && !s.startsWith(p1))
        return false;
    if (!pl.isEmpty()) {
        for (qsizetype i = s.size() - 1, j = pl.size() - 1; i >= 0 && j >= 0; --i, --j)
            if (s[i] != pl[j])
                return false;
    }
    // The variable d is the 1-based start of the last accepted piece, and the next one must start
    // further right. Start 1 is allowed only while no non-empty piece came before. For "a*b*c"
    // against "axbyc" the middle "b" is found at 3, which is greater than 1, and is accepted.
    int d = 1;
    bool earlierEmpty = p1.isEmpty();
    for (int k = 1; k < wildcards; ++k) {
        const QString &pk = parts[k];
        if (pk.isEmpty())
            continue;
        const int e = int(s.indexOf(pk)) + 1;
        const bool firstAccepted = e == 1 && earlierEmpty;
        if (e == 0 || e >= s.size() || (e <= d && !firstAccepted))
            return false;
        d = e;
        earlierEmpty = false;
    }
    return true;
}
} // namespace

bool StrInTemplate(const QString &tempStr, const QString &pStr, bool caseSensitive, QChar symb, QChar delimiter)
{
    QString s = trimText(pStr);
    // Case is ignored by raising both text and template to capitals, so matchAlternative can
    // compare exactly.
    if (!caseSensitive)
        s = s.toUpper();
    if (s.isEmpty())
        return false;
    const QString t = caseSensitive ? tempStr : tempStr.toUpper();
    // A null delimiter means that the template is a single alternative, used without trimming.
    // Otherwise each alternative is trimmed and the first match decides: "*.txt;*.doc" with "*"
    // and ";" accepts "a.doc" through its second part.
    if (delimiter == QChar(0))
        return matchAlternative(t, s, symb);
    for (const QString &alt : t.split(delimiter))
        if (matchAlternative(trimText(alt), s, symb))
            return true;
    return false;
}

bool StrInTemplateList(const StringList &list, const QString &str, bool caseSensitive, QChar symb)
{
    for (int i = 0; i < list.Count(); ++i)
        if (StrInTemplate(list[i], str, caseSensitive, symb))
            return true;
    return false;
}

bool IsEnclosedText(const QString &text)
{
    const QString t = trimText(text);
    auto quote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
    // The length test keeps a lone quote mark from serving as both the opening and the closing
    // one.
    return t.size() >= 2 && quote(t.front()) && quote(t.back());
}

bool IsDigit(QChar c) { return c.isDigit(); }

bool IsAlphaDigit(QChar c, bool onlyAlpha, bool onlyUpper)
{
    // Digits pass before the letter test, so onlyUpper narrows letters only.
    if (!onlyAlpha && c.isDigit())
        return true;
    return onlyUpper ? c.isUpper() : c.isLetter();
}

bool IsTextChar(int key)
{
    if (key == 13 || (key >= 16 && key <= 18))
        return false;
    switch (key) {
    case 32:
    case 96:
    case 186:
    case 188:
    case 190:
    case 219:
    case 221:
    case 222: return true;
    default: break;
    }
    if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90) || (key >= 97 && key <= 122))
        return true;
    // Codes above 127 are taken as UTF-16 units; the upper bound keeps the cast from dropping bits
    // and testing a different character.
    return key > 127 && key <= 0xFFFF && QChar(char16_t(key)).isLetter();
}

// ---- Changing text ----

QString StringReplace(const QString &text, const QString &oldPattern, const QString &newPattern,
                      ReplaceFlags flags)
{
    // An empty pattern would match at every position, so the text is returned unchanged.
    if (oldPattern.isEmpty())
        return text;
    const Qt::CaseSensitivity c = cs(flags & rfIgnoreCase);
    if (flags & rfReplaceAll)
        return QString(text).replace(oldPattern, newPattern, c);
    const qsizetype p = text.indexOf(oldPattern, 0, c);
    if (p < 0)
        return text;
    // Without rfReplaceAll only the first occurrence is replaced. The copy is needed because
    // QString::replace changes the string it is called on.
    return QString(text).replace(p, oldPattern.size(), newPattern);
}

QString StringReplaceMulti(const QString &text, const QStringList &oldPatterns, const QStringList &newPatterns,
                           ReplaceFlags flags)
{
    QString out = text;
    for (qsizetype i = 0; i < oldPatterns.size(); ++i) {
        // A short list of replacements repeats its last entry, and an empty one deletes the
        // patterns. The replacements run one after another on the growing result, so replacing "a"
        // by "b" and then "b" by "c" turns "a" into "c".
        const QString n = newPatterns.isEmpty() ? QString()
                          : i < newPatterns.size() ? newPatterns[i]
                                                   : newPatterns.last();
        out = StringReplace(out, oldPatterns[i], n, flags);
    }
    return out;
}

QString ReplaceChars(const QString &text, const QString &chars, QChar newChar)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!chars.contains(c))
            out += c;
        else if (newChar != QChar(0))
            out += newChar;
    }
    return out;
}

QString ReplaceWithCRLF(const QString &text, const QString &str)
{
    return StringReplace(text, str, QStringLiteral("\r\n"), rfReplaceAll | rfIgnoreCase);
}

QString ReplaceCRLF(const QString &text, const QString &str)
{
    // Only the complete pair is replaced; a lone CR or LF stays.
    return QString(text).replace(QLatin1String("\r\n"), str);
}

QString DeleteSpaces(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
        // Blanks are dropped at the start and after another blank, so " a \t b " becomes "a b".
        if (c == QLatin1Char(' ') && (out.isEmpty() || out.back() == QLatin1Char(' ')))
            continue;
        out += c;
    }
    // The loop leaves at most one blank at the end, so removing one is enough.
    if (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    return out;
}

QString TrimChars(const QString &text, QChar ch, bool fromStart, bool fromEnd)
{
    qsizetype b = 0, e = text.size();
    if (fromStart)
        while (b < e && text[b] == ch)
            ++b;
    // The end stops at b, so a text made only of ch gives an empty string and not a negative
    // length.
    if (fromEnd)
        while (e > b && text[e - 1] == ch)
            --e;
    return text.mid(b, e - b);
}

QString TrimEnclosingChars(const QString &text, QChar firstChar, QChar lastChar)
{
    // Trimming first brings the enclosing characters to the ends, and trimming again removes
    // blanks that stood inside them: " ( a ) " gives "a". Each end is handled by itself and loses
    // at most one character.
    QString t = trimText(text);
    if (t.size() > 1 && t.front() == firstChar)
        t.remove(0, 1);
    if (t.size() > 1 && t.back() == lastChar)
        t.chop(1);
    return trimText(t);
}

QString QuoteString(const QString &text)
{
    // Marks inside are doubled before the outer ones are added, so it's becomes 'it''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\'');
}

QString UnquoteString(const QString &text)
{
    // Both ends must carry the same mark, and the length test keeps a lone mark whole. Doubled
    // marks inside are left as they are.
    if (text.size() > 1 && text.front() == text.back()
        && (text.front() == QLatin1Char('\'') || text.front() == QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

QString UnquoteCSVField(const QString &text)
{
    QString t = trimText(text);
    // The outer marks go first and the doubled ones are halved afterwards; in the other order a
    // doubled mark at the edge would be taken together with the outer one.
    if (t.size() > 1 && t.front() == QLatin1Char('"') && t.back() == QLatin1Char('"'))
        t = t.mid(1, t.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
    return t;
}

QString StrPad(const QString &sourceValue, int len, const QString &padValue, bool leftPad)
{
    if (len < 0)
        len = 0;
    // Longer text is cut to its first len characters, whichever side is to be padded.
    if (sourceValue.size() >= len)
        return sourceValue.left(len);
    const QString pad = padValue.isEmpty() ? QStringLiteral(" ") : padValue;
    const qsizetype missing = len - sourceValue.size();
    // The pad text is repeated with rounding up and then cut to fit. For "7", length 4 and pad
    // "ab", 3 characters are missing, two repeats give "abab", and the cut leaves "aba", so left
    // padding returns "aba7".
    const QString fill = pad.repeated((missing + pad.size() - 1) / pad.size()).left(missing);
    return leftPad ? fill + sourceValue : sourceValue + fill;
}

QString StringOfChar(QChar ch, int count)
{
    return count > 0 ? QString(count, ch) : QString();
}

QString StrCenter(const QString &s, int len, QChar c)
{
    if (s.size() >= len)
        return s;
    const int missing = len - int(s.size());
    // An odd remainder goes to the right: "ab" centred in 5 gets one character before it and two
    // after. Unlike StrPad, text that is too long is not cut.
    return StringOfChar(c, missing / 2) + s + StringOfChar(c, missing - missing / 2);
}

QString StrPadLeft(const QString &s, int len, QChar c)
{
    return s.size() >= len ? s : StringOfChar(c, len - int(s.size())) + s;
}

QString StrPadRight(const QString &s, int len, QChar c)
{
    return s.size() >= len ? s : s + StringOfChar(c, len - int(s.size()));
}

QString ReverseString(const QString &text)
{
    QString r;
    r.reserve(text.size());
    for (qsizetype i = text.size(); i > 0;) {
        --i;
        // A surrogate pair is one character in two units and keeps its inner order; reversing the
        // units would leave invalid UTF-16. The index steps back once more because two units were
        // used.
        if (i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate()) {
            r += text[i - 1];
            r += text[i];
            --i;
        } else {
            r += text[i];
        }
    }
    return r;
}

QString StrLPad(const QString &sourceValue, int len, const QString &padValue)
{
    return StrPad(sourceValue, len, padValue, true);
}

QString StrRPad(const QString &sourceValue, int len, const QString &padValue)
{
    return StrPad(sourceValue, len, padValue, false);
}

QString FirstUpperCase(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString ReverseCase(const QString &text)
{
    QString out = text;
    // Each character is changed in place, so the length stays the same.
    for (QChar &c : out) {
        if (c.isUpper())
            c = c.toLower();
        else if (c.isLower())
            c = c.toUpper();
    }
    return out;
}

QChar StrFirstChar(const QString &text) { return text.isEmpty() ? QChar(0) : text.front(); }

QString IfEmptyStr(const QString &text, const QString &def) { return text.isEmpty() ? def : text; }

QString Coalesce_String(const QStringList &values)
{
    for (const QString &s : values)
        if (!s.isEmpty())
            return s;
    return QString();
}

namespace {
QByteArray readWholeStream(QIODevice &stream)
{
    // Sequential devices such as sockets cannot seek, so they are read from where they stand.
    if (!stream.isSequential())
        stream.seek(0);
    return stream.readAll();
}
} // namespace

QString StreamToString(QIODevice &stream)
{
    return Codepage::decodeWithBom(readWholeStream(stream), Codepage::Cp1251);
}

QString StreamToString(QIODevice &stream, QStringConverter::Encoding encoding)
{
    // The decoder drops a byte-order mark of its own encoding.
    QStringDecoder decoder(encoding);
    return decoder.decode(readWholeStream(stream));
}

QString StreamToString(QIODevice &stream, Codepage::Page page)
{
    return Codepage::toUnicode(readWholeStream(stream), page);
}

namespace {
const QString &cyrillicAlphabet()
{
    // Listed in ascending code order, which NextStr relies on: it accepts a successor only if its
    // code is greater than that of the old character.
    static const QString a = QStringLiteral("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    return a;
}

QChar nextOem(QChar ch)
{
    // A character outside the alphabet leads to its first letter. The last letter returns itself,
    // which NextStr takes as having no successor.
    const qsizetype i = cyrillicAlphabet().indexOf(ch);
    if (i < 0)
        return cyrillicAlphabet().front();
    return i + 1 < cyrillicAlphabet().size() ? cyrillicAlphabet()[i + 1] : ch;
}

QChar nextAnsi(QChar ch)
{
    // Everything up to code 64, digits included, leads to "A". "Z" and characters beyond it return
    // themselves, meaning no successor here.
    if (ch.unicode() <= 64)
        return QLatin1Char('A');
    if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Y'))
        return QChar(char16_t(ch.unicode() + 1));
    return ch;
}

QChar nextChar(QChar ch, LocalizeParams lp)
{
    if (ch < QLatin1Char('0'))
        return QLatin1Char('0');
    if (ch <= QLatin1Char('8'))
        return QChar(char16_t(ch.unicode() + 1));
    // Reached from "9" upwards. lpONlyDigits answers "0", which is not greater and so makes
    // NextStr carry to the left. With lpALL the run is 0 to 9, A to Z, then the Cyrillic letters,
    // since "9" leads to "A" and "Z" to the first Cyrillic letter.
    switch (lp) {
    case lpONlyDigits: return QLatin1Char('0');
    case lpOnlyANSI: return nextAnsi(ch);
    case lpOnlyOEM: return nextOem(ch);
    case lpALL: break;
    }
    return ch < QLatin1Char('Z') ? nextAnsi(ch) : nextOem(ch);
}
} // namespace

QString NextStr(const QString &value, int firstSymbol, int maxLength, int defaultLength, LocalizeParams locParams)
{
    const QString upper = value.toUpper();
    if (firstSymbol < 1)
        firstSymbol = 1;
    QString v = upper;
    auto padTo = [&v](int n) {
        if (v.size() < n)
            v += QString(n - v.size(), QLatin1Char('0'));
    };
    // Padding with zeros already makes a new value, and the loop below is then skipped: "A1" with
    // a default length of 4 gives "A100".
    padTo(firstSymbol - 1);
    padTo(std::min(defaultLength, maxLength));
    // Works like a counter from the right, but never changes positions before firstSymbol.
    // Comparing with the starting value ends the loop after the first successful step.
    for (int i = int(std::min<qsizetype>(v.size(), maxLength)); i >= firstSymbol && v == upper; --i) {
        const QChar c = nextChar(v[i - 1], locParams);
        // A successor that is not greater means this place is exhausted, so the next place to the
        // left is tried. On success everything to the right returns to zero: "199" with digits
        // only fails twice, then becomes "200".
        if (c > v[i - 1]) {
            v[i - 1] = c;
            for (qsizetype j = i; j < v.size(); ++j)
                v[j] = QLatin1Char('0');
        }
    }
    // Every place is exhausted, so the text grows by a zero: "999" with a maximum length of 4
    // gives "9990". At the maximum length the value comes back unchanged apart from capitals,
    // which is how a caller can tell that none is left.
    if (v == upper && v.size() < maxLength)
        v += QLatin1Char('0');
    return v;
}

// ---- Cursors ----

void GetNextToken(QStringView text, const QString &delimiters, bool noQuotes, PositionRecord &pr)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    // Only blanks are skipped, not delimiters. A text that starts with a delimiter therefore gives
    // an empty token, and the caller must step over the delimiter itself. At the end of the text
    // the position is one past the last character.
    pr.Position = int(i) + 1;
    if (i >= text.size()) {
        pr.Text.clear();
        return;
    }
    const qsizetype start = i;
    if (!noQuotes && text[i] == QLatin1Char('"')) {
        ++i;
        // Inside the quotes; a doubled mark is one mark and does not close them.
        while (i < text.size()) {
            if (text[i] == QLatin1Char('"')) {
                // Both marks are skipped together, otherwise the second would be taken for the
                // closing one. A quote that never closes takes the rest of the text.
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            ++i;
        }
    }
    // Characters after the closing quote still belong to the token, and the quotes themselves are
    // kept: "a;b"c;d cut at ";" gives "a;b"c.
    while (i < text.size() && !delimiters.contains(text[i]))
        ++i;
    pr.Text = text.mid(start, i - start).toString();
}

void GetWord(const QString &str, PositionRecord &pr, const QString &spaceChars, bool leftTrim,
             const QStringList &multiCharDelimiters, bool upperCase)
{
    // IndexOfPrefix counts from 1, hence the added 1. Its list must hold no empty delimiter, which
    // would match at every place and give empty words.
    auto delimiterAt = [&](qsizetype i) { return IndexOfPrefix(str, multiCharDelimiters, true, int(i) + 1); };
    qsizetype i = 0;
    if (leftTrim)
        while (i < str.size() && spaceChars.contains(str[i]) && delimiterAt(i) < 0)
            ++i;
    if (i >= str.size()) {
        pr.Position = -1;
        pr.Text.clear();
        return;
    }
    pr.Position = int(i) + 1;
    const int d = delimiterAt(i);
    // A delimiter at the start is a word of its own, copied with the case it has in the text even
    // when upperCase is set. With "<=" as delimiter, "a<=b" gives "a", and "<=b" gives "<=".
    if (d >= 0) {
        pr.Text = str.mid(i, multiCharDelimiters[d].size());
        return;
    }
    qsizetype e = i;
    while (e < str.size() && !spaceChars.contains(str[e]) && delimiterAt(e) < 0)
        ++e;
    pr.Text = str.mid(i, e - i);
    if (upperCase)
        pr.Text = pr.Text.toUpper();
}

void GetNextWord(const QString &text, PositionRecord &pr)
{
    qsizetype i = 0;
    // A word must begin with a letter but may go on with digits, so "12ab3-c" gives "ab3" at
    // position 3. With no letter left the position is -1.
    while (i < text.size() && !text[i].isLetter())
        ++i;
    if (i >= text.size()) {
        pr.Position = -1;
        pr.Text.clear();
        return;
    }
    qsizetype e = i;
    while (e < text.size() && text[e].isLetterOrNumber())
        ++e;
    pr.Position = int(i) + 1;
    pr.Text = text.mid(i, e - i);
}

int FindBreakPos(const QString &text, int count, const QString &breakChars)
{
    int p = int(std::min<qsizetype>(count, text.size()));
    // Break characters right at the limit are passed over first, so the break found is the one
    // before the last word within the limit.
    while (p >= 1 && breakChars.contains(text[p - 1]))
        --p;
    while (p >= 1 && !breakChars.contains(text[p - 1]))
        --p;
    // Returns the position just after the break character, or 0 if there is none: "ab cd" with
    // count 4 and a blank steps back from "c" to the blank at 3 and returns 4.
    return p >= 1 ? p + 1 : 0;
}

// ---- Edit distance ----

namespace {
// Levenshtein distance over two rows of work storage of at least t.size() + 1 cells each.
int leveRows(QStringView s, QStringView t, int *prev, int *cur)
{
    if (s.isEmpty())
        return int(t.size());
    if (t.isEmpty())
        return int(s.size());
    // The row prev holds the distances from the first i - 1 characters of s to each beginning of
    // t; for no characters that is j insertions.
    for (qsizetype j = 0; j <= t.size(); ++j)
        prev[j] = int(j);
    for (qsizetype i = 1; i <= s.size(); ++i) {
        cur[0] = int(i);
        for (qsizetype j = 1; j <= t.size(); ++j) {
            const int cost = s[i - 1] == t[j - 1] ? 0 : 1;
            // The three choices are deleting, inserting, and replacing or keeping a character. For
            // "ab" and "b" the rows are 0 1, then 1 1, then 2 1, so the distance is 1.
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
        }
        std::swap(prev, cur);
    }
    // The last swap put the finished row into prev, so the result is read from there and not from
    // cur.
    return prev[t.size()];
}
} // namespace

int LeveDist(const QString &s, const QString &t)
{
    std::vector<int> a(size_t(t.size()) + 1), b(size_t(t.size()) + 1);
    return leveRows(s, t, a.data(), b.data());
}

int LeveDist1(const QString &s, const QString &t)
{
    // Two rows of 200 cells per thread, so threads may run it at once.
    constexpr int MaxLen = 199;
    thread_local std::array<int, MaxLen + 1> rowA, rowB;
    // Only the first 199 characters of each text are compared, so differences further on do not
    // count; LeveDist has no such limit but allocates its rows on each call.
    return leveRows(QStringView(s).left(MaxLen), QStringView(t).left(MaxLen), rowA.data(), rowB.data());
}
