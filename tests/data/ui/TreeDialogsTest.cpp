// The filter tree's windows: the colour window opened by a click in the colour column and the
// grouping dialog opened from the menu, on the demo storages of a real database.
#include "TestFiles.h"
#include "CheckTreeView.h"
#include "AppDataFolderUnit.h"
#include "DataModule.h"
#include "DemoReferences.h"
#include "EditGroupsOrderForm.h"
#include "GetGridColorsForm.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "TreeViewHelperRef.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {
// Runs f on the modal window of type T once it is shown.
template <class T>
void OnModal(const std::function<void(T *)> &f)
{
    // The zero timer fires only when an event loop runs, which here is the loop of the modal
    // window, so call this before the code that opens the window. The lambda holds its own copy of
    // f. That f must close the window, otherwise the call that opened it does not return.
    QTimer::singleShot(0, [f] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        ASSERT_TRUE(w);
        f(w);
    });
}
} // namespace

// Gives each case the demo rows in a database, a connected data module on the same file, a
// temporary program folder and a recording UI port in place of the current one.
class data_ui_TreeDialogs : public DbTest
{
protected:
    QTemporaryDir tmp;
    DemoReferences demo;
    std::unique_ptr<TCustomDM> dm;
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> prev;

    void SetUp() override
    {
        DbTest::SetUp();
        // The program path has to point into the temporary folder before the helper settings are
        // released, so that settings opened later belong to this folder and not to that of an
        // earlier case.
        SetProgramFilePath(tmp.path() + QStringLiteral("/vexlager"));
        vex::test::MarkPortableFolder(tmp.path());
        FreeTreeViewHelperIni();
        demo = FillDemoReferences(db());
        dm = std::make_unique<TCustomDM>();
        dm->DatabaseName = path();
        dm->Connect(false);
        dm->RegisterServices();
        // SetUiPort hands back the port it replaces; it is kept so that TearDown can put it back
        // for whatever runs next in the process.
        prev = SetUiPort(port);
    }
    void TearDown() override
    {
        SetUiPort(prev);
        FreeTreeViewHelperIni();
        // The data module works on the file of the base fixture, so it goes before
        // DbTest::TearDown.
        dm.reset();
        SetProgramFilePath(QString());
        DbTest::TearDown();
    }
};

