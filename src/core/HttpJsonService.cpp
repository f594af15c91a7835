// The library of the server is built with TLS, compression and brotli; its header must see the
// same switches (this is the only file of the library that includes it).
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>

#include "HttpJsonService.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "FBLoginModel.h"
#include "FbErrorTexts.h"
#include "FbOneCall.h"
#include "GroupPolicies.h"
#include "LogFileUnit.h"
#include "LoginThrottle.h"
#include "LoginParams.h"
#include "MarkStatus.h"
#include "MoneyText.h"
#include "StringCipher.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <map>
#include <mutex>
#include <atomic>
#include <chrono>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr qint64 kServiceLogLimit = 10000000;
const QString kBadLogin = QStringLiteral("Неверное имя пользователя или пароль");
const QString kPlainRefused = QStringLiteral(
    "Пароль по незащищенному HTTP с другого компьютера не принимается: включите на HTTP-сервере HTTPS "
    "(сертификат и ключ) или разрешите пароли по HTTP в его настройках");
const QString kLoopback = QStringLiteral("127.0.0.1");
// The largest request body taken (an invoice of tens of thousands of rows stays far below).
constexpr size_t kBodyLimitMB = 64;
constexpr size_t kBodyLimit = kBodyLimitMB * 1024 * 1024;

// An address of this computer only (IPv4 127.x.x.x, IPv6 ::1 and its IPv4-mapped form).
bool isLoopback(const std::string &address)
{
    const QString a = QString::fromStdString(address);
    return a.startsWith(QStringLiteral("127.")) || a == QStringLiteral("::1") || a.startsWith(QStringLiteral("::ffff:127."));
}
const QString kTooManyLogins =
    QStringLiteral("Слишком много неудачных попыток входа с этого адреса. Повторите попытку через минуту");
const char *const kJsonType = "application/json; charset=UTF-8";
const char *const kTextType = "text/plain; charset=UTF-8";

// The answer's text of a failure: an engine error as the user reads it, never in its English.
QString messageOfError(const std::exception &e) { return fb::UserErrorText(e); }

void serviceLog(const QString &text)
{
    try {
        TLogFile log(QStringLiteral("httpserver"), false, kServiceLogLimit);
        log.AddStr(text);
    } catch (...) {
    }
}

// ---- the registry of paths

struct TPathEntry
{
    THttpJsonHandler Handler;
    bool ReadsBody = true;
    THttpJsonBytesHandler Bytes;
    THttpPathRights Rights;
};

const QString kRightsRefusal = QStringLiteral("Запрещена операция для данной группы пользователей");
const QString kMultipart = QStringLiteral("Тело запроса в виде multipart/form-data не принимается");

std::recursive_mutex &pathsLock()
{
    static std::recursive_mutex m;
    return m;
}

std::map<QString, TPathEntry> &pathMap()
{
    static std::map<QString, TPathEntry> m;
    return m;
}

QString serviceAnswer(const THttpJsonAnswer &a) { return a.Text(); }

// "/GETMARKSTATUS": the state of a marking code in an incoming row of this database.
QString getMarkStatus(THttpJsonRequest &r)
{
    const qint64 idRow = r.Int64(QStringLiteral("ID_ROW"));
    if (idRow == 0)
        throw Exception(QStringLiteral("Не указан ID_ROW в запросе JSON"));
    if (r.Text(QStringLiteral("MARKTYPE")).isEmpty())
        throw Exception(QStringLiteral("Не указан MARKTYPE в запросе JSON"));
    const int markType = r.Int(QStringLiteral("MARKTYPE"));
    const QString code = DecodeString(r.Text(QStringLiteral("MARK_BARCODE")));
    if (code.isEmpty())
        throw Exception(QStringLiteral("Не указан MARK_BARCODE в запросе JSON"));
    TMarkStatus s = MarkStatusOnAttachment(r.Database(), idRow, code, TMarkType(markType));
    THttpJsonAnswer a;
    a.Add(QStringLiteral("STATUS"), QString::number(int(s.Status)), false);
    a.Add(QStringLiteral("QUANTITY_OUT"), RationalToString(s.QUANTITY_OUT, true), false);
    a.Add(QStringLiteral("ID_MARK"), QString::number(s.ID_MARK), false);
    a.Add(QStringLiteral("IO_STATUS"), QString::number(s.IO_STATUS), false);
    return serviceAnswer(a);
}

