// The download client in front of the user against a stand-in server: redirects, HEAD, the header
// readers, the file's time, the progress texts of the wait window with an injected clock, and Stop.
#include "FormatSettings.h"
#include "HttpStandIn.h"
#include "RecordingUiPort.h"
#include "StringList.h"
#include "SynapseAdvUnit.h"
#include "zvWaitUnit1.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// A recording port whose wait windows ask to stop at the n-th "Прочитано байт" line (0: never).
class StoppingUiPort : public TRecordingUiPort
{
public:
    int StopAt = 0;
    // Counts over all wait windows of this port, so a test that uses StopAt after other transfers
    // has to set it back to 0.
    int Reports = 0;

    // Wraps the view of the base class instead of replacing it, so the usual records are still
    // made.
    std::unique_ptr<IWaitView> CreateWaitView(TMyWait &wait) override
    {
        class View : public IWaitView
        {
        public:
            View(StoppingUiPort &port, TMyWait &wait, std::unique_ptr<IWaitView> inner)
                : FPort(port), FWait(wait), FInner(std::move(inner)) {}
            void RefreshData() override
            {
                // The inner view goes first, so the line that triggers the stop has already been
                // recorded.
                FInner->RefreshData();
                const QString line = FWait.AdvancedText();
                // A refresh that repeats the same text is not a new report, so only changed lines
                // count.
                if (line.startsWith(QStringLiteral("Прочитано байт")) && line != FLast) {
                    FLast = line;
                    // The count is raised before the comparison, so it is at least 1 and a StopAt
                    // of 0 never matches. Equality also means the stop is asked for only once.
                    if (++FPort.Reports == FPort.StopAt) {
                        TMyWait *w = &FWait;
                        // Queued, so the stop arrives from the event loop, as a user's click
                        // would, and not in the middle of a refresh. The wait object must still
                        // exist at that moment.
                        QMetaObject::invokeMethod(qApp, [w] { w->SetStopped(true); }, Qt::QueuedConnection);
                    }
                }
            }
            void SetVisible(bool v, bool a) override { FInner->SetVisible(v, a); }
            bool IsVisible() const override { return FInner->IsVisible(); }
            void SetParent(QObject *p) override { FInner->SetParent(p); }
            QObject *Parent() const override { return FInner->Parent(); }
            void SetParentControlsDisabled(bool d) override { FInner->SetParentControlsDisabled(d); }
            quintptr Handle() const override { return FInner->Handle(); }

        private:
            StoppingUiPort &FPort;
            TMyWait &FWait;
            std::unique_ptr<IWaitView> FInner;
            // Kept per window, so the first line of a new window counts even if the previous
            // window ended with the same text.
            QString FLast;
        };
        return std::make_unique<View>(*this, wait, TRecordingUiPort::CreateWaitView(wait));
    }
};

class channels_HTTPSend : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetProcessFormatSettings(RussianFormatSettings());
        port = std::make_shared<StoppingUiPort>();
        previous = SetUiPort(port);
    }
    void TearDown() override { SetUiPort(previous); }

    // Each call moves the clock 400 ms on, so every transfer report is shown.
    static void stepClock(TzvHTTPSend &h)
    {
        // The lambda shares ownership of the counter, which therefore outlives this function.
        // Successive calls return 400, 800, 1200 and so on.
        auto t = std::make_shared<qint64>(0);
        h.TickCount = [t] { return *t += 400; };
    }

    std::shared_ptr<StoppingUiPort> port;
    std::shared_ptr<IUiPort> previous;
    QTemporaryDir dir;
};

// The new target is built from the length of the old one: "/start" has 6 characters and leads to
// "/next6", which again has 6 and leads to itself. The chain never ends on the server's side, so
// only the client can stop it.
HttpStandInAnswer redirectEveryTime(const HttpStandInRequest &r)
{
    HttpStandInAnswer a;
    a.Status = 302;
    a.Reason = "Found";
    a.Headers << qMakePair(QByteArray("Location"), "/next" + QByteArray::number(r.Target.size()));
    a.Body = "hop " + r.Target;
    return a;
}

} // namespace

