/*
 * Builds the reference lists and edit cards of the ledger: accounts, typical operations, account
 * sets and opening balances. A list form lays out its grid and filter controls in the constructor,
 * and hooks run after the table opens set field display, user rights and totals. Choices in the
 * group trees and pickers end up as a macro of the list query, followed by a refresh. The two
 * books with rows share a base form that sends add, update and delete to the header or to a row,
 * depending on keyboard focus. RegisterLedgerBooks hands the forms to the registries.
 */
#include "LedgerBooksUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "CustomIniFile.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "LedgerAccounts.h"
#include "RefFormRegistry.h"
#include "RefListColumns.h"
#include "Variant.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"
#include "zvShowHintUnit.h"
#include "DMQueries.h"
#include "Formatting.h"
#include "p2RefOrgsUnit.h"

#include <QAction>
#include <QButtonGroup>
#include <QMenu>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QScopedValueRollback>
#include <QValidator>

namespace {

// Shared by the synthetic and the analytic account cards, so a changed entry or order shows up in
// both.
const QStringList kAccountTypes{QStringLiteral("Активно-пассивный"), QStringLiteral("Активный"), QStringLiteral("Пассивный")};
// The splitter names serve twice: as the object name of the splitter and as the key its size is
// stored under in the ini file. Renaming one loses the sizes users have saved.
const QString kSplitterLeft = QStringLiteral("splitterleft");
const QString kSplitter = QStringLiteral("splitter");
// Data roles on column 0 of the group trees. kNodeID holds the group's ID, with 0 for the root of
// the operation groups tree; kNodeCode is filled in the accounts tree alone, where the delegate
// and the code filter read it.
constexpr int kNodeID = Qt::UserRole;
constexpr int kNodeCode = Qt::UserRole + 1;

// Registers a factory under the class name of TForm, which is built anew for each call with the
// parent given. TForm needs its own Q_OBJECT: without it staticMetaObject is the one inherited
// from the base, and the form would be registered under the base's name.
template <class TForm>
void editForm()
{
    RegisterRefEditForm(QString::fromLatin1(TForm::staticMetaObject.className()), [](QWidget *parent) -> QWidget * { return new TForm(parent); });
}

// Add and Update by the EDIT key, Delete by the DELETE key.
void rightsOfList(Tp2RefForm *f, const char *editKey, const char *deleteKey)
{
    // The lists call this in the constructor and again after each open, there after the base
    // handler, so the policy has the last word on the three actions.
    const bool edit = UserProgram()->CheckPolicy(QString::fromLatin1(editKey));
    const bool del = UserProgram()->CheckPolicy(QString::fromLatin1(deleteKey));
    f->ActionAdd->setEnabled(edit);
    f->ActionUpdate->setEnabled(edit);
    f->ActionDelete->setEnabled(del);
}

// "Откл." for a switched-off record, blank otherwise.
void showDisabledAsOff(DataSet *t)
{
    // The handler hangs on the field object, so it is set again after each open. A list without
    // the column is left alone. Traced: 1 gives the mark, 0 and NULL give an empty cell.
    if (Field *f = t->FindField(QStringLiteral("ISDISABLED")))
        f->OnGetText = [](const Field &v, bool) { return !v.IsNull() && v.AsInteger() != 0 ? QStringLiteral("Откл.") : QString(); };
}

// "V" for an active record (ISDISABLED 0), blank otherwise.
void showActiveAsV(DataSet *t)
{
    // The opposite reading of the same column, for lists whose heading says "active". NULL counts
    // as active here: NULL and 0 give "V", 1 gives an empty cell.
    if (Field *f = t->FindField(QStringLiteral("ISDISABLED")))
        f->OnGetText = [](const Field &v, bool) { return v.IsNull() || v.AsInteger() == 0 ? QStringLiteral("V") : QString(); };
}

// Puts the grid to the right of a tree behind a splitter, where the grid was in the form.
QSplitter *treeBesideGrid(Tp2RefForm *f, QWidget *right, QTreeWidget *&tree, const QString &emptyText)
{
    // The position is read while the grid is still in the form's own layout. Callers must
    // therefore move the grid into the right-hand widget only after this call; earlier, indexOf
    // would give -1 and the splitter would go to the end of the layout.
    auto *root = qobject_cast<QBoxLayout *>(f->layout());
    const int at = root->indexOf(f->Grid);
    auto *split = new QSplitter(Qt::Horizontal, f);
    split->setObjectName(kSplitterLeft);
    tree = new QTreeWidget(split);
    tree->setObjectName(QStringLiteral("TreeViewCodes"));
    tree->setHeaderHidden(true);
    tree->setToolTip(emptyText);
    tree->setProperty("EmptyText", emptyText);
    // The tree is added first and so has index 0, which is the index the callers pass to
    // restoreSplitter and saveSplitter for this splitter.
    split->addWidget(tree);
    split->addWidget(right);
    // Extra width goes to the right-hand side, so the tree keeps its width when the window grows.
    split->setStretchFactor(1, 1);
    root->insertWidget(at, split, 1);
    return split;
}

// Gives the pane at index its saved size in pixels and leaves the rest to the other pane. Made for
// splitters of two panes, as the new list of sizes has exactly two entries.
void restoreSplitter(QSplitter *s, const QString &section, const QString &key, int index)
{
    QList<int> sizes = s->sizes();
    // With nothing saved, the present size of the pane is the default, or 200 if it has none yet,
    // as before the first layout.
    const int def = sizes.value(index, 200) > 0 ? sizes.value(index, 200) : 200;
    const int v = GetAppIniFile()->ReadInteger(section, key, def);
    int total = 0;
    for (int x : sizes)
        total += x;
    // Before the form is laid out the sizes can add up to 0, so a nominal 800 is shared out
    // instead; QSplitter fits the numbers to the real space later. With index 0 and a saved 250
    // this gives 250 and 550.
    if (total <= 0)
        total = 800;
    // The floor of 20 keeps a pane from vanishing when the saved size exceeds the space. With a
    // total of 800 and a saved 790 at index 0, the other pane gets 20, not 10. At index 1 the
    // order is turned round: a saved 150 out of 600 gives 450 and 150.
    sizes = index == 0 ? QList<int>{v, std::max(20, total - v)} : QList<int>{std::max(20, total - v), std::max(20, v)};
    s->setSizes(sizes);
}

// Stores the size of one pane. A missing splitter, an index out of range or a pane collapsed to 0
// writes nothing, so the last visible size stays in the ini file.
void saveSplitter(QSplitter *s, const QString &section, const QString &key, int index)
{
    if (s && s->sizes().value(index) > 0)
        GetAppIniFile()->WriteInteger(section, key, s->sizes().value(index));
}

// Edits whose text is kept upper case.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Rewrites the text rather than judging it: QLineEdit takes back the changed input, and as the
    // answer is Acceptable for whatever is typed, no key is refused and returnPressed is not held
    // up.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// A node of the synthetic-accounts tree: its code in bold, then its name.
class CodeNameDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Lets the style draw the item without its text, then draws the text itself in two fonts,
    // because a plain item has one font for the whole string.
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QString code = index.data(kNodeCode).toString();
        // A node without a code has nothing to set in bold and is painted in the ordinary way.
        if (code.isEmpty())
            return QStyledItemDelegate::paint(p, option, index);
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // Relies on LoadTree putting the code at the very start of the text. For code "41" and
        // text "41 Goods" the rest is " Goods", whose leading space also serves as the gap between
        // the two parts.
        const QString name = o.text.mid(code.size());
        // Emptied before the style draws, or the text would appear twice. Background, selection
        // and focus still come from the style.
        o.text.clear();
        QStyle *style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, p, o.widget);
        QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &o, o.widget);
        // The pen and font are changed below, and the view goes on using this painter for the next
        // items, so its state is saved and put back.
        p->save();
        p->setPen(o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        QFont bold = o.font;
        bold.setBold(true);
        p->setFont(bold);
        p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, code);
        // Moves the left edge past the code by its width in the bold font; measured in the normal
        // font, the name would run into the last letters of the code.
        r.setLeft(r.left() + QFontMetrics(bold).horizontalAdvance(code));
        p->setFont(o.font);
        p->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(o.font).elidedText(name, Qt::ElideRight, r.width()));
        p->restore();
    }
};

