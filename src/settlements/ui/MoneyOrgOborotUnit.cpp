/*
 * Shows the turnover of all counterparties over a period, with opening and closing balances, on
 * top of the shared list window. Open copies the settings into Model.Input and passes the model's
 * query to StartLoad; when the load ends, the totals are recomputed from CDS, the rows are sorted
 * and the former counterparty is looked up again. Sorting and totals work on the loaded rows and
 * need no new query. Printing runs on a temporary copy of the result that carries the closing
 * balances under two more names.
 */
#include "MoneyOrgOborotUnit.h"

#include "AppIniFile.h"
#include "DBThread.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "PaymentFormsCommon.h"
#include "Field.h"
#include "RepoManager.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <iterator>

namespace {

// Pairs of field and title, in the order of the grid. The first entry gets the wide column, and
// NAME_STORAGE is the one that CheckNameStorageColumn shows or hides. The count is taken from the
// array, so an added pair needs no other change here.
const char *const kOborotColumns[][2] = {
    {"NAME", "Контрагент"},
    {"NAME_STORAGE", "Внутр.предприятие /склад"},
    {"DEBET_BALANCE1", "Остаток начальный |Дебет"},
    {"KREDIT_BALANCE1", "Остаток начальный |Кредит"},
    {"DEBET_SUMMARY", "Оборот |Дебет"},
    {"KREDIT_SUMMARY", "Оборот |Кредит"},
    {"DEBET_BALANCE2", "Остаток конечный |Дебет"},
    {"KREDIT_BALANCE2", "Остаток конечный |Кредит"},
    {"ID", "Код"},
    {"DEBET_PAYMENTS", "Выплаты |Дебет"},
    {"KREDIT_PAYMENTS", "Выплаты |Кредит"},
    {"DEBET_CONTRACTS", "Контракты |Дебет"},
    {"KREDIT_CONTRACTS", "Контракты |Кредит"},
    {"DEBET_INVOICES", "Накладные |Дебет"},
    {"KREDIT_INVOICES", "Накладные |Кредит"},
    {"DEBET_SERVICE_JOBS", "Услуги |Дебет"}};

} // namespace

