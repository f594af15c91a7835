/*
 * Keeps the data of the logged-in user and decides what a user group may do. Rights keys go into
 * an in-memory registry, while the rules of the groups are read from two database tables into
 * caches when a decision first needs them. A decision gathers its facts either from those caches
 * or from a snapshot read in a caller's transaction, and both ways end in the same decision
 * function. User data, registry and caches share one recursive mutex. Rules that change in the
 * database take effect for cached decisions only after the caches are dropped, which saving a rule
 * does itself once it has committed. The right to run data-changing scripts and the script
 * functions about the user build on the same object.
 */
#include "FBUserProgram.h"

#include "FBLoginModel.h"
#include "GroupPolicies.h"
#include "LoginSteps.h"

#include "DataModule.h"
#include "Exceptions.h"
#include "FbStatement.h"
#include "GridLayoutList.h"
#include "ScriptRegistry.h"
#include "ScriptRight.h"
#include "ServiceRegistry.h"
#include "zvShowHintUnit.h"

#include <QSet>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace {

// The mutex is created on first use, so code that registers keys during static initialization
// already finds it ready. It must be recursive: CheckPolicy and CreateAccess hold it while
// PolicyAllowed and RegisterPolicy lock it again on the same thread.
std::recursive_mutex &policyMutex()
{
    static std::recursive_mutex m;
    return m;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// The two flags of a DB_USERS_GROUPS row that a decision needs. The group's ID is the key of the
// map that holds it.
struct TGroupRule
{
    bool Admins = false;
    bool Disabled = false;
};

// The key registry and the two rule caches; guarded by policyMutex().
struct PolicyState
{
    // Keyed by the upper-cased name; the ordered map is what gives PolicyRegistry its key order.
    std::map<QString, TPolicyRecord> Registry;
    // An unset optional means "not read yet", whereas a set but empty map means the table was read
    // and had no rows. Only the first case causes a read.
    std::optional<std::unordered_map<qint64, TGroupRule>> Groups;
    // The key is the upper-cased rights key with the group's ID, the value is the ENABLED flag. A
    // missing pair is not a refusal: the decision then falls back to the default.
    std::optional<std::map<std::pair<QString, qint64>, bool>> Rules;
    std::optional<QSet<qint64>> RuledGroups; // the groups with at least one rule
};

PolicyState &policyState()
{
    static PolicyState s;
    return s;
}

// A null or empty column counts as 0, so an unset flag is off and a missing ID becomes group 0.
qint64 asInt64(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }

// Reads both tables into the caches (nothing is kept when a read fails).
void buildCaches(IDMInterface &dm)
{
    NoteLoginStep("rights");
    std::unordered_map<qint64, TGroupRule> groups;
    {
        std::unique_ptr<fb::Statement> q(dm.CreateQuery(false, false));
        q->SetSQL(QStringLiteral("select * from DB_USERS_GROUPS"));
        for (q->Execute(); !q->Eof(); q->Next()) {
            TGroupRule g;
            g.Admins = asInt64(q->Value(QStringLiteral("ADMINS"))) != 0;
            g.Disabled = asInt64(q->Value(QStringLiteral("ISDISABLED"))) != 0;
            groups[asInt64(q->Value(QStringLiteral("ID")))] = g;
        }
        q->Close(fb::EndAction::Commit);
    }
    std::map<std::pair<QString, qint64>, bool> rules;
    QSet<qint64> ruled;
    {
        std::unique_ptr<fb::Statement> q(dm.CreateQuery(false, false));
        q->SetSQL(QStringLiteral("select * from db_policies"));
        for (q->Execute(); !q->Eof(); q->Next()) {
            // PolicyAllowed looks names up in upper case, so a name stored in mixed case would
            // never be found without this conversion.
            const QString name = q->Value(QStringLiteral("NAME")).toString().toUpper();
            const qint64 group = asInt64(q->Value(QStringLiteral("ID_DB_USERS_GROUPS")));
            rules[{name, group}] = asInt64(q->Value(QStringLiteral("ENABLED"))) != 0;
            // A row with ENABLED = 0 counts too: a group that has nothing but refusals is no
            // longer a new one and gets the registered defaults for its other keys.
            ruled.insert(group);
        }
        q->Close(fb::EndAction::Commit);
    }
    // The caches are replaced only here, after both reads, and all three together. PolicyAllowed
    // relies on that: it tests Groups and Rules but also dereferences RuledGroups.
    PolicyState &s = policyState();
    s.Groups = std::move(groups);
    s.Rules = std::move(rules);
    s.RuledGroups = std::move(ruled);
}

} // namespace

