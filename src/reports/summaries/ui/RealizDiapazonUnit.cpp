/*
 * Builds a report window that splits sales into bands, either of price or of document sum; the
 * kind fixed at construction selects captions, columns and field names. The user's bands sit in an
 * in-memory table behind an editable grid, and SetRanges and Ranges convert between that table and
 * plain rows for the settings and the query. Params collects the state of the controls: CanOpen
 * has it checked, and BuildQuery turns it into SQL on the thread. TakeResults then fills the
 * totals labels from the thread's parameters, and AfterShow sets the number formats. The storage
 * picker and the storage tree copy their state to each other through the one guard FSync.
 */
#include "RealizDiapazonUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DataSource.h"
#include "DBThread.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvDB.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>

namespace {

// Field is decoded as Latin-1 and Title as UTF-8 when the columns are added, so Cyrillic text
// belongs in Title alone.
struct RdColumn
{
    const char *Field, *Title;
    int Width;
};
// The titles state the rule for the edges: the lower bound is excluded and the upper one included.
// With bounds 100 and 200, a price of exactly 200 belongs to the band that ends at 200, and a
// price of exactly 100 to the one below.
const RdColumn RdPriceBands[] = {{"MIN_PRICE", "Цена|Минимальная (>)", 80}, {"MAX_PRICE", "Цена|Максимальная (<=)", 80},
                                 {"NAME_STORAGE", "Склад", 150}};
const RdColumn RdSumBands[] = {{"MIN_SUMMARY", "Сумма документа|Минимальная (>)", 80},
                               {"MAX_SUMMARY", "Сумма документа|Максимальная (<=)", 80},
                               {"NAME_STORAGE", "Склад", 150},
                               {"CNT_DOC", "Документов", 70},
                               {"AVG_SUMMARY", "Средняя сумма док.", 80}};
// Shared by both kinds and added after the band columns: at positions 3 to 10 in the price window,
// which has 3 band columns, and 5 to 12 in the document-sum window, which has 5. AfterShow picks
// number formats by parts of these field names, so renaming a field can change how it is shown.
const RdColumn RdSums[] = {{"SUMMARY", "Итого|В ценах продажи", 90},
                           {"SUMMARY_SUP", "Итого|В ценах закупки", 90},
                           {"SUMMARY_MARGIN", "Итого|Сумма наценки", 90},
                           {"PERCENT", "Итого|% наценки", 60},
                           {"PERCENT_MARGIN_OF_ALL", "% от общей всего|Наценка", 70},
                           {"PERCENT_SUMMARY_OF_ALL", "% от общей всего|Сумма в ценах продажи", 70},
                           {"PERCENT_MARGIN_OF_STORAGE", "% от общей по складу|Наценка", 70},
                           {"PERCENT_SUMMARY_OF_STORAGE", "% от общей по складу|Сумма в ценах продажи", 70}};

} // namespace

TRealizDiapazonForm::TRealizDiapazonForm(QWidget *parent) : TRealizDiapazonForm(parent, TDiapazonKind::Price) {}

// FKind is set before build() runs and decides every difference between the two windows there.
// Overrides could not do that: during this constructor virtual calls resolve to this class, even
// when a TRealizDiapazonSumForm is being created.
TRealizDiapazonForm::TRealizDiapazonForm(QWidget *parent, TDiapazonKind Kind) : TReportForm(parent), FKind(Kind) { build(); }

// Defined here and not in the header because destroying the unique_ptr needs the full MemDataSet
// type, which the header only declares.
TRealizDiapazonForm::~TRealizDiapazonForm() = default;

// The one source for the name of the upper-bound field. The table definition, its index, the grid
// column, SetRanges and Ranges all go through it and so stay in agreement for both kinds.
QString TRealizDiapazonForm::maxField() const
{
    return FKind == TDiapazonKind::Price ? QStringLiteral("maxprice") : QStringLiteral("maxsummary");
}

