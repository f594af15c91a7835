// Counting on a large inventory sheet (about 50,000 rows, 20,000 marks) through the sheet's
// model against the bare statements in the same run, processor time (CpuClock.h), best of
// three: 2,000 barcode scans (target within 2 x) against the least work a scan needs for the
// same stored and shown result: the statements prepared once, the sheet's rows of the barcode
// read once, the row's marks counted, one unit added by an update committed at once in a write
// transaction of its own, then the row and its marks read again, every read on one read-only
// read-committed transaction (the model keeps the window's two tables besides); a 30,000-line
// barcode list spread against its bare selects and updates in one transaction (within 1.5 x);
// the totals against the bare sum (within 1.3 x). After each side of the scans and of the list
// the counted balances of the sheet are compared: the run exits 1 when the sides differ.
#include "SidesCheck.h"
#include "../tests/stock/StockSeed.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "InventoryBarcodes.h"
#include "InventoryScan.h"
#include "InventorySheet.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const int kRows = BenchSize(100, 20), kGoods = BenchSize(2000, 200), kMarks = BenchSize(20000, 500), kScans = BenchSize(2000, 100), kListLines = BenchSize(30000, 500);

// Runs a statement to its end in a transaction of its own (or the one given); the row count.
int runAll(fb::Database *db, const QString &sql, const std::vector<Variant> &params, fb::Transaction *tr = nullptr, bool write = false)
{
    std::unique_ptr<fb::WorkScope> own;
    if (!tr) {
        own = std::make_unique<fb::WorkScope>(db, write);
        tr = own->transaction();
    }
    fb::Statement q(nullptr, tr);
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
    if (own)
        own->Commit();
    return n;
}

bool failed = false;

// Runs both sides three times each, the preparation untimed before each; with a state, the
// state after each side (untimed) must be the same.
void compare(const char *what, double target, const std::function<void()> &prepare, const std::function<void()> &model,
             const std::function<void()> &bare, const std::function<quint64()> &state = {})
{
    double took = 1e9, bareTook = 1e9;
    bool same = true;
    for (int run = 0; run < 3; ++run) {
        prepare();
        CpuTimer t;
        bare();
        bareTook = std::min(bareTook, t.seconds());
        const quint64 bareState = state ? BreakBare(state()) : 0;
        prepare();
        t.restart();
        model();
        took = std::min(took, t.seconds());
        same = same && (!state || state() == bareState);
    }
    std::printf("%-40s %8.3f s  bare %8.3f s  ratio %5.2f x  (target %.1f x)%s\n", what, took, bareTook, took / bareTook, target,
                took / bareTook <= target ? "  within target" : "  ABOVE TARGET");
    if (state)
        std::printf("check %-34s %s\n", what, same ? "as expected" : "DIFFERENT");
    failed = failed || !same;
}

