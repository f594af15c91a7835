/*
 * Shows an account card in a window: filters, a grid over an in-memory table, nine totals,
 * printing and export scripts. Open turns the filter fields into SQL through TAccMovement and
 * starts a query thread that fills Table. When the thread ends, OnTerminateFunc computes Totals,
 * applies the chosen order and gives the table back to the grid. FThread marks a load in progress,
 * and painting, Open and WaitLoaded all depend on it. Printing and export need an open Table and
 * combine the current filter fields with the Totals of the last load.
 */
#include "AccMovementUnit.h"

#include "AccOperUnit.h"
#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DMQueries.h"
#include "MyDBIniFile.h"
#include "CustomIniFile.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "LedgerBooks.h"
#include "LedgerReportsCommon.h"
#include "LedgerUiCommon.h"
#include "MyFastScript.h"
#include "PaymentFormsCommon.h"
#include "RefCardForm.h"
#include "RepoManagerService.h"
#include "ScriptDataSets.h"
#include "ToolbarHelperUnit.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Settings section for the default export entry. The constructor reads it and closeEvent writes
// it, so a rename loses the user's saved choice.
const QString kCardSection = QStringLiteral("TAccMovementForm");
// The sections between semicolons follow the Delphi order of positive, negative and zero: the
// empty second one falls back to the first, and the blank third one leaves zero amounts empty in
// the grid. The first shows two to four decimals, so 12.5 appears with two and 12.125 with three.
const QString kCardMoneyFormat = QStringLiteral(",0.00##;; ;");
// Tested in Open and not in the constructor, so the window can be created without this right but
// runs no card query.
const QString kCardRight = QStringLiteral("ACCOUNTS:ACCMOVEMENT");

// Field name, caption and width of the grid columns. The code also reads TAG_TYPE, ID and ID_ROW
// from the same table; they have no column here, so the card query must go on returning them
// although the user does not see them.
const TLedgerGridColumn kCardColumns[] = {
    {"DATE_DOC", "Документ|Дата", 80},
    {"ID_DOC", "Документ|Номер", 70},
    {"NAME_OPER_TYPES", "Тип операции", 160},
    {"CODE_ACCOUNTS_DEBET", "Дебет|Симв.код", 70},
    {"NAME_ACCOUNTS_DEBET", "Дебет|Наименование", 140},
    {"CODE_ACCOUNTS_KREDIT", "Кредит|Симв.Код", 70},
    {"NAME_ACCOUNTS_KREDIT", "Кредит|Наименование", 140},
    {"SUMMARY_DEBET", "Оборот|Дебет|Сумма", 90},
    {"PRICE_DEBET", "Оборот|Дебет|Цена", 80},
    {"QUANTITY_STRING_DEBET", "Оборот|Дебет|Кол-во", 70},
    {"SUMMARY_KREDIT", "Оборот|Кредит|Сумма", 90},
    {"PRICE_KREDIT", "Оборот|Кредит|Цена", 80},
    {"QUANTITY_STRING_KREDIT", "Оборот|Кредит|Кол-во", 70},
    {"BALANCE_DEBET", "Сальдо|Дебет", 90},
    {"BALANCE_KREDIT", "Сальдо|Кредит", 90},
    {"COMMENTS", "Комментарий к операции", 140},
    {"COMMENTS_ROWS", "Комментарий к строке в операции", 140},
    {"ID_ACCOUNTS_DEBET", "Дебет|ID", 60},
    {"ID_ACCOUNTS_KREDIT", "Кредит|ID", 60},
};

// Code box that turns typed text to upper case. It listens to textEdited, which Qt emits for user
// edits but not for setText, so the setText inside the handler does not call it again. For the
// same reason a code put in by SetFilters keeps its case.
QLineEdit *upperEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setMaximumWidth(120);
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        // setText moves the cursor to the end, so the position is saved and put back. Typing "b"
        // between "A" and "C" gives "AbC" with the cursor at 2; the text becomes "ABC" and the
        // cursor stays at 2, ready for the next letter.
        const int pos = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(pos);
    });
    return e;
}

} // namespace

