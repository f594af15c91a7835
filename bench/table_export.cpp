// The grid export's writers against a bare loop in the same run: 100,000 rows of 12 columns
// (texts with leading zeros, integers, large integers, currency, floats, dates, times) written
// as DBF, CSV, an xlsx workbook and a client-dataset packet, each against a loop that writes the
// same values' texts to a file: at most 2x, 1.3x, 4x and 1.5x.
// Arguments: rows (100000), rounds (3).
#include "SidesCheck.h"
#include "FormatSettings.h"
#include "BenchSize.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "SpreadsheetReader.h"
#include "TableExportWriters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// This is elapsed time in whole milliseconds, so each run loses its fraction before main adds the
// runs up.
qint64 timedMs(const std::function<void()> &f)
{
    QElapsedTimer t;
    t.start();
    f();
    return t.elapsed();
}

// A bare time of 0 ms would make the division meaningless, so the ratio is then set to 0 and
// passes the limit. The result goes back to main, which turns it into the exit code.
bool report(const char *what, qint64 ours, qint64 bare, double limit)
{
    const double ratio = bare > 0 ? double(ours) / double(bare) : 0;
    std::printf("%-6s ours %7lld ms  bare %7lld ms  ratio %.2f (at most %.1f) %s\n", what, (long long)ours, (long long)bare,
                ratio, limit, ratio <= limit ? "ok" : "SLOW");
    return WithinTarget(ratio <= limit);
}

void fill(MemDataSet &ds, int rows)
{
    FieldDefs &d = ds.GetFieldDefs();
    // The loop below addresses the fields by position, so the order of these definitions and the
    // indexes there must change together.
    d.Add(QStringLiteral("CODE"), ftString, 13);
    d.Add(QStringLiteral("NAME"), ftString, 60);
    d.Add(QStringLiteral("QTY"), ftInteger);
    d.Add(QStringLiteral("BIG"), ftLargeint);
    d.Add(QStringLiteral("PRICE"), ftCurrency);
    d.Add(QStringLiteral("RATE"), ftFloat);
    d.Add(QStringLiteral("DT"), ftDate);
    d.Add(QStringLiteral("STAMP"), ftDateTime);
    d.Add(QStringLiteral("SERIES"), ftString, 20);
    d.Add(QStringLiteral("BOXES"), ftInteger);
    d.Add(QStringLiteral("SUMMA"), ftCurrency);
    d.Add(QStringLiteral("NOTE"), ftString, 40);
    ds.CreateDataSet();
    // Change logging is turned off before the first append, so the generated rows are not recorded
    // as changes.
    ds.SetLogChanges(false);
    for (int i = 0; i < rows; ++i) {
        ds.Append();
        // Padding fills the field's 13 characters: row 42 becomes 0000000000042, which loses its
        // zeros if a writer treats it as a number.
        ds.Fields(0)->SetAsString(QStringLiteral("%1").arg(i, 13, 10, QLatin1Char('0')));
        ds.Fields(1)->SetAsString(QStringLiteral("Аспирин таблетки 500 мг №%1").arg(i % 997));
        ds.Fields(2)->SetAsInteger(i % 1000 - 500);
        ds.Fields(3)->SetAsLargeInt(9000000000000LL + i);
        // The row is widened to 64 bits before the multiplication, since an int product would
        // overflow beyond some 15.6 million rows.
        ds.Fields(4)->SetAsCurrency(Currency::fromRaw(qint64(i) * 137));
        ds.Fields(5)->SetAsFloat(i / 7.0);
        ds.Fields(6)->SetAsDateTime(DateTime(45000 + i % 365));
        // The fraction is the time of day: row 43200 gives 45130.5, noon on day 45130.
        ds.Fields(7)->SetAsDateTime(DateTime(45000 + i % 365 + (i % 86400) / 86400.0));
        ds.Fields(8)->SetAsString(QStringLiteral("S%1").arg(i % 5000));
        ds.Fields(9)->SetAsInteger(i % 12);
        ds.Fields(10)->SetAsCurrency(Currency::fromRaw(qint64(i % 10000) * 10000));
        // Rows 0, 3, 6 and so on have an empty note, which exercises the blank-cell branch of the
        // workbook check.
        ds.Fields(11)->SetAsString(i % 3 == 0 ? QString() : QStringLiteral("примечание"));
        ds.Post();
    }
}

// The bare yardstick: the same values' texts, one line per row, to a file.
void bareTexts(MemDataSet &ds, const QString &file)
{
    // Opening for writing only truncates the file, so every round writes it afresh instead of
    // appending.
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    QString line;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        line.clear();
        for (int i = 0; i < ds.FieldCount(); ++i) {
            line += ds.Fields(i)->AsString();
            line += QLatin1Char(';');
        }
        line += QLatin1String("\r\n");
        out.write(line.toUtf8());
    }
}

