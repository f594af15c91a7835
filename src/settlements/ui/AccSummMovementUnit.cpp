/*
 * Runs a ledger query over the filters of the first tab and shows the result in the grid of the
 * second. Open turns Input into SQL, detaches the grid and starts a query thread; onTerminate
 * totals the rows, formats them and attaches the grid again. FThread marks a running load: while
 * it is set, a second Open returns at once and the cell painting callback leaves the table alone.
 * Printing and the account card combine the loaded Table with the filters as they stand in the
 * controls. The constructor restores the saved filters and closeEvent stores them, using the same
 * section and keys.
 */
#include "AccSummMovementUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "GridTypeAhead.h"
#include "LedgerBooks.h"
#include "LedgerReportsCommon.h"
#include "LedgerUiCommon.h"
#include "PaymentFormsCommon.h"
#include "RefCardForm.h"
#include "RepoManagerService.h"
#include "ToolbarHelperUnit.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Holds the ids of the three reference filters. The constructor reads them and closeEvent writes
// them under this name, so changing it loses what users have saved.
const QString kSummSection = QStringLiteral("TAccSummMovementForm");
const QString kSummFixHint = QStringLiteral("Зафиксировать фильтр для следующих сессий");

// Each entry gives field name, title and width. ISANALITACC has no column, yet the colouring and
// the account card read it from the table, so the query has to return it as well.
const TLedgerGridColumn kSummColumns[] = {
    {"CODE_ACCOUNTS_DEBET", "Счет дебета|Симв.код", 80},
    {"NAME_ACCOUNTS_DEBET", "Счет дебета|Наименование", 220},
    {"ID_ACCOUNTS_DEBET", "Счет дебета|ID", 60},
    {"CODE_ACCOUNTS_KREDIT", "Счет кредита|Симв.код", 80},
    {"NAME_ACCOUNTS_KREDIT", "Счет кредита|Наименование", 220},
    {"ID_ACCOUNTS_KREDIT", "Счет кредита|ID", 60},
    {"SUMMARY", "Сумма", 110},
};

QCheckBox *summFix(QWidget *parent, const char *name, const QString &hint)
{
    auto *c = new QCheckBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setToolTip(hint);
    return c;
}

} // namespace

