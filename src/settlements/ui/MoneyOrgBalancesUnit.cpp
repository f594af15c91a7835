/*
 * Lists counterparties' debit and credit balances with overdue and deviating sums, and leads from
 * there to payments, payment checks, printing and charts. A refresh runs Open(0), which copies the
 * controls into Model.Input and loads CDS, then totals and sorts it. After a payment is saved,
 * Open gets the counterparty's ID and recomputes just that one in the open table. The cell
 * colours, totals, charts and the printed report all read the same CDS, so they follow whatever
 * the last load or recompute left there.
 */
#include "MoneyOrgBalancesUnit.h"

#include "CheckPayTovarUnit.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "EditInPayUnit.h"
#include "EditOutPayUnit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "InterfaceGraphUnit.h"
#include "KnownForms.h"
#include "PaymentFormsCommon.h"
#include "RepoManager.h"
#include "WinColors.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <iterator>

namespace {

// Overdue dark red on light yellow, deviations dark red on pink.
constexpr quint32 BalPayDeadline = 0x000000A0u, BalPayDeadlineBG = 0x00C0FFFFu;
// The bytes run blue, green, red from the high end, so 0x000000C0 is a red of 192 with no green or
// blue.
constexpr quint32 BalBad = 0x000000C0u, BalBadBG = 0x00E0E0FFu;

// Pairs of field and heading. The colour rules and the cell handler name the overdue and deviation
// fields again as text, so a renamed field must be changed there too.
const char *const kBalanceColumns[][2] = {{"NAME", "Контрагент"},
                                          {"NAME_STORAGE", "Внутр.предприятие /склад"},
                                          {"DEBET_BALANCE", "Остаток | Дебет"},
                                          {"KREDIT_BALANCE", "Остаток | Кредит"},
                                          {"ID", "Код"},
                                          {"DEBET_DOC_BALANCE_DEADLINE", "Просрочено |Дебет"},
                                          {"KREDIT_DOC_BALANCE_DEADLINE", "Просрочено |Кредит"},
                                          {"DEBET_DOC_BALANCE_BAD", "Отклонение |Дебет"},
                                          {"KREDIT_DOC_BALANCE_BAD", "Отклонение |Кредит"}};

// Looks at the current row. A missing field or a null counts as zero, so such a row simply stays
// uncoloured.
bool NonZero(MemDataSet &t, const char *a, const char *b)
{
    for (const char *n : {a, b}) {
        Field *f = t.FindField(QLatin1String(n));
        if (f && !f->IsNull() && !f->AsCurrency().isZero())
            return true;
    }
    return false;
}

} // namespace

