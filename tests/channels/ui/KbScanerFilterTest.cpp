// The keyboard-wedge scanner in a window: characters typed into a focused edit go through the
// recogniser's key filter; what a person types comes back into the edit, what a scanner types
// reaches the window's receiver.
#include "KbScanerFilter.h"
#include "ScannerReceiver.h"
#include "zvBarCodeScaner.h"

#include "EventLoopWait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// sendEvent delivers at once and passes the application's event filters, so when this returns the
// recogniser has seen every key. That is why the tests can check the edit right after typing,
// without running the event loop.
void typeText(QWidget *target, const QString &text)
{
    for (const QChar c : text) {
        // CR maps to the Return key. Qt's codes for Latin letters are those of the capitals, while
        // the event's text keeps the case as typed.
        const Qt::Key key = c == QLatin1Char('\r') ? Qt::Key_Return : Qt::Key(c.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

void letEventsRun(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents();
        QThread::msleep(2);
    }
}

} // namespace

// Each test gets a fresh window and a scanner that is configured but not yet active, so it can set
// the prefix or suffix first and then activate.
class channels_ui_KbScaner : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallKbScanerFilter();
        auto *layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        edit->setObjectName(QStringLiteral("Edit"));
        layout->addWidget(edit);
        receiver = new ScannerReceiver(&window);
        QObject::connect(receiver, &ScannerReceiver::scanned, [this](QString &c) {
            codes << c;
            c.clear();
        });
        window.show();
        window.activateWindow();
        // Activation and focus arrive from the window system through the event loop, so both are
        // waited for. Without focus the replayed characters would have no edit to return to.
        ASSERT_TRUE(WaitUntil([this] { return window.isActiveWindow(); }, 5000));
        edit->setFocus();
        ASSERT_TRUE(WaitUntil([this] { return QApplication::focusWidget() == edit; }, 5000));
        scanner.SetScanerType(TzvBarCodeScaner::stKeyboard);
        scanner.SetTimeout(100);
    }
    // Owns the layout, the edit and the receiver as its children, so the pointers below are not
    // deleted by hand. The scanner is declared last and so is destroyed before the window.
    QWidget window;
    QLineEdit *edit = nullptr;
    ScannerReceiver *receiver = nullptr;
    QStringList codes;
    TzvBarCodeScaner scanner;
};

TEST_F(channels_ui_KbScaner, TypedTextComesBackAndScansReachTheReceiver)
{
    scanner.SetActive(true);
    // a person: two letters, then a pause longer than the time-out
    typeText(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->text(), QString()) << "kept while a scan may be under way";
    EXPECT_TRUE(WaitUntil([this] { return edit->text() == QStringLiteral("ab"); }, 3000));
    EXPECT_TRUE(codes.isEmpty());

    // a scanner: 13 digits at once
    edit->clear();
    typeText(edit, QStringLiteral("4601234567890"));
    EXPECT_TRUE(WaitUntil([this] { return !codes.isEmpty(); }, 3000));
    EXPECT_EQ(codes, QStringList{QStringLiteral("4601234567890")});
    // Longer than the time-out of 100, so characters sent back to the edit after the scan would
    // have shown up by now.
    letEventsRun(150);
    EXPECT_EQ(edit->text(), QString());
}

TEST_F(channels_ui_KbScaner, PrefixLetsOtherTextPass)
{
    scanner.BarCodeSettings().PrefixCode1.SetValue('~');
    scanner.BarCodeSettings().PrefixCode2.SetValue('!');
    scanner.SetActive(true);
    typeText(edit, QStringLiteral("x"));
    EXPECT_EQ(edit->text(), QStringLiteral("x")) << "not the prefix: passes at once";
    // "~" alone is held as a possible prefix; "y" breaks it, and both return together within the
    // same call.
    typeText(edit, QStringLiteral("~y"));
    EXPECT_EQ(edit->text(), QStringLiteral("x~y")) << "the prefix broken: replayed at once";
    // With no suffix set this scan ends by the time-out, hence the wait. The prefix is not part of
    // the code, and none of the text reaches the edit.
    typeText(edit, QStringLiteral("~!4600123"));
    EXPECT_TRUE(WaitUntil([this] { return !codes.isEmpty(); }, 3000));
    EXPECT_EQ(codes, QStringList{QStringLiteral("4600123")});
    EXPECT_EQ(edit->text(), QStringLiteral("x~y"));
}

TEST_F(channels_ui_KbScaner, SuffixNeverArrivingIsReplayed)
{
    scanner.BarCodeSettings().PostFixCode1.SetValue(13);
    scanner.SetActive(true);
    typeText(edit, QStringLiteral("12\r"));
    // The suffix ends the scan inside the last key event, so there is nothing to wait for.
    EXPECT_EQ(codes, QStringList{QStringLiteral("12")});
    EXPECT_EQ(edit->text(), QString());
    typeText(edit, QStringLiteral("4600"));
    EXPECT_EQ(edit->text(), QString());
    // With a suffix set, silence alone does not make a scan: after the time-out the digits go back
    // to the edit, and the number of codes stays at one.
    EXPECT_TRUE(WaitUntil([this] { return edit->text() == QStringLiteral("4600"); }, 3000));
    EXPECT_EQ(codes.size(), 1);
}
