// Time and peak memory of reading the outside files that once hung or blew up the readers,
// of naming the columns of the widest sheet, of exchange packets of 16,384 and 65,536 text
// columns and of a workbook whose sheet unpacks to 1.2 GB. Every case runs in a child process
// of its own, so that its peak resident memory is its own.
#include "Codepage.h"
#include "DataSetLoading.h"
#include "TestDirs.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "PeloriaPackage.h"
#include "SpreadsheetLoading.h"
#include "StringList.h"
#include "SpreadsheetReader.h"

#include "Exceptions.h"
#include "BenchSize.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString CaseDir = vex::test::SourceDir(u"/tests/");

// An entry of a zip written in pieces of at most 1 MB that piece() gives in turn (an empty
// piece ends it), so that nothing of the size of an entry is ever held.
struct ZipEntry
{
    const char *name;
    qint64 size;
    std::function<QByteArray(int)> piece;
};

ZipEntry wholeEntry(const char *name, const QByteArray &bytes)
{
    return {name, bytes.size(), [bytes](int k) { return k ? QByteArray() : bytes; }};
}

void writeZip(const QString &path, const std::vector<ZipEntry> &entries)
{
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    for (const ZipEntry &z : entries) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, z.name);
        archive_entry_set_size(e, z.size);
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        for (int k = 0;; ++k) {
            const QByteArray piece = z.piece(k);
            if (piece.isEmpty())
                break;
            archive_write_data(a, piece.constData(), size_t(piece.size()));
        }
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// A workbook of one sheet with the given sheet XML, written as a zip of its parts.
void writeBook(const QString &path, const QByteArray &sheetXml)
{
    writeZip(path, {wholeEntry("xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"),
                    wholeEntry("xl/_rels/workbook.xml.rels",
                               "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"),
                    wholeEntry("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + sheetXml + "</sheetData></worksheet>")});
}

// An exchange packet whose tab-separated rows table has the given number of distinct column
// names and one row (packet_wide_header_gen.py).
void writeWidePacket(const QString &path, int columns)
{
    QStringList names, values;
    for (int i = 0; i < columns; ++i) {
        names << QStringLiteral("К%1").arg(i);
        values << QStringLiteral("1");
    }
    writeZip(path, {wholeEntry("header.txt", Codepage::fromUnicode(QStringLiteral("Номер=1\r\n"), Codepage::Cp1251)),
                    wholeEntry("naklad.txt", Codepage::fromUnicode(names.join('\t') + "\r\n" + values.join('\t') + "\r\n",
                                                                   Codepage::Cp1251))});
}

// The workbook of xlsx_zip_bomb_gen.py: a header row and BombMegabytes MB of blanks in its one
// sheet, packed to about a thousandth (1,200 MB; 120 MB at the tiny volume, packed as tightly, so
// the reader refuses it for the same ratio).
const int BombMegabytes = BenchSize(1200, 120);

void writeZipBomb(const QString &path)
{
    const QByteArray head = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c></row>";
    const QByteArray tail = "</sheetData></worksheet>";
    const QByteArray blanks(1 << 20, ' ');
    writeZip(path,
             {wholeEntry("[Content_Types].xml", "<Types/>"),
              wholeEntry("xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"),
              wholeEntry("xl/_rels/workbook.xml.rels",
                         "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"),
              {"xl/worksheets/sheet1.xml", head.size() + qint64(BombMegabytes) * blanks.size() + tail.size(),
               [=](int k) { return k == 0 ? head : k <= BombMegabytes ? blanks : k == BombMegabytes + 1 ? tail : QByteArray(); }}});
}

struct Case
{
    QString name;
    std::function<QString()> run; // what came of it, for the line printed
    QString expected{};           // what must come of it, where it is known beforehand
};

QString readSheet(const QString &file)
{
    MemDataSet ds;
    try {
        ReadXLS(&ds, file, false, true, 0, false, QString(), QString(), false);
    } catch (const Exception &e) {
        return QStringLiteral("ошибка: ") + e.message();
    }
    return QStringLiteral("%1 полей, %2 строк").arg(ds.FieldCount()).arg(ds.Active() ? ds.RecordCount() : 0);
}

QString readText(const QString &file)
{
    MemDataSet ds;
    try {
        ReadTXT(&ds, file, QStringLiteral(";"));
    } catch (const Exception &e) {
        return QStringLiteral("ошибка: ") + e.message();
    }
    return QStringLiteral("%1 полей, %2 строк").arg(ds.FieldCount()).arg(ds.RecordCount());
}

QString readExchangePacket(const QString &file)
{
    MemDataSet rows;
    rows.GetFieldDefs().Add(QStringLiteral("name"), ftString, 100);
    rows.GetFieldDefs().Add(QStringLiteral("kol"), ftFloat);
    rows.CreateDataSet();
    StringList header;
    try {
        ReadPeloriaPackage(&rows, &header, file);
    } catch (const Exception &e) {
        return QStringLiteral("ошибка: ") + e.message();
    }
    return QStringLiteral("%1 строк").arg(rows.RecordCount());
}

QString readPacket(const QString &file)
{
    MemDataSet ds;
    try {
        ds.LoadFromFile(file);
    } catch (const Exception &e) {
        return QStringLiteral("ошибка: ") + e.message();
    }
    return QStringLiteral("%1 строк").arg(ds.RecordCount());
}

// Runs the case in a child; prints its time, its result and its peak resident memory. False when
// the child did not end normally (a crash, an exception) or gave another result than expected.
bool measure(const Case &c)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        auto t0 = std::chrono::steady_clock::now();
        const QString result = c.run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-44s %8.3f s  %s\n", qPrintable(c.name), s, qPrintable(result.left(100)));
        const bool same = SameSides(qPrintable(c.name), c.expected.isEmpty() ? result : c.expected, result);
        std::fflush(stdout);
        std::_Exit(same ? 0 : 1);
    }
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    std::printf("%-44s %8.1f MB peak resident memory\n", "", u.ru_maxrss / 1024.0);
    return SidesAgree(qPrintable(c.name), WIFEXITED(status) && WEXITSTATUS(status) == 0,
                      QStringLiteral("the reading child ended with status %1").arg(status));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    QTemporaryDir tmp;

    // Sheets the fuzz cases stand for, at the format's limits.
    const QString sparse = tmp.filePath("one_cell_row_1000000.xlsx");
    writeBook(sparse, "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>h</t></is></c></row>"
                      "<row r=\"1000000\"><c r=\"A1000000\"><v>1</v></c></row>");
    const QString wide = tmp.filePath("stray_cell_col16384.xlsx");
    writeBook(wide, "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"XFD2\"><v>2</v></c></row>");

    std::vector<Case> cases;
    const QStringList sheetDirs = {"grids/data/fuzz/xlsx", "grids/data/fuzz/xls"};
    for (const QString &d : sheetDirs)
        for (const QString &f : QDir(CaseDir + d).entryList(QDir::Files, QDir::Name))
            cases.push_back({f, [p = CaseDir + d + "/" + f] { return readSheet(p); }});
    for (const QString &f : QDir(CaseDir + "grids/data/fuzz/csv").entryList(QDir::Files, QDir::Name))
        cases.push_back({f, [p = CaseDir + "grids/data/fuzz/csv/" + f] { return readText(p); }});
    for (const QString &f : QDir(CaseDir + "data/data/fuzz/packet").entryList(QDir::Files, QDir::Name))
        cases.push_back({f, [p = CaseDir + "data/data/fuzz/packet/" + f] { return readPacket(p); }});
    cases.push_back({"one cell in row 1,000,000 (sheet only)", [sparse] {
                         SpreadsheetFile book(sparse);
                         const SheetData sheet = book.ReadSheet(0);
                         return QStringLiteral("%1 ячеек, %2 строк").arg(sheet.Cells.size()).arg(sheet.RowCount());
                     },
                     QStringLiteral("2 ячеек, 1000000 строк")});
    cases.push_back({"one cell in row 1,000,000 (into a dataset)", [sparse] { return readSheet(sparse); }});
    cases.push_back({"naming 16,384 columns, empty header", [] {
                         const QStringList names = MakeImportFieldNames(QStringList(MaxSheetCols, QString()), "F1", true);
                         return QStringLiteral("%1 имён, %2 разных, последнее из %3 знаков")
                             .arg(names.size())
                             .arg(QSet<QString>(names.begin(), names.end()).size())
                             .arg(names.last().size());
                     },
                     QStringLiteral("%1 имён, %1 разных, последнее из 190 знаков").arg(MaxSheetCols)});
    cases.push_back({"naming 16,384 equal names", [] {
                         const QStringList names = MakeImportFieldNames(QStringList(MaxSheetCols, QStringLiteral("x")), "F1", true);
                         return QStringLiteral("%1 имён").arg(names.size());
                     },
                     QStringLiteral("%1 имён").arg(MaxSheetCols)});
    cases.push_back({"stray cell in column 16,384 (into a dataset)", [wide] { return readSheet(wide); }});
    for (const int columns : {16384, 65536}) {
        const QString packet = tmp.filePath(QStringLiteral("wide%1.zip").arg(columns));
        writeWidePacket(packet, columns);
        cases.push_back({QStringLiteral("exchange packet of %1 text columns").arg(columns), [packet] { return readExchangePacket(packet); }});
    }
    const QString bomb = tmp.filePath("bomb.xlsx");
    writeZipBomb(bomb);
    cases.push_back({QStringLiteral("zip bomb: %1 KB book, %2 MB sheet").arg(QFileInfo(bomb).size() / 1024).arg(BombMegabytes),
                     [bomb] { return readSheet(bomb); }});

    std::printf("%-44s %10s\n", "case", "time");
    // An argument runs only the cases whose name holds it.
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    for (const Case &c : cases)
        if (c.name.contains(only))
            measure(c);
    return SidesExit();
}
