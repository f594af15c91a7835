/*
 * Shows the clients on the premises in a grid over the in-memory set CDS and starts the work that
 * can be done for one of them. The toolbar, both timers, the database event and the minute change
 * all lead to Open(), which reloads CDS and returns to the row remembered in FLocateID. Row
 * actions take the client from ID_ORGS through RowClient() or actionOut() and hand it to another
 * window. Rights are read once in the constructor and kept as the enabled state of the actions,
 * and Open() itself relies on that state of ActionRefresh.
 */
#include "VisitorsCurrentUnit.h"

#include "AppIniFile.h"
#include "DataSource.h"
#include "DM.h"
#include "DBEvents.h"
#include "RefLookups.h"
#include "EditCurrVisitorUnit.h"
#include "EditInPayUnit.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "InterfaceIDOrgUnit.h"
#include "InterfaceOpenUnit.h"
#include "KnownForms.h"
#include "LedgerUiCommon.h"
#include "MoneyOrgCardUnit.h"
#include "p2RefElementClubMansUnit.h"
#include "RefCardForm.h"
#include "RightsGate.h"
#include "ScannerReceiver.h"
#include "Visitors.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const TLedgerGridColumn kVisitorsColumns[] = {
    {"BOX_NUMBER", "Ящик", 50},
    {"NAME", "Клиент", 200},
    {"barcode", "Карта", 100},
    {"dt_start", "Вход", 100},
    {"curr_sec", "Время ", 90},
    {"name_manager", "Менеджер", 120},
    {"name_curator", "Куратор", 120},
    {"name_storage", "Предприятие", 120},
};

// Set at the end of the constructor and nulled by QPointer itself when the window is destroyed.
// Instance() therefore returns null after a close, and the menu handler knows it has to create a
// new window.
QPointer<TVisitorsCurrentForm> gVisitorsCurrent;

} // namespace

TVisitorsCurrentForm *TVisitorsCurrentForm::Instance() { return gVisitorsCurrent.data(); }

