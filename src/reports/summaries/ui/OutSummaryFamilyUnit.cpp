/*
 * Builds and runs the window shared by a family of sales statements; the kind given to the
 * constructor decides which controls exist and which query is built. The constructor lays out the
 * controls, then FormCreate binds the pickers, fills the trees and sets the starting dates. On a
 * run, Params gathers the filters for BuildQuery, and the callback set in CreateThread books the
 * records into a summary while the query is still working. TakeResults turns that summary into the
 * totals panel, and AfterShow formats and sorts the rows. Sorting, printing and the charts then
 * work from the loaded rows.
 */
#include "OutSummaryFamilyUnit.h"

#include "AppIniFile.h"
#include "ChartTable.h"
#include "CheckTreeView.h"
#include "ComboeditClassHelper.h"
#include "DateEdit.h"
#include "DBThread.h"
#include "DM.h"
#include "DBCatalog.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "InterfaceGraphUnit.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "NNVariantsUnit.h"
#include "OutSummaryGoodsStoragesBlock.h"
#include "RepoManager.h"
#include "ReportFrameUnit.h"
#include "SummaryStatementWidgets.h"
#include "TaxSummary.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefElementusersUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The constructor gives this group to RepoManager whatever the Kind, so the family starts out with
// one common set of print forms.
const QString OsfPrintGroup = QStringLiteral("СуммарнаяВедомостьРеализацииТоваровПоПокупателям");
const QString OsfNotOpenBar = QStringLiteral("Не открыта таблица!");
const QString OsfNotOpenPie = QStringLiteral("Таблица не открыта");


} // namespace

