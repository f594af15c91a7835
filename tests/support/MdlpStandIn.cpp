/*
 * Answers a client's requests on a background thread, from prepared answers or by acting out the
 * service's exchange. A request is copied into a StandInRequest, takes its answer from the queued
 * script, the fixed answers or serve, in that order, and is then recorded and announced. The
 * test's thread fills and reads the same maps, so both sides go through FLock, and FCond carries
 * arrivals, releases and the stop. The exchange has an order: a code, a token for the signed code,
 * then calls bearing that token, whose client id picks the journal. A separate peer at the end
 * speaks TLS over a bare socket and needs none of this.
 */
#include "MdlpStandIn.h"

#include <csignal>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>
#include <chrono>
#include <httplib.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <openssl/x509.h>

namespace {

// Only hex digits and hyphens, so the value goes into JSON text and an Authorization header
// without escaping.
QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

StandInAnswer ok(const QByteArray &body)
{
    StandInAnswer a;
    a.Body = body;
    return a;
}

// The reason goes into the JSON body only; the status line keeps its standard text.
StandInAnswer refuse(int status, const QString &why)
{
    StandInAnswer a;
    a.Status = status;
    a.Body = json(QJsonObject{{QStringLiteral("error_description"), why}});
    return a;
}

} // namespace

// Succeeds only if the bytes parse as CMS and CMS_verify returns exactly 1. On failure the caller
// gets OpenSSL's latest error as text; on success *error is left as it was.
bool MdlpStandIn::VerifyDetached(const QByteArray &der, const QByteArray &content, QString *error, bool checkChain)
{
    const TestCertificates &certs = GetTestCertificates();
    // The memory BIO reads the array in place without copying, so the array must outlive it.
    BIO *sig = BIO_new_mem_buf(der.constData(), int(der.size()));
    // Null when the bytes are no DER CMS structure; good then stays false and the parse error is
    // the one reported below.
    CMS_ContentInfo *cms = d2i_CMS_bio(sig, nullptr);
    BIO_free(sig);
    bool good = false;
    if (cms) {
        X509_STORE *store = X509_STORE_new();
        // The test CA is the only root loaded, so with checkChain a signer issued by another CA
        // fails.
        X509_STORE_load_file(store, QFile::encodeName(certs.CAFile).constData());
        BIO *data = BIO_new_mem_buf(content.constData(), int(content.size()));
        // No extra certificates are passed, so the signer's certificate must be inside the
        // signature itself, even when its chain is not checked.
        good = CMS_verify(cms, nullptr, store, data, nullptr,
                          CMS_BINARY | (checkChain ? 0 : CMS_NO_SIGNER_CERT_VERIFY)) == 1;
        BIO_free(data);
        X509_STORE_free(store);
        CMS_ContentInfo_free(cms);
    }
    if (!good && error) {
        char buf[256] = {};
        ERR_error_string_n(ERR_peek_last_error(), buf, sizeof buf);
        *error = QStringLiteral("signature not verified: ") + QString::fromLatin1(buf);
    }
    // OpenSSL's error queue belongs to the thread, and server threads also use it for TLS; an
    // entry left here could make a later TLS call look failed.
    ERR_clear_error();
    return good;
}

MdlpStandIn::MdlpStandIn(bool otherCA)
{
    const TestCertificates &c = GetTestCertificates();
    const QByteArray cert = QFile::encodeName(otherCA ? c.OtherServerCert : c.ServerCert);
    const QByteArray key = QFile::encodeName(otherCA ? c.OtherServerKey : c.ServerKey);
    // The server must exist before start(), which registers the handlers on it.
    FServer = std::make_unique<httplib::SSLServer>(cert.constData(), key.constData());
    start();
}

// FPlain also decides the scheme of the upload and download links that serve hands out.
MdlpStandIn::MdlpStandIn(PlainHttp) : FPlain(true)
{
    FServer = std::make_unique<httplib::Server>();
    start();
}