TVisitorsCurrentForm::TVisitorsCurrentForm(QWidget *owner) : QDialog(owner)
{
    // Closing destroys the window, along with the timers, the scanner receiver and the visitor
    // windows parented to it. Nothing may keep a plain pointer to the form across a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Текущие посетители"));
    resize(900, 500);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);
    ActionRefresh = AddLedgerAction(bar, QStringLiteral("Обновить"), QStringLiteral("Открыть/ обновить список посетителей"), "ActionRefresh",
                                    QKeySequence(Qt::CTRL | Qt::Key_R));
    ActionInsert = AddLedgerAction(bar, QStringLiteral("Новый"), QStringLiteral("Новый посетитель"), "ActionInsert", QKeySequence(Qt::Key_Insert));
    ActionOut = AddLedgerAction(bar, QStringLiteral("Закрыть"), QStringLiteral("Изменить данные/выход посетителя"), "ActionOut",
                                QKeySequence(Qt::Key_F2));
    ActionDelete = AddLedgerAction(bar, QStringLiteral("Удалить"), QStringLiteral("Удалить посетителя без фиксации посещения"), "ActionDelete");
    bar->addSeparator();
    BtnCard = AddLedgerAction(bar, QStringLiteral("Карточка"), QStringLiteral("Личная карточка клиента"), "BtnCard");
    BtnContacts = AddLedgerAction(bar, QStringLiteral("Контакты"), QStringLiteral("Контакты с участием клиента"), "BtnContacts");
    BtnContracts = AddLedgerAction(bar, QStringLiteral("Договоры"), QStringLiteral("Контракты (Договоры) с клиентом"), "BtnContracts");
    BtnServiceJobs = AddLedgerAction(bar, QStringLiteral("Услуги"), QStringLiteral("Услуги, оказываемые данному клиенту"), "BtnServiceJobs");
    BtnMoneys = AddLedgerAction(bar, QStringLiteral("Взаиморасчеты"), QStringLiteral("Взаиморасчеты с контрагентом - карточка контрагента"),
                                "BtnMoneys");
    BtnMoneysPay = AddLedgerAction(bar, QStringLiteral("Оплата"), QStringLiteral("Внести оплату от данного клиента"), "BtnMoneysPay");
    BtnVisitJournal = AddLedgerAction(bar, QStringLiteral("Посещения"), QStringLiteral("Журнал посещений выбранного клиента"), "BtnVisitJournal");
    // The list is reloaded only after the card dialog reports success, because the grid shows data
    // of the client that the dialog may have changed.
    connect(BtnCard, &QAction::triggered, this, [this] {
        if (const qint64 c = RowClient()) {
            tp2RefElementClubMans element;
            element.SetIDInt(c);
            if (element.UpdateDialog())
                Open();
        }
    });
    connect(BtnContacts, &QAction::triggered, this, [this] {
        if (const qint64 c = RowClient())
            OpenForClient(QStringLiteral("TContactsForm"), c);
    });
    connect(BtnContracts, &QAction::triggered, this, [this] {
        if (const qint64 c = RowClient())
            OpenForClient(QStringLiteral("TContractsOutForm"), c);
    });
    connect(BtnServiceJobs, &QAction::triggered, this, [this] {
        if (const qint64 c = RowClient())
            OpenForClient(QStringLiteral("TServiceJobJournalForm"), c);
    });
    connect(BtnMoneys, &QAction::triggered, this, [this] {
        const qint64 c = RowClient();
        if (c == 0)
            return;
        // The policy is asked again at the click, since the button's state was fixed when the
        // window was built. A refusal shows the program's own warning and creates no window.
        if (!UserProgram()->CheckPolicy(QStringLiteral("MONEYS:CARD"))) {
            UserProgram()->ShowWarning();
            return;
        }
        auto *card = qobject_cast<TMoneyOrgCardForm *>(CreateFormWithWaitCursor([](QWidget *owner) { return new TMoneyOrgCardForm(owner); }));
        if (!card)
            return;
        // The client is set before Open(), so that the card's first load is already for that
        // client.
        card->SetOrg(c);
        card->show();
        card->Open();
    });
    connect(BtnMoneysPay, &QAction::triggered, this, [this] {
        const qint64 c = RowClient();
        if (c == 0)
            return;
        if (!UserProgram()->CheckPolicy(QStringLiteral("MONEYS:PAY"))) {
            UserProgram()->ShowWarning();
            return;
        }
        EditInPayment(0, c, 0, 0, Currency());
    });
    // RowClient(false) keeps quiet when no row is selected. OpenForClient() then gets 0, sets no
    // client, and the journal opens without being narrowed to one.
    connect(BtnVisitJournal, &QAction::triggered, this, [this] { OpenForClient(QStringLiteral("TVisitJournalForm"), RowClient(false)); });
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this, &CDS);
    Grid->SetDataSource(FDS);
    AddLedgerColumns(Grid, kVisitorsColumns);
    layout->addWidget(Grid, 1);
    auto *bottom = new QHBoxLayout;
    LabRecordCount = new QLabel(this);
    LabRecordCount->setObjectName(QStringLiteral("LabRecordCount"));
    LabCurrTime = new QLabel(this);
    LabCurrTime->setObjectName(QStringLiteral("LabCurrTime"));
    bottom->addWidget(LabRecordCount);
    bottom->addStretch(1);
    bottom->addWidget(LabCurrTime);
    layout->addLayout(bottom);

    connect(ActionRefresh, &QAction::triggered, this, [this] { Open(); });
    connect(ActionInsert, &QAction::triggered, this, [this] { EditVisitor(0); });
    connect(ActionOut, &QAction::triggered, this, [this] { actionOut(); });
    connect(ActionDelete, &QAction::triggered, this, [this] { actionDelete(); });
    Grid->OnDblClick = [this] {
        if (CDS.Active() && !CDS.IsEmpty())
            actionOut();
    };
    Grid->OnKeyDown = [this](int &Key, Qt::KeyboardModifiers) {
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            actionOut();
            Key = 0;
        }
    };

    // Rights.
    TFBUserProgram *up = UserProgram();
    // This right gates almost everything here. Without it ActionRefresh is disabled, and Open()
    // returns at once whichever trigger calls it, so the list stays unloaded. BtnCard is the
    // exception: REF:ORGS:EDIT alone enables it, even when this right is denied.
    const bool open = up->CheckPolicy(QStringLiteral("OPER:VISITORSCURRENT"));
    ActionRefresh->setEnabled(open);
    if (!open)
        CreateHintW(QStringLiteral("Доступ к данной операции запрещен пользователям этой группы"));
    ActionInsert->setEnabled(open && up->CheckPolicy(QStringLiteral("OPER:VISITORSCURRENT:INSERT")));
    ActionOut->setEnabled(open && up->CheckPolicy(QStringLiteral("OPER:VISITORSCURRENT:OUT")));
    ActionDelete->setEnabled(open && up->CheckPolicy(QStringLiteral("OPER:VISITORSCURRENT:DELETE")));
    auto allowed = [up](const char *key) { return up->CheckPolicy(QString::fromLatin1(key)); };
    BtnCard->setEnabled((open && allowed("REF:ORGS:CARD")) || allowed("REF:ORGS:EDIT"));
    BtnContacts->setEnabled(open && allowed("OPER:CONTACTS"));
    BtnContracts->setEnabled(open && allowed("OPER:CONTRACTSOUT"));
    BtnServiceJobs->setEnabled(open && allowed("OPER:SERVICEJOBS"));
    BtnMoneys->setEnabled(open && allowed("MONEYS:CARD"));
    BtnMoneysPay->setEnabled(open && allowed("MONEYS:PAY"));
    BtnVisitJournal->setEnabled(open && allowed("OPER:VISITJOURNAL"));

    TimerClock = new QTimer(this);
    TimerClock->setObjectName(QStringLiteral("TimerClock"));
    connect(TimerClock, &QTimer::timeout, this, [this] {
        int h, m, s, ms;
        dt::DecodeTime(dt::Now(), h, m, s, ms);
        // The timer ticks every second, but the work is done only when the minute of the day
        // changes: 14:05 gives 14 * 60 + 5 = 845, and the ticks up to 14:06 are skipped.
        // FLastMinute starts at -1, which no time can give, so the first tick fills the clock
        // label.
        if (h * 60 + m != FLastMinute) {
            FLastMinute = h * 60 + m;
            ShowCurrentTime();
        }
    });
    TimerClock->start(1000);
    TimerAutoRefresh = new QTimer(this);
    TimerAutoRefresh->setObjectName(QStringLiteral("TimerAutoRefresh"));
    const int interval = GetAppIniFile()->CurrentVisitorsAutoRefreshInterval();
    // The setting is in seconds and QTimer takes milliseconds, so 30 becomes 30000. At 0 the timer
    // must stay unstarted, because a QTimer with a zero interval fires on every pass of the event
    // loop.
    if (interval != 0) {
        TimerAutoRefresh->setInterval(interval * 1000);
        TimerAutoRefresh->start();
    }
    connect(TimerAutoRefresh, &QTimer::timeout, this, [this] {
        if (CanAutoRefresh())
            Open();
    });
    // The handler is kept by the event registry and not by this window, so it captures a QPointer.
    // An event that arrives after the window is gone finds null and does nothing.
    QPointer<TVisitorsCurrentForm> self(this);
    DM()->Events().RegisterEventHandler(QStringLiteral("VISITORS_CURRENT"), [self](const QString &name, int) {
        if (self)
            self->EventArrived(name);
    });

    FScanner = new ScannerReceiver(this);
    // The code comes by reference. It is emptied only when it was recognised as a client's, and an
    // unknown code is left as it was.
    connect(FScanner, &ScannerReceiver::scanned, this, [this](QString &code) {
        if (ScannedCode(code))
            code.clear();
    });
    gVisitorsCurrent = this;
}

