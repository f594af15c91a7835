/*
 * Shows client contracts in a grid: the filter widgets are copied into the journal model, the
 * model supplies a query thread, and the loaded rows return with totals and dependent lists.
 * Loading is asynchronous, so Open detaches the grid's data source and starts the thread, and
 * openTerminate attaches it again and fills the labels. FThread marks a running query and turns
 * further opens away, while FLoading mutes the scroll handler during bulk changes. Edit, payment
 * and delete actions work on the current row and then refresh one row or the whole list. Settings
 * are read at the end of construction, once the widgets exist, and written back in the destructor.
 */
#include "ContractsOutUnit.h"

#include "ContractColorsPage.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "ContractPickers.h"
#include "DBThread.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "EditContractOutUnit.h"
#include "EditInPayUnit.h"
#include "Exceptions.h"
#include "FieldTreeSync.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "LedgerUiCommon.h"
#include "MoneyOrgCardUnit.h"
#include "MyDBIniFile.h"
#include "MyFastScript.h"
#include "PaymentFormsCommon.h"
#include "RepoManagerService.h"
#include "ScriptDataSets.h"
#include "ToolbarHelperUnit.h"
#include "TreeViewHelperRef.h"
#include "ZVCurrencyLabel.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"
#include "WinColors.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The function-local static is constructed on the first call, so the setter may run before any
// window exists and in any initialisation order. Returning a reference lets the setter and the
// readers share one object. It stays an empty std::function until a handler is set, which is why
// callers test it.
std::function<void(qint64)> &ServiceJobsHandler()
{
    static std::function<void(qint64)> handler;
    return handler;
}


// The first member is the dataset field, the second the caption, the third the width. Columns that
// belong together repeat the same caption text before the bar, so a change to such a group name
// has to be made in every row of the group.
const TLedgerGridColumn kContractColumns[] = {
    {"name_org", "Организация", 160},
    {"date_doc", "Дата", 75},
    {"Number_doc", "Номер", 60},
    {"date_start", "Действие договора|Дата начала", 75},
    {"date_end", "Действие договора|Дата окончания", 75},
    {"days_end", "Действие договора|Срок действия", 55},
    {"last_dt", "Действие договора|Расчетная дата окончания действия ", 90},
    {"comments", "Комментарии", 140},
    {"name_orgs_accounts", "Счет контрагента|Наименование", 110},
    {"account_orgs_accounts", "Счет контрагента|Счет", 110},
    {"Summary", "Сумма", 80},
    {"SUMMARY_BALANCE", "Остаток по оплате", 80},
    {"time_start", "Время|начало", 45},
    {"time_end", "Время|окончание", 45},
    {"discount", "Скидка", 50},
    {"name_out_orgs_contract_types", "Тип договора", 110},
    {"NAME_OUT_ORGS_CONTRACT_TYPES_GR", "Группа типовых договоров", 110},
    {"name_manager", "Менеджер", 100},
    {"days_sleep", "Заморозка|Дней", 45},
    {"max_sleep_days", "Заморозка|макс.дней", 45},
    {"count_sleep", "Заморозка|заморозок", 45},
    {"name_storage", "Внутр.предприятие /склад", 110},
    {"pay_deadline", "Срок оплаты", 75},
    {"SUMMARY_PAY", "Оплачено", 80},
    {"iscommon", "Общий тип контракта", 45},
    {"VISITORS_COUNT", "Макс. количество визитов|Ограничение", 60},
    {"VISITORS_COUNT_FIXED", "Макс. количество визитов|По факту", 60},
    {"VISITORS_COUNT_BALANCE", "Макс. количество визитов|Остаток", 60},
    {"MDLP_CONTRACT_TYPE_TEXT", "Тип договора в МДЛП", 140},
    {"MDLP_SOURCE_TYPE_TEXT", "Тип источника финансирования", 140},
    {"ID_PUBLIC", "Идентификатор госконтракта", 110},
    {"ID_PUBLIC1", "Реестровый номер контракта в ЕИС СЗ", 110},
    {"NAME_ORGS_ACCOUNTS_STORAGE", "Счет нашего предприятия (наим)", 110},
    {"ACCOUNT_ORGS_ACCOUNTS_STORAGE", "Счет нашего предприятия", 110},
};

// The class name doubles as the ini section, so renaming the class loses the stored settings. The
// calls run inside the constructor and destructor, where the virtual metaObject resolves to this
// class, so reading and writing meet in the same section.
QString FormSection(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()); }

bool Allowed(const char *key) { return UserProgram()->CheckPolicy(QString::fromLatin1(key)); }

} // namespace

// Replaces the handler shared by all windows. A window fixes the visibility of its service-jobs
// action while it is constructed, so the handler has to be set before the window is created for
// the action to appear.
void SetServiceJobsOfContractHandler(std::function<void(qint64)> Handler) { ServiceJobsHandler() = std::move(Handler); }

