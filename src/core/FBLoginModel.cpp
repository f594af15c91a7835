/*
 * Logs a user into the program and keeps the program's user passwords. LoginUser fills a
 * TFBLoginModel from the ini file and its arguments, has it checked either directly or through the
 * registered dialog port, copies the outcome into the shared UserProgram object and attaches once
 * more with those parameters before it reports success. Inside the model TestConnect comes before
 * the password check: it probes the server, attaches and loads the enabled users, and LogOn then
 * compares the typed name and password over that same connection. Each refusal leaves the user not
 * logged in, and the loop in LoginUser either asks the dialog again or ends.
 */
#include "FBLoginModel.h"
#include "FbErrorTexts.h"

#include "AppIniFile.h"
#include "FbOneCall.h"
#include "GridLayoutList.h"
#include "FBUserProgram.h"
#include "FibHelpers.h"
#include "LoginParams.h"
#include "LoginSteps.h"
#include "StringCipher.h"
#include "UibHelpers.h"
#include "zvCursorUnit.h"
#include "zvShowHintUnit.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace {

const QString kHeader = QStringLiteral("Вход в систему");
const QString kLogDatabases = QStringLiteral("logdatabases");

QString section() { return QString::fromLatin1(TFBLoginModel::SectionName); }

// A static inside a function is built on first use, so the hook can be set from anywhere at
// start-up without depending on the order in which source files are initialised. The returned
// reference is the one shared slot for setter and reader.
std::function<void(const std::function<void()> &)> &probeHook()
{
    static std::function<void(const std::function<void()> &)> hook;
    return hook;
}

// Empty until SetLoginDialogPort is called; LoginUser then has no way to ask and gives up after
// the first failed check.
std::shared_ptr<ILoginDialogPort> &dialogPort()
{
    static std::shared_ptr<ILoginDialogPort> port;
    return port;
}

// The client library as typed, without enclosing quotes.
QString unquoted(QString s)
{
    s = s.trimmed();
    // The length test keeps a lone quote as it is, since that one character both starts and ends
    // the text. Just one pair is removed, and blanks inside the quotes stay.
    if (s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"')))
        s = s.mid(1, s.size() - 2);
    return s;
}

} // namespace

// ---- the server probe

bool ProbeServer(const QString &host, quint16 port, int timeoutMs, QString &error)
{
    QTcpSocket socket;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    bool timedOut = false;
    // Used by the timer and by the probe hook alike. The success, error and limit signals all
    // merely quit the loop, so this flag is what tells a timeout from the other endings.
    auto fireLimit = [&] {
        timedOut = true;
        loop.quit();
    };
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, fireLimit);
    socket.connectToHost(host, port);
    limit.start(timeoutMs);
    if (probeHook())
        probeHook()(fireLimit);
    // Waits only while the outcome is open. If the limit has fired or the socket has settled
    // already, the quit came before the loop ran and had no effect, and exec would then wait for a
    // signal that is already past. User input is held back so that clicks and keys cannot start
    // something else in the middle of the probe.
    if (!timedOut && socket.state() != QAbstractSocket::ConnectedState && socket.state() != QAbstractSocket::UnconnectedState)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    limit.stop();
    // The timeout is tested before the socket state, so a connection that completes together with
    // the limit still counts as timed out.
    if (timedOut) {
        socket.abort();
        error = QStringLiteral("Превышено время ожидания ответа сервера (%1 мс)").arg(timeoutMs);
        return false;
    }
    if (socket.state() == QAbstractSocket::ConnectedState) {
        // Reaching the port is all that is asked; the connection is dropped without sending
        // anything, and the real attach opens its own.
        socket.abort();
        return true;
    }
    error = socket.errorString();
    return false;
}

void SetServerProbeHook(std::function<void(const std::function<void()> &fireLimit)> hook) { probeHook() = std::move(hook); }

// The previous port is handed back so that a caller can put it in place again later.
std::shared_ptr<ILoginDialogPort> SetLoginDialogPort(std::shared_ptr<ILoginDialogPort> port)
{
    std::shared_ptr<ILoginDialogPort> previous = dialogPort();
    dialogPort() = std::move(port);
    return previous;
}

// ---- the model

TFBLoginModel::TFBLoginModel() : FTestDB(std::make_unique<fb::Database>()) {}

TFBLoginModel::~TFBLoginModel() = default;

