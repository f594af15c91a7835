// Checking the typed user and password, the stored password format, the connection test with
// its server probe, and LoginUser with a dialog port that answers from a queue.
#include "LoginFixture.h"

#include "DataModule.h"
#include "FibHelpers.h"
#include "GridLayoutList.h"
#include "StringCipher.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QTcpServer>
#include <deque>
#include <functional>

namespace {

// One text serves both an unknown name and a disabled user, so the alert does not tell which it
// was. Comparisons are exact, including the lone carriage return between the sentences.
const QString kUnknown = QStringLiteral("Не найден пользователь с таким именем в данной системе или он отключен.\r"
                                        "Попробуйте выбрать его их списка пользователей");

// The dialog as tests drive it: each answer acts on the model like a person on the window and
// says whether the window closed with OK; when an answer leaves it open the next one acts.
class QueueDialog : public ILoginDialogPort
{
public:
    // What the model held when the window opened, before an answer changed it.
    struct Seen
    {
        QString User, Password, Database;
    };
    QList<Seen> seen;
    std::deque<std::function<bool(TFBLoginModel &)>> answers;

    // Records the model once per opening, so seen.size() counts windows and not presses of the
    // button. A refused answer keeps the loop going on the same model; an empty queue acts as a
    // cancel, so a login that asks more often than the test foresaw ends with a failure instead of
    // hanging.
    bool Execute(TFBLoginModel &m) override
    {
        seen.append({m.UserNameLOC, m.Password, m.DatabaseName});
        while (!answers.empty()) {
            auto a = answers.front();
            // Taken off before it runs: an answer that closes the window must be gone when a later
            // opening looks for its own.
            answers.pop_front();
            if (a(m))
                return true;
        }
        return false; // "Отменить"
    }
};

// Types the user and password and presses "Принять".
std::function<bool(TFBLoginModel &)> typeAndAccept(const QString &user, const QString &password)
{
    // Captured by value, since the answer runs later, inside LoginUser, when the caller's
    // temporary strings are gone. Accept's result decides whether the window closes.
    return [user, password](TFBLoginModel &m) {
        m.UserNameLOC = user;
        m.Password = password;
        return m.Accept();
    };
}

} // namespace

