#pragma once
// An HTTP/1.1 server of the tests on 127.0.0.1 (plain or TLS): every request is recorded and
// answered by the test's handler. An answer may be a generated body of any size (not held in
// memory) and may stall after a number of body bytes until the stand-in stops.
#include "NetStandIn.h"

#include <QList>
#include <QPair>
#include <functional>
#include <vector>

using HttpHeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpStandInRequest
{
    QByteArray Method;
    QByteArray Target;      // path and query as sent
    HttpHeaderList Headers;
    QByteArray Body;
    // The first header of the name (case ignored); empty when absent.
    QByteArray Header(const QByteArray &name) const;
};

struct HttpStandInAnswer
{
    int Status = 200;
    QByteArray Reason = "OK";
    HttpHeaderList Headers;
    QByteArray Body;
    qint64 GeneratedSize = -1;   // >= 0: a body of this many bytes 'a'..'z' instead of Body
    qint64 StallAfter = -1;      // >= 0: stop sending after this many body bytes and hold the line
};

class HttpStandIn : public NetStandIn
{
public:
    using Handler = std::function<HttpStandInAnswer(const HttpStandInRequest &)>;
    explicit HttpStandIn(Handler handler, const QString &certFile = QString(), const QString &keyFile = QString(),
                         const QString &address = QString());
    ~HttpStandIn() override;

    // "http(s)://<address>:<port>" + path (127.0.0.1 unless another address was given).
    QString Url(const QString &path) const;
    std::vector<HttpStandInRequest> Requests() const;

    // The generated body's byte at offset i.
    static char GeneratedByte(qint64 i) { return char('a' + i % 26); }

protected:
    void Serve(StandInConnection &c) override;

private:
    Handler FHandler;
    bool FTls;
    QString FAddress;
    mutable std::mutex FReqLock;
    std::vector<HttpStandInRequest> FRequests;
};