void TFBLoginModel::SetIniFile(TAppIniFile *ini)
{
    FIniFile = ini;
    // Without an ini file the fields keep their present values, and the write methods return early
    // on the same null pointer.
    if (!ini)
        return;
    const QString s = section();
    UserNameLOC = ini->ReadString(s, QStringLiteral("USERNAMELOC"), QString());
    ClientDLL = ini->ReadString(s, QStringLiteral("LIBRARYNAME"), FBClientLibraryName);
    DatabaseName = ini->ReadString(s, QStringLiteral("DATABASENAME"), QString());
    // No server by default: a first start opens the local database in-process.
    ServerName = ini->ReadString(s, QStringLiteral("SERVERNAME"), QString());
    Port = ini->ReadString(s, QStringLiteral("PORT"), QString());
    NotPing = ini->ReadBool(s, QStringLiteral("notping"), false);
    DatabaseList.clear();
    StringList keys;
    ini->ReadSection(kLogDatabases, keys);
    // Empty values and exact repeats are left out. The comparison minds letter case although the
    // later sort does not, so "A.fdb" and "a.fdb" both stay and end up side by side.
    for (int i = 0; i < keys.Count(); ++i) {
        const QString v = ini->ReadString(kLogDatabases, keys.Strings(i), QString());
        if (!v.isEmpty() && !DatabaseList.contains(v))
            DatabaseList.append(v);
    }
    DatabaseList.sort(Qt::CaseInsensitive);
}

// The flag alone is not enough: LogOn reads the password over FTestDB, so a loaded list is of no
// use once that connection is closed.
bool TFBLoginModel::UsersLoaded() const { return FUsersLoaded && FTestDB->Connected(); }

QString TFBLoginModel::ConnectString() const { return fib::MakeConnectString(ServerName, Port, DatabaseName); }

bool TFBLoginModel::probeServer()
{
    // True here means "go on to the attach", not "the server answered". Without a server name
    // there is nothing to probe on the network.
    if (NotPing || ServerName.trimmed().isEmpty())
        return true;
    // The standard Firebird port, used when none is given.
    quint16 port = 3050;
    if (!Port.isEmpty()) {
        bool number = false;
        const uint p = Port.toUInt(&number);
        if (!number)
            return true; // a service name is not checked
        // Checked before the cast, because quint16 would wrap 65536 to 0. Such a number is not
        // refused here; the attach that follows decides.
        if (p == 0 || p > 65535)
            return true;
        port = quint16(p);
    }
    QString error;
    if (ProbeServer(ServerName.trimmed(), port, 1500, error))
        return true;
    CreateHint(QStringLiteral("Невозможно подключиться к указанному серверу: <%1>!\r\nОшибка: %2").arg(ServerName, error),
               kHeader);
    return false;
}

void TFBLoginModel::loadUsers()
{
    // Rows are appended to FUsers, so the caller has to empty the list first, as TestConnect does.
    std::unique_ptr<fb::Statement> q(uib::NewUIBQueryDB(nullptr, FTestDB.get(), false, false));
    q->SetSQL(QStringLiteral("select a.id, a.name, a.id_db_users_groups, "
                             "(select admins from db_users_groups where id = a.id_db_users_groups) as admins "
                             "from db_users a where isdisabled =0 order by name"));
    for (q->Execute(); !q->Eof(); q->Next()) {
        TLoginUserItem u;
        u.ID = q->Value(0).toInt64();
        u.Name = q->Value(1).toString();
        const Variant g = q->Value(2);
        // A user without a group gets GroupID 0. LogOn and LoginUser both read that 0 as
        // administrator rights, so it must not stand for anything else.
        u.GroupID = g.isNullOrEmpty() ? 0 : g.toInt64();
        const Variant a = q->Value(3);
        u.Admins = !a.isNullOrEmpty() && a.toInt64() != 0;
        FUsers.push_back(u);
    }
    q->Close(fb::EndAction::Commit);
}

