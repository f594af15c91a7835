// The lot list of one goods item with 5,000 lots over three storages, and the producers' barcodes
// list of 100,000 rows filtered by a typed goods text. Against the same work done bare in the
// same run:
//   - the lot list's load through its thread (copy into memory, calculated columns, total
//     balance) against the bare statement's fetch of every row;
//   - the producers' barcodes list select with the goods text macro against the bare select of
//     the same rows.
// Target: within 1.3 x each.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "NNKartQuery.h"
#include "RecordingUiPort.h"
#include "RefListQuery.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "p2RefElementProducerBarcodesUnit.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// The fills derive their other counts from these two. 5,000 lots give 10 invoices, one per 500
// lots. 100,000 barcodes give 10,000 goods, one per ten barcodes, and 100 of those goods have a
// name that matches the typed text, so the filtered list has 1,000 rows.
const int kLots = BenchSize(5000, 200), kBarcodes = BenchSize(100000, 1000);

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

void report(const char *what, double took, double bare, int rows)
{
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x  rows %d%s\n", what, took, bare, took / bare, rows,
                took / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
}

// Every row of a statement fetched bare, one parameter bound by name.
int bareFetch(fb::Database *db, const QString &sql, const QMap<QString, Variant> &params)
{
    // The scope is declared before the statement, so the statement is destroyed first and does not
    // outlive the transaction it runs on.
    fb::WorkScope scope(db, false);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.SetParam(it.key(), it.value());
    int n = 0;
    for (q.Execute(); !q.Eof(); q.Next()) {
        // The whole row is built although only the count is returned, so the bare time includes
        // reading the column values and not just moving the cursor.
        std::vector<Variant> row = q.Row();
        ++n;
    }
    q.closeCursor();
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
    fb::Database *db = dm.GetDB();
    QElapsedTimer t;
    t.start();
    // A card and its invoice row point at each other, so the card goes in first and is updated
    // once the row's id is known. Each 500th lot starts a new storage row and invoice, with names
    // cycling through 0, 1 and 2. Balances are the lot number modulo 7, so lots 0, 7 and 14 are
    // empty and carry balance_isnot0 = 0. The final suspend is what hands the goods id back as a
    // result row.
    const qint64 goods = uib::UIBExecSQL(
        QStringLiteral("execute block returns (g bigint) as declare i integer = 0; declare c bigint; declare r bigint; "
                       "declare inv bigint; declare s bigint; begin "
                       "insert into goods (name, code, nds, isliveneed) values ('Аспирин', 'A1', 10, 1) returning id into :g; "
                       "while (i < %1) do begin "
                       "if (mod(i, 500) = 0) then begin "
                       "insert into orgs (name, is_storage) values ('Склад ' || mod(:i / 500, 3), 1) returning id into :s; "
                       "insert into in_invoices (date_doc, id_storage, number_doc) values (current_date - :i / 500, :s, :i) "
                       "returning id into :inv; end "
                       "insert into cards (id_goods, seria, barcode, price_first) values (:g, 'S' || :i, '46' || lpad(:i, 11, '0'), 40) "
                       "returning id into :c; "
                       "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, price_out, nds, "
                       "nds_out) values (:inv, :g, :c, 10, 1, 50, 65, 10, 10) returning id into :r; "
                       "update cards set id_in_invoices_rows = :r where id = :c; "
                       "insert into in_invoices_rows_reg (id_in_invoices_rows, balance, balance_dnmr, balance_isnot0) "
                       "values (:r, mod(:i, 7), 1, iif(mod(:i, 7) <> 0, 1, 0)); "
                       "i = i + 1; end "
                       "delete from goods_balances_queue; suspend; end")
            .arg(kLots),
        {}, db)
                              .toInt64();
    // A goods row is added at each tenth barcode and its id stays in g for the next nine. The name
    // starts with АСПИРИН when the counter divides by 1,000, so barcodes 1000 to 1009 match the
    // filter and 1010 does not.
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; declare g bigint; begin "
                                   "while (i < %1) do begin "
                                   "if (mod(i, 10) = 0) then insert into goods (name, code) values "
                                   "(iif(mod(:i, 1000) = 0, 'АСПИРИН ', 'ТОВАР ') || :i, 'B' || :i) returning id into :g; "
                                   "insert into producers_barcodes (barcode, id_goods, nds) values ('48' || lpad(:i, 11, '0'), :g, 10); "
                                   "i = i + 1; end end")
                        .arg(kBarcodes),
                    {}, db);
    std::printf("%d lots and %d producers' barcodes filled in %.1f s\n", kLots, kBarcodes, seconds(t));

    // ---- the lot list (all balances, every storage)
    TNNKartRequest r;
    r.Code = QString::number(goods);
    r.FilterIndex = 3;
    const TNNKartStatement st = BuildNNKartStatement(db, r);
    // The data set, the statement and OnTerminate are all set before start(). The handler writes
    // to a local flag by reference, so the lambda must not return before the flag is set; the wait
    // ensures that, and the thread is deleted by hand afterwards.
    auto list = [&]() {
        MemDataSet result;
        auto *th = new TGetNNKartFormThread(true);
        th->SetReturnData(&result);
        th->SetStatement(st);
        bool ended = false;
        th->OnTerminate = [&ended](TDBThread *) { ended = true; };
        th->start();
        WaitProcessingEvents([&ended] { return !ended; });
        const int n = result.RecordCount();
        delete th;
        return n;
    };
    // An untimed pass whose count is dropped, so that the timed pass below does not bear the cost
    // of the first read.
    bareFetch(db, st.SQL, {{st.ParamName, st.ParamValue}});
    t.restart();
    const int rows = bareFetch(db, st.SQL, {{st.ParamName, st.ParamValue}});
    const double bareList = seconds(t);
    t.restart();
    const int listRows = list();
    report("lot list load", seconds(t), bareList, rows);
    // The ratio means something only if both sides delivered the same rows, so the counts are
    // compared as well.
    SameSides("lot list rows", listRows, rows);

    // ---- the producers' barcodes list filtered by a typed goods text
    tp2RefElementProducerBarcodes element;
    TRefListQuery q(element.SQLText());
    TProducerBarcodesFilter f;
    // Typed in lower case while the stored names are in capitals, so the match has to ignore case,
    // as upper() does in the bare select.
    f.Goods.Text = QStringLiteral("аспир");
    ApplyProducerBarcodesFilters(q, f);
    // Taken after the filter is applied, since the filter is what changes the query. The expanded
    // text and the value of NAME1_FILTER_VALUE belong together and are passed as a pair below.
    const QString listed = q.ExpandedSQL();
    auto listFetch = [&]() {
        MemDataSet out;
        uib::UIBReadQueryDB(&out, listed, {q.Params().value(QStringLiteral("NAME1_FILTER_VALUE"))}, db);
        return out.RecordCount();
    };
    // The condition is simply appended, so the element's SQL must end where a where clause can
    // follow and must use g as the alias of the goods table.
    const QString bareSql = element.SQLText() + QStringLiteral(" where upper(g.name) like :p");
    bareFetch(db, bareSql, {{QStringLiteral("p"), Variant(QStringLiteral("%АСПИР%"))}});
    t.restart();
    const int barcodes = bareFetch(db, bareSql, {{QStringLiteral("p"), Variant(QStringLiteral("%АСПИР%"))}});
    const double bareBarcodes = seconds(t);
    t.restart();
    const int listedRows = listFetch();
    report("producers' barcodes, typed goods", seconds(t), bareBarcodes, barcodes);
    SameSides("producers' barcodes rows", listedRows, barcodes);
    return SidesExit();
}
