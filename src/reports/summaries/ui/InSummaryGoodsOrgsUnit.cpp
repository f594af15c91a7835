/*
 * Builds one report window in two variants, by supplier and by storage, told apart by FKind.
 * build() creates the controls, then binds pickers and trees to reference data and loads the VAT
 * rates. For a query, CreateThread() attaches the callback that books records into the totals,
 * Params() gathers the filters and BuildQuery() turns them into SQL; TakeResults() and AfterShow()
 * then fill the labels, set formats and sort. The index of EditOrder is shared state: it sorts the
 * rows, is saved between sessions and selects the sum for the charts. Supplier and storage pickers
 * mirror their trees under one guard.
 */
#include "InSummaryGoodsOrgsUnit.h"

#include "AppIniFile.h"
#include "ChartTable.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DM.h"
#include "DBCatalog.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "InterfaceGraphUnit.h"
#include "InterfaceUserProgram.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MoneyOrgCardUnit.h"
#include "NNVariantsUnit.h"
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
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

namespace {

// The bar chart and the card action warn with this text, the pie chart with the next one; the
// condition, IsShown() being false, is the same for both.
const QString IsfNotOpen = QStringLiteral("Данные не открыты");
const QString IsfNotOpenPie = QStringLiteral("Не открыты данные");
const QString IsfNoSort = QStringLiteral("Необходимо перед выводом на экран сделать сортировку по одной из сумм");
// Tested twice: in build() to enable the card action, and again when the action runs.
const QString IsfCardRight = QStringLiteral("MONEYS:CARD");

} // namespace

TInSummaryGoodsOrgsForm::TInSummaryGoodsOrgsForm(QWidget *parent)
    : TInSummaryGoodsOrgsForm(parent, TInSummaryKind::Orgs, QStringLiteral("Суммарная ведомость поступлений товаров по поставщикам"))
{
}

// FKind is set in the initializer list because build() reads it to choose captions, columns and
// whether a detail list exists.
TInSummaryGoodsOrgsForm::TInSummaryGoodsOrgsForm(QWidget *parent, TInSummaryKind Kind, const QString &Caption)
    : TReportForm(parent), FKind(Kind)
{
    build(Caption);
}

TInSummaryGoodsOrgsForm::~TInSummaryGoodsOrgsForm() = default;

QString TInSummaryGoodsOrgsForm::Subject() const
{
    return FKind == TInSummaryKind::Orgs ? QStringLiteral("суммарной ведомости поступлений товаров по поставщикам")
                                         : QStringLiteral("суммарной ведомости поступлений товаров по складам");
}

// The storage variant has no header of its own and returns a null QString, for which isEmpty() is
// true.
QString TInSummaryGoodsOrgsForm::DoneErrorHeader() const
{
    return FKind == TInSummaryKind::Orgs ? QStringLiteral("Ошибка при завершении запроса по суммарной ведомости поступлений по поставщикам")
                                         : QString();
}

