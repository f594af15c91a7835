/*
 * Writes a one-sheet xlsx workbook, compressing the rows while cells arrive so that the sheet's
 * full XML is never held in memory. Cells are appended to a text buffer, which is fed to a deflate
 * stream whenever it grows large; rows therefore have to come in ascending order. Column settings,
 * the frozen row and the used range precede the rows in the XML but are known only at the end, so
 * Save compresses them as a separate head and joins head, rows and tail into one zip entry. The
 * write methods return null or a constant message, while Save throws. Save closes the open row and
 * must be the last call.
 */
#include "XlsxBookWriter.h"

#include "Exceptions.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace xlsxbook {

// The messages are string literals, so callers can keep the pointer and must not free it.
const char *const TooLongText = "String exceeds Excel's limit of 32,767 characters.";
const char *const OutOfRange = "Worksheet row or column index out of range.";
// Indexes are zero-based, so the last valid row is 1048575 and the last valid column 16383, which
// is "XFD".
constexpr int MaxRows = 1048576;
constexpr int MaxCols = 16384;
constexpr int MaxTextLength = 32767;

void append(std::string &out, const char *s) { out.append(s); }

void appendInt(std::string &out, qint64 v)
{
    // The longest qint64 takes 20 characters with its sign, so to_chars cannot run out of room. It
    // writes no terminating NUL, hence the length from r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// "%.16G" in the C locale.
void appendNumber(std::string &out, double v)
{
    // Whole numbers below 1e15 have at most 15 digits, so integer output gives the same text as 16
    // significant digits would. Negative zero is handled apart because the integer cast would lose
    // its sign.
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
        if (v == 0 && std::signbit(v))
            out += "-0";
        else
            appendInt(out, qint64(v));
        return;
    }
    char buf[40];
    // Sixteen digits hide binary rounding: 0.1 + 0.2 is written as 0.3. to_chars does not depend
    // on the locale but writes a small "e", so 1e+20 is turned into 1E+20.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16);
    for (char *p = buf; p != r.ptr; ++p)
        if (*p >= 'a' && *p <= 'z')
            *p = char(*p - 'a' + 'A');
    out.append(buf, r.ptr);
}

// Column 0 → "A", 26 → "AA".
std::string columnName(int col)
{
    std::string s;
    // Letters count from 1 with no zero digit, hence the c - 1 at each step. Column 701 starts as
    // 702: 701 % 26 = 25 gives Z, 701 / 26 = 26 gives another Z, and the result is "ZZ".
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

// One byte of UTF-8 as the sheet's text holds it.
inline void appendEscapedByte(std::string &out, unsigned char b)
{
    // Quotes need no escape because this text goes between tags; appendAttribute covers attribute
    // values.
    switch (b) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    case '\t': case '\n': out += char(b); return;
    default:
        if (b < 0x20) {
            static const char hex[] = "0123456789ABCDEF";
            const char esc[] = {'_', 'x', '0', '0', hex[b >> 4], hex[b & 15], '_'};
            out.append(esc, sizeof esc);
        } else {
            out += char(b);
        }
    }
}

// A character XML cannot hold, or an underscore that would start what readers take for the
// escape _xHHHH_ (a literal one is written _x005F_xHHHH_), as the sheet's escape.
inline void appendEscapedUnit(std::string &out, char16_t c)
{
    static const char hex[] = "0123456789ABCDEF";
    // The code unit is written as four upper-case hex digits: 0x0B becomes "_x000B_".
    const char esc[] = {'_', 'x', hex[c >> 12], hex[(c >> 8) & 15], hex[(c >> 4) & 15], hex[c & 15], '_'};
    out.append(esc, sizeof esc);
}

inline bool isHexUnit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f'); }