// Order matters here. Toolbar actions come first because the popup menu reuses them, then the
// pages and grids, then the bindings and the tree, and last the settings and colours, which
// dereference widgets built earlier.
TContractsOutForm::TContractsOutForm(QWidget *owner) : QDialog(owner)
{
    // Closing deletes the object, so the form must live on the heap, and the destructor is the
    // point where its settings are saved.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Договоры с клиентами "));
    resize(1200, 720);
    // The action methods reach both dialogs through these members and not by name. A zero id from
    // EditContract means there is no row to refresh, while the result of EditPayment is not used.
    EditContract = [](bool editable, qint64 org, qint64 id) { return EditContractOut(editable, org, id); };
    EditPayment = [](int kind, qint64 org, qint64 id, qint64 doc, Currency sum) { return EditInPayment(kind, org, id, doc, sum); };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildToolBar();
    layout->addWidget(ToolBar);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    auto *tl = new QHBoxLayout(top);
    tl->setContentsMargins(4, 2, 4, 2);
    EditOrg = new TzvComboEdit(top);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    tl->addWidget(new QLabel(QStringLiteral("покупатель/организация"), top));
    tl->addWidget(EditOrg, 1);
    layout->addWidget(top);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    auto *settings = new QWidget(PageControl);
    settings->setObjectName(QStringLiteral("TabSettings"));
    buildFilters(settings);
    PageControl->addTab(settings, QStringLiteral("Настройки"));
    auto *types = new QWidget(PageControl);
    types->setObjectName(QStringLiteral("TabContractTypes"));
    auto *tyl = new QVBoxLayout(types);
    ListContractTypes = new CheckTreeView(types);
    ListContractTypes->setObjectName(QStringLiteral("ListContractTypes"));
    ListContractTypes->SetColumns({QStringLiteral("Наименование"), QStringLiteral("ID")});
    tyl->addWidget(ListContractTypes);
    PageControl->addTab(types, QStringLiteral("Типовые договора"));
    ColorsPage = new TContractColorsPage(true, PageControl);
    ColorsPage->setObjectName(QStringLiteral("TabColors"));
    // Cell colours are worked out in the grid's paint callback, so after the rules are reloaded a
    // repaint of the viewport is enough and the query need not run again.
    ColorsPage->OnAccept = [this] {
        GetColors();
        Grid->viewport()->update();
    };
    PageControl->addTab(ColorsPage, QStringLiteral("Цвета"));

    // "Данные": the list with its totals and the freeze panel, the goods and service lists below.
    auto *data = new QWidget(PageControl);
    data->setObjectName(QStringLiteral("TabData"));
    auto *dl = new QVBoxLayout(data);
    dl->setContentsMargins(0, 0, 0, 0);
    SplitterBottom = new QSplitter(Qt::Vertical, data);
    SplitterBottom->setObjectName(QStringLiteral("SplitterBottom"));
    SplitterRight = new QSplitter(Qt::Horizontal, SplitterBottom);
    SplitterRight->setObjectName(QStringLiteral("SplitterRight"));
    auto *listPanel = new QWidget(SplitterRight);
    auto *ll = new QVBoxLayout(listPanel);
    ll->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(listPanel);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this, &Journal.List);
    Grid->SetDataSource(DS);
    AddLedgerColumns(Grid, kContractColumns);
    ll->addWidget(Grid, 1);
    auto *totals = new QWidget(listPanel);
    totals->setObjectName(QStringLiteral("PanelTotals"));
    auto *tol = new QHBoxLayout(totals);
    tol->setContentsMargins(4, 0, 4, 0);
    // The label pointer is taken by reference, so the lambda itself fills the member that
    // showTotals later writes to.
    auto money = [&](TZVCurrencyLabel *&l, const char *name, const QString &caption) {
        tol->addWidget(new QLabel(caption, totals));
        l = new TZVCurrencyLabel(totals);
        l->setObjectName(QString::fromLatin1(name));
        l->SetCurrency(true);
        tol->addWidget(l);
    };
    money(LabSummary, "LabSummary", QStringLiteral("Итого на сумму:"));
    money(LabSummaryPay, "LabSummaryPay", QStringLiteral("Оплачено:"));
    money(LabSummaryBalance, "LabSummaryBalance", QStringLiteral("Остаток:"));
    money(LabSummaryExpired, "LabSummaryExpired", QStringLiteral("Просрочено:"));
    tol->addStretch(1);
    ll->addWidget(totals);
    SplitterRight->addWidget(listPanel);
    PanelSleep = buildSleepPanel();
    SplitterRight->addWidget(PanelSleep);
    SplitterBottom->addWidget(SplitterRight);
    PanelBottom = buildSpecPanel();
    SplitterBottom->addWidget(PanelBottom);
    dl->addWidget(SplitterBottom);
    // Keep this as the last tab. openTerminate brings the data forward by selecting count() - 1,
    // which with the four tabs added here is index 3.
    PageControl->addTab(data, QStringLiteral("Данные"));

    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu"));
    // The menu holds the same QAction objects as the toolbar, so enabling, hiding or triggering
    // one of them applies in both places.
    for (QAction *a : {ActionRefresh, ActionInsert, ActionEdit, ActionDelete, ActionMoney, ActionPay, ActionServiceJobs})
        popup->addAction(a);
    Grid->SetPopupMenu(popup);
    Grid->OnDblClick = [this] { ActionEditExecute(); };
    // Runs for cells as they are drawn. The row rule is chosen by comparing the contract's last
    // date with today, and the rule for the visits balance runs second, working on the font and
    // background the first one left. The rule names used must be those registered by GetColors.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        if (!Journal.HasRow())
            return;
        Grid->GetShowColumnProperty(TContractsOutJournal::RowRule(Journal.Current("LAST_DT"), Journal.Today()), f, font, bg);
        if (TContractsOutJournal::VisitsRule(Journal.Current("VISITORS_COUNT_BALANCE")))
            Grid->GetShowColumnProperty(QStringLiteral("VISITORS_COUNT_BALANCE"), f, font, bg);
    };
    // Loading, locating and deleting move the cursor by program. With FLoading set those moves are
    // ignored, and the method that set it calls CDSAfterScroll itself once the final row is
    // current.
    Journal.List.AfterScroll = [this](DataSet &) {
        if (!FLoading)
            CDSAfterScroll();
    };

    // A failure in this block is shown as a hint and construction goes on, so the window still
    // opens. ContractTypesTree may then be missing, which is why later code tests it before use.
    try {
        new TToolbarHelper(ToolBar, true);
        new TToolbarHelper(ToolBarSleep, true);
        new TToolbarHelper(ToolBarSpec, true);
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOutOrgs"));
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditManager, RefElementClass<tp2RefElementManagers>());
        // The typical-contract field and its tree follow each other.
        BindComboEditToElement(EditContractType, RefElementClass<Tp2RefElementOutOrgsContractTypes>(), QString(),
                               FollowFieldInTree(FSyncing, &ContractTypesTree, EditContractType));
        BindComboEditToElement(EditContractTypeGroup, RefElementClass<Tp2RefElementOutOrgsContractTypeGroups>());
        // The field binding above received the address of this pointer, not its value, because the
        // tree is created only now. Nodes are generated before the state saved by the destructor
        // is restored onto them, and the result is then written to the field under the same
        // FSyncing flag that the field uses.
        ContractTypesTree = new TTreeViewHelperOutOrgsContractTypes(ListContractTypes);
        ContractTypesTree->GenerateList();
        ContractTypesTree->RestoreGrid();
        WriteTreesToFields(FSyncing, this, {{ContractTypesTree, EditContractType}});
        Freezes.ReadSettings();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    readSettings();
    // The buttons reflect the user's rights at the time the window is built. The matching Execute
    // methods check the same policy keys again, so keep the keys in step.
    ActionMoney->setEnabled(Allowed("MONEYS:CARD"));
    ActionPay->setEnabled(Allowed("MONEYS:PAY"));
    ActionServiceJobs->setVisible(bool(ServiceJobsHandler()));
    GetColors();
    PageControl->setCurrentIndex(0);
    updateSpecActions();
}

