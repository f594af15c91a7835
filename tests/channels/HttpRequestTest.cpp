// The one HTTP client against a stand-in server on 127.0.0.1: methods, headers and bodies both
// ways, TLS verification, time-outs, Abort, no redirects, allowed schemes and streaming to a file.
#include "HttpRequest.h"
#include "HttpStandIn.h"
#include "TestTlsCertificates.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

// Mirrors the request so that one answer checks both directions: the method and X-Test come back
// as headers, and the body returns behind a prefix, so a PUT of {"x":1} is answered with "answer
// to PUT:{"x":1}". The reason "Made Here" is not the standard one for 201, so a client that filled
// in the reason from the code would be caught.
HttpStandInAnswer echo(const HttpStandInRequest &r)
{
    HttpStandInAnswer a;
    a.Status = 201;
    a.Reason = "Made Here";
    a.Headers << qMakePair(QByteArray("X-Method"), r.Method) << qMakePair(QByteArray("X-Echo"), r.Header("X-Test"));
    a.Body = "answer to " + r.Method + ':' + r.Body;
    return a;
}

// Finds the VmRSS line, the resident size of this process in kB. The prefix has six characters, so
// mid(6), trimmed and cut at the first space, turns "VmRSS:   51234 kB" into 51234. Without such a
// line the result is 0.
qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace

TEST(channels, HttpRequestSendsMethodsHeadersAndBodies)
{
    HttpStandIn server(echo);
    QTemporaryDir dir;
    const QString bodyFile = dir.filePath(QStringLiteral("body.bin"));
    QByteArray fileBody;
    // The pattern repeats every 251 bytes, which divides no power of two, so a lost or swapped
    // buffer block shows up: dropping 4096 bytes would shift the rest by 80. It also holds zero
    // bytes and bytes above 127.
    for (int i = 0; i < 300000; ++i)
        fileBody += char(i % 251);
    {
        // The inner block closes the file, so its buffered bytes are written before a request is
        // given its path.
        QFile f(bodyFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(fileBody);
    }
    // For a fromFile case the request gets only the path, and body serves as the expected content.
    // An empty body means that neither SetBody nor SetBodyFile is called, which the last POST
    // checks for a method that normally carries one.
    struct Case
    {
        const char *method;
        QByteArray body;
        bool fromFile;
    } cases[] = {
        {"GET", {}, false},          {"POST", "a=1&b=2", false}, {"PUT", "{\"x\":1}", false},
        {"DELETE", {}, false},       {"PATCH", "patch", false},   {"POST", fileBody, true},
        {"POST", {}, false},
    };
    // Indexes the requests of the one server shared by all cases: request n belongs to case n as
    // long as each Perform sends exactly one request.
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE((c.method + QByteArray(c.fromFile ? " from a file" : "") + " #" + QByteArray::number(n)).toStdString());
        THttpRequest r(QString::fromLatin1(c.method), server.Url(QStringLiteral("/path?q=1")));
        r.SetHeader(QStringLiteral("X-Test"), QStringLiteral("значение"));
        if (c.fromFile)
            r.SetBodyFile(bodyFile);
        else if (!c.body.isEmpty())
            r.SetBody(c.body);
        // Has to stop the test on failure, because a failed request may have left no entry for
        // at(n) below.
        ASSERT_TRUE(r.Perform()) << r.ErrorText().toStdString();
        const HttpStandInRequest got = server.Requests().at(n++);
        EXPECT_EQ(got.Method, QByteArray(c.method));
        EXPECT_EQ(got.Target, QByteArray("/path?q=1"));
        EXPECT_EQ(QString::fromUtf8(got.Header("X-Test")), QStringLiteral("значение"));
        // libcurl can add "Expect: 100-continue" to a larger upload by itself and then wait for an
        // interim answer. No request may carry the header, the 300000-byte one included.
        EXPECT_TRUE(got.Header("Expect").isEmpty());
        EXPECT_EQ(got.Body, c.body);
        EXPECT_EQ(r.Status(), 201);
        EXPECT_EQ(r.StatusText(), QStringLiteral("Made Here"));
        // The server sent "X-Method"; asking for it in lower case checks that header names are
        // matched without regard to case.
        EXPECT_EQ(r.Header("x-method"), QByteArray(c.method));
        EXPECT_EQ(r.Body(), "answer to " + QByteArray(c.method) + ':' + c.body);
        EXPECT_EQ(r.CurlCode(), 0);
    }
}

