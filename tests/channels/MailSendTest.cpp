// Mail sending against an SMTP stand-in on 127.0.0.1: the MIME of a fixture message byte for
// byte, the envelope and the DATA the server received, attachments, settings, one connection for
// several messages, refusals, login over plain and TLS connections, and the own settings file.
#include "HttpStandIn.h"
#include "MailSendUnit.h"
#include "PrivateProgramFolder.h"
#include "SmtpStandIn.h"
#include "TestTlsCertificates.h"
#include "zvIniUnit.h"
#include "ThrowsWithText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// A fixed offset of three hours and not a named zone, so the Date header reads +0300 whatever the
// machine's own time zone is.
const QDateTime FixedDate(QDate(2026, 12, 14), QTime(10, 0, 0), QTimeZone(3 * 3600));

// Googletest builds a new fixture for each test, so every test has its own temporary folder, which
// is removed with its files at the end.
class channels_Mail : public ::testing::Test
{
protected:
    // Writes the data under the test's folder and returns the full path. The file is closed on
    // return, so a sender can read it at once.
    QString file(const QString &name, const QByteArray &data)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return path;
    }
    void point(TEmailSender &s, const SmtpStandIn &server)
    {
        s.SMTPHOST = QStringLiteral("127.0.0.1");
        s.SMTPPort = server.Port();
        s.SMTPAddress = QStringLiteral("shop@example.ru");
        s.SMTPAddressName = QStringLiteral("Аптека №1");
        // the stand-ins offer no STARTTLS unless a test asks for it
        s.SMTPAllowPlainLogin = true;
        s.Now = [] { return FixedDate; };
        s.NewBoundary = [] { return QByteArray("BOUNDARY"); };
    }
    QTemporaryDir dir;
};

int countOf(const QByteArray &data, const QByteArray &what)
{
    return int(data.count(what));
}

} // namespace

