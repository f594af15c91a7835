/*
 * Converts text between UTF-16 and single-byte code pages through tables, and to and from UTF-7
 * through iconv directly. A page's Table is built on its first use and then only read, so the
 * conversions share it without a lock. Writing uses the flat array, reading uses toChar, and
 * charToByte uses the hash, which alone can tell that a character is lacking. decodeWithBom looks
 * for a byte-order mark before it falls back to a page.
 */
#include "Codepage.h"
#include "Exceptions.h"

#include <QHash>
#include <QStringDecoder>
#include <cstring>
#include <iconv.h>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
struct Table
{
    QChar toChar[256];
    QHash<char16_t, unsigned char> toByte;
    // The byte of every UTF-16 unit, "?" for those the page lacks: writing a text takes one
    // load a character.
    unsigned char flat[0x10000];
    // Bytes below 0x80 are the characters of the same number (every page here has ASCII there).
    bool asciiAsIs = false;
};

const char *iconvName(Codepage::Page p)
{
    // A value outside the enum is treated as 1251, here and in table() alike.
    switch (p) {
    case Codepage::Cp866: return "CP866";
    case Codepage::Koi8r: return "KOI8-R";
    default: return "CP1251";
    }
}

// Builds the byte table of a page once through glibc iconv; a byte the page leaves
// undefined maps to the control character of the same number, as Windows does.
Table *buildTable(Codepage::Page p)
{
    auto *t = new Table;
    iconv_t cd = iconv_open("UTF-16LE", iconvName(p));
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        char out[8];
        char *ip = &in, *op = out;
        size_t il = 1, ol = sizeof out;
        // The character of the same number is the starting value; it also stands for all 256 bytes
        // when iconv_open failed.
        QChar c{char16_t(b)};
        if (cd != (iconv_t)-1) {
            // Resets the converter, so a byte that failed leaves no state behind for the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Accepts exactly one UTF-16 unit, low byte first. In 1251 the byte 0xC0 gives 0x10
            // 0x04, which is U+0410.
            if (iconv(cd, &ip, &il, &op, &ol) != (size_t)-1 && ol == sizeof out - 2)
                c = QChar(char16_t((unsigned char)out[0] | ((unsigned char)out[1] << 8)));
        }
        t->toChar[b] = c;
        // When two bytes give the same character, the lower byte is kept for writing.
        if (!t->toByte.contains(c.unicode()))
            t->toByte.insert(c.unicode(), (unsigned char)b);
    }
    t->asciiAsIs = true;
    for (int b = 0; b < 0x80; ++b)
        t->asciiAsIs = t->asciiAsIs && t->toChar[b].unicode() == b;
    std::memset(t->flat, '?', sizeof t->flat);
    for (auto it = t->toByte.constBegin(); it != t->toByte.constEnd(); ++it)
        t->flat[it.key()] = it.value();
    if (cd != (iconv_t)-1)
        iconv_close(cd);
    return t;
}

const Table &table(Codepage::Page p)
{
    // Each page has its own flag, so using one does not build the others; threads asking for the
    // same page at once wait for a single build. The tables live until the program ends.
    static std::once_flag f1251, f866, fkoi;
    static Table *t1251, *t866, *tkoi;
    switch (p) {
    case Codepage::Cp866:
        std::call_once(f866, [] { t866 = buildTable(Codepage::Cp866); });
        return *t866;
    case Codepage::Koi8r:
        std::call_once(fkoi, [] { tkoi = buildTable(Codepage::Koi8r); });
        return *tkoi;
    default:
        std::call_once(f1251, [] { t1251 = buildTable(Codepage::Cp1251); });
        return *t1251;
    }
}
} // namespace

namespace Codepage {
QByteArray fromUnicode(const QString &s, Page page)
{
    if (s.isEmpty())
        return QByteArray();
    const Table &t = table(page);
    const qsizetype n = s.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(s.constData());
    QByteArray out(n, Qt::Uninitialized);
    char *o = out.data();
    qsizetype j = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // c keeps the high surrogate, whose flat entry is "?", while i skips the low one. "A", a
        // pair and "B" are 4 units and become the 3 bytes "A?B", which is why the result may need
        // truncating.
        const char16_t c = in[i];
        // a pair of surrogates is one character the pages lack
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1]))
            ++i;
        o[j++] = char(t.flat[c]);
    }
    if (j != n)
        out.truncate(j);
    return out;
}

QString toUnicode(const QByteArray &bytes, Page page)
{
    const Table &t = table(page);
    const qsizetype n = bytes.size();
    // One byte gives exactly one UTF-16 unit, so the length is known beforehand.
    QString out(n, Qt::Uninitialized);
    const auto *src = reinterpret_cast<const unsigned char *>(bytes.constData());
    QChar *dst = out.data();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a run without a byte above 0x7F is widened as it is.
    if (t.asciiAsIs) {
        const __m128i zero = _mm_setzero_si128();
        for (; i + 16 <= n; i += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
            // The mask holds the top bit of each byte; one byte above 0x7F sends the whole block
            // through the table.
            if (_mm_movemask_epi8(b) != 0) {
                for (qsizetype k = i; k < i + 16; ++k)
                    dst[k] = t.toChar[src[k]];
                continue;
            }
            // Interleaving with zero bytes widens each byte to a little-endian unit: 0x41 becomes
            // 0x0041. The low eight bytes go first, the high eight after them.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_unpacklo_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i + 8), _mm_unpackhi_epi8(b, zero));
        }
    }
#endif
    // Takes the rest of the text: of 40 bytes the blocks cover 32 and this loop 8. Without SSE2 or
    // plain ASCII it converts everything.
    for (; i < n; ++i)
        dst[i] = t.toChar[src[i]];
    return out;
}

QChar byteToChar(unsigned char b, Page page) { return table(page).toChar[b]; }

int charToByte(QChar c, Page page)
{
    // Uses the hash rather than flat, where a lacking character and a real "?" look the same.
    const Table &t = table(page);
    auto it = t.toByte.constFind(c.unicode());
    return it == t.toByte.constEnd() ? -1 : int(it.value());
}
} // namespace Codepage

namespace Codepage {
QString decodeWithBom(const QByteArray &bytes, Page fallback)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    return toUnicode(bytes, fallback);
}
} // namespace Codepage

namespace {
QByteArray iconvAll(const QByteArray &in, const char *to, const char *from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1)
        throw EConvertError(QStringLiteral("Преобразование %1 в %2 недоступно").arg(QLatin1String(from), QLatin1String(to)));
    // The buffer does not grow: 10 bytes of input get 56, and output beyond that counts as a
    // failure and raises.
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char *ip = const_cast<char *>(in.constData());
    size_t il = size_t(in.size());
    char *op = out.data();
    size_t ol = size_t(out.size());
    // The second call, without input, writes what the converter still holds, such as the end of an
    // open base64 run in UTF-7. Input cut off inside a character fails the first call.
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != (size_t)-1 && iconv(cd, nullptr, nullptr, &op, &ol) != (size_t)-1;
    iconv_close(cd);
    if (!ok)
        throw EConvertError(QStringLiteral("Недопустимые данные в кодировке %1").arg(QLatin1String(from)));
    out.truncate(qsizetype(out.size() - qsizetype(ol)));
    return out;
}
} // namespace

QByteArray Codepage::toUtf7(const QString &s) { return iconvAll(s.toUtf8(), "UTF-7", "UTF-8"); }

QString Codepage::fromUtf7(const QByteArray &bytes) { return QString::fromUtf8(iconvAll(bytes, "UTF-8", "UTF-7")); }