// The text up to its first NUL as escaped UTF-8 into out; the count of its characters (code
// points). Control characters but tab and line feed, U+FFFE and U+FFFF, and a lone surrogate
// are written as _xHHHH_ escapes, and so is the underscore of a literal "_xHHHH_".
qsizetype escapeText(QStringView text, std::string &out)
{
    // The caller's buffer is cleared and refilled, so its capacity is reused from cell to cell.
    out.clear();
    qsizetype count = 0;
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    for (; p != end; ++p) {
        const char16_t c = *p;
        if (c == 0)
            return count;
        ++count;
        // The length test comes first because the check looks as far as p[6]. Only the leading
        // underscore is escaped and the rest follows as plain text, so "_x0041_" becomes
        // "_x005F_x0041_". The closing underscore is tested in its own turn, as it may start
        // another such sequence.
        if (c == u'_' && end - p >= 7 && p[1] == u'x' && isHexUnit(p[2]) && isHexUnit(p[3]) && isHexUnit(p[4])
            && isHexUnit(p[5]) && p[6] == u'_') {
            appendEscapedUnit(out, c);
        } else if (c < 0x20 && c != u'\t' && c != u'\n') {
            // Carriage return is among these: an XML parser would turn a raw one into a line feed.
            appendEscapedUnit(out, c);
        } else if (c < 0x80) {
            appendEscapedByte(out, static_cast<unsigned char>(c));
        } else if (c < 0x800) {
            // Two-byte UTF-8: U+00E9 gives C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Catches a low surrogate that comes first, and a high one at the end or without a low
            // one after it. The end is tested before p[1] is read.
            if (c > 0xDBFF || p + 1 == end || p[1] < 0xDC00 || p[1] > 0xDFFF) {
                appendEscapedUnit(out, c); // a lone surrogate
                continue;
            }
            // Joins the pair: D83D DE00 gives U+1F600, written as F0 9F 98 80. The extra step of p
            // skips the low half, so the pair counts as one character.
            const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
            ++p;
            out += char(0xF0 | (u >> 18));
            out += char(0x80 | ((u >> 12) & 0x3F));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        } else if (c >= 0xFFFE) {
            appendEscapedUnit(out, c);
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return count;
}

// Raw deflate at the fastest level into a growing buffer.
class Deflater
{
public:
    Deflater()
    {
        // Negative window bits ask for raw deflate without zlib's header and checksum, which is
        // the form a zip entry holds. If this fails the constructor throws and the destructor does
        // not run.
        if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Exception(QStringLiteral("Не удалось начать сжатие книги"));
    }
    ~Deflater() { deflateEnd(&z); }
    // A copy would share zlib's internal state and both objects would release it; that state also
    // points back to its own z_stream.
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // flush: Z_NO_FLUSH while more follows, Z_SYNC_FLUSH to end a piece another stream
    // continues, Z_FINISH to end the stream.
    void Feed(const char *data, size_t size, int flush)
    {
        // Zip records the checksum and size of the uncompressed data, so both are counted on the
        // input.
        crc = crc32_z(crc, reinterpret_cast<const Bytef *>(data), size);
        length += size;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        // avail_in is a 32-bit count, so one call has to bring less than 4 GB.
        z.avail_in = uInt(size);
        for (;;) {
            const size_t used = out.size();
            // Room is added at the end for each round, and the unused part is cut off right after
            // deflate returns.
            out.resize(used + qMax<size_t>(65536, size / 2));
            z.next_out = reinterpret_cast<Bytef *>(out.data() + used);
            z.avail_out = uInt(out.size() - used);
            const int r = deflate(&z, flush);
            out.resize(out.size() - z.avail_out);
            // Z_BUF_ERROR is not a failure here: it means that no progress was possible, as when
            // the previous round filled the buffer exactly and left nothing to write.
            if (r == Z_STREAM_ERROR)
                throw Exception(QStringLiteral("Ошибка сжатия книги"));
            // Space left in the output shows that zlib holds nothing back for this flush mode. A
            // finished stream must also report Z_STREAM_END; otherwise another round follows.
            if (z.avail_out != 0 && z.avail_in == 0 && (flush != Z_FINISH || r == Z_STREAM_END))
                return;
        }
    }

    std::string out;
    // zlib's starting value for a checksum.
    uLong crc = crc32_z(0, nullptr, 0);
    quint64 length = 0;

private:
    // Zeroed so that zlib finds null allocator pointers and uses its own allocation functions.
    z_stream z{};
};

// What Finish must repeat in the central directory, kept from the time the entry was written;
// offset is where its local header starts.
struct ZipEntry
{
    QByteArray name;
    uLong crc;
    quint64 packed, size, offset;
};

// Zip numbers are little-endian: the low byte goes first.
void put16(std::string &s, unsigned v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}

// Keeps the low 32 bits only; ZipOut checks sizes and offsets against the limit before they get
// here.
void put32(std::string &s, quint64 v)
{
    put16(s, unsigned(v & 0xFFFF));
    put16(s, unsigned((v >> 16) & 0xFFFF));
}

// The zip container: stored in order, every entry deflated, dated 1980-01-01 00:00.
class ZipOut
{
public:
    // The file is held by reference and must outlive this object. Offsets are counted from 0, so
    // it has to be open and empty at the start.
    explicit ZipOut(QFile &file) : f(file) {}

    void Add(const char *name, const std::vector<const std::string *> &pieces, uLong crc, quint64 size)
    {
        // The local header stands before the data and contains the packed size, so the pieces are
        // summed up before anything is written.
        quint64 packed = 0;
        for (const std::string *p : pieces)
            packed += p->size();
        // 0xFFFFFFFF itself is refused too, since in zip it marks a value kept in a zip64 record,
        // which is not written here.
        if (packed >= 0xFFFFFFFFu || size >= 0xFFFFFFFFu || offset >= 0xFFFFFFFFu)
            throw Exception(QStringLiteral("Книга больше 4 ГБ: такой файл не записать"));
        ZipEntry e{QByteArray(name), crc, packed, size, offset};
        std::string h;
        put32(h, 0x04034b50);
        header(h, e);
        h.append(e.name.constData(), size_t(e.name.size()));
        write(h);
        for (const std::string *p : pieces)
            write(*p);
        entries.push_back(e);
    }

    void AddPart(const char *name, const std::string &text)
    {
        Deflater d;
        d.Feed(text.data(), text.size(), Z_FINISH);
        Add(name, {&d.out}, d.crc, text.size());
    }

    void Finish()
    {
        // The directory starts where the last entry ended. Readers find the entries through it, so
        // this has to be the last write.
        const quint64 start = offset;
        std::string c;
        for (const ZipEntry &e : entries) {
            put32(c, 0x02014b50);
            put16(c, 20); // made by
            // The directory record repeats the local header's fields from the needed version to
            // the extra field length, in the same order, so one function writes both.
            header(c, e);
            put16(c, 0);  // comment
            put16(c, 0);  // disk
            put16(c, 0);  // internal attributes
            put32(c, 0);  // external attributes
            put32(c, e.offset);
            c.append(e.name.constData(), size_t(e.name.size()));
        }
        const quint64 dirSize = c.size();
        if (start >= 0xFFFFFFFFu || dirSize >= 0xFFFFFFFFu)
            throw Exception(QStringLiteral("Книга больше 4 ГБ: такой файл не записать"));
        put32(c, 0x06054b50);
        put16(c, 0); // this disk
        put16(c, 0); // the directory's disk
        // The count is stored twice: entries on this disk and entries in all.
        put16(c, unsigned(entries.size()));
        put16(c, unsigned(entries.size()));
        put32(c, dirSize);
        put32(c, start);
        put16(c, 0); // no comment
        write(c);
    }

private:
    static void header(std::string &h, const ZipEntry &e)
    {
        put16(h, 20);     // version needed
        put16(h, 0);      // flags
        put16(h, 8);      // deflate
        put16(h, 0);      // time 00:00
        // The day takes the low 5 bits, the month the next 4 and the years since 1980 the rest:
        // 0x21 = 1 * 32 + 1 is January 1st, 1980.
        put16(h, 0x21);   // date 1980-01-01
        put32(h, e.crc);
        put32(h, e.packed);
        put32(h, e.size);
        put16(h, unsigned(e.name.size()));
        put16(h, 0);      // extra field
    }

    void write(const std::string &bytes)
    {
        // A short write counts as an error, and offset moves only after a full one, so it stays
        // equal to the file position.
        if (f.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()))
            throw Exception(f.errorString());
        offset += bytes.size();
    }

    QFile &f;
    std::vector<ZipEntry> entries;
    quint64 offset = 0;
};

const std::string XmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

} // namespace xlsxbook