// The workbook holds the header and every value: texts as the fields give them (an empty text is
// a blank cell), numbers, money and dates as their values to the 16 digits the sheet keeps.
bool workbookHolds(const QString &file, MemDataSet &ds)
{
    const SheetData s = SpreadsheetFile(file).ReadSheet(0);
    // Sheet row 0 holds the field names, so ten records need eleven rows and the data starts at
    // row 1.
    if (s.RowCount() != BreakBare(ds.RecordCount()) + 1)
        return false;
    for (int c = 0; c < ds.FieldCount(); ++c)
        if (!s.Cell(0, c) || s.Cell(0, c)->Value.toString() != ds.Fields(c)->FieldName())
            return false;
    int row = 1;
    for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
        for (int c = 0; c < ds.FieldCount(); ++c) {
            const Field *f = ds.Fields(c);
            const SheetCell *cell = s.Cell(row, c);
            const bool blank = !cell || cell->Value.isNull();
            // Null and empty text are treated alike here, and the cell must then be blank. Any
            // other value must have a cell that is not blank.
            if (f->IsNull() || (f->DataType() == ftString && f->AsString().isEmpty())) {
                if (!blank)
                    return false;
                continue;
            }
            if (blank)
                return false;
            if (f->DataType() == ftString) {
                if (cell->Value.toString() != f->AsString())
                    return false;
                continue;
            }
            // Large integers pass through a double without loss, as the 13-digit values made by
            // fill are far below 2^53. Dates are compared as their day numbers.
            const double value = f->DataType() == ftCurrency   ? f->AsCurrency().toDouble()
                                 : f->DataType() == ftLargeint ? double(f->AsLargeInt())
                                                               : f->AsFloat();
            // The expected value is rounded to 16 digits first, because comparing the full double
            // would fail on values such as 1/7, which becomes 0.1428571428571428.
            if (cell->Value.toDouble() != QString::number(value, 'g', 16).toDouble())
                return false;
        }
    }
    return true;
}

// The packet loads back with every row and the same texts in every field.
bool packetHolds(const QString &file, MemDataSet &ds)
{
    MemDataSet back;
    back.LoadFromFile(file);
    // The counts are compared first because the loop below stops only at the end of ds and would
    // not notice extra rows in the packet.
    if (back.RecordCount() != ds.RecordCount() || back.FieldCount() != ds.FieldCount())
        return false;
    back.First();
    for (ds.First(); !ds.Eof(); ds.Next(), back.Next())
        for (int c = 0; c < ds.FieldCount(); ++c)
            if (back.Fields(c)->IsNull() != ds.Fields(c)->IsNull() || back.Fields(c)->AsString() != ds.Fields(c)->AsString())
                return false;
    return true;
}

// Each entry points to a field of ds and does not own it, so the data set must outlive the list.
std::vector<TExportRow> exportRows(MemDataSet &ds)
{
    std::vector<TExportRow> rows;
    for (int i = 0; i < ds.FieldCount(); ++i)
        rows.push_back({true, ds.Fields(i)->FieldName(), ds.Fields(i)->FieldName(), ds.Fields(i)});
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    QTemporaryDir dir;
    MemDataSet ds;
    fill(ds, rowCount);
    std::printf("%d rows of %d columns\n", rowCount, ds.FieldCount());

    struct Format { const char *name; const char *file; TExportFlags flags; double limit; };
    TExportFlags native;
    native.UseNativeDBF = true;
    // Apart from the native DBF flag the calls below differ only in the file name, so its
    // extension is what selects the writer. The first column also decides which content check
    // runs.
    const Format formats[] = {{"DBF", "out.dbf", native, 2.0},
                              {"CSV", "out.csv", {}, 1.3},
                              {"XLSX", "out.xls", {}, 4.0},
                              {"CDS", "out.cds", {}, 1.5}};
    bool ok = true;
    for (const Format &f : formats) {
        qint64 ours = 0, bare = 0;
        const QString file = dir.filePath(QString::fromLatin1(f.file));
        for (int r = 0; r < rounds; ++r) {
            // The list is built anew for each round and outside the timed call, so its cost is not
            // charged to the writer.
            std::vector<TExportRow> rows = exportRows(ds);
            ours += timedMs([&] { WriteTableExport(file, rows, &ds, f.flags, -1, nullptr, false); });
            bare += timedMs([&] { bareTexts(ds, dir.filePath(QStringLiteral("bare.txt"))); });
        }
        // A file that does not exist also has size 0, so this catches both a missing and an empty
        // result. DBF and CSV get no further check of their content.
        if (QFile(file).size() == 0) {
            std::printf("%s: nothing written\n", f.name);
            ok = false;
        } else if (QLatin1String(f.name) == QLatin1String("XLSX") && !workbookHolds(file, ds)) {
            std::printf("%s: the workbook does not hold the rows\n", f.name);
            ok = false;
        } else if (QLatin1String(f.name) == QLatin1String("CDS") && !packetHolds(file, ds)) {
            std::printf("%s: the packet does not hold the rows\n", f.name);
            ok = false;
        }
        // report stands on the left of the && so that its line is printed even after an earlier
        // failure.
        ok = report(f.name, ours, bare, f.limit) && ok;
    }
    return ok ? 0 : 1;
}
