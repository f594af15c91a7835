#include "SpreadsheetReader.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "StringList.h"
#include "zvZIPUnit.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <cmath>
#include <freexl.h>
#include <functional>
#include <algorithm>
#include <memory>

int SheetData::RowCount() const
{
    return Cells.empty() ? 0 : Cells.back().Row + 1;
}

int SheetData::ColCount() const
{
    return FColCount;
}

size_t SheetData::FirstOfRow(int row) const
{
    return size_t(std::lower_bound(Cells.begin(), Cells.end(), row, [](const Entry &e, int r) { return e.Row < r; })
                  - Cells.begin());
}

const SheetCell *SheetData::Cell(int row, int col) const
{
    auto it = std::lower_bound(Cells.begin(), Cells.end(), std::make_pair(row, col), [](const Entry &e, std::pair<int, int> k) {
        return e.Row < k.first || (e.Row == k.first && e.Col < k.second);
    });
    return it != Cells.end() && it->Row == row && it->Col == col ? &it->Cell : nullptr;
}

void SheetData::Arrange()
{
    std::stable_sort(Cells.begin(), Cells.end(),
                     [](const Entry &a, const Entry &b) { return a.Row < b.Row || (a.Row == b.Row && a.Col < b.Col); });
    std::vector<Entry> kept;
    kept.reserve(Cells.size());
    for (size_t i = 0; i < Cells.size(); ++i)
        if (i + 1 == Cells.size() || Cells[i + 1].Row != Cells[i].Row || Cells[i + 1].Col != Cells[i].Col)
            kept.push_back(std::move(Cells[i]));
    Cells = std::move(kept);
    FColCount = 0;
    for (const Entry &e : Cells)
        FColCount = std::max(FColCount, e.Col + 1);
}

// ---- number formats ----

namespace {

// Days between the 1904 and the 1900 counting of a workbook.
constexpr double Days1904 = 1462;

bool isDateFormat(const QString &f)
{
    bool quoted = false;
    for (int i = 0; i < f.size(); ++i) {
        QChar c = f[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) { // [Red], [$-419]; [h] [m] [s] are elapsed time
            int e = f.indexOf(QLatin1Char(']'), i);
            QString inner = f.mid(i + 1, e - i - 1).toLower();
            if (inner == QLatin1String("h") || inner == QLatin1String("hh") || inner == QLatin1String("m")
                || inner == QLatin1String("mm") || inner == QLatin1String("s") || inner == QLatin1String("ss"))
                return true;
            if (e < 0)
                break;
            i = e;
            continue;
        }
        QChar l = c.toLower();
        if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y') || l == QLatin1Char('h')
            || l == QLatin1Char('s'))
            return true;
    }
    return false;
}

// One section of a spreadsheet format made into the platform's format text: brackets, fill
// and padding marks dropped, escaped characters quoted.
QString cleanSection(const QString &f, bool date, bool &percent)
{
    QString out;
    percent = false;
    for (int i = 0; i < f.size(); ++i) {
        QChar c = f[i];
        if (c == QLatin1Char('"')) {
            int e = f.indexOf(QLatin1Char('"'), i + 1);
            if (e < 0)
                e = int(f.size());
            out += f.mid(i, e - i + 1);
            i = e;
        } else if (c == QLatin1Char('\\') && i + 1 < f.size()) {
            out += QLatin1Char('"') + QString(f[i + 1]) + QLatin1Char('"');
            ++i;
        } else if (c == QLatin1Char('_') && i + 1 < f.size()) {
            out += QLatin1Char(' ');
            ++i;
        } else if (c == QLatin1Char('*') && i + 1 < f.size()) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            int e = f.indexOf(QLatin1Char(']'), i);
            if (e < 0)
                break;
            QString inner = f.mid(i + 1, e - i - 1);
            if (date && !inner.startsWith(QLatin1Char('$')) && !inner.isEmpty() && inner[0].isLetter()
                && QStringLiteral("hms").contains(inner[0].toLower()))
                out += inner;
            i = e;
        } else if (c == QLatin1Char('%') && !date) {
            percent = true;
            out += QStringLiteral("\"%\"");
        } else if (!date && (c == QLatin1Char('?'))) {
            out += QLatin1Char('#');
        } else {
            out += c;
        }
    }
    if (date) {
        // "m" standing before seconds means minutes; "AM/PM" and "A/P" stay as written, their
        // case being the case of the marker shown.
        QString d;
        for (int i = 0; i < out.size(); ++i) {
            QChar c = out[i];
            if (c.toLower() == QLatin1Char('a')) {
                QStringView rest = QStringView(out).mid(i);
                const int marker = rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive) ? 5
                                 : rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)   ? 3
                                                                                                : 0;
                if (marker) {
                    d += out.mid(i, marker);
                    i += marker - 1;
                    continue;
                }
            }
            if (c == QLatin1Char('"')) {
                int e = out.indexOf(QLatin1Char('"'), i + 1);
                if (e < 0)
                    e = int(out.size());
                d += out.mid(i, e - i + 1);
                i = e;
                continue;
            }
            if (c.toLower() == QLatin1Char('m')) {
                int j = i;
                while (j < out.size() && out[j].toLower() == QLatin1Char('m'))
                    ++j;
                int run = j - i;
                int k = j;
                while (k < out.size() && (out[k] == QLatin1Char(':') || out[k] == QLatin1Char(' ')))
                    ++k;
                if (run <= 2 && k < out.size() && out[k].toLower() == QLatin1Char('s'))
                    d += QString(run, QLatin1Char('n'));
                else
                    d += out.mid(i, run).toLower();
                i = j - 1;
                continue;
            }
            d += c;
        }
        out = d;
    }
    return out;
}