TEST_F(channels_HTTPSend, RedirectsFollowLocationFifteenTimesAtMost)
{
    struct Case
    {
        const char *name;
        bool canRedirect;
        // All requests including the first, so 15 means the original one and 14 followed
        // redirects.
        size_t requests;
    } cases[] = {{"following", true, 15}, {"not following", false, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpStandIn server(redirectEveryTime);
        TzvHTTPSend h;
        h.ShowWaitForm = false;
        h.CanRedirect = c.canRedirect;
        // Reaching the limit is not an error: the call returns true and the last 302 stays as the
        // result, with its body and headers.
        EXPECT_TRUE(h.HTTPMethod(QStringLiteral("GET"), server.Url(QStringLiteral("/start"))));
        EXPECT_TRUE(h.MethodResult());
        const auto requests = server.Requests();
        // Fatal on a wrong count, because the last request is read below.
        ASSERT_EQ(requests.size(), c.requests);
        EXPECT_EQ(h.ResultCode, 302);
        EXPECT_EQ(h.Document, "hop " + requests.back().Target);
        EXPECT_EQ(h.HeaderValue(QStringLiteral("location")), QStringLiteral("/next%1").arg(requests.back().Target.size()));
    }
    // A Location that leaves http and https ends the call with false.
    HttpStandIn server([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        // A redirect status is needed here, as it is what makes the client look at Location.
        a.Status = 301;
        a.Headers << qMakePair(QByteArray("Location"), QByteArray("file:///etc/passwd"));
        return a;
    });
    TzvHTTPSend h;
    h.ShowWaitForm = false;
    EXPECT_FALSE(h.HTTPMethod(QStringLiteral("GET"), server.Url(QStringLiteral("/"))));
    EXPECT_FALSE(h.MethodResult());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(channels_HTTPSend, HeadersDescribeTheResourceAndTheFileTakesItsTime)
{
    const QByteArray modified = "Tue, 15 Nov 1994 08:12:31 GMT";
    HttpStandIn server([&](const HttpStandInRequest &r) {
        HttpStandInAnswer a;
        // Exactly 12 characters, the number the length checks below expect.
        a.Body = "twelve bytes";
        if (r.Target == "/dated")
            a.Headers << qMakePair(QByteArray("Last-Modified"), modified);
        return a;
    });
    TzvHTTPSend h;
    h.ShowWaitForm = false;
    ASSERT_TRUE(h.HTTPMethod(QStringLiteral("HEAD"), server.Url(QStringLiteral("/dated"))));
    // HEAD brings no body, yet the length of the resource is known from the header.
    EXPECT_TRUE(h.Document.isEmpty());
    EXPECT_EQ(h.HeaderContentLength(), 12);
    // The name is matched whatever its case, with or without the colon, and with blanks around it.
    for (const char *p : {"content-length", "Content-Length:", "  CONTENT-LENGTH  "}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(h.HeaderValue(QString::fromLatin1(p)), QStringLiteral("12"));
    }
    EXPECT_TRUE(h.HeaderValue().contains(QStringLiteral("\r\nContent-Length: 12")));
    // The header gives GMT while the client reports local time, so the expected value is converted
    // as well.
    const QDateTime expected = QDateTime(QDate(1994, 11, 15), QTime(8, 12, 31), QTimeZone::utc()).toLocalTime();
    EXPECT_EQ(dt::ToQDateTime(h.HeaderLastModified()), expected);
    EXPECT_EQ(h.HeaderValue(QStringLiteral("X-Missing")), QString());

    struct Case
    {
        const char *path;
        bool dated;
    } cases[] = {{"/dated", true}, {"/plain", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        TzvHTTPSend g;
        g.ShowWaitForm = false;
        // Drops the leading slash: "/dated" is saved as dated.txt.
        g.ResultFileName = dir.filePath(QString::fromLatin1(c.path).mid(1) + QStringLiteral(".txt"));
        // Five seconds of slack, so a coarser file time does not fall before the start.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-5);
        ASSERT_TRUE(g.HTTPMethod(QStringLiteral("GET"), server.Url(QString::fromLatin1(c.path))));
        QFile f(g.ResultFileName);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("twelve bytes"));
        const QDateTime fileTime = QFileInfo(g.ResultFileName).lastModified();
        // With Last-Modified the file takes the server's time; without it the file keeps the time
        // of writing.
        if (c.dated)
            EXPECT_EQ(fileTime, expected);
        else
            EXPECT_GE(fileTime, before);
        // One match only, so no second file with that name in it is left beside the result.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QString::fromLatin1(c.path).mid(1)).size(), 1);
    }
    // The answer into a stream and a list as well.
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    StringList lines;
    TzvHTTPSend s;
    s.ShowWaitForm = false;
    // Both targets are set for a single request, and each must receive the whole body.
    s.ResultStream = &stream;
    s.ResultStrings = &lines;
    ASSERT_TRUE(s.HTTPMethod(QStringLiteral("GET"), server.Url(QStringLiteral("/plain"))));
    EXPECT_EQ(stream.data(), QByteArray("twelve bytes"));
    // The text has no line end and still makes one line.
    ASSERT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("twelve bytes"));
}

TEST_F(channels_HTTPSend, ProgressShowsBytesReadAndStopLeavesNoFile)
{
    const qint64 size = 3 * 1024 * 1024;
    HttpStandIn server([&](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.GeneratedSize = size;
        return a;
    });
    {
        TzvHTTPSend h;
        stepClock(h);
        // Without speed and content size only the count of bytes read is shown, so no line with
        // "Размер" may appear.
        h.ShowSpeed = false;
        h.ResultFileName = dir.filePath(QStringLiteral("whole.bin"));
        ASSERT_TRUE(h.HTTPMethod(QStringLiteral("GET"), server.Url(QStringLiteral("/f"))));
        const QList<UiRecord> waits = port->Records(UiRecord::Wait);
        ASSERT_FALSE(waits.isEmpty());
        EXPECT_EQ(waits.first().Text, QStringLiteral("Идет работа HTTPSend"));
        EXPECT_TRUE(waits.first().CanStop);
        QStringList lines;
        for (const UiRecord &r : waits)
            lines << r.AdvancedText;
        EXPECT_TRUE(lines.contains(QStringLiteral("Запрос данных")));
        // Digits are grouped in threes by a no-break space, following the Russian settings from
        // SetUp.
        const QRegularExpression read(QStringLiteral("^Прочитано байт: \\d{1,3}(\u00A0\\d{3})*$"));
        const QStringList reads = lines.filter(read);
        EXPECT_GE(reads.size(), 2);
        EXPECT_EQ(lines.filter(QStringLiteral("Размер")).size(), 0);
        EXPECT_EQ(QFileInfo(h.ResultFileName).size(), size);
        EXPECT_FALSE(h.StoppedByUser());
    }
    port->Clear();
    {
        // With the content size the second line gives the size and the bar moves.
        TzvHTTPSend h;
        stepClock(h);
        // The size line appears together with a moving bar; both have to be seen in the same
        // record.
        h.UseContentSize = true;
        ASSERT_TRUE(h.HTTPMethod(QStringLiteral("GET"), server.Url(QStringLiteral("/f"))));
        bool sized = false;
        for (const UiRecord &r : port->Records(UiRecord::Wait))
            if (r.AdvancedText.startsWith(QStringLiteral("Размер: 3\u00A0145\u00A0728, ск.: ")) && r.ProgressPos > 0)
                sized = true;
        EXPECT_TRUE(sized);
    }
    port->Clear();
    {
        port->StopAt = 3;
        // The transfers above were counted by the same port. Without this reset the count would
        // already be past 3 and the stop would never be sent.
        port->Reports = 0;
        TzvHTTPSend h;
        stepClock(h);
        h.ResultFileName = dir.filePath(QStringLiteral("stopped.bin"));
        EXPECT_FALSE(h.HTTPMethod(QStringLiteral("GET"), server.Url(QStringLiteral("/f"))));
        EXPECT_FALSE(h.MethodResult());
        EXPECT_TRUE(h.StoppedByUser());
        EXPECT_EQ(h.MethodResultText(), QStringLiteral("Остановлено пользователем"));
        // No fourth report: the stop took effect before the next change of the text.
        EXPECT_EQ(port->Reports, 3);
        EXPECT_FALSE(QFileInfo::exists(h.ResultFileName));
        // Looks for the name anywhere in a file name, so a partial file under a longer name would
        // be found too.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral("stopped")).size(), 0);
    }
    port->Clear();
    {
        TzvHTTPSend h;
        stepClock(h);
        h.ShowWaitForm = false;
        ASSERT_TRUE(h.HTTPMethod(QStringLiteral("GET"), server.Url(QStringLiteral("/f"))));
        // With the window switched off none is created, and with no file name set the whole body
        // ends up in Document.
        EXPECT_EQ(h.CurrentWaitForm(), nullptr);
        EXPECT_TRUE(port->Records(UiRecord::Wait).isEmpty());
        EXPECT_EQ(h.Document.size(), size);
    }
}