using namespace xlsxbook;

struct XlsxBookWriter::Private
{
    struct Style
    {
        bool bold = false;
        QString format;
        int xf = -1;          // the index in the file, given at first use
        std::string attr;     // ` s="N"`
    };
    // Style 0 is the default: it already has file index 0 and an empty attribute, so it never
    // enters used. Styles from AddStyle start at 1.
    std::vector<Style> styles{Style{false, QString(), 0, std::string()}};
    std::vector<int> used;    // styles by their index in the file, from 1

    std::vector<std::string> columnNames;
    std::string row;          // the current row's number as text
    // -1 until the first cell is written; head() and Save use that to recognise an empty sheet.
    int currentRow = -1;
    // The minimums start past the last index and the maximums below the first, so the first cell
    // sets all four.
    int minRow = MaxRows, maxRow = -1, minCol = MaxCols, maxCol = -1;
    // body is XML not yet compressed; text is the scratch buffer for one cell's escaped text.
    std::string body, text;
    Deflater packed;
    bool frozen = false;
    struct Column
    {
        int col;
        double width;
        int style;
    };
    std::vector<Column> columns;

    // Gives a style its file index at first use, so styles that are never used stay out of the
    // file. If style 3 is used first and then style 1, they become s="1" and s="2". The style must
    // be 0 or a number from AddStyle, as it is not checked.
    const std::string &styleAttr(int style)
    {
        Style &s = styles[size_t(style)];
        if (s.xf < 0) {
            used.push_back(style);
            s.xf = int(used.size());
            s.attr = " s=\"";
            appendInt(s.attr, s.xf);
            s.attr += '"';
        }
        return s.attr;
    }

