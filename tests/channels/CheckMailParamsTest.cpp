// The mail settings check over an ini file, with a dialog port that answers from a queue, and the
// dial-up routines of a system without remote access.
#include "CheckMailParams.h"
#include "RecordingUiPort.h"
#include "StringList.h"
#include "zvIniUnit.h"
#include "zvRAS.h"
#include "ThrowsWithText.h"

#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Checks the mail settings code against an ini file in a temporary folder, with the settings
// dialog and the message port replaced by doubles. The fixture installs both doubles before each
// test and puts the previous ones back afterwards. A test writes keys, queues answers, calls
// CheckMailParams or EditMailParams, then compares what the dialog was given, what came back and
// what the file holds. The last test needs no fixture and pins the dial-up routines where remote
// access is absent.
class QueueDialogPort : public IMailParamsDialogPort
{
public:
    // One entry plays one showing of the dialog: it edits the values in place and returns true for
    // OK, false for Cancel.
    std::deque<std::function<bool(TMailParamsValues &)>> Answers;
    // Copies taken before the answer edits the values, so they hold what the caller passed in.
    QList<TMailParamsValues> Shown;
    bool Execute(TMailParamsValues &values) override
    {
        Shown << values;
        // An empty queue acts as Cancel, so code that keeps showing the dialog ends instead of
        // looping.
        if (Answers.empty())
            return false;
        auto a = Answers.front();
        Answers.pop_front();
        return a(values);
    }
};

class channels_CheckMail : public ::testing::Test
{
protected:
    void SetUp() override
    {
        port = std::make_shared<QueueDialogPort>();
        previous = SetMailParamsDialogPort(port);
        ui = std::make_shared<TRecordingUiPort>();
        previousUi = SetUiPort(ui);
        path = dir.filePath(QStringLiteral("local.ini"));
    }
    void TearDown() override
    {
        SetMailParamsDialogPort(previous);
        SetUiPort(previousUi);
    }
    void write(const QString &key, const QString &value)
    {
        TzvIniFile ini(path);
        ini.WriteString(QStringLiteral("internet"), key, value);
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<QueueDialogPort> port;
    std::shared_ptr<IMailParamsDialogPort> previous;
    std::shared_ptr<TRecordingUiPort> ui;
    std::shared_ptr<IUiPort> previousUi;
};

} // namespace

TEST_F(channels_CheckMail, IncompleteGroupsBringUpTheDialogUntilCompleteOrCancelled)
{
    write(QStringLiteral("smtpserver"), QStringLiteral("mail.x.ru"));
    // Server and address are filled in and the answer below changes only the port, so port 0 is
    // what makes the settings incomplete.
    write(QStringLiteral("SMTPPORT"), QStringLiteral("0"));
    write(QStringLiteral("MyMailAddress"), QStringLiteral("me@x.ru"));
    {
        TzvIniFile ini(path);
        port->Answers.push_back([](TMailParamsValues &v) {
            v.SMTPPort = 25;
            return true;
        });
        // One answer has to be enough: a second showing would find the queue empty, cancel and
        // give false.
        EXPECT_TRUE(CheckMailParams(&ini, cmpAll));
        ASSERT_EQ(port->Shown.size(), 1);
        EXPECT_EQ(port->Shown[0].Flags, cmpAll);
        EXPECT_EQ(port->Shown[0].SMTPServer, QStringLiteral("mail.x.ru"));
        EXPECT_EQ(port->Shown[0].MyMailAddress, QStringLiteral("me@x.ru"));
        EXPECT_TRUE(port->Shown[0].Phonebook.isEmpty());
    }
    // A new ini object reads the port, so 25 must have reached the file.
    EXPECT_EQ(TzvIniFile(path).ReadInteger(QStringLiteral("internet"), QStringLiteral("smtpport"), 0), 25);

    // The cases share the file left by the step above, with its server and port 25; only the
    // address changes. No answers are queued, so a dialog that does come up is cancelled.
    struct Case
    {
        const char *name;
        QString address;
        int flags;
        bool result;
        int shown;
    } cases[] = {
        {"sender missing, cancelled", QString(), cmpAddress, false, 1},
        {"server complete", QString(), cmpServer, true, 0},
        {"account and dial-up are never tested", QString(), cmpUser | cmpConnect, true, 0},
        {"everything complete", QStringLiteral("me@x.ru"), cmpAll, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral("MyMailAddress"), c.address);
        port->Shown.clear();
        TzvIniFile ini(path);
        EXPECT_EQ(CheckMailParams(&ini, c.flags), c.result);
        ASSERT_EQ(port->Shown.size(), c.shown);
        if (c.shown)
            EXPECT_EQ(port->Shown[0].Flags, c.flags);
    }
}

