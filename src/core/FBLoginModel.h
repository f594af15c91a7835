#pragma once
// The login: the rules of the login dialog (checking the typed user and password, testing the
// connection, "Принять") in a model that the dialog binds its controls to, the login function
// LoginUser, and the program passwords of DB_USERS.
//
// The dialog is reached through a small port: the program installs the window, tests install
// one that answers from a queue. LoginUser with NoDialog never shows it.
//
// The database account and the key of the program passwords come from the local settings
// ([security] DBUser, DBPassword, UserPassKey); neither they nor a typed password are ever
// written to a log, an alert or a settings key.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TAppIniFile;
namespace fb {
class Database;
}

// One active user of the database as the dialog's users list holds it.
// The database client library's name on this system: what the login dialog shows until
// another one is kept (LIBRARYNAME).
inline const QString FBClientLibraryName = QStringLiteral("libfbclient.so.2");

struct TLoginUserItem
{
    qint64 ID = 0;
    QString Name;
    qint64 GroupID = 0;   // 0: no group
    bool Admins = false;  // the group's administrators flag
};

enum class TLoginFocus { None, UserName, Password };

class TFBLoginModel
{
public:
    // The settings section of the dialog, named after its class.
    static constexpr const char *SectionName = "TFBGetUserLocForm";

    TFBLoginModel();
    ~TFBLoginModel();
    TFBLoginModel(const TFBLoginModel &) = delete;
    TFBLoginModel &operator=(const TFBLoginModel &) = delete;

    // Attaches the local settings and reads the dialog's settings and the databases used before.
    void SetIniFile(TAppIniFile *ini);
    TAppIniFile *IniFile() const { return FIniFile; }

    // The dialog's fields.
    QString UserNameLOC;
    QString Password;
    QString ServerName;
    QString DatabaseName;
    QString ClientDLL;
    QString Port;
    bool NotPing = false;
    bool OnlyAdmins = false;
    // The databases used before (section "logdatabases"), sorted.
    QStringList DatabaseList;
    // Where the dialog should put the focus after the last check.
    TLoginFocus FocusRequest = TLoginFocus::None;
    // The last connection test succeeded (the dialog shows the server name in bold).
    bool ServerBold = false;

    // The chosen user after a successful LogOn.
    qint64 ID = 0;
    qint64 USER_GROUP_ID = 0;
    bool USER_GROUP_ADMINS = false;

    const std::vector<TLoginUserItem> &Users() const { return FUsers; }
    // The users list is loaded and the test connection still open.
    bool UsersLoaded() const;

    // Checks the typed user and password against the users list; alerts say what is wrong.
    bool LogOn();
    // Probes the server (unless NotPing), connects the test database with the program's
    // account and loads the users list; a failure is told by an alert that names its cause,
    // except a database not named at all.
    bool TestConnect();
    // "Принять": true when the dialog may close with OK.
    bool Accept();
    // Written when the dialog closes.
    void WriteNotPing();
    // The dialog's settings after a successful login.
    void WriteSettings();
    // Server, port and database as one connection string.
    QString ConnectString() const;
    // The dialog's own test connection.
    fb::Database *TestDB() const { return FTestDB.get(); }

private:
    TAppIniFile *FIniFile = nullptr;
    std::unique_ptr<fb::Database> FTestDB;
    std::vector<TLoginUserItem> FUsers;
    bool FUsersLoaded = false;
    // The last TestConnect failed and its alert said why.
    bool FConnectRefusalTold = false;

    bool probeServer();
    void loadUsers();
};

// A TCP probe of a server that waits at most timeoutMs; false with the error text.
bool ProbeServer(const QString &host, quint16 port, int timeoutMs, QString &error);
// Tests: called right after a probe started with the routine that its time limit runs
// (calling it ends the probe as timed out).
void SetServerProbeHook(std::function<void(const std::function<void()> &fireLimit)> hook);

// Shows the login dialog bound to the model modally; true for OK.
class ILoginDialogPort
{
public:
    virtual ~ILoginDialogPort() = default;
    virtual bool Execute(TFBLoginModel &model) = 0;
};
// Installs the port (null: none, the dialog then answers Cancel); returns the previous one.
std::shared_ptr<ILoginDialogPort> SetLoginDialogPort(std::shared_ptr<ILoginDialogPort> port);

// Logs in: returns at once when the same user and password are logged in to the same
// database; otherwise checks a given user name without the dialog first, shows the dialog as
// long as needed (never with NoDialog) and fills the current-user object. Settings are
// written unless NoSave.
bool LoginUser(bool OnlyAdmins, const QString &UserName, bool NoSave, const QString &Port, const QString &Server,
               const QString &Database, const QString &Password, bool NoDialog = false);

// Program passwords as DB_USERS.PASS keeps them (the cipher of the stored secrets under the
// local setting [security] UserPassKey).
QString EncipherUserPassword(const QString &text);
QString DecipherUserPassword(const QString &stored);
// Adds a program user (groupId 0: no group) on the attachment in its own transaction; the ID.
// A password with a character Windows-1251 lacks is refused (CheckProgramPassword).
qint64 AddProgramUser(fb::Database *attachment, const QString &name, const QString &password, qint64 groupId);