TEST_F(channels_Mail, MessageIsWrittenByteForByte)
{
    TMailMessage m;
    m.FromName = QStringLiteral("Аптека №1");
    m.FromAddress = QStringLiteral("shop@example.ru");
    // One recipient with a name and one without: the name is encoded but the address stays
    // readable, and the header is folded after the comma.
    m.To = QStringLiteral("Иванов <a@x.ru>, b@y.ru");
    m.Subject = QStringLiteral("Счёт 15");
    m.Body = QStringLiteral("Строка 1\nСтрока 2");
    // The explicit length 5 keeps the zero byte and the byte after it in the attachment.
    m.Attachments << TMailMessage::Attachment{QStringLiteral("счёт.txt"), QByteArray("abc\x00\xff", 5)};
    m.Date = FixedDate;
    m.Boundary = "BOUNDARY";
    EXPECT_EQ(BuildMailMessage(m),
              QByteArray("From: =?windows-1251?B?wO/y5ergILkx?= <shop@example.ru>\r\n"
                         "Reply-To: =?windows-1251?B?wO/y5ergILkx?= <shop@example.ru>\r\n"
                         "To: =?windows-1251?B?yOLg7e7i?= <a@x.ru>,\r\n b@y.ru\r\n"
                         "Subject: =?windows-1251?B?0fe48iAxNQ==?=\r\n"
                         "Date: Mon, 14 Dec 2026 10:00:00 +0300\r\n"
                         "MIME-Version: 1.0\r\n"
                         "Content-Type: multipart/mixed; boundary=\"BOUNDARY\"\r\n\r\n"
                         "This is a multi-part message in MIME format.\r\n"
                         "--BOUNDARY\r\n"
                         "Content-Type: text/plain; charset=\"windows-1251\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n\r\n"
                         "0fLw7urgIDENCtHy8O7q4CAy\r\n"
                         "--BOUNDARY\r\n"
                         "Content-Type: application/octet-stream; name=\"=?windows-1251?B?8fe48i50eHQ=?=\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n"
                         "Content-Disposition: attachment; filename=\"=?windows-1251?B?8fe48i50eHQ=?=\"\r\n\r\n"
                         "YWJjAP8=\r\n"
                         "--BOUNDARY--\r\n"));

    // Attachments of every length around the line and group sizes come out as base64 in lines
    // of at most 76 characters.
    for (int size : {0, 1, 2, 3, 56, 57, 58, 113, 114, 115, 1000}) {
        // 57 bytes make exactly one full line, since 57 / 3 * 4 = 76 characters. 56 needs padding
        // within that line, 58 starts a second one, and 113 to 115 repeat this around two full
        // lines. Size 0 checks an attachment with no data.
        SCOPED_TRACE(size);
        QByteArray data;
        // 37 is odd, so the low byte takes all 256 values within 256 steps, and the longest
        // attachment contains every one.
        for (int i = 0; i < size; ++i)
            data += char(i * 37 + 11);
        TMailMessage a = m;
        a.Attachments = {TMailMessage::Attachment{QStringLiteral("f"), data}};
        const QByteArray built = BuildMailMessage(a);
        // The search starts at "filename=", which skips the blank lines after the message headers
        // and after the text part's headers. The next blank line ends the attachment's headers,
        // and + 4 steps over its two CR LF pairs.
        const qsizetype from = built.indexOf("\r\n\r\n", built.indexOf("filename=")) + 4;
        const QByteArray part = built.mid(from, built.indexOf("--BOUNDARY--") - from);
        QByteArray joined;
        for (const QByteArray &line : part.split('\n')) {
            // Splitting at LF leaves the CR on each line, so 76 characters count as 77 here. The
            // trimming below removes it before the lines are joined.
            EXPECT_LE(line.size(), 77);
            joined += line.trimmed();
        }
        EXPECT_EQ(joined, data.toBase64());
    }

    // A text windows-1251 cannot hold goes in UTF-8, headers and body alike; plain words stay plain.
    TMailMessage u;
    // The comma would separate two addresses in a header, so the name has to be quoted although it
    // is plain ASCII.
    u.FromName = QStringLiteral("Shop, Ltd");
    u.FromAddress = QStringLiteral("s@x.ru");
    u.To = QStringLiteral("a@x.ru");
    u.Subject = QStringLiteral("Report");
    // The Chinese characters and the check mark have no place in windows-1251.
    u.Body = QStringLiteral("温度 ✓");
    u.Date = FixedDate;
    const QByteArray text = BuildMailMessage(u);
    EXPECT_TRUE(text.contains("From: \"Shop, Ltd\" <s@x.ru>\r\n"));
    EXPECT_TRUE(text.contains("Subject: Report\r\n"));
    EXPECT_TRUE(text.contains("Content-Type: text/plain; charset=\"utf-8\"\r\n"));
    EXPECT_TRUE(text.contains(QStringLiteral("温度 ✓").toUtf8().toBase64()));
    // Without attachments the text is the message itself, with no parts around it.
    EXPECT_FALSE(text.contains("multipart"));
    // A long subject is folded into encoded words of at most 75 characters.
    u.Subject = QString(60, QChar(0x0416));
    // Even at one byte per letter, 60 letters make 80 base64 characters, more than one encoded
    // word may hold, so the header has to be split.
    const QByteArray folded = BuildMailMessage(u);
    const int at = int(folded.indexOf("Subject: "));
    // Cuts out the Subject header with its continuation lines; this relies on Date being written
    // directly after it.
    const QList<QByteArray> lines = folded.mid(at, folded.indexOf("\r\nDate:") - at).split('\n');
    EXPECT_GT(lines.size(), 1);
    // The first line also carries "Subject: ", which is nine characters, hence 9 + 75.
    for (const QByteArray &l : lines)
        EXPECT_LE(l.trimmed().size(), 9 + 75);
}

