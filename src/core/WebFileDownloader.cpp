/*
 * Downloads one URL to a target file by way of a temporary file, which can be continued after an
 * interruption. GetFile first asks the server for size, date and range support, then compares
 * these with the temporary file and with a record in an ini file to choose between resuming,
 * starting again and using what is there. The target is touched only after the size of the
 * temporary file has been checked. A stop request and the progress callback meet in FStopDownload,
 * which ends the transfer but keeps the partial file.
 */
#include "WebFileDownloader.h"

#include "AppDataFolderUnit.h"
#include "Formatting.h"
#include "HttpRequest.h"
#include "IniFile.h"
#include "MoneyText.h"
#include "zvConfirmUnit.h"
#include "zvFiles.h"
#include "zvWaitUnit1.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cmath>
#include <memory>

namespace {

// The libcurl result code for an operation that timed out.
constexpr int kCurlTimedOut = 28;
// DateTime counts in days, so one second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;
const QString kTimeoutQuestion =
    QStringLiteral("Возникла следующая ошибка - EidReadTimeOut (таймаут по чтению). Возможно, сервер был недоступен.\r\n"
                   "Сервер поддерживает докачку, возможно продолжить загружать файл.\r\nПродолжить загрузку?");

// Dates that went through the ini file may differ in the last digits, so anything closer than half
// a second counts as equal.
bool sameDate(DateTime a, DateTime b) { return std::fabs(a - b) < kSecond / 2; }

// The remote date of a Last-Modified header ("Sun, 06 Nov 1994 08:49:37 GMT"); 0 when none.
DateTime httpDate(const QByteArray &value)
{
    if (value.isEmpty())
        return 0;
    QString text = QString::fromLatin1(value).trimmed();
    // HTTP writes the zone as "GMT"; the mail form Qt reads wants a number.
    if (text.endsWith(QStringLiteral(" GMT")))
        text = text.left(text.size() - 4) + QStringLiteral(" +0000");
    // The header is in UTC and is turned into local time, the form in which GetFile records and
    // compares it.
    QDateTime d = QDateTime::fromString(text, Qt::RFC2822Date);
    return d.isValid() ? dt::FromQDateTime(d.toLocalTime()) : 0;
}

// Moves a file, replacing the destination; across file systems by copy and removal.
bool moveReplacing(const QString &from, const QString &to)
{
    // QFile::rename refuses an existing destination, so that has to be removed first.
    if (QFileInfo::exists(to) && !QFile::remove(to))
        return false;
    if (QFile::rename(from, to))
        return true;
    return QFile::copy(from, to) && QFile::remove(from);
}

} // namespace

TWebFileDownloader::TWebFileDownloader(const QString &URL, bool BackUpIfExists, const QString &SaveFileName, QObject *AOwner)
    : QObject(AOwner), FUrl(URL), FFileName(SaveFileName), FMakeBackUp(BackUpIfExists)
{
    // The name depends on the target's file name alone, so a later object for the same target
    // finds the partial file again.
    FLocalSaveFile = GetTempDir() + QStringLiteral("webfiledownloader/") + QFileInfo(SaveFileName).fileName() + QStringLiteral(".httptmp");
}

TWebFileDownloader::~TWebFileDownloader() = default;

QString TWebFileDownloader::RecordFileName() { return GetAppLocalDataFolder() + QStringLiteral("WebFileDownloader.ini"); }

void TWebFileDownloader::readRemote()
{
    THttpRequest head(QStringLiteral("HEAD"), FUrl);
    head.SetCAFile(CAFile);
    head.SetConnectTimeout(ConnectTimeoutMs);
    head.SetTotalTimeout(ConnectTimeoutMs + ReadTimeoutMs);
    if (!head.Perform())
        throw Exception(QStringLiteral("Ошибка: ") + head.ErrorText());
    if (head.Status() >= 400)
        throw Exception(QStringLiteral("Ошибка: ") + QString::number(head.Status()) + QLatin1Char(' ') + head.StatusText());
    bool ok = false;
    // A missing or unreadable Content-Length leaves ok false and the size at -1.
    const qint64 size = head.Header("Content-Length").trimmed().toLongLong(&ok);
    FInetFileSize = ok ? size : -1;
    FInetFileDate = httpDate(head.Header("Last-Modified"));

    THttpRequest range(QStringLiteral("HEAD"), FUrl);
    range.SetCAFile(CAFile);
    range.SetConnectTimeout(ConnectTimeoutMs);
    range.SetTotalTimeout(ConnectTimeoutMs + ReadTimeoutMs);
    // Asks for a single byte to learn whether the server honours ranges: status 206 means it does,
    // while 200 means it ignored the header.
    range.SetHeader(QStringLiteral("Range"), QStringLiteral("bytes=1-1"));
    if (!range.Perform())
        throw Exception(QStringLiteral("Ошибка: ") + range.ErrorText());
    FReget = range.Status() == 206;
}

