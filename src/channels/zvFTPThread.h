#pragma once
// The FTP transfer thread: in one run it moves the files matching a mask between a local folder
// and a folder on an FTP server, receiving (wmRead) or sending (wmWrite), with subfolders, under
// a temporary name on the receiving side until a file is complete, resuming interrupted files
// (REST / APPE), renaming on name clashes, deleting sources on request, progress and speed in a
// wait window, alerts and the log "ZVFTPTHREAD", and restarting after an error, alternately on
// the second server.
//
// The client operations (Connect, Size, DirSize, List …) are methods of the thread, over one
// libcurl engine (TFtpClient: one handle per thread, the connection reused) behind all three TFTPEngine
// values; each value keeps its own error texts, and ftpEnIndy raises the server's reply line.
// Listings use MLSD when the server offers it, else LIST (Unix and DOS lines). A name from the
// server's listing holding "/", "\", ".." or empty is skipped with the log line "Недопустимое
// имя файла на сервере: " + name. Passwords never reach the log, an alert or an exception text.
#include "DateTime.h"
#include "zvTransferThread.h"

#include <QStringList>

#include <memory>

class StringList;
class TFtpClient;

enum TFTPEngine { ftpEnIndy = 0, ftpEnSynapse = 1, ftpEnICS = 2 };

VEX_DECLARE_EXCEPTION(ExceptionZvFtpThread, Exception)

// One item of a remote listing.
struct TFtpListItem
{
    QString Name;
    bool IsDir = false;
    bool IsFile = false;
    qint64 Size = -1; // -1: the listing gave none
};
// One line of a listing in the MLSD, Unix LIST or DOS LIST form; false when it is none of them.
bool ParseFtpListLine(const QString &line, bool mlsd, TFtpListItem &item);

class TzvFTPThread : public TzvTransferThread
{
    Q_OBJECT
    Q_PROPERTY(int Engine READ EngineValue WRITE SetEngineValue)
    Q_PROPERTY(QString Host MEMBER FHost)
    Q_PROPERTY(QString Port MEMBER FPort)
    Q_PROPERTY(QString Username MEMBER FUsername)
    Q_PROPERTY(QString Password MEMBER FPassword)
    Q_PROPERTY(bool Passive MEMBER FPassive)
    Q_PROPERTY(QString HostAlternative MEMBER FHostAlternative)
    Q_PROPERTY(QString PortAlternative MEMBER FPortAlternative)
    Q_PROPERTY(QString UsernameAlternative MEMBER FUsernameAlternative)
    Q_PROPERTY(QString PasswordAlternative MEMBER FPasswordAlternative)
    Q_PROPERTY(bool PassiveAlternative MEMBER FPassiveAlternative)
    Q_PROPERTY(bool ShowHints MEMBER FShowHints)
    Q_PROPERTY(bool Connected READ Connected WRITE SetConnected)
    Q_PROPERTY(bool CanUseList MEMBER FCanUseList)
    Q_PROPERTY(bool IsAborted READ IsAborted)

public:
    explicit TzvFTPThread(TFTPEngine engine = ftpEnIndy, int currErrorCount = 0, QObject *parent = nullptr);
    ~TzvFTPThread() override;

    QString FHost, FPort, FUsername, FPassword;
    bool FPassive = true;
    QString FHostAlternative, FPortAlternative, FUsernameAlternative, FPasswordAlternative;
    bool FPassiveAlternative = true;
    bool FShowHints = false;
    bool FCanUseList = true;

    TFTPEngine Engine() const { return FEngine; }
    // Replaces the client (and drops its connection).
    void SetEngine(TFTPEngine e);
    int EngineValue() const { return int(FEngine); }
    void SetEngineValue(int v) { SetEngine(TFTPEngine(v)); }
    bool IsAborted() const { return FIsAborted; }

    // ---- client operations ----
    bool Connect();
    bool Connected() const;
    void SetConnected(bool value);
    qint64 Size(const QString &fileName);
    void Delete(const QString &fileName);
    void MakeDir(const QString &dirName);
    void RemoveDir(const QString &dirName);
    void Rename(const QString &sourceFile, const QString &destFile);
    void ChangeDir(const QString &dirName);
    void ChangeDirUp();
    void Noop();
    void Abort();
    DateTime FileDate(const QString &fileName, bool asGMT = false);
    void List(StringList *dest, const QString &specifier = QString(), bool details = true);
    void GetDirList(StringList *dest, const QString &specifier = QString());
    void GetFileList(StringList *dest, const QString &specifier = QString());
    qint64 DirSize(const QString &dirName, const QString &specifier = QString(), bool recurse = true);
    bool DirExists(const QString &dirName);
    void ForceDir(const QString &dirName);
    QString GetCurrHost() const;
    QString GetCurrPort() const;
    QString GetCurrUsername() const;
    QString GetCurrPassword() const;
    bool GetCurrPassive() const;
    void SetCurrHost(const QString &v);
    void SetCurrPort(const QString &v);
    void SetCurrUsername(const QString &v);
    void SetCurrPassword(const QString &v);
    void SetCurrPassive(bool v);
    // The server announced resuming (REST STREAM) at login; ICS always.
    bool CanResumeOnServer() const;

    // Normalized(path): trimmed; the separator ("\" when the path holds one, else "/") appended
    // unless present; empty stays empty.
    static QString Normalized(const QString &path);

protected:
    void Execute() override;
    QString WaitText() const override;
    QString DirText() const override;
    bool AlertsOn() const override { return FShowHints; }
    TLogFile *Log() override;
    bool MayRestart() const override;
    TzvTransferThread *NewRestart() override;
    void CountRun(int delta) override;
    QString StoppedText() const override;
    QString ReadingHeader() const override;
    QString WritingHeader() const override;
    QString ScriptClassName() const override { return QStringLiteral("TzvFtpThread"); }

private:
    TFtpClient &client();
    [[noreturn]] void fail(const char *synapseText, const char *icsText);
    QList<TFtpListItem> listItems(const QString &specifier);
    void receive(const QString &remoteDir, const QString &localDir);
    void send(const QString &remoteDir, const QString &localDir);
    void abortOnce();
    bool progress(qint64 fileBytes);

    TFTPEngine FEngine;
    std::unique_ptr<TFtpClient> FClient;
    std::unique_ptr<TLogFile> FLog;
    bool FIsAborted = true;
};

// How many FTP runs are in progress in this process.
int zvFTPGetCount();
