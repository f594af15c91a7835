/*
 * Lets the user pick filters, reward rates and row colours for a revenue report, runs it and
 * prints it. The constructor builds the tabs, the grid and the toolbar; ReadSettings() then fills
 * the controls and creates the tree helpers. On opening, BuildQuery() takes a snapshot of the
 * controls from Query() and hands it to the SQL builder, and AfterShow() formats the rows that
 * come back. FRates is shared by the rates grid, its buttons and the query, while levels() ties
 * the colour controls to grid rules and ini keys. The widgets must exist before levels(),
 * ReadSettings() or Query() runs.
 */
#include "OutSummariesAndUsersUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ColorBox.h"
#include "ComboeditClassHelper.h"
#include "DataModule.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "DocReasons.h"
#include "EditPercUnit.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "PaymentFormsCommon.h"
#include "RepoManager.h"
#include "ServiceRegistry.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementDocReasonsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementusersUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

// Static, so a replacement applies to every instance of the form until it is put back. The default
// blocks in the dialog's own event loop and treats closing the dialog in any way but acceptance as
// a cancel.
std::function<bool(TEditPercForm &)> TOutSummariesAndUsersForm::ExecDialog = [](TEditPercForm &d) { return d.exec() == QDialog::Accepted; };

namespace {

const QString PrintRight = QStringLiteral("REPORTS:OUTSUMMARIESANDUSERS:PRINT");

// Gives null when the data module service is not registered, so callers have to allow for a
// missing database: BuildQuery() skips the date correction then.
fb::Database *revenueDB()
{
    const auto dm = GetService<IDMInterface>();
    return dm ? dm->GetDB() : nullptr;
}

// With no user program at all the answer is true, so policies restrict only where one exists. A
// false result therefore proves that UserProgram() is not null, which SpButtonPrintClick() relies
// on.
bool revenuePolicy(const QString &key)
{
    TFBUserProgram *up = UserProgram();
    return !up || up->CheckPolicy(key);
}

// Turns a missing reference element into ID 0, so the query and the print variables can be filled
// before anything is bound.
qint64 revenueID(TzvRefElement *e) { return e ? e->IDInt() : 0; }

// Wraps a tree's checks as a function that writes the SQL condition for a given field and collects
// the IDs in arr. An empty function means no filter: no helper, nothing checked or, with
// UnlessAll, everything checked. With UnlessAll off, a fully checked tree still yields a
// condition.
std::function<QString(const QString &, TIDArray &)> revenueTree(TTreeViewHelper *t, bool UnlessAll)
{
    if (!t || !t->HasChecked() || (UnlessAll && t->CheckedAll()))
        return {};
    // Holds the bare helper pointer and makes the SQL only when called, so the helper has to
    // outlive the function, and the checks that count are those at the time of the call.
    return [t](const QString &field, TIDArray &arr) { return t->GenCheckedSQL(field, &arr); };
}

} // namespace

