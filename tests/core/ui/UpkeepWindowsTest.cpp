// The windows of the database and program upkeep: the request to disconnect all users (counted,
// broadcast, closing itself, cancelled, forced), the splash window and the about box.
#include "../DMFixture.h"
#include "AboutUnit.h"
#include "AppDataFolderUnit.h"
#include "Formatting.h"
#include "ConfirmExitDBForm.h"
#include "ModalSteps.h"
#include "P2LabelUnit.h"
#include "VexBuildSettings.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>


// Drives the request to disconnect users against real attachments, and checks the splash and the
// about box on their own. The disconnect tests reduce our module to one connection with
// OurModule(), add foreign attachments with Other() and leave steps with OnModal(), which run
// while ConfirmExclusiveAccess() holds its window open. That call gives true once no other
// attachment remains and false on Cancel. The splash test needs no database and moves the
// animation by calling the timer handler itself.
class core_ui_Upkeep : public DMFixture
{
protected:
    void SetUp() override
    {
        DMFixture::SetUp();
        InstallConfirmExitDBForm();
    }
    // Our data module with its second connection closed, as the upgrade leaves it.
    TDM *OurModule()
    {
        TDM *dm = Workstation();
        // With the second connection gone, the counts in these tests take in other attachments
        // only, and none of our own.
        dm->DropOtherConnections(dm->GetFibDB());
        return dm;
    }
};


TEST_F(core_ui_Upkeep, OthersAreAskedToLeaveUntilTheyHaveAndTheWindowClosesItself)
{
    TDM *dm = OurModule();
    // Two other attachments: the fixture's own and a listener of "Need shutdown".
    fb::Database *listener = Other();
    QElapsedTimer clock;
    QList<qint64> posts;
    // The handler notes the milliseconds since clock was started, which happens just before the
    // window is requested. Both clock and posts are captured by reference and must outlive the
    // listener's use of them.
    listener->RegisterEvents({QString::fromLatin1(NeedShutdownEvent)}, [&](const QString &, int) { posts << clock.elapsed(); });
    bool sawTwo = false;
    OnModal<TConfirmExitDBForm>([&](TConfirmExitDBForm *f) {
        // Posted at once when shown, and again by the 3-second timer.
        EXPECT_TRUE(WaitFor([&] { return f->LabCNT->text() == QStringLiteral("2") && !posts.isEmpty(); }));
        sawTwo = f->LabCNT->text() == QStringLiteral("2");
        EXPECT_EQ(f->Timer->interval(), 3000);
        f->grab().save(QStringLiteral("/tmp/core_confirm_exit_db.png"));
        // The second broadcast is due after 3000 ms, and 4500 ms leaves room for a slow machine.
        // CloseAll() then removes both attachments, and no button is clicked: the window has to
        // notice this itself.
        EXPECT_TRUE(WaitUntil([&] { return posts.size() >= 2; }, 4500));
        CloseAll();
    });
    clock.start();
    EXPECT_TRUE(ConfirmExclusiveAccess(*dm));
    EXPECT_TRUE(sawTwo);
    ASSERT_GE(posts.size(), 2);
    EXPECT_LE(posts[0], 1500) << "the first broadcast comes with the window";
    // The gap may be one second off the interval either way. Posts at 200 and 3150 ms, for
    // example, give 2950 and pass.
    EXPECT_GE(posts[1] - posts[0], 2000) << "the next one with the 3-second timer";
    EXPECT_LE(posts[1] - posts[0], 4000);
    EXPECT_LT(clock.elapsed(), 12000) << "closed by itself once both had left";
}

TEST_F(core_ui_Upkeep, CancelGivesUpAndNobodyAttachedShowsNothing)
{
    TDM *dm = OurModule();
    Other();
    OnModal<TConfirmExitDBForm>([](TConfirmExitDBForm *f) { f->BtnCancel->click(); });
    EXPECT_FALSE(ConfirmExclusiveAccess(*dm));

    CloseAll();
    int shown = 0;
    // With nobody else attached the callback must not run at all. If it did, it would raise the
    // counter and return false, so both checks would show it.
    EXPECT_TRUE(ConfirmExclusiveAccess(*dm, [&](TConfirmExitDB &) { return ++shown, false; }));
    EXPECT_EQ(shown, 0);
}

TEST_F(core_ui_Upkeep, TheForcedDisconnectCutsTheOthersAndKeepsOurs)
{
    TDM *dm = OurModule();
    Other();
    Other();
    OnModal<TConfirmExitDBForm>([&](TConfirmExitDBForm *f) {
        // The answer has to be queued before the click, because the click itself asks the
        // question. Answer 2 declines and must leave the window open, answer 1 agrees.
        FPort->PushAnswer(2); // declined first: nothing changes
        f->Button1->click();
        EXPECT_TRUE(f->isVisible());
        FPort->PushAnswer(1);
        f->Button1->click();
    });
    EXPECT_TRUE(ConfirmExclusiveAccess(*dm));
    const QList<UiRecord> asked = FPort->Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].Text.startsWith(QStringLiteral("Вы уверены, что хотите отключить всех пользователей")));
    // The query runs over our own connection and looks for its own attachment, so it can give 1
    // only if the forced disconnect spared that connection.
    EXPECT_EQ(fib::FIBQueryValueDB(QStringLiteral("select count(*) from mon$attachments where mon$attachment_id = current_connection"), {},
                                   dm->GetFibDB())
                  .toInt(),
              1);
    EXPECT_EQ(fib::OtherAttachmentsCount(dm->GetFibDB()), 0);
}

