/*
 * Exercises how a window's bounds and state are stored under a section named after its object
 * name, read back when the window shows, and corrected when they do not suit the screen. Most
 * tests seed or save the shared layout file, show a form that has a saver, and compare its
 * geometry. The fixture points the program path at a temporary folder and closes the shared layout
 * around each test, because that layout outlives a single form. The last test needs no layout
 * file: it checks a bounds calculation and the owner errors of two constructors.
 */
#include "TestFiles.h"
#include "AppDataFolderUnit.h"
#include "Codepage.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "zvControls.h"
#include "zvFormSaver.h"
#include "ThrowsWithText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class foundation_FormSaver : public ::testing::Test
{
protected:
    // The path is moved into the temporary folder before the layout is closed, so the next use of
    // FormsLayoutFile() opens the file of this test and not one left open by an earlier test.
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        SetProgramFilePath(tmp.path() + QStringLiteral("/vexlager"));
        vex::test::MarkPortableFolder(tmp.path());
        CloseFormsLayoutFile();
    }
    void TearDown() override
    {
        // The layout is closed while the program path and the temporary folder still exist; the
        // folder goes only when the fixture is destroyed, after TearDown.
        CloseFormsLayoutFile();
        SetProgramFilePath(QString());
    }
    QString iniPath() const { return tmp.path() + QStringLiteral("/vexlager.Forms.ini"); }
    QByteArray iniBytes() const
    {
        // A file that cannot be opened reads as empty bytes, so the contains() checks then fail as
        // ordinary expectations.
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static std::unique_ptr<QWidget> newForm(const char *name)
    {
        auto w = std::make_unique<QWidget>();
        // The object name becomes the ini section, so forms given the same name share one kept
        // layout.
        w->setObjectName(QString::fromLatin1(name));
        return w;
    }
    QTemporaryDir tmp;
};

TEST_F(foundation_FormSaver, FirstShowCentredAtThreeQuarters)
{
    auto form = newForm("TDemoForm");
    auto *saver = new TzvFormSaver(form.get());
    saver->CheckMDI = true;
    form->setGeometry(5, 5, 200, 100);
    form->show();
    const QRect avail = form->screen()->availableGeometry();
    // Three quarters of the available area, but at least 640x480. An area of 1920x1040 gives
    // 1440x780, placed 240 from its left and 130 from its top; an 800x600 area would give 600x450,
    // so the minimum applies.
    const int w = qMax(avail.width() * 3 / 4, 640), h = qMax(avail.height() * 3 / 4, 480);
    EXPECT_EQ(form->size(), QSize(w, h));
    EXPECT_EQ(form->geometry().topLeft(), QPoint(avail.left() + (avail.width() - w) / 2, avail.top() + (avail.height() - h) / 2));
    EXPECT_TRUE(saver->FIsRestored);
    // The First fields keep the geometry the form had before the show placed it, here 5 and 200
    // from setGeometry above.
    EXPECT_EQ(saver->FirstLeft, 5);
    EXPECT_EQ(saver->FirstWidth, 200);
}

