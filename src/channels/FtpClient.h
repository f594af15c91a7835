#pragma once
// The one FTP engine of the program: a libcurl easy handle, run by a multi handle of its own
// that keeps the connection between requests. Commands are sent after login (curl's quote
// list), listings and transfers over a data connection curl opens (passive by default, active
// with Passive off). Every server reply line is kept, the last complete one is the request's
// answer. The transfer thread and the script class TFTPSend are built on it.
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TFtpClient
{
public:
    TFtpClient();
    ~TFtpClient();
    TFtpClient(const TFtpClient &) = delete;
    TFtpClient &operator=(const TFtpClient &) = delete;

    QString Host, Port, User, Password;
    bool Passive = true;
    bool Connected = false;
    bool Mlsd = false; // the server offers MLSD (FEAT at login)
    bool Rest = false; // the server offers REST STREAM (FEAT at login)
    long TimeoutSec = 60;
    std::atomic<bool> AbortFlag{false};
    std::function<bool(qint64 done)> OnProgress; // true: abort

    // The last reply line of the server, or the library's error when there was none.
    QString ReplyText() const { return FLastReply.isEmpty() ? FError : FLastReply; }
    // The last complete reply line ("250 …"), empty when the server sent none.
    QString LastReply() const { return FLastReply; }
    // The reply code of the last complete reply line, 0 when there was none.
    int LastCode() const;
    QStringList Replies() const { return FReplies; }

    // Drops the connection (curl says QUIT on it).
    void Disconnect();
    // Connects and logs in, asking FEAT for MLSD and REST STREAM.
    bool Login();
    // Commands sent after login; the request fails when one is answered 4xx or 5xx.
    bool Quote(const QStringList &commands);
    // The reply of one command ("213 …") when it succeeds.
    bool Ask(const QString &command, QString &reply);
    // A listing command ("MLSD dir", "LIST dir", "NLST dir") over a data connection.
    bool Listing(const QString &command, QByteArray &out);
    // RETR of the remote file into target, from offset (REST) when offset > 0.
    bool Download(const QString &remote, QIODevice &target, qint64 offset);
    // STOR of source from offset, or APPE when offset > 0 or append is set.
    bool Upload(const QString &remote, QIODevice &source, qint64 offset, bool append = false);

    // A port given as a service name ("ftp") turned into its number; digits and empty stay.
    static QString PortNumber(const QString &port);

private:
    friend struct FtpCurlCallbacks;
    QString url(const QString &path) const;
    void prepare(const QString &path);
    bool perform();

    void *FCurl; // the curl easy handle
    void *FMulti; // the curl multi handle that runs it and keeps its connection
    QStringList FReplies;
    QString FLastReply, FError;
    QByteArray FSink;
    bool FTransfer = false;
};