TAccSummMovementForm::TAccSummMovementForm(QWidget *parent) : QWidget(parent)
{
    // Closing the window deletes it, so an instance must be created with new and its pointer must
    // not be used after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сводное движение по счетам"));
    resize(1000, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    ActionRefresh = AddLedgerAction(ToolBar, QStringLiteral("Открыть"), QStringLiteral("Открыть / Обновить"), "ActionRefresh");
    ActionPrint = AddLedgerAction(ToolBar, QStringLiteral("Печать"), QStringLiteral("Печать"), "ActionPrint");
    ActionMovement = AddLedgerAction(ToolBar, QStringLiteral("Движение"), QStringLiteral("Движение средств по счету (Карточка счета)"), "ActionMovement");

    auto *period = new QHBoxLayout;
    EditMinDate = new DateEdit(this);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMinDate->setToolTip(QStringLiteral("Начальная дата в периоде (на утро)"));
    EditMaxDate = new DateEdit(this);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    EditMaxDate->setToolTip(QStringLiteral("Конечная дата в периоде (на вечер)"));
    CheckFixMinDate = summFix(this, "CheckFixMinDate", QStringLiteral("Зафиксировать фильтр по начальной дате для следующих сессий"));
    LabRecNo = new QLabel(this);
    LabRecNo->setObjectName(QStringLiteral("LabRecNo"));
    period->addWidget(EditMinDate);
    period->addWidget(CheckFixMinDate);
    period->addWidget(EditMaxDate);
    period->addStretch(1);
    period->addWidget(LabRecNo);
    layout->addLayout(period);

    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));
    layout->addWidget(Pager, 1);
    TabCommon = new QWidget(Pager);
    TabCommon->setObjectName(QStringLiteral("TabCommon"));
    auto *g = new QGridLayout(TabCommon);
    EditAccountsCollects = new TzvComboEdit(TabCommon);
    EditAccountsCollects->setObjectName(QStringLiteral("EditAccountsCollects"));
    CheckFixAccountsCollects = summFix(TabCommon, "CheckFixAccountsCollects", kSummFixHint);
    EditAccountsGroups = new TzvComboEdit(TabCommon);
    EditAccountsGroups->setObjectName(QStringLiteral("EditAccountsGroups"));
    EditAccountsGroupsCode = new QLineEdit(TabCommon);
    EditAccountsGroupsCode->setObjectName(QStringLiteral("EditAccountsGroupsCode"));
    // textEdited fires for typing only, not for setText, so the handler does not call itself.
    // setText moves the cursor to the end, hence the saved position: typing "b" inside "AC" gives
    // "AbC" with the cursor at 2, and it is put back to 2 after the text becomes "ABC".
    connect(EditAccountsGroupsCode, &QLineEdit::textEdited, EditAccountsGroupsCode, [e = EditAccountsGroupsCode](const QString &t) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
    CheckFixAccountsGroups = summFix(TabCommon, "CheckFixAccountsGroups", kSummFixHint);
    EditStorage = new TzvComboEdit(TabCommon);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    CheckFixStorage = summFix(TabCommon, "CheckFixStorage", kSummFixHint);
    EditOrder = new QComboBox(TabCommon);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems({QStringLiteral("Кредит по коду"), QStringLiteral("Кредит по алфавиту")});
    // The order of the entries is the order on screen. A null box means that the filter cannot be
    // fixed on its own.
    const struct
    {
        QWidget *edit;
        const char *caption;
        QCheckBox *fix;
    } rows[] = {{EditAccountsCollects, "-набор счетов", CheckFixAccountsCollects},
                {EditAccountsGroups, "-синтетический счет", CheckFixAccountsGroups},
                {EditAccountsGroupsCode, "-симв.код", nullptr},
                {EditStorage, "-внутр.предприятие /склад", CheckFixStorage},
                {EditOrder, "-сортировка", nullptr}};
    int r = 0;
    for (const auto &row : rows) {
        g->addWidget(row.edit, r, 0);
        g->addWidget(new QLabel(QString::fromUtf8(row.caption), TabCommon), r, 1);
        if (row.fix)
            g->addWidget(row.fix, r, 2);
        ++r;
    }
    // Nothing is placed in column 3; it takes half of the spare width so that the edits in column
    // 0 do not stretch across the whole window.
    g->setColumnStretch(0, 1);
    g->setColumnStretch(3, 1);
    // After the loop r is 5, the first row without controls. Giving it the stretch keeps the five
    // filters together at the top.
    g->setRowStretch(r, 1);
    Pager->addTab(TabCommon, QStringLiteral("Общие"));

    TabData = new QWidget(Pager);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *data = new QVBoxLayout(TabData);
    data->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(TabData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    // The grid reaches Table only through DS, which lets Open and onTerminate cut and restore the
    // link around a load.
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    AddLedgerColumns(Grid, kSummColumns);
    data->addWidget(Grid, 1);
    auto *bottom = new QHBoxLayout;
    LabelSearch = new QLabel(TabData);
    LabelSearch->setObjectName(QStringLiteral("LabelSearch"));
    bottom->addWidget(LabelSearch, 1);
    bottom->addWidget(new QLabel(QStringLiteral("Итого:"), TabData));
    LabSummary = LedgerMoneyLabel(TabData, "LabSummary");
    bottom->addWidget(LabSummary);
    data->addLayout(bottom);
    Pager->addTab(TabData, QStringLiteral("Данные"));

    NMovement = new QAction(QStringLiteral("Карточка счета (движение по счету)"), Grid);
    NMovement->setObjectName(QStringLiteral("NMovement"));
    // The menu item and the double click lead to the same method as the toolbar button, and that
    // method checks the access right itself.
    connect(NMovement, &QAction::triggered, this, &TAccSummMovementForm::ActionMovementExecute);
    Grid->addAction(NMovement);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    Grid->OnDblClick = [this] { NMovement->trigger(); };
    TypeAhead = new TGridTypeAhead(Grid, [this]() -> DataSet * { return &Table; }, this);
    TypeAhead->TextFieldsOnly = true;
    TypeAhead->OnBufferChanged = [this](const QString &t) { LabelSearch->setText(t); };

    TAppIniFile *ini = GetAppIniFile();
    // Registers the look of subtotal lines under a name; OnGetCellParams below has to ask for it
    // by the same name.
    Grid->SetShowColumnProperty(QStringLiteral("GROUPS"), QString(), TColor(ini->ColorAccGroup()), TColor(ini->ColorAccGroupBG()),
                                ini->ColorAccGroupBold());
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        // Painting can happen at any moment, also before the first load or during one, when there
        // is no current record to read.
        if (!f || !Table.Active() || Table.IsEmpty() || IsLoading())
            return;
        // Only an explicit 0 marks a subtotal line. With 1 or NULL the cell keeps its ordinary
        // look.
        const Field *a = Table.FieldByName(QStringLiteral("ISANALITACC"));
        if (!a->IsNull() && a->AsInteger() == 0)
            Grid->GetShowColumnProperty(QStringLiteral("GROUPS"), f, font, bg);
    };
    connect(ActionRefresh, &QAction::triggered, this, [this] { Open(); });
    connect(ActionPrint, &QAction::triggered, this, &TAccSummMovementForm::ActionPrintExecute);
    connect(ActionMovement, &QAction::triggered, this, &TAccSummMovementForm::ActionMovementExecute);

    // A failure while restoring filters is shown as a hint and the window still opens, with the
    // filters that were not reached left at their defaults.
    try {
        LabelSearch->clear();
        new TToolbarHelper(ToolBar, true);
        BindComboEditToElement(EditAccountsCollects, RefElementClass<tp2RefElementAccountsCollects>(), QString());
        BindAccountsGroupFilter(EditAccountsGroups, EditAccountsGroupsCode);
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        TAppIniFile &ini = *GetAppIniFile();
        // The fix boxes have to be read before the checks below, which decide by them whether a
        // saved filter is applied.
        ReadComponents(ini, {EditOrder, CheckFixAccountsCollects, CheckFixAccountsGroups, CheckFixStorage, CheckFixMinDate});
        if (CheckFixAccountsCollects->isChecked())
            SetBoundID(EditAccountsCollects, ReadLedgerID(kSummSection, QStringLiteral("AccountsCollects")));
        // The code box has no fix box of its own; it is restored together with the group.
        if (CheckFixAccountsGroups->isChecked()) {
            SetBoundID(EditAccountsGroups, ReadLedgerID(kSummSection, QStringLiteral("AccountsGroups")));
            ReadComponent(ini, EditAccountsGroupsCode);
        }
        if (CheckFixStorage->isChecked())
            SetBoundID(EditStorage, ReadLedgerID(kSummSection, QStringLiteral("Storage")));
        // The period starts on the first day of the current month, so on 17 May it is 1 May. A
        // saved date replaces this only if its box is checked, which is why the default is set
        // first.
        int y, m, d;
        dt::DecodeDate(dt::Date(), y, m, d);
        EditMinDate->SetDate(dt::EncodeDate(y, m, 1));
        if (CheckFixMinDate->isChecked())
            ReadComponent(ini, EditMinDate);
        // The end date has no fix box and is not stored, so a new window starts without the
        // previous one.
        EditMaxDate->SetDate(0);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Kept outside the try block so that the rights are applied even when restoring the filters
    // failed.
    ActionRefresh->setEnabled(LedgerAllowed(QStringLiteral("ACCOUNTS:SUMMARY_MOVEMENT")));
    const bool card = LedgerAllowed(QStringLiteral("ACCOUNTS:ACCMOVEMENT"));
    ActionMovement->setEnabled(card);
    NMovement->setEnabled(card);
    Pager->setCurrentWidget(TabCommon);
}

// The query is stopped first because its thread was given Table and its callback uses this form.
// DS is a child widget's source that outlives the members: Table is destroyed before the QWidget
// base deletes the children, so DS must let go of it here.
TAccSummMovementForm::~TAccSummMovementForm()
{
    StopPaymentQuery(FThread.data());
    DS->SetDataSet(nullptr);
}

// Values are written whether or not their fix boxes are checked; the boxes take effect on reading.
// An error is shown as a hint and does not keep the window from closing.
void TAccSummMovementForm::closeEvent(QCloseEvent *event)
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        Writecomponents(ini, {CheckFixAccountsCollects, CheckFixAccountsGroups, CheckFixStorage, CheckFixMinDate, EditAccountsGroupsCode, EditMinDate,
                              EditOrder});
        WriteLedgerID(kSummSection, QStringLiteral("AccountsCollects"), BoundID(EditAccountsCollects));
        WriteLedgerID(kSummSection, QStringLiteral("AccountsGroups"), BoundID(EditAccountsGroups));
        WriteLedgerID(kSummSection, QStringLiteral("Storage"), BoundID(EditStorage));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    QWidget::closeEvent(event);
}