QStringList splitSections(const QString &f)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (int i = 0; i < f.size(); ++i) {
        QChar c = f[i];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char('\\') && i + 1 < f.size()) {
            cur += c;
            cur += f[++i];
            continue;
        }
        if (c == QLatin1Char(';') && !quoted) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

QString generalText(double d, const FormatSettings &fs)
{
    return FloatToStr(d, fs);
}

// A day count a date format can show: from 1 January of the year 1 to the end of the year 9999.
// Other numbers, NaN and infinities keep their number text.
bool isShowableDate(double d)
{
    constexpr double FirstDay = -693593; // 0001-01-01
    constexpr double PastLastDay = 2958466; // 10000-01-01
    return std::isfinite(d) && d >= FirstDay && d < PastLastDay;
}

} // namespace

QString BuiltInNumberFormat(int id, const FormatSettings &fs)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12:
    case 13: return QStringLiteral("General");
    case 14: return fs.ShortDateFormat;
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return fs.ShortDateFormat + QStringLiteral(" h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QString();
    }
}

QString FormatSpreadsheetValue(const Variant &value, const QString &numberFormat, const FormatSettings &fs, bool date1904)
{
    if (value.isNullOrEmpty())
        return QString();
    if (value.type() == Variant::String)
        return value.toString();
    if (value.type() == Variant::Bool)
        return value.toBool() ? QStringLiteral("ИСТИНА") : QStringLiteral("ЛОЖЬ");
    const double d = value.toDouble();
    const QString f = numberFormat.trimmed();
    if (f.isEmpty() || f.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 || f == QLatin1String("@")) {
        if (value.type() == Variant::DateTimeT && isShowableDate(d))
            return DateTimeToStr(d, fs);
        return generalText(d, fs);
    }
    QStringList sections = splitSections(f);
    // Positive; negative (shown without its sign); zero.
    QString section = sections[0];
    double shown = d;
    if (d < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        shown = -d;
    } else if (d == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    const bool date = isDateFormat(section);
    bool percent = false;
    QString platform = cleanSection(section, date, percent);
    if (platform.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        return generalText(shown, fs);
    if (date) {
        DateTime t = value.type() == Variant::DateTimeT ? d : (date1904 ? d + Days1904 : d);
        if (!isShowableDate(t))
            return generalText(d, fs);
        return FormatDateTime(platform, t, fs);
    }
    return FormatFloat(platform, percent ? shown * 100 : shown, fs);
}

// ---- .xlsx ----

namespace {

using Parts = QHash<QString, QByteArray>;

// What the parts of a workbook that are read may unpack to together (as an exchange packet),
// and the ratio of unpacked to packed bytes a part may have past its first megabyte: deflate
// packs a run of blanks a thousand times, the XML of a real book far less.
constexpr qsizetype MaxBookUnpacked = qsizetype(200) << 20;
constexpr qsizetype MaxPartUnpackedFreely = qsizetype(1) << 20;
constexpr qint64 MaxPartRatio = 100;
constexpr int ZipBlock = 65536;

[[noreturn]] void tooBigBook(const QString &what)
{
    throw Exception(QStringLiteral("Книга повреждена или слишком велика: ") + what);
}

// The zip's parts that the reader needs (the workbook, its relations, strings, styles, sheets).
Parts readZip(const QString &fileName)
{
    Parts parts;
    TArchiveReader a;
    if (!a.OpenFile(fileName, atZip, ZipBlock))
        throw Exception(QStringLiteral("Не удалось открыть книгу ") + fileName + QStringLiteral(": ") + a.ErrorString());
    int rc;
    qsizetype unpacked = 0;
    while ((rc = a.Next()) == 1) {
        QString name = a.Name();
        if (!name.startsWith(QLatin1String("xl/")) || (!name.endsWith(QLatin1String(".xml")) && !name.endsWith(QLatin1String(".rels")))) {
            a.Skip();
            continue;
        }
        // Parts are read whole into memory: their unpacked size is capped, and so is a part's
        // ratio to the packed bytes it came from, so that a small workbook cannot unpack to
        // gigabytes. The packed bytes are counted as the archive reader takes them from the
        // file, plus one block it may have read ahead before the part began.
        QByteArray data;
        char buf[65536];
        qint64 n;
        const qint64 packedAtStart = a.PackedBytes();
        while ((n = a.Read(buf, sizeof buf)) > 0) {
            data.append(buf, n);
            const qint64 packed = a.PackedBytes() - packedAtStart + ZipBlock;
            if (unpacked + data.size() > MaxBookUnpacked)
                tooBigBook(QStringLiteral("распакованные части книги больше %1 МБ").arg(MaxBookUnpacked >> 20));
            if (data.size() > MaxPartUnpackedFreely && data.size() / packed > MaxPartRatio)
                tooBigBook(QStringLiteral("часть %1 сжата более чем в %2 раз").arg(name).arg(MaxPartRatio));
        }
        if (n < 0)
            throw Exception(QStringLiteral("Книга повреждена: ") + a.ErrorString());
        unpacked += data.size();
        parts.insert(name, data);
    }
    if (rc != 0)
        throw Exception(QStringLiteral("Книга повреждена: ") + a.ErrorString());
    return parts;
}

[[noreturn]] void badBook(const QString &what)
{
    throw Exception(QStringLiteral("Книга повреждена: ") + what);
}

QString resolveTarget(const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QString t = target;
    QString base = QStringLiteral("xl/");
    while (t.startsWith(QLatin1String("../"))) {
        t = t.mid(3);
        base.clear();
    }
    return base + t;
}

struct Styles
{
    std::vector<QString> xfFormats; // number format of every cellXfs entry
};

Styles readStyles(const QByteArray &xml, const FormatSettings &fs)
{
    Styles s;
    QHash<int, QString> custom;
    QXmlStreamReader x(xml);
    bool inCellXfs = false;
    while (!x.atEnd()) {
        auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == QLatin1String("numFmt")) {
                custom.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                              x.attributes().value(QLatin1String("formatCode")).toString());
            } else if (x.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                s.xfFormats.push_back(custom.contains(id) ? custom.value(id) : BuiltInNumberFormat(id, fs));
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return s;
}

QStringList readSharedStrings(const QByteArray &xml)
{
    QStringList out;
    if (xml.isEmpty())
        return out;
    QXmlStreamReader x(xml);
    QString cur;
    int phonetic = 0;
    bool inSi = false;
    while (!x.atEnd()) {
        auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == QLatin1String("si")) {
                inSi = true;
                cur.clear();
            } else if (x.name() == QLatin1String("rPh")) {
                ++phonetic;
            } else if (inSi && !phonetic && x.name() == QLatin1String("t")) {
                cur += x.readElementText();
            }
        } else if (t == QXmlStreamReader::EndElement) {
            if (x.name() == QLatin1String("si")) {
                out << cur;
                inSi = false;
            } else if (x.name() == QLatin1String("rPh")) {
                --phonetic;
            }
        }
    }
    if (x.hasError())
        badBook(x.errorString());
    return out;
}

[[noreturn]] void pastSheetLimits(const QString &what)
{
    badBook(QStringLiteral("%1 за пределами листа (не более %2 колонок и %3 строк)").arg(what).arg(MaxSheetCols).arg(MaxSheetRows));
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// "BC12" → column 54 (from 0), row 11 (from 0). False for a text of another shape; a reference
// past the format's limits refuses the book.
bool parseRef(QStringView ref, int &row, int &col)
{
    auto tooFar = [&] { pastSheetLimits(QStringLiteral("ячейка \"%1\"").arg(ref.toString())); };
    qsizetype i = 0;
    int c = 0;
    while (i < ref.size() && isAsciiLetter(ref[i])) {
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        if (c > MaxSheetCols)
            tooFar();
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    int r = 0;
    for (qsizetype j = i; j < ref.size(); ++j) {
        if (!ref[j].isDigit() || ref[j].unicode() > '9')
            return false;
        r = r * 10 + (ref[j].unicode() - '0');
        if (r > MaxSheetRows)
            tooFar();
    }
    if (r < 1)
        return false;
    row = r - 1;
    col = c - 1;
    return true;
}

// "A1:C3" or "B2" → the range (from 0). False for a text of another shape.
bool parseRange(const QString &ref, SheetLayout::Range &out)
{
    const QStringList ends = ref.split(u':');
    if (ends.isEmpty() || ends.size() > 2 || !parseRef(ends[0], out.Top, out.Left))
        return false;
    out.Bottom = out.Top;
    out.Right = out.Left;
    return ends.size() == 1 || parseRef(ends[1], out.Bottom, out.Right);
}

// The cell comments of a sheet's comments part: reference → text.
std::map<std::pair<int, int>, QString> readComments(const QByteArray &xml)
{
    std::map<std::pair<int, int>, QString> out;
    QXmlStreamReader x(xml);
    int row = -1, col = -1;
    QString text;
    while (!x.atEnd()) {
        const auto t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (x.name() == QLatin1String("comment")) {
                text.clear();
                if (!parseRef(x.attributes().value(QLatin1String("ref")), row, col))
                    row = col = -1;
            } else if (x.name() == QLatin1String("t")) {
                text += x.readElementText();
            }
        } else if (t == QXmlStreamReader::EndElement && x.name() == QLatin1String("comment") && row >= 0) {
            out[{row, col}] = text;
        }
    }
    return out;
}

// The row number of <row r="…">, from 0; rows past the limits, below 1 or not numbers refuse the book.
int parseRowNumber(QStringView text)
{
    bool ok = !text.isEmpty();
    qint64 r = 0;
    for (QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) {
            ok = false;
            break;
        }
        r = r * 10 + (ch.unicode() - '0');
        if (r > MaxSheetRows)
            pastSheetLimits(QStringLiteral("строка %1").arg(text.toString()));
    }
    if (!ok || r < 1)
        badBook(QStringLiteral("неверный номер строки \"%1\"").arg(text.toString()));
    return int(r - 1);
}

// Little-endian numbers of the .xls file's structures (0 past the end).
quint16 le16(const QByteArray &b, qsizetype at)
{
    return at + 2 <= b.size() ? quint16(quint8(b[at]) | quint8(b[at + 1]) << 8) : 0;
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

// The fields of the compound-file header and the first directory sector that libfreexl reads
// before it checks them: a directory entry whose name length runs past its 64-byte name field
// makes the library read far past its own buffer. Such files are refused before it sees them.
// The library finds the directory at (sector + 1) × sector size in 32 bits, which wraps round
// for a sector far past the file's end (0xF9000000 gives 0x200): a directory sector must lie
// within the file, so that this check and the library read the same bytes.
void checkXlsDirectory(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(": ") + f.errorString());
    const QByteArray header = f.read(512);
    if (header.size() < 512)
        badBook(QStringLiteral("файл .xls обрезан"));
    const quint16 shift = le16(header, 30);
    if (shift != 9 && shift != 12)
        badBook(QStringLiteral("неверный размер сектора файла .xls"));
    const qint64 sectorSize = qint64(1) << shift;
    const qint64 where = (qint64(le32(header, 48)) + 1) * sectorSize;
    if (where + sectorSize > f.size() || where + sectorSize > 0xFFFFFFFFLL)
        badBook(QStringLiteral("каталог файла .xls за пределами файла"));
    f.seek(where);
    const QByteArray dir = f.read(sectorSize);
    // The library looks at 4 entries of a 512-byte sector and 32 of a 4096-byte one.
    for (int at = 0; at + 128 <= dir.size(); at += 128)
        if (le16(dir, at + 64) > 64)
            badBook(QStringLiteral("неверная длина имени в каталоге файла .xls"));
}

// ---- .xls number formats ----
// libfreexl gives values but not the number formats of cells. They are read here from the
// workbook stream itself: the FORMAT and XF records of the workbook and the format index of
// every number cell of the sheet. Anything this reader does not understand leaves the cells
// shown as General.

// The "Workbook" (or "Book") stream of a compound file; empty when it cannot be found.
QByteArray xlsWorkbookStream(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray file = f.read(std::min<qint64>(f.size(), qint64(512) << 20));
    const quint16 shift = le16(file, 30), miniShift = le16(file, 32);
    if ((shift != 9 && shift != 12) || miniShift != 6)
        return {};
    const qsizetype sector = qsizetype(1) << shift;
    const quint32 sectors = quint32(file.size() / sector);
    constexpr quint32 EndOfChain = 0xFFFFFFFE;
    auto sectorAt = [&](quint32 n) { return n < sectors ? file.mid(qsizetype(n + 1) * sector, sector) : QByteArray(); };

    // The allocation table: its sectors are listed in the header (109) and then in a chain of
    // further list sectors, each ending with the number of the next.
    std::vector<quint32> tableSectors;
    for (int i = 0; i < 109; ++i)
        tableSectors.push_back(le32(file, 76 + 4 * i));
    for (quint32 n = le32(file, 68), steps = 0; n < sectors && steps < sectors; ++steps) {
        const QByteArray list = sectorAt(n);
        for (qsizetype at = 0; at + 4 < list.size(); at += 4)
            tableSectors.push_back(le32(list, at));
        n = le32(list, list.size() - 4);
    }
    std::vector<quint32> fat;
    for (quint32 n : tableSectors) {
        if (n >= sectors || fat.size() > size_t(sectors))
            break;
        const QByteArray s = sectorAt(n);
        for (qsizetype at = 0; at + 4 <= s.size(); at += 4)
            fat.push_back(le32(s, at));
    }
    // A chain of sectors; a loop or a link out of the file ends it.
    auto chain = [&](quint32 start, const std::vector<quint32> &table, const std::function<QByteArray(quint32)> &unit,
                     qsizetype limit) {
        QByteArray out;
        for (quint32 n = start, steps = 0; n != EndOfChain && n < table.size() && steps <= table.size() && out.size() < limit;
             n = table[n], ++steps)
            out += unit(n);
        return out.left(limit);
    };
    const QByteArray dir = chain(le32(file, 48), fat, sectorAt, file.size());
    QByteArray root;
    quint32 rootStart = EndOfChain, rootSize = 0;
    for (qsizetype at = 0; at + 128 <= dir.size(); at += 128) {
        const quint16 nameBytes = std::min<quint16>(le16(dir, at + 64), 64);
        const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(dir.constData() + at),
                                                std::max(0, nameBytes / 2 - 1));
        const quint8 type = quint8(dir[at + 66]);
        const quint32 start = le32(dir, at + 116), size = le32(dir, at + 120);
        if (type == 5) {
            rootStart = start;
            rootSize = size;
        } else if (name == QLatin1String("Workbook") || name == QLatin1String("Book")) {
            // Found by its name whatever the entry's type, as the spreadsheet library finds it.
            if (size >= le32(file, 56)) // the mini-stream cut-off
                return chain(start, fat, sectorAt, size);
            std::vector<quint32> miniFat;
            const QByteArray miniTable = chain(le32(file, 60), fat, sectorAt, file.size());
            for (qsizetype m = 0; m + 4 <= miniTable.size(); m += 4)
                miniFat.push_back(le32(miniTable, m));
            if (root.isEmpty() && rootStart != EndOfChain)
                root = chain(rootStart, fat, sectorAt, rootSize);
            auto miniAt = [&](quint32 n) { return root.mid(qsizetype(n) * 64, 64); };
            return chain(start, miniFat, miniAt, size);
        }
    }
    return {};
}

