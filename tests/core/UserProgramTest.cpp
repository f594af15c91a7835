// The current user, the rights keys and their decision from the groups' rules, the saving of
// a rule, the login and context parameters of database components, the script functions.
#include "DataModule.h"
#include "FBUserProgram.h"
#include "FbDataSet.h"
#include "LoginParams.h"
#include "RecordingUiPort.h"
#include "ScriptRegistry.h"
#include "ServiceRegistry.h"
#include "TestDatabase.h"
#include "UibHelpers.h"
#include "ThrowsWithText.h"

#include <QRegularExpression>

using namespace fb;

namespace {

// The connection is a parameter because the login test also runs statements on a Database of its
// own, not just on the fixture's.
void exec(Database *db, const QString &sql) { uib::UIBExecSQLDB(sql, {}, db, true); }

// Groups: 10 administrators, 11 switched off, 12 and 13 ordinary; 2 and 3 ordinary.
void insertGroups(Database *db)
{
    // Ids 14 and 99 are left free: the decision test adds 14 itself and needs 99 to be absent.
    exec(db, QStringLiteral("insert into db_users_groups (id, name, admins, isdisabled) values (10, 'adm', 1, 0)"));
    exec(db, QStringLiteral("insert into db_users_groups (id, name, admins, isdisabled) values (11, 'off', 0, 1)"));
    exec(db, QStringLiteral("insert into db_users_groups (id, name, admins, isdisabled) values (12, 'a', 0, 0)"));
    exec(db, QStringLiteral("insert into db_users_groups (id, name, admins, isdisabled) values (13, 'b', 0, 0)"));
    exec(db, QStringLiteral("insert into db_users_groups (id, name, admins, isdisabled) values (2, 'c', 0, 0)"));
    exec(db, QStringLiteral("insert into db_users_groups (id, name, admins, isdisabled) values (3, 'd', 0, 0)"));
}

// The key is stored exactly as given, so callers write it in upper case, the form the registry
// keeps. The group is not required to exist, which the decision test uses with group 99.
void rule(Database *db, const QString &name, qint64 group, int enabled)
{
    uib::UIBExecSQLDB(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values (?, ?, ?)"),
                      {Variant(name), Variant(group), Variant(enabled)}, db, true);
}

} // namespace

class core_Rights : public DbTest
{
protected:
    // Null until startDM is called, so a test can first check what happens without a data module.
    std::unique_ptr<TCustomDM> dm;
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort;

    void SetUp() override
    {
        DbTest::SetUp();
        previousPort = SetUiPort(port);
        UserProgram()->Clear();
        // The policy caches outlive a single test. They are dropped here and again in TearDown, so
        // that answers built from one test's database do not decide in the next.
        DropPolicyCaches();
        insertGroups(db());
    }
    void TearDown() override
    {
        // The module is destroyed before the caches, the user and the port are reset, and before
        // the base class takes the database down.
        dm.reset();
        DropPolicyCaches();
        UserProgram()->Clear();
        SetUiPort(previousPort);
        DbTest::TearDown();
    }
    // The data module over the test database, registered as IDMInterface.
    void startDM()
    {
        dm = std::make_unique<TCustomDM>();
        dm->DatabaseName = path();
        dm->Connect(false);
        // Connecting alone is not enough for code that looks the module up by interface. Without
        // this registration SavePolicy fails with the message about a missing IDMInterface module.
        dm->RegisterServices();
    }
};

