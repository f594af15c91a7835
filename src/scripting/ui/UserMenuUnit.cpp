/*
 * Builds the user's own entries into a menu bar and provides a window to edit them. LoadUserMenu
 * turns the stored entries into actions that carry their command in the status tip, and
 * UserMenuItemClick runs that command on a click. The editor holds the variant being edited in its
 * tree: LoadVariant fills the tree from the source, the toolbar's methods change it, and
 * SaveVariant turns it back into entries, writes them and rebuilds the live menu. The changed flag
 * is set by the edits and cleared by a load or a save; it decides whether switching variants or
 * closing the window asks first.
 */
#include "UserMenuUnit.h"

#include "DataModule.h"
#include "Exceptions.h"
#include "ExecuteCommand.h"
#include "InterfaceUserProgram.h"
#include "zvConfirmUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// LoadUserMenu recognises its own actions in the menu bar by this prefix alone, so an action of
// the program itself must not have a name that begins with it.
const QString UsrMnuPrefix = QStringLiteral("__usr_mnu_");
// Item data roles of the tree's column 0, for the two values that the visible columns can't give
// back: the stored name and the free flag.
constexpr int UsrMenuNameRole = Qt::UserRole + 1;
constexpr int UsrMenuFreeRole = Qt::UserRole + 2;

// Draws ten random digits, and draws again while the window has a descendant with that name.
// findChild searches recursively, so entries built earlier count once they are parented below the
// window. With a null window the first draw is taken unchecked.
QString newUsrMenuName(QWidget *window)
{
    for (;;) {
        QString digits;
        for (int i = 0; i < 10; ++i)
            digits += QChar(u'0' + QRandomGenerator::global()->bounded(10));
        const QString name = UsrMnuPrefix + digits;
        if (!window || !window->findChild<QObject *>(name))
            return name;
    }
}

// Builds one entry and, by recursion, its whole submenu. The result belongs to parentWidget,
// directly or through its QMenu, so deleting the top object of a branch frees all that is below
// it.
QAction *buildUsrMenuAction(const TUserMenuEntry &e, QWidget *window, QWidget *parentWidget)
{
    // A separator gets a generated name, so that the next LoadUserMenu can find and remove it, but
    // no command, data or click handler.
    if (e.IsSeparator()) {
        auto *sep = new QAction(parentWidget);
        sep->setSeparator(true);
        sep->setObjectName(newUsrMenuName(window));
        return sep;
    }
    QAction *a = nullptr;
    if (!e.Items.empty()) {
        auto *menu = new QMenu(e.Name, parentWidget);
        menu->setObjectName(newUsrMenuName(window));
        // The children are parented to this submenu and not to the bar, which is why LoadUserMenu
        // has to delete just the top level.
        for (const TUserMenuEntry &c : e.Items)
            menu->addAction(buildUsrMenuAction(c, window, menu));
        // The menu's own action stands for the submenu in the parent. It belongs to the QMenu and
        // goes away with it.
        a = menu->menuAction();
    } else {
        a = new QAction(e.Name, parentWidget);
    }
    // For a submenu this names the action, while the QMenu got its own name above. LoadUserMenu
    // tests the action's name, so without this line an old submenu would stay in the bar and
    // appear twice after a rebuild.
    a->setObjectName(newUsrMenuName(window));
    // The status tip is where UserMenuItemClick reads the command from; putting a friendlier text
    // here would change what is run.
    a->setStatusTip(e.Command());
    a->setToolTip(e.Command());
    a->setData(e.FreeScript ? 1 : 0);
    // Just an entry without children runs a command on a click. The action is also the
    // connection's context object, so the handler ends with it.
    if (e.Items.empty())
        QObject::connect(a, &QAction::triggered, a, [a] { UserMenuItemClick(a); });
    return a;
}
} // namespace

