// The summary price list's helpers against their bare statements, in one run:
// - the rejected-series scan over 100,000 shown rows (half with a series) on the register of the
//   rejected-series benches, against the bare procedure calls over the same rows (every result
//   row read as values): target 1.3 x;
// - the search query "Поиск в мультипрайсе" over 100,000 price rows into memory, against its bare
//   statement fetched row by row: target 1.3 x;
// - the outside shortage list loader's clearing load of 50,000 rows, against the bare look-ups and
//   inserts with the same commits every 100 rows: target 1.5 x.
// The counts of each pair are compared and printed.
#include "BadSeriesBenchData.h"
#include "BenchSize.h"
#include "MultiPriceBadSeriesScan.h"
#include "BareFetch.h"
#include "BenchDatabase.h"
#include "BestOfThree.h"
#include "DefectLoaderUnit.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// Times three helpers against plain statements run on the same database, and compares the counts
// of each pair. The in-memory inputs are built once and both sides of a pair walk the same table,
// so its current row is shared and the bare loops rewind with First(). The order in main matters:
// the register is filled first because the goods id it returns is the base of the ids in the shown
// rows, the price rows must exist before the search, and one untimed shortage load precedes the
// timed ones.
const int kShownRows = BenchSize(100000, 1000), kPriceRows = BenchSize(100000, 1000), kDefectRows = BenchSize(50000, 500);

void fillShown(MemDataSet &ds, qint64 firstGoods)
{
    // The order of these definitions fixes the indexes used below and in bareScan: 1 goods, 2
    // producer, 3 series, 4 name, 5 barcode. A column added in between would shift them without an
    // error from the compiler.
    for (const char *f : {"ID", "ID_GOODS", "ID_PRODUCERS"})
        ds.GetFieldDefs().Add(QLatin1String(f), ftLargeint);
    ds.GetFieldDefs().Add(QStringLiteral("SERIA"), ftString, 100);
    ds.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 100);
    ds.GetFieldDefs().Add(QStringLiteral("BARCODE"), ftString, 100);
    ds.GetFieldDefs().Add(QStringLiteral("BADSERIES"), ftWideString, 500);
    ds.CreateDataSet();
    ds.SetLogChanges(false);
    for (int i = 0; i < kShownRows; ++i) {
        ds.Append();
        ds.Fields(0)->SetAsLargeInt(i + 1);
        // The goods ids are taken as consecutive from firstGoods, and wrap round after kGoods
        // rows. The producer and the barcode are left unset in every row.
        ds.Fields(1)->SetAsLargeInt(firstGoods + i % badseriesbench::kGoods);
        // Only even rows get a series, so 1,000 rows hold 500 to look up; the odd ones stay Null,
        // which is what bareScan tests for.
        if (i % 2 == 0)
            ds.Fields(3)->SetAsString(QStringLiteral("R") + QString::number(i % badseriesbench::kSeries));
        ds.Fields(4)->SetAsString(QStringLiteral("Препарат ") + QString::number(i % badseriesbench::kGoods));
        ds.Post();
    }
}

// Prepares the procedure call once and executes it per row with new parameters. The result counts
// the procedure's rows with a non-zero first column, not the shown rows, so one shown row can add
// more than one.
int bareScan(fb::Database *db, MemDataSet &ds)
{
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(QStringLiteral("select * from find_in_bad_series(:id_goods,:id_producer,:seria,:name,:barcode,null)"));
    q.Prepare();
    int found = 0;
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (ds.Fields(3)->IsNull())
            continue;
        q.SetParam(QStringLiteral("id_goods"), ds.Fields(1)->AsVariant());
        q.SetParam(QStringLiteral("id_producer"), ds.Fields(2)->AsVariant());
        q.SetParam(QStringLiteral("seria"), ds.Fields(3)->AsVariant());
        q.SetParam(QStringLiteral("name"), ds.Fields(4)->AsVariant());
        q.SetParam(QStringLiteral("barcode"), ds.Fields(5)->AsVariant());
        // Every result row read as values, as a fetch of the procedure gives them.
        for (q.Execute(); !q.Eof(); q.Next())
            if (q.Row().at(0).toInt64() != 0)
                ++found;
        q.Close();
    }
    return found;
}