// The number format of every number cell of each sheet, by sheet index and (row, column).
struct XlsFormats
{
    bool date1904 = false;
    std::vector<QHash<quint32, QString>> sheets;
    static quint32 key(unsigned row, unsigned col) { return quint32(row) << 16 | (col & 0xFFFF); }
};

// Calls f(type, record, biff8) for every record of the workbook globals up to their EOF; nothing
// when the stream does not begin with a BOF record.
template <class F>
void forEachGlobalsRecord(const QByteArray &w, F &&f)
{
    if (w.size() < 4 || le16(w, 0) != 0x0809)
        return;
    const quint16 bofLength = le16(w, 2);
    const bool biff8 = le16(w.mid(4, bofLength), 0) == 0x0600;
    for (qsizetype at = 4 + bofLength; at + 4 <= w.size();) {
        const quint16 type = le16(w, at), len = le16(w, at + 2);
        const QByteArray r = w.mid(at + 4, len);
        at += 4 + len;
        if (type == 0x000A) // EOF of the workbook globals
            break;
        f(type, r, biff8);
    }
}

// A BIFF8 FORMAT record: index, number of characters, flags (bit 0: two bytes a character),
// then the characters.
qsizetype xlsFormatTextBytes(const QByteArray &r) { return r.size() > 4 && (quint8(r[4]) & 1) ? 2 * qsizetype(le16(r, 2)) : le16(r, 2); }