QString TRealizDiapazonForm::BuildErrorHeader() const
{
    return FKind == TDiapazonKind::Price ? QStringLiteral("Ошибка при генерации сводной ведомости по диапазонам цен")
                                         : QStringLiteral("Ошибка при генерации сводной ведомости по диапазонам сумм документов");
}

QString TRealizDiapazonForm::DoneErrorHeader() const
{
    return FKind == TDiapazonKind::Price ? QStringLiteral("Ошибка при завершении сводной ведомости по ценовым диапазонам") : QString();
}

// Creates the controls, the range table and the trees, and calls InitFrame last. ReadSettings
// writes into the controls and the table made here, so it must not run before they exist.
void TRealizDiapazonForm::build()
{
    using namespace summary_ui;
    const bool price = FKind == TDiapazonKind::Price;
    setWindowTitle(price ? QStringLiteral("Сводная ведомость реализации товаров по ценовым диапазонам")
                         : QStringLiteral("Сводная ведомость реализации товаров по диапазонам сумм документов"));
    RepoManager->GroupName = QStringLiteral("Реализация товаров по диапазонам");

    auto *totals = new QGridLayout(PanelTop);
    // Each call fills two grid columns, the caption at col and the value at col + 1, and returns
    // the value label. Callers therefore step by 2 (0, 2, 4), which leaves column 6 as the first
    // free one to take the stretch.
    auto label = [&](const char *name, const QString &caption, int col) {
        totals->addWidget(new QLabel(caption, PanelTop), 0, col);
        auto *l = Named(new QLabel(PanelTop), name);
        totals->addWidget(l, 0, col + 1);
        return l;
    };
    LabProdSumma = label("LabProdSumma", QStringLiteral("Сумма в ценах продажи:"), 0);
    LabZakupSumma = label("LabZakupSumma", QStringLiteral("в ценах закупки:"), 2);
    LabNacSumma = label("LabNacSumma", QStringLiteral("наценка:"), 4);
    totals->setColumnStretch(6, 1);

    QWidget *common = Page(PageControl, QStringLiteral("Общие"));
    auto *g = new QGridLayout;
    // The cast is unchecked, so the page must have a QVBoxLayout.
    static_cast<QVBoxLayout *>(common->layout())->addLayout(g);
    int row = 0;
    // Both widgets go into the same row; row moves on once, with the caption. Code that places
    // widgets directly has to advance row itself.
    auto line = [&](QWidget *w, const QString &caption) {
        g->addWidget(w, row, 0);
        g->addWidget(new QLabel(caption, common), row++, 1);
    };
    EditMinData = Date(common, "EditMinData");
    EditMaxData = Date(common, "EditMaxData");
    auto *dates = new QHBoxLayout;
    dates->addWidget(EditMinData);
    dates->addWidget(EditMaxData);
    g->addLayout(dates, row, 0);
    g->addWidget(new QLabel(QStringLiteral("- диапазон дат"), common), row++, 1);
    EditOrder = List(common, "EditOrder",
                     {QStringLiteral("Диапазон,Склад"), QStringLiteral("Склад,Диапазон"), QStringLiteral("Сумма прод (убыв)"),
                      QStringLiteral("Сумма наценки (убыв)"), QStringLiteral("Наценка - % от общей (убыв)")});
    line(EditOrder, QStringLiteral("-сортировка"));
    CheckDIVSTORAGES = Named(new QCheckBox(QStringLiteral("Включить детализацию по складам"), common), "CheckDIVSTORAGES");
    g->addWidget(CheckDIVSTORAGES, row++, 0, 1, 2);
    EditStartPrice = Named(new QLineEdit(common), "EditStartPrice");
    line(EditStartPrice, price ? QStringLiteral("- стартовая мин.цена (>)") : QStringLiteral("- стартовая мин.сумма документа (>)"));
    g->addWidget(new QLabel(QStringLiteral("Таблица диапазонов:"), common), row++, 0, 1, 2);
    g->setColumnStretch(2, 1);

    // The range table: ascending bounds, each with an optional step.
    CDSDiapazon = std::make_unique<MemDataSet>();
    CDSDiapazon->Name = QStringLiteral("CDSDiapazon");
    CDSDiapazon->GetFieldDefs().Add(maxField(), ftCurrency);
    CDSDiapazon->GetFieldDefs().Add(QStringLiteral("step"), ftCurrency);
    CDSDiapazon->CreateDataSet();
    // Keeps the rows in ascending order of the upper bound, whatever order they are typed in.
    CDSDiapazon->SetIndexFieldNames(maxField());
    // The mask list names the step and both possible bound fields, maxprice and maxsummary, so one
    // call serves either kind.
    SetFieldsDisplayFormat(CDSDiapazon.get(), QStringLiteral(",0.######;; ;"), QStringLiteral("STEP;%PRICE%;%SUMMARY%"), true);
    DSDiapazon = new DataSource(this);
    DSDiapazon->SetDataSet(CDSDiapazon.get());
    zvDBGrid1 = Named(new TzvDBGrid(common), "zvDBGrid1");
    zvDBGrid1->SetDataSource(DSDiapazon);
    AddGridColumn(zvDBGrid1, maxField(), price ? QStringLiteral("Максимальная цена") : QStringLiteral("Макс. сумма докум."), 110, 0);
    AddGridColumn(zvDBGrid1, QStringLiteral("step"), QStringLiteral("Шаг (руб.)"), 80, 1);
    static_cast<QVBoxLayout *>(common->layout())->addWidget(zvDBGrid1, 1);

    QWidget *storages = Page(PageControl, QStringLiteral("Склады"));
    EditOneSklad = Named(new TzvComboEdit(storages), "EditOneSklad");
    EditOneSklad->setToolTip(QStringLiteral("Фильтрация по складу"));
    storages->layout()->addWidget(EditOneSklad);
    ListStorages = Tree(storages, "ListStorages");
    ListDocREasons = Tree(Page(PageControl, QStringLiteral("Основания")), "ListDocREasons");

    int pos = 0;
    if (price)
        for (const auto &c : RdPriceBands)
            AddGridColumn(Grid, QString::fromLatin1(c.Field), QString::fromUtf8(c.Title), c.Width, pos++);
    else
        for (const auto &c : RdSumBands)
            AddGridColumn(Grid, QString::fromLatin1(c.Field), QString::fromUtf8(c.Title), c.Width, pos++);
    for (const auto &c : RdSums)
        AddGridColumn(Grid, QString::fromLatin1(c.Field), QString::fromUtf8(c.Title), c.Width, pos++);
    // The lock is for the result grid; zvDBGrid1 stays editable because the user enters the ranges
    // there.
    Grid->SetReadOnly(true);

    SpButtonRefresh = ToolBar->addAction(QStringLiteral("Открыть данные"), this, [this] { SpButtonRefreshClick(); });
    SpButtonRefresh->setObjectName(QStringLiteral("SpButtonRefresh"));
    SpButtonPrint = ToolBar->addAction(QStringLiteral("Печать"), this, [this] { SpButtonPrintClick(); });
    SpButtonPrint->setObjectName(QStringLiteral("SpButtonPrint"));

    // An Exception raised while the lists are built becomes a hint and does not leave the
    // constructor. The helpers not yet created then stay null, which is why WriteSettings and
    // RepoNeedData test them before use.
    try {
        // The callback reads FStorage when it runs and not while it is being bound, since the
        // member receives its value only after BindComboEditToElement returns.
        FStorage = BindComboEditToElement(EditOneSklad, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"),
                                          [this](QObject *) { FSync.Run([this] { FStorage->SynchronizeTo(ListStorages); }); });
        FStorages = new TTreeViewHelperStorages(ListStorages);
        FStorages->GenerateList();
        // The checks are restored on the nodes that GenerateList has just created, so the two
        // calls cannot be swapped.
        FStorages->RestoreCheckedList();
        // The tree's change signal is connected only further down, so the restored checks have to
        // be copied to the picker by hand here.
        FSync.Run([this] { FStorages->SynchronizeTo(EditOneSklad); });
        FReasons = new TTreeViewHelperDocReasons(ListDocREasons, true, true);
        FReasons->GenerateList();
        FReasons->RestoreCheckedList();
        // The storage pin: only the workstation's storage, and its condition applies.
        if (GetAppIniFile()->UseOnlyCurrentStorage()) {
            // Comes after RestoreCheckedList so that the pinned storage replaces the saved checks.
            // Disabling the picker also has an effect on the query: Params then passes an empty
            // storage text.
            FStorages->SetSingleCheck(GetAppIniFile()->CurrentStorage());
            ListStorages->setEnabled(false);
            EditOneSklad->setEnabled(false);
        }
        // Connected after the list is filled and restored, so this handler does not run for those
        // set-up changes.
        connect(FStorages->Model(), &TCheckTreeModel::checkChanged, this,
                [this](TTreeNode *) { FSync.Run([this] { FStorages->SynchronizeTo(EditOneSklad); }); });
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы"));
    }
    // Stands outside the try block, so the window is set up even when the lists could not be
    // built.
    InitFrame();
}

