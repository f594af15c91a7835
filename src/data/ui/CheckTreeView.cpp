/*
 * Shows a TCheckTreeModel as a tree and passes user actions on to the helper attached to the
 * model. A delegate paints the cells from the model's roles, while drawRow fills section rows
 * beneath them. Expansion and column widths are kept in the model and copied to the view by
 * signals. InitHelperView sets FHelperView and ClearHelperEvents resets it; header sorting, colour
 * clicks and the hand cursor work only while it is set and the model has a helper.
 */
#include "CheckTreeView.h"

#include "EditGroupsOrderForm.h"
#include "GetGridColorsForm.h"
#include "QtColors.h"
#include "SearchInListForm.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

namespace {
// Paints what the plain item delegate does not: bold groups, radio buttons, the static text
// after the name, and the colour column's colours.
class CheckTreeDelegate : public QStyledItemDelegate
{
public:
    explicit CheckTreeDelegate(CheckTreeView *tree) : QStyledItemDelegate(tree), FTree(tree) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const bool radio = index.data(TCheckTreeModel::RadioRole).toBool() && index.column() == 0;
        TTreeViewHelper *helper = FTree->TreeModel()->Helper();
        // Without a colour column the helper's index may be negative, so the column is checked for
        // being at least 0 before the comparison.
        const bool colorColumn = helper && index.column() >= 0 && index.column() == helper->ColorHeaderIndex();
        if (index.data(TCheckTreeModel::IsGroupRole).toBool())
            opt.font.setBold(true);
        if (colorColumn) {
            const QColor bg = ColorToQColor(TColor(index.data(TCheckTreeModel::BGColorRole).toInt()));
            const QColor font = ColorToQColor(TColor(index.data(TCheckTreeModel::FontColorRole).toInt()));
            // The background goes down before the item is drawn, so text and selection end up on
            // top of it. A colour that gives no valid QColor leaves the normal painting.
            if (bg.isValid())
                painter->fillRect(opt.rect, bg);
            if (font.isValid())
                opt.palette.setColor(QPalette::Text, font);
        }
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        QRect checkRect;
        Qt::CheckState radioState = Qt::Unchecked;
        if (radio) {
            // The indicator's place is asked for while HasCheckIndicator is still set, because the
            // style lays out the cell from that flag. The flag is then removed so that no check
            // box is drawn, and the left edge moves past the indicator so that the name does not
            // run under the radio button.
            checkRect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, opt.widget);
            radioState = opt.checkState;
            opt.checkState = Qt::Unchecked;
            opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
            opt.rect.setLeft(checkRect.right() + 1);
        }
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        if (radio) {
            QStyleOptionButton button;
            button.rect = checkRect;
            button.state = QStyle::State_Enabled | (radioState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
            style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &button, painter, opt.widget);
        }
        const QString staticText = index.data(TCheckTreeModel::StaticTextRole).toString();
        if (!staticText.isEmpty()) {
            const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
            // The name's width is measured in the same, possibly bold, font it was drawn with.
            // With the text at 24 and a name 80 wide, the static text starts at 24 + 80 + 6 = 110.
            const int x = textRect.left() + QFontMetrics(opt.font).horizontalAdvance(opt.text) + 6;
            QFont small = opt.font;
            small.setBold(false);
            // A font sized in pixels reports a point size of -1; it keeps its size, since a point
            // size must stay above zero.
            if (small.pointSizeF() > 1)
                small.setPointSizeF(small.pointSizeF() - 1);
            painter->save();
            painter->setFont(small);
            painter->setPen(opt.palette.color(QPalette::Link));
            // A name that fills the cell would make the width negative; it is held at 0.
            painter->drawText(QRect(x, textRect.top(), std::max(0, opt.rect.right() - x), textRect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, staticText);
            painter->restore();
        }
    }

private:
    CheckTreeView *FTree;
};
} // namespace

