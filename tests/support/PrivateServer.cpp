/*
 * Runs a Firebird server for this test process alone, on a loopback port and with its files in a
 * temporary folder. prepare() builds the folder, the configuration and the security database with
 * two accounts; Start() forks the server and waits until its port answers. Both leave the reason
 * of a failure in FError, while FreshDatabase throws when it cannot place its file. FPid is above
 * 0 while a started server has not been stopped or found ended. The port, accounts and databases
 * outlast Stop(), so a later Start() brings the same server back.
 */
#include "PrivateServer.h"

#include "TestDatabase.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsrv {

namespace {

const char *kServerBinary = "/usr/sbin/firebird";
// The installed root whose plugins, messages and character sets the private root links to.
const char *kInstalledRoot = "/usr/lib/x86_64-linux-gnu/firebird/3.0";

// Made on the first call, which comes from inside the PrivateServer constructor. This static is
// therefore complete before the server object and destroyed after it, so the server is stopped
// before its folder is removed.
QTemporaryDir &tempDir()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vex_fbserver_XXXXXX"));
    return dir;
}

QString randomPassword()
{
    // Letters and digits only: the password goes into an SQL literal of the security script.
    static const char kChars[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString s;
    // sizeof counts the closing zero byte of the array; the minus one keeps it out of the draw.
    for (int i = 0; i < 20; ++i)
        s += QLatin1Char(kChars[QRandomGenerator::system()->bounded(int(sizeof(kChars) - 1))]);
    return s;
}

// A port nobody listens on: bound to 127.0.0.1:0 and released.
quint16 freePort()
{
    // A result of 0 means that no port could be had; prepare() checks for it.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof(a);
    quint16 port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// An accepted connection is the whole test: nothing is sent, and the socket is closed at once.
bool portAnswers(quint16 port)
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0;
    ::close(s);
    return ok;
}

bool writeFile(const QString &path, const QByteArray &data, QFile::Permissions perms)
{
    QFile f(path);
    // A short write counts as a failure, so a cut-off configuration file is reported and not used.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        return false;
    f.close();
    return f.setPermissions(perms);
}

} // namespace

PrivateServer &PrivateServer::Get()
{
    // The first call does the whole preparation and start; later calls return the same object,
    // whether its server runs or not.
    static PrivateServer server;
    return server;
}

PrivateServer::PrivateServer()
{
    // A failure does not throw: the object exists without a running server.
    if (prepare())
        Start();
}

PrivateServer::~PrivateServer() { Stop(); }

QString PrivateServer::DataFolder() const { return FRoot + QStringLiteral("/data"); }

QString PrivateServer::DatabaseString(const QString &file) const
{
    return QStringLiteral("127.0.0.1/%1:%2/%3").arg(FPort).arg(DataFolder(), file);
}