// Creates the widgets in tab order and sets their defaults, then runs InitFrame(), and only after
// that connects the colour controls. Object names are more than labels here: WriteSettings() uses
// several of them as ini keys.
TOutSummariesAndUsersForm::TOutSummariesAndUsersForm(QWidget *parent) : TReportForm(parent)
{
    setObjectName(QStringLiteral("OutSummariesAndUsersForm"));
    setWindowTitle(QStringLiteral("Отчет по выручкам и пользователям"));
    RepoManager->GroupName = QStringLiteral("Отчет по выручкам и пользователям");
    Pager = PageControl;
    Pager->setObjectName(QStringLiteral("Pager"));
    // Must come before the rates grid is set up, because FPercentsSource is given the address of
    // the data set inside this object.
    FRates = std::make_unique<TRevenueRates>(revenueDB());

    // ---- "Общие"
    auto *common = new QWidget(Pager);
    auto *form = new QFormLayout(common);
    auto *period = new QHBoxLayout;
    EditMinDate = new DateEdit(common);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMaxDate = new DateEdit(common);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    CheckFixEditMinDate = new QCheckBox(common);
    CheckFixEditMinDate->setObjectName(QStringLiteral("CheckFixEditMinDate"));
    CheckFixEditMinDate->setToolTip(QStringLiteral("Фиксировать начальную дату для следующих сеансов работы"));
    CheckFixEditMaxDAte = new QCheckBox(common);
    CheckFixEditMaxDAte->setObjectName(QStringLiteral("CheckFixEditMaxDAte"));
    CheckFixEditMaxDAte->setToolTip(QStringLiteral("Фиксировать конечную дату для следующих сеансов работы"));
    // Date 0 stands for "no date": the field then shows the blank special text, and BuildQuery()
    // leaves such a start date alone.
    for (DateEdit *e : {EditMinDate, EditMaxDate}) {
        e->setSpecialValueText(QStringLiteral(" "));
        e->SetDate(0);
    }
    period->addWidget(CheckFixEditMinDate);
    period->addWidget(EditMinDate);
    period->addWidget(EditMaxDate);
    period->addWidget(CheckFixEditMaxDAte);
    period->addStretch(1);
    form->addRow(QStringLiteral("-период"), period);
    // The item order matters, as the query gets the bare index and the ini file stores it: 0 is
    // all, 1 is filled, 2 is empty. Inserting an item in the middle would change the meaning of
    // saved settings.
    const QStringList preq = {QStringLiteral("Все"), QStringLiteral("Непустые (интернет-заявка)"), QStringLiteral("Пустые (другие)")};
    // Takes the address of the member pointer, so one helper can create the box and store it in
    // the right field.
    auto combo = [&](QComboBox **c, const char *name, const QStringList &items, const QString &label) {
        *c = new QComboBox(common);
        (*c)->setObjectName(QString::fromLatin1(name));
        (*c)->addItems(items);
        form->addRow(label, *c);
    };
    combo(&EditInfoPreq, "EditInfoPreq", preq, QStringLiteral("-информация о заявке в расходной накладной"));
    combo(&EditInfoPreqIn, "EditInfoPreqIn", preq, QStringLiteral("-информация о заявке в приходной накладной"));
    combo(&CheckGroups, "CheckGroups", {QStringLiteral("Склад-Пользователь"), QStringLiteral("Пользователь-Склад")},
          QStringLiteral("-сортировки и группировки"));
    CheckGroups->setEnabled(false);
    form->labelForField(CheckGroups)->setEnabled(false);
    combo(&EditGroupStorageType, "EditGroupStorageType",
          {QStringLiteral("Группа предприятий"), QStringLiteral("Альт.группа предприятий"), QStringLiteral("Головное предприятие")},
          QStringLiteral("-в качестве группы складов использовать"));
    // Each entry pairs the address of a member with its name and caption. The object name is also
    // the ini key in ReadSettings() and WriteSettings(), so renaming a box drops its saved state
    // and it falls back to checked.
    const struct
    {
        QCheckBox **box;
        const char *name, *caption;
    } boxes[] = {{&CheckShowTotalSummary, "CheckShowTotalSummary", "Отобразить сумму итоговую"},
                 {&CheckShowOrgGroupsSummary, "CheckShowOrgGroupsSummary", "Отобразить подсумму по группе складов"},
                 {&CheckShowOrgsSummary, "CheckShowOrgsSummary", "Отобразить подсумму по складу"},
                 {&CheckShowUsersSummary, "CheckShowUsersSummary", "Отобразить подсумму по пользователю"}};
    for (const auto &b : boxes) {
        *b.box = new QCheckBox(QString::fromUtf8(b.caption), common);
        (*b.box)->setObjectName(QString::fromLatin1(b.name));
        (*b.box)->setChecked(true);
        form->addRow(*b.box);
    }
    form->addRow(new QLabel(QStringLiteral("Процентные ставки (при наложении ставок будет взята более старшая категория):"), common));
    GridPercents = new TzvDBGrid(common);
    GridPercents->setObjectName(QStringLiteral("GridPercents"));
    // The source is a child of the form but the data set belongs to FRates, so their lifetimes
    // differ; the destructor separates them.
    FPercentsSource = new DataSource(this);
    FPercentsSource->SetDataSet(&FRates->Data());
    GridPercents->SetDataSource(FPercentsSource);
    GridPercents->SetReadOnly(true);
    AddGridColumn(GridPercents, QStringLiteral("NAME_GR"), QStringLiteral("Группа"), 200, -1);
    AddGridColumn(GridPercents, QStringLiteral("PERCENT"), QStringLiteral("Ставка (%)"), 70, -1);
    AddGridColumn(GridPercents, QStringLiteral("NAME_GOODS_GROUPS_CAT"), QStringLiteral("Категория"), 160, -1);
    AddGridColumn(GridPercents, QStringLiteral("CODE_GOODS_GROUPS"), QStringLiteral("Код группы"), 70, -1);
    AddGridColumn(GridPercents, QStringLiteral("ID_GOODS_GROUPS"), QStringLiteral("ID группы"), 50, -1);
    AddGridColumn(GridPercents, QStringLiteral("ID_GOODS_GROUPS_CAT"), QStringLiteral("ID категории"), 50, -1);
    auto *buttons = new QHBoxLayout;
    const struct
    {
        const char *name, *text;
        std::function<void()> run;
    } rateButtons[] = {{"BtnAddPercent", "Добавить", [this] { BtnIncPercentClick(false); }},
                       {"BtnIncPercent", "Изменить", [this] { BtnIncPercentClick(true); }},
                       {"BtnDelPercent", "Удалить", [this] { BtnDelPercentClick(); }}};
    for (const auto &b : rateButtons) {
        auto *btn = new QPushButton(QString::fromUtf8(b.text), common);
        btn->setObjectName(QString::fromLatin1(b.name));
        // connect() stores its own copy of the function, so the handlers go on working after this
        // local array is gone. The function takes no arguments, and the checked flag of clicked()
        // is dropped.
        connect(btn, &QPushButton::clicked, this, b.run);
        buttons->addWidget(btn);
    }
    buttons->addStretch(1);
    form->addRow(GridPercents);
    form->addRow(buttons);
    CheckCallSummContracts = new QCheckBox(QStringLiteral("Рассчитать суммы бонусов по контрактам (имеет самый низкий приоритет - сюда "
                                                          "попадут суммы товаров, не вошедших ни в одну из выбранных групп)"),
                                           common);
    CheckCallSummContracts->setObjectName(QStringLiteral("CheckCallSummContracts"));
    CheckCallSummContracts->setToolTip(QStringLiteral("Рассчитать суммы по товарам, отмеченным в спецификациях входящих договоров"));
    form->addRow(CheckCallSummContracts);
    Pager->addTab(common, QStringLiteral("Общие"));

    // ---- the filter pages
    auto page = [this](const QString &caption, CheckTreeView **tree, const char *name, TzvComboEdit **edit, const char *editName) {
        auto *w = new QWidget(Pager);
        auto *l = new QVBoxLayout(w);
        if (edit) {
            *edit = new TzvComboEdit(w);
            (*edit)->setObjectName(QString::fromLatin1(editName));
            l->addWidget(*edit);
        }
        *tree = new CheckTreeView(w);
        (*tree)->setObjectName(QString::fromLatin1(name));
        l->addWidget(*tree);
        Pager->addTab(w, caption);
    };
    page(QStringLiteral("Склады"), &ListStorages, "ListStorages", &EditStorage, "EditStorage");
    page(QStringLiteral("Головные предприятия"), &ListParentOrgs, "ListParentOrgs", nullptr, nullptr);
    page(QStringLiteral("Основания"), &ListDocReasons, "ListDocReasons", &EditDocReason, "EditDocReason");
    page(QStringLiteral("Товарные группы"), &ListGoodsGroups, "ListGoodsGroups", nullptr, nullptr);
    page(QStringLiteral("Пользователи"), &ListUsers, "ListUsers", &EditUser, "EditUser");
    EditStorage->setToolTip(QStringLiteral("Склад"));
    EditDocReason->setToolTip(QStringLiteral("Основание"));

    // ---- "Визуальные"
    auto *visual = new QWidget(Pager);
    auto *vg = new QGridLayout(visual);
    vg->addWidget(new QLabel(QStringLiteral("Шрифт"), visual), 0, 1);
    vg->addWidget(new QLabel(QStringLiteral("На фоне"), visual), 0, 2);
    vg->addWidget(new QLabel(QStringLiteral("Жирн."), visual), 0, 3);
    // The colours and bold flags here are the defaults for a first start: ReadSettings() passes
    // the current state of each control as the fallback when its ini key is missing, so they have
    // to be set before it runs.
    const struct
    {
        const char *caption, *font, *bg, *bold;
        ColorBox **f, **b;
        QCheckBox **x;
        TColor df, db;
        bool dbold;
    } rows[] = {{"-итоговая сумма", "EditSumColorTotal", "EditSumColorTotalBG", "CheckSumTotalBold", &EditSumColorTotal,
                 &EditSumColorTotalBG, &CheckSumTotalBold, clNone, clBtnFace, true},
                {"-суммы по группе организаций", "EditSumColorStorageGroups", "EditSumColorStorageGroupsBG", "CheckSumStorageGroupsBold",
                 &EditSumColorStorageGroups, &EditSumColorStorageGroupsBG, &CheckSumStorageGroupsBold, clNavy, clNone, true},
                {"-сумма по торговой точке/складу", "EditSumColorStorage", "EditSumColorStorageBG", "CheckSumStorageBold",
                 &EditSumColorStorage, &EditSumColorStorageBG, &CheckSumStorageBold, clGreen, clNone, true},
                {"-суммы по пользователю/кассиру", "EditSumColorUser", "EditSumColorUserBG", "CheckSumUserBold", &EditSumColorUser,
                 &EditSumColorUserBG, &CheckSumUserBold, clMaroon, clNone, false}};
    // Row 0 holds the column headings, so the levels start at row 1.
    int r = 1;
    for (const auto &row : rows) {
        vg->addWidget(new QLabel(QString::fromUtf8(row.caption), visual), r, 0);
        *row.f = new ColorBox(visual);
        *row.b = new ColorBox(visual);
        (*row.f)->setObjectName(QString::fromLatin1(row.font));
        (*row.b)->setObjectName(QString::fromLatin1(row.bg));
        for (ColorBox *c : {*row.f, *row.b})
            c->AddSettingsItems();
        (*row.f)->SetSelected(row.df);
        (*row.b)->SetSelected(row.db);
        *row.x = new QCheckBox(visual);
        (*row.x)->setObjectName(QString::fromLatin1(row.bold));
        (*row.x)->setChecked(row.dbold);
        vg->addWidget(*row.f, r, 1);
        vg->addWidget(*row.b, r, 2);
        vg->addWidget(*row.x, r, 3);
        ++r;
    }
    // After the four levels r is 5; stretching that empty row takes up the spare height and keeps
    // the controls together at the top.
    vg->setRowStretch(r, 1);
    Pager->addTab(visual, QStringLiteral("Визуальные"));

    // ---- the grid
    static const struct
    {
        const char *field, *title;
        int width;
    } columns[] = {{"NAME_STORAGE_GROUP", "Склад/торг.точка|Группа предприятий", 130}, {"ID_STORAGE", "Склад/торг.точка|ID", 50},
                   {"NAME_STORAGE", "Склад/торг.точка|Наименование", 150},        {"ID_DB_USERS", "Пользователь/кассир|ID", 50},
                   {"NAME_USER", "Пользователь/кассир|Имя/ФИО", 130},            {"INN_USER", "Пользователь/кассир|ИНН", 90},
                   {"NAME_GOODS_GROUP", "Товарная группа", 160},                   {"SUMMARY", "Документов на суммы|В стоимости продажи", 90},
                   {"SUMMARY_SUP", "Документов на суммы|В стоимости закупки", 90},  {"SUMMARY_MARGIN", "Документов на суммы|Наценка", 80},
                   {"AVG_PERCENT_MARGIN", "Документов на суммы|% нац.", 50},        {"PERCENT_PAYMENT", "Вознаграждение|%", 50},
                   {"AVG_PERCENT_PAYMENT", "Вознаграждение|Ср. %", 50},             {"SUMMARY_PAYMENT", "Вознаграждение|Сумма", 80}};
    // Field names are plain ASCII, while the titles are Cyrillic UTF-8 literals that fromLatin1()
    // would garble, hence the two conversions.
    for (const auto &c : columns)
        AddGridColumn(Grid, QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, -1);
    Grid->SetReadOnly(true);

    SpButtonOpen = ToolBar->addAction(QStringLiteral("Открыть"), this, [this] { Open(false); });
    SpButtonOpen->setObjectName(QStringLiteral("SpButtonOpen"));
    SpButtonOpen->setToolTip(QStringLiteral("Открыть/обновить"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, &TOutSummariesAndUsersForm::SpButtonPrintClick);
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    SpButtonPrint->setToolTip(QStringLiteral("Печать"));
    // Called here and not in the base constructor, where virtual calls would not yet reach the
    // overrides of this class. The widgets those overrides use are all in place by now.
    InitFrame();
    // Connected after InitFrame(), so control changes made during it do not redefine the rules one
    // by one. From here on each change of a colour or bold box takes effect at once.
    for (const LevelControls &l : levels()) {
        for (ColorBox *c : {l.font, l.background})
            connect(c, &QComboBox::currentIndexChanged, this, &TOutSummariesAndUsersForm::DefineLevelColours);
        connect(l.bold, &QCheckBox::toggled, this, &TOutSummariesAndUsersForm::DefineLevelColours);
    }
}

// Members are destroyed before the base class deletes child objects, so FRates goes first while
// FPercentsSource is still alive. Detaching the data set here keeps the source from pointing at
// freed memory.
TOutSummariesAndUsersForm::~TOutSummariesAndUsersForm() { FPercentsSource->SetDataSet(nullptr); }

// Single table of the subtotal levels, used for painting, loading and saving. It copies the widget
// pointers, so it is of use only once the constructor has created them. The rule text must match
// what LevelRule() returns; the key is the prefix of the ini names, so "SumTotal" gives
// SumTotalColor, SumTotalColorBG and SumTotalBold.
std::vector<TOutSummariesAndUsersForm::LevelControls> TOutSummariesAndUsersForm::levels() const
{
    return {{"SumTotal", "SumTotal", EditSumColorTotal, EditSumColorTotalBG, CheckSumTotalBold},
            {"SumStorageGroups", "SumStorageGroups", EditSumColorStorageGroups, EditSumColorStorageGroupsBG, CheckSumStorageGroupsBold},
            {"SumStorage", "SumStorage", EditSumColorStorage, EditSumColorStorageBG, CheckSumStorageBold},
            {"SumUser", "SumUser", EditSumColorUser, EditSumColorUserBG, CheckSumUserBold}};
}

// Copies the state of the controls into the named grid rules that CellParams() later looks up by
// the name from LevelRule().
void TOutSummariesAndUsersForm::DefineLevelColours()
{
    for (const LevelControls &l : levels())
        Grid->SetShowColumnProperty(QString::fromLatin1(l.rule), QString(), l.font->Selected(), l.background->Selected(), l.bold->isChecked());
    // The cells are drawn on the viewport, so that is the widget to update. The new colours show
    // without running the report again.
    Grid->viewport()->update();
}

// The tags are tested from the widest level to the narrowest and the first one equal to 1 wins, so
// a row may carry several. For example, tags 0, 1, 1, 1 give "SumStorageGroups", and 0, 0, 0, 1
// give "SumUser".
QString TOutSummariesAndUsersForm::LevelRule(int Tag1, int Tag2, int Tag3, int Tag4)
{
    if (Tag1 == 1)
        return QStringLiteral("SumTotal");
    if (Tag2 == 1)
        return QStringLiteral("SumStorageGroups");
    if (Tag3 == 1)
        return QStringLiteral("SumStorage");
    if (Tag4 == 1)
        return QStringLiteral("SumUser");
    return QString();
}

// Reads the tags from the current record of the result set, so it depends on that set standing on
// the row being painted. The result must contain TAG1 to TAG4. Detail rows have no rule and keep
// the font and background passed in.
void TOutSummariesAndUsersForm::CellParams(Field *field, CellFont &font, TColor &background, bool)
{
    MemDataSet *ds = ResultDataSet();
    auto tag = [ds](const char *n) { return ds->FieldByName(QString::fromLatin1(n))->AsInteger(); };
    const QString rule = LevelRule(tag("TAG1"), tag("TAG2"), tag("TAG3"), tag("TAG4"));
    if (!rule.isEmpty())
        Grid->GetShowColumnProperty(rule, field, font, background);
}

// Restores the saved state and creates the reference elements and tree helpers, which stay null
// until then. The order counts: saved values come first, then the limits for the workstation and
// the user, which override them, and the colour rules last, once their controls are loaded.
void TOutSummariesAndUsersForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = SettingsSection();
    Pager->setCurrentIndex(1);
    const struct
    {
        QComboBox *box;
        const char *key;
    } combos[] = {{CheckGroups, "CheckGroups"}, {EditGroupStorageType, "EditGroupStorageType"}, {EditInfoPreq, "EditInfoPreq"},
                  {EditInfoPreqIn, "EditInfoPreqIn"}};
    // Clamps the saved index to the items there are, as the ini file may hold anything: with three
    // items a stored 7 becomes 2 and a stored -1 becomes 0.
    for (const auto &c : combos)
        c.box->setCurrentIndex(qBound(0, ini.ReadInteger(section, QString::fromLatin1(c.key), 0), c.box->count() - 1));
    CheckCallSummContracts->setChecked(ini.ReadBool(section, QStringLiteral("CheckCallSummContracts"), false));
    CheckFixEditMinDate->setChecked(ini.ReadBool(section, QStringLiteral("CheckFixEditMinDate"), false));
    CheckFixEditMaxDAte->setChecked(ini.ReadBool(section, QStringLiteral("CheckFixEditMaxDAte"), false));
    // A stored date is used only if its box was saved as checked; otherwise the field stays blank
    // as the constructor left it.
    if (CheckFixEditMinDate->isChecked())
        EditMinDate->SetDate(ini.ReadDate(section, QStringLiteral("EditMinDate"), 0));
    if (CheckFixEditMaxDAte->isChecked())
        EditMaxDate->SetDate(ini.ReadDate(section, QStringLiteral("EditMaxDate"), 0));

    const TzvRefElementClass &orgs = RefElementClass<tp2RefElementOrgs>();
    // Makes the handler that carries a choice in a combo edit over to its tree. It takes the
    // address of the member because the element is assigned only when BindComboEditToElement()
    // returns; a call during binding would find null and do nothing.
    auto follow = [this](TzvRefElement **e, CheckTreeView *tree) {
        return [e, tree](QObject *) {
            if (*e)
                (*e)->SynchronizeTo(tree);
        };
    };
    FStorage = BindComboEditToElement(EditStorage, orgs, QStringLiteral("FilterIsStorage"), follow(&FStorage, ListStorages));
    FDocReason = BindComboEditToElement(EditDocReason, RefElementClass<tp2RefElementDocReasons>(), QStringLiteral("FilterIsOutDocReason"),
                                        follow(&FDocReason, ListDocReasons));
    FUser = BindComboEditToElement(EditUser, RefElementClass<tp2RefElementusers>(), QString(), follow(&FUser, ListUsers));
    FStorages = new TTreeViewHelperStorages(ListStorages);
    FDocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
    FUsers = new TTreeViewHelperDBUsers(ListUsers);
    // Set before GenerateList(), so that the list is built with this option on.
    FUsers->UseNull = true;
    const std::pair<TTreeViewHelper *, TzvComboEdit *> synced[] = {{FStorages, EditStorage}, {FDocReasons, EditDocReason}, {FUsers, EditUser}};
    // The list has to be filled before saved checks can be put back, and the edit is brought into
    // line after that. The handler is connected last, so restoring the checks does not set it off;
    // later it passes each change in the tree to the edit, the opposite way to follow().
    for (const auto &[tree, edit] : synced) {
        tree->GenerateList();
        tree->RestoreGrid();
        tree->RestoreCheckedList();
        tree->SynchronizeTo(edit);
        // Plain copies, because a lambda cannot capture structured bindings before C++20.
        TTreeViewHelper *t = tree;
        TzvComboEdit *e = edit;
        connect(t->Model(), &TCheckTreeModel::checkChanged, this, [t, e](TTreeNode *) { t->SynchronizeTo(e); });
    }
    // Placed after the restore, so the workstation's storage replaces a saved choice in the edit.
    // Both controls are then locked to keep the user from changing it.
    if (ini.UseOnlyCurrentStorage()) {
        SetComboID(EditStorage, ini.CurrentStorage());
        EditStorage->setEnabled(false);
        ListStorages->setEnabled(false);
    }
    // The same lock for users: without the policy the edit is set to the current user, whatever
    // the last session had saved.
    if (!revenuePolicy(QStringLiteral("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS"))) {
        SetComboID(EditUser, CurrentUserID());
        EditUser->setEnabled(false);
        ListUsers->setEnabled(false);
    }
    FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
    FGoodsGroups->GenerateList();
    FGoodsGroups->RestoreCheckedList();
    FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
    FParentOrgs->UseNull = true;
    FParentOrgs->GenerateList();
    FParentOrgs->RestoreGrid();
    FRates->Load(ini, section);

    // The fallback for a missing key is what the control shows now, which on a first start is the
    // default from the constructor.
    for (const LevelControls &l : levels()) {
        const QString k = QString::fromLatin1(l.key);
        l.font->SetSelected(TColor(ini.ReadInteger(section, k + QStringLiteral("Color"), int(l.font->Selected()))));
        l.background->SetSelected(TColor(ini.ReadInteger(section, k + QStringLiteral("ColorBG"), int(l.background->Selected()))));
        l.bold->setChecked(ini.ReadBool(section, k + QStringLiteral("Bold"), l.bold->isChecked()));
    }
    for (QCheckBox *b : {CheckShowTotalSummary, CheckShowOrgGroupsSummary, CheckShowOrgsSummary, CheckShowUsersSummary})
        b->setChecked(ini.ReadBool(section, b->objectName(), true));
    DefineLevelColours();
}

