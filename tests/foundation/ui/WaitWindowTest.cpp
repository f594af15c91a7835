/*
 * Checks wait windows through the TMyWait objects that own them: each test changes the wait, then
 * reads the window found by WaitFormOf. Layout, progress, stopping, the closing of the host form
 * and the disabling of its controls are covered. These tests run on a fixture that installs a
 * window port and a fixed clock. The last two tests do without it and check the wait cursor and
 * the scope that installs the port. The port, the clock and the override cursor belong to the
 * whole process, so each test has to leave them as it found them.
 */
#include "Exceptions.h"
#include "DesktopAlert.h"
#include "QtUiPort.h"
#include "WaitForm.h"
#include "zvCursorUnit.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
class foundation_ui_Wait : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The former port is kept because TearDown has to put it back for the tests that follow.
        previous = SetUiPort(std::make_shared<TQtUiPort>());
        t0 = dt::EncodeDateTime(2026, 3, 1, 9, 0, 0, 0);
        dt::SetNowForTests(t0);
    }
    void TearDown() override
    {
        dt::SetNowForTests(0);
        SetUiPort(previous);
        // Deletions asked for with deleteLater run here, since no event loop runs between tests
        // and the widgets would otherwise live on into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Time is counted in days, so 3600 seconds add 3600 / 86400.0 = 1/24. The divisor is floating
    // point because an integer division would give 0 for anything under a day.
    void at(int seconds) { dt::SetNowForTests(t0 + seconds / 86400.0); }
    std::shared_ptr<IUiPort> previous;
    DateTime t0 = 0;
};
} // namespace

TEST_F(foundation_ui_Wait, WindowShapeTextsAndElapsedTime)
{
    // Braces are needed: with round brackets this line would declare a function.
    TMyWait w{QString()};
    TWaitForm4 *f = WaitFormOf(&w);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->size(), QSize(400, 75));
    EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(f->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Одну минутку"));
    EXPECT_EQ(f->LabelText->text(), QStringLiteral("Идет работа. Пожалуйста, ждите!"));
    EXPECT_EQ(f->StopButton->text(), QStringLiteral("х"));
    EXPECT_EQ(f->StopButton->size(), QSize(17, 17));
    EXPECT_EQ(f->StopButton->toolTip(), QStringLiteral("Остановить процесс"));
    EXPECT_FALSE(f->LabelTime->isHidden());
    for (auto [s, want] : {std::pair{0, ""}, {59, "59"}, {60, "1:00"}, {3600, "1:00:00"}}) {
        at(s);
        // The tick is called by hand after the clock is moved, so an hour of waiting takes no real
        // time.
        f->TimerTick();
        EXPECT_EQ(f->ElapsedText(), QString::fromLatin1(want)) << s;
    }
}

TEST_F(foundation_ui_Wait, EdgeStackingWithoutAndWithParent)
{
    auto *first = new TMyWait(QStringLiteral("один"));
    TMyWait second(QStringLiteral("два"));
    EXPECT_EQ(WaitFormOf(first)->y(), 10);
    // One window height below the first: 10 + 75 = 85.
    EXPECT_EQ(WaitFormOf(&second)->y(), 85);
    delete first;
    second.SetText(QStringLiteral("два!"));
    // With the first wait gone, the second is expected in the top place.
    EXPECT_EQ(WaitFormOf(&second)->y(), 10);

    QWidget host;
    host.resize(700, 500);
    TMyWait inHost(QStringLiteral("в окне"), nullptr, &host);
    EXPECT_EQ(WaitFormOf(&inHost)->parentWidget(), &host);
    // The window is 400 wide and keeps 10 from the right edge, so x is 290.
    EXPECT_EQ(WaitFormOf(&inHost)->x(), 700 - 410);
    EXPECT_EQ(WaitFormOf(&inHost)->y(), 10);
    TMyWait inHost2(QStringLiteral("ещё"), nullptr, &host);
    EXPECT_EQ(WaitFormOf(&inHost2)->y(), 85);
    TMyWait centred(QStringLiteral("центр"), nullptr, &host, false, false, wpCenter);
    // A centred window takes no part in the stacking: two others are on this host, yet it sits at
    // (150, 212), the half pixel of 425 / 2 being dropped.
    EXPECT_EQ(WaitFormOf(&centred)->pos(), QPoint((700 - 400) / 2, (500 - 75) / 2));
}

TEST_F(foundation_ui_Wait, ProgressAndClamping)
{
    TMyWait w(QStringLiteral("p"));
    TWaitForm4 *f = WaitFormOf(&w);
    struct Case { int pos; bool shown; };
    // Both ends of the range, 0 and 100, leave the panel hidden; only a position between them
    // shows it. HideProgress comes first each time so that no case inherits the panel from the one
    // before.
    for (Case c : {Case{0, false}, Case{100, false}, Case{1, true}}) {
        w.HideProgress();
        w.SetProgressBarPos(c.pos);
        EXPECT_EQ(!f->ProgressPanel->isHidden(), c.shown) << c.pos;
    }
    w.SetProgressBounds(40, 20);
    w.SetProgressBarPos(99);
    EXPECT_EQ(f->GetProgressControl()->maximum(), 40);
    // Position 99 lies beyond the maximum of 40 and is cut to it.
    EXPECT_EQ(f->GetProgressControl()->value(), 40);
}

