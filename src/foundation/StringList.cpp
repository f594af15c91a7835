/*
 * Stores lines with their shared objects in one vector and converts them to and from plain text,
 * delimited text, name=value pairs and files. FSorted chooses the path: while it is set, Add
 * places a line by binary search and IndexOf relies on the order, otherwise lines are appended and
 * searched one by one. Insert, and SetValue on a line already there, write at a given place
 * without consulting the order, so on a sorted list the caller has to keep it.
 */
#include "StringList.h"
#include "Codepage.h"
#include "Exceptions.h"

#include <QFile>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <limits>

StringList::StringList(const QStringList &lines)
{
    for (const QString &l : lines)
        FItems.push_back({l, nullptr});
}

// Sort, findSorted and IndexOf share this comparison, so search and order agree. It goes by
// character codes, not by locale rules.
int StringList::compare(const QString &a, const QString &b) const
{
    return QString::compare(a, b, CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// The search goes on to the left after a hit, so index ends at the first of several equal lines,
// or on a miss at the place where s belongs. With a, b, b, c and s = "b": mid 1 matches and hi
// becomes 0, mid 0 is less and lo becomes 1, so index is 1.
bool StringList::findSorted(const QString &s, int &index) const
{
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = compare(FItems[mid].text, s);
        if (c < 0)
            lo = mid + 1;
        else {
            hi = mid - 1;
            if (c == 0)
                found = true;
        }
    }
    index = lo;
    return found;
}

int StringList::Add(const QString &s, ListObjectPtr o)
{
    if (!FSorted) {
        FItems.push_back({s, std::move(o)});
        return Count() - 1;
    }
    int idx;
    // DuplicatesMode counts only on a sorted list. Ignore returns the present line's index and
    // drops the object o; Accept falls through and puts the new line before its equals.
    if (findSorted(s, idx)) {
        if (DuplicatesMode == Duplicates::Ignore)
            return idx;
        if (DuplicatesMode == Duplicates::Error)
            throw Exception(QStringLiteral("String list does not allow duplicates"));
    }
    FItems.insert(FItems.begin() + idx, Item{s, std::move(o)});
    return idx;
}

// Goes through Add, so a sorted target keeps its order and duplicate rule. Both lists then share
// the same objects.
void StringList::AddStrings(const StringList &other)
{
    for (const Item &i : other.FItems)
        Add(i.text, i.object);
}

void StringList::Insert(int i, const QString &s, ListObjectPtr o)
{
    // i equal to Count() is allowed and appends.
    if (i < 0 || i > Count())
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(i));
    FItems.insert(FItems.begin() + i, Item{s, std::move(o)});
}

void StringList::Delete(int i)
{
    if (i < 0 || i >= Count())
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(i));
    FItems.erase(FItems.begin() + i);
}

int StringList::IndexOf(const QString &s) const
{
    if (FSorted) {
        int idx;
        return findSorted(s, idx) ? idx : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (compare(FItems[i].text, s) == 0)
            return i;
    return -1;
}

int StringList::IndexOfName(const QString &name) const
{
    // The name part is compared in place: a variable list is searched by name for each value
    // set, so a copy of every line's name per search adds up.
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int i = 0; i < Count(); ++i) {
        const QString &t = FItems[i].text;
        const qsizetype p = t.indexOf(QLatin1Char('='));
        // A line without "=" never matches, while an empty name matches a line that begins with
        // "=".
        if (p >= 0 && QStringView(t).left(p).compare(name, cs) == 0)
            return i;
    }
    return -1;
}

// A null pointer finds the first line that carries no object.
int StringList::IndexOfObject(const ListObject *o) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].object.get() == o)
            return i;
    return -1;
}

QString StringList::Names(int i) const
{
    // at() throws std::out_of_range for a bad index; a negative one turns into a huge unsigned
    // number and is caught as well.
    const QString &t = FItems.at(i).text;
    int p = t.indexOf(QLatin1Char('='));
    return p >= 0 ? t.left(p) : QString();
}

