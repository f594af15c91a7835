/*
 * Builds the window that compares stock and revenue per storage between months, and feeds its
 * filters to the query and the report. The constructor lays out the filter pages, grid and
 * toolbar, then binds pickers and trees and finally starts the inherited frame. On a refresh the
 * state of the controls is gathered by Params and turned into SQL on the given thread; once the
 * rows are shown, number formats are set and cells are coloured as they are drawn. Tree helpers
 * may be null when binding failed, so the code that reads them directly checks first.
 */
#include "SummaryStoragesBalancesDinamicUnit.h"

#include "StorageSupplierFilters.h"

#include "AppIniFile.h"
#include "DM.h"
#include "DBCatalog.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "NNVariantsUnit.h"
#include "RepoManager.h"
#include "TaxSummary.h"
#include "TreeViewHelperRef.h"
#include "WinColors.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QToolBar>

namespace {

// Kept as raw UTF-8 text, so it has to go through QString::fromUtf8 where the tooltip is set;
// fromLatin1 would garble the Cyrillic.
const char *const SdDateHint = "Если ничего не указано, то будет взят актуальный остаток\r\nв картотеке из реестра текущих остатков, что "
                               "значительно ускорит \r\nскорость расчета. Если указана дата, то остатки берутся из архива остатков.";

// The grid's columns in their order.
const struct
{
    // Field has to match a column name of the query result. In Title the part before a bar is the
    // group shared by neighbouring columns, for example "Предыдущий месяц|Остаток|% наценки", so a
    // new column belongs next to the others of its group.
    const char *Field, *Title;
    int Width;
} SdGridColumns[] = {
    {"NAME", "Наименование", 200},
    {"BALANCE_OUT", "Текущий остаток|В стоимости продажи", 90},
    {"BALANCE_PERCENT", "Текущий остаток|% наценки", 60},
    {"SUMMARY_OUT_FC", "Прогноз выручки|В стоимости продажи", 90},
    {"BALANCE_COEFF_FC", "Прогноз выручки|Коэффициент оборачиваемости товара", 90},
    {"PERCENT_SUMMARY_OUT_FC_TO_PRIOR", "Прогноз выручки|Прирост к предыдущему месяцу (%)", 80},
    {"PERCENT_SUMMARY_OUT_FC_TO_PY", "Прогноз выручки|Прирост к аналогичному месяцу прошлого года (%)", 80},
    {"BALANCE_OUT_PRIOR", "Предыдущий месяц|Остаток|В стоимости продажи", 90},
    {"BALANCE_PERCENT_PRIOR", "Предыдущий месяц|Остаток|% наценки", 60},
    {"SUMMARY_OUT_PRIOR", "Предыдущий месяц|Выручка|В стоимости продажи", 90},
    {"SUMMARY_PERCENT_PRIOR", "Предыдущий месяц|Выручка|% наценки", 60},
    {"BALANCE_OUT_PY", "Аналогичный месяц прошлого года|Остаток|В стоимости продажи", 90},
    {"BALANCE_PERCENT_PY", "Аналогичный месяц прошлого года|Остаток|% наценки", 60},
    {"SUMMARY_OUT_PY", "Аналогичный месяц прошлого года|Выручка|В стоимости продажи", 90},
    {"SUMMARY_PERCENT_PY", "Аналогичный месяц прошлого года|Выручка|% наценки", 60},
    {"SUMMARY_OUT", "Выручка за текущий период|В стоимости продажи", 90},
    {"CURR_CNT_DAYS", "Выручка за текущий период|Дней", 50},
    {"CURR_LAST_DATE", "Выручка за текущий период|Последний день", 80},
    {"SUMMARY_PERCENT", "Выручка за текущий период|% наценки", 60},
    {"AVG_SUMMARY_OUT", "Выручка за текущий период|Средний чек (сумма)", 80},
    {"CNT_DOC", "Выручка за текущий период|Кол-во чеков", 60},
    {"PERCENT_CNT_DOC_TO_PRIORSYM", "Выручка за текущий период|Прирост чеков к предыдущему месяцу (аналог. период) (%)", 80},
    {"SUMMARY_OUT_PRIORSYM", "Выручка за предыдущий месяц (аналог.период)|В стоимости продажи", 90},
    {"SUMMARY_PERCENT_PRIORSYM", "Выручка за предыдущий месяц (аналог.период)|% наценки", 60},
    {"AVG_SUMMARY_OUT_PRIORSYM", "Выручка за предыдущий месяц (аналог.период)|Средний чек (сумма)", 80},
    {"CNT_DOC_PRIORSYM", "Выручка за предыдущий месяц (аналог.период)|Кол-во чеков", 60},
    {"ID", "Код", 60},
    {"ADDRESS", "Адрес", 150},
    {"NAME_PARENT_ORG", "Головное предприятие", 150},
    {"CODE", "Симв.КОД", 70}};

} // namespace