// Controls that a kind does not use are not created: EditOrder is missing for Days, EditManager
// and EditFactura exist for Days only, LabForecast and CheckDetailNNGrP for Storages only. Code
// that touches them has to test the pointer or the kind first. Storages needs a non-empty
// DetailItems, because CheckDetailChange and Params use its detail controls without a further
// test.
TOutSummaryFamilyForm::TOutSummaryFamilyForm(QWidget *parent, TOutSummaryKind Kind, const QString &Caption,
                                             const QStringList &DetailItems, const QString &OrderName)
    : TReportForm(parent), FKind(Kind)
{
    setWindowTitle(Caption);
    RepoManager->GroupName = OsfPrintGroup;

    // Totals panel.
    auto *totals = new QGridLayout(PanelTop);
    totals->addWidget(new QLabel(QStringLiteral("Итого:"), PanelTop), 0, 0);
    // Each call covers two grid columns, the caption in col and the value in col + 1. The percent
    // labels pass no caption and so leave col untouched: the margin amount called with col 1 lands
    // in column 2, and its percent called with col 2 lands in column 3 beside it.
    auto label = [&](const char *name, const QString &caption, int row, int col) {
        if (!caption.isEmpty())
            totals->addWidget(new QLabel(caption, PanelTop), row, col);
        // Empty until a report is shown.
        auto *l = summary_ui::Named(new QLabel(PanelTop), name);
        totals->addWidget(l, row, col + 1);
        return l;
    };
    LabNacenka = label("LabNacenka", QStringLiteral("Наценка:"), 0, 1);
    LabNacenkaPercent = label("LabNacenkaPercent", QString(), 0, 2);
    LabDiscount = label("LabDiscount", QStringLiteral("Скидка/надб.:"), 1, 1);
    LabDiscountPercent = label("LabDiscountPercent", QString(), 1, 2);
    LabSummaryOut = label("LabSummaryOut", QStringLiteral("В ценах продажи:"), 0, 4);
    LabSummaryIn = label("LabSummaryIn", QStringLiteral("В ценах закупки:"), 1, 4);
    LabSummaryInLast = label("LabSummaryInLast", QStringLiteral("В учетных ценах:"), 2, 4);
    if (Kind == TOutSummaryKind::Storages)
        LabForecast = label("LabForecast", QStringLiteral("Прогноз на 30д:"), 2, 1);
    // The rightmost value sits in column 5 (col 4 plus one), so the empty column 6 takes the spare
    // width and keeps the totals together on the left.
    totals->setColumnStretch(6, 1);

    // ---- "Общие"
    FCommon = summary_ui::Page(PageControl, QStringLiteral("Общие"));
    FCommonGrid = new QGridLayout;
    // The cast is unchecked and relies on summary_ui::Page giving the page a QVBoxLayout. The
    // stretch added after the grid keeps the filter rows at the top of the page.
    static_cast<QVBoxLayout *>(FCommon->layout())->addLayout(FCommonGrid);
    static_cast<QVBoxLayout *>(FCommon->layout())->addStretch(1);
    EditMinDate = summary_ui::Date(FCommon, "EditMinDate", QStringLiteral("Фильтр по минимальной дате расходных документов"));
    EditMaxDate = summary_ui::Date(FCommon, "EditMaxDate", QStringLiteral("Фильтр по максимальной дате расходных документов"));
    commonLine({EditMinDate, EditMaxDate}, QStringLiteral("- диапазон дат"));
    if (!DetailItems.isEmpty()) {
        CheckDetail = summary_ui::List(FCommon, "CheckDetail", DetailItems);
        commonLine({CheckDetail}, QStringLiteral("- детализация"));
        // Connected once the list is built; from here on a change of index made by code, such as
        // the one in ReadSettings, updates the columns as well.
        connect(CheckDetail, &QComboBox::currentIndexChanged, this, [this] { CheckDetailChange(); });
    }
    if (Kind == TOutSummaryKind::Storages) {
        CheckDetailNNGrP = summary_ui::Named(new QCheckBox(QStringLiteral("Включить также детализацию по ценовым группам"), FCommon), "CheckDetailNNGrP");
        commonLine({CheckDetailNNGrP}, QString());
        // QCheckBox sends clicked for a user's action but not for setChecked, so a tick restored
        // by ReadSettings does not refresh the columns by itself; they follow at the next
        // CheckDetailChange.
        connect(CheckDetailNNGrP, &QCheckBox::clicked, this, [this] { CheckDetailChange(); });
    }
    if (Kind != TOutSummaryKind::Days) {
        // The position in this list is the value that counts: it is stored in the settings, passed
        // to SortOutSummary and read by chartSum, where 3 means the purchase amount and 4 the
        // margin. Reordering the items would change the meaning of all three.
        EditOrder = summary_ui::List(FCommon, "EditOrder",
                            {QStringLiteral("Номер"), OrderName, QStringLiteral("На сумму (-)"), QStringLiteral("На сумму (закуп.)  (-)"),
                             QStringLiteral("Наценка  (-)")});
        EditOrder->setToolTip(QStringLiteral("Способ сортировки"));
        commonLine({EditOrder}, QStringLiteral("- сортировка"));
        connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] { SortStep(); });
    }
    EditStatus = summary_ui::List(FCommon, "EditStatus",
                         {QStringLiteral("Все накладные"), QStringLiteral("Только отгруженные"), QStringLiteral("Только не отгруженные")});
    commonLine({EditStatus}, QStringLiteral("- статус отгрузки"));
    EditFinance = summary_ui::Named(new TzvComboEdit(FCommon), "EditFinance");
    EditFinance->setToolTip(QStringLiteral("Источник финансирования"));
    commonLine({EditFinance}, QStringLiteral("- источник финансирования"));
    EditUser = summary_ui::Named(new TzvComboEdit(FCommon), "EditUser");
    EditUser->setToolTip(QStringLiteral("Фильтрация пользователей, оформивших данные расх. документы"));
    commonLine({EditUser}, QStringLiteral("- пользователь"));
    // These two are created together, and Params relies on that: it tests EditManager alone before
    // reading both.
    if (Kind == TOutSummaryKind::Days) {
        EditManager = summary_ui::Named(new TzvComboEdit(FCommon), "EditManager");
        commonLine({EditManager}, QStringLiteral("- менеджер/торг.агент"));
        EditFactura = summary_ui::List(FCommon, "EditFactura",
                              {QStringLiteral("Все"), QStringLiteral("Только со счет-фактурами"), QStringLiteral("Все без счет-фактур")});
        commonLine({EditFactura}, QStringLiteral("- фильтр счет-фактур"));
    }
    EditFiltNDS = summary_ui::Named(new QLineEdit(FCommon), "EditFiltNDS");
    commonLine({EditFiltNDS}, QStringLiteral("-НДС фактический"));
    EditFiltNDSIn = summary_ui::Named(new QLineEdit(FCommon), "EditFiltNDSIn");
    commonLine({EditFiltNDSIn}, QStringLiteral("-НДС закупочный"));
    EditFiltNDSOut = summary_ui::Named(new QLineEdit(FCommon), "EditFiltNDSOut");
    commonLine({EditFiltNDSOut}, QStringLiteral("-НДС продажи"));
    // Rows made by commonLine use columns 0 to 2, so the stretch goes to the empty column 3.
    FCommonGrid->setColumnStretch(3, 1);

    // ---- tree and picker pages
    QWidget *storages = summary_ui::Page(PageControl, QStringLiteral("Склады"));
    EditStorage = summary_ui::Named(new TzvComboEdit(storages), "EditStorage");
    EditStorage->setToolTip(QStringLiteral("Склад"));
    storages->layout()->addWidget(EditStorage);
    ListStorages = summary_ui::Tree(storages, "ListStorages");
    ListParentOrgs = summary_ui::Tree(summary_ui::Page(PageControl, QStringLiteral("Головные предприятия")), "ListParentOrgs");
    QWidget *suppliers = summary_ui::Page(PageControl, QStringLiteral("Товары поставщиков"));
    EditSupplier = summary_ui::Named(new TzvComboEdit(suppliers), "EditSupplier");
    EditSupplier->setToolTip(QStringLiteral("Фильтрация по поставщику отпущенного товара"));
    EditSupplier->setReadOnly(true);
    suppliers->layout()->addWidget(EditSupplier);
    ListSuppliers = summary_ui::Tree(suppliers, "ListSuppliers");
    QWidget *orgs = summary_ui::Page(PageControl, QStringLiteral("Покупатели"));
    EditOrg = summary_ui::Named(new TzvComboEdit(orgs), "EditOrg");
    EditOrg->setToolTip(QStringLiteral("Фильтрация по покупателям"));
    EditOrg->setReadOnly(true);
    orgs->layout()->addWidget(EditOrg);
    CheckFilterOnlyDiskont = summary_ui::Named(new QCheckBox(QStringLiteral("Отфильтровать информацию только по клиентам дисконтной программы"), orgs),
                                      "CheckFilterOnlyDiskont");
    orgs->layout()->addWidget(CheckFilterOnlyDiskont);
    ListOrgs = summary_ui::Tree(orgs, "ListOrgs");
    ListDocReasons = summary_ui::Tree(summary_ui::Page(PageControl, QStringLiteral("Основания")), "ListDocReasons", QStringLiteral("Список оснований"));
    TabSheetNNVariants = summary_ui::Page(PageControl, QStringLiteral("Фильтры по кодам"));
    TabSheetNNVariants->setObjectName(QStringLiteral("TabSheetNNVariants"));
    ListGoodsGroups = summary_ui::Tree(summary_ui::Page(PageControl, Kind == TOutSummaryKind::Storages ? QStringLiteral("Фильтры по товарным группам")
                                                                                    : QStringLiteral("Фильтры (товарные группы)")),
                              "ListGoodsGroups");
    QWidget *pay = summary_ui::Page(PageControl, QStringLiteral("Оплата товара"));
    // Params treats position 1, by payment, as the switch for Oplat, so the order of the two items
    // matters.
    CheckOplat = summary_ui::List(pay, "CheckOplat",
                         {QStringLiteral("По факту отгрузки (из расходных документов)"),
                          QStringLiteral("По факту оплаты (из документов оплаты)")});
    MinOplatDate = summary_ui::Date(pay, "MinOplatDate", QStringLiteral("Чтобы убрать фильтр по минимальной дате,\r\nсотрите здесь все,что написано!"));
    MaxOplatDate = summary_ui::Date(pay, "MaxOplatDate", QStringLiteral("Чтобы убрать фильтр по максимальной дате,\r\nсотрите здесь все,что написано!"));
    pay->layout()->addWidget(new QLabel(QStringLiteral("-расчет количества в расходных документах"), pay));
    pay->layout()->addWidget(CheckOplat);
    pay->layout()->addWidget(new QLabel(QStringLiteral("-фильтрация периода документов оплаты"), pay));
    pay->layout()->addWidget(MinOplatDate);
    pay->layout()->addWidget(MaxOplatDate);
    static_cast<QVBoxLayout *>(pay->layout())->addStretch(1);

    // ---- tool bar
    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть / Обновить"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    CheckNDS = ToolBar->addAction(QStringLiteral("Панель с выкладками по налогам 5% и НДС"), this, [this] { CheckNDSClick(); });
    CheckNDS->setObjectName(QStringLiteral("CheckNDS"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    SpeedButtonGr = ToolBar->addAction(QStringLiteral("Переключить на столбцы"), this, [this] { SpeedButtonGrClick(); });
    SpeedButtonGr->setObjectName(QStringLiteral("SpeedButtonGr"));
    if (Kind != TOutSummaryKind::Days) {
        SpeedButtonPie = ToolBar->addAction(QStringLiteral("Переключить на диаграмму"), this, [this] { SpeedButtonPieClick(); });
        SpeedButtonPie->setObjectName(QStringLiteral("SpeedButtonPie"));
    }
    Grid->SetReadOnly(true);
}

TOutSummaryFamilyForm::~TOutSummaryFamilyForm() = default;

// Adds one row to the common page. Widgets fill the columns from 0 and the caption goes to column
// 2, so a captioned row has room for two widgets at most; the date range uses both. Rows appear in
// the order of the calls, since each call moves FCommonRow on by one.
void TOutSummaryFamilyForm::commonLine(const QList<QWidget *> &Widgets, const QString &Caption)
{
    int col = 0;
    for (QWidget *w : Widgets)
        FCommonGrid->addWidget(w, FCommonRow, col++);
    if (!Caption.isEmpty())
        FCommonGrid->addWidget(new QLabel(Caption, FCommon), FCommonRow, 2);
    ++FCommonRow;
}

// The order of steps matters: pickers and tree helpers are created first, the lists are filled and
// the kept choice restored next, and only then are the tree signals connected. An exception skips
// the remaining steps of the try block and is shown as a hint, so helpers created late may be
// absent afterwards; this is why other methods test some of them before use.
void TOutSummaryFamilyForm::FormCreate()
{
    AddColumns();
    try {
        const auto orgsClass = RefElementClass<tp2RefElementOrgs>();
        FFinance = BindComboEditToElement(EditFinance, orgsClass, QStringLiteral("FilterIsSourceFinance"));
        FUser = BindComboEditToElement(EditUser, RefElementClass<tp2RefElementusers>());
        // Picker and tree mirror one another: this handler carries the picker's choice to the
        // tree, and the checkChanged handler further down carries the ticks back. Both directions
        // run inside synced, and a new handler of this sort belongs there too, since each side's
        // update can set off the other. Suppliers and buyers work the same way.
        FStorage = BindComboEditToElement(EditStorage, orgsClass, QStringLiteral("FilterIsStorage"),
                                          [this](QObject *) { synced([this] { FStorage->SynchronizeTo(ListStorages); }); });
        FSupplier = BindComboEditToElement(EditSupplier, orgsClass, QStringLiteral("FilterIsInOrgs"),
                                           [this](QObject *) { synced([this] { FSupplier->SynchronizeTo(ListSuppliers); }); });
        FOrg = BindComboEditToElement(EditOrg, orgsClass, QStringLiteral("FilterIsOutOrgs"),
                                      [this](QObject *) { synced([this] { FOrg->SynchronizeTo(ListOrgs); }); });
        if (EditManager)
            FManager = BindComboEditToElement(EditManager, orgsClass, QStringLiteral("FilterIsAgent"));

        FStorages = new TTreeViewHelperStorages(ListStorages);
        FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
        FParentOrgs->UseNull = true;
        FSuppliers = new TTreeViewHelperSuppliers(ListSuppliers);
        FOrgs = new TTreeViewHelperClients(ListOrgs);
        FDocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
        FDocReasons->UseNull = true;
        FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        for (TTreeViewHelper *t : {FStorages, FParentOrgs, FSuppliers, FOrgs, FDocReasons}) {
            t->GenerateList();
            t->RestoreGrid();
        }
        // The goods groups are filled outside the loop because they take only GenerateList,
        // without the RestoreGrid call the other trees get.
        FGoodsGroups->GenerateList();
        // Until the user keeps a choice of his own, a sales statement counts sales only: not the
        // transfers, returns, write-offs and inventory shortages that leave the storage too.
        RestoreCheckedOrSales(*FDocReasons, DM() ? DM()->GetDB() : nullptr);
        // Connected after the lists are filled and the reasons restored, so that ticks set during
        // loading do not reach these handlers.
        connect(FStorages->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { synced([this] { FStorages->SynchronizeTo(EditStorage); }); });
        connect(FSuppliers->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { synced([this] { FSuppliers->SynchronizeTo(EditSupplier); }); });
        connect(FOrgs->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { synced([this] { FOrgs->SynchronizeTo(EditOrg); }); });
        NNVariants = EmbedNNVariantsForm(TabSheetNNVariants);
        // The period starts as the current month up to today: a window opened on 17 March shows 1
        // March to 17 March. The dates are not among the stored settings, so this applies to each
        // new window.
        const QDate today = QDate::currentDate();
        EditMinDate->SetDate(summary_ui::Day(QDate(today.year(), today.month(), 1)));
        EditMaxDate->SetDate(summary_ui::Day(today));
        // The VAT rates are read once here. Params hands this list to the query and CreateThread
        // copies it for the booking of records, so both work with the same rates. Without a data
        // module the list is empty.
        FNDSArr = DM() ? DM()->Catalog().GetEnumNDSArr() : std::vector<int>{};
        AddVATColumns();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы"));
    }
    // Stands outside the try block, so the frame and the column visibility are set up even when
    // loading the lists has failed.
    InitFrame();
    CheckDetailChange();
}


qint64 TOutSummaryFamilyForm::FilterStorageID() const { return summary_ui::ElementID(FStorage); }


// A missing key falls back to the first status, the second sort order (by name) and the first
// detail level. Setting the combo indexes can fire their change handlers; that does no harm before
// a run, as SortStep leaves at once while no result is open.
void TOutSummaryFamilyForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString s = SettingsSection();
    EditStatus->setCurrentIndex(ini.ReadInteger(s, QStringLiteral("Status"), 0));
    if (EditOrder)
        EditOrder->setCurrentIndex(ini.ReadInteger(s, QStringLiteral("EditOrder"), 1));
    if (CheckDetail) {
        const int detail = ini.ReadInteger(s, QStringLiteral("Detail"), 0);
        // The number of detail items depends on the list given to the constructor, so a stored
        // index outside it is ignored and the current item stays.
        if (detail >= 0 && detail < CheckDetail->count())
            CheckDetail->setCurrentIndex(detail);
    }
    // Unlike the other switches this one lives in the common_components section, under a key
    // prefixed with the form's own section: for a section X the key is X.CheckDetailNNGrP.
    // WriteSettings builds the same key, and the two must stay alike.
    if (CheckDetailNNGrP)
        CheckDetailNNGrP->setChecked(ini.ReadBool(QStringLiteral("common_components"),
                                                  SettingsSection() + QStringLiteral(".CheckDetailNNGrP"), false));
    CheckFilterOnlyDiskont->setChecked(ini.ReadBool(s, QStringLiteral("FilterOnlyDiskont"), false));
}

