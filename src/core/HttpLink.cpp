// The data module's client of the HTTP JSON service of another instance: one request per call
// on the calling thread, awaited in slices of at most a second so that the end of the program
// or a stop of the calling worker thread ends the wait. The current program user's name and
// password go as basic authorization over https, or over plain http to this computer (a
// loopback address); a host given without a scheme is reached by https, a loopback one by
// http. Plain http to another computer is used only when the setting names "http://" itself,
// and then without the password: a refusal of the peer (401) is answered by a Russian text that
// names the setting. An https address is verified against the system's store or the local
// setting [httpclient] CAFile. The server of this workstation (HttpJsonService.h) is started,
// restarted and stopped as the local settings [httpserver] say.
#include "HttpLink.h"

#include "DMQueries.h"
#include "HttpJsonService.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "FBUserProgram.h"
#include "FbErrorTexts.h"
#include "HttpRequest.h"
#include "HttpStatusTexts.h"
#include "LogFileUnit.h"
#include "zvShowHintUnit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace {

constexpr qint64 kClientLogLimit = 10000000;
constexpr int kDefaultTimeoutSeconds = 60;
constexpr int kWaitSliceMs = 1000;
// libcurl's result of a transfer that ran out of time.
constexpr int kCurlTimedOut = 28;

bool isFullURL(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("http://")) || lower.contains(QLatin1String("https://"));
}

// This computer: the name localhost or a loopback address literal (127.0.0.0/8, ::1), as
// libcurl reads the host from the address it connects to. No other name counts, however it
// begins ("127.0.0.1.example.org" is a computer of example.org).
bool hostIsLoopback(const QString &host)
{
    const QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("[::1]") || h == QLatin1String("::1"))
        return true;
    const QStringList parts = h.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 3 || n < 0 || n > 255 || !p.at(0).isDigit())
            return false;
    }
    return parts[0].toInt() == 127;
}

const QString kPlainRemote = QStringLiteral(
    "Пароль пользователя не передается на другой компьютер по HTTP без шифрования: укажите в настройке "
    "HTTP-клиента \"хост для клиентских запросов\" ([httpclient] host) адрес с https://");

// The password goes only over https, or over plain http to this computer; an address libcurl
// does not read gets none.
bool withoutPassword(const QString &url)
{
    QString scheme, host;
    if (!THttpRequest::UrlSchemeAndHost(url, &scheme, &host))
        return true;
    return !(scheme == QLatin1String("https") || (scheme == QLatin1String("http") && hostIsLoopback(host)));
}

QString basicAuthorization()
{
    TFBUserProgram *up = UserProgram();
    std::lock_guard<std::recursive_mutex> g(up->Mutex());
    const QByteArray pair = (up->UserNameLoc() + QLatin1Char(':') + up->PasswordLoc()).toUtf8();
    return QStringLiteral("Basic ") + QString::fromLatin1(pair.toBase64());
}

} // namespace

THttpLink::THttpLink() = default;

THttpLink::~THttpLink() { FHttpServer.reset(); }

