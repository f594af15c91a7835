#pragma once
// The HTTP clients of downloads in front of the user.
//
// THTTPSend: one request at a time over THttpRequest, in the shape scripts know: request
// headers and body (Document, MimeType) go out, the answer's header lines, body, code and status
// text come back in Headers, Document, ResultCode and ResultString. HTTPMethod is true when an
// HTTP answer arrived, whatever its code; network failures, time-outs (Timeout: connect and stall,
// 90 s) and Abort give false. No redirect is followed.
//
// TzvHTTPSend adds a wait window with the bytes read, the speed and a Stop button (at most one
// update and stop check per 300 ms), follows Location headers (15 requests at most, only to http
// and https addresses), and after a successful request delivers the body to ResultFileName (written
// beside it under a temporary name and renamed when complete, so a stopped or failed download
// leaves no file under the name; its time becomes the answer's Last-Modified), ResultStream and
// ResultStrings. Request state is cleared before every request: it serves body-less requests.
#include "DateTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// An internet date (RFC 1123, RFC 850, asctime, or with a numeric zone) as a UTC moment;
// invalid when unreadable.
QDateTime ParseInternetDate(QString v);

class QIODevice;
class StringList;
class THttpRequest;
class TMyWait;

class THTTPSend
{
public:
    THTTPSend();
    virtual ~THTTPSend();
    THTTPSend(const THTTPSend &) = delete;
    THTTPSend &operator=(const THTTPSend &) = delete;

    QByteArray Document;
    QStringList Headers;
    QString MimeType;
    int ResultCode = 0;
    QString ResultString;
    int Timeout = 90000;
    QString UserAgent;

    // Empties the request headers and the document, and puts back the MIME type "text/html".
    void Clear();
    // Sends Headers and Document (with Content-Type MimeType) to URL; see the opening comment.
    bool HTTPMethod(const QString &Method, const QString &URL);
    // Ends the running request (any thread); it then returns false.
    void Abort() { FAbort.store(true); }
    // Reads ResultCode and ResultString from a status line ("HTTP/1.1 200 OK").
    void DecodeStatus(const QString &Value);

protected:
    // Bytes of the answer body read so far by the running request; false stops it.
    std::function<bool(qint64 bytesRead)> FOnRead;
    // Where the answer body goes instead of Document (open for writing), when set.
    QIODevice *FResponseDevice = nullptr;
    // The running request (its answer headers so far), during HTTPMethod.
    THttpRequest *FRunning = nullptr;

private:
    std::atomic<bool> FAbort{false};
};

class TzvHTTPSend : public THTTPSend
{
public:
    TzvHTTPSend();
    ~TzvHTTPSend() override;

    TMyWait *WaitForm = nullptr;
    bool FreeWaitForm = false;
    bool ShowWaitForm = true;
    bool UseContentSize = false;
    bool ShowSpeed = true;
    QString ResultFileName;
    QIODevice *ResultStream = nullptr;
    StringList *ResultStrings = nullptr;
    bool CanRedirect = true;
    // The millisecond tick count; tests replace it.
    std::function<qint64()> TickCount;

    QString WaitFormText() const { return FWaitFormText; }
    void SetWaitFormText(const QString &text);
    bool MethodResult() const { return FMethodResult; }
    QString MethodResultText() const { return FMethodResultText; }
    bool StoppedByUser() const { return FStoppedByUser; }

    // The request with progress, stop and redirects; the result also goes to MethodResult.
    bool HTTPMethod(const QString &Method, const QString &URL);
    // A header of the last answer: "" gives every line (CR LF between them); otherwise the rest,
    // trimmed, of the first line that begins with Param (case ignored, ":" added when missing).
    QString HeaderValue(const QString &Param = QString()) const;
    qint64 HeaderContentLength() const;
    // Last-Modified in local time; 0 when absent or unreadable.
    DateTime HeaderLastModified() const;
    // The wait window in use (made on first need when ShowWaitForm is on); may be null.
    TMyWait *CurrentWaitForm();

private:
    bool socketStatus(qint64 bytesRead);
    QStringList currentHeaders() const;

    TMyWait *FInternalWaitForm = nullptr;
    QString FWaitFormText;
    bool FMethodResult = false;
    QString FMethodResultText;
    bool FStoppedByUser = false;
    qint64 FReadCNT = 0;
    qint64 FReadBase = 0;
    qint64 FStarttimestamp = 0;
    qint64 FLastTimestamp = 0;
};