// ---- the current-user object

TFBUserProgram::TFBUserProgram(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("UserProgram"));
    // Sets the starting values that the member initializers leave out, such as port, library name
    // and character set, before anyone can reach the object through the registry.
    Clear();
    // The registry outlives this object: it is created first.
    ServiceRegistry::instance().RegisterUnowned<IInterfaceUserProgram>(this);
    FRegistered = true;
}

TFBUserProgram::~TFBUserProgram()
{
    // Another object may have been registered for the interface since then; it stays, because only
    // an entry that still points to this object is removed.
    if (FRegistered && GetService<IInterfaceUserProgram>().get() == static_cast<IInterfaceUserProgram *>(this))
        ServiceRegistry::instance().Unregister<IInterfaceUserProgram>();
}

std::recursive_mutex &TFBUserProgram::Mutex() const { return policyMutex(); }

void TFBUserProgram::Clear()
{
    Guard g(Mutex());
    FID = 0;
    FUserNameLoc.clear();
    FPasswordLoc.clear();
    FUserGroup = 0;
    FUserLevel = 0;
    FUserName.clear();
    FPassword.clear();
    FRoleName.clear();
    FLibraryName = FBClientLibraryName;
    FServerName.clear();
    FPort = QStringLiteral("3050");
    FDatabaseName.clear();
    // Every connection of the program talks UTF8; the login stores what the database reports.
    FCharSet = QStringLiteral("UTF8");
    FLogged = false;
}

// The getters return a copy made under the lock, so a string cannot change while it is read. Each
// call locks for itself: a caller that needs several properties to belong together must hold
// Mutex() around all the calls.
#define VEX_UP_PROP(type, name)                                                                     \
    type TFBUserProgram::name() const                                                               \
    {                                                                                               \
        Guard g(Mutex());                                                                           \
        return F##name;                                                                             \
    }
#define VEX_UP_SETTER(type, name)                                                                   \
    void TFBUserProgram::Set##name(const type &value)                                               \
    {                                                                                               \
        Guard g(Mutex());                                                                           \
        F##name = value;                                                                            \
    }
// Properties listed here without a setter line have a handwritten one below that takes its
// argument by value.
VEX_UP_PROP(qint64, ID)
VEX_UP_PROP(QString, UserNameLoc)
VEX_UP_SETTER(QString, UserNameLoc)
VEX_UP_PROP(QString, PasswordLoc)
VEX_UP_SETTER(QString, PasswordLoc)
VEX_UP_PROP(qint64, UserGroup)
VEX_UP_PROP(int, UserLevel)
VEX_UP_PROP(QString, UserName)
VEX_UP_SETTER(QString, UserName)
VEX_UP_PROP(QString, Password)
VEX_UP_SETTER(QString, Password)
VEX_UP_PROP(QString, RoleName)
VEX_UP_SETTER(QString, RoleName)
VEX_UP_PROP(QString, LibraryName)
VEX_UP_SETTER(QString, LibraryName)
VEX_UP_PROP(QString, ServerName)
VEX_UP_SETTER(QString, ServerName)
VEX_UP_PROP(QString, Port)
VEX_UP_SETTER(QString, Port)
VEX_UP_PROP(QString, DatabaseName)
VEX_UP_SETTER(QString, DatabaseName)
VEX_UP_PROP(QString, CharSet)
VEX_UP_SETTER(QString, CharSet)
VEX_UP_PROP(bool, Logged)
#undef VEX_UP_PROP
#undef VEX_UP_SETTER

void TFBUserProgram::SetID(qint64 value)
{
    // The lock covers both steps, so two threads setting different IDs cannot leave the object
    // with one and the layouts with the other.
    Guard g(Mutex());
    FID = value;
    // Per-user grid layouts carry the user's ID in their names.
    SetLayoutUserID(value);
}

void TFBUserProgram::SetUserGroup(qint64 value)
{
    Guard g(Mutex());
    FUserGroup = value;
}

void TFBUserProgram::SetUserLevel(int value)
{
    Guard g(Mutex());
    FUserLevel = value;
}

void TFBUserProgram::SetLogged(bool value)
{
    Guard g(Mutex());
    FLogged = value;
}

bool TFBUserProgram::IsAdmin() const { return UserLevel() < 2; }

bool TFBUserProgram::CheckPolicy(const QString &Name)
{
    // Held from reading FUserGroup to the end of the decision, so a login on another thread cannot
    // switch the group in between.
    Guard g(Mutex());
    return PolicyAllowed(Name, FUserGroup);
}

