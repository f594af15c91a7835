/*
 * Builds the register form and drives its load cycle. RefreshList turns the period and the agent
 * into a filter, detaches the grid and starts a background load into List; RefreshDone, passed
 * along as the completion callback, adds up the totals, attaches the grid again and decides which
 * actions are available. FThread marks a load in progress, and FLocateID carries the current row
 * over to the reloaded list. Deleting corrects the stored totals in place instead of loading
 * again, opening and creating go through OpenWayBill, and printing hands List to RepoManager.
 */
#include "SpWayBillsUnit.h"

#include "BackgroundListLoad.h"
#include "BarcodeLookups.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "GridColumnHelpers.h"
#include "RepoManager.h"
#include "ScannerReceiver.h"
#include "SpWayBillsQuery.h"
#include "WayBillUnit.h"
#include "p2RefElementForwardAgentsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The register's columns: field, caption.
const char *const kSpWayBillsColumns[][2] = {
    {"ID", ""},
    {"DATE_DOC", "Дата"},
    {"NUMBER_DOC", "Номер"},
    {"COMMENTS", "Комментарий"},
    {"NAME_FORWARD_AGENTS", "Экспедитор"},
    {"SUMMARY", "Документов на сумму"},
    {"CNT_DOCS", "Документов в количестве"},
    {"CNT_FULL_BOXES", "Всего мест"},
    {"NAME_USER", "Оператор"},
    {"REGDT", "Время создания/изменения"},
    {"NAME_STD_WAYBILL", "Стандартный маршрут"},
};

// Shared by the sum and the average, so both labels show money in the same form.
QString spWayBillsSum(const Currency &c) { return FormatFloat(QStringLiteral(",0.00"), c.toDouble()); }

} // namespace

