// The access rules: the key tree of the rules editor, saving what changed, and carrying the
// rules between databases as "policies.zip".
#include "DataModule.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "FibHelpers.h"
#include "MemDataSet.h"
#include "PoliciesExchange.h"
#include "PoliciesTree.h"
#include "RecordingUiPort.h"
#include "ScriptRegistry.h"
#include "TestDatabase.h"
#include "zvZIPUnit.h"
#include "ThrowsWithText.h"

#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Builds a registered key for the tree tests. With checking false the key is a heading without a
// box; order is compared before the key text when siblings are sorted.
TPolicyRecord policyKey(const char *name, int order = 0, bool checking = true, bool def = true)
{
    TPolicyRecord r;
    r.name = QString::fromUtf8(name);
    r.MSG = QStringLiteral("caption ") + r.name;
    r.HINT = QStringLiteral("hint ") + r.name;
    r.indexvalue = order;
    r.checking = checking ? 1 : 0;
    r.DefaultValue = def ? 1 : 0;
    return r;
}

// Gives one string per rule as group:name:enabled, for example 11:OPER:0, sorted so that two
// databases can be compared directly. Names must not contain the '|' that joins the rows.
QStringList policyRows(fb::Database *db)
{
    const QString all = fib::FIBQueryValueDB("select list(R, '|') from (select ID_DB_USERS_GROUPS || ':' || NAME || ':' || "
                                             "ENABLED as R from DB_POLICIES order by 1)",
                                             {}, db)
                            .toString();
    // Splitting an empty string would give a list with one empty element, so a table without rules
    // is handled apart.
    return all.isEmpty() ? QStringList() : all.split('|');
}
} // namespace

// Gives the tests an ordinary group 11, a switched-off group 12 and an administrators' group 13,
// plus a small branch of registered keys under T5KEY. The data module runs on the test's database
// file, while results are mostly read back through another connection, which sees only what has
// been committed.
class core_Policies : public DbTest
{
protected:
    std::unique_ptr<TCustomDM> dm;
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previous;
    QTemporaryDir dirs;
    void SetUp() override
    {
        DbTest::SetUp();
        previous = SetUiPort(port);
        // The registered keys and the caches belong to the process, not to one test, so both are
        // emptied before the set-up and again after the test.
        UserProgram()->Clear();
        DropPolicyCaches();
        fib::FibExecSQLDB("insert into DB_USERS_GROUPS (ID, NAME) values (11, 'Кассиры')", {}, db());
        fib::FibExecSQLDB("insert into DB_USERS_GROUPS (ID, NAME, ISDISABLED) values (12, 'Старые', 1)", {}, db());
        fib::FibExecSQLDB("insert into DB_USERS_GROUPS (ID, NAME, ADMINS) values (13, 'Админы', 1)", {}, db());
        // A heading without a box, so it gets no row when a group is saved. The keys below it have
        // boxes, and B is the one whose default is off.
        RegisterPolicy("T5KEY", "Раздел", "", false, true, 0);
        RegisterPolicy("T5KEY:A", "Первый", "", true, true, 2);
        RegisterPolicy("T5KEY:B", "Второй", "", true, false, 1);
        RegisterPolicy("T5KEY:B:DEEP", "Глубже", "", true, true, 0);
        startDM(path());
    }
    void TearDown() override
    {
        // The data module goes first, while the database and the port it worked with are still in
        // place.
        dm.reset();
        DropPolicyCaches();
        UserProgram()->Clear();
        SetUiPort(previous);
        DbTest::TearDown();
    }
    void startDM(const QString &file)
    {
        // Destroys the old module before the new one is built; a plain assignment would construct
        // the second while the first still exists.
        dm.reset();
        dm = std::make_unique<TCustomDM>();
        dm->DatabaseName = file;
        dm->Connect(false);
        dm->RegisterServices();
    }
    int policyCount() { return fib::FIBQueryValueDB("select count(*) from DB_POLICIES", {}, Other()).toInt(); }
};