// Creates the widgets first and binds data second, since the bindings take finished widgets as
// arguments. The bindings sit in a try block: an Exception there is shown as a hint and the window
// still comes up, with the helpers not reached left at nullptr. That is why WriteSettings() and
// RepoNeedData() test the trees they use.
void TInSummaryGoodsOrgsForm::build(const QString &Caption)
{
    using namespace summary_ui;
    const bool orgs = FKind == TInSummaryKind::Orgs;
    setWindowTitle(Caption);
    RepoManager->GroupName = QStringLiteral("СуммарнаяВедомостьПоступленийТоваровПоПоставщикам");

    auto *totals = new QGridLayout(PanelTop);
    // Puts the caption at (row, col) and an empty value label at col + 1, and returns the value
    // label. With col 0 and 2 the pairs fill columns 0 to 3, which leaves column 4 free to take
    // the spare width.
    auto label = [&](const char *name, const QString &caption, int row, int col) {
        totals->addWidget(new QLabel(caption, PanelTop), row, col);
        auto *l = Named(new QLabel(PanelTop), name);
        totals->addWidget(l, row, col + 1);
        return l;
    };
    LabSummaryIn = label("LabSummaryIn", QStringLiteral("В ценах закупки:"), 0, 0);
    LabSummaryOut = label("LabSummaryOut", QStringLiteral("В ценах продажи:"), 1, 0);
    LabSummaryInLast = label("LabSummaryInLast", QStringLiteral("В учетных ценах:"), 2, 0);
    LabNacenka = label("LabNacenka", QStringLiteral("Наценка:"), 0, 2);
    LabNacenkaPercent = label("LabNacenkaPercent", QStringLiteral("Наценка (%):"), 1, 2);
    totals->setColumnStretch(4, 1);

    QWidget *common = Page(PageControl, QStringLiteral("Общие"));
    auto *g = new QGridLayout;
    // Page() has to return a widget laid out by a QVBoxLayout: static_cast checks nothing at run
    // time.
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    static_cast<QVBoxLayout *>(common->layout())->addStretch(1);
    int row = 0;
    // Adds one filter row: widgets from column 0 on, caption in column 2. A row therefore has room
    // for two widgets; a third would land in the caption's cell. The captured row counter advances
    // with the call, so call order is screen order.
    auto line = [&](const QList<QWidget *> &ws, const QString &caption) {
        int col = 0;
        for (QWidget *w : ws)
            g->addWidget(w, row, col++);
        g->addWidget(new QLabel(caption, common), row++, 2);
    };
    EditMinDate = Date(common, "EditMinDate");
    EditMaxDate = Date(common, "EditMaxDate");
    line({EditMinDate, EditMaxDate}, QStringLiteral("- диапазон дат"));
    // The index is what counts, not the text: SortStep() passes it to SortInSummary(), chartSum()
    // treats 2 and 3 as sums, and WriteSettings() stores it. An entry inserted in the middle would
    // change the meaning of saved settings.
    EditOrder = List(common, "EditOrder",
                     {QStringLiteral("Номер"), QStringLiteral("Наименование контрагента"), QStringLiteral("Сумма в стоимости закупки (-)"),
                      QStringLiteral("Сумма наценки (-)"), QStringLiteral("% наценки (-)")});
    line({EditOrder}, QStringLiteral("- сортировка"));
    // The lambda drops the signal's index argument; SortStep() reads the index back from the combo
    // box.
    connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] { SortStep(); });
    // In the storage variant CheckDetail stays nullptr, so code outside this block has to test it
    // before use.
    if (orgs) {
        // CheckDetailChange() and Params().Detail depend on the order of these four entries.
        CheckDetail = List(common, "CheckDetail",
                           {QStringLiteral("Поставщики"), QStringLiteral("Поставщики, грузоотправители"), QStringLiteral("Поставщики, склады"),
                            QStringLiteral("Поставщики, склады, грузоотправители")});
        line({CheckDetail}, QStringLiteral("- детализация"));
        connect(CheckDetail, &QComboBox::currentIndexChanged, this, [this] { CheckDetailChange(); });
    }
    EditFinance = Named(new TzvComboEdit(common), "EditFinance");
    line({EditFinance}, QStringLiteral("- источник финансирования"));
    EditUser = Named(new TzvComboEdit(common), "EditUser");
    line({EditUser}, QStringLiteral("- пользователь"));
    EditStatus = List(common, "EditStatus",
                      {QStringLiteral("Все накладные"), QStringLiteral("Только отгруженные"), QStringLiteral("Только не отгруженные")});
    line({EditStatus}, QStringLiteral("- статус отгрузки"));
    EditFiltNDS = Named(new QLineEdit(common), "EditFiltNDS");
    line({EditFiltNDS}, QStringLiteral("-НДС фактический"));
    EditFiltNDSIn = Named(new QLineEdit(common), "EditFiltNDSIn");
    line({EditFiltNDSIn}, QStringLiteral("-НДС закупочный"));
    EditFiltNDSOut = Named(new QLineEdit(common), "EditFiltNDSOut");
    line({EditFiltNDSOut}, QStringLiteral("-НДС продажи"));
    // Columns 0 and 1 hold controls and column 2 captions; the empty column 3 takes the stretch
    // and keeps them to the left.
    g->setColumnStretch(3, 1);

    QWidget *storages = Page(PageControl, QStringLiteral("Склады"));
    EditStorage = Named(new TzvComboEdit(storages), "EditStorage");
    storages->layout()->addWidget(EditStorage);
    ListStorages = Tree(storages, "ListStorages");
    ListParentOrgs = Tree(Page(PageControl, QStringLiteral("Головные предприятия")), "ListParentOrgs");
    ListStorageGroups = Tree(Page(PageControl, QStringLiteral("Группы складов")), "ListStorageGroups");
    QWidget *suppliers = Page(PageControl, orgs ? QStringLiteral("Поставщики") : QStringLiteral("Поставщики первичные"));
    EditOrg = Named(new TzvComboEdit(suppliers), "EditOrg");
    suppliers->layout()->addWidget(EditOrg);
    ListOrgs = Tree(suppliers, "ListOrgs");
    ListOrgGroups = Tree(Page(PageControl, orgs ? QStringLiteral("Группы поставщиков") : QStringLiteral("Группы поставщиков первичных")),
                         "ListOrgGroups");
    ListDocReasons = Tree(Page(PageControl, QStringLiteral("Основания")), "ListDocReasons");
    ListGoodsGroups = Tree(Page(PageControl, orgs ? QStringLiteral("Фильтры (товарные группы)") : QStringLiteral("Фильтры по товарным группам")),
                           "ListGoodsGroups");
    // The page stays empty until EmbedNNVariantsForm() fills it in the try block below.
    TabSheetNNVariants = Page(PageControl, QStringLiteral("Фильтры по кодам"));
    TabSheetNNVariants->setObjectName(QStringLiteral("TabSheetNNVariants"));
    QWidget *pay = Page(PageControl, QStringLiteral("Оплата товаров"));
    // Index 1 is the one that turns on Params().Oplat. The two payment dates are passed to the
    // query builder with either choice.
    CheckOplat = List(pay, "CheckOplat",
                      {QStringLiteral("По факту отгрузки (из приходных документов)"), QStringLiteral("По факту оплаты (из документов оплаты)")});
    MinOplatDate = Date(pay, "MinOplatDate");
    MaxOplatDate = Date(pay, "MaxOplatDate");
    pay->layout()->addWidget(new QLabel(QStringLiteral("-расчет количества"), pay));
    pay->layout()->addWidget(CheckOplat);
    pay->layout()->addWidget(new QLabel(QStringLiteral("-фильтрация периода"), pay));
    pay->layout()->addWidget(MinOplatDate);
    pay->layout()->addWidget(MaxOplatDate);
    static_cast<QVBoxLayout *>(pay->layout())->addStretch(1);

    // Titles hold Cyrillic text and are read with fromUtf8(); field names are plain ASCII, for
    // which fromLatin1() is enough.
    const struct
    {
        const char *field, *title;
        int width;
    } columns[] = {{"ID", "Поставщик|№", 57},
                   {"NAME", "Поставщик|Наименование", 235},
                   {"NAME_CONSIGNOR", "Поставщик|Грузоотправитель", 150},
                   {"NAME_STORAGE", "Склад", 143},
                   {"SUMMARY_SUP", "Итого|В ценах закупки", 90},
                   {"SUMMARY_OUT", "Итого|В ценах продажи", 90},
                   {"SUMMARY_MARGIN", "Итого|Наценка", 80},
                   {"MARGIN_PERCENT", "Итого|% наценки", 60},
                   {"SUMMARY_IN", "Итого|В учетных ценах", 90},
                   {"SUMMARY_NDS_SUP", "НДС|В ценах закупки", 80},
                   {"SUMMARY_NDS_OUT", "НДС|В ценах продажи", 80},
                   {"SUMMARY_NDS_IN", "НДС|В учетных ценах", 80}};
    int pos = 0;
    for (const auto &c : columns) {
        const QString field = QString::fromLatin1(c.field);
        // A skipped column does not advance pos, so positions stay without gaps: SUMMARY_SUP is
        // number 4 in the supplier variant and number 2 in the storage variant.
        if (!orgs && (field == QLatin1String("NAME_CONSIGNOR") || field == QLatin1String("NAME_STORAGE")))
            continue;
        AddGridColumn(Grid, field, QString::fromUtf8(c.title), c.width, pos++);
    }
    Grid->SetReadOnly(true);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть / Обновить"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    ActionMoneyPost = new QAction(QStringLiteral("Карточка поставщика"), this);
    ActionMoneyPost->setObjectName(QStringLiteral("ActionMoneyPost"));
    connect(ActionMoneyPost, &QAction::triggered, this, &TInSummaryGoodsOrgsForm::ActionMoneyPostExecute);
    ToolBar->addAction(ActionMoneyPost);
    // The menu entry is a separate QAction that forwards to ActionMoneyPost. Its text is copied at
    // this moment, so a later change of the action's text would not reach the menu.
    NMoneysPost = PMGrid->addAction(ActionMoneyPost->text(), ActionMoneyPost, &QAction::trigger);
    NMoneysPost->setObjectName(QStringLiteral("NMoneysPost"));
    SetDefaultMenuItem(NMoneysPost);
    CheckNDS = ToolBar->addAction(QStringLiteral("Панель с выкладками по налогам 5% и НДС"), this, [this] { CheckNDSClick(); });
    CheckNDS->setObjectName(QStringLiteral("CheckNDS"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));
    SpeedButtonGr = ToolBar->addAction(QStringLiteral("График"), this, [this] { SpeedButtonGrClick(); });
    SpeedButtonGr->setObjectName(QStringLiteral("SpeedButtonGr"));
    SpeedButtonPie = ToolBar->addAction(QStringLiteral("Диаграмма"), this, [this] { SpeedButtonPieClick(); });
    SpeedButtonPie->setObjectName(QStringLiteral("SpeedButtonPie"));

    try {
        const auto orgsClass = RefElementClass<tp2RefElementOrgs>();
        FUser = BindComboEditToElement(EditUser, RefElementClass<tp2RefElementusers>());
        // The callback captures this and reads FOrg when it runs, because FOrg has no value yet
        // while the lambda is being created. Picker-to-tree and tree-to-picker steps share one
        // guard: a change in one control alters the other, whose own handler would otherwise
        // answer back.
        FOrg = BindComboEditToElement(EditOrg, orgsClass, QStringLiteral("FilterInOrgs"),
                                      [this](QObject *) { synced([this] { FOrg->SynchronizeTo(ListOrgs); }); });
        FStorage = BindComboEditToElement(EditStorage, orgsClass, QStringLiteral("FilterIsStorage"),
                                          [this](QObject *) { synced([this] { FStorage->SynchronizeTo(ListStorages); }); });
        FFinance = BindComboEditToElement(EditFinance, orgsClass, QStringLiteral("FilterIsSourceFinance"));
        FStorages = new TTreeViewHelperStorages(ListStorages);
        FStorages->GenerateList();
        FStorages->RestoreGrid();
        // The single check is set after the list is generated and restored, so nothing in this
        // block overrides it. The tree's checkChanged handler is connected further down, so this
        // check is not copied into the picker; it reaches the query through the Storages tree in
        // Params().
        if (GetAppIniFile()->UseOnlyCurrentStorage()) {
            FStorages->SetSingleCheck(GetAppIniFile()->CurrentStorage());
            for (QWidget *w : {static_cast<QWidget *>(EditStorage), static_cast<QWidget *>(ListStorages),
                               static_cast<QWidget *>(ListStorageGroups)})
                w->setEnabled(false);
        }
        FParentOrgs = new TTreeViewHelperParentOrgs(ListParentOrgs);
        FStorageGroups = new TTreeViewHelperStorageGroups(ListStorageGroups);
        FOrgs = new TTreeViewHelperSuppliers(ListOrgs);
        FOrgGroups = new TTreeViewHelperORGGroups(ListOrgGroups);
        FDocReasons = new TTreeViewHelperDocReasons(ListDocReasons, true, true);
        FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        // Set before GenerateList() runs, so that these lists are generated with it; the supplier,
        // storage and goods-group trees are left out.
        for (TTreeViewHelper *t : {FParentOrgs, FStorageGroups, FOrgGroups, FDocReasons})
            t->UseNull = true;
        // The cast gives the braced list one element type. FGoodsGroups is declared with its
        // derived class, and a list of mixed pointer types would not deduce.
        for (TTreeViewHelper *t : {FParentOrgs, FStorageGroups, FOrgs, FOrgGroups, FDocReasons, static_cast<TTreeViewHelper *>(FGoodsGroups)})
            t->GenerateList();
        for (TTreeViewHelper *t : {FParentOrgs, FOrgs, FDocReasons})
            t->RestoreGrid();
        // Counterpart of SaveCheckedList() in WriteSettings(). It follows GenerateList() because
        // checks need the nodes to be there.
        FDocReasons->RestoreCheckedList();
        // Connected after the trees are filled and restored, so checks set while loading do not
        // rewrite the pickers.
        connect(FStorages->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { synced([this] { FStorages->SynchronizeTo(EditStorage); }); });
        connect(FOrgs->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { synced([this] { FOrgs->SynchronizeTo(EditOrg); }); });
        NNVariants = EmbedNNVariantsForm(TabSheetNNVariants);
        const QDate today = QDate::currentDate();
        // The default period runs from the first of the current month to today: on 17 May it is 1
        // May to 17 May.
        EditMinDate->SetDate(Day(QDate(today.year(), today.month(), 1)));
        EditMaxDate->SetDate(Day(today));
        const auto up = GetUserProgramInterface();
        // Without a user-program interface the action stays enabled; with one, the right decides.
        ActionMoneyPost->setEnabled(!up || up->CheckPolicy(IsfCardRight));
        // The rates are read once. Params() hands this list to the query and CreateThread() hands
        // it to the totals, so both work with the same rates in the same order. Without a data
        // module the list is empty.
        FNDSArr = DM() ? DM()->Catalog().GetEnumNDSArr() : std::vector<int>{};
        AddVATColumns();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    InitFrame();
    // Needed even after the settings are read: setting an index that is already current emits no
    // signal, so a saved detail of 0 would not hide the two optional columns by itself.
    CheckDetailChange();
}