TEST_F(channels_CheckMail, OkWritesTheGroupsOfTheFlagsAndAWriteErrorShowsTheDialogAgain)
{
    write(QStringLiteral("SMTPCONNECTNAME"), QStringLiteral("Old entry"));
    write(QStringLiteral("smtpusername"), QStringLiteral("kept"));
    {
        TzvIniFile ini(path);
        port->Answers.push_back([](TMailParamsValues &v) {
            v.SMTPServer = QStringLiteral("smtp.x.ru");
            v.SMTPPort = 465;
            v.SMTPConnectionType = 1;
            v.ConnectRAS = false;
            v.ConnectName.clear();
            // The user name belongs to a group outside the flags passed below, so it must not
            // replace "kept" in the file.
            v.UserName = QStringLiteral("ignored");
            return true;
        });
        EXPECT_TRUE(EditMailParams(&ini, cmpServer | cmpConnect));
        // The dialog gets no connection name although the file holds "Old entry"; the test never
        // wrote smtpconnectras.
        EXPECT_TRUE(port->Shown[0].ConnectName.isEmpty());
    }
    TzvIniFile back(path);
    const QString s = QStringLiteral("internet");
    EXPECT_EQ(back.ReadString(s, QStringLiteral("smtpserver"), QString()), QStringLiteral("smtp.x.ru"));
    EXPECT_EQ(back.ReadInteger(s, QStringLiteral("smtpport"), 0), 465);
    EXPECT_EQ(back.ReadInteger(s, QStringLiteral("smtpconnectiontype"), 0), 1);
    EXPECT_FALSE(back.ReadBool(s, QStringLiteral("smtpconnectras"), true));
    EXPECT_TRUE(back.ValueExists(s, QStringLiteral("smtpconnectname")));
    // The default "x" tells a stored empty text from a missing key, which would give "x".
    EXPECT_EQ(back.ReadString(s, QStringLiteral("smtpconnectname"), QStringLiteral("x")), QString());
    EXPECT_EQ(back.ReadString(s, QStringLiteral("smtpusername"), QString()), QStringLiteral("kept"));

    // A store that cannot be written: the warning, then the dialog again (cancelled here).
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    // The parent of this path is a plain file, so writing fails whatever rights the user has.
    TzvIniFile broken(dir.filePath(QStringLiteral("blocker/local.ini")));
    port->Shown.clear();
    port->Answers.push_back([](TMailParamsValues &v) {
        v.MyMailAddress = QStringLiteral("me@x.ru");
        return true;
    });
    // OK, failed write, warning, second showing, empty queue: hence false and two showings.
    EXPECT_FALSE(EditMailParams(&broken, cmpAddress));
    EXPECT_EQ(port->Shown.size(), 2);
    // What was entered survives the failed write and is offered again.
    EXPECT_EQ(port->Shown[1].MyMailAddress, QStringLiteral("me@x.ru"));
    const QList<UiRecord> messages = ui->Records(UiRecord::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].MessageKind, TMessageKind::Warning);
    EXPECT_EQ(messages[0].Caption, QStringLiteral("!"));
}

TEST(channels, DialUpIsAbsentOnThisSystem)
{
    EXPECT_FALSE(RASCONNECTED());
    EXPECT_EQ(RasGetConnection(QStringLiteral("Any")), 0u);
    EXPECT_FALSE(HangUp(0));
    EXPECT_FALSE(HangUp(42));
    StringList book;
    book.Add(QStringLiteral("stale"));
    RASRefreshPhonebook(&book);
    EXPECT_EQ(book.Count(), 0);
    EXPECT_TRUE(ThrowsWithText([&] { RASRefreshPhonebook(nullptr); }, QStringLiteral("Phonebook не назначен")));
    // Both ways of dialling must throw this text, whereas the queries and hang-ups above just
    // report nothing.
    for (const auto &dial : std::initializer_list<std::function<void()>>{
             [] { RASConnect(QStringLiteral("Entry"), 0); }, [] { ShellRasDial(QStringLiteral("Entry"), 0); }}) {
        try {
            dial();
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Коммутируемые соединения (RAS) недоступны в этой системе"));
        }
    }
    EXPECT_NO_THROW(RASDisconnect());
}