// Runs a table of logins against the fixture's users, then checks the users list itself, then the
// refusals that come before a password can be compared: no name, a database that does not open, no
// database named.
TEST_F(core_Login, LogOnDecidesFromTheUsersList)
{
    struct Case
    {
        const char *user;
        const char *password;
        bool onlyAdmins;
        bool ok;
        // The expected alert: empty for none, "unknown" and "admins" as short marks for the two
        // long texts, otherwise the text itself.
        const char *alert;
    };
    const QString admOnly = QStringLiteral("Здесь можно входить только пользователям с правами администраторов.");
    // Names match in any case ("иВАНОВ" gets in), passwords do not ("пароль1" is refused for
    // "Пароль1"). With onlyAdmins a right password is not enough: "one" and "Иванов" are in
    // ordinary groups and are refused, while "nogroup", having no group, passes like "admin7".
    const Case cases[] = {
        {"Иванов", "Пароль1", false, true, ""},
        {"иВАНОВ", "Пароль1", false, true, ""},
        {"Иванов", "пароль1", false, false, "Пароль указан неверно!"},
        {"Иванов", "", false, false, "Укажите пароль!"},
        {"disabled", "d", false, false, "unknown"},
        {"гюзел", "гюзел", false, false, "unknown"},
        {"one", "o", true, false, "admins"},
        {"Иванов", "Пароль1", true, false, "admins"},
        {"admin7", "a", true, true, ""},
        {"nogroup", "n", true, true, ""},
    };
    for (const Case &c : cases) {
        // The port is shared by all rows, and each row expects at most one alert of its own.
        port->Clear();
        TFBLoginModel m;
        m.SetIniFile(ini());
        m.DatabaseName = path();
        m.UserNameLOC = QString::fromUtf8(c.user);
        m.Password = QString::fromUtf8(c.password);
        m.OnlyAdmins = c.onlyAdmins;
        EXPECT_EQ(m.LogOn(), c.ok) << c.user;
        const QString alert = QString::fromUtf8(c.alert);
        const QString expected = alert == QLatin1String("unknown") ? kUnknown : alert == QLatin1String("admins") ? admOnly : alert;
        const auto shown = port->Records(UiRecord::ShowHint);
        if (expected.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << c.user << " " << (shown.isEmpty() ? "" : shown[0].Text.toStdString());
        } else {
            ASSERT_EQ(shown.size(), 1) << c.user;
            EXPECT_EQ(shown[0].Text, expected) << c.user;
            EXPECT_EQ(shown[0].Header, QStringLiteral("Вход в систему"));
        }
        // Compared without case so that the "иВАНОВ" row also proves it found the same account, id
        // and group.
        if (c.ok && QString::fromUtf8(c.user).compare(QStringLiteral("Иванов"), Qt::CaseInsensitive) == 0) {
            EXPECT_EQ(m.ID, ivanov);
            EXPECT_EQ(m.USER_GROUP_ID, 2);
            EXPECT_FALSE(m.USER_GROUP_ADMINS);
        }
    }
    // The users list holds the active users only, by name, with their groups.
    TFBLoginModel m;
    m.DatabaseName = path();
    // No user name or password is set here: connecting to the database is enough to fill Users().
    ASSERT_TRUE(m.TestConnect());
    QStringList names;
    for (const TLoginUserItem &u : m.Users())
        names << u.Name;
    // Latin names sort before Cyrillic ones and "disabled" is absent. The order matters below,
    // where index 0 is taken as admin7 and index 1 as nogroup.
    EXPECT_EQ(names, QStringList({QStringLiteral("admin7"), QStringLiteral("nogroup"), QStringLiteral("one"),
                                  QStringLiteral("Иванов")}));
    EXPECT_TRUE(m.Users()[0].Admins);
    EXPECT_EQ(m.Users()[0].GroupID, 7);
    EXPECT_EQ(m.Users()[1].GroupID, 0);
    EXPECT_TRUE(m.ServerBold);

    // An empty user name only asks for the name; a database that cannot be opened says so.
    TFBLoginModel empty;
    empty.Password = QStringLiteral("x");
    EXPECT_FALSE(empty.LogOn());
    EXPECT_EQ(empty.FocusRequest, TLoginFocus::UserName);
    port->Clear();
    TFBLoginModel missing;
    missing.DatabaseName = testdb::Folder() + QStringLiteral("/missing.fdb");
    missing.UserNameLOC = QStringLiteral("one");
    missing.Password = QStringLiteral("o");
    EXPECT_FALSE(missing.LogOn());
    const QStringList shown = alerts();
    // The refusal names its cause once; no call to the support after it.
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    // Only the beginning is compared, as the rest is the error text of the failed connection.
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Невозможно подключиться к указанной базе данных: <") + missing.DatabaseName
                                    + QStringLiteral(">!\r\nОшибка: ")))
        << shown[0].toStdString();
    // Nothing named to connect to: the general text is all there is to say.
    port->Clear();
    TFBLoginModel unnamed;
    unnamed.UserNameLOC = QStringLiteral("one");
    unnamed.Password = QStringLiteral("o");
    EXPECT_FALSE(unnamed.LogOn());
    EXPECT_EQ(alerts(), QStringList{QStringLiteral("Не могу сверить данные с данными в таблице!\rCистема сообщает, что данные не открыты. "
                                                   "Обратитесь в службу поддержки.")});
}