TEST_F(channels_Mail, TheServerReceivesTheMessageWithItsAttachments)
{
    SmtpStandIn server;
    TEmailSender s;
    point(s, server);
    s.Address = QStringLiteral("Иванов <a@x.ru>, b@y.ru");
    s.Subject = QStringLiteral("Счёт 15");
    // The last line begins with a dot, which has a meaning of its own at the start of a line in
    // SMTP DATA. The comparison of the received data below shows that nothing was lost or doubled
    // on the way.
    s.Body = QStringLiteral("Строка 1\r\nСтрока 2\r\n.точка в начале");
    const QString one = file(QStringLiteral("накладная.xml"), "<doc/>");
    const QString two = file(QStringLiteral("реестр.zip"), QByteArray(100000, 'z'));
    // A quoted name and an empty line among the lines: the empty line is no attachment.
    s.AttachFileList << (QLatin1Char('"') + one + QLatin1Char('"')) << QStringLiteral("  ");
    // The list and this single field are used together, which gives the two attachments counted
    // below.
    s.AttachFile = two;
    s.SendMail();

    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    const SmtpStandInMessage &got = messages[0];
    EXPECT_EQ(got.From, QByteArray("shop@example.ru"));
    // The envelope holds bare addresses in the order they were written; the name before the first
    // one appears only in the message header.
    EXPECT_EQ(got.Rcpts, (QList<QByteArray>{"a@x.ru", "b@y.ru"}));
    EXPECT_EQ(got.Data, s.MailMessage());
    EXPECT_EQ(countOf(got.Data, "Content-Disposition: attachment"), 2);
    EXPECT_TRUE(got.Data.contains("Reply-To: =?windows-1251?B?wO/y5ergILkx?= <shop@example.ru>\r\n"));
    EXPECT_TRUE(got.Data.contains(QByteArray("<doc/>").toBase64()));
    // No user name was set, so the sender must not have tried to log in.
    EXPECT_TRUE(got.User.isEmpty());
    // Without a call of Connect, SendMail opens a connection of its own, ends it with QUIT and
    // leaves the sender disconnected.
    EXPECT_EQ(server.Quits(), 1);
    EXPECT_FALSE(s.Connected());
    EXPECT_TRUE(server.WaitAllClosed(3000));

    // A second message on the same sender carries only its own attachment.
    s.AttachFileList.clear();
    // Replaces the earlier file, and the list was cleared too, so anything left over from the
    // first message would raise the count above one.
    s.AttachFile = one;
    s.SendMail();
    ASSERT_EQ(server.Messages().size(), 2u);
    EXPECT_EQ(countOf(server.Messages()[1].Data, "Content-Disposition: attachment"), 1);
    // One connection for each SendMail, as neither was preceded by Connect.
    EXPECT_EQ(server.Connections(), 2);
}

TEST_F(channels_Mail, ConnectKeepsOneConnectionForSeveralMessages)
{
    SmtpStandIn server;
    TEmailSender s;
    point(s, server);
    s.Address = QStringLiteral("a@x.ru");
    // After an explicit Connect, SendMail uses the open connection and leaves it open; only
    // Disconnect sends QUIT. That is why the count of quits is still 0 after two messages and
    // becomes 1 at the end.
    s.Connect();
    EXPECT_TRUE(s.Connected());
    s.Subject = QStringLiteral("1");
    s.SendMail();
    s.Subject = QStringLiteral("2");
    s.SendMail();
    EXPECT_TRUE(s.Connected());
    EXPECT_EQ(server.Messages().size(), 2u);
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(server.Quits(), 0);
    s.Disconnect();
    EXPECT_FALSE(s.Connected());
    EXPECT_EQ(server.Quits(), 1);
}

TEST_F(channels_Mail, RefusalsRaiseAfterTheConnectionIsClosed)
{
    // This server knows a login, but the first case gives no user name, so it gets as far as the
    // recipient and is refused there.
    SmtpStandIn server("user", "right-secret");
    server.Refuse("nobody@x.ru");
    struct Case
    {
        const char *name;
        QString address, user, password;
        QString error;
    } cases[] = {
        {"refused recipient", QStringLiteral("nobody@x.ru"), QString(), QString(), QStringLiteral("Ошибка отправки почты")},
        {"wrong password", QStringLiteral("a@x.ru"), QStringLiteral("user"), QStringLiteral("wrong-secret"),
         QStringLiteral("Ошибка отправки почты")},
    };
    // Goes up by exactly one per case: a refusal must not lead to a silent second attempt.
    int connections = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TEmailSender s;
        point(s, server);
        s.Address = c.address;
        s.SMTPUserName = c.user;
        s.SMTPPassword = c.password;
        try {
            s.SendMail();
            // Reached only if SendMail returned normally; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().startsWith(c.error)) << e.message().toStdString();
            // Both the right and the wrong password contain "secret", so this one search covers
            // either of them leaking into the text.
            EXPECT_FALSE(e.message().contains(QStringLiteral("secret")));
            EXPECT_FALSE(s.Connected());
            // The connection was closed before the error left SendMail (the sender still lives).
            EXPECT_TRUE(server.WaitAllClosed(3000));
        }
        EXPECT_TRUE(server.Messages().empty());
        EXPECT_EQ(server.Connections(), ++connections);
    }
    // A server that is not there.
    TEmailSender s;
    s.SMTPHOST = QStringLiteral("127.0.0.1");
    // Nothing is expected to listen on port 1, so the connection fails at once. The message names
    // the host and port that were tried.
    s.SMTPPort = 1;
    s.Address = QStringLiteral("a@x.ru");
    EXPECT_TRUE(ThrowsWithText([&] { s.SendMail(); }, QStringLiteral("Ошибка отправки почты (127.0.0.1:1)")));
    // A host that would change the address is refused before any connection.
    s.SMTPHOST = QStringLiteral("127.0.0.1/evil?");
    // In an address the slash would begin a path and the question mark a query. The text differs
    // from that of a failed connection, which shows that the name itself was refused.
    EXPECT_TRUE(ThrowsWithText([&] { s.SendMail(); }, QStringLiteral("Неверное имя почтового сервера: 127.0.0.1/evil?")));
}

