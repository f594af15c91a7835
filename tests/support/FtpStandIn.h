#pragma once
// A small FTP server of the tests on 127.0.0.1 (a free port) over a folder: USER/PASS, PWD,
// CWD, CDUP, TYPE, FEAT, OPTS, PASV, EPSV, PORT, LIST (Unix or DOS lines), NLST, MLSD, RETR
// with REST, STOR, APPE, SIZE, MDTM, DELE, MKD, RMD, RNFR/RNTO, NOOP, QUIT. Paths are confined
// to the folder. Faults: refuse every login, refuse named commands (550), cut the next RETR
// after a number of bytes, slow data down. It records every command it receives.
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace ftptest {

class FtpStandIn
{
public:
    explicit FtpStandIn(const QString &root, const QString &user = QStringLiteral("user"),
                        const QString &password = QStringLiteral("secret"));
    ~FtpStandIn();
    FtpStandIn(const FtpStandIn &) = delete;
    FtpStandIn &operator=(const FtpStandIn &) = delete;

    quint16 Port() const { return FPort; }
    QString Root() const { return FRoot; }

    // Offer MLSD (in FEAT and as a command).
    std::atomic<bool> Mlsd{true};
    // LIST answers in the DOS form instead of the Unix one.
    std::atomic<bool> DosListing{false};
    // Every login is refused (530).
    std::atomic<bool> RefuseLogin{false};
    // The next RETR sends this many bytes and then breaks the data connection (426); -1 = none.
    std::atomic<qint64> CutNextRetrAfter{-1};
    // Microseconds of delay after each 64 KB of data sent.
    std::atomic<int> DelayPerChunkUs{0};
    // Commands (upper case) answered with 550.
    void Refuse(const QString &command);

    // Every command line received, in order (PASS lines included as sent).
    QStringList Commands() const;
    int Count(const QString &verb) const;
    void ClearCommands();

private:
    struct Session;
    void acceptLoop();
    void serve(int fd);
    QString FRoot, FUser, FPassword;
    int FListen = -1;
    quint16 FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FAcceptThread;
    mutable std::mutex FLock;
    QStringList FCommands;
    std::set<QString> FRefused;
    std::vector<std::thread> FSessions;
    std::vector<int> FSessionFds;
};

} // namespace ftptest