qint64 TInSummaryGoodsOrgsForm::FilterStorageID() const { return summary_ui::ElementID(FStorage); }


// Falls back to order 1 (by name) and status 0 (all documents). Setting an index that differs from
// the current one also fires the handlers connected in build(), so SortStep() and
// CheckDetailChange() can run from here.
void TInSummaryGoodsOrgsForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    EditOrder->setCurrentIndex(ini.ReadInteger(SettingsSection(), QStringLiteral("EditOrder"), 1));
    EditStatus->setCurrentIndex(ini.ReadInteger(SettingsSection(), QStringLiteral("Status"), 0));
    if (CheckDetail) {
        // The section name is part of the key because "common_components" is not this window's own
        // section; the prefix keeps the variants and other windows apart.
        const int d = ini.ReadInteger(QStringLiteral("common_components"), SettingsSection() + QStringLiteral(".CheckDetail"), 0);
        // A stored index outside the list is ignored and the current choice stays. With four
        // entries, 3 is the last one accepted.
        if (d >= 0 && d < CheckDetail->count())
            CheckDetail->setCurrentIndex(d);
    }
}

// Keys and sections must match those in ReadSettings(). The checks of the reasons tree are the
// exception: build() reads them back, and FDocReasons is nullptr if build() stopped before
// creating it.
void TInSummaryGoodsOrgsForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(SettingsSection(), QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini.WriteInteger(SettingsSection(), QStringLiteral("Status"), EditStatus->currentIndex());
    if (CheckDetail)
        ini.WriteInteger(QStringLiteral("common_components"), SettingsSection() + QStringLiteral(".CheckDetail"), CheckDetail->currentIndex());
    if (FDocReasons)
        FDocReasons->SaveCheckedList();
}

