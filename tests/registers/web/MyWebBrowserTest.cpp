// The embedded browser on pages served from 127.0.0.1 and a local file. It needs a display
// (run under Xvfb with QTWEBENGINE_DISABLE_SANDBOX=1); offscreen it is skipped.
#include "HttpStandIn.h"
#include "MyWebBrowserUnit.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace {

bool WaitFor(const std::function<bool()> &done, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

} // namespace

TEST(registers_WebBrowser, ProgressTextOfZeroMaximum)
{
    EXPECT_EQ(TMyWebBrowserForm::ProgressText(5, 0), QStringLiteral("0% загружено.."));
    EXPECT_EQ(TMyWebBrowserForm::ProgressText(30, 120), QStringLiteral("25% загружено.."));
}

// The address line opens web addresses only: a local file or another scheme is refused.
TEST(registers_WebBrowser, OnlyWebAddressesAreOpened)
{
    const struct
    {
        const char *text;
        const char *opened; // empty: refused
    } cases[] = {
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/a"},
        {"https://grls.example.ru/x?y=1", "https://grls.example.ru/x?y=1"},
        {"  grls.example.ru  ", "http://grls.example.ru"},
        {"file:///etc/hostname", ""},
        {"/etc/hostname", ""},
        {"FILE:///etc/passwd", ""},
        {"ftp://example.ru/x", ""},
        {"javascript:alert(1)", ""},
        {"data:text/html,<b>x</b>", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TMyWebBrowserForm::AllowedAddress(QString::fromUtf8(c.text)).toString(), QString::fromUtf8(c.opened));
    }
}