// Builds the widgets first, then connects the signals, and last binds the reference combos and
// restores settings inside a try. A database or settings error therefore shows a hint and still
// leaves a built window.
TAccMovementForm::TAccMovementForm(QWidget *parent) : QWidget(parent)
{
    // Closing destroys the form even while a card is loading, which is why the destructor has to
    // stop the query.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Движение по счету (карточка счета)"));
    resize(1150, 640);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    ActionRefresh = AddLedgerAction(ToolBar, QStringLiteral("Открыть"), QStringLiteral("Открыть/Обновить информацию"), "ActionRefresh",
                                    QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionOpenAccOper = AddLedgerAction(ToolBar, QStringLiteral("Операция"), QStringLiteral("Открыть выбранную операцию"), "ActionOpenAccOper");
    ActionPrint = AddLedgerAction(ToolBar, QStringLiteral("Печать"), QStringLiteral("Печать отчета"), "ActionPrint");
    ButtonExport = new QToolButton(this);
    ButtonExport->setObjectName(QStringLiteral("ButtonExport"));
    ButtonExport->setText(QStringLiteral("Скрипты экспорта"));
    // In this mode the arrow opens the menu, while a press on the button itself emits clicked,
    // which is connected below to run the default entry.
    ButtonExport->setPopupMode(QToolButton::MenuButtonPopup);
    auto *exportMenu = new QMenu(ButtonExport);
    exportMenu->setObjectName(QStringLiteral("PMExport"));
    ButtonExport->setMenu(exportMenu);
    ToolBar->addWidget(ButtonExport);

    // The filters.
    auto *filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("PanelFilters"));
    auto *g = new QGridLayout(filters);
    EditMinDate = new DateEdit(filters);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMinDate->setToolTip(QStringLiteral("Начальная дата"));
    EditMaxDate = new DateEdit(filters);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    EditMaxDate->setToolTip(QStringLiteral("Конечная дата"));
    CheckFixMindate = new QCheckBox(filters);
    CheckFixMindate->setObjectName(QStringLiteral("CheckFixMindate"));
    CheckFixMindate->setToolTip(QStringLiteral("Зафиксировать начальную дату"));
    auto *period = new QHBoxLayout;
    period->addWidget(EditMinDate);
    period->addWidget(CheckFixMindate);
    period->addWidget(EditMaxDate);
    period->addWidget(new QLabel(QStringLiteral("-период"), filters));
    period->addStretch(1);
    g->addLayout(period, 0, 0, 1, 4);
    auto combo = [&](const char *name) {
        auto *e = new TzvComboEdit(filters);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    EditStorage = combo("EditStorage");
    EditAccount = combo("EditAccount");
    EditCorrAccount = combo("EditCorrAccount");
    EditOperType = combo("EditOperType");
    EditAccountCODE = upperEdit(filters, "EditAccountCODE");
    EditCorrAccountCode = upperEdit(filters, "EditCorrAccountCode");
    LabelAccountGroup = new QLabel(filters);
    LabelAccountGroup->setObjectName(QStringLiteral("LabelAccountGroup"));
    LabelCorrAccountGroup = new QLabel(filters);
    LabelCorrAccountGroup->setObjectName(QStringLiteral("LabelCorrAccountGroup"));
    g->addWidget(EditStorage, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("-внутр.предпр./склад"), filters), 1, 1);
    g->addWidget(EditOperType, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("-операция"), filters), 1, 3);
    g->addWidget(EditAccount, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("-счет"), filters), 2, 1);
    auto *code = new QHBoxLayout;
    code->addWidget(new QLabel(QStringLiteral("-симв.код:"), filters));
    code->addWidget(EditAccountCODE);
    code->addWidget(LabelAccountGroup, 1);
    g->addLayout(code, 2, 2, 1, 2);
    g->addWidget(EditCorrAccount, 3, 0);
    g->addWidget(new QLabel(QStringLiteral("-корр.счет"), filters), 3, 1);
    auto *corr = new QHBoxLayout;
    corr->addWidget(new QLabel(QStringLiteral("-симв.код:"), filters));
    corr->addWidget(EditCorrAccountCode);
    corr->addWidget(LabelCorrAccountGroup, 1);
    g->addLayout(corr, 3, 2, 1, 2);
    EditOrder = new QComboBox(filters);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems({QStringLiteral("Дата, порядок ввода"), QStringLiteral("Дата, порядок ввода (обратное)")});
    g->addWidget(EditOrder, 4, 0);
    g->addWidget(new QLabel(QStringLiteral("-сортировка"), filters), 4, 1);
    CheckBalanceOnlyWithCorrAccount = new QCheckBox(QStringLiteral("Рассчитать взаимное сальдо"), filters);
    CheckBalanceOnlyWithCorrAccount->setObjectName(QStringLiteral("CheckBalanceOnlyWithCorrAccount"));
    CheckBalanceOnlyWithCorrAccount->setToolTip(QStringLiteral("Рассчитать сальдо только между счетом и корр-счетом"));
    CheckBalanceOnlyWithCorrAccount->setVisible(false);
    CheckBalanceOnlyWithCorrAccount->setEnabled(false);
    g->addWidget(CheckBalanceOnlyWithCorrAccount, 4, 2);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(2, 1);
    layout->addWidget(filters);

    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    AddLedgerColumns(Grid, kCardColumns);
    layout->addWidget(Grid, 1);
    // The context menu entry and the double click both trigger ActionOpenAccOper instead of
    // calling its handler. QAction ignores trigger while disabled, so a user without the right to
    // operations cannot open one by these two ways either.
    auto *popup = new QAction(QStringLiteral("Операция"), Grid);
    popup->setObjectName(QStringLiteral("NOpenAccOper"));
    connect(popup, &QAction::triggered, ActionOpenAccOper, &QAction::trigger);
    Grid->addAction(popup);
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    Grid->OnDblClick = [this] { ActionOpenAccOper->trigger(); };
    // Opening and closing lines bold on the fixed colour.
    Grid->OnGetCellParams = [this](QObject *, Field *, CellFont &font, TColor &bg, bool) {
        // The grid may repaint while the query thread is filling the table or when there is no row
        // to read, so field access waits until the table is open, filled and no longer loading.
        if (!Table.Active() || Table.IsEmpty() || IsLoading())
            return;
        // Tag 1 marks a movement line. CheckOrder sorts by the same field first, so a change of
        // its values affects both the look and the order of the card.
        if (Table.FieldByName(QStringLiteral("TAG_TYPE"))->AsInteger() != 1) {
            font.Font.setBold(true);
            bg = TColor(clBtnFace);
        }
    };

    auto *totals = new QGridLayout;
    LabDebet1 = LedgerMoneyLabel(this, "LabDebet1");
    LabKredit1 = LedgerMoneyLabel(this, "LabKredit1");
    LabBalance1 = LedgerMoneyLabel(this, "LabBalance1");
    LabOborotDebet = LedgerMoneyLabel(this, "LabOborotDebet");
    LabOborotKredit = LedgerMoneyLabel(this, "LabOborotKredit");
    LabOborotBalance = LedgerMoneyLabel(this, "LabOborotBalance");
    LabDebet2 = LedgerMoneyLabel(this, "LabDebet2");
    LabKredit2 = LedgerMoneyLabel(this, "LabKredit2");
    LabBalance2 = LedgerMoneyLabel(this, "LabBalance2");
    // One line per total: a title, then the debit, credit and balance labels for grid columns 1 to
    // 3. The titles are plain char literals with Cyrillic text, so they have to be decoded as
    // UTF-8; Latin-1 would garble them.
    const struct
    {
        const char *title;
        QLabel *d, *k, *b;
    } rows[] = {{"Начальное сальдо:", LabDebet1, LabKredit1, LabBalance1},
                {"Оборот:", LabOborotDebet, LabOborotKredit, LabOborotBalance},
                {"Конечное сальдо:", LabDebet2, LabKredit2, LabBalance2}};
    int r = 0;
    for (const auto &row : rows) {
        totals->addWidget(new QLabel(QString::fromUtf8(row.title), this), r, 0);
        totals->addWidget(row.d, r, 1);
        totals->addWidget(row.k, r, 2);
        totals->addWidget(row.b, r, 3);
        ++r;
    }
    // Column 4 holds no widget. It takes up the spare width, so the amounts stay next to their
    // titles when the window grows.
    totals->setColumnStretch(4, 1);
    layout->addLayout(totals);

    // The lambda drops the checked flag that triggered carries. Connected directly, that flag
    // would arrive as Open's WaitFor argument.
    connect(ActionRefresh, &QAction::triggered, this, [this] { Open(); });
    connect(ActionOpenAccOper, &QAction::triggered, this, &TAccMovementForm::ActionOpenAccOperExecute);
    connect(ActionPrint, &QAction::triggered, this, &TAccMovementForm::ActionPrintExecute);
    // Connected after addItems, so filling the list does not call CheckOrder. If restoring the
    // saved order below changes the index, the call returns at once, as Table is still closed.
    connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] { CheckOrder(); });
    // textChanged, unlike textEdited, is also emitted for setText, so the group name follows codes
    // set by SetFilters as well as typed ones.
    connect(EditAccountCODE, &QLineEdit::textChanged, this, [this] { showGroupName(EditAccountCODE, LabelAccountGroup); });
    connect(EditCorrAccountCode, &QLineEdit::textChanged, this, [this] { showGroupName(EditCorrAccountCode, LabelCorrAccountGroup); });
    connect(ButtonExport, &QToolButton::clicked, this, [this, exportMenu] {
        // Runs the default export entry. An index below zero or past the end of the menu makes the
        // click do nothing.
        const int i = GetDefaultMenuItemIndex(exportMenu, false);
        if (i >= 0 && i < exportMenu->actions().size())
            exportMenu->actions().at(i)->trigger();
    });

    // FormCreate.
    try {
        new TToolbarHelper(ToolBar, true);
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        BindComboEditToElement(EditAccount, RefElementClass<tp2RefElementAccounts>(), QString());
        BindComboEditToElement(EditCorrAccount, RefElementClass<tp2RefElementAccounts>(), QString());
        BindComboEditToElement(EditOperType, RefElementClass<tp2RefElementOperTypes>(), QString());
        TAppIniFile &ini = *GetAppIniFile();
        // The fix box must be restored before the start date, since its state decides below
        // whether the saved date is used.
        ReadComponent(ini, CheckFixMindate);
        ReadComponent(ini, CheckBalanceOnlyWithCorrAccount);
        ReadComponent(ini, EditOrder);
        int y, m, d;
        dt::DecodeDate(dt::Date(), y, m, d);
        // The start date defaults to the first day of the current month: opened on 17 May, the
        // card starts at 1 May. A saved date replaces it when the fix box is ticked.
        EditMinDate->SetDate(dt::EncodeDate(y, m, 1));
        if (CheckFixMindate->isChecked())
            ReadComponent(ini, EditMinDate);
        // The end date is not among the values closeEvent saves, so it starts from 0 in a new
        // window.
        EditMaxDate->SetDate(0);
        ActionOpenAccOper->setEnabled(LedgerAllowed(QStringLiteral("ACCOUNTS:ACCOPER")));
        // Export entries come from the database-wide settings, which need a data module; without
        // one the menu stays empty and the rest of the setup goes on.
        if (CustomIniFile *dbIni = DM() ? DMIni() : nullptr)
            AddIniMenuItems(*dbIni, QStringLiteral("export_acc_movement_scripts"), exportMenu, [this](QAction *a) { ExportClick(a); });
        // Has to follow AddIniMenuItems, because the saved index refers to entries that exist only
        // once the menu is filled. With nothing saved the index is -1.
        SetDefaultMenuItemIndex(exportMenu, ini.ReadInteger(kCardSection, QStringLiteral("defaultPMExportIndex"), -1), false);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Placed after the try so that it also runs when the setup failed part way. An empty menu
    // leaves the button disabled.
    ButtonExport->setEnabled(!exportMenu->actions().isEmpty());
}

