// The old binary .xls workbooks: values through libfreexl, which runs in a helper process of its
// own (XlsHelperAnswer.h), and what the library does not give (the cells' number formats) or
// would read past its buffers (checked before it sees a file) from the compound file itself.
#include "SpreadsheetReaderParts.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "Formatting.h"

#include "XlsHelperAnswer.h"
#include "xlsread/XlsAnswerWire.h"

#include <QFile>

#include <functional>
#include <optional>

using sheetread::badBook;
using sheetread::generalText;
using sheetread::pastSheetLimits;

namespace {

// Little-endian numbers of the .xls file's structures (0 past the end).
quint16 le16(QByteArrayView b, qsizetype at)
{
    return at + 2 <= b.size() ? quint16(quint8(b[at]) | quint8(b[at + 1]) << 8) : 0;
}

quint32 le32(QByteArrayView b, qsizetype at)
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

// ---- the workbook as libfreexl reads it ----
// libfreexl trusts what the file says: where its structures lie, how long a stream is and how
// many characters a string has, and copies that many bytes whatever its buffers hold. The
// records it would parse are found here as the library finds them, which is not always as the
// format means them, and a string that would take it past its record refuses the book.

constexpr quint32 FreeSector = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
// The library copies each record into a buffer of 8,224 bytes: a longer record ends its reading
// of the main stream, one of 8,192 bytes or more its reading of a mini stream.
constexpr qsizetype LibraryLongestRecord = 8224;
constexpr qsizetype LibraryLongestMiniRecord = 8191;
// The most characters a cell's text can have.
constexpr quint32 MaxCellTextChars = 32767;

[[noreturn]] void loopingChain() { badBook(QStringLiteral("цепочка секторов файла .xls зациклена")); }

// The compound file as the library reads its sectors: sector n at (n + 1) × sector size, in
// 32 bits as it computes it, and only a sector wholly within the file.
struct LibraryFile
{
    QByteArray file;
    qsizetype sector = 512;
    std::vector<quint32> tableSectors; // the sectors of the allocation table, in the library's order

    QByteArrayView sectorAt(quint32 n) const
    {
        const qint64 at = qint64(quint32((n + 1) * quint32(sector)));
        return at + sector <= file.size() ? QByteArrayView(file).sliced(at, sector) : QByteArrayView();
    }
    qint64 sectorsInFile() const { return file.size() / sector; }
    // The allocation table's entry for sector n; false past the table, as the library has it.
    bool next(quint32 n, quint32 &out) const
    {
        const quint64 perSector = quint64(sector / 4), which = n / perSector;
        if (which >= tableSectors.size())
            return false;
        out = le32(sectorAt(tableSectors[which]), qsizetype(n % perSector) * 4);
        return true;
    }
};

// The allocation table's sectors: every slot of the header that is not free, then those the
// further list sectors name (all but the last entry of each, which is the next list sector)
// until an end mark or the number of list sectors the header gives. False when the library
// would fail on them (a sector outside the file, a list shorter than its count).
bool readTableSectors(LibraryFile &f)
{
    const QByteArray &file = f.file;
    for (int i = 0; i < 109; ++i) {
        const quint32 n = le32(file, 76 + 4 * i);
        if (n == FreeSector)
            continue;
        if (f.sectorAt(n).isEmpty())
            return false;
        f.tableSectors.push_back(n);
    }
    const quint32 listSectors = le32(file, 72);
    if (listSectors == 0)
        return true;
    const int perSector = int(f.sector / 4);
    quint32 n = le32(file, 68), blocks = 0;
    for (bool end = false; !end && blocks != listSectors;) {
        // The library goes round a looping list as many times as the header's count says.
        if (blocks >= f.sectorsInFile())
            loopingChain();
        const QByteArrayView list = f.sectorAt(n);
        if (list.isEmpty())
            return false;
        ++blocks;
        for (int i = 0; i < perSector; ++i) {
            const quint32 entry = le32(list, 4 * i);
            if (entry == EndOfChain) {
                end = true;
                break;
            }
            if (i == perSector - 1) {
                n = entry;
            } else if (entry != FreeSector) {
                if (f.sectorAt(entry).isEmpty())
                    return false;
                f.tableSectors.push_back(entry);
            }
        }
    }
    return blocks == listSectors;
}

// The workbook stream the library parses, and whether it reads it as a mini stream. Nothing
// when the library would give up before its first record. The library looks for the stream
// only among the entries of the directory's first sector, by the name before its first zero
// character, ignores the mini-sector size and reads a stream no longer than the cut-off (when
// the file has a mini allocation table) from the start of the root's mini stream, not from the
// stream's own mini sectors.
std::optional<std::pair<QByteArray, bool>> libraryWorkbookStream(LibraryFile &f)
{
    const QByteArray &file = f.file;
    if (!readTableSectors(f))
        return std::nullopt;
    const QByteArrayView dir = f.sectorAt(le32(file, 48));
    quint32 rootStart = 0, rootSize = 0, start = FreeSector, size = 0;
    for (qsizetype at = 0; at + 128 <= dir.size() && start == FreeSector; at += 128) {
        const quint16 nameBytes = le16(dir, at + 64);
        if (nameBytes % 2)
            return std::nullopt; // not UTF-16: the library gives up
        QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(dir.constData() + at), nameBytes / 2);
        if (const qsizetype zero = name.indexOf(QChar(0)); zero >= 0)
            name.truncate(zero);
        if (name == QLatin1String("Root Entry")) {
            rootStart = le32(dir, at + 116);
            rootSize = le32(dir, at + 120);
        }
        if (name == QLatin1String("Workbook") || name == QLatin1String("Book")) {
            start = le32(dir, at + 116);
            size = le32(dir, at + 120);
        }
    }
    if (start == FreeSector)
        return std::nullopt;