// Mirrors ReadSettings() key by key. Combo and check boxes are stored under their object names,
// while ReadSettings() spells some of the same keys as literals, so a rename has to be made in
// both places.
void TOutSummariesAndUsersForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = SettingsSection();
    for (QComboBox *c : {CheckGroups, EditGroupStorageType, EditInfoPreq, EditInfoPreqIn})
        ini.WriteInteger(section, c->objectName(), c->currentIndex());
    for (QCheckBox *b : {CheckCallSummContracts, CheckFixEditMinDate, CheckFixEditMaxDAte, CheckShowTotalSummary, CheckShowOrgGroupsSummary,
                         CheckShowOrgsSummary, CheckShowUsersSummary})
        ini.WriteBool(section, b->objectName(), b->isChecked());
    // Both dates are written whatever the fix boxes say; it is ReadSettings() that decides by the
    // box whether to use them.
    ini.WriteDate(section, QStringLiteral("EditMinDate"), EditMinDate->Date());
    ini.WriteDate(section, QStringLiteral("EditMaxDate"), EditMaxDate->Date());
    for (const LevelControls &l : levels()) {
        const QString k = QString::fromLatin1(l.key);
        ini.WriteInteger(section, k + QStringLiteral("Color"), int(l.font->Selected()));
        ini.WriteInteger(section, k + QStringLiteral("ColorBG"), int(l.background->Selected()));
        ini.WriteBool(section, k + QStringLiteral("Bold"), l.bold->isChecked());
    }
    // The helpers are created in ReadSettings(), so they are still null if settings are written
    // without having been read.
    for (TTreeViewHelper *t : {FStorages, FDocReasons, FGoodsGroups, FUsers})
        if (t) {
            t->SaveGrid();
            t->SaveCheckedList();
            t->SaveSorting();
        }
    FRates->Save(ini, section);
}