TEST_F(channels_Mail, LoginOverPlainAndTlsConnections)
{
    const TestTlsCertificates &certs = GetTestTlsCertificates();
    // Three kinds of server with the same login: one without encryption, one that speaks TLS from
    // the start and one that begins in plain text and offers STARTTLS.
    SmtpStandIn plain("user", "secret");
    SmtpStandIn tls("user", "secret", certs.ServerCert, certs.ServerKey);
    SmtpStandIn starttls("user", "secret", certs.ServerCert, certs.ServerKey, true);
    // Type 0 starts in plain text and type 1 in TLS. An empty caFile leaves only the system store,
    // which does not know the test CA. The fifth case forbids a plain login and still succeeds,
    // because the connection is encrypted before the password is sent.
    struct Case
    {
        const char *name;
        SmtpStandIn *server;
        int type;
        QString caFile;
        bool ok;
        bool allowPlain = true;
    } cases[] = {
        {"plain with login, allowed", &plain, 0, QString(), true},
        {"plain with login, not allowed", &plain, 0, QString(), false, false},
        {"TLS trusting the test CA", &tls, 1, certs.CAFile, true},
        {"TLS with the system store only", &tls, 1, QString(), false},
        {"plain type, the server offers STARTTLS", &starttls, 0, certs.CAFile, true, false},
        {"STARTTLS with the system store only", &starttls, 0, QString(), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases share a server, so the number of messages is compared with the count
        // before the case and not with a fixed one.
        const size_t before = c.server->Messages().size();
        TEmailSender s;
        point(s, *c.server);
        s.SMTPConnectionType = c.type;
        s.SMTPUserName = QStringLiteral("user");
        s.SMTPPassword = QStringLiteral("secret");
        s.CAFile = c.caFile;
        s.SMTPAllowPlainLogin = c.allowPlain;
        s.Address = QStringLiteral("a@x.ru");
        if (c.ok) {
            ASSERT_NO_THROW(s.SendMail());
            ASSERT_EQ(c.server->Messages().size(), before + 1);
            EXPECT_EQ(c.server->Messages().back().User, QByteArray("user"));
        } else {
            EXPECT_TRUE(ThrowsWithText([&] { s.SendMail(); }, QStringLiteral("Ошибка отправки почты")));
            EXPECT_EQ(c.server->Messages().size(), before);
        }
    }
    // Where the server offers STARTTLS the password never went over the plain connection, and a
    // server without it saw a login only where that was allowed.
    EXPECT_EQ(starttls.StartedTls(), 1);
    EXPECT_EQ(starttls.ClearLogins(), 0);
    // The single login is that of the first case; the second one ended before the password was
    // sent.
    EXPECT_EQ(plain.ClearLogins(), 1);
    try {
        TEmailSender s;
        point(s, plain);
        s.SMTPAllowPlainLogin = false;
        s.SMTPUserName = QStringLiteral("user");
        s.SMTPPassword = QStringLiteral("secret");
        s.Address = QStringLiteral("a@x.ru");
        s.SendMail();
        ADD_FAILURE() << "sent";
    } catch (const Exception &e) {
        // The user has to learn why the mail was not sent, so the message must give the missing
        // encryption as the reason.
        EXPECT_TRUE(e.message().contains(QStringLiteral("сервер не поддерживает шифрование (STARTTLS)"))) << e.message().toStdString();
    }
}

TEST_F(channels_Mail, SettingsComeFromTheIniAndTheOwnFileIsOwnerOnly)
{
    {
        TzvIniFile empty(dir.filePath(QStringLiteral("empty.ini")));
        TEmailSender s;
        // Set to 0 first, so the 25 below proves that SetIni writes the default and does not
        // merely leave the value from construction.
        s.SMTPPort = 0;
        s.SetIni(&empty);
        EXPECT_EQ(s.SMTPPort, 25);
        EXPECT_EQ(s.SMTPConnectionType, 0);
        EXPECT_TRUE(s.SMTPUserName.isEmpty());
        EXPECT_TRUE(s.SMTPHOST.isEmpty());
        EXPECT_FALSE(s.RASNeedConnect);
    }
    {
        TzvIniFile ini(dir.filePath(QStringLiteral("full.ini")));
        // Every value is written as text; the port, the connection type and the dial-up flag must
        // come back as numbers and a boolean. None equals the default seen with the empty file.
        const char *keys[][2] = {{"smtprasconnectionname", "Dial"}, {"smtpconnectras", "1"},
                                 {"mymailaddress", "me@x.ru"},      {"mymailaddressname", "Я"},
                                 {"smtpconnectiontype", "1"},       {"smtpserver", "mail.x.ru"},
                                 {"smtppassword", "pw"},            {"smtpport", "465"},
                                 {"smtpusername", "me"}};
        for (const auto &k : keys)
            ini.WriteString(QStringLiteral("internet"), QString::fromLatin1(k[0]), QString::fromUtf8(k[1]));
        TEmailSender s;
        s.SetIni(&ini);
        EXPECT_EQ(s.RasConnectionName, QStringLiteral("Dial"));
        EXPECT_TRUE(s.RASNeedConnect);
        EXPECT_EQ(s.SMTPAddress, QStringLiteral("me@x.ru"));
        EXPECT_EQ(s.SMTPAddressName, QStringLiteral("Я"));
        EXPECT_EQ(s.SMTPConnectionType, 1);
        EXPECT_EQ(s.SMTPHOST, QStringLiteral("mail.x.ru"));
        EXPECT_EQ(s.SMTPPassword, QStringLiteral("pw"));
        EXPECT_EQ(s.SMTPPort, 465);
        EXPECT_EQ(s.SMTPUserName, QStringLiteral("me"));
    }
    {
        // Dial-up wanted but impossible here: the mail goes over the network, nothing is hung up.
        SmtpStandIn server;
        TEmailSender s;
        point(s, server);
        s.RASNeedConnect = true;
        s.Address = QStringLiteral("a@x.ru");
        EXPECT_NO_THROW(s.SendMail());
        EXPECT_FALSE(s.RASConnected());
        EXPECT_EQ(server.Messages().size(), 1u);
    }
    // Must come before IniSetMain, so that the settings file is created in the private folder and
    // not in the user's real one.
    UsePrivateProgramFolder();
    // With no function registered, IniSetMain falls back to the sender's own file,
    // mailsendunit.ini.
    SetMailSendMainIni({});
    TEmailSender s;
    s.IniSetMain();
    ASSERT_NE(s.Ini(), nullptr);
    s.Ini()->WriteString(QStringLiteral("internet"), QStringLiteral("smtppassword"), QStringLiteral("pw"));
    // Writes the settings out, since the checks below look at the file on disk.
    s.Ini()->UpdateFile();
    const QString path = GetAppLocalDataFolder() + QStringLiteral("mailsendunit.ini");
    ASSERT_TRUE(QFile::exists(path));
    // The file can hold the mail password, so no read or write bit for group or others may be set:
    // mode 0600 passes, while 0644 would leave ReadGroup and ReadOther in the result.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                          | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // With the program's settings object registered, that one serves.
    TzvIniFile mainIni(dir.filePath(QStringLiteral("main.ini")));
    SetMailSendMainIni([&] { return static_cast<CustomIniFile *>(&mainIni); });
    TEmailSender m;
    m.IniSetMain();
    EXPECT_EQ(m.Ini(), &mainIni);
    // The registered function refers to the local mainIni, so it has to be removed before that
    // object goes out of scope.
    SetMailSendMainIni({});
}
