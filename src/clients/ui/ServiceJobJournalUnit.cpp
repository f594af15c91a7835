/*
 * Shows service jobs in the left grid and the participants of the current job in the right one,
 * both reading datasets owned by the Journal model. A full load copies the filter edits into
 * Journal.Filter, takes the SQL from the model and fills Journal.TaThis on a thread; openTerminate
 * then puts the grid back and shows the totals. Changes go through separate edit windows that
 * return an ID, and zero means there is nothing to reload. Insert, edit and delete serve both
 * grids, with FTarget telling which one is meant. A small dialog supplies the period for
 * generating jobs.
 */
#include "ServiceJobJournalUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "ContractPickers.h"
#include "CustomIniFile.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "EditServiceJobJournalClientUnit.h"
#include "EditServiceJobJournalUnit.h"
#include "RepoManagerService.h"
#include "VisitJournalUnit.h"
#include "ZVCurrencyLabel.h"
#include "zvControls.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "Formatting.h"
#include "KnownForms.h"
#include "LedgerUiCommon.h"
#include "PaymentFormsCommon.h"
#include "RefCardForm.h"
#include "ServiceJobGenerator.h"
#include "StaffBooks.h"
#include "p2RefElementClubMansUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The field names are looked up in Journal.TaThis. PRICE_SJ is used outside the grid too:
// editClient reads it as the price handed over for a new participant, so renaming it in the query
// affects both places.
const TLedgerGridColumn kJobColumns[] = {
    {"date_doc", "Дата", 80},
    {"time_start", "Время|старт", 50},
    {"time_end", "Время|окончание", 60},
    {"name_sj", "Наименование", 160},
    {"INFO", "Информация", 120},
    {"NAME_TYPE", "Тип услуги", 100},
    {"CANCELLED_DT", "Отменено (дата, время)", 110},
    {"is_personal_sj", "Персональная", 60},
    {"name_performer", "Исполнитель", 120},
    {"PRICE_SJ", "Стоимость услуги станд.", 80},
    {"clients_count", "Количество клиентов|Заявлено", 70},
    {"real_clients_count", "Количество клиентов|Реальное", 70},
    {"fixed_clients_count", "Количество клиентов|Зафиксировано", 80},
    {"REAL_SUMMARY", "Итоговая сумма", 80},
    {"name_storage", "Внутр.предприятие /склад", 120},
};
const TLedgerGridColumn kJobClientColumns[] = {
    {"name_org", "Наименование (ФИО)", 160},
    {"time_start", "Прибыл", 50},
    {"time_end", "Убыл", 50},
    {"INFO", "Информация", 100},
    {"summary", "Сумма", 70},
    {"pay_deadline", "Срок оплаты", 75},
};

const QString kNeedOpen = QStringLiteral("Необходимо открыть журнал");

// Inside a constructor or destructor the virtual metaObject() answers for the class whose body is
// running. Settings are therefore read and written under one section name, even if a window is
// derived from the class.
QString SjjSection(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()); }

} // namespace