XlsFormats readXlsFormats(const QString &fileName, const FormatSettings &fs)
{
    XlsFormats out;
    const QByteArray w = xlsWorkbookStream(fileName);
    QHash<quint16, QString> custom;
    std::vector<quint16> xfFormats;
    std::vector<quint32> sheetStarts;
    forEachGlobalsRecord(w, [&](quint16 type, const QByteArray &r, bool biff8) {
        if (type == 0x0022) { // DATEMODE
            out.date1904 = le16(r, 0) == 1;
        } else if (type == 0x0085) { // BOUNDSHEET
            sheetStarts.push_back(le32(r, 0));
        } else if (type == 0x00E0) { // XF
            xfFormats.push_back(le16(r, 2));
        } else if (type == 0x041E && r.size() >= 3) { // FORMAT
            QString code;
            if (biff8) {
                const bool wide = r.size() > 4 && (quint8(r[4]) & 1);
                const QByteArray text = r.mid(5, xlsFormatTextBytes(r));
                code = wide ? QString::fromUtf16(reinterpret_cast<const char16_t *>(text.constData()), text.size() / 2)
                            : QString::fromLatin1(text);
            } else {
                code = Codepage::fromAnsi(r.mid(3, quint8(r[2])));
            }
            custom.insert(le16(r, 0), code);
        }
    });
    auto formatOf = [&](quint16 xf) -> QString {
        if (xf >= xfFormats.size())
            return QString();
        const quint16 id = xfFormats[xf];
        return custom.contains(id) ? custom.value(id) : BuiltInNumberFormat(id, fs);
    };
    for (quint32 start : sheetStarts) {
        QHash<quint32, QString> cells;
        for (qsizetype p = start; p + 4 <= w.size();) {
            const quint16 type = le16(w, p), len = le16(w, p + 2);
            const QByteArray r = w.mid(p + 4, len);
            p += 4 + len;
            if (type == 0x000A)
                break;
            if (type == 0x0203 || type == 0x027E) { // NUMBER, RK
                cells.insert(XlsFormats::key(le16(r, 0), le16(r, 2)), formatOf(le16(r, 4)));
            } else if (type == 0x00BD) { // MULRK
                const quint16 row = le16(r, 0), col = le16(r, 2);
                for (qsizetype k = 0; 4 + 6 * k + 6 <= r.size() - 2; ++k)
                    cells.insert(XlsFormats::key(row, col + k), formatOf(le16(r, 4 + 6 * k)));
            }
        }
        out.sheets.push_back(std::move(cells));
    }
    return out;
}