TEST(core_PoliciesTreeBuild, KeysGoUnderTheirPrefixInOrderThenKey)
{
    TPoliciesTree t;
    // REF is a heading. Rules are given for REF:B and OPER only, so REF:C has to fall back to its
    // default.
    t.Build({policyKey("REF", 5, false), policyKey("REF:B", 0), policyKey("REF:a", 0), policyKey("REF:C", -1),
             policyKey("REFS", 1), policyKey("OPER", 9), policyKey("OPER:X:Y", 0)},
            {{"REF:B", false}, {"OPER", true}});
    std::vector<QString> order;
    for (const auto &[node, depth] : t.DisplayOrder())
        order.push_back(QString::number(depth) + ' ' + t.Nodes[size_t(node)].Key);
    // "REFS" begins with "REF": the rule is the plain beginning of the key
    EXPECT_EQ(order, (std::vector<QString>{"0 REF", "1 REF:C", "1 REF:a", "1 REF:B", "1 REFS", "0 OPER", "1 OPER:X:Y"}));
    const TPolicyNode &heading = t.Nodes[size_t(t.Find("REF"))];
    EXPECT_FALSE(heading.HasCheck);
    EXPECT_FALSE(t.Nodes[size_t(t.Find("REF:B"))].Checked); // the rule
    EXPECT_TRUE(t.Nodes[size_t(t.Find("REF:C"))].Checked);  // the default
    EXPECT_TRUE(t.Nodes[size_t(t.Find("OPER"))].Checked);   // the rule
    // Changes are counted against the state after Build, so boxes set by a rule or a default are
    // not changes.
    EXPECT_TRUE(t.ChangedNodes().empty());
    t.SetChecked(t.Find("REF:C"), false);
    EXPECT_EQ(t.ChangedNodes(), std::vector<int>{t.Find("REF:C")});
}

TEST(core_PoliciesTreeBuild, ABoxTicksOrClearsItsWholeSubtreeAndShowsMixed)
{
    TPoliciesTree t;
    // With no rules passed the boxes start clear although the keys default to on. REF and REF:A:Y
    // are headings, so a tick has to pass through REF:A:Y to reach REF:A:Y:Z.
    t.Build({policyKey("REF", 0, false), policyKey("REF:A"), policyKey("REF:A:X"), policyKey("REF:A:Y", 0, false),
             policyKey("REF:A:Y:Z"), policyKey("REF:B"), policyKey("OPER")},
            {});
    auto node = [&](const char *k) { return t.Find(k); };
    auto checked = [&](const char *k) { return t.Nodes[size_t(node(k))].Checked; };
    struct Step
    {
        const char *key;
        bool tick;
        std::vector<const char *> on;  // boxes ticked afterwards
        Qt::CheckState ref, a;         // as "REF" and "REF:A" show then
    };
    // The steps build on one another. Clearing REF:A:Y:Z in the third leaves REF:A itself ticked,
    // but both it and REF then show as mixed. OPER stays clear throughout, as it lies outside the
    // branch.
    const Step steps[] = {
        {"REF:A", true, {"REF:A", "REF:A:X", "REF:A:Y:Z"}, Qt::PartiallyChecked, Qt::Checked},
        {"REF", true, {"REF:A", "REF:A:X", "REF:A:Y:Z", "REF:B"}, Qt::Checked, Qt::Checked},
        {"REF:A:Y:Z", false, {"REF:A", "REF:A:X", "REF:B"}, Qt::PartiallyChecked, Qt::PartiallyChecked},
        {"REF", false, {}, Qt::Unchecked, Qt::Unchecked},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string(s.key) + (s.tick ? " ticked" : " cleared"));
        t.SetChecked(node(s.key), s.tick);
        for (const char *k : {"REF:A", "REF:A:X", "REF:A:Y:Z", "REF:B", "OPER"})
            EXPECT_EQ(checked(k), std::find_if(s.on.begin(), s.on.end(), [&](const char *o) { return QByteArray(o) == k; })
                                      != s.on.end())
                << k;
        EXPECT_EQ(t.ShownState(node("REF")), s.ref);
        EXPECT_EQ(t.ShownState(node("REF:A")), s.a);
        EXPECT_EQ(t.ShownState(node("OPER")), Qt::Unchecked);
    }
}

