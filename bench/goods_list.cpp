// The goods list on a pharmacy-chain-sized book: 100,000 goods in 20 code groups and 3 group
// categories, balances in 2 storages. The list query of the goods element with storage S1 and
// "Непроданные остатки" is opened to 100 rows, then fetched in full, and the shown balances of
// 40 rows are read again (RefreshRow, as RefreshBalances does); each step is timed against the
// same SQL run bare through statements of the data layer in the same run (the open and the
// full fetch as one cursor: target within 1.3 x; the refresh as 40 keyed selects, in processor
// time with the values compared: target within 1.5 x).
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "BestOfThree.h"
#include "DM.h"
#include "FBUserProgram.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "RefListDataSet.h"
#include "Schema.h"
#include "UibHelpers.h"
#include "WorkScope.h"
#include "p2RefElementGoodsUnit.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

const int kGoods = BenchSize(100000, 2000), kCodeGroups = 20, kCategories = 3, kRefreshed = BenchSize(40, 10);

// Fills the book in the database itself: one statement per table.
void fill(fb::Database *db, qint64 s1, qint64 s2)
{
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; begin "
                        "while (i < %1) do begin "
                        "insert into goods_groups (code, name) values (lpad(:i, 2, '0'), 'Группа ' || :i); i = i + 1; end "
                        "i = 1; while (i <= %2) do begin "
                        "insert into goods_groups_cat (id, name) values (:i, 'Категория ' || :i); "
                        "insert into goods_groups (name, id_goods_groups_cat) values ('Группа категории ' || :i, :i); i = i + 1; end end")
                        .arg(kCodeGroups)
                        .arg(kCategories),
                    {}, db);
    uib::UIBExecSQL(QStringLiteral(
                        "execute block as declare i integer = 0; declare g bigint; begin "
                        "while (i < %1) do begin "
                        "insert into goods (name, code, nds, isdisabled, isliveneed) values ("
                        "'Препарат ' || :i || ' таблетки ' || (50 + mod(:i, 450)) || ' мг', "
                        "lpad(mod(:i, %2), 2, '0') || lpad(:i, 6, '0'), 10, iif(mod(:i, 50) = 0, 1, 0), mod(:i, 3)) "
                        "returning id into :g; "
                        "if (mod(:i, 4) = 0) then insert into goods_groups_ref (id_goods, id_goods_groups) "
                        "values (:g, (select min(id) from goods_groups where id_goods_groups_cat = 1)); "
                        "insert into goods_registries (id_goods, id_storage, balance, balance_dnmr, balance_isnot0) "
                        "values (:g, null, mod(:i, 7), iif(mod(:i, 5) = 0, 2, 1), iif(mod(:i, 7) = 0, 0, 1)); "
                        "insert into goods_registries (id_goods, id_storage, balance, balance_dnmr, balance_isnot0) "
                        "values (:g, %3, mod(:i, 4), 1, iif(mod(:i, 4) = 0, 0, 1)); "
                        "insert into goods_registries (id_goods, id_storage, balance, balance_dnmr, balance_isnot0) "
                        "values (:g, %4, mod(:i, 7) - mod(:i, 4), 1, iif(mod(:i, 7) = mod(:i, 4), 0, 1)); "
                        "i = i + 1; end end")
                        .arg(kGoods)
                        .arg(kCodeGroups)
                        .arg(s1)
                        .arg(s2),
                    {}, db);
}

double seconds(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e9; }

