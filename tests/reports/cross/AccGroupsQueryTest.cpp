// The assortment-plan crosses on the reports seed with one plan P1 = {G10} assigned to S1, G10
// also assigned to S1 individually, and an empty plan P2 assigned nowhere: the three statements'
// generated fields, the field-name parsing and the caption look-ups.
#include "AccGroupsQuery.h"
#include "DBThread.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"
#include "WorkScope.h"

#include <QPointer>

namespace {

// Generated IDs of the two plans. They stay 0 until accAddPlans fills them, and the tests build
// column names such as ACC<P1> from them.
struct AccPlans
{
    qint64 P1 = 0, P2 = 0;
};

// Adds the plans through a connection of its own and closes it again, so it has to run before the
// fixture connects to the same file.
AccPlans accAddPlans(const QString &path, const ReportsSeed &seed)
{
    auto db = testdb::Attach(path);
    fb::WorkScope scope(db.get(), true);
    fb::Transaction *tr = scope.transaction();
    AccPlans p;
    // "returning id" hands back the generated key, which the rows below and the tests refer to.
    p.P1 = fb::QueryValue(tr, QStringLiteral("insert into assort_groups (name) values ('P1') returning id"), {}).toInt64();
    p.P2 = fb::QueryValue(tr, QStringLiteral("insert into assort_groups (name) values ('P2') returning id"), {}).toInt64();
    fb::QueryValue(tr, QStringLiteral("insert into assort_groups_goods (id_assort_groups, id_goods) values (:g, :goods)"),
                   {Variant(p.P1), Variant(seed[QStringLiteral("G10")])});
    fb::QueryValue(tr, QStringLiteral("insert into assort_groups_storages (id_assort_groups, id_storage) values (:g, :s)"),
                   {Variant(p.P1), Variant(seed[QStringLiteral("S1")])});
    // An individual assignment lives in the same table as a plan's: id_goods is filled and
    // id_assort_groups is left out. The [Инд.] text and the ACC_IND column come from this row.
    fb::QueryValue(tr, QStringLiteral("insert into assort_groups_storages (id_goods, id_storage) values (:goods, :s)"),
                   {Variant(seed[QStringLiteral("G10")]), Variant(seed[QStringLiteral("S1")])});
    // Without the commit the rows would be invisible to the connection the tests open next.
    scope.Commit();
    db->Detach();
    return p;
}

} // namespace

class cross_AccGroups : public ReportsTest
{
protected:
    // The order matters: the file is written to, so each test takes its own copy, and the plans
    // are in it before connect opens it.
    void SetUp() override
    {
        ReportsTest::SetUp();
        FPath = seededPath(true);
        FPlans = accAddPlans(FPath, seed());
        connect(FPath);
    }
    // Runs the statement; the rows as texts of the fields, in the result's order.
    QStringList run(const TAccGroupsQuery &q, const QStringList &fields, QStringList *fieldNames = nullptr)
    {
        MemDataSet result;
        auto *t = new TDBThread(true, enUIB);
        t->SetReturnData(&result);
        BuildAccGroupsSQL(q, *t);
        // Copied before the start, because the failure message needs the text after the thread
        // object is gone.
        const QString sql = t->SQLText;
        QString error;
        // The error is taken out of the thread here, while the object still exists.
        t->OnTerminate = [&](TDBThread *th) { error = th->ExceptionMessage(); };
        QPointer<TDBThread> guard(t);
        t->start();
        // The guard turns null when the thread object is deleted, and that ends the wait. After
        // this line t must not be used; only the copies and the result remain.
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << sql.toStdString();
        // Names are appended, so a caller that reuses its list clears it first. They are
        // upper-cased to keep the comparisons independent of letter case, and an unopened result
        // adds none.
        if (fieldNames && result.Active())
            for (int i = 0; i < result.FieldCount(); ++i)
                *fieldNames << result.Fields(i)->FieldName().toUpper();
        return ReportRowTexts(&result, fields);
    }
    qint64 id(const char *n) const { return seed()[QString::fromLatin1(n)]; }
    QString FPath;
    AccPlans FPlans;
};

TEST_F(cross_AccGroups, GoodsByStoragesShowsBalancesAndPlanTexts)
{
    TAccGroupsQuery q;
    q.Storages = {id("S1"), id("S2")};
    // Generated columns end in the storage's ID, so the expected names are built from the seed's
    // IDs and not written out.
    const QString s1 = QString::number(id("S1")), s2 = QString::number(id("S2"));
    QStringList names;
    QStringList rows = run(q, {"CODE", "OSTAT" + s1, "STORAGE" + s1, "OSTAT" + s2, "STORAGE" + s2}, &names);
    // The fixed columns come first, then an OSTAT and STORAGE pair for each storage in the order
    // of q.Storages.
    EXPECT_EQ(names, QStringList({"ID", "NAME", "CODE", "GR_NAME", "OSTAT" + s1, "STORAGE" + s1, "OSTAT" + s2, "STORAGE" + s2}));
    // Balances at S1 / S2 as the seed leaves them; only G10 is carried at S1, by itself and by P1.
    EXPECT_TRUE(rows.contains(QStringLiteral("A1|9|[Инд.] P1|1|"))) << rows.join(QLatin1Char('\n')).toStdString();
    rows = run(q, {"CODE", "STORAGE" + s1, "STORAGE" + s2});
    rows.sort();
    EXPECT_EQ(rows, QStringList({"A1|[Инд.] P1|", "B1||", "C1||"}));
    // The plan alone, without the individual assignment: no leading blank is left.
    auto db = testdb::Attach(FPath);
    // FDM holds the database that run uses. It is dropped before the data changes and connect
    // makes a new one afterwards.
    FDM.reset();
    fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
        // Only individual assignments have id_goods filled, so the plan's own row for S1 survives
        // the delete.
        fb::QueryValue(tr, QStringLiteral("delete from assort_groups_storages where id_goods is not null"), {});
    });
    db->Detach();
    connect(FPath);
    q.Storages = {id("S1")};
    EXPECT_TRUE(run(q, {"CODE", "STORAGE" + s1}).contains(QStringLiteral("A1|P1")));
    // No storage checked: the goods with their groups only.
    q.Storages.clear();
    names.clear();
    run(q, {"CODE"}, &names);
    EXPECT_EQ(names, QStringList({"ID", "NAME", "CODE", "GR_NAME"}));
}

