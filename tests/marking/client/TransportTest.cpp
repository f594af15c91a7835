// The transport: addresses, headers, statuses, retries within the time budget, throttling,
// stops, the thread's end and the debug log.
#include "MarkingFixture.h"

#include "Codepage.h"
#include "Encodings.h"
#include "DBThread.h"
#include "HttpRequest.h"
#include "LogFileUnit.h"
#include "MDLPDocuments.h"
#include "MoneyText.h"
#include "zvWaitUnit1.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>
#include <set>
#include <gtest/gtest.h>

namespace {
// Where the relative address "t" arrives: the client puts it after the base URL of the service.
const QString kPath = QStringLiteral("/api/v1/t");

// Shortens the call for a plain GET. A `timeout` of 0 takes the local setting, and `noToken` sends
// the request without authenticating first. The errors of the query pass through to the caller.
QString get(const QString &url, bool waitFor404 = false, int timeout = 0, TMyWait *wait = nullptr, qint64 idOrg = 0,
            bool noToken = false)
{
    QString result;
    MDLPQueryString(QStringLiteral("GET"), url, QString(), result, waitFor404, noToken, timeout, wait, QString(),
                    QStringList(), idOrg);
    return result;
}
} // namespace

TEST_F(marking_client, FirstCallAuthenticatesWithSignedCodeAndTheTokenOutlivesARestart)
{
    service->Script(kPath, Answer(200, "{\"total\":0}"));
    EXPECT_EQ(get(QStringLiteral("t"), false, 0, nullptr, org), QStringLiteral("{\"total\":0}"));

    const std::vector<StandInRequest> r = service->Requests();
    // One query costs three requests when the cache is empty: the code, the token, then the query
    // itself. An ASSERT, because the lines below index into the list.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].Method, QStringLiteral("POST"));
    EXPECT_EQ(r[0].Path, QStringLiteral("/api/v1/auth"));
    EXPECT_FALSE(r[0].Headers.contains(QStringLiteral("authorization")));
    // Compared as bytes, so the order of the keys and the absence of spaces count too.
    EXPECT_EQ(r[0].Body, ("{\"client_id\":\"cid\",\"client_secret\":\"" + secret + "\",\"user_id\":\""
                          + certs().RsaThumbprint + "\",\"auth_type\":\"SIGNED_CODE\"}")
                             .toUtf8());

    EXPECT_EQ(r[1].Path, QStringLiteral("/api/v1/token"));
    EXPECT_FALSE(r[1].Headers.contains(QStringLiteral("authorization")));
    EXPECT_EQ(r[1].Note, QStringLiteral("verified"));
    const QJsonObject tokenBody = QJsonDocument::fromJson(r[1].Body).object();
    QString out;
    // The signature from the request is checked a second time, by OpenSSL, against the UTF-8 bytes
    // of the code; 0 means it fits, and OpenSSL's output is shown if it does not.
    EXPECT_EQ(OpenSslVerify(tokenBody.value(QStringLiteral("signature")).toString(),
                            tokenBody.value(QStringLiteral("code")).toString().toUtf8(), &out),
              0)
        << out.toStdString();

    EXPECT_EQ(r[2].Method, QStringLiteral("GET"));
    EXPECT_EQ(r[2].Path, kPath);
    EXPECT_EQ(r[2].Header("Authorization"), QStringLiteral("token ") + service->IssuedToken());
    EXPECT_EQ(r[2].Header("Content-type"), QStringLiteral("application/json; charset=UTF-8"));
    EXPECT_EQ(r[2].Header("Cache-Control"), QStringLiteral("no-cache"));
    EXPECT_EQ(r[2].Header("Accept-Language"), QStringLiteral("ru"));

    // The program ends and starts again: the token comes from the file.
    DoneMarkingClient();
    // `struct` is needed here because `stat` is also the name of the function called next.
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(MDLPTokenCacheFileName()).constData(), &st), 0);
    // The mask removes the file type bits. The file holds tokens, so its owner alone may read and
    // write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    InitMarkingClient();
    service->ClearRequests();
    service->Script(kPath, Answer(200, "again"));
    EXPECT_EQ(get(QStringLiteral("t"), false, 0, nullptr, org), QStringLiteral("again"));
    // A single request after the restart: neither the code nor the token was asked for again.
    ASSERT_EQ(service->Requests().size(), 1u);
    EXPECT_EQ(service->Requests()[0].Header("Authorization"), QStringLiteral("token ") + service->IssuedToken());
}

