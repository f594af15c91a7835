// Tokens: validity against the clock, the refusals of the authentication, logout.
#include "MarkingFixture.h"

#include "DBThread.h"
#include "MemDataSet.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {
// Returns -1 when the organisation has no row. That differs from 0, which is a real interval: the
// one stored when life_time is not a number.
int cachedInterval(qint64 id)
{
    // Locate moves the cursor of the shared data set, so the lock covers both the search and the
    // reading of the field; otherwise another thread could move the cursor in between.
    std::lock_guard<std::recursive_mutex> g(MDLPTokenCacheLock());
    MemDataSet *ds = GetMDLPTokenCache();
    return ds->Locate(QStringLiteral("ID"), Variant(id)) ? ds->FieldByName(QStringLiteral("INTERVAL"))->AsInteger() : -1;
}
} // namespace

TEST_F(marking_client, ATokenIsReusedWhileItsWholeMinutesStayBelowItsLifeTime)
{
    struct Case
    {
        const char *name;
        QByteArray lifeTime; // "life_time" of the answer, empty: none
        int later;           // seconds after the authentication
        int interval;
        bool reused;
    };
    // Seconds are cut to whole minutes and must stay below the interval: 1799 s give 29 < 30,
    // reused; 1800 s give 30, expired; 2670 s give 44 < 45, reused. A missing life_time counts as
    // 30, an unreadable one as 0, and since 0 < 0 is false that token expires at once.
    const Case cases[] = {
        {"29 min 59 s of 30", "30", 29 * 60 + 59, 30, true},
        {"30 min of 30", "30", 30 * 60, 30, false},
        {"no life_time", "", 0, 30, true},
        {"life_time not a number", "\"x\"", 0, 0, false},
        {"life_time as text", "\"45\"", 44 * 60 + 30, 45, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before authenticating, because the age of the token is counted from this moment.
        dt::SetNowForTests(Moment(10, 0));
        service->LifeTime = c.lifeTime;
        const QString token = Authenticate();
        EXPECT_EQ(cachedInterval(org), c.interval);
        // A DateTime counts days, so the seconds are divided by 86400.
        dt::SetNowForTests(Moment(10, 0) + c.later / 86400.0);
        QString cached;
        GetCachedMDLPToken(cached, org);
        EXPECT_EQ(cached, c.reused ? token : QString());
        // An expired row is gone; the next call authenticates again.
        if (!c.reused) {
            // The lookup above removed the row itself instead of just passing over it.
            EXPECT_EQ(cachedInterval(org), -1);
            service->Script(QStringLiteral("/api/v1/t"), Answer(200, "ok"));
            QString r;
            MDLPQuery(QStringLiteral("t"), QString(), QString(), r, false, false, 0, nullptr, org);
            // Authenticate leaves no requests of its own in the list, so this one was caused by
            // MDLPQuery.
            EXPECT_EQ(service->Requests(QStringLiteral("/api/v1/auth")).size(), 1u);
        }
        SaveMDLPTokenCache();
        QFile::remove(MDLPTokenCacheFileName());
    }
}

TEST_F(marking_client, LogoutSendsTheTokenOnlyWhenThereIsOne)
{
    MDLPLogout(nullptr, org);
    // Without a cached token the logout does not authenticate just to be able to log out.
    EXPECT_TRUE(service->Requests().empty());

    const QString token = Authenticate();
    MDLPLogout(nullptr, org);
    const auto r = service->Requests();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Method, QStringLiteral("GET"));
    EXPECT_EQ(r[0].Path, QStringLiteral("/api/v1/auth/logout"));
    EXPECT_EQ(r[0].Header("Authorization"), QStringLiteral("token ") + token);
    // The logout also drops the cached row, so the ended token is not offered again.
    EXPECT_EQ(cachedInterval(org), -1);
}