// The key is the plain decimal text: number 12 asks for the key "12", which must be registered
// under that same text.
bool TFBUserProgram::CheckPolicyNumber(int Number) { return CheckPolicy(QString::number(Number)); }

// Only registers the key. The result is a constant true and says nothing about the user's right,
// which CheckPolicy decides.
bool TFBUserProgram::CreateAccess(const QString &KEYName, const QString &MSG, const QString &Hint, bool Checking,
                                  bool DefaultValue, int IndexValue)
{
    Guard g(Mutex());
    RegisterPolicy(KEYName, MSG, Hint, Checking, DefaultValue, IndexValue);
    return true;
}

void TFBUserProgram::ShowWarning()
{
    CreateHintW(QStringLiteral("Запрещена операция для данной группы пользователей"));
}

TFBUserProgram *UserProgram()
{
    // Function statics are destroyed in reverse order of construction. Touching the registry first
    // lets the object's destructor still use it at program end.
    ServiceRegistry::instance();
    static TFBUserProgram object;
    return &object;
}

qint64 CurrentUserID() { return UserProgram()->ID(); }

bool CheckAdminOrWarn()
{
    if (UserProgram()->IsAdmin())
        return true;
    CreateHintW(QStringLiteral("Функция доступна только администраторам."));
    return false;
}

// Written in upper case, as the registry stores its keys, because ScriptRightHolds searches the
// registry with it directly and without converting it.
const QString ScriptsPolicyKey = QStringLiteral("УСТАНОВКИ:СКРИПТЫ");

void RegisterScriptsPolicy()
{
    // The default is false, so an ordinary group needs an explicit rule for this key even when it
    // already has rules for others.
    RegisterPolicy(ScriptsPolicyKey, QStringLiteral("SQL-скрипты и скрипты, изменяющие данные"),
                   QStringLiteral("Окно \"SQL-скрипты\", скрипты из командной строки программы и функции скриптов, "
                                  "изменяющие базу данных (DBExecSQL и другие)"),
                   true, false, 0);
}

bool ScriptRightHolds()
{
    TFBUserProgram *up = UserProgram();
    if (up->IsAdmin())
        return true;
    // Asked with the key's own default (none), whoever registered the menus' keys first.
    {
        Guard g(policyMutex());
        const auto reg = policyState().Registry.find(ScriptsPolicyKey);
        // An unregistered key would be allowed by decidePolicy, and so would one registered with a
        // true default. Both cases are put right by registering the key again before the question
        // is asked.
        if (reg == policyState().Registry.end() || reg->second.DefaultValue != 0)
            RegisterScriptsPolicy();
    }
    return up->CheckPolicy(ScriptsPolicyKey);
}

QString ScriptRightRefusal()
{
    return QStringLiteral("Скрипты, изменяющие данные, доступны только администраторам и группам с правом "
                          "\"SQL-скрипты и скрипты, изменяющие данные\".");
}

bool CheckScriptRightOrWarn()
{
    if (ScriptRightHolds())
        return true;
    CreateHintW(ScriptRightRefusal());
    return false;
}

// For script functions that change data: it throws instead of showing a hint, which stops the
// calling function. The function's name leads the message, as in "DBExecSQL: " followed by the
// refusal text.
void RequireScriptWriteRight(const QString &Function)
{
    if (!ScriptRightHolds())
        throw Exception(Function + QStringLiteral(": ") + ScriptRightRefusal());
}

// ---- keys and rules

void RegisterPolicy(const QString &Name, const QString &Msg, const QString &Hint, bool Checking, bool DefaultValue,
                    int IndexValue)
{
    Guard g(policyMutex());
    const QString key = Name.toUpper();
    // Creates the record on the first registration. A later one under the same name, in whatever
    // case, overwrites every field, so the last caller's caption and default count.
    TPolicyRecord &r = policyState().Registry[key];
    r.name = key;
    r.indexvalue = IndexValue;
    r.MSG = Msg;
    r.HINT = Hint.isEmpty() ? Msg : Hint;
    r.DefaultValue = DefaultValue ? 1 : 0;
    r.checking = Checking ? 1 : 0;
}

// Hands out copies, so the caller can walk the list without the lock while other threads go on
// registering keys.
std::vector<TPolicyRecord> PolicyRegistry()
{
    Guard g(policyMutex());
    std::vector<TPolicyRecord> out;
    out.reserve(policyState().Registry.size());
    for (const auto &[key, r] : policyState().Registry)
        out.push_back(r);
    return out;
}