TContractsOutForm::~TContractsOutForm()
{
    // Stop the query before anything else is taken down: its completion callback captures this
    // form and it loads into Journal.List.
    StopPaymentQuery(FThread.data());
    // The handler captures this form and updates its panels, so it is removed before the dataset
    // can move or close during destruction.
    Journal.List.AfterScroll = nullptr;
    // An exception leaving a destructor ends the program, so a failure to save settings is
    // swallowed. The form settings go first; if they fail, the tree state is not saved either.
    try {
        writeSettings();
        if (ContractTypesTree)
            ContractTypesTree->SaveGrid();
    } catch (const Exception &) {
    }
    // The data source is created with the form as its owner and so can outlive the form's own
    // members. It is detached from Journal.List before that list is destroyed.
    DS->SetDataSet(nullptr);
}

// Creates the actions and connects them through lambdas, which drop the checked argument of
// triggered. The export menu stays empty here and is filled by readSettings.
void TContractsOutForm::buildToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    auto action = [&](const char *name, const QString &caption, const QString &hint, QKeySequence key = {}) {
        return AddLedgerAction(ToolBar, caption, hint, name, key);
    };
    ActionRefresh = action("ActionRefresh", QStringLiteral("Открыть"), QStringLiteral("Открыть/обновить информацию"), QKeySequence(Qt::Key_F3));
    ActionInsert = action("ActionInsert", QStringLiteral("Новый"), QStringLiteral("Создать новый договор"), QKeySequence(Qt::Key_Insert));
    ActionEdit = action("ActionEdit", QStringLiteral("Редактировать"), QStringLiteral("Открыть и редактировать договор"), QKeySequence(Qt::Key_F2));
    ActionDelete = action("ActionDelete", QStringLiteral("Удалить"), QStringLiteral("Удалить договор"), QKeySequence(Qt::Key_Delete));
    ActionMoney = action("ActionMoney", QStringLiteral("Взаиморасчеты"), QStringLiteral("Взаиморасчеты с контрагентом"));
    ActionPay = action("ActionPay", QStringLiteral("Оплата"), QStringLiteral("Внести оплату к договору"));
    ActionServiceJobs = action("ActionServiceJobs", QStringLiteral("Журнал услуг"), QStringLiteral("Журнал услуг с фильтрацией по данному договору"));
    ActionPrint = action("ActionPrint", QStringLiteral("Печать"), QStringLiteral("Печать списка"));
    ActionPrintDogovor = action("ActionPrintDogovor", QStringLiteral("Печать дог."), QStringLiteral("Печать договора"));
    BtnExportList = new QToolButton(ToolBar);
    BtnExportList->setObjectName(QStringLiteral("BtnExportList"));
    BtnExportList->setText(QStringLiteral("Экспорт"));
    BtnExportList->setToolTip(QStringLiteral("Экспорт списка"));
    // In this mode a click on the button body emits clicked, while the arrow opens the menu. The
    // handler connected below can therefore run the default item directly.
    BtnExportList->setPopupMode(QToolButton::MenuButtonPopup);
    auto *exportMenu = new QMenu(BtnExportList);
    exportMenu->setObjectName(QStringLiteral("PMExport"));
    BtnExportList->setMenu(exportMenu);
    ToolBar->addWidget(BtnExportList);
    ToolBar->addSeparator();
    LabRecordCount = new QLabel(ToolBar);
    LabRecordCount->setObjectName(QStringLiteral("LabRecordCount"));
    ToolBar->addWidget(LabRecordCount);

    connect(ActionRefresh, &QAction::triggered, this, [this] { ActionRefreshExecute(); });
    connect(ActionInsert, &QAction::triggered, this, [this] { ActionInsertExecute(); });
    connect(ActionEdit, &QAction::triggered, this, [this] { ActionEditExecute(); });
    connect(ActionDelete, &QAction::triggered, this, [this] { ActionDeleteExecute(); });
    connect(ActionMoney, &QAction::triggered, this, [this] { ActionMoneyExecute(); });
    connect(ActionPay, &QAction::triggered, this, [this] { ActionPayExecute(); });
    connect(ActionServiceJobs, &QAction::triggered, this, [this] { ActionServiceJobsExecute(); });
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });
    connect(ActionPrintDogovor, &QAction::triggered, this, [this] { ActionPrintDogovorExecute(); });
    connect(BtnExportList, &QToolButton::clicked, this, [exportMenu] {
        // ExportClick makes the chosen item the default, so the button body repeats the last
        // export used. A negative index, meaning that no default is set, or one past the end does
        // nothing.
        const int i = GetDefaultMenuItemIndex(exportMenu, false);
        if (i >= 0 && i < exportMenu->actions().size())
            exportMenu->actions().at(i)->trigger();
    });
}