TEST_F(marking_client, AnswersOfTheServiceBecomeResultsOrTypedErrors)
{
    struct Case
    {
        const char *name;
        // Served in this order, one for each request on the path.
        std::vector<StandInAnswer> answers;
        bool waitFor404;
        QString result, errorClass, message;
        std::vector<int> pauses;
        int requests; // requests on the path
    };
    const QString html404 = QStringLiteral("<html><head><title>404 Not Found</title></head><body>nginx</body></html>");
    // A 401 is repeated at once with a new token, a 502 after 3,000 ms, and a 404 likewise only if
    // the caller asked to wait for it. The HTML page comes with status 200, so it is recognised by
    // its content.
    const std::vector<Case> cases = {
        {"201 returns at once, body ignored", {Answer(201, "{\"x\":1}")}, false, QString(), {}, {}, {}, 1},
        {"401 once: new token, success", {Answer(401), Answer(200, "ok")}, false, "ok", {}, {}, {}, 2},
        {"404 without waiting", {Answer(404)}, false, {}, "EMDLP404",
         "Ошибка в MDLPQueryData: 404: Запрашиваемый ресурс не найден (NOT_FOUND).", {}, 1},
        {"404 twice, waiting", {Answer(404), Answer(404), Answer(200, "ready")}, true, "ready", {}, {}, {3000, 3000}, 3},
        {"HTML 404 page", {Answer(200, html404.toUtf8())}, false, {}, "EMDLP404HTML",
         "Ошибка в MDLPQueryData: Вернулась html-страница с текстом \"404 Not Found\" (\"Страница не найдена\")", {}, 1},
        {"502 then 200", {Answer(502), Answer(200, "later")}, false, "later", {}, {}, {3000}, 2},
        {"400 with the table text", {Answer(400, "{}")}, false, {}, "EMDLP", "Ошибка в MDLPQueryData: 400: Bad Request", {}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a valid token, so the requests counted below belong to the query,
        // apart from the new authentication after a 401.
        const QString oldToken = Authenticate();
        for (const StandInAnswer &a : c.answers)
            service->Script(kPath, a);
        QString result;
        // `result` is assigned only if the call returns, so it stays empty in the cases that
        // expect an error.
        const auto [cls, msg] = Raised([&] { result = get(QStringLiteral("t"), c.waitFor404, 0, nullptr, org); });
        EXPECT_EQ(cls, c.errorClass);
        EXPECT_EQ(msg, c.message);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Pauses(), c.pauses);
        EXPECT_EQ(int(service->Requests(kPath).size()), c.requests);
        if (c.answers[0].Status == 401) {
            // The refused token is gone; a new authentication came between the two attempts.
            const auto r = service->Requests();
            // The refused query, the two steps of the authentication and the repeated query.
            ASSERT_EQ(r.size(), 4u);
            EXPECT_EQ(r[1].Path, QStringLiteral("/api/v1/auth"));
            EXPECT_EQ(r[2].Path, QStringLiteral("/api/v1/token"));
            EXPECT_EQ(r[3].Header("Authorization"), QStringLiteral("token ") + service->IssuedToken());
            QString cached;
            GetCachedMDLPToken(cached, org);
            EXPECT_NE(cached, oldToken);
        }
        // The subclass is caught as its parent.
        if (c.errorClass == QLatin1String("EMDLP404HTML")) {
            // The scripted page was used up by the call above, so it is queued once more.
            service->Script(kPath, Answer(200, html404.toUtf8()));
            EXPECT_THROW(get(QStringLiteral("t"), false, 0, nullptr, org), EMDLP404);
        }
        service->ClearRequests();
    }
}