QString PrivateServer::PasswordFile(const Account &account) const
{
    // SYSDBA gets the file pass_sysdba. It is written at the first request and reused after, which
    // holds because the passwords are drawn once per process.
    const QString path = FRoot + QStringLiteral("/pass_") + account.User.toLower();
    if (!QFileInfo::exists(path))
        writeFile(path, account.Password.toUtf8() + '\n', QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QString PrivateServer::FreshDatabase(const QString &name)
{
    static QAtomicInt counter;
    // Unnamed databases become s0.fdb, s1.fdb and so on; the atomic counter keeps the names apart
    // when several threads ask. A given name is used as it is and replaces an earlier file of that
    // name.
    const QString file = name.isEmpty() ? QStringLiteral("s%1.fdb").arg(counter.fetchAndAddRelaxed(1)) : name;
    const QString path = DataFolder() + QLatin1Char('/') + file;
    // Neither QFile::rename nor QFile::copy overwrites an existing file, so the old one has to go
    // first.
    QFile::remove(path);
    // The schema file made once per binary; a file the server has not opened yet is its own.
    const QString copy = testdb::FreshCopy();
    if (!QFile::rename(copy, path) && !QFile::copy(copy, path))
        throw EInOutError(QStringLiteral("Не удалось положить тестовую базу в ") + path);
    // Matters after the copy, which leaves its source behind; after a rename there is nothing left
    // to remove.
    QFile::remove(copy);
    // A test database needs no write to disk at every commit: without it the several
    // workstations of a test wait on the disk, not on each other.
    QProcess gfix;
    gfix.start(QStringLiteral("gfix"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-write"),
                                        QStringLiteral("async"), path});
    // Waits, for up to a minute, so that gfix is done with the file before the caller gets a
    // string to connect with.
    gfix.waitForFinished(60000);
    return DatabaseString(file);
}

bool PrivateServer::prepare()
{
    if (!QFileInfo(QString::fromLatin1(kServerBinary)).isExecutable()) {
        FError = QStringLiteral("Нет программы сервера Firebird %1: выполните tools/deps.sh (пакет firebird3.0-server)")
                     .arg(QString::fromLatin1(kServerBinary));
        return false;
    }
    if (!tempDir().isValid()) {
        FError = QStringLiteral("Не удалось создать временную папку сервера");
        return false;
    }
    // DataFolder() and Start() build their paths from FRoot, so it is set before the folders are
    // made.
    FRoot = tempDir().path();
    const QString conf = FRoot + QStringLiteral("/root");
    QDir().mkpath(conf);
    QDir().mkpath(FRoot + QStringLiteral("/lock"));
    QDir().mkpath(DataFolder());
    // Everything of the installed root but the two configuration files written here.
    const QDir installed{QString::fromLatin1(kInstalledRoot)};
    for (const QString &n : installed.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        // If these two were links, writeFile below would open the installed files through them
        // instead of making private ones.
        if (n == QLatin1String("firebird.conf") || n == QLatin1String("databases.conf"))
            continue;
        QFile::link(installed.filePath(n), conf + QLatin1Char('/') + n);
    }
    // The port is chosen once because it is written into firebird.conf; connection strings handed
    // out earlier stay valid after a restart.
    FPort = freePort();
    if (!FPort) {
        FError = QStringLiteral("Не найден свободный порт на 127.0.0.1");
        return false;
    }
    const QString security = conf + QStringLiteral("/security3.fdb");
    // AuthServer and UserManager name the same plugin as the "create user" statements below;
    // accounts made with another would not be found at login. SecurityDatabase has to be the very
    // file that isql creates.
    const QByteArray fbconf = QStringLiteral("RemoteServicePort = %1\n"
                                             "RemoteBindAddress = 127.0.0.1\n"
                                             "SecurityDatabase = %2\n"
                                             "ServerMode = Super\n"
                                             "AuthServer = Srp\n"
                                             "UserManager = Srp\n")
                                  .arg(FPort)
                                  .arg(security)
                                  .toUtf8();
    const QByteArray dbconf = QStringLiteral("security.db = %1\n{\n\tRemoteAccess = false\n}\n").arg(security).toUtf8();
    const auto rw = QFile::ReadOwner | QFile::WriteOwner;
    if (!writeFile(conf + QStringLiteral("/firebird.conf"), fbconf, rw | QFile::ReadGroup | QFile::ReadOther)
        || !writeFile(conf + QStringLiteral("/databases.conf"), dbconf, rw | QFile::ReadGroup | QFile::ReadOther)) {
        FError = QStringLiteral("Не удалось записать настройки сервера в ") + conf;
        return false;
    }

    FSysdba = {QStringLiteral("SYSDBA"), randomPassword()};
    FUser = {QStringLiteral("PELORIA"), randomPassword()};
    // The security database through embedded access under the private root.
    QProcess isql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for isql only, not for the test process. FIREBIRD makes it read the private
    // firebird.conf, and the lock folder keeps it apart from an installed server.
    env.insert(QStringLiteral("FIREBIRD"), conf);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), FRoot + QStringLiteral("/lock"));
    env.insert(QStringLiteral("FIREBIRD_TMP"), FRoot + QStringLiteral("/lock"));
    isql.setProcessEnvironment(env);
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    if (!isql.waitForStarted(10000)) {
        FError = QStringLiteral("isql-fb не запускается: выполните tools/deps.sh");
        return false;
    }
    isql.write(QStringLiteral("create database '%1';\n"
                              "create user %2 password '%3' using plugin Srp;\n"
                              "create user %4 password '%5' using plugin Srp;\n"
                              "commit;\n")
                   .arg(security, FSysdba.User, FSysdba.Password, FUser.User, FUser.Password)
                   .toUtf8());
    // The end of input is what makes isql finish; without it the wait below would run its full 60
    // s.
    isql.closeWriteChannel();
    isql.waitForFinished(60000);
    if (isql.exitStatus() != QProcess::NormalExit || isql.exitCode() != 0) {
        FError = QStringLiteral("База безопасности сервера не создана: ") + QString::fromUtf8(isql.readAllStandardError());
        return false;
    }
    return true;
}

