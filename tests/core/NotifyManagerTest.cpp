// Notification pop-ups on a real database through the recording user-interface port: the
// newest unread row first, the next one after a close, the error-only setting, the header and
// "Закрыть все"; a row inserted by another workstation pops up through the database event.
#include "NotifyManager.h"
#include "DBEvents.h"

#include "AppIniFile.h"
#include "DMFixture.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "PrivateProgramFolder.h"
#include "UibHelpers.h"

// Drives the notification manager against notify_logs and reads back what reached the
// user-interface port. Rows come from notify() or from a second connection; the manager is then
// asked to show them, or the test waits for the database event, and shownTexts() gives the pop-ups
// still open. Closing a pop-up goes back through the port: the row gets its regdt_read and the
// next unread one follows a little later. The fixture connects with pop-ups switched off and turns
// them on as its last step, so the tests start with nothing on screen.
class core_Notify : public DMFixture
{
protected:
    void SetUp() override
    {
        // Comes before the base set-up and the settings calls below, so both run with the private
        // folder already in place.
        UsePrivateProgramFolder();
        DMFixture::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        GetAppIniFile()->SetShowNotify(false); // no pop-up from the connect itself
        GetAppIniFile()->SetShowNotifyOnlyErrors(false);
        FDM = Workstation();
        GetAppIniFile()->SetShowNotify(true);
    }
    // A row created minutesAgo before 10 March 2024 12:00.
    qint64 notify(int type, const QString &msg, int minutesAgo, const QString &sender = {}, const QString &subject = {})
    {
        // Date values count in days, so 0.5 is noon and a minute is 1/1440: minutesAgo 30 gives
        // 11:30. A smaller number therefore means a newer row. Empty sender and subject are stored
        // as null, and the returned id is what the tests use to close or query the row.
        return uib::UIBExecSQL(QStringLiteral("insert into notify_logs (notify_log_type, msg, sender, subject, regdt_create)"
                                              " values (:t, :m, :s, :u, :c) returning id"),
                               {Variant(type), Variant(msg), sender.isEmpty() ? Variant::null() : Variant(sender),
                                subject.isEmpty() ? Variant::null() : Variant(subject),
                                Variant::fromDateTime(dt::EncodeDate(2024, 3, 10) + 0.5 - minutesAgo / 1440.0)},
                               db())
            .toInt64();
    }
    // Keeps the port's order, so comparisons with this list check the sequence of pop-ups as well
    // as their texts.
    QStringList shownTexts() const
    {
        QStringList r;
        for (const NotifyPopupSpec &p : FPort->OpenNotifyPopups())
            r << p.Text;
        return r;
    }
    TDM *FDM = nullptr;
};

TEST_F(core_Notify, NewestFirstAndTheNextAfterAClose)
{
    notify(atInformation, QStringLiteral("старое"), 30);
    const qint64 middle = notify(atError, QStringLiteral("среднее\r\nвторая строка"), 20);
    const qint64 newest = notify(atInformation, QStringLiteral("новое"), 10);
    TNotifyManager *m = GetNotifyManager();
    m->ShowLastNotify(1);
    // Repeating the call while the newest row is open must neither open it twice nor move on to
    // the next row.
    m->ShowLastNotify(1);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("новое")});
    FPort->UserClosesNotifyPopup(newest);
    EXPECT_FALSE(uib::UIBQueryValueDB(QStringLiteral("select regdt_read from notify_logs where id = :id"), {Variant(newest)}, db()).isNull());
    // The next pop-up is not opened inside the close itself, which is why the wait below is
    // needed.
    EXPECT_TRUE(shownTexts().isEmpty());
    ASSERT_TRUE(WaitFor([&] { return !shownTexts().isEmpty(); })) << "the next one 100 ms later";
    // The stored CR LF arrives in the pop-up as a single line feed.
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("среднее\nвторая строка")});
    const NotifyPopupSpec p = FPort->OpenNotifyPopups().first();
    EXPECT_EQ(p.Id, middle);
    EXPECT_TRUE(p.Shaded);
    EXPECT_EQ(p.ColorFrom, 14013949u);
    EXPECT_EQ(p.Icon, TNotifyIcon::Error);
    EXPECT_EQ(p.MenuItem, QStringLiteral("Закрыть все"));
    // The newest row is read by now and the middle one is already open, so only the oldest is
    // added, behind it.
    m->ShowLastNotify(3);
    EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("среднее\nвторая строка"), QStringLiteral("старое")}));
}

