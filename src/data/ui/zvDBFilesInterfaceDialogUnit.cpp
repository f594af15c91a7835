/*
 * Shows the file catalogue held by TDBFilesTree in a tree widget and turns toolbar and menu
 * actions into calls on it. InitRoot reloads the catalogue and rebuilds the items through
 * buildItems, which also fills FItems, the map from node to item behind FindItem. Actions that
 * change the catalogue rebuild the view afterwards, so focus is carried over by full name and not
 * by item pointer. The same form serves as a modeless window, opened by
 * ShowDBFilesInterfaceDialog, and as a modal picker, where SelectDBFile reads SelectedName after
 * exec.
 */
#include "zvDBFilesInterfaceDialogUnit.h"

#include "Exceptions.h"
#include "QueryDialogs.h"
#include "ToolbarHelperUnit.h"
#include "WidgetPictures.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvFormSaver.h"
#include "zvIniUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Default widths in column order. They apply until readSettings runs and are its fallback for a
// width that was not stored.
const int DbFilesColumnWidths[6] = {410, 145, 109, 103, 132, 128};
const char *const DbFilesColumnTitles[6] = {"Имя", "Тип", "Размер", "Размер реальный", "Дата файла", "Дата фиксации в базе"};
// Holds the file count note of a folder. buildItems sets it for folders only, so an empty value
// tells the name delegate that there is nothing to add.
constexpr int DbFileNodeRole = Qt::UserRole + 1;

// An item sorts as the catalogue tree does: folders first in both directions.
class TDBFileItem : public QTreeWidgetItem
{
public:
    TDBFileItem(TDBFileNode *node) : Node(node) {}
    // Borrowed from the form's FTree. InitRoot clears the items before it reloads the tree, so an
    // item is not left pointing at a replaced node.
    TDBFileNode *Node;
    // The real direction is passed to SortsBefore, since a plain reversal would put folders last.
    // Example, descending, folder F and file A: to place F first Qt asks whether A is less than F,
    // the arguments are swapped back to SortsBefore(F, A, column, true), and the answer keeps F on
    // top.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        // The cast is unchecked: it relies on buildItems being the only place that creates items
        // for this tree, all of them TDBFileItem.
        const auto &o = static_cast<const TDBFileItem &>(other);
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const bool descending = treeWidget() && treeWidget()->header()->sortIndicatorOrder() == Qt::DescendingOrder;
        // Qt sorts descending by asking whether the later item is less than the earlier one.
        return descending ? TDBFilesTree::SortsBefore(*o.Node, *Node, column, true)
                          : TDBFilesTree::SortsBefore(*Node, *o.Node, column, false);
    }
};

// The name column: a folder shows "файлов: N" beside its name, a point smaller, in the
// hot-light colour.
class TDBFileNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class draws the ordinary cell, then the note is drawn over the free space to the
    // right of the name.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QString note = index.data(DbFileNodeRole).toString();
        if (note.isEmpty())
            return;
        QStyleOptionViewItem opt = option;
        // Loads the text, icon and font of this index into the copy. The bold font of a folder
        // with children is included, so the measured width matches the name as drawn.
        initStyleOption(&opt, index);
        const int textWidth = QFontMetrics(opt.font).horizontalAdvance(opt.text);
        const int iconWidth = opt.icon.isNull() ? 0 : opt.decorationSize.width() + 6;
        QFont small = opt.font;
        small.setBold(false);
        // One point smaller than the name, 9 becoming 8. A font sized in pixels reports -1 here,
        // and the lower bound keeps setPointSizeF from receiving a value of zero or less.
        small.setPointSizeF(std::max(1.0, small.pointSizeF() - 1));
        painter->save();
        painter->setFont(small);
        painter->setPen(QColor(0, 102, 204));
        // The note starts after the icon, the text and a gap: a 16 pixel icon and a 50 pixel name
        // give 16 + 6 + 50 + 12 = 84 pixels from the left edge of the cell.
        QRect r = opt.rect.adjusted(iconWidth + textWidth + 12, 0, 0, 0);
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, note);
        painter->restore();
    }
};