// Empties the current user's list, then for each source row finds the goods by name, or creates
// them, and inserts a list row. Returns the number of source rows read.
int bareDefectLoad(fb::Database *db, MemDataSet &src)
{
    fb::Transaction tr(nullptr, db);
    tr.StartTransaction();
    fb::Statement del(nullptr, &tr), byName(nullptr, &tr), insGoods(nullptr, &tr), ins(nullptr, &tr);
    del.SetSQL(QStringLiteral("delete from ext_defectura where id_db_users = :u"));
    del.SetParam(QStringLiteral("u"), CurrentUserID());
    del.Execute();
    // The delete is committed by itself, so a failure later in the load does not bring the old
    // rows back.
    tr.Commit();
    tr.StartTransaction();
    byName.SetSQL(QStringLiteral("select id from goods where name = :name"));
    insGoods.SetSQL(QStringLiteral("insert into goods(code,id_producers,name) values(null,null,:name) returning id"));
    ins.SetSQL(QStringLiteral("insert into ext_defectura(id_goods,avg_price,demand,balance,min_balance,sales_rate) "
                              "values (:id_goods,:avg_price,:demand,0,0,0) returning id"));
    int n = 0;
    for (src.First(); !src.Eof(); src.Next()) {
        ++n;
        // The counter is raised before this test, so the commit comes before row 100 is written:
        // the first transaction holds 99 rows, the next ones 100. With 500 rows, the last commit
        // here leaves row 500 to the commit after the loop.
        if (n % 100 == 0) {
            tr.Commit();
            tr.StartTransaction();
        }
        byName.SetParam(QStringLiteral("name"), src.Fields(0)->AsString());
        byName.Execute();
        qint64 id = 0;
        // The first match wins when several goods share the name. Both branches close the cursor
        // before the statement is executed again for the next row.
        if (!byName.Eof()) {
            id = byName.Value(0).toInt64();
            byName.Close();
        } else {
            byName.Close();
            insGoods.SetParam(QStringLiteral("name"), src.Fields(0)->AsString());
            insGoods.Execute();
            id = insGoods.Value(0).toInt64();
            insGoods.Close();
        }
        ins.SetParam(QStringLiteral("id_goods"), id);
        ins.SetParam(QStringLiteral("avg_price"), src.Fields(2)->AsString().toDouble());
        ins.SetParam(QStringLiteral("demand"), src.Fields(1)->AsString().toDouble());
        ins.Execute();
        ins.Close();
    }
    tr.Commit();
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(true);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    QElapsedTimer t;
    t.start();
    const qint64 firstGoods = badseriesbench::FillRegister(db);
    // One block runs the whole loop on the server, without a round trip per row. Every twentieth
    // name starts with 'Анальгин', so 100,000 rows hold 5,000 whose name contains the text
    // searched for below, though in another letter case.
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; declare h bigint; declare o bigint; begin "
                                   "insert into orgs (name) values ('Поставщик') returning id into :o; "
                                   "insert into prices_headers (id_orgs, code, can_use) values (:o, 'A', 1) returning id into :h; "
                                   "while (i < %1) do begin insert into prices_rows (id_prices_headers, name_original, price) "
                                   "values (:h, iif(mod(:i, 20) = 0, 'Анальгин ', 'Препарат ') || :i, 10); i = i + 1; end end")
                        .arg(kPriceRows),
                    {}, db);
    std::printf("register of %d series, %d price rows filled in %.1f s\n", badseriesbench::kSeries, kPriceRows,
                t.elapsed() / 1000.0);

    MemDataSet shown;
    fillShown(shown, firstGoods);
    TMultiPriceBadSeriesScan scan(db);
    SameSides("rejected-series scan (100,000 rows)", BestOfThree("rejected-series scan (100,000 rows)", 1.3, [&] { return scan.Scan(shown); }, [&] { return bareScan(db, shown); }));
    // "scan" as the argument: the scan alone (for a profile of it).
    if (argc > 1 && qstrcmp(argv[1], "scan") == 0)
        return 0;

    const QString sql = MultiPriceSearchSQL(true);
    const QString text = QStringLiteral("АНАЛЬГ");
    // Both sides run the same statement text and differ only in how the rows are fetched. The
    // helper's side fills a new table on each run, so building that table is part of its time.
    SameSides("search query (containing)", BestOfThree(
        "search query (containing)", 1.3,
        [&] {
            MemDataSet q;
            dm.ReadQuery(&q, sql, {text});
            return q.RecordCount();
        },
        [&] { return FetchBare(db, sql, {QStringLiteral("name")}, {text}).first; }));

    // bareDefectLoad reads these columns by position (name 0, demand 1, price 2) while the loader
    // is given their names, so a change here has to be made in both places.
    MemDataSet src;
    src.GetFieldDefs().Add(QStringLiteral("name"), ftString, 100);
    src.GetFieldDefs().Add(QStringLiteral("demand"), ftString, 20);
    src.GetFieldDefs().Add(QStringLiteral("price"), ftString, 20);
    src.CreateDataSet();
    for (int i = 0; i < kDefectRows; ++i) {
        src.Append();
        src.Fields(0)->SetAsString(QStringLiteral("Дефектура ") + QString::number(i));
        src.Fields(1)->SetAsString(QString::number(i % 50));
        src.Fields(2)->SetAsString(QStringLiteral("12.5"));
        src.Post();
    }
    TDefectLoader loader;
    loader.ShowWait = false;
    loader.Field_Name_GOODS = QStringLiteral("name");
    loader.Field_Demand = QStringLiteral("demand");
    loader.Field_Avg_Price = QStringLiteral("price");
    // The first load creates the goods; the timed loads then find them, as the bare one does.
    loader.LoadFromDataset(&src);
    // The loader's own count of inserted rows is compared with the rows bareDefectLoad walked.
    SameSides("outside shortage list, clearing load", BestOfThree("outside shortage list, clearing load", 1.5,
                [&] {
                    loader.LoadFromDataset(&src);
                    return loader.RecordsInserted();
                },
                [&] { return bareDefectLoad(db, src); }));
    return SidesExit();
}