TEST_F(core_Policies, AGroupWithoutRulesHasNoKeyAndSavesOnlyChanges)
{
    TPoliciesTree t;
    ASSERT_TRUE(t.Load(11));
    // Defaults on or off: a group without rules has every box clear, as it has no right.
    EXPECT_FALSE(t.Nodes[size_t(t.Find("T5KEY:A"))].Checked);
    EXPECT_FALSE(t.Nodes[size_t(t.Find("T5KEY:B"))].Checked);
    EXPECT_FALSE(t.Nodes[size_t(t.Find("T5KEY:B:DEEP"))].Checked);
    EXPECT_FALSE(PolicyAllowed("T5KEY:A", 11));
    EXPECT_EQ(t.Nodes[size_t(t.Find("T5KEY:B:DEEP"))].Parent, t.Find("T5KEY:B"));
    // Nothing was touched, so no row is written and the group still counts as one without rules.
    EXPECT_EQ(t.Save(), 0);
    EXPECT_EQ(policyCount(), 0);

    // Ticking "T5KEY:B" ticks the key below it too; the first save of a new group writes every
    // box, so that a key it left clear stays denied.
    t.SetChecked(t.Find("T5KEY:B"), true);
    // A lower bound, because the save covers the other registered keys too; rowsOf below narrows
    // the check to the T5KEY branch.
    EXPECT_GE(t.Save(), 3);
    auto rowsOf = [&] {
        return policyRows(Other()).filter(QRegularExpression(QStringLiteral("^11:T5KEY")));
    };
    EXPECT_EQ(rowsOf(), (QStringList{"11:T5KEY:A:0", "11:T5KEY:B:1", "11:T5KEY:B:DEEP:1"}));
    // A save makes the current state the new starting point, so a second one finds nothing to
    // write.
    EXPECT_EQ(t.Save(), 0);
    EXPECT_TRUE(PolicyAllowed("T5KEY:B:DEEP", 11));
    EXPECT_FALSE(PolicyAllowed("T5KEY:A", 11));

    // From then on only what changes is written.
    TPoliciesTree again;
    ASSERT_TRUE(again.Load(11));
    EXPECT_FALSE(again.Nodes[size_t(again.Find("T5KEY:A"))].Checked);
    EXPECT_TRUE(again.Nodes[size_t(again.Find("T5KEY:B"))].Checked);
    again.SetChecked(again.Find("T5KEY:B"), false);
    // Clearing B clears DEEP with it, which makes two changes; A was already stored as 0 and is
    // not written again.
    EXPECT_EQ(again.Save(), 2);
    EXPECT_EQ(rowsOf(), (QStringList{"11:T5KEY:A:0", "11:T5KEY:B:0", "11:T5KEY:B:DEEP:0"}));
}

TEST_F(core_Policies, SwitchedOffAdministratorsMissingAndNoGroup)
{
    TPoliciesTree t;
    // Both groups still load, so their rules can be edited; the user only gets a hint that they
    // will have no effect.
    EXPECT_TRUE(t.Load(12));
    EXPECT_TRUE(t.Load(13));
    QStringList infos;
    for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
        infos << r.Text;
    EXPECT_EQ(infos, (QStringList{"Группа отключена. Созданные правила не будут использованы",
                                  "Группа имеет права администраторов. Созданные правила не будут использованы"}));
    EXPECT_FALSE(t.Load(999));
    // The tree of group 13 must not stay behind after a failed load, or a later save could write
    // to the wrong group.
    EXPECT_TRUE(t.Nodes.empty());
    EXPECT_FALSE(t.Load(0));
    EXPECT_EQ(t.Save(), 0);
    EXPECT_EQ(port->Records(UiRecord::PrepareHint).last().Text, "Не указана группа пользователей");
    // Loading looks up the running data module through its interface, so without one it has to
    // fail with an exception.
    dm.reset();
    EXPECT_TRUE(ThrowsWithText([&] { t.Load(11); }, QStringLiteral("Не найден модуль с интерфейсом IDMInterface")));
}

TEST_F(core_Policies, ExportWritesACopyIntoEveryListedFolder)
{
    fib::FibExecSQLDB("insert into DB_POLICIES (NAME, ID_DB_USERS_GROUPS, ENABLED) values ('OPER', 11, 0)", {}, db());
    const QString a = dirs.path() + "/a", b = dirs.path() + "/b/deeper";
    // The list is separated by semicolons; the blank entry and the trailing separator are to be
    // skipped. Neither folder exists yet, and b/deeper needs two levels created.
    ExportPolicies(a + "; ;" + b + ";");
    for (const QString &d : {a, b}) {
        SCOPED_TRACE(d.toStdString());
        TZipStreams items;
        UnzipStreamNames(d + "/policies.zip", nullptr, items);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0]->FileName, "policies.cds");
        MemDataSet rows;
        rows.LoadFromBytes(items[0]->Data);
        EXPECT_EQ(rows.RecordCount(), 1);
        EXPECT_EQ(rows.FieldByName("NAME")->AsString(), "OPER");
    }
    // Only the two listed branches appear, so the blank entry created no folder.
    EXPECT_EQ(QDir(dirs.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"a", "b"}));
}