TEST_F(marking_client, AuthenticationIsRefusedBeforeAnyRequestWithoutTheOrganisationsData)
{
    struct Case
    {
        const char *name;
        // Runs inside the loop, since the ID of a new organisation is known only after the insert;
        // the %1 of the message is filled from it.
        std::function<qint64()> prepare;
        QString message;
    };
    // Each case lacks one thing. The three organisations with missing data have no thumbprint
    // either, yet the message names the missing data, so the thumbprint is checked last.
    const std::vector<Case> cases = {
        {"no row", [] { return qint64(77); }, "Контрагент 77 не найден в нашей базе (MDLPCreateToken)"},
        {"no subject ID", [&] { return AddOrg(QString(), QStringLiteral("cid"), secret); },
         "Контрагент %1 не имеет кода SYS_ID в системе MDLP (MDLPCreateToken)"},
        {"no client ID", [&] { return AddOrg(sysId, QString(), secret); },
         "Идентификатор клиента в учетной системе не указан для данного контрагента: %1 (MDLPCreateToken)"},
        {"no secret", [&] { return AddOrg(sysId, QStringLiteral("cid"), QString()); },
         "Секретный код клиента в учетной системе не указан для данного контрагента: %1 (MDLPCreateToken)"},
        {"no thumbprint", [&] { return AddOrg(sysId, QStringLiteral("cid"), secret); },
         "Не указан отпечаток ключа сертификата для данного рабочего места (либо общий для всех рабочих мест в этой "
         "базе (MDLPCreateToken)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 target = c.prepare();
        QString token;
        const auto [cls, msg] = Raised([&] { MDLPCreateToken(nullptr, token, target); });
        EXPECT_EQ(cls, QStringLiteral("EMDLP"));
        // QString::arg warns when the text has no placeholder, so the messages without %1 are
        // compared as they are.
        EXPECT_EQ(msg, c.message.contains(QLatin1String("%1")) ? c.message.arg(target) : c.message);
        EXPECT_TRUE(service->Requests().empty());
        EXPECT_TRUE(token.isEmpty());
    }

    // A thumbprint set only for the whole database serves this workstation.
    const qint64 shared = AddOrg(sysId, QStringLiteral("cid"), secret);
    dm->Ini()->SetMDLPThumbprint(shared, certs().RsaThumbprint);
    QString token;
    MDLPCreateToken(nullptr, token, shared);
    EXPECT_EQ(token, service->IssuedToken());
    // The thumbprint travels as `user_id`, so the body shows which setting was taken.
    EXPECT_EQ(QJsonDocument::fromJson(service->Requests(QStringLiteral("/api/v1/auth"))[0].Body)
                  .object()
                  .value(QStringLiteral("user_id"))
                  .toString(),
              certs().RsaThumbprint);
}

TEST_F(marking_client, UnexpectedAuthenticationAnswersAndEscapedValues)
{
    struct Case
    {
        const char *name;
        QString path;
        QByteArray body;
        QString message;
    };
    // All these answers come with status 200, so the fault has to be found in the body. An
    // `error_description` is quoted by itself, anything else as the whole body.
    const Case cases[] = {
        {"error of auth", "/api/v1/auth", "{\"error_description\":\"bad\"}",
         "Пришел ответ от сервера с ошибкой: bad (MDLPCreateToken)"},
        {"HTML of auth", "/api/v1/auth", "<html>", "Неожиданный ответ от сервера: <html> (MDLPCreateToken)"},
        {"auth without code", "/api/v1/auth", "{\"x\":1}", "Неожиданный ответ от сервера: {\"x\":1} (MDLPCreateToken)"},
        {"token not JSON", "/api/v1/token", "oops", "Неожиданный ответ на запрос токена: oops (MDLPCreateToken)"},
        {"token without token", "/api/v1/token", "{\"life_time\":30}",
         "Неожиданный ответ назапрос токена: {\"life_time\":30} (MDLPCreateToken)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The token request is made only after the first step has returned a code, so that step
        // must succeed for these cases.
        if (c.path.endsWith(QLatin1String("token")))
            service->Script(QStringLiteral("/api/v1/auth"), Answer(200, "{\"code\":\"c1\"}"));
        service->Script(c.path, Answer(200, c.body));
        QString token;
        const auto [cls, msg] = Raised([&] { MDLPCreateToken(nullptr, token, org); });
        EXPECT_EQ(cls, QStringLiteral("EMDLP"));
        EXPECT_EQ(msg, c.message);
        // A failed authentication leaves no half-filled row in the cache.
        EXPECT_EQ(cachedInterval(org), -1);
    }

    // A secret with a quote and a backslash arrives as valid JSON holding exactly that secret.
    const QString odd = QStringLiteral("a\"b\\c");
    const qint64 other = AddOrg(sysId, QStringLiteral("cid"), odd);
    ini()->SetMDLPThumbprint(other, certs().RsaThumbprint);
    service->ClearRequests();
    QString token;
    MDLPCreateToken(nullptr, token, other);
    QJsonParseError err;
    const QJsonDocument auth = QJsonDocument::fromJson(service->Requests(QStringLiteral("/api/v1/auth"))[0].Body, &err);
    // Checked apart from the value, because a body that fails to parse gives an empty document and
    // the comparison below would not tell why.
    EXPECT_EQ(err.error, QJsonParseError::NoError);
    EXPECT_EQ(auth.object().value(QStringLiteral("client_secret")).toString(), odd);
}

TEST_F(marking_client, AnUnreadableCacheFileCountsAsEmpty)
{
    Authenticate();
    // The client is stopped before the file is overwritten and started afterwards, so the start
    // meets the damaged file.
    DoneMarkingClient();
    QFile f(MDLPTokenCacheFileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a data packet");
    f.close();
    InitMarkingClient();
    QString cached;
    GetCachedMDLPToken(cached, org);
    EXPECT_TRUE(cached.isEmpty());
    EXPECT_EQ(cachedInterval(org), -1);
}

TEST_F(marking_client, AWorkerThreadAuthenticatesOnItsOwnAttachment)
{
    // The thumbprint only in the database-wide settings: both reads go through the worker's attachment.
    ini()->SetMDLPThumbprint(org, QString());
    dm->Ini()->SetMDLPThumbprint(org, certs().RsaThumbprint);
    class Job : public TDBThread
    {
    public:
        explicit Job(qint64 id) : TDBThread(true, enFibPlus), FId(id) {}
        QString Token, Error;

    protected:
        void Execute() override
        {
            // Must come first: the settings and the organisation are read through this thread's
            // own connection.
            ConnectDB();
            try {
                MDLPCreateToken(nullptr, Token, FId);
            } catch (const Exception &e) {
                // The error is kept as text, since an exception cannot cross from the worker to
                // the test's thread by itself.
                Error = e.message();
            }
        }
        qint64 FId;
    };
    Job job(org);
    job.start();
    // `Token` and `Error` are read without a lock, which is right only once the thread has
    // finished.
    ASSERT_TRUE(job.wait(60000));
    EXPECT_EQ(job.Error, QString());
    EXPECT_EQ(job.Token, service->IssuedToken());
    EXPECT_EQ(service->Requests(QStringLiteral("/api/v1/token"))[0].Note, QStringLiteral("verified"));
}

// A token longer than the old 40 characters is kept whole: sent whole, and whole again after a
// restart; a cache file of the old layout keeps its tokens and takes a long one afterwards.
TEST_F(marking_client, ALongTokenIsKeptWhole)
{
    // The pieces are 13 to 15 characters long, and the loop stops at 1510. The running number
    // makes them differ, so a token cut or joined wrongly cannot compare equal.
    QString longToken;
    for (int i = 0; longToken.size() < 1500; ++i)
        longToken += QStringLiteral("eyJhbGciOi.") + QString::number(i) + QLatin1Char('-');
    const QString path = QStringLiteral("/api/v1/t");
    // Makes one query and returns the Authorization header that arrived with it, or an empty
    // string if no request reached the path.
    auto tokenSent = [&] {
        service->Script(path, Answer(200, "ok"));
        QString r;
        MDLPQuery(QStringLiteral("t"), QString(), QString(), r, false, false, 0, nullptr, org);
        const auto seen = service->Requests(path);
        return seen.empty() ? QString() : seen.back().Header("Authorization");
    };

    service->Script(QStringLiteral("/api/v1/auth"), Answer(200, "{\"code\":\"c1\"}"));
    service->Script(QStringLiteral("/api/v1/token"), Answer(200, "{\"token\":\"" + longToken.toUtf8() + "\",\"life_time\":30}"));
    EXPECT_EQ(tokenSent(), QStringLiteral("token ") + longToken);
    DoneMarkingClient();
    InitMarkingClient();
    service->ClearRequests();
    EXPECT_EQ(tokenSent(), QStringLiteral("token ") + longToken);
    EXPECT_TRUE(service->Requests(QStringLiteral("/api/v1/auth")).empty());

    // The file of the earlier layout.
    DoneMarkingClient();
    {
        // The TOKEN field has the old width of 40. With INTERVAL 30 the row is valid until 30
        // whole minutes after its start at 10:00.
        MemDataSet old;
        old.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint, 0);
        old.GetFieldDefs().Add(QStringLiteral("TOKEN"), ftString, 40);
        old.GetFieldDefs().Add(QStringLiteral("INTERVAL"), ftInteger, 0);
        old.GetFieldDefs().Add(QStringLiteral("STARTDT"), ftDateTime, 0);
        old.CreateDataSet();
        old.Append();
        old.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(org);
        old.FieldByName(QStringLiteral("TOKEN"))->SetAsString(QStringLiteral("short-token"));
        old.FieldByName(QStringLiteral("INTERVAL"))->SetAsInteger(30);
        old.FieldByName(QStringLiteral("STARTDT"))->SetAsDateTime(Moment(10, 0));
        old.Post();
        old.SaveToFile(MDLPTokenCacheFileName(), PacketFormat::Binary);
    }
    InitMarkingClient();
    service->ClearRequests();
    EXPECT_EQ(tokenSent(), QStringLiteral("token short-token"));
    // Dropped by its value, so the next query has to authenticate and store the long token in the
    // data set loaded from the old file.
    DropCachedMDLPToken(QStringLiteral("short-token"));
    service->Script(QStringLiteral("/api/v1/auth"), Answer(200, "{\"code\":\"c2\"}"));
    service->Script(QStringLiteral("/api/v1/token"), Answer(200, "{\"token\":\"" + longToken.toUtf8() + "\"}"));
    // The width of the loaded field must not cut the new token to 40 characters.
    EXPECT_EQ(tokenSent(), QStringLiteral("token ") + longToken);
}