void addPath(const QString &path, const THttpPathRights &rights, THttpJsonHandler handler, bool readsBody)
{
    std::lock_guard<std::recursive_mutex> g(pathsLock());
    pathMap()[path.toUpper()] = TPathEntry{std::move(handler), readsBody, {}, rights};
}

void addBytesPath(const QString &path, const THttpPathRights &rights, THttpJsonBytesHandler handler)
{
    std::lock_guard<std::recursive_mutex> g(pathsLock());
    pathMap()[path.toUpper()] = TPathEntry{{}, true, std::move(handler), rights};
}

// The core's own paths, registered before the first path is looked up or added.
void ensureCorePaths()
{
    std::lock_guard<std::recursive_mutex> g(pathsLock());
    static bool done = false;
    if (done)
        return;
    done = true;
    // The connection check of a peer: it tells only that the login holds, to a user who may
    // use some path of the service.
    THttpPathRights anyPath;
    anyPath.AnyPath = true;
    anyPath.Refusal = kRightsRefusal;
    addPath(QStringLiteral("/TEST"), anyPath,
            [](THttpJsonRequest &) {
                THttpJsonAnswer a;
                a.Add(QStringLiteral("RESULT_TEXT"), QStringLiteral("Тест пройден"), false);
                return a.Text();
            },
            false);
    // The state of a code is asked by the windows that sell or receive marked goods: the cash
    // desk and the two invoices.
    addPath(QStringLiteral("/GETMARKSTATUS"),
            THttpPathRights{{{QStringLiteral("OPER:CASH_INVOICES")}, {QStringLiteral("OPER:OUT_INVOICES")}, {QStringLiteral("OPER:IN_INVOICES")}},
                            kRightsRefusal},
            &getMarkStatus, true);
    RegisterHttpInvoicePaths();
}

bool findPath(const QString &path, TPathEntry &entry)
{
    std::lock_guard<std::recursive_mutex> g(pathsLock());
    ensureCorePaths();
    const auto it = pathMap().find(path);
    if (it == pathMap().end())
        return false;
    entry = it->second;
    return true;
}

// Whether the caller may use the path: its keys, or for "/TEST" those of any path.
bool pathAllowed(const THttpJsonRequest &r, const THttpPathRights &rights)
{
    if (!rights.AnyPath)
        return r.Allowed(rights);
    std::vector<THttpPathRights> all;
    {
        std::lock_guard<std::recursive_mutex> g(pathsLock());
        for (const auto &[path, entry] : pathMap())
            if (!entry.Rights.AnyPath)
                all.push_back(entry.Rights);
    }
    return std::any_of(all.begin(), all.end(), [&r](const THttpPathRights &p) { return r.Allowed(p); });
}

// ---- the login of one call

// The name and password of the basic authorization; false when there is none.
bool basicCredentials(const httplib::Request &rq, QString &name, QString &password)
{
    const QByteArray header = QByteArray::fromStdString(rq.get_header_value("Authorization")).trimmed();
    if (!header.left(6).toLower().startsWith("basic "))
        return false;
    const QString pair = QString::fromUtf8(QByteArray::fromBase64(header.mid(6).trimmed()));
    const int colon = pair.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    name = pair.left(colon);
    password = pair.mid(colon + 1);
    return true;
}

