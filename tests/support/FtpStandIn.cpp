/*
 * Serves a folder over real FTP sockets on the loopback interface. One thread accepts control
 * connections and gives each its own thread in serve(), which reads a line at a time and answers
 * it from one chain of verbs, with the connection's state in a Session. PASV, EPSV and PORT only
 * prepare a data connection; the transfer command that follows opens it through openData(). FLock
 * guards the command log, the refused verbs and the list of open sockets, while the switches a
 * test flips are atomics. Shutdown has a fixed order: stop accepting, wake the sessions, join
 * them, close the listener.
 */
#include "FtpStandIn.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ftptest {

namespace {

// Binding to port 0 lets the kernel pick a free port, which getsockname() then reads back. On -1
// the caller's port is left untouched.
int listenOn(quint16 &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// A timeout and a poll error both come back as -1. The caller owns the returned descriptor.
int acceptWithin(int listenFd, int ms)
{
    pollfd p{listenFd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return -1;
    return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

// send() may take fewer bytes than asked, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a connection closed by the client into a plain false; without it SIGPIPE could end the
// test process.
bool sendAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

QString mdtm(const QFileInfo &fi)
{
    return fi.lastModified().toUTC().toString(QStringLiteral("yyyyMMddhhmmss"));
}

} // namespace

// Lives on the stack of serve(), so only that connection's thread touches it and it needs no lock.
struct FtpStandIn::Session
{
    int ctl;
    QString cwd = QStringLiteral("/");
    bool loggedIn = false;
    QString user;
    // Listening socket of the last PASV or EPSV, -1 when none. The session owns it until
    // openData(), the next PASV or EPSV, or the end of serve() closes it.
    int pasv = -1;
    QString activeHost;
    quint16 activePort = 0;
    // Offset from REST, kept until a RETR takes it and sets it back to 0.
    qint64 rest = 0;
    QString renameFrom;
    // Bytes received but not yet handed out as lines, since one recv() may bring half a command or
    // several.
    QByteArray inbuf;

    void reply(const QString &line) { const QByteArray b = line.toUtf8() + "\r\n"; sendAll(ctl, b.constData(), b.size()); }
    // With "PWD\r\nNO" in the buffer it returns "PWD" and keeps "NO" for the next call. False
    // means the connection closed, failed or was shut down by the destructor; an unfinished line
    // is then dropped.
    bool readLine(QString &line)
    {
        for (;;) {
            const int i = inbuf.indexOf("\r\n");
            if (i >= 0) {
                line = QString::fromUtf8(inbuf.left(i));
                inbuf.remove(0, i + 2);
                return true;
            }
            char buf[4096];
            const ssize_t n = ::recv(ctl, buf, sizeof buf, 0);
            if (n <= 0)
                return false;
            inbuf.append(buf, n);
        }
    }
    // Each preparation serves one transfer: the passive listener is closed and the active port
    // zeroed on use, so the client must send PASV, EPSV or PORT again before the next one. A
    // passive listener wins when both are set. The caller closes the returned socket; -1 leads to
    // a 425 reply.
    int openData()
    {
        if (pasv >= 0) {
            const int fd = acceptWithin(pasv, 10000);
            ::close(pasv);
            pasv = -1;
            return fd;
        }
        if (activePort) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(activePort);
            ::inet_pton(AF_INET, activeHost.toLatin1().constData(), &a.sin_addr);
            activePort = 0;
            if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
                ::close(fd);
                return -1;
            }
            return fd;
        }
        return -1;
    }
};

// The listener is opened before the thread starts, so Port() is known as soon as the constructor
// returns. Starting the thread in the body, not in the initializer list, means the lock and the
// lists declared after it already exist.
FtpStandIn::FtpStandIn(const QString &root, const QString &user, const QString &password)
    : FRoot(QDir(root).absolutePath()), FUser(user), FPassword(password)
{
    FListen = listenOn(FPort);
    FAcceptThread = std::thread([this] { acceptLoop(); });
}

FtpStandIn::~FtpStandIn()
{
    // Once the accept thread has been joined, FSessions can no longer grow and may be walked
    // without the lock.
    FStop = true;
    if (FAcceptThread.joinable())
        FAcceptThread.join();
    {
        // shutdown() wakes a recv() blocked in readLine() but leaves the descriptor open, because
        // serve() closes its own. The lock must be released before the joins: each session takes
        // it on its way out and would otherwise deadlock.
        std::lock_guard<std::mutex> g(FLock);
        for (int fd : FSessionFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (auto &t : FSessions)
        if (t.joinable())
            t.join();
    if (FListen >= 0)
        ::close(FListen);
}

// Stored in upper case because serve() looks up the upper-cased verb. It takes effect from the
// next command, also in sessions already open.
void FtpStandIn::Refuse(const QString &command)
{
    std::lock_guard<std::mutex> g(FLock);
    FRefused.insert(command.toUpper());
}

QStringList FtpStandIn::Commands() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FCommands;
}

// Counts over the copy from Commands(), so the lock is not held while comparing. Only the first
// word matters: Count("retr") includes "RETR a.txt", even if it was refused.
int FtpStandIn::Count(const QString &verb) const
{
    int n = 0;
    for (const QString &c : Commands())
        if (c.section(QLatin1Char(' '), 0, 0).toUpper() == verb.toUpper())
            ++n;
    return n;
}

void FtpStandIn::ClearCommands()
{
    std::lock_guard<std::mutex> g(FLock);
    FCommands.clear();
}

void FtpStandIn::acceptLoop()
{
    while (!FStop) {
        // The short wait bounds how long the destructor waits for this loop to notice FStop.
        const int fd = acceptWithin(FListen, 100);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> g(FLock);
        FSessionFds.push_back(fd);
        FSessions.emplace_back([this, fd] { serve(fd); });
    }
}

void FtpStandIn::serve(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // replies are small and go one by one
    Session s{fd};
    // a path of the session mapped into the folder; empty when it would leave it
    auto local = [&](const QString &arg) -> QString {
        QString p = arg.startsWith(QLatin1Char('/')) ? arg : s.cwd + QLatin1Char('/') + arg;
        // With the session in "/a", the argument "../b" becomes "/a/../b", is cleaned to "/b" and
        // then gets FRoot in front. The check that follows is on the text, so a name such as
        // "a..b" is turned down as well.
        p = QDir::cleanPath(QLatin1Char('/') + p);
        if (p.contains(QLatin1String("..")))
            return QString();
        return FRoot + p;
    };
    // Resolves like local() but keeps the client's view of the path, without FRoot, for the
    // current directory and the MKD reply.
    auto virt = [&](const QString &arg) {
        QString p = arg.startsWith(QLatin1Char('/')) ? arg : s.cwd + QLatin1Char('/') + arg;
        return QDir::cleanPath(QLatin1Char('/') + p);
    };
    s.reply(QStringLiteral("220 stand-in ready"));
    QString line;
    while (!FStop && s.readLine(line)) {
        {
            // Logged before any check, so commands that are refused, unknown or sent before login
            // are recorded too.
            std::lock_guard<std::mutex> g(FLock);
            FCommands << line;
        }
        const QString verb = line.section(QLatin1Char(' '), 0, 0).toUpper();
        // Everything after the first space, so "RETR my file.txt" keeps the name "my file.txt"
        // whole.
        const QString arg = line.section(QLatin1Char(' '), 1);
        bool refused;
        {
            std::lock_guard<std::mutex> g(FLock);
            refused = FRefused.count(verb) > 0;
        }
        if (verb == QLatin1String("QUIT")) {
            s.reply(QStringLiteral("221 bye"));
            break;
        }
        if (verb == QLatin1String("USER")) {
            s.user = arg;
            // Any name gets 331; it is checked together with the password at PASS, so a wrong name
            // and a wrong password look the same to the client.
            s.reply(QStringLiteral("331 password please"));
            continue;
        }
        if (verb == QLatin1String("PASS")) {
            if (RefuseLogin || s.user != FUser || arg != FPassword) {
                s.reply(QStringLiteral("530 Login incorrect."));
            } else {
                s.loggedIn = true;
                s.reply(QStringLiteral("230 logged in"));
            }
            continue;
        }
        if (!s.loggedIn) {
            s.reply(QStringLiteral("530 Please login with USER and PASS."));
            continue;
        }
        // Reached only after login, and QUIT, USER and PASS are answered before it, so Refuse()
        // has no effect on those three.
        if (refused) {
            s.reply(QStringLiteral("550 ") + verb + QStringLiteral(" refused by the stand-in"));
            continue;
        }
        if (verb == QLatin1String("PWD")) {
            s.reply(QStringLiteral("257 \"%1\" is the current directory").arg(s.cwd));
        } else if (verb == QLatin1String("CWD")) {
            const QString p = local(arg);
            if (!p.isEmpty() && QFileInfo(p).isDir()) {
                s.cwd = virt(arg);
                s.reply(QStringLiteral("250 ok"));
            } else {
                s.reply(QStringLiteral("550 no such directory"));
            }
        } else if (verb == QLatin1String("CDUP")) {
            s.cwd = virt(QStringLiteral(".."));
            s.reply(QStringLiteral("250 ok"));
        } else if (verb == QLatin1String("TYPE") || verb == QLatin1String("OPTS") || verb == QLatin1String("NOOP")
                   || verb == QLatin1String("MODE") || verb == QLatin1String("STRU")) {
            s.reply(QStringLiteral("200 ok"));
        } else if (verb == QLatin1String("SYST")) {
            s.reply(QStringLiteral("215 UNIX Type: L8"));
        } else if (verb == QLatin1String("FEAT")) {
            // "211-" opens a reply of several lines and "211 " ends it; the feature lines between
            // start with a space. With Mlsd off the MLST line is left out, and the MLSD command is
            // answered with 500 to match.
            s.reply(QStringLiteral("211-Features:"));
            if (Mlsd)
                s.reply(QStringLiteral(" MLST type*;size*;modify*;"));
            s.reply(QStringLiteral(" SIZE"));
            s.reply(QStringLiteral(" MDTM"));
            s.reply(QStringLiteral(" REST STREAM"));
            s.reply(QStringLiteral(" UTF8"));
            s.reply(QStringLiteral("211 End"));
        } else if (verb == QLatin1String("PASV")) {
            quint16 port = 0;
            if (s.pasv >= 0)
                ::close(s.pasv);
            s.pasv = listenOn(port);
            // The port goes out as high and low byte: 50000 is sent as 195,80, since 195 * 256 +
            // 80 = 50000.
            s.reply(QStringLiteral("227 Entering Passive Mode (127,0,0,1,%1,%2)").arg(port >> 8).arg(port & 0xff));
        } else if (verb == QLatin1String("EPSV")) {
            quint16 port = 0;
            if (s.pasv >= 0)
                ::close(s.pasv);
            s.pasv = listenOn(port);
            s.reply(QStringLiteral("229 Entering Extended Passive Mode (|||%1|)").arg(port));
        } else if (verb == QLatin1String("PORT")) {
            const QStringList n = arg.split(QLatin1Char(','));
            if (n.size() != 6) {
                s.reply(QStringLiteral("501 bad PORT"));
                continue;
            }
            // The first four numbers are the host, the last two the port's high and low byte.
            // Nothing is connected yet; openData() does that when a transfer starts.
            s.activeHost = n.mid(0, 4).join(QLatin1Char('.'));
            s.activePort = quint16(n[4].toInt() * 256 + n[5].toInt());
            s.reply(QStringLiteral("200 PORT ok"));
        } else if (verb == QLatin1String("REST")) {
            // Text that is not a number gives 0, a start from the beginning.
            s.rest = arg.toLongLong();
            s.reply(QStringLiteral("350 restarting at %1").arg(s.rest));
        } else if (verb == QLatin1String("SIZE") || verb == QLatin1String("MDTM")) {
            const QString p = local(arg);
            const QFileInfo fi(p);
            if (p.isEmpty() || !fi.isFile())
                s.reply(QStringLiteral("550 no such file"));
            else
                s.reply(QStringLiteral("213 ") + (verb == QLatin1String("SIZE") ? QString::number(fi.size()) : mdtm(fi)));
        } else if (verb == QLatin1String("DELE")) {
            const QString p = local(arg);
            s.reply(!p.isEmpty() && QFileInfo(p).isFile() && QFile::remove(p) ? QStringLiteral("250 deleted")
                                                                               : QStringLiteral("550 cannot delete"));
        } else if (verb == QLatin1String("MKD")) {
            const QString p = local(arg);
            // mkdir() creates one level only, so a missing parent gives 550, as does a name
            // already taken.
            s.reply(!p.isEmpty() && !QFileInfo::exists(p) && QDir().mkdir(p) ? QStringLiteral("257 \"%1\" created").arg(virt(arg))
                                                                              : QStringLiteral("550 cannot create"));
        } else if (verb == QLatin1String("RMD")) {
            const QString p = local(arg);
            s.reply(!p.isEmpty() && QDir().rmdir(p) ? QStringLiteral("250 removed") : QStringLiteral("550 cannot remove"));
        } else if (verb == QLatin1String("RNFR")) {
            // A path rejected by local() leaves this empty, which makes both this reply and the
            // following RNTO fail.
            s.renameFrom = local(arg);
            s.reply(QFileInfo::exists(s.renameFrom) ? QStringLiteral("350 ready") : QStringLiteral("550 no such file"));
        } else if (verb == QLatin1String("RNTO")) {
            const QString to = local(arg);
            s.reply(!to.isEmpty() && !s.renameFrom.isEmpty() && !QFileInfo::exists(to) && QFile::rename(s.renameFrom, to)
                        ? QStringLiteral("250 renamed")
                        : QStringLiteral("550 cannot rename"));
            // Cleared whatever the outcome, so each RNTO needs its own RNFR.
            s.renameFrom.clear();
        } else if (verb == QLatin1String("LIST") || verb == QLatin1String("NLST") || verb == QLatin1String("MLSD")) {
            if (verb == QLatin1String("MLSD") && !Mlsd) {
                s.reply(QStringLiteral("500 unknown command"));
                continue;
            }
            QString a = arg;
            // Drops one group of options: "-la pub" lists "pub", while "-la" alone leaves an empty
            // path, which means the current directory.
            if (a.startsWith(QLatin1Char('-')))
                a = a.section(QLatin1Char(' '), 1);
            const QString p = local(a);
            const QFileInfo target(p);
            if (p.isEmpty() || !target.exists()) {
                s.reply(QStringLiteral("550 no such directory"));
                continue;
            }
            QFileInfoList items = target.isDir() ? QDir(p).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)
                                                 : QFileInfoList{target};
            QByteArray out;
            for (const QFileInfo &fi : items) {
                QString l;
                if (verb == QLatin1String("NLST")) {
                    l = fi.fileName();
                } else if (verb == QLatin1String("MLSD")) {
                    l = QStringLiteral("type=%1;size=%2;modify=%3; %4")
                            .arg(fi.isDir() ? QStringLiteral("dir") : QStringLiteral("file"))
                            .arg(fi.isDir() ? 0 : fi.size())
                            .arg(mdtm(fi), fi.fileName());
                } else if (DosListing) {
                    // Times are in UTC here and in the Unix form, so a listing does not depend on
                    // the machine's time zone. AP switches hh to twelve hours: 14:07 is written
                    // 02:07PM.
                    const QDateTime t = fi.lastModified().toUTC();
                    l = t.toString(QStringLiteral("MM-dd-yy  hh:mmAP")) + QStringLiteral("       ")
                        + (fi.isDir() ? QStringLiteral("<DIR>         ") : QStringLiteral("%1 ").arg(fi.size(), 14))
                        + fi.fileName();
                } else {
                    const QDateTime t = fi.lastModified().toUTC();
                    // A fixed table keeps the month names English in any locale. month() counts
                    // from 1, so March is entry 2.
                    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
                    l = QStringLiteral("%1 1 owner group %2 %3 %4 %5 %6")
                            .arg(fi.isDir() ? QStringLiteral("drwxr-xr-x") : QStringLiteral("-rw-r--r--"))
                            .arg(fi.isDir() ? 4096 : fi.size(), 12)
                            .arg(QLatin1String(months[t.date().month() - 1]))
                            .arg(t.date().day(), 2)
                            .arg(t.toString(QStringLiteral("hh:mm")), fi.fileName());
                }
                out += l.toUtf8() + "\r\n";
            }
            // Connected before the 150 goes out, so a failed connection is answered by the 425
            // alone.
            const int d = s.openData();
            if (d < 0) {
                s.reply(QStringLiteral("425 no data connection"));
                continue;
            }
            s.reply(QStringLiteral("150 listing"));
            sendAll(d, out.constData(), out.size());
            ::close(d);
            s.reply(QStringLiteral("226 done"));
        } else if (verb == QLatin1String("RETR")) {
            const QString p = local(arg);
            QFile f(p);
            if (p.isEmpty() || !QFileInfo(p).isFile() || !f.open(QIODevice::ReadOnly)) {
                s.reply(QStringLiteral("550 no such file"));
                // Dropped on failure too, or the offset would be applied to the next file.
                s.rest = 0;
                continue;
            }
            f.seek(s.rest);
            s.rest = 0;
            const int d = s.openData();
            if (d < 0) {
                s.reply(QStringLiteral("425 no data connection"));
                continue;
            }
            s.reply(QStringLiteral("150 sending"));
            // Taken and disarmed in one atomic step, so only one RETR is cut even with several
            // sessions running. A RETR that failed earlier leaves it armed.
            qint64 cut = CutNextRetrAfter.exchange(-1);
            qint64 sent = 0;
            bool ok = true, broken = false;
            char buf[65536];
            qint64 n;
            while ((n = f.read(buf, sizeof buf)) > 0) {
                // With a cut at 100000, the first 65536 bytes go out whole; the next full chunk
                // would reach 131072, so only 34464 of it are sent. The count starts at the REST
                // offset, and a transfer no longer than the cut finishes normally.
                if (cut >= 0 && sent + n > cut) {
                    sendAll(d, buf, cut - sent);
                    broken = true;
                    break;
                }
                if (!sendAll(d, buf, n)) {
                    ok = false;
                    break;
                }
                sent += n;
                if (DelayPerChunkUs > 0)
                    ::usleep(useconds_t(DelayPerChunkUs.load()));
            }
            ::close(d);
            s.reply(broken || !ok ? QStringLiteral("426 connection closed; transfer aborted") : QStringLiteral("226 done"));
        } else if (verb == QLatin1String("STOR") || verb == QLatin1String("APPE")) {
            const QString p = local(arg);
            QFile f(p);
            const bool append = verb == QLatin1String("APPE");
            // Opening with Truncate empties an existing file at once, before the data connection
            // is tried; APPE keeps its content and adds to the end.
            if (p.isEmpty() || !f.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
                s.reply(QStringLiteral("553 cannot store"));
                continue;
            }
            const int d = s.openData();
            if (d < 0) {
                s.reply(QStringLiteral("425 no data connection"));
                continue;
            }
            s.reply(QStringLiteral("150 receiving"));
            char buf[65536];
            ssize_t n;
            // The client marks the end of the upload by closing the data connection, which makes
            // recv() return 0.
            while ((n = ::recv(d, buf, sizeof buf, 0)) > 0)
                f.write(buf, n);
            ::close(d);
            // Closed before the 226 so that buffered bytes are written out by the time the client
            // reads the reply and a test looks at the file.
            f.close();
            s.reply(QStringLiteral("226 stored"));
        } else {
            s.reply(QStringLiteral("502 not implemented"));
        }
    }
    if (s.pasv >= 0)
        ::close(s.pasv);
    {
        // Taken off the list before it is closed: the system may reuse the number at once, and the
        // destructor would then shut down an unrelated socket.
        std::lock_guard<std::mutex> g(FLock);
        FSessionFds.erase(std::remove(FSessionFds.begin(), FSessionFds.end(), fd), FSessionFds.end());
    }
    ::close(fd);
}

} // namespace ftptest