// Puts an empty handler in place of the one set by the constructor, under the same event name, so
// the two names must stay equal. DM() is tested because the window can be destroyed when the data
// module no longer exists.
TVisitorsCurrentForm::~TVisitorsCurrentForm()
{
    if (DM())
        DM()->Events().RegisterEventHandler(QStringLiteral("VISITORS_CURRENT"), {});
}

// Requires an active CDS, so the auto-refresh timer and the database event can repeat a load but
// do not make the first one. FLoading keeps out a call that arrives while the query in Open() is
// still running.
bool TVisitorsCurrentForm::CanAutoRefresh() const { return isVisible() && CDS.Active() && !FLoading; }

void TVisitorsCurrentForm::EventArrived(const QString &Name)
{
    if (Name == QStringLiteral("VISITORS_CURRENT") && CanAutoRefresh())
        Open();
}

// Runs at each change of minute. Besides the label it reloads the list, because the elapsed time
// comes from the query as CURR_SEC and would otherwise stand still. In the format, nn stands for
// minutes, as mm is the month.
void TVisitorsCurrentForm::ShowCurrentTime()
{
    LabCurrTime->setText(FormatDateTime(QStringLiteral("dd/mm/yy   hh:nn  dddd"), dt::Now()));
    if (CDS.Active())
        Open();
}