// A window of the main window's frame whose bounds saver is made before it joins the frame (its
// constructor makes the saver, the caller then puts it in the frame) opens as a window whose saver
// comes after: beside a maximised window it opens maximised over the whole frame, not as a
// title-less box of its kept size, the window before comes back maximised when chosen again, and
// the new window's own bounds are those it gets back when restored.
TEST_F(foundation_FormSaver, AWindowJoiningAMaximisedFrameOpensMaximisedWheneverItsSaverWasMade)
{
    QMainWindow main;
    auto *mdi = new QMdiArea(&main);
    main.setCentralWidget(mdi);
    main.menuBar()->addMenu(QStringLiteral("Окна"));
    main.resize(1200, 760);
    // The main form is shared by the whole program, so the earlier one is remembered and put back
    // after the loop.
    QWidget *previousMain = MainForm();
    SetMainForm(&main);
    main.show();
    QApplication::processEvents();
    auto *before = new QWidget;
    before->setObjectName(QStringLiteral("TBeforeForm"));
    AdjustFormStyleToInterface(before);
    before->show();
    // value(0) yields null on an empty list, so a form that did not join the frame is reported by
    // the assertion below.
    QMdiSubWindow *beforeSub = mdi->subWindowList().value(0);
    ASSERT_NE(beforeSub, nullptr);
    beforeSub->showMaximized();
    QApplication::processEvents();
    // Taken once a maximised window is present and events have run. Subwindow geometry is relative
    // to the viewport, hence the origin at 0,0.
    const QRect area(QPoint(0, 0), mdi->viewport()->size());
    for (bool saverFirst : {true, false}) {
        SCOPED_TRACE(saverFirst ? "saver made before joining the frame" : "saver made after");
        auto *form = new QWidget;
        form->setObjectName(QStringLiteral("TJoiningForm"));
        form->setAttribute(Qt::WA_DeleteOnClose);
        TzvFormSaver *saver = nullptr;
        if (saverFirst)
            saver = new TzvFormSaver(form);
        AdjustFormStyleToInterface(form);
        if (!saverFirst)
            saver = new TzvFormSaver(form);
        saver->CheckMDI = true;
        form->show();
        QApplication::processEvents();
        auto *sub = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(mdi->activeSubWindow(), sub);
        EXPECT_TRUE(sub->isMaximized());
        EXPECT_EQ(sub->geometry(), area) << "a maximised window fills the frame";
        sub->showNormal();
        QApplication::processEvents();
        // The same three-quarter rule as on a screen, measured on the frame: an area of 1200x700
        // would give 900x525.
        const int w = qMax(area.width() * 3 / 4, 640), h = qMax(area.height() * 3 / 4, 480);
        EXPECT_EQ(sub->size(), QSize(w, h)) << "restored to its own bounds";
        sub->showMaximized();
        // Choosing the earlier window while the new one is maximised must bring it up maximised
        // too, filling the same area.
        mdi->setActiveSubWindow(beforeSub);
        QApplication::processEvents();
        EXPECT_TRUE(beforeSub->isMaximized());
        EXPECT_EQ(beforeSub->geometry(), area);
        sub->close();
        // processEvents() does not by itself guarantee that objects waiting for deletion go, so
        // the closed form is deleted here explicitly. This comes before the layout is closed and
        // its file removed, because a destroyed window saves itself, and kept bounds would spoil
        // the second pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseFormsLayoutFile();
        QFile::remove(iniPath());
    }
    SetMainForm(previousMain);
}

TEST_F(foundation_FormSaver, OffScreenRectangleIgnoredAndMinimisedReadAsNormal)
{
    // The sections are filled before the forms show, since showing is when the kept bounds are
    // applied.
    MemIniFile &ini = FormsLayoutFile();
    for (auto [key, value] : {std::pair{"Left", 5000}, {"Top", 5000}, {"Width", 300}, {"Height", 200}, {"WindowState", 0}})
        ini.WriteInteger(QStringLiteral("TOffForm"), QString::fromLatin1(key), value);
    for (auto [key, value] : {std::pair{"Left", 30}, {"Top", 40}, {"Width", 300}, {"Height", 200}, {"WindowState", 1}})
        ini.WriteInteger(QStringLiteral("TMinForm"), QString::fromLatin1(key), value);

    auto off = newForm("TOffForm");
    new TzvFormSaver(off.get());
    off->setGeometry(10, 20, 250, 150);
    off->show();
    // The kept corner at 5000,5000 is off the screen, so the form keeps the geometry it was given
    // in code.
    EXPECT_EQ(off->geometry(), QRect(10, 20, 250, 150));

    auto min = newForm("TMinForm");
    new TzvFormSaver(min.get());
    min->show();
    // A kept WindowState of 1 must not open the form minimised, yet the bounds stored beside it
    // still apply.
    EXPECT_FALSE(min->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(min->geometry(), QRect(30, 40, 300, 200));
}

// Bounds kept on a larger screen open within this one: "SQL-скрипты" kept at 1200x690 near the
// right and bottom edges of a 1280x800 screen came out past both edges.
TEST_F(foundation_FormSaver, KeptBoundsLargerThanTheScreenOpenWithinIt)
{
    auto probe = newForm("TProbeForm");
    const QRect avail = probe->screen()->availableGeometry();
    // On a 1280x800 area the first case is 1200x690 at 200,150, which would reach 1400 and 840 and
    // has to move. The second is 1680x1100 and has to shrink, while the third, 640x400 at 30,40,
    // fits as it is.
    struct Case
    {
        const char *name;
        QRect kept;
    } cases[] = {
        {"TWideForm", QRect(avail.left() + 200, avail.top() + 150, avail.width() - 80, avail.height() - 110)},
        {"THugeForm", QRect(avail.left() + 10, avail.top() + 10, avail.width() + 400, avail.height() + 300)},
        {"TFitForm", QRect(avail.left() + 30, avail.top() + 40, avail.width() / 2, avail.height() / 2)},
    };
    MemIniFile &ini = FormsLayoutFile();
    for (const Case &c : cases)
        for (auto [key, value] : {std::pair{"Left", c.kept.left()}, {"Top", c.kept.top()}, {"Width", c.kept.width()},
                                  {"Height", c.kept.height()}, {"WindowState", 0}})
            ini.WriteInteger(QString::fromLatin1(c.name), QString::fromLatin1(key), value);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto form = newForm(c.name);
        new TzvFormSaver(form.get());
        form->show();
        // The frame includes the title bar and borders, so they too must lie within the screen,
        // not just the client area.
        const QRect frame = form->frameGeometry();
        EXPECT_TRUE(avail.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // As large as kept, less the window's frame where the screen is smaller.
        const int frameW = frame.width() - form->width(), frameH = frame.height() - form->height();
        EXPECT_EQ(form->width(), qMin(c.kept.width(), avail.width() - frameW));
        EXPECT_EQ(form->height(), qMin(c.kept.height(), avail.height() - frameH));
        if (avail.contains(c.kept))
            EXPECT_EQ(form->geometry(), c.kept) << "bounds that fit stay as kept";
    }
}

TEST_F(foundation_FormSaver, AdvNamesMakeSectionsAndEverySaveReachesTheFile)
{
    auto form = newForm("TDemoForm");
    form->setGeometry(50, 60, 320, 240);
    form->show();
    SaveFormLayout(form.get(), QStringLiteral("A"));
    // Read straight after the save, with the layout still open, to prove that the save itself
    // writes the file.
    const QByteArray first = iniBytes();
    form->setGeometry(70, 80, 330, 250);
    SaveFormLayout(form.get(), QStringLiteral("B"));
    const QByteArray second = iniBytes();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.contains("[TDemoForm_A]"));
    EXPECT_TRUE(second.contains("[TDemoForm_B]"));

    // A separate reader takes the values from disk, not from the shared layout in memory. Each
    // default differs from the expected value, so a missing key cannot pass: WindowState uses -1
    // because 0 is expected.
    IniFile disk(iniPath());
    EXPECT_EQ(disk.ReadInteger(QStringLiteral("TDemoForm_A"), QStringLiteral("Width"), 0), 320);
    EXPECT_EQ(disk.ReadInteger(QStringLiteral("TDemoForm_B"), QStringLiteral("Left"), 0), 70);
    EXPECT_EQ(disk.ReadInteger(QStringLiteral("TDemoForm_B"), QStringLiteral("WindowState"), -1), 0);

    // The layout comes back, and a destroyed window saves itself.
    auto again = newForm("TDemoForm");
    RestoreFormLayout(again.get(), false, true, false, true, QStringLiteral("A"));
    EXPECT_EQ(again->geometry(), QRect(50, 60, 320, 240));
    auto saved = newForm("TGoneForm");
    new TzvFormSaver(saved.get());
    saved->show();
    saved->setGeometry(15, 25, 350, 260);
    // No SaveFormLayout call is made for this form; destroying it must store its last geometry, so
    // Height reads 260.
    saved.reset();
    IniFile after(iniPath());
    EXPECT_EQ(after.ReadInteger(QStringLiteral("TGoneForm"), QStringLiteral("Height"), 0), 260);
}