// The query is stopped first, because it fills Table and its completion callback uses this form.
// DS is then detached: Table is a member and is destroyed before the QWidget base deletes its
// children, so DS and the grid would otherwise outlive the table they point to.
TAccMovementForm::~TAccMovementForm()
{
    StopPaymentQuery(FThread.data());
    DS->SetDataSet(nullptr);
}

// Saves the settings that the constructor restores. A failed write shows a hint but does not keep
// the window open, as the base handler runs after the try.
void TAccMovementForm::closeEvent(QCloseEvent *event)
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        // The start date is written whether or not it is fixed; the constructor decides by the fix
        // box if it is used. The explicit QObject list is needed because the widgets are of
        // different classes.
        for (QObject *c : std::initializer_list<QObject *>{CheckFixMindate, CheckBalanceOnlyWithCorrAccount, EditMinDate, EditOrder})
            WriteComponent(ini, c);
        ini.WriteInteger(kCardSection, QStringLiteral("defaultPMExportIndex"), GetDefaultMenuItemIndex(ButtonExport->menu(), false));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    QWidget::closeEvent(event);
}

// Shows a group name beside a code box. It runs a database query for each change of the text, so
// an error clears the label silently; a hint here could pop up at each keystroke.
void TAccMovementForm::showGroupName(QLineEdit *Code, QLabel *Label)
{
    const QString code = Code->text().trimmed();
    // In Firebird, starting with an empty string matches each row that has a code, so without this
    // return an empty box would show the name of some group.
    if (code.isEmpty()) {
        Label->clear();
        return;
    }
    try {
        Label->setText(DMQueryValue(QStringLiteral("select first 1 name from accounts_groups where code starting :code order by code desc"),
                                        {Variant(code)})
                           .toString());
    } catch (const Exception &) {
        Label->clear();
    }
}