QString TAccSummMovementForm::ThSearchBuffer() const { return TypeAhead->ThSearchBuffer(); }

// Takes a snapshot of the filter controls. Open, the account card and printing all go through it,
// so they read the filters in the same way.
TAccSummMovementInput TAccSummMovementForm::Input() const
{
    TAccSummMovementInput in;
    in.MinDate = EditMinDate->Date();
    in.MaxDate = EditMaxDate->Date();
    in.IDStorage = BoundID(EditStorage);
    in.AccountsGroupsCode = EditAccountsGroupsCode->text();
    // The code of the group picked from the reference travels separately from the code typed by
    // hand; the query builder receives both.
    in.ChosenGroupCode = AccountsGroupCode(BoundID(EditAccountsGroups));
    in.IDAccountsCollects = BoundID(EditAccountsCollects);
    // Index 1 is the second entry added to EditOrder, sorting by name. Reordering the entries
    // means changing this test too.
    in.KreditByName = EditOrder->currentIndex() == 1;
    return in;
}

void TAccSummMovementForm::Open(bool WaitFor)
{
    // Two loads would share the one Table, so a request made during a load is dropped, not queued.
    if (IsLoading())
        return;
    if (!LedgerCheck(QStringLiteral("ACCOUNTS:SUMMARY_MOVEMENT")))
        return;
    TLedgerQuery q;
    // The query is built before the display is touched, so an error here leaves the previous rows
    // in the grid.
    try {
        TAccSummMovement builder;
        builder.Input = Input();
        q = builder.Query();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по сводному движению по счетам"));
        return;
    }
    TypeAhead->SetThSearchBuffer(QString());
    // The grid must not read Table while the query thread works on it. onTerminate connects them
    // again.
    DS->SetDataSet(nullptr);
    FThread = StartPaymentQuery(this, &Table, QStringLiteral("Просмотр сводного движения по счетам"), q.SQL, q.Names, q.Values,
                                QStringLiteral("Ошибка при генерации запроса по сводному движению по счетам"),
                                [this](TDBThread *t) { onTerminate(t); });
    // No thread was started, so there is no load to wait for and the grid gets its table back
    // here.
    if (!FThread) {
        DS->SetDataSet(&Table);
        return;
    }
    // The wait lasts as long as FThread is set; onTerminate clears it and so ends the wait.
    if (WaitFor)
        WaitPaymentQuery([this] { return !FThread.isNull(); });
}