    const char *check(int r, int c) const
    {
        // Earlier rows are already closed and perhaps compressed, so going back is refused. The
        // current row can still take cells; their order within it is left to the caller.
        if (r < 0 || r >= MaxRows || c < 0 || c >= MaxCols || r < currentRow)
            return OutOfRange;
        return nullptr;
    }

    // Opens the cell's element up to the end of its reference.
    void startCell(int r, int c)
    {
        // A new row closes the one before. Skipped rows need no element because each row carries
        // its own number, which is one more than the index.
        if (r != currentRow) {
            if (currentRow >= 0)
                body += "</row>";
            currentRow = r;
            row.clear();
            appendInt(row, qint64(r) + 1);
            body += "<row r=\"";
            body += row;
            body += "\">";
        }
        // Column names are cached, since they repeat in every row; a jump to the right fills in
        // the names between.
        if (size_t(c) >= columnNames.size())
            for (size_t i = columnNames.size(); i <= size_t(c); ++i)
                columnNames.push_back(columnName(int(i)));
        minRow = qMin(minRow, r);
        maxRow = qMax(maxRow, r);
        minCol = qMin(minCol, c);
        maxCol = qMax(maxCol, c);
        // Stops after the reference, as in <c r="C5", so that the caller can add a style and then
        // close or fill the element.
        body += "<c r=\"";
        body += columnNames[size_t(c)];
        body += row;
        body += '"';
    }

    void cellDone()
    {
        // Z_NO_FLUSH lets the XML be cut at any byte, since the stream just goes on with the next
        // piece.
        if (body.size() >= 256 * 1024) {
            packed.Feed(body.data(), body.size(), Z_NO_FLUSH);
            body.clear();
        }
    }

    std::string head() const;
    std::string stylesPart() const;
};

XlsxBookWriter::XlsxBookWriter() : d(std::make_unique<Private>())
{
    // More than cellDone's 256 KB limit, so that a cell of moderate size that crosses it does not
    // force a reallocation.
    d->body.reserve(300 * 1024);
}

// Defined here because destroying the unique_ptr needs the complete Private type.
XlsxBookWriter::~XlsxBookWriter() = default;

int XlsxBookWriter::AddStyle(bool bold, const QString &numberFormat)
{
    // The style is only recorded; it gets its file index when a cell or column first uses it.
    d->styles.push_back(Private::Style{bold, numberFormat, -1, std::string()});
    return int(d->styles.size()) - 1;
}