void MdlpStandIn::start()
{
    // 64 MiB, or 67,108,864 bytes. A longer body is refused by the server itself and never reaches
    // handle, so it is not recorded either.
    FServer->set_payload_max_length(64 * 1024 * 1024);
    // The answer goes out at once: its parts would otherwise wait for the client's delayed
    // acknowledgement of the first.
    FServer->set_tcp_nodelay(true);
    // A client's connection serves many requests, as the service's does.
    FServer->set_keep_alive_max_count(1000);
    // One handler takes every path of the three methods, and the choice by path is made in handle
    // and serve. It captures this, so the object must outlive the server's thread; the destructor
    // joins it.
    auto h = [this](const httplib::Request &req, httplib::Response &res) { handle(req, res); };
    FServer->Get(".*", h);
    FServer->Post(".*", h);
    FServer->Put(".*", h);
    // Last, because requests may arrive as soon as the thread listens and the handlers must be in
    // place by then.
    FPort = StartLoopbackServer(*FServer, FThread);
}

int StartLoopbackServer(httplib::Server &server, std::thread &thread)
{
    // A client that hangs up during a TLS write must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // Bound on the caller's thread, so the port is known before the new thread runs. The thread
    // keeps a reference to the server, which must live until the thread is joined.
    const int port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([&server] { server.listen_after_bind(); });
    // At most 500 naps of 2 ms, about one second; after that the port is returned whether or not
    // the server is running.
    for (int i = 0; i < 500 && !server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return port;
}

// The order matters: handlers waiting in handle are woken first, since the server's thread cannot
// finish while one of them still sleeps and the join would hang.
MdlpStandIn::~MdlpStandIn()
{
    {
        // Set under the lock so that a handler between testing the flag and falling asleep cannot
        // miss the wake-up.
        std::lock_guard<std::mutex> g(FLock);
        FStopping = true;
    }
    FCond.notify_all();
    FServer->stop();
    if (FThread.joinable())
        FThread.join();
}

QString MdlpStandIn::Host() const { return QStringLiteral("127.0.0.1:") + QString::number(FPort); }
QString MdlpStandIn::BaseUrl() const
{
    return (FPlain ? QStringLiteral("http://") : QStringLiteral("https://")) + Host() + QStringLiteral("/api/v1/");
}

// The path is matched without its query. Once the queue is used up, the path falls back to its
// Always answer or to serve: with one scripted 500 and an Always of 200, the first request gets
// 500 and the second 200.
void MdlpStandIn::Script(const QString &path, const StandInAnswer &answer)
{
    std::lock_guard<std::mutex> g(FLock);
    FScript[path].push_back(answer);
}

// A second call for the same path replaces the first answer.
void MdlpStandIn::Always(const QString &path, const StandInAnswer &answer)
{
    std::lock_guard<std::mutex> g(FLock);
    FAlways[path] = answer;
}

// The flag stays set, so answers marked Hold that come later go out at once. Answers marked
// NoAnswer are not affected.
void MdlpStandIn::Release()
{
    {
        std::lock_guard<std::mutex> g(FLock);
        FReleased = true;
    }
    FCond.notify_all();
}

// Counts requests on all paths since the last ClearRequests, including those that came before the
// call. A held request counts too, as handle records it before waiting, so a test can wait for it
// and then call Release.
bool MdlpStandIn::WaitForRequests(int n, int msec)
{
    std::unique_lock<std::mutex> g(FLock);
    return FCond.wait_for(g, std::chrono::milliseconds(msec), [&] { return int(FRequests.size()) >= n; });
}

std::vector<StandInRequest> MdlpStandIn::Requests() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FRequests;
}

// Takes no lock itself: Requests() locks FLock, which is not recursive, and locking it here as
// well would deadlock. The filter then works on the copy.
std::vector<StandInRequest> MdlpStandIn::Requests(const QString &path) const
{
    std::vector<StandInRequest> out;
    for (const StandInRequest &r : Requests())
        if (r.Path == path)
            out.push_back(r);
    return out;
}

// Restarts the count for WaitForRequests; documents, tokens, journals and scripts stay.
void MdlpStandIn::ClearRequests()
{
    std::lock_guard<std::mutex> g(FLock);
    FRequests.clear();
}

// The latest token, empty before the first. Logging out does not clear it, and tokens issued
// earlier stay accepted until they are logged out.
QString MdlpStandIn::IssuedToken() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FToken;
}

QByteArray MdlpStandIn::Document(const QString &id) const
{
    std::lock_guard<std::mutex> g(FLock);
    auto it = FDocs.find(id);
    return it == FDocs.end() ? QByteArray() : it->second;
}