TEST_F(foundation_FormSaver, OldFormsFolderIsMigrated)
{
    QDir().mkpath(tmp.path() + QStringLiteral("/Forms"));
    QFile old(tmp.path() + QStringLiteral("/Forms/TDemoForm.ini"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[common]\r\nTop=11\r\nLeft=22\r\nWidth=333\r\nHeight=244\r\n");
    old.close();
    // The old file has to exist before this first access, which imports it. Its section is called
    // common, so the new section name comes from the file name TDemoForm.
    MemIniFile &ini = FormsLayoutFile();
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TDemoForm"), QStringLiteral("Left"), 0), 22);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TDemoForm"), QStringLiteral("Width"), 0), 333);
    // The old file has no WindowState; reading 0 in spite of the -1 default shows that the import
    // adds it.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TDemoForm"), QStringLiteral("WindowState"), -1), 0);
    EXPECT_TRUE(iniBytes().contains("[TDemoForm]"));
}

TEST(foundation_ui, SDIRuleAndOwnerCheck)
{
    QRect bounds;
    // The main window is a strip 120 high on top of a 1040 high area, so the child gets the rest:
    // top 120, height 920.
    ASSERT_TRUE(SDIChildMaximizedBounds(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 120), 1080, 1040, bounds));
    EXPECT_EQ(bounds, QRect(0, 120, 1920, 1040 - 120));
    // A main window taller than a quarter of the screen is no strip.
    EXPECT_FALSE(SDIChildMaximizedBounds(QRect(0, 0, 1920, 1040), QRect(0, 0, 1920, 400), 1080, 1040, bounds));

    QObject notForm;
    try {
        TzvFormSaver saver(&notForm);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Родителем для TzvFormSaver должен быть объект класса TForm"));
    }
    EXPECT_TRUE(ThrowsWithText([&] { TSDIChildMaximizeHelper helper(nullptr); }, QStringLiteral("Родителем для TSDIChildMaximizeHelper должен быть объект класса TForm")));
}

} // namespace
