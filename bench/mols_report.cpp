// The vital-drug monitoring report on 50,000 lots of 2,000 goods in two storages, each lot
// received in one incoming row with a positive balance. In the same run:
// - the gathering (selection, clearing, one prepared insert per row with the pricing) against
//   the bare fetch of the selection plus the bare prepared inserts of its rows: target 1.5 x;
// - opening the report (its statement into memory) against the bare fetch of the statement:
//   target 1.3 x;
// - the export walk and write against a bare write of the same lines: target 2 x.
// Each part's result is checked against the bare side's (the stored rows read back, the report's
// rows, the export's lines); a difference exits 1 (VEX_BENCH_BREAK=1 spoils the job's side).
// VEX_BENCH_SMOKE=1: 500 lots (BenchSize.h).
#include "BareFetch.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DBThread.h"
#include "DM.h"
#include "Field.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MOLSExport.h"
#include "MOLSReport.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "ReportBench.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "zvWaitUnit1.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

const int kLots = qEnvironmentVariableIsSet("VEX_BENCH_LOTS") ? qEnvironmentVariableIntValue("VEX_BENCH_LOTS") : BenchSize(50000, 500);

void fill(fb::Database *db)
{
    uib::UIBExecSQL(
        QStringLiteral(
            "execute block as declare i integer = 0; declare g bigint; declare c bigint; declare r bigint; "
            "declare g0 bigint; declare st1 bigint; declare st2 bigint; declare inv1 bigint; declare inv2 bigint; "
            "declare sup bigint; declare b bigint; begin "
            "insert into orgs (name, is_storage) values ('Склад 1', 1) returning id into :st1; "
            "insert into orgs (name, is_storage, is_wholesale) values ('Склад 2', 1, 1) returning id into :st2; "
            "insert into orgs (name, inn) values ('Поставщик', '7701') returning id into :sup; "
            "insert into stat_orgs (id_stat, name, inn) values (9001, 'П', '7701'); "
            "insert into stat_ext_book (id, id_ext, name) values (1001, 1001, 'Код') returning id into :b; "
            "insert into in_invoices (number_doc, date_doc, id_storage, id_orgs) values (1, '2024-02-01', :st1, :sup) "
            "returning id into :inv1; "
            "insert into in_invoices (number_doc, date_doc, id_storage, id_orgs) values (2, '2024-02-01', :st2, :sup) "
            "returning id into :inv2; "
            "g0 = gen_id(gen_goods_id, 0); "
            "while (i < 2000) do begin insert into goods (name, isliveneed, maxpercent) values ('Товар ' || :i, "
            "mod(:i, 2), 25); i = i + 1; end i = 0; "
            "while (i < %1) do begin "
            "g = :g0 + 1 + mod(:i, 2000); "
            "insert into cards (id_goods, seria, barcode, price_first, price_registry) values (:g, 'S' || :i, "
            "'46' || :i, 80, 90) returning id into :c; "
            "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, "
            "nds, nds_out) values (iif(mod(:i, 2) = 0, :inv1, :inv2), :g, :c, 10, 1, 100, 130, 10, 10) returning id into :r; "
            "update cards set id_in_invoices_rows = :r where id = :c; "
            "insert into in_invoices_rows_reg (id_in_invoices_rows, id_goods, balance, balance_dnmr, balance_isnot0) "
            "values (:r, :g, 5, 1, 1); "
            "i = i + 1; end end")
            .arg(kLots),
        {}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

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
    fill(db);
    std::printf("%d lots filled in %.1f s\n", kLots, seconds(t));
    const DateTime date = dt::EncodeDate(2024, 3, 31);

    // Bare: the selection fetched and each row inserted through one prepared statement.
    t.restart();
    int rows = 0;
    {
        fb::WorkScope scope(db, true);
        fb::Statement sel(nullptr, scope.transaction()), del(nullptr, scope.transaction()), ins(nullptr, scope.transaction());
        sel.SetSQL(MOLSSelectSQL());
        sel.SetParam(QStringLiteral("MAX_DATE"), Variant::fromDateTime(date));
        sel.Execute();
        del.SetSQL(QStringLiteral("delete from stat_curr"));
        del.Execute();
        ins.SetSQL(MOLSInsertSQL());
        ins.Prepare();
        for (; !sel.Eof(); sel.Next()) {
            for (int i = 0; i < 23; ++i)
                ins.SetParam(i, sel.Value(i));
            for (int i = 23; i < 27; ++i)
                ins.SetParam(i, Variant(0));
            ins.Execute();
            ++rows;
        }
        scope.Commit();
    }
    const double bareGather = seconds(t);
    // The rows stored by each side, read back (the values both copy from the selection; the job
    // alone prices its rows).
    const BenchStatement stored{QStringLiteral("select id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price_first, price, "
                                               "price_out, first_balance, first_balance_dnmr, series, barcode, id_storage, date_doc "
                                               "from stat_curr"),
                                {}};
    const BenchRows bareStored = BenchBareRows(base.Path(), stored);
    t.restart();
    auto *th = new TDBThreadMOLS();
    th->SetParam(QStringLiteral("max_date"), Variant::fromDateTime(date));
    auto ended = std::make_shared<bool>(false);
    int written = 0;
    th->OnTerminate = [ended, &written](TDBThread *x) {
        written = static_cast<TDBThreadMOLS *>(x)->RowsWritten();
        *ended = true;
    };
    th->start();
    WaitProcessingEvents([ended] { return !*ended; });
    const double gather = seconds(t);
    std::printf("gathered %d rows (bare %d)\n", written, rows);
    ReportBareRatio("gathering", gather, bareGather, 1.5);
    if (BenchBreakOnPurpose())
        uib::UIBExecSQL(QStringLiteral("delete from stat_curr rows 1"), {}, db);
    BenchCompareRows("gathering, the stored rows", BenchBareRows(base.Path(), stored), bareStored);
    BenchCompareTotals("gathering, the rows written", written, 0, rows, 0);

    uib::UIBExecSQL(QStringLiteral("update stat_curr set id_stat_ext_book = 1001, id_orgs = (select id from orgs where inn = '7701')"),
                    {}, db);
    // Opening the report.
    t.restart();
    FetchBare(db, MOLSReportSQL(), {}, {});
    const double bareOpen = seconds(t);
    MemDataSet rep;
    t.restart();
    dm.ReadQuery(&rep, MOLSReportSQL());
    const double open = seconds(t);
    ReportBareRatio("opening the report", open, bareOpen, 1.3);
    BenchCompareRows("opening the report", rep, BenchBareRows(base.Path(), BenchStatement{MOLSReportSQL(), {}}));

    // The export against a bare write of the same values: the report walked, its columns read
    // as text and written joined by ";".
    t.restart();
    int bareLines = 0;
    {
        QFile f(base.FilePath(QStringLiteral("bare.csv")));
        f.open(QIODevice::WriteOnly);
        const char *cols[] = {"ID_STAT_EXT_BOOK", "SERIES", "FIRST_BALANCE", "FIRST_BALANCE_DNMR", "PRICE_FIRST", "PRICE",
                              "PRICE_OUT", "ID_STAT_ORG_STAT", "ID_STAT_STORAGE_STAT", "ISSELECTED"};
        std::vector<Field *> fs;
        for (const char *c : cols)
            fs.push_back(rep.FieldByName(QLatin1String(c)));
        QStringList bare;
        for (rep.First(); !rep.Eof(); rep.Next()) {
            QStringList v;
            for (Field *x : fs)
                v << x->AsString();
            bare << v.join(QLatin1Char(';'));
        }
        f.write(bare.join(QStringLiteral("\r\n")).toLocal8Bit());
        bareLines = int(bare.size());
    }
    const double bareWrite = seconds(t);
    t.restart();
    QStringList ours;
    MOLSExportLines(rep, 3, date, ours);
    const double walk = seconds(t);
    MOLSWriteFile(base.FilePath(QStringLiteral("GNVLS_Report.csv")), ours);
    const double exp = seconds(t);
    std::printf("exported %lld lines (walk and format %.3f s, write %.3f s)\n", static_cast<long long>(ours.size()), walk,
                exp - walk);
    ReportBareRatio("export", exp, bareWrite, 2.0);
    // The heading line, then one line a row of the report, as the bare write has.
    BenchCompareTotals("export, the lines after the heading", int(ours.size()) - 1, 0, bareLines, 0);
    return BenchReportExit();
}