// Reloads the list and keeps the user's place. With the cursor on ID 57 and FLocateID at 0, 57 is
// remembered before the query replaces the rows and looked up afterwards; if that visitor has
// left, the cursor goes to the first row. An FLocateID set beforehand wins over the current row.
// It is zeroed at the end, so that the next reload starts again from the row then selected.
void TVisitorsCurrentForm::Open()
{
    if (!ActionRefresh->isEnabled())
        return;
    if (CDS.Active() && FLocateID == 0 && !CDS.IsEmpty())
        FLocateID = CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    FLoading = true;
    try {
        DM()->ReadQuery(&CDS, TVisitors::ListSQL());
        // Both columns are looked up with FindField() and tested, so a result without one of them
        // is still shown, only without the formatting. A null CURR_SEC gives blank text and does
        // not reach ElapsedText().
        if (Field *f = CDS.FindField(QStringLiteral("CURR_SEC")))
            f->OnGetText = [](const Field &fld, bool) { return fld.IsNull() ? QString() : TVisitors::ElapsedText(fld.AsLargeInt()); };
        if (Field *f = CDS.FindField(QStringLiteral("DT_START")))
            f->DisplayFormat = QStringLiteral("dd/mm/yy hh:nn");
    } catch (const std::exception &e) {
        // A database error becomes a hint and goes no further, as Open() is also called from
        // timers and events where no caller would handle it. Execution continues below, so
        // FLoading is cleared and automatic reloads are not blocked for good.
        CreateHintE(QString::fromUtf8(e.what()));
    }
    FLoading = false;
    if (CDS.Active()) {
        if (FLocateID == 0 || !CDS.Locate(QStringLiteral("ID"), Variant(FLocateID)))
            CDS.First();
        LabRecordCount->setText(QString::number(CDS.RecordCount()));
    }
    FLocateID = 0;
    // Counts failed loads as well, but not calls turned away for lack of rights.
    ++LoadCount;
}

