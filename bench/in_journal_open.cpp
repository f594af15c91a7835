// The incoming journal over a year of 100,000 invoices of three rows each (rates 10, 20 and 0):
// the journal's query job from the filter to its completion handler (statement built, own
// attachment, result copied into memory, totals by rate and the document count) against the
// same SQL text executed and fetched by a plain statement that adds up the same per-rate sums,
// in the same run. Target 1.5 x.
#include "BenchDatabase.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "InInvoicesListQuery.h"
#include "JournalBench.h"
#include "MemDataSet.h"
#include "RecordingUiPort.h"
#include "Schema.h"
#include "TaxSummary.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>

namespace {

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    UserProgram()->SetID(1);
    BenchDatabase base;
    TDM &dm = base.Module();
    SetProcessFormatSettings(RussianFormatSettings());
    fb::Database *db = dm.GetDB();

    QElapsedTimer t;
    t.start();
    uib::UIBExecSQL(QStringLiteral("insert into enums (name, fvalues) values ('nds', '10;20')"), {}, db);
    uib::UIBExecSQL(
        QStringLiteral(
            "execute block as declare i integer = 0; declare s1 bigint; declare s2 bigint; declare p bigint; declare r bigint; "
            "declare g1 bigint; declare g2 bigint; declare g3 bigint; declare inv bigint; declare row_id bigint; declare lot bigint; "
            "begin "
            "insert into orgs (name, is_storage) values ('Склад 1', 1) returning id into :s1; "
            "insert into orgs (name, is_storage) values ('Склад 2', 1) returning id into :s2; "
            "insert into orgs (name, is_storage) values ('Поставщик', 0) returning id into :p; "
            "insert into doc_reasons (code, name, invoice_type) values ('01', 'Закупка', 0) returning id into :r; "
            "insert into goods (code, name, nds) values ('G1', 'Товар 1', 10) returning id into :g1; "
            "insert into goods (code, name, nds) values ('G2', 'Товар 2', 20) returning id into :g2; "
            "insert into goods (code, name, nds) values ('G3', 'Товар 3', 0) returning id into :g3; "
            "while (i < 100000) do begin "
            "insert into in_invoices (number_doc, date_doc, time_doc, id_storage, id_orgs, id_doc_reasons, date_shipping, id_db_users, "
            "summary_price, summary_price_out) values (:i + 1, dateadd(mod(:i, 365) day to date '2023-01-01'), '10:00', "
            "iif(mod(:i, 2) = 0, :s1, :s2), :p, :r, dateadd(mod(:i, 365) day to date '2023-01-01'), 1, 60, 75) returning id into :inv; "
            "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out, nds, nds_out) "
            "values (:inv, :g1, 1, 1, 10, 12.5, 10, 10) returning id into :row_id; "
            "insert into cards (id_goods, id_in_invoices_rows) values (:g1, :row_id) returning id into :lot; "
            "update in_invoices_rows set id_cards = :lot where id = :row_id; "
            "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out, nds, nds_out) "
            "values (:inv, :g2, 2, 1, 10, 12.5, 20, 20) returning id into :row_id; "
            "insert into cards (id_goods, id_in_invoices_rows) values (:g2, :row_id) returning id into :lot; "
            "update in_invoices_rows set id_cards = :lot where id = :row_id; "
            "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr, price, price_out, nds, nds_out) "
            "values (:inv, :g3, 3, 1, 10, 12.5, 0, 0) returning id into :row_id; "
            "insert into cards (id_goods, id_in_invoices_rows) values (:g3, :row_id) returning id into :lot; "
            "update in_invoices_rows set id_cards = :lot where id = :row_id; "
            "i = i + 1; end end"),
        {}, db);
    std::printf("base: %s invoices, %s rows, filled in %.1f s\n",
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices"), {}, db).toString()),
                qPrintable(uib::UIBQueryValueDB(QStringLiteral("select count(*) from in_invoices_rows"), {}, db).toString()),
                seconds(t));

    JournalFilter f;
    f.MinDate = dt::EncodeDate(2023, 1, 1);
    f.MaxDate = dt::EncodeDate(2023, 12, 31);
    f.OtherUsers = true;
    f.CurrentUser = 1;
    const JournalContext ctx = JournalPrepare(f.MinDate, true);
    f.NDSArr = ctx.NDSArr;
    f.HeaderColumns = ctx.HeaderColumns;
    const QStringList sums = JournalBenchSums(f.NDSArr);

    // The journal's job: built, run on its own attachment, copied and totalled; the same
    // statement bare.
    MemDataSet result;
    auto journal = [&](int &docs, Currency &out) {
        JournalBenchRun(TInvoiceKind::Incoming, BuildInInvoicesListSQL, f, result, docs, out);
    };
    TDBInInvoicesListThread probe(true, enUIB);
    BuildInInvoicesListSQL(f, probe);
    auto bare = [&](int &rows, double &out) {
        return JournalBenchBare(db, probe, sums, QStringLiteral("SUMMARY_GOODS_NDS10_OUT"), rows, out);
    };

    int docs = 0, rows = 0;
    Currency out;
    double bareOut = 0;
    bare(rows, bareOut);
    journal(docs, out);
    double took = 1e9, bareTook = 1e9;
    for (int run = 0; run < 3; ++run) {
        t.restart();
        bare(rows, bareOut);
        bareTook = std::min(bareTook, seconds(t));
        t.restart();
        journal(docs, out);
        took = std::min(took, seconds(t));
    }
    std::printf("journal: rows %d (bare %d), documents %d, sale total %s (bare, rate 10 only: %.2f)\n", result.RecordCount(), rows,
                docs, qPrintable(out.toPlainString()), bareOut);
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", "journal, one year", took, bareTook, took / bareTook,
                took / bareTook <= 1.5 ? "  within target" : "  ABOVE TARGET");
    return 0;
}
