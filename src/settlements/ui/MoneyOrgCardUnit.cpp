/*
 * Runs the card window of one counterparty: a background query fills Table for the chosen
 * counterparty and period, and the grid shows the rows under colouring rules. Open starts the load
 * and openTerminate ends it; while FLoading is set between the two, Table is off limits to the
 * buttons, the summary and the detail windows. After a load the totals are computed into Summary,
 * which feeds both the labels and the printed report. Moving through the rows refreshes the
 * buttons and the two payment list windows. Editing goes through TCardActions, and a successful
 * edit reloads the card near the same row.
 */
#include "MoneyOrgCardUnit.h"

#include "AppIniFile.h"
#include "CheckPayTovarUnit.h"
#include "ColorBox.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DMQueries.h"
#include "InterfaceUserProgram.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "DocInterfaces.h"
#include "EditContractInUnit.h"
#include "EditContractOutUnit.h"
#include "EditInPayUnit.h"
#include "EditOutPayUnit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "KnownForms.h"
#include "PayDocUnit.h"
#include "PaymentFormsCommon.h"
#include "RepoManager.h"
#include "SeeOplatForNaklUnit.h"
#include "SeeOplatNakladUnit.h"
#include "ToolbarHelperUnit.h"
#include "WinColors.h"
#include "p2RefOrgsUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString MoneyFormat = QStringLiteral(",0.00##;; ;");
// The ini section for the look of the totals row. closeEvent writes the two values here and the
// constructor reads them back, so a changed name would drop what users have stored.
const QString Section = QStringLiteral("TMoneyOrgCardForm");
// Default colours: overdue dark red on light yellow, bad bindings dark red on pink, payments
// without bindings grey, negative values red, unshipped invoices blue.
constexpr quint32 PayDeadlineColor = 0x000000A0u, PayDeadlineBG = 0x00C0FFFFu;
// Colours keep red in the lowest byte and blue in the third: 0x000000C0 is red 192, while
// 0x00C00000 is blue 192. A value written in the web order RRGGBB would swap red and blue.
constexpr quint32 BadColor = 0x000000C0u, BadColorBG = 0x00E0E0FFu;
constexpr quint32 WithoutTovarColor = 0x00808080u;
constexpr quint32 MinusColor = 0x000000FFu;
constexpr quint32 NotShippedColor = 0x00C00000u;

// Without a user program interface every key is allowed; otherwise the policy check decides.
bool Allowed(const QString &key)
{
    const auto up = GetUserProgramInterface();
    return !up || up->CheckPolicy(key);
}

// Reads a money field of the current row and gives zero both for a missing column and for NULL, so
// callers can compare the result directly without testing the field first.
Currency Cur(MemDataSet &t, const char *name)
{
    Field *f = t.FindField(QLatin1String(name));
    return !f || f->IsNull() ? Currency() : f->AsCurrency();
}

} // namespace

