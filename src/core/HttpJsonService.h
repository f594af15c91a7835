#pragma once
// The HTTP JSON service of a workstation: other instances save receipts, pick lots, ask the
// state of a marking code and read or change invoices through it. The data module owns one
// service (THttpLink::CheckHTTPServer applies the local settings [httpserver] Active, Port, Address,
// CertFile, KeyFile, AllowPlainPasswords); it listens on Address ("127.0.0.1" unless set: only
// this computer; "0.0.0.0" every address), over TLS when a certificate and its key are set.
//
// Basic authorization sends the password readable to anyone on the way. Over plain HTTP a call
// from another computer (an address other than the loopback ones) is therefore refused with
// 403 and "Пароль по незащищенному HTTP с другого компьютера не принимается…" before its
// password is looked at, unless AllowPlainPasswords ([httpserver] AllowPlainPasswords, off by
// default) allows it; over TLS, and from this computer, calls are checked as below.
//
// Every request must carry a program user's name and password as HTTP basic authorization;
// they are checked as the login checks them (the user exists and is not switched off, the
// user's group is not switched off, the stored password matches) before any path runs, "/TEST"
// included. A refused call answers 401 with "Неверное имя пользователя или пароль" and leaves
// one line in the log "httpserver" (user name and address, never the password).
//
// The paths come from a registry (RegisterHttpJsonPath): the core registers "/TEST",
// "/GETMARKSTATUS" and the invoice paths, the goods and the cash desk register theirs. Paths are
// compared upper-cased. Every path names the rights keys of the window that does the same work
// (THttpPathRights); after the login they are decided for the caller's group by PolicyAllowed,
// from the group's rules as committed at the call (ReadGroupPolicies), so a group without rules
// has nothing here as it has nothing in the windows. A refusal answers 403 with the path's
// Russian text before the body is looked at. "/TEST" answers a user who may use any path. The frame of a path that reads a body: an empty body answers 400 with
// "Тело запроса пусто"; a failure before the JSON check answers 400 with the bare message; a
// body that is no JSON object, and any failure of the path's work, answer 200 with
// {"RESULT":"ERROR","RESULT_TEXT":<message>} (the message escaped, so the answer stays JSON).
// An unknown path answers 404 without content. JSON answers are sent as
// "application/json; charset=UTF-8". A request that would carry a body (POST, PUT, PATCH,
// DELETE) without Content-Length answers 411 with a text, a body over 64 MB answers 413 with a
// text (whatever its Content-Type: a form-encoded body has no lower limit), a multipart body
// answers 415; the library's other refusals answer a text too.
//
// Requests run in the server's threads, several at a time. Each opens an attachment of its own
// with the current login (SetLoginParams), whose context variable ID_DB_USERS names the user
// who logged in on that call; the data module's connections are never touched.
#include "DateTime.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fb {
class Database;
}
struct TGroupPolicies;

// The rights a path asks: it answers when every key of one of the alternatives is allowed to the
// caller's group; otherwise 403 with Refusal. AnyPath: allowed when any registered path is.
struct THttpPathRights
{
    std::vector<QStringList> AnyOf;
    QString Refusal;
    bool AnyPath = false;
};

// One request as a path sees it.
class THttpJsonRequest
{
public:
    THttpJsonRequest();
    ~THttpJsonRequest();
    THttpJsonRequest(const THttpJsonRequest &) = delete;
    THttpJsonRequest &operator=(const THttpJsonRequest &) = delete;

    QString Path;        // upper-cased
    QString Body;        // the posted content as UTF-8 text
    QJsonObject Object;  // the parsed body (empty when it was no object)
    bool IsObject = false;
    QString PeerAddress;
    // The program user who logged in on this call.
    qint64 UserID = 0;
    qint64 UserGroup = 0;
    QString UserName;

    // The body's keys: a missing key reads as empty text; every value is taken as text.
    QString Text(const QString &Key) const;
    // A 32-bit integer; 0 for an empty text or no number.
    int Int(const QString &Key) const;
    // A 64-bit integer; 0 likewise.
    qint64 Int64(const QString &Key) const;
    double Real(const QString &Key) const;
    DateTime Date(const QString &Key) const;
    bool Bool(const QString &Key) const;
    // An integer that must fit -32768..32767 (ERangeError "Значение <text> поля <Key> вне
    // допустимого диапазона (от -32768 до 32767)" otherwise).
    qint16 SmallInt(const QString &Key) const;