TEST_F(core_Rights, RegistryKeepsOneUpperCasedKeyWithTheLastValues)
{
    RegisterPolicy(QStringLiteral("ref:orgs"), QStringLiteral("a"), QStringLiteral("hint a"), true, false, 5);
    // The same key in another letter case must replace the first entry. All values differ from the
    // first call, so a leftover of the old record would show.
    RegisterPolicy(QStringLiteral("REF:ORGS"), QStringLiteral("b"), QString(), false, true, 7);
    EXPECT_TRUE(UserProgram()->CreateAccess(QStringLiteral("Ref"), QStringLiteral("Справочники"), QStringLiteral("h"),
                                            false, true, 1));
    int found = 0;
    for (const TPolicyRecord &r : PolicyRegistry()) {
        // The comparison ignores case so that a second entry spelled differently would be counted
        // too; the exact spelling is checked inside.
        if (r.name.compare(QStringLiteral("REF:ORGS"), Qt::CaseInsensitive) == 0) {
            ++found;
            EXPECT_EQ(r.name, QStringLiteral("REF:ORGS"));
            EXPECT_EQ(r.MSG, QStringLiteral("b"));
            // The second registration gave an empty hint, so the message text takes its place.
            EXPECT_EQ(r.HINT, QStringLiteral("b"));
            // The last two flags of the call arrive here as numbers: true became DefaultValue 1
            // and false became checking 0.
            EXPECT_EQ(r.DefaultValue, 1);
            EXPECT_EQ(r.checking, 0);
            EXPECT_EQ(r.indexvalue, 7);
        }
    }
    EXPECT_EQ(found, 1);
    // Key order.
    std::vector<TPolicyRecord> all = PolicyRegistry();
    // Strictly ascending names also rule out duplicates anywhere in the registry, not just for the
    // key above.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].name, all[i].name);
    auto ref = std::find_if(all.begin(), all.end(), [](const TPolicyRecord &r) { return r.name == QLatin1String("REF"); });
    // Stops the test here if the key is absent, since the iterator is dereferenced next.
    ASSERT_NE(ref, all.end());
    EXPECT_EQ(ref->HINT, QStringLiteral("h"));
}

TEST_F(core_Rights, DecisionFollowsGroupsAndRules)
{
    // Of the keys used below, T:OPP is left unregistered and has rules only, while UNREG:KEY has
    // neither a registration nor a rule.
    RegisterPolicy(QStringLiteral("REF:ORGS"), QStringLiteral("Организации"), QString(), true, true, 0);
    RegisterPolicy(QStringLiteral("T:DEFOFF"), QStringLiteral("off"), QString(), true, false, 0);
    RegisterPolicy(QStringLiteral("T:DEFON"), QStringLiteral("on"), QString(), true, true, 0);
    RegisterPolicy(QStringLiteral("T:ROW1"), QStringLiteral("row"), QString(), true, false, 0);
    // This denial for the administrators' group must turn out to have no effect.
    rule(db(), QStringLiteral("T:DEFOFF"), 10, 0);
    rule(db(), QStringLiteral("T:DEFON"), 11, 1);
    rule(db(), QStringLiteral("T:ROW1"), 12, 1);
    rule(db(), QStringLiteral("T:OPP"), 12, 1);
    rule(db(), QStringLiteral("T:OPP"), 13, 0);
    rule(db(), QStringLiteral("T:DEFOFF"), 99, 1); // a group this database lacks
    // Group 14 is given no ADMINS or ISDISABLED value and no rule, which makes it the freshly
    // created group of the cases below.
    fib::FibExecSQLDB(QStringLiteral("insert into DB_USERS_GROUPS (ID, NAME) values (14, 'Новая')"), {}, db());

    // Without a data module the registered default decides.
    EXPECT_FALSE(PolicyAllowed(QStringLiteral("T:DEFOFF"), 12));
    EXPECT_TRUE(PolicyAllowed(QStringLiteral("UNREG:KEY"), 12));
    // Group 11 is switched off, yet the answer is yes: without a module its state is not taken
    // into account. The same pair gives false once the module is running.
    EXPECT_TRUE(PolicyAllowed(QStringLiteral("T:DEFON"), 11));

    startDM();
    struct Case { const char *name; qint64 group; bool allowed; };
    const Case cases[] = {
        {"REF:ORGS", 0, true},      {"UNREG:KEY", 0, true},    // no group: everything
        {"T:DEFOFF", 10, true},                                // administrators despite their rule
        {"T:DEFON", 11, false},     {"UNREG:KEY", 11, false},  // switched-off group
        {"T:DEFOFF", 12, false},    {"T:DEFON", 12, true},     // no row: the default
        {"T:ROW1", 12, true},       {"t:row1", 12, true},      // a row ENABLED 1
        {"UNREG:KEY", 12, true},                               // unregistered: allowed
        {"T:DEFON", 14, false},     {"REF:ORGS", 14, false},   // a group without any rule: a new
        {"UNREG:KEY", 14, false},                              // group has no right at all
        {"REF:ORGS", 99, false},    {"T:DEFOFF", 99, false},   // a group the database lacks
        {"T:OPP", 12, true},        {"T:OPP", 13, false},      // each group its own row
    };
    // The group is part of the failure text because the same key appears with several groups.
    for (const Case &c : cases)
        EXPECT_EQ(PolicyAllowed(QString::fromUtf8(c.name), c.group), c.allowed) << c.name << " group " << c.group;

    // Once built, the caches answer without the database.
    dm->Disconnect();
    // T:OPP is unregistered, and such a key is allowed by default. A refusal for group 13 can
    // therefore come only from its rule, remembered from before the disconnect.
    EXPECT_FALSE(PolicyAllowed(QStringLiteral("T:OPP"), 13));
    EXPECT_TRUE(PolicyAllowed(QStringLiteral("T:OPP"), 12));
}

