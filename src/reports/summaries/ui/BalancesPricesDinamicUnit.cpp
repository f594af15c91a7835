/*
 * Builds a report window comparing prices and stock amounts at the start and the end of a period,
 * split by upper price bounds that the user edits in a small grid. The bounds live in the
 * in-memory table CDSPrices: ReadSettings() fills it, N1Click() and N2Click() edit it, and
 * Prices() reads it back as a sorted list for both the query and the settings. Params() joins that
 * list with the dates, filters and trees, and BuildQuery() passes the whole to the SQL builder.
 * After a refresh AfterShow() sets the number formats by field name. build() must have run before
 * any of the others, as it creates the controls and the table.
 */
#include "BalancesPricesDinamicUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "NNVariantsUnit.h"
#include "RepoManager.h"
#include "StorageSupplierFilters.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementProducersUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

namespace {

// The order here is the order of the grid columns. In each group of three, the field ending in 1
// is the start of the period, the one ending in 2 is the end, and the PERCENT field is the change
// between them.
const struct
{
    const char *Field, *Title;
} BpColumns[] = {{"MAX_PRICE", "Макс.цена"},
                 {"PRICE_OUT_AVG1", "Средняя цена|Начало"},
                 {"PRICE_OUT_AVG2", "Средняя цена|Конец"},
                 {"PERCENT_PRICE_OUT_AVG", "Средняя цена|Динамика (%)"},
                 {"SUMMARY_AVG1", "Средневзвешенная цена|Начало"},
                 {"SUMMARY_AVG2", "Средневзвешенная цена|Конец"},
                 {"PERCENT_SUMMARY_AVG", "Средневзвешенная цена|Динамика (%)"},
                 {"SUMMARY1", "Остаток на сумму|Начало"},
                 {"SUMMARY2", "Остаток на сумму|Конец"},
                 {"PERCENT_SUMMARY", "Остаток на сумму|Динамика (%)"},
                 {"SUMMARY_MARGIN1", "Наценка на сумму|Начало"},
                 {"SUMMARY_MARGIN2", "Наценка на сумму|Конец"},
                 {"PERCENT_SUMMARY_MARGIN", "Наценка на сумму|Динамика (%)"},
                 {"PERCENT_MARGIN1", "Процент наценки|Начало"},
                 {"PERCENT_MARGIN2", "Процент наценки|Конец"},
                 {"PERCENT_PERCENT_MARGIN", "Процент наценки|Динамика (%)"},
                 {"SUMMARY_SUP1", "Остаток на сумму (в закупке)|Начало"},
                 {"SUMMARY_SUP2", "Остаток на сумму (в закупке)|Конец"},
                 {"PERCENT_SUMMARY_SUP", "Остаток на сумму (в закупке)|Динамика (%)"}};

// The display formats by name, the first matching rule deciding.
const struct
{
    // The second mask may be null. Rule order matters for names that fit several rules:
    // PERCENT_PRICE_OUT_AVG contains PRICE and so takes the two-decimal format, while
    // PERCENT_MARGIN1 gets as far as the PERCENT rule.
    const char *Masks[2], *Format;
} BpFormats[] = {{{"PRICE", "SUMMA"}, ",0.00;; ;"}, {{"QUANTITY", nullptr}, ",0.###;; ;"}, {{"PERCENT", nullptr}, ",0.#;; ;"}};

} // namespace

TBalancesPricesDinamicForm::TBalancesPricesDinamicForm(QWidget *parent) : TReportForm(parent) { build(); }

TBalancesPricesDinamicForm::~TBalancesPricesDinamicForm() = default;

