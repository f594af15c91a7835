// The window buttons bar over a real multiple-document frame: buttons in the order the
// windows became current, the pressed one, widths, the end of a window, the buttons' menu.
#include "Exceptions.h"
#include "MainVexlagerUnit.h"
#include "zvControls.h"
#include "zvWinButtons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStatusBar>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A document window that refuses to close while it has unsaved changes.
class DocForm : public QWidget
{
public:
    // Decides the answer to the next close request; it can be changed while the window is open.
    bool Unsaved = false;

protected:
    // QMdiSubWindow closes its inner widget first and gives up its own close when that one ignores
    // the event, so the refusal here keeps the whole subwindow open.
    void closeEvent(QCloseEvent *e) override
    {
        if (Unsaved)
            e->ignore();
        else
            e->accept();
    }
};

// Brings the windows to rest before anything is checked. processEvents() does not carry out
// deleteLater() requests by itself, so they are sent explicitly, and the second pass handles the
// events which those deletions cause.
void settle()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

} // namespace

// Gives each test a shown main window with an MDI area and a buttons bar in its status bar. The
// helpers read the bar afresh on each call, so they show its state after the last settle().
class shell_WinButtons : public ::testing::Test
{
protected:
    // Owns the area and the bar through the Qt parent chain; the two raw pointers below dangle
    // once it is reset.
    std::unique_ptr<QMainWindow> main;
    QMdiArea *area = nullptr;
    QWidget *bar = nullptr;

    void SetUp() override
    {
        main = std::make_unique<QMainWindow>();
        main->setWindowTitle(u"Главное"_s);
        area = new QMdiArea(main.get());
        main->setCentralWidget(area);
        bar = new QWidget(main.get());
        bar->setObjectName(u"tbWinButtons"_s);
        main->statusBar()->addWidget(bar);
        // Registered before CheckWinButtons() first sees the bar, and taken back in TearDown()
        // before the window is destroyed, so the registration does not point at a deleted window.
        SetMainForm(main.get());
        main->resize(1000, 600);
        main->show();
        main->activateWindow();
        CheckWinButtons(bar);
        settle();
    }

    void TearDown() override
    {
        SetMainForm(nullptr);
        main.reset();
        settle();
    }

    // Opens a document and makes it current. The area takes ownership of the form and wraps it in
    // a subwindow that is deleted when closed. The subwindow is returned because that is what a
    // button's Form() refers to, not the inner form. Settling after each call makes the order of
    // opening the order of becoming current.
    QMdiSubWindow *open(const QString &caption, bool unsaved = false)
    {
        auto *form = new DocForm;
        form->Unsaved = unsaved;
        form->setWindowTitle(caption);
        QMdiSubWindow *sub = area->addSubWindow(form);
        sub->show();
        area->setActiveSubWindow(sub);
        settle();
        return sub;
    }

    // The windows in button order, left to right; the index matches the one in pressed().
    QList<QWidget *> forms() const
    {
        QList<QWidget *> list;
        for (TFormBtn *b : WinButtonsList(bar))
            list << b->Form();
        return list;
    }

    QList<bool> pressed() const
    {
        QList<bool> list;
        for (TFormBtn *b : WinButtonsList(bar))
            list << b->Down();
        return list;
    }

    // Sends the context menu event straight to the button, then triggers the action found by its
    // object name, so the test does not depend on captions or on a real mouse.
    void triggerMenu(TFormBtn *button, const QString &item)
    {
        QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(button, &ev);
        TpopupMenuWind *menu = WinButtonsMenu(bar);
        ASSERT_NE(menu, nullptr);
        // The menu is looked up by the bar and not by the button, so it has to point at the button
        // that was asked last before an action is triggered.
        EXPECT_EQ(menu->Button(), button);
        QAction *a = menu->findChild<QAction *>(item);
        ASSERT_NE(a, nullptr) << item.toStdString();
        a->trigger();
        // trigger() runs the action without closing the popup, so the menu is hidden by hand.
        menu->hide();
        settle();
    }
};

TEST_F(shell_WinButtons, WithoutBarRaises)
{
    // FAIL() returns from the test instead of throwing, so the handler below cannot swallow a
    // missing exception.
    try {
        CheckWinButtons(nullptr);
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u"В функции CheckWinButtons необходимо указать непустой параметр WinButtons"_s);
    }
    // The tag set by the call in SetUp() is still there after the failed call.
    EXPECT_EQ(bar->property("Tag").toInt(), WinButtonsTag);
}