// Finishes a load, successful or not. FThread is cleared first, because IsLoading has to be false
// by the time the grid is attached and paints its cells.
void TAccSummMovementForm::onTerminate(TDBThread *Sender)
{
    FThread = nullptr;
    try {
        // If the query gave nothing to show, the total becomes zero, so the sum of an earlier load
        // does not stay on screen.
        Total = PaymentQueryShown(Sender, &Table) ? TAccSummMovement::Total(Table) : Currency();
        if (Table.Active()) {
            if (Field *f = Table.FindField(QStringLiteral("SUMMARY")))
                f->DisplayFormat = QStringLiteral(",0.00##;; ;");
            Table.First();
            LabRecNo->setText(QString::number(Table.RecordCount()));
        }
        SetLedgerMoney(LabSummary, Total);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по сводному движению"));
    }
    // Done after the catch so that the grid is connected again even if totalling or formatting
    // failed.
    DS->SetDataSet(&Table);
    // The data tab comes forward only when there is an open table; otherwise the user stays on the
    // current tab.
    if (Table.Active())
        Pager->setCurrentWidget(TabData);
}

void TAccSummMovementForm::ActionMovementExecute()
{
    if (!LedgerCheck(QStringLiteral("ACCOUNTS:ACCMOVEMENT")))
        return;
    // The fields below are read from the current record, so an open table with at least one row is
    // required.
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    TAccMovementInput in;
    const TAccSummMovementInput mine = Input();
    in.MinDate = mine.MinDate;
    in.MaxDate = mine.MaxDate;
    in.IDStorage = mine.IDStorage;
    // A line with ISANALITACC 1 stands for a pair of accounts: debit id 12 and credit id 34 open
    // the card of account 12 limited to its counterpart 34. Any other line has no single pair, so
    // only the debit code is passed on.
    if (Table.FieldByName(QStringLiteral("ISANALITACC"))->AsInteger() == 1) {
        in.IDAccount = Table.FieldByName(QStringLiteral("ID_ACCOUNTS_DEBET"))->AsLargeInt();
        in.IDCorrAccount = Table.FieldByName(QStringLiteral("ID_ACCOUNTS_KREDIT"))->AsLargeInt();
    } else {
        in.CodeAccount = Table.FieldByName(QStringLiteral("CODE_ACCOUNTS_DEBET"))->AsString();
    }
    OpenAccountCard(in, this);
}