// Runs the command stored on the action, with its data (1 or 0) as the free flag. A null sender or
// an empty command does nothing, and an empty result means there is nothing to show.
void UserMenuItemClick(QAction *Sender)
{
    if (!Sender || Sender->statusTip().isEmpty())
        return;
    QString result;
    ExecuteCommand(Sender->statusTip(), 0, Sender->data().toInt() != 0, result);
    if (!result.isEmpty())
        CreateHint(result, QStringLiteral("Проблема при исполнении команды"), 0, mtWarning);
}

// Works in two passes, first removing what an earlier call added and then inserting the entries as
// they are stored now, so it can be called repeatedly without doubling them.
void LoadUserMenu(QMenuBar *Menu, QAction *Anchor, bool InsertBefore)
{
    if (!Menu)
        return;
    // A copy of the list, so taking actions out of the bar does not disturb the loop.
    const QList<QAction *> actions = Menu->actions();
    for (int i = int(actions.size()) - 1; i >= 0; --i) {
        QAction *a = actions[i];
        if (!a->objectName().startsWith(UsrMnuPrefix))
            continue;
        Menu->removeAction(a);
        // Deleting a QMenu deletes its menuAction too, so the two branches must stay exclusive:
        // after the first one the action no longer exists. The parent tests limit deletion to
        // objects that the bar owns.
        if (QMenu *m = a->menu(); m && m->parent() == Menu)
            delete m;
        else if (a->parent() == Menu)
            delete a;
    }
    QWidget *window = Menu->window();
    // Both shared pointers are kept in locals because the loop's source call gets raw pointers,
    // which have to stay valid while it reads.
    std::shared_ptr<IDBFilesInterface> store = GetDBFilesInterface();
    std::shared_ptr<IInterfaceUserProgram> user = GetUserProgramInterface();
    // Without an anchor at the end; before it, or right after it; each further item right after
    // the one inserted before it.
    QAction *before = nullptr;
    if (Anchor) {
        if (InsertBefore) {
            before = Anchor;
        } else {
            // The list is read again after the removal; in the earlier copy the action after the
            // anchor could be one that has just been deleted.
            const QList<QAction *> now = Menu->actions();
            const int at = int(now.indexOf(Anchor));
            // With the bar [File, Help] and the anchor File this gives Help. An anchor that is
            // last, or not in the bar, gives null, and the entries are appended.
            before = at >= 0 && at + 1 < now.size() ? now[at + 1] : nullptr;
        }
    }
    for (const TUserMenuSourceEntries &s : LoadUserMenuEntries(store.get(), user.get()))
        for (const TUserMenuEntry &e : s.Entries) {
            QAction *a = buildUsrMenuAction(e, window, Menu);
            // The insertion point stays fixed, which keeps the order of the entries: e1 and then
            // e2 inserted before Help give e1, e2, Help.
            if (before)
                Menu->insertAction(before, a);
            else
                Menu->addAction(a);
        }
}

// ---------------------------------------------------------------------------------------------
// The entry dialog.