qint64 TAccMovementForm::ID() const { return BoundID(EditAccount); }

void TAccMovementForm::SetID(qint64 Value) { SetBoundID(EditAccount, Value); }

// Reads the filter fields as they stand at the moment of the call. A new filter needs a line here
// and in SetFilters, plus its own variable in SetPrintVariables and ExportClick if reports and
// scripts are to see it.
TAccMovementInput TAccMovementForm::Input() const
{
    TAccMovementInput in;
    in.MinDate = EditMinDate->Date();
    in.MaxDate = EditMaxDate->Date();
    in.IDStorage = BoundID(EditStorage);
    in.IDOperTypes = BoundID(EditOperType);
    in.IDAccount = ID();
    in.CodeAccount = EditAccountCODE->text();
    in.IDCorrAccount = BoundID(EditCorrAccount);
    in.CodeCorrAccount = EditCorrAccountCode->text();
    return in;
}

// Fills the filter fields without loading anything; the caller runs Open afterwards. Setting a
// code that differs from the current one also looks up its group name through textChanged.
void TAccMovementForm::SetFilters(const TAccMovementInput &In)
{
    EditMinDate->SetDate(In.MinDate);
    EditMaxDate->SetDate(In.MaxDate);
    SetBoundID(EditStorage, In.IDStorage);
    SetBoundID(EditOperType, In.IDOperTypes);
    SetID(In.IDAccount);
    EditAccountCODE->setText(In.CodeAccount);
    SetBoundID(EditCorrAccount, In.IDCorrAccount);
    EditCorrAccountCode->setText(In.CodeCorrAccount);
}