TEST_F(shell_WinButtons, ButtonsKeepTheOrderWindowsBecameCurrentAndMarkTheCurrentOne)
{
    EXPECT_TRUE(WinButtonsList(bar).isEmpty());
    QMdiSubWindow *a = open(u"Приходная накладная"_s);
    QMdiSubWindow *b = open(u"Реестр"_s);
    QMdiSubWindow *c = open(u"Товары"_s);
    // The comparison is with the subwindows themselves, so a wrong order shows up whatever the
    // captions are.
    EXPECT_EQ(forms(), (QList<QWidget *>{a, b, c}));
    EXPECT_EQ(pressed(), (QList<bool>{false, false, true}));
    QStringList hints;
    // The tooltip is compared because it has to carry the whole caption whatever the width of the
    // button.
    for (TFormBtn *btn : WinButtonsList(bar))
        hints << btn->toolTip();
    EXPECT_EQ(hints, (QStringList{u"Приходная накладная"_s, u"Реестр"_s, u"Товары"_s}));

    // Another window made current keeps the order and moves the pressed mark.
    area->setActiveSubWindow(a);
    settle();
    EXPECT_EQ(forms(), (QList<QWidget *>{a, b, c}));
    EXPECT_EQ(pressed(), (QList<bool>{true, false, false}));

    // A new caption reaches the button with the next resize of the main window.
    b->widget()->setWindowTitle(u"Реестр приходных накладных"_s);
    // The width differs from the 1000 of SetUp(), because Qt sends no resize event when the size
    // stays the same.
    main->resize(1100, 600);
    settle();
    EXPECT_EQ(WinButtonsList(bar)[1]->toolTip(), u"Реестр приходных накладных"_s);

    // A dialog of the main window is no document window.
    QDialog dlg(main.get());
    dlg.setWindowTitle(u"Вопрос"_s);
    dlg.show();
    dlg.activateWindow();
    settle();
    // Called by hand while the dialog is up, so the count of 3 does not depend on whether its
    // activation refreshed the bar.
    CheckWinButtons(bar);
    EXPECT_EQ(WinButtonsList(bar).size(), 3);
}

TEST_F(shell_WinButtons, WidthSharesTheMainWindowLessTheReserve)
{
    struct Case
    {
        int clientWidth;
        int windows;
        int width;
    };
    // The widths follow from 200 px kept in reserve, whole division, and a limit of 200. For 1000
    // px and 5 windows that is 800 / 5 = 160, and 4 windows reach the limit exactly. For 700 px
    // and 3 windows, 500 / 3 gives 166. At 150 px nothing is left after the reserve, and the width
    // is 0 instead of negative.
    const Case cases[] = {
        {1000, 1, 200}, {1000, 2, 200}, {1000, 4, 200}, {1000, 5, 160}, {1000, 10, 80}, {700, 3, 166}, {150, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.clientWidth << " px, " << c.windows << " windows");
        // The windows of the previous case have no unsaved changes, so none refuses; the assertion
        // below keeps leftovers from spoiling the next count.
        area->closeAllSubWindows();
        settle();
        ASSERT_TRUE(WinButtonsList(bar).isEmpty());
        main->resize(c.clientWidth, 600);
        for (int i = 0; i < c.windows; ++i)
            open(u"Окно %1"_s.arg(i + 1));
        const QList<TFormBtn *> buttons = WinButtonsList(bar);
        ASSERT_EQ(buttons.size(), c.windows);
        for (int i = 0; i < c.windows; ++i) {
            EXPECT_EQ(buttons[i]->width(), c.width) << i;
            // The buttons stand edge to edge. Three buttons of 166 start at 0, 166 and 332, and
            // the bar is 498 wide, so the rounding remainder is left outside it.
            EXPECT_EQ(buttons[i]->x(), c.width * i) << i;
            EXPECT_EQ(buttons[i]->height(), bar->height()) << i;
        }
        EXPECT_EQ(bar->width(), c.width * c.windows);
    }
}

TEST_F(shell_WinButtons, ClosedWindowLosesItsButtonAndTheRestCloseUp)
{
    main->resize(1000, 600);
    QList<QMdiSubWindow *> subs;
    for (int i = 0; i < 10; ++i)
        subs << open(u"Окно %1"_s.arg(i + 1));
    ASSERT_EQ(WinButtonsList(bar).first()->width(), 80);
    // Turns null when the button object is destroyed, so a button that was merely hidden would
    // fail the check.
    QPointer<TFormBtn> gone = WinButtonsList(bar)[3];

    // The form accepts the close, and the subwindow's own deletion is carried out by settle().
    subs[3]->close();
    settle();
    EXPECT_TRUE(gone.isNull());
    QList<QWidget *> rest;
    for (int i = 0; i < 10; ++i)
        if (i != 3)
            rest << subs[i];
    EXPECT_EQ(forms(), rest);
    // Nine windows now share the 800 px: 800 / 9 rounds down to 88, up from 80 with ten.
    EXPECT_EQ(WinButtonsList(bar).first()->width(), 88);
    // Index 3 now belongs to the window opened fifth, which has moved left into the gap at 264.
    EXPECT_EQ(WinButtonsList(bar)[3]->x(), 3 * 88);

    // A window freed without closing goes the same way.
    delete subs[0];
    settle();
    EXPECT_EQ(WinButtonsList(bar).size(), 8);
    EXPECT_EQ(WinButtonsList(bar).first()->Form(), subs[1]);
}

