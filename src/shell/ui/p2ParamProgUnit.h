#pragma once
// The settings dialog "Установки": the page tree from the page registry on the left, the page
// of the selected node on the right. A page is made the first time its node is selected and
// kept until the dialog closes; "Сохранить" and "Принять" check, then save, every page made.
// A page asking for a restart ends the program after the save.
#include "InterfaceParamsSaveUnit.h"
#include "ParamsTree.h"
#include "zvDBGridControl.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;


class Tp2ParamProgForm : public QDialog
{
    Q_OBJECT
public:
    explicit Tp2ParamProgForm(QWidget *parent = nullptr);
    ~Tp2ParamProgForm() override;

    bool NeedReopen = false;
    int FPanelLeftFirstWidth = 0;

    QTreeWidget *TreeView = nullptr;
    QWidget *PanelLeft = nullptr;
    QWidget *PanelAll = nullptr;
    QLabel *LabPageName = nullptr;
    QSplitter *Splitter = nullptr;
    QMenu *PopupMenuGrids = nullptr;
    QAction *ActionSave = nullptr;
    QAction *ActionSaveAndClose = nullptr;
    QAction *ActionClose = nullptr;

    // The size the dialog opens at without kept bounds on a screen whose working area is Area:
    // most of it (95 % of its width, 90 % of its height), at least the design size 934x561
    // where the screen has room.
    static QSize FirstSize(const QSize &Area);

    // The pages made so far, in the order they were first opened.
    const QList<QWidget *> &Pages() const { return FPages; }
    QWidget *CurrentPage() const;
    // Selects the node of the full path (as the user would); false when there is none.
    bool SelectPath(const QString &Path);
    // The tree as text, one line per node, two blanks of indent per level.
    QString TreeListing() const;
    // "Сохранить": true when the save ran (confirmed).
    bool DoSave();
    // The row the grid popup's items work on (the grid that last had the focus or a popup).
    TzvDBGrid *PopupGrid() const { return FPopupGrid; }
    void SetPopupGrid(TzvDBGrid *Grid) { FPopupGrid = Grid; }
    void GridAddRow();
    void GridDeleteRow();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TParamsTree FTree;
    QHash<QTreeWidgetItem *, TParamsTreeNode *> FNodes;
    QHash<int, QPointer<QWidget>> FPageOfRow; // row 0: the empty page
    QList<QWidget *> FPages;
    QStackedWidget *FStack = nullptr;
    QPointer<TzvDBGrid> FPopupGrid;

    void buildTree();
    void treeViewChange(QTreeWidgetItem *Item);
    void showParamsFrame(const TParamsFramesRec *Rec);
    void showPage(QWidget *Page);
    // The width the tree panel needs to show its widest entry uncut.
    void narrowPage(QWidget *Page);
    int treeEntriesWidth() const;
};

// The one dialog while it exists.
Tp2ParamProgForm *ParamProgForm();
// "Установки": makes the dialog (under a wait cursor) when there is none, then shows it.
Tp2ParamProgForm *ShowParamProgForm();
// How the program ends after a restart request; tests replace it. Returns the previous hook.
using TParamsQuitHook = std::function<void()>;
TParamsQuitHook SetParamsQuitHook(TParamsQuitHook Hook);
// Registers the dialog's rights key and the handler of ActionAdmin.
void RegisterParamProgForm();