// The data is not loaded here: the form opens on the parameters page and waits for RefreshList.
TSpWayBillsForm::TSpWayBillsForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SpWayBillsForm"));
    // Closing the form deletes it, so the destructor has to cope with a load that is still
    // running.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Путевые листы"));
    resize(1000, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    auto act = [&](const QString &caption, const QString &hint, const char *name) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(hint);
        return a;
    };
    ActionRefresh = act(QStringLiteral("Обновить"), QStringLiteral("Открыть/Обновить информацию"), "ActionRefresh");
    ActionNew = act(QStringLiteral("Новый"), QStringLiteral("Создать новый документ"), "ActionNew");
    ActionOpen = act(QStringLiteral("Открыть данный"), QStringLiteral("Открыть документ, \r\nна котором стоит курсор."), "ActionOpen");
    ActionDelete = act(QStringLiteral("Удалить"), QStringLiteral("Удалить документ"), "ActionDelete");
    ActionPrint = act(QStringLiteral("Печать"), QStringLiteral("Печать документа"), "ActionPrint");
    layout->addWidget(bar);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabTable = new QWidget(PageControl);
    TabTable->setObjectName(QStringLiteral("TabTable"));
    auto *tl = new QVBoxLayout(TabTable);
    Grid = new TzvDBGrid(TabTable);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    int pos = 0;
    // The comma expression raises pos after the call, so ID is added at position 0 with width 50
    // and DATE_DOC at position 1 with width 110, like the rest.
    for (const auto &c : kSpWayBillsColumns)
        AddGridColumn(Grid, QLatin1String(c[0]), QString::fromUtf8(c[1]), pos == 0 ? 50 : 110, pos), ++pos;
    tl->addWidget(Grid, 1);
    auto *popup = new QMenu(Grid);
    QAction *popNew = popup->addAction(QStringLiteral("Новый"), this, &TSpWayBillsForm::ActionNewExecute);
    QAction *popOpen = popup->addAction(QStringLiteral("Открыть данный"), this, &TSpWayBillsForm::ActionOpenExecute);
    QAction *popDelete = popup->addAction(QStringLiteral("Удалить"), this, &TSpWayBillsForm::ActionDeleteExecute);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &p) { popup->popup(Grid->mapToGlobal(p)); });
    // The menu items are separate actions, so each copies the enabled state of its toolbar button
    // whenever that button changes. The connections must exist before the buttons are first
    // disabled below; otherwise the menu would start with Open and Delete enabled.
    for (auto [button, item] : {std::pair{ActionNew, popNew}, std::pair{ActionOpen, popOpen}, std::pair{ActionDelete, popDelete}})
        connect(button, &QAction::changed, item, [button, item] { item->setEnabled(button->isEnabled()); });
    auto *totals = new QHBoxLayout;
    auto total = [&](const QString &caption, const char *name) {
        totals->addWidget(new QLabel(caption, TabTable));
        auto *l = new QLabel(TabTable);
        l->setObjectName(QLatin1String(name));
        totals->addWidget(l);
        return l;
    };
    LabSumm = total(QStringLiteral("На сумму:"), "LabSumm");
    LabAvg = total(QStringLiteral("Ср.Сумма:"), "LabAvg");
    LabDocs = total(QStringLiteral("Вложено док-в:"), "LabDocs");
    totals->addStretch(1);
    tl->addLayout(totals);

    TabParams = new QWidget(PageControl);
    TabParams->setObjectName(QStringLiteral("TabParams"));
    auto *pl = new QGridLayout(TabParams);
    EditMinDate = new DateEdit(TabParams);
    EditMinDate->setObjectName(QStringLiteral("EditMinDate"));
    EditMaxDate = new DateEdit(TabParams);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    EditForwardAgent = new TzvComboEdit(TabParams);
    EditForwardAgent->setObjectName(QStringLiteral("EditForwardAgent"));
    pl->addWidget(EditMinDate, 0, 0);
    pl->addWidget(EditMaxDate, 0, 1);
    pl->addWidget(new QLabel(QStringLiteral("- период"), TabParams), 0, 2);
    pl->addWidget(EditForwardAgent, 1, 0, 1, 2);
    pl->addWidget(new QLabel(QStringLiteral("- экспедитор"), TabParams), 1, 2);
    pl->setRowStretch(2, 1);
    pl->setColumnStretch(3, 1);
    PageControl->addTab(TabTable, QStringLiteral("Таблица"));
    PageControl->addTab(TabParams, QStringLiteral("Параметры"));
    layout->addWidget(PageControl, 1);

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->GroupName = QStringLiteral("Реестр путевых листов");
    Scaner = new ScannerReceiver(this);
    Scaner->setObjectName(QStringLiteral("Scaner"));
    // The code is passed on by reference so that the handler can clear the caller's string.
    connect(Scaner, &ScannerReceiver::scanned, this, [this](QString &code) { ScanerScannerEvent(code); });

    connect(ActionRefresh, &QAction::triggered, this, &TSpWayBillsForm::RefreshList);
    connect(ActionNew, &QAction::triggered, this, &TSpWayBillsForm::ActionNewExecute);
    connect(ActionOpen, &QAction::triggered, this, &TSpWayBillsForm::ActionOpenExecute);
    connect(ActionDelete, &QAction::triggered, this, &TSpWayBillsForm::ActionDeleteExecute);
    connect(ActionPrint, &QAction::triggered, this, &TSpWayBillsForm::ActionPrintExecute);
    // A double click opens the current sheet, or starts a new one when the list is closed or
    // empty. The enabled checks keep it from getting round a disabled toolbar button.
    Grid->OnDblClick = [this] {
        if (List.Active() && !List.IsEmpty()) {
            if (ActionOpen->isEnabled())
                ActionOpenExecute();
        } else if (ActionNew->isEnabled()) {
            ActionNewExecute();
        }
    };
    // These three need a loaded list; RefreshDone turns them on.
    for (QAction *a : {ActionOpen, ActionDelete, ActionPrint})
        a->setEnabled(false);
    // List is still closed here, so the labels start from a zero sum, zero documents and zero
    // sheets.
    setTotals(Currency(), 0);

    // A failure here only shows a hint and the form stays usable. FAgent may then remain null,
    // which its later readers treat as agent 0.
    try {
        PageControl->setCurrentWidget(TabParams);
        // A DateTime counts days with the time as the fraction, so floor leaves midnight: 45000.75
        // becomes 45000, and the period starts at 44997.
        const DateTime today = std::floor(dt::Now());
        EditMinDate->SetDate(today - 3);
        EditMaxDate->SetDate(today);
        FAgent = BindComboEditToElement(EditForwardAgent, RefElementClass<Tp2RefElementForwardAgents>());
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Открытие формы"));
    }
    AdjustFormStyleToInterface(this);
}

TSpWayBillsForm::~TSpWayBillsForm()
{
    // The load fills List, so it has to be stopped before the members are destroyed.
    StopListLoad(FThread);
    // FDS is a child object and is deleted by the QWidget base destructor, after List is already
    // gone. Detaching it first keeps it from holding a dangling pointer.
    FDS->SetDataSet(nullptr);
}