QString sectionOf(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()); }

// The pop-up entry of the three account lists: what it would do is not defined, so it stays off.
void addSetDefaultAcc(Tp2RefForm *f)
{
    auto *a = new QAction(QStringLiteral("Сделать счет используемым по-умолчанию"), f);
    a->setObjectName(QStringLiteral("ActionSetDefaultACC"));
    a->setEnabled(false);
    // Without a main pop-up menu the action hangs on the form itself. The form is its parent in
    // both cases and deletes it.
    if (f->MainPopup)
        f->MainPopup->addAction(a);
    else
        f->addAction(a);
}

} // namespace

// ---- edit forms

TEditAccountsGroupsForm::TEditAccountsGroupsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Синтетический счет"));
    // Creating the layout with the form as parent installs it at once. The field rows go into the
    // nested form layout, while check box and buttons go straight into the outer one and so stand
    // below the fields.
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Наименование:"));
    // The code is turned to upper case while it is typed, as in the code filter of the analytic
    // accounts list.
    AddEdit(f, "EditCode", QStringLiteral("Код символьный:"))->setValidator(new UpperCaseValidator(this));
    AddList(f, "EditAccountType", QStringLiteral("Тип счета:"), kAccountTypes);
    AddEdit(f, "EditShowIndex", QStringLiteral("Порядок:"), true);
    AddEdit(f, "EditComments", QStringLiteral("Комментарий:"));
    AddEdit(f, "EditID", QStringLiteral("ID:"), true);
    AddCheck(main, "CheckIsEnabled", QStringLiteral("Счет активен"));
    AddButtons(main);
}

TEditAccountsForm::TEditAccountsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Аналитический счет"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Наименование:"));
    AddEdit(f, "EditNameAdv", QStringLiteral("Наименование (доп.):"));
    // This card has two codes, its own and the external one, and both are kept upper case. They
    // are separate edits with separate validators.
    AddEdit(f, "EditCode", QStringLiteral("Код символьный:"))->setValidator(new UpperCaseValidator(this));
    AddList(f, "EditAccountType", QStringLiteral("Тип счета:"), kAccountTypes);
    AddEdit(f, "EditCode_Extern", QStringLiteral("Код внешний:"))->setValidator(new UpperCaseValidator(this));
    AddEdit(f, "EditPrice", QStringLiteral("Цена:"))->setAlignment(Qt::AlignRight);
    AddEdit(f, "EditUnits", QStringLiteral("ед.изм.:"));
    AddEdit(f, "EditComments", QStringLiteral("Комментарий:"));
    AddEdit(f, "EditID", QStringLiteral("ID:"), true);
    AddCheck(main, "CheckIsEnabled", QStringLiteral("Счет активен"));
    AddButtons(main);
}

TEditOperTypesGroupsForm::TEditOperTypesGroupsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Группа типовых операций"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Наименование:"));
    AddEdit(f, "EditComments", QStringLiteral("Комментарий:"));
    AddEdit(f, "EditID", QStringLiteral("ID:"), true);
    // The names of these check boxes differ between cards: the account cards and this one use
    // CheckIsEnabled, the operation type and account set cards use EditEnabled. Code that looks
    // the box up by name must use the one of its card.
    AddCheck(main, "CheckIsEnabled", QStringLiteral("Активна"));
    AddButtons(main);
}

TEditOperTypesForm::TEditOperTypesForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Типовая операция"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Наименование:"));
    AddRef(f, "EditOperTypesGroups", QStringLiteral("- группа операций"), RefElementClass<tp2RefElementOperTypesGroups>());
    // The last two choices end in a colon since they are completed by the two rows that follow,
    // the account and the code template whose postings are to be summed.
    AddList(f, "EditSummaryType", QStringLiteral("Сумма операции:"),
            {QStringLiteral("Сумма первой проводки"), QStringLiteral("Сумма всех проводок"), QStringLiteral("Сумма всех проводок с дебетом:"),
             QStringLiteral("Сумма всех проводок с кредитом:")});
    AddRef(f, "EditIDSummaryAccount", QStringLiteral("- счет"), RefElementClass<tp2RefElementAccounts>());
    AddEdit(f, "EditCODESummaryAccount", QStringLiteral("- шаблон кода"));
    AddEdit(f, "EditComments", QStringLiteral("Комментарий:"));
    AddEdit(f, "EditID", QStringLiteral("ID:"), true);
    AddCheck(main, "EditEnabled", QStringLiteral("Активен"));
    AddButtons(main);
}