TEditUSRMenuItemForm::TEditUSRMenuItemForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditUSRMenuItemForm"));
    setWindowTitle(QStringLiteral("Пользовательское меню"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    auto line = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    EditName = line("EditName");
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(EditName, 1);
    nameRow->addWidget(new QLabel(QStringLiteral("'-' - разделитель"), this));
    form->addRow(QStringLiteral("Название"), nameRow);

    EditScriptName = line("EditScriptName");
    EditScriptName->setToolTip(QStringList{QStringLiteral("Указать либо файл скрипта (*.pas;*.cpp;*.jv;*.vb),"),
                                           QStringLiteral("либо внешнюю программу (*.exe;*.com;*.bat;*.js;*.vbs),"),
                                           QStringLiteral("либо файл отчета печатных форм без пути,"),
                                           QStringLiteral("и можно указать имя варианта печати в квадратных скобках,"),
                                           QStringLiteral("либо открыть любой другой файл")}
                                   .join(QLatin1Char('\n')));
    auto *scriptRow = new QHBoxLayout;
    scriptRow->addWidget(EditScriptName, 1);
    auto *browse = new QToolButton(this);
    browse->setObjectName(QStringLiteral("BtnScriptName"));
    browse->setText(QStringLiteral("..."));
    scriptRow->addWidget(browse);
    connect(browse, &QToolButton::clicked, this, [this] {
        // The file dialog starts from the path already typed. It returns an empty string when
        // cancelled, and then the field keeps its text.
        const QString f = QFileDialog::getOpenFileName(
            this, QString(), EditScriptName->text(),
            QStringLiteral("Скрипты FastScript(pas,cpp,vb,jv) (*.pas *.cpp *.vb *.jv);;Исполняемые файлы (com,exe,bat,js,vbs) "
                           "(*.com *.exe *.bat *.js *.vbs);;Отчеты (fr3,frf,qrsa,xls) (*.fr3 *.frf *.qrsa *.xls);;Все файлы (*.*) (*)"));
        if (!f.isEmpty())
            EditScriptName->setText(f);
    });
    form->addRow(QStringLiteral("Файл скрипта, \nотчета \nили программа:"), scriptRow);

    EditProcName = line("EditProcName");
    EditProcName->setToolTip(QStringList{QStringLiteral("Если процедура в скрипте, то указать имя процедуры."),
                                         QStringLiteral("Если исполняемый файл, то указать параметры вызова"),
                                         QStringLiteral("Если опция редактора отчетов, то указать:"),
                                         QStringLiteral("1 либо print - печать"),
                                         QStringLiteral("2, preview - предварительный просмотр"),
                                         QStringLiteral("3, design,edit - режим редактирования"),
                                         QStringLiteral("0 либо ничего не указывать - вывод стандартного диалога редактора отчетов"),
                                         QStringLiteral("5,export - экспорт отчета"), QString(), QString()}
                                 .join(QLatin1Char('\n')));
    form->addRow(QStringLiteral("Процедура\nили кнопка:"), EditProcName);
    EditFreeScript = new QCheckBox(QStringLiteral("Освобождать объекты после отработки скрипта"), this);
    EditFreeScript->setObjectName(QStringLiteral("EditFreeScript"));
    // This default lasts until SetEntry overwrites it with the flag of the entry being edited.
    EditFreeScript->setChecked(true);
    form->addRow(EditFreeScript);
    EditAccessGroups = line("EditAccessGroups");
    EditAccessGroups->setToolTip(
        QStringLiteral("Указываются группы пользователей через запятую или точку с запятой, для которых доступно это меню.\n"
                       "Если пусто, то доступно всем."));
    form->addRow(QStringLiteral("Доступ для групп \nпользователей:"), EditAccessGroups);
    auto *box = new QDialogButtonBox(this);
    // The buttons have custom captions, so it is their roles that make the box emit accepted or
    // rejected.
    box->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("BtnOk"));
    box->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

void TEditUSRMenuItemForm::SetEntry(const TUserMenuEntry &E)
{
    EditName->setText(E.Name);
    EditScriptName->setText(E.Script);
    EditProcName->setText(E.Proc);
    EditFreeScript->setChecked(E.FreeScript);
    EditAccessGroups->setText(E.AccessGroups);
}

void TEditUSRMenuItemForm::ApplyTo(TUserMenuEntry &E) const
{
    E.Name = EditName->text().isEmpty() ? QStringLiteral("-") : EditName->text();
    E.Script = EditScriptName->text();
    E.Proc = EditProcName->text();
    E.FreeScript = EditFreeScript->isChecked();
    E.AccessGroups = EditAccessGroups->text();
}

// ---------------------------------------------------------------------------------------------
// The editor.

TEditUsrMenuForm::TEditUsrMenuForm(QWidget *parent, IDBFilesInterface *Store) : QWidget(parent)
{
    setObjectName(QStringLiteral("EditUsrMenuForm"));
    // Closing frees the window, so a pointer to it must not be used after an accepted close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Пользовательское меню"));
    resize(800, 500);
    // A store passed in is not owned and has to outlive the window. Otherwise FStoreHold keeps the
    // shared one alive for as long as FStore points to it.
    if (Store) {
        FStore = Store;
    } else {
        FStoreHold = GetDBFilesInterface();
        FStore = FStoreHold.get();
    }
    FSources = UserMenuSources();
    // Without a store just the first two sources are kept, matching the two captions added to the
    // box below. The box index is used directly as an index into FSources, so both lists need the
    // same length and order.
    if (!FStore)
        FSources.resize(2);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("вариант меню"), this));
    EditVarMenu = new QComboBox(this);
    EditVarMenu->setObjectName(QStringLiteral("EditVarMenu"));
    if (FStore)
        for (const TUserMenuSource &s : FSources)
            EditVarMenu->addItem(s.Caption);
    else
        EditVarMenu->addItems({QStringLiteral("Основное"), QStringLiteral("Дополнительное")});
    top->addWidget(EditVarMenu, 1);
    layout->addLayout(top);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    layout->addWidget(ToolBar);
    auto action = [this](QAction *&a, const char *name, const QString &caption, const QString &hint, void (TEditUsrMenuForm::*slot)()) {
        a = ToolBar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        connect(a, &QAction::triggered, this, slot);
    };
    action(ActionPlus, "ActionPlus", QStringLiteral("Добавить"), QString(), &TEditUsrMenuForm::ActionPlusExecute);
    action(ActionEdit, "ActionEdit", QStringLiteral("Изменить"), QString(), &TEditUsrMenuForm::ActionEditExecute);
    action(ActionMinus, "ActionMinus", QStringLiteral("Удалить"), QString(), &TEditUsrMenuForm::ActionMinusExecute);
    action(ActionUp, "ActionUp", QStringLiteral("Выше"), QStringLiteral("Поднять выше"), &TEditUsrMenuForm::ActionUpExecute);
    action(ActionDown, "ActionDown", QStringLiteral("Ниже"), QStringLiteral("Опустить ниже"), &TEditUsrMenuForm::ActionDownExecute);
    action(ActionRight, "ActionRight", QStringLiteral("Вложить"), QStringLiteral("Вложить в подменю"),
           &TEditUsrMenuForm::ActionRightExecute);
    action(ActionLeft, "ActionLeft", QStringLiteral("Выложить"), QStringLiteral("Выложить из подменю"),
           &TEditUsrMenuForm::ActionLeftExecute);
    ActionSave = ToolBar->addAction(QStringLiteral("Сохранить"));
    ActionSave->setObjectName(QStringLiteral("ActionSave"));
    ActionSave->setToolTip(QStringLiteral("Сохранить все изменения"));
    // Wired apart from the other actions because SaveVariant takes the source as a parameter and
    // does not fit the helper's slot type.
    connect(ActionSave, &QAction::triggered, this, [this] { SaveVariant(CurrentSource()); });

    vstUserMenu = new QTreeWidget(this);
    vstUserMenu->setObjectName(QStringLiteral("vstUserMenu"));
    vstUserMenu->setHeaderLabels({QStringLiteral("Название"), QStringLiteral("Скрипт"), QStringLiteral("Процедура"),
                                  QStringLiteral("Доступ (группы)")});
    vstUserMenu->setColumnWidth(0, 250);
    vstUserMenu->setColumnWidth(1, 250);
    // The right-click menu is made of the actions added to the tree below, so it shares them with
    // the toolbar.
    vstUserMenu->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction *a : {ActionPlus, ActionEdit, ActionMinus, ActionUp, ActionDown, ActionRight, ActionLeft, ActionSave})
        vstUserMenu->addAction(a);
    connect(vstUserMenu, &QTreeWidget::itemDoubleClicked, this, [this] { ActionEditExecute(); });
    layout->addWidget(vstUserMenu, 1);
    FChangedLabel = new QLabel(this);
    layout->addWidget(FChangedLabel);

    // The default entry dialog. The entry is written to only after the user accepts, so a
    // cancelled dialog leaves it as it was.
    EditEntry = [this](TUserMenuEntry &e) {
        TEditUSRMenuItemForm dlg(this);
        dlg.SetEntry(e);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        dlg.ApplyTo(e);
        return true;
    };
    // The start index is set before the signal is connected, so variantChanged does not run during
    // construction; FShownVariant and the first load are therefore done by hand. LoadVariant needs
    // the tree and the label, which exist by now.
    EditVarMenu->setCurrentIndex(FStore ? 2 : 0);
    FShownVariant = EditVarMenu->currentIndex();
    LoadVariant();
    connect(EditVarMenu, &QComboBox::currentIndexChanged, this, &TEditUsrMenuForm::variantChanged);
}