// Looks at the stored column from outside the program's login code, then shows that a login
// depends on the key in the settings as well as on the password.
TEST_F(core_Login, StoredPasswordFormatAndItsKey)
{
    const qint64 id = AddProgramUser(db(), QStringLiteral("kassir"), QStringLiteral("S3cret!"), 2);
    EXPECT_GT(id, 0);
    CloseAll();
    const QString out = testdb::Isql(path(), QStringLiteral("set list on; select pass from db_users where name = 'kassir';\n"));
    // A search within the output, because isql in list mode prints the column name next to the
    // value.
    EXPECT_TRUE(out.contains(EncryptString(QStringLiteral("S3cret!"), QStringLiteral("kvbnrwe7")))) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("S3cret!")));

    // A new model for each try, so nothing read or typed in one login can help the next.
    auto logOn = [this](const QString &password) {
        TFBLoginModel m;
        m.DatabaseName = path();
        m.UserNameLOC = QStringLiteral("kassir");
        m.Password = password;
        return m.LogOn();
    };
    EXPECT_TRUE(logOn(QStringLiteral("S3cret!")));
    EXPECT_FALSE(logOn(QStringLiteral("s3cret!")));
    // The stored text stays as it is and only the key changes, so even the right password no
    // longer matches. The key is put back before the round trip below, and because the settings
    // object is shared by the process.
    ini()->SetUserPassKey(QStringLiteral("anotherkey"));
    EXPECT_FALSE(logOn(QStringLiteral("S3cret!")));
    ini()->SetUserPassKey(QStringLiteral("kvbnrwe7"));
    EXPECT_EQ(DecipherUserPassword(EncipherUserPassword(QStringLiteral("Пароль"))), QStringLiteral("Пароль"));
}

// Stored passwords are Windows-1251 text: a character outside it would be kept as "?", so two
// such passwords would be stored alike and each open the other's account.
TEST_F(core_Login, PasswordsOutsideWindows1251AreRefused)
{
    const QString message = QString::fromUtf8(kPasswordCharsMessage);
    try {
        AddProgramUser(db(), QStringLiteral("kitai"), QStringLiteral("密码"), 2);
        ADD_FAILURE() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), message);
    }
    // The refusal must come before the insert; a count of 0 shows that no account was left behind
    // with a damaged password.
    EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select count(*) from db_users where name = 'kitai'"), {}, db()).toInt64(), 0);

    // "??" is what such a password used to be stored as; only "??" itself opens the account now.
    AddProgramUser(db(), QStringLiteral("qq"), QStringLiteral("??"), 2);
    // Two real question marks are ordinary characters of the code page, so they are accepted and
    // enciphered like any other password.
    EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select pass from db_users where name = 'qq'"), {}, db()).toString(),
              EncryptString(QStringLiteral("??"), QStringLiteral("kvbnrwe7")));
    struct Case
    {
        const char *password;
        bool ok;
        // Null stands for the message about characters, an empty string for no alert, anything
        // else for the exact text.
        const char *alert;
    } cases[] = {
        {"日本", false, nullptr},
        {"?日", false, nullptr},
        {"\xF0\x9F\x94\x91", false, nullptr},
        {"??", true, ""},
        {"!!", false, "Пароль указан неверно!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        port->Clear();
        TFBLoginModel m;
        m.DatabaseName = path();
        m.UserNameLOC = QStringLiteral("qq");
        m.Password = QString::fromUtf8(c.password);
        EXPECT_EQ(m.LogOn(), c.ok);
        const QStringList shown = alerts();
        const QString expected = c.alert ? QString::fromUtf8(c.alert) : message;
        if (expected.isEmpty())
            EXPECT_TRUE(shown.isEmpty());
        else {
            EXPECT_EQ(shown, QStringList{expected});
            // Both kinds of refusal send the user back to the password field.
            EXPECT_EQ(m.FocusRequest, TLoginFocus::Password);
        }
    }
}

