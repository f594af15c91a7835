// Inventory sheets of a storage with 100,000 lots (1,000 incoming invoices of 100 lots, a
// tenth partly sold, 5 % sold out), through the sheet model against the bare SQL in the same
// run. The bare side of a creation is the least work that leaves the same sheet stored: in one
// write transaction the header insert and one insert ... select of the lots with their
// balances (the register's, or get_balances(lot, date) at a date) in lot order, committed; the
// rows' triggers fire on both sides alike. The selects alone, without the writes, are timed
// beside for a look at what the writing costs. Loading a sheet into its two tables is timed
// against the bare select of its rows. Processor time, best of three each, with the row counts
// beside. Target: within 2 x each. Outside the timing it checks what was stored and loaded:
// every created sheet's rows, the model's and the bare side's, against the lots the bare
// selects give, and the loaded rows table against the sheet's statement that counts each
// row's marks itself; it exits 1 on a difference.
#include "SidesCheck.h"
#include "../tests/stock/StockSeed.h"
#include "BenchSize.h"
#include "BestOfThree.h"
#include "CpuClock.h"
#include "DataSetDigest.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "InventorySheet.h"
#include "RecordingUiPort.h"
#include "BenchSchema.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int kInvoices = BenchSize(1000, 20), kRows = BenchSize(100, 20), kGoods = BenchSize(2000, 100);

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Runs a select to its end and gives the number of rows.
int fetchAll(fb::Database *db, const QString &sql, const std::vector<Variant> &params)
{
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(sql);
    for (int i = 0; i < int(params.size()); ++i)
        q.SetParam(i, params[size_t(i)]);
    q.Execute();
    int n = 0;
    while (!q.Eof()) {
        std::vector<Variant> row = q.Row();
        ++n;
        q.Next();
    }
    q.Close(fb::EndAction::StayIn);
    return n;
}

// A digest of every value of a select's rows in order, and their number.
struct RowsDigest
{
    quint64 hash = 1469598103934665603ull;
    int rows = 0;
    bool operator==(const RowsDigest &o) const { return hash == o.hash && rows == o.rows; }
};
RowsDigest digestOf(fb::Database *db, const QString &sql, const std::vector<Variant> &params)
{
    RowsDigest d;
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(sql);
    for (int i = 0; i < int(params.size()); ++i)
        q.SetParam(i, params[size_t(i)]);
    q.Execute();
    while (!q.Eof()) {
        for (const Variant &v : q.Row()) {
            const QString text = v.isNull() ? QStringLiteral("<null>") : v.toString();
            for (QChar c : text)
                d.hash = (d.hash ^ c.unicode()) * 1099511628211ull;
            d.hash = (d.hash ^ 0x1f) * 1099511628211ull;
        }
        ++d.rows;
        q.Next();
    }
    q.Close(fb::EndAction::StayIn);
    return d;
}