namespace {

// What a decision knows of the group and of its rule for the key.
struct TPolicyFacts
{
    bool Found = false, Disabled = false, Admins = false;
    // Points into the rule cache or into the caller's TGroupPolicies, so it is valid only during
    // the decision, while the lock is held and that object lives.
    const bool *Rule = nullptr; // the group's rule for the key, if it has one
    bool HasRules = false;      // the group has at least one rule
};

// The one rule decision, under policyMutex(): a missing or switched-off group nothing, an
// administrators' group everything, else the group's rule for the key, else (for a group that
// has rules at all) the key's registered default, allowed when unregistered.
bool decidePolicy(const QString &key, const TPolicyFacts &f)
{
    // Comes before the administrators test on purpose: a switched-off administrators' group has no
    // rights either.
    if (!f.Found || f.Disabled)
        return false;
    if (f.Admins)
        return true;
    if (f.Rule)
        return *f.Rule;
    // A group without a single rule is a new one: it has no right until its rules are written.
    if (!f.HasRules)
        return false;
    // Example: a group has one rule, for key A, and is asked for key B. If B is registered with
    // default 0 the answer is no, with default 1 it is yes, and if B is not registered at all it
    // is yes.
    const auto reg = policyState().Registry.find(key);
    return reg == policyState().Registry.end() || reg->second.DefaultValue != 0;
}

} // namespace

bool PolicyAllowed(const QString &Name, qint64 Group)
{
    // Decided before the lock and without the database, so users without a group never cause the
    // caches to be read.
    if (Group == 0)
        return true;
    Guard g(policyMutex());
    PolicyState &s = policyState();
    const QString key = Name.toUpper();
    if (!s.Groups || !s.Rules) {
        // Without a data module nothing is cached, so the first call after one appears reads the
        // real rules.
        std::shared_ptr<IDMInterface> dm = FindDMInterface();
        if (!dm) {
            const auto reg = s.Registry.find(key);
            return reg == s.Registry.end() || reg->second.DefaultValue != 0;
        }
        // Runs under the lock: other threads that ask meanwhile wait and then find the caches
        // filled instead of reading the tables again. An exception passes through and leaves the
        // caches unset for the next attempt.
        buildCaches(*dm);
    }
    TPolicyFacts f;
    const auto group = s.Groups->find(Group);
    if (group != s.Groups->end()) {
        f.Found = true;
        f.Disabled = group->second.Disabled;
        f.Admins = group->second.Admins;
    }
    const auto rule = s.Rules->find({key, Group});
    if (rule != s.Rules->end())
        f.Rule = &rule->second;
    f.HasRules = s.RuledGroups->contains(Group);
    return decidePolicy(key, f);
}

// Reads one group's flags and rules inside the caller's transaction, past the caches, so the
// answer matches what that transaction sees, its own uncommitted changes included. The transaction
// is neither committed nor rolled back here.
TGroupPolicies ReadGroupPolicies(fb::Transaction *tr, qint64 Group)
{
    TGroupPolicies p;
    p.Group = Group;
    if (Group == 0)
        return p;
    fb::Statement q(nullptr, tr);
    q.SetSQL(QStringLiteral("select admins, isdisabled from db_users_groups where id = :id"));
    q.SetParam(0, Variant(Group));
    q.Execute();
    if (!q.Eof()) {
        p.Found = true;
        p.Admins = asInt64(q.Value(0)) != 0;
        p.Disabled = asInt64(q.Value(1)) != 0;
    }
    q.closeCursor();
    // In these three cases decidePolicy answers before it looks at a rule, so the second query is
    // spared and Rules stays empty.
    if (!p.Found || p.Disabled || p.Admins)
        return p;
    q.SetSQL(QStringLiteral("select name, enabled from db_policies where id_db_users_groups = :id"));
    q.SetParam(0, Variant(Group));
    for (q.Execute(); !q.Eof(); q.Next())
        p.Rules[q.Value(0).toString().toUpper()] = asInt64(q.Value(1)) != 0;
    q.closeCursor();
    return p;
}

bool PolicyAllowed(const QString &Name, const TGroupPolicies &Group)
{
    if (Group.Group == 0)
        return true;
    // The group's facts are the caller's own, but decidePolicy still reads the shared key registry
    // for the default.
    Guard g(policyMutex());
    const QString key = Name.toUpper();
    TPolicyFacts f;
    f.Found = Group.Found;
    f.Disabled = Group.Disabled;
    f.Admins = Group.Admins;
    const auto rule = Group.Rules.find(key);
    if (rule != Group.Rules.end())
        f.Rule = &rule->second;
    f.HasRules = !Group.Rules.empty();
    return decidePolicy(key, f);
}