// What the library would read past its own buffers is refused before a file reaches it: a
// directory name longer than its field, a number format whose characters run past its record.
void checkXlsForLibrary(const QString &fileName)
{
    checkXlsDirectory(fileName);
    forEachGlobalsRecord(xlsWorkbookStream(fileName), [](quint16 type, const QByteArray &r, bool biff8) {
        if (type == 0x041E && biff8 && 5 + xlsFormatTextBytes(r) > r.size())
            badBook(QStringLiteral("неверная длина строки формата в файле .xls"));
    });
}

} // namespace

// ---- the file ----

SpreadsheetFile::SpreadsheetFile(const QString &fileName) : FFileName(fileName)
{
    WithMemoryError(QStringLiteral("Недостаточно памяти для чтения книги ") + fileName, [&] { readStructure(); });
}

void SpreadsheetFile::readStructure()
{
    const QString &fileName = FFileName;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(": ") + f.errorString());
    QByteArray head = f.read(8);
    f.close();
    if (head.startsWith("PK\x03\x04")) {
        FKind = Xlsx;
        Parts parts = readZip(fileName);
        QHash<QString, QString> rels;
        QXmlStreamReader r(parts.value(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("Relationship"))
                rels.insert(r.attributes().value(QLatin1String("Id")).toString(),
                            resolveTarget(r.attributes().value(QLatin1String("Target")).toString()));
        if (!parts.contains(QStringLiteral("xl/workbook.xml")))
            badBook(QStringLiteral("нет описания книги"));
        QXmlStreamReader w(parts.value(QStringLiteral("xl/workbook.xml")));
        while (!w.atEnd()) {
            if (w.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (w.name() == QLatin1String("sheet")) {
                QString rid;
                for (const QXmlStreamAttribute &a : w.attributes())
                    if (a.name() == QLatin1String("id"))
                        rid = a.value().toString();
                FSheetNames << w.attributes().value(QLatin1String("name")).toString();
                FSheetParts << rels.value(rid);
            } else if (w.name() == QLatin1String("workbookView")) {
                FActive = w.attributes().value(QLatin1String("activeTab")).toInt();
            } else if (w.name() == QLatin1String("definedName")) {
                SheetDefinedName n;
                n.Name = w.attributes().value(QLatin1String("name")).toString();
                const QStringView local = w.attributes().value(QLatin1String("localSheetId"));
                n.LocalSheet = local.isEmpty() ? -1 : local.toInt();
                // "'Sheet'!$A$2:$C$3" or "Sheet!$A$2"; a name of anything else is left out
                const QString ref = w.readElementText();
                const int bang = int(ref.lastIndexOf(u'!'));
                QString sheet = bang < 0 ? QString() : ref.left(bang);
                if (sheet.size() >= 2 && sheet.startsWith(u'\'') && sheet.endsWith(u'\''))
                    sheet = sheet.mid(1, sheet.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
                n.Sheet = sheet;
                if (bang >= 0 && parseRange(QString(ref.mid(bang + 1)).remove(u'$'), n.Range))
                    FNames.push_back(n);
            }
        }
        if (w.hasError())
            badBook(w.errorString());
    } else if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        FKind = Xls;
        checkXlsForLibrary(fileName);
        const void *h = nullptr;
        QByteArray path = QFile::encodeName(fileName);
        if (freexl_open(path.constData(), &h) != FREEXL_OK)
            throw Exception(QStringLiteral("Не удалось прочитать книгу ") + fileName);
        unsigned int count = 0;
        freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
        for (unsigned int i = 0; i < count; ++i) {
            const char *name = nullptr;
            freexl_get_worksheet_name(h, (unsigned short)i, &name);
            FSheetNames << QString::fromUtf8(name ? name : "");
        }
        freexl_close(h);
    } else {
        throw Exception(QStringLiteral("Файл ") + fileName + QStringLiteral(" не является книгой Excel"));
    }
    if (FActive < 0 || FActive >= FSheetNames.size())
        FActive = 0;
}

SheetData SpreadsheetFile::ReadSheet(int index, const FormatSettings &fs) const
{
    if (index < 0 || index >= FSheetNames.size())
        throw Exception(QStringLiteral("В книге нет страницы %1").arg(index + 1));
    return WithMemoryError(QStringLiteral("Недостаточно памяти для чтения книги ") + FFileName, [&] {
        SheetData sheet = FKind == Xls ? readXlsSheet(index, fs) : readXlsxSheet(index, fs);
        sheet.Arrange();
        return sheet;
    });
}

SheetData SpreadsheetFile::readXlsSheet(int index, const FormatSettings &fs) const
{
    SheetData sheet;
    sheet.Name = FSheetNames[index];
    auto put = [&sheet](int row, int col, SheetCell cell) { sheet.Cells.push_back({row, col, std::move(cell)}); };

    {
        checkXlsForLibrary(FFileName);
        const void *h = nullptr;
        QByteArray path = QFile::encodeName(FFileName);
        if (freexl_open(path.constData(), &h) != FREEXL_OK)
            throw Exception(QStringLiteral("Не удалось прочитать книгу ") + FFileName);
        std::unique_ptr<const void, int (*)(const void *)> guard(h, freexl_close);
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_select_active_worksheet(h, (unsigned short)index) != FREEXL_OK
            || freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
            throw Exception(QStringLiteral("Не удалось прочитать страницу ") + sheet.Name);
        // A damaged header can claim billions of rows (of no columns), each then walked in turn.
        if (rows > unsigned(MaxSheetRows))
            pastSheetLimits(QStringLiteral("строка %1").arg(rows));
        const XlsFormats formats = readXlsFormats(FFileName, fs);
        const QHash<quint32, QString> noFormats;
        const QHash<quint32, QString> &cellFormats = size_t(index) < formats.sheets.size() ? formats.sheets[index] : noFormats;
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                    continue;
                SheetCell cell{Variant::null(), QString(), QString(), QString()};
                switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.Value = Variant(double(v.value.int_value));
                    cell.Shown = generalText(v.value.int_value, fs);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.Value = Variant(v.value.double_value);
                    cell.Shown = generalText(v.value.double_value, fs);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.Value = Variant(QString::fromUtf8(v.value.text_value));
                    cell.Shown = cell.Value.toString();
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    QString t = QString::fromUtf8(v.value.text_value);
                    DateTime d = 0, tm = 0;
                    QString datePart = v.type == FREEXL_CELL_TIME ? QString() : t.left(10);
                    QString timePart = v.type == FREEXL_CELL_DATE ? QString() : t.right(8);
                    if (!datePart.isEmpty())
                        dt::TryEncodeDate(datePart.left(4).toInt(), datePart.mid(5, 2).toInt(), datePart.mid(8, 2).toInt(), d);
                    if (!timePart.isEmpty())
                        dt::TryEncodeTime(timePart.left(2).toInt(), timePart.mid(3, 2).toInt(), timePart.mid(6, 2).toInt(), 0, tm);
                    cell.Value = Variant::fromDateTime(d + tm);
                    cell.Shown = v.type == FREEXL_CELL_DATE ? FormatDateTime(QStringLiteral("dd.mm.yyyy"), d, fs)
                               : v.type == FREEXL_CELL_TIME ? FormatDateTime(QStringLiteral("hh:nn:ss"), tm, fs)
                                                            : FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), d + tm, fs);
                    break;
                }
                default:
                    continue;
                }
                // Numbers and dates as their cell's own number format shows them.
                const QString format = v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT
                                           ? QString()
                                           : cellFormats.value(XlsFormats::key(r, c));
                if (!format.isEmpty()) {
                    try {
                        cell.Shown = FormatSpreadsheetValue(cell.Value, format, fs, formats.date1904);
                    } catch (const Exception &) {
                    }
                }
                put(int(r), int(c), std::move(cell));
            }
        return sheet;
    }
}