    // The request's own attachment, connected with the current login; its context variable
    // ID_DB_USERS is the logged-in user. Freed with the request.
    fb::Database *Database();

    // Whether the logged-in user's group holds the key (PolicyAllowed over the group's rules as
    // read at the login of this call).
    bool Allowed(const QString &Key) const;
    bool Allowed(const THttpPathRights &Rights) const;
    // Set by the login.
    void SetPolicies(std::unique_ptr<TGroupPolicies> Policies);

private:
    std::unique_ptr<fb::Database> FDatabase;
    std::unique_ptr<TGroupPolicies> FPolicies;
};

// The pairs of a JSON answer in the order they are added; every value a JSON string.
class THttpJsonAnswer
{
public:
    // Starts with "RESULT" = "SUCCESS".
    THttpJsonAnswer();
    // Escaped with JSONEscapeString unless Escape is false (values the program writes itself).
    THttpJsonAnswer &Add(const QString &Key, const QString &Value, bool Escape = true);
    // A value written as it is (an array the path composed).
    THttpJsonAnswer &AddRaw(const QString &Key, const QString &RawValue);
    // The pairs so far without the closing brace.
    QString Open() const { return FText; }
    QString Text() const;
    // {"RESULT":"ERROR","RESULT_TEXT":<Message escaped>}
    static QString Error(const QString &Message);

private:
    QString FText;
};

// A path's work: the answer's text, or an exception whose message becomes the error answer.
using THttpJsonHandler = std::function<QString(THttpJsonRequest &Request)>;
// A path whose answer it writes itself as UTF-8 (an answer of megabytes is built once, in the
// encoding it is sent in). Failures are answered as for the other paths.
using THttpJsonBytesHandler = std::function<std::string(THttpJsonRequest &Request)>;

// Adds or replaces a path ("/NAME", compared upper-cased) with the rights it asks. ReadsBody
// false: the path is answered without reading the body (only "/TEST").
void RegisterHttpJsonPath(const QString &Path, const THttpPathRights &Rights, THttpJsonHandler Handler, bool ReadsBody = true);
void RegisterHttpJsonBytesPath(const QString &Path, const THttpPathRights &Rights, THttpJsonBytesHandler Handler);
// The windows' refusal of a denied operation ("Запрещена операция для данной группы пользователей").
QString HttpRightsRefusal();

// The server of the service: started on a port (0: any free port) on every local address,
// plain or TLS, and stopped; the requests are answered by the registered paths.
class THttpJsonService
{
public:
    THttpJsonService();
    ~THttpJsonService();
    THttpJsonService(const THttpJsonService &) = delete;
    THttpJsonService &operator=(const THttpJsonService &) = delete;

    // The address to listen on (empty: "127.0.0.1") and whether plain HTTP takes passwords from
    // other computers; both read by Start.
    QString Address = QStringLiteral("127.0.0.1");
    bool AllowPlainPasswords = false;
    // Stops a running server first. Raises when the address or port cannot be bound or the
    // certificate or key cannot be loaded (both are needed for TLS; neither gives plain HTTP).
    void Start(int Port, const QString &CertFile = QString(), const QString &KeyFile = QString());
    void Stop();
    bool Active() const { return FActive; }
    // The port asked for (0: any), and the port actually listened on.
    int DefaultPort() const { return FDefaultPort; }
    void SetDefaultPort(int Port) { FDefaultPort = Port; }
    int BoundPort() const { return FBoundPort; }
    bool Tls() const { return FTls; }
    // Where an exception that left the frame goes (the data module shows it as an alert).
    std::function<void(const QString &Message)> OnException;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    std::atomic<bool> FActive{false};
    int FDefaultPort = 0;
    int FBoundPort = 0;
    bool FTls = false;
};

// The invoice paths (HttpInvoicePaths.cpp), registered with the core's paths.
void RegisterHttpInvoicePaths();