qint64 TWebFileDownloader::InetFileSize()
{
    // -1 marks "not asked yet". A server without a usable Last-Modified gives 0, so that case is
    // not asked again on every call.
    if (FInetFileDate == -1)
        readRemote();
    return FInetFileSize;
}

DateTime TWebFileDownloader::InetFileDate()
{
    if (FInetFileDate == -1)
        readRemote();
    return FInetFileDate;
}

bool TWebFileDownloader::GetFile()
{
    FStopDownload = false;
    // Asked anew even when the values are already known, because the decisions below must match
    // the server's present file.
    readRemote();
    IniFile record(RecordFileName());
    const QString section = QFileInfo(FFileName).fileName();
    const DateTime recDate = record.ReadDateTime(section, QStringLiteral("FileDate"), 0);
    const qint64 recSize = record.ReadString(section, QStringLiteral("FileSize"), QStringLiteral("-1")).toLongLong();

    QDir().mkpath(QFileInfo(FLocalSaveFile).path());
    QFileInfo tmp(FLocalSaveFile);
    bool download = true;
    bool append = false;
    if (tmp.exists()) {
        const qint64 have = tmp.size();
        if (!sameDate(recDate, FInetFileDate)) {
            // Another date means the partial file belongs to a different version; appending to it
            // would mix two files.
            QFile::remove(FLocalSaveFile);
        } else if (recSize != FInetFileSize || have > FInetFileSize) {
            download = false; // checked in its present state below
        } else if (have == FInetFileSize) {
            // Every byte is already there, for instance when an earlier run ended before the move,
            // so only the check and the move remain.
            download = false;
        } else if (FReget) {
            // With 400 of 1000 bytes present and ranges supported, the download goes on at byte
            // 400.
            append = true;
        } else {
            QFile::remove(FLocalSaveFile);
        }
    }

    if (download) {
        // Written before the first byte arrives, so that after an interruption the next run can
        // tell which version the partial file belongs to.
        record.WriteDateTime(section, QStringLiteral("FileDate"), FInetFileDate);
        record.WriteString(section, QStringLiteral("FileSize"), QString::number(FInetFileSize));
        std::unique_ptr<TMyWait> wait;
        if (!OnDownloadProgress) {
            wait = std::make_unique<TMyWait>(QStringLiteral("Идет загрузка файла"), nullptr, nullptr, true);
            // The progress bar takes an int, so larger sizes are capped at INT_MAX here and in the
            // position below.
            wait->SetProgressBounds(0, int(std::min<qint64>(FInetFileSize, INT_MAX)));
            wait->ShowProgress();
        }
        QElapsedTimer started;
        started.start();
        // Starting at -1000 lets the first label appear at once instead of after a second.
        qint64 lastLabel = -1000;
        for (;;) {
            QFile out(FLocalSaveFile);
            if (!out.open(append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
                throw EInOutError(QStringLiteral("Не могу открыть файл ") + FLocalSaveFile);
            // In append mode this is the length already on disk, after truncation 0; it decides
            // whether a Range header is sent.
            FDownloadedBefore = out.size();
            FDownloaded = 0;
            THttpRequest get(QStringLiteral("GET"), FUrl);
            get.SetCAFile(CAFile);
            get.SetConnectTimeout(ConnectTimeoutMs);
            // A whole download may take long: a stalled transfer fails, the rest has a day.
            get.SetTotalTimeout(24 * 3600 * 1000);
            get.SetStallTimeout(ReadTimeoutMs);
            // Range ends are inclusive: with 400 of 1000 bytes present the header is
            // "bytes=400-999".
            if (FDownloadedBefore > 0)
                get.SetHeader(QStringLiteral("Range"), QStringLiteral("bytes=%1-%2").arg(FDownloadedBefore).arg(FInetFileSize - 1));
            get.SetResponseDevice(&out);
            get.SetProgress([&](qint64 dlNow, qint64, qint64, qint64) {
                FDownloaded = dlNow;
                // dlNow counts this request alone, so the bytes from before it are added for the
                // total.
                const qint64 done = FDownloadedBefore + dlNow;
                bool go = !FStopDownload;
                if (OnDownloadProgress) {
                    OnDownloadProgress(this, FInetFileSize, done, go);
                } else if (wait) {
                    wait->SetProgressBarPos(int(std::min<qint64>(done, INT_MAX)));
                    const qint64 ms = started.elapsed();
                    if (ms - lastLabel >= 1000 && dlNow > 0) {
                        lastLabel = ms;
                        // 2,000,000 bytes in 4000 ms give 500,000 bytes a second; with 3,000,000
                        // left the label shows 00:00:06. The lower bounds of 1 prevent a division
                        // by zero.
                        const double speed = double(dlNow) * 1000.0 / double(std::max<qint64>(ms, 1));
                        const qint64 left = qint64(double(FInetFileSize - done) / std::max(speed, 1.0));
                        wait->SetAdvancedText(QStringLiteral("URL: ") + FUrl + QLatin1Char('\n')
                                              + QString::asprintf("Времени осталось: %.2d:%.2d:%.2d, Скорость: %s/с", int(left / 3600),
                                                                  int(left / 60 % 60), int(left % 60),
                                                                  BitesToStrGOST(qint64(speed)).toUtf8().constData()));
                    }
                    if (wait->CheckStop())
                        go = false;
                }
                // Remembered because returning false makes Perform fail, and the code after it
                // must tell a stop from a network error.
                if (!go)
                    FStopDownload = true;
                return go;
            });
            const bool answered = get.Perform();
            // A server that ignored the range sent the whole file: it was written from the start
            // only when the request asked for everything.
            if (answered && FDownloadedBefore > 0 && get.Status() == 200) {
                // The full file was appended behind the old bytes, so the loop starts over with
                // truncation. The next request then has nothing before it and sends no range, so
                // this branch cannot repeat.
                out.close();
                append = false;
                FReget = false;
                continue;
            }
            out.close();
            // Tested before the error handling, since a stopped transfer also counts as
            // unanswered.
            if (FStopDownload)
                break;
            if (!answered) {
                // Resuming needs a timeout, range support and either consent or ConfirmationNeeded
                // switched off. Other errors are raised below.
                if (get.CurlCode() == kCurlTimedOut && FReget && (!ConfirmationNeeded || GetConfirm(kTimeoutQuestion) == 1)) {
                    append = true;
                    continue;
                }
                // A timeout that is not resumed leaves the loop without its own error; the size
                // check further down rejects a short file.
                if (get.CurlCode() == kCurlTimedOut)
                    break;
                throw Exception(QStringLiteral("Ошибка: ") + get.ErrorText());
            }
            if (get.Status() >= 400)
                throw Exception(QStringLiteral("Ошибка: ") + QString::number(get.Status()) + QLatin1Char(' ') + get.StatusText());
            break;
        }
    }

    if (QFileInfo::exists(FLocalSaveFile) && FInetFileDate > 0) {
        QFile f(FLocalSaveFile);
        // The file must be open for its time to be set. A partial file gets the server's date too.
        if (f.open(QIODevice::ReadWrite))
            f.setFileTime(dt::ToQDateTime(FInetFileDate), QFileDevice::FileModificationTime);
    }
    // The temporary file stays in place, so a later GetFile can continue from it.
    if (FStopDownload)
        return false;
    const qint64 got = QFileInfo(FLocalSaveFile).size();
    if (got != FInetFileSize)
        throw Exception(QStringLiteral("Полученный файл отличается по размеру от оригинала (") + QString::number(got)
                        + QStringLiteral(", оригинал: ") + QString::number(FInetFileSize) + QStringLiteral("). Копирование невозможно"));
    // Done before the final move, which deletes an existing target. "app.v2.exe" is kept as
    // "app.v2.old", replacing an earlier backup of that name.
    if (FMakeBackUp && QFileInfo::exists(FFileName)) {
        const QString old = QFileInfo(FFileName).path() + QLatin1Char('/') + QFileInfo(FFileName).completeBaseName() + QStringLiteral(".old");
        if (!moveReplacing(FFileName, old))
            throw EBackupCannotRename(QStringLiteral("Cannot rename old file."));
    }
    if (!moveReplacing(FLocalSaveFile, FFileName))
        throw EUpdateCannotRename(QStringLiteral("Не могу перенести временный загруженный файл %1 в новый файл %2").arg(FLocalSaveFile, FFileName));
    return true;
}