TEST_F(shell_WinButtons, MenuSetsTheWindowStateAndClosesThroughTheCloseEvent)
{
    QMdiSubWindow *a = open(u"Накладная"_s, /*unsaved*/ true);
    QMdiSubWindow *b = open(u"Реестр"_s);
    // Both buttons are fetched once and used throughout, which relies on the bar keeping its
    // button objects while windows change state.
    TFormBtn *btnA = WinButtonsList(bar)[0];
    TFormBtn *btnB = WinButtonsList(bar)[1];

    // Opening the menu brings its window forward first.
    triggerMenu(btnA, u"ItemMinimize"_s);
    EXPECT_TRUE(a->isMinimized());
    triggerMenu(btnA, u"ItemRestore"_s);
    EXPECT_FALSE(a->isMinimized());
    // Restoring gives the normal state, neither minimised nor maximised.
    EXPECT_FALSE(a->isMaximized());
    EXPECT_EQ(area->currentSubWindow(), a);
    triggerMenu(btnB, u"ItemMaximize"_s);
    EXPECT_TRUE(b->isMaximized());
    EXPECT_EQ(area->currentSubWindow(), b);
    EXPECT_EQ(pressed(), (QList<bool>{false, true}));

    // The window with unsaved changes refuses and stays, with its button.
    QPointer<QMdiSubWindow> pa = a;
    triggerMenu(btnA, u"ItemClose"_s);
    ASSERT_FALSE(pa.isNull());
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(forms(), (QList<QWidget *>{a, b}));

    // One that agrees closes and loses its button.
    QPointer<QMdiSubWindow> pb = b;
    triggerMenu(btnB, u"ItemClose"_s);
    // After this point b and btnB refer to deleted objects and must not be used; the list holds
    // the first window alone.
    EXPECT_TRUE(pb.isNull());
    EXPECT_EQ(forms(), (QList<QWidget *>{a}));
}

TEST_F(shell_WinButtons, ClickRestoresAMinimisedWindowAndMakesItCurrent)
{
    QMdiSubWindow *a = open(u"Накладная"_s);
    QMdiSubWindow *b = open(u"Реестр"_s);
    // The order matters: the first window is minimised and then the second made current, so that
    // the click below has both a state and an activation to change.
    a->showMinimized();
    area->setActiveSubWindow(b);
    settle();
    ASSERT_TRUE(a->isMinimized());
    EXPECT_EQ(pressed(), (QList<bool>{false, true}));

    WinButtonsList(bar)[0]->click();
    settle();
    EXPECT_FALSE(a->isMinimized());
    EXPECT_EQ(area->currentSubWindow(), a);
    EXPECT_EQ(pressed(), (QList<bool>{true, false}));
}

TEST(shell_WinButtonsMain, MainWindowCarriesTheBarLeftInItsStatusBar)
{
    // Held by pointer so that it can be destroyed and its deferred deletions carried out before
    // the next test builds a main window of its own.
    auto form = std::make_unique<TMainVexlagerForm>();
    form->resize(1000, 600);
    form->show();
    settle();
    auto *bar = form->statusBar()->findChild<QWidget *>(u"tbWinButtons"_s);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("Tag").toInt(), WinButtonsTag);
    QList<QMdiSubWindow *> subs;
    // The two captions are the same on purpose: two buttons must appear, told apart by their
    // windows and not by their text.
    for (const QString &caption : {u"Приходная накладная"_s, u"Приходная накладная"_s}) {
        auto *w = new QWidget;
        w->setWindowTitle(caption);
        subs << form->MdiArea()->addSubWindow(w);
        subs.last()->show();
        form->MdiArea()->setActiveSubWindow(subs.last());
        settle();
    }
    const QList<TFormBtn *> buttons = WinButtonsList(bar);
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->Form(), subs[0]);
    EXPECT_EQ(buttons[1]->Form(), subs[1]);
    EXPECT_FALSE(buttons[0]->Down());
    EXPECT_TRUE(buttons[1]->Down());
    // Two windows could have (1000 - 200) / 2 = 400 each, but the limit holds them at 200.
    EXPECT_EQ(buttons[0]->width(), 200);
    EXPECT_LT(bar->x(), form->PanelHint()->x());
    form.reset();
    settle();
}