CheckTreeView::CheckTreeView(QWidget *parent) : QTreeView(parent), FModel(new TCheckTreeModel(this))
{
    setModel(FModel);
    setItemDelegate(new CheckTreeDelegate(this));
    FBorderColor = palette().color(QPalette::Mid);
    // A reset makes QTreeView forget which rows were open. This connection is made after setModel,
    // so it runs after the view's own reset and restores the state from the nodes.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { applyExpansion(QModelIndex()); });
    connect(FModel, &TCheckTreeModel::columnWidthChanged, this, [this](int column, int width) {
        // The width travels both ways between header and model; comparing first stops the two
        // signals from calling each other endlessly.
        if (header()->sectionSize(column) != width)
            header()->resizeSection(column, width);
    });
    connect(header(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { FModel->SetColumnWidth(column, width); });
    connect(header(), &QHeaderView::sectionClicked, this, &CheckTreeView::headerClicked);
    header()->setSectionsClickable(true);
    FModel->SetColumns({QString()});
    // The dialog is registered once for all helpers, and one installed earlier is kept.
    if (!TTreeViewHelper::SetEditGroupsOrderDialogInstalled())
        TTreeViewHelper::SetEditGroupsOrderDialog(&TEditGroupsOrderForm::Execute);
}

// Left to QObject, the children would be deleted only after this class's part of the object is
// gone, in order of creation, which puts the model before the helpers.
CheckTreeView::~CheckTreeView()
{
    // The helpers go first, while the model they use still exists.
    qDeleteAll(findChildren<TTreeViewHelper *>(QString(), Qt::FindDirectChildrenOnly));
}

void CheckTreeView::SetColumns(const QStringList &captions)
{
    FModel->SetColumns(captions);
    // The model starts from the widths the header has now; later changes arrive through
    // sectionResized.
    for (int i = 0; i < captions.size(); ++i)
        FModel->SetColumnWidth(i, header()->sectionSize(i));
    header()->setVisible(!(captions.size() == 1 && captions.first().isEmpty()));
}

void CheckTreeView::SetPopupMenu(QMenu *menu) { FPopupMenu = menu; }

TTreeNode *CheckTreeView::FocusedNode() const { return FModel->NodeOf(currentIndex()); }

void CheckTreeView::SetFocusedNode(TTreeNode *node)
{
    const QModelIndex i = FModel->IndexOf(node);
    // An invalid index clears the current row, and there is then nothing to scroll to.
    setCurrentIndex(i);
    if (i.isValid())
        scrollTo(i);
}

QObject *CheckTreeView::TreeForm() const
{
    QWidget *w = window();
    // A tree without a parent is its own window and so has no form.
    return w == this ? nullptr : w;
}

void CheckTreeView::InitHelperView(TTreeViewHelper *)
{
    FHelperView = true;
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    // Without tracking, mouseMoveEvent would come only with a button held down, and the hand
    // cursor would not follow the pointer.
    setMouseTracking(true);
    // The first column takes the spare width only if there are other columns and the last one is
    // not already stretched.
    if (FModel->ColumnCount() > 1 && !header()->stretchLastSection()) {
        header()->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    expandAll();
}

void CheckTreeView::InitHelperMenus(TTreeViewHelper *helper)
{
    if (!FPopupMenu)
        FPopupMenu = new QMenu(this);
    // The menu can outlive the helper; the guarded pointer then turns null and the entry does
    // nothing.
    QPointer<TTreeViewHelper> h(helper);
    struct Entry
    {
        const char *Caption;
        const char *Name;
        const char *Shortcut;
        std::function<void()> Run;
    };
    const Entry entries[] = {
        {"Включить все", "TreeNCheckAll", nullptr, [h] { if (h) h->TreeNSelectClick(mctCheck); }},
        {"Отключить все", "TreeNUncheckAll", nullptr, [h] { if (h) h->TreeNSelectClick(mctUncheck); }},
        {"Инвертировать выбор", "TreeNInvert", nullptr, [h] { if (h) h->TreeNSelectClick(mctInvert); }},
        {"Поиск", "TreeNFind", "Ctrl+F", [this] { ShowSearchInListForm(this); }},
        {"Развернуть все", "TreeNFullExpand", nullptr, [h] { if (h) h->TreeNFullExpandClick(); }},
        {"Свернуть все", "TreeNFullCollapse", nullptr, [h] { if (h) h->TreeNFullCollapseClick(); }},
        {"Редактировать группировки", "TreeNEditGroupsOrder", nullptr, [h] { if (h) h->EditGroupsOrder(); }},
    };
    for (const Entry &e : entries) {
        const QString caption = QString::fromUtf8(e.Caption);
        QAction *existing = nullptr;
        // The menu may be the caller's own or already filled by an earlier call, so an entry with
        // the same caption is kept and not added twice. For the group-order entry only its enabled
        // state is refreshed.
        for (QAction *a : FPopupMenu->actions())
            if (a->text() == caption)
                existing = a;
        const bool editGroups = QLatin1String(e.Name) == QLatin1String("TreeNEditGroupsOrder");
        if (existing) {
            if (editGroups)
                existing->setEnabled(helper->AllowEditGroupsOrder);
            continue;
        }
        if (editGroups && !helper->AllowEditGroupsOrder)
            continue;
        QAction *a = FPopupMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(e.Name));
        if (e.Shortcut) {
            a->setShortcut(QKeySequence(QString::fromLatin1(e.Shortcut)));
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            // A popup menu's shortcut does not fire from the tree by itself; the action must also
            // belong to the tree, and then works while the tree or a child has the focus.
            addAction(a);
        }
        connect(a, &QAction::triggered, this, e.Run);
    }
}

// Unlike InitHelperMenus, this does not look for an equal caption, so a second call adds a second
// entry. The command is run unguarded and must stay valid as long as the entry does.
void CheckTreeView::AddHelperMenuCommand(const QString &caption, const QString &name, std::function<void()> command)
{
    if (!FPopupMenu)
        FPopupMenu = new QMenu(this);
    QAction *a = FPopupMenu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, std::move(command));
}