const char *XlsxBookWriter::WriteText(int row, int col, QStringView text, int style)
{
    const qsizetype count = escapeText(text, d->text);
    // Empty text, or text that starts with NUL, leaves no cell unless a style has to show. Without
    // a style the position is not even checked.
    if (count == 0) {
        if (style == 0)
            return nullptr;
        if (const char *err = d->check(row, col))
            return err;
        d->startCell(row, col);
        d->body += d->styleAttr(style);
        d->body += "/>";
        d->cellDone();
        return nullptr;
    }
    // Both checks come before startCell, so a refused cell leaves the sheet as it was. The length
    // is in code points, so a surrogate pair counts once.
    if (const char *err = d->check(row, col))
        return err;
    if (count > MaxTextLength)
        return TooLongText;
    d->startCell(row, col);
    if (style)
        d->body += d->styleAttr(style);
    // Spaces at either end could be dropped by a reader unless xml:space says to keep them. A
    // count above 0 means that front() and back() exist.
    const auto space = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n'; };
    if (space(d->text.front()) || space(d->text.back()))
        append(d->body, " t=\"inlineStr\"><is><t xml:space=\"preserve\">");
    else
        append(d->body, " t=\"inlineStr\"><is><t>");
    d->body += d->text;
    // Inline strings keep the text in the cell itself, so no shared string table has to be
    // gathered for the end.
    append(d->body, "</t></is></c>");
    d->cellDone();
    return nullptr;
}

const char *XlsxBookWriter::WriteNumber(int row, int col, double value, int style)
{
    if (const char *err = d->check(row, col))
        return err;
    d->startCell(row, col);
    if (style)
        d->body += d->styleAttr(style);
    // Without a t attribute a cell's value is a number.
    append(d->body, "><v>");
    appendNumber(d->body, value);
    append(d->body, "</v></c>");
    d->cellDone();
    return nullptr;
}

// Just sets a flag that head() reads during Save, so it may be called before or after the cells.
void XlsxBookWriter::FreezeFirstRow() { d->frozen = true; }

void XlsxBookWriter::SetColumn(int col, double width, int style)
{
    // Called for its side effect: the style must have a file index before head(), which is const,
    // writes it. Otherwise a style used by a column alone would be written as -1.
    if (style)
        d->styleAttr(style);
    d->columns.push_back({col, width, style});
}

namespace {

void appendAttribute(std::string &out, const QString &value)
{
    // Bytes of multi-byte UTF-8 characters are 0x80 or higher, so they cannot be mistaken for the
    // characters escaped here.
    for (const char ch : value.toUtf8()) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
}

// A width in characters in the file's units: whole pixels of the default font's digit (7 pixels
// wide, with 5 pixels of padding), in 1/256 of a character.
double storedWidth(double width)
{
    // Width 10 is 70 pixels plus 5, and 75 / 7 cut down to 1/256 is 10.7109375. Below 1 the
    // padding shrinks with the width: 0.5 is 6 pixels, or 0.85546875. Both formulas give 12 pixels
    // at width 1.
    const double digit = 7, padding = 5;
    if (width < 1)
        return std::floor(std::floor(width * (digit + padding) + 0.5) / digit * 256.0) / 256.0;
    return std::floor((std::floor(width * digit + 0.5) + padding) / digit * 256.0) / 256.0;
}

} // namespace

std::string XlsxBookWriter::Private::head() const
{
    std::string h = XmlDeclaration;
    h += "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><dimension ref=\"";
    // An empty sheet reports A1, one cell just its own reference, and rows 0 to 9 by columns 0 to
    // 2 give "A1:C10".
    if (maxRow < 0) {
        h += "A1";
    } else {
        h += columnName(minCol);
        appendInt(h, qint64(minRow) + 1);
        if (minRow != maxRow || minCol != maxCol) {
            h += ':';
            h += columnName(maxCol);
            appendInt(h, qint64(maxRow) + 1);
        }
    }
    h += "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"";
    if (frozen)
        h += "><pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
             "<selection pane=\"bottomLeft\"/></sheetView>";
    else
        h += "/>";
    h += "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!columns.empty()) {
        h += "<cols>";
        for (const Column &c : columns) {
            const double width = qMin(c.width, 255.0); // wider is not shown
            h += "<col min=\"";
            appendInt(h, qint64(c.col) + 1);
            h += "\" max=\"";
            appendInt(h, qint64(c.col) + 1);
            h += "\" width=\"";
            // A width of 0 or less is written as it was given.
            appendNumber(h, width > 0 ? storedWidth(width) : width);
            h += '"';
            if (c.style) {
                h += " style=\"";
                appendInt(h, styles[size_t(c.style)].xf);
                h += '"';
            }
            // Compared with the width the caller gave, after the cap but before the conversion to
            // file units.
            if (width != 8.43) // the default width
                h += " customWidth=\"1\"";
            h += "/>";
        }
        h += "</cols>";
    }
    // Opened only when there are rows; Save tests the same condition to choose between the closing
    // tag and an empty sheetData element.
    if (currentRow >= 0)
        h += "<sheetData>";
    return h;
}