bool TFBLoginModel::TestConnect()
{
    // Set to true only where a message has been shown. LogOn uses it to avoid a second, vaguer
    // alert about the same failure.
    FConnectRefusalTold = false;
    if (!probeServer()) {
        FConnectRefusalTold = true;
        return false;
    }
    // Leaves without a message, so FConnectRefusalTold stays false and LogOn gives its own text.
    if (DatabaseName.trimmed().isEmpty())
        return false;
    TWaitCursor wait;
    FUsers.clear();
    FUsersLoaded = false;
    ServerBold = false;
    TAppIniFile *ini = FIniFile ? FIniFile : GetAppIniFile();
    const QString connectString = ConnectString();
    try {
        // The previous attachment may belong to another database; it is closed before the
        // parameters for the new one are set.
        FTestDB->Detach();
        FTestDB->Dialect = 3;
        FTestDB->UserName = ini->DBUser();
        FTestDB->Password = ini->DBPassword();
        FTestDB->RoleName.clear();
        FTestDB->CharSet = QStringLiteral("UTF8");
        FTestDB->DatabaseName = connectString;
        NoteLoginStep("attach");
        FTestDB->Attach();
        loadUsers();
        // Set only after loadUsers has returned, so an error halfway through the list leaves it
        // false.
        FUsersLoaded = true;
        ServerBold = true;
        return true;
    } catch (const Exception &e) {
        // The failure may have come in the middle of loadUsers, so a partly filled list is thrown
        // away together with the connection.
        FUsers.clear();
        FTestDB->Detach();
        CreateHint(QStringLiteral("Невозможно подключиться к указанной базе данных: <%1>!\r\nОшибка: %2")
                       .arg(connectString, fb::UserErrorText(e)),
                   kHeader);
        FConnectRefusalTold = true;
        return false;
    }
}

bool TFBLoginModel::LogOn()
{
    if (UserNameLOC.isEmpty()) {
        FocusRequest = TLoginFocus::UserName;
        return false;
    }
    if (Password.isEmpty()) {
        CreateHint(QStringLiteral("Укажите пароль!"), kHeader);
        FocusRequest = TLoginFocus::Password;
        return false;
    }
    // Stored passwords are Windows-1251 text: a typed character outside it would compare as "?".
    if (!CipherKeepsText(Password)) {
        CreateHint(QString::fromUtf8(kPasswordCharsMessage), kHeader);
        FocusRequest = TLoginFocus::Password;
        return false;
    }
    // The first test avoids a new connection when the list is there already; the second one looks
    // at what the attempt brought.
    if (!UsersLoaded())
        TestConnect();
    if (!UsersLoaded()) {
        // The connection's refusal has told the cause in its own words; this text only where
        // nothing was said.
        if (FConnectRefusalTold)
            return false;
        CreateHint(QStringLiteral("Не могу сверить данные с данными в таблице!\rCистема сообщает, что данные не открыты. "
                                  "Обратитесь в службу поддержки."),
                   kHeader);
        return false;
    }
    const QString notFound = QStringLiteral("Не найден пользователь с таким именем в данной системе или он отключен.\r"
                                            "Попробуйте выбрать его их списка пользователей");
    const TLoginUserItem *user = nullptr;
    for (const TLoginUserItem &u : FUsers) {
        // Letter case is ignored and the first match wins, so "IVAN" finds "Ivan".
        if (u.Name.compare(UserNameLOC, Qt::CaseInsensitive) == 0) {
            user = &u;
            break;
        }
    }
    if (!user) {
        CreateHint(notFound, kHeader);
        return false;
    }
    // An administrator is a user without a group or a member of an administrators group.
    if (OnlyAdmins && user->GroupID != 0 && !user->Admins) {
        CreateHint(QStringLiteral("Здесь можно входить только пользователям с правами администраторов."), kHeader);
        return false;
    }
    // Only the chosen user's password is read, and only now.
    Variant stored;
    // Kept apart from the value, because a row whose password is Null is a different case from no
    // row at all: the first ends as a wrong password, the second as an unknown user.
    bool exists = false;
    fb::RunOnDatabase(FTestDB.get(), false, [&](fb::Transaction *tr) {
        // The disabled flag is asked again because the user list may have been loaded some time
        // ago and the user switched off since.
        const fb::VarArr row = fb::QueryValues(tr, QStringLiteral("select pass from db_users where id = :id and isdisabled = 0"),
                                               {Variant(user->ID)});
        exists = !row.empty();
        if (exists)
            stored = row[0];
    });
    if (!exists) {
        CreateHint(notFound, kHeader);
        return false;
    }
    // A Null password becomes an empty text, which cannot match: an empty typed password was
    // turned away at the top. Unlike the name, the password is compared with letter case.
    if (DecipherUserPassword(stored.isNullOrEmpty() ? QString() : stored.toString()) != Password) {
        CreateHint(QStringLiteral("Пароль указан неверно!"), kHeader);
        FocusRequest = TLoginFocus::Password;
        return false;
    }
    // The identity is filled in only after the last check, so a refused attempt does not change
    // the ID and group from before.
    ID = user->ID;
    USER_GROUP_ID = user->GroupID;
    USER_GROUP_ADMINS = user->Admins;
    return true;
}

