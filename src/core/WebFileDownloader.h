#pragma once
// TWebFileDownloader: fetches one file over HTTP into a target file, resuming an earlier attempt
// when the server answers byte ranges. The remote size and date come from a HEAD request (a
// second one for the byte range 1-1 tells whether ranges are answered). Bytes land in a
// temporary file (the system temp folder + "webfiledownloader/" + the target's name +
// ".httptmp"); the remote date and size at the start of each attempt are kept in the user data
// folder's "WebFileDownloader.ini" (one section per target name: FileDate, FileSize), so the
// next attempt knows whether the temporary file belongs to the same remote file.
// GetFile answers true once the complete file was moved onto the target; false when the user
// stopped it (the temporary file stays for the next attempt). A file of another size than the
// remote one raises "Полученный файл отличается по размеру от оригинала (…"; HTTP failures raise
// with the prefix "Ошибка: ". Every request goes through the program's HTTP client (no
// redirects, http and https only).
#include "DateTime.h"
#include "Exceptions.h"

#include <QObject>
#include <QString>
#include <functional>

VEX_DECLARE_EXCEPTION(EUpdateCannotRename, Exception)
VEX_DECLARE_EXCEPTION(EBackupCannotRename, Exception)

class TWebFileDownloader : public QObject
{
    Q_OBJECT
public:
    TWebFileDownloader(const QString &URL, bool BackUpIfExists, const QString &SaveFileName, QObject *AOwner = nullptr);
    ~TWebFileDownloader() override;

    // Read once (a HEAD request) unless known; -1 / 0 when the server did not say.
    qint64 InetFileSize();
    DateTime InetFileDate();
    bool Reget() const { return FReget; }

    bool GetFile();
    // Sets the stop mark: the running transfer ends at its next progress event.
    void StopDownload() { FStopDownload = true; }
    bool Stopped() const { return FStopDownload; }

    // Progress instead of the wait window: ToDo and Done in bytes; Continue false stops.
    std::function<void(QObject *Sender, qint64 ToDo, qint64 Done, bool &Continue)> OnDownloadProgress;
    bool ConfirmationNeeded = true;
    // Connect and read time-outs (the read time-out: no byte for this long).
    int ConnectTimeoutMs = 100000;
    int ReadTimeoutMs = 100000;
    // Trusted CA certificates for https (empty: the system's store).
    QString CAFile;

    QString LocalSaveFile() const { return FLocalSaveFile; }
    static QString RecordFileName(); // the download record file

private:
    void readRemote();
    QString FUrl, FFileName, FLocalSaveFile;
    qint64 FInetFileSize = -1;
    DateTime FInetFileDate = -1;
    bool FReget = false;
    bool FStopDownload = false;
    bool FMakeBackUp = false;
    qint64 FDownloaded = 0, FDownloadedBefore = 0;
};