void TRealizDiapazonForm::ReadSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    ReadComponents(ini, {EditStartPrice, EditMinData, EditMaxData, CheckDIVSTORAGES, EditOrder});
    // The index goes to the query as the sort order, so "no selection" (-1) is replaced by the
    // first item.
    if (EditOrder->currentIndex() < 0)
        EditOrder->setCurrentIndex(0);
    SetRanges(ReadDiapazonRanges(ini.ReadString(SettingsSection(), QStringLiteral("diapazon"), QString())));
}

void TRealizDiapazonForm::WriteSettings()
{
    TAppIniFile &ini = *GetAppIniFile();
    Writecomponents(ini, {EditStartPrice, EditMinData, EditMaxData, CheckDIVSTORAGES, EditOrder});
    // A helper is null when its list could not be built; skipping the save then leaves the stored
    // checks as they were.
    if (FStorages)
        FStorages->SaveCheckedList();
    if (FReasons)
        FReasons->SaveCheckedList();
    // Ranges() posts the row being edited, so a range still being typed is saved too.
    ini.WriteString(SettingsSection(), QStringLiteral("diapazon"), WriteDiapazonRanges(Ranges()));
}

// Replaces the whole table. The controls are detached meanwhile, so the grid does not follow each
// added row.
void TRealizDiapazonForm::SetRanges(const std::vector<TDiapazonRange> &Ranges)
{
    MemDataSet &t = *CDSDiapazon;
    t.DisableControls();
    t.EmptyDataSet();
    for (const TDiapazonRange &r : Ranges) {
        t.Append();
        // A zero bound or step is left unset, so its cell stays empty: {100, 0} stores a bound of
        // 100 and no step.
        if (r.Max != 0)
            t.FieldByName(maxField())->SetAsCurrency(Currency::fromDouble(r.Max));
        if (r.Step != 0)
            t.FieldByName(QStringLiteral("step"))->SetAsCurrency(Currency::fromDouble(r.Step));
        t.Post();
    }
    t.First();
    t.EnableControls();
}

