// The one-value editors' keys and placement, the comment editor's quick phrases in the INI
// table, and the list search over a check list and a filter tree.
#include "CheckTreeView.h"
#include "DataModule.h"
#include "DemoReferences.h"
#include "EditMemo1Form.h"
#include "FormatSettings.h"
#include "GetVal1Form.h"
#include "GetValCheckForm.h"
#include "GetValStringForm.h"
#include "RecordingUiPort.h"
#include "SearchInListForm.h"
#include "TestDatabase.h"
#include "TreeViewHelperRef.h"
#include "ValidateEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {
// Delivers the key straight to the widget and returns once it has been handled, so the result can
// be checked on the next line. The event carries no text, so it exercises key handling and does
// not type a character.
void Press(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &e);
}
void Release(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent e(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &e);
}

// Swaps in a recording port for its lifetime and puts the previous one back at the end, so dialogs
// are answered from a queue and hints are logged. The port member must stay declared before prev:
// members are initialised in declaration order, and prev's initialiser passes port to SetUiPort.
class PortGuard
{
public:
    PortGuard() : port(std::make_shared<TRecordingUiPort>()), prev(SetUiPort(port)) {}
    ~PortGuard() { SetUiPort(prev); }
    std::shared_ptr<TRecordingUiPort> port;
    std::shared_ptr<IUiPort> prev;
};
} // namespace

TEST(data_ui, OneValueEditorsCloseByKey)
{
    // LastKey uses its own codes and not Qt's key values: Return gives 13 and Up gives 38. For a
    // key that does not close the editor, result and lastKey are placeholders, and only visibility
    // is checked.
    struct Case { int key; Qt::KeyboardModifiers mods; bool closes; int result; int lastKey; };
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, true, QDialog::Rejected, 27},
        {Qt::Key_Return, Qt::NoModifier, true, QDialog::Accepted, 13},
        {Qt::Key_Up, Qt::NoModifier, true, QDialog::Accepted, 38},
        {Qt::Key_Down, Qt::NoModifier, true, QDialog::Accepted, 40},
        {Qt::Key_Down, Qt::ShiftModifier, false, 0, 0},
        {Qt::Key_Up, Qt::AltModifier, false, 0, 0},
    };
    for (const Case &c : cases) {
        // New editors for every case, because LastKey has to start at 0 and a closed form would
        // keep the result of the previous key.
        TGetValStringForm s;
        TGetVal1Form n;
        TGetValCheckForm k;
        // All three editors are driven through their common base, but the key goes to the inner
        // control, where the user's focus would be.
        const std::pair<TInPlaceEditorForm *, QWidget *> editors[] = {{&s, s.EditText}, {&n, n.EditValue}, {&k, k.EditValue}};
        for (auto [form, control] : editors) {
            form->show();
            ASSERT_EQ(form->LastKey, 0);
            Press(control, c.key, c.mods);
            EXPECT_EQ(form->isVisible(), !c.closes) << form->metaObject()->className() << " key " << c.key;
            if (c.closes) {
                EXPECT_EQ(form->result(), c.result) << form->metaObject()->className();
                EXPECT_EQ(form->LastKey, c.lastKey);
            }
        }
        EXPECT_EQ(s.lastkey, s.LastKey);
    }

    // The string editor's button: hidden at first, pressed by Ctrl+Down.
    TGetValStringForm s;
    EXPECT_FALSE(s.ButtonVisible());
    EXPECT_EQ(s.EditButton->toolTip(), QStringLiteral("(Ctrl + Стрелка вниз)"));
    int clicks = 0;
    // Ctrl+Down must reach this callback and leave the editor open, unlike plain Down, which
    // accepts and closes it.
    s.OnButtonClick = [&] { ++clicks; };
    s.SetButtonVisible(true);
    EXPECT_TRUE(s.ButtonVisible());
    EXPECT_EQ(s.EditButton->width(), 15);
    s.show();
    Press(s.EditText, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(s.isVisible());
    s.EditText->setText(QStringLiteral("abc"));
    // SelText takes effect when the form is shown, so the form is hidden and shown again before
    // the selection is read.
    s.SelText = true;
    s.hide();
    s.show();
    EXPECT_EQ(s.EditText->selectedText(), QStringLiteral("abc"));
}