// The order matters: widgets first, then menu items and signals that point at them, then stored
// settings, and last the rights. CheckButtons and ShowSummary close the constructor because they
// touch nearly every action and label made above.
TMoneyOrgCardForm::TMoneyOrgCardForm(QWidget *parent) : QWidget(parent)
{
    // Closing destroys the window, so closeEvent is the place where settings are saved, and the
    // destructor has to cope with a query that is still running.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Карточка контрагента"));
    resize(1100, 620);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBarButtons = new QToolBar(this);
    ToolBarButtons->setObjectName(QStringLiteral("ToolBarButtons"));
    layout->addWidget(ToolBarButtons);
    // Adds one toolbar action; an empty hint falls back to the caption. The object name repeats
    // the member's name.
    auto button = [&](const QString &caption, const QString &hint, const char *name) {
        QAction *a = ToolBarButtons->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint.isEmpty() ? caption : hint);
        return a;
    };
    SpButtonRefresh = button(QStringLiteral("Открыть"), QStringLiteral("Открыть / Обновить"), "SpButtonRefresh");
    SpButtonAddKredit = button(QStringLiteral("Оплата нам"), QStringLiteral("Добавить оплату от контрагента (приходный документ, в кредит счета)"),
                               "SpButtonAddKredit");
    SpButtonAddDebet = button(QStringLiteral("Оплата наша"), QStringLiteral("Добавить нашу оплату контрагенту (расходный документ, в дебет счета)"),
                              "SpButtonAddDebet");
    SpeedButtonDoNakl = button(QStringLiteral("Опл.док."), QStringLiteral("Оплатить документ"), "SpeedButtonDoNakl");
    SpButtonDo = button(QStringLiteral("Документ"), QStringLiteral("Внести изменения в документ"), "SpButtonDo");
    SpButtonDel = button(QStringLiteral("Удалить"), QStringLiteral("Удалить оплату"), "SpButtonDel");
    SpButtonPrint = button(QStringLiteral("Печать"), QString(), "SpButtonPrint");
    SpButtonCheckPayTovar = button(QStringLiteral("Сверка"), QString(), "SpButtonCheckPayTovar");
    SpeedButtonPayInvoice = button(QStringLiteral("Привяз.док."), QStringLiteral("Привязка документов к оплате"), "SpeedButtonPayInvoice");
    SpButtonSeeOplatNaklads = button(QStringLiteral("Спис.док."), QStringLiteral("Список оплачиваемых документов"), "SpButtonSeeOplatNaklads");
    SpButtonSeeOplatForNakl = button(QStringLiteral("Спис.опл."), QString(), "SpButtonSeeOplatForNakl");
    // The check of bindings appears once its window class is known.
    SpButtonCheckPayTovar->setVisible(!FindKnownForm(QStringLiteral("TCheckPayTovarForm")).isEmpty());

    Pager = new QTabWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));
    layout->addWidget(Pager, 1);

    // "Данные": the grid and the summary panel.
    TabData = new QWidget(Pager);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *data = new QVBoxLayout(TabData);
    data->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(TabData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    data->addWidget(Grid, 1);
    auto *panel = new QGridLayout;
    auto label = [&](const char *name) {
        auto *l = new QLabel(QStringLiteral("0,00"), TabData);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(100);
        return l;
    };
    LabDebet_Balance1 = label("LabDebet_Balance1");
    LabKredit_Balance1 = label("LabKredit_Balance1");
    LabBalance1 = label("LabBalance1");
    LabDebet_Summary = label("LabDebet_Summary");
    LabKredit_Summary = label("LabKredit_Summary");
    LabSummary = label("LabSummary");
    LabDebet_invoices = label("LabDebet_invoices");
    LabKredit_invoices = label("LabKredit_invoices");
    LabDebet_payments = label("LabDebet_payments");
    LabKredit_Payments = label("LabKredit_Payments");
    LabDebet_contracts = label("LabDebet_contracts");
    LabKredit_contracts = label("LabKredit_contracts");
    LabDebet_Service_Jobs = label("LabDebet_Service_Jobs");
    LabDebet_Balance2 = label("LabDebet_Balance2");
    LabKredit_Balance2 = label("LabKredit_Balance2");
    LabBalance2 = label("LabBalance2");
    LabDebetSummaryDeadline2 = label("LabDebetSummaryDeadline2");
    LabKreditSummaryDeadline2 = label("LabKreditSummaryDeadline2");
    LabDebetBadSummaryJoin = label("LabDebetBadSummaryJoin");
    LabKreditBadSummaryJoin = label("LabKreditBadSummaryJoin");
    // One line of the summary panel: title, debit, credit and net label. A null pointer means that
    // the line has no such figure, and its cell stays empty.
    const struct
    {
        const char *title;
        QLabel *d, *k, *net;
    } rows[] = {{"Начальное сальдо:", LabDebet_Balance1, LabKredit_Balance1, LabBalance1},
                {"Оборот:", LabDebet_Summary, LabKredit_Summary, LabSummary},
                {"- накладные:", LabDebet_invoices, LabKredit_invoices, nullptr},
                {"- выплаты:", LabDebet_payments, LabKredit_Payments, nullptr},
                {"- договоры:", LabDebet_contracts, LabKredit_contracts, nullptr},
                {"- услуги:", LabDebet_Service_Jobs, nullptr, nullptr},
                {"Конечное сальдо:", LabDebet_Balance2, LabKredit_Balance2, LabBalance2},
                {"Просрочено:", LabDebetSummaryDeadline2, LabKreditSummaryDeadline2, nullptr},
                {"Отклонение:", LabDebetBadSummaryJoin, LabKreditBadSummaryJoin, nullptr}};
    panel->addWidget(new QLabel(QStringLiteral("Дебет"), TabData), 0, 1, Qt::AlignRight);
    panel->addWidget(new QLabel(QStringLiteral("Кредит"), TabData), 0, 2, Qt::AlignRight);
    panel->addWidget(new QLabel(QStringLiteral("+/-"), TabData), 0, 3, Qt::AlignRight);
    // Row 0 already holds the column headings, so the figures start at row 1.
    int r = 1;
    for (const auto &row : rows) {
        panel->addWidget(new QLabel(QString::fromUtf8(row.title), TabData), r, 0);
        // c picks debit, credit or net, and c + 1 is the grid column, since column 0 holds the
        // title. For "- услуги:" only c = 0 gives a label, so columns 2 and 3 stay empty.
        for (int c = 0; c < 3; ++c)
            if (QLabel *l = c == 0 ? row.d : c == 1 ? row.k : row.net)
                panel->addWidget(l, r, c + 1);
        ++r;
    }
    // The empty fifth column takes all spare width, which keeps the figures together at the left
    // when the window grows.
    panel->setColumnStretch(4, 1);
    data->addLayout(panel);
    Pager->addTab(TabData, QStringLiteral("Данные"));

    // "Общие": the counterparty, the period and the shipping option.
    TabCommon = new QWidget(Pager);
    TabCommon->setObjectName(QStringLiteral("TabCommon"));
    auto *common = new QFormLayout(TabCommon);
    EditORG = new TzvComboEdit(TabCommon);
    EditORG->setObjectName(QStringLiteral("EditORG"));
    common->addRow(QStringLiteral("Контрагент:"), EditORG);
    auto *period = new QHBoxLayout;
    EditMindate = new DateEdit(TabCommon);
    EditMindate->setObjectName(QStringLiteral("EditMindate"));
    CheckFixMindate = new QCheckBox(TabCommon);
    CheckFixMindate->setObjectName(QStringLiteral("CheckFixMindate"));
    EditMaxDate = new DateEdit(TabCommon);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    period->addWidget(EditMindate);
    period->addWidget(CheckFixMindate);
    period->addWidget(new QLabel(QStringLiteral("по"), TabCommon));
    period->addWidget(EditMaxDate);
    period->addStretch(1);
    common->addRow(QStringLiteral("период с"), period);
    CheckOtgruska = new QCheckBox(QStringLiteral("По факту отгрузки"), TabCommon);
    CheckOtgruska->setObjectName(QStringLiteral("CheckOtgruska"));
    common->addRow(QString(), CheckOtgruska);
    Pager->addTab(TabCommon, QStringLiteral("Общие"));

    // "Визуальные": the totals rows' look.
    TabVisual = new QWidget(Pager);
    TabVisual->setObjectName(QStringLiteral("TabVisual"));
    auto *visual = new QFormLayout(TabVisual);
    EditItogRowColor = new ColorBox(TabVisual);
    EditItogRowColor->setObjectName(QStringLiteral("EditItogRowColor"));
    EditItogRowColor->AddSettingsItems();
    EditItogRowColor->SetDefaultColor(clBtnFace);
    EditItogRowColor->SetSelected(clBtnFace);
    visual->addRow(QStringLiteral("Цвет строки итогов"), EditItogRowColor);
    CheckItogRowBold = new QCheckBox(QStringLiteral("Выделить строку итогов в таблице жирным цветом"), TabVisual);
    CheckItogRowBold->setObjectName(QStringLiteral("CheckItogRowBold"));
    CheckItogRowBold->setChecked(true);
    visual->addRow(QString(), CheckItogRowBold);
    Pager->addTab(TabVisual, QStringLiteral("Визуальные"));

    const struct
    {
        const char *field, *title;
        int width;   // 0: the grid sizes the column to its title and first rows
    } columns[] = {{"TYPE_DOC_NAME", "Документ", 0},
                   {"NAME_DOC_REASON", "Основание в документе", 130},
                   {"DATE_DOC", "Дата", 80},
                   {"TIME_DOC", "Время", 60},
                   {"NUMBER_DOC", "Номер", 70},
                   {"DEBET_SUMMARY", "Оборот |Дебет", 90},
                   {"KREDIT_SUMMARY", "Оборот |Кредит", 90},
                   {"DEBET_BALANCE", "Баланс |Дебет", 90},
                   {"KREDIT_BALANCE", "Баланс |Кредит", 90},
                   {"DOC_BALANCE", "Остаток по документу", 90},
                   {"COMMENTS", "Комментарии", 140},
                   {"NAME_STORAGE", "Внутр.предприятие /Склад", 120},
                   {"PAY_DEADLINE", "Срок оплаты", 80},
                   {"PAY_SUMMARY_JOIN_BAD", "Отклонение суммы оплаты и связки", 90},
                   {"DEBET_DOC_BALANCE_DEADLINE", "Просрочено|Дебет", 90},
                   {"KREDIT_DOC_BALANCE_DEADLINE", "Просрочено|Кредит", 90}};
    int pos = 0;
    // pos grows with each entry, so the order of the array is the order of the columns in the
    // grid.
    for (const auto &c : columns)
        AddGridColumn(Grid, QLatin1String(c.field), QString::fromUtf8(c.title), c.width, pos++);

    // The pop-up menu: items that click their buttons.
    auto item = [&](const QString &caption, const char *name, QAction *target) {
        // The menu item has no logic of its own: it triggers the toolbar action, so both ways run
        // the same handler. CheckButtons copies the enabled state from the button to the item.
        auto *a = new QAction(caption, Grid);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, target, &QAction::trigger);
        Grid->addAction(a);
        return a;
    };
    NAddKredit = item(QStringLiteral("Добавить  оплату от контрагента нам"), "NAddKredit", SpButtonAddKredit);
    NAddDebet = item(QStringLiteral("Добавить  нашу оплату контрагенту"), "NAddDebet", SpButtonAddDebet);
    NDoNakl = item(QStringLiteral("Оплатить документ"), "NDoNakl", SpeedButtonDoNakl);
    NDo = item(QStringLiteral("Изменить"), "NDo", SpButtonDo);
    NDel = item(QStringLiteral("Удалить"), "NDel", SpButtonDel);
    NPayInvoice = item(QStringLiteral("Привязка документов к оплате"), "NPayInvoice", SpeedButtonPayInvoice);
    // With this policy Qt builds the pop-up menu from the actions added to the grid; without it
    // the items above would not show up on a right click.
    Grid->setContextMenuPolicy(Qt::ActionsContextMenu);

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Карточка покупателя");
    // Lets the report manager ask for the variables itself; SpButtonPrintClick also sets them
    // before printing.
    RepoManager->OnNeedData = [this](QObject *) { SetPrintVariables(); };

    connect(SpButtonRefresh, &QAction::triggered, this, &TMoneyOrgCardForm::SpButtonRefreshClick);
    connect(SpButtonAddKredit, &QAction::triggered, this, [this] { SpButtonAddClick(false); });
    connect(SpButtonAddDebet, &QAction::triggered, this, [this] { SpButtonAddClick(true); });
    connect(SpeedButtonDoNakl, &QAction::triggered, this, &TMoneyOrgCardForm::SpeedButtonDoNaklClick);
    connect(SpButtonDo, &QAction::triggered, this, &TMoneyOrgCardForm::SpButtonDoClick);
    connect(SpButtonDel, &QAction::triggered, this, &TMoneyOrgCardForm::SpButtonDelClick);
    connect(SpButtonPrint, &QAction::triggered, this, &TMoneyOrgCardForm::SpButtonPrintClick);
    connect(SpeedButtonPayInvoice, &QAction::triggered, this, &TMoneyOrgCardForm::SpeedButtonPayInvoiceClick);
    connect(SpButtonCheckPayTovar, &QAction::triggered, this, [this] { OpenCheckPayTovar(this, OrgID(), [this] { UpdateProc(); }); });
    connect(SpButtonSeeOplatNaklads, &QAction::triggered, this, &TMoneyOrgCardForm::SpButtonSeeOplatNakladsClick);
    connect(SpButtonSeeOplatForNakl, &QAction::triggered, this, &TMoneyOrgCardForm::SpButtonSeeOplatForNaklClick);
    Grid->OnDblClick = [this] { SpButtonDo->trigger(); };
    // First and Locate in openTerminate move the cursor while FLoading is still set. The guard
    // keeps these moves from refreshing buttons and detail windows; openTerminate does that once
    // at the end.
    Table.AfterScroll = [this](DataSet &) {
        if (FLoading || Table.ControlsDisabled())
            return;
        CheckButtons();
        DoSeeNaklad();
    };

    // The five colouring rules in order, then negative cells, then the totals rows.
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool) {
        // The values come from the current row of Table, so the handler relies on the dataset
        // standing on the row being painted. Rules run from top to bottom over the same font and
        // background, so a later one can override an earlier one in a cell they share.
        if (!f || !Table.Active() || Table.IsEmpty())
            return;
        const int kind = Table.FieldByName(QStringLiteral("TYPE_DOC"))->AsInteger();
        Field *deadline = Table.FieldByName(QStringLiteral("PAY_DEADLINE"));
        const Currency docBalance = Cur(Table, "DOC_BALANCE");
        // A document is overdue from the day after its deadline and only while something is left
        // on it: with a deadline of the 10th and a balance of 500, the cells are marked from the
        // 11th, and with a zero balance not at all.
        if (!deadline->IsNull() && dt::Date() > deadline->AsDateTime() && docBalance > Currency())
            Grid->GetShowColumnProperty(QStringLiteral("PAY_DEADLINE"), f, font, bg);
        Field *without = Table.FieldByName(QStringLiteral("IS_WITHOUT_JOINS"));
        if (!without->IsNull() && without->AsInteger() != 0)
            Grid->GetShowColumnProperty(QStringLiteral("WITHOUT_TOVAR"), f, font, bg);
        if (docBalance < Currency())
            Grid->GetShowColumnProperty(QStringLiteral("DOC_BALANCE"), f, font, bg);
        // A missing shipping date counts for these four kinds only; other kinds with a NULL here
        // keep their look.
        if ((kind == 500 || kind == 550 || kind == 600 || kind == 650) && Table.FieldByName(QStringLiteral("DATE_SHIPPING"))->IsNull())
            Grid->GetShowColumnProperty(QStringLiteral("DOC_NOT_SHIPPED"), f, font, bg);
        if (!Cur(Table, "PAY_SUMMARY_JOIN_BAD").isZero())
            Grid->GetShowColumnProperty(QStringLiteral("PAY_SUMMARY_JOIN_BAD"), f, font, bg);
        // Applies to any numeric column, not just the balances. The colours are asked for again at
        // each painted cell, unlike those of the rules, which are fixed in the constructor. clNone
        // means that the colour already chosen stays.
        if (f->IsNumericField() && !f->IsNull() && f->AsFloat() < 0) {
            const TColor c = TColor(IniColorValue(QStringLiteral("ColorMinusOstat"), MinusColor));
            const TColor cbg = TColor(IniColorValue(QStringLiteral("ColorMinusOstatBG"), clNone));
            if (c != clNone)
                font.Color = c;
            if (cbg != clNone)
                bg = cbg;
        }
        // Comes last so that the totals background replaces whatever the rules set; a text colour
        // set above is kept.
        if (kind == cardkind::Opening || kind == cardkind::Totals) {
            if (CheckItogRowBold->isChecked())
                font.Font.setBold(true);
            bg = EditItogRowColor->StoredColor();
        }
    };

    // FormCreate.
    try {
        // An exception in this block ends in a hint and skips the settings after it, but the
        // window still opens, since the rights and buttons are handled after the catch.
        new TToolbarHelper(ToolBarButtons, true);
        BindComboEditToElement(EditORG, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsOrgs"));
        TAppIniFile &ini = *GetAppIniFile();
        // Read before the dates because its state decides whether the stored start date is used at
        // all.
        ReadComponent(ini, CheckFixMindate);
        const DateTime today = dt::Date();
        int y, m, d;
        dt::DecodeDate(today, y, m, d);
        // The default period starts on the first of the current month: opened on 17 May, it begins
        // on 1 May.
        EditMindate->SetDate(dt::EncodeDate(y, m, 1));
        // closeEvent stores the start date whether or not the box is ticked; only a ticked box
        // brings it back here, over the default.
        if (CheckFixMindate->isChecked())
            ReadComponent(ini, EditMindate);
        // The end date is not among the stored components, so each new window starts with zero,
        // and Open passes zero on as MaxDate until a date is entered.
        EditMaxDate->SetDate(0);
        ReadComponent(ini, CheckOtgruska);
        // Registers one colouring rule for a semicolon-separated list of fields, with colours from
        // the ini or the given defaults. The name must match the one passed to
        // GetShowColumnProperty in the cell handler, or the rule is never applied.
        auto rule = [&](const char *name, const char *fields, const char *key, quint32 def, const char *keyBG, quint32 defBG, bool bold) {
            const TColor c = TColor(IniColorValue(QLatin1String(key), def));
            const TColor cbg = TColor(IniColorValue(QLatin1String(keyBG), defBG));
            if (bold)
                Grid->SetShowColumnProperty(QLatin1String(name), QLatin1String(fields), c, cbg, true);
            else
                Grid->SetShowColumnProperty(QLatin1String(name), QLatin1String(fields), c, cbg, zvUnassigned);
        };
        rule("PAY_DEADLINE", "KREDIT_SUMMARY;DEBET_SUMMARY;DOC_BALANCE;PAY_DEADLINE", "ColorPayDeadline", PayDeadlineColor,
             "ColorPayDeadlineBG", PayDeadlineBG, false);
        rule("WITHOUT_TOVAR", "KREDIT_SUMMARY;DEBET_SUMMARY", "ColorWithoutTovar", WithoutTovarColor, "ColorWithoutTovarBG", clNone, false);
        rule("DOC_BALANCE", "DOC_BALANCE", "ColorMinusOstat", MinusColor, "ColorMinusOstatBG", clNone, true);
        rule("DOC_NOT_SHIPPED", "DATE_DOC;TYPE_DOC;TYPE_DOC_NAME;TIME_DOC;NUMBER_DOC", "ColorNotShipped", NotShippedColor,
             "ColorNotShippedBG", clNone, false);
        rule("PAY_SUMMARY_JOIN_BAD", "KREDIT_SUMMARY;DEBET_SUMMARY;PAY_SUMMARY_JOIN_BAD;PAY_SUMMARY_JOIN", "ColorBadSummaryJoin", BadColor,
             "ColorBadSummaryJoinBG", BadColorBG, false);
        try {
            // a stored value that is no number is a failure to report, the design colour stays
            const QString stored = ini.ReadString(Section, QStringLiteral("ItogRowColor"), QString()).trimmed();
            // When the stored text is no number, StrToInt throws and the bold flag below is not
            // read either, so it keeps the true set when the box was created.
            if (!stored.isEmpty())
                EditItogRowColor->SetSelected(TColor(StrToInt(stored)));
            CheckItogRowBold->setChecked(ini.ReadBool(Section, QStringLiteral("ItogRowBold"), true));
        } catch (const Exception &) {
            CreateHintE(QStringLiteral("Не могу проинициализировать цвет строки итогов"));
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Rights: a button a right disables stays disabled.
    FCardRight = Allowed(QStringLiteral("MONEYS:CARD"));
    // The answers are taken once here, and CheckButtons combines them with the state of the
    // current row. Open asks for MONEYS:CARD again on its own.
    FPayRight = Allowed(QStringLiteral("MONEYS:PAY"));
    FCheckRight = Allowed(QStringLiteral("MONEYS:CHECKPAY"));
    // There is nothing to show until a counterparty is chosen, so the window starts on the page
    // with the parameters; openTerminate switches to the data page.
    Pager->setCurrentWidget(TabCommon);
    CheckButtons();
    ShowSummary();
}

TMoneyOrgCardForm::~TMoneyOrgCardForm()
{
    // Must come first: the running query was handed the address of Table and a callback into this
    // object, and both are about to go away.
    StopPaymentQuery(FThread.data());
    // The handler uses the buttons and the detail windows, so it is unhooked before the table is
    // torn down.
    Table.AfterScroll = nullptr;
    // Members are destroyed before the child widgets, which go in the QWidget destructor.
    // Detaching the source keeps the grid from holding on to a Table that no longer exists.
    DS->SetDataSet(nullptr);
}

// A failed write ends in a hint and does not stop the window from closing, because the base
// handler is called after the catch.
void TMoneyOrgCardForm::closeEvent(QCloseEvent *event)
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        for (QObject *c : std::initializer_list<QObject *>{CheckFixMindate, EditMindate, CheckOtgruska})
            WriteComponent(ini, c);
        ini.WriteInteger(Section, QStringLiteral("ItogRowColor"), int(EditItogRowColor->StoredColor()));
        ini.WriteBool(Section, QStringLiteral("ItogRowBold"), CheckItogRowBold->isChecked());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    QWidget::closeEvent(event);
}

void TMoneyOrgCardForm::SetOrg(qint64 id) { SetComboID(EditORG, id); }

qint64 TMoneyOrgCardForm::OrgID() const { return ComboID(EditORG); }

// The row the actions and buttons work on. During a load it is an empty Row, so no caller reads a
// table that is being refilled.
TCardActions::Row TMoneyOrgCardForm::currentRow()
{
    if (FLoading)
        return {};
    return TCardActions::FromCurrent(Table);
}

// Builds a fresh set of actions for the counterparty chosen at this moment and lends it the
// editors as callbacks. The decision about which editor suits a row is thus left to TCardActions,
// while the windows are named here.
TCardActions TMoneyOrgCardForm::actions()
{
    TCardActions a;
    a.IdOrg = OrgID();
    a.EditInPayment = [](int k, qint64 org, qint64 id, qint64 doc, Currency sum) { return EditInPayment(k, org, id, doc, sum); };
    a.EditOutPayment = [](int k, qint64 org, qint64 id, qint64 doc, Currency sum) { return EditOutPayment(k, org, id, doc, sum); };
    a.EditContractOut = [](qint64 org, qint64 id) { return EditContractOut(false, org, id); };
    a.EditContractIn = [](qint64 org, qint64 id) { return EditContractIn(false, org, id); };
    // A class name that is not registered is passed over silently. The ID is set before the window
    // is shown, and a window without the ID interface opens without one.
    a.OpenForm = [](const QString &cls, qint64 id) {
        QWidget *f = CreateKnownForm(cls);
        if (!f)
            return;
        if (IInterfaceID *i = GetInterfaceID(f))
            i->SetID(id);
        f->show();
    };
    return a;
}

void TMoneyOrgCardForm::Open(int TypeDoc, bool WaitFor, qint64 ID)
{
    // A call made during a load is dropped together with the row it asked for; the running load is
    // neither restarted nor queued behind.
    if (FLoading)
        return;
    if (!Allowed(QStringLiteral("MONEYS:CARD")))
        throw Exception(QStringLiteral("Невозможен просмотр картотеки контрагента для данной группы пользователей"));
    const qint64 org = OrgID();
    if (org == 0) {
        CreateHintW(QStringLiteral("Необходимо указать контрагента, чья карточка в данный момент должна быть открыта"));
        return;
    }
    TCounterpartyCard card;
    card.IdOrg = org;
    card.MinDate = EditMindate->Date();
    card.MaxDate = EditMaxDate->Date();
    // The row to come back to.
    if (Table.Active() && !Table.IsEmpty()) {
        // Has to be read before Table.Close() below. The two halves are filled in separately:
        // called with -1 and 0 on a row with ID 57 and kind 500, the load comes back to 57 and
        // 500; called with ID 60, it keeps 60.
        const TCardActions::Row r = TCardActions::FromCurrent(Table);
        if (TypeDoc == -1)
            TypeDoc = r.TypeDoc;
        if (ID == 0)
            ID = r.ID;
    }
    // Set before the table is touched, so that the scroll handler, currentRow and the summary
    // already treat the data as gone.
    FLoading = true;
    // The grid is detached and the controls are disabled while the query works on Table. Each of
    // these steps is undone exactly once, either in openTerminate or in the branch below for a
    // query that did not start.
    DS->SetDataSet(nullptr);
    Table.DisableControls();
    Table.Close();
    // The callback takes TypeDoc and ID by value, because it usually runs after Open has returned
    // and its parameters are gone.
    FThread = StartPaymentQuery(this, &Table, QStringLiteral("Просмотр карточки контрагентов"), card.SQL(),
                                {QStringLiteral("ID_ORG"), QStringLiteral("MIN_DATE"), QStringLiteral("MAX_DATE")}, card.Params(),
                                QStringLiteral("Ошибка при генерации запроса по остаткам на счетах контрагентов"),
                                [this, TypeDoc, ID](TDBThread *t) { openTerminate(t, TypeDoc, ID); });
    // openTerminate is not going to run on this path, so what it would restore is restored here;
    // otherwise FLoading would block every later Open.
    if (!FThread) {
        // Nothing started: the window comes back as it was.
        Table.EnableControls();
        DS->SetDataSet(&Table);
        FLoading = false;
        CheckButtons();
        return;
    }
    // Waits for as long as FThread is set; openTerminate clears it as its first step.
    if (WaitFor)
        WaitPaymentQuery([this] { return !FThread.isNull(); });
}

// Ends a load, successful or not. Errors are turned into hints, so the restoring steps after the
// catch are always reached.
void TMoneyOrgCardForm::openTerminate(TDBThread *Sender, int TypeDoc, qint64 ID)
{
    // Ends the wait in Open and marks that there is no query for the destructor to stop.
    FThread = nullptr;
    try {
        if (PaymentQueryShown(Sender, &Table)) {
            // Money columns are found by name, not from a list, so a new numeric column such as
            // DEBET_EXTRA would get the money format by itself. The numeric test leaves text and
            // date fields alone, and ID or TYPE_DOC contain none of the words.
            for (int i = 0; i < Table.FieldCount(); ++i) {
                Field *f = Table.Fields(i);
                const QString n = f->FieldName().toUpper();
                if (f->IsNumericField() && (n.contains(QLatin1String("DEBET")) || n.contains(QLatin1String("KREDIT")) || n.contains(QLatin1String("BALANCE"))
                                       || n.contains(QLatin1String("SUMMARY"))))
                    f->DisplayFormat = MoneyFormat;
            }
            // Gives a defined position when there is no row to go back to.
            Table.First();
            // The row is looked up by ID together with its kind, so both must be known; with
            // either one missing, the cursor stays on the first row.
            if (ID != 0 && TypeDoc != -1)
                Table.Locate(QStringLiteral("ID;TYPE_DOC"), Variant::arrayOf({Variant(ID), Variant(qint32(TypeDoc))}));
        } else {
            Table.Close();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Whatever ended the load, the grid, the controls and the flag come back.
    Table.EnableControls();
    DS->SetDataSet(&Table);
    // Must be cleared before the three calls below: with the flag still set, ShowSummary would
    // show zeros, CheckButtons would see a closed table and DoSeeNaklad would return at once.
    FLoading = false;
    ShowSummary();
    CheckButtons();
    DoSeeNaklad();
    // After a failed load the table is closed, and the user stays on the page where they were.
    if (Table.Active())
        Pager->setCurrentWidget(TabData);
}

// Recomputes the totals from the rows, keeps them in Summary and puts them on the labels.
// SetPrintVariables reads the same Summary, so the printed sums match the ones on screen.
void TMoneyOrgCardForm::ShowSummary()
{
    // During a load the totals are all zero instead of being summed from a half-filled table.
    Summary = FLoading ? TCardSummary{} : TCardSummary::FromRows(Table);
    const TCardSummary &s = Summary;
    const struct
    {
        QLabel *l;
        Currency v;
    } values[] = {{LabDebet_Balance1, s.DebetBalance1},   {LabKredit_Balance1, s.KreditBalance1},   {LabBalance1, s.Balance1()},
                  {LabDebet_Summary, s.DebetSummary},     {LabKredit_Summary, s.KreditSummary},     {LabSummary, s.Summary()},
                  {LabDebet_invoices, s.DebetInvoices},   {LabKredit_invoices, s.KreditInvoices},   {LabDebet_payments, s.DebetPayments},
                  {LabKredit_Payments, s.KreditPayments}, {LabDebet_contracts, s.DebetContracts},   {LabKredit_contracts, s.KreditContracts},
                  {LabDebet_Service_Jobs, s.DebetServiceJobs}, {LabDebet_Balance2, s.DebetBalance2}, {LabKredit_Balance2, s.KreditBalance2},
                  {LabBalance2, s.Balance2()},            {LabDebetSummaryDeadline2, s.DebetDeadline}, {LabKreditSummaryDeadline2, s.KreditDeadline},
                  {LabDebetBadSummaryJoin, s.DebetBadSummaryJoin}, {LabKreditBadSummaryJoin, s.KreditBadSummaryJoin}};
    for (const auto &v : values)
        v.l->setText(MoneyText(v.v));
    // Non-zero overdue and deviation labels: bold in their colours.
    auto mark = [&](QLabel *l, Currency v, const char *key, quint32 def) {
        // Font and palette start from an unmarked label, not from l itself. A label that was bold
        // red at 1200 therefore returns to the plain look when the next load brings zero.
        QFont f = LabDebet_Balance2->font();
        QPalette pal = LabDebet_Balance2->palette();
        if (!v.isZero()) {
            f.setBold(true);
            pal.setColor(QPalette::WindowText, IniColor(QLatin1String(key), def));
        }
        l->setFont(f);
        l->setPalette(pal);
    };
    mark(LabDebetSummaryDeadline2, s.DebetDeadline, "ColorPayDeadline", PayDeadlineColor);
    mark(LabKreditSummaryDeadline2, s.KreditDeadline, "ColorPayDeadline", PayDeadlineColor);
    mark(LabDebetBadSummaryJoin, s.DebetBadSummaryJoin, "ColorBadSummaryJoin", BadColor);
    mark(LabKreditBadSummaryJoin, s.KreditBadSummaryJoin, "ColorBadSummaryJoin", BadColor);
    Grid->viewport()->update();
}

// Combines the rights with what TCardActions permits for the current row, so a button needs both.
// Refresh and the check of bindings depend on the right alone; printing and the two payment lists
// depend on the row state alone.
void TMoneyOrgCardForm::CheckButtons()
{
    const bool open = Table.Active() && !FLoading;
    const TCardActions::Buttons b = TCardActions::CheckButtons(open, currentRow());
    SpButtonRefresh->setEnabled(FCardRight);
    SpButtonDel->setEnabled(FPayRight && b.Del);
    SpButtonAddDebet->setEnabled(FPayRight && b.Add);
    SpButtonAddKredit->setEnabled(FPayRight && b.Add);
    SpeedButtonDoNakl->setEnabled(FPayRight && b.DoNakl);
    SpButtonDo->setEnabled(FPayRight && b.Do);
    SpButtonPrint->setEnabled(b.Print);
    SpButtonCheckPayTovar->setEnabled(FCheckRight);
    SpeedButtonPayInvoice->setEnabled(FCheckRight && b.PayInvoice);
    SpButtonSeeOplatNaklads->setEnabled(b.SeeOplatNaklads);
    SpButtonSeeOplatForNakl->setEnabled(b.SeeOplatForNakl);
    // The menu items copy the state of their buttons, so these lines have to stay below the ones
    // that set the buttons.
    NDel->setEnabled(SpButtonDel->isEnabled());
    NAddDebet->setEnabled(SpButtonAddDebet->isEnabled());
    NAddKredit->setEnabled(SpButtonAddKredit->isEnabled());
    NDoNakl->setEnabled(SpeedButtonDoNakl->isEnabled());
    NDo->setEnabled(SpButtonDo->isEnabled());
    NPayInvoice->setEnabled(SpeedButtonPayInvoice->isEnabled());
}

// Sends the current row to the two detail windows, each only if it exists. On an empty table
// nothing is sent, and the windows keep what they last showed.
void TMoneyOrgCardForm::DoSeeNaklad()
{
    if (!Table.Active() || FLoading || Table.ControlsDisabled() || Table.IsEmpty())
        return;
    const TCardActions::Row r = TCardActions::FromCurrent(Table);
    if (TSeeOplatNakladForm *f = SeeOplatNakladForm()) {
        f->CurrID_Org = OrgID();
        f->CurrID_PAY = r.ID;
        f->CurrTYPE_DOC = r.TypeDoc;
        f->LabSummaryDoc->setText(MoneyText(TCardActions::SeeOplatNakladSum(r)));
        // Called last, once the counterparty, document and sum of the new row are all in place.
        f->Open();
    }
    if (TSeeOplatForNaklForm *f = SeeOplatForNaklForm()) {
        f->CurrID_Org = OrgID();
        f->CurrID_Doc = r.ID;
        f->CurrTYPE_Doc = r.TypeDoc;
        f->LabSummaryDoc->setText(MoneyText(TCardActions::SeeOplatForNaklSum(r)));
        f->Open();
    }
}

// Reloads without waiting; -1 and 0 come back to the current row.
void TMoneyOrgCardForm::reloadAt(int TypeDoc, qint64 ID) { Open(TypeDoc, false, ID); }

void TMoneyOrgCardForm::SpButtonRefreshClick()
{
    try {
        // Open throws when the right to the card is refused; here that becomes a hint.
        Open(-1, false, 0);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// ours chooses the side: true opens the editor of our payment to the counterparty, false that of a
// payment from them. The zeros open it with no existing payment, no document and no sum. An ID of
// 0 coming back means there is nothing to show, and the card is not reloaded.
void TMoneyOrgCardForm::SpButtonAddClick(bool ours)
{
    // Read before the editor opens, while the cursor is still on the row the user started from.
    const int kind = currentRow().TypeDoc;
    const qint64 id = ours ? EditOutPayment(0, OrgID(), 0, 0, Currency()) : EditInPayment(0, OrgID(), 0, 0, Currency());
    if (id != 0)
        reloadAt(kind, id);
}

void TMoneyOrgCardForm::SpButtonDoClick()
{
    TCardActions a = actions();
    // The card is reloaded only when the action reports success, so an abandoned edit costs no
    // query.
    if (a.DoDocument(currentRow()))
        reloadAt(-1, 0);
}

void TMoneyOrgCardForm::SpeedButtonDoNaklClick()
{
    TCardActions a = actions();
    if (a.PayDocument(currentRow()))
        reloadAt(-1, 0);
}

void TMoneyOrgCardForm::SpButtonDelClick()
{
    TCardActions a = actions();
    const bool open = Table.Active() && !FLoading;
    if (!a.DeletePayment(currentRow(), open))
        return;
    // Back to the row before the deleted one.
    Table.Prior();
    // Open takes the row to return to from the cursor, so the step back has to come first. With
    // rows 41, 42 and 43 and the cursor on 42, it moves to 41, and the card reopens there.
    reloadAt(-1, 0);
}

void TMoneyOrgCardForm::SpeedButtonPayInvoiceClick()
{
    if (!Table.Active()) {
        CreateHintE(QStringLiteral("Таблица не открыта!"));
        return;
    }
    const TCardActions::Row r = currentRow();
    auto *f = new TPayDocForm(this);
    // The kind decides the direction of the payment: 199 and below count as outgoing, 200 and
    // above as incoming.
    f->SetIsPayIn(r.TypeDoc > 199);
    f->SetOrg(OrgID());
    f->Model.ThisID = r.ID;
    // A payment has its sum on one side, so the debit is taken if it is not zero and the credit
    // otherwise: debit 0 and credit 1500 give 1500.
    f->Model.SummaFull = !r.DebetSummary.isZero() ? r.DebetSummary : r.KreditSummary;
    f->Open(true);
    f->exec();
    // The dialog is a child of the card, so without this each call would leave one more hidden
    // dialog alive until the card closes.
    delete f;
}

void TMoneyOrgCardForm::SpButtonSeeOplatNakladsClick()
{
    // The window has to exist first, because DoSeeNaklad fills only windows it finds. Without the
    // second call a newly opened list would wait for the next move in the grid.
    ShowSeeOplatNakladForm();
    DoSeeNaklad();
}

void TMoneyOrgCardForm::SpButtonSeeOplatForNaklClick()
{
    ShowSeeOplatForNaklForm();
    DoSeeNaklad();
}

// Passes the parameters and totals to the report under fixed names. Templates refer to these
// names, so renaming one here breaks the reports that use it.
void TMoneyOrgCardForm::SetPrintVariables()
{
    const TCardSummary &s = Summary;
    auto money = [&](const char *name, Currency v) { RepoManager->SetVariable(QLatin1String(name), Variant(v)); };
    RepoManager->SetVariable(QStringLiteral("VARORG"), Variant(OrgID()));
    RepoManager->SetVariable(QStringLiteral("VARORGNAME"), Variant(EditORG->text()));
    RepoManager->SetVariable(QStringLiteral("VARMAXDATE"), Variant::fromDateTime(EditMaxDate->Date()));
    RepoManager->SetVariable(QStringLiteral("VARMINDATE"), Variant::fromDateTime(EditMindate->Date()));
    RepoManager->SetVariable(QStringLiteral("VARCHECKSHIPPING"), Variant(CheckOtgruska->isChecked()));
    money("VARDEBET_BALANCE1", s.DebetBalance1);
    money("VARKREDIT_BALANCE1", s.KreditBalance1);
    money("VARBALANCE1", s.Balance1());
    money("VARDEBET_BALANCE2", s.DebetBalance2);
    money("VARKREDIT_BALANCE2", s.KreditBalance2);
    money("VARBALANCE2", s.Balance2());
    money("VARDEBET_SUMMARY", s.DebetSummary);
    money("VARKREDIT_SUMMARY", s.KreditSummary);
    money("VARSUMMARY", s.Summary());
    money("VARDEBET_INVOICES", s.DebetInvoices);
    money("VARKREDIT_INVOICES", s.KreditInvoices);
    money("VARDEBET_CONTRACTS", s.DebetContracts);
    money("VARKREDIT_CONTRACTS", s.KreditContracts);
    money("VARDEBET_PAYMENTS", s.DebetPayments);
    money("VARKREDIT_PAYMENTS", s.KreditPayments);
    money("VARDEBET_SERVICE_JOBS", s.DebetServiceJobs);
}

void TMoneyOrgCardForm::SpButtonPrintClick()
{
    // The variables and the rows are handed over before Execute, which runs the report on them.
    SetPrintVariables();
    RepoManager->SetDataSet(&Table);
    RepoManager->Execute(0);
}

void RegisterMoneyOrgCard()
{
    RegisterPolicy(QStringLiteral("MONEYS:CARD"), QStringLiteral("Карточка контрагента"), QStringLiteral("Выписка по взаиморасчетом с контрагентом"),
                   true, true, 0);
    RegisterPolicy(QStringLiteral("MONEYS:CHECKPAY"), QStringLiteral("Сверка соответствия выплат и услуг/товаров"),
                   QStringLiteral("Проверка и корректировка соответствия выплат и услуг/товаров"), true, true, 10);
    RegisterPolicy(QStringLiteral("JOURNAL:CONTRACTSIN"), QStringLiteral("Договоры с поставщиками"),
                   QStringLiteral("Реестр договоров с поставщиками"), true, true, 0);
    // The check makes repeated calls harmless for the window class, which is registered at most
    // once; the policies above are registered again on each call.
    if (FindKnownForm(QStringLiteral("TMoneyOrgCardForm")).isEmpty())
        RegisterKnownForm<TMoneyOrgCardForm>();
}