TEST_F(marking_client, AnUnexpectedStatusCarriesTheServersOwnText)
{
    // The reason phrase is deliberately not the standard one for 204, so the message shows whether
    // the text came from the status line. The peer speaks raw bytes to control that line.
    RawHttpsPeer peer("HTTP/1.1 204 Nothing Here\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    ini()->SetMDLPHost(peer.Host());
    // Sent without a token, because this peer gives the same bytes to every request and could not
    // play the authentication.
    const auto [cls, msg] = Raised([&] { get(QStringLiteral("t"), false, 0, nullptr, org, true); });
    EXPECT_EQ(cls, QStringLiteral("EMDLP"));
    EXPECT_EQ(msg, QStringLiteral("Ошибка в MDLPQueryData: 204: Nothing Here"));
    // A status of this kind is final: one request, no retry.
    EXPECT_EQ(peer.Requests(), 1);
}

TEST_F(marking_client, TheBudgetEndsRetriesOfAServiceThatStaysUnavailable)
{
    struct Case
    {
        const char *name;
        int timeout, setting;
        int attempts; // one 3,000 ms pause after each
    };
    // The budget is tested after each pause and must be exceeded, not just reached. With 10 s the
    // pauses add up to 3, 6, 9, 12, so the fourth ends it; with 12 s the fourth gives exactly 12
    // and a fifth is needed.
    const Case cases[] = {
        {"5 s counts as 10", 5, 60, 4},
        {"0: the local setting", 0, 12, 5},
        {"0: a setting below 10 counts as 10", 0, 3, 4},
    };
    service->Always(kPath, Answer(503));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pauses and requests checked below are those of one case, so both lists must be empty
        // again after this call.
        Authenticate();
        ini()->SetMDLPTimeout(c.setting);
        const qint64 start = fakeTicks;
        const auto [cls, msg] = Raised([&] { get(QStringLiteral("t"), false, c.timeout, nullptr, org); });
        EXPECT_EQ(cls, QStringLiteral("EMDLP503"));
        EXPECT_EQ(msg, QStringLiteral("Ошибка в MDLPQueryData: 503: Превышено максимальное время обработки (SERVICE_UNAVAILABLE)."));
        EXPECT_EQ(Pauses(), std::vector<int>(c.attempts, 3000));
        // A timeout given in the call goes before the setting, and neither goes below ten seconds.
        // The time is that of the fake clock, which the pauses move forward.
        EXPECT_GT(fakeTicks - start, qMax(c.timeout ? c.timeout : c.setting, 10) * 1000);
        EXPECT_EQ(int(service->Requests(kPath).size()), c.attempts);
    }
}

TEST_F(marking_client, NoAnswerWithinTheBudget)
{
    Authenticate();
    StandInAnswer never;
    never.NoAnswer = true;
    service->Always(kPath, never);
    realSpeed = 20; // ten seconds of budget pass in half a second
    // The 5 is raised to the least budget of ten seconds, which is why the remark above speaks of
    // ten.
    const auto [cls, msg] = Raised([&] { get(QStringLiteral("t"), false, 5, nullptr, org); });
    // Back to 0 so that the fake clock no longer runs along with the real one.
    realSpeed = 0;
    // A class of its own: silence is told apart from a service that answers 503.
    EXPECT_EQ(cls, QStringLiteral("EMDLPNotResponsed"));
    EXPECT_EQ(msg, QStringLiteral("Ошибка в MDLPQueryData: Нет ответа по указанному адресу: ") + service->BaseUrl()
                       + QStringLiteral("t"));
}

TEST_F(marking_client, AServerOfAnotherCAIsRefused)
{
    // `true` gives this peer a certificate from a CA the client does not trust.
    MdlpStandIn stranger(true);
    ini()->SetMDLPHost(stranger.Host());
    // Without a token, so the very first connection is the one to the stranger.
    const auto [cls, msg] = Raised([&] { get(QStringLiteral("t"), false, 0, nullptr, org, true); });
    EXPECT_EQ(cls, QStringLiteral("EMDLPResponseExcept"));
    const QString prefix = QStringLiteral("Ошибка в MDLPQueryData: Ошибка запроса по указанному адресу: ")
                           + stranger.BaseUrl() + QStringLiteral("t (");
    EXPECT_TRUE(msg.startsWith(prefix)) << msg.toStdString();
    EXPECT_TRUE(msg.endsWith(QLatin1Char(')')));
    // The closing bracket takes one character, so anything longer has text between the brackets.
    EXPECT_GT(msg.size(), prefix.size() + 1); // libcurl's text
    // The request never reached the handlers: TLS failed first.
    EXPECT_TRUE(stranger.Requests().empty());
}