TEST(data_ui, OneValueEditorsShowNumbersAndSitOnTheCell)
{
    SetProcessFormatSettings(RussianFormatSettings());
    TGetVal1Form n;
    struct Case { double value; QString text; };
    // Zero is shown as an empty field, and fractions are rounded to four places: 2.123456 becomes
    // "2,1235". The decimal comma comes from the Russian format settings set above, and Value()
    // reads it back the same way.
    for (const Case &c : {Case{0, QString()}, Case{1.5, QStringLiteral("1,5")}, Case{2.123456, QStringLiteral("2,1235")},
                          Case{-7, QStringLiteral("-7")}}) {
        n.SetValue(c.value);
        EXPECT_EQ(n.EditValue->text(), c.text);
    }
    n.EditValue->setText(QStringLiteral("3,25"));
    EXPECT_DOUBLE_EQ(n.Value(), 3.25);

    QWidget grid;
    grid.setGeometry(100, 100, 400, 300);
    grid.show();
    TGetValCheckForm k;
    // The rectangle is in the grid's coordinates while the editor is placed in global ones, so its
    // corner (10, 20) is mapped through the grid. The check box keeps its own size and is centred
    // in the panel, with integer division on both axes.
    k.SetCoord(&grid, QRect(10, 20, 80, 30), true, false);
    EXPECT_EQ(k.pos(), grid.mapToGlobal(QPoint(10, 20)));
    EXPECT_EQ(k.Panel->size(), QSize(80, 30));
    EXPECT_EQ(k.EditValue->x(), (80 - k.EditValue->width()) / 2);
    EXPECT_EQ(k.EditValue->y(), (30 - k.EditValue->height()) / 2);
    // With the last argument true, the panel stays 80 wide although the cell is only 40, while its
    // height follows the cell down to 25.
    k.SetCoord(&grid, QRect(10, 20, 40, 25), true, true);
    EXPECT_EQ(k.Panel->size(), QSize(80, 25));
    TGetValStringForm s;
    s.SetCoord(&grid, QRect(5, 6, 200, 24), true, false);
    EXPECT_EQ(s.Edit->size(), QSize(200, 24));
}

// Runs the comment editor against a real test database with a recording port. The guard is a
// member, so the port is in place before SetUp connects and is restored only after TearDown has
// finished.
class data_ui_Memo : public DbTest
{
protected:
    std::unique_ptr<TCustomDM> dm;
    PortGuard guard;
    void SetUp() override
    {
        // The base fixture comes first, since path() is used for the data module right after it.
        DbTest::SetUp();
        dm = std::make_unique<TCustomDM>();
        dm->DatabaseName = path();
        dm->Connect(false);
        dm->RegisterServices();
    }
    void TearDown() override
    {
        // The data module is released before the base fixture cleans up the database it was
        // connected to. A test may already have reset it; a second reset does nothing.
        dm.reset();
        DbTest::TearDown();
    }
};

TEST_F(data_ui_Memo, QuickPhrasesLiveInTheIniTable)
{
    {
        TEditMemo1Form form;
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Комментарий"));
        EXPECT_EQ(form.ListBox1->count(), 0);
        // Answers are queued before the click, because the click asks for the phrase and takes the
        // answer at once. The first field is the outcome: 1 accepts the text, 0 cancels, so
        // "ignored" never reaches the list.
        guard.port->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("a b")});
        form.ButtonAdd->click();
        guard.port->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("c")});
        form.ButtonAdd->click();
        guard.port->PushAnswer(UiAnswer{0, 0, 0, QStringLiteral("ignored")});
        form.ButtonAdd->click();
        EXPECT_EQ(form.Entries(), (QStringList{QStringLiteral("1) a b"), QStringLiteral("2) c")}));
        const QuerySpec q = guard.port->Records(UiRecord::Query).first().Query_;
        EXPECT_EQ(q.Caption, QStringLiteral("Добавление строки"));
        EXPECT_EQ(q.Label, QStringLiteral("Строка:"));
        form.ButtonCancel->click(); // written back on Cancel as well
    }
    {
        // A second form proves that the phrases were stored, since nothing is carried over from
        // the first one but the database.
        TEditMemo1Form form;
        EXPECT_EQ(form.Entries(), (QStringList{QStringLiteral("1) a b"), QStringLiteral("2) c")}));
        guard.port->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("third one")});
        form.ButtonAdd->click();

        // Releasing 2 after "word 2" puts phrase 2 in place of the digit.
        form.EditMemo->setPlainText(QStringLiteral("word 2"));
        // The release event does not type anything, so the digit is put into the text beforehand.
        // The handler removes it and inserts the phrase without its "2) " prefix, followed by a
        // space: "word 2" becomes "word c ".
        Release(form.EditMemo, Qt::Key_2);
        EXPECT_EQ(form.EditMemo->toPlainText(), QStringLiteral("word c "));
        form.EditMemo->setPlainText(QStringLiteral("word 4"));
        // Only three phrases exist, so 4 stands for none of them and the text stays as it is.
        Release(form.ListBox1, Qt::Key_4);
        EXPECT_EQ(form.EditMemo->toPlainText(), QStringLiteral("word 4"));
        // A digit released with the keypad modifier also leaves the text alone.
        Release(form.EditMemo, Qt::Key_2, Qt::KeypadModifier);
        EXPECT_EQ(form.EditMemo->toPlainText(), QStringLiteral("word 4"));

        // A double click appends a phrase once.
        form.EditMemo->setPlainText(QStringLiteral("x "));
        // The phrase goes in without its number and with a trailing space, so "x " becomes "x a b
        // ". The second call finds it already there and adds nothing.
        form.ListBoxDblClick(form.ListBox1->item(0));
        form.ListBoxDblClick(form.ListBox1->item(0));
        EXPECT_EQ(form.EditMemo->toPlainText(), QStringLiteral("x a b "));

        // Deleting asks, then renumbers.
        form.ListBox1->setCurrentRow(0);
        // Answer 2 declines the question, so all three phrases stay and row 0 is still current for
        // the second attempt. Answer 1 confirms it: "2) c" moves up to "1) c" and "3) third one"
        // to "2) third one".
        guard.port->PushAnswer(2);
        form.ButtonDelete->click();
        EXPECT_EQ(form.ListBox1->count(), 3);
        const UiRecord ask = guard.port->Records(UiRecord::Confirm).last();
        EXPECT_EQ(ask.Confirm_.Text, QStringLiteral("Удалить строку?"));
        EXPECT_EQ(ask.Confirm_.Caption, QStringLiteral("Внимание!!!"));
        guard.port->PushAnswer(1);
        form.ButtonDelete->click();
        EXPECT_EQ(form.Entries(), (QStringList{QStringLiteral("1) c"), QStringLiteral("2) third one")}));
        form.ButtonOk->click();
    }
    // The data module is dropped and CloseAll() called before isql opens the same database, so the
    // query sees what was really stored and not the state of a live form.
    dm.reset();
    CloseAll();
    const QString out = testdb::Isql(path(), QStringLiteral(
        "set list on; select FSECTION, IDENT, FVALUE from INI where FSECTION = 'TEDITMEMO1FORM';"));
    EXPECT_TRUE(out.contains(QStringLiteral("TEDITMEMO1FORM"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("FAST_LIST"))) << out.toStdString();
}

