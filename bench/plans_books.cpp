// The plan books where they have volume, against the same statements run bare on the data layer
// in the same run, best of three rounds of processor time:
// - a sales plan of 5,000 rows opened through TGoodsPlanRows (its select, the monthly values
//   and the sort) against the bare fetch of the same select;
// - one storage's 500 requirements copied to 100 storages through TAssortPlans (a unit of work
//   per storage) against the same delete and inserts run bare, one transaction per storage.
// Goal: at most 1.3 times the bare time.
//   bench_plans_books [rows] [storages]   (defaults 5,000 and 100)
#include "AssortPlans.h"
#include "BenchDatabase.h"
#include "CpuClock.h"
#include "FbStatement.h"
#include "GoodsPlanRows.h"
#include "MemDataSet.h"
#include "WorkScope.h"
#include "SidesCheck.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

namespace {

// Runs one statement in its own transaction and commits it, so the next call sees its rows. If
// Execute throws, Commit is not reached.
void exec(fb::Database *db, const QString &sql)
{
    fb::WorkScope scope(db, true);
    fb::Statement q(nullptr, scope.transaction());
    q.SetSQL(sql);
    q.Execute();
    q.Close(fb::EndAction::StayIn);
    scope.Commit();
}

// Returns the least processor time of three runs. As f is called three times, it has to leave a
// state from which it can run again; the copies below do so by replacing the rows of the target
// storages.
template <class F> double best(F f)
{
    double b = 1e9;
    for (int i = 0; i < 3; ++i) {
        CpuTimer t;
        f();
        b = std::min(b, t.seconds());
    }
    return b;
}

void report(const char *what, double project, double bare)
{
    // A very short run may measure as zero; the ratio is then printed as 0.00 instead of dividing
    // by it.
    std::printf("%-60s project %.3f s  bare %.3f s  ratio %.2f\n", what, project, bare, bare > 0 ? project / bare : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int storages = argc > 2 ? std::atoi(argv[2]) : 100;
    BenchDatabase base;
    fb::Database *db = base.Module().GetDB();
    // The buyer comes before the plan header, which refers to it by id.
    exec(db, QStringLiteral("insert into orgs (id, name) values (1, 'Покупатель')"));
    exec(db, QStringLiteral("insert into goods_out_plan_headers (id, date_start, months_count, id_orgs) values (1, '2024-01-01', 3, 1)"));
    // Goods get explicit ids i + 1, so the plan rows can name them without reading them back.
    // Every fourth row has the denominator 2 and the others null: row 0 holds 7 over 2, row 1
    // plain 8. The string function therefore meets both kinds.
    exec(db, QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                            "insert into goods (id, name, mnn) values (:i + 1, 'Товар ' || :i, 'МНН ' || mod(:i, 300)); "
                            "insert into goods_out_plan_rows (id_goods_out_plan_headers, id_goods, quantity_all, quantity_all_dnmr, price) "
                            "values (1, :i + 1, :i + 7, iif(mod(:i, 4) = 0, 2, null), 10.5); i = i + 1; end end")
                 .arg(rows));
    // The loop runs to i = storages inclusive, making storage 100 the source and the ones from 101
    // the targets. Each of the 500 requirements names either an assortment plan (every tenth) or
    // goods, never both. The goods ids reach 500, which the goods table holds only when rows is at
    // least 500.
    exec(db, QStringLiteral("execute block as declare i integer = 0; begin while (i <= %1) do begin "
                            "insert into orgs (id, name, is_storage) values (:i + 100, 'Склад ' || :i, 1); i = i + 1; end "
                            "i = 0; while (i < 50) do begin insert into assort_groups (id, name) values (:i + 1, 'План ' || :i); i = i + 1; end "
                            "i = 0; while (i < 500) do begin insert into assort_groups_storages (id_storage, id_assort_groups, id_goods) "
                            "values (100, iif(mod(:i, 10) = 0, mod(:i, 50) + 1, null), iif(mod(:i, 10) = 0, null, :i + 1)); i = i + 1; end end")
                 .arg(storages));

    // The plan's rows.
    TGoodsPlanRows plan(db, TGoodsPlanKind::Out);
    plan.PlanID = 1;
    // QUANTITY_PM is a plain 0 here, so the bare side does not pay for the monthly values or the
    // sort.
    const QString select = QStringLiteral("select a.*,b.name,b.mnn,cast(0 as float) as QUANTITY_PM,"
                                          "get_rational_norm_string(a.quantity_all,a.quantity_all_dnmr) as QUANTITY_ALL_STRING "
                                          "from goods_out_plan_rows a left join goods b on a.id_goods = b.id where a.id_goods_out_plan_headers = :id");
    // An untimed opening warms the pages before either side is measured.
    plan.Open(0);
    int fetched = 0;
    const double openBare = best([&] {
        fb::WorkScope scope(db, false);
        fb::Statement q(nullptr, scope.transaction());
        q.SetSQL(select);
        q.SetParam(QStringLiteral("id"), Variant(qint64(1)));
        // Rows are kept in memory, so that both sides end up holding the whole result.
        std::vector<std::vector<Variant>> got;
        q.Execute();
        while (!q.Eof()) {
            got.push_back(q.Row());
            q.Next();
        }
        q.Close(fb::EndAction::StayIn);
        fetched = int(got.size());
    });
    const double openProject = best([&] {
        // Closing is inside the measured work, so dropping the previous rows counts against the
        // project side.
        plan.Rows.Close();
        plan.Open(0);
    });
    std::printf("plan rows: %d shown, %d fetched bare\n", plan.Rows.RecordCount(), fetched);
    SameSides("plan rows", plan.Rows.RecordCount(), fetched);
    report("plan detail through TGoodsPlanRows (QUANTITY_PM, sort)", openProject, openBare);

    // The copy.
    TAssortPlans assort(db);
    MemDataSet shown;
    // Loads the requirements of storage 100, the source of both copies.
    assort.OpenRequirements(shown, 100, 0);
    QList<qint64> targets;
    for (int i = 1; i <= storages; ++i)
        targets << 100 + i;
    const double copyProject = best([&] { assort.CopyToStorages(shown, targets, TAssortCopyKind::All); });
    // The requirements the target storages hold.
    auto copied = [&] {
        return uib::UIBQueryValueDB(QStringLiteral("select count(*) from assort_groups_storages where id_storage > 100"), {}, db).toInt64();
    };
    // Must be read before the bare copy, which replaces the rows of the same storages.
    const qint64 copiedByProject = copied();
    std::vector<std::pair<Variant, Variant>> values;
    // Starts again from the first row, wherever the copy left the cursor. Collecting the values
    // here keeps the dataset's cost out of the bare time.
    for (shown.First(); !shown.Eof(); shown.Next())
        values.emplace_back(shown.FieldByName(QStringLiteral("ID_ASSORT_GROUPS"))->Value(), shown.FieldByName(QStringLiteral("ID_GOODS"))->Value());
    const double copyBare = best([&] {
        for (qint64 storage : targets) {
            fb::WorkScope scope(db, true);
            fb::Statement del(nullptr, scope.transaction());
            // The targets already hold rows from the project's copy or an earlier run; without the
            // delete the inserts would add a second set.
            del.SetSQL(QStringLiteral("delete from assort_groups_storages where id_storage = :id"));
            del.SetParam(QStringLiteral("id"), Variant(storage));
            del.Execute();
            del.Close(fb::EndAction::StayIn);
            fb::Statement ins(nullptr, scope.transaction());
            ins.SetSQL(QStringLiteral("insert into assort_groups_storages (id_storage,id_assort_groups,id_goods) values (:id_storage,:id_assort_groups,:id_goods)"));
            for (const auto &v : values) {
                ins.SetParam(QStringLiteral("id_storage"), Variant(storage));
                // One of the two values is null in each requirement and is passed on as null.
                ins.SetParam(QStringLiteral("id_assort_groups"), v.first);
                ins.SetParam(QStringLiteral("id_goods"), v.second);
                ins.Execute();
            }
            ins.Close(fb::EndAction::StayIn);
            // Commits inside the loop, giving one transaction per storage, as the copy through
            // TAssortPlans works.
            scope.Commit();
        }
    });
    std::printf("requirements copied: %d x %d\n", int(values.size()), storages);
    SameSides("requirements copied", copiedByProject, copied());
    // Two equal counts could both be wrong, so the result is also checked against the source: 500
    // requirements x 100 storages = 50,000. The cast makes the product a long long before it is
    // multiplied.
    SameSides("requirements copied against the storage's", copiedByProject, static_cast<long long>(values.size()) * storages);
    report("copy to storages through TAssortPlans", copyProject, copyBare);
    return SidesExit();
}