// Checks first, then loads on a thread. A call during a running load is ignored and returns at
// once, even with WaitFor; use WaitLoaded to wait for the load already started.
void TAccMovementForm::Open(bool WaitFor)
{
    if (IsLoading())
        return;
    if (!LedgerCheck(kCardRight))
        return;
    TAccMovement card;
    card.Input = Input();
    // Tested before the table is touched, so a missing account leaves the card shown earlier in
    // place.
    if (!card.HasAccount()) {
        CreateHintW(TAccMovement::NoAccountText);
        return;
    }
    const TLedgerQuery q = card.Query();
    // Remembers the selected line so that OnTerminateFunc can return to it after the reload. It
    // must be read before the table is closed. A line with a null ID_ROW gives 0, which means no
    // line is looked for.
    qint64 currId = 0;
    if (Table.Active() && !Table.IsEmpty() && !Table.FieldByName(QStringLiteral("ID_ROW"))->IsNull())
        currId = Table.FieldByName(QStringLiteral("ID_ROW"))->AsLargeInt();
    // The grid is detached first so that it does not read the table while the thread fills it. The
    // sort index is dropped here and chosen again by CheckOrder once the new rows are in.
    DS->SetDataSet(nullptr);
    Table.SetIndexName(QString());
    Table.Close();
    // currId is captured by value because Open has normally returned by the time the callback
    // runs.
    FThread = StartPaymentQuery(this, &Table, QStringLiteral("Просмотр карточки счета"), q.SQL, q.Names, q.Values,
                                QStringLiteral("Ошибка при генерации запроса по движению по счету"),
                                [this, currId](TDBThread *t) { OnTerminateFunc(t, currId); });
    // With no thread running there is no completion to wait for, so the table goes back to the
    // grid here.
    if (!FThread) {
        DS->SetDataSet(&Table);
        return;
    }
    if (WaitFor)
        WaitLoaded();
}