// Runs a prepared select to its end.
void drain(fb::Statement &q)
{
    q.Execute();
    while (!q.Eof()) {
        std::vector<Variant> row = q.Row();
        q.Next();
    }
    q.Close(fb::EndAction::StayIn);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    const qint64 storage =
        uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('Аптека', 1) returning id"), {}, db).toInt64();
    // VEX_BENCH_INVOICES: invoices of 100 lots each (default 500, a sheet of about 50,000 rows).
    const int invoices = qEnvironmentVariableIsSet("VEX_BENCH_INVOICES") ? qEnvironmentVariableIntValue("VEX_BENCH_INVOICES") : BenchSize(500, 10);
    MakePharmacyStock(db, storage, invoices, kRows, kGoods);
    TInventorySheet sheet(&dm);
    InventoryParams p;
    p.IDStorage = storage;
    const qint64 id = sheet.Create(p);
    // One mark on each of the first rows (on two in five of a smaller sheet).
    const int rowsMade = uib::UIBQueryValueDB(QStringLiteral("select count(*) from inventories_rows where id_inventories = :id"),
                                              {Variant(id)}, db).toInt();
    const int marks = std::min(kMarks, rowsMade * 2 / 5);
    uib::UIBExecSQLDB(QStringLiteral("insert into inventories_marks (id_inventories_rows, sgtin, barcode, balance_part)\n"
                                     "select first %1 r.id, '046000000000' || lpad(r.id, 15, '0'), '01046000000000' || lpad(r.id, 15, '0'), 1\n"
                                     "from inventories_rows r where r.id_inventories = :id order by r.id")
                          .arg(marks),
                      {Variant(id)}, db, true);
    sheet.Load(id);
    std::printf("sheet: %d rows, %d marks\n", sheet.Table.RecordCount(), sheet.TableMarks.RecordCount());

    // The barcodes of rows without marks, for the scans and the list.
    const Variant codes = uib::UIBQueryValues2DDB(
        QStringLiteral("select first %1 r.barcode, r.id from inventories_rows r where r.id_inventories = :id\n"
                       "  and not exists(select 1 from inventories_marks m where m.id_inventories_rows = r.id) order by r.id desc")
            .arg(kListLines),
        {Variant(id)}, db);
    QStringList barcodes;
    std::vector<qint64> rowIds;
    for (int i = 0; i < codes.count(2); ++i) {
        barcodes << codes.at(0, i).toString();
        rowIds.push_back(codes.at(1, i).toInt64());
    }
    const auto reset = [&] {
        uib::UIBExecSQLDB(QStringLiteral("update inventories_rows set balance_real = null, balance_real_dnmr = null where id_inventories = :id"),
                          {Variant(id)}, db, true);
        sheet.Load(id);
    };

    TInventoryScanner scanner(&dm, &sheet);
    // The counted balances of the sheet's rows, in row order.
    const auto counted = [&] {
        quint64 h = 1469598103934665603ull;
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(QStringLiteral("select id, balance_real, balance_real_dnmr from inventories_rows where id_inventories = :id order by id"));
        q.SetParam(0, Variant(id));
        q.Execute();
        while (!q.Eof()) {
            for (const Variant &v : q.Row()) {
                const QString text = v.isNull() ? QStringLiteral("<null>") : v.toString();
                for (QChar c : text)
                    h = (h ^ c.unicode()) * 1099511628211ull;
                h = (h ^ 0x1f) * 1099511628211ull;
            }
            q.Next();
        }
        return h;
    };
    compare("2,000 scans", 2.0, reset, [&] {
        for (int i = 0; i < kScans; ++i) {
            QString c = barcodes[i];
            scanner.ScanBarcode(c);
        }
    }, [&] {
        fb::Transaction readTr(nullptr, db), writeTr(nullptr, db);
        uib::SetUIBTransactionParams(&readTr, false, false);
        uib::SetUIBTransactionParams(&writeTr, true, false);
        fb::Statement rowsByBarcode(nullptr, &readTr), marksCount(nullptr, &readTr), row(nullptr, &readTr), marks(nullptr, &readTr),
            addUnit(nullptr, &writeTr);
        rowsByBarcode.SetSQL(QStringLiteral("select r.id, r.id_cards from inventories_rows r where r.id_inventories = :sheet\n"
                                            "  and r.barcode = :barcode order by r.id + 0"));
        marksCount.SetSQL(QStringLiteral("select count(*) from inventories_marks m where m.id_inventories_rows = :id"));
        row.SetSQL(sheet.RowSQL());
        marks.SetSQL(QStringLiteral("select m.* from inventories_marks m where m.id_inventories_rows = :id order by m.id"));
        addUnit.SetSQL(QStringLiteral("update inventories_rows r set\n"
                                      "  r.balance_real = (select d.result from get_rational_diff(r.balance_real, r.balance_real_dnmr, 1, 1) d),\n"
                                      "  r.balance_real_dnmr = (select nullif(d.result_dnmr, 1) from get_rational_diff(r.balance_real, "
                                      "r.balance_real_dnmr, 1, 1) d)\nwhere r.id = :id"));
        readTr.StartTransaction();
        for (int i = 0; i < kScans; ++i) {
            const Variant rowId(rowIds[size_t(i)]);
            rowsByBarcode.SetParam(0, Variant(id));
            rowsByBarcode.SetParam(1, Variant(barcodes[i]));
            drain(rowsByBarcode);
            marksCount.SetParam(0, rowId);
            drain(marksCount);
            writeTr.StartTransaction();
            addUnit.SetParam(0, rowId);
            addUnit.Execute();
            writeTr.Commit();
            row.SetParam(0, rowId);
            drain(row);
            marks.SetParam(0, rowId);
            drain(marks);
        }
        readTr.Commit();
    }, counted);

    TInventoryBarcodes lists(&dm, &sheet);
    QString buffer;
    for (const QString &b : barcodes)
        buffer += b + QStringLiteral(";1\n");
    compare("30,000-line list spread", 1.5, reset, [&] {
        ReadBarcodeList list = ReadBarcodeBuffer(buffer, BarcodeListFormat(), QStringLiteral("list.txt"));
        lists.ApplyReadBarcodes(list, false);
    }, [&] {
        fb::WorkScope scope(db, true);
        for (const QString &b : barcodes) {
            const Variant row = uib::UIBQueryValues2D(
                QStringLiteral("select r.id, r.id_goods, r.balance, r.balance_dnmr, r.balance_real, r.balance_real_dnmr from inventories_rows r\n"
                               "where r.id_inventories = :sheet and r.barcode = :barcode order by r.id"),
                {Variant(id), Variant(b)}, scope.transaction());
            uib::UIBExecSQLTr(QStringLiteral("update inventories_rows set balance_real = :n, balance_real_dnmr = :d where id = :id"),
                              {Variant(1), Variant::null(), row.at(0, 0)}, scope.transaction());
        }
        scope.Commit();
    }, counted);

    // The bare sum reads the quantities as the sheet keeps them, as fractions (numerator over
    // denominator, a counted quantity of Null not yet counted); a sum of the numerators alone
    // would give other figures.
    compare("totals", 1.3, [] {}, [&] {
        for (int i = 0; i < 5; ++i)
            sheet.Totals();
    }, [&] {
        for (int i = 0; i < 5; ++i)
            runAll(db, sheet.TotalsSQL(), {Variant(id)});
    });
    dm.Disconnect();
    return failed ? 1 : 0;
}