// Makes the document downloadable and known to "documents/send_finished", but adds no journal
// entry.
void MdlpStandIn::PutDocument(const QString &id, const QByteArray &xml)
{
    std::lock_guard<std::mutex> g(FLock);
    FDocs[id] = xml;
}

// Served only when a document with the same ID exists, since both ticket paths look in FDocs
// first.
void MdlpStandIn::PutTicket(const QString &id, const QByteArray &xml)
{
    std::lock_guard<std::mutex> g(FLock);
    FTickets[id] = xml;
}

void MdlpStandIn::AddJournalEntry(const QString &clientId, bool outgoing, const QJsonObject &entry)
{
    std::lock_guard<std::mutex> g(FLock);
    FJournals[{clientId, outgoing}].push_back(entry);
}

int MdlpStandIn::JournalSize(const QString &clientId, bool outgoing) const
{
    std::lock_guard<std::mutex> g(FLock);
    auto it = FJournals.find({clientId, outgoing});
    return it == FJournals.end() ? 0 : int(it->second.size());
}

// One page of a journal, newest first (under the lock).
void MdlpStandIn::serveJournal(const QString &client, bool outgoing, const QJsonObject &body, StandInAnswer &a)
{
    // Both filter forms are gathered into one set, so a request may use either or both.
    const QJsonObject filter = body.value(QStringLiteral("filter")).toObject();
    std::set<QString> ids;
    if (filter.contains(QStringLiteral("document_id")))
        ids.insert(filter.value(QStringLiteral("document_id")).toString());
    for (const QJsonValue &v : filter.value(QStringLiteral("document_ids")).toArray())
        ids.insert(v.toString());
    // Asks whether a filter was given, not whether it holds IDs: an empty "document_ids" list
    // selects nothing, while no filter selects the whole journal.
    const bool byId = filter.contains(QStringLiteral("document_id")) || filter.contains(QStringLiteral("document_ids"));
    const std::vector<QJsonObject> &all = FJournals[{client, outgoing}];
    QJsonArray chosen;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (!byId || ids.count(it->value(QStringLiteral("document_id")).toString()))
            chosen.append(*it);
    // Without "start_from" the page begins at the newest entry, and without "count" it holds up to
    // 100.
    const int from = body.value(QStringLiteral("start_from")).toInt();
    const int count = body.value(QStringLiteral("count")).toInt(100);
    QJsonArray page;
    // With 5 chosen entries, start_from 3 and count 2, this takes indexes 3 and 4, the two oldest,
    // while "total" stays 5. A start beyond the end gives an empty page.
    for (int k = from; k < chosen.size() && k < from + count; ++k)
        page.append(chosen[k]);
    a = ok(json(QJsonObject{{QStringLiteral("total"), chosen.size()}, {QStringLiteral("documents"), page}}));
}

StandInRequest RecordRequest(const httplib::Request &req)
{
    StandInRequest rec;
    rec.Method = QString::fromStdString(req.method);
    rec.Path = QString::fromStdString(req.path);
    // The path arrives without its query, so the query is cut from the raw target, which keeps its
    // encoding: "/a?x=%20" gives "x=%20".
    const std::string::size_type q = req.target.find('?');
    if (q != std::string::npos)
        rec.Query = QString::fromStdString(req.target.substr(q + 1));
    // Lower-case keys are what Header() looks up. When a header is repeated, the last value wins.
    for (const auto &h : req.headers)
        rec.Headers.insert(QString::fromStdString(h.first).toLower(), QString::fromStdString(h.second));
    rec.Body = QByteArray::fromStdString(req.body);
    rec.RemotePort = req.remote_port;
    return rec;
}

