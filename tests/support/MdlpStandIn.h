#pragma once
// A local stand-in of the drug-marking service: an HTTPS server on 127.0.0.1 and a free port,
// started and stopped by its owner. It records every request and answers a path from a
// script of answers, otherwise as the service does: "auth" hands out a code, "token" checks
// the signature over the code against the test CA and hands out a token, "documents/send"
// and the upload checks the document's signature (and the upload its SHA-256), and documents
// and tickets can be downloaded through links.
#include "TestCertificates.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <mutex>
#include <thread>
#include <vector>

namespace httplib { class Server; struct Request; struct Response; }

// Binds a stand-in's server to a free port of 127.0.0.1, runs it on the thread and waits until
// it listens; the port.
int StartLoopbackServer(httplib::Server &server, std::thread &thread);

struct StandInRequest
{
    QString Method, Path;       // path without the query
    QString Query;              // the query string as sent (still URL-encoded), without "?"
    QMap<QString, QString> Headers; // names in lower case
    QByteArray Body;
    QString Note;               // what the stand-in checked ("verified", or why it refused)
    int RemotePort = -1;        // the client's port: requests of one connection share it
    QString Header(const char *name) const { return Headers.value(QString::fromLatin1(name).toLower()); }
};

// The record of a request as it arrived (no note yet).
StandInRequest RecordRequest(const httplib::Request &req);

struct StandInAnswer
{
    int Status = 200;
    QByteArray Body;
    QByteArray Reason;          // status line text (empty: the standard one)
    QList<QPair<QByteArray, QByteArray>> Headers;
    bool Hold = false;          // answer only after Release()
    bool NoAnswer = false;      // never answer (until the stand-in stops)
};

class MdlpStandIn
{
public:
    // otherCA: a server certificate from a CA the clients do not trust.
    explicit MdlpStandIn(bool otherCA = false);
    // The same service over plain HTTP (a test sandbox, or a peer that must never be reached).
    struct PlainHttp {};
    explicit MdlpStandIn(PlainHttp);
    ~MdlpStandIn();

    int Port() const { return FPort; }
    QString Host() const;        // "127.0.0.1:<port>"
    QString BaseUrl() const;     // "https://127.0.0.1:<port>/api/v1/" ("http://" for plain HTTP)

    // Answers for a path ("/api/v1/documents/send", "/files/1" …) in order, each used once.
    void Script(const QString &path, const StandInAnswer &answer);
    // The same answer every time.
    void Always(const QString &path, const StandInAnswer &answer);
    // Lets held answers go.
    void Release();
    // True once at least n requests arrived (waits up to msec).
    bool WaitForRequests(int n, int msec);

    std::vector<StandInRequest> Requests() const;
    std::vector<StandInRequest> Requests(const QString &path) const;
    void ClearRequests();

    // The service's state.
    QString ClientId = QStringLiteral("cid");
    QString IssuedToken() const;
    // Documents received (decoded, as sent) by their IDs.
    QByteArray Document(const QString &id) const;
    void PutDocument(const QString &id, const QByteArray &xml);
    // The ticket of one document (else Ticket).
    void PutTicket(const QString &id, const QByteArray &xml);
    // The document journals: entries added per account (client id) and direction, newest last;
    // "documents/income" and "documents/outcome" serve them newest first by pages
    // ("start_from", "count") or by the "document_id" / "document_ids" filter, with "total".
    // Documents received through "documents/send" join the account's outgoing journal with
    // their action_id as doc_type, the account's SysIds entry as sys_id and Now as date.
    void AddJournalEntry(const QString &clientId, bool outgoing, const QJsonObject &entry);
    int JournalSize(const QString &clientId, bool outgoing) const;
    std::map<QString, QString> SysIds;      // client id -> the account's sys_id (each also a known client)
    QString Now = QStringLiteral("2024-03-01 10:00:00");
    // What the ticket link gives for a document.
    QByteArray Ticket = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><documents><result>OK</result></documents>";
    // The answer of "token" carries this "life_time" (JSON text; empty: none).
    QByteArray LifeTime = "30";

    // Verifies a DER detached CMS signature over content against the test CA.
    // checkChain false: the signature over the content only, not the signer's certificate.
    static bool VerifyDetached(const QByteArray &der, const QByteArray &content, QString *error = nullptr,
                               bool checkChain = true);

private:
    void handle(const httplib::Request &req, httplib::Response &res);
    void serve(const QString &path, StandInRequest &rec, StandInAnswer &a);
    void start();

    std::unique_ptr<httplib::Server> FServer;
    bool FPlain = false;
    std::thread FThread;
    int FPort = 0;
    mutable std::mutex FLock;
    std::condition_variable FCond;
    bool FReleased = false;
    bool FStopping = false;
    std::vector<StandInRequest> FRequests;
    std::map<QString, std::deque<StandInAnswer>> FScript;
    std::map<QString, StandInAnswer> FAlways;
    QString FCode, FToken;
    std::set<QString> FTokens;
    std::map<QString, QByteArray> FDocs;
    std::map<QString, QByteArray> FTickets;
    std::map<QString, QString> FTokenClients, FCodeClients; // token / code -> client id
    std::map<std::pair<QString, bool>, std::vector<QJsonObject>> FJournals;
    void serveJournal(const QString &client, bool outgoing, const QJsonObject &body, StandInAnswer &a);
    struct Pending { QByteArray Sign; QString Hash; };
    std::map<QString, Pending> FLarge;
    int FCounter = 0;
};

// An HTTPS peer on 127.0.0.1 that answers every request with the same raw bytes (status line
// and all), for answers a regular server cannot give, such as a status line's own reason text.
class RawHttpsPeer
{
public:
    explicit RawHttpsPeer(const QByteArray &response);
    ~RawHttpsPeer();
    QString Host() const; // "127.0.0.1:<port>"
    int Requests() const { return FRequests; }

private:
    QByteArray FResponse;
    int FSocket = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FRequests{0};
    std::thread FThread;
};