QString StringList::ValueFromIndex(int i) const
{
    const QString &t = FItems.at(i).text;
    int p = t.indexOf(QLatin1Char('='));
    return p >= 0 ? t.mid(p + 1) : QString();
}

QString StringList::Values(const QString &name) const
{
    int i = IndexOfName(name);
    // A missing name and a line "name=" both give an empty string; IndexOfName tells them apart.
    return i >= 0 ? ValueFromIndex(i) : QString();
}

// Only the first line with the name is touched. When it is replaced, it takes the spelling of name
// given here and keeps its object and place; a new pair goes through Add.
void StringList::SetValue(const QString &name, const QString &value)
{
    int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    if (i < 0)
        Add(name + QLatin1Char('=') + value);
    else
        FItems[i].text = name + QLatin1Char('=') + value;
}

QString StringList::Text() const
{
    QString out;
    for (const Item &i : FItems) {
        out += i.text;
        out += QLatin1String("\r\n");
    }
    return out;
}

namespace {

// The index of the first CR or LF at or after from, n when there is none; eight characters at a
// step where the processor allows it.
qsizetype lineBreakFrom(const char16_t *t, qsizetype from, qsizetype n)
{
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(short(u'\r')), lf = _mm_set1_epi16(short(u'\n'));
    // A block is loaded only when eight whole characters remain, so nothing past n is read; the
    // plain loop below takes the rest.
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
        // The mask has one bit per byte, two per character, hence the halving. A break at the
        // third character of the block sets bits 4 and 5: 4 trailing zeros / 2 = offset 2.
        if (mask)
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (t[i] == u'\r' || t[i] == u'\n')
            return i;
    return n;
}

// The number of line feeds in t[0 … n).
qsizetype countLineFeeds(const char16_t *t, qsizetype n)
{
    qsizetype count = 0, i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi16(short(u'\n'));
    while (i + 8 <= n) {
        // Each 16-bit lane adds at most one a step: summed before it could wrap.
        __m128i acc = _mm_setzero_si128();
        // A matching lane compares to 0xFFFF, which is -1, so subtracting it adds one. After 65535
        // steps a lane holds at most 65535, the most 16 bits can take.
        for (qsizetype steps = std::min<qsizetype>((n - i) / 8, 65535); steps > 0; --steps, i += 8)
            acc = _mm_sub_epi16(acc, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i)), lf));
        alignas(16) quint16 lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i *>(lanes), acc);
        for (quint16 lane : lanes)
            count += lane;
    }
#endif
    for (; i < n; ++i)
        count += t[i] == u'\n';
    return count;
}

} // namespace

// CR LF, a lone LF and a lone CR each end one line, and a break at the very end adds no empty
// line: "a\r\nb\n\nc" gives a, b, an empty line and c. The old lines and their objects are dropped
// first.
void StringList::SetText(const QString &text)
{
    FItems.clear();
    try {
        const qsizetype n = text.size();
        const char16_t *t = reinterpret_cast<const char16_t *>(text.constData());
        if (!FSorted) {
            // One line per line feed, and a last one without it: room for all at once.
            const qsizetype lines = 1 + countLineFeeds(t, n);
            FItems.reserve(size_t(std::min<qsizetype>(lines, std::numeric_limits<int>::max())));
        }
        qsizetype start = 0;
        while (start < n) {
            qsizetype i = lineBreakFrom(t, start, n);
            // Count() and the indexes are int, so the list stops at that limit; the handler below
            // turns this into the program's own error.
            if (Count() == std::numeric_limits<int>::max())
                throw std::length_error("too many lines");
            if (FSorted)
                Add(text.mid(start, i - start));
            else
                FItems.push_back({QString(text.constData() + start, i - start), nullptr});
            if (i < n && t[i] == u'\r')
                ++i;
            if (i < n && t[i] == u'\n')
                ++i;
            start = i;
        }
    } catch (const std::bad_alloc &) {
        outOfMemory(text.size());
    } catch (const std::length_error &) {
        outOfMemory(text.size());
    }
}

