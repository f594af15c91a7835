// The main window's "Удалить все подключения" against the private server. A binary of its own:
// the shell's window library stays out of the server tests' processes, whose child programs
// inherit their environment.
#include "DM.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "FbClient.h"
#include "MainWindowActions.h"
#include "PrivateProgramFolder.h"
#include "PrivateServer.h"
#include "RecordingUiPort.h"
#include "RightsGate.h"
#include "UibHelpers.h"

#include <gtest/gtest.h>

namespace {

// Gives the caller an attachment of its own under the server's SYSDBA account, so what it reads
// does not depend on the login under test.
std::unique_ptr<fb::Database> sysdbaOn(const testsrv::PrivateServer &srv, const QString &database)
{
    auto db = std::make_unique<fb::Database>();
    db->DatabaseName = database;
    db->UserName = srv.Sysdba().User;
    db->Password = srv.Sysdba().Password;
    db->Attach();
    return db;
}

} // namespace

class server_Actions : public ::testing::Test
{
protected:
    testsrv::PrivateServer &srv = testsrv::PrivateServer::Get();
    // A failed assertion here is fatal, so the test body does not run without a started server.
    void SetUp() override { ASSERT_TRUE(srv.Start()) << srv.Error().toStdString(); }
};

// "Удалить все подключения" on a server: the program's account is refused in words and cuts
// nothing; a SYSDBA login cuts the other workstation's attachment.
TEST_F(server_Actions, OnlyTheServersAdministratorDropsEveryConnection)
{
    UsePrivateProgramFolder();
    const QString file = QStringLiteral("drop_all.fdb");
    const QString database = srv.FreshDatabase(file);
    auto port = std::make_shared<TRecordingUiPort>();
    const std::shared_ptr<IUiPort> previous = SetUiPort(port);
    // Registration comes before the lookup by name below; the handler is then called directly,
    // with no main window built.
    RegisterMainWindowActions();
    const TActionHandler dropAll = FindActionHandler(QStringLiteral("ActionFreeAllConnections"));
    ASSERT_TRUE(dropAll);
    // Counts by attachment id, so the result is 1 while that attachment exists and 0 once it is
    // gone. Each call attaches anew: Firebird keeps a monitoring snapshot for the length of a
    // transaction, and a monitor held across the drop would be exposed to it.
    const auto attached = [&](qint64 attachment) {
        auto monitor = sysdbaOn(srv, database);
        return uib::UIBQueryValueDB(QStringLiteral("select count(*) from mon$attachments where mon$attachment_id = %1").arg(attachment), {},
                                    monitor.get())
                   .toInt();
    };
    struct Case
    {
        const char *name;
        bool sysdba;
        const char *alert; // the one alert after the confirmation
        // Expected attached() count after the action; it also picks which check on the other
        // connection follows.
        int otherLeft;
    } cases[] = {
        {"the program's account", false,
         "Отключить всех пользователей от базы данных на сервере может только администратор сервера Firebird (SYSDBA): у учетной "
         "записи программы нет на это прав",
         1},
        {"SYSDBA", true, "Все пользователи отключены от нашей базы данных", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const testsrv::Account &login = c.sysdba ? srv.Sysdba() : srv.User();
        // The login settings are filled again for each case before the data module connects with
        // them.
        UserProgram()->Clear();
        UserProgram()->SetServerName(QStringLiteral("127.0.0.1"));
        UserProgram()->SetPort(QString::number(srv.Port()));
        UserProgram()->SetDatabaseName(srv.DataFolder() + QLatin1Char('/') + file);
        UserProgram()->SetUserName(login.User);
        UserProgram()->SetPassword(login.Password);
        UserProgram()->SetID(1);
        // Another workstation of the program's account.
        fb::Database other;
        other.DatabaseName = database;
        other.UserName = srv.User().User;
        other.Password = srv.User().Password;
        other.Attach();
        const qint64 otherID = other.AttachmentID();
        // Shows the attachment is there beforehand, so a later 0 means it was cut.
        ASSERT_EQ(attached(otherID), 1);
        {
            TDM dm;
            // The callback is discarded, so no restore of the connection gets scheduled during the
            // test.
            dm.RestoreTimer = [](int, std::function<void()>) {};
            dm.Connect(false);
            // Cleared after Connect, so alerts raised while connecting stay out of the exact
            // comparison below.
            port->Clear();
            // Queued first because the confirmation is asked inside dropAll().
            port->PushAnswer(mrConfirmOk);
            dropAll();
            ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
            QStringList alerts;
            for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
                alerts << r.Text;
            // Comparing the whole list also fails on an extra alert.
            EXPECT_EQ(alerts, QStringList{QString::fromUtf8(c.alert)});
            EXPECT_EQ(attached(otherID), c.otherLeft);
        }
        // The same outcome from the client's side: with 1 left the query still returns 1, with 0
        // left it throws.
        if (c.otherLeft)
            EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select 1 from rdb$database"), {}, &other).toInt(), 1);
        else
            EXPECT_THROW(uib::UIBQueryValueDB(QStringLiteral("select 1 from rdb$database"), {}, &other), Exception);
    }
    SetUiPort(previous);
    UserProgram()->Clear();
}
