// The reference list tools on 50,000 goods, each against the same work done bare through
// statements of the data layer in the same run:
// - sorting by name: the list reopened with the sort box's order clause and fetched in full,
//   against the bare "select ... order by upper(name)" of the same rows (target 1.3 x);
// - type-ahead to a row near the end of the sorted list (100 rows fetched), against a bare
//   indexed starting query for that name plus fetching the sorted cursor up to that row
//   (target 1.5 x);
// - CHANGE_ID_GOODS of an item with 2,000 document rows (1,000 incoming with their lot
//   registers, 1,000 outgoing), against the bare updates of the same rows and deletes
//   (target 2 x). Both run in a transaction that is rolled back afterwards.
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "DM.h"
#include "StockService.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "RefListDataSet.h"
#include "RefListOrder.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// kRows counts lots. The filling loop writes one incoming and one outgoing row for each, so the
// merge works on 2 * kRows document rows, 2,000 when kRows is 1,000.
const int kGoods = BenchSize(50000, 1000), kRows = BenchSize(1000, 100);

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

// Only prints: a ratio above the target changes neither a variable nor the exit value. For
// example, 0.24 s against a bare 0.20 s gives 1.20 x, which is within a target of 1.3.
void report(const char *what, double took, double bare, double target)
{
    std::printf("%-34s %8.3f s  bare %8.3f s  ratio %5.2f x (target %.1f)%s\n", what, took, bare, took / bare, target,
                took / bare <= target ? "  within target" : "  ABOVE TARGET");
}

