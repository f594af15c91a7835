#include "ActiveProcessUnit.h"
#include "DesktopAlert.h"
#include "Exceptions.h"
#include "ServiceRegistry.h"
#include "QtUiPort.h"
#include "WaitForm.h"
#include "WidgetPictures.h"
#include "zvShowHintUnit.h"
#include "zvControls.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <gtest/gtest.h>

namespace {
class foundation_ui_Alerts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TDesktopAlert::SetAnimationsEnabled(false);
        port = std::make_shared<TQtUiPort>();
        previous = SetUiPort(port);
        area = GetMainMonitorWorkArea();
        SetHintsBottom(false);
        SetHintsDisplace(false);
    }
    void TearDown() override
    {
        CloseHints();
        AlertStack().RemovalTimerFired();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetHintsBottom(false);
        SetHintsDisplace(false);
        RegisterService<ICommandRunner>(nullptr);
        SetUiPort(previous);
    }
    TDesktopAlert *alert(HintHandle h) { return port->Alert(h); }
    std::shared_ptr<TQtUiPort> port;
    std::shared_ptr<IUiPort> previous;
    QRect area;
};
} // namespace

TEST_F(foundation_ui_Alerts, ThreeKindsStackAtTopRight)
{
    const int X = area.x(), Y = area.y(), W = area.width(), H = area.height();
    TDesktopAlert *w = alert(CreateHintW(QStringLiteral("w")));
    TDesktopAlert *e = alert(CreateHintE(QStringLiteral("e")));
    TDesktopAlert *i = alert(CreateHintI(QStringLiteral("i")));
    ASSERT_TRUE(w && e && i);
    for (auto *a : {w, e, i}) {
        EXPECT_EQ(a->x(), X + W - 410);
        EXPECT_EQ(a->size(), QSize(400, 75));
        EXPECT_TRUE(a->isVisible());
    }
    EXPECT_EQ(w->y(), Y + 10);
    EXPECT_EQ(e->y(), Y + 85);
    EXPECT_EQ(i->y(), Y + 160);
    EXPECT_EQ(w->Header(), QStringLiteral("Внимание"));
    EXPECT_EQ(e->Header(), QStringLiteral("Ошибка"));
    EXPECT_EQ(i->Header(), QString());
    EXPECT_EQ(w->DisplayTime(), 60000);
    EXPECT_EQ(e->DisplayTime(), 600000);
    EXPECT_EQ(i->DisplayTime(), 10000);
    EXPECT_EQ(e->FrameColor(), QColor(255, 0, 0));
    EXPECT_EQ(w->BodyFrom(), QColor(244, 241, 199));
    EXPECT_EQ(GetHintsCount(), 3);

    SetHintsDisplace(true);
    AlertStack().Relayout();
    EXPECT_EQ(i->y(), Y + 10);
    EXPECT_EQ(e->y(), Y + 85);
    EXPECT_EQ(w->y(), Y + 160);

    SetHintsDisplace(false);
    SetHintsBottom(true);
    AlertStack().Relayout();
    EXPECT_EQ(w->y(), Y + H - 85);
    EXPECT_EQ(e->y(), Y + H - 160);
    EXPECT_EQ(i->y(), Y + H - 235);
}

TEST_F(foundation_ui_Alerts, DisplayTimesAndTimeouts)
{
    TDesktopAlert *minus2 = alert(CreateHintW(QStringLiteral("a"), {}, -2));
    TDesktopAlert *stays = alert(CreateHintW(QStringLiteral("b"), {}, 0));
    EXPECT_EQ(minus2->DisplayTime(), 10000);
    EXPECT_EQ(stays->DisplayTime(), 0);
    stays->DisplayTimeElapsed();
    EXPECT_EQ(stays->AlertState(), TDesktopAlert::Displaying);
    minus2->DisplayTimeElapsed(); // the display phase ends: hidden and closed
    EXPECT_EQ(minus2->AlertState(), TDesktopAlert::Closed);
    EXPECT_EQ(GetHintsCount(), 1);
}

