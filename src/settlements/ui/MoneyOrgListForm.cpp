/*
 * Builds the window shared by the counterparty lists and runs its load, while a derived class
 * supplies the query, the settings rows, the grid columns and the totals. The constructor creates
 * the widgets, and the derived constructor then fills the page and the panel through the protected
 * helpers. StartLoad detaches the grid, empties CDS and gives it to a query thread; the completion
 * callback runs the derived class's end step and then ShowData. FThread is the state the load
 * turns on: it blocks a second load and answers IsLoading and WaitOpen.
 */
#include "MoneyOrgListForm.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "GridTypeAhead.h"
#include "KnownForms.h"
#include "LedgerAccounts.h"
#include "LedgerUiCommon.h"
#include "MoneyOrgCardUnit.h"
#include "PaymentFormsCommon.h"
#include "RepoManager.h"
#include "ToolbarHelperUnit.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

TMoneyOrgListForm::TMoneyOrgListForm(QWidget *parent, const QString &caption) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    resize(1100, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBarButtons = new QToolBar(this);
    ToolBarButtons->setObjectName(QStringLiteral("ToolBarButtons"));
    layout->addWidget(ToolBarButtons);
    auto button = [&](const char *name, const QString &caption, const QString &hint) {
        return AddLedgerAction(ToolBarButtons, caption, hint, name);
    };
    SpButtonRefresh = button("SpButtonRefresh", QStringLiteral("Открыть"), QStringLiteral("Открыть / Обновить"));
    SpButtonAdd = button("SpButtonAdd", QStringLiteral("Опл.ост."), QStringLiteral("Оплатить остаток"));
    SpButtonCheckPayTovar = button("SpButtonCheckPayTovar", QStringLiteral("Сверка"), QStringLiteral("Сверка"));
    SpButtonPrint = button("SpButtonPrint", QStringLiteral("Печать"), QStringLiteral("Печать"));
    SpButtonKart = button("SpButtonKart", QStringLiteral("Карточка"), QStringLiteral("Карточка контрагента"));
    SpeedButtonGr = button("SpeedButtonGr", QStringLiteral("График"), QStringLiteral("Отображение остатков в графике"));
    SpeedButtonPie = button("SpeedButtonPie", QStringLiteral("Диаграмма"), QStringLiteral("Отображение остатков в диаграмме"));

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);

    TabSheetFirst = new QWidget(PageControl);
    TabSheetFirst->setObjectName(QStringLiteral("TabSheetFirst"));
    // The form layout stays without rows here, so that a derived window can put its own first row
    // above those of AddSettingsRows. The controls below are created now but are laid out only by
    // that call.
    Settings = new QFormLayout(TabSheetFirst);
    auto combo = [&](QComboBox *&c, const char *name) {
        c = new QComboBox(TabSheetFirst);
        c->setObjectName(QLatin1String(name));
    };
    combo(EditSort, "EditSort");
    combo(EditOstatFilter, "EditOstatFilter");
    combo(EditOrgType, "EditOrgType");
    // Keep the order of these items: the turnover sheet passes the chosen index on as its
    // counterparty type, so 0 is all, 1 suppliers and 2 buyers.
    EditOrgType->addItems({QStringLiteral("Все"), QStringLiteral("Поставщики"), QStringLiteral("Покупатели")});
    EditStorage = new TzvComboEdit(TabSheetFirst);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    CheckDetailStorages = new QCheckBox(QStringLiteral("Детализировать данные по внутренним предприятиям (складам)"), TabSheetFirst);
    CheckDetailStorages->setObjectName(QStringLiteral("CheckDetailStorages"));
    CheckOtgruska = new QCheckBox(QStringLiteral("По факту отгрузки"), TabSheetFirst);
    CheckOtgruska->setObjectName(QStringLiteral("CheckOtgruska"));
    PageControl->addTab(TabSheetFirst, QStringLiteral("Общие"));

    TabSheetData = new QWidget(PageControl);
    TabSheetData->setObjectName(QStringLiteral("TabSheetData"));
    auto *data = new QVBoxLayout(TabSheetData);
    data->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(TabSheetData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this);
    Grid->SetDataSource(DS);
    data->addWidget(Grid, 1);
    BufferText = new QLabel(TabSheetData);
    BufferText->setObjectName(QStringLiteral("BufferText"));
    data->addWidget(BufferText);
    Panel = new QGridLayout;
    data->addLayout(Panel);
    PageControl->addTab(TabSheetData, QStringLiteral("Данные"));

    // The data set is asked for through a function because CDS opens and closes with each load;
    // while it is closed the search gets null instead of a data set without rows.
    TypeAhead = new TGridTypeAhead(Grid, [this]() -> DataSet * { return CDS.Active() ? &CDS : nullptr; }, this);
    TypeAhead->TextFieldsOnly = true;
    TypeAhead->OnBufferChanged = [this](const QString &t) { BufferText->setText(t); };

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    Nadd = PopupMenu->addAction(QStringLiteral("Оплатить остаток"));
    Nadd->setObjectName(QStringLiteral("Nadd"));
    NAgent = PopupMenu->addAction(QStringLiteral("Карточка контрагента"));
    NAgent->setObjectName(QStringLiteral("NAgent"));
    connect(Nadd, &QAction::triggered, SpButtonAdd, &QAction::trigger);
    // The pop-up entry and the double click below both end in SpButtonKart, so the card has one
    // handler, connected by the derived window, and a disabled button blocks every one of these
    // ways.
    connect(NAgent, &QAction::triggered, this, [this] {
        if (SpButtonKart->isEnabled())
            SpButtonKart->trigger();
    });
    PopupMenu->setDefaultAction(NAgent);
    Grid->SetPopupMenu(PopupMenu);
    Grid->OnDblClick = [this] { NAgent->trigger(); };
    connect(CheckDetailStorages, &QCheckBox::toggled, this, [this] { CheckNameStorageColumn(); });

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Задолжености покупателей");

    // A failure while setting up the tool bar or the storage picker is shown as a hint and does
    // not leave the constructor, so the window still opens.
    try {
        new TToolbarHelper(ToolBarButtons, true);
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

// The order matters. The query thread fills CDS, so it is stopped while CDS still exists. DS is a
// child object that Qt deletes in the QWidget destructor, after the member CDS is gone, so it has
// to let go of the data set here.
TMoneyOrgListForm::~TMoneyOrgListForm()
{
    StopPaymentQuery(FThread.data());
    DS->SetDataSet(nullptr);
}

QString TMoneyOrgListForm::ThSearchBuffer() const { return TypeAhead->ThSearchBuffer(); }

// Columns are matched by field name without regard to case, so their order in the grid is free.
// The columns must have been added before this can have an effect.
void TMoneyOrgListForm::CheckNameStorageColumn()
{
    for (int i = 0; i < Grid->Columns().Count(); ++i) {
        TzvColumn *c = Grid->Columns().Items(i);
        if (c->FieldName().compare(QLatin1String("NAME_STORAGE"), Qt::CaseInsensitive) == 0)
            c->SetVisible(CheckDetailStorages->isChecked());
    }
}

// Callers take 0 as "no counterparty": the card is not opened, and a reload has no row to return
// to.
qint64 TMoneyOrgListForm::CurrentOrg() const
{
    return CDS.Active() && !CDS.IsEmpty() ? CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt() : 0;
}

// Without a user program everything is allowed. A false result therefore means that UserProgram()
// is not null, and the callers rely on this when they call ShowWarning on it unchecked.
bool TMoneyOrgListForm::Allowed(const char *key)
{
    TFBUserProgram *up = UserProgram();
    return !up || up->CheckPolicy(QLatin1String(key));
}

QLabel *TMoneyOrgListForm::PanelLabel(const char *name, int row, int column)
{
    auto *l = new QLabel(QStringLiteral("0,00"), TabSheetData);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(110);
    Panel->addWidget(l, row, column);
    return l;
}

// Items are added before the saved settings are read, since a stored choice can be restored only
// in a filled list. The derived window works with the item indexes, so both lists must keep the
// order its model expects.
void TMoneyOrgListForm::AddSettingsRows(const QStringList &Sorts, const QStringList &Filters)
{
    EditSort->addItems(Sorts);
    EditOstatFilter->addItems(Filters);
    Settings->addRow(QStringLiteral("-сортировка результата"), EditSort);
    Settings->addRow(QStringLiteral("-фильтр остатков"), EditOstatFilter);
    Settings->addRow(QStringLiteral("-фильтр типа контрагентов"), EditOrgType);
    Settings->addRow(QStringLiteral("-внутр.предприятие /склад"), EditStorage);
    Settings->addRow(QString(), CheckDetailStorages);
    Settings->addRow(QString(), CheckOtgruska);
}

// Only the column at index 0 gets FirstWidth: with 240 and 100 the first is 240 wide and the
// others 100. The heads take panel row 0, columns 1 to 3; column 0 is left to the titles of
// PanelRow, whose rows therefore start at 1.
void TMoneyOrgListForm::AddColumnsAndHeads(const char *const (*Columns)[2], int Count, int FirstWidth, int Width, const QString &DebitHead,
                                           const QString &CreditHead)
{
    for (int i = 0; i < Count; ++i)
        AddGridColumn(Grid, QLatin1String(Columns[i][0]), QString::fromUtf8(Columns[i][1]), i == 0 ? FirstWidth : Width, i);
    Panel->addWidget(new QLabel(DebitHead, TabSheetData), 0, 1, Qt::AlignRight);
    Panel->addWidget(new QLabel(CreditHead, TabSheetData), 0, 2, Qt::AlignRight);
    Panel->addWidget(new QLabel(QStringLiteral("+/-"), TabSheetData), 0, 3, Qt::AlignRight);
}

void TMoneyOrgListForm::PanelRow(int row, const QString &title) { Panel->addWidget(new QLabel(title, TabSheetData), row, 0); }

bool TMoneyOrgListForm::CheckStorageText()
{
    // An ID of 0 with text means that a name was typed but no storage picked. Empty or blank text
    // passes and means no storage filter.
    if (ComboID(EditStorage) == 0 && !EditStorage->text().trimmed().isEmpty()) {
        CreateHintW(QStringLiteral("Склад не выбран, но указана часть наименования склада.\r\nВ данном виде фильтрация невозможна. "
                                   "Скорректируйте фильтр!"));
        return false;
    }
    return true;
}

// Returns at once, without calling end, if a load is already running. Otherwise DisableControls is
// matched by one EnableControls on each way out: in the callback, when no thread came back, or in
// the catch block. A new exit must keep this balance, or the controls stay frozen.
void TMoneyOrgListForm::StartLoad(const TLedgerQuery &q, const QString &waitText, const QString &errorHeader, std::function<void(bool)> end)
{
    if (FThread)
        return;
    try {
        // The grid is detached before the fields are cleared, so it holds no columns bound to
        // fields that are going away. Clearing them lets the next result bring its own set of
        // fields.
        DS->SetDataSet(nullptr);
        CDS.DisableControls();
        CDS.Close();
        CDS.ClearFields();
        // The callback holds its own copy of end because it runs after StartLoad has returned. It
        // clears FThread first, so that end and ShowData already see the load as over.
        FThread = StartPaymentQuery(this, &CDS, waitText, q.SQL, q.Names, q.Values, errorHeader, [this, end](TDBThread *t) {
            FThread = nullptr;
            const bool shown = PaymentQueryShown(t, &CDS);
            CDS.EnableControls();
            // An error in the end step is caught here so that ShowData is still reached and the
            // grid gets its data set back.
            try {
                end(shown);
            } catch (const Exception &e) {
                CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по остаткам"));
            }
            ShowData();
        });
        // Nothing was started, so the controls and the grid are restored here. This branch neither
        // calls end nor switches the page.
        if (!FThread) {
            CDS.EnableControls();
            DS->SetDataSet(&CDS);
        }
    } catch (const Exception &e) {
        CDS.EnableControls();
        DS->SetDataSet(&CDS);
        CreateHintE(e.message(), errorHeader);
    }
}

void TMoneyOrgListForm::WaitOpen()
{
    WaitPaymentQuery([this] { return FThread != nullptr; });
}

// Focus goes to the grid because the type-ahead search is attached to it.
void TMoneyOrgListForm::ShowData()
{
    DS->SetDataSet(&CDS);
    PageControl->setCurrentWidget(TabSheetData);
    Grid->setFocus();
}

// Errors are left to the caller, unlike in WriteSaved, so call this inside a try block.
void TMoneyOrgListForm::ReadSaved(const QList<QObject *> &controls)
{
    TAppIniFile &ini = *GetAppIniFile();
    for (QObject *c : controls)
        ReadComponent(ini, c);
}

// Errors are swallowed because this is called from a derived destructor, where an escaping
// exception would end the program.
void TMoneyOrgListForm::WriteSaved(const QList<QObject *> &controls)
{
    try {
        TAppIniFile &ini = *GetAppIniFile();
        for (QObject *c : controls)
            WriteComponent(ini, c);
    } catch (const Exception &) {
    }
}

// The right is checked before the card is created, as the card's own Open raises without it. The
// dates are handed over unchanged.
void TMoneyOrgListForm::SpButtonKartClick(double MinDate, double MaxDate)
{
    if (!Allowed("MONEYS:CARD")) {
        UserProgram()->ShowWarning();
        return;
    }
    const qint64 org = CurrentOrg();
    if (org == 0)
        return;
    auto *card = qobject_cast<TMoneyOrgCardForm *>(CreateFormWithWaitCursor(
        [](QWidget *owner) { return CreateKnownForm(QStringLiteral("TMoneyOrgCardForm"), owner); }, nullptr, true));
    if (!card)
        return;
    // Everything the load depends on is set before Open, which reads the counterparty from the
    // card's own field. The shipping setting is copied so that the card starts with the same
    // choice as this list.
    card->EditMindate->SetDate(MinDate);
    card->EditMaxDate->SetDate(MaxDate);
    card->CheckOtgruska->setChecked(CheckOtgruska->isChecked());
    card->SetOrg(org);
    card->show();
    card->Open(-1, false, 0);
}