TUserMenuSource TEditUsrMenuForm::CurrentSource() const
{
    // The box reports -1 when nothing is selected, which is taken as the first source. On an empty
    // source list at() throws.
    return FSources.at(std::max(0, EditVarMenu->currentIndex()));
}

// Changes the flag and the label together; setting FChanged directly would leave the label showing
// the old state.
void TEditUsrMenuForm::setChanged(bool v)
{
    FChanged = v;
    FChangedLabel->setText(v ? QStringLiteral(" Изменен") : QString());
}

void TEditUsrMenuForm::showEntry(QTreeWidgetItem *item, const TUserMenuEntry &E)
{
    // A separator shows a label instead of its name, so this text must not be read back as the
    // name. The real one goes into the data role below, which usrMenuEntryOf reads.
    item->setText(0, E.IsSeparator() ? QStringLiteral("[Разделитель]") : E.Name);
    item->setData(0, UsrMenuNameRole, E.Name);
    item->setData(0, UsrMenuFreeRole, E.FreeScript);
    item->setText(1, E.Script);
    item->setText(2, E.Proc);
    item->setText(3, E.AccessGroups);
}

// Builds the item with all its descendants, in the order of the entries. It belongs to no tree
// yet; the caller has to insert it.
QTreeWidgetItem *TEditUsrMenuForm::newItem(const TUserMenuEntry &E)
{
    auto *item = new QTreeWidgetItem;
    showEntry(item, E);
    for (const TUserMenuEntry &c : E.Items)
        item->addChild(newItem(c));
    return item;
}

