#pragma once
// THttpRequest: the program's one HTTP client, over libcurl. Every caller that speaks HTTP (the
// download client, the script functions, messenger notices, the marking transport) sends its
// requests through it.
//
// One request per object: any method, request headers, a body from bytes or from a file, the
// answer into memory or streamed into a device (a file), the status line's code and text and the
// answer's header lines. The request is started with Send and awaited in slices with Wait, so a
// caller can look at its own stop conditions between slices and Abort; Perform runs it to the end
// on the calling thread with a stop check and a progress report.
//
// Promises: HTTP/1.1 (the status line keeps its reason text); only http and https addresses are
// accepted (a narrower set may be chosen), anything else fails before a connection is made; no
// redirect is ever followed (a caller that follows Location does it itself); a connect time-out and
// a total time-out are always set (30 s and 60 s unless the caller sets others); TLS peer and host
// verification are on, trusting the system's store or the named CA file. The only exception is
// AcceptDeviceCertificate, which accepts a local device's own certificate despite an untrusted
// issuer, a wrong usage, a wrong name or being out of date; only the disposal registrar's requests
// set it, and no setting turns verification off. Such a request pins the device: it tells the
// SHA-256 fingerprint of the certificate it was shown (DevicePin), and with SetDevicePin the
// handshake fails before anything is sent when the device shows another one.
//
// A request opens its own connection and closes it when it ends, unless it is given a set of kept
// connections (THttpConnections, below).
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QIODevice;

// Connections kept open between the requests of one run on one thread: while a set is open on
// a thread (an object on the stack of the run), a request given it takes an idle connection that
// libcurl finds to be to the same scheme, host and port (and the same CONNECT_TO mapping) with
// the same TLS settings (verification, CA file), and leaves its own there when it ends, so a run
// of requests to one service pays for one TCP connection and one TLS handshake. Nothing else
// travels between the requests: no cookie is kept, and every request sends its own headers (its
// authorization among them), so a connection carries no credential of an earlier request, and a
// connection to one host is never given to a request to another. A request that accepts a
// device's own certificate never takes part: its pin is checked on a handshake of its own. A set
// belongs to the thread that opened it and is never used from another; its connections close
// when it is closed. A set opened while another is open on the thread adds nothing: the outer
// one stays the thread's set.
class THttpConnections
{
public:
    THttpConnections();
    ~THttpConnections();
    THttpConnections(const THttpConnections &) = delete;
    THttpConnections &operator=(const THttpConnections &) = delete;
    // The set open on the calling thread; null when none is.
    static THttpConnections *Current();

private:
    friend class THttpRequest;
    void *FShare = nullptr;
    bool FOpened = false; // the thread's set (not one opened inside another)
};

class THttpRequest
{
public:
    enum WaitResult { Pending, Answered, Failed };
    // The schemes a request may use, a bit set.
    enum Scheme { SchemeHttp = 1, SchemeHttps = 2, SchemeAny = 3 };
    // Transfer progress: bytes received so far and expected (0 when unknown), bytes sent so far
    // and to send. Returning false stops the transfer (the request then fails as aborted).
    using ProgressFunc = std::function<bool(qint64 dlNow, qint64 dlTotal, qint64 ulNow, qint64 ulTotal)>;

    THttpRequest(const QString &method, const QString &url);
    ~THttpRequest();
    THttpRequest(const THttpRequest &) = delete;
    THttpRequest &operator=(const THttpRequest &) = delete;

    void SetHeader(const QString &name, const QString &value);
    void SetBody(const QByteArray &body);
    // The body is read from the file when the request is sent (its size is sent ahead).
    void SetBodyFile(const QString &fileName);
    // The answer body goes into the open device instead of memory; a write failure fails the request.
    void SetResponseDevice(QIODevice *device) { FResponseDevice = device; }
    void SetCAFile(const QString &caFile) { FCaFile = caFile.toLocal8Bit(); }
    void SetSchemes(int schemes) { FSchemes = schemes; }
    void SetConnectTimeout(int msec) { FConnectTimeout = msec; }
    void SetTotalTimeout(int msec) { FTotalTimeout = msec; }
    // A transfer that moves no byte for this long fails (0: only the total time-out applies).
    void SetStallTimeout(int msec) { FStallTimeout = msec; }
    // Bytes read from the connection at a time (the library's default when 0): larger reads for
    // answers of megabytes kept in memory.
    void SetReadSize(int bytes) { FReadSize = bytes; }
    void SetAcceptDeviceCertificate(bool accept) { FAcceptDeviceCertificate = accept; }
    // The fingerprint (hex) the device's certificate must have; empty: any (its first use).
    void SetDevicePin(const QByteArray &sha256Hex) { FDevicePin = sha256Hex.toLower(); }
    // The fingerprint of the certificate the device showed (empty before the handshake), and
    // whether the handshake failed because it was not the pinned one.
    const QByteArray &DevicePin() const { return FSeenPin; }
    bool DevicePinRefused() const { return FPinRefused; }
    // Called by the TLS check with the device certificate's fingerprint; false refuses it.
    bool AcceptDevicePin(const QByteArray &sha256Hex);
    void SetProgress(ProgressFunc progress) { FProgress = std::move(progress); }
    // The kept connections the request takes its connection from and leaves it to (a set open
    // on the calling thread; null: a connection of its own).
    void SetConnections(THttpConnections *connections) { FConnections = connections; }

