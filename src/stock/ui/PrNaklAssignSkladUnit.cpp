/*
 * Shows how goods from incoming invoices were distributed over storages, with a summary grid and
 * totals below the main grid. The constructor builds the filter page and the bottom panel, then
 * restores the saved filters, and the destructor saves them again. Refresh gathers the filters
 * into a TPrAssignInput, builds the query from it and gives it to the base class, which runs it on
 * a thread. When the run ends well, the base calls AfterRun, which takes the totals and the
 * summary rows from that thread.
 */
#include "PrNaklAssignSkladUnit.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "DBThread.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "GridColumnHelpers.h"
#include "NaklAssignFilters.h"
#include "RepoManager.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const struct
{
    // The order here is the column order in the grid, because the constructor numbers the columns
    // while walking the array. Each field name has to match a column of the dataset shown in Grid.
    const char *field, *title;
} kPrColumns[] = {
    {"DATE_DOC", "Приходная накладная|Дата"},       {"NUMBER_DOC", "Приходная накладная|Номер"},
    {"NAME_DOC_REASON", "Приходная накладная|Основание"}, {"ID_STORAGE", "Склад|ID"},
    {"NAME_STORAGE", "Склад|Наименование"},           {"ID_ORGS", "Поставщик|ID"},
    {"NAME_ORG", "Поставщик|Наименование"},           {"SUMMARY", "Суммы по накладной|Итого"},
    {"SUMMARY_NDS", "Суммы по накладной|В т.ч. НДС"}, {"ASSIGN_ID_STORAGE", "Склад распределения|ID"},
    {"ASSIGN_NAME_STORAGE", "Склад распределения|Наименование"}, {"ASSIGN_SUMMARY", "Распределено|Итого"},
    {"ASSIGN_SUMMARY_NDS", "Распределено|В т.ч. НДС"}, {"BALANCE_SUMMARY", "Остаток после распределения|Итого"},
    {"BALANCE_SUMMARY_NDS", "Остаток после распределения|В т.ч.НДС"},
};

} // namespace

