// The goods books in the main window: an administrator sees "Производители" and "Товарные
// группы" under "Справочники", and "Изменить" in the goods list opens the card "Товар".
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RefFormRegistry.h"
#include "RegisterGoods.h"
#include "RegisterOrgsBooks.h"
#include "RegisterReferences.h"
#include "p2EditGoodsUnit.h"
#include "p2RefGoodsUnit.h"

#include "TestDirs.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace {

// The real dialog host whose modal step notes the window and answers Cancel.
class NotingDialogHost : public TRefDialogHostQt
{
public:
    // Each entry has the form "class:title", for example "TEditGoodsForm:Товар", so one comparison
    // checks both which window was asked for and its caption.
    QStringList Shown;
    // No event loop is entered here, so a test that triggers an action gets control back at once,
    // with the window already noted.
    bool ShowModal(QObject *Form) override
    {
        // The form arrives as a plain QObject. One that is not a widget is noted with an empty
        // title instead of being dereferenced as null.
        auto *w = qobject_cast<QWidget *>(Form);
        Shown << QString::fromLatin1(Form->metaObject()->className()) + QLatin1Char(':') + (w ? w->windowTitle() : QString());
        return false;
    }
};

} // namespace

class goods_main : public MainWindowTest
{
protected:
    // The fixture keeps its own reference, so the tests can read Shown after the same host has
    // been handed to SetRefDialogHost.
    std::shared_ptr<NotingDialogHost> host = std::make_shared<NotingDialogHost>();

    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterRefDialogHost();
        RegisterOrgsBooks();
        RegisterGoodsBooks();
        // This comes after all registrations, so that nothing they set up can take the place of
        // the noting host.
        SetRefDialogHost(host);
    }
    void TearDown() override
    {
        // The dialog host is set outside the fixture and would outlive it. A plain host goes back
        // so that later tests do not keep cancelling dialogs through this one.
        SetRefDialogHost(std::make_shared<TRefDialogHostQt>());
        MainWindowTest::TearDown();
    }
};