// Keeps the switches that ReadSettings restores, plus the ticked document reasons. Dates, pickers
// and VAT filters are not written and start afresh in a new window.
void TOutSummaryFamilyForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const QString s = SettingsSection();
    if (EditOrder)
        ini.WriteInteger(s, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    if (CheckDetail)
        ini.WriteInteger(s, QStringLiteral("Detail"), CheckDetail->currentIndex());
    ini.WriteInteger(s, QStringLiteral("Status"), EditStatus->currentIndex());
    ini.WriteBool(s, QStringLiteral("FilterOnlyDiskont"), CheckFilterOnlyDiskont->isChecked());
    if (CheckDetailNNGrP)
        ini.WriteBool(QStringLiteral("common_components"), SettingsSection() + QStringLiteral(".CheckDetailNNGrP"),
                      CheckDetailNNGrP->isChecked());
    // The saved ticks are the user's own choice that FormCreate looks for before it falls back to
    // sales only. The helper is tested because FormCreate may have stopped before creating it.
    if (FDocReasons)
        FDocReasons->SaveCheckedList();
}

// Changes only which columns are visible; the rows stay as loaded until the next run, when Params
// reads the same controls. Without a detail list the level counts as 0, which hides the detail
// columns.
void TOutSummaryFamilyForm::CheckDetailChange()
{
    const int d = CheckDetail ? CheckDetail->currentIndex() : 0;
    // A field with no column in the grid is skipped. The default width is given only to a column
    // whose width is 0, so one the user has widened to 200 keeps its 200 when it is hidden and
    // shown again.
    auto show = [this](const QString &field, bool on, int width) {
        if (auto *c = FindGridColumn(Grid, field)) {
            c->SetVisible(on);
            if (on && c->Width() == 0)
                c->SetWidth(width);
        }
    };
    if (FKind == TOutSummaryKind::Storages) {
        // The price group tick survives while its box is disabled, so the column below needs both
        // conditions: a detail level above 0 and the tick.
        CheckDetailNNGrP->setEnabled(d > 0);
        show(QStringLiteral("NAME_GOODS_GROUPS"), d > 0, 110);
        show(QStringLiteral("GOODS_GROUPS_MAX_PRICE"), d > 0 && CheckDetailNNGrP->isChecked(), 60);
        return;
    }
    // Levels combine two columns: 1 shows the second party, 2 the storage, 3 both, and 0 neither.
    // The second party is the consignor for Suppliers and the consignee for the remaining kinds.
    const QString second = FKind == TOutSummaryKind::Suppliers ? QStringLiteral("NAME_CONSIGNOR") : QStringLiteral("NAME_CONSIGNEE");
    show(second, d == 1 || d == 3, 150);
    show(QStringLiteral("NAME_STORAGE"), d == 2 || d == 3, 150);
}