TEST_F(core_Rights, LevelsAndCheckPolicyOfTheCurrentUser)
{
    TFBUserProgram *up = UserProgram();
    struct Case { qint64 group; int level; bool admin; };
    // Group and level change together, so each case checks a pair. Group 0 with level 0, meaning
    // no group at all, counts as an administrator.
    for (const Case &c : {Case{0, 0, true}, Case{10, 1, true}, Case{12, 2, false}}) {
        up->SetUserGroup(c.group);
        up->SetUserLevel(c.level);
        EXPECT_EQ(up->IsAdmin(), c.admin) << c.group;
        EXPECT_EQ(up->UserLevel(), c.level);
    }
    // Both forms must lead to the one program object: the call without an argument and the call
    // with the object itself. A QObject of another kind gives null.
    EXPECT_EQ(GetUserProgramInterface().get(), static_cast<IInterfaceUserProgram *>(up));
    EXPECT_EQ(GetUserProgramInterface(up).get(), static_cast<IInterfaceUserProgram *>(up));
    QObject plain;
    EXPECT_EQ(GetUserProgramInterface(&plain), nullptr);

    // The key is made of digits because CheckPolicyNumber looks up a number by its decimal text:
    // 12345 finds "12345".
    RegisterPolicy(QStringLiteral("12345"), QStringLiteral("number"), QString(), true, false, 0);
    startDM();
    up->SetUserGroup(12);
    EXPECT_FALSE(up->CheckPolicyNumber(12345));
    // In DecisionFollowsGroupsAndRules an unregistered key is allowed for this same group, because
    // there the group has a rule of its own.
    EXPECT_FALSE(up->CheckPolicy(QStringLiteral("unreg:key"))) << "group 12 has no rule here: a new group has no right";
    // Without a group everything is allowed, even a key whose registered default is off.
    up->SetUserGroup(0);
    EXPECT_TRUE(up->CheckPolicyNumber(12345));

    up->ShowWarning();
    // An assertion, not an expectation, because the next lines read element 0.
    ASSERT_EQ(port->Records(UiRecord::ShowHint).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::ShowHint).at(0).Text, QStringLiteral("Запрещена операция для данной группы пользователей"));
    EXPECT_EQ(port->Records(UiRecord::ShowHint).at(0).HintType, mtWarning);
}