TEditOperTypesRowForm::TEditOperTypesRowForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Элемент типовой операции"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    // Debit and credit are described in the same way, by an account and a code template. Unlike
    // the header cards, this one shows no ID and no activity box.
    AddRef(f, "EditAccountDebet", QStringLiteral("- счет дебета"), RefElementClass<tp2RefElementAccounts>());
    AddEdit(f, "EditCODEAccountDebet", QStringLiteral("- шаблон кода дебета"));
    AddRef(f, "EditAccountKredit", QStringLiteral("- счет кредита"), RefElementClass<tp2RefElementAccounts>());
    AddEdit(f, "EditCodeAccountKredit", QStringLiteral("- шаблон кода кредита"));
    AddEdit(f, "EditSummary", QStringLiteral("- сумма"))->setAlignment(Qt::AlignRight);
    AddEdit(f, "EditPrice", QStringLiteral("- цена"))->setAlignment(Qt::AlignRight);
    AddEdit(f, "EditQuantity", QStringLiteral("- количество единиц"))->setAlignment(Qt::AlignRight);
    AddEdit(f, "EditShowIndex", QStringLiteral("- сортировка"), true);
    AddButtons(main);
}

// ---- synthetic accounts

tp2RefAccountsGroupsForm::tp2RefAccountsGroupsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Синтетические счета"));
    SearchFieldIndexed = QStringLiteral("NAME");
    SetRefListColumns(Grid, {
                                {"CODE", "Код символьный"},
                                {"NAME", "Наименование"},
                                {"ACCOUNT_TYPE_NAME", "Тип счета"},
                                {"SHOW_INDEX", "Порядок"},
                                {"ISDISABLED", "Отключен"},
                                {"COMMENTS", "Комментарий"},
                                {"ID", "Код"},
                                {"REGDT", "Дата регистрации"},
                                {"NAME_DB_USERS", "Пользователь"},
                            });
    // Rights are applied here as well, so the actions already follow the policy before the table
    // is first opened.
    rightsOfList(this, "ACCOUNTS:ACCOUNTS_GROUPS:EDIT", "ACCOUNTS:ACCOUNTS_GROUPS:DELETE");
    addSetDefaultAcc(this);
}

void tp2RefAccountsGroupsForm::TableAfterOpen()
{
    // The base handler goes first, so the display handlers and rights set below are not undone by
    // it.
    Tp2RefForm::TableAfterOpen();
    showDisabledAsOff(Table);
    ShowTrimmed(Table, {QStringLiteral("ACCOUNT_TYPE_NAME")});
    rightsOfList(this, "ACCOUNTS:ACCOUNTS_GROUPS:EDIT", "ACCOUNTS:ACCOUNTS_GROUPS:DELETE");
}

// ---- analytic accounts

tp2RefAccountsForm::tp2RefAccountsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Аналитические счета"));
    SearchFieldIndexed = QStringLiteral("NAME");
    SetRefListColumns(Grid, {
                                {"CODE", "Код символьный"},
                                {"NAME", "Наименование"},
                                {"NAME_ADV", "Наименование (доп.)"},
                                {"GROUP_LIST", "Синт. счета"},
                                {"ACCOUNT_TYPE_NAME", "Тип счета"},
                                {"PRICE", "Цена"},
                                {"ISDISABLED", "Отключен"},
                                {"COMMENTS", "Комментарий"},
                                {"ID", "Код"},
                                {"CODE_EXTERN", "Код внешний"},
                                {"UNITS", "ед.изм."},
                            });
    // The synthetic-account picker and the code filter above the grid.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelGroup"));
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    // The picker and the edit show one filter in two ways. The query itself is filtered by the
    // code; the chosen ID is kept for the picker and for the saved filter string.
    EditAccountGroup = new TzvComboEdit(panel);
    EditAccountGroup->setObjectName(QStringLiteral("EditAccountGroup"));
    EditAccountGroupCode = new QLineEdit(panel);
    EditAccountGroupCode->setObjectName(QStringLiteral("EditAccountGroupCode"));
    EditAccountGroupCode->setValidator(new UpperCaseValidator(EditAccountGroupCode));
    EditAccountGroupCode->setMaximumWidth(120);
    h->addWidget(EditAccountGroup, 1);
    h->addWidget(new QLabel(QStringLiteral("-синтетический счет"), panel));
    h->addWidget(EditAccountGroupCode);
    h->addWidget(new QLabel(QStringLiteral("-симв.код"), panel));
    // This widget takes the filter panel and the grid together, so both stand to the right of the
    // tree. The grid moves in only after treeBesideGrid has found its old place.
    auto *right = new QWidget(this);
    auto *v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    SplitterLeft = treeBesideGrid(this, right, TreeViewCodes, QStringLiteral("Список синтетических счетов пуст"));
    TreeViewCodes->setItemDelegate(new CodeNameDelegate(TreeViewCodes));
    v->addWidget(panel);
    v->addWidget(Grid, 1);

    // A failure in here, such as a database error while the tree is read, is shown as a hint and
    // the form is still created. The steps after the failed one are skipped, but the signals below
    // are connected in any case.
    try {
        BindComboEditToElement(EditAccountGroup, RefElementClass<tp2RefElementAccountsGroups>(), QString(), [this](QObject *) { groupChosen(); });
        LoadTree();
        restoreSplitter(SplitterLeft, sectionOf(this), kSplitterLeft, 0);
        rightsOfList(this, "ACCOUNTS:ACCOUNTS:EDIT", "ACCOUNTS:ACCOUNTS:DELETE");
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
    // Connected after LoadTree, so that filling the tree in the constructor cannot set off a
    // refresh.
    connect(TreeViewCodes, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { treeNodeFocused(item); });
    // textEdited is sent for typing but not for setText. The tree and the picker can therefore
    // write the code into this edit without running codeEdited.
    connect(EditAccountGroupCode, &QLineEdit::textEdited, this, [this] { codeEdited(); });
    // Enter refreshes at once, without waiting for SearchTimer.
    connect(EditAccountGroupCode, &QLineEdit::returnPressed, this, [this] { ActionRefreshExecute(); });
    addSetDefaultAcc(this);
}

// The splitter is still there at this point: child widgets are deleted by the QWidget destructor,
// which runs after this one.
tp2RefAccountsForm::~tp2RefAccountsForm() { saveSplitter(SplitterLeft, sectionOf(this), kSplitterLeft, 0); }

// Rebuilds the tree from the flat list of nodes. The tree is cleared first, so if BuildTree throws
// it stays empty.
void tp2RefAccountsForm::LoadTree()
{
    TreeViewCodes->clear();
    const std::vector<TAccountsTreeNode> nodes = TAccountsChart::BuildTree(DMFibDB());
    // Runs parallel to nodes: items[i] is the tree item of nodes[i]. Parent is an index into this
    // list, so a parent must come before its children. A node with Parent -1 goes to the top
    // level, one with Parent 0 goes under items[0].
    std::vector<QTreeWidgetItem *> items;
    for (const TAccountsTreeNode &n : nodes) {
        QTreeWidgetItem *it = n.Parent < 0 ? new QTreeWidgetItem(TreeViewCodes) : new QTreeWidgetItem(items[size_t(n.Parent)]);
        // The code comes first, then one space; CodeNameDelegate cuts the text by the length of
        // the code. Top-level nodes show the name alone.
        it->setText(0, n.Parent < 0 ? n.Name : n.Code + QStringLiteral(" ") + n.Name);
        it->setData(0, kNodeID, QVariant(n.ID));
        it->setData(0, kNodeCode, n.Code);
        items.push_back(it);
    }
    TreeViewCodes->expandAll();
}