TEST_F(marking_client, AddressesHostsAndSandbox)
{
    // A whole address in capitals is requested unchanged.
    service->Script(QStringLiteral("/files/1"), Answer(200, "file"));
    EXPECT_EQ(get(QStringLiteral("HTTPS://") + service->Host() + QStringLiteral("/files/1"), false, 0, nullptr, org),
              QStringLiteral("file"));
    EXPECT_EQ(service->Requests(QStringLiteral("/files/1")).size(), 1u);

    // The sandbox flag file sends the call to the sandbox host.
    MdlpStandIn sandbox;
    ini()->SetMDLPSandboxHost(sandbox.Host());
    sandbox.Script(kPath, Answer(200, "sandbox"));
    // The file is empty: its existence is what counts. It works without restarting the client, so
    // it is looked up during the call.
    QFile flag(GetProgramDir() + QStringLiteral("mdlp_sandbox.flag"));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    service->ClearRequests();
    // No token is used, so the sandbox sees this one request and no authentication.
    EXPECT_EQ(get(QStringLiteral("t"), false, 0, nullptr, org, true), QStringLiteral("sandbox"));
    EXPECT_EQ(sandbox.Requests(kPath).size(), 1u);
    EXPECT_TRUE(service->Requests().empty());
    EXPECT_EQ(GetMDLPBaseURL(false), sandbox.BaseUrl());
    // Removed before the next checks, which need the calls to go to the production host again.
    QFile::remove(flag.fileName());
    EXPECT_EQ(GetMDLPBaseURL(true), service->BaseUrl());

    // No host: refused before any request.
    ini()->SetMDLPHost(QString());
    const auto [cls, msg] = Raised([&] { get(QStringLiteral("t"), false, 0, nullptr, org, true); });
    EXPECT_EQ(cls, QStringLiteral("EMDLP"));
    EXPECT_EQ(msg, QStringLiteral("Ошибка в MDLPQueryData: Не указан адрес сервиса МДЛП: укажите его в Установки → "
                                  "Автоматизация → Маркировка, поле \"адрес сервиса МДЛП, рабочий контур\""));
    EXPECT_TRUE(service->Requests().empty());

    // The test contour chosen on the settings page, as the flag file chooses it.
    ini()->SetMDLPSandbox(true);
    // No flag file exists at this point, so the setting alone switches the address.
    EXPECT_EQ(GetMDLPBaseURL(false), sandbox.BaseUrl());
    ini()->SetMDLPSandbox(false);
}

TEST_F(marking_client, TheRequestsOfARunShareAConnectionToOneHostOnly)
{
    MdlpStandIn sandbox;
    QFile flag(GetProgramDir() + QStringLiteral("mdlp_sandbox.flag"));
    // Collects the client's port numbers. Requests on one TCP connection share the port, so the
    // size of the set is the number of connections used.
    const auto ports = [](const std::vector<StandInRequest> &requests) {
        std::set<int> p;
        for (const StandInRequest &r : requests)
            p.insert(r.RemotePort);
        return p;
    };
    service->Always(kPath, Answer(200, "service"));
    sandbox.Always(kPath, Answer(200, "sandbox"));
    ini()->SetMDLPSandboxHost(sandbox.Host());
    {
        // The lifetime of this object is the run: connections are kept for reuse until the block
        // ends.
        THttpConnections run;
        // The service, the sandbox (another host of the run), the service again.
        for (const bool toSandbox : {false, false, true, true, false}) {
            // The flag file is switched before each call, giving service, service, sandbox,
            // sandbox, service: three requests to one and two to the other.
            if (toSandbox) {
                ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
                flag.close();
            } else {
                QFile::remove(flag.fileName());
            }
            // `toSandbox` also stands in for `noToken`, so the sandbox is never asked for a token.
            EXPECT_EQ(get(QStringLiteral("t"), false, 0, nullptr, org, toSandbox), toSandbox ? QStringLiteral("sandbox") : QStringLiteral("service"));
        }
    }
    const std::set<int> own = ports(service->Requests()), other = ports(sandbox.Requests());
    EXPECT_EQ(service->Requests(kPath).size(), 3u);
    EXPECT_EQ(sandbox.Requests(kPath).size(), 2u);
    // The service's requests before and after the sandbox's (its authentication among them) on
    // one connection; the sandbox's on one of its own.
    EXPECT_EQ(own.size(), 1u);
    // Both of the sandbox's requests came over one connection, which differs from the service's
    // because a connection belongs to one host.
    EXPECT_EQ(other.size(), 1u);

    // Outside a run every request has its own connection.
    service->ClearRequests();
    get(QStringLiteral("t"), false, 0, nullptr, org);
    get(QStringLiteral("t"), false, 0, nullptr, org);
    const std::set<int> single = ports(service->Requests());
    // The token is still cached, so there are just two requests, and two ports mean two
    // connections.
    EXPECT_EQ(single.size(), 2u);
    // The connection of the finished run is not taken up again.
    EXPECT_FALSE(single.count(*own.begin()));
}