// Checks the call's user as the login does; fills the request's user on success.
bool checkLogin(const httplib::Request &rq, THttpJsonRequest &r)
{
    QString name, password;
    bool ok = false, knownUser = false;
    if (basicCredentials(rq, name, password) && CipherKeepsText(password)) {
        fb::Database *db = r.Database();
        fb::VarArr row;
        // The user and the rules of the group in one read, as committed at this call.
        fb::RunOnDatabase(db, false, [&](fb::Transaction *tr) {
            row = fb::QueryValues(tr,
                                  QStringLiteral("select a.id, a.pass, a.id_db_users_groups, g.isdisabled, a.name "
                                                 "from db_users a left join db_users_groups g on g.id = a.id_db_users_groups "
                                                 "where a.isdisabled = 0 and upper(a.name) = upper(:name) order by a.id"),
                                  {Variant(name)});
            knownUser = !row.empty();
            if (!row.empty()) {
                const bool groupOff = !row[3].isNullOrEmpty() && row[3].toInt() != 0;
                const QString stored = row[1].isNullOrEmpty() ? QString() : row[1].toString();
                if (!groupOff && DecipherUserPassword(stored) == password) {
                    ok = true;
                    r.UserID = row[0].toInt64();
                    r.UserGroup = row[2].isNullOrEmpty() ? 0 : row[2].toInt64();
                    r.UserName = row[4].toString();
                    r.SetPolicies(std::make_unique<TGroupPolicies>(ReadGroupPolicies(tr, r.UserGroup)));
                }
            }
        });
        if (ok)
            uib::SetContextVariable(db, uib::csSession, QStringLiteral("ID_DB_USERS"), QString::number(r.UserID));
    }
    // A name no user has may be a password typed in the wrong field: it is never written.
    if (!ok)
        serviceLog(QStringLiteral("Отказ во входе: пользователь ")
                   + (knownUser ? QLatin1Char('"') + name + QLatin1Char('"') : QStringLiteral("<неизвестный>"))
                   + QStringLiteral(", адрес ") + r.PeerAddress);
    return ok;
}

// ---- the frame of every request

void serveRequest(const httplib::Request &rq, const std::string &body, httplib::Response &rs,
                  const std::function<void(const QString &)> &onException, bool refusePlainRemote)
{
    std::unique_ptr<TLogFile> log;
    if (FlagFileExists(QStringLiteral("DEBUG")))
        log = std::make_unique<TLogFile>(QStringLiteral("httpserver_command"), false, kServiceLogLimit);
    auto write = [&log](const QString &text) {
        if (log)
            log->AddStr(text);
    };
    THttpJsonRequest r;
    r.Path = QString::fromStdString(rq.path).toUpper();
    r.PeerAddress = QString::fromStdString(rq.remote_addr);
    write(QStringLiteral("procname: ") + r.Path);
    int status = 200;
    QString content;
    std::string bytes; // the answer of a path that writes UTF-8 itself
    const char *type = kJsonType;
    try {
        TPathEntry entry;
        // An address with too many failed logins waits, whatever it sends.
        if (HttpLoginThrottle().Blocked(r.PeerAddress, LoginThrottleNow())) {
            status = 429;
            content = kTooManyLogins;
            type = kTextType;
            rs.set_header("Retry-After", "60");
        } else if (refusePlainRemote && !isLoopback(rq.remote_addr)) {
            status = 403;
            content = kPlainRefused;
            type = kTextType;
            serviceLog(QStringLiteral("Отказ: пароль по HTTP без TLS, адрес ") + r.PeerAddress);
        } else if (!checkLogin(rq, r)) {
            HttpLoginThrottle().Failed(r.PeerAddress, LoginThrottleNow());
            status = 401;
            content = kBadLogin;
            type = kTextType;
            rs.set_header("WWW-Authenticate", "Basic realm=\"Peloria\"");
        } else if (!findPath(r.Path, entry)) {
            status = 404;
        } else if (!pathAllowed(r, entry.Rights)) {
            status = 403;
            content = entry.Rights.Refusal.isEmpty() ? kRightsRefusal : entry.Rights.Refusal;
            type = kTextType;
            serviceLog(QStringLiteral("Отказ: нет прав на ") + r.Path + QStringLiteral(", пользователь \"") + r.UserName
                       + QStringLiteral("\", адрес ") + r.PeerAddress);
        } else if (!entry.ReadsBody) {
            content = entry.Handler(r);
        } else {
            bool outerFailed = false;
            try {
                r.Body = QString::fromUtf8(body.data(), qsizetype(body.size()));
                if (r.Body.isEmpty())
                    throw Exception(QStringLiteral("Тело запроса пусто"));
                if (log)
                    write(QStringLiteral("request: ") + r.Body);
                const QJsonDocument doc = QJsonDocument::fromJson(r.Body.toUtf8());
                r.IsObject = doc.isObject();
                if (r.IsObject)
                    r.Object = doc.object();
            } catch (const std::exception &e) {
                outerFailed = true;
                status = 400;
                content = messageOfError(e);
                type = kTextType;
            }
            if (!outerFailed) {
                try {
                    if (!r.IsObject)
                        throw Exception(QStringLiteral("Неверный текст JSON"));
                    if (entry.Bytes)
                        bytes = entry.Bytes(r);
                    else
                        content = entry.Handler(r);
                } catch (const std::exception &e) {
                    content = THttpJsonAnswer::Error(messageOfError(e));
                }
            }
        }
    } catch (const std::exception &e) {
        const QString message = messageOfError(e);
        write(QStringLiteral("Ошибка: ") + message);
        if (onException)
            onException(message);
        status = 500;
        content.clear();
        bytes.clear();
    }
    rs.status = status;
    rs.set_header("Server", "Peloria");
    if (log)
        write(QStringLiteral("response: ") + QString::number(status) + QStringLiteral(", text: ")
              + (bytes.empty() ? content : QString::fromStdString(bytes)));
    if (!bytes.empty()) {
        rs.body = std::move(bytes);
        rs.set_header("Content-Type", type);
    } else if (!content.isEmpty()) {
        rs.set_content(content.toStdString(), type);
    }
}

} // namespace

