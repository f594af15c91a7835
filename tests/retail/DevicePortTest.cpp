// The byte port of the cash scripts on real ends: a pseudo-terminal pair standing for a serial
// line and a loopback TCP server, driven by scripts run by our engine.
#include "CashScriptsFixture.h"

#include "Codepage.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads until at least the wanted number of bytes has come, since one read may return only part of
// them. The timeout applies to each wait, not to the whole call; on timeout, end or error the
// bytes so far are returned.
QByteArray readFd(int fd, int want, int timeoutMs)
{
    QByteArray r;
    while (r.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0)
            break;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        r.append(buf, int(n));
    }
    return r;
}

} // namespace

class retail_ports : public retail_cash
{
protected:
    void SetUp() override
    {
        retail_cash::SetUp();
        // Must follow the base SetUp, which installs the recording ports that would otherwise
        // stand in for real ones.
        SetDevicePortFactory({}); // the system's ports
    }
    // A host over the text, compiled.
    std::unique_ptr<TMyFastScript> Host(const QString &text)
    {
        auto h = std::make_unique<TMyFastScript>();
        h->SetText(text);
        // EXPECT is used because a fatal ASSERT works only in a function returning void. A script
        // that fails to compile is reported here and still returned.
        EXPECT_TRUE(h->Compile()) << h->ErrorMsg.toStdString();
        return h;
    }
};

TEST_F(retail_ports, SerialLineBothWays)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const QString slave = QString::fromLocal8Bit(ptsname(master));
    // Raw mode stops the terminal layer from echoing, translating bytes or holding input until a
    // newline; the reply below has no newline.
    termios t{};
    tcgetattr(master, &t);
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);

    auto h = Host(QStringLiteral("var P: TDevicePort; Got: string;\n"
                                 "procedure Send;\nbegin\n  P := TDevicePort.Create('serial:%1:19200');\n  P.Open;\n"
                                 "  P.Write('AB' + Chr(1));\n  P.Write('Касса', 'cp866');\nend;\n"
                                 "procedure Take;\nbegin\n  Got := P.Read(10, 2000);\nend;\n"
                                 "begin\nend.")
                      .arg(slave));
    h->CallFunction(QStringLiteral("Send"), Variant());
    const QByteArray expected = QByteArray("AB\x01", 3) + Codepage::fromUnicode(QStringLiteral("Касса"), Codepage::Cp866);
    EXPECT_EQ(readFd(master, expected.size(), 2000), expected);

    ASSERT_EQ(::write(master, "OK\xfe", 3), 3);
    h->CallFunction(QStringLiteral("Take"), Variant());
    // The script asks for 10 bytes but gets the 3 that came. Each byte becomes one character with
    // the same code, so 0xFE is U+00FE with no code page applied.
    EXPECT_EQ(h->GetVariable(QStringLiteral("Got")).toString(), QString::fromLatin1("OK\xfe", 3));
    h.reset();
    ::close(master);
}

TEST_F(retail_ports, TcpBothWaysAndUnavailableDevicesRaise)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Connect and Send are separate calls because the test accepts the connection between them on
    // the same thread; the system completes the connection while the server is only listening.
    auto h = Host(QStringLiteral("var P: TDevicePort; Got: string;\n"
                                 "procedure Connect;\nbegin\n  P := TDevicePort.Create('tcp:127.0.0.1:%1');\n  P.Open;\nend;\n"
                                 "procedure Send;\nbegin\n  P.Write('ping;' + Chr(200));\n  P.Write('Чек', 'utf-8');\nend;\n"
                                 "procedure Take;\nbegin\n  Got := P.Read(100, 3000);\nend;\n"
                                 "begin\nend.")
                      .arg(server.serverPort()));
    h->CallFunction(QStringLiteral("Connect"), Variant());
    ASSERT_TRUE(server.waitForNewConnection(3000));
    QTcpSocket *peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);
    h->CallFunction(QStringLiteral("Send"), Variant());
    const QByteArray expected = QByteArray("ping;\xc8", 6) + QStringLiteral("Чек").toUtf8();
    QByteArray got;
    // TCP keeps no message borders, so the two writes may arrive in any number of pieces.
    while (got.size() < expected.size() && peer->waitForReadyRead(3000))
        got += peer->readAll();
    EXPECT_EQ(got, expected);
    peer->write("pong");
    // No event loop runs here, so this wait is what pushes the buffered bytes out before the
    // script reads.
    ASSERT_TRUE(peer->waitForBytesWritten(3000));
    h->CallFunction(QStringLiteral("Take"), Variant());
    EXPECT_EQ(h->GetVariable(QStringLiteral("Got")).toString(), QStringLiteral("pong"));

    // An unknown device, a closed port and an unknown address form raise the port error, which
    // the script may catch.
    server.close();
    struct Case
    {
        QString address;
    } cases[] = {{QStringLiteral("serial:/dev/no-such-kkm")}, {QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort())},
                 {QStringLiteral("usb:kkm")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        auto s = Host(QStringLiteral("var Caught: Boolean;\nbegin\n  Caught := False;\n  try\n    TDevicePort.Create('%1').Open;\n"
                                     "  except\n    Caught := True;\n  end;\nend.")
                          .arg(c.address));
        s->Execute();
        EXPECT_TRUE(s->GetVariable(QStringLiteral("Caught")).toBool());
        // The script shows only that the error can be caught; opening the same address from C++
        // gives access to its text, which must name the address.
        try {
            TDevicePort p(c.address);
            p.Open();
            ADD_FAILURE() << "opened";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Порт устройства ") + c.address + QStringLiteral(" недоступен: ")))
                << e.message().toStdString();
        }
    }
}

TEST_F(retail_ports, CashScriptsRunOnTheMainThreadOnly)
{
    QString message;
    QThread *t = QThread::create([&] {
        // The exception is caught inside the thread, because one leaving it would end the program.
        // The message needs no lock, as it is read only after wait() returns.
        try {
            GetMainCashScript();
        } catch (const Exception &e) {
            message = e.message();
        }
    });
    t->start();
    t->wait();
    delete t;
    EXPECT_FALSE(message.isEmpty());
    // The refused call must also leave no register script behind as loaded.
    EXPECT_EQ(LoadedCashScript(TCashScriptKind::Register), nullptr);
}
