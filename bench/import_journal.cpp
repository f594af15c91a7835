// The import register journal over 100,000 entries with 1,000,000 rows: the journal's load
// (statement from the filter, own attachment, rows copied into memory with the answer texts,
// the money total) against the same statement with the same parameters fetched bare and summed,
// in the same run; target 1.3 x. Then the import window's totals over 5,000 rows against a bare
// walk adding the same five columns; target 1.3 x. The journal's rows and total and the totals
// must equal the bare side's; a difference exits 1. VEX_BENCH_SMOKE=1: 300 entries and 500
// rows (BenchSize.h).
#include "BareFetch.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FormatSettings.h"
#include "ImportDataset.h"
#include "ImportInvoiceCommands.h"
#include "ImportInvoicesJournal.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "UibHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    // Installed before the database and the data module are made, so that messages raised from
    // then on go to the recorder.
    SetUiPort(std::make_shared<TRecordingUiPort>());
    UserProgram()->SetID(1);
    BenchDatabase base;
    TDM &dm = base.Module();
    // Set again once the database and data module exist, so the timed code runs under the Russian
    // settings whatever their construction did to them.
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();

    QElapsedTimer t;
    t.start();
    // One block fills both tables on the server, without a round trip for each row. The moduli
    // vary the columns independently: entry 12 gets the tag 'ЕГАИС', a consignee, answer type 2,
    // an EDO id, the date 2025-01-13 and the sum 112.25, while entry 13 gets 'AUTO_IMPORT', no
    // consignee, type 3 and no EDO id.
    uib::UIBExecSQL(
        QStringLiteral(
            "execute block as declare i integer = 0; declare j integer; declare p bigint; declare s bigint; declare e bigint; "
            "begin "
            "insert into orgs (name, is_storage) values ('Поставщик', 0) returning id into :p; "
            "insert into orgs (name, is_storage) values ('Склад', 1) returning id into :s; "
            "while (i < %1) do begin "
            "insert into import_invoices (systag, id_orgs, name_org, id_consignee, number_doc, date_doc, summary, answer_type, "
            "edo_id, import_dt) values (iif(mod(:i, 4) = 0, 'ЕГАИС', 'AUTO_IMPORT'), :p, 'Поставщик ' || mod(:i, 50), "
            "iif(mod(:i, 3) = 0, :s, null), 'N-' || :i, dateadd(mod(:i, 365) day to date '2025-01-01'), 100.25 + mod(:i, 97), "
            "mod(:i, 5), iif(mod(:i, 6) = 0, 'EDO-' || :i, null), current_timestamp) returning id into :e; "
            "j = 0; while (j < 10) do begin "
            "insert into import_invoices_rows (id_import_invoices, name, quantity) values (:e, 'Товар ' || :j, 1); j = j + 1; end "
            "i = i + 1; end end")
            .arg(BenchSize(100000, 300)),
        {}, db);
    std::printf("base: %s entries, %s rows, filled in %.1f s\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from import_invoices"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from import_invoices_rows"), {}, db).toString()),
                seconds(t));

    // Left at its defaults and used for both sides: the bare statement and its parameters are
    // built from the same filter that Load receives, so a change to it reaches both.
    ImportInvoicesJournalFilter f;
    TImportInvoicesJournal journal(&dm);
    QStringList names;
    std::vector<Variant> values;
    // The two lists run in parallel, names[k] belonging to values[k]. The comma makes both appends
    // one statement, so both stay in the loop without braces.
    for (const auto &[n, v] : ImportInvoicesJournalParams(f))
        names << n, values.push_back(v);
    const QString sql = ImportInvoicesJournalSQL(f);

    int bareRows = 0;
    Currency bareSum;
    auto bare = [&] { std::tie(bareRows, bareSum) = FetchBare(db, sql, names, values, QStringLiteral("SUMMARY")); };
    // One untimed run of each side first, so that the cost of cold caches does not land on
    // whichever side is timed first.
    bare();
    journal.Load(f);
    // Starting values far above any real run, so the first measurement always replaces them.
    double took = 1e9, bareTook = 1e9;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        // The sides alternate within each run, so a slow spell of the machine tends to touch both
        // and not just one.
        bare();
        bareTook = std::min(bareTook, seconds(t));
        t.restart();
        journal.Load(f);
        took = std::min(took, seconds(t));
    }
    ReportBareRatio("journal of the entries", took, bareTook, 1.3);
    // Looks at the journal after its fourth Load on the same object. Rows or sums carried over
    // from earlier loads would show here as a multiple of the bare side's.
    BenchCompareTotals("journal, rows and total", journal.Table.RecordCount(), journal.Summary.toDouble(), bareRows, bareSum.toDouble());

    // The import window's totals over 5,000 rows.
    MemDataSet rows;
    CreateImportDataset(rows);
    // Paired with EnableControls after the fill; the two calls must stay balanced.
    rows.DisableControls();
    const int importRows = BenchSize(5000, 500);
    // Small whole prices and quantities keep the money exact in a double. Row 8 has price 11,
    // price without tax 10 and quantity 3, hence sums of 33 and 30. Capacity is written but Volume
    // is not, though walk reads Volume.
    for (int i = 0; i < importRows; ++i) {
        rows.Append();
        rows.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Товар %1").arg(i));
        rows.FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(10 + i % 7));
        rows.FieldByName(QStringLiteral("PRICE_WO_NDS"))->SetAsCurrency(Currency::fromDouble(9 + i % 7));
        rows.FieldByName(QStringLiteral("QUANTITY"))->SetAsFloat(1 + i % 3);
        rows.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(Currency::fromDouble((10 + i % 7) * (1 + i % 3)));
        rows.FieldByName(QStringLiteral("SUMMARY_WO_NDS"))->SetAsCurrency(Currency::fromDouble((9 + i % 7) * (1 + i % 3)));
        rows.FieldByName(QStringLiteral("Capacity"))->SetAsFloat(0.5);
        rows.Post();
    }
    rows.EnableControls();
    TImportTotals totals;
    Currency walkSum;
    double walkVolume = 0;
    // Clears its sums on entry because it is called 20 times in a row. Fields are looked up once
    // for each pass, outside the row loop, and First is needed because the previous pass ended at
    // Eof. The callers drop the returned value; only walkSum and walkVolume are compared later.
    auto walk = [&] {
        walkSum = Currency();
        walkVolume = 0;
        const Field *s = rows.FieldByName(QStringLiteral("SUMMARY"));
        const Field *w = rows.FieldByName(QStringLiteral("SUMMARY_WO_NDS"));
        const Field *p = rows.FieldByName(QStringLiteral("PRICE"));
        const Field *pw = rows.FieldByName(QStringLiteral("PRICE_WO_NDS"));
        const Field *q = rows.FieldByName(QStringLiteral("QUANTITY"));
        const Field *v = rows.FieldByName(QStringLiteral("Volume"));
        double other = 0;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            walkSum += s->AsCurrency();
            other += w->AsFloat() + p->AsFloat() * q->AsFloat() + pw->AsFloat() * q->AsFloat();
            walkVolume += v->AsFloat();
        }
        return other;
    };
    double sumTook = 1e9, walkTook = 1e9;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        // Twenty passes make a short walk long enough to time. Both sides repeat equally, so the
        // ratio is unaffected, but the times reported are for twenty passes.
        for (int k = 0; k < 20; ++k)
            walk();
        walkTook = std::min(walkTook, seconds(t));
        t.restart();
        // Overwritten on every pass, so the comparisons below use the last result.
        for (int k = 0; k < 20; ++k)
            totals = ImportTotals(rows);
        sumTook = std::min(sumTook, seconds(t));
    }
    std::printf("totals: volume %.1f (walk %.1f)\n", totals.Volume, walkVolume);
    ReportBareRatio("totals of the rows (x20)", sumTook, walkTook, 1.3);
    // The row counts compared are the number meant to be appended and the number the dataset
    // holds, which catches a row lost in the fill.
    BenchCompareTotals("totals, sum", importRows, totals.Summary.toDouble(), rows.RecordCount(), walkSum.toDouble());
    BenchCompareTotals("totals, volume", importRows, totals.Volume, rows.RecordCount(), walkVolume);
    return BenchReportExit();
}