TEST(channels, HttpRequestFollowsNoRedirectAndRefusesOtherSchemes)
{
    HttpStandIn server([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Status = 302;
        a.Reason = "Found";
        a.Headers << qMakePair(QByteArray("Location"), QByteArray("/elsewhere"));
        return a;
    });
    THttpRequest r(QStringLiteral("GET"), server.Url(QStringLiteral("/start")));
    ASSERT_TRUE(r.Perform());
    EXPECT_EQ(r.Status(), 302);
    EXPECT_EQ(r.Header("Location"), QByteArray("/elsewhere"));
    // A followed redirect would have left a second request, for /elsewhere, in the server's list.
    EXPECT_EQ(server.Requests().size(), 1u);

    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("secret.txt"));
    QFile f(local);
    f.open(QIODevice::WriteOnly);
    f.write("secret");
    f.close();
    // The ftp address names a port that does accept connections, so its failure cannot be put down
    // to a dead port.
    const QString refused[] = {QStringLiteral("file://") + local, QStringLiteral("ftp://127.0.0.1:%1/x").arg(server.Port()),
                               QStringLiteral("gopher://127.0.0.1/x"), QStringLiteral("dict://127.0.0.1/x")};
    for (const QString &url : refused) {
        SCOPED_TRACE(url.toStdString());
        THttpRequest x(QStringLiteral("GET"), url);
        EXPECT_FALSE(x.Perform());
        // The exact code matters: a connection or read error would mean that the scheme had been
        // let through and tried.
        EXPECT_EQ(x.CurlCode(), int(CURLE_UNSUPPORTED_PROTOCOL));
        EXPECT_TRUE(x.Body().isEmpty());
    }
    // A request restricted to https refuses plain http.
    THttpRequest plain(QStringLiteral("GET"), server.Url(QStringLiteral("/")));
    plain.SetSchemes(THttpRequest::SchemeHttps);
    EXPECT_FALSE(plain.Perform());
    // Still the single request of the redirect check, so the refused plain http one never arrived.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(channels, HttpRequestVerifiesTheServerCertificate)
{
    const TestTlsCertificates &certs = GetTestTlsCertificates();
    const auto hello = [](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Body = "secret body";
        return a;
    };
    // Both servers give the same answer and differ only in their certificates, so the outcome of
    // each case depends on the trust settings alone.
    HttpStandIn trusted(hello, certs.ServerCert, certs.ServerKey);
    HttpStandIn other(hello, certs.OtherServerCert, certs.OtherServerKey);
    // The last two cases use the same server and the same CA file. Only the device flag differs,
    // so it alone turns the refusal into an accepted connection.
    struct Case
    {
        const char *name;
        HttpStandIn *server;
        QString caFile;
        bool device;
        bool ok;
    } cases[] = {
        {"system store only", &trusted, QString(), false, false},
        {"test CA named", &trusted, certs.CAFile, false, true},
        {"another CA's certificate", &other, certs.CAFile, false, false},
        {"a device's own certificate", &other, certs.CAFile, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        THttpRequest r(QStringLiteral("GET"), c.server->Url(QStringLiteral("/")));
        r.SetCAFile(c.caFile);
        r.SetAcceptDeviceCertificate(c.device);
        EXPECT_EQ(r.Perform(), c.ok) << r.ErrorText().toStdString();
        EXPECT_EQ(r.Body(), c.ok ? QByteArray("secret body") : QByteArray());
        EXPECT_EQ(r.Status(), c.ok ? 200 : 0);
    }
}

TEST(channels, HttpRequestEndsAStalledBodyAtTheTimeOutAndOnAbort)
{
    // The body is meant to have 100000 bytes but stops after 1000. Each request below therefore
    // gets a good start and then nothing more, so it can end only by its time-out or by being
    // stopped.
    HttpStandIn server([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.GeneratedSize = 100000;
        a.StallAfter = 1000;
        return a;
    });
    {
        THttpRequest r(QStringLiteral("GET"), server.Url(QStringLiteral("/stall")));
        r.SetTotalTimeout(700);
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(r.Perform());
        EXPECT_EQ(r.CurlCode(), int(CURLE_OPERATION_TIMEDOUT));
        // The limit is 700 ms; the wide bound leaves room for a slow machine and still catches a
        // request that hangs.
        EXPECT_LT(t.elapsed(), 5000);
        // A time-out is a failure but no abort, so a caller can tell the two apart.
        EXPECT_FALSE(r.Aborted());
    }
    {
        THttpRequest r(QStringLiteral("GET"), server.Url(QStringLiteral("/stall")));
        r.Send();
        int slices = 0;
        // Each Wait gives up after 30 ms with Pending. The fifth Pending raises slices to 5 and
        // ends the loop; a request that finished earlier would leave it below 5 and fail the next
        // check.
        while (r.Wait(30) == THttpRequest::Pending && ++slices < 5) {
        }
        EXPECT_EQ(slices, 5);
        r.Abort();
        // Abort alone does not report the result: the next Wait does, with Failed.
        EXPECT_EQ(r.Wait(30), THttpRequest::Failed);
        EXPECT_TRUE(r.Aborted());
    }
    {
        // The stop check of Perform and a progress report that answers false end it as well.
        THttpRequest r(QStringLiteral("GET"), server.Url(QStringLiteral("/stall")));
        int asked = 0;
        // The check answers false twice and true on the third call, so Perform has to ask it
        // repeatedly while no data arrives.
        EXPECT_FALSE(r.Perform([&] { return ++asked == 3; }));
        EXPECT_TRUE(r.Aborted());
        THttpRequest p(QStringLiteral("GET"), server.Url(QStringLiteral("/stall")));
        qint64 seen = 0;
        p.SetProgress([&](qint64 now, qint64, qint64, qint64) {
            seen = now;
            // Goes on while fewer than 1000 bytes have come and stops at the stall point. As the
            // server sends no more than that, the last value seen is exactly 1000.
            return now < 1000;
        });
        EXPECT_FALSE(p.Perform());
        EXPECT_TRUE(p.Aborted());
        EXPECT_EQ(seen, 1000);
    }
}

TEST(channels, HttpRequestStreamsALargeAnswerToAFile)
{
    // 104857600 bytes, large enough for a body held in memory to stand out clearly from the normal
    // growth of the process.
    const qint64 size = 100LL * 1024 * 1024;
    HttpStandIn server([&](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.GeneratedSize = size;
        return a;
    });
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Taken after the server and the file are set up and before the request exists, so their
    // memory does not count as growth.
    const qint64 before = residentKb();
    qint64 peak = before;
    THttpRequest r(QStringLiteral("GET"), server.Url(QStringLiteral("/big")));
    r.SetResponseDevice(&out);
    // Sampled during the transfer, because memory that is released at its end would not show in a
    // reading taken afterwards.
    r.SetProgress([&](qint64, qint64, qint64, qint64) {
        peak = qMax(peak, residentKb());
        return true;
    });
    ASSERT_TRUE(r.Perform()) << r.ErrorText().toStdString();
    // Closing writes out what QFile still buffers; the size on disk is compared only after that.
    out.close();
    EXPECT_TRUE(r.Body().isEmpty());
    EXPECT_EQ(QFileInfo(out.fileName()).size(), size);
    ::testing::Test::RecordProperty("ResidentGrowthKb", int(peak - before));
    // The limit is 20480 kB, while a body kept whole would add about 102400 kB.
    EXPECT_LT(peak - before, 20 * 1024) << "resident size grew by " << (peak - before) << " kB";
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // Looks at the start, at offset 34952533 and at the last seven bytes, from 104857593, so a
    // shift or a gap anywhere before the end is noticed without reading the whole file.
    for (qint64 at : {qint64(0), size / 3, size - 7}) {
        out.seek(at);
        const QByteArray got = out.read(7);
        for (int i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], HttpStandIn::GeneratedByte(at + i));
    }
}

