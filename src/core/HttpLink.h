#pragma once
// The data module's HTTP link: the HTTP JSON service of this workstation (HttpJsonService.h) as
// the local settings set it, and the client of another instance's service. One per data module
// (the module's Http()); the client may be called from worker threads. It reads the local
// settings and the current program user only.
#include <QString>

#include <memory>

class QIODevice;
class THttpJsonService;

class THttpLink
{
public:
    THttpLink();
    // No request may run once the module starts going: the server stops first.
    ~THttpLink();

    // Applies the local settings [httpserver] to the server; errors become an alert.
    void CheckHTTPServer();
    THttpJsonService *HttpServer() const;
    // An error that left a request: logged in "httpserver" and shown by the main thread.
    void IdHTTPServerException(const QString &Message);
    // A request to another instance's service (or any URL) with the current program user's
    // name and password; the answer body into ResultStream (positioned at 0) or as UTF-8 text.
    // Timeout in seconds, 0: the setting. Raises EHTTPNoConnect, EHTTPCommon or the transport's
    // error, each prefixed "Ошибка в HttpClientQueryData: "; returns without an answer when the
    // application or the calling worker thread is being stopped.
    void HttpClientQueryData(const QString &METHOD, const QString &PROCNAME, const QString &PostData,
                             QIODevice *ResultStream, int Timeout);
    QString HttpClientQueryData(const QString &METHOD, const QString &PROCNAME, const QString &PostData, int Timeout);
    void HttpClientQueryData(const QString &METHOD, const QString &PROCNAME, QIODevice *PostStream,
                             QIODevice *ResultStream, int Timeout);
    // The address of a call: PROCNAME itself when it is a full http(s) URL, else host, port and
    // PROCNAME.
    static QString HttpClientURL(const QString &PROCNAME, const QString &Host, const QString &Port);

private:
    std::unique_ptr<THttpJsonService> FHttpServer;
    QString FHttpCert, FHttpKey;
};