TPrNaklAssignSkladForm::TPrNaklAssignSkladForm(QWidget *parent)
    : TNaklAssignReportBase(parent, QStringLiteral("Распределение товаров приходных накладных по складам (торговым точкам)"),
                            QStringLiteral("ASSIGN_ID_STORAGE"), false)
{
    setObjectName(QStringLiteral("PrNaklAssignSkladForm"));
    auto *l = new QHBoxLayout(PageCommon);
    auto *dates = new QWidget(PageCommon);
    auto *f = new QFormLayout(dates);
    EditPRDateFrom = NewAssignDateEdit(dates, "EditPRDateFrom");
    EditPRDateTo = NewAssignDateEdit(dates, "EditPRDateTo");
    EditRSDateFrom = NewAssignDateEdit(dates, "EditRSDateFrom");
    EditRSDateTo = NewAssignDateEdit(dates, "EditRSDateTo");
    f->addRow(QStringLiteral("Приходные накладные с:"), EditPRDateFrom);
    f->addRow(QStringLiteral("по:"), EditPRDateTo);
    f->addRow(QStringLiteral("Перебросы с:"), EditRSDateFrom);
    f->addRow(QStringLiteral("по:"), EditRSDateTo);
    CheckFilterOnlyWithPerebros = new QCheckBox(
        QStringLiteral("Фильтровать только накладные, по которым\nбыло произведено  распределение (перебросы) по складам (торговым точкам)"),
        dates);
    CheckFilterOnlyWithPerebros->setObjectName(QStringLiteral("CheckFilterOnlyWithPerebros"));
    f->addRow(CheckFilterOnlyWithPerebros);
    l->addWidget(dates);
    EditSklad = NewTree(PageCommon, "EditSklad", QStringLiteral("Склады с приходными накладными"));
    EditSkladAssign = NewTree(PageCommon, "EditSkladAssign", QStringLiteral("Склады, куда распределено"));
    EditPrihOsnov = NewTree(PageCommon, "EditPrihOsnov", QStringLiteral("Основания приходных накладных"));
    // the start dates fill each other when empty
    connect(EditPRDateFrom, &DateEdit::dateChanged, this, [this] {
        // Only an empty partner is filled, so a date already entered is not overwritten. It also
        // ends the mutual update: once this handler has copied a real date, the other one finds
        // both edits filled and does nothing.
        if (EditRSDateFrom->Date() == 0)
            EditRSDateFrom->SetDate(EditPRDateFrom->Date());
    });
    connect(EditRSDateFrom, &DateEdit::dateChanged, this, [this] {
        if (EditPRDateFrom->Date() == 0)
            EditPRDateFrom->SetDate(EditRSDateFrom->Date());
    });

    int pos = 0;
    for (const auto &c : kPrColumns)
        AddGridColumn(Grid, QLatin1String(c.field), QString::fromUtf8(c.title), 90, pos++);
    PanelBottom = new QWidget(PageData);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *bl = new QHBoxLayout(PanelBottom);
    auto *totals = new QFormLayout;
    LabSummary = new QLabel(PanelBottom);
    LabSummary->setObjectName(QStringLiteral("LabSummary"));
    LabSummaryNDS = new QLabel(PanelBottom);
    LabSummaryNDS->setObjectName(QStringLiteral("LabSummaryNDS"));
    totals->addRow(QStringLiteral("Итого поступило:"), LabSummary);
    totals->addRow(QStringLiteral("В т.ч. НДС:"), LabSummaryNDS);
    bl->addLayout(totals);
    GridSummary = new TzvDBGrid(PanelBottom);
    GridSummary->setObjectName(QStringLiteral("GridSummary"));
    // The summary has its own data source, which stays without a dataset until AfterRun attaches
    // CDSSummary.
    FSummarySource = new DataSource(this);
    GridSummary->SetDataSource(FSummarySource);
    AddGridColumn(GridSummary, QStringLiteral("NAME"), QStringLiteral("Распределено на склады"), 200, 0);
    AddGridColumn(GridSummary, QStringLiteral("SUMMARY"), QStringLiteral("Сумма"), 90, 1);
    AddGridColumn(GridSummary, QStringLiteral("SUMMARY_NDS"), QStringLiteral("Сумма НДС"), 90, 2);
    bl->addWidget(GridSummary, 1);
    DataLayout->addWidget(PanelBottom);

    RepoManager->GroupName = QStringLiteral("РаспределениеПриходовПоСкладам");
    RepoManager->AddDataset(&CDSSummary);
    // The dates are read when the report asks for its data, so the variables carry what the edits
    // hold at that moment.
    RepoManager->OnNeedData = [this](QObject *) {
        RepoManager->SetVariable(QStringLiteral("varprdatefrom"), Variant::fromDateTime(EditPRDateFrom->Date()));
        RepoManager->SetVariable(QStringLiteral("varprdateto"), Variant::fromDateTime(EditPRDateTo->Date()));
        RepoManager->SetVariable(QStringLiteral("varrsdatefrom"), Variant::fromDateTime(EditRSDateFrom->Date()));
        RepoManager->SetVariable(QStringLiteral("varrsdateto"), Variant::fromDateTime(EditRSDateTo->Date()));
    };
    connect(SpButtonRefresh, &QAction::triggered, this, &TPrNaklAssignSkladForm::Refresh);

    TAppIniFile &ini = *GetAppIniFile();
    // This list must stay the same as the one in the destructor, or a filter would be saved
    // without being restored, or the reverse.
    ReadComponents(ini, {EditPRDateFrom, EditPRDateTo, EditRSDateFrom, EditRSDateTo, CheckFilterOnlyWithPerebros});
    // The destructor stores the panel's height under the same key; 150 applies until a height has
    // been saved.
    PanelBottom->setFixedHeight(ini.ReadInteger(QStringLiteral("TPrNaklAssignSkladForm"), QStringLiteral("SplitterBottom"), 150));
    Sklad = new TTreeViewHelperStorages(EditSklad);
    SkladAssign = new TTreeViewHelperStorages(EditSkladAssign);
    PrihOsnov = new TTreeViewHelperDocReasons(EditPrihOsnov, true, true);
    // The list is generated first, since checks can be restored only on entries that exist. All
    // three helpers go through the same steps, and Refresh later reads the checked ids from them.
    for (TTreeViewHelper *t : {Sklad, SkladAssign, PrihOsnov}) {
        t->GenerateList();
        t->RestoreGrid();
        t->RestoreCheckedList();
    }
    PageControl->setCurrentWidget(PageCommon);
}