TEST_F(foundation_ui_Alerts, EdgeWaitWindowPushesFirstAlertDown)
{
    TMyWait wait(QStringLiteral("идёт"));
    TWaitForm4 *wf = WaitFormOf(&wait);
    ASSERT_TRUE(wf);
    TDesktopAlert *a = alert(CreateHintI(QStringLiteral("i")));
    EXPECT_EQ(a->y(), qMax(area.y() + 10, wf->y() + wf->height()));
    EXPECT_EQ(a->y(), 85);
}

TEST_F(foundation_ui_Alerts, OffScreenAlertsWaitAndResumeAndRemovalsCollapse)
{
    const int fit = (area.height() - 10) / 75;
    QList<TDesktopAlert *> alerts;
    for (int n = 0; n < fit + 2; ++n)
        alerts << alert(CreateHintI(QStringLiteral("n%1").arg(n)));
    TDesktopAlert *last = alerts.last();
    EXPECT_GE(last->y(), area.y() + area.height());
    EXPECT_EQ(last->DisplayTime(), 0);
    EXPECT_EQ(last->SavedDisplayTime(), 10000);
    EXPECT_EQ(alerts.first()->DisplayTime(), 10000);

    const int before = AlertStack().RelayoutCount();
    alerts[0]->CloseNow();
    alerts[1]->CloseNow();
    alerts[2]->CloseNow();
    EXPECT_TRUE(AlertStack().RemovalPending());
    EXPECT_EQ(AlertStack().RelayoutCount(), before);
    AlertStack().RemovalTimerFired();
    EXPECT_EQ(AlertStack().RelayoutCount(), before + 1);
    EXPECT_LT(last->y(), area.y() + area.height());
    EXPECT_EQ(last->DisplayTime(), 10000);
    EXPECT_EQ(alerts[3]->y(), area.y() + 10);
}

TEST_F(foundation_ui_Alerts, RefreshChangesOldestAndPinIgnoresLeave)
{
    TDesktopAlert *first = alert(CreateHintE(QStringLiteral("first")));
    TDesktopAlert *second = alert(CreateHintI(QStringLiteral("second")));
    RefreshHint(QStringLiteral("renewed"), QStringLiteral("H"), 3, mtWarning);
    EXPECT_EQ(first->Message(), QStringLiteral("renewed"));
    EXPECT_EQ(first->Header(), QStringLiteral("H"));
    EXPECT_EQ(first->DisplayTime(), 3000);
    EXPECT_EQ(first->Kind(), mtError);
    EXPECT_EQ(second->Message(), QStringLiteral("second"));

    second->DoPinButtonClick();
    EXPECT_EQ(second->DisplayTime(), 0);
    second->findChild<QAction *>(QStringLiteral("ActionClose"))->trigger();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(second, &leave);
    EXPECT_EQ(second->AlertState(), TDesktopAlert::Displaying);
    // An unpinned one starts hiding on mouse leave.
    QCoreApplication::sendEvent(first, &leave);
    EXPECT_EQ(first->AlertState(), TDesktopAlert::Closed);
}

TEST_F(foundation_ui_Alerts, HeaderCollapseTooltipAndCopy)
{
    dt::SetNowForTests(dt::EncodeDateTime(2026, 3, 5, 14, 7, 9, 42));
    TDesktopAlert *shortText = alert(CreateHintI(QStringLiteral("коротко")));
    const QString longText = QStringLiteral("Очень длинное сообщение ").repeated(8);
    TDesktopAlert *longNoHeader = alert(CreateHintI(longText));
    TDesktopAlert *longWithHeader = alert(CreateHintI(longText, QStringLiteral("Заголовок")));
    dt::SetNowForTests(0);
    EXPECT_FALSE(shortText->HeaderCollapsed());
    EXPECT_TRUE(longNoHeader->HeaderCollapsed());
    EXPECT_FALSE(longWithHeader->HeaderCollapsed());
    EXPECT_EQ(shortText->toolTip(), QStringLiteral("коротко\r\n05.03.2026 14:07:09.042"));
    shortText->findChild<QAction *>(QStringLiteral("ActionCopy"))->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("коротко"));
}