// Drives TestConnect against a port that listens, one that refuses and one whose time limit is
// made to run out, then through the settings that skip the probe. The probe count is never reset,
// so each expected number includes the calls before it.
TEST_F(core_Login, TestConnectProbesTheServer)
{
    int probes = 0;
    bool fire = false;
    // The hook runs with each probe and is handed the function that ends its time limit. Calling
    // that function makes the limit pass at once, so the test does not wait for a real one.
    SetServerProbeHook([&](const std::function<void()> &fireLimit) {
        ++probes;
        if (fire)
            fireLimit();
    });
    // Listening is enough: the system completes a TCP connection to the port although the test
    // never accepts it.
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
    // Listening and closing again yields a port number that was free a moment ago, so a connection
    // to it should be refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString closedPort = QString::number(closed.serverPort());
    closed.close();

    // No database: the probe alone decides whether an alert is shown.
    TFBLoginModel m;
    m.ServerName = QStringLiteral("127.0.0.1");
    m.Port = QString::number(listening.serverPort());
    // False is expected even though the server answers, since no database is named; the alerts are
    // what tells a good probe from a bad one.
    EXPECT_FALSE(m.TestConnect());
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(alerts().isEmpty());

    m.Port = closedPort;
    EXPECT_FALSE(m.TestConnect());
    EXPECT_EQ(probes, 2);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_TRUE(alerts()[0].startsWith(QStringLiteral("Невозможно подключиться к указанному серверу: <127.0.0.1>!\r\nОшибка: ")))
        << alerts()[0].toStdString();
    // Longer than the fixed text, so an actual error description follows it.
    EXPECT_GT(alerts()[0].size(), QStringLiteral("Невозможно подключиться к указанному серверу: <127.0.0.1>!\r\nОшибка: ").size());

    // A probe left hanging fails when its time limit runs.
    port->Clear();
    // The same listening port passed above, so the failure here can come only from the time limit.
    fire = true;
    m.Port = QString::number(listening.serverPort());
    EXPECT_FALSE(m.TestConnect());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_TRUE(alerts()[0].startsWith(QStringLiteral("Невозможно подключиться к указанному серверу: <127.0.0.1>!")));
    fire = false;

    // A service name, the check switched off and an empty server make no probe.
    port->Clear();
    m.Port = QStringLiteral("gds_db");
    EXPECT_FALSE(m.TestConnect());
    m.Port = m.Port = QString::number(listening.serverPort());
    m.NotPing = true;
    EXPECT_FALSE(m.TestConnect());
    m.NotPing = false;
    m.ServerName.clear();
    EXPECT_FALSE(m.TestConnect());
    // One probe each for the listening port, the refused one and the one cut by the limit; the
    // three calls since then added none.
    EXPECT_EQ(probes, 3);
    EXPECT_TRUE(alerts().isEmpty());

    // An empty port probes 3050: whatever answers there, a probe is made.
    m.ServerName = QStringLiteral("127.0.0.1");
    m.Port.clear();
    m.TestConnect();
    EXPECT_EQ(probes, 4);
}

TEST_F(core_Login, ConnectionStrings)
{
    TFBLoginModel m;
    struct Case { const char *server, *port, *db, *expected; };
    // With a server, the port is joined by a slash and the database by a colon. An empty port
    // drops the slash as well, and an empty server drops the port too, leaving "shop" alone from
    // port 3051.
    for (const Case &c : {Case{"srv", "3051", "shop", "srv/3051:shop"}, Case{"", "3051", "shop", "shop"},
                          Case{"srv", "", "/data/shop.fdb", "srv:/data/shop.fdb"}}) {
        m.ServerName = QString::fromLatin1(c.server);
        m.Port = QString::fromLatin1(c.port);
        m.DatabaseName = QString::fromLatin1(c.db);
        EXPECT_EQ(m.ConnectString(), QString::fromLatin1(c.expected));
    }
}