// The work is done in the body, after TReportForm is constructed, so the virtual methods that the
// inherited code calls from build already resolve to the overrides of this class.
TSummaryStoragesBalancesDinamicForm::TSummaryStoragesBalancesDinamicForm(QWidget *parent) : TReportForm(parent) { build(); }

TSummaryStoragesBalancesDinamicForm::~TSummaryStoragesBalancesDinamicForm() = default;

void TSummaryStoragesBalancesDinamicForm::build()
{
    using namespace summary_ui;
    setWindowTitle(QStringLiteral("Динамика остатков и выручек на складах"));
    RepoManager->GroupName = QStringLiteral("ДинамикаОстатковИВыручекНаСкладах");

    QWidget *common = Page(PageControl, QStringLiteral("Общие"));
    auto *g = new QGridLayout;
    // The cast relies on Page, which gives each page a QVBoxLayout. The stretch added after the
    // grid keeps the rows at the top of the page.
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    static_cast<QVBoxLayout *>(common->layout())->addStretch(1);
    int row = 0;
    // Puts the control in column 0 and its caption in column 1 of the same row. The row is
    // advanced only by the second call: EditOrder and its caption both land in row 0, the next
    // pair in row 1.
    auto line = [&](QWidget *w, const QString &caption) {
        g->addWidget(w, row, 0);
        g->addWidget(new QLabel(caption, common), row++, 1);
    };
    const QStringList all = {QStringLiteral("Все")};
    EditOrder = List(common, "EditOrder", {QStringLiteral("Наименование"), QStringLiteral("Остаток на сумму")});
    EditOrder->setToolTip(QStringLiteral("Способ сортировки товара в конечной таблице"));
    line(EditOrder, QStringLiteral("-сортировка"));
    EditFilterLiveNeed =
        List(common, "EditFilterLiveNeed", all + QStringList{QStringLiteral("Жизненно важные"), QStringLiteral("Все, кроме жизненно важных")});
    line(EditFilterLiveNeed, QStringLiteral("-фильтрация жизненно-важных"));
    EditFilterIsNarcotic =
        List(common, "EditFilterIsNarcotic", all + QStringList{QStringLiteral("Наркотические"), QStringLiteral("Все, кроме наркотических")});
    line(EditFilterIsNarcotic, QStringLiteral("-фильтрация наркотических"));
    EditInfoPreqIn = List(common, "EditInfoPreqIn", all + QStringList{QStringLiteral("Непустые"), QStringLiteral("Пустые")});
    line(EditInfoPreqIn, QStringLiteral("-информация о заявке в накладной"));
    // Starts at 0, which the control shows as blank. Params later turns that 0 into a null date.
    EditMaxDate = Date(common, "EditMaxDate", QString::fromUtf8(SdDateHint));
    line(EditMaxDate, QStringLiteral("-расчет на дату\r\n (пустое значение = текущая дата)"));
    EditBalances = List(common, "EditBalances", {QStringLiteral("Показать все склады"), QStringLiteral("Только ненулевые остатки")});
    EditBalances->setToolTip(QStringLiteral("Фильтрация по остаткам на складах"));
    // Index 1, only non-zero balances, is also the default that ReadSettings uses when nothing is
    // stored.
    EditBalances->setCurrentIndex(1);
    line(EditBalances, QStringLiteral("-остатки"));
    // Column 2 holds no widget; it takes the spare width so that controls and captions stay
    // together on the left.
    g->setColumnStretch(2, 1);

    QWidget *suppliers = Page(PageControl, QStringLiteral("Поставщики"));
    EditSupplier = Named(new TzvComboEdit(suppliers), "EditSupplier");
    EditSupplier->setToolTip(QStringLiteral("Поставщики товара в первичных накладных"));
    suppliers->layout()->addWidget(EditSupplier);
    ListSuppliers = Tree(suppliers, "ListSuppliers");
    TabSheetNNVariants = Page(PageControl, QStringLiteral("Фильтры по кодам"));
    TabSheetNNVariants->setObjectName(QStringLiteral("TabSheetNNVariants"));
    ListGoodsGroups = Tree(Page(PageControl, QStringLiteral("Товарные группы")), "ListGoodsGroups");
    QWidget *storagesPage = Page(PageControl, QStringLiteral("Склады"));
    EditStorage = Named(new TzvComboEdit(storagesPage), "EditStorage");
    EditStorage->setToolTip(QStringLiteral("Склад"));
    storagesPage->layout()->addWidget(EditStorage);
    ListStorages = Tree(storagesPage, "ListStorages");
    ListParentOrgs = Tree(Page(PageControl, QStringLiteral("Головные предприятия")), "ListParentOrgs");
    QWidget *reasons = Page(PageControl, QStringLiteral("Основания в расходах"));
    reasons->layout()->addWidget(new QLabel(QStringLiteral("Основания в расходных документов, используемые для расчета выручек:"), reasons));
    ListOutDocReasons = Tree(reasons, "ListOutDocReasons", QStringLiteral("Список оснований"));

    int pos = 0;
    // The position follows the order of the table, so moving a row in SdGridColumns moves the
    // column in the grid.
    for (const auto &c : SdGridColumns)
        AddGridColumn(Grid, QString::fromLatin1(c.Field), QString::fromUtf8(c.Title), c.Width, pos++);
    Grid->SetReadOnly(true);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть / Обновить"), this, [this] { Open(false); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    CheckNDS = ToolBar->addAction(QStringLiteral("Суммы"));
    CheckNDS->setObjectName(QStringLiteral("CheckNDS"));
    CheckNDS->setEnabled(false);
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));

    // A failure while filling the trees is shown as a hint and the window still opens. Whatever
    // comes after the failing step is skipped and its pointers stay null. If the binding call
    // itself throws, all five pointers taken from it stay null, because they are assigned only
    // after it returns.
    try {
        const TStorageSupplierFilters filters =
            BindStorageSupplierFilters(this, EditStorage, ListStorages, ListParentOrgs, EditSupplier, ListSuppliers, FSync);
        FStorage = filters.Storage;
        FSupplier = filters.Supplier;
        FStorages = filters.Storages;
        FParentOrgs = filters.ParentOrgs;
        FSuppliers = filters.Suppliers;
        FOutDocReasons = new TTreeViewHelperDocReasons(ListOutDocReasons, true, true);
        FOutDocReasons->GenerateList();
        // The kept checks can be put back only once GenerateList has created the nodes.
        // WriteSettings stores them again.
        FOutDocReasons->RestoreCheckedList();
        NNVariants = EmbedNNVariantsForm(TabSheetNNVariants);
        FGoodsGroups = new TTreeViewHelperGoodsGroups(ListGoodsGroups);
        FGoodsGroups->GenerateList();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Stands outside the try block, so it runs even when binding failed, and comes last, when the
    // controls and grid columns it may work with exist.
    InitFrame();
}