bool TFBLoginModel::Accept()
{
    // With the check switched off the connection is tested here, on "Принять".
    if (!UsersLoaded())
        TestConnect();
    if (!UsersLoaded() || !LogOn()) {
        Password.clear();
        FocusRequest = TLoginFocus::Password;
        return false;
    }
    CloseHints();
    // Reached only after a successful check, so a mistyped database name is not added to the list.
    // With three entries the new one is written under the key "item3".
    if (FIniFile && !DatabaseName.isEmpty() && !DatabaseList.contains(DatabaseName)) {
        FIniFile->WriteString(kLogDatabases, QStringLiteral("item") + QString::number(DatabaseList.size()), DatabaseName);
        FIniFile->UpdateFile();
        DatabaseList.append(DatabaseName);
        DatabaseList.sort(Qt::CaseInsensitive);
    }
    return true;
}

void TFBLoginModel::WriteNotPing()
{
    if (!FIniFile)
        return;
    FIniFile->WriteBool(section(), QStringLiteral("notping"), NotPing);
    FIniFile->UpdateFile();
}

// Neither the password nor the notping switch is written here; the switch has its own method,
// WriteNotPing.
void TFBLoginModel::WriteSettings()
{
    if (!FIniFile)
        return;
    const QString s = section();
    FIniFile->WriteString(s, QStringLiteral("USERNAMELOC"), UserNameLOC);
    FIniFile->WriteString(s, QStringLiteral("LIBRARYNAME"), ClientDLL);
    FIniFile->WriteString(s, QStringLiteral("DATABASENAME"), DatabaseName);
    FIniFile->WriteString(s, QStringLiteral("SERVERNAME"), ServerName);
    FIniFile->WriteString(s, QStringLiteral("PORT"), Port);
    FIniFile->UpdateFile();
}

// ---- the login