TMoneyOrgBalancesForm::TMoneyOrgBalancesForm(QWidget *parent) : TMoneyOrgListForm(parent, QStringLiteral("Остатки на счетах контрагентов"))
{
    EditDate = new DateEdit(TabSheetFirst);
    EditDate->setObjectName(QStringLiteral("EditDate"));
    // The date is not among the controls in saved(), so each new window starts from 0 instead of
    // the last date used.
    EditDate->SetDate(0);
    Settings->addRow(QStringLiteral("расчетная дата"), EditDate);
    AddSettingsRows(TMoneyOrgBalances::SortNames(), TMoneyOrgBalances::OstatFilterNames());
    AddColumnsAndHeads(kBalanceColumns, int(std::size(kBalanceColumns)), 260, 110, QStringLiteral("Дебет:"), QStringLiteral("Кредит:"));
    PanelRow(1, QStringLiteral("Итого сальдо:"));
    LabDebet = PanelLabel("LabDebet", 1, 1);
    LabKredit = PanelLabel("LabKredit", 1, 2);
    LabBalance = PanelLabel("LabBalance", 1, 3);
    PanelRow(2, QStringLiteral("Просрочено:"));
    LabDebetSummaryDeadline2 = PanelLabel("LabDebetSummaryDeadline2", 2, 1);
    LabKreditSummaryDeadline2 = PanelLabel("LabKreditSummaryDeadline2", 2, 2);
    PanelRow(3, QStringLiteral("Отклонение:"));
    LabDebetBadSummaryJoin = PanelLabel("LabDebetBadSummaryJoin", 3, 1);
    LabKreditBadSummaryJoin = PanelLabel("LabKreditBadSummaryJoin", 3, 2);
    // The empty column after the labels takes the spare width, which keeps the sums close to their
    // captions.
    Panel->setColumnStretch(4, 1);

    connect(SpButtonRefresh, &QAction::triggered, this, [this] { Open(0); });
    connect(SpButtonAdd, &QAction::triggered, this, &TMoneyOrgBalancesForm::SpButtonAddClick);
    connect(SpButtonCheckPayTovar, &QAction::triggered, this, &TMoneyOrgBalancesForm::SpButtonCheckPayTovarClick);
    connect(SpButtonPrint, &QAction::triggered, this, &TMoneyOrgBalancesForm::SpButtonPrintClick);
    // The date is read at the click, so the card gets what the edit holds at that moment.
    connect(SpButtonKart, &QAction::triggered, this, [this] { SpButtonKartClick(0, EditDate->Date()); });
    connect(SpeedButtonGr, &QAction::triggered, this, [this] { ShowChart(false); });
    connect(SpeedButtonPie, &QAction::triggered, this, [this] { ShowChart(true); });
    connect(EditSort, &QComboBox::currentIndexChanged, this, [this] { SetOrder(); });
    RepoManager->OnNeedData = [this](QObject *) { SetPrintVariables(); };

    // The two colouring rules, from the local settings' colours.
    Grid->SetShowColumnProperty(QStringLiteral("PAY_DEADLINE"),
                                QStringLiteral("KREDIT_SUMMARY;DEBET_SUMMARY;DEBET_DOC_BALANCE_DEADLINE;KREDIT_DOC_BALANCE_DEADLINE"),
                                TColor(IniColorValue(QStringLiteral("ColorPayDeadline"), BalPayDeadline)),
                                TColor(IniColorValue(QStringLiteral("ColorPayDeadlineBG"), BalPayDeadlineBG)), zvUnassigned);
    // The rule's name is the key by which the cell handler asks for it below; the two strings must
    // stay equal.
    Grid->SetShowColumnProperty(QStringLiteral("PAY_SUMMARY_JOIN_BAD"),
                                QStringLiteral("DEBET_SUMMARY;KREDIT_SUMMARY;DEBET_DOC_BALANCE_BAD;KREDIT_DOC_BALANCE_BAD"),
                                TColor(IniColorValue(QStringLiteral("ColorBadSummaryJoin"), BalBad)),
                                TColor(IniColorValue(QStringLiteral("ColorBadSummaryJoinBG"), BalBadBG)), zvUnassigned);
    // Both rules list the summary fields. The deviation rule is asked second, so on a row that is
    // both overdue and deviating it has the last word there.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        if (!f || !CDS.Active() || CDS.IsEmpty())
            return;
        if (NonZero(CDS, "DEBET_DOC_BALANCE_DEADLINE", "KREDIT_DOC_BALANCE_DEADLINE"))
            Grid->GetShowColumnProperty(QStringLiteral("PAY_DEADLINE"), f, font, bg);
        if (NonZero(CDS, "DEBET_DOC_BALANCE_BAD", "KREDIT_DOC_BALANCE_BAD"))
            Grid->GetShowColumnProperty(QStringLiteral("PAY_SUMMARY_JOIN_BAD"), f, font, bg);
    };

    try {
        ReadSaved(saved());
    } catch (const Exception &e) {
        // A failed read of the saved settings only shows a hint, and the window still opens.
        CreateHintE(e.message());
    }
    CheckNameStorageColumn();
    // Disabled buttons are not the only check: Open and the payment handlers test their keys
    // again, since Open is also called after a payment and not just from the button.
    SpButtonRefresh->setEnabled(Allowed("MONEYS:BALANCES"));
    SpButtonKart->setEnabled(Allowed("MONEYS:CARD"));
    NAgent->setEnabled(SpButtonKart->isEnabled());
    SpButtonAdd->setEnabled(Allowed("MONEYS:PAY"));
    Nadd->setEnabled(SpButtonAdd->isEnabled());
    SpButtonCheckPayTovar->setEnabled(Allowed("MONEYS:CHECKPAY"));
    // The charts need the chart windows, which live above this subsystem.
    SpeedButtonGr->setVisible(!FindKnownForm(QStringLiteral("THorBarGraphForm")).isEmpty());
    // Looked up once, here, so the chart forms must be registered before this window is created
    // for their buttons to appear.
    SpeedButtonPie->setVisible(!FindKnownForm(QStringLiteral("TPieGraphForm")).isEmpty());
    PageControl->setCurrentWidget(TabSheetFirst);
}

// The body runs before the base classes destroy the child controls, so their states can still be
// read.
TMoneyOrgBalancesForm::~TMoneyOrgBalancesForm() { WriteSaved(saved()); }

// One list serves both reading and writing, so a control added here is restored and kept alike.
QList<QObject *> TMoneyOrgBalancesForm::saved() const { return {EditSort, CheckDetailStorages, EditOstatFilter, CheckOtgruska, EditOrgType}; }