// Copies the controls into a structure the SQL builder can use without knowing the form. Simple
// values are fixed at this moment, but the tree filters are functions that read their trees when
// called.
TOutSummariesAndUsersQuery TOutSummariesAndUsersForm::Query() const
{
    TOutSummariesAndUsersQuery q;
    q.MinDate = EditMinDate->Date();
    q.MaxDate = EditMaxDate->Date();
    q.InfoPreq = EditInfoPreq->currentIndex();
    q.InfoPreqIn = EditInfoPreqIn->currentIndex();
    q.GroupStorageType = EditGroupStorageType->currentIndex();
    q.ShowTotal = CheckShowTotalSummary->isChecked();
    q.ShowStorageGroups = CheckShowOrgGroupsSummary->isChecked();
    q.ShowStorages = CheckShowOrgsSummary->isChecked();
    q.ShowUsers = CheckShowUsersSummary->isChecked();
    q.Contracts = CheckCallSummContracts->isChecked();
    q.Rates = FRates->Rates();
    q.UserID = revenueID(FUser);
    q.UserText = EditUser->text();
    q.StorageID = revenueID(FStorage);
    q.StorageText = EditStorage->text();
    q.DocReasonID = revenueID(FDocReason);
    q.DocReasonText = EditDocReason->text();
    // Users and storages count as unfiltered when everything is checked. Parent organisations and
    // document reasons pass false, so checking all of them still adds a condition.
    q.Users = revenueTree(FUsers, true);
    q.Storages = revenueTree(FStorages, true);
    q.ParentOrgs = revenueTree(FParentOrgs, false);
    q.DocReasons = revenueTree(FDocReasons, false);
    // Goods groups need their own function because the condition is made from two expressions, the
    // goods ID and a subquery for the goods code. Both refer to the alias ir, which the built SQL
    // must therefore define. The cast gives null for a missing helper, and the filter then stays
    // empty.
    if (auto *g = qobject_cast<TTreeViewHelperGoodsGroups *>(FGoodsGroups); g && g->HasChecked())
        q.GoodsGroups = [g](TIDArray &arr) {
            return g->GenCheckedSQL(QStringLiteral("ir.id_goods"), QStringLiteral("(select code from goods where id = ir.id_goods)"), &arr);
        };
    return q;
}