// Waits until FThread is null. OnTerminateFunc clears it before doing its own work, and as a
// QPointer it also becomes null if the thread object is deleted.
void TAccMovementForm::WaitLoaded()
{
    WaitPaymentQuery([this] { return !FThread.isNull(); });
}

// Completion of a load, whether it succeeded, failed or was stopped. FThread is cleared first, so
// IsLoading is already false for the grid painting and for a new Open, even if a later step
// throws.
void TAccMovementForm::OnTerminateFunc(TDBThread *Sender, qint64 CurrID)
{
    FThread = nullptr;
    try {
        // Reset before the result is checked, so a stopped or failed query shows zero totals and
        // not those of the previous card.
        Totals = TAccMovementTotals();
        if (PaymentQueryShown(Sender, &Table)) {
            Totals = TAccMovement::Totals(Table);
            // Looked up with FindField, which gives null for a missing field, so a result without
            // one of these columns is still shown.
            for (const char *name : {"SUMMARY_DEBET", "SUMMARY_KREDIT", "BALANCE_DEBET", "BALANCE_KREDIT", "PRICE_DEBET", "PRICE_KREDIT"})
                if (Field *f = Table.FindField(QLatin1String(name)))
                    f->DisplayFormat = kCardMoneyFormat;
            if (CurrID != 0)
                Table.Locate(QStringLiteral("ID_ROW"), Variant(CurrID));
            // Applies the order selected in EditOrder to the new rows, since Open removed the
            // index before the load.
            CheckOrder();
        }
        SetLedgerMoney(LabDebet1, Totals.Debet1);
        SetLedgerMoney(LabKredit1, Totals.Kredit1);
        SetLedgerMoney(LabBalance1, Totals.Balance1());
        SetLedgerMoney(LabOborotDebet, Totals.OborotDebet);
        SetLedgerMoney(LabOborotKredit, Totals.OborotKredit);
        SetLedgerMoney(LabOborotBalance, Totals.OborotBalance());
        SetLedgerMoney(LabDebet2, Totals.Debet2);
        SetLedgerMoney(LabKredit2, Totals.Kredit2);
        SetLedgerMoney(LabBalance2, Totals.Balance2());
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по остаткам"));
    }
    // Outside the try, so the grid gets its table back after an error or a stop too. The focus
    // moves to the grid only if the table is open.
    DS->SetDataSet(&Table);
    if (Table.Active())
        Grid->setFocus();
}