TEST_F(core_Rights, SavePolicyKeepsOneRowPerGroupAndOnlyForAdministrators)
{
    RegisterPolicy(QStringLiteral("OPER:IN_INVOICES:EDIT"), QStringLiteral("edit"), QString(), true, true, 0);
    // A rule of a neighbouring group, there to show that saving for group 2 leaves it alone.
    rule(db(), QStringLiteral("OPER:IN_INVOICES:EDIT"), 3, 1);
    TFBUserProgram *up = UserProgram();
    // The user is made an administrator first, so that the failure below comes from the missing
    // module and not from missing rights.
    up->SetUserGroup(10);
    up->SetUserLevel(1);
    try {
        SavePolicy(QStringLiteral("oper:in_invoices:edit"), true, 2);
        // FAIL records the failure and returns from the test, so it does not end up in the catch
        // block.
        FAIL() << "no data module";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не найден модуль с интерфейсом IDMInterface"));
    }
    startDM();
    // The key is given in lower case and must reach the upper-case one. This save has to create a
    // row, since group 2 has no rule yet.
    SavePolicy(QStringLiteral("oper:in_invoices:edit"), true, 2);
    EXPECT_TRUE(PolicyAllowed(QStringLiteral("OPER:IN_INVOICES:EDIT"), 2));
    SavePolicy(QStringLiteral("oper:in_invoices:edit"), false, 2);
    // The check after the first save has already made the program work out an answer, so this one
    // also proves that saving refreshes what is remembered.
    EXPECT_FALSE(PolicyAllowed(QStringLiteral("OPER:IN_INVOICES:EDIT"), 2));
    EXPECT_TRUE(PolicyAllowed(QStringLiteral("OPER:IN_INVOICES:EDIT"), 3));

    up->SetUserGroup(12);
    up->SetUserLevel(2);
    try {
        SavePolicy(QStringLiteral("oper:in_invoices:edit"), true, 2);
        FAIL() << "an ordinary user saved a rule";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Функция доступна только администраторам."));
    }
    // The module and the attachments are closed before isql reads the file. The reset in TearDown
    // then has nothing left to do.
    dm.reset();
    CloseAll();
    const QString out = testdb::Isql(path(), QStringLiteral(
        "select name, id_db_users_groups, enabled from db_policies order by id_db_users_groups;\n"));
    // Two rows are expected: one for group 2, although it was saved twice, and the one inserted
    // for group 3.
    EXPECT_EQ(out.count(QStringLiteral("OPER:IN_INVOICES:EDIT")), 2) << out.toStdString();
    // The stored 0 comes from the administrator's second save. Had the ordinary user's attempt got
    // through, it would be 1.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("OPER:IN_INVOICES:EDIT\\s+2\\s+0")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("OPER:IN_INVOICES:EDIT\\s+3\\s+1")))) << out.toStdString();
}

TEST_F(core_Rights, LoginAndContextParametersOfComponents)
{
    TFBUserProgram *up = UserProgram();
    // Both procedures have the same signature, so one loop covers them, and comparing the pointer
    // picks the message that belongs to each.
    for (auto call : {&SetLoginParams, &SetContextParams}) {
        try {
            call(nullptr);
            FAIL();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), call == &SetLoginParams
                                       ? QStringLiteral("Не указан параметр базы данных в процедуре SetLoginParams")
                                       : QStringLiteral("Не указан параметр компонента базы данных в процедуре SetContextParams"));
        }
    }
    QObject plain;
    try {
        SetLoginParams(&plain);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неизвестный тип базы данных QObject в процедуре SetLoginParams"));
    }
    try {
        SetContextParams(&plain);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неизвестный тип компонента базы данных QObject в процедуре SetContextParams"));
    }
    // A transaction is refused as a login target, with its class name in the message, but
    // SetContextParams accepts one further down.
    Transaction loose;
    EXPECT_TRUE(ThrowsWithText([&] { SetLoginParams(&loose); }, QStringLiteral("Неизвестный тип базы данных fb::Transaction в процедуре SetLoginParams")));

    // Server, port and database make the connection string.
    up->SetServerName(QStringLiteral("srv"));
    up->SetPort(QStringLiteral("3051"));
    up->SetDatabaseName(QStringLiteral("shop"));
    up->SetUserName(QStringLiteral("PELORIA"));
    up->SetPassword(QStringLiteral("pw"));
    Database remote;
    // Starts from a value other than the expected 3, so that the check shows SetLoginParams sets
    // the dialect itself.
    remote.Dialect = 1;
    SetLoginParams(&remote);
    // Server, a slash, the port, a colon and the database name. This object is never attached;
    // only its fields are checked.
    EXPECT_EQ(remote.DatabaseName, QStringLiteral("srv/3051:shop"));
    EXPECT_EQ(remote.UserName, QStringLiteral("PELORIA"));
    EXPECT_EQ(remote.Password, QStringLiteral("pw"));
    EXPECT_EQ(remote.Dialect, 3);
    EXPECT_EQ(remote.CharSet, QStringLiteral("UTF8"));

    // The program's account reads and writes a database made from the schema.
    up->SetServerName(QString());
    // The port is still 3051 from above, but with the server name empty it is left out and the
    // database name is the bare path.
    up->SetDatabaseName(path());
    up->SetID(77);
    Database local;
    SetLoginParams(&local);
    EXPECT_EQ(local.DatabaseName, path());
    local.Attach();
    // An insert followed by an update of the same row shows that the account may do both.
    exec(&local, QStringLiteral("insert into db_users (name, inn) values ('x', '7700')"));
    exec(&local, QStringLiteral("update db_users set inn = '7701' where name = 'x'"));
    // Session variables belong to one attachment, so the value has to be read back through the
    // same local connection that received it.
    SetContextParams(&local);
    EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select rdb$get_context('USER_SESSION','ID_DB_USERS') from rdb$database"),
                                   {}, &local).toString(),
              QStringLiteral("77"));
    EXPECT_EQ(CurrentUserID(), 77);
    // Through a transaction of that attachment.
    up->SetID(78);
    // The id was changed to 78 first, so that the value left by the previous call cannot pass for
    // the result of this one.
    Transaction tr(nullptr, &local);
    SetContextParams(&tr);
    EXPECT_EQ(uib::GetContextVariable(&local, uib::csSession, QStringLiteral("ID_DB_USERS")).toString(), QStringLiteral("78"));
    local.Detach();
}