TEST_F(goods_main, AdminSeesTheBooksAndTheListOpensTheCard)
{
    // The row is written before the main window exists, and the id from the returning clause is
    // what LocateID looks for below.
    const qint64 item =
        uib::UIBExecSQLDB(QStringLiteral("insert into goods (name) values ('Аспирин') returning id"), {}, db(), true).toInt64();
    connectAs(QStringLiteral("admin"), AdminPassword);

    TMainVexlagerForm form;
    form.show();
    // Action names are plain ASCII and go through fromLatin1, while the captions are Cyrillic and
    // need fromUtf8. The trace tells which of the two pairs failed.
    for (const auto &[action, caption] : {std::pair{"ActionProducer", "Производители"}, std::pair{"ActionTovarGroup", "Товарные группы"}}) {
        SCOPED_TRACE(action);
        QAction *a = form.Action(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(caption));
        EXPECT_TRUE(a->isVisible());
    }

    QAction *goods = form.Action(QStringLiteral("ActionSpTovar"));
    ASSERT_NE(goods, nullptr);
    goods->trigger();
    const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
    // An assertion rather than an expectation, because the next line calls first(), which must not
    // run on an empty list.
    ASSERT_EQ(children.size(), 1);
    auto *list = qobject_cast<tP2RefGoodsForm *>(children.first()->widget());
    ASSERT_NE(list, nullptr);
    // Fetching everything first keeps the search for the item independent of how many rows the
    // list happened to load at open.
    list->Table->FetchAll();
    ASSERT_TRUE(list->Table->LocateID(item));
    EXPECT_EQ(list->ActionUpdate->text(), QStringLiteral("Изменить"));
    list->ActionUpdate->trigger();
    EXPECT_EQ(host->Shown, QStringList{QStringLiteral("TEditGoodsForm:Товар")});

    // The window list is returned by value, so closing windows inside the loop does not disturb
    // the iteration.
    for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
        s->close();
    // Widgets that delete themselves on close do so through a deferred event. It is delivered
    // here, while the main form still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

QList<tP2RefGoodsForm *> goodsBooks(TMainVexlagerForm &form)
{
    // The cast leaves out the other books, such as the producers' one, so counts based on this
    // list speak of the goods book alone.
    QList<tP2RefGoodsForm *> books;
    for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
        if (auto *b = qobject_cast<tP2RefGoodsForm *>(s->widget()))
            books << b;
    return books;
}

// Lets the grid lay itself out and ask for the rows it has room for.
void settle()
{
    // Handling one event may post another, so a single pass may not be enough. The fixed count
    // keeps the wait bounded.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// The tool bar's "Справочник товаров" opens the book once: pressed again it brings the open one
// forward, from behind another book or minimised; once closed it opens anew.
TEST_F(goods_main, TheGoodsBookOpensOnceAndComesForward)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    TMainVexlagerForm form;
    form.resize(1200, 700);
    form.show();
    QAction *goods = form.Action(QStringLiteral("ActionSpTovar"));
    ASSERT_NE(goods, nullptr);
    // The button is the one the tool bar made for the action, so the clicks below take the user's
    // path and not a direct trigger.
    auto *button = qobject_cast<QToolButton *>(form.BtnToolbar()->widgetForAction(goods));
    ASSERT_NE(button, nullptr);
    for (int i = 0; i < 5; ++i)
        button->click();
    ASSERT_EQ(goodsBooks(form).size(), 1);
    tP2RefGoodsForm *book = goodsBooks(form).first();

    form.Action(QStringLiteral("ActionProducer"))->trigger();
    ASSERT_EQ(form.MdiArea()->subWindowList().size(), 2);
    EXPECT_NE(form.MdiArea()->activeSubWindow()->widget(), book);
    button->click();
    EXPECT_EQ(form.MdiArea()->activeSubWindow()->widget(), book);

    // The book is only the content of an MDI subwindow. The minimised state belongs to its parent,
    // which is why the parent is minimised and asked here.
    book->parentWidget()->showMinimized();
    button->click();
    EXPECT_FALSE(book->parentWidget()->isMinimized());
    EXPECT_EQ(form.MdiArea()->activeSubWindow()->widget(), book);
    EXPECT_EQ(goodsBooks(form).size(), 1);

    book->parentWidget()->close();
    // The deferred delete has to be delivered before the check for emptiness, or a closed window
    // still waiting for deletion could be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(goodsBooks(form).isEmpty());
    button->click();
    EXPECT_EQ(goodsBooks(form).size(), 1);
    // The producers' book has stayed open all along, so with the reopened goods book there are two
    // windows.
    EXPECT_EQ(form.MdiArea()->subWindowList().size(), 2);

    for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
        s->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// With AutoFetch off the book shows at open every goods item it has room for, and fetches more
// as the user scrolls or moves down; with AutoFetch on it still fetches all in the background.
TEST_F(goods_main, TheGoodsBookShowsItsRowsAtOpen)
{
    exec(QStringLiteral("insert into goods (name) values ('Аспирин 500 мг')"));
    exec(QStringLiteral("insert into goods (name) values ('Парацетамол 200 мг')"));
    connectAs(QStringLiteral("admin"), AdminPassword);
    // A precondition: the row counts below mean something only when no background fetching is
    // going on.
    ASSERT_FALSE(GetAppIniFile()->AutoFetch());
    TMainVexlagerForm form;
    form.resize(1200, 700);
    form.show();
    form.Action(QStringLiteral("ActionSpTovar"))->trigger();
    ASSERT_EQ(goodsBooks(form).size(), 1);
    tP2RefGoodsForm *book = goodsBooks(form).first();
    book->parentWidget()->showMaximized();
    settle();
    EXPECT_EQ(book->Table->RecordCount(), 2);
    EXPECT_EQ(book->Grid->model()->rowCount(), 2);
    EXPECT_EQ(book->findChild<QLabel *>(QStringLiteral("DBStatusLabel1"))->text(), QStringLiteral("1:2"));
    EXPECT_TRUE(book->Table->AllFetched());
    EXPECT_TRUE(form.grab().save(vex::test::PictureDir() + QStringLiteral("/goods_book_two_goods.png")));
    book->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A long book: the rows that fit, then more on scrolling and on moving down.
    exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < 400) do begin "
                        "insert into goods (name) values ('Товар ' || lpad(:i, 3, '0')); i = i + 1; end end"));
    // The table now holds 402 goods: the two medicines inserted above and "Товар 000" to "Товар
    // 399".
    form.Action(QStringLiteral("ActionSpTovar"))->trigger();
    book = goodsBooks(form).first();
    book->parentWidget()->showMaximized();
    settle();
    const int atOpen = book->Table->RecordCount();
    // Integer division drops a partly visible row: a viewport 610 high with rows of 25 would have
    // room for 24.
    const int room = book->Grid->viewport()->height() / book->Grid->verticalHeader()->defaultSectionSize();
    EXPECT_GE(atOpen, room);
    // Staying below 402 shows that opening the book filled the view without reading the whole
    // table.
    EXPECT_LT(atOpen, 402);
    QScrollBar *bar = book->Grid->verticalScrollBar();
    // The bar's maximum covers only the rows loaded so far, so going there asks for the next
    // portion and not for the end of the table.
    bar->setValue(bar->maximum());
    settle();
    const int scrolled = book->Table->RecordCount();
    EXPECT_GT(scrolled, atOpen);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    // One Ctrl+End may reach only the last row fetched so far, so it is repeated. After ten
    // presses the loop gives up and the check below fails instead of the test hanging.
    for (int i = 0; i < 10 && !book->Table->AllFetched(); ++i) {
        QCoreApplication::sendEvent(book->Grid, &end);
        settle();
    }
    EXPECT_TRUE(book->Table->AllFetched());
    EXPECT_EQ(book->Grid->model()->rowCount(), 402);
    book->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // AutoFetch keeps its meaning: every row, in the background.
    GetAppIniFile()->SetAutoFetch(true);
    // The book is opened anew after the setting is switched on, so the whole opening runs with it.
    form.Action(QStringLiteral("ActionSpTovar"))->trigger();
    book = goodsBooks(form).first();
    // Nothing scrolls or presses a key here, so the rows can arrive only through event processing,
    // within at most 50 passes.
    for (int i = 0; i < 50 && !book->Table->AllFetched(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(book->Table->RecordCount(), 402);
    // The setting is switched off again so that it does not carry over into what runs afterwards.
    GetAppIniFile()->SetAutoFetch(false);
    for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
        s->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