    const quint32 cutOff = le32(file, 64) > 0 ? le32(file, 56) : 0;
    if (size <= cutOff) {
        // The whole mini stream is read first; its chain must end where its size does. A chain
        // of distinct sectors holds at most the file.
        if (rootSize == 0 || rootSize > file.size())
            return std::nullopt;
        QByteArray mini;
        for (quint32 n = rootStart;;) {
            const QByteArrayView s = f.sectorAt(n);
            if (s.isEmpty() || !f.next(n, n))
                return std::nullopt;
            mini += s.first(std::min<qint64>(s.size(), rootSize - mini.size()));
            if (n == EndOfChain)
                break;
            if (mini.size() >= rootSize)
                return std::nullopt;
        }
        if (mini.size() != rootSize)
            return std::nullopt;
        // The library reads as many bytes as the stream's directory entry gives from its copy of
        // the mini stream, whatever that holds.
        if (size > rootSize)
            badBook(QStringLiteral("поток книги длиннее мини-потока файла .xls"));
        return std::make_pair(mini.left(size), true);
    }
    // The main stream, sector by sector, as far as the library gets.
    QByteArray stream;
    qint64 sectors = 0;
    for (quint32 n = start; stream.size() < size && n != EndOfChain;) {
        if (++sectors > f.sectorsInFile())
            loopingChain();
        const QByteArrayView s = f.sectorAt(n);
        if (s.isEmpty())
            break;
        stream += s;
        if (!f.next(n, n))
            break;
    }
    return std::make_pair(stream.left(size), false);
}

// Where the characters of a string begin whose flags are at `at`: past the flags and the lengths
// of the formatting runs and of the extension, when the flags give them. `extra` receives the
// bytes of runs and extension that follow the characters.
qint64 stringHeader(QByteArrayView r, qint64 at, quint8 &flags, quint32 &extra)
{
    flags = at < r.size() ? quint8(r[at]) : 0;
    qint64 p = at + 1;
    quint32 runs = 0, ext = 0;
    if (flags & 0x08) {
        runs = le16(r, p);
        p += 2;
    }
    if (flags & 0x04) {
        ext = le32(r, p);
        p += 4;
    }
    extra = ext + runs * 4; // as the library adds them, in 32 bits
    return p;
}

// A FORMAT (BIFF8) or LABEL record whose text runs past the record.
void checkRecordText(quint16 type, QByteArrayView r, bool biff8)
{
    if (type == 0x041E && biff8) {
        quint8 flags;
        quint32 extra;
        const qint64 text = stringHeader(r, 4, flags, extra);
        if (text + qint64(le16(r, 2)) * (flags & 1 ? 2 : 1) > r.size())
            badBook(QStringLiteral("неверная длина строки формата в файле .xls"));
    } else if (type == 0x0204) {
        qint64 end = 8 + qint64(le16(r, 6));
        if (biff8) {
            quint8 flags;
            quint32 extra;
            end = stringHeader(r, 8, flags, extra) + qint64(le16(r, 6)) * (flags & 1 ? 2 : 1);
        }
        if (end > r.size())
            badBook(QStringLiteral("неверная длина строки ячейки в файле .xls"));
    }
}