std::string XlsxBookWriter::Private::stylesPart() const
{
    std::string s = XmlDeclaration;
    s += "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // number formats of their own from 164, in the order of the styles' first use
    QHash<QString, int> formatIds;
    // Points into styles, which does not change while this runs.
    std::vector<const QString *> formats;
    bool bold = false;
    for (int i : used) {
        const Style &st = styles[size_t(i)];
        bold = bold || st.bold;
        // Styles with the same format share one number: two different formats in use get 164 and
        // 165 however many styles refer to them.
        if (!st.format.isEmpty() && !formatIds.contains(st.format)) {
            formatIds.insert(st.format, 164 + int(formats.size()));
            formats.push_back(&st.format);
        }
    }
    if (!formats.empty()) {
        s += "<numFmts count=\"";
        appendInt(s, qint64(formats.size()));
        s += "\">";
        for (size_t i = 0; i < formats.size(); ++i) {
            s += "<numFmt numFmtId=\"";
            appendInt(s, 164 + qint64(i));
            s += "\" formatCode=\"";
            appendAttribute(s, *formats[i]);
            s += "\"/>";
        }
        s += "</numFmts>";
    }
    // Font 0 is the regular one; font 1 exists only if a used style is bold, and only bold styles
    // refer to it.
    s += bold ? "<fonts count=\"2\">" : "<fonts count=\"1\">";
    s += "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
    if (bold)
        s += "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>";
    s += "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
         "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/><right/><top/><bottom/>"
         "<diagonal/></border></borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
         "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"";
    appendInt(s, qint64(used.size()) + 1);
    s += "\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    // Written in the order of used, so each position equals the index that styleAttr gave out; the
    // default written above takes position 0.
    for (int i : used) {
        const Style &st = styles[size_t(i)];
        const int fmt = st.format.isEmpty() ? 0 : formatIds.value(st.format);
        s += "<xf numFmtId=\"";
        appendInt(s, fmt);
        s += st.bold ? "\" fontId=\"1\"" : "\" fontId=\"0\"";
        s += " fillId=\"0\" borderId=\"0\" xfId=\"0\"";
        if (fmt)
            s += " applyNumberFormat=\"1\"";
        if (st.bold)
            s += " applyFont=\"1\"";
        s += "/>";
    }
    s += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
         "<dxfs count=\"0\"/><tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
         "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
    return s;
}