// ElementID accepts a null element, so this gives 0 both when no storage is chosen and when the
// picker was never bound.
qint64 TSummaryStoragesBalancesDinamicForm::FilterStorageID() const { return summary_ui::ElementID(FStorage); }

void TSummaryStoragesBalancesDinamicForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    // The sort order is stored as an index, not as text. Inserting or reordering the items of
    // EditOrder would change the meaning of values already stored. The default 0 sorts by name.
    EditOrder->setCurrentIndex(ini.ReadInteger(SettingsSection(), QStringLiteral("EditOrder"), 0));
    ReadComponent(ini, EditBalances, Variant(1));
}

void TSummaryStoragesBalancesDinamicForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ini.WriteInteger(SettingsSection(), QStringLiteral("EditOrder"), EditOrder->currentIndex());
    WriteComponent(ini, EditBalances);
    // Null when build failed before creating the helper; the stored checks are then left as they
    // were.
    if (FOutDocReasons)
        FOutDocReasons->SaveCheckedList();
}

// Snapshot of the filters at the moment of the call. The combo boxes are passed as bare indexes,
// so the order in which build adds their items is a contract with the SQL builder. Pickers pass
// both ID and text: text without a chosen element still arrives, with ID 0.
TStoragesDinamicParams TSummaryStoragesBalancesDinamicForm::Params()
{
    using summary_ui::ElementID;
    TStoragesDinamicParams p;
    const DateTime d = EditMaxDate->Date();
    // A date is a count of days from 30 December 1899, so 1 January 2024 is 45292. The value 0
    // means that no date is set and becomes an invalid QDate, which the builder can tell from a
    // real day.
    p.MaxDate = d != 0 ? dt::ToQDate(d) : QDate();
    p.Today = Today;
    p.Order = EditOrder->currentIndex();
    p.Balances = EditBalances->currentIndex();
    p.FilterLiveNeed = EditFilterLiveNeed->currentIndex();
    p.FilterIsNarcotic = EditFilterIsNarcotic->currentIndex();
    p.InfoPreqIn = EditInfoPreqIn->currentIndex();
    p.StorageID = ElementID(FStorage);
    // Under the storage pin the picker is disabled and its text is left out; the restriction then
    // comes from the single check in the storages tree.
    p.StorageText = EditStorage->isEnabled() ? EditStorage->text() : QString();
    p.SupplierID = ElementID(FSupplier);
    p.SupplierText = EditSupplier->text();
    // Null when the filter by codes could not be embedded, so the builder has to accept a missing
    // set.
    p.GoodsSet = NNVariants ? NNVariants->CDS() : nullptr;
    p.Storages = FStorages;
    p.ParentOrgs = FParentOrgs;
    p.Suppliers = FSuppliers;
    p.OutDocReasons = FOutDocReasons;
    p.GoodsGroups = FGoodsGroups;
    return p;
}

