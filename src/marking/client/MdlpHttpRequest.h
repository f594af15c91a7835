#pragma once
// One HTTP request of the marking transport, a thin class over the program's HTTP client
// (THttpRequest): sent without blocking and awaited in slices, so the caller can look at its stop
// conditions between slices and abort. HTTP/1.1 (the status line keeps its reason text); TLS peer
// and host verification always on, trusting the system's store or the given CA file. HTTPS only
// (plain HTTP only when asked, for a test service); no redirect is followed. The caller's own
// budget limits the wait, so the client's total time-out is set far beyond it.
//
// While a run keeps connections on the thread (THttpConnections: a journal's load or check, the
// exchange run), its requests take them and leave them open for the next: a journal's pages and
// each of its documents pay for one TLS handshake instead of one a request.
#include <QByteArray>
#include <QString>
#include <memory>

class THttpRequest;

class MdlpHttpRequest
{
public:
    enum WaitResult { Pending, Answered, Failed };

    MdlpHttpRequest(const QString &method, const QString &url, const QString &caFile, bool plainHttp = false);
    ~MdlpHttpRequest();
    MdlpHttpRequest(const MdlpHttpRequest &) = delete;
    MdlpHttpRequest &operator=(const MdlpHttpRequest &) = delete;

    void SetHeader(const QString &name, const QString &value);
    // Starts the request with the body (sent for POST and PUT).
    void Send(const QByteArray &body);
    // Lets the transfer run for up to msec milliseconds.
    WaitResult Wait(int msec);
    // Stops a running transfer; the request cannot be awaited afterwards.
    void Abort();

    int Status() const { return FStatus; }
    const QString &StatusText() const { return FStatusText; }
    const QByteArray &Body() const { return FBody; }
    const QString &ErrorText() const { return FErrorText; }

private:
    std::unique_ptr<THttpRequest> FRequest;
    bool FSendsBody = false;
    int FStatus = 0;
    QString FStatusText;
    QByteArray FBody;
    QString FErrorText;
};