void TEditUsrMenuForm::SetEntries(const std::vector<TUserMenuEntry> &Items)
{
    vstUserMenu->clear();
    for (const TUserMenuEntry &e : Items)
        vstUserMenu->addTopLevelItem(newItem(e));
    vstUserMenu->expandAll();
}

namespace {
// The reverse of showEntry and newItem: reads an item with its children, depth first, so their
// order in the tree becomes the order in the menu. A field added to the entry has to be handled
// here and in showEntry, or it is lost on saving.
TUserMenuEntry usrMenuEntryOf(QTreeWidgetItem *item)
{
    TUserMenuEntry e;
    e.Name = item->data(0, UsrMenuNameRole).toString();
    e.FreeScript = item->data(0, UsrMenuFreeRole).toBool();
    e.Script = item->text(1);
    e.Proc = item->text(2);
    e.AccessGroups = item->text(3);
    for (int i = 0; i < item->childCount(); ++i)
        e.Items.push_back(usrMenuEntryOf(item->child(i)));
    return e;
}
} // namespace

std::vector<TUserMenuEntry> TEditUsrMenuForm::Entries() const
{
    std::vector<TUserMenuEntry> out;
    for (int i = 0; i < vstUserMenu->topLevelItemCount(); ++i)
        out.push_back(usrMenuEntryOf(vstUserMenu->topLevelItem(i)));
    return out;
}

// Replaces the tree with the stored variant and drops any edits without asking; callers ask
// beforehand. A source that is not found gives an empty tree, a failed read gives an empty tree
// and a message.
void TEditUsrMenuForm::LoadVariant()
{
    vstUserMenu->clear();
    try {
        bool found = false;
        const QByteArray data = ReadUserMenuSource(CurrentSource(), FStore, found);
        if (found)
            SetEntries(ReadUserMenu(data));
    } catch (const Exception &e) {
        vstUserMenu->clear();
        CreateHintE(QStringLiteral("Ошибка: ") + e.message());
    }
    setChanged(false);
}