// Params is read here, when the query is built, so changes made in the filters since the last
// refresh take effect.
void TSummaryStoragesBalancesDinamicForm::BuildQuery(TDBThread *Thread) { BuildSummaryStoragesBalancesDinamicSQL(Params(), *Thread); }

void TSummaryStoragesBalancesDinamicForm::AfterShow(TDBThread *)
{
    MemDataSet *ds = ResultDataSet();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        Field *f = ds->Fields(i);
        // Counts and dates keep their own display; only float and BCD fields get a format.
        if (!f->IsFloatField() && !f->IsBCDField())
            continue;
        // Upper-cased because the parts searched for below are in capitals and contains is
        // case-sensitive.
        const QString name = f->FieldName().toUpper();
        // PERCENT has to be tested first, since names may match both branches. BALANCE_PERCENT
        // also contains BALANCE, and PERCENT_SUMMARY_OUT_FC_TO_PRIOR contains SUMMA; both should
        // show as percentages with at most one decimal. BALANCE_OUT and SUMMARY_OUT fall through
        // to the second branch and get two decimals.
        if (name.contains(QLatin1String("PERCENT")))
            f->DisplayFormat = QStringLiteral(",0.#;; ;");
        else if (name.contains(QLatin1String("PRICE")) || name.contains(QLatin1String("SUMMA")) || name.contains(QLatin1String("BALANCE"))
                 || name.contains(QLatin1String("MARGIN")))
            f->DisplayFormat = QStringLiteral(",0.00;; ;");
    }
    // FindField lets the column be absent, in which case no handler is set. The handler receives a
    // const field while the shared memo routine takes a non-const pointer, hence the cast.
    if (Field *f = ds->FindField(QStringLiteral("comments")))
        f->OnGetText = [](const Field &field, bool display) {
            QString text;
            TDBCatalog::StdMemoFieldGetText(const_cast<Field *>(&field), text, display);
            return text;
        };
}