// Returns 0 when there is no current sheet: the list is closed or empty, or ID is missing or null.
// Callers rely on 0 not being the ID of a real sheet.
qint64 TSpWayBillsForm::currentID() const
{
    const Field *f = List.Active() && !List.IsEmpty() ? List.FindField(QStringLiteral("ID")) : nullptr;
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Covers what must not be used during a load. The open, delete and print actions are not touched,
// because their state depends on the loaded rows and not just on the load having ended.
void TSpWayBillsForm::setControlsEnabled(bool on)
{
    for (QWidget *w : {static_cast<QWidget *>(PageControl), static_cast<QWidget *>(Grid)})
        w->setEnabled(on);
    ActionRefresh->setEnabled(on);
    ActionNew->setEnabled(on);
}

// Stores the figures as well as showing them, since ActionDeleteExecute subtracts from the stored
// values. The sheet count is read from List at this moment, so List must already be in its final
// state when this is called.
void TSpWayBillsForm::setTotals(Currency summary, qint64 docs)
{
    FSummary = summary;
    FCntDocs = docs;
    LabSumm->setText(spWayBillsSum(summary));
    LabDocs->setText(QString::number(docs));
    const int sheets = List.Active() ? List.RecordCount() : 0;
    LabAvg->setText(spWayBillsSum(SpWayBillsTotals::Average(summary, sheets)));
}

void TSpWayBillsForm::RefreshList()
{
    // One load at a time: a second request during a load is dropped, not queued.
    if (IsRunning())
        return;
    // The old value is kept when there is no current row, so after a failed load, which closes
    // List, the next successful one can still return to the last known sheet.
    if (const qint64 id = currentID())
        FLocateID = id;
    try {
        SpWayBillsFilter f;
        // A zero date means the field is empty, and the filter then keeps its default lower bound.
        // Otherwise the corrected date is written back to the field first, so the user sees the
        // bound that is really used.
        if (EditMinDate->Date() != 0) {
            EditMinDate->SetDate(::DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(EditMinDate->Date()));
            f.MinDate = EditMinDate->Date();
        }
        f.MaxDate = EditMaxDate->Date();
        f.IDForwardAgent = FAgent ? FAgent->IDInt() : 0;
        // The grid must let go of List before the background load starts refilling it.
        FDS->SetDataSet(nullptr);
        setControlsEnabled(false);
        // The setup lambda holds the local filter f by reference, so it may run only before this
        // method returns. The completion lambda holds just the form and can run later.
        FThread = StartListLoad(this, List, QStringLiteral("Сбор данных по реестру путевых листов"),
                                [&](TDBThread &th) { SetupSpWayBillsThread(th, f, nullptr); }, [this](TDBThread *t) { RefreshDone(t); });
    } catch (const Exception &e) {
        // If the start fails, RefreshDone cannot be counted on, so the running mark and the
        // disabled controls are reset here.
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса по расходным накладным"));
        FThread = nullptr;
        setControlsEnabled(true);
    }
}

void TSpWayBillsForm::RefreshDone(TDBThread *Sender)
{
    // Cleared before anything else, so that IsRunning is false and a new load is possible even if
    // the steps below fail.
    FThread = nullptr;
    setControlsEnabled(true);
    try {
        // A stopped load, an error or a list that did not open all end the same way: List is
        // closed, the grid stays detached and the row actions are off.
        if (Sender->Terminated() || !Sender->ExceptionMessage().isEmpty() || !List.Active()) {
            List.Close();
            for (QAction *a : {ActionOpen, ActionDelete, ActionPrint})
                a->setEnabled(false);
            return;
        }
        // Names are compared in upper case, so the spelling in the query does not matter. SUMMARY
        // gets the money format, while CNT_DOCS keeps its own.
        for (Field *f : List.FieldList()) {
            const QString n = f->FieldName().toUpper();
            if (n.contains(QLatin1String("SUMMA")) || n.contains(QLatin1String("PRICE")) || n == QLatin1String("SUMMARY"))
                f->DisplayFormat = QStringLiteral(",0.00;; ;");
        }
        SpWayBillsTotals totals;
        // This walk moves the cursor through the whole list, so it is done while the grid is still
        // detached and before the row is chosen below.
        for (List.First(); !List.Eof(); List.Next())
            totals.Add(List);
        FDS->SetDataSet(&List);
        // Goes back to the sheet that was current before the reload, or to the first row if there
        // was none or it is no longer in the list.
        if (FLocateID == 0 || !List.Locate(QStringLiteral("ID"), Variant(FLocateID)))
            List.First();
        setTotals(totals.Summary, totals.CntDocs);
        PageControl->setCurrentWidget(TabTable);
        // Opening and deleting need a row; printing needs only an open list, so an empty register
        // can be printed too.
        ActionOpen->setEnabled(!List.IsEmpty());
        ActionDelete->setEnabled(ActionOpen->isEnabled());
        ActionPrint->setEnabled(true);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по реестру приходных накладных"));
    }
}

// ID 0 asks OpenWayBill for a new sheet.
void TSpWayBillsForm::ActionNewExecute() { OpenWayBill(0); }

void TSpWayBillsForm::ActionOpenExecute()
{
    if (!List.Active()) {
        CreateHintW(QStringLiteral("Реестр не открыт"));
        return;
    }
    // The zero check matters: passing 0 on would start a new sheet instead of opening one.
    if (const qint64 id = currentID())
        OpenWayBill(id);
}

void TSpWayBillsForm::ActionDeleteExecute()
{
    if (!List.Active()) {
        CreateHintW(QStringLiteral("Реестр не открыт"));
        return;
    }
    if (List.IsEmpty()) {
        CreateHintW(QStringLiteral("Реестр пуст"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить данный документ?")) != mrConfirmOk)
        return;
    try {
        // The stored document goes first. If this throws, neither the row nor the totals have
        // changed and the list still matches the data.
        DeleteWayBill(currentID());
        // The row's figures are read before List.Delete, after which another row is current. With
        // 300.00 over 3 sheets, removing one of 120.00 leaves 180.00, and setTotals then averages
        // it over the 2 remaining rows. A null figure counts as zero.
        const Field *docs = List.FieldByName(QStringLiteral("CNT_DOCS"));
        const Field *summ = List.FieldByName(QStringLiteral("SUMMARY"));
        const qint64 cnt = FCntDocs - (docs->IsNull() ? 0 : docs->AsLargeInt());
        const Currency sum = FSummary - (summ->IsNull() ? Currency() : summ->AsCurrency());
        List.Delete();
        setTotals(sum, cnt);
        ActionOpen->setEnabled(!List.IsEmpty());
        ActionDelete->setEnabled(ActionOpen->isEnabled());
        CreateHint(QStringLiteral("Документ удален"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TSpWayBillsForm::ActionPrintExecute()
{
    if (!List.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    // Text values get their own single quotes as part of the variable; an empty date becomes a
    // pair of quotes with nothing between. The agent's ID is passed as plain digits, 0 meaning no
    // agent is chosen.
    auto quoted = [](DateTime d) {
        return QLatin1Char('\'') + (d == 0 ? QString() : dt::ToQDate(d).toString(QStringLiteral("dd/MM/yyyy"))) + QLatin1Char('\'');
    };
    RepoManager->SetVariable(QStringLiteral("varMinDate"), Variant(quoted(EditMinDate->Date())));
    RepoManager->SetVariable(QStringLiteral("varMaxDate"), Variant(quoted(EditMaxDate->Date())));
    RepoManager->SetVariable(QStringLiteral("varForwardAgent"), Variant(QString::number(FAgent ? FAgent->IDInt() : 0)));
    RepoManager->SetVariable(QStringLiteral("varForwardAgentName"), Variant(QLatin1Char('\'') + EditForwardAgent->text() + QLatin1Char('\'')));
    RepoManager->SetDataSet(&List);
    try {
        RepoManager->Execute(0);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TSpWayBillsForm::ScanerScannerEvent(QString &ScanCode)
{
    // Without rows to search, the scan is left untouched for the caller.
    if (!List.Active() || List.IsEmpty())
        return;
    // Copied first, because the caller's string is cleared before the lookup and stays cleared
    // even when no sheet is found.
    const QString code = ScanCode;
    ScanCode.clear();
    const TidTypeRec rec = ::DM()->RefLookups().Barcodes.GetIDByBarcode(code, idtWayBills);
    // Locate also makes the found sheet current, so the open, delete and scan actions agree on the
    // row. An ID of 0 means the barcode gave no sheet.
    if (rec.ID != 0 && List.Locate(QStringLiteral("ID"), Variant(rec.ID)))
        CreateHint(QStringLiteral("Найден документ с данным штрихкодом"));
    else
        CreateHint(QStringLiteral("Нет документов с подходящим штрихкодом"));
}