// Fixes the storage format: each entry is put in double quotes, number prefix included, and
// entries are joined with "|". A change to this format would affect phrase lists already saved.
TEST_F(data_ui_Memo, StoredValueOfTwoPhrases)
{
    {
        TEditMemo1Form form;
        guard.port->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("a b")});
        form.ButtonAdd->click();
        guard.port->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("c")});
        form.ButtonAdd->click();
        form.ButtonOk->click();
    }
    dm.reset();
    CloseAll();
    const QString out = testdb::Isql(path(), QStringLiteral(
        "set list on; select FVALUE from INI where FSECTION = 'TEDITMEMO1FORM' and IDENT = 'FAST_LIST';"));
    EXPECT_TRUE(out.contains(QStringLiteral("\"1) a b\"|\"2) c\""))) << out.toStdString();
}

TEST(data_ui, ListSearch)
{
    PortGuard guard;
    // No list, a list of another kind, an empty list.
    auto *none = new TSearchInListForm(nullptr);
    none->show();
    none->ButtonSearch->click();
    EXPECT_EQ(guard.port->Records(UiRecord::ShowHint).size(), 1);
    EXPECT_EQ(guard.port->Records(UiRecord::PrepareHint).last().Text,
              QStringLiteral("Не указан список, в котором будет произведен поиск"));
    EXPECT_EQ(none->ButtonSearch->text(), QStringLiteral("Поиск"));
    none->close();
    QWidget other;
    TSearchInListForm *f = ShowSearchInListForm(&other);
    f->ButtonSearch->click();
    EXPECT_EQ(guard.port->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Указанный список имеет неизвестный тип"));
    CheckTreeView emptyTree;
    f = ShowSearchInListForm(&emptyTree);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Поиск в списке:"));
    f->ButtonSearch->click();
    EXPECT_EQ(guard.port->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Указанный список пуст"));
    EXPECT_EQ(guard.port->Records(UiRecord::PrepareHint).last().HintType, mtError);
    EXPECT_EQ(f->ButtonSearch->text(), QStringLiteral("Поиск"));

    // A check list: the next match each time, then the question at the end.
    QListWidget list;
    list.addItems({QStringLiteral("Анальгин"), QStringLiteral("Бинт"), QStringLiteral("анальгин-хинин"), QStringLiteral("Йод")});
    int clicks = 0;
    // A found row has to raise itemClicked as if the user had clicked it, so that code listening
    // to the list reacts to a search too.
    QObject::connect(&list, &QListWidget::itemClicked, [&] { ++clicks; });
    f = ShowSearchInListForm(&list);
    // Matching ignores case and accepts part of the text, so the upper-case word finds row 0 and
    // also "анальгин-хинин" in row 2.
    f->EditSearch->setText(QStringLiteral("АНАЛЬГИН"));
    f->ButtonSearch->click();
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(guard.port->Records(UiRecord::PrepareHint).last().Text, QStringLiteral("Анальгин"));
    EXPECT_EQ(guard.port->Records(UiRecord::PrepareHint).last().HintType, mtInformation);
    EXPECT_EQ(clicks, 1);
    f->ButtonSearch->click();
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(clicks, 2);
    // The current row is 2 and nothing matches after it, so this search reaches the end and asks.
    // Answer 1 makes it start over and land on row 0 again.
    guard.port->PushAnswer(1); // start again
    f->ButtonSearch->click();
    EXPECT_EQ(guard.port->Records(UiRecord::Confirm).last().Confirm_.Text,
              QStringLiteral("Поиск достиг конца списка.\rНачать заново?"));
    EXPECT_EQ(list.currentRow(), 0);
    f->EditSearch->setText(QStringLiteral("нет такого"));
    f->ButtonSearch->click(); // the queue is empty: the question is declined
    // A search that finds nothing leaves the current row where the last match put it.
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(f->ButtonSearch->text(), QStringLiteral("Поиск"));
    f->close();
}

// Adds nothing to the database fixture; it only gives the tree search its own suite name.
class data_ui_TreeSearch : public DbTest
{
};

TEST_F(data_ui_TreeSearch, SearchesNodesAndTheMenu)
{
    // Declared before the data module, so the recording port outlives it. The references are
    // filled in before the module connects and the tree is generated from them.
    PortGuard guard;
    const DemoReferences demo = FillDemoReferences(db());
    TCustomDM dm;
    dm.DatabaseName = path();
    dm.Connect(false);
    dm.RegisterServices();
    CheckTreeView tree;
    auto *h = new TTreeViewHelperStorages(&tree);
    h->GenerateList();

    // The standard menu, in order.
    QStringList captions;
    // The captions are compared as a whole list, so an added, missing or moved menu item fails the
    // test.
    for (QAction *a : tree.PopupMenu()->actions())
        captions << a->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Включить все"), QStringLiteral("Отключить все"),
                                     QStringLiteral("Инвертировать выбор"), QStringLiteral("Поиск"),
                                     QStringLiteral("Развернуть все"), QStringLiteral("Свернуть все"),
                                     QStringLiteral("Редактировать группировки")}));
    EXPECT_EQ(tree.findChild<QAction *>(QStringLiteral("TreeNFind"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    // Actions are looked up by object name, so renaming one breaks this even if its caption stays.
    // Checking all and then inverting has to leave nothing checked.
    tree.findChild<QAction *>(QStringLiteral("TreeNCheckAll"))->trigger();
    EXPECT_TRUE(h->CheckedAll());
    tree.findChild<QAction *>(QStringLiteral("TreeNInvert"))->trigger();
    EXPECT_EQ(h->CheckedCount(), 0);
    CheckTreeView gg;
    // The goods groups tree has no action for editing the groups' order, so its menu has six items
    // where the storages tree has seven.
    new TTreeViewHelperGoodsGroups(&gg);
    EXPECT_EQ(gg.findChild<QAction *>(QStringLiteral("TreeNEditGroupsOrder")), nullptr);
    EXPECT_EQ(gg.PopupMenu()->actions().size(), 6);

    // The search: by the static text (codes), from the focused node on.
    int clicks = 0;
    tree.OnClick = [&] { ++clicks; };
    tree.findChild<QAction *>(QStringLiteral("TreeNFind"))->trigger();
    // The search window is found among the tree's children, so it must be created with the tree as
    // its parent.
    auto *f = tree.findChild<TSearchInListForm *>();
    ASSERT_TRUE(f);
    // Lower-case "s04" matches the code "S040", which belongs to the static text; the node's own
    // caption is "Склад 040". The hint shows both, with the node's ID after the code.
    f->EditSearch->setText(QStringLiteral("s04"));
    f->ButtonSearch->click();
    ASSERT_TRUE(tree.FocusedNode());
    EXPECT_EQ(tree.FocusedNode()->Data.Code, QStringLiteral("S040"));
    EXPECT_EQ(guard.port->Records(UiRecord::PrepareHint).last().Text,
              QStringLiteral("Склад 040\rS040 : %1").arg(tree.FocusedNode()->Data.ID));
    // The second search continues after the focused node, so it moves on from S040 to S041. Each
    // hit also calls the tree's OnClick, hence two clicks.
    f->ButtonSearch->click();
    EXPECT_EQ(tree.FocusedNode()->Data.Code, QStringLiteral("S041"));
    EXPECT_EQ(clicks, 2);
    f->close();
    Q_UNUSED(demo);
}