TEST(channels, HttpRequestKeepsTheConnectionsOfARunForTheSameServerOnly)
{
    const TestTlsCertificates &certs = GetTestTlsCertificates();
    // Returns the Authorization header that arrived. A request sent without one must get "seen "
    // with nothing after it, even on a connection that carried a token just before.
    const auto answer = [](const HttpStandInRequest &r) {
        HttpStandInAnswer a;
        a.Body = "seen " + r.Header("Authorization");
        return a;
    };
    // Servers: two TLS ones (two ports) and a plain one, reached by its address or under another
    // host name that connects to the same port.
    enum { A, B, Plain };
    // An empty authorization means that the header is not set at all. With otherName the address
    // is always built from the plain server's port, so it goes together with Plain.
    struct Step
    {
        int server;
        bool otherName;
        bool device;
        const char *authorization;
    };
    struct Case
    {
        const char *name;
        bool kept;
        std::vector<Step> steps;
        // Connections opened per server, in the order of the enum. In the last case the first
        // request opens one that is kept, the device request opens its own, the third reuses the
        // kept one and the fourth opens another: 1 + 1 + 0 + 1 = 3.
        int connections[3];
    } cases[] = {
        {"no kept connections: each request its own", false, {{A, false, false, "token a"}, {A, false, false, ""}, {A, false, false, ""}}, {3, 0, 0}},
        {"one connection for a run to one server, each request with its own headers",
         true,
         {{A, false, false, "token a"}, {A, false, false, ""}, {A, false, false, "token b"}},
         {1, 0, 0}},
        {"another port is another connection", true, {{A, false, false, "token a"}, {B, false, false, ""}, {A, false, false, ""}, {B, false, false, ""}}, {1, 1, 0}},
        {"another host name on the same server is another connection",
         true,
         {{Plain, false, false, "token a"}, {Plain, true, false, ""}, {Plain, false, false, ""}, {Plain, true, false, ""}},
         {0, 0, 2}},
        {"a device's request takes none and leaves none", true, {{A, false, false, ""}, {A, false, true, ""}, {A, false, false, ""}, {A, false, true, ""}}, {3, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New servers for each case, so the connection and request counts start from zero.
        HttpStandIn a(answer, certs.ServerCert, certs.ServerKey), b(answer, certs.ServerCert, certs.ServerKey), plain(answer);
        HttpStandIn *servers[] = {&a, &b, &plain};
        const QByteArray port = QByteArray::number(plain.Port());
        // Entries have libcurl's form host:port:connect-host:connect-port. The made-up name thus
        // reaches the plain server without a DNS lookup, while for connection reuse it remains a
        // different host.
        THttpRequest::SetConnectTo({"other.test:" + port + ":127.0.0.1:" + port});
        {
            // Lives in this inner block so that the run ends while the servers still exist and can
            // report their connections closed.
            std::optional<THttpConnections> run;
            if (c.kept)
                run.emplace();
            ASSERT_EQ(THttpConnections::Current() != nullptr, c.kept);
            std::vector<qsizetype> seen(3, 0);
            for (const Step &s : c.steps) {
                const QString url = s.otherName ? QStringLiteral("http://other.test:%1/x").arg(plain.Port())
                                                : servers[s.server]->Url(QStringLiteral("/x"));
                // A new request object for every step: a reused connection can come only from the
                // set passed to SetConnections, which is null in the case without kept
                // connections.
                THttpRequest r(QStringLiteral("GET"), url);
                r.SetCAFile(certs.CAFile);
                r.SetAcceptDeviceCertificate(s.device);
                r.SetConnections(THttpConnections::Current());
                if (*s.authorization)
                    r.SetHeader(QStringLiteral("Authorization"), QString::fromLatin1(s.authorization));
                ASSERT_TRUE(r.Perform()) << r.ErrorText().toStdString();
                EXPECT_EQ(r.Body(), "seen " + QByteArray(s.authorization));
                const std::vector<HttpStandInRequest> got = servers[s.server]->Requests();
                // Exactly one more request on the expected server, which also makes back() the
                // request of this step.
                ASSERT_EQ(got.size(), size_t(++seen[size_t(s.server)]));
                EXPECT_EQ(got.back().Header("Authorization"), QByteArray(s.authorization));
            }
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(servers[i]->Connections(), c.connections[i]) << "server " << i;
        }
        // The run's end closes what it kept.
        for (HttpStandIn *server : servers)
            EXPECT_TRUE(server->WaitAllClosed(5000));
        // The mapping is static and would otherwise apply to later requests as well.
        THttpRequest::SetConnectTo({});
    }
    // A set opened inside another leaves the outer one the thread's.
    THttpConnections outer;
    {
        THttpConnections inner;
        EXPECT_EQ(THttpConnections::Current(), &outer);
    }
    // The end of the inner set must not clear the thread's current one either.
    EXPECT_EQ(THttpConnections::Current(), &outer);
}

TEST(channels, HttpMultipartBuildsTheBodyByteForByte)
{
    THttpMultipart m("0000002A_Synapse_boundary");
    // The length is given explicitly because the data begins with a zero byte, at which a plain C
    // string would end. The CR LF at its end must stay in the part, in front of the CR LF that
    // belongs to the delimiter.
    m.AddPart({"content-disposition: form-data; name=\"f\"; filename=\"a.bin\"", "Content-Type: Application/octet-string"},
              QByteArray("\x00\x01\r\n", 4));
    m.AddPart({"Content-Disposition: form-data; name=\"k\""}, "v");
    EXPECT_EQ(m.ContentType(), QByteArray("multipart/form-data; boundary=0000002A_Synapse_boundary"));
    const QByteArray expected = QByteArray("--0000002A_Synapse_boundary\r\n"
                                           "content-disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n"
                                           "Content-Type: Application/octet-string\r\n\r\n")
                                + QByteArray("\x00\x01\r\n", 4)
                                + QByteArray("\r\n--0000002A_Synapse_boundary\r\n"
                                             "Content-Disposition: form-data; name=\"k\"\r\n\r\nv"
                                             "\r\n--0000002A_Synapse_boundary--\r\n");
    EXPECT_EQ(m.Finish(), expected);
    // The user and password, the query and the fragment are dropped; the host and the path stay.
    EXPECT_EQ(THttpRequest::LogUrl(QStringLiteral("https://u:p@h.example/bot123/send?token=abc#x")),
              QStringLiteral("https://h.example/bot123/send"));
}