// Reading has side effects: a pending edit is posted and the cursor ends on the first row. Params
// calls this, so CanOpen and BuildQuery cause them as well.
std::vector<TDiapazonRange> TRealizDiapazonForm::Ranges()
{
    MemDataSet &t = *CDSDiapazon;
    if (t.State() == dsEdit || t.State() == dsInsert)
        t.Post();
    std::vector<TDiapazonRange> r;
    t.DisableControls();
    for (t.First(); !t.Eof(); t.Next())
        r.push_back({t.FieldByName(maxField())->AsFloat(), t.FieldByName(QStringLiteral("step"))->AsFloat()});
    t.First();
    t.EnableControls();
    // Puts the bounds in ascending order for the callers, so 500, 100, 300 becomes 100, 300, 500.
    // The sort is stable: rows with equal bounds keep their order from the table.
    std::stable_sort(r.begin(), r.end(), [](const auto &a, const auto &b) { return a.Max < b.Max; });
    return r;
}

TRealizDiapazonParams TRealizDiapazonForm::Params()
{
    TRealizDiapazonParams p;
    p.Kind = FKind;
    p.Ranges = Ranges();
    // Rounds the typed value to two decimals: 12.346 becomes 1234.6, then 1235, then 12.35.
    p.StartPrice = qRound64(StrToFloatProtected(EditStartPrice->text()) * 100) / 100.0;
    p.MinDate = EditMinData->Date();
    p.MaxDate = EditMaxData->Date();
    p.DivStorages = CheckDIVSTORAGES->isChecked();
    p.Order = EditOrder->currentIndex();
    p.StorageID = summary_ui::ElementID(FStorage);
    // The picker is disabled when the workstation's storage is pinned; its text then must not act
    // as a filter.
    p.StorageText = EditOneSklad->isEnabled() ? EditOneSklad->text() : QString();
    // Either helper can be null here if building the lists failed in build().
    p.Storages = FStorages;
    p.Reasons = FReasons;
    return p;
}

