// Time and peak memory of reading the outside files that once hung or blew up the readers,
// and of naming the columns of the widest sheet. Every case runs in a child process of its
// own, so that its peak resident memory is its own.
#include "DataSetLoading.h"
#include "TestDirs.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "SpreadsheetLoading.h"
#include "SpreadsheetReader.h"

#include "Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// A workbook of one sheet with the given sheet XML, written as a zip of its parts.
void writeBook(const QString &path, const QByteArray &sheetXml)
{
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_filename(a, QFile::encodeName(path).constData());
    auto add = [a](const char *name, const QByteArray &data) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        archive_entry_set_size(e, data.size());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    };
    add("xl/workbook.xml", "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>");
    add("xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    add("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + sheetXml + "</sheetData></worksheet>");
    archive_write_close(a);
    archive_write_free(a);
}

struct Case
{
    QString name;
    std::function<QString()> run; // what came of it, for the line printed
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

// Runs the case in a child; prints its time, its result and its peak resident memory.
void measure(const Case &c)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        auto t0 = std::chrono::steady_clock::now();
        const QString result = c.run();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("%-44s %8.3f s  %s\n", qPrintable(c.name), s, qPrintable(result.left(100)));
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    std::printf("%-44s %8.1f MB peak resident memory\n", "", u.ru_maxrss / 1024.0);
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
                     }});
    cases.push_back({"one cell in row 1,000,000 (into a dataset)", [sparse] { return readSheet(sparse); }});
    cases.push_back({"naming 16,384 columns, empty header", [] {
                         const QStringList names = MakeImportFieldNames(QStringList(MaxSheetCols, QString()), "F1", true);
                         return QStringLiteral("%1 имён, последнее из %2 знаков").arg(names.size()).arg(names.last().size());
                     }});
    cases.push_back({"naming 16,384 equal names", [] {
                         const QStringList names = MakeImportFieldNames(QStringList(MaxSheetCols, QStringLiteral("x")), "F1", true);
                         return QStringLiteral("%1 имён").arg(names.size());
                     }});
    cases.push_back({"stray cell in column 16,384 (into a dataset)", [wide] { return readSheet(wide); }});

    std::printf("%-44s %10s\n", "case", "time");
    for (const Case &c : cases)
        measure(c);
    return 0;
}