void TBalancesPricesDinamicForm::build()
{
    using namespace summary_ui;
    setWindowTitle(QStringLiteral("Динамика цен за период (остатки)"));
    RepoManager->GroupName = QStringLiteral("ДинамикаЦенЗаПериод");
    PanelTop->hide();

    QWidget *common = Page(PageControl, QStringLiteral("Общие"));
    auto *g = new QGridLayout;
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    int row = 0;
    // Puts a control and its caption on the current row and moves to the next. Since row is
    // captured by reference, the calls must come in the order the lines should appear.
    auto line = [&](QWidget *w, const QString &caption) {
        g->addWidget(w, row, 0);
        g->addWidget(new QLabel(caption, common), row++, 1);
    };
    EditMinData = Date(common, "EditMinData");
    EditMaxData = Date(common, "EditMaxData");
    auto *dates = new QHBoxLayout;
    dates->addWidget(EditMinData);
    dates->addWidget(EditMaxData);
    // Done by hand because the two dates form a layout, which the line helper cannot take.
    g->addLayout(dates, row, 0);
    g->addWidget(new QLabel(QStringLiteral("Период (начальная и конечная даты)"), common), row++, 1);
    // The common first entry of the three filter lists. Params() passes the bare list index, so
    // the order of the entries is part of the agreement with the SQL builder.
    const QStringList all = {QStringLiteral("Все")};
    EditFilterLiveNeed =
        List(common, "EditFilterLiveNeed", all + QStringList{QStringLiteral("Жизненно важные"), QStringLiteral("Все, кроме жизненно важных")});
    line(EditFilterLiveNeed, QStringLiteral("-фильтрация жизненно-важных"));
    EditFilterIsNarcotic =
        List(common, "EditFilterIsNarcotic", all + QStringList{QStringLiteral("Наркотические"), QStringLiteral("Все, кроме наркотических")});
    line(EditFilterIsNarcotic, QStringLiteral("-фильтрация наркотических"));
    EditInfoPreq = List(common, "EditInfoPreq", all + QStringList{QStringLiteral("Непустые"), QStringLiteral("Пустые")});
    line(EditInfoPreq, QStringLiteral("-информация о заявке в накладной"));
    EditFiltNDSOut = Named(new QLineEdit(common), "EditFiltNDSOut");
    line(EditFiltNDSOut, QStringLiteral("-НДС продажи"));
    EditProducer = Named(new TzvComboEdit(common), "EditProducer");
    line(EditProducer, QStringLiteral("-производитель"));
    EditProducerParent = Named(new TzvComboEdit(common), "EditProducerParent");
    line(EditProducerParent, QStringLiteral("-производитель - головное предприятие (концерн)"));
    g->setColumnStretch(2, 1);

    // The price bounds.
    CDSPrices = std::make_unique<MemDataSet>();
    CDSPrices->Name = QStringLiteral("CDSPrices");
    // The field must be defined before CreateDataSet() builds the table from the definitions.
    CDSPrices->GetFieldDefs().Add(QStringLiteral("MAX_PRICE"), ftCurrency);
    CDSPrices->CreateDataSet();
    // Keeps the bounds in ascending order in the grid, whatever order they are entered in.
    CDSPrices->SetIndexFieldNames(QStringLiteral("MAX_PRICE"));
    DSPrices = new DataSource(this);
    DSPrices->SetDataSet(CDSPrices.get());
    zvDBGrid1 = Named(new TzvDBGrid(common), "zvDBGrid1");
    zvDBGrid1->SetDataSource(DSPrices);
    AddGridColumn(zvDBGrid1, QStringLiteral("MAX_PRICE"), QStringLiteral("Макс.цена"), 100, 0);
    // With this policy Qt builds the grid's popup menu from the actions added to it below.
    zvDBGrid1->setContextMenuPolicy(Qt::ActionsContextMenu);
    N1 = new QAction(QStringLiteral("Добавить"), zvDBGrid1);
    N1->setObjectName(QStringLiteral("N1"));
    N1->setShortcut(Qt::Key_Insert);
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    N2 = new QAction(QStringLiteral("Удалить"), zvDBGrid1);
    N2->setObjectName(QStringLiteral("N2"));
    N2->setShortcut(Qt::Key_Delete);
    connect(N2, &QAction::triggered, this, [this] { N2Click(); });
    zvDBGrid1->addAction(N1);
    zvDBGrid1->addAction(N2);
    // The stretch factor gives the spare height of the page to the bounds grid.
    static_cast<QVBoxLayout *>(common->layout())->addWidget(zvDBGrid1, 1);

    QWidget *suppliers = Page(PageControl, QStringLiteral("Поставщики"));
    EditSupplier = Named(new TzvComboEdit(suppliers), "EditSupplier");
    suppliers->layout()->addWidget(EditSupplier);
    ListSuppliers = Tree(suppliers, "ListSuppliers");
    QWidget *storages = Page(PageControl, QStringLiteral("Склады"));
    EditStorage = Named(new TzvComboEdit(storages), "EditStorage");
    storages->layout()->addWidget(EditStorage);
    ListStorages = Tree(storages, "ListStorages");
    ListParentOrgs = Tree(Page(PageControl, QStringLiteral("Головные предприятия")), "ListParentOrgs");
    // Kept as a member because the code-filter form is embedded into this page further down.
    TabSheetNNVariants = Page(PageControl, QStringLiteral("Фильтры по кодам"));
    TabSheetNNVariants->setObjectName(QStringLiteral("TabSheetNNVariants"));
    ListGoodsGroups = Tree(Page(PageControl, QStringLiteral("Товарные группы")), "ListGoodsGroups");

    int pos = 0;
    for (const auto &c : BpColumns)
        AddGridColumn(Grid, QString::fromLatin1(c.Field), QString::fromUtf8(c.Title), 85, pos++);
    Grid->SetReadOnly(true);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть / Обновить"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));

    // A failure while binding the reference lists is shown as a hint and skips the remaining
    // bindings, but the window still gets its InitFrame() call.
    try {
        const TStorageSupplierFilters filters =
            BindStorageSupplierFilters(this, EditStorage, ListStorages, ListParentOrgs, EditSupplier, ListSuppliers, FSync);
        FStorage = filters.Storage;
        FSupplier = filters.Supplier;
        FStorages = filters.Storages;
        FParentOrgs = filters.ParentOrgs;
        FSuppliers = filters.Suppliers;
        // One reference class serves both edits, the producer and its parent organisation.
        const auto producers = RefElementClass<tp2RefElementProducers>();
        FProducer = BindComboEditToElement(EditProducer, producers);
        FProducerParent = BindComboEditToElement(EditProducerParent, producers);
        NNVariants = EmbedNNVariantsForm(TabSheetNNVariants);
        FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        FGoodsGroups->GenerateList();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    InitFrame();
}

// The new row stays in the insert state until it is posted. Prices() posts it if the user has not,
// and N2Click() can still drop it.
void TBalancesPricesDinamicForm::N1Click()
{
    CDSPrices->Append();
}

void TBalancesPricesDinamicForm::N2Click()
{
    // A row that was never posted is not in the table yet, so it is cancelled rather than deleted;
    // otherwise Delete would act on the wrong state.
    if (CDSPrices->State() == dsInsert) {
        CDSPrices->Cancel();
        return;
    }
    // With no rows there is no current record to delete.
    if (!CDSPrices->IsEmpty())
        CDSPrices->Delete();
}

// Replaces the whole list. Emptying the table first keeps a repeated read of the settings from
// adding the bounds twice.
void TBalancesPricesDinamicForm::setPrices(const std::vector<double> &Prices)
{
    CDSPrices->EmptyDataSet();
    for (double p : Prices) {
        CDSPrices->Append();
        CDSPrices->FieldByName(QStringLiteral("MAX_PRICE"))->SetAsCurrency(Currency::fromDouble(p));
        CDSPrices->Post();
    }
    CDSPrices->First();
}

// Gives the bounds in ascending order without empty rows; rows of 500, blank and 100 give 100,
// 500. Equal bounds are kept. The method is not const because it may post a row and it moves the
// grid's cursor.
std::vector<double> TBalancesPricesDinamicForm::Prices()
{
    MemDataSet &t = *CDSPrices;
    // A bound still being typed would be missed or lost when the cursor moves, so it is posted
    // first and counts like the others.
    if (t.State() == dsEdit || t.State() == dsInsert)
        t.Post();
    std::vector<double> r;
    // A row added but left without a price is null and must not turn into a bound of 0.
    for (t.First(); !t.Eof(); t.Next())
        if (!t.FieldByName(QStringLiteral("MAX_PRICE"))->IsNull())
            r.push_back(t.FieldByName(QStringLiteral("MAX_PRICE"))->AsFloat());
    t.First();
    // The result is ordered by the code itself and so does not depend on the index set on the
    // table.
    std::sort(r.begin(), r.end());
    return r;
}

// Needs the date edits and CDSPrices from build(). Both dates default to today when nothing has
// been saved.
void TBalancesPricesDinamicForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    const DateTime today = summary_ui::Day(Today);
    EditMinData->SetDate(ini.ReadDate(SettingsSection(), QStringLiteral("min_date"), today));
    EditMaxData->SetDate(ini.ReadDate(SettingsSection(), QStringLiteral("max_date"), today));
    setPrices(ReadPriceBounds(ini.ReadString(SettingsSection(), QStringLiteral("PRICES"), QString())));
}

void TBalancesPricesDinamicForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteDate(SettingsSection(), QStringLiteral("min_date"), EditMinData->Date());
    ini.WriteDate(SettingsSection(), QStringLiteral("max_date"), EditMaxData->Date());
    // Prices() posts an unfinished row, so a bound typed just before saving is stored too.
    // ReadPriceBounds() must be able to read what WritePriceBounds() produces.
    ini.WriteString(SettingsSection(), QStringLiteral("PRICES"), WritePriceBounds(Prices()));
}

// Not const, because collecting the bounds through Prices() can change the state of the table.
TBalancesPricesParams TBalancesPricesDinamicForm::Params()
{
    using summary_ui::ElementID;
    TBalancesPricesParams p;
    // An empty date edit gives 0, which is passed on as a null QDate instead of being converted to
    // a real day.
    p.MinDate = EditMinData->Date() != 0 ? dt::ToQDate(EditMinData->Date()) : QDate();
    p.MaxDate = EditMaxData->Date() != 0 ? dt::ToQDate(EditMaxData->Date()) : QDate();
    p.Today = Today;
    p.Prices = Prices();
    p.FilterLiveNeed = EditFilterLiveNeed->currentIndex();
    p.FilterIsNarcotic = EditFilterIsNarcotic->currentIndex();
    p.InfoPreq = EditInfoPreq->currentIndex();
    p.NDSOut = EditFiltNDSOut->text();
    // Each combo edit hands over both the ID of its bound element and its visible text.
    p.ProducerID = ElementID(FProducer);
    p.ProducerText = EditProducer->text();
    p.ProducerParentID = ElementID(FProducerParent);
    p.ProducerParentText = EditProducerParent->text();
    p.SupplierID = ElementID(FSupplier);
    p.SupplierText = EditSupplier->text();
    p.StorageID = ElementID(FStorage);
    // Text left in a disabled storage edit is ignored, so it cannot narrow the query.
    p.StorageText = EditStorage->isEnabled() ? EditStorage->text() : QString();
    // Null when the code-filter form could not be embedded; otherwise the form's own table is
    // passed, not a list of codes.
    p.GoodsSet = NNVariants ? NNVariants->CDS() : nullptr;
    p.Storages = FStorages;
    p.ParentOrgs = FParentOrgs;
    p.Suppliers = FSuppliers;
    p.GoodsGroups = FGoodsGroups;
    return p;
}