namespace {
// The sheet-wide elements of a worksheet part; false for an element that is none of them.
bool readLayout(QXmlStreamReader &x, SheetLayout &l)
{
    const QStringView name = x.name();
    const QXmlStreamAttributes a = x.attributes();
    if (name == QLatin1String("col")) {
        const int first = std::clamp(a.value(QLatin1String("min")).toInt(), 1, MaxSheetCols) - 1;
        const int last = std::clamp(a.value(QLatin1String("max")).toInt(), first + 1, std::min(first + 256, MaxSheetCols)) - 1;
        for (int c = first; c <= last; ++c) {
            if (a.value(QLatin1String("customWidth")) == QLatin1String("1") || !a.value(QLatin1String("width")).isEmpty())
                l.ColWidth[c] = a.value(QLatin1String("width")).toDouble();
            if (a.value(QLatin1String("hidden")) == QLatin1String("1"))
                l.HiddenCols.insert(c);
            if (const int level = a.value(QLatin1String("outlineLevel")).toInt(); level > 0)
                l.ColLevel[c] = level;
        }
    } else if (name == QLatin1String("mergeCell")) {
        SheetLayout::Range r{};
        if (parseRange(a.value(QLatin1String("ref")).toString(), r))
            l.Merged.push_back(r);
    } else if (name == QLatin1String("pane")) {
        const int xs = int(a.value(QLatin1String("xSplit")).toDouble()), ys = int(a.value(QLatin1String("ySplit")).toDouble());
        if (a.value(QLatin1String("state")).startsWith(QLatin1String("frozen"))) {
            l.FreezeCol = std::clamp(xs, 0, MaxSheetCols);
            l.FreezeRow = std::clamp(ys, 0, MaxSheetRows);
        } else {
            l.SplitX = std::max(0, xs);
            l.SplitY = std::max(0, ys);
        }
    } else if (name == QLatin1String("autoFilter")) {
        SheetLayout::Range r{};
        if (parseRange(a.value(QLatin1String("ref")).toString(), r))
            l.AutoFilter = r;
    } else if (name == QLatin1String("rowBreaks") || name == QLatin1String("colBreaks")) {
        const bool rows = name == QLatin1String("rowBreaks");
        while (x.readNextStartElement()) {
            if (x.name() == QLatin1String("brk"))
                (rows ? l.RowBreaks : l.ColBreaks).insert(x.attributes().value(QLatin1String("id")).toInt());
            x.skipCurrentElement();
        }
    } else if (name == QLatin1String("oddHeader")) {
        l.Header = x.readElementText();
    } else if (name == QLatin1String("oddFooter")) {
        l.Footer = x.readElementText();
    } else {
        return false;
    }
    return true;
}
} // namespace