// The names are the contract with the report templates, so renaming one here breaks the templates
// that use it.
void TAccSummMovementForm::SetPrintVariables(IRepoManager &Repo)
{
    const TAccSummMovementInput in = Input();
    Repo.SetVariable(QStringLiteral("VARMINDATE"), Variant::fromDateTime(in.MinDate));
    Repo.SetVariable(QStringLiteral("VARMAXDATE"), Variant::fromDateTime(in.MaxDate));
    Repo.SetVariable(QStringLiteral("VARACCOUNTSCOLLECTS"), Variant(in.IDAccountsCollects));
    Repo.SetVariable(QStringLiteral("VARACCOUNTSCOLLECTSNAME"), Variant(EditAccountsCollects->text()));
    // Input carries the code of the chosen group but not its id, so the id is taken from the
    // control.
    Repo.SetVariable(QStringLiteral("VARACCOUNTSGROUPS"), Variant(BoundID(EditAccountsGroups)));
    Repo.SetVariable(QStringLiteral("VARACCOUNTSGROUPSNAME"), Variant(EditAccountsGroups->text()));
    // This name carries the text of the account group code box, not anything from the account
    // collection.
    Repo.SetVariable(QStringLiteral("VARACCOUNTSCOLLECTSCODE"), Variant(EditAccountsGroupsCode->text()));
    Repo.SetVariable(QStringLiteral("VARSTORAGE"), Variant(in.IDStorage));
    Repo.SetVariable(QStringLiteral("VARSTORAGENAME"), Variant(EditStorage->text()));
    // Total belongs to the last finished load, while the values above come from the controls at
    // the time of printing.
    Repo.SetVariable(QStringLiteral("VARSUMMARY"), Variant(Total));
}

void TAccSummMovementForm::ActionPrintExecute()
{
    std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
    repo->SetGroupName(QStringLiteral("Сводное движение по счетам"));
    repo->SetDataSet(&Table);
    // The variables must be in place before Execute runs the report. The manager is released when
    // the method returns.
    SetPrintVariables(*repo);
    repo->Execute(0);
}