// Runs on the server's worker threads, possibly several at once. The lock covers choosing the
// answer and recording the request, so scripted answers are used up in the order of the records.
void MdlpStandIn::handle(const httplib::Request &req, httplib::Response &res)
{
    StandInRequest rec = RecordRequest(req);

    StandInAnswer a;
    std::unique_lock<std::mutex> g(FLock);
    auto s = FScript.find(rec.Path);
    // A used-up queue stays in the map, hence the test for empty as well.
    if (s != FScript.end() && !s->second.empty()) {
        a = s->second.front();
        s->second.pop_front();
        // A prepared answer bypasses serve, so no signature is checked and no token, document or
        // journal entry comes of the request.
        rec.Note = QStringLiteral("scripted");
    } else if (FAlways.count(rec.Path)) {
        a = FAlways[rec.Path];
        rec.Note = QStringLiteral("scripted");
    } else {
        serve(rec.Path, rec, a);
    }
    // Recorded after the note is set and before any wait, so a test sees a held request complete
    // with its note.
    FRequests.push_back(rec);
    FCond.notify_all();
    // Waiting gives up FLock, so other requests are served meanwhile and Release or the destructor
    // can set its flag.
    if (a.NoAnswer)
        FCond.wait(g, [&] { return FStopping; });
    else if (a.Hold)
        FCond.wait(g, [&] { return FReleased || FStopping; });
    g.unlock();

    res.status = a.Status;
    res.reason = a.Reason.toStdString();
    for (const auto &h : a.Headers)
        res.set_header(h.first.toStdString(), h.second.toStdString());
    // set_content sets the Content-Type itself, so a prepared one is read back and passed in;
    // otherwise JSON would replace it.
    res.set_content(a.Body.toStdString(), res.has_header("Content-Type") ? res.get_header_value("Content-Type")
                                                                          : std::string("application/json"));
}