// Writes the tree to the given source, which need not be the one selected in the box:
// variantChanged passes the previous one. On failure the changed flag stays set, so the edits
// still count as unsaved.
bool TEditUsrMenuForm::SaveVariant(const TUserMenuSource &Source)
{
    try {
        WriteUserMenuSource(Source, FStore, WriteUserMenu(Entries()));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка"));
        return false;
    }
    setChanged(false);
    // FMenu is a QPointer and becomes null when the menu bar is destroyed, so the window may
    // outlive the bar. The rebuild reads the entries from the sources again, so it has to follow
    // the write.
    if (FMenu)
        LoadUserMenu(FMenu, FAnchor, FInsertBefore);
    CreateHint(QStringLiteral("Сохранено"));
    return true;
}

void TEditUsrMenuForm::variantChanged(int index)
{
    // The box has already moved to the new index, while the tree still holds the old variant. The
    // target therefore comes from FShownVariant, since CurrentSource would name the new source.
    if (FChanged && FShownVariant >= 0 && GetConfirm(QStringLiteral("Меню изменено. Сохранить?")) == 1)
        SaveVariant(FSources.at(FShownVariant));
    // Set after the question above, which needs the old index, and before LoadVariant replaces the
    // tree.
    FShownVariant = index;
    LoadVariant();
}

void TEditUsrMenuForm::ActionPlusExecute()
{
    TUserMenuEntry e;
    if (!EditEntry(e))
        return;
    // EditEntry can be replaced, so the empty name is handled here as well as in ApplyTo.
    if (e.Name.isEmpty())
        e.Name = QStringLiteral("-");
    QTreeWidgetItem *item = newItem(e);
    // The new entry goes inside the current item, not beside it, and then becomes current itself.
    // Adding A with nothing selected and then B gives A with B inside it.
    if (QTreeWidgetItem *parent = vstUserMenu->currentItem()) {
        parent->addChild(item);
        parent->setExpanded(true);
    } else {
        vstUserMenu->addTopLevelItem(item);
    }
    vstUserMenu->setCurrentItem(item);
    setChanged(true);
}

void TEditUsrMenuForm::ActionEditExecute()
{
    QTreeWidgetItem *item = vstUserMenu->currentItem();
    if (!item) {
        ActionPlusExecute();
        return;
    }
    // The entry is read with its children, but showEntry writes back just the item's own columns
    // and roles, so the child items stay in place untouched.
    TUserMenuEntry e = usrMenuEntryOf(item);
    if (!EditEntry(e))
        return;
    if (e.Name.isEmpty())
        e.Name = QStringLiteral("-");
    showEntry(item, e);
    setChanged(true);
}

void TEditUsrMenuForm::ActionMinusExecute()
{
    QTreeWidgetItem *item = vstUserMenu->currentItem();
    if (!item || GetConfirm(QStringLiteral("Вы хотите удалить выделенный пункт меню?")) != 1)
        return;
    // Deleting a QTreeWidgetItem takes it out of the tree and deletes its children, so a whole
    // submenu goes with it.
    delete item;
    setChanged(true);
}

namespace {
// The item's parent list: its parent item, or the tree's top.
int usrMenuIndexOf(QTreeWidget *tree, QTreeWidgetItem *item)
{
    return item->parent() ? item->parent()->indexOfChild(item) : tree->indexOfTopLevelItem(item);
}
// Detaches the item without deleting it. It has no owner until usrMenuInsert puts it back, and its
// parent() is null meanwhile, so callers read the parent and the index first.
QTreeWidgetItem *usrMenuTake(QTreeWidget *tree, QTreeWidgetItem *item)
{
    return item->parent() ? item->parent()->takeChild(item->parent()->indexOfChild(item))
                          : tree->takeTopLevelItem(tree->indexOfTopLevelItem(item));
}
void usrMenuInsert(QTreeWidget *tree, QTreeWidgetItem *parent, int index, QTreeWidgetItem *item)
{
    if (parent)
        parent->insertChild(index, item);
    else
        tree->insertTopLevelItem(index, item);
}
} // namespace

