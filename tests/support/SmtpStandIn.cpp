/*
 * Plays the server's side of an SMTP session: Serve greets the client, then reads one command line
 * at a time and answers it until QUIT, a failed read or a failed TLS start. Each MAIL starts a
 * message, RCPT adds to it, and DATA stores it with its envelope. Session state lives in Serve's
 * locals, while the records that tests read are shared and guarded by FDataLock. The accessors
 * return copies, so a test can look while a session runs.
 */
#include "SmtpStandIn.h"

namespace {
// The address inside "<…>" of a MAIL FROM or RCPT TO argument.
QByteArray angleAddress(const QByteArray &line)
{
    // "MAIL FROM:<a@b> SIZE=10" gives "a@b"; the null sender "<>" gives an empty address, as does
    // a line without brackets.
    const int a = line.indexOf('<');
    const int b = line.indexOf('>', a + 1);
    return a < 0 || b < 0 ? QByteArray() : line.mid(a + 1, b - a - 1);
}
} // namespace

SmtpStandIn::SmtpStandIn(const QByteArray &user, const QByteArray &password, const QString &certFile,
                         const QString &keyFile, bool startTls)
    : NetStandIn(certFile, keyFile, !startTls), FUser(user), FPassword(password), FOfferStartTls(startTls)
{
    // Started here, not in the base constructor, where Serve would not yet dispatch to this class
    // and the fields below would not exist.
    Start();
}

SmtpStandIn::~SmtpStandIn()
{
    // Stopped while the lock and the records still exist; by the time the base destructor runs
    // they are gone.
    Stop();
}

void SmtpStandIn::Refuse(const QByteArray &address)
{
    std::lock_guard<std::mutex> g(FDataLock);
    // Matched byte for byte, case included, against the address without its brackets; it applies
    // to RCPT commands handled from now on.
    FRefused.insert(address);
}

std::vector<SmtpStandInMessage> SmtpStandIn::Messages() const
{
    std::lock_guard<std::mutex> g(FDataLock);
    return FMessages;
}

QList<QByteArray> SmtpStandIn::Commands() const
{
    std::lock_guard<std::mutex> g(FDataLock);
    return FCommands;
}

int SmtpStandIn::Quits() const
{
    std::lock_guard<std::mutex> g(FDataLock);
    return FQuits;
}

int SmtpStandIn::ClearLogins() const
{
    std::lock_guard<std::mutex> g(FDataLock);
    return FClearLogins;
}

int SmtpStandIn::StartedTls() const
{
    std::lock_guard<std::mutex> g(FDataLock);
    return FStartedTls;
}