TServiceJobJournalForm::TServiceJobJournalForm(QWidget *owner) : QDialog(owner)
{
    // Closing the window deletes it, which is what makes the destructor run and store the filters.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Услуги - журнал"));
    resize(1150, 620);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);
    ActionRefresh = AddLedgerAction(bar, QStringLiteral("Открыть"), QStringLiteral("Открыть"), "ActionRefresh");
    ActionVisitorsJournal = AddLedgerAction(bar, QStringLiteral("Посещения"), QStringLiteral("Список посещений в этот день"), "ActionVisitorsJournal");
    ActionPrint = AddLedgerAction(bar, QStringLiteral("Печать"), QStringLiteral("Печать"), "ActionPrint");
    ActionInsert = AddLedgerAction(bar, QStringLiteral("Добавить"), QStringLiteral("Добавить"), "ActionInsert", QKeySequence(Qt::Key_Insert));
    ActionEdit = AddLedgerAction(bar, QStringLiteral("Изменить"), QStringLiteral("Изменить"), "ActionEdit", QKeySequence(Qt::Key_F2));
    ActionDelete = AddLedgerAction(bar, QStringLiteral("Удалить"), QStringLiteral("Удалить"), "ActionDelete", QKeySequence(Qt::Key_Delete));
    ActionDisable = AddLedgerAction(bar, QStringLiteral("Отменено"), QStringLiteral("Отменено"), "ActionDisable");
    ActionAutoCreate = AddLedgerAction(bar, QStringLiteral("Автогенератор"), QStringLiteral("Автоматическое создание по шаблонам"), "ActionAutoCreate");

    auto *filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("PanelFilters"));
    auto *g = new QGridLayout(filters);
    // Takes the member pointer by reference and fills it. The label goes into the given column and
    // the edit into the next, so the pairs of a row start at columns 0 and 2.
    auto combo = [&](TzvComboEdit *&e, const char *name, const QString &caption, int row, int col) {
        e = new TzvComboEdit(filters);
        e->setObjectName(QString::fromLatin1(name));
        g->addWidget(new QLabel(caption, filters), row, col);
        g->addWidget(e, row, col + 1);
    };
    combo(EditServiceJob, "EditServiceJob", QStringLiteral("-услуга"), 0, 0);
    combo(EditPerformer, "EditPerformer", QStringLiteral("-исполнитель"), 0, 2);
    combo(EditType, "EditType", QStringLiteral("-тип"), 1, 0);
    combo(EditOrg, "EditOrg", QStringLiteral("-клиент"), 1, 2);
    EditMindate = new DateEdit(filters);
    EditMindate->setObjectName(QStringLiteral("EditMindate"));
    EditMaxDate = new DateEdit(filters);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    CheckFixMindate = new QCheckBox(filters);
    CheckFixMindate->setObjectName(QStringLiteral("CheckFixMindate"));
    CheckFixMaxDate = new QCheckBox(filters);
    CheckFixMaxDate->setObjectName(QStringLiteral("CheckFixMaxDate"));
    auto *period = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{EditMindate, CheckFixMindate, EditMaxDate, CheckFixMaxDate})
        period->addWidget(w);
    g->addWidget(new QLabel(QStringLiteral("период"), filters), 2, 0);
    g->addLayout(period, 2, 1);
    EditStatus = new QComboBox(filters);
    EditStatus->setObjectName(QStringLiteral("EditStatus"));
    // The position in this list is the value itself: it goes into Journal.Filter.Status and into
    // the settings. Reordering the names would change the meaning of what users have stored.
    EditStatus->addItems(TServiceJobJournal::StatusNames());
    EditOrder = new QComboBox(filters);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems(TServiceJobJournal::OrderNames());
    g->addWidget(new QLabel(QStringLiteral("статус"), filters), 2, 2);
    auto *so = new QHBoxLayout;
    so->addWidget(EditStatus);
    so->addWidget(new QLabel(QStringLiteral("сортировка"), filters));
    so->addWidget(EditOrder);
    g->addLayout(so, 2, 3);
    layout->addWidget(filters);

    auto *split = new QSplitter(this);
    auto *left = new QWidget(split);
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(left);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this, &Journal.TaThis);
    Grid->SetDataSource(FDS);
    AddLedgerColumns(Grid, kJobColumns);
    ll->addWidget(Grid, 1);
    auto *totals = new QHBoxLayout;
    // The member is declared as a plain QLabel, but the object must be a TZVCurrencyLabel because
    // ShowSummary casts it without a check.
    auto label = [&](QLabel *&l, const char *name, const QString &caption) {
        totals->addWidget(new QLabel(caption, left));
        l = new TZVCurrencyLabel(left);
        l->setObjectName(QString::fromLatin1(name));
        totals->addWidget(l);
    };
    label(LabCNT, "LabCNT", QStringLiteral("Заявлено:"));
    label(LabCNTReal, "LabCNTReal", QStringLiteral("Реально:"));
    label(LabPrice, "LabPrice", QStringLiteral("По стоимости услуг:"));
    label(LabSummary, "LabSummary", QStringLiteral("Итоговая сумма:"));
    totals->addStretch(1);
    ll->addLayout(totals);
    auto *right = new QWidget(split);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto *detailBar = new QToolBar(right);
    detailBar->setObjectName(QStringLiteral("ToolBarDetail"));
    auto detailButton = [&](QToolButton *&b, const char *name, const QString &caption, QAction *&action) {
        b = new QToolButton(detailBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        detailBar->addWidget(b);
        // The captured action is a reference to a form member, not to a local, so it stays valid
        // after this helper returns. Passing the action by value and capturing it by reference
        // would leave the handler with a dangling reference.
        connect(b, &QToolButton::clicked, this, [this, &action] { RunOnParticipants(action); });
    };
    detailButton(BtnInsDetail, "BtnInsDetail", QStringLiteral("Добавить"), ActionInsert);
    detailButton(BtnEditDetail, "BtnEditDetail", QStringLiteral("Изменить"), ActionEdit);
    detailButton(BtnDelDetail, "BtnDelDetail", QStringLiteral("Удалить"), ActionDelete);
    rl->addWidget(detailBar);
    GridClients = new TzvDBGrid(right);
    GridClients->setObjectName(QStringLiteral("GridClients"));
    GridClients->SetReadOnly(true);
    FDSClients = new DataSource(this, &Journal.CDSClients);
    GridClients->SetDataSource(FDSClients);
    AddLedgerColumns(GridClients, kJobClientColumns);
    rl->addWidget(GridClients, 1);
    auto *cl = new QHBoxLayout;
    cl->addWidget(new QLabel(QStringLiteral("Итого:"), right));
    LabSummaryCl = new TZVCurrencyLabel(right);
    LabSummaryCl->setObjectName(QStringLiteral("LabSummaryCl"));
    cl->addWidget(LabSummaryCl);
    cl->addStretch(1);
    rl->addLayout(cl);
    split->addWidget(left);
    split->addWidget(right);
    layout->addWidget(split, 1);

    // CurrentID() is read before Open closes the dataset, and travels with the query to AfterLoad.
    connect(ActionRefresh, &QAction::triggered, this, [this] { Open(true, Journal.CurrentID()); });
    connect(ActionDelete, &QAction::triggered, this, [this] { ActionDeleteExecute(); });
    connect(ActionInsert, &QAction::triggered, this, [this] { ActionInsertExecute(); });
    connect(ActionEdit, &QAction::triggered, this, [this] { ActionEditExecute(); });
    connect(ActionVisitorsJournal, &QAction::triggered, this, [this] { ActionVisitorsJournalExecute(); });
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });
    // The upper tool bar's buttons act on the jobs whatever has the focus.
    for (QAction *a : {ActionInsert, ActionEdit, ActionDelete})
        if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
            connect(b, &QToolButton::pressed, this, [this] { FTarget = 0; });
    connect(ActionDisable, &QAction::triggered, this, [this] { ActionDisableExecute(); });
    connect(ActionAutoCreate, &QAction::triggered, this, [this] { ActionAutoCreateExecute(); });
    auto reorder = [this] {
        Journal.Order = EditOrder->currentIndex();
        Journal.ApplyOrder();
    };
    // The activated signal comes only from a choice made by the user, so restoring the saved
    // indexes further down does not call the handler.
    connect(EditOrder, &QComboBox::activated, this, reorder);
    connect(EditStatus, &QComboBox::activated, this, reorder);
    // The colour is read once and captured by value; a changed setting is seen by windows opened
    // afterwards.
    const TColor disabled = GetAppIniFile()->ColorDisabledCode();
    // CurrentCancelled() takes no row argument, so the colouring relies on the row being painted
    // as the current record of Journal.TaThis during the call.
    Grid->OnGetCellParams = [this, disabled](QObject *, Field *, CellFont &font, TColor &, bool) {
        if (Journal.CurrentCancelled())
            font.Color = disabled;
    };

    CustomIniFile *ini = GetAppIniFile();
    const QString section = SjjSection(this);
    // A failure while binding or restoring the reference filters ends in a hint, and the window is
    // still built with the remaining settings. The client is bound but not restored, and the
    // destructor does not store it either; callers preset it through SetIDORG.
    try {
        BindComboEditToElement(EditServiceJob, RefElementClass<tp2RefElementServiceJobs>());
        BindComboEditToElement(EditPerformer, RefElementClass<tp2RefElementPerformers>());
        BindComboEditToElement(EditType, RefElementClass<tp2RefElementServiceJobTypes>());
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementClubMans>());
        SetBoundID(EditType, ini->ReadInteger(section, QStringLiteral("edittype"), 0));
        SetBoundID(EditPerformer, ini->ReadInteger(section, QStringLiteral("editperformer"), 0));
        SetBoundID(EditServiceJob, ini->ReadInteger(section, QStringLiteral("editservicejob"), 0));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Only indexes 0 and 1 exist here, so a stored 7 becomes 1 and a stored -3 becomes 0. The
    // status below is held to 0..2 in the same way, but starts at 1 when nothing is stored.
    EditOrder->setCurrentIndex(std::clamp(ini->ReadInteger(section, QStringLiteral("EditOrder"), 0), 0, 1));
    EditStatus->setCurrentIndex(std::clamp(ini->ReadInteger(section, QStringLiteral("status"), 1), 0, 2));
    RestoreJournalPeriod(section, CheckFixMindate, EditMindate, CheckFixMaxDate, EditMaxDate);
    // Viewing and editing are separate rights. Disabling an action also silences its shortcut, so
    // Insert, F2 and Delete do nothing without the edit right.
    const bool open = UserProgram()->CheckPolicy(QStringLiteral("JOURNAL:SERVICEJOBJOURNAL"));
    const bool edit = UserProgram()->CheckPolicy(QStringLiteral("JOURNAL:SERVICEJOBJOURNAL:EDIT"));
    ActionRefresh->setEnabled(open);
    ActionVisitorsJournal->setEnabled(UserProgram()->CheckPolicy(QStringLiteral("JOURNAL:VISITJOURNAL")));
    for (QAction *a : {ActionInsert, ActionEdit, ActionDelete, ActionDisable, ActionAutoCreate})
        a->setEnabled(edit);
    // The participants' buttons are plain tool buttons that are not attached to the actions, so
    // they have to be disabled on their own.
    for (QToolButton *b : {BtnInsDetail, BtnEditDetail, BtnDelDetail})
        b->setEnabled(edit);
}