void tp2RefAccountsForm::treeNodeFocused(QTreeWidgetItem *Item)
{
    // Item is null when the tree loses its current node, for instance when it is cleared; the
    // filter then stays as it was.
    if (!Item || FQuiet)
        return;
    // The code has to be in the edit before the refresh, because TableBeforeOpen takes the filter
    // from there. A node with an empty code lifts the filter.
    EditAccountGroupCode->setText(Item->data(0, kNodeCode).toString());
    // Keeps groupChosen from answering the change of the picker, which would query the code again
    // and refresh a second time. The flag holds until the method returns, the refresh included,
    // and is put back even if something throws.
    const QScopedValueRollback<bool> quiet(FQuiet, true);
    SetBoundID(EditAccountGroup, Item->data(0, kNodeID).toLongLong());
    ActionRefreshExecute();
}

// Runs when the picker changes. It looks up the code of the chosen group, puts it into the edit
// and refreshes; with no group (ID 0) the code is empty and the list shows the accounts of all
// groups.
void tp2RefAccountsForm::groupChosen()
{
    if (FQuiet)
        return;
    const qint64 id = BoundID(EditAccountGroup);
    QString code;
    if (id != 0)
        code = TAccountsChart::NormCode(
            DMQueryValue(QStringLiteral("select code from accounts_groups where id = :id"), {Variant(id)}).toString());
    EditAccountGroupCode->setText(code);
    ActionRefreshExecute();
}

// Keeps the picker in step with a typed code. If the text no longer matches the code of the chosen
// group, the picker is emptied; a difference that NormCode evens out leaves it alone. The group's
// code is read from the database on each keystroke while a group is chosen.
void tp2RefAccountsForm::codeEdited()
{
    const qint64 id = BoundID(EditAccountGroup);
    if (id != 0) {
        const QString code = DMQueryValue(QStringLiteral("select code from accounts_groups where id = :id"), {Variant(id)}).toString();
        if (TAccountsChart::NormCode(code) != TAccountsChart::NormCode(EditAccountGroupCode->text())) {
            // Without the flag, groupChosen would see ID 0 and overwrite what the user is typing
            // with an empty code.
            const QScopedValueRollback<bool> quiet(FQuiet, true);
            SetBoundID(EditAccountGroup, 0);
        }
    }
    // Typing does not refresh directly as the tree and the picker do. Starting the timer again on
    // each keystroke puts its timeout off until the typing pauses.
    SearchTimer->start();
}

void tp2RefAccountsForm::TableBeforeOpen()
{
    Tp2RefForm::TableBeforeOpen();
    TRefListQuery &q = Table->ListQuery();
    // The edit is checked for null because this hook may be reached before the constructor has
    // created it; that counts as no filter.
    const QString code = TAccountsChart::NormCode(EditAccountGroupCode ? EditAccountGroupCode->text() : QString());
    if (!code.isEmpty()) {
        // The macro text and its parameter belong together and are set or removed as a pair.
        // Otherwise the query would name a parameter without a value or carry one it does not use.
        q.SetMacro(QStringLiteral("group_filter"), TAccountsChart::GroupFilterMacro);
        q.SetParam(TAccountsChart::GroupFilterParam, Variant(code));
    } else {
        q.ResetMacro(QStringLiteral("group_filter"));
        q.RemoveParam(TAccountsChart::GroupFilterParam);
    }
}

void tp2RefAccountsForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    showDisabledAsOff(Table);
    ShowTrimmed(Table, {QStringLiteral("ACCOUNT_TYPE_NAME")});
    if (Field *f = Table->FindField(QStringLiteral("PRICE")))
        f->DisplayFormat = QStringLiteral(",0.00##;; ;");
    rightsOfList(this, "ACCOUNTS:ACCOUNTS:EDIT", "ACCOUNTS:ACCOUNTS:DELETE");
}

QString tp2RefAccountsForm::GetFilterString()
{
    // Packs the base search text, the code as typed and the group ID into one string.
    // SetFilterString takes it apart again, so a change to the format must suit both FilterString
    // and ParseFilterString.
    return TAccountsChart::FilterString(Tp2RefForm::GetFilterString(), EditAccountGroupCode->text(), BoundID(EditAccountGroup));
}

void tp2RefAccountsForm::SetFilterString(const QString &Value)
{
    QString search, code;
    qint64 group = 0;
    TAccountsChart::ParseFilterString(Value, search, code, group);
    Tp2RefForm::SetFilterString(search);
    EditAccountGroupCode->setText(code);
    // The code is already in place, and the flag keeps groupChosen from replacing it when the
    // picker changes. A restored code may differ from that of the group. The code takes effect
    // when TableBeforeOpen next reads it.
    const QScopedValueRollback<bool> quiet(FQuiet, true);
    SetBoundID(EditAccountGroup, group);
}

// ---- groups of operation types

tp2RefOperTypesGroupsForm::tp2RefOperTypesGroupsForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Группы типовых операций"));
    SearchFieldIndexed = QStringLiteral("NAME");
    SetRefListColumns(Grid, {
                                {"NAME", "Наименование"},
                                {"ISDISABLED", "Активен"},
                                {"COMMENTS", "Комментарии"},
                                {"ID", "Код"},
                                {"REGDT", "REGDT"},
                                {"NAME_DB_USERS", "Пользователь"},
                            });
    rightsOfList(this, "ACCOUNTS:OPERTYPES_GROUPS:EDIT", "ACCOUNTS:OPERTYPES_GROUPS:DELETE");
}

void tp2RefOperTypesGroupsForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    // The heading of ISDISABLED reads "active" in this list, so the mark is turned round compared
    // with the account lists.
    showActiveAsV(Table);
    rightsOfList(this, "ACCOUNTS:OPERTYPES_GROUPS:EDIT", "ACCOUNTS:OPERTYPES_GROUPS:DELETE");
}

// ---- operation types

// ---- books with rows

TLedgerRowsRefForm::TLedgerRowsRefForm(QObject *aOwner, const QString &EditKey) : Tp2RefForm(aOwner), FEditKey(EditKey) {}

TLedgerRowsRefForm::~TLedgerRowsRefForm() { saveSplitter(SplitterRows, sectionOf(this), kSplitter, 1); }