TEST_F(core_Login, LoginWithGivenValuesShowsNoDialog)
{
    auto dialog = std::make_shared<QueueDialog>();
    SetLoginDialogPort(dialog);
    // The third argument, false here, lets a successful login be saved, which the settings checks
    // below rely on. The database and password come last; a further true, used in later tests,
    // forbids the dialog.
    ASSERT_TRUE(LoginUser(false, QStringLiteral("Иванов"), false, QString(), QString(), path(), QStringLiteral("Пароль1")));
    EXPECT_TRUE(dialog->seen.isEmpty());
    TFBUserProgram *up = UserProgram();
    EXPECT_TRUE(up->Logged());
    EXPECT_EQ(up->ID(), ivanov);
    EXPECT_EQ(up->UserGroup(), 2);
    // The level is 2 for this user of an ordinary group; the tests below expect 1 for admin7 in an
    // administrators' group and 0 for a user without a group.
    EXPECT_EQ(up->UserLevel(), 2);
    EXPECT_FALSE(up->IsAdmin());
    EXPECT_EQ(up->UserNameLoc(), QStringLiteral("Иванов"));
    // UserName is the account used towards the database, while UserNameLoc is the program user who
    // typed the password.
    EXPECT_EQ(up->UserName(), QStringLiteral("PELORIA"));
    EXPECT_EQ(up->DatabaseName(), path());
    EXPECT_EQ(up->CharSet(), QStringLiteral("UTF8"));
    EXPECT_EQ(CurrentUserID(), ivanov);
    const QString s = QString::fromLatin1(TFBLoginModel::SectionName);
    EXPECT_EQ(iniValue(s, QStringLiteral("USERNAMELOC")), QStringLiteral("Иванов"));
    EXPECT_EQ(iniValue(s, QStringLiteral("DATABASENAME")), path());
    EXPECT_FALSE(TFBLoginModel().TestDB()->Connected());

    // The same values again: at once, without the database (it is gone now).
    CloseAll();
    // With the file renamed, a login that tried to open the database would fail. The database
    // argument is left empty below and still counts as the same values.
    ASSERT_TRUE(QFile::rename(path(), path() + QStringLiteral(".away")));
    EXPECT_TRUE(LoginUser(false, QStringLiteral("Иванов"), false, QString(), QString(), QString(), QStringLiteral("Пароль1")));
    EXPECT_TRUE(dialog->seen.isEmpty());
    ASSERT_TRUE(QFile::rename(path() + QStringLiteral(".away"), path()));

    // Secrets stay out of alerts and logs.
    const QString logs = GetAppLocalDataFolder() + QStringLiteral("logs");
    QDirIterator it(logs, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray content = f.readAll();
        EXPECT_FALSE(content.contains("mardune")) << f.fileName().toStdString();
        EXPECT_FALSE(content.contains(QStringLiteral("Пароль1").toUtf8())) << f.fileName().toStdString();
    }
    // Read without a kind, unlike alerts(), which takes the ShowHint records alone.
    for (const UiRecord &r : port->Records()) {
        EXPECT_FALSE(r.Text.contains(QStringLiteral("mardune")));
        EXPECT_FALSE(r.Text.contains(QStringLiteral("Пароль1")));
    }
}

// Three logins with a wrong password: with a dialog that is cancelled, with the dialog forbidden,
// and with a dialog in which a second try succeeds as another user.
TEST_F(core_Login, WrongPasswordShowsTheFilledDialog)
{
    auto dialog = std::make_shared<QueueDialog>();
    SetLoginDialogPort(dialog);
    // No answers are queued, so the window is cancelled as soon as it opens and the login fails;
    // the refused values are already filled in.
    EXPECT_FALSE(LoginUser(false, QStringLiteral("Иванов"), false, QString(), QString(), path(), QStringLiteral("bad")));
    ASSERT_EQ(dialog->seen.size(), 1);
    EXPECT_EQ(dialog->seen[0].User, QStringLiteral("Иванов"));
    EXPECT_EQ(dialog->seen[0].Password, QStringLiteral("bad"));
    EXPECT_FALSE(UserProgram()->Logged());
    EXPECT_TRUE(alerts().contains(QStringLiteral("Пароль указан неверно!")));

    // Without the dialog the wrong password is simply refused.
    dialog->seen.clear();
    EXPECT_FALSE(LoginUser(false, QStringLiteral("Иванов"), false, QString(), QString(), path(), QStringLiteral("bad"), true));
    EXPECT_TRUE(dialog->seen.isEmpty());

    // A wrong then a right password in the dialog; NoSave keeps the settings untouched.
    dialog->answers.push_back(typeAndAccept(QStringLiteral("Иванов"), QStringLiteral("bad again")));
    dialog->answers.push_back(typeAndAccept(QStringLiteral("admin7"), QStringLiteral("a")));
    EXPECT_TRUE(LoginUser(false, QStringLiteral("Иванов"), true, QString(), QString(), path(), QStringLiteral("bad")));
    EXPECT_EQ(UserProgram()->ID(), admin7);
    EXPECT_EQ(UserProgram()->UserLevel(), 1);
    // The section was erased in SetUp. The marker therefore also shows that the two refused logins
    // above, made with saving on, wrote nothing.
    EXPECT_EQ(iniValue(QString::fromLatin1(TFBLoginModel::SectionName), QStringLiteral("USERNAMELOC")), QStringLiteral("<none>"));
}