    // Starts the request; failures before the transfer (a scheme not allowed) show in Wait.
    void Send();
    // Lets the transfer run for up to msec milliseconds.
    WaitResult Wait(int msec);
    // Stops a running transfer; the request cannot be awaited afterwards.
    void Abort();
    // Sends and waits to the end; stop (may be empty) is asked between slices and ends the
    // request as aborted when it answers true. True when an answer was received.
    bool Perform(const std::function<bool()> &stop = {});

    int Status() const { return FStatus; }
    const QString &StatusText() const { return FStatusText; }
    // The header lines of the last answer (after a "100 Continue", of the final one), without CR LF.
    const QList<QByteArray> &HeaderLines() const { return FHeaderLines; }
    // The value of the first answer header of the name (case ignored); empty when absent.
    QByteArray Header(const QByteArray &name) const;
    const QByteArray &Body() const { return FBody; }
    const QString &ErrorText() const { return FErrorText; }
    // libcurl's result code of the transfer (0 when it succeeded or did not end).
    int CurlCode() const { return FCurlCode; }
    // True when the transfer was stopped by Abort, the stop check or the progress report.
    bool Aborted() const { return FAborted; }
    // The address for logs: the query and any user information cut off.
    static QString LogUrl(const QString &url);
    // The scheme (lower case) and host of an address as libcurl reads it when it connects (an
    // address without a scheme as libcurl guesses one; an IPv6 host in brackets, an IPv4 one
    // in its dotted form); false, with both empty, for an address libcurl does not read.
    static bool UrlSchemeAndHost(const QString &url, QString *scheme, QString *host);
    // Connections of every request of the process to HOST:PORT go to another host and port
    // instead ("HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT", libcurl's CONNECT_TO), the request
    // itself unchanged: tests reach a local stand-in under another computer's name. Empty: none.
    static void SetConnectTo(const QList<QByteArray> &mappings);

private:
    static size_t onBody(char *data, size_t size, size_t n, void *self);
    static size_t onHeader(char *data, size_t size, size_t n, void *self);
    static size_t onRead(char *data, size_t size, size_t n, void *self);
    static int onProgress(void *self, qint64 dlTotal, qint64 dlNow, qint64 ulTotal, qint64 ulNow);
    void finish(int rc);

    QByteArray FMethod, FUrl, FCaFile, FSendBody;
    QString FBodyFile;
    class QFile *FBodyFileDevice = nullptr;
    QIODevice *FResponseDevice = nullptr;
    int FSchemes = SchemeAny;
    int FConnectTimeout = 30000;
    int FTotalTimeout = 60000;
    int FStallTimeout = 0;
    int FReadSize = 0;
    bool FAcceptDeviceCertificate = false;
    QByteArray FDevicePin, FSeenPin;
    bool FPinRefused = false;
    ProgressFunc FProgress;
    THttpConnections *FConnections = nullptr;
    QList<QByteArray> FRequestHeaders;
    void *FMulti = nullptr;
    void *FEasy = nullptr;
    void *FHeaderList = nullptr;
    void *FConnectToList = nullptr;
    bool FAdded = false;
    bool FDone = false;
    bool FAborted = false;
    bool FWriteFailed = false;
    int FStatus = 0;
    int FCurlCode = 0;
    QString FStatusText;
    QList<QByteArray> FHeaderLines;
    QByteArray FBody;
    QString FErrorText;
    char FErrorBuffer[256] = {};
};

// Multipart bodies ("multipart/form-data"): parts appended in order, then Finish.
class THttpMultipart
{
public:
    explicit THttpMultipart(const QByteArray &boundary) : FBoundary(boundary) {}
    const QByteArray &Boundary() const { return FBoundary; }
    QByteArray ContentType() const { return "multipart/form-data; boundary=" + FBoundary; }
    // A part: the delimiter line, the header lines as given, an empty line, the data. Parts after
    // the first are preceded by CR LF.
    void AddPart(const QList<QByteArray> &headerLines, const QByteArray &data);
    // The closing delimiter; returns the body.
    QByteArray Finish();

private:
    QByteArray FBoundary;
    QByteArray FBody;
    bool FFirst = true;
};