TEST_F(cross_AccGroups, PlanWindowsMarkAssignmentsAndContents)
{
    const QString p1 = QString::number(FPlans.P1), p2 = QString::number(FPlans.P2);
    TAccGroupsQuery q;
    q.Window = TAccGroupsWindow::StoragesPlans;
    q.Plans = {FPlans.P1, FPlans.P2};
    QStringList rows = run(q, {"NAME", "ACC_IND", "ACC" + p1, "ACC" + p2});
    // S1 has a plus for the individual assignment and one for P1. P2 is assigned nowhere, so its
    // column stays empty in each row, and storages without any assignment are still listed.
    EXPECT_EQ(rows, QStringList({"Орг H|||", "Орг S1|+|+|", "Орг S2|||"}));
    // Only S2 checked of the storages: S1 goes.
    q.StoragesFilter = [this](TIDArray &) { return QStringLiteral("a.id = ") + QString::number(id("S2")); };
    EXPECT_EQ(run(q, {"ID"}), QStringList{QString::number(id("S2"))});

    TAccGroupsQuery g;
    g.Window = TAccGroupsWindow::GoodsPlans;
    g.Plans = {FPlans.P1};
    rows = run(g, {"CODE", "ACC" + p1});
    EXPECT_TRUE(rows.contains(QStringLiteral("A1|+")));
    // Exactly one marked row: the goods outside P1 are listed without a plus.
    EXPECT_EQ(rows.filter(QStringLiteral("|+")).size(), 1);
    // A disabled goods item shows only with the active filter off.
    auto db = testdb::Attach(FPath);
    FDM.reset();
    fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
        fb::QueryValue(tr, QStringLiteral("update goods set isdisabled = 1 where id = :id"), {Variant(id("G10"))});
    });
    db->Detach();
    connect(FPath);
    EXPECT_FALSE(run(g, {"CODE"}).contains(QStringLiteral("A1")));
    g.FilterOnlyActive = false;
    EXPECT_TRUE(run(g, {"CODE"}).contains(QStringLiteral("A1")));
}

TEST_F(cross_AccGroups, FieldNamesAndCaptions)
{
    // Prefixes match in either letter case. A tail that is not a number keeps the kind and gives
    // ID 0 (STORAGEX), while ACC_IND, though it begins with ACC, is no plan column.
    const struct
    {
        TAccGroupsWindow w;
        const char *field;
        TAccColumnKind kind;
        qint64 id;
    } cases[] = {
        {TAccGroupsWindow::GoodsStorages, "STORAGE17", TAccColumnKind::Plans, 17},
        {TAccGroupsWindow::GoodsStorages, "ostat17", TAccColumnKind::Balance, 17},
        {TAccGroupsWindow::GoodsStorages, "STORAGEX", TAccColumnKind::Plans, 0},
        {TAccGroupsWindow::GoodsStorages, "GR_NAME", TAccColumnKind::None, 0},
        {TAccGroupsWindow::StoragesPlans, "ACC5", TAccColumnKind::Plan, 5},
        {TAccGroupsWindow::StoragesPlans, "ACC_IND", TAccColumnKind::None, 0},
        {TAccGroupsWindow::GoodsPlans, "ACC5", TAccColumnKind::Plan, 5},
        {TAccGroupsWindow::GoodsPlans, "CODE", TAccColumnKind::None, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const TAccGeneratedField f = AccGroupsField(c.w, QString::fromLatin1(c.field));
        EXPECT_EQ(f.Kind, c.kind);
        EXPECT_EQ(f.ID, c.id);
    }
    fb::Database *db = FDM->GetDB();
    EXPECT_EQ(AccGroupsCaption(db, {TAccColumnKind::Balance, id("S1")}), QStringLiteral("Орг S1|Остаток"));
    EXPECT_EQ(AccGroupsCaption(db, {TAccColumnKind::Plans, id("S2")}), QStringLiteral("Орг S2|Планы"));
    // An unknown storage loses only its name and keeps the part after the bar; an unknown plan,
    // below, has an empty caption.
    EXPECT_EQ(AccGroupsCaption(db, {TAccColumnKind::Plans, 999999}), QStringLiteral("|Планы"));
    EXPECT_EQ(AccGroupsCaption(db, {TAccColumnKind::Plan, FPlans.P2}), QStringLiteral("P2"));
    EXPECT_EQ(AccGroupsCaption(db, {TAccColumnKind::Plan, 999999}), QString());
}