// Uses the catalogue passed in, else the program-wide one, and throws when there is neither. It
// runs in the constructor's initialiser list, so a failure comes before the child widgets are
// made, and the form's destructor with its writeSettings does not run.
std::shared_ptr<IDBFilesInterface> dbFilesOrRaise(std::shared_ptr<IDBFilesInterface> files)
{
    if (!files)
        files = GetDBFilesInterface();
    if (!files)
        throw Exception(QStringLiteral("В приложении не найден интерфейс внутреннего хранения файлов") + QLatin1Char('\r')
                        + QStringLiteral("Продолжение работы невозможно"));
    return files;
}
} // namespace

TzvDBFilesInterfaceDialogForm::TzvDBFilesInterfaceDialogForm(QWidget *parent, bool AsDialog,
                                                             std::shared_ptr<IDBFilesInterface> Files)
    : QDialog(parent), FTree(std::make_unique<TDBFilesTree>(dbFilesOrRaise(std::move(Files)))), FIsDialog(AsDialog)
{
    setObjectName(QStringLiteral("zvDBFilesInterfaceDialogForm"));
    setWindowTitle(QStringLiteral("Встроенный в базу каталог файлов"));
    // The document window frees itself on closing. The picker lives on the stack of SelectDBFile,
    // where a deletion on close would destroy an object that was not allocated with new.
    if (!AsDialog)
        setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    resize(1100, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    layout->addWidget(ToolBar);
    auto *popup = new QMenu(this);
    // Creates one action, stores it in the member passed by reference and puts it into both the
    // toolbar and the context menu, so the two offer the same commands in the same order.
    auto action = [&](QAction *&a, const char *name, const QString &caption, const QString &hint, void (TzvDBFilesInterfaceDialogForm::*slot)()) {
        a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, slot);
        ToolBar->addAction(a);
        popup->addAction(a);
    };
    action(ActionRefresh, "ActionRefresh", QStringLiteral("Обновить"),
           QStringLiteral("Открыть/обновить данные. Несохраненные изменения будут утеряны."),
           &TzvDBFilesInterfaceDialogForm::ActionRefreshExecute);
    action(ActionCreateFolder, "ActionCreateFolder", QStringLiteral("Создать папку"),
           QStringLiteral("Создать новую папку (папки сохраняются только с вложенными в них файлами)"),
           &TzvDBFilesInterfaceDialogForm::ActionCreateFolderExecute);
    action(ActionAddFiles, "ActionAddFiles", QStringLiteral("Добавить файлы"), QStringLiteral("Добавить файлы в базу"),
           &TzvDBFilesInterfaceDialogForm::ActionAddFilesExecute);
    action(ActionAddDir, "ActionAddDir", QStringLiteral("Добавить каталог"), QStringLiteral("Добавить весь каталог в базу"),
           &TzvDBFilesInterfaceDialogForm::ActionAddDirExecute);
    action(ActionCopy, "ActionCopy", QStringLiteral("Скопировать"), QStringLiteral("Скопировать файл"),
           &TzvDBFilesInterfaceDialogForm::ActionCopyExecute);
    action(ActionRename, "ActionRename", QStringLiteral("Переименовать"), QStringLiteral("Переименовать файл"),
           &TzvDBFilesInterfaceDialogForm::ActionRenameExecute);
    action(ActionDelete, "ActionDelete", QStringLiteral("Удалить"), QStringLiteral("Удалить выделенные файлы из базы"),
           &TzvDBFilesInterfaceDialogForm::ActionDeleteExecute);
    action(ActionExport, "ActionExport", QStringLiteral("Экспорт"), QStringLiteral("Экспорт файлов из базы на диск"),
           &TzvDBFilesInterfaceDialogForm::ActionExportExecute);

    TreeView = new QTreeWidget(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setColumnCount(6);
    QStringList titles;
    for (const char *t : DbFilesColumnTitles)
        titles << QString::fromUtf8(t);
    TreeView->setHeaderLabels(titles);
    TreeView->headerItem()->setTextAlignment(dfcSize, Qt::AlignRight | Qt::AlignVCenter);
    TreeView->headerItem()->setTextAlignment(dfcRealSize, Qt::AlignRight | Qt::AlignVCenter);
    TreeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A view does not take ownership of its delegate, so TreeView is also passed as the delegate's
    // parent.
    TreeView->setItemDelegateForColumn(0, new TDBFileNameDelegate(TreeView));
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the requested position is in viewport coordinates, so it is mapped from
    // the viewport and not from the widget, which would be off by the header's height.
    connect(TreeView, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint &p) { popup->popup(TreeView->viewport()->mapToGlobal(p)); });
    for (int i = 0; i < 6; ++i)
        TreeView->setColumnWidth(i, DbFilesColumnWidths[i]);
    TreeView->header()->setSectionsClickable(true);
    // Only the indicator is switched on. The widget's automatic sorting stays off, and
    // headerClicked does the sorting through SetSort.
    TreeView->header()->setSortIndicatorShown(true);
    connect(TreeView->header(), &QHeaderView::sectionClicked, this, &TzvDBFilesInterfaceDialogForm::headerClicked);
    // A double click chooses only in the picker and only on a file; on a folder it keeps its usual
    // effect of opening or closing the branch.
    connect(TreeView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        TDBFileNode *n = NodeOf(item);
        if (FIsDialog && n && n->IsFile)
            BtnSelectClick();
    });
    layout->addWidget(TreeView, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BtnSelect = new QPushButton(QStringLiteral("Выбор"), this);
    BtnSelect->setObjectName(QStringLiteral("BtnSelect"));
    BtnNoSelect = new QPushButton(QStringLiteral("Без выбора"), this);
    BtnNoSelect->setObjectName(QStringLiteral("BtnNoSelect"));
    BtnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    // The buttons are created in both modes and merely hidden in the document window, so the
    // members are valid pointers either way.
    for (QPushButton *b : {BtnSelect, BtnNoSelect, BtnClose}) {
        b->setVisible(FIsDialog);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(BtnSelect, &QPushButton::clicked, this, &TzvDBFilesInterfaceDialogForm::BtnSelectClick);
    // This button and "Закрыть" both clear the answer and reject, so SelectDBFile returns an empty
    // name for either.
    connect(BtnNoSelect, &QPushButton::clicked, this, [this] {
        SelectedName.clear();
        reject();
    });
    connect(BtnClose, &QPushButton::clicked, this, [this] {
        SelectedName.clear();
        reject();
    });

    ChooseFiles = [this] { return QFileDialog::getOpenFileNames(this, QStringLiteral("Добавить файлы в базу")); };
    ChooseFolder = [this](const QString &caption) { return QFileDialog::getExistingDirectory(this, caption); };
    AskImport = [](bool &createFolder) { return AskImportParams(createFolder); };

    new TToolbarHelper(ToolBar, true);
    auto *saver = new TzvFormSaver(this);
    saver->setObjectName(QStringLiteral("FormSaver"));
    // Has to precede InitRoot, which sorts the new items by the column and direction read here.
    readSettings();
    InitRoot();
}

// Settings are saved on destruction, which covers the self-deleting window and the picker on the
// stack alike. The child widgets still exist in this body, so the column widths can be read.
TzvDBFilesInterfaceDialogForm::~TzvDBFilesInterfaceDialogForm() { writeSettings(); }

void TzvDBFilesInterfaceDialogForm::readSettings()
{
    TzvIniFile *ini = DefaultIniFile();
    if (!ini)
        return;
    // metaObject() is virtual, but inside the constructor and the destructor it resolves to this
    // class. Reading and writing therefore use the same section, even for a derived form.
    const QString section = QString::fromLatin1(metaObject()->className());
    for (int i = 0; i < 6; ++i)
        TreeView->setColumnWidth(i, ini->ReadInteger(section, QStringLiteral("treeviewwidth") + QString::number(i),
                                                     DbFilesColumnWidths[i]));
    FSortColumn = ini->ReadInteger(section, QStringLiteral("treeviewsortcolumn"), 0);
    // Only 1 means descending and any other number ascending; writeSettings stores 1 or 0.
    FSortDescending = ini->ReadInteger(section, QStringLiteral("treeviewsortdirection"), 0) == 1;
}

void TzvDBFilesInterfaceDialogForm::writeSettings()
{
    TzvIniFile *ini = DefaultIniFile();
    if (!ini)
        return;
    const QString section = QString::fromLatin1(metaObject()->className());
    for (int i = 0; i < 6; ++i)
        ini->WriteInteger(section, QStringLiteral("treeviewwidth") + QString::number(i), TreeView->columnWidth(i));
    ini->WriteInteger(section, QStringLiteral("treeviewsortcolumn"), FSortColumn);
    ini->WriteInteger(section, QStringLiteral("treeviewsortdirection"), FSortDescending ? 1 : 0);
}

void TzvDBFilesInterfaceDialogForm::SetSort(int Column, bool Descending)
{
    FSortColumn = Column;
    FSortDescending = Descending;
    // sortItems also sets the header's sort indicator, and that is where TDBFileItem::operator<
    // finds the direction. Sorting by another route could leave the two in disagreement.
    TreeView->sortItems(Column, Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// A click on the current sort column turns the direction round, while another column takes over
// the direction in force. From column 0 descending, a click on column 2 gives column 2 descending,
// and a second click there gives ascending.
void TzvDBFilesInterfaceDialogForm::headerClicked(int section)
{
    if (section == FSortColumn)
        SetSort(section, !FSortDescending);
    else
        SetSort(section, FSortDescending);
}

// Walks the nodes depth first and makes one item for each. A null parentItem puts the children at
// the top level, which is how the callers start with the root node; the root itself gets no item.
// Sorting is left to the callers.
void TzvDBFilesInterfaceDialogForm::buildItems(QTreeWidgetItem *parentItem, TDBFileNode &node)
{
    for (auto &child : node.Children) {
        TDBFileNode *n = child.get();
        auto *item = new TDBFileItem(n);
        item->setText(dfcName, n->Name);
        item->setText(dfcType, n->TypeText);
        item->setText(dfcSize, TDBFilesTree::SizeText(n->Size));
        item->setText(dfcRealSize, TDBFilesTree::SizeText(n->RealSize));
        item->setText(dfcFileDT, TDBFilesTree::DateText(n->FileDT));
        item->setText(dfcRegDT, TDBFilesTree::DateText(n->RegDT));
        item->setTextAlignment(dfcSize, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(dfcRealSize, Qt::AlignRight | Qt::AlignVCenter);
        if (n->IsFile) {
            const int icon = GetFileIconIndex(n->Name, FImages, FCacheExt);
            // An index outside FImages leaves the file without an icon instead of reading past the
            // list.
            if (icon >= 0 && icon < FImages.size())
                item->setIcon(dfcName, FImages[icon]);
        } else {
            // Index 0 is the folder icon that InitRoot puts in first; value(0) yields an empty
            // icon if the list has none.
            item->setIcon(dfcName, FImages.value(0));
            item->setData(dfcName, DbFileNodeRole, QStringLiteral("файлов: ") + QString::number(n->FileCount));
            // Bold marks the folders that have something inside.
            if (!n->Children.empty()) {
                QFont f = item->font(dfcName);
                f.setBold(true);
                item->setFont(dfcName, f);
            }
        }
        FItems.insert(n, item);
        if (parentItem)
            parentItem->addChild(item);
        else
            TreeView->addTopLevelItem(item);
        buildItems(item, *n);
    }
}

void TzvDBFilesInterfaceDialogForm::InitRoot(const QString &CurrentFilename)
{
    TWaitCursor wc;
    QString name = CurrentFilename;
    // The focused name is copied before clear(), because the current item is deleted there.
    if (name.isEmpty())
        if (TDBFileNode *n = NodeOf(TreeView->currentItem()))
            name = n->FullName;
    // Painting is off during the rebuild, so the half-filled tree is not drawn.
    TreeView->setUpdatesEnabled(false);
    TreeView->clear();
    // The map is keyed by node address and holds item pointers, so it is emptied together with the
    // items.
    FItems.clear();
    FImages.clear();
    FCacheExt.clear();
    // The folder icon must be the first entry, since buildItems takes index 0 for every folder.
    // FCacheExt is cleared along with the icons, because its stored numbers would not fit the new
    // list.
    FImages << QFileIconProvider().icon(QFileIconProvider::Folder);
    FTree->InitRoot();
    // The items go in unsorted and are sorted once at the end; automatic sorting would do work on
    // each insertion.
    TreeView->setSortingEnabled(false);
    buildItems(nullptr, FTree->Root());
    TreeView->sortItems(FSortColumn, FSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    TreeView->setUpdatesEnabled(true);
    // The name may be gone after the reload, for example when the focused file was deleted.
    // SelectName then changes nothing.
    if (!name.isEmpty())
        SelectName(name);
}

void TzvDBFilesInterfaceDialogForm::SelectName(const QString &FullName)
{
    QTreeWidgetItem *item = FindItem(FullName);
    if (!item)
        return;
    // Replaces the whole selection, so the actions that follow work on this item alone. The
    // parents are opened up to the top level because a collapsed branch would hide it.
    TreeView->clearSelection();
    for (QTreeWidgetItem *up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    TreeView->setCurrentItem(item);
    item->setSelected(true);
    TreeView->scrollToItem(item);
}

// value() gives nullptr for a node without an item. This covers a name that was not found as well
// as the root.
QTreeWidgetItem *TzvDBFilesInterfaceDialogForm::FindItem(const QString &FileName) const
{
    return FItems.value(FTree->FindNode(FileName));
}

// Accepts a null item, so currentItem() can be passed straight in when the tree is empty. Other
// items must come from buildItems, as the cast is unchecked.
TDBFileNode *TzvDBFilesInterfaceDialogForm::NodeOf(QTreeWidgetItem *Item) const
{
    return Item ? static_cast<TDBFileItem *>(Item)->Node : nullptr;
}

TDBFileNode *TzvDBFilesInterfaceDialogForm::FirstSelectedNode() const
{
    // The first selected in the tree's order, not in the order of clicking.
    for (QTreeWidgetItemIterator it(TreeView, QTreeWidgetItemIterator::Selected); *it; ++it)
        return NodeOf(*it);
    return nullptr;
}

void TzvDBFilesInterfaceDialogForm::ActionCreateFolderExecute()
{
    QString name;
    if (!QueryString(name, QStringLiteral("Укажите имя виртуальной папки")) || name.trimmed().isEmpty())
        return;
    // The checked name can come back empty, and then no folder is made.
    name = FTree->Files()->DBFileCheckName(name);
    if (name.isEmpty())
        return;
    const QString path = TDBFilesTree::JoinName(TDBFilesTree::TargetFolder(FirstSelectedNode()), name);
    const QString focused = path;
    // The folder lives in the view only: it is kept through the next rebuild by no file.
    TDBFileNode *node = FTree->AddPathNode(path, false);
    // The items are rebuilt from the nodes in memory. A call of InitRoot would reload the
    // catalogue, which keeps folders only through the files in them, and the new empty folder
    // would be lost. The icon list is not touched, so its indexes stay valid.
    TreeView->clear();
    FItems.clear();
    buildItems(nullptr, FTree->Root());
    TreeView->sortItems(FSortColumn, FSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (node)
        SelectName(focused);
}

void TzvDBFilesInterfaceDialogForm::ActionAddFilesExecute()
{
    const QStringList files = ChooseFiles();
    if (files.isEmpty())
        return;
    const QString target = TDBFilesTree::TargetFolder(FirstSelectedNode());
    FTree->AddFiles(target, files);
    // Focus goes to the last chosen file under its catalogue name: for target "docs" and the disk
    // file "/tmp/b.txt" the name is joined from "docs" and "b.txt".
    InitRoot(TDBFilesTree::JoinName(target, QFileInfo(files.last()).fileName()));
}

void TzvDBFilesInterfaceDialogForm::ActionAddDirExecute()
{
    const QString folder = ChooseFolder(QStringLiteral("Укажите каталог с файлами"));
    if (folder.isEmpty())
        return;
    // The initial value matches the first choice of the import question. A false result from
    // AskImport means the user cancelled, and nothing is added.
    bool createFolder = true;
    if (!AskImport(createFolder))
        return;
    const QString target = TDBFilesTree::TargetFolder(FirstSelectedNode());
    // A negative result skips the rebuild, while zero still refreshes the view.
    if (FTree->AddFolder(target, folder, createFolder) >= 0)
        InitRoot(target);
}

// Checks in turn for a selection, a node and a file, and shows a hint for the first test that
// fails. The callers can simply return on nullptr, since the user has been told already.
TDBFileNode *TzvDBFilesInterfaceDialogForm::selectedFile(const QString &NoSelection, const QString &FolderText)
{
    QTreeWidgetItem *item = nullptr;
    for (QTreeWidgetItemIterator it(TreeView, QTreeWidgetItemIterator::Selected); *it; ++it) {
        item = *it;
        break;
    }
    if (!item) {
        CreateHintW(NoSelection);
        return nullptr;
    }
    TDBFileNode *n = NodeOf(item);
    if (!n) {
        CreateHintW(QStringLiteral("Не найдены данные для файла"));
        return nullptr;
    }
    if (!n->IsFile) {
        CreateHintW(FolderText);
        return nullptr;
    }
    return n;
}

void TzvDBFilesInterfaceDialogForm::ActionCopyExecute()
{
    TDBFileNode *n = selectedFile(QStringLiteral("Необходимо выделить копируемый файл"),
                                  QStringLiteral("Выделяемый объект должен быть файлом."));
    if (!n)
        return;
    // Kept apart from the edited name: old identifies the source file, while name starts out as
    // the same full name and is changed in the question.
    const QString old = n->FullName;
    QString name = old;
    if (!QueryString(name, QStringLiteral("Укажите имя нового файла:")))
        return;
    name = FTree->Files()->DBFileCheckName(name);
    if (FTree->CopyFile(old, name))
        InitRoot(name);
}

void TzvDBFilesInterfaceDialogForm::ActionRenameExecute()
{
    TDBFileNode *n = selectedFile(
        QStringLiteral("Необходимо выделить переименовываемый файл"),
        QStringLiteral("Выделяемый объект должен быть файлом. Каталоги являются виртуальными. Перенести файл в другой "
                       "каталог можно, если сменить каталог в полном имени файла"));
    if (!n)
        return;
    // The question is filled with the full name, so changing its folder part moves the file to
    // another virtual folder.
    const QString old = n->FullName;
    QString name = old;
    if (!QueryString(name, QStringLiteral("Укажите новое имя файла")) || name.trimmed().isEmpty())
        return;
    name = FTree->Files()->DBFileCheckName(name);
    if (FTree->RenameFile(old, name))
        InitRoot(name);
}

void TzvDBFilesInterfaceDialogForm::ActionDeleteExecute()
{
    if (GetConfirm(QStringLiteral("Удалить выделенные файлы?")) != 1)
        return;
    // The names are gathered as strings first, so the walk over the items is finished before the
    // catalogue changes and the view is rebuilt.
    QStringList names;
    for (QTreeWidgetItemIterator it(TreeView, QTreeWidgetItemIterator::Selected); *it; ++it)
        TDBFilesTree::CollectFiles(NodeOf(*it), names);
    if (FTree->DeleteFiles(names) >= 0)
        InitRoot();
}

void TzvDBFilesInterfaceDialogForm::ActionExportExecute()
{
    QStringList names;
    for (QTreeWidgetItemIterator it(TreeView, QTreeWidgetItemIterator::Selected); *it; ++it)
        TDBFilesTree::CollectFiles(NodeOf(*it), names);
    if (TreeView->selectedItems().isEmpty()) {
        CreateHintW(QStringLiteral("Необходимо выбрать файлы или каталоги"));
        return;
    }
    const QString folder = ChooseFolder(QStringLiteral("Укажите каталог для экспорта:"));
    if (folder.isEmpty())
        return;
    // An export leaves the catalogue as it is, so no rebuild follows.
    FTree->ExportFiles(names, folder);
}

void TzvDBFilesInterfaceDialogForm::BtnSelectClick()
{
    if (TreeView->selectedItems().isEmpty()) {
        CreateHintW(QStringLiteral("Необходимо выделить выбираемый файл"));
        return;
    }
    TDBFileNode *n = FirstSelectedNode();
    if (!n) {
        CreateHintW(QStringLiteral("Не найдены данные по выделенному файлу"));
        return;
    }
    // Set before accept(), because SelectDBFile reads it as soon as exec() returns.
    SelectedName = n->FullName;
    accept();
}

// CreateFolder is written only when the dialog is accepted; after a cancel the caller's value is
// unchanged.
bool AskImportParams(bool &CreateFolder)
{
    QDialog d;
    d.setObjectName(QStringLiteral("AskImportParams"));
    d.setWindowTitle(QStringLiteral("Укажите параметры копирования:"));
    auto *layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(QStringLiteral("Укажите параметры копирования:"), &d));
    // Both radio buttons have the dialog as parent, so Qt treats them as one exclusive group and
    // the state of the first is enough for the answer.
    auto *first = new QRadioButton(QStringLiteral("Создать каталог с именем выбранного"), &d);
    first->setObjectName(QStringLiteral("RadioCreateFolder"));
    auto *second = new QRadioButton(QStringLiteral("Все файлы поместить в корень выбранного каталога"), &d);
    second->setObjectName(QStringLiteral("RadioRoot"));
    first->setChecked(true);
    layout->addWidget(first);
    layout->addWidget(second);
    auto *box = new QDialogButtonBox(&d);
    box->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(box);
    if (d.exec() != QDialog::Accepted)
        return false;
    CreateFolder = first->isChecked();
    return true;
}

QString SelectDBFile(const QString &InitialFolder)
{
    TzvDBFilesInterfaceDialogForm form(QApplication::activeWindow(), true);
    // Only preselects a node of the given folder; when none is found the picker opens as usual.
    if (!InitialFolder.isEmpty())
        if (TDBFileNode *n = form.Tree().FindNodeInFolder(InitialFolder))
            form.SelectName(n->FullName);
    if (form.exec() != QDialog::Accepted)
        return QString();
    return form.SelectedName;
}

void ShowDBFilesInterfaceDialog()
{
    // Tested here so that the user sees a hint, where the form's constructor would throw.
    if (!GetDBFilesInterface()) {
        CreateHintW(QStringLiteral("В приложении не найден интерфейс для работы с базой!"));
        return;
    }
    QWidget *w = CreateFormWithWaitCursor(
        [](QWidget *owner) { return new TzvDBFilesInterfaceDialogForm(owner, false); }, nullptr, false);
    if (w) {
        AdjustFormStyleToInterface(w);
        w->show();
    }
}
