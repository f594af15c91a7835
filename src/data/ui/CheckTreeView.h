#pragma once
// The tree of a filter: a QTreeView over TCheckTreeModel with check boxes (tri-state on
// groups), radio buttons, the static text after the name in the hot-light colour one point
// smaller, bold groups, section rows in the border colour, the colour column (hand cursor, a
// click opens the colour window at the cell) and sorting by header clicks. Its helper
// (TTreeViewHelper) is a child object found with GetHelper.
#include "TreeViewHelper.h"

#include <QColor>
#include <QPointer>
#include <QTreeView>

#include <QMenu>

class CheckTreeView : public QTreeView, public ITreeOwner
{
    Q_OBJECT
    Q_INTERFACES(ITreeOwner)
public:
    explicit CheckTreeView(QWidget *parent = nullptr);
    ~CheckTreeView() override;

    // The columns by caption ("Код", "Записей", "Цвет" …); one unnamed column by default.
    void SetColumns(const QStringList &captions);
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *menu);
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor &c) { FBorderColor = c; viewport()->update(); }
    // The node under the current index (the focused node); nullptr when none.
    TTreeNode *FocusedNode() const;
    void SetFocusedNode(TTreeNode *node);
    // Opens the colour window for the node's cell in the colour column (as a click there does).
    void EditNodeColors(TTreeNode *node);
    // The search window's handler of a changed selection (the list's click handler).
    std::function<void()> OnClick;

    // ITreeOwner
    TCheckTreeModel *TreeModel() override { return FModel; }
    QObject *TreeForm() const override;
    void InitHelperView(TTreeViewHelper *helper) override;
    void InitHelperMenus(TTreeViewHelper *helper) override;
    void AddHelperMenuCommand(const QString &caption, const QString &name, std::function<void()> command) override;
    void ClearHelperEvents(TTreeViewHelper *helper) override;
    void SetAllExpanded(bool expanded) override;

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TCheckTreeModel *FModel;
    QPointer<QMenu> FPopupMenu;
    QColor FBorderColor;
    bool FHelperView = false;

    void applyExpansion(const QModelIndex &parent);
    void headerClicked(int section);
};