TEST_F(marking_client, A429TurnsOnTheThrottleOfItsMethodPerOrganisation)
{
    // The second organisation has its own row and token, so that whatever is remembered for the
    // first can be told apart.
    const qint64 orgB = AddOrg(QStringLiteral("sys-b"), QStringLiteral("cid"), secret);
    ini()->SetMDLPThumbprint(orgB, certs().RsaThumbprint);
    // Both tokens are fetched beforehand, so no authentication falls between the calls measured
    // below.
    Authenticate(orgB);
    Authenticate();
    const QString send = QStringLiteral("/api/v1/documents/send");
    service->Always(send, Answer(200, "{\"document_id\":\"d\"}"));
    // "SENDDOCUMENT" names the method whose throttle is to apply; the address alone is not passed
    // for that.
    auto post = [&](qint64 id) {
        QString r;
        MDLPQueryString(QStringLiteral("POST"), QStringLiteral("documents/send"), QStringLiteral("{}"), r, false, false,
                        0, nullptr, QStringLiteral("SENDDOCUMENT"), QStringList(), id);
    };
    // Before any 429 nothing waits.
    post(org);
    post(org);
    EXPECT_TRUE(Pauses().empty());

    const QString errors429 = GetLogFilesDir() + QStringLiteral("Errors429.log");
    QFile::remove(errors429);
    // The scripted answer is served once and goes before the standing 200, so the repeat of the
    // same call succeeds.
    service->Script(send, Answer(429));
    post(org);
    // This is the pause before the retry, not yet the throttle.
    EXPECT_EQ(Pauses(), std::vector<int>{3000});
    QFile log(errors429);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is written in the ANSI code page with CRLF line ends.
    const QStringList lines = Codepage::fromAnsi(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("URL: documents/send "))) << lines[0].toStdString();

    ClearPauses();
    post(org);
    // After the 429 the same method of the same organisation waits 500 ms, although this call
    // itself is answered with 200.
    EXPECT_EQ(Pauses(), std::vector<int>{500});
    ClearPauses();
    post(orgB);
    // The other organisation uses the same method at the same moment and does not wait.
    EXPECT_TRUE(Pauses().empty());
}

TEST_F(marking_client, StopAndThreadEndAbortAHeldRequest)
{
    Authenticate();
    StandInAnswer held = Answer(200, "late");
    // The service takes the request but keeps the answer back until Release, so the call is
    // certain to be waiting when the stop comes.
    held.Hold = true;
    service->Always(kPath, held);

    TMyWait wait(QStringLiteral("МДЛП"), nullptr, nullptr, true);
    QTimer poll;
    // Stops only once the request has arrived, so a request under way is aborted and not one yet
    // to be sent. The timer runs in the calling thread, so it fires only because the query
    // processes events while it waits.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!service->Requests(kPath).empty())
            wait.SetStopped(true);
    });
    poll.start(20);
    const auto [cls, msg] = Raised([&] { get(QStringLiteral("t"), false, 0, &wait, org); });
    poll.stop();
    EXPECT_EQ(cls, QStringLiteral("EAbort"));
    EXPECT_EQ(msg, QStringLiteral("Ошибка в MDLPQueryData: Остановлено пользователем"));
    // A stop is final: the request is not repeated and no pause follows.
    EXPECT_EQ(service->Requests(kPath).size(), 1u);
    EXPECT_TRUE(Pauses().empty());

    // A background query thread asked to end.
    class Job : public TDBThread
    {
    public:
        Job(qint64 id) : TDBThread(true, enFibPlus), FId(id) {}
        QString Class, Message;

    protected:
        void Execute() override
        {
            ConnectDB();
            try {
                get(QStringLiteral("t"), false, 0, nullptr, FId);
            } catch (const Exception &e) {
                // Class and text are copied, since the exception must not leave the thread; the
                // test reads them after `wait`.
                Class = QString::fromLatin1(e.className());
                Message = e.message();
            }
        }
        qint64 FId;
    };
    // Otherwise the request left from the first half would satisfy WaitForRequests before the
    // thread has sent its own.
    service->ClearRequests();
    Job job(org);
    job.start();
    // Ends the thread only after its request is held by the service, so the wait for the answer is
    // what gets interrupted.
    ASSERT_TRUE(service->WaitForRequests(1, 20000));
    job.Terminate();
    ASSERT_TRUE(job.wait(20000));
    EXPECT_EQ(job.Class, QStringLiteral("EAbort"));
    EXPECT_EQ(job.Message, QStringLiteral("Ошибка в MDLPQueryData: Запрос прерван"));
    service->Release();
}