// Swapping with an empty temporary frees the vector's buffer, which clear() would keep, so that
// memory is back before the message is built. The list is left empty.
void StringList::outOfMemory(qsizetype textSize)
{
    // The lines already taken are given back before the error leaves.
    std::vector<Item>().swap(FItems);
    throw Exception(QStringLiteral("Недостаточно памяти для текста из %1 символов").arg(textSize));
}

QString StringList::CommaText() const { return DelimitedText(QLatin1Char(','), QLatin1Char('"')); }
void StringList::SetCommaText(const QString &text) { SetDelimitedText(text, QLatin1Char(','), QLatin1Char('"'), false); }

QString StringList::DelimitedText(QChar delimiter, QChar quote) const
{
    // One empty line is written as two quotes, because empty text would be read back as no lines
    // at all.
    if (Count() == 1 && FItems[0].text.isEmpty())
        return QString(2, quote);
    QString out;
    for (int i = 0; i < Count(); ++i) {
        const QString &s = FItems[i].text;
        bool needQuote = false;
        // Blanks and control characters force quotes too, since SetCommaText splits at them. The
        // lines a b and c"d become "a b","c""d".
        for (QChar c : s)
            if (c <= QLatin1Char(' ') || c == delimiter || c == quote) { needQuote = true; break; }
        if (i)
            out += delimiter;
        if (needQuote) {
            QString q = s;
            q.replace(quote, QString(2, quote));
            out += quote + q + quote;
        } else {
            out += s;
        }
    }
    return out;
}

// Unless strict, blanks around items are dropped and a blank alone also separates: "a b,c" gives
// a, b and c. In strict mode only the delimiter separates and blanks stay in the item. Two
// delimiters in a row enclose an empty item in both modes.
void StringList::SetDelimitedText(const QString &text, QChar delimiter, QChar quote, bool strict)
{
    FItems.clear();
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isBlank = [&](qsizetype k) { return k < n && text[k] > QChar(0) && text[k] <= QLatin1Char(' '); };
    auto skipBlanks = [&] {
        if (!strict)
            while (isBlank(i))
                ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text[i] == quote) {
            // A quoted item ends at its closing quote (a doubled quote is one quote character);
            // an unclosed quote takes the rest of the text.
            ++i;
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) { item += quote; i += 2; continue; }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != delimiter && (strict || text[i] > QLatin1Char(' ')))
                ++i;
            item = text.mid(start, i - start);
        }
        Add(item);
        skipBlanks();
        if (i < n && text[i] == delimiter) {
            // A delimiter that ends the text brings one more, empty, item.
            if (i + 1 == n)
                Add(QString());
            ++i;
            skipBlanks();
        }
    }
}

void StringList::SetSorted(bool s)
{
    // Sorting happens only when the flag goes from off to on. Setting it again does not sort anew,
    // and switching it off keeps the present order.
    if (s && !FSorted) {
        FSorted = true;
        Sort();
    }
    FSorted = s;
}

void StringList::Sort()
{
    // Stable, so lines that compare equal, such as "A" and "a" without case, keep their sequence.
    // After a change of CaseSensitive a sorted list must be sorted again, or findSorted searches
    // in a different order from the stored one.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const Item &a, const Item &b) { return compare(a.text, b.text) < 0; });
}

void StringList::LoadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Не удалось открыть файл ") + fileName);
    QString text = WithMemoryError(QStringLiteral("Недостаточно памяти для чтения файла ") + fileName,
                                   [&] { return Codepage::decodeWithBom(f.readAll(), Codepage::Cp1251); });
    // The old lines are replaced only here, so a file that cannot be opened or decoded for lack of
    // memory leaves the list as it was.
    SetText(text);
}

void StringList::SaveToFile(const QString &fileName) const
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EInOutError(QStringLiteral("Не удалось создать файл ") + fileName);
    QByteArray bytes = Codepage::fromUnicode(Text(), Codepage::Cp1251);
    // write returns the bytes taken or -1, so one comparison covers both a failure and a short
    // write.
    if (f.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Ошибка записи в файл ") + fileName);
}

QStringList StringList::toQStringList() const
{
    QStringList out;
    for (const Item &i : FItems)
        out << i.text;
    return out;
}