void TMoneyOrgBalancesForm::modelFromControls()
{
    // Called for a full load only. A later recompute therefore works with the filters the list was
    // loaded with, even if the controls have been changed since.
    TMoneyOrgBalancesInput &in = Model.Input;
    in.Date = EditDate->Date();
    in.OstatFilter = EditOstatFilter->currentIndex();
    in.OrgType = EditOrgType->currentIndex();
    in.StorageID = ComboID(EditStorage);
    in.DetailStorages = CheckDetailStorages->isChecked();
    in.OrgID = 0;
}

// An ID of 0 loads the whole list; another value refreshes that counterparty within the list
// already open.
void TMoneyOrgBalancesForm::Open(qint64 ID)
{
    // A call made during a load is dropped, not queued.
    if (IsLoading())
        return;
    if (ID != 0 && !CDS.Active()) {
        CreateHintW(QStringLiteral("Нельзя делать запрос по одному ID, если не открыта таблица.\rОбратитесь в техподдержку"));
        return;
    }
    if (!CheckStorageText())
        return;
    if (!Allowed("MONEYS:BALANCES")) {
        CreateHintW(QStringLiteral("Запрос по остаткам для данной группы пользователей закрыт"));
        return;
    }
    const QString errorHeader = QStringLiteral("Ошибка при генерации запроса остаткам на счетах контрагентов");
    if (ID != 0) {
        // One counterparty: recomputed in place, with the list's own filters.
        try {
            Model.Recompute(DMDB(), CDS, ID);
        } catch (const Exception &e) {
            CreateHintE(e.message(), errorHeader);
        }
        // These steps follow a failed recompute as well, so the labels and the order match what
        // CDS holds by then.
        ShowSummary();
        SetOrder();
        ShowData();
        return;
    }
    modelFromControls();
    // Totals and order wait for the callback, which belongs to the end of the load. The formats
    // are set only when the result is shown, the other two steps in either case.
    StartLoad(Model.Query(), QStringLiteral("Просмотр остатков на счетах контрагентов"), errorHeader, [this](bool shown) {
        if (shown)
            TMoneyOrgBalances::SetFormats(CDS);
        ShowSummary();
        SetOrder();
    });
}

void TMoneyOrgBalancesForm::ShowSummary()
{
    Totals = TMoneyOrgBalances::Totals(CDS);
    const std::pair<QLabel *, Currency> values[] = {
        {LabDebet, Totals.Debet},       {LabKredit, Totals.Kredit},       {LabBalance, Totals.Balance()},
        {LabDebetSummaryDeadline2, Totals.DebetDeadline}, {LabKreditSummaryDeadline2, Totals.KreditDeadline},
        {LabDebetBadSummaryJoin, Totals.DebetBad},        {LabKreditBadSummaryJoin, Totals.KreditBad}};
    for (const auto &[l, v] : values)
        l->setText(MoneyText(v));
    // Starts from the look of LabDebet, which is never marked itself, so a highlight also goes
    // away. With 150.00 overdue the label turns bold and coloured; once the sum is 0 it gets the
    // plain font and palette back.
    auto mark = [&](QLabel *l, Currency v, const char *key, quint32 def) {
        QFont f = LabDebet->font();
        QPalette pal = LabDebet->palette();
        if (!v.isZero()) {
            f.setBold(true);
            pal.setColor(QPalette::WindowText, IniColor(QLatin1String(key), def));
        }
        l->setFont(f);
        l->setPalette(pal);
    };
    // The same settings keys and defaults as the grid's rules, so a label and its cells share one
    // colour.
    mark(LabDebetSummaryDeadline2, Totals.DebetDeadline, "ColorPayDeadline", BalPayDeadline);
    mark(LabKreditSummaryDeadline2, Totals.KreditDeadline, "ColorPayDeadline", BalPayDeadline);
    mark(LabDebetBadSummaryJoin, Totals.DebetBad, "ColorBadSummaryJoin", BalBad);
    mark(LabKreditBadSummaryJoin, Totals.KreditBad, "ColorBadSummaryJoin", BalBad);
}

// The combo's index is passed on as the number of the order, so its items and the model's orders
// must keep the same sequence.
void TMoneyOrgBalancesForm::SetOrder() { TMoneyOrgBalances::SetOrder(CDS, EditSort->currentIndex()); }