TEST_F(marking_client, TheDebugLogExistsOnlyWithItsFlagAndHoldsNoSecret)
{
    const QString logName = GetLogFilesDir() + QStringLiteral("MDLPQueryData.log");
    // A log left by an earlier test would make the check for its absence fail.
    QFile::remove(logName);
    // Quotes and backslashes in the values around the secret must not hide it from the mask.
    const QString oddSecret = QStringLiteral("s\"e\\cr:et");
    service->ClientId = QStringLiteral("c\"id\\");
    // Hides the fixture's `org` for the rest of the test; all the calls below use the organisation
    // with the odd secret.
    const qint64 org = AddOrg(sysId, service->ClientId, oddSecret);
    ini()->SetMDLPThumbprint(org, certs().RsaThumbprint);
    service->Script(kPath, Answer(200, "x"));
    get(QStringLiteral("t"), false, 0, nullptr, org);
    EXPECT_FALSE(QFile::exists(logName));

    DoneMarkingClient();
    // Without the cached token the client has to authenticate again, this time with the log on, so
    // the secret and the signature really pass through the logging.
    QFile::remove(MDLPTokenCacheFileName());
    QFile flag(GetProgramDir() + QStringLiteral("DEBUG.flag"));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    InitMarkingClient();
    service->ClearRequests();
    QString id;
    // The two documents lie on either side of the size that divides the ways of sending: 1,000,001
    // letters go by send_large, while 999,900 letters leave room for the tags and go by send.
    const QString doc = QStringLiteral("<documents session_ui=\"{SESSION_UI}\" version=\"{VERSION}\">")
                        + QString(1000001, QLatin1Char('a')) + QStringLiteral("</documents>");
    MDLPSendDocument(doc, nullptr, 0, id, 0, org);
    const QString small = QStringLiteral("<documents session_ui=\"{SESSION_UI}\" version=\"{VERSION}\">")
                          + QString(999900, QLatin1Char('b')) + QStringLiteral("</documents>");
    MDLPSendDocument(small, nullptr, 0, id, 0, org);
    DoneMarkingClient();

    QFile log(logName);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = Codepage::fromAnsi(log.readAll());
    // The log must have recorded these calls, or the absence of the secrets below would prove
    // nothing.
    EXPECT_TRUE(text.contains(QStringLiteral("ID_ORG: ") + QString::number(org) + QStringLiteral(",method: POST, url: auth")));
    EXPECT_TRUE(text.contains(QStringLiteral("url: documents/send_large")));
    const auto r = service->Requests();
    const QJsonObject tokenBody = QJsonDocument::fromJson(service->Requests(QStringLiteral("/api/v1/token"))[0].Body).object();
    const QJsonObject sendBody =
        QJsonDocument::fromJson(service->Requests(QStringLiteral("/api/v1/documents/send"))[0].Body).object();
    const QJsonObject largeBody =
        QJsonDocument::fromJson(service->Requests(QStringLiteral("/api/v1/documents/send_large"))[0].Body).object();
    // The secret is sought both as it is and as it stands escaped in JSON. The long run of "a"
    // stands for the content of the large document.
    for (const QString &s : QStringList{oddSecret, JSONEscapeString(oddSecret), service->IssuedToken(), tokenBody.value(QStringLiteral("signature")).toString(),
                             sendBody.value(QStringLiteral("document")).toString(),
                             sendBody.value(QStringLiteral("sign")).toString(),
                             largeBody.value(QStringLiteral("sign")).toString(), QString(1000, QLatin1Char('a'))}) {
        // Every text contains the empty string, so an empty value here means a field was missing
        // from a body, not that something was logged.
        ASSERT_FALSE(s.isEmpty());
        // The first 2,000 characters are enough to find a document logged in part; on failure only
        // 60 are printed.
        EXPECT_FALSE(text.contains(s.left(2000))) << s.left(60).toStdString();
    }
    // Kept for reading by eye.
    if (!qEnvironmentVariableIsEmpty("VEX_KEEP_MDLP_LOG"))
        QFile::copy(logName, qEnvironmentVariable("VEX_KEEP_MDLP_LOG"));
    // Removed so that the tests after this one run without the debug log again.
    QFile::remove(flag.fileName());
}