TEST_F(core_Policies, ImportReplacesTheRulesOrLeavesThemAsTheyWere)
{
    fib::FibExecSQLDB("insert into DB_POLICIES (NAME, ID_DB_USERS_GROUPS, ENABLED) values ('OPER', 11, 0)", {}, db());
    fib::FibExecSQLDB("insert into DB_POLICIES (NAME, ID_DB_USERS_GROUPS, ENABLED) values ('REF', 12, 1)", {}, db());
    ExportPolicies(dirs.path());
    // Taken before the switch to the second database; the comparisons below use it as the expected
    // state.
    const QStringList exported = policyRows(Other());

    // a second database takes them over
    CloseAll();
    dm.reset();
    const QString second = testdb::FreshCopy();
    {
        auto other = testdb::Attach(second);
        // This rule is not in the package, so it shows whether the import replaces the table or
        // only adds to it.
        fib::FibExecSQLDB("insert into DB_POLICIES (NAME, ID_DB_USERS_GROUPS, ENABLED) values ('GONE', 5, 1)", {}, other.get());
    }
    startDM(second);
    ImportPolicies(dirs.path() + "/policies.zip");
    {
        auto other = testdb::Attach(second);
        EXPECT_EQ(policyRows(other.get()), exported);
    }

    // broken packages change nothing
    struct Case
    {
        const char *name;
        QByteArray zip;
        const char *error;
    } cases[] = {
        {"no packet", ZipBytesAsFile("x", "other.cds"), "Не найден файл policies.cds"},
        {"broken packet", ZipBytesAsFile("not a packet", "POLICIES.CDS"), nullptr},
        {"not a zip", QByteArray("plain text"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dirs.path() + "/bad.zip";
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.zip);
        f.close();
        try {
            ImportPolicies(file);
            ADD_FAILURE() << "imported";
        } catch (const Exception &e) {
            if (c.error) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
            }
        }
        auto other = testdb::Attach(second);
        // The rules from the good import must survive the failed one.
        EXPECT_EQ(policyRows(other.get()), exported);
    }
    try {
        ImportPolicies(dirs.path() + "/missing.zip");
        ADD_FAILURE() << "imported";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Файл " + dirs.path() + "/missing.zip не найден.");
    }
}

TEST_F(core_Policies, ImportFromFoldersTakesEveryPackageAndDeletesIt)
{
    fib::FibExecSQLDB("insert into DB_POLICIES (NAME, ID_DB_USERS_GROUPS, ENABLED) values ('OPER', 11, 0)", {}, db());
    // The package lies one level below the folder passed to the import, so the search has to go
    // into subfolders.
    ExportPolicies(dirs.path() + "/in/x");
    // Emptied so that the single rule counted at the end can only have come from the package.
    fib::FibExecSQLDB("delete from DB_POLICIES", {}, db());
    EXPECT_EQ(policyCount(), 0);
    // The second folder does not exist and is to be passed over without an error; the blank after
    // the semicolon is not part of its name.
    ImportPoliciesFromDir(dirs.path() + "/in; " + dirs.path() + "/none");
    EXPECT_EQ(policyCount(), 1);
    EXPECT_FALSE(QFile::exists(dirs.path() + "/in/x/policies.zip"));
}

TEST_F(core_Policies, TheScriptModuleDeclaresTheThreeProcedures)
{
    ScriptRegistry reg;
    RegisterPoliciesFunctions(reg);
    const ScriptBinding *b = reg.FindBinding("TCallMethodPolicies");
    ASSERT_TRUE(b);
    QStringList declared;
    for (const auto &f : b->Functions())
        declared << f.declaration + " | " + f.category;
    // Compares the declarations as exact text and in order, so a change of spelling, spacing or
    // sequence in the module shows up here.
    EXPECT_EQ(declared, (QStringList{"procedure ExportPolicies(Const OutputDirs :string) | Peloria",
                                     "procedure ImportPolicies(Const FileName :string) | Peloria",
                                     "procedure ImportPoliciesFromDir(Const InputDir :string) | Peloria"}));
}