bool LoginUser(bool OnlyAdmins, const QString &UserName, bool NoSave, const QString &Port, const QString &Server,
               const QString &Database, const QString &Password, bool NoDialog)
{
    TFBUserProgram *up = UserProgram();
    {
        // A repeated login as the same user to the same place returns at once. An empty database,
        // server or port argument matches whatever is in use, and the database may be given either
        // as a file name or as a full connect string.
        std::lock_guard<std::recursive_mutex> g(up->Mutex());
        if (up->Logged() && up->UserNameLoc() == UserName && up->PasswordLoc() == Password
            && (Database.isEmpty() || fib::ExpandDatabaseFileName(Database) == up->DatabaseName()
                || fib::MakeConnectString(up->ServerName(), up->Port(), up->DatabaseName()) == Database)
            && (Server.isEmpty() || Server == up->ServerName()) && (Port.isEmpty() || Port == up->Port()))
            return true;
    }

    TFBLoginModel model;
    TAppIniFile *ini = GetAppIniFile();
    model.SetIniFile(ini);
    model.OnlyAdmins = OnlyAdmins;
    if (!UserName.isEmpty()) {
        model.UserNameLOC = UserName;
        model.Password = Password;
    }
    model.FocusRequest = model.UserNameLOC.isEmpty() ? TLoginFocus::UserName : TLoginFocus::Password;
    // A database string of a server ("host/port:path", the form vexctl and the README write) gives
    // the server, the port and the path on the server, unless the command line names them apart.
    QString dbServer, dbPort, dbFile;
    if (!Database.isEmpty() && fib::SplitConnectString(Database, dbServer, dbPort, dbFile)) {
        // A string such as "srv/3051:/data/main.fdb" gives server srv, port 3051 and the path. All
        // three ini values are replaced, even by an empty port, so the remembered port of one
        // server is not carried over to another.
        model.DatabaseName = dbFile;
        model.ServerName = Server.isEmpty() ? dbServer : Server;
        model.Port = Port.isEmpty() ? dbPort : Port;
    } else {
        // Here only the arguments that were given replace the ini values.
        if (!Database.isEmpty())
            model.DatabaseName = Database;
        if (!Server.isEmpty())
            model.ServerName = Server;
        if (!Port.isEmpty())
            model.Port = Port;
    }

    // Cleared before the first attempt, so that leaving the loop early reports failure.
    up->SetLogged(false);
    // An early connection gives the dialog its user list. With the check switched off this waits
    // until LogOn or Accept needs it.
    if (!model.NotPing)
        model.TestConnect();

    // The password from the call is tried once at most, and only when a user name came with it;
    // later rounds go to the dialog.
    bool firstPass = !UserName.isEmpty();
    for (;;) {
        // Without a password there is nothing to try: the window asks for it, with no alert about
        // a password nobody has had the chance to type yet.
        bool checked = firstPass && !model.Password.isEmpty() && model.LogOn();
        firstPass = false;
        if (!checked) {
            // The local copy keeps the dialog object alive during Execute, even if another port is
            // registered meanwhile.
            std::shared_ptr<ILoginDialogPort> port = dialogPort();
            // After a true result nothing is checked again here: the user's ID and group are
            // copied as they stand in the model, so the port may return true only once the model
            // has accepted the login.
            if (NoDialog || !port || !port->Execute(model))
                break;
        }
        {
            // One lock around all the setters keeps other threads that take this mutex from seeing
            // a mix of old and new login values. It is released before the attach, which can take
            // long.
            std::lock_guard<std::recursive_mutex> g(up->Mutex());
            up->SetUserNameLoc(model.UserNameLOC);
            up->SetPasswordLoc(model.Password);
            up->SetUserGroup(model.USER_GROUP_ID);
            // Level 0 is a user without a group, 1 a member of an administrators group and 2
            // everyone else; group 5 without the admins flag gives 2.
            up->SetUserLevel(model.USER_GROUP_ID == 0 ? 0 : (model.USER_GROUP_ADMINS ? 1 : 2));
            up->SetRoleName(QString());
            up->SetUserName(ini->DBUser());
            up->SetPassword(ini->DBPassword());
            up->SetPort(model.Port);
            up->SetLibraryName(unquoted(model.ClientDLL));
            up->SetServerName(model.ServerName);
            up->SetDatabaseName(fib::ExpandDatabaseFileName(model.DatabaseName));
            up->SetCharSet(QStringLiteral("UTF8"));
            up->SetID(model.ID);
        }
        fb::Database *db = model.TestDB();
        try {
            // The test connection is used again, but closed first so that the attach goes through
            // the parameters just stored in UserProgram.
            db->Detach();
            SetLoginParams(db);
            NoteLoginStep("attach");
            db->Attach();
            up->SetLogged(true);
            // Replaces the UTF8 set above with the database's own default character set. Firebird
            // pads names in its system tables with blanks, hence the trimming. An error in this
            // query lands in the handler below, which takes the logged flag back.
            up->SetCharSet(uib::UIBQueryValueDB(QStringLiteral("select RDB$CHARACTER_SET_NAME from RDB$DATABASE"), {}, db)
                               .toString()
                               .trimmed());
            db->Detach();
            if (!NoSave)
                model.WriteSettings();
            break;
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка при входе: "));
            up->SetLogged(false);
            db->Detach();
            // An empty password makes the dialog ask for it again in the next round.
            model.Password.clear();
            model.FocusRequest = TLoginFocus::Password;
            if (NoDialog)
                break;
        }
    }
    if (up->Logged()) {
        // A new login may be to another database: its rules are read again.
        DropPolicyCaches();
        try {
            GridEditorAllowed = up->CheckPolicy(QStringLiteral("УСТАНОВКИ:ТАБЛИЦЫ:РЕДАКТОР"));
            TableExportAllowed = up->CheckPolicy(QStringLiteral("УСТАНОВКИ:ТАБЛИЦЫ:ЭКСПОРТ"));
        } catch (const Exception &) {
            // The data module is not connected yet: its after-connect sets the switch.
        }
        // The data module may still be on the previous database.
        DropPolicyCaches();
    }
    return up->Logged();
}

// ---- program passwords

QString EncipherUserPassword(const QString &text) { return EncryptString(text, GetAppIniFile()->UserPassKey()); }

QString DecipherUserPassword(const QString &stored)
{
    // An empty text is returned without deciphering; LogOn passes one for a Null password.
    if (stored.isEmpty())
        return QString();
    return DecryptString(stored, GetAppIniFile()->UserPassKey());
}

qint64 AddProgramUser(fb::Database *attachment, const QString &name, const QString &password, qint64 groupId)
{
    // Comes before anything is written, and no result is looked at, so a refusal can stop the
    // insert only by raising.
    CheckProgramPassword(password);
    // Group 0 is stored as Null, which loadUsers reads back as 0 and LogOn accepts as an
    // administrator. Calling this with groupId 0 therefore creates a user with full rights.
    const Variant group = groupId == 0 ? Variant::null() : Variant(groupId);
    const Variant id = uib::UIBExecSQLDB(
        QStringLiteral("insert into db_users (name, pass, id_db_users_groups) values (:name, :pass, :grp) returning id"),
        {Variant(name), Variant(EncipherUserPassword(password)), group}, attachment, true);
    return id.toInt64();
}