// Takes the filters as the controls stand at the moment of the call. Plain values are copied, but
// the trees and the goods set go in as pointers to objects the form works with, so the result
// should be used while the form exists and not kept for later.
TOutSummaryParams TOutSummaryFamilyForm::Params()
{
    TOutSummaryParams p;
    p.Kind = FKind;
    p.NDSArr = FNDSArr;
    p.MinDate = EditMinDate->Date();
    p.MaxDate = EditMaxDate->Date();
    p.Detail = CheckDetail ? CheckDetail->currentIndex() : 0;
    p.Status = EditStatus->currentIndex();
    p.FinanceID = summary_ui::ElementID(FFinance);
    p.FinanceText = EditFinance->text();
    p.UserID = summary_ui::ElementID(FUser);
    p.UserText = EditUser->text();
    p.NDS = EditFiltNDS->text();
    p.NDSOut = EditFiltNDSOut->text();
    p.NDSIn = EditFiltNDSIn->text();
    p.StorageID = summary_ui::ElementID(FStorage);
    p.StorageText = EditStorage->text();
    p.OrgID = summary_ui::ElementID(FOrg);
    p.OnlyDiskont = CheckFilterOnlyDiskont->isChecked();
    p.SupplierID = summary_ui::ElementID(FSupplier);
    if (EditManager) {
        p.ManagerID = summary_ui::ElementID(FManager);
        p.ManagerText = EditManager->text();
        p.Factura = EditFactura->currentIndex();
    }
    p.Oplat = CheckOplat->currentIndex() == 1;
    p.MinOplatDate = MinOplatDate->Date();
    p.MaxOplatDate = MaxOplatDate->Date();
    // The goods set comes from the embedded codes form; a null pointer is passed when FormCreate
    // did not get as far as embedding it.
    p.GoodsSet = NNVariants ? NNVariants->CDS() : nullptr;
    p.Storages = FStorages;
    p.ParentOrgs = FParentOrgs;
    p.Suppliers = FSuppliers;
    p.Orgs = FOrgs;
    p.DocReasons = FDocReasons;
    p.GoodsGroups = FGoodsGroups;
    // Position 0 means no category, so CategoryID keeps its default. For the others the id is
    // taken from the item's data, not its text or position; an item without data would give 0,
    // because toLongLong returns 0 for an empty QVariant.
    if (FKind == TOutSummaryKind::Storages && CheckDetail->currentIndex() > 0) {
        p.CategoryID = CheckDetail->currentData().toLongLong();
        p.PriceGroups = CheckDetailNNGrP->isChecked();
    }
    return p;
}