// First half of the setup for a book with rows: builds a vertical splitter with an empty upper
// widget and the row grid below, and returns the upper one. The derived constructor then has to
// put Grid into that widget, place SplitterRows in the form and call FinishRows last, since that
// uses what is made here.
QWidget *TLedgerRowsRefForm::BuildRows(std::initializer_list<RowColumn> Columns)
{
    SplitterRows = new QSplitter(Qt::Vertical, this);
    SplitterRows->setObjectName(kSplitter);
    auto *top = new QWidget(SplitterRows);
    auto *v = new QVBoxLayout(top);
    v->setContentsMargins(0, 0, 0, 0);
    PanelGridRows = new QWidget(SplitterRows);
    PanelGridRows->setObjectName(QStringLiteral("PanelGridRows"));
    auto *rv = new QVBoxLayout(PanelGridRows);
    rv->setContentsMargins(0, 0, 0, 0);
    GridRows = new TzvDBGrid(PanelGridRows);
    GridRows->setObjectName(QStringLiteral("GridRows"));
    // Rows are not edited in place; they go through the detail dialogs of Element, opened by the
    // click handlers below.
    GridRows->SetReadOnly(true);
    GridRows->SetDataSource(dsDetail);
    TRefListColumns columns;
    for (const RowColumn &c : Columns)
        columns.emplace_back(c.field, c.title);
    SetRefListColumns(GridRows, columns);
    rv->addWidget(GridRows);
    // The order fixes the indexes: 0 is the header part, 1 the rows. FinishRows restores the
    // height of the rows by index 1, and the stretch goes to the header part.
    SplitterRows->addWidget(top);
    SplitterRows->addWidget(PanelGridRows);
    SplitterRows->setStretchFactor(0, 1);
    return top;
}

// Second half of the setup. It needs SplitterRows and GridRows, so BuildRows must have run before.
void TLedgerRowsRefForm::FinishRows()
{
    restoreSplitter(SplitterRows, sectionOf(this), kSplitter, 1);
    setRecordActions();
    GridRows->Saver()->SetThVariant(QStringLiteral("grid_rows"));
    GridRows->Saver()->SetEnabled(true);
    GridRows->Loaded();
    // Drops whatever handlers the base form connected from these actions to this object. Left in
    // place, a click would run them as well as the ones connected below, and the header dialog
    // would open even for a row.
    for (QAction *a : {ActionAdd, ActionUpdate, ActionDelete})
        disconnect(a, &QAction::triggered, this, nullptr);
    connect(ActionAdd, &QAction::triggered, this, [this] { AddClick(); });
    connect(ActionUpdate, &QAction::triggered, this, [this] { UpdateClick(); });
    connect(ActionDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    // A double click in the rows takes the same path as the update action, its check of the rights
    // included.
    GridRows->OnDblClick = [this] { UpdateClick(); };
}

// One key governs add, update and delete here, for the header records and for their rows alike;
// there is no separate delete key as in the plain lists.
void TLedgerRowsRefForm::setRecordActions()
{
    const bool edit = UserProgram()->CheckPolicy(FEditKey);
    for (QAction *a : {ActionUpdate, ActionAdd, ActionDelete})
        a->setEnabled(edit);
}

void TLedgerRowsRefForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    setRecordActions();
    // The rows follow the current record from the first open on.
    if (!TableDetail->Active() && !TableDetail->ListQuery().SelectText().isEmpty()) {
        // Done just while the detail table is closed; once it is open, later opens of the book
        // skip this block. With no ID to go by, as in an empty book, 0 is used as the master. The
        // macro must be set before Open, as it is part of the query text.
        const Field *id = Table->FindField(QStringLiteral("ID"));
        TableDetail->ListQuery().SetMacro(QStringLiteral("id_master"), QString::number(id && !id->IsNull() ? id->AsLargeInt() : 0));
        TableDetail->Open();
    }
}

// The focus may sit on a child of the grid, such as its viewport or an editor, so the descendants
// are checked as well. With no focus widget in the application the answer is false, and the header
// record is meant.
bool TLedgerRowsRefForm::rowsFocused() const { return GridRows->hasFocus() || GridRows->isAncestorOf(QApplication::focusWidget()); }

// The action decides at the moment of the click: focus in the rows adds a row, otherwise a header
// record is added.
void TLedgerRowsRefForm::AddClick()
{
    if (!ActionAdd->isEnabled())
        return;
    if (!rowsFocused())
        return ActionAddExecute();
    // A row needs a header record to belong to, so with a closed or empty book nothing happens.
    if (!Table->Active() || Table->IsEmpty())
        return;
    // The element is first pointed at the header record, then the detail values are cleared, so
    // the new row does not start with those of a row handled before.
    Element()->SetID(Table->FieldByName(QStringLiteral("ID"))->AsString());
    Element()->ClearValuesDetail();
    Element()->InsertDialogdetail();
}

void TLedgerRowsRefForm::UpdateClick()
{
    if (!ActionUpdate->isEnabled())
        return;
    if (!rowsFocused())
        return ActionUpdateExecute();
    if (!Table->Active() || Table->IsEmpty())
        return;
    // With no row to change, update turns into add and opens the dialog for a new row. The right
    // to do so is the same, since one policy key switches both actions.
    if (!TableDetail->Active() || TableDetail->IsEmpty()) {
        Element()->SetID(Table->FieldByName(QStringLiteral("ID"))->AsString());
        Element()->ClearValuesDetail();
        Element()->InsertDialogdetail();
        return;
    }
    // Both IDs are needed: the first says which header record is meant, the second which of its
    // rows the dialog loads.
    Element()->SetID(Table->FieldByName(QStringLiteral("ID"))->AsString());
    Element()->SetIDDetail(TableDetail->FieldByName(QStringLiteral("ID"))->AsString());
    Element()->UpdateDialogDetail();
}

void TLedgerRowsRefForm::DeleteClick()
{
    if (!ActionDelete->isEnabled())
        return;
    if (!rowsFocused())
        return ActionDeleteExecute();
    // Deleting needs a record in both tables, and unlike update there is no fallback when the rows
    // are empty.
    if (!Table->Active() || Table->IsEmpty() || !TableDetail->Active() || TableDetail->IsEmpty())
        return;
    Element()->SetID(Table->FieldByName(QStringLiteral("ID"))->AsString());
    Element()->DeleteDetail(TableDetail->FieldByName(QStringLiteral("ID"))->AsString());
    // The header table does not move when a row is deleted, so its scroll handler is called by
    // hand to bring the rows up to date.
    TableAfterScroll();
}