// Moves the item one place up within its own list; it does not leave its submenu.
void TEditUsrMenuForm::ActionUpExecute()
{
    QTreeWidgetItem *item = vstUserMenu->currentItem();
    if (!item)
        return;
    const int i = usrMenuIndexOf(vstUserMenu, item);
    if (i <= 0)
        return;
    QTreeWidgetItem *parent = item->parent();
    // Moving C in [A, B, C]: i is 2, taking it leaves [A, B], and inserting at 1 gives [A, C, B].
    usrMenuInsert(vstUserMenu, parent, i - 1, usrMenuTake(vstUserMenu, item));
    // Taking the item out moved the current position elsewhere; restoring it lets the user press
    // the button again for the same item.
    vstUserMenu->setCurrentItem(item);
    setChanged(true);
}

void TEditUsrMenuForm::ActionDownExecute()
{
    QTreeWidgetItem *item = vstUserMenu->currentItem();
    if (!item)
        return;
    QTreeWidgetItem *parent = item->parent();
    const int i = usrMenuIndexOf(vstUserMenu, item);
    const int count = parent ? parent->childCount() : vstUserMenu->topLevelItemCount();
    if (i + 1 >= count)
        return;
    // The index counts in the list without the item. Moving A in [A, B, C]: taking it leaves [B,
    // C], and inserting at 1 gives [B, A, C].
    usrMenuInsert(vstUserMenu, parent, i + 1, usrMenuTake(vstUserMenu, item));
    vstUserMenu->setCurrentItem(item);
    setChanged(true);
}

// Makes the item the last child of the sibling above it. The first item of a list has no such
// sibling and stays where it is.
void TEditUsrMenuForm::ActionRightExecute()
{
    QTreeWidgetItem *item = vstUserMenu->currentItem();
    if (!item)
        return;
    QTreeWidgetItem *parent = item->parent();
    const int i = usrMenuIndexOf(vstUserMenu, item);
    if (i <= 0)
        return;
    // Looked up before the item is taken out, while the item still has its parent and index.
    QTreeWidgetItem *previous = parent ? parent->child(i - 1) : vstUserMenu->topLevelItem(i - 1);
    previous->addChild(usrMenuTake(vstUserMenu, item));
    previous->setExpanded(true);
    vstUserMenu->setCurrentItem(item);
    setChanged(true);
}

// Moves the item out of its submenu to the place right after its former parent. An item at the top
// level stays put.
void TEditUsrMenuForm::ActionLeftExecute()
{
    QTreeWidgetItem *item = vstUserMenu->currentItem();
    if (!item || !item->parent())
        return;
    QTreeWidgetItem *parent = item->parent();
    QTreeWidgetItem *grand = parent->parent();
    // The parent does not move when its child is taken, so its index stays valid. With A at 0
    // holding B and C, moving B out gives A with C, then B at 1. A null grand means the tree's
    // top.
    const int at = usrMenuIndexOf(vstUserMenu, parent);
    usrMenuInsert(vstUserMenu, grand, at + 1, usrMenuTake(vstUserMenu, item));
    vstUserMenu->setCurrentItem(item);
    setChanged(true);
}

// Returns whether the window may close. Answer 1 saves, and a failed save keeps the window open
// with its edits; answer 5 keeps it open too; the remaining answers close it and drop the edits.
bool TEditUsrMenuForm::FormCloseQuery()
{
    if (!FChanged)
        return true;
    switch (GetConfirm(QStringLiteral("Сохранить изменения?"), QStringLiteral("СТОП"), QStringLiteral("Принять"),
                       QStringLiteral("Нет"))) {
    case 1:
        return SaveVariant(CurrentSource());
    case 5:
        return false;
    default:
        return true;
    }
}

void TEditUsrMenuForm::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

// The window has no parent and frees itself on closing. The three fields are set after
// construction, which is early enough because they are first read by SaveVariant.
void ShowUserMenuEditor(QMenuBar *Menu, QAction *Anchor, bool InsertBefore)
{
    auto *form = new TEditUsrMenuForm(nullptr);
    form->FMenu = Menu;
    form->FAnchor = Anchor;
    form->FInsertBefore = InsertBefore;
    form->show();
}
