/*
 * Reads HTTP/1.1 requests from a connection one after another, records each and writes back what
 * the test's handler returns. The record has its own lock, so a test can copy it through
 * Requests() while Serve() is still adding to it. The answer decides whether the body is given or
 * generated in chunks, and whether sending stops partway.
 */
#include "HttpStandIn.h"

#include <thread>

QByteArray HttpStandInRequest::Header(const QByteArray &name) const
{
    for (const auto &h : Headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

HttpStandIn::HttpStandIn(Handler handler, const QString &certFile, const QString &keyFile, const QString &address)
    : NetStandIn(certFile, keyFile, true, address), FHandler(std::move(handler)), FTls(!certFile.isEmpty()),
      FAddress(address.isEmpty() ? QStringLiteral("127.0.0.1") : address)
{
    // Comes last, when the handler that Serve() calls is already in place.
    Start();
}

HttpStandIn::~HttpStandIn()
{
    // Must happen here: once this destructor ends, the handler and the record used by Serve() are
    // gone.
    Stop();
}

QString HttpStandIn::Url(const QString &path) const
{
    return QStringLiteral("%1://%2:%3%4").arg(FTls ? QStringLiteral("https") : QStringLiteral("http"), FAddress).arg(Port()).arg(path);
}

std::vector<HttpStandInRequest> HttpStandIn::Requests() const
{
    std::lock_guard<std::mutex> g(FReqLock);
    return FRequests;
}

void HttpStandIn::Serve(StandInConnection &c)
{
    for (;;) {
        HttpStandInRequest r;
        QByteArray line;
        if (!c.ReadLine(line))
            return;
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 3)
            return;
        r.Method = parts[0];
        r.Target = parts[1];
        while (c.ReadLine(line) && !line.isEmpty()) {
            const int colon = line.indexOf(':');
            if (colon > 0)
                r.Headers << qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
        }
        // A missing or unreadable length gives 0, so no body is read.
        const qint64 length = r.Header("Content-Length").toLongLong();
        if (length > 0 && !c.ReadBytes(length, r.Body))
            return;
        {
            std::lock_guard<std::mutex> g(FReqLock);
            FRequests.push_back(r);
        }
        // Called outside the lock, so a handler may itself use Requests().
        const HttpStandInAnswer a = FHandler(r);
        const qint64 size = a.GeneratedSize >= 0 ? a.GeneratedSize : a.Body.size();
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.Status) + ' ' + a.Reason + "\r\n";
        for (const auto &h : a.Headers)
            head += h.first + ": " + h.second + "\r\n";
        head += "Content-Length: " + QByteArray::number(size) + "\r\n\r\n";
        if (!c.Write(head))
            return;
        // HEAD gets the length of the full body but no bytes of it.
        if (r.Method == "HEAD")
            continue;
        // The header still announces the full size: with 1000 bytes and StallAfter 300, the client
        // is left waiting for 700.
        const qint64 limit = a.StallAfter >= 0 ? qMin(a.StallAfter, size) : size;
        if (a.GeneratedSize >= 0) {
            // 26 * 2560 bytes: every chunk starts the pattern afresh.
            static const QByteArray chunk = [] {
                QByteArray b(26 * 2560, Qt::Uninitialized);
                for (qsizetype i = 0; i < b.size(); ++i)
                    b[i] = GeneratedByte(i);
                return b;
            }();
            for (qint64 sent = 0; sent < limit;) {
                const qint64 n = qMin<qint64>(chunk.size(), limit - sent);
                if (!c.Write(n == chunk.size() ? chunk : chunk.left(n)))
                    return;
                sent += n;
            }
        } else if (!c.Write(a.Body.left(limit))) {
            return;
        }
        if (a.StallAfter >= 0) {
            while (!c.Stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return;
        }
    }
}