bool TRealizDiapazonForm::CanOpen()
{
    // An empty text means the parameters are acceptable; any other text is shown as a hint and
    // stops the run.
    const QString warning = CheckRealizDiapazon(Params());
    if (warning.isEmpty())
        return true;
    CreateHintW(warning);
    return false;
}

// Reads the controls afresh and does not reuse the parameters that CanOpen checked.
void TRealizDiapazonForm::BuildQuery(TDBThread *Thread) { BuildRealizDiapazonSQL(Params(), *Thread); }

void TRealizDiapazonForm::TakeResults(TDBThread *Thread)
{
    // Adds nothing up itself: the thread already holds the totals as parameters. Each passes
    // through Currency, so the label shows a fixed-point amount with two decimals.
    auto money = [Thread](const char *name) {
        return zvCurrToStrF(Currency::fromDouble(Thread->GetParam(QLatin1String(name)).toDouble()), QStringLiteral("?"), QString(),
                            QStringLiteral("?"), 2);
    };
    LabProdSumma->setText(money("SUMMARY"));
    LabZakupSumma->setText(money("SUMMARY_SUP"));
    LabNacSumma->setText(money("SUMMARY_MARGIN"));
}

void TRealizDiapazonForm::AfterShow(TDBThread *)
{
    // The order of these two calls matters. PERCENT_SUMMARY_OF_ALL and PERCENT_SUMMARY_OF_STORAGE
    // match both %SUMMA% and %PERCENT%, so the percent format has to be set last; the other way
    // round they would be shown as money, with two decimals.
    SetFieldsDisplayFormat(ResultDataSet(), QStringLiteral(",0.00;; ;"), QStringLiteral("%SUMMA%;%PRICE%"), true);
    SetFieldsDisplayFormat(ResultDataSet(), QStringLiteral(",0.#;; ;"), QStringLiteral("%PERCENT%"), true);
}

void TRealizDiapazonForm::RepoNeedData()
{
    // The names passed to set are the keys under which a report layout finds the values, so they
    // must stay exactly as spelled here.
    auto set = [this](const char *name, const Variant &v) { RepoManager->SetVariable(QString::fromLatin1(name), v); };
    // A list that could not be built yields an empty string, so its variable is still set.
    auto ids = [](TTreeViewHelper *t) { return Variant(t ? t->GetCheckedIDsAsString() : QString()); };
    auto names = [](TTreeViewHelper *t) { return Variant(t ? t->GetCheckedNamesAsString() : QString()); };
    set("VARMINDATE", Variant::fromDateTime(EditMinData->Date()));
    set("VARMAXDATE", Variant::fromDateTime(EditMaxData->Date()));
    set("VARSTORAGELIST", ids(FStorages));
    set("VARSTORAGENAMELIST", names(FStorages));
    set("VARORDER", Variant(EditOrder->currentText()));
    set("VARRASONLIST", ids(FReasons));
    set("VARREASONNAMELIST", names(FReasons));
}