TServiceJobJournalForm::~TServiceJobJournalForm()
{
    // This has to come first: the thread fills Journal.TaThis, which is about to go away with the
    // form. The filter widgets are still alive in this body, since Qt deletes child widgets only
    // in the base class destructor, so their values can be read below.
    StopPaymentQuery(FThread.data());
    CustomIniFile *ini = GetAppIniFile();
    const QString section = SjjSection(this);
    ini->WriteInteger(section, QStringLiteral("edittype"), int(BoundID(EditType)));
    ini->WriteInteger(section, QStringLiteral("editperformer"), int(BoundID(EditPerformer)));
    ini->WriteInteger(section, QStringLiteral("editservicejob"), int(BoundID(EditServiceJob)));
    ini->WriteInteger(section, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    ini->WriteInteger(section, QStringLiteral("status"), EditStatus->currentIndex());
    SaveJournalPeriod(section, CheckFixMindate, EditMindate, CheckFixMaxDate, EditMaxDate);
}

void TServiceJobJournalForm::FiltersToModel()
{
    TServiceJobFilter &f = Journal.Filter;
    // A chosen element wins over typed text, so the ID and the text are never both set. With ID 15
    // the filter gets 15 and an empty text; with ID 0 and " abc " it gets 0 and "abc".
    auto take = [](TzvComboEdit *e, qint64 &id, QString &text) {
        id = BoundID(e);
        text = id ? QString() : e->text().trimmed();
    };
    take(EditOrg, f.OrgID, f.OrgText);
    take(EditType, f.TypeID, f.TypeText);
    take(EditServiceJob, f.ServiceJobID, f.ServiceJobText);
    take(EditPerformer, f.PerformerID, f.PerformerText);
    f.MinDate = EditMindate->Date();
    f.MaxDate = EditMaxDate->Date();
    f.Status = EditStatus->currentIndex();
    Journal.Order = EditOrder->currentIndex();
}

// Refreshes one row when RefreshFULL is false, ID is not zero and the list is open; otherwise
// starts a full query. Open(false, 12) on an open list touches row 12 only, while Open(false, 0)
// or the same call on a closed list loads everything.
void TServiceJobJournalForm::Open(bool RefreshFULL, qint64 ID)
{
    if (!UserProgram()->CheckPolicy(QStringLiteral("JOURNAL:SERVICEJOBJOURNAL"))) {
        UserProgram()->ShowWarning();
        return;
    }
    // While a query is running its thread is filling the dataset, so another call is dropped
    // without a message and its ID is not kept for later.
    if (FThread)
        return;
    const QString errorHeader = QStringLiteral("Ошибка при генерации запроса по журналу услуг");
    try {
        FiltersToModel();
        if (!RefreshFULL && ID != 0 && Journal.TaThis.Active()) {
            Journal.RefreshOne(ID);
            ShowSummary();
            return;
        }
        fb::VarArr params;
        QStringList names;
        // The SQL is built before anything is closed, so if this throws, the user keeps the list
        // already on screen next to the hint.
        const QString sql = Journal.FullLoadSQL(params, names);
        // The grid must be detached before the dataset is closed and its fields are cleared, and
        // must stay so while the thread fills it. openTerminate attaches it again.
        FDS->SetDataSet(nullptr);
        Journal.TaThis.Close();
        Journal.TaThis.ClearFields();
        // The participants and totals belong to the list just closed, so they are brought up to
        // date now and not only when the query ends.
        Journal.OpenDetail();
        ShowSummary();
        // ID is captured by value and reaches AfterLoad through openTerminate. A non-null FThread
        // is what marks a load as running.
        FThread = StartPaymentQuery(this, &Journal.TaThis, QStringLiteral("Просмотр расписания"), sql, names, params, errorHeader,
                                    [this, ID](TDBThread *t) { openTerminate(t, ID); });
    } catch (const Exception &e) {
        CreateHintE(e.message(), errorHeader);
    }
}

void TServiceJobJournalForm::openTerminate(TDBThread *Sender, qint64 ID)
{
    // Cleared before anything that can return or throw, because Open refuses to start while it is
    // set.
    FThread = nullptr;
    try {
        // Stopped or failed: the grid stays detached, the list closed, until the next load.
        if (!PaymentQueryShown(Sender, &Journal.TaThis)) {
            Journal.TaThis.Close();
            Journal.OpenDetail();
            ShowSummary();
            return;
        }
        // The dataset goes back to the grid only here, when the thread has finished with it, and
        // before AfterLoad works with the loaded rows.
        FDS->SetDataSet(&Journal.TaThis);
        Journal.AfterLoad(ID);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по журналу услуг"));
    }
    // Placed after the catch so that the labels match the model even when finishing the load has
    // failed.
    ShowSummary();
}

// Changes the edit only. The list follows at the next Open, when FiltersToModel reads the edit.
void TServiceJobJournalForm::SetIDORG(qint64 Value) { SetBoundID(EditOrg, Value); }
qint64 TServiceJobJournalForm::GetIDORG() { return BoundID(EditOrg); }

// Copies totals kept by the model into the labels and calculates nothing. Code that changes the
// jobs or participants without going through Open has to call it afterwards, as editClient and
// deleteClient do.
void TServiceJobJournalForm::ShowSummary()
{
    const TServiceJobTotals &t = Journal.Totals;
    const auto show = [](QLabel *l, Currency v) { static_cast<TZVCurrencyLabel *>(l)->SetValue(v.toDouble()); };
    show(LabCNT, t.Count);
    show(LabCNTReal, t.CountReal);
    show(LabPrice, t.Price);
    show(LabSummary, t.Summary);
    show(LabSummaryCl, Journal.ClientsTotal);
}

// Tells a list that was never opened from one that is open but empty: the first gets a fixed text,
// the second the caller's. The hint is shown here, so callers simply return on false.
bool TServiceJobJournalForm::jobChosen(const QString &EmptyText)
{
    if (!Journal.TaThis.Active()) {
        CreateHintW(kNeedOpen);
        return false;
    }
    if (Journal.TaThis.IsEmpty()) {
        CreateHintW(EmptyText);
        return false;
    }
    return true;
}

// Works as a switch: a running job is cancelled and a cancelled one resumed, with the question
// worded to match.
void TServiceJobJournalForm::ActionDisableExecute()
{
    if (!jobChosen(QStringLiteral("Необходимо указать услугу в журнале, к которой создается участник")))
        return;
    const qint64 id = Journal.CurrentID();
    if (id == 0) {
        CreateHintW(QStringLiteral("ID строки не указан. обратитесь в техподдержку"));
        return;
    }
    // The job's own date is tested before the question is asked, so nobody confirms a change that
    // would then be refused.
    if (!DM()->RefLookups().Reasons.CheckMinDateDocsEdit(Journal.CurrentDate(), true))
        return;
    // Read once, so that the question shown and the inverted value written rest on the same state,
    // whatever happens while the confirmation is open.
    const bool cancelled = Journal.CurrentCancelled();
    if (GetConfirm(cancelled ? QStringLiteral("Возобновить данное мероприятие?") : QStringLiteral("Отменить данное мероприятие?")) != 1)
        return;
    TServiceJobJournal::SetCancelled(id, !cancelled);
    // The whole query is repeated, not just the row, so the filters are applied anew to the
    // changed job.
    Open(true, id);
}

void TServiceJobJournalForm::ActionDeleteExecute()
{
    // onParticipants() resets the target as it answers, so each action may ask it only once; a
    // second call would fall back to the focus.
    if (onParticipants()) {
        deleteClient();
        return;
    }
    if (!jobChosen(QStringLiteral("Необходимо указать удаляемую услугу в журнале")))
        return;
    if (!DM()->RefLookups().Reasons.CheckMinDateDocsEdit(Journal.CurrentDate(), true))
        return;
    if (GetConfirm(QStringLiteral("Удалить мероприятие из списка?")) != 1)
        return;
    TServiceJobJournal::DeleteJob(Journal.CurrentID());
    // The deleted row cannot be returned to, hence the ID of 0.
    Open(true, 0);
}

// FTarget is 1 for the participants, 0 for the jobs and -1 for undecided, when the focus decides.
// After a press on the upper tool bar it is 0, so the answer is false even with the cursor in the
// participants' grid; after a shortcut it is -1 and hasFocus() settles it. The reset keeps one
// choice from leaking into the next action.
bool TServiceJobJournalForm::onParticipants()
{
    const bool r = FTarget == 1 || (FTarget == -1 && GridClients->hasFocus());
    FTarget = -1;
    return r;
}

// Lets a button beside the right grid reuse a shared action. The button may take the focus or not;
// the target is stated outright.
void TServiceJobJournalForm::RunOnParticipants(QAction *Action)
{
    if (!Action || !Action->isEnabled())
        return;
    FTarget = 1;
    // trigger() runs the connected handler before it returns, so the target set above is still in
    // force there. The reset afterwards covers a handler that did not consume it.
    Action->trigger();
    FTarget = -1;
}

// An open but empty participants' list passes this test. Editing relies on that to add the first
// participant, while deleteClient checks for emptiness itself.
bool TServiceJobJournalForm::participantsOpen()
{
    if (!jobChosen(QStringLiteral("Необходимо указать услугу в журнале, к которой создается участник")))
        return false;
    if (!Journal.CDSClients.Active()) {
        CreateHintW(QStringLiteral("Не открыт список участников, обратитесь в техподдержку"));
        return false;
    }
    return true;
}

void TServiceJobJournalForm::editClient(bool Insert)
{
    qint64 id = 0;
    if (Insert) {
        // A missing field or a null price both give a zero amount, so the participant's window
        // opens either way.
        const Field *price = Journal.TaThis.FindField(QStringLiteral("PRICE_SJ"));
        id = EditServiceJobJournalClient(0, Journal.CurrentID(), BoundID(EditOrg),
                                         price && !price->IsNull() ? price->Value().toCurrency() : Currency(), Journal.CurrentDate());
    } else {
        // An existing participant is identified by its own ID alone; the job, client, price and
        // date are passed as zeros.
        id = EditServiceJobJournalClient(Journal.CDSClients.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 0, 0, Currency(), 0);
    }
    if (id == 0)
        return;
    // The job row shows participant counts and sums, so it is refreshed first. The participants
    // are then reopened with the returned ID, and the labels come last because they show the
    // results of both steps.
    Journal.RefreshOne(Journal.CurrentID());
    Journal.OpenDetail(id);
    ShowSummary();
}

void TServiceJobJournalForm::deleteClient()
{
    if (!participantsOpen())
        return;
    if (Journal.CDSClients.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица участников пуста"));
        return;
    }
    // The date tested is that of the job, as a participant is changed under the same date limit as
    // the job it belongs to.
    if (!DM()->RefLookups().Reasons.CheckMinDateDocsEdit(Journal.CurrentDate(), true))
        return;
    if (GetConfirm(QStringLiteral("Удалить участника из списка?")) != 1)
        return;
    TServiceJobJournal::DeleteClient(Journal.CDSClients.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    Journal.RefreshOne(Journal.CurrentID());
    ShowSummary();
}

void TServiceJobJournalForm::ActionInsertExecute()
{
    try {
        if (onParticipants()) {
            if (jobChosen(QStringLiteral("Необходимо указать услугу в журнале, к которой создается участник")))
                editClient(true);
            return;
        }
        // The service, client and performer chosen in the filters are offered to the new job; a
        // filter without a chosen element passes 0.
        const qint64 id = EditServiceJobJournal(0, BoundID(EditServiceJob), BoundID(EditOrg), 0, 0, BoundID(EditPerformer));
        // The new job has no row in the loaded dataset yet, so a one-row refresh would not do and
        // the full query runs.
        if (id != 0)
            Open(true, id);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TServiceJobJournalForm::ActionEditExecute()
{
    try {
        if (onParticipants()) {
            if (!participantsOpen())
                return;
            // With no participants there is nothing to edit, so the command turns into an insert.
            editClient(Journal.CDSClients.IsEmpty());
            return;
        }
        if (!jobChosen(QStringLiteral("Необходимо выбрать услугу")))
            return;
        const qint64 id = EditServiceJobJournal(Journal.CurrentID(), 0, 0, 0, 0, 0);
        // The row is already loaded, so passing false refreshes it in place and spares the full
        // query.
        if (id != 0)
            Open(false, id);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TServiceJobJournalForm::ActionVisitorsJournalExecute()
{
    // Without a current job, that is with the list closed or empty, the visits are shown for
    // today.
    const DateTime day = Journal.TaThis.Active() && !Journal.TaThis.IsEmpty() ? Journal.CurrentDate() : dt::DateOf(dt::Date());
    auto *w = qobject_cast<TVisitJournalForm *>(CreateFormWithWaitCursor([](QWidget *owner) { return new TVisitJournalForm(owner); }));
    if (!w)
        return;
    // Both ends get the same date, which narrows the journal to that one day. The period and the
    // client have to be set before Open, called at the end.
    w->EditMindate->SetDate(day);
    w->EditMaxDate->SetDate(day);
    w->SetSaveDt(false);
    if (BoundID(EditOrg) != 0)
        w->SetIDORG(BoundID(EditOrg));
    w->show();
    w->Open(0);
}

void TServiceJobJournalForm::ActionPrintExecute()
{
    std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
    repo->SetGroupName(QStringLiteral("ЖурналУслуг"));
    // The report gets the same datasets the grids show, not a new query, so it covers the list as
    // last loaded, with the participants as the subordinate set.
    repo->SetDataSet(&Journal.TaThis);
    repo->SetSubDataSet(&Journal.CDSClients);
    repo->Execute(0);
}

void TServiceJobJournalForm::ActionAutoCreateExecute()
{
    // Repeats until the dialog is rejected or both dates are filled in; 0 counts as an empty date.
    // Each pass builds a new dialog, which comes up with the preset used before because the
    // previous one stored it in its destructor.
    for (;;) {
        TServiceJobJournalAutoCreateForm dlg(this, dt::Date());
        if (dlg.exec() != QDialog::Accepted)
            return;
        if (dlg.EditDateFrom->Date() == 0 || dlg.EditDateTo->Date() == 0) {
            CreateHintW(QStringLiteral("Даты в периоде не могут быть пустыми"));
            continue;
        }
        GenerateServiceJobJournal(dlg.EditDateFrom->Date(), dlg.EditDateTo->Date());
        Open(true, 0);
        return;
    }
}

TServiceJobJournalAutoCreateForm::TServiceJobJournalAutoCreateForm(QWidget *owner, DateTime Today) : QDialog(owner), FToday(Today)
{
    setWindowTitle(QStringLiteral("Генерация услуг:"));
    auto *f = new QFormLayout(this);
    auto *today = new QLabel(FormatDateTime(QStringLiteral("dd/mm/yyyy, dddd"), Today), this);
    today->setObjectName(QStringLiteral("LabToday"));
    f->addRow(QStringLiteral("Сегодня:"), today);
    EditGenerateType = new QComboBox(this);
    EditGenerateType->setObjectName(QStringLiteral("EditGenerateType"));
    EditGenerateType->addItems(ServiceJobGenerationPresets());
    f->addRow(EditGenerateType);
    EditDateFrom = new DateEdit(this);
    EditDateFrom->setObjectName(QStringLiteral("EditDateFrom"));
    EditDateTo = new DateEdit(this);
    EditDateTo->setObjectName(QStringLiteral("EditDateTo"));
    // ApplyPreset passes the current dates in as well as taking them out, so they need a defined
    // starting value; 0 means empty.
    EditDateFrom->SetDate(0);
    EditDateTo->SetDate(0);
    f->addRow(QStringLiteral("с даты"), EditDateFrom);
    f->addRow(QStringLiteral("до даты"), EditDateTo);
    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("Принять"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BtnOk"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("BtnCancel"));
    f->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The stored index is held to the presets 0..6, so a stored 9 becomes 6.
    EditGenerateType->setCurrentIndex(std::clamp(GetAppIniFile()->ReadInteger(SjjSection(this), QStringLiteral("EditGenerateType"), 0), 0, 6));
    // Called directly because setCurrentIndex emits nothing when the index is already 0. The
    // signal is connected only afterwards, so a restored preset is not applied twice.
    ApplyPreset();
    connect(EditGenerateType, &QComboBox::currentIndexChanged, this, [this] { ApplyPreset(); });
}

// Runs for a rejected dialog too, so the preset is remembered even when nothing was generated.
TServiceJobJournalAutoCreateForm::~TServiceJobJournalAutoCreateForm()
{
    GetAppIniFile()->WriteInteger(SjjSection(this), QStringLiteral("EditGenerateType"), EditGenerateType->currentIndex());
}

void TServiceJobJournalAutoCreateForm::ApplyPreset()
{
    // The dates are handed over by reference with their present values, so whatever the period
    // function leaves untouched stays as the user entered it.
    DateTime from = EditDateFrom->Date(), to = EditDateTo->Date();
    ServiceJobGenerationPeriod(EditGenerateType->currentIndex(), FToday, from, to);
    EditDateFrom->SetDate(from);
    EditDateTo->SetDate(to);
}

void RegisterServiceJobJournal()
{
    // An empty result means the name is not registered yet; the test makes repeated calls
    // harmless.
    if (FindKnownForm(QStringLiteral("TServiceJobJournalForm")).isEmpty())
        RegisterKnownForm<TServiceJobJournalForm>();
}