// Changes the grid and nothing else. The rows themselves get the new detail when the next query is
// built from Params().
void TInSummaryGoodsOrgsForm::CheckDetailChange()
{
    if (!CheckDetail)
        return;
    const int d = CheckDetail->currentIndex();
    auto show = [this](const char *field, bool on) {
        if (auto *c = FindGridColumn(Grid, QString::fromLatin1(field))) {
            c->SetVisible(on);
            // A column of width 0 would be visible without taking up space, so it gets 150;
            // another width is kept as it is.
            if (on && c->Width() == 0)
                c->SetWidth(150);
        }
    };
    // Detail 0 hides both columns, 1 shows the consignor, 2 the storage, and 3 satisfies both
    // conditions and shows both.
    show("NAME_STORAGE", d == 2 || d == 3);
    show("NAME_CONSIGNOR", d == 1 || d == 3);
}

// Dates, ids and texts are copied, but the trees and the goods set go out as pointers to objects
// of this form. Use the result at once, while the form exists and its checks are unchanged.
TInSummaryParams TInSummaryGoodsOrgsForm::Params()
{
    TInSummaryParams p;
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
    p.NDSIn = EditFiltNDSIn->text();
    p.NDSOut = EditFiltNDSOut->text();
    p.StorageID = summary_ui::ElementID(FStorage);
    // A disabled picker contributes an empty text. With the workstation's storage enforced, the
    // restriction comes from the checked tree.
    p.StorageText = EditStorage->isEnabled() ? EditStorage->text() : QString();
    p.OrgID = summary_ui::ElementID(FOrg);
    p.OrgText = EditOrg->text();
    p.Oplat = CheckOplat->currentIndex() == 1;
    p.MinOplatDate = MinOplatDate->Date();
    p.MaxOplatDate = MaxOplatDate->Date();
    p.GoodsSet = NNVariants ? NNVariants->CDS() : nullptr;
    p.Storages = FStorages;
    p.ParentOrgs = FParentOrgs;
    p.StorageGroups = FStorageGroups;
    p.Orgs = FOrgs;
    p.OrgGroups = FOrgGroups;
    p.DocReasons = FDocReasons;
    p.GoodsGroups = FGoodsGroups;
    return p;
}

