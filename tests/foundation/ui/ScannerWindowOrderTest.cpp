// The scanner's receiver order of the window program: of several windows with receivers only the
// most recently activated one gets a code, its receivers newest first until one consumes it.
#include "ScannerReceiver.h"
#include "ScannerWindowOrder.h"

#include "EventLoopWait.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A window with receivers that note what reaches them; consuming ones empty the code.
struct ReceiverWindow
{
    QWidget window;
    QStringList log;
    ScannerReceiver *add(const QString &name, bool consumes)
    {
        auto *r = new ScannerReceiver(&window);
        QObject::connect(r, &ScannerReceiver::scanned, [this, name, consumes](QString &c) {
            log << name + QLatin1Char(':') + c;
            if (consumes)
                c.clear();
        });
        QObject::connect(r, &ScannerReceiver::rawData, [this, name](const QString &d) { log << name + QStringLiteral(" raw:") + d; });
        return r;
    }
    bool activate()
    {
        window.show();
        window.activateWindow();
        return WaitUntil([this] { return window.isActiveWindow(); }, 5000);
    }
};

} // namespace

TEST(foundation_ui_ScannerOrder, OnlyTheMostRecentlyActivatedWindowGetsTheCode)
{
    InstallScannerWindowOrder();
    struct Headless
    {
        ~Headless() { SetScannerReceiverOrder({}); }
    } restore;
    ReceiverWindow a, b;
    a.add(QStringLiteral("a1"), true);
    b.add(QStringLiteral("b1"), true);
    b.add(QStringLiteral("b2"), false);
    ScannerReceiver loose; // outside any window
    QStringList looseLog;
    QObject::connect(&loose, &ScannerReceiver::scanned, [&](QString &c) { looseLog << c; });

    ASSERT_TRUE(a.activate());
    ASSERT_TRUE(b.activate());
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("111")));
    EXPECT_EQ(b.log, (QStringList{QStringLiteral("b2:111"), QStringLiteral("b1:111")})) << "newest first, until consumed";
    EXPECT_TRUE(a.log.isEmpty());

    ASSERT_TRUE(a.activate());
    InjectScannedRawData(QStringLiteral("222\r"));
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("222")));
    EXPECT_EQ(a.log, (QStringList{QStringLiteral("a1 raw:222\r"), QStringLiteral("a1:222")}));
    EXPECT_EQ(b.log.size(), 2);

    // a window that does not consume keeps the code from the windows behind it
    b.log.clear();
    auto *only = new ScannerReceiver(&b.window);
    only->SetEnabled(false);
    b.window.findChildren<ScannerReceiver *>().first()->SetEnabled(false);
    ASSERT_TRUE(b.activate());
    EXPECT_FALSE(InjectScannedCode(QStringLiteral("333")));
    EXPECT_EQ(b.log, QStringList{QStringLiteral("b2:333")});
    EXPECT_EQ(a.log.size(), 2);
    EXPECT_TRUE(looseLog.isEmpty());

    // the order removed, every receiver is asked again, newest first
    SetScannerReceiverOrder({});
    EXPECT_TRUE(InjectScannedCode(QStringLiteral("444")));
    EXPECT_EQ(looseLog, QStringList{QStringLiteral("444")});
    EXPECT_EQ(a.log.last(), QStringLiteral("a1:444"));
}
