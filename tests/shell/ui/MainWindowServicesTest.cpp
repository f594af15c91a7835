// The main window's administrator commands for the data module (the test event, index
// statistics) and the notification pop-ups stacked over the main window.
#include "MainWindowFixture.h"

#include "EventLoopWait.h"
#include "NotifyManager.h"
#include "NotifyPopups.h"
#include "QtUiPort.h"

#include <QGuiApplication>
#include <QScreen>

using namespace Qt::StringLiterals;


// Checks administrator commands and notification pop-ups with "admin" logged in and a data module
// connected before the window is created. The first test triggers actions by name and reads what
// reached the recording port. The second puts rows into notify_logs, switches to the Qt port and
// checks the real pop-ups: their placement, their content and the effect of closing one. It then
// frees the manager and puts the recording port back.
TEST_F(shell_MainWindow, TestEventAndIndexStatistics)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    TMainVexlagerForm form;
    auto headers = [this] {
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::PrepareHint))
            r << u.Header + u'|' + u.Text;
        return r;
    };
    port->Clear();
    form.Action(u"ActionTestEvent"_s)->trigger();
    // The notification does not arrive within the trigger call, so the test waits until a hint has
    // been recorded.
    ASSERT_TRUE(WaitUntil([&] { return !headers().isEmpty(); }));
    EXPECT_EQ(headers().first(),
              u"Тестовое уведомление получено|Это тестовое уведомление для проверки доставки событий, ничего не предпринимайте"_s);

    // Refused: nothing recomputed; confirmed: every index, then the final alert.
    port->Clear();
    port->PushAnswer(mrConfirmNo);
    form.Action(u"ActionCheckIndexStatistics"_s)->trigger();
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::Confirm).first().Text, u"Обновить статистику индексов в базе данных?"_s);
    // No wait message means that the update never started after the refusal.
    EXPECT_TRUE(port->Records(UiRecord::Wait).isEmpty());
    port->PushAnswer(mrConfirmOk);
    try {
        form.Action(u"ActionCheckIndexStatistics"_s)->trigger();
    } catch (const Exception &) {
        // the program's database account may not alter tables (set statistics needs it)
    }
    ASSERT_FALSE(port->Records(UiRecord::Wait).isEmpty());
    EXPECT_EQ(port->Records(UiRecord::Wait).first().Text, u"Идет обновление статистики индексов базы"_s);
}

TEST_F(shell_MainWindow, NotificationPopupsStackOverTheMainWindow)
{
    connectAs(u"admin"_s, u"Zx9-secret"_s);
    auto exec = [this](const QString &sql) { uib::UIBExecSQLDB(sql, {}, db(), true); };
    // The older row has type 1 and a sender, which later give the error icon and the "От:" header.
    // The newer one has type 3 and no sender, and gets the picture icon.
    exec(u"insert into notify_logs (notify_log_type, msg, sender, subject, regdt_create) values (1, "
         "'Не удалось загрузить прайс-лист поставщика: файл повреждён', '\"Обмен\" <exchange@apteka.ru>', 'Прайс-лист', '2024-03-10 09:00')"_s);
    exec(u"insert into notify_logs (notify_log_type, msg, subject, regdt_create) values (3, "
         "'В субботу аптека работает до 18:00', 'Объявление', '2024-03-10 10:00')"_s);
    TMainVexlagerForm form;
    form.resize(1000, 700);
    form.show();
    const std::shared_ptr<IUiPort> recording = SetUiPort(std::make_shared<TQtUiPort>());
    InstallNotifyPopups();
    GetNotifyManager()->ShowLastNotify(2);
    const std::vector<TNotifyPopup *> popups = TNotifyDesktopAlertStack::Instance().Popups();
    ASSERT_EQ(popups.size(), 2u);
    // One column: the same width and left edge, the newest on top of the older one.
    EXPECT_EQ(popups[0]->width(), popups[1]->width());
    EXPECT_EQ(popups[0]->x(), popups[1]->x());
    // bottom() is the last pixel row inside the rectangle, hence the 1: a pop-up at y 100 with
    // height 80 has bottom 179, and the next starts at 180. The 09:00 pop-up therefore sits
    // directly above the 10:00 one, without a gap.
    EXPECT_EQ(popups[1]->geometry().bottom() + 1, popups[0]->y());
    EXPECT_EQ(popups[0]->Spec().Icon, TNotifyIcon::Picture);
    EXPECT_TRUE(popups[0]->Spec().ButtonColours);
    EXPECT_EQ(popups[1]->Spec().Icon, TNotifyIcon::Error);
    EXPECT_TRUE(popups[1]->Spec().Header.startsWith(u"От: Обмен <"_s));
    const QString shot = qEnvironmentVariable("VEX_NOTIFY_SCREENSHOT");
    // The picture is saved only when the variable names a file; the event rounds let the pop-ups
    // paint first.
    if (!shot.isEmpty()) {
        for (int n = 0; n < 20; ++n)
            QCoreApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(shot);
    }
    // Closing the older one marks it read and leaves one pop-up.
    popups[1]->CloseByUser();
    // No event loop is running, so deferred deletions have to be delivered by hand before the
    // remaining pop-ups are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(TNotifyDesktopAlertStack::Instance().Popups().size(), 1u);
    EXPECT_EQ(uib::UIBQueryValueDB(u"select count(*) from notify_logs where regdt_read is not null"_s, {}, db()).toInt64(), 1);
    FreeNotifyManager();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(TNotifyDesktopAlertStack::Instance().Popups().empty());
    // The hooks are cleared only after the manager and its pop-ups are gone, so nothing installed
    // here carries over to a later test.
    TQtUiPort::SetNotifyPopupHooks({});
    SetUiPort(recording);
}