QString TLedgerRowsRefForm::GetIDdetail()
{
    // An empty string means no current row. GetIDIntDetail relies on it: toLongLong turns the
    // empty string into 0.
    return TableDetail->Active() && !TableDetail->IsEmpty() ? TableDetail->FieldByName(QStringLiteral("ID"))->AsString() : QString();
}

// Moves to the row if it is found. The result of the search is dropped, so a caller that must know
// should use FindRecdetail.
void TLedgerRowsRefForm::SetIDdetail(const QString &Value) { FindRecdetail(Value); }

qint64 TLedgerRowsRefForm::GetIDIntDetail() { return GetIDdetail().toLongLong(); }

void TLedgerRowsRefForm::SetIDIntDetail(qint64 Value) { FindRecdetail(QString::number(Value)); }

bool TLedgerRowsRefForm::FindRecdetail(const QString &ID)
{
    // A closed detail table gives false without a search. Text that is not a number becomes 0 and
    // is looked for as such.
    return TableDetail->Active() && TableDetail->LocateID(ID.toLongLong());
}

// ---- operation types

tP2RefOperTypesForm::tP2RefOperTypesForm(QObject *aOwner) : TLedgerRowsRefForm(aOwner, QStringLiteral("ACCOUNTS:OPER_TYPES:EDIT"))
{
    setWindowTitle(QStringLiteral("Типовые операции"));
    SearchFieldIndexed = QStringLiteral("NAME");
    SetRefListColumns(Grid, {
                                {"NAME", "Наименование"},
                                {"NAME_OPER_TYPES_GROUPS", "Группа"},
                                {"ISDISABLED", "Активен"},
                                {"ID", "ID"},
                                {"NAME_USER", "Пользователь"},
                                {"COMMENTS", "Комментарий"},
                                {"NAME_SUMMARY_TYPE", "Тип суммы операции"},
                                {"NAME_SUMMARY_ACCOUNT", "Счет для суммы"},
                                {"CODE_SUMMARY_ACCOUNT", "Шаблон кодов для суммы"},
                            });
    // Group picker above the types, the template rows below them, the group tree left.
    auto *panel = new QWidget(this);
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(0, 0, 0, 0);
    EditOperTypesGroups = new TzvComboEdit(panel);
    EditOperTypesGroups->setObjectName(QStringLiteral("EditOperTypesGroups"));
    h->addWidget(EditOperTypesGroups, 1);
    h->addWidget(new QLabel(QStringLiteral("-группа операций"), panel));

    QWidget *top = BuildRows({
        {"NAME_ACCOUNTS_DEBET", "Счет дебета"},
        {"CODE_ACCOUNTS_DEBET", "Шаблон кода счета дебета"},
        {"NAME_ACCOUNTS_KREDIT", "Счет кредита"},
        {"CODE_ACCOUNTS_KREDIT", "Шаблон кода счета кредита"},
        {"SUMMARY", "Сумма"},
        {"PRICE", "Цена"},
        {"QUANTITY_STRING", "Количество"},
        {"NAME_USER", "Пользователь"},
        {"SHOW_INDEX", "Сортировка"},
    });
    // The whole vertical splitter goes to the right of the tree, so the rows sit under the grid
    // and not under the tree. The grid must still be in the form's layout here; it is moved into
    // the upper widget just below.
    SplitterLeft = treeBesideGrid(this, SplitterRows, TreeViewCodes, QStringLiteral("Список групп типовых операций пуст"));
    top->layout()->addWidget(panel);
    top->layout()->addWidget(Grid);
    // Set before FinishRows and before the first open of the rows, so the formats apply from the
    // start. The fields are taken from the data set passed in, after each open.
    TableDetail->AfterOpen = [](DataSet &ds) {
        for (const char *name : {"SUMMARY", "PRICE"})
            if (Field *f = ds.FindField(QString::fromLatin1(name)))
                f->DisplayFormat = QStringLiteral(",0.00##;; ;");
    };

    // The rows are wired before the tree is read and the picker bound. If reading the groups
    // fails, a hint is shown and the row actions work all the same.
    try {
        restoreSplitter(SplitterLeft, sectionOf(this), kSplitterLeft, 0);
        FinishRows();
        LoadTree();
        BindComboEditToElement(EditOperTypesGroups, RefElementClass<tp2RefElementOperTypesGroups>(), QString(), [this](QObject *) { groupChanged(); });
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
    // A click in the tree goes through the picker, whose change handler groupChanged sets the
    // filter. The picker does not move the tree, so no quiet flag is needed here.
    connect(TreeViewCodes, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            SetBoundID(EditOperTypesGroups, item->data(0, kNodeID).toLongLong());
    });
}

tP2RefOperTypesForm::~tP2RefOperTypesForm() { saveSplitter(SplitterLeft, sectionOf(this), kSplitterLeft, 0); }

void tP2RefOperTypesForm::TableAfterOpen()
{
    // The base method also opens the rows on the first call; what follows concerns the header
    // table alone.
    TLedgerRowsRefForm::TableAfterOpen();
    showActiveAsV(Table);
    ShowTrimmed(Table, {QStringLiteral("NAME_SUMMARY_TYPE")});
}

void tP2RefOperTypesForm::LoadTree()
{
    TreeViewCodes->clear();
    auto *all = new QTreeWidgetItem(TreeViewCodes);
    all->setText(0, QStringLiteral("Все"));
    // ID 0 empties the picker, and groupChanged takes that as no filter.
    all->setData(0, kNodeID, QVariant(qint64(0)));
    const Variant rows = DMQueryValues2D(QStringLiteral("select id,name from oper_types_groups order by name"));
    // The values are addressed as (column, row), and count(2) is the number of rows. A result that
    // is not an array means there are no groups, which leaves the root alone in the tree.
    if (rows.isArray())
        for (int r = 0; r < rows.count(2); ++r) {
            auto *it = new QTreeWidgetItem(all);
            it->setText(0, rows.at(1, r).toString());
            it->setData(0, kNodeID, QVariant(rows.at(0, r).toInt64()));
        }
    TreeViewCodes->expandAll();
}

void tP2RefOperTypesForm::groupChanged()
{
    const qint64 id = BoundID(EditOperTypesGroups);
    if (Element()) {
        // Both are checked, since the text may have been wiped while an ID is still bound; either
        // one missing lifts the filter. For group 7 the macro becomes "a.id_oper_types_groups =
        // 7".
        if (!EditOperTypesGroups->text().trimmed().isEmpty() && id != 0)
            Table->ListQuery().SetMacro(QStringLiteral("group_filter"), QStringLiteral("a.id_oper_types_groups = ") + QString::number(id));
        else
            Table->ListQuery().ResetMacro(QStringLiteral("group_filter"));
    }
    // Before the first open the macro is just prepared, and the open picks it up.
    if (Table->Active())
        ActionRefreshExecute();
}