// Names the field that identifies a row: one date for Days, an ID otherwise. CreateThread uses it
// to remember the current row, so the field has to be present in the result of that kind.
QString TOutSummaryFamilyForm::RowKey() const
{
    return FKind == TOutSummaryKind::Days ? QStringLiteral("DATE_DOC") : QStringLiteral("ID");
}

TDBThread *TOutSummaryFamilyForm::CreateThread()
{
    TDBThread *t = TReportForm::CreateThread();
    // The current row, found again when the new result is shown.
    MemDataSet *ds = ResultDataSet();
    // The parameter is called ID for every kind, though for Days it carries the DATE_DOC value of
    // the row. With no open result or no rows it is not set, and there is no position to return
    // to.
    if (ds->Active() && !ds->IsEmpty())
        t->SetParam(QStringLiteral("ID"), ds->FieldByName(RowKey())->AsVariant());
    // The callback captures these local copies instead of this, so the query thread does not read
    // the form's fields. Only the summary is shared, by pointer, and it must live until the query
    // has finished.
    TSummary *summary = thSummary;
    const std::vector<int> rates = FNDSArr;
    const bool storages = FKind == TOutSummaryKind::Storages;
    // The per-record booking runs in the query thread; the window reads the totals only at
    // completion.
    t->OnGetRecord = [summary, rates, storages](TDBThread *th, DataSet *row, bool &) {
        if (storages)
            BookOutSummaryStoragesRecord(*th, *summary, *row, rates);
        else
            BookOutSummaryRecord(*summary, *row, rates);
    };
    return t;
}