// Rows of a statement read as the list reads them (packed), up to the row whose NAME is stop
// (all rows when stop is empty); the number read.
int readBare(fb::Statement &q, const QString &stop = QString())
{
    // The packed rows are kept until the function returns, so the bare side also pays for holding
    // the whole result in memory.
    PackedRowBuilder builder;
    std::vector<PackedRow> rows;
    const int name = q.FieldIndex(QStringLiteral("NAME"));
    // The statement must already be executed and stand on its first row. An empty result skips the
    // loop and gives 0.
    while (q.HasRow() && !q.Eof()) {
        rows.push_back(q.PackRow(builder));
        // Tested after the row is stored, so the stopping row is included in the count. The
        // comparison is exact and case-sensitive; a name that never occurs means reading to the
        // end.
        if (!stop.isEmpty() && q.Value(name).toString() == stop)
            break;
        if (!q.Next())
            break;
    }
    return int(rows.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetFibDB();
    QElapsedTimer t;
    t.start();
    // 7919 shares no factor with 50,000, so mod(i * 7919, 50000) gives each number once, but
    // scattered: i = 1 gives 7919, i = 7 gives 5433. The names are therefore distinct and are not
    // inserted in sorted order.
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                   "insert into goods (name, code) values ('Препарат ' || mod(:i * 7919, %1) || ' таб.', :i); "
                                   "i = i + 1; end end")
                        .arg(kGoods),
                    {}, db);
    const qint64 storage = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S1', 1) returning id"), {}, db).toInt64();
    const qint64 g1 = uib::UIBExecSQL(QStringLiteral("insert into goods (name) values ('Слияние 1') returning id"), {}, db).toInt64();
    const qint64 g2 = uib::UIBExecSQL(QStringLiteral("insert into goods (name) values ('Слияние 2') returning id"), {}, db).toInt64();
    // Every 100th pass opens a new pair of invoices, and pass 0 does so too, so inv and outv are
    // set before the first row uses them. Each outgoing row points to the lot just inserted. All
    // rows belong to g2, the item that is merged away; g1 starts with none from here.
    uib::UIBExecSQL(QStringLiteral("execute block as declare i integer = 0; declare inv bigint; declare outv bigint; "
                                   "declare lot bigint; begin while (i < %1) do begin "
                                   "if (mod(:i, 100) = 0) then begin "
                                   "insert into in_invoices (date_doc, id_storage) values (current_date, %2) returning id into :inv; "
                                   "insert into out_invoices (date_doc, id_storage) values (current_date, %2) returning id into :outv; end "
                                   "insert into in_invoices_rows (id_in_invoices, id_goods, quantity, quantity_dnmr) "
                                   "values (:inv, %3, 10, 1) returning id into :lot; "
                                   "insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr) "
                                   "values (:outv, :lot, %3, 1, 1); i = i + 1; end end")
                        .arg(kRows)
                        .arg(storage)
                        .arg(g2),
                    {}, db);
    dm.Stock().SetGoodsBalances(0, false);
    std::printf("book of %d goods and %d document rows filled in %.1f s\n", kGoods, 2 * kRows, seconds(t));

    // ---- sorting by name
    TRefListDataSet list(nullptr, db);
    list.ListQuery().SetSelectText(QStringLiteral("select * from goods a"));
    const std::vector<TRefOrderColumn> columns = {{QStringLiteral("Наименование"), QStringLiteral("NAME")}};
    // The select text has to be set before this call, because the clause is worked out from that
    // text and the fields of the list.
    const TRefListOrder order = RefListOrderClause(QStringLiteral("Наименование"), columns, list.ListSelectFields(),
                                                   list.ListQuery().SelectText());
    std::printf("order clause: %s\n", order.Clause.toUtf8().constData());
    const QString bareSorted = QStringLiteral("select * from goods a order by upper(a.name)");
    auto bareAll = [&](const QString &stop) {
        // Each call runs in a scope of its own, so its set-up and the preparing of the statement
        // count in the bare time. StayIn closes the cursor without ending the transaction, which
        // is left to the scope.
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(bareSorted);
        q.Execute();
        const int n = readBare(q, stop);
        q.Close(fb::EndAction::StayIn);
        return n;
    };
    auto listSorted = [&] {
        list.Close();
        list.CommitRead();
        list.ListQuery().SetOrderClause(order.Clause);
        list.Open();
        // Opening alone does not guarantee that all rows are in memory, as the type-ahead part
        // shows by fetching in steps. Without this the list would be compared with a bare run that
        // reads everything.
        list.FetchAll();
    };
    bareAll(QString());
    listSorted(); // both warmed
    // Starts above any real time, so the first round always replaces it. The fastest of three
    // rounds is kept for each side.
    double best = 1e9, bestBare = 1e9;
    for (int i = 0; i < 3; ++i) {
        t.restart();
        bareAll(QString());
        bestBare = std::min(bestBare, seconds(t));
        // Closing the list and clearing its order happen before the clock restarts, so the timed
        // call begins with a closed, unsorted list and sets the clause anew.
        list.Close();
        list.ListQuery().SetOrderClause(QString());
        t.restart();
        listSorted();
        best = std::min(best, seconds(t));
    }
    report("sort by name, reopen and fetch", best, bestBare, 1.3);
    SameSides("sorted rows", list.RecordCount(), bareAll(QString()));
    list.First();
    const QString firstListed = list.FieldByName(QStringLiteral("NAME"))->AsString();
    SameSides("first sorted name", firstListed,
              uib::UIBQueryValueDB(QStringLiteral("select first 1 a.name from goods a order by upper(a.name)"), {}, db).toString());

    // ---- type-ahead to a row near the end
    list.Last();
    // Relies on the list still being open and fully fetched from the last sorting round. Five back
    // from the last row is the sixth from the end.
    list.MoveBy(-5);
    const QString target = list.FieldByName(QStringLiteral("NAME"))->AsString();
    // Dropping the last character makes a real prefix: a name ending in "42 таб." is looked up by
    // "42 таб", which still holds the whole number.
    const QString prefix = target.left(target.size() - 1);
    best = bestBare = 1e9;
    for (int i = 0; i < 3; ++i) {
        // Reopened every round, so rows fetched by the previous search don't shorten this one. The
        // sort clause set by listSorted is still in force.
        list.Close();
        list.CommitRead();
        list.Open();
        // Brings in the first 100 rows before timing starts, or fewer if a step returns nothing
        // more.
        while (list.RecordCount() < 100 && list.FetchStep() > 0) {
        }
        t.restart();
        list.LocateStarting(QStringLiteral("NAME"), prefix);
        best = std::min(best, seconds(t));
        // Runs after the time is taken. Only the prefix is compared, in upper case, so a row
        // differing just in case also passes.
        SameSides("type-ahead's row", list.FieldByName(QStringLiteral("NAME"))->AsString().left(prefix.size()).toUpper(), prefix.toUpper());
        t.restart();
        QString found;
        {
            fb::WorkScope scope(db, false);
            fb::Statement q(nullptr, scope.transaction());
            q.SetSQL(QStringLiteral("select first 1 a.name from goods a where a.name_norm starting :p order by a.name_norm"));
            q.SetParam(QStringLiteral("p"), Variant(prefix.toUpper()));
            q.Execute();
            found = q.HasRow() ? q.Value(0).toString() : QString();
            q.Close(fb::EndAction::StayIn);
        }
        // Reads the sorted rows from the top down to the found name. The fallback to target
        // matters, since an empty stop would read the whole table.
        bareAll(found.isEmpty() ? target : found);
        bestBare = std::min(bestBare, seconds(t));
    }
    report("type-ahead near the end", best, bestBare, 1.5);
    list.Close();
    list.CommitRead();

    // ---- merging goods
    auto timed = [&](const QStringList &statements) {
        // Rolled back at the end, so every run finds g2 and its rows in place again. The clock
        // covers preparing and executing the statements, but neither the start of the transaction
        // nor the rollback.
        fb::Transaction tr(nullptr, db);
        tr.StartTransaction();
        QElapsedTimer w;
        w.start();
        for (const QString &sql : statements) {
            fb::Statement q(nullptr, &tr);
            q.SetSQL(sql);
            q.Execute();
            q.Close(fb::EndAction::StayIn);
        }
        const double took = seconds(w);
        tr.Rollback();
        return took;
    };
    const QString a = QString::number(g1), b = QString::number(g2);
    const QStringList merge = {QStringLiteral("execute procedure CHANGE_ID_GOODS(%1, %2)").arg(b, a)};
    // The same merge by hand: the rows of b move to a, its registries are deleted, and the goods
    // row goes last, when these tables no longer refer to it.
    const QStringList bare = {
        QStringLiteral("update in_invoices_rows set id_goods = %1 where id_goods = %2").arg(a, b),
        QStringLiteral("update out_invoices_rows set id_goods = %1 where id_goods = %2").arg(a, b),
        QStringLiteral("update in_invoices_rows_reg set id_goods = %1 where id_goods = %2").arg(a, b),
        QStringLiteral("delete from goods_registries where id_goods = %1").arg(b),
        QStringLiteral("delete from goods where id = %1").arg(b),
    };
    // One untimed run of each side first, so that neither pays for a cold start in the measured
    // rounds.
    timed(merge);
    timed(bare);
    best = bestBare = 1e9;
    for (int i = 0; i < 3; ++i) {
        best = std::min(best, timed(merge));
        bestBare = std::min(bestBare, timed(bare));
    }
    report("CHANGE_ID_GOODS of 2,000 rows", best, bestBare, 2.0);
    // What each way leaves (rolled back): the rows of each goods and whether the merged one is gone.
    auto effect = [&](const QStringList &statements) {
        fb::Transaction tr(nullptr, db);
        tr.StartTransaction();
        for (const QString &sql : statements) {
            fb::Statement q(nullptr, &tr);
            q.SetSQL(sql);
            q.Execute();
            q.Close(fb::EndAction::StayIn);
        }
        // Read through the same transaction before the rollback, as the changes are never
        // committed. The five parameters fill the question marks in order. With 1,000 lots a full
        // merge reads "1000/1000 rows kept, 0/0 rows merged, 0 goods left".
        const QString left = uib::UIBQueryValue(
                                 QStringLiteral("select (select count(*) from in_invoices_rows where id_goods = ?) || '/' || "
                                                "(select count(*) from out_invoices_rows where id_goods = ?) || ' rows kept, ' || "
                                                "(select count(*) from in_invoices_rows where id_goods = ?) || '/' || "
                                                "(select count(*) from out_invoices_rows where id_goods = ?) || ' rows merged, ' || "
                                                "(select count(*) from goods where id = ?) || ' goods left' from rdb$database"),
                                 {Variant(g1), Variant(g1), Variant(g2), Variant(g2), Variant(g2)}, &tr)
                                 .toString();
        tr.Rollback();
        return left;
    };
    SameSides("goods merged", effect(merge), effect(bare));
    return SidesExit();
}