QString THttpLink::HttpClientURL(const QString &PROCNAME, const QString &Host, const QString &Port)
{
    if (isFullURL(PROCNAME))
        return PROCNAME;
    QString url = Host;
    if (!Port.isEmpty())
        url += QLatin1Char(':') + Port;
    if (!isFullURL(url)) {
        QString scheme, host;
        THttpRequest::UrlSchemeAndHost(url, &scheme, &host);
        url = (hostIsLoopback(host) ? QStringLiteral("http://") : QStringLiteral("https://")) + url;
    }
    if (!PROCNAME.contains(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url + PROCNAME;
}

namespace {

// One call: true with the answer's bytes, false when the end of the program or of the calling
// thread cut the wait short (nothing is answered then).
bool queryAnswer(const QString &METHOD, const QString &PROCNAME, const QString &PostData, int Timeout, QByteArray &Answer)
{
    std::unique_ptr<TLogFile> log;
    if (FlagFileExists(QStringLiteral("DEBUG")))
        log = std::make_unique<TLogFile>(QStringLiteral("httpclientquerydata"), false, kClientLogLimit);
    auto write = [&log](const QString &text) {
        if (log)
            log->AddStr(text);
    };
    write(QStringLiteral("Старт: METHOD: ") + METHOD + QStringLiteral(", PROCNAME: ") + PROCNAME);
    TAppIniFile *app = GetAppIniFile();
    int seconds = Timeout > 0 ? Timeout : app->HTTPClientTimeout();
    if (seconds <= 0)
        seconds = kDefaultTimeoutSeconds;
    const qint64 budgetMs = qint64(seconds) * 1000;
    try {
        const QString url = THttpLink::HttpClientURL(PROCNAME, app->HTTPClientHost().trimmed(), app->HTTPClientPort().trimmed());
        const bool noPassword = withoutPassword(url);
        THttpRequest request(METHOD, url);
        request.SetConnectTimeout(int(budgetMs));
        request.SetTotalTimeout(int(budgetMs));
        // An answer of megabytes (a list of invoices, a packet of lots) in reads of half a
        // megabyte, not in thousands of 16 KB pieces, each a turn of the wait below.
        request.SetReadSize(512 * 1024);
        const QString ca = app->HTTPClientCAFile().trimmed();
        if (!ca.isEmpty())
            request.SetCAFile(ca);
        request.SetHeader(QStringLiteral("Content-type"), QStringLiteral("application/json; charset=UTF-8"));
        request.SetHeader(QStringLiteral("Cache-Control"), QStringLiteral("no-cache"));
        request.SetHeader(QStringLiteral("Accept-Language"), QStringLiteral("ru"));
        if (!noPassword)
            request.SetHeader(QStringLiteral("Authorization"), basicAuthorization());
        request.SetBody(PostData.toUtf8());
        request.Send();

        QElapsedTimer started;
        started.start();
        THttpRequest::WaitResult state = THttpRequest::Pending;
        bool appEnding = false, threadEnding = false;
        for (;;) {
            if (QCoreApplication::closingDown()) {
                appEnding = true;
                break;
            }
            if (QThread *t = QThread::currentThread(); t && t->isInterruptionRequested()) {
                threadEnding = true;
                break;
            }
            const qint64 left = budgetMs - started.elapsed();
            if (left < 0)
                break;
            state = request.Wait(int(qMin<qint64>(kWaitSliceMs, left + 1)));
            if (state != THttpRequest::Pending)
                break;
        }
        if (appEnding || threadEnding) {
            request.Abort();
            write(appEnding ? QStringLiteral("application.terminated") : QStringLiteral("Thread.Terminated"));
            return false;
        }
        if (state == THttpRequest::Pending || (state == THttpRequest::Failed && request.CurlCode() == kCurlTimedOut)) {
            request.Abort();
            throw EHTTPNoConnect(QStringLiteral("Нет подключения к серверу"));
        }
        if (state == THttpRequest::Failed)
            throw Exception(request.ErrorText());
        const int status = request.Status();
        if (status == 401 && noPassword)
            throw EHTTPCommon(kPlainRemote);
        if (status != 200) {
            // A refusal of our own service comes with its Russian text; other peers' reasons.
            const QByteArray body = request.Body();
            QString text = status >= 400 && status < 500 && !body.isEmpty() && body.size() <= 1000 && !body.startsWith('<')
                               ? QString::fromUtf8(body).trimmed()
                               : request.StatusText();
            if (text.isEmpty())
                text = HttpStatusText(status);
            throw EHTTPCommon(QStringLiteral("Ошибка: ") + QString::number(status) + QStringLiteral(": ") + text);
        }
        Answer = request.Body();
        return true;
    } catch (Exception &e) {
        e.setMessage(QStringLiteral("Ошибка в HttpClientQueryData: ") + e.message());
        write(QStringLiteral("exception: ") + QString::fromLatin1(e.className()) + QStringLiteral(": ") + e.message());
        throw;
    }
}

} // namespace

void THttpLink::HttpClientQueryData(const QString &METHOD, const QString &PROCNAME, const QString &PostData,
                              QIODevice *ResultStream, int Timeout)
{
    QByteArray answer;
    if (!queryAnswer(METHOD, PROCNAME, PostData, Timeout, answer) || !ResultStream)
        return;
    ResultStream->write(answer);
    if (!ResultStream->isSequential())
        ResultStream->seek(0);
}

// The answer's bytes decoded once, without passing through a stream.
QString THttpLink::HttpClientQueryData(const QString &METHOD, const QString &PROCNAME, const QString &PostData, int Timeout)
{
    QByteArray answer;
    queryAnswer(METHOD, PROCNAME, PostData, Timeout, answer);
    return QString::fromUtf8(answer);
}

void THttpLink::HttpClientQueryData(const QString &METHOD, const QString &PROCNAME, QIODevice *PostStream,
                              QIODevice *ResultStream, int Timeout)
{
    QString body;
    if (PostStream) {
        if (!PostStream->isSequential())
            PostStream->seek(0);
        body = QString::fromUtf8(PostStream->readAll());
    }
    HttpClientQueryData(METHOD, PROCNAME, body, ResultStream, Timeout);
}

namespace {

constexpr qint64 kServerLogLimit = 10000000;
// The server's address when the settings name none.
const QString kServerLoopback = QStringLiteral("127.0.0.1");

// A failure as the user reads it, never in the engine's English.
QString serverErrorText(const std::exception &e) { return fb::UserErrorText(e); }

void serverLog(const QString &text)
{
    try {
        TLogFile log(QStringLiteral("httpserver"), false, kServerLogLimit);
        log.AddStr(text);
    } catch (...) {
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The server of this workstation, as the local settings set it

void THttpLink::CheckHTTPServer()
{
    try {
        TAppIniFile *app = GetAppIniFile();
        const bool active = app->HTTPServerActive();
        bool number = false;
        int port = app->HTTPServerPort().trimmed().toInt(&number);
        if (!number)
            port = 0;
        const QString cert = app->HTTPServerCertFile().trimmed(), key = app->HTTPServerKeyFile().trimmed();
        const QString address = app->ReadString(QStringLiteral("httpserver"), QStringLiteral("Address"), kServerLoopback).trimmed();
        const bool allowPlain = app->ReadBool(QStringLiteral("httpserver"), QStringLiteral("AllowPlainPasswords"), false);
        if (!FHttpServer) {
            FHttpServer = std::make_unique<THttpJsonService>();
            FHttpServer->OnException = [this](const QString &message) { IdHTTPServerException(message); };
        }
        if (active == FHttpServer->Active() && port == FHttpServer->DefaultPort() && cert == FHttpCert && key == FHttpKey
            && address == FHttpServer->Address && allowPlain == FHttpServer->AllowPlainPasswords)
            return;
        FHttpServer->Address = address;
        FHttpServer->AllowPlainPasswords = allowPlain;
        TLogFile log(QStringLiteral("httpserver"), false, kServerLogLimit);
        log.AddStr(QStringLiteral(" set active to ") + (active ? QStringLiteral("True") : QStringLiteral("False")));
        try {
            FHttpServer->Stop();
            FHttpCert = cert;
            FHttpKey = key;
            if (active)
                FHttpServer->Start(port, cert, key);
            else
                FHttpServer->SetDefaultPort(port);
        } catch (const std::exception &e) {
            log.AddStr(serverErrorText(e));
            throw;
        }
        log.AddStr(QStringLiteral("-done"));
    } catch (const std::exception &e) {
        CreateHintE(serverErrorText(e), QStringLiteral("Ошибка установки параметров HTTP-сервера"));
    }
}

THttpJsonService *THttpLink::HttpServer() const { return FHttpServer.get(); }

void THttpLink::IdHTTPServerException(const QString &Message)
{
    serverLog(QStringLiteral("Ошибка: ") + Message);
    auto show = [Message] { CreateHintE(Message, QStringLiteral("Ошибка сервера HTTP")); };
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    else
        show();
}