TEST_F(core_Notify, OnlyErrorsAndAlertsWithThatSetting)
{
    notify(atInformation, QStringLiteral("сведения"), 1);
    notify(atALERT, QStringLiteral("тревога"), 5);
    notify(atAnnouncement, QStringLiteral("объявление"), 2);
    GetAppIniFile()->SetShowNotifyOnlyErrors(true);
    // The limit of 5 exceeds the three rows, so the setting alone decides. The alert is the oldest
    // of them, which rules out a choice by age.
    GetNotifyManager()->ShowLastNotify(5);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("тревога")});
    EXPECT_EQ(FPort->OpenNotifyPopups().first().Icon, TNotifyIcon::Warning);
    GetAppIniFile()->SetShowNotifyOnlyErrors(false);
}

TEST(core_NotifyHeader, SenderSubjectAndTime)
{
    // No fixture runs here, so the format that DateTimeToStr uses has to be set in the test.
    SetProcessFormatSettings(RussianFormatSettings());
    const DateTime t = dt::EncodeDate(2024, 3, 10) + 0.5;
    const QString time = QStringLiteral(" <") + DateTimeToStr(t) + QLatin1Char('>');
    struct Case { const char *sender, *subject; QString want; };
    // A quoted name replaces the address, even when its closing quote is absent; a bare address
    // stays whole. With both parts present the time stays on the sender's line and the subject
    // follows after a CR. With neither, only the time with its leading space is left.
    const Case cases[] = {
        {"\"Иван\" <a@b.ru>", "", QStringLiteral("От: Иван") + time},
        {"a@b.ru", "", QStringLiteral("От: a@b.ru") + time},
        {"\"Иван", "", QStringLiteral("От: Иван") + time},
        {"", "Прайс", QStringLiteral("Тема:Прайс") + time},
        {"Пётр", "Прайс", QStringLiteral("От: Пётр") + time + QStringLiteral("\rТема:Прайс")},
        {"", "", time}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sender);
        EXPECT_EQ(TNotifyManager::Header(QString::fromUtf8(c.sender), QString::fromUtf8(c.subject), t), c.want);
    }
}

TEST_F(core_Notify, CloseAllMarksEveryUnreadRowWithTodaysDate)
{
    const qint64 read = notify(atInformation, QStringLiteral("вчера"), 60);
    const DateTime yesterday = dt::EncodeDate(2024, 3, 9) + 0.25;
    // Marks this row as read at 06:00 the day before, so that an overwrite by the closing below
    // would show.
    uib::UIBExecSQL(QStringLiteral("update notify_logs set regdt_read = :d where id = :id"), {Variant::fromDateTime(yesterday), Variant(read)}, db());
    notify(atInformation, QStringLiteral("а"), 3);
    notify(atInformation, QStringLiteral("б"), 2);
    GetNotifyManager()->ShowLastNotify(1);
    ASSERT_EQ(FPort->OpenNotifyPopups().size(), 1);
    // Only one pop-up is open, yet the menu item has to mark both unread rows.
    FPort->OpenNotifyPopups().first().OnMenuItem();
    EXPECT_TRUE(FPort->OpenNotifyPopups().isEmpty());
    const Variant today = uib::UIBQueryValueDB(QStringLiteral("select current_date from rdb$database"), {}, db());
    // The stamp equals current_date, a date with no time of day. Two rows match: the row read
    // earlier is not among them.
    EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select count(*) from notify_logs where regdt_read = :d"), {today}, db()).toInt64(), 2);
    EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select regdt_read from notify_logs where id = :id"), {Variant(read)}, db()).toDouble(), yesterday);
    QCoreApplication::processEvents();
    EXPECT_TRUE(FPort->OpenNotifyPopups().isEmpty());
}

TEST_F(core_Notify, ARowFromAnotherWorkstationPopsUpThroughTheEvent)
{
    // Checked first, because without the registration the wait below could only run out of time.
    ASSERT_TRUE(FDM->Events().EventsRegistered());
    // Written through the second connection and without a call to the manager, so the event is the
    // only thing that can bring the pop-up.
    uib::UIBExecSQL(QStringLiteral("insert into notify_logs (notify_log_type, msg) values (0, 'с другого места')"), {}, Other());
    ASSERT_TRUE(WaitFor([&] { return !shownTexts().isEmpty(); }));
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("с другого места")});
}