TPrNaklAssignSkladForm::~TPrNaklAssignSkladForm()
{
    // The data source is a child of the form, so QWidget's destructor deletes it after the form's
    // own members are gone. It lets go of CDSSummary here so that it never refers to a destroyed
    // dataset.
    FSummarySource->SetDataSet(nullptr);
    TAppIniFile &ini = *GetAppIniFile();
    // The edits and the panel are child widgets and still exist in this destructor; QWidget
    // deletes them afterwards, so this is the last place to read their state.
    Writecomponents(ini, {EditPRDateFrom, EditPRDateTo, EditRSDateFrom, EditRSDateTo, CheckFilterOnlyWithPerebros});
    ini.WriteInteger(QStringLiteral("TPrNaklAssignSkladForm"), QStringLiteral("SplitterBottom"), PanelBottom->height());
    for (TTreeViewHelper *t : {Sklad, SkladAssign, PrihOsnov})
        t->SaveCheckedList();
}

void TPrNaklAssignSkladForm::Refresh()
{
    // The old summary is detached and closed before the new run starts. If the run fails or is
    // stopped, AfterRun is not called and the summary grid stays empty instead of showing rows of
    // earlier filters.
    FSummarySource->SetDataSet(nullptr);
    CDSSummary.Close();
    TPrAssignInput in;
    in.PrDateFrom = EditPRDateFrom->Date();
    in.PrDateTo = EditPRDateTo->Date();
    in.RsDateFrom = EditRSDateFrom->Date();
    in.RsDateTo = EditRSDateTo->Date();
    in.OnlyWithPerebros = CheckFilterOnlyWithPerebros->isChecked();
    // The checked ids are copied into the input here, together with the dates, so the query is
    // built from the filters as they stood when the refresh was asked for.
    in.Storages = AssignCheckedIDs(Sklad);
    in.AssignStorages = AssignCheckedIDs(SkladAssign);
    in.Reasons = AssignCheckedIDs(PrihOsnov);
    Run(new TPRNaklAssignSkladDBThread(true), BuildPrAssignQuery(in),
        QStringLiteral("Ошибка при завершении запроса по распределению товаров в накладных"));
}

void TPrNaklAssignSkladForm::AfterRun(TDBThread *Thread)
{
    // The cast relies on Refresh, which passes a TPRNaklAssignSkladDBThread to Run. A run started
    // with another thread class would need its own handling here.
    auto *t = static_cast<TPRNaklAssignSkladDBThread *>(Thread);
    Totals = t->Totals;
    // The rows are copied into the form's own dataset, so the grid does not depend on the thread's
    // dataset.
    CDSSummary.SetData(t->CDSSummary.Data());
    // The formats are set after SetData, once the summary's fields can be looked up, and before
    // the grid is attached, so its first display already uses them.
    for (const char *f : {"SUMMARY", "SUMMARY_NDS"})
        CDSSummary.FieldByName(QLatin1String(f))->DisplayFormat = QStringLiteral(",0.00;; ;");
    FSummarySource->SetDataSet(&CDSSummary);
    LabSummary->setText(AssignMoney(Totals.Summary));
    LabSummaryNDS->setText(AssignMoney(Totals.SummaryNDS));
}