TEST_F(marking_client, HelpersOfTheMarkingCode)
{
    EXPECT_EQ(dt::ToQDateTime(ParseMDLPDateTime(QStringLiteral("2024-03-01 12:00:00"))).toString(Qt::ISODate),
              QStringLiteral("2024-03-01T12:00:00"));
    // A time without a zone is taken as Moscow time and turned into local time: 12:00 at UTC+3 is
    // 14:00 at UTC+5.
    SetTimeZone("Asia/Yekaterinburg");
    EXPECT_EQ(dt::ToQDateTime(ParseMDLPDateTime(QStringLiteral("2024-03-01 12:00:00"))).toString(Qt::ISODate),
              QStringLiteral("2024-03-01T14:00:00"));
    const QString iso = QStringLiteral("2024-03-01T12:00:00Z");
    EXPECT_EQ(ParseMDLPDateTime(iso), StrToDateTimeProtected(iso, 0));
    // Guards the comparison above, which would also hold if both parsers had fallen back to 0.
    EXPECT_NE(ParseMDLPDateTime(iso), 0.0);
    // The time zone holds for the whole process, so it is set back for the tests that follow.
    SetTimeZone("Europe/Moscow");

    // Character 29 is the group separator between the fields of a code; it goes both from the
    // middle and from the end.
    EXPECT_EQ(StripGroupSeparators(QStringLiteral("01") + QChar(29) + QStringLiteral("21x") + QChar(29)),
              QStringLiteral("0121x"));
    // A true condition picks the third argument and a false one the second, so the values stand in
    // the order "if false, if true".
    EXPECT_EQ(TIfThen<DateTime>::IfThen(true, 1.0, 2.0), 2.0);
    EXPECT_EQ(TIfThen<DateTime>::Get(false, 1.0, 2.0), 1.0);
    EXPECT_EQ(MDLPThrottleTableSize(), 22);
    EXPECT_EQ(MDLPHTTPStatusText(408), QStringLiteral("Превышенно максимальное время обработки запроса (TIMEOUT)."));
    // A status missing from the table gives an empty text, not an error.
    EXPECT_EQ(MDLPHTTPStatusText(418), QString());
}