// ---- the request

THttpJsonRequest::THttpJsonRequest() = default;
THttpJsonRequest::~THttpJsonRequest() = default;

QString THttpJsonRequest::Text(const QString &Key) const
{
    return IsObject ? GetJSONPairValue(Object, Key) : QString();
}

int THttpJsonRequest::Int(const QString &Key) const
{
    bool ok = false;
    const int v = Text(Key).trimmed().toInt(&ok);
    return ok ? v : 0;
}

qint64 THttpJsonRequest::Int64(const QString &Key) const
{
    bool ok = false;
    const qint64 v = Text(Key).trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

double THttpJsonRequest::Real(const QString &Key) const { return StrToFloatProtected(Text(Key)); }
DateTime THttpJsonRequest::Date(const QString &Key) const { return StrToDateProtected(Text(Key)); }
bool THttpJsonRequest::Bool(const QString &Key) const { return StrToBoolProtected(Text(Key)); }

qint16 THttpJsonRequest::SmallInt(const QString &Key) const
{
    const int v = Int(Key);
    if (v < -32768 || v > 32767)
        throw ERangeError(QStringLiteral("Значение %1 поля %2 вне допустимого диапазона (от -32768 до 32767)").arg(Text(Key), Key));
    return qint16(v);
}

void THttpJsonRequest::SetPolicies(std::unique_ptr<TGroupPolicies> Policies) { FPolicies = std::move(Policies); }

bool THttpJsonRequest::Allowed(const QString &Key) const
{
    if (UserGroup == 0)
        return true;
    return FPolicies && PolicyAllowed(Key, *FPolicies);
}

bool THttpJsonRequest::Allowed(const THttpPathRights &Rights) const
{
    for (const QStringList &keys : Rights.AnyOf)
        if (std::all_of(keys.begin(), keys.end(), [this](const QString &k) { return Allowed(k); }))
            return true;
    return false;
}

fb::Database *THttpJsonRequest::Database()
{
    if (!FDatabase) {
        auto db = std::make_unique<fb::Database>();
        SetLoginParams(db.get());
        db->Attach();
        SetContextParams(db.get());
        if (UserID != 0)
            uib::SetContextVariable(db.get(), uib::csSession, QStringLiteral("ID_DB_USERS"), QString::number(UserID));
        FDatabase = std::move(db);
    }
    return FDatabase.get();
}

// ---- the answer

THttpJsonAnswer::THttpJsonAnswer() : FText(QStringLiteral("{\"RESULT\":\"SUCCESS\"")) {}

// Appended in place: an answer may carry a packet of megabytes, and every intermediate text of
// that size costs a fresh buffer paid for page by page.
THttpJsonAnswer &THttpJsonAnswer::Add(const QString &Key, const QString &Value, bool Escape)
{
    FText += QLatin1String(",\"");
    FText += Key;
    FText += QLatin1String("\":\"");
    FText += Escape ? JSONEscapeString(Value) : Value;
    FText += QLatin1Char('"');
    return *this;
}

THttpJsonAnswer &THttpJsonAnswer::AddRaw(const QString &Key, const QString &RawValue)
{
    FText += QLatin1String(",\"");
    FText += Key;
    FText += QLatin1String("\":");
    FText += RawValue;
    return *this;
}

QString THttpJsonAnswer::Text() const
{
    QString all;
    all.reserve(FText.size() + 1);
    all += FText;
    all += QLatin1Char('}');
    return all;
}

QString THttpJsonAnswer::Error(const QString &Message)
{
    return QStringLiteral("{\"RESULT\":\"ERROR\",\"RESULT_TEXT\":\"") + JSONEscapeString(Message) + QStringLiteral("\"}");
}

void RegisterHttpJsonPath(const QString &Path, const THttpPathRights &Rights, THttpJsonHandler Handler, bool ReadsBody)
{
    ensureCorePaths();
    addPath(Path, Rights, std::move(Handler), ReadsBody);
}

void RegisterHttpJsonBytesPath(const QString &Path, const THttpPathRights &Rights, THttpJsonBytesHandler Handler)
{
    ensureCorePaths();
    addBytesPath(Path, Rights, std::move(Handler));
}

QString HttpRightsRefusal() { return kRightsRefusal; }

// ---- the server

struct THttpJsonService::Impl
{
    std::unique_ptr<httplib::Server> Server;
    std::thread Thread;
    // The listening thread has left its loop (or never entered it).
    std::atomic<bool> Finished{false};
};

THttpJsonService::THttpJsonService() : d(std::make_unique<Impl>()) {}

THttpJsonService::~THttpJsonService() { Stop(); }

void THttpJsonService::Start(int Port, const QString &CertFile, const QString &KeyFile)
{
    Stop();
    // A remote desk that hangs up while an answer is being written over TLS would otherwise end
    // the whole program with SIGPIPE; the write fails with EPIPE and the request ends instead.
    std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
    // An answer of a few thousand lots takes a hundred megabytes for a moment, and without a
    // pad the memory is given back to the system after each request, so the next one faults
    // every page in anew (32,000 faults a call, more than the query itself costs). Kept as the
    // pad, the freed memory serves the next request, on whichever thread of the server's pool
    // (the program's threads share one arena: ShareOneMemoryArena).
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
    FDefaultPort = Port;
    std::unique_ptr<httplib::Server> server;
    const bool tls = !CertFile.isEmpty() || !KeyFile.isEmpty();
    if (tls) {
        if (CertFile.isEmpty() || KeyFile.isEmpty())
            throw Exception(QStringLiteral("Для HTTPS нужны и сертификат (CertFile), и его ключ (KeyFile)"));
        const QByteArray cert = CertFile.toLocal8Bit(), key = KeyFile.toLocal8Bit();
        auto ssl = std::make_unique<httplib::SSLServer>(cert.constData(), key.constData());
        if (!ssl->is_valid())
            throw Exception(QStringLiteral("Не удалось загрузить сертификат или ключ HTTP-сервера: ") + CertFile);
        server = std::move(ssl);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    // Answers go out at once: the headers and the body would otherwise wait for the client's
    // delayed acknowledgement of the first segment.
    server->set_tcp_nodelay(true);
    const bool refusePlainRemote = !tls && !AllowPlainPasswords;
    auto handler = [this, refusePlainRemote](const httplib::Request &rq, httplib::Response &rs) {
        serveRequest(rq, rq.body, rs, OnException, refusePlainRemote);
    };
    // A body is read by the path's frame itself: the library would refuse a form-encoded body
    // over 8 KB (curl's default type) by a limit of its own; read here, every body has the one
    // limit below, whatever its Content-Type.
    auto bodyHandler = [this, refusePlainRemote](const httplib::Request &rq, httplib::Response &rs, const httplib::ContentReader &reader) {
        std::string body;
        bool read = false;
        if (rq.is_multipart_form_data()) {
            reader([](const httplib::MultipartFormData &) { return true; }, [](const char *, size_t) { return true; });
            rs.status = 415;
            rs.set_content(kMultipart.toStdString(), kTextType);
            return;
        }
        read = reader([&body](const char *data, size_t n) {
            body.append(data, n);
            return true;
        });
        if (!read) {
            // The library set the status (413 for a body over the limit); the error handler
            // writes its text.
            if (rs.status < 400)
                rs.status = 400;
            return;
        }
        serveRequest(rq, body, rs, OnException, refusePlainRemote);
    };
    // A body is taken only with its length given and within the limit: a body without a length
    // would be read until the peer closes, whatever its size.
    server->set_payload_max_length(kBodyLimit);
    server->set_pre_routing_handler([](const httplib::Request &rq, httplib::Response &rs) {
        const bool carriesBody = rq.method == "POST" || rq.method == "PUT" || rq.method == "PATCH" || rq.method == "DELETE";
        if (!carriesBody || rq.has_header("Content-Length"))
            return httplib::Server::HandlerResponse::Unhandled;
        rs.status = 411;
        rs.set_content(QStringLiteral("Запрос без длины тела (Content-Length) не принимается").toStdString(), kTextType);
        return httplib::Server::HandlerResponse::Handled;
    });
    // The library's own refusals (a body over the limit, a broken request) answer a text too;
    // an unknown path keeps its empty 404.
    server->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &rs) {
        if (!rs.body.empty() || rs.status == 404)
            return httplib::Server::HandlerResponse::Unhandled;
        const QString text = rs.status == 413 ? QStringLiteral("Тело запроса больше %1 МБ: запрос не принят").arg(kBodyLimitMB)
                                              : QStringLiteral("Неверный запрос HTTP (код %1)").arg(rs.status);
        rs.set_content(text.toStdString(), kTextType);
        return httplib::Server::HandlerResponse::Handled;
    }));
    server->Get(".*", handler);
    server->Post(".*", bodyHandler);
    server->Put(".*", bodyHandler);
    server->Delete(".*", bodyHandler);
    server->Patch(".*", bodyHandler);
    // This computer only unless an address is set ("0.0.0.0": every address, as remote cash
    // desks need).
    const std::string host = (Address.trimmed().isEmpty() ? kLoopback : Address.trimmed()).toStdString();
    const int bound = Port == 0 ? server->bind_to_any_port(host) : (server->bind_to_port(host, Port) ? Port : -1);
    if (bound <= 0)
        throw Exception(QStringLiteral("Не удалось открыть порт ") + QString::number(Port) + QStringLiteral(" HTTP-сервера на адресе ")
                        + QString::fromStdString(host));
    FBoundPort = bound;
    FTls = tls;
    httplib::Server *raw = server.get();
    d->Server = std::move(server);
    d->Finished = false;
    d->Thread = std::thread([raw, this] {
        raw->listen_after_bind();
        d->Finished = true;
    });
    FActive = true;
}

void THttpJsonService::Stop()
{
    if (d->Server) {
        // The library's stop does nothing before the listening thread has entered its loop, and
        // the loop would then wait for connections for ever: a restart right after a start (a
        // changed address) hung here. The stop waits for the loop to run first.
        while (d->Thread.joinable() && !d->Finished && !d->Server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        d->Server->stop();
        if (d->Thread.joinable())
            d->Thread.join();
        d->Server.reset();
    }
    FActive = false;
    FBoundPort = 0;
}