// The service's own behaviour (under the lock).
void MdlpStandIn::serve(const QString &path, StandInRequest &rec, StandInAnswer &a)
{
    const QString api = QStringLiteral("/api/v1/");
    const QString files = (FPlain ? QStringLiteral("http://") : QStringLiteral("https://")) + Host() + QStringLiteral("/files/");
    // A body that is not a JSON object gives an empty one, so the values read from it below come
    // out empty and take the refusal branches.
    const QJsonObject body = QJsonDocument::fromJson(rec.Body).object();
    // Skips the 6 characters of "token ", so "token abc" gives "abc"; a shorter header gives an
    // empty string.
    const QString presented = rec.Header("Authorization").mid(6);
    const bool authorised = rec.Header("Authorization").startsWith(QStringLiteral("token ")) && FTokens.count(presented);
    auto done = [&](const StandInAnswer &answer, const QString &note) {
        a = answer;
        rec.Note = note;
    };
    QString why;

    if (path == api + QStringLiteral("auth") && rec.Method == QLatin1String("POST")) {
        const QString client = body.value(QStringLiteral("client_id")).toString();
        if (client != ClientId && !SysIds.count(client))
            return done(refuse(400, QStringLiteral("unknown client")), QStringLiteral("unknown client"));
        // Only the latest code can be exchanged: a second "auth" replaces FCode, for whichever
        // client it came.
        FCode = uuid();
        FCodeClients[FCode] = client;
        return done(ok(json(QJsonObject{{QStringLiteral("code"), FCode}})), QStringLiteral("code issued"));
    }
    if (path == api + QStringLiteral("token") && rec.Method == QLatin1String("POST")) {
        const QString code = body.value(QStringLiteral("code")).toString();
        const QByteArray sig = QByteArray::fromBase64(body.value(QStringLiteral("signature")).toString().toLatin1());
        // FCode is empty until the first "auth", so without the test for empty a missing code
        // would match it.
        if (code.isEmpty() || code != FCode)
            return done(refuse(400, QStringLiteral("unknown code")), QStringLiteral("unknown code"));
        if (!VerifyDetached(sig, code.toUtf8(), &why))
            return done(refuse(400, why), why);
        FToken = uuid();
        FTokens.insert(FToken);
        // The token takes over the client the code was issued to; the journals are chosen by it.
        FTokenClients[FToken] = FCodeClients[code];
        // Put together by hand so that LifeTime goes in as raw JSON: 30 gives "life_time":30, and
        // a test can send a quoted string or another form instead.
        QByteArray answer = "{\"token\":\"" + FToken.toLatin1() + "\"";
        if (!LifeTime.isEmpty())
            answer += ",\"life_time\":" + LifeTime;
        return done(ok(answer + "}"), QStringLiteral("verified"));
    }
    // Placed after "auth" and "token", which a client calls before it has a token. The /files/
    // links lie outside this prefix and are served without one.
    if (path.startsWith(api) && !authorised)
        return done(refuse(401, QStringLiteral("no token")), QStringLiteral("not authorised"));
    if (path == api + QStringLiteral("auth/logout")) {
        FTokens.erase(presented);
        return done(ok(QByteArray()), QStringLiteral("logged out"));
    }
    if (path == api + QStringLiteral("documents/send") && rec.Method == QLatin1String("POST")) {
        // The signature is checked over the decoded document, not over its Base64 text.
        const QByteArray doc = QByteArray::fromBase64(body.value(QStringLiteral("document")).toString().toLatin1());
        const QByteArray sig = QByteArray::fromBase64(body.value(QStringLiteral("sign")).toString().toLatin1());
        if (!VerifyDetached(sig, doc, &why))
            return done(refuse(400, why), why);
        const QString text = QString::fromUtf8(doc);
        // Matches the opening tag only, so the attributes checked below count only on the root
        // element.
        static const QRegularExpression root(QStringLiteral("<documents\\b[^>]*>"));
        const QString head = root.match(text).captured(0);
        // The document must name the very token the request presents, so one built for an earlier
        // session is refused even if its signature is good.
        if (!head.contains(QStringLiteral("session_ui=\"") + presented + QLatin1Char('"'))
            || !head.contains(QStringLiteral("version=\"1.38\"")))
            return done(refuse(400, QStringLiteral("bad documents element")), QStringLiteral("bad documents element"));
        if (body.value(QStringLiteral("request_id")).toString().isEmpty())
            return done(refuse(400, QStringLiteral("no request_id")), QStringLiteral("no request_id"));
        // The first ID is "doc-1". Large uploads draw on the same counter, so the two kinds of
        // document never share an ID.
        const QString id = QStringLiteral("doc-") + QString::number(++FCounter);
        FDocs[id] = doc;
        static const QRegularExpression action(QStringLiteral("action_id=\"([^\"]*)\""));
        const QString client = FTokenClients[presented];
        // The key's true means outgoing. An account without a SysIds entry gets an empty sys_id,
        // and a document without an action_id an empty doc_type.
        FJournals[{client, true}].push_back(QJsonObject{
            {QStringLiteral("document_id"), id},
            {QStringLiteral("request_id"), body.value(QStringLiteral("request_id")).toString()},
            {QStringLiteral("date"), Now},
            {QStringLiteral("sys_id"), SysIds[client]},
            {QStringLiteral("doc_type"), action.match(text).captured(1)},
            {QStringLiteral("doc_status"), QStringLiteral("PROCESSED_DOCUMENT")}});
        return done(ok(json(QJsonObject{{QStringLiteral("document_id"), id}})), QStringLiteral("verified"));
    }
    if (path == api + QStringLiteral("documents/send_large") && rec.Method == QLatin1String("POST")) {
        const QString id = QStringLiteral("doc-") + QString::number(++FCounter);
        // Nothing is checked yet: the signature and hash wait here until the bytes arrive by PUT
        // under the same ID.
        FLarge[id] = {QByteArray::fromBase64(body.value(QStringLiteral("sign")).toString().toLatin1()),
                      body.value(QStringLiteral("hash_sum")).toString()};
        return done(ok(json(QJsonObject{{QStringLiteral("document_id"), id},
                                        {QStringLiteral("link"), files + QStringLiteral("upload/") + id}})),
                    QStringLiteral("upload link issued"));
    }
    if (path.startsWith(QStringLiteral("/files/upload/")) && rec.Method == QLatin1String("PUT")) {
        // 14 is the length of "/files/upload/".
        const QString id = path.mid(14);
        auto it = FLarge.find(id);
        if (it == FLarge.end())
            return done(refuse(404, QStringLiteral("no such upload")), QStringLiteral("no such upload"));
        // Compared as text with upper-case hex digits, so a hash_sum in lower case is refused even
        // for the right bytes.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(rec.Body, QCryptographicHash::Sha256).toHex().toUpper());
        if (hash != it->second.Hash)
            return done(refuse(400, QStringLiteral("hash_sum differs")), QStringLiteral("hash_sum differs"));
        if (!VerifyDetached(it->second.Sign, rec.Body, &why))
            return done(refuse(400, why), why);
        // Only now does the document exist for "send_finished" and the downloads. Unlike
        // "documents/send", this adds no journal entry.
        FDocs[id] = rec.Body;
        return done(ok(QByteArray()), QStringLiteral("verified"));
    }
    if (path == api + QStringLiteral("documents/send_finished") && rec.Method == QLatin1String("POST")) {
        if (!FDocs.count(body.value(QStringLiteral("document_id")).toString()))
            return done(refuse(400, QStringLiteral("not uploaded")), QStringLiteral("not uploaded"));
        return done(ok(json(QJsonObject{{QStringLiteral("request_id"), uuid()}})), QStringLiteral("finished"));
    }
    if ((path == api + QStringLiteral("documents/income") || path == api + QStringLiteral("documents/outcome"))
        && rec.Method == QLatin1String("POST")) {
        // The account comes from the token, so a client sees only its own journal. serveJournal
        // fills the answer itself, which leaves just the note to set.
        serveJournal(FTokenClients[presented], path.endsWith(QLatin1String("outcome")), body, a);
        rec.Note = QStringLiteral("journal");
        return;
    }
    static const QRegularExpression download(QStringLiteral("^/api/v1/documents/download/([^/]+)$"));
    static const QRegularExpression ticket(QStringLiteral("^/api/v1/documents/([^/]+)/ticket$"));
    // An unknown ID matches the pattern but fails the lookup, and falls through to the 404 at the
    // end.
    if (auto m = download.match(path); m.hasMatch() && FDocs.count(m.captured(1)))
        return done(ok(json(QJsonObject{{QStringLiteral("link"), files + QStringLiteral("doc/") + m.captured(1)}})),
                    QStringLiteral("link"));
    if (auto m = ticket.match(path); m.hasMatch() && FDocs.count(m.captured(1)))
        return done(ok(json(QJsonObject{{QStringLiteral("link"), files + QStringLiteral("ticket/") + m.captured(1)}})),
                    QStringLiteral("link"));
    if (path.startsWith(QStringLiteral("/files/doc/")) && FDocs.count(path.mid(11)))
        return done(ok(FDocs[path.mid(11)]), QStringLiteral("document"));
    // A document without a ticket of its own gets the shared Ticket.
    if (path.startsWith(QStringLiteral("/files/ticket/")) && FDocs.count(path.mid(14)))
        return done(ok(FTickets.count(path.mid(14)) ? FTickets[path.mid(14)] : Ticket), QStringLiteral("ticket"));
    // Known paths called with another method end here too, such as a GET of "documents/send".
    done(refuse(404, QStringLiteral("not found")), QStringLiteral("not found"));
}