bool failed = false;
void check(const char *what, const RowsDigest &got, RowsDigest want)
{
    want.rows = BreakBare(want.rows);
    std::printf("check %-34s %016llx rows %d: %s\n", what, static_cast<unsigned long long>(got.hash), got.rows,
                got == want ? "as expected" : "DIFFERENT");
    failed = failed || !(got == want);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    QTemporaryDir dir;
    // VEX_BENCH_KEEP keeps the database for a look at the plans afterwards.
    dir.setAutoRemove(!qEnvironmentVariableIsSet("VEX_BENCH_KEEP"));
    const QString path = dir.filePath(QStringLiteral("bench.fdb"));
    CreateBenchDatabase(path);
    UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
    UserProgram()->SetDatabaseName(path);
    TDM dm;
    dm.Connect(false);
    fb::Database *db = dm.GetDB();
    const qint64 storage =
        uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('Аптека', 1) returning id"), {}, db).toInt64();
    QElapsedTimer t;
    t.start();
    MakePharmacyStock(db, storage, kInvoices, kRows, kGoods);
    std::printf("%d lots made in %.1f s\n", kInvoices * kRows, seconds(t));

    TInventorySheet sheet(&dm);
    const DateTime at = dt::EncodeDate(2024, 2, 15);
    const QString bareCurrent = QStringLiteral(
        "select r.id, r.id_cards, r.id_goods, g.code, g.name, g.units, g.box_type, c.seria, c.shelf_life, c.barcode, r.place_cap,\n"
        "  r.price_out, r.nds_out, r.price, r.nds, h.date_doc, h.number_doc, c.id_producers, p.name, p.id_countries, cn.name,\n"
        "  r.quantity, r.quantity_dnmr, b.balance, b.balance_dnmr\n"
        "from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id\n"
        "  join in_invoices_rows_reg b on b.id_in_invoices_rows = r.id\n"
        "  left join goods g on g.id = r.id_goods left join cards c on c.id = r.id_cards\n"
        "  left join producers p on p.id = c.id_producers left join countries cn on cn.id = p.id_countries\n"
        "where h.id_storage = :s and b.balance <> 0");
    // The lots' columns a sheet copies, with their balances at the date.
    const QString bareAtDate = QStringLiteral(
        "select r.id, r.id_cards, r.id_goods, g.code, g.name, g.units, g.box_type, c.seria, c.shelf_life, c.barcode, r.place_cap,\n"
        "  r.price_out, r.nds_out, r.price, r.nds, h.date_doc, h.number_doc, c.id_producers, p.name, p.id_countries, cn.name,\n"
        "  r.quantity, r.quantity_dnmr, b.balance, b.balance_dnmr\n"
        "from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id\n"
        "  left join get_balances(r.id, :d) b on 1 = 1\n"
        "  left join goods g on g.id = r.id_goods left join cards c on c.id = r.id_cards\n"
        "  left join producers p on p.id = c.id_producers left join countries cn on cn.id = p.id_countries\n"
        "where h.id_storage = :s and h.date_doc <= :d2 and b.balance <> 0");
    // The balances at the date alone, without the columns a sheet copies.
    const QString balancesAtDate = QStringLiteral(
        "select r.id, b.balance, b.balance_dnmr\n"
        "from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id\n"
        "  left join get_balances(r.id, :d) b on 1 = 1\n"
        "where h.id_storage = :s and h.date_doc <= :d2 and b.balance <> 0");
    const auto rowsOf = [&](qint64 id) {
        return int(uib::UIBQueryValueDB(QStringLiteral("select count(*) from inventories_rows where id_inventories = :id"), {Variant(id)}, db)
                       .toInt64());
    };
    // The bare creation: the header and one insert ... select of its rows in one write
    // transaction. The rows' columns in the order of the selects above, the sheet first.
    const QString rowColumns = QStringLiteral(
        "insert into inventories_rows (id_inventories, id_in_invoices_rows, id_cards, id_goods, code_goods, name, units,\n"
        "  box_type, seria, shelf_life, barcode, place_cap, price, nds, price_in, nds_in, date_doc, number_doc, id_producers,\n"
        "  name_producer, id_countries, name_country, quantity_in, quantity_in_dnmr, balance, balance_dnmr)\n"
        "select :id, r.id, r.id_cards, r.id_goods, g.code, g.name, g.units, g.box_type, c.seria, c.shelf_life, c.barcode,\n"
        "  r.place_cap, r.price_out, r.nds_out, r.price, r.nds, h.date_doc, h.number_doc, c.id_producers, p.name, p.id_countries,\n"
        "  cn.name, r.quantity, r.quantity_dnmr, b.balance, coalesce(nullif(b.balance_dnmr, 0), 1)\n");
    const QString lots = QStringLiteral(
        "  left join goods g on g.id = r.id_goods left join cards c on c.id = r.id_cards\n"
        "  left join producers p on p.id = c.id_producers left join countries cn on cn.id = p.id_countries\n");
    const QString bareInsertCurrent = rowColumns + QStringLiteral(
        "from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id\n"
        "  join in_invoices_rows_reg b on b.id_in_invoices_rows = r.id\n") + lots +
        QStringLiteral("where h.id_storage = :s and b.balance <> 0 order by r.id");
    const QString bareInsertAtDate = rowColumns + QStringLiteral(
        "from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id\n"
        "  left join get_balances(r.id, :d) b on 1 = 1\n") + lots +
        QStringLiteral("where h.id_storage = :s and h.date_doc <= :d2 and b.balance <> 0 order by r.id");
    qint64 bareLast = 0;
    const auto bareCreate = [&](const QString &insertRows, const Variant &dateBalances, std::vector<Variant> params) {
        fb::WorkScope scope(db, true);
        bareLast = uib::UIBQueryValue(QStringLiteral("insert into inventories (id_storage, date_doc, date_balances, create_empty,\n"
                                                     "  doc_status) values (:s, current_date, :d, 0, 0) returning id"),
                                      {Variant(storage), dateBalances}, scope.transaction())
                       .toInt64();
        params.insert(params.begin(), Variant(bareLast));
        uib::UIBExecSQLTr(insertRows, params, scope.transaction());
        scope.Commit();
        return rowsOf(bareLast);
    };
    // The selects alone, once each, for a look at what writing the rows costs.
    const auto selectAlone = [&](const char *what, const QString &sql, const std::vector<Variant> &params) {
        CpuTimer alone;
        const int n = fetchAll(db, sql, params);
        std::printf("%-36s %8.3f s  (rows %d)\n", what, alone.seconds(), n);
    };
    qint64 last = 0;
    BestOfThree("create a sheet (register balances)", 2.0, [&] {
        InventoryParams p;
        p.IDStorage = storage;
        last = sheet.Create(p);
        return rowsOf(last);
    }, [&] { return bareCreate(bareInsertCurrent, Variant::null(), {Variant(storage)}); });
    selectAlone("  its select alone", bareCurrent, {Variant(storage)});
    const qint64 current = last;
    const qint64 bareCurrentSheet = bareLast;
    // The rows stored, in ID order, against the lots of the bare select in lot order.
    const QString storedRows = QStringLiteral(
        "select id_in_invoices_rows, id_cards, id_goods, code_goods, name, units, box_type, seria, shelf_life, barcode, place_cap,\n"
        "  price, nds, price_in, nds_in, date_doc, number_doc, id_producers, name_producer, id_countries, name_country,\n"
        "  quantity_in, quantity_in_dnmr, balance, balance_dnmr, balance_real, balance_real_dnmr\n"
        "from inventories_rows where id_inventories = :id order by id");
    const QString bareRows = QStringLiteral(
        "select r.id, r.id_cards, r.id_goods, g.code, g.name, g.units, g.box_type, c.seria, c.shelf_life, c.barcode, r.place_cap,\n"
        "  r.price_out, r.nds_out, r.price, r.nds, h.date_doc, h.number_doc, c.id_producers, p.name, p.id_countries, cn.name,\n"
        "  r.quantity, r.quantity_dnmr, b.balance, coalesce(nullif(b.balance_dnmr, 0), 1), null, null\n"
        "from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id\n"
        "  join in_invoices_rows_reg b on b.id_in_invoices_rows = r.id\n"
        "  left join goods g on g.id = r.id_goods left join cards c on c.id = r.id_cards\n"
        "  left join producers p on p.id = c.id_producers left join countries cn on cn.id = p.id_countries\n"
        "where h.id_storage = :s and b.balance <> 0 order by r.id");
    const RowsDigest wantCurrent = digestOf(db, bareRows, {Variant(storage)});
    check("rows of the sheet", digestOf(db, storedRows, {Variant(current)}), wantCurrent);
    check("rows of the bare sheet", digestOf(db, storedRows, {Variant(bareCurrentSheet)}), wantCurrent);
    BestOfThree("create a sheet at a date", 2.0, [&] {
        InventoryParams p;
        p.IDStorage = storage;
        p.DateBalances = at;
        last = sheet.Create(p);
        return rowsOf(last);
    }, [&] {
        return bareCreate(bareInsertAtDate, Variant::fromDateTime(at),
                          {Variant::fromDateTime(at), Variant(storage), Variant::fromDateTime(at)});
    });
    selectAlone("  its select alone", bareAtDate, {Variant::fromDateTime(at), Variant(storage), Variant::fromDateTime(at)});
    selectAlone("  the balances at the date alone", balancesAtDate,
                {Variant::fromDateTime(at), Variant(storage), Variant::fromDateTime(at)});
    // Every stored column against the lots at the date in lot order.
    const RowsDigest wantAtDate = digestOf(db, QStringLiteral(
                           "select r.id, r.id_cards, r.id_goods, g.code, g.name, g.units, g.box_type, c.seria, c.shelf_life, c.barcode,\n"
                           "  r.place_cap, r.price_out, r.nds_out, r.price, r.nds, h.date_doc, h.number_doc, c.id_producers, p.name,\n"
                           "  p.id_countries, cn.name, r.quantity, r.quantity_dnmr, b.balance, coalesce(nullif(b.balance_dnmr, 0), 1),\n"
                           "  null, null\n"
                           "from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id\n"
                           "  left join get_balances(r.id, :d) b on 1 = 1\n"
                           "  left join goods g on g.id = r.id_goods left join cards c on c.id = r.id_cards\n"
                           "  left join producers p on p.id = c.id_producers left join countries cn on cn.id = p.id_countries\n"
                           "where h.id_storage = :s and h.date_doc <= :d2 and b.balance <> 0 order by r.id"),
                   {Variant::fromDateTime(at), Variant(storage), Variant::fromDateTime(at)});
    check("rows of the sheet at a date", digestOf(db, storedRows, {Variant(last)}), wantAtDate);
    check("rows of the bare sheet at a date", digestOf(db, storedRows, {Variant(bareLast)}), wantAtDate);
    BestOfThree("load a sheet into its tables", 2.0, [&] {
        sheet.Load(current);
        return sheet.Table.RecordCount();
    }, [&] { return fetchAll(db, QStringLiteral("select * from inventories_rows where id_inventories = :id order by id"), {Variant(current)}); });
    // The rows table as loaded against the statement that counts every row's marks itself.
    {
        MemDataSet counted;
        uib::UIBReadQueryDB(&counted, sheet.RowsSQL(true), {Variant(current)}, db);
        const RowsDigest loaded{DataSetDigest(sheet.Table), sheet.Table.RecordCount()};
        check("rows table loaded", loaded, RowsDigest{DataSetDigest(counted), counted.RecordCount()});
        std::printf("check %-34s %016llx rows %d\n", "marks table loaded", static_cast<unsigned long long>(DataSetDigest(sheet.TableMarks)),
                    sheet.TableMarks.RecordCount());
    }
    // The sheet's rows statement that joins the goods to every row, fetched bare (Load reads
    // the goods once per goods item instead).
    QElapsedTimer own;
    own.start();
    const int ownRows = fetchAll(db, sheet.RowsSQL(), {Variant(current)});
    std::printf("the rows statement with the goods joined to each row fetched bare: %.3f s wall (rows %d)\n", seconds(own), ownRows);
    dm.Disconnect();
    if (!dir.autoRemove())
        std::printf("database kept: %s\n", qPrintable(path));
    return failed ? 1 : 0;
}