// The three lambdas share the row counter and raise it in their last addWidget call, so a label
// and its fields land on the same row. The twelve calls fill rows 0 to 11 and leave row at 12,
// which takes the vertical stretch. Single fields span columns 1 to 4, the same width that a
// period uses for two dates and two check boxes.
void TContractsOutForm::buildFilters(QWidget *page)
{
    auto *g = new QGridLayout(page);
    int row = 0;
    auto combo = [&](QComboBox *&c, const char *name, const QString &caption, const QStringList &items) {
        c = new QComboBox(page);
        c->setObjectName(QString::fromLatin1(name));
        c->addItems(items);
        g->addWidget(new QLabel(caption, page), row, 0);
        g->addWidget(c, row++, 1, 1, 4);
    };
    auto bound = [&](TzvComboEdit *&e, const char *name, const QString &caption) {
        e = new TzvComboEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        g->addWidget(new QLabel(caption, page), row, 0);
        g->addWidget(e, row++, 1, 1, 4);
    };
    auto period = [&](const QString &caption, QCheckBox *&fixMin, const char *fixMinName, DateEdit *&min, const char *minName,
                      QCheckBox *&fixMax, const char *fixMaxName, DateEdit *&max, const char *maxName) {
        min = new DateEdit(page);
        min->setObjectName(QString::fromLatin1(minName));
        max = new DateEdit(page);
        max->setObjectName(QString::fromLatin1(maxName));
        fixMin = new QCheckBox(QStringLiteral("фикс."), page);
        fixMin->setObjectName(QString::fromLatin1(fixMinName));
        fixMax = new QCheckBox(QStringLiteral("фикс."), page);
        fixMax->setObjectName(QString::fromLatin1(fixMaxName));
        g->addWidget(new QLabel(caption, page), row, 0);
        g->addWidget(min, row, 1);
        g->addWidget(fixMin, row, 2);
        g->addWidget(max, row, 3);
        g->addWidget(fixMax, row++, 4);
    };
    // The captions come from the query and journal classes, and FiltersToModel passes the bare
    // currentIndex back to them. The order of the names is therefore part of the filter's meaning:
    // do not sort or insert items here.
    combo(EditStatus, "EditStatus", QStringLiteral("-фильтрация по статусу"), TContractsOutQuery::StatusNames());
    combo(EditOrder, "EditOrder", QStringLiteral("-сортировка"), TContractsOutQuery::OrderNames());
    bound(EditStorage, "EditStorage", QStringLiteral("-внутр.предприятие /склад"));
    bound(EditManager, "EditManager", QStringLiteral("-менеджер"));
    bound(EditContractType, "EditContractType", QStringLiteral("-типовой договор"));
    bound(EditContractTypeGroup, "EditContractTypeGroup", QStringLiteral("-группа договоров"));
    combo(EditIsCommon, "EditIsCommon", QStringLiteral("-статус \"Общий тип\""), TContractsOutQuery::IsCommonNames());
    period(QStringLiteral("-период"), CheckFixMindate, "CheckFixMindate", EditMindate, "EditMindate", CheckFixMaxDate, "CheckFixMaxDate",
           EditMaxDate, "EditMaxDate");
    period(QStringLiteral("-период начала действия"), CheckFixMinDateStart, "CheckFixMinDateStart", EditMinDateStart, "EditMinDateStart",
           CheckFixMaxDateStart, "CheckFixMaxDateStart", EditMaxDateStart, "EditMaxDateStart");
    period(QStringLiteral("-период окончания действия"), CheckFixMinDateEnd, "CheckFixMinDateEnd", EditMinDateEnd, "EditMinDateEnd",
           CheckFixMaxDateEnd, "CheckFixMaxDateEnd", EditMaxDateEnd, "EditMaxDateEnd");
    combo(EditOrderSpecSJ, "EditOrderSpecSJ", QStringLiteral("-cортировка в спецификациях по услугам"), TOrgsSpecSJ::OrderNames());
    combo(EditOrderSpecGoods, "EditOrderSpecGoods", QStringLiteral("-cортировка в спецификациях по товарам"),
          TContractsOutJournal::OrderSpecGoodsNames());
    g->setRowStretch(row, 1);
    g->setColumnStretch(5, 1);
}