// Storages has a builder of its own. The remaining kinds share one, which can tell them apart by
// the Kind that Params puts in.
void TOutSummaryFamilyForm::BuildQuery(TDBThread *Thread)
{
    if (FKind == TOutSummaryKind::Storages)
        BuildOutSummaryGoodsStoragesBlock(Params(), *Thread);
    else
        BuildOutSummaryGoodsOrgsSQL(Params(), *Thread);
}

void TOutSummaryFamilyForm::TakeResults(TDBThread *Thread)
{
    const TReportTotalsTexts texts = ReportTotalsTexts(*thSummary);
    LabSummaryOut->setText(texts.SummaryOut);
    // The names cross here: SummaryIn holds the amount in book prices and goes to
    // LabSummaryInLast, while SummarySup is the purchase amount and goes to LabSummaryIn. This
    // agrees with chartSum, where SUMMARY_SUP is labelled as the purchase cost.
    LabSummaryInLast->setText(texts.SummaryIn);
    LabSummaryIn->setText(texts.SummarySup);
    LabNacenka->setText(texts.Margin);
    LabNacenkaPercent->setText(QStringLiteral("=") + texts.Percent);
    LabDiscount->setText(texts.Surcharge);
    LabDiscountPercent->setText(QStringLiteral("=") + texts.SurchargePercent);
    // The forecast travels as a parameter of the thread, not in the summary. When it is missing or
    // empty, a default Currency is formatted in its place, so the label is never left with an
    // earlier run's figure.
    if (LabForecast) {
        const Variant f = Thread->GetParam(QStringLiteral("SUMMARY_FORECAST_OF_MONTH"));
        LabForecast->setText(FormatCurr(QStringLiteral(",0.00"), f.isNullOrEmpty() ? Currency() : f.toCurrency()));
    }
}