// A user name given without a password opens the window filled with it, with no alert about the
// password before the user could type one; an empty password pressed in the window is refused.
TEST_F(core_Login, GivenUserWithoutPasswordAsksInTheWindowFirst)
{
    auto dialog = std::make_shared<QueueDialog>();
    SetLoginDialogPort(dialog);
    // This answer types nothing and presses the button with the empty password. Accept returns
    // false, so the window stays and the next answer fills it in.
    dialog->answers.push_back([this](TFBLoginModel &m) {
        EXPECT_FALSE(alerts().contains(QStringLiteral("Укажите пароль!"))) << "nothing typed yet";
        EXPECT_EQ(m.FocusRequest, TLoginFocus::Password);
        return m.Accept();
    });
    dialog->answers.push_back(typeAndAccept(QStringLiteral("Иванов"), QStringLiteral("Пароль1")));
    EXPECT_TRUE(LoginUser(false, QStringLiteral("Иванов"), true, QString(), QString(), path(), QString()));
    // Two presses but one opening, as a refusal inside the window does not open it again.
    ASSERT_EQ(dialog->seen.size(), 1);
    EXPECT_EQ(dialog->seen[0].User, QStringLiteral("Иванов"));
    EXPECT_EQ(alerts().count(QStringLiteral("Укажите пароль!")), 1) << "once, for the press with no password";
}

TEST_F(core_Login, NewDatabaseGoesToTheListAndAFailedConnectionAsksAgain)
{
    // Takes the first place in the list, so a database added by this login must land in item1.
    ini()->WriteString(QStringLiteral("logdatabases"), QStringLiteral("item0"), QStringLiteral("/old/base.fdb"));
    auto dialog = std::make_shared<QueueDialog>();
    SetLoginDialogPort(dialog);
    const QString away = path() + QStringLiteral(".away");
    // Accepted, and then the database goes away before the connection is made.
    dialog->answers.push_back([&](TFBLoginModel &m) {
        EXPECT_EQ(m.DatabaseList, QStringList({QStringLiteral("/old/base.fdb")}));
        m.DatabaseName = path();
        m.UserNameLOC = QStringLiteral("nogroup");
        m.Password = QStringLiteral("n");
        if (!m.Accept())
            return false;
        // The model's own attachment and the remaining ones are closed before the file is moved.
        // Accept has already checked the user by then, so it is the connection made after the
        // window closes that finds no database.
        m.TestDB()->Detach();
        CloseAll();
        EXPECT_TRUE(QFile::rename(path(), away));
        return true;
    });
    // Shown again with an empty password; the database is back.
    dialog->answers.push_back([&](TFBLoginModel &m) {
        // The file must be back before Accept, which needs the database to check the password.
        EXPECT_TRUE(QFile::rename(away, path()));
        m.Password = QStringLiteral("n");
        return m.Accept();
    });
    EXPECT_TRUE(LoginUser(false, QString(), false, QString(), QString(), QString(), QString()));
    ASSERT_EQ(dialog->seen.size(), 2);
    // The failed connection clears the password but keeps the user name, so the second answer has
    // to type only the password.
    EXPECT_EQ(dialog->seen[1].Password, QString());
    EXPECT_EQ(dialog->seen[1].User, QStringLiteral("nogroup"));
    EXPECT_EQ(iniValue(QStringLiteral("logdatabases"), QStringLiteral("item1")), path());
    // Other alerts may be shown during the same login, so one with this header and the error type
    // is searched for among them all.
    bool headed = false;
    for (const UiRecord &r : port->Records(UiRecord::ShowHint))
        headed = headed || (r.Header == QStringLiteral("Ошибка при входе: ") && r.HintType == mtError);
    EXPECT_TRUE(headed);
    EXPECT_EQ(UserProgram()->UserLevel(), 0);
    EXPECT_TRUE(UserProgram()->IsAdmin());
}