// The socket listens before the constructor returns, so a client may connect at once and wait in
// the backlog until the thread accepts it.
RawHttpsPeer::RawHttpsPeer(const QByteArray &response) : FResponse(response)
{
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(FSocket, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(FSocket, 8);
    // The port was left at 0 for the system to choose, so the real one is read back.
    socklen_t len = sizeof a;
    ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] {
        const TestCertificates &c = GetTestCertificates();
        SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(ctx, QFile::encodeName(c.ServerCert).constData(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(ctx, QFile::encodeName(c.ServerKey).constData(), SSL_FILETYPE_PEM);
        while (!FStop) {
            pollfd p{FSocket, POLLIN, 0};
            // Waits at most 50 ms at a time so that an idle thread soon notices FStop; a blocking
            // accept would keep the destructor waiting in join.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(FSocket, nullptr, nullptr);
            if (client < 0)
                continue;
            SSL *ssl = SSL_new(ctx);
            SSL_set_fd(ssl, client);
            // Clients are served one after another, and one whose handshake fails, for instance
            // because it rejects the certificate, is not counted.
            if (SSL_accept(ssl) == 1) {
                QByteArray request;
                char buf[4096];
                // Reads up to the blank line that ends the headers; a body is not waited for. If
                // the client stops sending earlier, the request still counts and the answer is
                // still tried.
                while (!request.contains("\r\n\r\n")) {
                    const int n = SSL_read(ssl, buf, sizeof buf);
                    if (n <= 0)
                        break;
                    request.append(buf, n);
                }
                // Raised before the answer is written, so a client that has its answer already
                // finds itself counted.
                ++FRequests;
                SSL_write(ssl, FResponse.constData(), int(FResponse.size()));
                SSL_shutdown(ssl);
            }
            SSL_free(ssl);
            ::close(client);
        }
        SSL_CTX_free(ctx);
    });
}

RawHttpsPeer::~RawHttpsPeer()
{
    // The thread polls FSocket, so it is stopped and joined before the socket is closed.
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    ::close(FSocket);
}

QString RawHttpsPeer::Host() const { return QStringLiteral("127.0.0.1:") + QString::number(FPort); }