void TBalancesPricesDinamicForm::BuildQuery(TDBThread *Thread) { BuildBalancesPricesDinamicSQL(Params(), *Thread); }

// Sets formats on numeric fields only. A numeric field that fits no rule keeps the format it had.
void TBalancesPricesDinamicForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        Field *f = ds->Fields(i);
        if (!f->IsNumericField())
            continue;
        const QString name = f->FieldName().toUpper();
        // The null test on the second mask must come before its use, as two of the rules have only
        // one mask. The break makes the first matching rule final: SUMMARY_SUP1 stops at the first
        // one through SUMMA.
        for (const auto &rule : BpFormats)
            if (name.contains(QLatin1String(rule.Masks[0])) || (rule.Masks[1] && name.contains(QLatin1String(rule.Masks[1])))) {
                f->DisplayFormat = QString::fromLatin1(rule.Format);
                break;
            }
    }
}

// These names are separate from those in RepoNeedData(): the start date is VarMinDate here and
// VARMINDATA there, so a change to one list does not carry over to the other.
QList<QPair<QString, Variant>> TBalancesPricesDinamicForm::ScriptVars() const
{
    using summary_ui::ElementID;
    // An edit without a date passes its zero date through unchanged, and a missing storage helper
    // gives an empty list.
    return {{QStringLiteral("VarMinDate"), Variant::fromDateTime(EditMinData->Date())},
            {QStringLiteral("VarMaxDate"), Variant::fromDateTime(EditMaxData->Date())},
            {QStringLiteral("VARSTORAGELIST"), Variant(FStorages ? FStorages->GetCheckedIDsAsString() : QString())},
            {QStringLiteral("VARPRODUCERID"), Variant(ElementID(FProducer))},
            {QStringLiteral("VARPRODUCERNAME"), Variant(EditProducer->text())},
            {QStringLiteral("VARPARENTPRODUCERID"), Variant(ElementID(FProducerParent))},
            {QStringLiteral("VARPARENTPRODUCERNAME"), Variant(EditProducerParent->text())}};
}

// Fills the print variables from the controls as they stand now, which may differ from the
// settings the shown result was built with. The notice filter goes out as its displayed text,
// while Params() passes its index.
void TBalancesPricesDinamicForm::RepoNeedData()
{
    using summary_ui::ElementID;
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    // Both helpers accept a null tree and give an empty string, so printing also works when
    // build() could not bind the lists.
    auto ids = [](TTreeViewHelper *t) { return Variant(t ? t->GetCheckedIDsAsString() : QString()); };
    auto names = [](TTreeViewHelper *t) { return Variant(t ? t->GetCheckedNamesAsString() : QString()); };
    set("VARMINDATA", Variant::fromDateTime(EditMinData->Date()));
    set("VARMAXDATA", Variant::fromDateTime(EditMaxData->Date()));
    set("VARSTORAGELIST", ids(FStorages));
    set("VARSTORAGENAMELIST", names(FStorages));
    set("VARPRODUCERID", Variant(ElementID(FProducer)));
    set("VARPRODUCERNAME", Variant(EditProducer->text()));
    set("VARPARENTPRODUCERID", Variant(ElementID(FProducerParent)));
    set("VARPEARENTPRODUCERNAME", Variant(EditProducerParent->text()));
    set("VARSUPPLIERLIST", ids(FSuppliers));
    set("VARSUPPLIERNAMELIST", names(FSuppliers));
    set("VARParentOrgList", ids(FParentOrgs));
    set("VARParentORgNameList", names(FParentOrgs));
    set("VARINFOPREQ", Variant(EditInfoPreq->currentText()));
}