// Sorts the loaded rows through a named index, without a new query. With the table closed it does
// nothing, and the selected order takes effect at the end of the next load.
void TAccMovementForm::CheckOrder()
{
    if (!Table.Active())
        return;
    const QString name = EditOrder->currentIndex() == 1 ? QStringLiteral("ORDER1") : QStringLiteral("ORDER0");
    // TAG_TYPE comes first to keep the movement lines in one block, apart from the opening and
    // closing lines. ID settles the order within one day.
    const QString fields = QStringLiteral("TAG_TYPE;DATE_DOC;ID");
    try {
        bool known = false;
        // An index is added the first time its order is needed and found by name after that, so
        // switching back and forth does not add it twice.
        for (const IndexDef &d : Table.IndexDefs())
            known = known || d.Name == name;
        // The last argument names the descending fields; ORDER1 passes the whole key and so
        // reverses it. Movements 5 and 7 of 1 May and 6 of 2 May come as 5, 7, 6 under ORDER0 and
        // as 6, 7, 5 under ORDER1.
        if (!known)
            Table.AddIndex(name, fields, 0, name == QLatin1String("ORDER1") ? fields : QString());
        Table.SetIndexName(name);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// Opens the operation behind the selected line and passes ID_ROW along with its ID, so the form
// receives both the document and the row within it.
void TAccMovementForm::ActionOpenAccOperExecute()
{
    if (!Table.Active() || Table.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица не открыта или пуста"));
        return;
    }
    const Field *id = Table.FieldByName(QStringLiteral("ID"));
    // A line without an operation has a null or zero ID, and there is nothing to open for it.
    if (id->IsNull() || id->AsLargeInt() == 0) {
        CreateHintW(QStringLiteral("Укажите документ"));
        return;
    }
    const qint64 operId = id->AsLargeInt();
    const qint64 rowId = Table.FieldByName(QStringLiteral("ID_ROW"))->AsLargeInt();
    QWidget *w = CreateFormWithWaitCursor([](QWidget *) { return new TAccOperForm; }, this);
    // The cast also covers a null result, in which case no document is opened.
    if (auto *f = qobject_cast<TAccOperForm *>(w))
        f->OpenDoc(operId, rowId);
}

// Hands the filters and totals to the report under fixed names. Report templates refer to these
// names, so renaming one here breaks the templates that use it.
void TAccMovementForm::SetPrintVariables(IRepoManager &Repo)
{
    const TAccMovementInput in = Input();
    Repo.SetVariable(QStringLiteral("VarMinDate"), Variant::fromDateTime(in.MinDate));
    Repo.SetVariable(QStringLiteral("VarMaxDate"), Variant::fromDateTime(in.MaxDate));
    // The storage id goes over as text, such as "15", while the account and operation type ids are
    // passed as numbers.
    Repo.SetVariable(QStringLiteral("VarStorageID"), Variant(QString::number(in.IDStorage)));
    Repo.SetVariable(QStringLiteral("VarStorageName"), Variant(EditStorage->text()));
    Repo.SetVariable(QStringLiteral("VarAccountID"), Variant(in.IDAccount));
    Repo.SetVariable(QStringLiteral("VarAccountCODE"), Variant(EditAccountCODE->text()));
    Repo.SetVariable(QStringLiteral("VarAccountName"), Variant(EditAccount->text()));
    Repo.SetVariable(QStringLiteral("VarCorrAccountID"), Variant(in.IDCorrAccount));
    Repo.SetVariable(QStringLiteral("VarCorrAccountCODE"), Variant(EditCorrAccountCode->text()));
    Repo.SetVariable(QStringLiteral("VarCorrAccountName"), Variant(EditCorrAccount->text()));
    Repo.SetVariable(QStringLiteral("VarOperTypeID"), Variant(in.IDOperTypes));
    Repo.SetVariable(QStringLiteral("VArOperTypeName"), Variant(EditOperType->text()));
    Repo.SetVariable(QStringLiteral("VarBalanceOnlyWithCorrAccount"), Variant(CheckBalanceOnlyWithCorrAccount->isChecked()));
    // The window's own opening balance, turnover and closing balance, as its summary shows them.
    auto money = [&Repo](const char *name, Currency v) { Repo.SetVariable(QLatin1String(name), Variant(v)); };
    money("VarDebet1", Totals.Debet1);
    money("VarKredit1", Totals.Kredit1);
    money("VarBalance1", Totals.Balance1());
    money("VarOborotDebet", Totals.OborotDebet);
    money("VarOborotKredit", Totals.OborotKredit);
    money("VarDebet2", Totals.Debet2);
    money("VarKredit2", Totals.Kredit2);
    money("VarBalance2", Totals.Balance2());
}

// An open table is enough to print, even one without rows. The data set and variables are set
// before Execute, which runs the report with them.
void TAccMovementForm::ActionPrintExecute()
{
    if (!Table.Active()) {
        CreateHintW(QStringLiteral("Данные не открыты"));
        return;
    }
    std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
    repo->SetGroupName(QStringLiteral("Движение по счету"));
    repo->SetDataSet(&Table);
    SetPrintVariables(*repo);
    repo->Execute(0);
}

// Runs one export script over the loaded card, either from the menu or from the button through its
// default entry.
void TAccMovementForm::ExportClick(QAction *Item)
{
    // Done before the table is checked, so the chosen entry becomes the button's default even if
    // the script cannot run yet. closeEvent saves that choice.
    SetDefaultMenuItem(Item);
    if (!Table.Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта, исполнение скрипта невозможно"));
        return;
    }
    // The script path is the part of the tooltip before the first "//". A tooltip of "card.pas //
    // Export" gives "card.pas"; without "//" the whole text is taken.
    const QString file = Item->toolTip().section(QStringLiteral("//"), 0, 0).trimmed();
    TMyWait wait(QStringLiteral("Исполняется скрипт"), this);
    TMyFastScript script;
    try {
        script.LoadFromFile(file);
        const TAccMovementInput in = Input();
        // Scripts know these values by other names than reports do, for example VarAccount here
        // and VarAccountID in SetPrintVariables, so a new value has to be added to both lists.
        const std::pair<const char *, Variant> vars[] = {
            {"VariantName", Variant(Item->text())},
            {"VariantFile", Variant(file)},
            {"VarOrder", Variant(EditOrder->currentText())},
            {"VarMinDate", Variant::fromDateTime(in.MinDate)},
            {"VarMaxDate", Variant::fromDateTime(in.MaxDate)},
            {"VarAccount", Variant(in.IDAccount)},
            {"VarAccountName", Variant(EditAccount->text())},
            {"VarAccountCode", Variant(EditAccountCODE->text())},
            {"VarCorrAccount", Variant(in.IDCorrAccount)},
            {"VarCorrAccountName", Variant(EditCorrAccount->text())},
            {"VarCorrAccountCode", Variant(EditCorrAccountCode->text())},
            {"VarOperType", Variant(in.IDOperTypes)},
            {"VarOperTypeName", Variant(EditOperType->text())},
            {"VarStorage", Variant(in.IDStorage)},
            {"VarStorageName", Variant(EditStorage->text())},
            {"VarDebet1", Variant(Totals.Debet1)},
            {"VarKredit1", Variant(Totals.Kredit1)},
            {"VarBalance1", Variant(Totals.Balance1())},
            {"VarDebet2", Variant(Totals.Debet2)},
            {"VarKredit2", Variant(Totals.Kredit2)},
            {"VarBalance2", Variant(Totals.Balance2())},
            {"VarOborotDebet", Variant(Totals.OborotDebet)},
            {"VarOborotKredit", Variant(Totals.OborotKredit)},
            {"VarOborotBalance", Variant(Totals.OborotBalance())},
        };
        // The script sees its variables from its first line on.
        script.AddObject(QStringLiteral("Dataset"), new ScriptDataSet(&Table, true, QString(), &script));
        // Set before Compile, because the script text refers to these names and would not compile
        // if they were undeclared.
        for (const auto &v : vars)
            script.SetVariable(QLatin1String(v.first), QStringLiteral("Variant"), v.second);
        // A script that does not compile shows its own error text and is not executed. Exceptions
        // from loading or running it end in the hint below.
        if (!script.Compile()) {
            script.HintErrorStr();
            return;
        }
        script.Execute();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при выполнении скрипта"));
    }
}