void SmtpStandIn::Serve(StandInConnection &c)
{
    const int session = ++FSessions;
    SmtpStandInMessage msg;
    QByteArray loggedIn;
    auto record = [&](const QByteArray &line) {
        std::lock_guard<std::mutex> g(FDataLock);
        // "AUTH PLAIN AGFi" is kept as "AUTH PLAIN ***". Login continuation lines and message text
        // are read without passing through here, so they are not recorded.
        FCommands << (line.toUpper().startsWith("AUTH") ? line.left(10) + " ***" : line);
    };
    auto checkLogin = [&](const QByteArray &user, const QByteArray &pass) {
        // With no account configured every login is refused, even one with empty credentials.
        if (!FUser.isEmpty() && user == FUser && pass == FPassword) {
            loggedIn = user;
            return c.Write("235 2.7.0 Authentication successful\r\n");
        }
        return c.Write("535 5.7.8 Authentication credentials invalid\r\n");
    };
    if (!c.Write("220 stand-in ESMTP\r\n"))
        return;
    QByteArray line;
    while (c.ReadLine(line)) {
        record(line);
        const QByteArray cmd = line.left(4).toUpper();
        if (cmd == "EHLO") {
            c.Write(FOfferStartTls && !c.Secure() ? "250-stand-in\r\n250-STARTTLS\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n"
                                                  : "250-stand-in\r\n250-AUTH PLAIN LOGIN\r\n250 8BITMIME\r\n");
        } else if (line.toUpper() == "STARTTLS" && FOfferStartTls && !c.Secure()) {
            // The 220 goes out in clear before the handshake; a failed handshake ends the session
            // uncounted.
            if (!c.Write("220 2.0.0 Ready to start TLS\r\n") || !c.StartTls(TlsContext()))
                return;
            std::lock_guard<std::mutex> g(FDataLock);
            ++FStartedTls;
        } else if (cmd == "HELO") {
            c.Write("250 stand-in\r\n");
        } else if (cmd == "AUTH") {
            // Counted before the mechanism and the password are looked at, so refused logins count
            // too.
            if (!c.Secure()) {
                std::lock_guard<std::mutex> g(FDataLock);
                ++FClearLogins;
            }
            const QList<QByteArray> parts = line.split(' ');
            const QByteArray mech = parts.value(1).toUpper();
            if (mech == "PLAIN") {
                QByteArray arg = parts.value(2);
                if (arg.isEmpty()) {
                    c.Write("334 \r\n");
                    if (!c.ReadLine(arg))
                        return;
                }
                // The decoded form is identity, NUL, user, NUL, password: "\0bob\0pw" splits into
                // "", "bob", "pw". The identity is ignored, and value() turns missing parts into
                // empty ones.
                const QList<QByteArray> f = QByteArray::fromBase64(arg).split('\0');
                checkLogin(f.value(1), f.value(2));
            } else if (mech == "LOGIN") {
                QByteArray u = parts.value(2), p;
                if (u.isEmpty()) {
                    c.Write("334 VXNlcm5hbWU6\r\n");
                    if (!c.ReadLine(u))
                        return;
                }
                c.Write("334 UGFzc3dvcmQ6\r\n");
                if (!c.ReadLine(p))
                    return;
                checkLogin(QByteArray::fromBase64(u), QByteArray::fromBase64(p));
            } else {
                c.Write("504 5.5.4 Unrecognized authentication type\r\n");
            }
        } else if (cmd == "MAIL") {
            msg = SmtpStandInMessage();
            msg.From = angleAddress(line);
            msg.User = loggedIn;
            msg.Connection = session;
            c.Write("250 2.1.0 Ok\r\n");
        } else if (cmd == "RCPT") {
            const QByteArray to = angleAddress(line);
            bool refused;
            {
                std::lock_guard<std::mutex> g(FDataLock);
                refused = FRefused.contains(to);
            }
            if (refused) {
                c.Write("550 5.1.1 Recipient refused\r\n");
            } else {
                msg.Rcpts << to;
                c.Write("250 2.1.5 Ok\r\n");
            }
        } else if (cmd == "DATA") {
            c.Write("354 End data with <CR><LF>.<CR><LF>\r\n");
            QByteArray data, l;
            while (c.ReadLine(l) && l != ".") {
                // Undoes dot-stuffing: a received "..a" is stored as ".a".
                const qsizetype skip = l.startsWith('.') ? 1 : 0;
                data.append(l.constData() + skip, l.size() - skip).append("\r\n", 2);
            }
            msg.Data = data;
            {
                // Stored before the 250 is sent, so a client that has seen the reply finds its
                // message in Messages().
                std::lock_guard<std::mutex> g(FDataLock);
                FMessages.push_back(msg);
            }
            c.Write("250 2.0.0 Ok: queued\r\n");
        } else if (cmd == "RSET" || cmd == "NOOP") {
            c.Write("250 2.0.0 Ok\r\n");
        } else if (cmd == "QUIT") {
            {
                std::lock_guard<std::mutex> g(FDataLock);
                ++FQuits;
            }
            c.Write("221 2.0.0 Bye\r\n");
            return;
        } else {
            // STARTTLS also ends up here when it is not offered or the connection is already
            // encrypted; the session goes on.
            c.Write("502 5.5.2 Error: command not recognized\r\n");
        }
    }
}