void CheckTreeView::ClearHelperEvents(TTreeViewHelper *) { FHelperView = false; }

void CheckTreeView::SetAllExpanded(bool expanded)
{
    if (expanded)
        expandAll();
    else
        collapseAll();
}

void CheckTreeView::headerClicked(int section)
{
    TTreeViewHelper *h = FModel->Helper();
    if (!h || !FHelperView)
        return;
    h->TreeStdHeaderClick(section, true);
    // The indicator is read back from the model after the helper has handled the click; a negative
    // sort column hides it.
    header()->setSortIndicatorShown(FModel->SortColumn() >= 0);
    header()->setSortIndicator(FModel->SortColumn(), FModel->SortDirection());
}

void CheckTreeView::EditNodeColors(TTreeNode *node)
{
    TTreeViewHelper *h = FModel->Helper();
    if (!node || !h || h->ColorHeaderIndex() < 0)
        return;
    const QModelIndex cell = FModel->IndexOf(node, h->ColorHeaderIndex());
    const QRect r = visualRect(cell);
    TGetGridColorsForm form(this);
    form.SetColors(node->Data.FontColor, node->Data.BGColor);
    // The size is fixed first because the placement below depends on the final width and height.
    form.setFixedSize(form.sizeHint());
    QPoint topRight = viewport()->mapToGlobal(QPoint(r.right(), r.bottom()));
    // Right edges are aligned: for a cell ending at 500 and a window 200 wide, x is 301 and the
    // window covers 301 to 500.
    QPoint pos(topRight.x() - form.width() + 1, topRight.y());
    if (QScreen *s = screen()) {
        const QRect a = s->availableGeometry();
        // On a screen spanning 0 to 1919 the same window goes no further right than 1720. The left
        // and top limits are applied last, so a window larger than the screen keeps its top left
        // corner visible.
        pos.setX(std::max(a.left(), std::min(pos.x(), a.right() - form.width() + 1)));
        pos.setY(std::max(a.top(), std::min(pos.y(), a.bottom() - form.height() + 1)));
    }
    form.move(pos);
    if (form.exec() == QDialog::Accepted) {
        node->Data.FontColor = form.FontColor();
        node->Data.BGColor = form.BackColor();
        FModel->NotifyNodeChanged(node);
        viewport()->update();
    }
}

void CheckTreeView::mousePressEvent(QMouseEvent *e)
{
    TTreeViewHelper *h = FModel->Helper();
    const QModelIndex i = indexAt(e->position().toPoint());
    if (h && FHelperView && e->button() == Qt::LeftButton && i.isValid() && i.column() == h->ColorHeaderIndex()) {
        // The base handler is skipped for this click, so the row has to be made current here.
        setCurrentIndex(i);
        EditNodeColors(FModel->NodeOf(i));
        return;
    }
    QTreeView::mousePressEvent(e);
}

void CheckTreeView::mouseMoveEvent(QMouseEvent *e)
{
    TTreeViewHelper *h = FModel->Helper();
    const QModelIndex i = indexAt(e->position().toPoint());
    const bool overColor = h && FHelperView && i.isValid() && i.column() == h->ColorHeaderIndex();
    viewport()->setCursor(overColor ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTreeView::mouseMoveEvent(e);
}

void CheckTreeView::contextMenuEvent(QContextMenuEvent *e)
{
    if (FPopupMenu)
        FPopupMenu->exec(e->globalPos());
}

void CheckTreeView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.data(TCheckTreeModel::IsSectionRole).toBool())
        painter->fillRect(option.rect, FBorderColor);
    // The base class draws after the fill, otherwise the section's text would be covered.
    QTreeView::drawRow(painter, option, index);
}

void CheckTreeView::applyExpansion(const QModelIndex &parent)
{
    for (int r = 0; r < FModel->rowCount(parent); ++r) {
        const QModelIndex i = FModel->index(r, 0, parent);
        if (TTreeNode *n = FModel->NodeOf(i))
            setExpanded(i, n->Expanded);
        // Children are visited even under a closed node, so that their own state is right when it
        // is opened later.
        applyExpansion(i);
    }
}