void XlsxBookWriter::Save(const QString &fileName)
{
    if (d->currentRow >= 0)
        d->body += "</row>";
    // The sync flush ends on a byte boundary without marking the last block, so another stream's
    // output can follow directly.
    d->packed.Feed(d->body.data(), d->body.size(), Z_SYNC_FLUSH);
    d->body.clear();
    const std::string headText = d->head();
    const std::string tailText = std::string(d->currentRow >= 0 ? "</sheetData>" : "<sheetData/>")
        + "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
          "</worksheet>";
    // Only the tail is finished, so the three outputs read as one deflate stream. Each part refers
    // back only to its own data, so joining them breaks no reference.
    Deflater head, tail;
    head.Feed(headText.data(), headText.size(), Z_SYNC_FLUSH);
    tail.Feed(tailText.data(), tailText.size(), Z_FINISH);
    // Derives the checksum of the joined text from those of its parts and the length of each part
    // added, without reading the text again. The order must match the order in the file.
    const uLong crc = crc32_combine(crc32_combine(head.crc, d->packed.crc, z_off_t(d->packed.length)), tail.crc,
                                    z_off_t(tail.length));

    const std::string stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")).toStdString();
    const std::string ns = "http://schemas.openxmlformats.org/";
    QFile f(fileName);
    // Truncating gives ZipOut the empty file that its offsets rely on.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(f.errorString());
    ZipOut zip(f);
    // The part names listed here must match the entry names added below.
    zip.AddPart("[Content_Types].xml",
                XmlDeclaration + "<Types xmlns=\"" + ns + "package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/docProps/app.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
                "<Override PartName=\"/docProps/core.xml\" "
                "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                "<Override PartName=\"/xl/styles.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                "<Override PartName=\"/xl/workbook.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    zip.AddPart("_rels/.rels",
                XmlDeclaration + "<Relationships xmlns=\"" + ns + "package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" + ns + "officeDocument/2006/relationships/officeDocument\" "
                "Target=\"xl/workbook.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"" + ns + "package/2006/relationships/metadata/core-properties\" "
                "Target=\"docProps/core.xml\"/>"
                "<Relationship Id=\"rId3\" Type=\"" + ns + "officeDocument/2006/relationships/extended-properties\" "
                "Target=\"docProps/app.xml\"/></Relationships>");
    // Targets are relative to the xl folder, and rId1 is the id by which workbook.xml refers to
    // its sheet.
    zip.AddPart("xl/_rels/workbook.xml.rels",
                XmlDeclaration + "<Relationships xmlns=\"" + ns + "package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"" + ns + "officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"" + ns + "officeDocument/2006/relationships/styles\" "
                "Target=\"styles.xml\"/></Relationships>");
    // The pieces follow the order used for the checksum, and the size is that of their
    // uncompressed text.
    zip.Add("xl/worksheets/sheet1.xml", {&head.out, &d->packed.out, &tail.out}, crc,
            head.length + d->packed.length + tail.length);
    zip.AddPart("xl/workbook.xml",
                XmlDeclaration + "<workbook xmlns=\"" + ns + "spreadsheetml/2006/main\" xmlns:r=\"" + ns
                + "officeDocument/2006/relationships\"><fileVersion appName=\"xl\" lastEdited=\"4\" "
                "lowestEdited=\"4\" rupBuild=\"4505\"/><workbookPr/><bookViews><workbookView xWindow=\"240\" "
                "yWindow=\"15\" windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews><sheets><sheet "
                "name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets><calcPr calcId=\"124519\" "
                "fullCalcOnLoad=\"1\"/></workbook>");
    // The style numbers in the sheet index the list written here, so no style may come into use
    // after the head was built.
    zip.AddPart("xl/styles.xml", d->stylesPart());
    zip.AddPart("docProps/core.xml",
                XmlDeclaration + "<cp:coreProperties xmlns:cp=\"" + ns + "package/2006/metadata/core-properties\" "
                "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
                "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
                "<dc:creator></dc:creator><cp:lastModifiedBy></cp:lastModifiedBy><dcterms:created "
                "xsi:type=\"dcterms:W3CDTF\">" + stamp + "</dcterms:created><dcterms:modified "
                "xsi:type=\"dcterms:W3CDTF\">" + stamp + "</dcterms:modified></cp:coreProperties>");
    // Repeats the sheet's name and the sheet count from workbook.xml; keep them in step.
    zip.AddPart("docProps/app.xml",
                XmlDeclaration + "<Properties xmlns=\"" + ns + "officeDocument/2006/extended-properties\" "
                "xmlns:vt=\"" + ns + "officeDocument/2006/docPropsVTypes\"><Application>Microsoft Excel</Application>"
                "<DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size=\"2\" "
                "baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant><vt:variant>"
                "<vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"1\" "
                "baseType=\"lpstr\"><vt:lpstr>Sheet1</vt:lpstr></vt:vector></TitlesOfParts><Company></Company>"
                "<LinksUpToDate>false</LinksUpToDate><SharedDoc>false</SharedDoc><HyperlinksChanged>false"
                "</HyperlinksChanged><AppVersion>12.0000</AppVersion></Properties>");
    zip.Finish();
    // QFile buffers its writes, so an error such as a full disk may show only at this point.
    if (!f.flush())
        throw Exception(f.errorString());
    f.close();
}
