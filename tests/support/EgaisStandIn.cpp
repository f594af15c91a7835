/*
 * Runs an HTTP server on the loopback address that imitates a document exchange module for tests.
 * The test thread puts documents and scripted answers in, while server threads pass each GET, POST
 * and DELETE to one handler, which picks the answer and records the request. Both sides share the
 * item list, scripts, counter and records, guarded by one mutex. That mutex is not recursive, so a
 * method holding it must not call another that takes it.
 */
#include "EgaisStandIn.h"

#include <algorithm>
#include <httplib.h>

EgaisStandIn::EgaisStandIn()
{
    FServer = std::make_unique<httplib::Server>();
    // 64 MiB; the server refuses larger request bodies before the handler sees them.
    FServer->set_payload_max_length(64 * 1024 * 1024);
    auto h = [this](const httplib::Request &req, httplib::Response &res) { handle(req, res); };
    // One catch-all handler per method, so unknown paths are recorded as well and get their 404
    // from handle.
    FServer->Get(".*", h);
    FServer->Post(".*", h);
    FServer->Delete(".*", h);
    FPort = StartLoopbackServer(*FServer, FThread);
}

EgaisStandIn::~EgaisStandIn()
{
    // Stopping has to come before the join, or the join would wait for a server that keeps
    // listening. The join is needed because destroying a joinable std::thread ends the program.
    FServer->stop();
    if (FThread.joinable())
        FThread.join();
}

QString EgaisStandIn::BaseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(FPort); }

void EgaisStandIn::PutDocument(const QString &path, const QByteArray &xml, const QString &replyId)
{
    std::lock_guard<std::mutex> g(FLock);
    // The same path put twice is listed twice, but GET and DELETE act on the first entry only.
    FItems.push_back({path, Address(path), replyId, QByteArray(), xml});
}

void EgaisStandIn::PutListElement(const QByteArray &rawElement)
{
    std::lock_guard<std::mutex> g(FLock);
    FItems.push_back({QString(), QString(), QString(), rawElement, QByteArray()});
}

void EgaisStandIn::PutAddressOnly(const QString &address, const QString &replyId)
{
    std::lock_guard<std::mutex> g(FLock);
    // The empty served path keeps this item out of the lookup in handle, so a GET of the listed
    // address answers 404.
    FItems.push_back({QString(), address, replyId, QByteArray(), QByteArray()});
}

bool EgaisStandIn::HasDocument(const QString &path) const
{
    std::lock_guard<std::mutex> g(FLock);
    for (const Item &i : FItems)
        if (i.Path == path)
            return true;
    return false;
}

void EgaisStandIn::Script(const QString &path, const StandInAnswer &answer)
{
    std::lock_guard<std::mutex> g(FLock);
    // Scripts are keyed by path alone, so the next request to it takes the answer whatever its
    // method.
    FScript[path].push_back(answer);
}

QString EgaisStandIn::NextTransportId()
{
    std::lock_guard<std::mutex> g(FLock);
    // Only looks ahead: with the counter at 0 it gives "t1", and the next unscripted POST raises
    // the counter and answers "t1".
    return QStringLiteral("t") + QString::number(FCounter + 1);
}

std::vector<StandInRequest> EgaisStandIn::Requests() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FRequests;
}

std::vector<StandInRequest> EgaisStandIn::Requests(const QString &method, const QString &path) const
{
    std::vector<StandInRequest> out;
    // Works on a copy from the other overload, which takes the lock itself; locking here too would
    // deadlock. An empty path matches all paths.
    for (const StandInRequest &r : Requests())
        if (r.Method == method && (path.isEmpty() || r.Path == path))
            out.push_back(r);
    return out;
}

void EgaisStandIn::ClearRequests()
{
    std::lock_guard<std::mutex> g(FLock);
    FRequests.clear();
}

std::vector<EgaisStandIn::FormPart> EgaisStandIn::Posted() const
{
    std::lock_guard<std::mutex> g(FLock);
    return FPosted;
}

// Expects the caller to hold FLock, as handle does, and must not lock it again.
QByteArray EgaisStandIn::list() const
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<A>";
    for (const Item &i : FItems) {
        if (!i.Raw.isEmpty()) {
            out += i.Raw;
            continue;
        }
        out += i.ReplyId.isEmpty() ? QByteArray("<url>") : "<url replyId=\"" + i.ReplyId.toUtf8() + "\">";
        // The ampersand is replaced first; the other way round, the "&" of "&lt;" would be escaped
        // again into "&amp;lt;".
        out += i.Address.toUtf8().replace("&", "&amp;").replace("<", "&lt;") + "</url>";
    }
    if (!OmitVersion)
        out += "<ver>2</ver>";
    return out + "</A>";
}

void EgaisStandIn::handle(const httplib::Request &req, httplib::Response &res)
{
    StandInRequest rec = RecordRequest(req);

    StandInAnswer a;
    {
        std::lock_guard<std::mutex> g(FLock);
        // Form parts are stored before an answer is chosen, so a POST with a scripted answer still
        // shows up in Posted.
        for (const auto &[name, file] : req.files)
            FPosted.push_back({rec.Path, rec.Header("Content-Type"), QString::fromStdString(file.name),
                               QString::fromStdString(file.filename), QString::fromStdString(file.content_type),
                               QByteArray::fromStdString(file.content)});
        auto s = FScript.find(rec.Path);
        // A scripted answer wins over all the branches below and skips their effects: a scripted
        // POST does not raise the counter, and a scripted DELETE leaves the document in place.
        if (s != FScript.end() && !s->second.empty()) {
            a = s->second.front();
            s->second.pop_front();
            rec.Note = QStringLiteral("scripted");
        } else if (rec.Method == QLatin1String("GET") && rec.Path == QLatin1String("/opt/out")) {
            // An override replaces the whole body, so neither the items nor OmitVersion matter
            // then.
            a.Body = ListOverride.isEmpty() ? list() : ListOverride;
        } else if (rec.Method == QLatin1String("POST")) {
            ++FCounter;
            a.Body = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<A><url>t" + QByteArray::number(FCounter) +
                     "</url><sign>SIGN" + QByteArray::number(FCounter) + "</sign><ver>2</ver></A>";
        } else {
            auto it = std::find_if(FItems.begin(), FItems.end(), [&](const Item &i) { return !i.Path.isEmpty() && i.Path == rec.Path; });
            if (it == FItems.end()) {
                a.Status = 404;
                a.Body = "<A><error>not found</error></A>";
            } else if (rec.Method == QLatin1String("DELETE")) {
                FItems.erase(it);
                a.Body = "<A/>";
            } else {
                a.Body = it->Xml;
            }
        }
        // Recorded last so that the note is included, and still under the lock.
        FRequests.push_back(rec);
    }
    res.status = a.Status;
    res.set_content(a.Body.toStdString(), "application/xml");
}