// The library's reading of the shared string table: the SST record, then each CONTINUE
// after it (and any later SST record, which it takes for a continuation). A string whose
// characters do not fit in their record is begun there and finished from the start of the next
// one, whatever that one holds; the bytes of formatting runs and extension after a string are
// skipped by the lengths the string gives.
class LibraryStringTable
{
public:
    // False when the library gives the book up here.
    bool read(QByteArrayView r)
    {
        const qint64 n = r.size();
        qint64 p = 0;
        if (!FStarted) {
            need(8, n);
            FCount = le32(r, 4);
            if (FCount > 1024 * 1024)
                return false;
            FStarted = true;
            p = 8;
        } else if (FPendingChars > 0) {
            // The rest of a string begun in the record before.
            const quint32 rest = FPendingChars - FPendingDone;
            p = 1 + qint64(rest) * (n > 0 && (quint8(r[0]) & 1) ? 2 : 1);
            if (p > n && FPendingChars <= MaxCellTextChars)
                throw Exception(QStringLiteral("Книга .xls содержит строку из %1 знаков, которую не прочитать: "
                                               "сохраните книгу в формате .xlsx")
                                    .arg(FPendingChars));
            need(p, n);
            p += FSkip;
            FSkip = p >= n ? quint32(p - n) : 0; // where the library keeps it, to no effect
            FPendingChars = FPendingDone = 0;
            FNextSkip = 0;
            ++FIndex;
        }
        for (quint32 i = FIndex; i < FCount; ++i) {
            if (quint32(p) >= quint32(n)) // the library compares the offset in 32 bits
                return true;
            p += FNextSkip;
            need(p + 3, n);
            const quint32 chars = le16(r, p);
            quint8 flags;
            const qint64 text = stringHeader(r, p + 2, flags, FSkip);
            need(text, n);
            FNextSkip = 0;
            FPendingDone = 0;
            FPendingChars = chars;
            const qint64 bytes = qint64(chars) * (flags & 1 ? 2 : 1);
            if (bytes > n - text) {
                FPendingDone = quint32(flags & 1 ? (n - text) / 2 : n - text);
                return true;
            }
            p = text + bytes + FSkip;
            FNextSkip = p >= n ? quint32(p - n) : 0;
            FPendingChars = FPendingDone = 0;
            FSkip = 0;
            FIndex = i + 1;
        }
        return true;
    }

private:
    static void need(qint64 end, qint64 size)
    {
        if (end > size)
            badBook(QStringLiteral("неверная длина строки в таблице строк файла .xls"));
    }

    bool FStarted = false;
    quint32 FCount = 0, FIndex = 0;
    quint32 FPendingChars = 0, FPendingDone = 0; // a string begun in an earlier record
    quint32 FSkip = 0, FNextSkip = 0;
};

// Goes through the records of the stream in the library's order, with its stops: it wants a
// BOF record (of BIFF5 or BIFF8) first and after every EOF, a record longer than it takes ends
// the reading, and so does one of type 0 and length 0 in the main stream.
void checkLibraryRecords(const QByteArray &w, bool mini)
{
    LibraryStringTable strings;
    int bof = -1; // -1: the first BOF expected, 0: a BOF expected after an EOF, 1: inside
    bool biff8 = false, dimensions = false;
    quint16 previous = 0;
    for (qsizetype at = 0; at + 4 <= w.size();) {
        const quint16 type = le16(w, at), len = le16(w, at + 2);
        if (!mini && type == 0 && len == 0)
            return;
        if (len > (mini ? LibraryLongestMiniRecord : LibraryLongestRecord) || at + 4 + len > w.size())
            return;
        const QByteArrayView r = QByteArrayView(w).sliced(at + 4, len);
        at += 4 + len;
        if (type == 0x003C) { // CONTINUE
            if (previous == 0x00FC && !strings.read(r))
                return;
            continue;
        }
        previous = type;
        if (bof != 1) {
            if (type != 0x0809 || (bof == -1 && le16(r, 0) != 0x0500 && le16(r, 0) != 0x0600))
                return;
            if (bof == -1)
                biff8 = le16(r, 0) == 0x0600;
            bof = 1;
            dimensions = false;
        } else if (type == 0x000A) {
            bof = 0;
        } else if (type == 0x00FC) {
            if (!strings.read(r))
                return;
        } else if (type == 0x0200) {
            // DIMENSIONS: the library takes the rows and columns from the record whatever its
            // length, then allocates and fills a cell array of that size (up to 256 MB) for the
            // sheet at every such record, dropping the one before without freeing it.
            if (r.size() < (biff8 ? 12 : 8))
                badBook(QStringLiteral("неверная длина записи размеров листа в файле .xls"));
            if (dimensions)
                badBook(QStringLiteral("размеры листа заданы дважды в файле .xls"));
            dimensions = true;
        } else {
            checkRecordText(type, r, biff8);
        }
    }
}