SheetData SpreadsheetFile::readXlsxSheet(int index, const FormatSettings &fs) const
{
    SheetData sheet;
    sheet.Name = FSheetNames[index];
    auto put = [&sheet](int row, int col, SheetCell cell) { sheet.Cells.push_back({row, col, std::move(cell)}); };
    Parts parts = readZip(FFileName);
    const QString part = FSheetParts.value(index);
    if (!parts.contains(part))
        badBook(QStringLiteral("нет страницы ") + sheet.Name);
    const Styles styles = readStyles(parts.value(QStringLiteral("xl/styles.xml")), fs);
    const QStringList shared = readSharedStrings(parts.value(QStringLiteral("xl/sharedStrings.xml")));
    bool date1904 = false;
    {
        QXmlStreamReader w(parts.value(QStringLiteral("xl/workbook.xml")));
        while (!w.atEnd())
            if (w.readNext() == QXmlStreamReader::StartElement && w.name() == QLatin1String("workbookPr")) {
                QStringView v = w.attributes().value(QLatin1String("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            }
    }

    QXmlStreamReader x(parts.value(part));
    SheetLayout layout;
    // A row or cell without its own number follows the one before it.
    int rowIndex = -1, nextCol = 0;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == QLatin1String("row")) {
            const QXmlStreamAttributes ra = x.attributes();
            const QStringView r = ra.value(QLatin1String("r"));
            if (!r.isNull())
                rowIndex = parseRowNumber(r);
            else if (++rowIndex >= MaxSheetRows)
                pastSheetLimits(QStringLiteral("строка %1").arg(rowIndex + 1));
            nextCol = 0;
            if (ra.value(QLatin1String("customHeight")) == QLatin1String("1") && !ra.value(QLatin1String("ht")).isEmpty())
                layout.RowHeight[rowIndex] = ra.value(QLatin1String("ht")).toDouble();
            if (ra.value(QLatin1String("hidden")) == QLatin1String("1"))
                layout.HiddenRows.insert(rowIndex);
            if (const int level = ra.value(QLatin1String("outlineLevel")).toInt(); level > 0)
                layout.RowLevel[rowIndex] = level;
            continue;
        }
        if (readLayout(x, layout))
            continue;
        if (x.name() != QLatin1String("c"))
            continue;
        const QXmlStreamAttributes a = x.attributes();
        int row = std::max(rowIndex, 0), col = nextCol;
        if (!parseRef(a.value(QLatin1String("r")), row, col)) {
            row = std::max(rowIndex, 0);
            col = nextCol;
            if (col >= MaxSheetCols)
                pastSheetLimits(QStringLiteral("колонка %1 строки %2").arg(col + 1).arg(row + 1));
        }
        nextCol = col + 1;
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();
        QString v, inlineText, formula;
        bool hasV = false;
        while (x.readNextStartElement()) {
            if (x.name() == QLatin1String("f")) {
                formula = x.readElementText();
                hasV = true;
            } else if (x.name() == QLatin1String("v")) {
                v = x.readElementText();
                hasV = true;
            } else if (x.name() == QLatin1String("is")) {
                while (x.readNextStartElement()) {
                    if (x.name() == QLatin1String("t"))
                        inlineText += x.readElementText();
                    else if (x.name() == QLatin1String("r")) {
                        while (x.readNextStartElement())
                            if (x.name() == QLatin1String("t"))
                                inlineText += x.readElementText();
                            else
                                x.skipCurrentElement();
                    } else
                        x.skipCurrentElement();
                }
                hasV = true;
            } else {
                x.skipCurrentElement();
            }
        }
        if (!hasV)
            continue;
        SheetCell cell{Variant::null(), QString(), QString(), QString()};
        const QString fmt = style >= 0 && style < int(styles.xfFormats.size()) ? styles.xfFormats[style] : QString();
        cell.Format = fmt;
        cell.Formula = formula;
        if (!formula.isEmpty() && v.isEmpty() && type != QLatin1String("inlineStr")) {
            // a formula without a kept result
        } else if (type == QLatin1String("s")) {
            cell.Value = Variant(shared.value(v.toInt()));
        } else if (type == QLatin1String("inlineStr")) {
            cell.Value = Variant(inlineText);
        } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
            cell.Value = Variant(v);
        } else if (type == QLatin1String("b")) {
            cell.Value = Variant(v.trimmed() == QLatin1String("1"));
        } else if (type == QLatin1String("d")) {
            QDateTime q = QDateTime::fromString(v, Qt::ISODate);
            cell.Value = q.isValid() ? Variant::fromDateTime(dt::FromQDateTime(q)) : Variant(v);
        } else {
            bool ok;
            double d = v.toDouble(&ok);
            cell.Value = ok ? Variant(d) : Variant(v);
        }
        try {
            cell.Shown = FormatSpreadsheetValue(cell.Value, fmt, fs, date1904);
        } catch (const Exception &) {
            cell.Shown.clear();
        }
        put(row, col, std::move(cell));
    }
    if (x.hasError())
        badBook(x.errorString());
    // the comments part the sheet's relations name
    const int slash = int(part.lastIndexOf(u'/'));
    QXmlStreamReader rels(parts.value(part.left(slash) + QStringLiteral("/_rels/") + part.mid(slash + 1) + QStringLiteral(".rels")));
    while (!rels.atEnd())
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship")
            && rels.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/comments"))) {
            QString target = rels.attributes().value(QLatin1String("Target")).toString();
            target = target.startsWith(QLatin1String("../")) ? QStringLiteral("xl/") + target.mid(3)
                     : target.startsWith(u'/')                 ? target.mid(1)
                                                               : part.left(slash + 1) + target;
            layout.Comments = readComments(parts.value(target));
        }
    sheet.Layout = std::move(layout);
    return sheet;
}