bool PrivateServer::Start()
{
    // A server already started is left alone, so calling twice does no harm.
    if (FPid > 0)
        return true;
    if (FRoot.isEmpty() || !FPort)
        return false;
    // The paths are encoded before the fork, so the child has no Qt strings to build before execl.
    const QByteArray conf = QFile::encodeName(FRoot + QStringLiteral("/root"));
    const QByteArray lock = QFile::encodeName(FRoot + QStringLiteral("/lock"));
    const QByteArray log = QFile::encodeName(FRoot + QStringLiteral("/server.out"));
    const pid_t pid = ::fork();
    if (pid < 0) {
        FError = QStringLiteral("fork не удался");
        return false;
    }
    // The environment changes here touch the child alone. execl returns only on failure, and _exit
    // then ends the child without running the test process's static destructors, which would
    // remove the shared folder.
    if (pid == 0) {
        ::setenv("FIREBIRD", conf.constData(), 1);
        ::setenv("FIREBIRD_LOCK", lock.constData(), 1);
        ::setenv("FIREBIRD_TMP", lock.constData(), 1);
        // Opened for appending, so the output of a restarted server follows that of the earlier
        // run.
        const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        const int in = ::open("/dev/null", O_RDONLY);
        if (in >= 0) {
            ::dup2(in, 0);
            ::close(in);
        }
        ::execl(kServerBinary, kServerBinary, static_cast<char *>(nullptr));
        ::_exit(127);
    }
    FPid = pid;
    // 200 rounds of 100 ms make the 20 s named in the message. A server that ends early is noticed
    // by waitpid and stops the loop at once.
    for (int i = 0; i < 200; ++i) {
        if (portAnswers(FPort))
            return true;
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) {
            // waitpid has collected the child, so its number may be given to another process;
            // clearing FPid keeps Stop() from signalling it.
            FPid = 0;
            break;
        }
        QThread::msleep(100);
    }
    // Still set means the server runs but did not answer. It is ended here, otherwise the next
    // Start() would return true at its first check.
    if (FPid > 0)
        Stop();
    FError = QStringLiteral("Сервер Firebird не ответил на порту %1 за 20 с; его вывод: %2, журнал: /var/log/firebird/firebird3.0.log")
                 .arg(FPort)
                 .arg(QString::fromUtf8(log));
    return false;
}

bool PrivateServer::Stop()
{
    if (FPid <= 0)
        return true;
    const pid_t pid = pid_t(FPid);
    // Cleared before the wait, so the object counts as stopped however the process ends.
    FPid = 0;
    ::kill(pid, SIGTERM);
    int st = 0;
    for (int i = 0; i < 100; ++i) {
        // waitpid also collects the ended child, which would otherwise stay as a zombie. A server
        // that ends in time costs at most one 100 ms step more.
        if (::waitpid(pid, &st, WNOHANG) == pid)
            return true;
        QThread::msleep(100);
    }
    // A server that has not ended 10 s after SIGTERM hangs.
    ::kill(pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait has no time limit.
    return ::waitpid(pid, &st, 0) == pid;
}

} // namespace testsrv