// Extends the base thread with two things: the id of the current row and the callback that adds up
// the totals.
TDBThread *TInSummaryGoodsOrgsForm::CreateThread()
{
    TDBThread *t = TReportForm::CreateThread();
    MemDataSet *ds = ResultDataSet();
    // Read now, while the previous result is still there. A closed or empty set leaves the
    // parameter "ID" unset.
    if (ds->Active() && !ds->IsEmpty())
        t->SetParam(QStringLiteral("ID"), Variant(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt()));
    // The callback holds the summary pointer and its own copy of the rates instead of this, so it
    // touches no form member while records arrive. The summary must outlive the thread.
    TSummary *summary = thSummary;
    const std::vector<int> rates = FNDSArr;
    t->OnGetRecord = [summary, rates](TDBThread *, DataSet *row, bool &) { BookInSummaryRecord(*summary, *row, rates); };
    return t;
}

void TInSummaryGoodsOrgsForm::BuildQuery(TDBThread *Thread) { BuildInSummaryGoodsOrgsSQL(Params(), *Thread); }

void TInSummaryGoodsOrgsForm::TakeResults(TDBThread *)
{
    const TReportTotalsTexts texts = ReportTotalsTexts(*thSummary);
    LabSummaryOut->setText(texts.SummaryOut);
    LabSummaryInLast->setText(texts.SummaryIn);
    // Names cross over here: LabSummaryIn shows the purchase sum, SummarySup, while SummaryIn, the
    // sum in accounting prices, goes to LabSummaryInLast.
    LabSummaryIn->setText(texts.SummarySup);
    LabNacenka->setText(texts.Margin);
    LabNacenkaPercent->setText(texts.Percent);
}

void TInSummaryGoodsOrgsForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    SetReportFlagFormats(ds);
    SetReportMaskFormats(ds, TMaskFormatMode::Patterns);
    // A new result has not been through the EditOrder handler, so the chosen order is applied to
    // it here.
    SortStep();
}

void TInSummaryGoodsOrgsForm::SortStep() { SortInSummary(*ResultDataSet(), EditOrder->currentIndex()); }

// The filter values are taken from the controls at the moment of printing, the rows from the
// result set. Variable names are plain strings, so the compiler does not notice a misspelt one.
void TInSummaryGoodsOrgsForm::RepoNeedData()
{
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    RepoManager->SetDataSet(ResultDataSet());
    set("VarMinDAte", Variant::fromDateTime(EditMinDate->Date()));
    set("VarMaxDAte", Variant::fromDateTime(EditMaxDate->Date()));
    set("VarSupplier", Variant(summary_ui::ElementID(FOrg)));
    set("VarSupplierName", Variant(EditOrg->text()));
    set("VarStorageList", Variant(FStorages ? FStorages->GetCheckedIDsAsString() : QString()));
    set("VarReasonList", Variant(FDocReasons ? FDocReasons->GetCheckedIDsAsString() : QString()));
    set("VarUserDoc", Variant(EditUser->text()));
    set("VarUserDocID", Variant(QString::number(summary_ui::ElementID(FUser))));
    set("VarSort", Variant(EditOrder->currentText()));
    set("VARFinance", Variant(summary_ui::ElementID(FFinance)));
    set("VARFinanceName", Variant(EditFinance->text().trimmed()));
}