// ---- account sets

tP2RefAccountsCollectsForm::tP2RefAccountsCollectsForm(QObject *aOwner)
    : TLedgerRowsRefForm(aOwner, QStringLiteral("ACCOUNTS:ACCOUNTS_COLLECTS:EDIT"))
{
    setWindowTitle(QStringLiteral("Наборы счетов"));
    SearchFieldIndexed = QStringLiteral("NAME");
    SetRefListColumns(Grid, {
                                {"NAME", "Наименование"},
                                {"ISDISABLED", "Активен"},
                                {"ID", "ID"},
                                {"NAME_USER", "Пользователь"},
                            });
    auto *root = qobject_cast<QBoxLayout *>(layout());
    // The place is noted before the grid moves into the upper widget, and the splitter is put
    // there afterwards. This form has no tree, so treeBesideGrid does not do this for it.
    const int at = root->indexOf(Grid);
    QWidget *top = BuildRows({
        {"NAME_ACCOUNTS", "Аналитический счет"},
        {"NAME_ACCOUNTS_GROUPS", "Синтетический счет"},
        {"CODE_ACCOUNTS", "Шаблон символьных кодов"},
        {"NAME_USER", "Пользователь"},
    });
    top->layout()->addWidget(Grid);
    auto *hint = new QLabel(QStringLiteral("Для выделения группы счетов в шаблоне символьных кодов используется символ '%'"), PanelGridRows);
    hint->setObjectName(QStringLiteral("LabelHint"));
    // Index 0 puts the hint above the row grid, which BuildRows has already added to this layout.
    qobject_cast<QBoxLayout *>(PanelGridRows->layout())->insertWidget(0, hint);
    root->insertWidget(at, SplitterRows, 1);
    try {
        FinishRows();
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
}

void tP2RefAccountsCollectsForm::TableAfterOpen()
{
    TLedgerRowsRefForm::TableAfterOpen();
    showActiveAsV(Table);
}

// ---- opening balances

tp2RefAccountsBalancesInitForm::tp2RefAccountsBalancesInitForm(QObject *aOwner) : Tp2RefForm(aOwner)
{
    setWindowTitle(QStringLiteral("Счета - исходные остатки"));
    SearchFieldIndexed = QStringLiteral("NAME");
    SetRefListColumns(Grid, {
                                {"CODE", "Код счета символьный"},
                                {"NAME", "Наименование"},
                                {"DATE_DOC", "Дата"},
                                {"SUMMARY_DEBET", "Остаток|Дебет|Сумма"},
                                {"QUANTITY_DEBET_STRING", "Остаток|Дебет|Количество"},
                                {"SUMMARY_KREDIT", "Остаток|Кредит|Сумма"},
                                {"QUANTITY_KREDIT_STRING", "Остаток|Кредит|Количество"},
                                {"NAME_STORAGE", "Внутр.предприятие /склад"},
                            });
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PanelTotals"));
    auto *h = new QHBoxLayout(panel);
    // Adds a caption and a right-aligned value label to the panel and returns the value label,
    // which CalcTotals fills later. The captions are Cyrillic and need fromUtf8; the object names
    // are plain Latin.
    auto label = [&](const char *caption, const char *name) {
        h->addWidget(new QLabel(QString::fromUtf8(caption), panel));
        auto *l = new QLabel(QStringLiteral("0,00"), panel);
        l->setObjectName(QLatin1String(name));
        l->setMinimumWidth(100);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(l);
        return l;
    };
    LabDebet = label("Дебет:", "LabDebet");
    LabKredit = label("Кредит:", "LabKredit");
    LabBalance = label("+/-:", "LabBalance");
    h->addStretch(1);
    auto *root = qobject_cast<QBoxLayout *>(layout());
    // One past the index of the grid, so the totals stand directly below it.
    root->insertWidget(root->indexOf(Grid) + 1, panel);
    TAppIniFile *ini = GetAppIniFile();
    // Stores the colours for negative amounts under a name that GridGetCellParams uses to fetch
    // them; the two strings must stay the same.
    Grid->SetShowColumnProperty(QStringLiteral("NEGATIVE_SUMMARY"), QString(), TColor(ini->ColorMinusOstat()), TColor(ini->ColorMinusOstatBG()), false);
    rightsOfList(this, "ACCOUNTS:BALANCES_INIT:EDIT", "ACCOUNTS:BALANCES_INIT:DELETE");
    addSetDefaultAcc(this);
}

void tp2RefAccountsBalancesInitForm::TableAfterOpen()
{
    Tp2RefForm::TableAfterOpen();
    rightsOfList(this, "ACCOUNTS:BALANCES_INIT:EDIT", "ACCOUNTS:BALANCES_INIT:DELETE");
    ShowTrimmed(Table, {QStringLiteral("QUANTITY_DEBET_STRING"), QStringLiteral("QUANTITY_KREDIT_STRING")});
    // The totals are worked out after each open, so they match the records the current filter lets
    // through.
    CalcTotals();
}

// Adds up debit and credit over the open table by walking through it, then returns to the record
// that was current. Debits of 100 and 50 with a credit of 30 show 150, 30 and 120.
void tp2RefAccountsBalancesInitForm::CalcTotals()
{
    try {
        for (const char *name : {"SUMMARY_DEBET", "SUMMARY_KREDIT"})
            if (Field *f = Table->FindField(QString::fromLatin1(name)))
                f->DisplayFormat = QStringLiteral(",0.00####;; ;");
        Debet = Currency();
        Kredit = Currency();
        const Field *idField = Table->FindField(QStringLiteral("ID"));
        // Remembered before the walk, which ends behind the last record. 0 means there was no
        // current record, and then no return is tried.
        const qint64 current = idField && !idField->IsNull() ? idField->AsLargeInt() : 0;
        {
            // Keeps the grid from following the walk record by record. The block ends after the
            // position is restored, so the controls come back on the right record.
            ControlsDisabler off(Table);
            // The field objects are fetched once and give the value of whichever record is
            // current, so they need not be looked up again in the loop.
            Field *d = Table->FieldByName(QStringLiteral("SUMMARY_DEBET"));
            Field *k = Table->FieldByName(QStringLiteral("SUMMARY_KREDIT"));
            for (Table->First(); !Table->Eof(); Table->Next()) {
                // NULL means that the record has no amount on this side; it is skipped and so adds
                // nothing.
                if (!d->IsNull())
                    Debet += d->AsCurrency();
                if (!k->IsNull())
                    Kredit += k->AsCurrency();
            }
            if (current != 0)
                Table->LocateID(current);
        }
        LabDebet->setText(FormatCurr(QStringLiteral(",0.00"), Debet));
        LabKredit->setText(FormatCurr(QStringLiteral(",0.00"), Kredit));
        LabBalance->setText(FormatCurr(QStringLiteral(",0.00"), Debet - Kredit));
    } catch (const Exception &e) {
        // The labels are written after the walk, so if it fails they keep the previous figures,
        // and the hint tells the user.
        CreateHintE(e.message(), QStringLiteral("Ошибка при пересчете сумм"));
    }
}

void tp2RefAccountsBalancesInitForm::GridGetCellParams(QObject *Sender, Field *AField, CellFont &AFont, TColor &Background, bool Highlight)
{
    // The base colouring is applied first; the colours for negative values then go on top of it.
    Tp2RefForm::GridGetCellParams(Sender, AField, AFont, Background, Highlight);
    // NULL cells and text columns drop out here, before AsFloat is asked for, even if their name
    // has a matching prefix.
    if (!AField || AField->IsNull() || !AField->IsNumericField())
        return;
    const QString name = AField->FieldName().toUpper();
    // Compared by prefix in upper case, so debit and credit columns are covered alike. Zero is not
    // below 0 and keeps the ordinary colours.
    if ((name.startsWith(QLatin1String("SUMMARY")) || name.startsWith(QLatin1String("QUANTITY"))) && AField->AsFloat() < 0)
        Grid->GetShowColumnProperty(QStringLiteral("NEGATIVE_SUMMARY"), AField, AFont, Background);
}

// ---- the edit forms of the opening balances and the sets

TEditAccountsBalancesInitForm::TEditAccountsBalancesInitForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Исходный остаток на счете"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddDate(f, "EditDateDoc", QStringLiteral("Дата:"));
    AddRef(f, "EditAccount", QStringLiteral("Счет:"), RefElementClass<tp2RefElementAccounts>());
    AddEdit(f, "EditSummary", QStringLiteral("Сумма:"))->setAlignment(Qt::AlignRight);
    auto *sides = new QHBoxLayout;
    auto *debet = new QCheckBox(QStringLiteral("Дебет"), this);
    debet->setObjectName(QStringLiteral("CheckIsDebet"));
    debet->setChecked(true);
    auto *kredit = new QCheckBox(QStringLiteral("Кредит"), this);
    kredit->setObjectName(QStringLiteral("CheckIsKredit"));
    auto *group = new QButtonGroup(this);
    // The exclusive group makes the two check boxes act like radio buttons: ticking one clears the
    // other, and the ticked one cannot be cleared by clicking it. As debit is ticked from the
    // start, one side is chosen at any time.
    group->setExclusive(true);
    group->addButton(debet);
    group->addButton(kredit);
    sides->addWidget(debet);
    sides->addWidget(kredit);
    sides->addStretch(1);
    f->addRow(QString(), sides);
    AddEdit(f, "EditQuantity", QStringLiteral("Количество:"))->setAlignment(Qt::AlignRight);
    auto *storage = new TzvComboEdit(this);
    storage->setObjectName(QStringLiteral("EditStorage"));
    // Bound directly rather than through AddRef, in order to pass the filter name that narrows the
    // organisations offered.
    BindComboEditToElement(storage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    f->addRow(QStringLiteral("Внутр.предприятие /склад:"), storage);
    AddEdit(f, "EditComments", QStringLiteral("Комментарий:"));
    AddButtons(main);
}

// Checks the card before it is accepted. CheckCard returns the reason for a refusal, or an empty
// string if the card may be accepted; the reason is shown as a warning.
bool TEditAccountsBalancesInitForm::AcceptCard()
{
    // Just the fields the check needs are read. The edit names must match those given in the
    // constructor, or the check would not see what the user entered.
    TCardFields fields{{QStringLiteral("ID_ACCOUNTS"), QStringLiteral("EditAccount"), TCardKind::Ref},
                       {QStringLiteral("DATE_DOC"), QStringLiteral("EditDateDoc"), TCardKind::Date},
                       {QString(), QStringLiteral("EditSummary"), TCardKind::Text}};
    const QString refused = tp2RefElementAccountsBalancesInit::CheckCard(ReadCard(fields));
    if (refused.isEmpty())
        return true;
    CreateHintW(refused);
    return false;
}

TEditAccountsCollectsForm::TEditAccountsCollectsForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Набор счетов"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    AddEdit(f, "EditName", QStringLiteral("Наименование:"));
    AddEdit(f, "EditID", QStringLiteral("ID:"), true);
    AddCheck(main, "EditEnabled", QStringLiteral("Активен"));
    AddButtons(main);
}

