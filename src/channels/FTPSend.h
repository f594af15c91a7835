#pragma once
// TFTPSend: the synchronous FTP client scripts drive themselves (and the one-call FTP script
// functions use), over the program's FTP engine TFtpClient. Each command is sent on the
// engine's connection and its reply read at once, so ReadResult gives the code of the reply
// last read. Transfers go from and to DataStream, or to and from the file DirectFileName when
// DirectFile is on. List fills FtpList from a LIST (or NLST) listing.
#include "DateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TFtpClient;

// One entry of a directory listing.
struct TFTPListRec
{
    QString FileName;
    bool Directory = false;
    bool Readable = false;
    qint64 FileSize = 0;
    DateTime FileTime = 0;
    QString OriginalLine;
    QString Mask; // the form of listing line that was recognised
    QString Permission;
};

// A LIST line in the Unix or DOS form, or an NLST line (a bare name) when nameList is set;
// now decides the year of a Unix line that gives only the month, day and time.
bool ParseFTPListRec(const QString &line, bool nameList, const QDateTime &now, TFTPListRec &rec);

class TFTPSend
{
public:
    TFTPSend();
    ~TFTPSend();
    TFTPSend(const TFTPSend &) = delete;
    TFTPSend &operator=(const TFTPSend &) = delete;

    // The login of an FTP client that is given none: "anonymous" and "anonymous@" + host name.
    static QString DefaultUserName();
    static QString DefaultPassword();

    QString TargetHost = QStringLiteral("localhost");
    QString TargetPort = QStringLiteral("21");
    QString UserName, Password;
    int Timeout = 60000; // ms
    bool PassiveMode = true;
    bool DirectFile = false;
    QString DirectFileName;
    QByteArray DataStream;
    QList<TFTPListRec> FtpList;

    int ResultCode() const { return FResultCode; }
    QString ResultString() const { return FResultString; }
    QStringList FullResult() const { return FFullResult; }
    // The server offers resuming (REST STREAM); known after Login.
    bool CanResume() const;

    int ReadResult() const { return FResultCode; }
    int FTPCommand(const QString &value);
    bool Login();
    bool Logout();
    void Abort();
    bool List(const QString &directory, bool nameList);
    bool RetrieveFile(const QString &fileName, bool restore);
    bool StoreFile(const QString &fileName, bool restore);
    bool AppendFile(const QString &fileName);
    bool RenameFile(const QString &oldName, const QString &newName);
    bool DeleteFile(const QString &fileName);
    qint64 FileSize(const QString &fileName);
    bool NoOp();
    bool ChangeWorkingDir(const QString &directory);
    bool ChangeToParentDir();
    bool ChangeToRootDir();
    bool DeleteDir(const QString &directory);
    bool CreateDir(const QString &directory);
    QString GetCurrentDir();

private:
    TFtpClient &client();
    bool quote(const QStringList &commands);
    bool after(bool ok);
    std::unique_ptr<TFtpClient> FClient;
    int FResultCode = 0;
    QString FResultString;
    QStringList FFullResult;
};