// A new result arrives in the order of the query, so the chosen sort is applied again after each
// run.
void TOutSummaryFamilyForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    SetReportFlagFormats(ds);
    SetReportMaskFormats(ds, TMaskFormatMode::Patterns);
    SortStep();
}

// Reorders the rows already loaded, without a new query. It runs both from AfterShow and when the
// user changes the order, so it has to accept a window with no open result, and Days, which has no
// order list; in both cases it does nothing.
void TOutSummaryFamilyForm::SortStep()
{
    MemDataSet *ds = ResultDataSet();
    if (!ds->Active() || !EditOrder)
        return;
    SortOutSummary(*ds, EditOrder->currentIndex(), NameOrder());
}

// Gives the print form the loaded rows and the filters as variables. The variable names are plain
// strings, mixed case included, so renaming one here breaks any print form that refers to it. A
// tree whose helper was not created yields an empty list.
void TOutSummaryFamilyForm::RepoNeedData()
{
    MemDataSet *ds = ResultDataSet();
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    RepoManager->SetDataSet(ds);
    set("VarMinDAte", Variant::fromDateTime(EditMinDate->Date()));
    set("VarMaxDate", Variant::fromDateTime(EditMaxDate->Date()));
    set("VarStatus", Variant(EditStatus->currentText()));
    set("VarSupplier", Variant(summary_ui::ElementID(FSupplier)));
    set("VarSupplierName", Variant(EditSupplier->text()));
    set("VarStorage", Variant(summary_ui::ElementID(FStorage)));
    set("VarStorageName", Variant(EditStorage->text()));
    set("VarStorageList", Variant(FStorages ? FStorages->GetCheckedIDsAsString() : QString()));
    set("VarDocReasonList", Variant(FDocReasons ? FDocReasons->GetCheckedIDsAsString() : QString()));
    set("VARPAY", Variant(CheckOplat->currentText()));
    set("VarUserDoc", Variant(EditUser->text()));
    // Days has no sort list, so VarSort is not set for it.
    if (EditOrder)
        set("VarSort", Variant(EditOrder->currentText()));
}

