// The marking client's answers and its token cache. Input parts ("\x01\x01" between them):
//   0  the token cache file as it lies on disk;
//   1  the service's answer to the download question ("{HOST}" becomes the address of the
//      local service, so links to the service itself can be written);
//   2  the answer behind the link;
//   3  the answer to the logout;
//   4  a token (UTF-8) put into the cache for the organisation.
// The service is a local plain-HTTP peer configured as the sandbox. Properties: nothing but the
// program's own Exception leaves the client; the cache loads whatever lies in its file and
// keeps a token whole, also through a save and a load; a link is followed only when it names
// the service itself (never another host, port, scheme or a local file), and a refused link
// reads nothing.
#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "FuzzSupport.h"
#include "MDLPDocuments.h"
#include "MDLPTokens.h"
#include "MDLPUtilsUnit.h"
#include "MemDataSet.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// A peer that answers each request with the next scripted body (status 200), recording the
// request lines.
class Peer
{
public:
    Peer()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(FSocket, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(FSocket, 16);
        socklen_t len = sizeof a;
        ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&a), &len);
        FPort = ntohs(a.sin_port);
        std::thread([this] { serve(); }).detach();
    }
    QString Host() const { return QStringLiteral("127.0.0.1:") + QString::number(FPort); }
    void Script(const QList<QByteArray> &answers)
    {
        std::lock_guard<std::mutex> g(FLock);
        FAnswers = answers;
        FLines.clear();
    }
    QList<QByteArray> Lines()
    {
        std::lock_guard<std::mutex> g(FLock);
        return FLines;
    }

private:
    void serve()
    {
        for (;;) {
            const int c = ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0)
                continue;
            QByteArray request;
            char buf[8192];
            qsizetype headerEnd = -1;
            qint64 need = 0;
            for (;;) {
                pollfd p{c, POLLIN, 0};
                if (::poll(&p, 1, 5000) <= 0)
                    break;
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0)
                    break;
                request.append(buf, qsizetype(n));
                if (headerEnd < 0 && (headerEnd = request.indexOf("\r\n\r\n")) >= 0) {
                    for (const QByteArray &line : request.left(headerEnd).split('\n'))
                        if (line.toLower().startsWith("content-length:"))
                            need = line.mid(15).trimmed().toLongLong();
                }
                if (headerEnd >= 0 && request.size() - headerEnd - 4 >= need)
                    break;
            }
            QByteArray body;
            {
                std::lock_guard<std::mutex> g(FLock);
                FLines << request.left(request.indexOf("\r\n"));
                body = FAnswers.isEmpty() ? QByteArray() : FAnswers.takeFirst();
            }
            const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                                      + "\r\nConnection: close\r\n\r\n" + body;
            qsizetype sent = 0;
            while (sent < answer.size()) {
                const ssize_t n = ::send(c, answer.constData() + sent, size_t(answer.size() - sent), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += n;
            }
            ::close(c);
        }
    }

    int FSocket = -1;
    int FPort = 0;
    std::mutex FLock;
    QList<QByteArray> FAnswers;
    QList<QByteArray> FLines;
};

Peer &peer()
{
    static Peer *p = [] {
        // The program's folder (settings, the flag, the token cache) in memory: the cache is
        // written with fsync on every input.
        const QString folder = fuzz::WriteScratch(QByteArray(), "mdlp") + QStringLiteral(".d");
        QDir().mkpath(folder);
        SetProgramFilePath(folder + QStringLiteral("/vexlager"));
        QFile portable(folder + QStringLiteral("/portable.flag")); // the data folder stays here
        portable.open(QIODevice::WriteOnly);
        auto *made = new Peer;
        TAppIniFile *ini = GetAppIniFile();
        ini->SetMDLPSandboxHost(QStringLiteral("http://") + made->Host());
        QFile flag(GetProgramDir() + QStringLiteral("mdlp_sandbox.flag"));
        flag.open(QIODevice::WriteOnly);
        InitMarkingClient();
        return made;
    }();
    return *p;
}

const qint64 kOrg = 1;

// The cached token of the organisation, put there when given.
void putToken(const QString &token)
{
    std::lock_guard<std::recursive_mutex> g(MDLPTokenCacheLock());
    MemDataSet *ds = GetMDLPTokenCache();
    if (ds->Locate(QStringLiteral("ID"), Variant(kOrg)))
        ds->Edit();
    else {
        ds->Append();
        ds->FieldByName(QStringLiteral("ID"))->SetAsLargeInt(kOrg);
    }
    ds->FieldByName(QStringLiteral("TOKEN"))->SetAsString(token);
    ds->FieldByName(QStringLiteral("STARTDT"))->SetAsDateTime(dt::Now());
    ds->FieldByName(QStringLiteral("INTERVAL"))->SetAsInteger(30);
    ds->Post();
}

QString cached()
{
    QString t;
    GetCachedMDLPToken(t, kOrg);
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    Peer &service = peer();
    QList<QByteArray> parts = fuzz::SplitParts(fuzz::Bytes(data, size));
    while (parts.size() < 5)
        parts << QByteArray();
    parts[1].replace("{HOST}", service.Host().toLatin1());

    // The cache from the file, whatever it holds.
    SaveMDLPTokenCache();
    {
        QFile f(MDLPTokenCacheFileName());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(parts[0]) != parts[0].size())
            fuzz::Fail("cannot write the cache file");
    }
    fuzz::OnlyOwnExceptions([] { cached(); });

    QString token = QString::fromUtf8(parts[4]).left(4000);
    if (token.trimmed().isEmpty())
        token = QStringLiteral("t");
    if (!fuzz::OnlyOwnExceptions([&] { putToken(token); }))
        fuzz::Fail("a token of up to 4000 characters was not kept:", fuzz::LastError());
    if (cached() != token)
        fuzz::Fail("the cache gave another token");
    SaveMDLPTokenCache();
    if (cached() != token)
        fuzz::Fail("the token changed through a save and a load");

    // The download: the question, then the link when it names the service. The peer answers
    // every request it gets, so a request that fails or finds no answer went somewhere else.
    service.Script({parts[1], parts[2], parts[3]});
    QBuffer result;
    result.open(QIODevice::ReadWrite);
    bool fetched = false;
    try {
        MDLPGetDocument1(QStringLiteral("d1"), &result, nullptr, 0, kOrg);
        fetched = true;
    } catch (const EMDLPResponseExcept &e) {
        fuzz::Fail("a request left for another address:", e.message());
    } catch (const EMDLPNotResponsed &e) {
        fuzz::Fail("a request left for another address:", e.message());
    } catch (const Exception &) {
    }
    const QList<QByteArray> lines = service.Lines();
    if (lines.isEmpty() || lines[0] != "GET /api/v1/documents/download/d1 HTTP/1.1")
        fuzz::Fail("the question did not reach the service");
    if (lines.size() > 2)
        fuzz::Fail("more requests than a question and its link");
    if (!fetched && !result.data().isEmpty())
        fuzz::Fail("a refused download left data");
    if (fetched && result.data() != parts[2])
        fuzz::Fail("the document differs from the answer behind the link");

    // The logout forgets the token.
    service.Script({parts[3]});
    fuzz::OnlyOwnExceptions([] { MDLPLogout(nullptr, kOrg); });
    fuzz::ForgetUi();
    return 0;
}