void report(const char *what, double took, double bare)
{
    std::printf("%-28s %8.3f s  bare %8.3f s  ratio %5.2f x%s\n", what, took, bare, took / bare,
                took / bare <= 1.3 ? "  within target" : "  ABOVE TARGET");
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
    const qint64 s1 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S1', 1) returning id"), {}, db).toInt64();
    const qint64 s2 = uib::UIBExecSQL(QStringLiteral("insert into orgs (name, is_storage) values ('S2', 1) returning id"), {}, db).toInt64();
    QElapsedTimer t;
    t.start();
    fill(db, s1, s2);
    std::printf("book of %d goods filled in %.1f s\n", kGoods, seconds(t));

    // The list as the window builds it: the element's select, the macros of S1 with the storage
    // toggle down and "Непроданные остатки".
    Tp2RefElementGoods element;
    const TGoodsFiltResult macros = CheckFiltGroups(s1, true, gbfUnsold, TGoodsListMacros());
    TRefListDataSet list(nullptr, db);
    list.ListQuery().SetSelectText(element.SQLText());
    list.ListQuery().SetMacro(QStringLiteral("WhereGroupFilter"), macros.Macros.WhereGroupFilter);
    list.ListQuery().SetMacro(QStringLiteral("id_storage1"), macros.Macros.IdStorage1);
    list.ListQuery().SetMacro(QStringLiteral("id_storage2"), macros.Macros.IdStorage2);
    list.ListQuery().SetMacro(QStringLiteral("balance_filter"), macros.Macros.BalanceFilter);
    const QString sql = list.ListQuery().ExpandedSQL();
    const QString keyed = list.ListQuery().KeyedSQL();

    // Warm both paths once (metadata, page cache), then time them in turn.
    auto bareOpen = [&](int rows, QList<qint64> *ids) {
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(sql);
        q.Execute();
        int n = 0;
        while (q.HasRow() && !q.Eof() && (rows < 0 || n < rows)) {
            std::vector<Variant> row = q.Row();
            if (ids && ids->size() < kRefreshed)
                *ids << q.Value(QStringLiteral("ID")).toInt64();
            ++n;
            if (!q.Next())
                break;
        }
        q.Close(fb::EndAction::StayIn);
        return n;
    };
    QList<qint64> ids;
    const int total = bareOpen(-1, &ids);
    list.Open();
    list.FetchAll();
    list.Close();
    list.CommitRead();

    t.restart();
    bareOpen(100, nullptr);
    const double bare100 = seconds(t);
    t.restart();
    list.Open();
    while (list.RecordCount() < 100 && list.FetchStep() > 0) {
    }
    const double open100 = seconds(t);
    report("open to 100 rows", open100, bare100);

    t.restart();
    bareOpen(-1, nullptr);
    const double bareAll = seconds(t);
    t.restart();
    list.Close();
    list.CommitRead();
    list.Open();
    list.FetchAll();
    const double all = seconds(t);
    report("open and fetch in full", all, bareAll);
    std::printf("rows listed: %d (bare %d)\n", list.RecordCount(), total);

    // The refresh against the 40 keyed selects, in processor time, best of three each; then the
    // refreshed rows must hold exactly what the bare selects read.
    QList<std::vector<Variant>> bareRows;
    const auto bareRefresh = [&] {
        bareRows.clear();
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(keyed);
        for (const qint64 id : ids) {
            q.SetParam(QStringLiteral("ID"), Variant(id));
            q.Execute();
            if (q.HasRow())
                bareRows << q.Row();
            q.Close(fb::EndAction::StayIn);
        }
        return int(bareRows.size());
    };
    SameSides("RefreshBalances of 40 rows", BestOfThree("RefreshBalances of 40 rows", 1.5, [&] { return list.RefreshRows(ids); }, bareRefresh));
    // The same rows through RefreshRow one at a time (a read transaction and a rebuilt view each).
    SameSides("RefreshRow of 40 rows one by one", BestOfThree("RefreshRow of 40 rows one by one", 1.5, [&] {
        int n = 0;
        for (const qint64 id : ids)
            n += list.RefreshRow(id) ? 1 : 0;
        return n;
    }, bareRefresh));
    int same = 0;
    for (int i = 0; i < ids.size() && i < bareRows.size(); ++i) {
        if (!list.LocateID(ids[i]))
            continue;
        bool equal = true;
        for (int c = 0; c < list.FieldCount() && c < int(bareRows[i].size()); ++c)
            equal = equal && list.Fields(c)->Value().toString() == bareRows[i][size_t(c)].toString();
        same += equal ? 1 : 0;
    }
    std::printf("refreshed rows equal to the bare reads: %d of %d\n", same, int(ids.size()));
    SameSides("refreshed rows equal to the bare reads", same, ids.size());
    return SidesExit();
}