void SavePolicy(const QString &Name, bool Enabled, qint64 Group)
{
    // A rule changes what every member of a group may do.
    if (!UserProgram()->IsAdmin())
        throw Exception(QStringLiteral("Функция доступна только администраторам."));
    std::shared_ptr<IDMInterface> dm = FindDMInterface();
    if (!dm)
        throw Exception(QStringLiteral("Не найден модуль с интерфейсом IDMInterface"));
    std::unique_ptr<fb::Statement> q(dm->CreateQuery(true, false));
    // The matching clause keeps one row per key and group: an existing rule is updated, a new one
    // inserted. This holds only because the name is always written in upper case here.
    q->SetSQL(QStringLiteral("update or insert into  db_policies (name,id_db_users_groups,enabled) values "
                             "(:name,:id_group,:enabled) matching (name,id_db_users_groups)"));
    q->SetParam(QStringLiteral("NAME"), Variant(Name.toUpper()));
    q->SetParam(QStringLiteral("ID_GROUP"), Variant(Group));
    q->SetParam(QStringLiteral("ENABLED"), Variant(Enabled ? 1 : 0));
    q->Execute();
    // The commit must come before the caches are dropped. Otherwise another thread could rebuild
    // them from the old rows in between and keep the outdated rule.
    q->GetTransaction()->Commit();
    DropPolicyCaches();
}

void DropPolicyCaches()
{
    // The key registry stays: it is filled by code, not from the database, and nothing would
    // register the keys again.
    Guard g(policyMutex());
    policyState().Groups.reset();
    policyState().Rules.reset();
    policyState().RuledGroups.reset();
}

// ---- script functions

void RegisterUserProgramFunctions(ScriptRegistry &registry)
{
    // Method names arrive here in upper case, and one handler serves all four functions. A call on
    // a class, or an unknown name, leaves the result untouched.
    auto dispatch = [](ScriptInstance &, const QString &className, const QString &method, std::vector<Variant> &,
                       Variant &result) {
        if (!className.isEmpty())
            return;
        TFBUserProgram *up = UserProgram();
        if (method == QLatin1String("USERPROGRAM")) {
            result = up->UserNameLoc();
        } else if (method == QLatin1String("USERPROGRAMID")) {
            result = up->ID();
        } else if (method == QLatin1String("USERPROGRAMPASS")) {
            // The typed password stays with the login: scripts never see it.
            result = QString();
        } else if (method == QLatin1String("USERPROGRAMINN")) {
            // Set first, so that a missing data module, a missing user row and a null column need
            // no handling of their own.
            result = QString();
            std::shared_ptr<IDMInterface> dm = FindDMInterface();
            if (!dm)
                return;
            std::unique_ptr<fb::Statement> q(dm->CreateQuery(false, false));
            q->SetSQL(QStringLiteral("select inn from db_users where id = :id"));
            q->SetParam(QStringLiteral("ID"), Variant(up->ID()));
            q->Execute();
            if (!q->Eof())
                result = q->Value(0).toString();
            q->Close(fb::EndAction::Commit);
        }
    };
    ScriptBinding &b = registry.AddBinding(QStringLiteral("TFBUserProgramFunctions"), dispatch);
    const QString cat = QStringLiteral("Peloria");
    b.AddFunction(QStringLiteral("function UserProgram :string"), cat, QStringLiteral("Возвращает имя текущего пользователя"));
    b.AddFunction(QStringLiteral("function UserProgramID :integer"), cat,
                  QStringLiteral("Возвращает номер текущего пользователя"));
    b.AddFunction(QStringLiteral("function UserProgramPASS :string"), cat,
                  QStringLiteral("Возвращает пароль текущего пользователя"));
    b.AddFunction(QStringLiteral("function UserProgramINN :string"), cat,
                  QStringLiteral("Возвращает ИНН текущего пользователя"));
}

void RegisterUserProgramScriptModule()
{
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::Product, QStringLiteral("TFBUserProgramFunctions"),
                                         [](ScriptScope &scope) {
                                             // A temporary registry collects the bindings, which
                                             // are then handed to the scope one by one. This
                                             // happens each time the module is applied to a scope,
                                             // not when it is listed.
                                             ScriptRegistry registry;
                                             RegisterUserProgramFunctions(registry);
                                             for (const ScriptBinding &b : registry.Bindings())
                                                 scope.AddBinding(b);
                                         });
}
