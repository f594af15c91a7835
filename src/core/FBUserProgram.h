#pragma once
// The current program user and the rights of the user groups.
//
// One current-user object lives from the first use to the end of the program (UserProgram());
// the login fills it. Every unit registers the rights keys it guards (RegisterPolicy) with a
// caption, a description, a default and an order value; a key is decided for a group from the
// group's rules in DB_POLICIES (PolicyAllowed). One recursive mutex guards the object's
// properties, the key registry and the rule caches, so server and background threads may ask
// too.
#include "InterfaceUserProgram.h"

#include <QObject>
#include <QString>
#include <mutex>
#include <vector>

class ScriptRegistry;

// One registered rights key.
struct TPolicyRecord
{
    QString name;       // the key, upper-cased
    QString MSG;        // caption in the rules editor
    QString HINT;       // description; the caption when none was given
    int DefaultValue = 0; // 1: allowed when a group that has rules has none for the key
    int checking = 0;   // 1: a check box in the editor; 0: only a heading
    int indexvalue = 0; // the editor's order value
};

class TFBUserProgram : public QObject, public IInterfaceUserProgram
{
    Q_OBJECT
public:
    // Registers itself as the IInterfaceUserProgram service (removed again when destroyed).
    explicit TFBUserProgram(QObject *parent = nullptr);
    ~TFBUserProgram() override;

    // The lock of the properties, the key registry and the rule caches.
    std::recursive_mutex &Mutex() const;

    qint64 ID() const override;
    // Stores the ID and hands its decimal text to the per-user grid layouts.
    void SetID(qint64 value);
    QString UserNameLoc() const;
    void SetUserNameLoc(const QString &value);
    QString PasswordLoc() const;
    void SetPasswordLoc(const QString &value);
    qint64 UserGroup() const override;
    void SetUserGroup(qint64 value);
    int UserLevel() const override;
    void SetUserLevel(int value);
    QString UserName() const override;
    void SetUserName(const QString &value);
    QString Password() const;
    void SetPassword(const QString &value);
    QString RoleName() const;
    void SetRoleName(const QString &value);
    QString LibraryName() const;
    void SetLibraryName(const QString &value);
    QString ServerName() const;
    void SetServerName(const QString &value);
    QString Port() const;
    void SetPort(const QString &value);
    QString DatabaseName() const;
    void SetDatabaseName(const QString &value);
    QString CharSet() const;
    void SetCharSet(const QString &value);
    bool Logged() const;
    void SetLogged(bool value);

    // UserLevel below 2: no group or an administrators group.
    bool IsAdmin() const override;
    bool CheckPolicy(const QString &Name) override;
    bool CheckPolicyNumber(int Number) override;
    bool CreateAccess(const QString &KEYName, const QString &MSG, const QString &Hint, bool Checking,
                      bool DefaultValue, int IndexValue) override;
    // The warning alert shown after a refused check.
    void ShowWarning();

    // Every property back to its value at creation.
    void Clear();

private:
    qint64 FID = 0;
    QString FUserNameLoc;
    QString FPasswordLoc;
    qint64 FUserGroup = 0;
    int FUserLevel = 0;
    QString FUserName;
    QString FPassword;
    QString FRoleName;
    QString FLibraryName;
    QString FServerName;
    QString FPort;
    QString FDatabaseName;
    QString FCharSet;
    bool FLogged = false;
    bool FRegistered = false;
};

// The current-user object, created on the first call.
TFBUserProgram *UserProgram();
// The current user's ID.
qint64 CurrentUserID();
// Whether the current user is an administrator (IsAdmin); otherwise the warning "Функция
// доступна только администраторам." is shown and the answer is false. The tools that change
// the whole database ask it before they run, wherever they are started from.
bool CheckAdminOrWarn();

// Adds or replaces a rights key (stored upper-cased; an empty Hint takes Msg).
void RegisterPolicy(const QString &Name, const QString &Msg, const QString &Hint, bool Checking, bool DefaultValue,
                    int IndexValue);
// The registered keys in key order.
std::vector<TPolicyRecord> PolicyRegistry();
// The rule decision for a group: no group (0) and an administrators group are allowed
// everything, a missing or switched-off group nothing; an ordinary group follows its rule for
// the key, and without one the key's registered default (allowed when unregistered) - except a
// group without a single rule, a new one, which has no right at all. The rule caches are built
// from the data module on the first decision (without a data module the registered default
// decides). Database errors while building them reach the caller.
bool PolicyAllowed(const QString &Name, qint64 Group);
// Stores one rule of a group and drops the rule caches. Only an administrator may do it.
void SavePolicy(const QString &Name, bool Enabled, qint64 Group);
// Drops the rule caches; the next decision reads the rules again.
void DropPolicyCaches();

// The script functions of the current user (category "Peloria").
void RegisterUserProgramFunctions(ScriptRegistry &registry);
// Adds them to the script module list as the module TFBUserProgramFunctions (product slot).
void RegisterUserProgramScriptModule();