TEST_F(foundation_ui_Wait, StopControlsCursorAndNotices)
{
    {
        TMyWait busy(QStringLiteral("без остановки"));
        // A wait that can't be stopped holds the application's wait cursor until it is destroyed;
        // the stoppable one further down leaves the cursor alone so that its button can be used.
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(WaitFormOf(&busy)->HoldsWaitCursor());
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    TMyWait w(QStringLiteral("стоп"), nullptr, nullptr, true);
    w.SetAdvancedText(QStringLiteral("строка 5"));
    TWaitForm4 *f = WaitFormOf(&w);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(f->StopButton->isHidden());
    EXPECT_TRUE(f->ActionStop->isEnabled());
    EXPECT_EQ(f->LabelAdvanced->text(), QStringLiteral("строка 5"));
    f->StopButton->click();
    EXPECT_EQ(f->LabelAdvanced->text(), QStringLiteral("Остановка ... строка 5"));
    f->ActionStop->trigger();
    // A second request turns the stop into an immediate one. Its prefix replaces the first, and
    // the advanced text stays behind it.
    EXPECT_EQ(f->LabelAdvanced->text(), QStringLiteral("Немедленная остановка ... строка 5"));
    EXPECT_THROW(w.CheckStopAbort(), EAbort);
    EXPECT_EQ(w.Link()->Perform(WM_WAIT_STOPQUERY, 0, 0), 1);

    TMyWait k(QStringLiteral("клавиша"), nullptr, nullptr, true);
    k.SetStopKey(Qt::Key_Escape);
    // The stop key was set without modifiers, and a release with Shift held still counts.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::ShiftModifier);
    QCoreApplication::sendEvent(WaitFormOf(&k), &release);
    EXPECT_TRUE(k.Stopped());
}

TEST_F(foundation_ui_Wait, HostFormRefusesToCloseWhileStoppableWaitLives)
{
    QWidget form;
    form.show();
    // Made on the heap so that it can be destroyed before the form and the second close() can
    // succeed.
    auto *w = new TMyWait(QStringLiteral("долго"), nullptr, &form, true);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(w->Stopped());
    EXPECT_TRUE(form.isVisible());
    delete w;
    EXPECT_TRUE(form.close());
}

// A wait whose window sits on a panel inside a page of the form holds the form as well.
TEST_F(foundation_ui_Wait, HostFormRefusesToCloseWhileAWaitOnAnInnerPanelLives)
{
    QWidget form;
    auto *page = new QWidget(&form);
    auto *panel = new QWidget(page);
    form.show();
    auto *w = new TMyWait(QStringLiteral("долго"), nullptr, panel, true);
    EXPECT_FALSE(StopWaitsOnForm(&form));
    // Clears the request made by StopWaitsOnForm, so that the check after close() proves that
    // closing makes one too.
    w->SetStopped(false);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(w->Stopped()) << "the stop is requested";
    EXPECT_TRUE(form.isVisible());
    QObject elsewhere;
    // An object that holds no waits has nothing to refuse, even while a wait lives elsewhere.
    EXPECT_TRUE(StopWaitsOnForm(&elsewhere));
    delete w;
    EXPECT_TRUE(form.close());
}

TEST_F(foundation_ui_Wait, DisableControlsOnParentGivesBackFormerStates)
{
    QWidget form;
    auto *enabled = new QPushButton(QStringLiteral("a"), &form);
    auto *disabled = new QLineEdit(&form);
    // Disabled before the wait begins, so it must still be disabled when the others are given
    // back.
    disabled->setEnabled(false);
    auto *panel = new QWidget(&form);
    auto *nested = new QCheckBox(panel);
    auto check = [&](bool a, bool b, bool n) {
        EXPECT_EQ(enabled->isEnabled(), a);
        EXPECT_EQ(disabled->isEnabled(), b);
        EXPECT_EQ(nested->isEnabled(), n);
    };
    {
        TMyWait w(QStringLiteral("x"), nullptr, &form, true, true);
        check(false, false, false);
        EXPECT_TRUE(WaitFormOf(&w)->StopButton->isEnabled()); // the wait window stays usable
        w.HIDE();
        check(true, false, true);
        w.SHOW();
        // Were the states remembered again here, all three would be noted as disabled and the
        // check after the block would fail.
        w.SetDisableControlsOnParent(true); // shown again: nothing remembered twice
        check(false, false, false);
    } // destroyed
    check(true, false, true);

    TMyWait w2(QStringLiteral("y"), nullptr, &form, false, true);
    check(false, false, false);
    w2.SetDisableControlsOnParent(false); // switched off while shown
    check(true, false, true);
}

TEST(foundation_ui, WaitCursorNestsAndRestoresControlCursor)
{
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        TWaitCursor outer;
        {
            TWaitCursor inner;
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // The end of the inner guard must not take away the outer one's cursor.
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    QWidget w;
    w.setCursor(Qt::IBeamCursor);
    {
        // Given a widget, the guard changes that widget's own cursor and puts the former one back.
        TWaitCursor c(&w);
        EXPECT_EQ(w.cursor().shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(w.cursor().shape(), Qt::IBeamCursor);
}

TEST(foundation_ui, UiScopeInstallsWindowPortAndTearsDown)
{
    IUiPort *before = &UiPort();
    {
        TQtUiScope scope;
        EXPECT_NE(dynamic_cast<TQtUiPort *>(&UiPort()), nullptr);
        CreateHintI(QStringLiteral("в области"));
        PrepareHintW(QStringLiteral("не показано"));
        // Only the created hint is counted, not the prepared one.
        EXPECT_EQ(GetHintsCount(), 1);
    }
    EXPECT_EQ(&UiPort(), before);
    // Alerts closed with a deferred delete stay among the top-level widgets until this runs, and
    // would be counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    int alerts = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        alerts += qobject_cast<TDesktopAlert *>(w) ? 1 : 0;
    EXPECT_EQ(alerts, 0);
}