TEditAccountsCollectsRowForm::TEditAccountsCollectsRowForm(QWidget *parent) : TRefCardForm(parent)
{
    setWindowTitle(QStringLiteral("Элемент коллекции счетов"));
    auto *main = new QVBoxLayout(this);
    auto *f = new QFormLayout;
    main->addLayout(f);
    // A row of a set can be given by an analytic account, a synthetic account or a code template;
    // the list shows these three in columns of their own.
    AddRef(f, "EditAccount", QStringLiteral("- аналитический счет"), RefElementClass<tp2RefElementAccounts>());
    AddRef(f, "EditAccountGroup", QStringLiteral("- синтетический счет"), RefElementClass<tp2RefElementAccountsGroups>());
    AddEdit(f, "EditCodeAccount", QStringLiteral("- симв.код счета"));
    AddButtons(main);
}

// Has to run before a ledger list or card is requested from the registries. Cards are registered
// under their class name through editForm, lists through RegisterRefListFormClass; a new form of
// either kind needs its line here.
void RegisterLedgerBooks()
{
    editForm<TEditAccountsGroupsForm>();
    editForm<TEditAccountsForm>();
    editForm<TEditOperTypesGroupsForm>();
    editForm<TEditOperTypesForm>();
    editForm<TEditOperTypesRowForm>();
    RegisterRefListFormClass<tp2RefAccountsGroupsForm>();
    RegisterRefListFormClass<tp2RefAccountsForm>();
    RegisterRefListFormClass<tp2RefOperTypesGroupsForm>();
    RegisterRefListFormClass<tP2RefOperTypesForm>();
    editForm<TEditAccountsBalancesInitForm>();
    editForm<TEditAccountsCollectsForm>();
    editForm<TEditAccountsCollectsRowForm>();
    RegisterRefListFormClass<tP2RefAccountsCollectsForm>();
    RegisterRefListFormClass<tp2RefAccountsBalancesInitForm>();
}