TEST_F(data_ui_TreeDialogs, ColourColumnClickOpensTheColourWindow)
{
    CheckTreeView tree;
    tree.SetColumns({QString(), QStringLiteral("Цвет")});
    tree.setGeometry(0, 0, 500, 400);
    auto *h = new TTreeViewHelperStorages(&tree);
    h->GenerateList();
    tree.show();
    // Root child 0 is the node for storages without a city, so child 1 is the first real city and
    // its child 0 a storage.
    TTreeNode *node = tree.TreeModel()->Root()->Child(1)->Child(0);
    EXPECT_EQ(h->NodeText(node, 1), QStringLiteral("не указан"));
    const QModelIndex cell = tree.TreeModel()->IndexOf(node, 1);
    const QRect r = tree.visualRect(cell);
    ASSERT_TRUE(r.isValid());

    QPoint shownAt, cellBottomRight;
    int shownWidth = 0;
    OnModal<TGetGridColorsForm>([&](TGetGridColorsForm *f) {
        // Position and width are taken while the window is open. The captured locals are still
        // alive, because sendEvent below does not return until the window closes.
        shownAt = f->pos();
        shownWidth = f->width();
        const QRect now = tree.visualRect(cell); // the click scrolled the cell into view
        cellBottomRight = tree.viewport()->mapToGlobal(QPoint(now.right(), now.bottom()));
        EXPECT_EQ(f->FontColor(), clNone);
        f->ColorFont->setCurrentIndex(f->ColorFont->findData(int(clRed)));
        f->ColorBack->setCurrentIndex(f->ColorBack->findData(int(clYellow)));
        f->ButtonOk->click();
    });
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(r.center()), tree.viewport()->mapToGlobal(QPointF(r.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Delivered synchronously, so the colours chosen in the window are already in the node on the
    // next line.
    QApplication::sendEvent(tree.viewport(), &press);
    EXPECT_EQ(node->Data.FontColor, clRed);
    EXPECT_EQ(node->Data.BGColor, clYellow);
    // With both colours set, the cell names the font colour (red) and not the background (yellow).
    EXPECT_EQ(h->NodeText(node, 1), QStringLiteral("Красный"));
    EXPECT_EQ(shownAt.y(), cellBottomRight.y());
    // QRect::right() is the last pixel inside the cell, hence the -1: a window at x 300 with width
    // 200 ends at 499.
    EXPECT_EQ(shownAt.x() + shownWidth - 1, cellBottomRight.x());

    // Cancel keeps the colours; the clear buttons set "none".
    OnModal<TGetGridColorsForm>([](TGetGridColorsForm *f) {
        f->ClearFont->click();
        EXPECT_EQ(f->FontColor(), clNone);
        f->ButtonCancel->click();
    });
    tree.EditNodeColors(node);
    EXPECT_EQ(node->Data.FontColor, clRed);
    OnModal<TGetGridColorsForm>([](TGetGridColorsForm *f) {
        f->ClearFont->click();
        f->ButtonOk->click();
    });
    tree.EditNodeColors(node);
    EXPECT_EQ(node->Data.FontColor, clNone);
    EXPECT_EQ(node->Data.BGColor, clYellow);
}

TEST_F(data_ui_TreeDialogs, GroupingDialogSavesTheOrderAndRebuilds)
{
    CheckTreeView tree;
    auto *h = new TTreeViewHelperStorages(&tree);
    h->GenerateList();
    QAction *edit = tree.findChild<QAction *>(QStringLiteral("TreeNEditGroupsOrder"));
    ASSERT_TRUE(edit);
    OnModal<TEditGroupsOrderForm>([](TEditGroupsOrderForm *f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Сортировка групп"));
        ASSERT_EQ(f->EditGroups->count(), 4);
        EXPECT_EQ(f->EditGroups->item(0)->text(), QStringLiteral("Города"));
        EXPECT_EQ(f->EditGroups->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(f->EditGroups->item(1)->checkState(), Qt::Unchecked);
        // "Группа" checked and moved above the cities.
        f->EditGroups->item(1)->setCheckState(Qt::Checked);
        // ButtonUp moves the current row, so row 1 must be made current first; checking it is not
        // enough.
        f->EditGroups->setCurrentRow(1);
        f->ButtonUp->click();
        f->ButtonOk->click();
    });
    edit->trigger();
    // The list holds level indexes in their new order, checked levels only: 0 is the city and 1
    // the group, so moving the group up gives 1, 0.
    EXPECT_EQ(h->GroupsOrder, (QList<int>{1, 0}));
    TTreeNode *root = tree.TreeModel()->Root();
    ASSERT_GE(root->ChildCount(), 1);
    EXPECT_EQ(root->Child(0)->Data.Name, QStringLiteral("[Без группы]"));
    ASSERT_GE(root->Child(0)->ChildCount(), 1);
    // The second level is now the city, so the children of a group node are themselves groups, not
    // storages.
    EXPECT_TRUE(root->Child(0)->Child(0)->Data.IsGroup);

    // Cancel changes nothing.
    OnModal<TEditGroupsOrderForm>([](TEditGroupsOrderForm *f) {
        f->EditGroups->item(0)->setCheckState(Qt::Unchecked);
        f->ButtonCancel->click();
    });
    edit->trigger();
    EXPECT_EQ(h->GroupsOrder, (QList<int>{1, 0}));

    // A tree whose helper refuses regrouping keeps an existing entry but disables it.
    CheckTreeView other;
    // The menu is attached before the helper is created, because the helper adds its actions to
    // the menu it finds: six join the single entry here.
    QMenu *menu = new QMenu(&other);
    menu->addAction(QStringLiteral("Редактировать группировки"));
    other.SetPopupMenu(menu);
    auto *g = new TTreeViewHelperGoodsGroups(&other);
    Q_UNUSED(g);
    EXPECT_EQ(menu->actions().size(), 7);
    EXPECT_FALSE(menu->actions().first()->isEnabled());
}