// Many windows leave the status bar's text ("Сегодня: …"), the keyboard layout and the user
// whole beside the buttons.
TEST(shell_WinButtonsMain, ButtonsLeaveTheStatusTextsTheirRoom)
{
    // With eight windows the buttons take the full share at both sizes: 8 x 100 = 800 px of 1000,
    // and 8 x 135 = 1080 of 1280. That leaves the 200 px reserve for the texts.
    for (const int width : {1000, 1280}) {
        SCOPED_TRACE(width);
        auto form = std::make_unique<TMainVexlagerForm>();
        form->resize(width, 600);
        form->show();
        settle();
        auto *bar = form->statusBar()->findChild<QWidget *>(u"tbWinButtons"_s);
        ASSERT_NE(bar, nullptr);
        // Makes sure the hint holds its date text, since an empty label would pass the width
        // checks below without proving anything.
        ASSERT_TRUE(form->PanelHint()->text().startsWith(u" Сегодня: "_s));
        for (int i = 0; i < 8; ++i) {
            auto *w = new QWidget;
            w->setWindowTitle(u"Окно %1"_s.arg(i + 1));
            form->MdiArea()->addSubWindow(w)->show();
            settle();
        }
        ASSERT_EQ(WinButtonsList(bar).size(), 8);
        QLabel *hint = form->PanelHint();
        EXPECT_GE(hint->x(), bar->x() + bar->width());
        // A label at least as wide as its size hint shows its text uncut.
        EXPECT_GE(hint->width(), hint->sizeHint().width());
        // Direct children are enough, as the buttons sit inside the bar. Each visible widget to
        // the right of the hint must start after the hint's text and end within the status bar.
        for (QWidget *w : form->statusBar()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (w != hint && w != bar && w->isVisible() && w->x() > hint->x()) {
                SCOPED_TRACE(w->objectName().toStdString());
                EXPECT_GE(w->x(), hint->x() + hint->sizeHint().width());
                EXPECT_LE(w->x() + w->width(), form->statusBar()->width());
            }
        form.reset();
        settle();
    }
}

// Covers the case without an MDI area, where documents are top-level windows and the bar has to
// follow the application's active window instead.
TEST(shell_WinButtonsFree, FreeFloatingDocumentWindowsAndTheMainWindowBetweenThem)
{
    auto main = std::make_unique<QMainWindow>();
    main->setWindowTitle(u"Главное"_s);
    auto *bar = new QWidget(main.get());
    main->statusBar()->addWidget(bar);
    SetMainForm(main.get());
    main->resize(1000, 600);
    main->show();
    CheckWinButtons(bar);
    // Checks that the activation really took place, because the marks compared later follow the
    // active window.
    auto activate = [](QWidget *w) {
        w->show();
        w->activateWindow();
        settle();
        ASSERT_EQ(QApplication::activeWindow(), w);
    };
    auto pressed = [bar] {
        QList<bool> list;
        for (TFormBtn *b : WinButtonsList(bar))
            list << b->Down();
        return list;
    };
    activate(main.get());
    EXPECT_TRUE(WinButtonsList(bar).isEmpty());

    auto doc1 = std::make_unique<QWidget>();
    doc1->setWindowTitle(u"Документ 1"_s);
    auto doc2 = std::make_unique<QWidget>();
    doc2->setWindowTitle(u"Документ 2"_s);
    activate(doc1.get());
    activate(doc2.get());
    ASSERT_EQ(WinButtonsList(bar).size(), 2);
    EXPECT_EQ(WinButtonsList(bar)[0]->Form(), doc1.get());
    EXPECT_EQ(pressed(), (QList<bool>{false, true}));

    // A window without a caption is no document window.
    QWidget untitled;
    // The active window is now neither a listed document nor the main window, so both marks are
    // lifted while the two buttons stay.
    activate(&untitled);
    EXPECT_EQ(WinButtonsList(bar).size(), 2);
    EXPECT_EQ(pressed(), (QList<bool>{false, false}));

    // Back in the main window, the last document window stays marked.
    activate(doc2.get());
    activate(main.get());
    EXPECT_EQ(pressed(), (QList<bool>{false, true}));

    WinButtonsList(bar)[0]->click();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), doc1.get());
    EXPECT_EQ(pressed(), (QList<bool>{true, false}));

    // Destroyed without being closed, and its button has to go all the same.
    doc2.reset();
    settle();
    ASSERT_EQ(WinButtonsList(bar).size(), 1);
    EXPECT_EQ(WinButtonsList(bar)[0]->Form(), doc1.get());

    // The registration is withdrawn first, then the document and the main window go. The bar
    // belongs to the main window and is not touched after that.
    SetMainForm(nullptr);
    doc1.reset();
    main.reset();
    settle();
}