// Links in the service's answers reach only the service itself: a link to a plain-HTTP address,
// another host or port, a local file or an address with credentials is refused before any
// request, so neither the token nor the document leaves the service.
TEST_F(marking_client, LinksOfAnswersReachOnlyTheServiceItself)
{
    MdlpStandIn plain{MdlpStandIn::PlainHttp{}};
    MdlpStandIn stranger;
    // All three peers hold the same document, so a link followed by mistake would succeed; the
    // refusal cannot be confused with a missing file.
    service->PutDocument(QStringLiteral("d1"), "<doc/>");
    plain.PutDocument(QStringLiteral("d1"), "<doc/>");
    stranger.PutDocument(QStringLiteral("d1"), "<doc/>");
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString local = tmp.filePath(QStringLiteral("local.xml"));
    QFile lf(local);
    ASSERT_TRUE(lf.open(QIODevice::WriteOnly));
    lf.write("<local-secret/>");
    lf.close();

    const QString download = QStringLiteral("/api/v1/documents/download/d1");
    const QString port = QString::number(service->Port());
    struct Case
    {
        const char *name;
        QString link;
    };
    // Several links contain the service's own address in a misleading place: before the "@", where
    // it is merely a user name for the other host, or in the query of a file address. Looking for
    // the host somewhere in the text would accept them.
    const Case cases[] = {
        {"plain HTTP to a listening peer", QStringLiteral("http://") + plain.Host() + QStringLiteral("/files/doc/d1")},
        {"plain HTTP to the service's own port", QStringLiteral("http://") + service->Host() + QStringLiteral("/files/doc/d1")},
        {"another port", QStringLiteral("https://") + stranger.Host() + QStringLiteral("/files/doc/d1")},
        {"another host name", QStringLiteral("https://localhost:") + port + QStringLiteral("/files/doc/d1")},
        {"credentials before another host", QStringLiteral("https://") + service->Host() + QStringLiteral("@") + stranger.Host()
                                                 + QStringLiteral("/files/doc/d1")},
        {"a local file", QStringLiteral("file://") + local + QStringLiteral("?x=https://") + service->Host()},
        {"another scheme", QStringLiteral("ftp://") + service->Host() + QStringLiteral("/files/doc/d1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Authenticate();
        service->Script(download, Answer(200, "{\"link\":\"" + c.link.toUtf8() + "\"}"));
        // The buffer must be open for writing, or the check that it stayed empty would hold for
        // the wrong reason.
        QBuffer result;
        result.open(QIODevice::ReadWrite);
        const auto [cls, msg] = Raised([&] { MDLPGetDocument1(QStringLiteral("d1"), &result, nullptr, 0, org); });
        EXPECT_EQ(cls, QStringLiteral("EMDLP"));
        // The refusal comes from the query and is passed on by the document call, so both prefixes
        // stand before the text.
        EXPECT_EQ(msg, QStringLiteral("Ошибка в MDLPGetDocument: Ошибка в MDLPQueryData: Адрес не принадлежит сервису МДЛП, "
                                      "запрос не выполнен: ")
                           + c.link);
        EXPECT_TRUE(result.data().isEmpty());
        // The service saw the question only; the other peers nothing at all.
        const auto seen = service->Requests();
        // The token was already cached, so the request for the link is the only one.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].Path, download);
        EXPECT_TRUE(plain.Requests().empty());
        EXPECT_TRUE(stranger.Requests().empty());
    }

    // A link no request can be made of is refused at once, not retried for the whole budget.
    Authenticate();
    // The JSON escape puts a control character into the link, and a space follows; neither can
    // stand in an address. The link is relative, so it is not turned down for its host.
    service->Script(download, Answer(200, "{\"link\":\"files/doc/\\u0001d1 x\"}"));
    const auto [badClass, badMessage] = Raised([&] { MDLPGetDocument(QStringLiteral("d1"), nullptr, 0, org); });
    EXPECT_EQ(badClass, QStringLiteral("EMDLP"));
    // Compared up to the control character only, since the rest of the address cannot be matched
    // as plain text.
    EXPECT_TRUE(badMessage.contains(QStringLiteral("Неправильный адрес запроса к сервису МДЛП: files/doc/"))) << badMessage.toStdString();
    EXPECT_TRUE(Pauses().empty());
    EXPECT_EQ(service->Requests().size(), 1u);

    // A ticket's link is held to the same rule; the service's own link still serves.
    Authenticate();
    service->Script(QStringLiteral("/api/v1/documents/d1/ticket"),
                    Answer(200, "{\"link\":\"http://" + plain.Host().toUtf8() + "/files/ticket/d1\"}"));
    EXPECT_EQ(Raised([&] { MDLPGetTicket(QStringLiteral("d1"), nullptr, 0, false, org); }).first, QStringLiteral("EMDLP"));
    EXPECT_TRUE(plain.Requests().empty());
    // The scheme is compared without regard to case, so the service's own address in capitals
    // still passes.
    service->Script(download, Answer(200, "{\"link\":\"HTTPS://" + service->Host().toUtf8() + "/files/doc/d1\"}"));
    EXPECT_EQ(MDLPGetDocument(QStringLiteral("d1"), nullptr, 0, org), QStringLiteral("<doc/>"));

    // A sandbox set up as plain HTTP (a local test service) is reached over HTTP, with its links.
    ini()->SetMDLPSandboxHost(QStringLiteral("http://") + plain.Host());
    // The production host stays configured throughout, so it is the flag that brings the sandbox's
    // address into use.
    QFile flag(GetProgramDir() + QStringLiteral("mdlp_sandbox.flag"));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    DoneMarkingClient();
    // A token kept from the service would otherwise be sent to the sandbox; the Authorization
    // check below expects one issued by the sandbox itself.
    QFile::remove(MDLPTokenCacheFileName());
    InitMarkingClient();
    EXPECT_EQ(GetMDLPBaseURL(true), plain.BaseUrl());
    EXPECT_EQ(MDLPGetDocument(QStringLiteral("d1"), nullptr, 0, org), QStringLiteral("<doc/>"));
    // The link was followed on the sandbox, although it is plain HTTP: it belongs to the address
    // set up for the sandbox.
    EXPECT_EQ(plain.Requests(QStringLiteral("/files/doc/d1")).size(), 1u);
    EXPECT_EQ(plain.Requests(QStringLiteral("/files/doc/d1"))[0].Header("Authorization"),
              QStringLiteral("token ") + plain.IssuedToken());
    // Without the flag the same setting is not used: the production host is HTTPS only.
    QFile::remove(flag.fileName());
    // The sandbox setting still holds the plain HTTP address here; with the flag gone it has no
    // effect.
    EXPECT_EQ(GetMDLPBaseURL(true), service->BaseUrl());
}