void TMoneyOrgBalancesForm::SpButtonAddClick()
{
    if (!Allowed("MONEYS:PAY")) {
        UserProgram()->ShowWarning();
        return;
    }
    if (!CDS.Active() || CDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Не открыта таблица"));
        return;
    }
    // Taken before the payment form opens, so the recompute below concerns the same counterparty
    // even if the current row moves meanwhile.
    const qint64 org = CurrentOrg();
    auto cur = [&](const char *n) {
        Field *f = CDS.FindField(QLatin1String(n));
        return f && !f->IsNull() ? f->AsCurrency() : Currency();
    };
    qint64 saved = 0;
    // The debit side is tried first. A debit of 500 opens an incoming payment for 500; a debit of
    // 0 with a credit of 300 opens an outgoing one for 300. With both at zero no form opens, and
    // saved stays 0, which skips the recompute.
    if (!cur("DEBET_BALANCE").isZero())
        saved = EditInPayment(0, org, 0, 0, cur("DEBET_BALANCE"));
    else if (!cur("KREDIT_BALANCE").isZero())
        saved = EditOutPayment(0, org, 0, 0, cur("KREDIT_BALANCE"));
    if (saved != 0)
        Open(org);
}

void TMoneyOrgBalancesForm::SpButtonCheckPayTovarClick()
{
    if (!Allowed("MONEYS:CHECKPAY")) {
        UserProgram()->ShowWarning();
        return;
    }
    if (!CDS.Active() || CDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица не открыта или пуста"));
        return;
    }
    OpenCheckPayTovar(this, CurrentOrg(), [this] { UpdateProc(); });
}

void TMoneyOrgBalancesForm::SetPrintVariables()
{
    // Variables are found by name, so these names are a contract with the report templates. The
    // sort and the balance filter go both as a number and as the text shown to the user.
    RepoManager->SetVariable(QStringLiteral("VARDATE"), Variant::fromDateTime(EditDate->Date()));
    RepoManager->SetVariable(QStringLiteral("VARCHECKDATESHIPPING"), Variant(CheckOtgruska->isChecked()));
    RepoManager->SetVariable(QStringLiteral("VARORDER"), Variant(EditSort->currentIndex()));
    RepoManager->SetVariable(QStringLiteral("VARORDERNAME"), Variant(EditSort->currentText()));
    RepoManager->SetVariable(QStringLiteral("VARBALANCEFILTER"), Variant(EditOstatFilter->currentIndex()));
    RepoManager->SetVariable(QStringLiteral("VARBALANCEFILTERNAME"), Variant(EditOstatFilter->currentText()));
}

void TMoneyOrgBalancesForm::SpButtonPrintClick()
{
    SetPrintVariables();
    // The variables and the data set must be in place before Execute. The report gets CDS itself,
    // not a copy made here.
    RepoManager->SetDataSet(&CDS);
    RepoManager->Execute(0);
}

void TMoneyOrgBalancesForm::ShowChart(bool Pie)
{
    if (!CDS.Active()) {
        CreateHintW(QStringLiteral("Не открыта таблица!"));
        return;
    }
    // The question comes up only when the list is not sorted by balance; any answer but OK cancels
    // the chart.
    if (!TMoneyOrgBalances::SortedByBalance(EditSort->currentIndex())
        && GetConfirm(QStringLiteral("Желательно перед выводом на экран сделать\rсортировку по остатку")) != mrOk)
        return;
    try {
        // The chart windows are reached by registered name and used through an interface, so this
        // unit does not depend on their classes. A form that yields no interface ends the method
        // quietly.
        IInterfaceGraph *g =
            GetIInterfaceGraph(CreateKnownForm(Pie ? QStringLiteral("TPieGraphForm") : QStringLiteral("THorBarGraphForm"), nullptr, true));
        if (!g)
            return;
        g->SetTitle(windowTitle());
        // The table is filled before the series are bound to its fields, and ShowChart comes last.
        FillBalancesChart(CDS, *g->Table(), Pie);
        if (Pie) {
            g->BindSeries({TChartKind::Pie, QString(), QStringLiteral("Наименование"), QStringLiteral("ID"), QStringLiteral("Остаток")});
            g->SetOtherSlicePercent(1);
        } else {
            // The bars lie horizontally, so the balance stands where the pie has the ID; the two
            // field orders are not interchangeable.
            g->BindSeries({TChartKind::HorBar, QString(), QStringLiteral("Наименование"), QStringLiteral("Остаток"), QStringLiteral("ID")});
        }
        g->ShowChart();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void RegisterMoneyOrgBalances()
{
    // The key must equal the text that the constructor and Open pass to Allowed.
    RegisterPolicy(QStringLiteral("MONEYS:BALANCES"), QStringLiteral("Остатки на счетах контрагентов"),
                   QStringLiteral("Отчет по остаткам на счетах контрагентов"), true, true, 0);
    // Guarded, so a repeated call does not register the form twice.
    if (FindKnownForm(QStringLiteral("TMoneyOrgBalancesForm")).isEmpty())
        RegisterKnownForm<TMoneyOrgBalancesForm>();
}