// Restores the window state. The check boxes are read first because they decide whether a stored
// date is used at all; then the minima, then the maxima that are compared with them.
void TContractsOutForm::readSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = FormSection(this);
    for (QObject *c : std::initializer_list<QObject *>{EditStatus, EditOrder, EditOrderSpecSJ, EditOrderSpecGoods, EditIsCommon,
                                                        CheckFixMindate, CheckFixMaxDate, CheckFixMinDateStart, CheckFixMaxDateStart,
                                                        CheckFixMinDateEnd, CheckFixMaxDateEnd})
        ReadComponent(ini, c);
    // Without its check box the lower date starts at today, whatever was saved. The other dates
    // start at 0, which stands for no date.
    const DateTime today = dt::DateOf(dt::Date());
    EditMindate->SetDate(today);
    if (CheckFixMindate->isChecked())
        ReadComponent(ini, EditMindate);
    EditMaxDate->SetDate(0);
    if (CheckFixMaxDate->isChecked()) {
        ReadComponent(ini, EditMaxDate);
        // A stored upper date may lie before a lower date that has just been reset to today. With
        // 10 June as the lower date and a stored 1 June, the upper one becomes 10 June. Zero is
        // left alone, since it means no upper limit.
        if (EditMaxDate->Date() != 0 && EditMaxDate->Date() < EditMindate->Date())
            EditMaxDate->SetDate(EditMindate->Date());
    }
    const std::pair<QCheckBox *, DateEdit *> ranges[] = {{CheckFixMinDateStart, EditMinDateStart}, {CheckFixMinDateEnd, EditMinDateEnd}};
    for (const auto &[fix, min] : ranges) {
        min->SetDate(0);
        if (fix->isChecked())
            ReadComponent(ini, min);
    }
    // Handled after the minima because each maximum is raised to its own minimum when it lies
    // below it, which keeps the range from being reversed.
    const std::tuple<QCheckBox *, DateEdit *, DateEdit *> maxima[] = {{CheckFixMaxDateStart, EditMaxDateStart, EditMinDateStart},
                                                                      {CheckFixMaxDateEnd, EditMaxDateEnd, EditMinDateEnd}};
    for (const auto &[fix, max, min] : maxima) {
        max->SetDate(0);
        if (!fix->isChecked())
            continue;
        ReadComponent(ini, max);
        if (min->Date() > max->Date())
            max->SetDate(min->Date());
    }
    // The value 1, also the default for a missing entry, selects the services action and anything
    // else the goods action. writeSettings stores 1 or 0 accordingly.
    const bool sj = ini.ReadInteger(section, QStringLiteral("actionspec"), 1) == 1;
    if (QMenu *m = ToolButton3->menu())
        m->setDefaultAction(sj ? ActionSpecSJ : ActionSpecGoods);
    // The export items come from the database ini. When there is no data module or no ini, none
    // are added here, and a menu that stays empty disables the button below.
    if (CustomIniFile *dbIni = DM() ? DM()->Ini() : nullptr)
        AddIniMenuItems(*dbIni, QStringLiteral("export_contractsout_scripts"), BtnExportList->menu(), [this](QAction *a) { ExportClick(a); });
    // The saved default is a position in the menu, so it can be applied only after the items have
    // been added.
    SetDefaultMenuItemIndex(BtnExportList->menu(), ini.ReadInteger(section, QStringLiteral("defaultExportPopupIndex"), -1), false);
    BtnExportList->setEnabled(!BtnExportList->menu()->actions().isEmpty());
    const int right = ini.ReadInteger(section, QStringLiteral("splitterright"), 260);
    const int bottom = ini.ReadInteger(section, QStringLiteral("splitterbottom1"), 200);
    // Just the size of the second pane is stored, and the first gets the remainder but at least
    // 100. At the initial 1200 by 720 with the default values this gives 940 and 260 across, and
    // 520 and 200 down.
    SplitterRight->setSizes({std::max(width() - right, 100), right});
    SplitterBottom->setSizes({std::max(height() - bottom, 100), bottom});
    NAutoSelectSpec->setChecked(ini.ReadBool(section, QStringLiteral("autoselectspec"), false));
    // A stored index outside the two pages is pulled back into range: 5 becomes 1 and -1 becomes
    // 0.
    PageControlBottom->setCurrentIndex(std::clamp(ini.ReadInteger(section, QStringLiteral("pagebottomindex"), 0), 0, 1));
}

// Mirrors readSettings and must use the same keys. Dates are written even when their check box is
// off, because reading ignores them in that case. The pane sizes are taken from live widgets, so
// this has to run while the child widgets still exist.
void TContractsOutForm::writeSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString section = FormSection(this);
    for (QObject *c : std::initializer_list<QObject *>{EditStatus, EditOrder, EditOrderSpecSJ, EditOrderSpecGoods, EditIsCommon,
                                                        CheckFixMindate, CheckFixMaxDate, CheckFixMinDateStart, CheckFixMaxDateStart,
                                                        CheckFixMinDateEnd, CheckFixMaxDateEnd, EditMindate, EditMaxDate, EditMinDateStart,
                                                        EditMaxDateStart, EditMinDateEnd, EditMaxDateEnd})
        WriteComponent(ini, c);
    ini.WriteInteger(section, QStringLiteral("actionspec"), ToolButton3->menu()->defaultAction() == ActionSpecSJ ? 1 : 0);
    ini.WriteInteger(section, QStringLiteral("splitterright"), PanelSleep->width());
    ini.WriteInteger(section, QStringLiteral("splitterbottom1"), PanelBottom->height());
    ini.WriteBool(section, QStringLiteral("autoselectspec"), NAutoSelectSpec->isChecked());
    ini.WriteInteger(section, QStringLiteral("pagebottomindex"), PageControlBottom->currentIndex());
    ini.WriteInteger(section, QStringLiteral("defaultExportPopupIndex"), GetDefaultMenuItemIndex(BtnExportList->menu(), false));
}

// Called at construction and again whenever the colours page is accepted, so the rules are
// registered repeatedly under the same names. Both grids must already exist. The numeric arguments
// are defaults for entries absent from the ini.
void TContractsOutForm::GetColors()
{
    TAppIniFile &ini = *GetAppIniFile();
    ColorsPage->Load();
    ColorsPage->ApplyRules(Grid);
    Grid->SetShowColumnProperty(QStringLiteral("VISITORS_COUNT_BALANCE"), QStringLiteral("VISITORS_COUNT_BALANCE"),
                                TColor(IniColorValue(QStringLiteral("colorMinusOstat"), 0x0000FF)),
                                TColor(IniColorValue(QStringLiteral("colorMinusOstatBG"), quint32(clNone))), true);
    const TColor nullColor(ini.ReadInteger(QStringLiteral("colors"), QStringLiteral("ColorNullOstat"), 0x808080));
    const TColor nullBG(ini.ReadInteger(QStringLiteral("colors"), QStringLiteral("ColorNullOstatBG"), 0x1FFFFFFF));
    GridSpecSJ->SetShowColumnProperty(QStringLiteral("NULL_BALANCE"), QString(), nullColor, nullBG, false);
}

void TContractsOutForm::SaveColors() { ColorsPage->Save(); }