namespace {
struct Runner : ICommandRunner
{
    QStringList runs;
    bool fail = false;
    void ExecuteCommand(const QString &cmd, int kind) override
    {
        runs << cmd + QLatin1Char('|') + QString::number(kind);
        if (fail)
            throw Exception(QStringLiteral("не запустилась"));
    }
};

// A left click at a point of a widget.
void clickAt(QWidget *w, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
}

void clickLabel(TDesktopAlert *a) { clickAt(a->MessageLabel(), QPointF(5, 5)); }
} // namespace

TEST_F(foundation_ui_Alerts, ClickedCommandRunsAtNextTick)
{
    auto runner = std::make_shared<Runner>();
    RegisterService<ICommandRunner>(runner);
    TDesktopAlert *plain = alert(CreateHintI(QStringLiteral("без команды")));
    clickLabel(plain); // an alert without a command just goes
    EXPECT_EQ(plain->AlertState(), TDesktopAlert::Closed);
    EXPECT_EQ(ProcessStackCount(), 0);

    DateTime now = dt::EncodeDateTime(2026, 3, 1, 12, 0, 0, 0);
    SetDeferredCallClockForTests([&now] { return now; });
    TDesktopAlert *withCommand = alert(CreateHintI(QStringLiteral("отчёт"), {}, -1, QStringLiteral("report.fs")));
    clickLabel(withCommand);
    EXPECT_EQ(withCommand->AlertState(), TDesktopAlert::Closed);
    EXPECT_TRUE(runner->runs.isEmpty()); // not at once
    now += 1000 / dt::MSecsPerDay;
    TTimerEventClass::OnTimerEvent(); // the next tick
    SetDeferredCallClockForTests({});
    EXPECT_EQ(runner->runs, QStringList{"report.fs|0"});

    runner->fail = true;
    clickLabel(alert(CreateHintI(QStringLiteral("снова"), {}, -1, QStringLiteral("bad.fs"))));
    RunDeferredCalls(true);
    const auto items = AlertStack().Items();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.last()->Header(), QStringLiteral("Ошибка команды, связанной с окном уведомления"));
    EXPECT_EQ(items.last()->Message(), QStringLiteral("не запустилась"));
    EXPECT_EQ(items.last()->Kind(), mtError);

    // "Закрыть все" goes through the queue too.
    items.last()->findChild<QAction *>(QStringLiteral("ActionCloseAll"))->trigger();
    EXPECT_GT(GetHintsCount(), 0);
    RunDeferredCalls(true);
    EXPECT_EQ(GetHintsCount(), 0);
}

TEST_F(foundation_ui_Alerts, FourKindsPaintTheirColoursAndScreenshot)
{
    TDesktopAlert *w = alert(CreateHintW(QStringLiteral("Остаток товара меньше минимального")));
    TDesktopAlert *e = alert(CreateHintE(QStringLiteral("Не удалось провести документ: нет связи с сервером")));
    TDesktopAlert *i = alert(CreateHintI(QStringLiteral("Документ сохранён"), QStringLiteral("Сведения")));
    TDesktopAlert *c = alert(CreateHintC(QStringLiteral("Обмен завершён, загружено 12 накладных"), QStringLiteral("Обмен")));
    for (auto *a : {w, e, i, c}) {
        EXPECT_TRUE(a->findChild<QWidget *>(QStringLiteral("PinButton"))->isVisible());
        EXPECT_FALSE(a->findChild<QLabel *>(QStringLiteral("IconLabel"))->pixmap().isNull());
    }
    const QImage errorImage = e->grab().toImage();
    EXPECT_EQ(QColor(errorImage.pixel(0, 40)), QColor(255, 0, 0));
    const QColor errorBody(errorImage.pixel(200, 70));
    EXPECT_GT(errorBody.red(), errorBody.green() + 40); // pink
    const QColor warningBody(w->grab().toImage().pixel(200, 70));
    EXPECT_GT(warningBody.red(), warningBody.blue() + 60); // yellow
    EXPECT_GT(warningBody.green(), warningBody.blue() + 60);
    // Under a real display (xvfb-run with QT_QPA_PLATFORM=xcb) the screen can be kept.
    const QString shot = qEnvironmentVariable("VEX_ALERT_SCREENSHOT");
    if (!shot.isEmpty()) {
        for (int n = 0; n < 20; ++n)
            QCoreApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    }
}

