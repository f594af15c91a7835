#pragma once
// One HTTP request of the marking transport over libcurl: one easy handle in a multi handle,
// sent without blocking and awaited in slices, so the caller can look at its stop conditions
// between slices and abort. HTTP/1.1 (the status line keeps its reason text); TLS peer and
// host verification always on, trusting the system's store or the given CA file. libcurl may
// speak HTTPS only (plain HTTP only when asked, for a test service), and follows no redirect.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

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
    static size_t onBody(char *data, size_t size, size_t n, void *self);
    static size_t onHeader(char *data, size_t size, size_t n, void *self);

    QByteArray FMethod, FUrl, FCaFile, FSendBody;
    bool FPlainHttp = false;
    QList<QByteArray> FHeaderLines;
    void *FMulti = nullptr;
    void *FEasy = nullptr;
    void *FHeaderList = nullptr;
    bool FAdded = false;
    bool FDone = false;
    int FStatus = 0;
    QString FStatusText;
    QByteArray FBody;
    QString FErrorText;
    char FErrorBuffer[256] = {};
};