// Keeps one window per client and reuses a blank one before creating another. With windows for
// client 12 and for 0 (blank), a call with 12 raises the first, and a call with 30 turns the blank
// one into the window of 30. A following call with 0 finds no blank window and creates one. The
// windows are direct children of this form, which owns them, so the caller must not delete the
// result.
TEditCurrVisitorForm *TVisitorsCurrentForm::EditVisitor(qint64 ID)
{
    const QList<TEditCurrVisitorForm *> owned = findChildren<TEditCurrVisitorForm *>(QString(), Qt::FindDirectChildrenOnly);
    TEditCurrVisitorForm *w = nullptr;
    for (TEditCurrVisitorForm *f : owned)
        if (f->ClientID() == ID) {
            w = f;
            break;
        }
    if (!w)
        for (TEditCurrVisitorForm *f : owned)
            if (f->ClientID() == 0) {
                w = f;
                f->SetClientID(ID);
                break;
            }
    if (!w) {
        w = new TEditCurrVisitorForm(this);
        w->SetClientID(ID);
        // The client can be picked by hand only in a window created blank. One created for a known
        // client keeps that client.
        w->EditOrg->setEnabled(ID == 0);
    }
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

// Searches only among client barcodes (idtOrg). The result tells the scanner handler whether the
// code was used up: true opens or raises the client's window, false leaves a warning with the
// code.
bool TVisitorsCurrentForm::ScannedCode(const QString &Code)
{
    const TidTypeRec r = DM()->RefLookups().Barcodes.GetIDByBarcode(Code, idtOrg);
    if (r.ID == 0) {
        CreateHintW(QStringLiteral("Штрихкод ") + Code + QStringLiteral(" не опознался в справочнике клиентов"));
        return false;
    }
    EditVisitor(r.ID);
    return true;
}

// Passes ID_ORGS, the client, and not ID, the visit row, because EditVisitor() tells its windows
// apart by client. With no rows it opens a blank window for a new visitor.
void TVisitorsCurrentForm::actionOut()
{
    if (!CDS.Active() || CDS.IsEmpty()) {
        EditVisitor(0);
        return;
    }
    EditVisitor(CDS.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt());
}

// Works on the visit's own ID, unlike actionOut(). Nothing is reloaded here: the row leaves the
// grid at the next Open(), whichever trigger brings it.
void TVisitorsCurrentForm::actionDelete()
{
    if (!CDS.Active()) {
        CreateHint(QStringLiteral("Таблица пуста"));
        return;
    }
    if (CDS.IsEmpty())
        return;
    const qint64 id = CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    if (id != 0 && GetConfirm(QStringLiteral("Вы хотите удалить посетителя без фиксации визита?")) == 1)
        TVisitors::Remove(id);
}

void RegisterVisitors()
{
    RegisterActionHandler(QStringLiteral("ActionVisitorsCurrent"), [] {
        // Reuses the living window, and Open() runs in both cases, so choosing the menu item again
        // also refreshes the list. The window is shown first, so the query runs with it already on
        // screen.
        TVisitorsCurrentForm *w = TVisitorsCurrentForm::Instance();
        if (!w)
            w = qobject_cast<TVisitorsCurrentForm *>(
                CreateFormWithWaitCursor([](QWidget *owner) { return new TVisitorsCurrentForm(owner); }));
        if (!w)
            return;
        w->show();
        w->raise();
        w->Open();
    });
}

// Both an empty or inactive list and a null ID_ORGS count as no client. Callers must treat 0 as
// nobody selected.
qint64 TVisitorsCurrentForm::RowClient(bool Warn)
{
    const Field *f = CDS.Active() && !CDS.IsEmpty() ? CDS.FindField(QStringLiteral("ID_ORGS")) : nullptr;
    if (f && !f->IsNull())
        return f->AsLargeInt();
    if (Warn)
        CreateHintW(QStringLiteral("Не выбран контрагент"));
    return 0;
}

void TVisitorsCurrentForm::OpenForClient(const QString &ClassName, qint64 Client)
{
    // The window is created by class name, so the string has to match a name known to
    // CreateKnownForm(); a null result ends the call quietly.
    QWidget *w = CreateFormWithWaitCursor([&](QWidget *owner) { return CreateKnownForm(ClassName, owner); });
    if (!w)
        return;
    // The interfaces are separate bases beside QWidget, so reaching them takes a dynamic_cast, and
    // a window lacking one simply skips that step. The client goes in before Open(), so the first
    // load is already filtered. Client 0 leaves the window's own filter alone.
    if (auto *org = dynamic_cast<IInterfaceIDOrg *>(w); org && Client != 0)
        org->SetIDORG(Client);
    w->show();
    if (auto *open = dynamic_cast<IInterfaceOpen *>(w))
        open->Open(0, 0);
}