// The sort order doubles as the choice of the charted sum. On false the warning has already been
// shown and both arguments are untouched, so callers just return.
bool TInSummaryGoodsOrgsForm::chartSum(QString &Field, QString &Line)
{
    switch (EditOrder->currentIndex()) {
    case 2:
        Field = QStringLiteral("SUMMARY_SUP");
        Line = QStringLiteral("По стоимости закупки");
        return true;
    case 3:
        Field = QStringLiteral("SUMMARY_MARGIN");
        Line = QStringLiteral("Наценка");
        return true;
    default:
        // "% наценки (-)" has no sum to chart: it gets the warning of an order without a sum.
        CreateHintW(IsfNoSort);
        return false;
    }
}

void TInSummaryGoodsOrgsForm::SpeedButtonGrClick()
{
    if (!IsShown()) {
        CreateHintW(IsfNotOpen);
        return;
    }
    QString field, line;
    if (!chartSum(field, line))
        return;
    try {
        IInterfaceGraph *g = GetIInterfaceGraph(CreateKnownForm(QStringLiteral("THorBarGraphForm"), nullptr, true));
        if (!g)
            return;
        g->SetTitle(windowTitle());
        g->AddTitleLine(line);
        // The table is filled before BindSeries(), which refers to its columns by name, and
        // ShowChart() comes last.
        FillBarChartTable({ResultDataSet(), field}, *g->Table());
        g->BindSeries({TChartKind::HorBar, QString(), QStringLiteral("NAME"), QStringLiteral("SUMMARY"), QStringLiteral("ID")});
        g->ShowChart();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TInSummaryGoodsOrgsForm::SpeedButtonPieClick()
{
    if (!IsShown()) {
        CreateHintW(IsfNotOpenPie);
        return;
    }
    QString field, line;
    if (!chartSum(field, line))
        return;
    try {
        IInterfaceGraph *g = GetIInterfaceGraph(CreateKnownForm(QStringLiteral("TPieGraphForm"), nullptr, true));
        if (!g)
            return;
        g->SetTitle(windowTitle());
        FillPieChartTable({ResultDataSet(), field}, *g->Table(), false);
        // The last two names stand in the opposite order to the bar chart's: the id comes first,
        // then the sum. The id column is also named differently, ID_ORGS instead of ID, so the two
        // initializers cannot be swapped.
        g->BindSeries({TChartKind::Pie, QString(), QStringLiteral("NAME"), QStringLiteral("ID_ORGS"), QStringLiteral("SUMMARY")});
        g->SetOtherSlicePercent(1);
        g->ShowChart();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TInSummaryGoodsOrgsForm::ActionMoneyPostExecute()
{
    if (!IsShown()) {
        CreateHintW(IsfNotOpen);
        return;
    }
    TFBUserProgram *up = UserProgram();
    // The right is tested again because build() looked at it once and the row menu arrives through
    // its own entry. Without a user program the card opens unchecked.
    if (up && !up->CheckPolicy(IsfCardRight)) {
        up->ShowWarning();
        return;
    }
    // The id is taken before the card window is created, so nothing that happens while it opens
    // can change which row is meant.
    const qint64 org = ResultDataSet()->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    // qobject_cast gives nullptr both for a failed creation and for a widget of another class; the
    // method then ends without a message.
    auto *card = qobject_cast<TMoneyOrgCardForm *>(CreateFormWithWaitCursor(
        [](QWidget *owner) { return CreateKnownForm(QStringLiteral("TMoneyOrgCardForm"), owner); }, nullptr, true));
    if (!card)
        return;
    // Period and organisation are set before Open(), so the card has them when it loads.
    card->EditMindate->SetDate(EditMinDate->Date());
    card->EditMaxDate->SetDate(EditMaxDate->Date());
    card->SetOrg(org);
    card->show();
    card->Open(-1, false, 0);
}