TEST(core_ui, TheSplashFadesIntoTheSecondPictureOrStaysWithoutBlending)
{
    // BlendingAvailable() returns a reference to a setting shared by all splash windows. It is set
    // before each window is created, since the constructor already acts on it, and is put back at
    // the end.
    const bool before = TP2LabelForm::BlendingAvailable();
    {
        TP2LabelForm::BlendingAvailable() = false;
        TP2LabelForm splash;
        EXPECT_TRUE(splash.isVisible());
        EXPECT_FALSE(splash.Timer->isActive());
        EXPECT_EQ(splash.size(), QSize(355, 125));
        EXPECT_EQ(splash.pos(), QPoint(10, 10));
        EXPECT_FALSE(splash.mask().isEmpty());
        EXPECT_FALSE(splash.mask().contains(QPoint(0, 0))) << "rounded corners";
        EXPECT_FALSE(splash.Image->pixmap().isNull());
    }
    {
        TP2LabelForm::BlendingAvailable() = true;
        TP2LabelForm splash;
        EXPECT_EQ(splash.Timer->interval(), 100);
        // With blending the window stays hidden until the first tick. The ticks are called by
        // hand, so the test does not depend on the 100 ms timer.
        EXPECT_FALSE(splash.isVisible());
        splash.TimerTimer();
        EXPECT_TRUE(splash.IsVisible);
        EXPECT_EQ(splash.Alpha(), 10);
        // At 10 a tick, as the first one shows, the full 255 is reached after 26 ticks, so 30 more
        // are enough. The loop stops as soon as the second window exists, before the next phase
        // starts.
        for (int i = 0; i < 30 && !splash.BottomForm; ++i)
            splash.TimerTimer();
        ASSERT_NE(splash.BottomForm, nullptr);
        EXPECT_EQ(splash.Alpha(), 255);
        EXPECT_TRUE(splash.BottomForm->isVisible());
        splash.TimerTimer();
        // Now the two windows cross over in steps of 5: the lower one rises to 5 while the upper
        // one falls from 255 to 250. The full change takes 51 ticks, so the 60 below run past the
        // end and also check that extra ticks do no harm.
        EXPECT_EQ(splash.BottomAlpha(), 5);
        EXPECT_NEAR(splash.windowOpacity(), 250 / 255.0, 0.01);
        for (int i = 0; i < 60; ++i)
            splash.TimerTimer();
        EXPECT_EQ(splash.BottomAlpha(), 255);
        EXPECT_FALSE(splash.Image->isVisible());
        EXPECT_FALSE(splash.Timer->isActive());
        EXPECT_EQ(splash.BottomForm->parent(), &splash) << "the second window goes with the splash";
    }
    TP2LabelForm::BlendingAvailable() = before;
}

TEST_F(core_ui_Upkeep, TheAboutBoxShowsTheVersionsOfTheProgramAndTheDatabase)
{
    TDM *dm = Workstation();
    const QString date = DateTimeToStr(dt::FromQDateTime(QFileInfo(GetProgramFilePath()).lastModified()));
    {
        TAboutForm about(nullptr, dm);
        EXPECT_EQ(about.LabelVer->text(), QStringLiteral("Текущая версия: ") + QStringLiteral(VEX_FILE_VERSION) + QStringLiteral(" (") + date
                                              + QStringLiteral(") [DB 738 UID 0]"));
        EXPECT_EQ(about.LabelModuleName->text(), QStringLiteral("Модуль: Vexlager - складской учет"));
        EXPECT_TRUE(about.LabDop->text().isEmpty());
        // The box is not shown yet, so isVisible() would be false in any case. isVisibleTo() tells
        // whether the label would appear together with its window.
        EXPECT_EQ(about.LabHomePage->isVisibleTo(&about), !QStringLiteral(VEX_HOMEPAGE).isEmpty());
        EXPECT_FALSE(about.Image->pixmap().isNull());
        about.show();
        about.grab().save(QStringLiteral("/tmp/core_about_box.png"));
        about.BtnClose->click();
        EXPECT_FALSE(about.isVisible());
    }
    // The number after DB comes from this column, and null must read as N/A. A new box is created
    // because the first one took its text when it was built.
    fib::FibExecSQLDB(QStringLiteral("update db_vars set db_version = null"), {}, db());
    TAboutForm about(nullptr, dm);
    EXPECT_TRUE(about.LabelVer->text().endsWith(QStringLiteral("[DB N/A UID 0]"))) << about.LabelVer->text().toStdString();
}