TEST_F(core_Rights, ScriptFunctionsTellWhoTheUserIs)
{
    ScriptRegistry reg;
    RegisterUserProgramFunctions(reg);
    const ScriptBinding *b = reg.FindBinding(QStringLiteral("TFBUserProgramFunctions"));
    ASSERT_NE(b, nullptr);
    // The loop below indexes four entries, so a different count must stop the test here.
    ASSERT_EQ(b->Functions().size(), 4u);
    const QString expected[4][2] = {
        {QStringLiteral("function UserProgram :string"), QStringLiteral("Возвращает имя текущего пользователя")},
        {QStringLiteral("function UserProgramID :integer"), QStringLiteral("Возвращает номер текущего пользователя")},
        {QStringLiteral("function UserProgramPASS :string"), QStringLiteral("Возвращает пароль текущего пользователя")},
        {QStringLiteral("function UserProgramINN :string"), QStringLiteral("Возвращает ИНН текущего пользователя")},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(b->Functions()[i].declaration, expected[i][0]);
        EXPECT_EQ(b->Functions()[i].description, expected[i][1]);
        EXPECT_EQ(b->Functions()[i].category, QStringLiteral("Peloria"));
    }
    exec(db(), QStringLiteral("insert into db_users (id, name, inn) values (5, 'kassir', '500100732259')"));
    TFBUserProgram *up = UserProgram();
    up->SetID(5);
    up->SetUserNameLoc(QStringLiteral("kassir"));
    up->SetPasswordLoc(QStringLiteral("S3cret!"));
    // Calls a function by name with no object and no arguments. The names are passed in upper
    // case, although the declarations use mixed case.
    auto call = [b](const char *name) {
        ScriptInstance none;
        std::vector<Variant> args;
        return b->Call(none, QString(), QString::fromLatin1(name), args);
    };
    // The row with this user's INN is already in the database, but the function needs a data
    // module to read it and gives an empty string without one.
    EXPECT_EQ(call("USERPROGRAMINN").toString(), QString()); // no data module
    startDM();
    EXPECT_EQ(call("USERPROGRAM").toString(), QStringLiteral("kassir"));
    EXPECT_EQ(call("USERPROGRAMID").toInt64(), 5);
    // A password was set above, yet the script function returns an empty string, so scripts do not
    // get to see it.
    EXPECT_EQ(call("USERPROGRAMPASS").toString(), QString());
    EXPECT_EQ(call("USERPROGRAMINN").toString(), QStringLiteral("500100732259"));
}

// Registers the module twice and expects one entry. The list is shared by the process and may hold
// other modules, so entries are counted by name instead of checking the size of the list.
TEST(core_UserProgram, ScriptModuleIsListedInTheProductSlot)
{
    RegisterUserProgramScriptModule();
    RegisterUserProgramScriptModule();
    int found = 0;
    for (const ScriptModule &m : ScriptModuleList::instance().Modules()) {
        if (m.name == QLatin1String("TFBUserProgramFunctions")) {
            ++found;
            EXPECT_EQ(m.slot, ScriptModuleSlot::Product);
        }
    }
    EXPECT_EQ(found, 1);
}