// Copies the widgets into the journal before loading, printing and exporting. Printing and
// exporting therefore describe the filters as they stand now, while the rows are those of the last
// load. A new filter needs a line here and, if reports or scripts should see it, in their variable
// lists too.
void TContractsOutForm::FiltersToModel()
{
    // The lower date is passed through CorrectMinDateSeeDoc and the result is written back to the
    // widget, so the user sees the date that is really applied. Zero is skipped, as it means no
    // lower limit. This has to come before MinDate is read below.
    if (EditMindate->Date() != 0)
        EditMindate->SetDate(DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(EditMindate->Date()));
    TContractsOutFilter &f = Journal.Filter;
    f.IsCommon = EditIsCommon->currentIndex();
    // A picked item filters by id and clears the text; otherwise the typed text is used. Picking
    // the item with id 15 gives 15 and an empty text, while typing " abc " without picking gives 0
    // and "abc". Id and text are never both set.
    auto idText = [](TzvComboEdit *e, qint64 &id, QString &text) {
        id = ComboID(e);
        text = id ? QString() : e->text().trimmed();
    };
    idText(EditOrg, f.OrgID, f.OrgText);
    idText(EditStorage, f.StorageID, f.StorageText);
    idText(EditManager, f.ManagerID, f.ManagerText);
    idText(EditContractType, f.ContractTypeID, f.ContractTypeText);
    idText(EditContractTypeGroup, f.GroupID, f.GroupText);
    // With no tree the model gets an empty list and a false TypeTreeAll. The two are passed
    // separately, so the model can tell a fully checked tree from a partial choice.
    f.TypeTreeIDs = ContractTypesTree ? ContractTypesTree->GetCheckedIDsArr() : TInt64DynArray();
    f.TypeTreeAll = ContractTypesTree && ContractTypesTree->CheckedAll();
    f.MinDate = EditMindate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.MinDateStart = EditMinDateStart->Date();
    f.MaxDateStart = EditMaxDateStart->Date();
    f.MinDateEnd = EditMinDateEnd->Date();
    f.MaxDateEnd = EditMaxDateEnd->Date();
    f.Status = EditStatus->currentIndex();
    f.Order = EditOrder->currentIndex();
    Journal.SpecSJ.EditOrder = EditOrderSpecSJ->currentIndex();
    Journal.OrderSpecGoods = EditOrderSpecGoods->currentIndex();
}

// Has two routes. With RefreshFull false, a nonzero ID and an open list, one row is refreshed
// synchronously. Otherwise the whole list is reloaded in a thread and ID travels to openTerminate.
// After contract 15 is edited, Open(false, 15) touches that row alone, but the same call on a
// closed list loads everything.
void TContractsOutForm::Open(bool RefreshFull, qint64 ID)
{
    const QString errorHeader = QStringLiteral("Ошибка при генерации запроса по списку договоров");
    // A request made while a query is running is dropped, not queued.
    if (FThread)
        return;
    try {
        FiltersToModel();
        if (!RefreshFull && ID != 0 && Journal.List.Active()) {
            FLoading = true;
            Journal.RefreshOne(ID);
            Journal.List.Locate(QStringLiteral("ID"), Variant(ID));
            FLoading = false;
            showRecordCount();
            CDSAfterScroll();
            return;
        }
        // Stays set until openTerminate runs. The dependent lists belong to the old current row
        // and are closed first; the grid is detached so that it does not read the list while it is
        // being refilled, and clearing the fields lets the new result define them afresh.
        FLoading = true;
        Journal.CloseSpecs();
        Freezes.List.Close();
        DS->SetDataSet(nullptr);
        Journal.List.Close();
        Journal.List.ClearFields();
        // The thread is made from Journal.Filter, so FiltersToModel must already have run.
        TContractsOutDBThread *th = Journal.MakeThread();
        FThread = StartPaymentQuery(this, &Journal.List, QStringLiteral("Просмотр списка договоров"), th->SQLText, {}, {}, errorHeader,
                                    [this, ID](TDBThread *t) { openTerminate(t, ID); }, th);
        // Without a thread there is no completion to wait for, so the flag and the data source are
        // put back here.
        if (!FThread) {
            FLoading = false;
            DS->SetDataSet(&Journal.List);
        }
    } catch (const Exception &e) {
        FLoading = false;
        DS->SetDataSet(&Journal.List);
        CreateHintE(e.message(), errorHeader);
    }
}

// Completes the asynchronous route of Open. FThread is cleared before anything can fail, so the
// window accepts a new load even after an error. Every path attaches the data source again;
// otherwise the grid would stay empty. The cast relies on Open having started a
// TContractsOutDBThread.
void TContractsOutForm::openTerminate(TDBThread *Sender, qint64 ID)
{
    FThread = nullptr;
    FLoading = false;
    try {
        auto *t = static_cast<TContractsOutDBThread *>(Sender);
        // When the result cannot be shown, the grid is attached again but the totals and the
        // current tab stay as they were.
        if (!PaymentQueryShown(Sender, &Journal.List)) {
            DS->SetDataSet(&Journal.List);
            return;
        }
        // AfterLoad receives the id to return to and may move the cursor, so the scroll handler is
        // muted again and CDSAfterScroll is called once at the end.
        FLoading = true;
        Journal.AfterLoad(t->Totals, ID);
        FLoading = false;
        showTotals();
        DS->SetDataSet(&Journal.List);
        PageControl->setCurrentIndex(PageControl->count() - 1);
        showRecordCount();
        CDSAfterScroll();
    } catch (const Exception &e) {
        FLoading = false;
        DS->SetDataSet(&Journal.List);
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по исходящим контрактам"));
    }
}

void TContractsOutForm::showTotals()
{
    LabSummary->SetValue(Journal.Totals.Summary.toDouble());
    LabSummaryPay->SetValue(Journal.Totals.SummaryPay.toDouble());
    LabSummaryBalance->SetValue(Journal.Totals.SummaryBalance.toDouble());
    LabSummaryExpired->SetValue(Journal.Totals.SummaryExpired.toDouble());
}

void TContractsOutForm::showRecordCount()
{
    // Gives for example "3 из 120" for the third of 120 rows, and clears the label when the list
    // is closed.
    LabRecordCount->setText(Journal.List.Active() ? QStringLiteral("%1 из %2").arg(Journal.List.RecNo()).arg(Journal.List.RecordCount())
                                                  : QString());
}

