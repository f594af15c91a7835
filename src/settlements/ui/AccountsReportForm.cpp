/*
 * Shows one of two account reports, chosen by FMode: balances at one date, or opening balance,
 * turnover and closing balance of a period. The constructor builds the controls the mode needs;
 * Init, called by the derived constructors, then restores the saved filters. Open hands Input to
 * the query builder and starts a query thread for Table, and onTerminate computes Totals, formats
 * the fields and returns the table to the grid. A set FThread marks a running load, which blocks a
 * second Open and keeps cell painting off the table. Printing and the account card use the loaded
 * Table together with the current filters.
 */
#include "AccountsReportForm.h"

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
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kReportMoney = QStringLiteral(",0.00##;; ;");
const QString kFixHint = QStringLiteral("Зафиксировать фильтр для следующих сессий");

// The SUMMARY prefix of the money fields matters: the painting callback finds the cells to check
// for negative amounts by it.
const TLedgerGridColumn kBalanceColumns[] = {
    {"CODE", "Счет|Симв.код", 80},
    {"NAME", "Счет|Наименование", 260},
    {"ACCOUNT_TYPE_NAME", "Счет|Тип", 120},
    {"SUMMARY_BALANCE_DEBET", "Остаток|Дебет", 110},
    {"SUMMARY_BALANCE_KREDIT", "Остаток|Кредит", 110},
    {"ID", "Счет|ID", 60},
    {"ISDISABLED", "Счет|Откл.", 40},
};

// The columns run opening, turnover, closing, whereas Totals holds opening, closing, turnover. Do
// not use a position in this list as an index into Totals.
const TLedgerGridColumn kOborotColumns[] = {
    {"CODE", "Счет|Симв.код", 80},
    {"NAME", "Счет|Наименование", 240},
    {"ACCOUNT_TYPE_NAME", "Счет|Тип", 110},
    {"SUMMARY_BALANCE1_DEBET", "Начальное сальдо|Дебет", 100},
    {"SUMMARY_BALANCE1_KREDIT", "Начальное сальдо|Кредит", 100},
    {"SUMMARY_OBOROT_DEBET", "Оборот|Дебет", 100},
    {"SUMMARY_OBOROT_KREDIT", "Оборот|Кредит", 100},
    {"SUMMARY_BALANCE2_DEBET", "Конечное сальдо|Дебет", 100},
    {"SUMMARY_BALANCE2_KREDIT", "Конечное сальдо|Кредит", 100},
    {"ID", "Счет|ID", 60},
    {"ISDISABLED", "Счет|Откл.", 40},
};

QCheckBox *fixBox(QWidget *parent, const char *name, const QString &hint = kFixHint)
{
    auto *c = new QCheckBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setToolTip(hint);
    return c;
}

// Reads a 0/1 field of the current record; a missing field and NULL both give 0. A row without
// ISANALITACC is thus treated as a group, and one without ISDISABLED as enabled.
int flag(DataSet &t, const char *name)
{
    Field *f = t.FindField(QLatin1String(name));
    return !f || f->IsNull() ? 0 : f->AsInteger();
}

} // namespace

// Init is left to the derived constructors: it uses the virtual metaObject(), which would still
// name this base class while the base constructor runs.
TAccountsReportForm::TAccountsReportForm(TAccountsReportMode Mode, QWidget *parent) : QWidget(parent), FMode(Mode)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Init uses this right to enable the refresh action, and Open checks it again before each
    // load.
    FRight = Mode == TAccountsReportMode::Balances ? QStringLiteral("ACCOUNTS:BALANCES") : QStringLiteral("ACCOUNTS:OBOROT");
    build();
}