// The charts show the amount the rows are sorted by: order 3 gives the purchase amount, 4 the
// margin. Sorting by number, name or sales amount, and a window without an order list, fall to the
// sales amount.
QPair<QString, QString> TOutSummaryFamilyForm::chartSum() const
{
    switch (EditOrder ? EditOrder->currentIndex() : 0) {
    case 3: return {QStringLiteral("SUMMARY_SUP"), QStringLiteral("По закупочной стоимости")};
    case 4: return {QStringLiteral("SUMMARY_MARGIN"), QStringLiteral("Наценка")};
    default: return {QStringLiteral("SUMMARY_OUT"), QStringLiteral("По стоимости продажи")};
    }
}

// Days opens a line over the dates, the other kinds open horizontal bars. In both branches the
// chart table is filled first, then the series is bound to its columns, and the chart is shown
// last.
void TOutSummaryFamilyForm::SpeedButtonGrClick()
{
    if (!IsShown()) {
        CreateHintW(OsfNotOpenBar);
        return;
    }
    try {
        MemDataSet *ds = ResultDataSet();
        if (FKind == TOutSummaryKind::Days) {
            IInterfaceGraph *g = GetIInterfaceGraph(CreateKnownForm(QStringLiteral("TLineGraphForm"), nullptr, true));
            // A null interface, when the form could not be had or does not offer one, ends the
            // click quietly without a hint.
            if (!g)
                return;
            g->SetTitle(windowTitle());
            FillLineChartTable({ds, QStringLiteral("SUMMARY"), QString(), QString()}, QStringLiteral("DATE_DOC"), *g->Table());
            g->BindSeries({TChartKind::Line, QString(), QStringLiteral("DATE_DOC"), QStringLiteral("DATE_DOC"), QStringLiteral("SUMMARY")});
            g->ShowChart();
            return;
        }
        IInterfaceGraph *g = GetIInterfaceGraph(CreateKnownForm(QStringLiteral("THorBarGraphForm"), nullptr, true));
        if (!g)
            return;
        const auto sum = chartSum();
        g->SetTitle(windowTitle());
        g->AddTitleLine(sum.second);
        FillBarChartTable({ds, sum.first}, *g->Table());
        // The series names SUMMARY whichever field was chosen: with order 4 the table is filled
        // from SUMMARY_MARGIN, yet the binding stays the same. The title line added above tells
        // the user which amount is drawn.
        g->BindSeries({TChartKind::HorBar, QString(), QStringLiteral("NAME"), QStringLiteral("SUMMARY"), QStringLiteral("ID")});
        g->ShowChart();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TOutSummaryFamilyForm::SpeedButtonPieClick()
{
    if (!IsShown()) {
        CreateHintW(OsfNotOpenPie);
        return;
    }
    try {
        IInterfaceGraph *g = GetIInterfaceGraph(CreateKnownForm(QStringLiteral("TPieGraphForm"), nullptr, true));
        if (!g)
            return;
        g->SetTitle(windowTitle());
        // Takes only the field name from chartSum, so the slices follow the current sort order
        // just as the bars do.
        FillPieChartTable({ResultDataSet(), chartSum().first}, *g->Table(), true);
        g->BindSeries({TChartKind::Pie, QString(), QStringLiteral("NAME"), QStringLiteral("ID_ORGS"), QStringLiteral("SUMMARY")});
        g->SetOtherSlicePercent(1);
        g->ShowChart();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}