void TContractsOutForm::SetIDORG(qint64 Value)
{
    // A client's journal lists all the client's contracts, whatever their date.
    SetComboID(EditOrg, Value);
    // These calls change just the widgets, so Open has to follow for the list to change. A zero
    // lower date also bypasses the date correction in FiltersToModel.
    EditMindate->SetDate(0);
    EditMaxDate->SetDate(0);
}

qint64 TContractsOutForm::GetIDORG() { return ComboID(EditOrg); }

// ---------------------------------------------------------------- list actions

void TContractsOutForm::ActionRefreshExecute() { Open(true, Journal.CurrentID()); }

void TContractsOutForm::ActionInsertExecute()
{
    const qint64 org = Journal.List.Active() ? ComboID(EditOrg) : 0;
    const qint64 id = EditContract(ComboID(EditOrg) == 0, org, 0);
    if (id != 0)
        Open(false, id);
}

void TContractsOutForm::ActionEditExecute()
{
    if (!Journal.List.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    // An empty list has no current row to supply ids, so editing, including a double click, turns
    // into creating a contract.
    if (Journal.List.IsEmpty())
        return ActionInsertExecute();
    const qint64 id = EditContract(false, Journal.CurrentOrgID(), Journal.CurrentID());
    if (id != 0)
        Open(false, id);
}

// Checks run from cheap to specific: open list, a row to delete, then whether the document date
// may still be edited. A contract without a date is checked as date 0. Nothing on screen is
// refreshed when Journal.Delete reports false.
void TContractsOutForm::ActionDeleteExecute()
{
    if (!Journal.List.Active()) {
        CreateHintW(QStringLiteral("Необходимо сначала открыть таблицу"));
        return;
    }
    if (Journal.List.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    const Variant date = Journal.Current("DATE_DOC");
    if (!DM()->RefLookups().Reasons.CheckMinDateDocsEdit(date.isNullOrEmpty() ? 0 : date.toDateTime(), true))
        return;
    FLoading = true;
    const bool deleted = Journal.Delete(Journal.CurrentID());
    FLoading = false;
    if (deleted) {
        showRecordCount();
        CDSAfterScroll();
    }
}

void TContractsOutForm::ActionMoneyExecute()
{
    if (!Allowed("MONEYS:CARD")) {
        CreateHintW(QStringLiteral("Запрещена операция для данной группы пользователей"));
        return;
    }
    if (!Journal.HasRow()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    const qint64 org = Journal.CurrentOrgID();
    auto *card = qobject_cast<TMoneyOrgCardForm *>(CreateFormWithWaitCursor([](QWidget *owner) { return new TMoneyOrgCardForm(owner); }));
    if (!card)
        return;
    // The client is set before Open so that the card knows whose settlements to load.
    card->SetOrg(org);
    card->show();
    card->Open();
}

void TContractsOutForm::ActionPayExecute()
{
    if (!Allowed("MONEYS:PAY")) {
        UserProgram()->ShowWarning();
        return;
    }
    if (!Journal.HasRow()) {
        CreateHintW(QStringLiteral("Необходимо указать договор, который будет оплачиваться"));
        return;
    }
    // A missing balance counts as zero, and zero or less stops the payment. A balance of 600 is
    // passed on as the sum for the payment dialog, while 0 or -50 gives the hint.
    const Variant balance = Journal.Current("SUMMARY_BALANCE");
    const Currency sum = balance.isNullOrEmpty() ? Currency() : balance.toCurrency();
    if (sum <= Currency()) {
        CreateHintW(QStringLiteral("Остаток уже оплачен"));
        return;
    }
    const qint64 id = Journal.CurrentID();
    EditPayment(2, Journal.CurrentOrgID(), 0, id, sum);
    // The id was saved before the dialog so the same contract can be found again. The reload is
    // full because the one-row route in Open does not call showTotals. It runs whatever the
    // outcome of the dialog.
    Open(true, id);
}

void TContractsOutForm::ActionServiceJobsExecute()
{
    if (!Journal.List.Active()) {
        CreateHintW(QStringLiteral("Список договоров не открыт"));
        return;
    }
    if (Journal.List.IsEmpty()) {
        CreateHintW(QStringLiteral("Список договоров пуст"));
        return;
    }
    // Calling an empty std::function throws, so the handler is tested here even though the action
    // is hidden when none was set at construction.
    if (ServiceJobsHandler())
        ServiceJobsHandler()(Journal.CurrentID());
}

// The variable names are what report templates refer to, so their spelling, including the mixed
// VAR and Var, has to stay. FiltersToModel runs first so that the dates carry the corrected lower
// limit. Names come from the widgets' text, so a typed, unpicked value arrives with id 0 and its
// text.
void TContractsOutForm::printVariables(IRepoManager &repo)
{
    FiltersToModel();
    const TContractsOutFilter &f = Journal.Filter;
    auto date = [](DateTime d) { return Variant::fromDateTime(d); };
    const TInt64DynArray checked = ContractTypesTree ? ContractTypesTree->GetCheckedIDsArr() : TInt64DynArray();
    // Checked ids 3, 7 and 12 become "3,7,12"; with nothing checked or no tree the string is
    // empty.
    QStringList ids;
    for (qint64 id : checked)
        ids << QString::number(id);
    const std::pair<const char *, Variant> vars[] = {
        {"VarORG_ID", Variant(f.OrgID)},
        {"VarORG_NAME", Variant(EditOrg->text())},
        {"VarSTORAGE_ID", Variant(f.StorageID)},
        {"VarSTORAGE_NAME", Variant(EditStorage->text())},
        {"VarContractType_ID", Variant(f.ContractTypeID)},
        {"VarContractType_NAME", Variant(EditContractType->text())},
        {"VARContractTypeList", Variant(ids.join(QLatin1Char(',')))},
        {"VARContractTypeNameList", Variant(ContractTypesTree ? ContractTypesTree->GetCheckedNamesAsString() : QString())},
        {"VarContractTypeGroup_ID", Variant(f.GroupID)},
        {"VarContractTypeGroup_NAME", Variant(EditContractTypeGroup->text())},
        {"VarManager_ID", Variant(f.ManagerID)},
        {"VarManager_NAME", Variant(EditManager->text())},
        {"VarMinDate", date(f.MinDate)},
        {"VarMaxDate", date(f.MaxDate)},
        {"VarMinDateStart", date(f.MinDateStart)},
        {"VarMaxDateStart", date(f.MaxDateStart)},
        {"VarMinDateEnd", date(f.MinDateEnd)},
        {"VarMaxDateEnd", date(f.MaxDateEnd)},
        {"VarStatus", Variant(EditStatus->currentIndex())},
        {"VarStatusName", Variant(EditStatus->currentText())},
        {"VarOrder", Variant(EditOrder->currentIndex())},
        {"VarOrderName", Variant(EditOrder->currentText())},
    };
    for (const auto &v : vars)
        repo.SetVariable(QLatin1String(v.first), v.second);
}

void TContractsOutForm::ActionPrintExecute()
{
    std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
    repo->SetGroupName(QStringLiteral("СписокИсхДоговоров"));
    repo->SetDataSet(&Journal.List);
    printVariables(*repo);
    repo->Execute(0);
}

// Passes the report just the id of the current contract, without the list or the filters, so an
// open list with a row is required.
void TContractsOutForm::ActionPrintDogovorExecute()
{
    if (!Journal.List.Active()) {
        CreateHintW(QStringLiteral("Необходимо сначала открыть таблицу, потом выбрать необходимый договор"));
        return;
    }
    if (Journal.List.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица с договорами пуста"));
        return;
    }
    std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
    repo->SetGroupName(QStringLiteral("ДоговорПокупатель"));
    repo->SetVariable(QStringLiteral("VARID"), Variant(Journal.CurrentID()));
    repo->Execute(0);
}

// Runs the script attached to a menu item. The item becomes the default even if the list turns out
// to be closed. Errors while loading or running the script end as a hint, so a faulty script does
// not take the window down.
void TContractsOutForm::ExportClick(QAction *Item)
{
    SetDefaultMenuItem(Item);
    if (!Journal.List.Active()) {
        CreateHintW(QStringLiteral("Реестр не открыт."));
        return;
    }
    // The tooltip carries the script path up to the first double slash: "scripts/a.pas // note"
    // gives "scripts/a.pas". A path that itself contains a double slash would be cut there.
    const QString file = Item->toolTip().section(QStringLiteral("//"), 0, 0).trimmed();
    TMyFastScript script;
    try {
        script.LoadFromFile(file);
        FiltersToModel();
        const TContractsOutFilter &f = Journal.Filter;
        // Overlaps with the list in printVariables but is separate: it adds the current contract
        // id and leaves out the contract group and the checked types. A variable needed by both
        // has to be added twice.
        const std::pair<const char *, Variant> vars[] = {
            {"VarID_Detail", Variant(Journal.CurrentID())},
            {"VarORG_ID", Variant(f.OrgID)},
            {"VarORG_NAME", Variant(EditOrg->text())},
            {"VarSTORAGE_ID", Variant(f.StorageID)},
            {"VarSTORAGE_NAME", Variant(EditStorage->text())},
            {"VarContractType_ID", Variant(f.ContractTypeID)},
            {"VarContractType_NAME", Variant(EditContractType->text())},
            {"VarManager_ID", Variant(f.ManagerID)},
            {"VarManager_NAME", Variant(EditManager->text())},
            {"VarMinDate", Variant::fromDateTime(f.MinDate)},
            {"VarMaxDate", Variant::fromDateTime(f.MaxDate)},
            {"VarMinDateStart", Variant::fromDateTime(f.MinDateStart)},
            {"VarMaxDateStart", Variant::fromDateTime(f.MaxDateStart)},
            {"VarMinDateEnd", Variant::fromDateTime(f.MinDateEnd)},
            {"VarMaxDateEnd", Variant::fromDateTime(f.MaxDateEnd)},
            {"VarStatus", Variant(EditStatus->currentIndex())},
            {"VarOrder", Variant(EditOrder->currentIndex())},
            {"VarStatusName", Variant(EditStatus->currentText())},
            {"VarOrderName", Variant(EditOrder->currentText())},
        };
        // The wrappers point at the window's own datasets, not at copies, so cursor moves made by
        // a script act on the live lists. Objects and variables are added before Compile so that
        // the names used in the script can be resolved.
        script.AddObject(QStringLiteral("Dataset"), new ScriptDataSet(&Journal.List, true, QString(), &script));
        script.AddObject(QStringLiteral("DatasetGoods"), new ScriptDataSet(&Journal.SpecGoods, true, QString(), &script));
        script.AddObject(QStringLiteral("DatasetSSJ"), new ScriptDataSet(&Journal.SpecSJ.List, true, QString(), &script));
        script.AddObject(QStringLiteral("DatasetSLEEP"), new ScriptDataSet(&Freezes.List, true, QString(), &script));
        for (const auto &v : vars)
            script.SetVariable(QLatin1String(v.first), QStringLiteral("Variant"), v.second);
        if (!script.Compile()) {
            script.HintErrorStr();
            return;
        }
        script.Execute();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void RegisterContractsOut()
{
    RegisterPolicy(QStringLiteral("JOURNAL:CONTRACTSOUT"), QStringLiteral("Договоры с покупателями"),
                   QStringLiteral("Реестр договоров с покупателями"), true, true, 0);
    // The check keeps a repeated call from registering the form twice. The string has to match the
    // class name, so change both together.
    if (FindKnownForm(QStringLiteral("TContractsOutForm")).isEmpty())
        RegisterKnownForm<TContractsOutForm>();
}