// The order of the steps counts: the period row goes in before the common settings rows, the lists
// are filled before the saved choices are read, and the columns exist before the storage column is
// shown or hidden.
TMoneyOrgOborotForm::TMoneyOrgOborotForm(QWidget *parent)
    : TMoneyOrgListForm(parent, QStringLiteral("Суммарная оборотная ведомость по контрагентам"))
{
    EditMindate = new DateEdit(TabSheetFirst);
    EditMindate->setObjectName(QStringLiteral("EditMindate"));
    EditMaxDate = new DateEdit(TabSheetFirst);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    CheckFixMindate = new QCheckBox(TabSheetFirst);
    CheckFixMindate->setObjectName(QStringLiteral("CheckFixMindate"));
    auto *period = new QHBoxLayout;
    period->addWidget(EditMindate);
    period->addWidget(CheckFixMindate);
    period->addWidget(EditMaxDate);
    period->addStretch(1);
    Settings->addRow(QStringLiteral("-период"), period);
    AddSettingsRows(TMoneyOrgOborot::SortNames(), TMoneyOrgOborot::OstatFilterNames());
    AddColumnsAndHeads(kOborotColumns, int(std::size(kOborotColumns)), 240, 100, QStringLiteral("Дебет"), QStringLiteral("Кредит"));
    // Each entry ties a title to the label members to fill and their object names. A null pointer
    // means that the row has no such figure: services have a debit only, and just the balances and
    // the turnover have a net amount.
    const struct
    {
        const char *title;
        QLabel **d, **k, **net;
        const char *dn, *kn, *nn;
    } rows[] = {{"Начальное сальдо:", &LabDebet_Balance1, &LabKredit_Balance1, &LabBalance1, "LabDebet_Balance1", "LabKredit_Balance1", "LabBalance1"},
                {"Оборот:", &LabDebet_Summary, &LabKredit_Summary, &LabSummary, "LabDebet_Summary", "LabKredit_Summary", "LabSummary"},
                {"- накладные:", &LabDebet_invoices, &LabKredit_invoices, nullptr, "LabDebet_invoices", "LabKredit_invoices", nullptr},
                {"- выплаты:", &LabDebet_payments, &LabKredit_Payments, nullptr, "LabDebet_payments", "LabKredit_Payments", nullptr},
                {"- договоры:", &LabDebet_contracts, &LabKredit_contracts, nullptr, "LabDebet_contracts", "LabKredit_contracts", nullptr},
                {"- услуги:", &LabDebet_Service_Jobs, nullptr, nullptr, "LabDebet_Service_Jobs", nullptr, nullptr},
                {"Конечное сальдо:", &LabDebet_Balance2, &LabKredit_Balance2, &LabBalance2, "LabDebet_Balance2", "LabKredit_Balance2", "LabBalance2"}};
    // Row 0 holds the column heads. "Оборот:", the second entry, lands in row 2 with labels in
    // columns 1, 2 and 3, while "- услуги:" in row 6 fills column 1 alone.
    int r = 1;
    for (const auto &row : rows) {
        PanelRow(r, QString::fromUtf8(row.title));
        *row.d = PanelLabel(row.dn, r, 1);
        if (row.k)
            *row.k = PanelLabel(row.kn, r, 2);
        if (row.net)
            *row.net = PanelLabel(row.nn, r, 3);
        ++r;
    }
    // The empty column 4 takes the spare width, which keeps the figures together on the left.
    Panel->setColumnStretch(4, 1);

    // Present but without a function here.
    SpButtonAdd->setEnabled(false);
    Nadd->setEnabled(false);
    for (QAction *a : {SpButtonCheckPayTovar, SpeedButtonGr, SpeedButtonPie})
        a->setVisible(false);

    connect(SpButtonRefresh, &QAction::triggered, this, &TMoneyOrgOborotForm::Open);
    connect(SpButtonPrint, &QAction::triggered, this, &TMoneyOrgOborotForm::SpButtonPrintClick);
    connect(SpButtonKart, &QAction::triggered, this, [this] { SpButtonKartClick(EditMindate->Date(), EditMaxDate->Date()); });
    connect(EditSort, &QComboBox::currentIndexChanged, this, [this] { SetOrder(); });
    // The variables are also set whenever the report manager asks for data, so they are filled on
    // ways that do not pass through SpButtonPrintClick.
    RepoManager->OnNeedData = [this](QObject *) { SetPrintVariables(); };

    try {
        ReadSaved(saved());
        // ReadSaved has also restored the start date, and this replaces it with the first of the
        // current month: a window opened on 17 May starts at 1 May. With the fix box ticked the
        // stored date is read once more and wins. The box must therefore be restored before it is
        // tested.
        int y, m, d;
        dt::DecodeDate(dt::Date(), y, m, d);
        EditMindate->SetDate(dt::EncodeDate(y, m, 1));
        if (CheckFixMindate->isChecked())
            ReadComponent(*GetAppIniFile(), EditMindate);
        // The end date is not among the saved controls and starts at 0 in each new window.
        EditMaxDate->SetDate(0);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // The toggled signal comes only when the box changes. If the saved setting leaves it as it
    // was, this call is what brings the column into line.
    CheckNameStorageColumn();
    SpButtonKart->setEnabled(Allowed("MONEYS:CARD"));
    // The pop-up entry follows the button, so the menu shows the missing right too.
    NAgent->setEnabled(SpButtonKart->isEnabled());
    SpButtonRefresh->setEnabled(Allowed("MONEYS:OBOROT"));
    PageControl->setCurrentWidget(TabSheetFirst);
}

// Runs before the base destructor, while the controls, which are child widgets, still exist and
// can be read.
TMoneyOrgOborotForm::~TMoneyOrgOborotForm() { WriteSaved(saved()); }

// One list serves reading and writing, so the two cannot drift apart. The start date is written
// each time, though it is used again only with the fix box ticked.
QList<QObject *> TMoneyOrgOborotForm::saved() const
{
    return {EditSort, CheckDetailStorages, EditOstatFilter, CheckOtgruska, EditOrgType, CheckFixMindate, EditMindate};
}

void TMoneyOrgOborotForm::Open()
{
    if (IsLoading())
        return;
    // The right is checked again although the button is disabled without it, because Open is a
    // method that other code can call directly.
    if (!Allowed("MONEYS:OBOROT")) {
        UserProgram()->ShowWarning();
        return;
    }
    if (!CheckStorageText())
        return;
    TMoneyOrgOborotInput &in = Model.Input;
    in.MinDate = EditMindate->Date();
    in.MaxDate = EditMaxDate->Date();
    in.OstatFilter = EditOstatFilter->currentIndex();
    in.OrgType = EditOrgType->currentIndex();
    in.StorageID = ComboID(EditStorage);
    in.DetailStorages = CheckDetailStorages->isChecked();
    // Must be read before StartLoad, which closes CDS and loses the current row.
    const qint64 keep = CurrentOrg();
    // The end step ignores whether the load succeeded, so the panel follows whatever CDS holds,
    // also after a stopped load. Sorting comes before positioning because First depends on the
    // order. If counterparty 512 was current and is in the new result, its row becomes current
    // again; if the filters dropped it, or there was no row before, the first row does.
    StartLoad(Model.Query(), QStringLiteral("Просмотр остатков на счетах контрагентов"),
              QStringLiteral("Ошибка при генерации запроса остаткам на счетах контрагентов"), [this, keep](bool) {
                  ShowSummary();
                  SetOrder();
                  if (CDS.Active() && (keep == 0 || !CDS.Locate(QStringLiteral("ID"), Variant(keep))))
                      CDS.First();
              });
}

// The sums are kept in Totals and the net figures come from its own methods, so the panel adds
// nothing up itself. A label added to the constructor's table needs a pair here as well, or it
// stays at 0,00.
void TMoneyOrgOborotForm::ShowSummary()
{
    Totals = TMoneyOrgOborot::Totals(CDS);
    const TMoneyOrgOborotTotals &t = Totals;
    const std::pair<QLabel *, Currency> values[] = {
        {LabDebet_Balance1, t.DebetBalance1}, {LabKredit_Balance1, t.KreditBalance1}, {LabBalance1, t.Balance1()},
        {LabDebet_Summary, t.DebetSummary},   {LabKredit_Summary, t.KreditSummary},   {LabSummary, t.Summary()},
        {LabDebet_invoices, t.DebetInvoices}, {LabKredit_invoices, t.KreditInvoices}, {LabDebet_payments, t.DebetPayments},
        {LabKredit_Payments, t.KreditPayments}, {LabDebet_contracts, t.DebetContracts}, {LabKredit_contracts, t.KreditContracts},
        {LabDebet_Service_Jobs, t.DebetServiceJobs}, {LabDebet_Balance2, t.DebetBalance2}, {LabKredit_Balance2, t.KreditBalance2},
        {LabBalance2, t.Balance2()}};
    for (const auto &[l, v] : values)
        l->setText(MoneyText(v));
}

// Also runs when the sort choice changes, which can happen before the first load, so the model's
// SetOrder has to cope with a closed CDS.
void TMoneyOrgOborotForm::SetOrder() { TMoneyOrgOborot::SetOrder(CDS, EditSort->currentIndex()); }

// The values are read from the controls at the moment of the call. The names are the link to the
// print layouts: renaming one here cuts off a layout that uses it.
void TMoneyOrgOborotForm::SetPrintVariables()
{
    RepoManager->SetVariable(QStringLiteral("VARMINDATE"), Variant::fromDateTime(EditMindate->Date()));
    RepoManager->SetVariable(QStringLiteral("VARMAXDATE"), Variant::fromDateTime(EditMaxDate->Date()));
    RepoManager->SetVariable(QStringLiteral("VARCHECKDATESHIPPING"), Variant(CheckOtgruska->isChecked()));
    RepoManager->SetVariable(QStringLiteral("VARORDER"), Variant(EditSort->currentIndex()));
    RepoManager->SetVariable(QStringLiteral("VARORDERNAME"), Variant(EditSort->currentText()));
    RepoManager->SetVariable(QStringLiteral("VARBALANCEFILTER"), Variant(EditOstatFilter->currentIndex()));
    RepoManager->SetVariable(QStringLiteral("VARBALANCEFILTERNAME"), Variant(EditOstatFilter->currentText()));
}

void TMoneyOrgOborotForm::SpButtonPrintClick()
{
    SetPrintVariables();
    // The group's shipped layout lists the debts as the balances window has them (DEBET_BALANCE,
    // KREDIT_BALANCE): the print gets the result with the closing balances under those names too,
    // every field of the result kept.
    FieldDefs defs;
    const std::vector<Field *> source = CDS.FieldList();
    // The definitions follow the order of source, and the rows below are filled by position, so
    // both must keep the same order, with the two extra balances last. With 20 result fields, the
    // definitions and each row have 22 entries.
    for (Field *f : source)
        defs.Add(f->FieldName(), f->DataType(), f->Size(), false).Precision = f->Precision;
    Field *debet = CDS.FindField(QStringLiteral("DEBET_BALANCE2")), *kredit = CDS.FindField(QStringLiteral("KREDIT_BALANCE2"));
    // The extra fields are added only if both closing balances exist and DEBET_BALANCE is not
    // there yet, which avoids a duplicate name.
    const bool closing = debet && kredit && !CDS.FindField(QStringLiteral("DEBET_BALANCE"));
    if (closing) {
        defs.Add(QStringLiteral("DEBET_BALANCE"), debet->DataType(), 0, false).Precision = debet->Precision;
        defs.Add(QStringLiteral("KREDIT_BALANCE"), kredit->DataType(), 0, false).Precision = kredit->Precision;
    }
    std::vector<std::vector<Variant>> rows;
    if (CDS.Active()) {
        // Controls are switched off so that the grid does not follow the cursor through the rows.
        // The guard is declared before the bookmark is restored and ends with the block, so the
        // grid wakes up on the row the user left. With CDS closed the block is skipped and the
        // copy has no rows.
        ControlsDisabler off(&CDS);
        const Bookmark at = CDS.GetBookmark();
        for (CDS.First(); !CDS.Eof(); CDS.Next()) {
            std::vector<Variant> values;
            for (Field *f : source)
                values.push_back(f->Value());
            if (closing)
                values.push_back(debet->Value()), values.push_back(kredit->Value());
            rows.push_back(std::move(values));
        }
        CDS.GotoBookmark(at);
    }
    MemDataSet print;
    print.AssignData(defs, std::move(rows));
    print.SetLogChanges(false);
    RepoManager->SetDataSet(&print);
    RepoManager->Execute(0);
    // The report manager must be pointed back at CDS before this method returns, because print is
    // a local object and disappears with it.
    RepoManager->SetDataSet(&CDS);
}

// The form is registered only if its name is still unknown, so a repeated call does not add it
// twice; the right is registered on each call.
void RegisterMoneyOrgOborot()
{
    RegisterPolicy(QStringLiteral("MONEYS:OBOROT"), QStringLiteral("Оборотная ведомость"), QStringLiteral("Оборотная ведомость по контрагентам"),
                   true, true, 0);
    if (FindKnownForm(QStringLiteral("TMoneyOrgOborotForm")).isEmpty())
        RegisterKnownForm<TMoneyOrgOborotForm>();
}