// Writes the corrected start date back to the field before Query() reads it, so the user, the SQL
// and the printout share the same date. A blank date is left alone. As it works on widgets, it
// must run on the GUI thread.
void TOutSummariesAndUsersForm::BuildQuery(TDBThread *Thread)
{
    if (fb::Database *db = revenueDB())
        if (EditMinDate->Date() > 0)
            EditMinDate->SetDate(TDocReasons(db).CorrectMinDateSeeDoc(EditMinDate->Date()));
    BuildOutSummariesAndUsersBlock(Query(), *Thread);
}

// Chooses display formats by field name, for float and BCD fields only, so IDs and texts keep
// theirs. SUMMARY_MARGIN gets the money format and AVG_PERCENT_MARGIN the percent one; a name with
// both words would count as money, since that test comes first.
void TOutSummariesAndUsersForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        Field *f = ds->Fields(i);
        const QString name = f->FieldName().toUpper();
        if (!f->IsFloatField() && !f->IsBCDField())
            continue;
        if (name.contains(QLatin1String("SUMMARY")))
            f->DisplayFormat = QStringLiteral(",#0.00;; ;");
        else if (name.contains(QLatin1String("PERCENT")))
            f->DisplayFormat = QStringLiteral(",0.##;;;");
    }
    ds->First();
}