TEST(registers_WebBrowser, CaptionAddressAndHistory)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "the browser needs a display (Xvfb)";
    HttpStandIn site([](const HttpStandInRequest &r) {
        HttpStandInAnswer a;
        a.Headers = {{"Content-Type", "text/html; charset=utf-8"}};
        a.Body = QStringLiteral("<html><head><title>Страница %1</title></head><body>текст</body></html>")
                     .arg(QString::fromLatin1(r.Target))
                     .toUtf8();
        return a;
    });
    auto *f = new TMyWebBrowserForm;
    f->show();
    EXPECT_FALSE(f->ActionBack->isEnabled());
    EXPECT_FALSE(f->ActionStop->isEnabled());
    f->Navigate(site.Url(QStringLiteral("/a")));
    ASSERT_TRUE(WaitFor([&] { return f->windowTitle() == QStringLiteral("Страница /a"); })) << f->windowTitle().toStdString();
    // The title comes while the page is still loading; a person goes on once it has loaded (a
    // navigation that starts before may take the unfinished page's place in the history).
    ASSERT_TRUE(WaitFor([&] { return !f->ActionStop->isEnabled(); }));
    EXPECT_EQ(f->EditAddress->text(), site.Url(QStringLiteral("/a")));
    EXPECT_FALSE(f->ActionBack->isEnabled());
    f->Navigate(site.Url(QStringLiteral("/b")));
    ASSERT_TRUE(WaitFor([&] { return f->ActionBack->isEnabled(); })) << f->Memo1->toPlainText().toStdString();
    ASSERT_TRUE(WaitFor([&] { return !f->ActionStop->isEnabled(); }));
    EXPECT_TRUE(f->Memo1->toPlainText().contains(QStringLiteral("NavigateComplete2: ") + site.Url(QStringLiteral("/b"))));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("local.html"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<html><head><title>Local</title></head><body>ok</body></html>");
    out.close();
    // a local file is not opened: the page shown stays, and the next allowed address is the one
    // that follows it
    f->Navigate(QUrl::fromLocalFile(file).toString());
    EXPECT_EQ(f->WebBrowser1->url().toString(), site.Url(QStringLiteral("/b")));
    f->Navigate(site.Url(QStringLiteral("/c")));
    ASSERT_TRUE(WaitFor([&] { return f->windowTitle() == QStringLiteral("Страница /c"); })) << f->windowTitle().toStdString();
    EXPECT_FALSE(f->Memo1->toPlainText().contains(QStringLiteral("file:"))) << f->Memo1->toPlainText().toStdString();
    EXPECT_NE(f->windowTitle(), QStringLiteral("Local"));
    f->WebBrowser1->back();
    ASSERT_TRUE(WaitFor([&] { return f->windowTitle() == QStringLiteral("Страница /b"); })) << f->windowTitle().toStdString();
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A page goes only to http and https addresses, whoever asks: a link, a script, a redirect or a
// new window; the page shown stays. A new window's web address opens in the window itself.
TEST(registers_WebBrowser, PagesGoOnlyToWebAddresses)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "the browser needs a display (Xvfb)";
    HttpStandIn site([](const HttpStandInRequest &r) {
        HttpStandInAnswer a;
        if (r.Target == "/r") {
            a.Status = 302;
            a.Reason = "Found";
            a.Headers = {{"Location", "file:///etc/passwd"}};
            return a;
        }
        a.Headers = {{"Content-Type", "text/html; charset=utf-8"}};
        a.Body = QStringLiteral("<html><head><title>Страница %1</title></head><body>"
                                "<a id='file' href='file:///etc/passwd'>файл</a> <a id='blank' href='about:blank'>пусто</a> "
                                "<a id='pop' href='/c' target='_blank'>окно</a></body></html>")
                     .arg(QString::fromLatin1(r.Target))
                     .toUtf8();
        return a;
    });
    auto *f = new TMyWebBrowserForm;
    f->show();
    const QString pageA = site.Url(QStringLiteral("/a"));
    f->Navigate(pageA);
    ASSERT_TRUE(WaitFor([&] { return f->windowTitle() == QStringLiteral("Страница /a") && !f->ActionStop->isEnabled(); }, 60000))
        << f->windowTitle().toStdString();
    const QString refused = QStringLiteral("Переход запрещен (только http и https): ");
    const struct
    {
        const char *name, *script;
        const char *refusedUrl; // the refusal the page's own check notes; empty: the engine may refuse first
    } cases[] = {
        {"link to a file", "document.getElementById('file').click()", ""},
        {"script to a file", "location.href = 'file:///etc/passwd'", ""},
        {"link to another scheme", "document.getElementById('blank').click()", "about:blank"},
        {"script to another scheme", "location.href = 'about:blank#x'", "about:blank#x"},
        {"new window on a file", "window.open('file:///etc/passwd')", ""},
        {"new window on another scheme", "window.open('about:blank#w')", "about:blank#w"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        f->Memo1->clear();
        f->WebBrowser1->page()->runJavaScript(QString::fromUtf8(c.script));
        if (*c.refusedUrl)
            EXPECT_TRUE(WaitFor([&] { return f->Memo1->toPlainText().contains(refused + QString::fromUtf8(c.refusedUrl)); }, 30000))
                << f->Memo1->toPlainText().toStdString();
        else
            WaitFor([] { return false; }, 1500);
        // Back on the page it was on.
        WaitFor([&] {
            return f->WebBrowser1->url().toString() == pageA && f->windowTitle() == QStringLiteral("Страница /a")
                && !f->ActionStop->isEnabled();
        }, 30000);
        EXPECT_EQ(f->WebBrowser1->url().toString(), pageA);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Страница /a"));
        EXPECT_FALSE(f->Memo1->toPlainText().contains(QStringLiteral("NavigateComplete2: file:"))) << f->Memo1->toPlainText().toStdString();
        EXPECT_FALSE(f->Memo1->toPlainText().contains(QStringLiteral("NavigateComplete2: about:"))) << f->Memo1->toPlainText().toStdString();
    }
    // A server's redirect to a file is not followed.
    f->Memo1->clear();
    f->Navigate(site.Url(QStringLiteral("/r")));
    ASSERT_TRUE(WaitFor([&] { return f->Memo1->toPlainText().contains(QStringLiteral("DocumentComplete")); }, 60000));
    EXPECT_EQ(f->WebBrowser1->url().scheme(), QStringLiteral("http")) << f->WebBrowser1->url().toString().toStdString();
    EXPECT_FALSE(f->Memo1->toPlainText().contains(QStringLiteral("NavigateComplete2: file:"))) << f->Memo1->toPlainText().toStdString();

    // A new window on a web address: the window itself goes there.
    f->Navigate(pageA);
    ASSERT_TRUE(WaitFor([&] { return f->windowTitle() == QStringLiteral("Страница /a") && !f->ActionStop->isEnabled(); }, 60000));
    f->WebBrowser1->page()->runJavaScript(QStringLiteral("document.getElementById('pop').click()"));
    ASSERT_TRUE(WaitFor([&] { return f->windowTitle() == QStringLiteral("Страница /c"); }, 60000)) << f->windowTitle().toStdString();
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