void TSummaryStoragesBalancesDinamicForm::CellParams(Field *field, CellFont &font, TColor &background, bool)
{
    MemDataSet *ds = ResultDataSet();
    // Cells can be painted before the first refresh or after an empty result, when there is no
    // current row to read.
    if (!IsShown() || ds->IsEmpty())
        return;
    // Null is tested before the value is read. The comparison is strict, so 0 keeps the normal
    // colour and -0.5 turns red.
    if (field && field->IsNumericField() && !field->IsNull() && field->AsFloat() < 0)
        font.Color = clRed;
    // Marks the totals row, so the query has to return tag_summary. This is applied on top of the
    // colour above: a negative total is both bold and red.
    if (ds->FieldByName(QStringLiteral("tag_summary"))->AsInteger() != 0) {
        font.Font.setBold(true);
        background = clBtnFace;
    }
}

// The date is passed as held by the control, so an empty one goes out as 0 and is not replaced by
// Today.
QList<QPair<QString, Variant>> TSummaryStoragesBalancesDinamicForm::ScriptVars() const
{
    return {{QStringLiteral("VarOrder"), Variant(EditOrder->currentText())},
            {QStringLiteral("VarMaxDate"), Variant::fromDateTime(EditMaxDate->Date())},
            {QStringLiteral("VARSTORAGELIST"), Variant(FStorages ? FStorages->GetCheckedIDsAsString() : QString())}};
}

void TSummaryStoragesBalancesDinamicForm::RepoNeedData()
{
    // These helpers shorten the list below. A tree that was never created gives an empty string
    // instead of a null dereference.
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    auto ids = [](TTreeViewHelper *t) { return Variant(t ? t->GetCheckedIDsAsString() : QString()); };
    auto names = [](TTreeViewHelper *t) { return Variant(t ? t->GetCheckedNamesAsString() : QString()); };
    set("VARMAXDATE", Variant::fromDateTime(EditMaxDate->Date()));
    set("VARSTORAGELIST", ids(FStorages));
    set("VARSTORAGENAMELIST", names(FStorages));
    set("VARPARENTORGLIST", ids(FParentOrgs));
    set("VARPARENTORGNAMELIST", names(FParentOrgs));
    set("VARSUPPLIERLIST", ids(FSuppliers));
    set("VARSUPPLIERNAMELIST", names(FSuppliers));
    set("VARORDER", Variant(EditOrder->currentText()));
    set("VARINFOPREQIN", Variant(EditInfoPreqIn->currentText()));
    auto *summary = new TSummary(RepoManager);
    thSummary->AssignTo(*summary);
    // A variant cannot hold the object itself, so its address travels as a 64-bit number, and the
    // report side has to turn it back into a TSummary pointer. The object is a separate copy, made
    // with RepoManager, so the report does not work on thSummary directly.
    RepoManager->SetVariable(QStringLiteral("VARSummary"), Variant(qint64(reinterpret_cast<quintptr>(summary))));
}