// Alerts go by themselves when their time is up (with the fades of a real run), and on a click
// anywhere on them; a pinned one stays until its close button.
TEST_F(foundation_ui_Alerts, AlertsGoAfterTheirTimeAndOnClick)
{
    TDesktopAlert::SetAnimationsEnabled(true);
    struct Restore
    {
        ~Restore() { TDesktopAlert::SetAnimationsEnabled(false); }
    } restore;
    CreateHintW(QStringLiteral("склад не указан"), {}, 1);
    CreateHintE(QStringLiteral("ошибка сохранения"), {}, 1);
    QElapsedTimer t;
    t.start();
    while (GetHintsCount() > 0 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(GetHintsCount(), 0);
    EXPECT_LT(t.elapsed(), 3000);

    TDesktopAlert *clicked = alert(CreateHintW(QStringLiteral("по щелчку")));
    TDesktopAlert *pinned = alert(CreateHintE(QStringLiteral("закреплено")));
    pinned->DoPinButtonClick();
    t.restart();
    while (pinned->AlertState() != TDesktopAlert::Displaying && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (TDesktopAlert *a : {clicked, pinned})
        clickAt(a, QPointF(20, 60)); // the body below the icon, off the text
    EXPECT_EQ(clicked->AlertState(), TDesktopAlert::Hiding);
    EXPECT_EQ(pinned->AlertState(), TDesktopAlert::Displaying);
}

// A confirmation shown under the pointer that has just clicked the button whose work it confirms
// (saved twice: the second replaces the first while the stack waits to close up) appears at its
// place, not first elsewhere, and stays its time when that pointer moves off it; a pointer the user
// moves onto an alert and off again still takes it away.
TEST_F(foundation_ui_Alerts, AnAlertThatAppearsUnderThePointerStaysItsTime)
{
    const QPoint place(area.x() + area.width() - 410, area.y() + 10);
    const QPoint onIt = place + QPoint(200, 30), offIt = place + QPoint(-300, 300);
    QCursor::setPos(onIt);
    auto show = [this] {
        return alert(CreateHint(QStringLiteral("Накладная сохранена"), QStringLiteral("Приходная накладная"), 5, mtInformation));
    };
    TDesktopAlert *first = show();
    EXPECT_EQ(first->pos(), place);
    TDesktopAlert *second = show();
    ASSERT_NE(second, first);
    EXPECT_EQ(first->AlertState(), TDesktopAlert::Closed);
    ASSERT_TRUE(AlertStack().RemovalPending());
    EXPECT_EQ(second->pos(), place) << "shown at its place while the stack waits to close up";
    auto enter = [](TDesktopAlert *a) {
        const QPointF local = a->mapFromGlobal(QCursor::pos());
        QEnterEvent e(local, local, QCursor::pos());
        QCoreApplication::sendEvent(a, &e);
    };
    auto leave = [](TDesktopAlert *a) {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(a, &e);
    };
    // The window system tells of the pointer over the new window, then of it leaving.
    enter(second);
    QCursor::setPos(offIt);
    leave(second);
    EXPECT_EQ(second->AlertState(), TDesktopAlert::Displaying);
    EXPECT_EQ(second->DisplayTime(), 5000);
    // The user moves the pointer onto it and away.
    QCursor::setPos(onIt + QPoint(5, 0));
    enter(second);
    QCursor::setPos(offIt);
    leave(second);
    EXPECT_EQ(second->AlertState(), TDesktopAlert::Closed);
}

// The stack starts below the title-bar buttons of the active window: the main window's own,
// and those of its active document window.
TEST_F(foundation_ui_Alerts, StackLeavesTheActiveWindowsTitleButtonsFree)
{
    QMainWindow main;
    auto *mdi = new QMdiArea(&main);
    main.setCentralWidget(mdi);
    main.menuBar()->addMenu(QStringLiteral("Справочники"));
    main.setGeometry(area.adjusted(0, 0, 0, 0));
    QWidget *previousMain = MainForm();
    SetMainForm(&main);
    main.show();
    main.activateWindow();
    auto *book = new QWidget;
    QMdiSubWindow *sub = mdi->addSubWindow(book);
    sub->setGeometry(mdi->width() - 500, 0, 500, 300);
    sub->show();
    mdi->setActiveSubWindow(sub);
    QCoreApplication::processEvents();

    const int subClientTop = book->mapToGlobal(QPoint(0, 0)).y();
    ASSERT_GT(subClientTop, mdi->mapToGlobal(QPoint(0, 0)).y());
    TDesktopAlert *first = alert(CreateHintW(QStringLiteral("первое")));
    TDesktopAlert *second = alert(CreateHintE(QStringLiteral("второе")));
    EXPECT_EQ(first->y(), subClientTop + 10);
    EXPECT_EQ(second->y(), first->y() + 75);
    // The document window's title bar, with its buttons, is not covered.
    const QRect titleBar(sub->mapToGlobal(QPoint(0, 0)), QSize(sub->width(), subClientTop - sub->mapToGlobal(QPoint(0, 0)).y()));
    EXPECT_FALSE(first->geometry().intersects(titleBar));

    // A maximised document window keeps its buttons in the menu bar: the stack starts at the
    // document area.
    sub->showMaximized();
    QCoreApplication::processEvents();
    AlertStack().Relayout();
    EXPECT_EQ(first->y(), mdi->mapToGlobal(QPoint(0, 0)).y() + 10);
    SetMainForm(previousMain);
}

// A receipt's total and entry field stay readable: an alert that would cover a field kept
// clear goes below it (top right) or above it (bottom right), and the alerts after it follow;
// the same error shown again replaces the earlier one instead of stacking a copy under it.
TEST_F(foundation_ui_Alerts, AlertsKeepClearOfMarkedFieldsAndARepeatReplacesTheEarlier)
{
    const int right = area.x() + area.width(), top = area.y(), bottom = area.y() + area.height();
    // A total at the top right where the first alert would go, an entry field at the bottom right.
    QWidget total(nullptr, Qt::Tool | Qt::FramelessWindowHint), entry(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    total.setGeometry(right - 300, top + 30, 250, 60);
    entry.setGeometry(right - 200, bottom - 60, 150, 30);
    total.show();
    entry.show();
    // The active window is elsewhere, at the left (the stack leaves its title bar free on its own).
    QWidget front;
    front.setGeometry(area.x(), area.y() + 200, 100, 100);
    front.show();
    front.activateWindow();
    QCoreApplication::processEvents();
    const QRect totalRect(total.mapToGlobal(QPoint(0, 0)), total.size()), entryRect(entry.mapToGlobal(QPoint(0, 0)), entry.size());
    KeepAlertsClearOf(&total);
    KeepAlertsClearOf(&entry);

    TDesktopAlert *first = alert(CreateHintE(QStringLiteral("Сумма \"получено\" меньше суммы чека, операция остановлена")));
    TDesktopAlert *second = alert(CreateHintW(QStringLiteral("второе")));
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->geometry().intersects(totalRect)) << first->y();
    EXPECT_EQ(first->y(), totalRect.bottom() + 1 + 10);
    EXPECT_EQ(second->y(), first->y() + 75);

    // The same error again: one alert of that text, the new one, in the stack.
    QPointer<TDesktopAlert> earlier = first;
    TDesktopAlert *again = alert(CreateHintE(QStringLiteral("Сумма \"получено\" меньше суммы чека, операция остановлена")));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(!earlier || earlier->AlertState() == TDesktopAlert::Closed);
    AlertStack().RemovalTimerFired();
    int copies = 0;
    for (TDesktopAlert *a : AlertStack().Items())
        copies += a->Message() == again->Message();
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(GetHintsCount(), 2);
    // Another kind or text is another message and stays.
    CreateHintW(QStringLiteral("Сумма \"получено\" меньше суммы чека, операция остановлена"));
    EXPECT_EQ(GetHintsCount(), 3);
    for (TDesktopAlert *a : AlertStack().Items())
        EXPECT_FALSE(a->geometry().intersects(totalRect)) << a->Message().toStdString();

    // At the bottom right the stack climbs over the entry field.
    SetHintsBottom(true);
    AlertStack().Relayout();
    for (TDesktopAlert *a : AlertStack().Items())
        EXPECT_FALSE(a->geometry().intersects(entryRect)) << a->Message().toStdString() << " at " << a->y();
    EXPECT_EQ(AlertStack().Items().first()->y(), entryRect.top() - 10 - 75);

    // A field that is hidden or gone no longer moves the alerts.
    entry.hide();
    AlertStack().Relayout();
    EXPECT_EQ(AlertStack().Items().first()->y(), bottom - 85);
}

// A kept-clear field that moves (its window restored from maximised brings the receipt's total
// to where an alert stands) moves the alerts off it at once.
TEST_F(foundation_ui_Alerts, AlertsFollowAKeptClearFieldThatMoves)
{
    const int right = area.x() + area.width(), top = area.y();
    QWidget front;
    front.setGeometry(area.x(), area.y() + 200, 100, 100);
    front.show();
    front.activateWindow();
    QWidget total(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    total.setGeometry(area.x() + 10, top + 300, 250, 60);
    total.show();
    QCoreApplication::processEvents();
    KeepAlertsClearOf(&total);
    TDesktopAlert *a = alert(CreateHintE(QStringLiteral("Ошибка кассы")));
    ASSERT_NE(a, nullptr);
    const int before = a->y();
    total.move(right - 300, before);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QRect totalRect(total.mapToGlobal(QPoint(0, 0)), total.size());
    EXPECT_FALSE(a->geometry().intersects(totalRect)) << "the alert stayed over the moved total at " << a->y();
}

// Every line of an alert's text is visible: a text of several lines makes the alert taller.
TEST_F(foundation_ui_Alerts, TheWholeTextShows)
{
    const QString texts[] = {
        QStringLiteral("Не указан скрипт для работы с кассой.\rУкажите его в настройках рабочего места\rи перезапустите окно кассы"),
        QStringLiteral("Очень длинное сообщение об ошибке ").repeated(10),
        QStringLiteral("коротко"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(30).toStdString());
        TDesktopAlert *a = alert(CreateHintW(text, QStringLiteral("Предупреждение")));
        ASSERT_NE(a, nullptr);
        QLabel *label = a->MessageLabel();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "the last line is cut";
        EXPECT_LE(label->geometry().bottom(), a->height());
        EXPECT_GE(a->height(), TDesktopAlert::AlertHeight);
    }
}

// An alert leaves when its time is over, also after the off-screen rule held it back once and
// while the stack is laid out again and again (a window moving, a field kept clear changing).
TEST_F(foundation_ui_Alerts, AnAlertLeavesAfterItsTimeHoweverOftenTheStackIsLaidOut)
{
    const int fit = (area.height() - 10) / 75;
    QList<TDesktopAlert *> alerts;
    for (int n = 0; n < fit + 1; ++n)
        alerts << alert(CreateHintI(QStringLiteral("n%1").arg(n), {}, 0));
    QPointer<TDesktopAlert> late = alert(CreateHintW(QStringLiteral("экспорт отклонён"), {}, 1));
    ASSERT_EQ(late->DisplayTime(), 0) << "held back below the screen";
    for (TDesktopAlert *a : alerts)
        a->CloseNow();
    AlertStack().RemovalTimerFired();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->DisplayTime(), 1000);
    QElapsedTimer t;
    t.start();
    while (late && late->AlertState() != TDesktopAlert::Closed && t.elapsed() < 4000) {
        AlertStack().Relayout();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_TRUE(!late || late->AlertState() == TDesktopAlert::Closed) << "still shown after " << t.elapsed() << " ms";
    EXPECT_LT(t.elapsed(), 2500);
}

// No alert covers a tool bar: neither one shown inside a window that keeps its alerts (at the
// window's top right, where its tool bar is) nor one on the desktop over the active window.
TEST_F(foundation_ui_Alerts, AlertsNeverCoverAToolBar)
{
    for (const bool hosted : {true, false}) {
        SCOPED_TRACE(hosted ? "inside the window" : "on the desktop");
        QWidget window;
        auto *bar = new QToolBar(&window);
        for (const char *t : {"Новый", "Сохранить", "Экспорт", "Закрыть"})
            bar->addAction(QString::fromUtf8(t));
        window.setGeometry(area.x() + area.width() - 700, area.y(), 700, 400);
        bar->setGeometry(0, 0, 700, 40);
        auto *field = new QLineEdit(&window);
        field->setGeometry(10, 60, 200, 24);
        if (hosted)
            HostAlerts(&window);
        window.show();
        window.activateWindow();
        field->setFocus();
        QCoreApplication::processEvents();
        TDesktopAlert *a = alert(CreateHintE(QStringLiteral("Экспорт не выполнен")));
        TDesktopAlert *b = alert(CreateHintW(QStringLiteral("Статус изменён")));
        const QRect barRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        for (TDesktopAlert *x : {a, b}) {
            EXPECT_EQ(x->Host() != nullptr, hosted);
            const QRect r(x->mapToGlobal(QPoint(0, 0)), x->size());
            EXPECT_FALSE(r.intersects(barRect)) << r.y() << " against the bar's bottom " << barRect.bottom();
        }
        CloseHints();
        AlertStack().RemovalTimerFired();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Alerts of a cause leave together when the cause ends, shown, pinned or only prepared; the
// others stay; an alert reused by RefreshHint for another text no longer waits
// for the cause.
TEST_F(foundation_ui_Alerts, AlertsOfACauseLeaveWhenItEnds)
{
    const QString away = QStringLiteral("connection away");
    TDesktopAlert *other = alert(CreateHintE(QStringLiteral("a fault of its own")));
    TDesktopAlert *notice = alert(CreateHintFor(away, QStringLiteral("database away"), QStringLiteral("Connection")));
    TDesktopAlert *scan = alert(CreateHintFor(away, QStringLiteral("scan refused"), QStringLiteral("Scan"), -1, mtWarning));
    scan->DoPinButtonClick();
    HintSpec prepared = MakeHintSpec(QStringLiteral("not shown yet"), QString(), -1, mtWarning, QString());
    prepared.Cause = away;
    QPointer<TDesktopAlert> waiting = alert(port->PrepareHint(prepared));
    const QString elsewhere = QStringLiteral("register error");
    TDesktopAlert *device = alert(CreateHintFor(elsewhere, QStringLiteral("register"), QString(), -1, mtError));
    ASSERT_EQ(AlertStack().Count(), 4);

    CloseHintsOf(away);
    EXPECT_EQ(notice->AlertState(), TDesktopAlert::Closed);
    EXPECT_EQ(scan->AlertState(), TDesktopAlert::Closed) << "a pinned alert of the cause goes too";
    EXPECT_TRUE(waiting.isNull()) << "a prepared alert of the cause goes before it is shown";
    EXPECT_EQ(other->AlertState(), TDesktopAlert::Displaying);
    EXPECT_EQ(device->AlertState(), TDesktopAlert::Displaying);
    EXPECT_EQ(AlertStack().Items(), (QList<TDesktopAlert *>{other, device}));

    // The oldest alert reused for a text of no cause stays when the cause ends.
    CloseHints();
    TDesktopAlert *again = alert(CreateHintFor(elsewhere, QStringLiteral("register again"), QString(), -1, mtError));
    RefreshHint(QStringLiteral("renewed"), QStringLiteral("H"), 3);
    EXPECT_EQ(again->Message(), QStringLiteral("renewed"));
    EXPECT_EQ(again->Cause(), QString());
    CloseHintsOf(elsewhere);
    EXPECT_EQ(again->AlertState(), TDesktopAlert::Displaying);
}