// Creates and connects the controls but reads no saved filters; that is left to Init. The object
// names are set here, so a control renamed here is renamed for whoever looks it up by name.
void TAccountsReportForm::build()
{
    const bool oborot = FMode == TAccountsReportMode::Oborot;
    resize(1100, 640);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    ActionRefresh = AddLedgerAction(ToolBar, QStringLiteral("Открыть"), QStringLiteral("Открыть / Обновить"), "ActionRefresh");
    ActionPrint = AddLedgerAction(ToolBar, QStringLiteral("Печать"), QStringLiteral("Печать"), "ActionPrint");
    ActionMovement = AddLedgerAction(ToolBar, QStringLiteral("Движение"), QStringLiteral("Движение средств по счету (Карточка счета)"), "ActionMovement");

    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));
    layout->addWidget(Pager, 1);

    // "Общие".
    TabCommon = new QWidget(Pager);
    TabCommon->setObjectName(QStringLiteral("TabCommon"));
    auto *g = new QGridLayout(TabCommon);
    int row = 0;
    // Adds one filter line and moves on to the next row, so the order of the calls is the order on
    // screen. A null box leaves the third column empty.
    auto place = [&](QWidget *edit, const QString &caption, QCheckBox *fix) {
        g->addWidget(edit, row, 0);
        g->addWidget(new QLabel(caption, TabCommon), row, 1);
        if (fix)
            g->addWidget(fix, row, 2);
        ++row;
    };
    // Only the date controls of the current mode are created. Init, Input and closeEvent test the
    // pointers to find out which ones exist.
    if (oborot) {
        EditMinDate = new DateEdit(TabCommon);
        EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
        EditMinDate->setToolTip(QStringLiteral("Начальная дата в периоде (на утро)"));
        CheckFixMinDate = fixBox(TabCommon, "CheckFixMinDate", QStringLiteral("Зафиксировать фильтр по начальной дате для следующих сессий"));
        EditMaxDate = new DateEdit(TabCommon);
        EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
        EditMaxDate->setToolTip(QStringLiteral("Конечная дата в периоде (на вечер)"));
        place(EditMinDate, QStringLiteral("-начальная дата"), CheckFixMinDate);
        place(EditMaxDate, QStringLiteral("-конечная дата"), nullptr);
    } else {
        EditDate = new DateEdit(TabCommon);
        EditDate->setObjectName(QStringLiteral("EditDate"));
        EditDate->setToolTip(QStringLiteral("Остатки на конец дня; пусто - по всем операциям"));
        place(EditDate, QStringLiteral("-расчетная дата"), nullptr);
    }
    EditBalancesFilter = new QComboBox(TabCommon);
    EditBalancesFilter->setObjectName(QStringLiteral("EditBalancesFilter"));
    EditBalancesFilter->addItems(AccountsBalanceFilterItems());
    place(EditBalancesFilter, QStringLiteral("-фильтр остатков"), nullptr);
    EditStorage = new TzvComboEdit(TabCommon);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    CheckFixStorage = fixBox(TabCommon, "CheckFixStorage");
    place(EditStorage, QStringLiteral("-внутр.предприятие /склад"), CheckFixStorage);
    CheckOnlyGroups = new QCheckBox(oborot ? QStringLiteral("Показать только синтетические счета (убрать аналитические)")
                                           : QStringLiteral("Показать только синтетические счета \r\n(убрать аналитические)"),
                                    TabCommon);
    CheckOnlyGroups->setObjectName(QStringLiteral("CheckOnlyGroups"));
    CheckFixOnlyGroups = fixBox(TabCommon, "CheckFixOnlyGroups");
    // This box carries its own caption, so it spans the edit and label columns and bypasses place.
    // The row therefore has to be advanced by hand, in the second call.
    g->addWidget(CheckOnlyGroups, row, 0, 1, 2);
    g->addWidget(CheckFixOnlyGroups, row++, 2);
    EditAccountsGroups = new TzvComboEdit(TabCommon);
    EditAccountsGroups->setObjectName(QStringLiteral("EditAccountsGroups"));
    CheckFixAccountsGroups = fixBox(TabCommon, "CheckFixAccountsGroups");
    place(EditAccountsGroups, QStringLiteral("-синтетический счет"), CheckFixAccountsGroups);
    EditAccountsGroupsCode = new QLineEdit(TabCommon);
    EditAccountsGroupsCode->setObjectName(QStringLiteral("EditAccountsGroupsCode"));
    // Turns typed text into capitals. setText would leave the cursor at the end, so its position
    // is saved and restored; it does not emit textEdited, so there is no recursion.
    connect(EditAccountsGroupsCode, &QLineEdit::textEdited, EditAccountsGroupsCode, [e = EditAccountsGroupsCode](const QString &t) {
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
    place(EditAccountsGroupsCode, QStringLiteral("-симв.код"), nullptr);
    EditAccountsCollects = new TzvComboEdit(TabCommon);
    EditAccountsCollects->setObjectName(QStringLiteral("EditAccountsCollects"));
    CheckFixAccountsCollects = fixBox(TabCommon, "CheckFixAccountsCollects");
    place(EditAccountsCollects, QStringLiteral("-набор счетов"), CheckFixAccountsCollects);
    EditOrder = new QComboBox(TabCommon);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems({QStringLiteral("Аналит.группа по коду"), QStringLiteral("Аналит.группа по алфавиту")});
    place(EditOrder, QStringLiteral("-сортировка"), nullptr);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(3, 1);
    // row now points below the last filter, and the empty row there takes the spare height.
    g->setRowStretch(row, 1);

    // "Данные".
    TabData = new QWidget(Pager);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *data = new QVBoxLayout(TabData);
    data->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(TabData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    if (oborot)
        AddLedgerColumns(Grid, kOborotColumns);
    else
        AddLedgerColumns(Grid, kBalanceColumns);
    data->addWidget(Grid, 1);
    auto *totals = new QGridLayout;
    LabelSearch = new QLabel(TabData);
    LabelSearch->setObjectName(QStringLiteral("LabelSearch"));
    LabelSearch->setMinimumWidth(120);
    totals->addWidget(LabelSearch, 0, 0);
    // The number of titles sets the number of total lines: three for the turnover sheet, one for
    // the balances.
    const QStringList titles = oborot ? QStringList{QStringLiteral("Начальное сальдо:"), QStringLiteral("Оборот:"), QStringLiteral("Конечное сальдо:")}
                                      : QStringList{QStringLiteral("Итого сальдо:")};
    const char *names[3][3] = {{"LabDebet1", "LabKredit1", "LabBalance1"}, {"LabOborotDebet", "LabOborotKredit", "LabOborotBalance"},
                               {"LabDebet2", "LabKredit2", "LabBalance2"}};
    const char *balanceNames[3] = {"LabDebet", "LabKredit", "LabBalance"};
    // Labels are appended line by line as debit, credit, difference, so a label's index in
    // TotalLabels is r * 3 + c. The turnover credit, with r = 1 and c = 1, is number 4. showTotals
    // relies on this order.
    for (int r = 0; r < titles.size(); ++r) {
        totals->addWidget(new QLabel(titles[r], TabData), r, 1);
        const char *const *n = oborot ? names[r] : balanceNames;
        const char *captions[3] = {"Дебет:", "Кредит:", oborot ? "+/-:" : "+/-"};
        for (int c = 0; c < 3; ++c) {
            // Captions and amounts alternate: for c = 0, 1, 2 the captions go to columns 2, 4, 6
            // and the amounts to 3, 5, 7.
            totals->addWidget(new QLabel(QString::fromUtf8(captions[c]), TabData), r, 2 + c * 2);
            QLabel *l = LedgerMoneyLabel(TabData, n[c]);
            totals->addWidget(l, r, 3 + c * 2);
            TotalLabels.push_back(l);
        }
    }
    // Column 8 is the first one behind the last amount and takes up the spare width.
    totals->setColumnStretch(8, 1);
    data->addLayout(totals);
    Pager->addTab(TabData, QStringLiteral("Данные"));
    // Inserted at index 0, so the filters come before the data tab although they are added second.
    Pager->insertTab(0, TabCommon, QStringLiteral("Общие"));

    NMovement = new QAction(QStringLiteral("Карточка счета (движение по счету)"), Grid);
    NMovement->setObjectName(QStringLiteral("NMovement"));
    // The menu item and the double click pass through ActionMovement and do nothing while it is
    // disabled, so the toolbar action decides for all three.
    connect(NMovement, &QAction::triggered, this, [this] {
        if (ActionMovement->isEnabled())
            ActionMovement->trigger();
    });
    Grid->addAction(NMovement);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    Grid->OnDblClick = [this] { NMovement->trigger(); };

    // The type-ahead gets Table directly through the function, not through DS, whose link is cut
    // during a load.
    TypeAhead = new TGridTypeAhead(Grid, [this]() -> DataSet * { return &Table; }, this);
    TypeAhead->TextFieldsOnly = true;
    TypeAhead->OnBufferChanged = [this](const QString &t) { LabelSearch->setText(t); };

    connect(ActionRefresh, &QAction::triggered, this, [this] { Open(); });
    connect(ActionPrint, &QAction::triggered, this, &TAccountsReportForm::ActionPrintExecute);
    connect(ActionMovement, &QAction::triggered, this, &TAccountsReportForm::ActionMovementExecute);

    // The colouring rules.
    TAppIniFile *ini = GetAppIniFile();
    // Three named looks are registered here; the painting callback below picks them by name, so
    // the names must agree.
    Grid->SetShowColumnProperty(QStringLiteral("GROUPS"), QString(), TColor(ini->ColorAccGroup()), TColor(ini->ColorAccGroupBG()),
                                ini->ColorAccGroupBold());
    Grid->SetShowColumnProperty(QStringLiteral("NEGATIVE_SUMMARY"), QString(), TColor(ini->ColorMinusOstat()), TColor(ini->ColorMinusOstatBG()),
                                zvUnassigned);
    Grid->SetShowColumnProperty(QStringLiteral("DISABLED"), QStringLiteral("CODE;NAME;ACCOUNT_TYPE_NAME"), TColor(ini->ColorDisabledCode()),
                                TColor(ini->ColorDisabledCodeBG()), zvUnassigned);
    // The rules are applied in a fixed order to the same font and background: group, negative
    // amount, disabled account. A later rule can therefore override what an earlier one set.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        // Cells may be painted before the first load or during one, when no current record can be
        // read.
        if (!f || !Table.Active() || Table.IsEmpty() || IsLoading())
            return;
        const int analit = flag(Table, "ISANALITACC");
        if (analit == 0)
            Grid->GetShowColumnProperty(QStringLiteral("GROUPS"), f, font, bg);
        // Covers the money fields by their prefix. An amount of -5 gets the negative look, while
        // zero and NULL do not.
        if (f->FieldName().toUpper().startsWith(QLatin1String("SUMMARY")) && !f->IsNull() && f->AsCurrency() < Currency())
            Grid->GetShowColumnProperty(QStringLiteral("NEGATIVE_SUMMARY"), f, font, bg);
        if (flag(Table, "ISDISABLED") == 1)
            Grid->GetShowColumnProperty(QStringLiteral("DISABLED"), f, font, bg);
        if (CheckOnlyGroups->isChecked() && analit == 1)
            font.Font.setBold(true);
    };
}

// Second stage of construction, to be called once from the constructor of the derived class after
// build has created the controls. It binds the reference filters, restores saved values and
// applies the access rights.
void TAccountsReportForm::Init()
{
    // The class name of the actual form, such as TAccountsBalancesForm, becomes the section, so
    // the two reports keep their ids apart. Renaming a derived class loses the ids saved for it.
    FSection = QString::fromLatin1(metaObject()->className());
    try {
        LabelSearch->clear();
        new TToolbarHelper(ToolBar, true);
        // Binding comes before the SetBoundID calls below, because the saved ids refer to elements
        // of the bound references.
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditAccountsCollects, RefElementClass<tp2RefElementAccountsCollects>(), QString());
        BindAccountsGroupFilter(EditAccountsGroups, EditAccountsGroupsCode);
        TAppIniFile &ini = *GetAppIniFile();
        // The fix boxes are read first, since each check below depends on the restored state of
        // one of them.
        ReadComponents(ini, {EditBalancesFilter, EditOrder, CheckFixAccountsCollects, CheckFixAccountsGroups, CheckFixStorage, CheckFixOnlyGroups});
        if (CheckFixOnlyGroups->isChecked())
            ReadComponent(ini, CheckOnlyGroups);
        if (CheckFixAccountsCollects->isChecked())
            SetBoundID(EditAccountsCollects, ReadLedgerID(FSection, QStringLiteral("AccountsCollects")));
        // The typed code shares the fix box of the group and is restored along with it.
        if (CheckFixAccountsGroups->isChecked()) {
            SetBoundID(EditAccountsGroups, ReadLedgerID(FSection, QStringLiteral("AccountsGroups")));
            ReadComponent(ini, EditAccountsGroupsCode);
        }
        if (CheckFixStorage->isChecked())
            SetBoundID(EditStorage, ReadLedgerID(FSection, QStringLiteral("Storage")));
        // EditMinDate exists only in the turnover sheet; the balances report has the single
        // EditDate.
        if (EditMinDate) {
            ReadComponent(ini, CheckFixMinDate);
            int y, m, d;
            dt::DecodeDate(dt::Date(), y, m, d);
            // The default is the first day of the current month: on 17 May the period starts on 1
            // May. It is set before the saved date so that it stays when the box is unchecked.
            EditMinDate->SetDate(dt::EncodeDate(y, m, 1));
            if (CheckFixMinDate->isChecked())
                ReadComponent(ini, EditMinDate);
            EditMaxDate->SetDate(0);
        } else {
            // The calculation date is not saved, so each new window starts with it empty, which
            // the field's tooltip explains as all operations.
            EditDate->SetDate(0);
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Runs after the catch as well, so an error in the saved settings cannot leave the actions
    // without their rights applied.
    ActionRefresh->setEnabled(LedgerAllowed(FRight));
    const bool card = LedgerAllowed(QStringLiteral("ACCOUNTS:ACCMOVEMENT"));
    ActionMovement->setEnabled(card);
    NMovement->setEnabled(card);
    Pager->setCurrentWidget(TabCommon);
}

// The thread was given Table and its callback uses this form, so it is stopped first. DS is a
// child deleted by the QWidget base after the member Table is gone; detaching it here keeps it
// from holding a dead pointer.
TAccountsReportForm::~TAccountsReportForm()
{
    StopPaymentQuery(FThread.data());
    DS->SetDataSet(nullptr);
}

// Stores the filters regardless of the fix boxes, which are consulted only when reading. A failure
// is reported and the window closes all the same.
void TAccountsReportForm::closeEvent(QCloseEvent *event)
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        QList<QObject *> comps{EditBalancesFilter, CheckFixAccountsCollects, CheckFixAccountsGroups, CheckFixStorage, CheckFixOnlyGroups,
                               EditAccountsGroupsCode, CheckOnlyGroups, EditOrder};
        // The period controls are null in the balances report and must not get into the list
        // there.
        if (EditMinDate)
            comps << CheckFixMinDate << EditMinDate;
        Writecomponents(ini, comps);
        WriteLedgerID(FSection, QStringLiteral("AccountsCollects"), BoundID(EditAccountsCollects));
        WriteLedgerID(FSection, QStringLiteral("AccountsGroups"), BoundID(EditAccountsGroups));
        WriteLedgerID(FSection, QStringLiteral("Storage"), BoundID(EditStorage));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    QWidget::closeEvent(event);
}

QString TAccountsReportForm::ThSearchBuffer() const { return TypeAhead->ThSearchBuffer(); }

// Collects the filters for the query, the account card and printing. The dates of the other mode
// keep the defaults of the input structure.
TAccountsBalancesInput TAccountsReportForm::Input() const
{
    TAccountsBalancesInput in;
    in.Mode = FMode;
    if (EditDate)
        in.Date = EditDate->Date();
    if (EditMinDate) {
        in.MinDate = EditMinDate->Date();
        in.MaxDate = EditMaxDate->Date();
    }
    in.IDStorage = BoundID(EditStorage);
    in.AccountsGroupsCode = EditAccountsGroupsCode->text();
    in.ChosenGroupCode = AccountsGroupCode(BoundID(EditAccountsGroups));
    in.IDAccountsCollects = BoundID(EditAccountsCollects);
    // Only the first entry of the balance filter asks for non-zero rows, so this depends on the
    // order of AccountsBalanceFilterItems.
    in.NonZero = EditBalancesFilter->currentIndex() == 0;
    in.OnlyGroups = CheckOnlyGroups->isChecked();
    // The second entry of EditOrder sorts by name; the first keeps the order by code.
    in.OrderByName = EditOrder->currentIndex() == 1;
    return in;
}

void TAccountsReportForm::Open(bool WaitFor)
{
    // A running load owns Table, so a further request is dropped until it has finished.
    if (IsLoading())
        return;
    if (!LedgerCheck(FRight))
        return;
    const bool oborot = FMode == TAccountsReportMode::Oborot;
    TLedgerQuery q;
    // Input and the builder may throw. Nothing on screen has been changed yet, so the previous
    // report stays visible after an error.
    try {
        TAccountsBalancesQuery builder;
        builder.Input = Input();
        q = builder.Query();
    } catch (const Exception &e) {
        CreateHintE(e.message(), oborot ? QStringLiteral("Ошибка при генерации запроса по оборотно-сальдовой ведомости")
                                        : QStringLiteral("Ошибка при генерации запроса остаткам на счетах"));
        return;
    }
    qint64 currId = 0;
    if (Table.Active() && !Table.IsEmpty() && !Table.FieldByName(QStringLiteral("ID"))->IsNull())
        currId = Table.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    TypeAhead->SetThSearchBuffer(QString());
    // Cuts the grid off from Table before the thread starts on it; onTerminate restores the link.
    DS->SetDataSet(nullptr);
    FThread = StartPaymentQuery(this, &Table, oborot ? QStringLiteral("Просмотр оборотно-сальдовой ведомости") : QStringLiteral("Просмотр остатков на счетах"),
                                q.SQL, q.Names, q.Values,
                                oborot ? QStringLiteral("Ошибка при генерации запроса по оборотно-сальдовой ведомости")
                                       : QStringLiteral("Ошибка при генерации запроса остаткам на счетах"),
                                [this, currId](TDBThread *t) { onTerminate(t, currId); });
    // Without a thread there is no load to finish, so the grid is connected again right here.
    if (!FThread) {
        DS->SetDataSet(&Table);
        return;
    }
    // Returns to the caller after onTerminate has cleared FThread, so the caller can use the
    // result straight away.
    if (WaitFor)
        WaitPaymentQuery([this] { return !FThread.isNull(); });
}

// Closes a load on success and on failure alike. Clearing FThread comes first, since painting is
// skipped as long as IsLoading is true.
void TAccountsReportForm::onTerminate(TDBThread *Sender, qint64 CurrID)
{
    FThread = nullptr;
    try {
        // The builder is needed again for its list of sum columns; its Input is set first so that
        // it works in the mode of this form.
        TAccountsBalancesQuery builder;
        builder.Input = Input();
        // When there is nothing to show, Totals gets one zero for each sum column, so the labels
        // and the printed variables do not keep old amounts.
        Totals = PaymentQueryShown(Sender, &Table) ? builder.Totals(Table) : std::vector<Currency>(size_t(builder.SumColumns().size()));
        if (Table.Active()) {
            for (const QString &c : builder.SumColumns())
                if (Field *f = Table.FindField(c))
                    f->DisplayFormat = kReportMoney;
            // Shows the flag as "V" for 1 and as an empty cell for anything else, NULL included.
            // The stored value is unchanged, so the colouring can still read it.
            if (Field *f = Table.FindField(QStringLiteral("ISDISABLED")))
                f->OnGetText = [](const Field &v, bool) { return !v.IsNull() && v.AsInteger() == 1 ? QStringLiteral("V") : QString(); };
            Table.First();
        }
        (void)CurrID;
        showTotals();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по остаткам"));
    }
    // Stands after the catch so that the grid gets its table back even when the totals could not
    // be computed.
    DS->SetDataSet(&Table);
    if (Table.Active())
        Pager->setCurrentWidget(TabData);
}

void TAccountsReportForm::showTotals()
{
    // Balances: debit, credit; the sheet: opening, closing, turnover pairs by the query's
    // columns, shown as opening, turnover, closing rows.
    auto put = [&](size_t label, size_t d, size_t k) {
        // label is the first of three neighbouring labels, while d and k are positions in Totals;
        // a position beyond its end counts as zero. Debit 100 and credit 30 give 100, 30 and 70.
        const Currency debet = d < Totals.size() ? Totals[d] : Currency();
        const Currency kredit = k < Totals.size() ? Totals[k] : Currency();
        SetLedgerMoney(TotalLabels[label], debet);
        SetLedgerMoney(TotalLabels[label + 1], kredit);
        SetLedgerMoney(TotalLabels[label + 2], debet - kredit);
    };
    // The balances report has just three labels, so it must return before the calls that address
    // labels 3 to 8.
    if (FMode == TAccountsReportMode::Balances) {
        put(0, 0, 1);
        return;
    }
    put(0, 0, 1);
    // The turnover line is second on screen but last in Totals: labels 3 to 5 take sums 4 and 5,
    // and the closing line at labels 6 to 8 takes sums 2 and 3.
    put(3, 4, 5);
    put(6, 2, 3);
}

void TAccountsReportForm::ActionMovementExecute()
{
    if (!LedgerCheck(QStringLiteral("ACCOUNTS:ACCMOVEMENT")))
        return;
    // An open table and a current record are needed before any field is read below.
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    TAccMovementInput in;
    const TAccountsBalancesInput mine = Input();
    // A balance at a date has no start, so the card gets 0 as its lower bound and the calculation
    // date as its upper one. The turnover sheet passes its period unchanged.
    if (FMode == TAccountsReportMode::Balances) {
        in.MaxDate = mine.Date;
        in.MinDate = 0;
    } else {
        in.MinDate = mine.MinDate;
        in.MaxDate = mine.MaxDate;
    }
    in.IDStorage = mine.IDStorage;
    // An analytic row is opened by its id. A group row, or one whose ID is NULL, is opened by its
    // code: ISANALITACC 1 with ID 57 gives account 57, while 0 with code "41" gives code "41".
    if (flag(Table, "ISANALITACC") == 1 && !Table.FieldByName(QStringLiteral("ID"))->IsNull())
        in.IDAccount = Table.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    else
        in.CodeAccount = Table.FieldByName(QStringLiteral("CODE"))->AsString();
    OpenAccountCard(in, this);
}

// Passes filters and totals to the report under names its templates refer to. Filters are read
// from the controls now, while Totals dates from the last finished load.
void TAccountsReportForm::SetPrintVariables(IRepoManager &Repo)
{
    const TAccountsBalancesInput in = Input();
    // Each mode sets only its own date variables, so a template can count on either VARDATE or the
    // period, not both.
    if (FMode == TAccountsReportMode::Balances) {
        Repo.SetVariable(QStringLiteral("VARDATE"), Variant::fromDateTime(in.Date));
    } else {
        Repo.SetVariable(QStringLiteral("VARMINDATE"), Variant::fromDateTime(in.MinDate));
        Repo.SetVariable(QStringLiteral("VARMAXDATE"), Variant::fromDateTime(in.MaxDate));
    }
    Repo.SetVariable(QStringLiteral("VARBALANCEFILTER"), Variant(qint32(EditBalancesFilter->currentIndex())));
    Repo.SetVariable(QStringLiteral("VARBALANCEFILTERNAME"), Variant(EditBalancesFilter->currentText()));
    Repo.SetVariable(QStringLiteral("VARONLYGROUPS"), Variant(CheckOnlyGroups->isChecked()));
    Repo.SetVariable(QStringLiteral("VARACCOUNTSCOLLECTS"), Variant(in.IDAccountsCollects));
    Repo.SetVariable(QStringLiteral("VARACCOUNTSCOLLECTSNAME"), Variant(EditAccountsCollects->text()));
    // The id is taken from the control because Input holds only the code of the chosen group.
    Repo.SetVariable(QStringLiteral("VARACCOUNTSGROUPS"), Variant(BoundID(EditAccountsGroups)));
    Repo.SetVariable(QStringLiteral("VARACCOUNTSGROUPSNAME"), Variant(EditAccountsGroups->text()));
    // Despite its name, this variable holds the typed account group code.
    Repo.SetVariable(QStringLiteral("VARACCOUNTSCOLLECTSCODE"), Variant(EditAccountsGroupsCode->text()));
    Repo.SetVariable(QStringLiteral("VARSTORAGE"), Variant(in.IDStorage));
    Repo.SetVariable(QStringLiteral("VARSTORAGENAME"), Variant(EditStorage->text()));
    // Gives zero for a missing sum, so printing before the first load does not read past the end
    // of Totals.
    auto total = [&](size_t i) { return Variant(i < Totals.size() ? Totals[i] : Currency()); };
    if (FMode == TAccountsReportMode::Balances) {
        Repo.SetVariable(QStringLiteral("VARBalanceDebet"), total(0));
        Repo.SetVariable(QStringLiteral("VARBalanceKredit"), total(1));
    } else {
        // Here the positions follow Totals directly: opening 0 and 1, closing 2 and 3, turnover 4
        // and 5. This differs from the order of the lines on screen.
        Repo.SetVariable(QStringLiteral("VARBalance1Debet"), total(0));
        Repo.SetVariable(QStringLiteral("VARBalance1Kredit"), total(1));
        Repo.SetVariable(QStringLiteral("VARBalance2Debet"), total(2));
        Repo.SetVariable(QStringLiteral("VARBalance2Kredit"), total(3));
        Repo.SetVariable(QStringLiteral("VAROborotDebet"), total(4));
        Repo.SetVariable(QStringLiteral("VAROborotKredit"), total(5));
    }
}

void TAccountsReportForm::ActionPrintExecute()
{
    std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
    // The group name depends on the mode, so the two reports ask the report manager for different
    // groups.
    repo->SetGroupName(FMode == TAccountsReportMode::Balances ? QStringLiteral("Остатки на счетах") : QStringLiteral("Оборотно-сальдовая ведомость"));
    repo->SetDataSet(&Table);
    // Has to precede Execute, which runs the report with these variables. The manager lives only
    // until the end of this method.
    SetPrintVariables(*repo);
    repo->Execute(0);
}