// What the library would read past its own buffers is refused before a file reaches it, with a
// message that says what is wrong; any other fault of the library ends only its helper process.
void checkXlsForLibrary(const QString &fileName)
{
    checkXlsDirectory(fileName);
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(": ") + in.errorString());
    const uchar *mapped = in.size() > 0 ? in.map(0, in.size()) : nullptr;
    LibraryFile f;
    f.file = mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), in.size()) : in.readAll();
    f.sector = qsizetype(1) << le16(f.file, 30); // 512 or 4096, as checkXlsDirectory found
    if (const auto stream = libraryWorkbookStream(f))
        checkLibraryRecords(stream->first, stream->second);
}

} // namespace

SheetData SpreadsheetFile::readXlsSheet(int index, const FormatSettings &fs) const
{
    SheetData sheet;
    sheet.Name = FSheetNames[index];
    auto put = [&sheet](int row, int col, SheetCell cell) { sheet.Cells.push_back({row, col, std::move(cell)}); };

    checkXlsForLibrary(FFileName);
    const QByteArray wire = sheetread::runXlsHelper(
        {QStringLiteral("sheet"), QString::number(index), QString::number(MaxSheetRows), FFileName}, FFileName);
    const std::optional<sheetread::XlsSheetAnswer> answer = sheetread::decodeXlsSheet(wire);
    if (!answer)
        throw Exception(QStringLiteral("Не удалось прочитать книгу ") + FFileName);
    if (!answer->Readable)
        throw Exception(QStringLiteral("Не удалось прочитать страницу ") + sheet.Name);
    // A damaged header can claim billions of rows (of no columns); the helper gives no cells then.
    if (answer->Rows > unsigned(MaxSheetRows))
        pastSheetLimits(QStringLiteral("строка %1").arg(answer->Rows));
    const XlsFormats formats = readXlsFormats(FFileName, fs);
    const QHash<quint32, QString> noFormats;
    const QHash<quint32, QString> &cellFormats = size_t(index) < formats.sheets.size() ? formats.sheets[index] : noFormats;
    for (const sheetread::XlsCell &v : answer->Cells) {
        const unsigned r = v.Row, c = v.Col;
        SheetCell cell{Variant::null(), QString(), QString(), QString()};
        switch (v.Type) {
        case xlswire::CellInt:
            cell.Value = Variant(double(v.Int));
            cell.Shown = generalText(v.Int, fs);
            break;
        case xlswire::CellDouble:
            cell.Value = Variant(v.Double);
            cell.Shown = generalText(v.Double, fs);
            break;
        case xlswire::CellText:
        case xlswire::CellSstText:
            cell.Value = Variant(v.Text);
            cell.Shown = cell.Value.toString();
            break;
        case xlswire::CellDate:
        case xlswire::CellDateTime:
        case xlswire::CellTime: {
            const QString &t = v.Text;
            DateTime d = 0, tm = 0;
            QString datePart = v.Type == xlswire::CellTime ? QString() : t.left(10);
            QString timePart = v.Type == xlswire::CellDate ? QString() : t.right(8);
            if (!datePart.isEmpty())
                dt::TryEncodeDate(datePart.left(4).toInt(), datePart.mid(5, 2).toInt(), datePart.mid(8, 2).toInt(), d);
            if (!timePart.isEmpty())
                dt::TryEncodeTime(timePart.left(2).toInt(), timePart.mid(3, 2).toInt(), timePart.mid(6, 2).toInt(), 0, tm);
            cell.Value = Variant::fromDateTime(d + tm);
            cell.Shown = v.Type == xlswire::CellDate ? FormatDateTime(QStringLiteral("dd.mm.yyyy"), d, fs)
                       : v.Type == xlswire::CellTime ? FormatDateTime(QStringLiteral("hh:nn:ss"), tm, fs)
                                                     : FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), d + tm, fs);
            break;
        }
        default:
            continue;
        }
        // Numbers and dates as their cell's own number format shows them.
        const QString format = v.Type == xlswire::CellText || v.Type == xlswire::CellSstText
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

QStringList sheetread::xlsSheetNames(const QString &fileName)
{
    checkXlsForLibrary(fileName);
    const std::optional<QStringList> names = decodeXlsNames(runXlsHelper({QStringLiteral("names"), fileName}, fileName));
    if (!names)
        throw Exception(QStringLiteral("Не удалось прочитать книгу ") + fileName);
    return *names;
}