// Serves both adding and changing. With Edit set the dialog starts from the current record; if the
// list is empty there is nothing to load and it opens as for a new rate. Nothing is stored when
// the dialog is cancelled.
void TOutSummariesAndUsersForm::BtnIncPercentClick(bool Edit)
{
    TEditPercForm dialog(this);
    MemDataSet &rates = FRates->Data();
    if (Edit && !rates.IsEmpty()) {
        dialog.SetGroupID(rates.FieldByName(QStringLiteral("ID_GOODS_GROUPS"))->AsLargeInt());
        dialog.EditPercent->setValue(rates.FieldByName(QStringLiteral("PERCENT"))->AsFloat());
    }
    if (!ExecDialog(dialog))
        return;
    FRates->SetRate(dialog.GroupID(), dialog.EditPercent->value());
}

// Deletes the current record of the list after a confirmation. The empty check comes first, so the
// user is not asked about a record that does not exist.
void TOutSummariesAndUsersForm::BtnDelPercentClick()
{
    MemDataSet &rates = FRates->Data();
    if (rates.IsEmpty())
        return;
    if (GetConfirm(QStringLiteral("Удалить запись?")) == 1)
        rates.Delete();
}

// Prints the rows already loaded and does not run the query itself, so it stops with a hint if
// nothing has been opened. The print right is checked next, before anything is passed to
// RepoManager.
void TOutSummariesAndUsersForm::SpButtonPrintClick()
{
    if (!IsShown()) {
        CreateHintW(QStringLiteral("Таблица не открыта!"));
        return;
    }
    if (!revenuePolicy(PrintRight)) {
        // Needs no null check: revenuePolicy() returns false only when a user program exists.
        UserProgram()->ShowWarning();
        return;
    }
    RepoManager->SetDataSet(ResultDataSet());
    // The variables come from the controls as they stand now, not from the query that filled the
    // data set. Report templates find them by name, so the unusual spellings below have to stay as
    // they are.
    RepoManager->SetVariable(QStringLiteral("VARMINDATE"), Variant::fromDateTime(EditMinDate->Date()));
    RepoManager->SetVariable(QStringLiteral("VARMAXDATE"), Variant::fromDateTime(EditMaxDate->Date()));
    RepoManager->SetVariable(QStringLiteral("VARUSER"), Variant(revenueID(FUser)));
    RepoManager->SetVariable(QStringLiteral("VARUSER_NAME"), Variant(EditUser->text()));
    RepoManager->SetVariable(QStringLiteral("VARParentOrgList"), Variant(FParentOrgs ? FParentOrgs->GetCheckedIDsAsString() : QString()));
    RepoManager->SetVariable(QStringLiteral("VARParentORgNameList"),
                             Variant(FParentOrgs ? FParentOrgs->GetCheckedNamesAsString() : QString()));
    RepoManager->Execute(0);
}