// Copies the database next to the test binary and logs in with the file name alone, to see which
// path the program user ends up with.
TEST_F(core_Login, BareFdbNameLivesInTheProgramFolder)
{
    // Closed first, so that the file is not in use while it is copied.
    CloseAll();
    // The process id keeps test processes that share this folder from using each other's copy.
    const QString name = QStringLiteral("c3login_%1.fdb").arg(QCoreApplication::applicationPid());
    const QString placed = QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    QFile::remove(placed);
    ASSERT_TRUE(QFile::copy(path(), placed));
    // The result and the stored name are held in variables so that the copy is removed before they
    // are checked.
    const bool ok = LoginUser(false, QStringLiteral("one"), true, QString(), QString(), name, QStringLiteral("o"), true);
    const QString stored = UserProgram()->DatabaseName();
    QFile::remove(placed);
    EXPECT_TRUE(ok);
    // The full path is stored, not the bare name that was given.
    EXPECT_EQ(stored, placed);
}

TEST_F(core_Login, GridSwitchesFollowTheRightsAfterEachLogin)
{
    // Both rights are denied to group 2 only. The group of admin7 gets no rows, so the two users
    // must end up with opposite switches.
    for (const char *key : {"УСТАНОВКИ:ТАБЛИЦЫ:РЕДАКТОР", "УСТАНОВКИ:ТАБЛИЦЫ:ЭКСПОРТ"})
        uib::UIBExecSQLDB(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values (?, 2, 0)"),
                          {Variant(QString::fromUtf8(key))}, db(), true);
    TCustomDM dm;
    dm.DatabaseName = path();
    dm.Connect(false);
    dm.RegisterServices();
    // Started at the opposite of what the first login should give, so a false afterwards can only
    // have been set during that login.
    GridEditorAllowed = true;
    TableExportAllowed = true;
    ASSERT_TRUE(LoginUser(false, QStringLiteral("Иванов"), true, QString(), QString(), path(), QStringLiteral("Пароль1"), true));
    EXPECT_FALSE(GridEditorAllowed);
    EXPECT_FALSE(TableExportAllowed);
    EXPECT_EQ(LayoutUserID, QString::number(ivanov));
    ASSERT_TRUE(LoginUser(false, QStringLiteral("admin7"), true, QString(), QString(), path(), QStringLiteral("a"), true));
    EXPECT_TRUE(GridEditorAllowed);
    EXPECT_TRUE(TableExportAllowed) << "the second login sets the switch again";
    EXPECT_EQ(LayoutUserID, QString::number(admin7));
    // and back for a third
    ASSERT_TRUE(LoginUser(false, QStringLiteral("Иванов"), true, QString(), QString(), path(), QStringLiteral("Пароль1"), true));
    EXPECT_FALSE(TableExportAllowed);
    // The switches are globals of the process, so they are set back to true for the tests that
    // follow.
    GridEditorAllowed = true;
    TableExportAllowed = true;
}
