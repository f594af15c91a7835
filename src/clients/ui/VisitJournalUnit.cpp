/*
 * Shows visits for a period and client in one grid and, beside it, the services of the current
 * visitor that day. Open copies the filters into Journal, builds the SQL and starts a query
 * thread; queryTerminated then attaches the result to the grid or closes the list. Between the
 * two, FThread keeps a second load from starting and FLoading keeps scroll events from reading
 * details. Once loaded, moving through the list refreshes the second grid through OpenDetail. The
 * constructor restores filters and layout from the ini file, and the destructor writes them back.
 */
#include "VisitJournalUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "CustomIniFile.h"
#include "DataSource.h"
#include "DBThread.h"
#include "DateEdit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "KnownForms.h"
#include "LedgerUiCommon.h"
#include "PaymentFormsCommon.h"
#include "RefCardForm.h"
#include "RepoManagerService.h"
#include "p2RefElementClubMansUnit.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Each row gives the field name, the caption and the width. The field names must match those of
// the loaded data set; ID is read by Open although it has no column here.
const TLedgerGridColumn kVisitColumns[] = {
    {"dt_start", "Вход", 100},
    {"dt_end", "Выход", 100},
    {"name_orgs", "Клиент", 180},
    {"name_storage", "Внутр.предприятие /склад", 140},
    {"name_db_user", "Исполнитель", 110},
    {"BOX_NUMBER", "Ящик", 50},
};
const TLedgerGridColumn kVisitJobColumns[] = {
    {"time_start", "Начало", 50},
    {"time_end", "Конец", 50},
    {"time_start_cl", "Прибыл", 50},
    {"time_end_cl", "Убыл", 50},
    {"name_type", "Услуга", 120},
    {"INFO", "Информация", 100},
    {"summary_cl", "Сумма", 70},
    {"name_orgs", "Наименование (ФИО)", 150},
    {"date_doc", "Дата", 75},
};

// The one right behind both the refresh button and Open.
const char kVisitRight[] = "JOURNAL:VISITJOURNAL";

// The ini section is the class name, so renaming the class would lose the users' saved settings.
// Constructor and destructor both get this class's own name, because virtual calls made there do
// not reach a derived class.
QString VjSection(const QObject *o) { return QString::fromLatin1(o->metaObject()->className()); }

} // namespace

TVisitJournalForm::TVisitJournalForm(QWidget *owner) : QDialog(owner)
{
    // Closing the window destroys it, and that is when the destructor saves the settings.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window);
    setWindowTitle(QStringLiteral("Журнал посещений"));
    resize(1100, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(bar);
    ActionRefresh = AddLedgerAction(bar, QStringLiteral("Открыть"), QStringLiteral("Открыть"), "ActionRefresh");
    ActionPrint = AddLedgerAction(bar, QStringLiteral("Печать"), QStringLiteral("Печать"), "ActionPrint");

    auto *filters = new QWidget(this);
    filters->setObjectName(QStringLiteral("PanelFilters"));
    auto *g = new QGridLayout(filters);
    EditMindate = new DateEdit(filters);
    EditMindate->setObjectName(QStringLiteral("EditMindate"));
    EditMindate->setToolTip(QStringLiteral("Начальная дата. \r\nПо-умолчанию  текущая. \r\nМожно зафиксировать с помощью галочки фиксации."));
    EditMaxDate = new DateEdit(filters);
    EditMaxDate->setObjectName(QStringLiteral("EditMaxDate"));
    CheckFixMindate = new QCheckBox(filters);
    CheckFixMindate->setObjectName(QStringLiteral("CheckFixMindate"));
    CheckFixMaxDate = new QCheckBox(filters);
    CheckFixMaxDate->setObjectName(QStringLiteral("CheckFixMaxDate"));
    auto *period = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{EditMindate, CheckFixMindate, EditMaxDate, CheckFixMaxDate})
        period->addWidget(w);
    g->addWidget(new QLabel(QStringLiteral("период"), filters), 0, 0);
    g->addLayout(period, 0, 1);
    EditOrg = new TzvComboEdit(filters);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    g->addWidget(new QLabel(QStringLiteral("-клиент"), filters), 0, 2);
    g->addWidget(EditOrg, 0, 3);
    EditOrder = new QComboBox(filters);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems({QStringLiteral("Дата/Время"), QStringLiteral("Дата/Время- обратное")});
    g->addWidget(new QLabel(QStringLiteral("-сортировка"), filters), 0, 4);
    g->addWidget(EditOrder, 0, 5);
    layout->addWidget(filters);

    Splitter = new QSplitter(this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    // Builds one pane: optional caption, grid, record count. The pointers are taken by reference
    // because the lambda fills the form's members, and columns by reference so that the array
    // keeps its length instead of decaying to a pointer.
    auto grid = [&](TzvDBGrid *&gr, const char *name, MemDataSet *ds, DataSource *&src, QLabel *&count, auto &columns, const QString &caption) {
        auto *pane = new QWidget(Splitter);
        auto *pl = new QVBoxLayout(pane);
        pl->setContentsMargins(0, 0, 0, 0);
        if (!caption.isEmpty())
            pl->addWidget(new QLabel(caption, pane));
        gr = new TzvDBGrid(pane);
        gr->setObjectName(QString::fromLatin1(name));
        gr->SetReadOnly(true);
        src = new DataSource(this, ds);
        gr->SetDataSource(src);
        AddLedgerColumns(gr, columns);
        pl->addWidget(gr, 1);
        count = new QLabel(pane);
        count->setObjectName(QString::fromLatin1(name) + QStringLiteral("Count"));
        pl->addWidget(count);
        Splitter->addWidget(pane);
    };
    grid(Grid, "Grid", &Journal.CDS, FDS, LabCount, kVisitColumns, QString());
    grid(GridClients, "GridClients", &Journal.CDSClients, FDSClients, LabCountClients, kVisitJobColumns,
         QStringLiteral("Услуги посетителю в этот день:"));
    layout->addWidget(Splitter, 1);

    connect(ActionRefresh, &QAction::triggered, this, [this] { Open(0); });
    connect(ActionPrint, &QAction::triggered, this, [this] { ActionPrintExecute(); });
    // The signal activated comes only from a user's choice, so restoring the saved index below
    // does not sort anything. A new order is applied to the rows already loaded, without another
    // query.
    connect(EditOrder, &QComboBox::activated, this, [this] {
        Journal.Order = EditOrder->currentIndex();
        Journal.ApplyOrder();
    });
    // Loading moves the cursor too; without the flag those moves would read details for rows still
    // being filled in.
    Journal.CDS.AfterScroll = [this](DataSet &) {
        if (!FLoading)
            OpenDetail();
    };

    CustomIniFile *ini = GetAppIniFile();
    const QString section = VjSection(this);
    // A failure to bind the client picker is shown as a hint and the window still opens.
    try {
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementClubMans>());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // A damaged setting cannot select a missing item: 5 becomes 1 and -1 becomes 0.
    EditOrder->setCurrentIndex(std::clamp(ini->ReadInteger(section, QStringLiteral("EditOrder"), 0), 0, 1));
    RestoreJournalPeriod(section, CheckFixMindate, EditMindate, CheckFixMaxDate, EditMaxDate);
    const int right = ini->ReadInteger(section, QStringLiteral("splitter_right"), 420);
    // Neither pane starts below 100. With the width of 1100 set above and the default 420, the
    // panes get 680 and 420; a stored 50 gives 1000 and 100.
    Splitter->setSizes({std::max(100, width() - std::max(100, right)), std::max(100, right)});
    // Only the button is covered here. Open checks the same right again, since it can be called
    // without the button.
    ActionRefresh->setEnabled(UserProgram()->CheckPolicy(QString::fromLatin1(kVisitRight)));
}

// The query is stopped before anything else, while the form and Journal still exist. The scroll
// handler is then removed, because Journal is destroyed after this body and must not call back
// into the form by then.
TVisitJournalForm::~TVisitJournalForm()
{
    StopPaymentQuery(FThread.data());
    Journal.CDS.AfterScroll = nullptr;
    CustomIniFile *ini = GetAppIniFile();
    const QString section = VjSection(this);
    ini->WriteInteger(section, QStringLiteral("EditOrder"), EditOrder->currentIndex());
    // With FSaveDt off, a cleared box is not written, so the boxes that SetSaveDt clears leave the
    // user's stored choice intact. A box ticked afterwards is still saved.
    if (FSaveDt || CheckFixMindate->isChecked())
        ini->WriteBool(section, QStringLiteral("CheckFixMindate"), CheckFixMindate->isChecked());
    if (FSaveDt || CheckFixMaxDate->isChecked())
        ini->WriteBool(section, QStringLiteral("CheckFixMaxDate"), CheckFixMaxDate->isChecked());
    ini->WriteDate(section, QStringLiteral("EditMindate"), EditMindate->Date());
    ini->WriteDate(section, QStringLiteral("EditMaxDate"), EditMaxDate->Date());
    // The fallback of 420 applies only if there is no second pane. A pane collapsed to 0 is stored
    // as 0 and comes back at 100 through the minimum in the constructor.
    ini->WriteInteger(section, QStringLiteral("splitter_right"), Splitter->sizes().value(1, 420));
}

// Turning saving off also clears both fix boxes; turning it on leaves them as they are.
void TVisitJournalForm::SetSaveDt(bool Value)
{
    FSaveDt = Value;
    if (!Value) {
        CheckFixMindate->setChecked(false);
        CheckFixMaxDate->setChecked(false);
    }
}

void TVisitJournalForm::SetIDORG(qint64 Value) { SetBoundID(EditOrg, Value); }
qint64 TVisitJournalForm::GetIDORG() { return BoundID(EditOrg); }

void TVisitJournalForm::filtersToModel()
{
    TVisitFilter &f = Journal.Filter;
    f.OrgID = BoundID(EditOrg);
    // A picked client and typed text exclude each other. With client 15 bound, OrgID is 15 and
    // OrgText is empty; with BoundID giving 0 and " Иван " typed, OrgText is "Иван".
    f.OrgText = f.OrgID ? QString() : EditOrg->text().trimmed();
    f.MinDate = EditMindate->Date();
    f.MaxDate = EditMaxDate->Date();
    Journal.Order = EditOrder->currentIndex();
}

// Starts a load and returns before it has finished; a nonzero ID names the visit to pass on to
// Journal.AfterLoad.
void TVisitJournalForm::Open(qint64 ID)
{
    if (!UserProgram()->CheckPolicy(QString::fromLatin1(kVisitRight))) {
        UserProgram()->ShowWarning();
        return;
    }
    // A request made during a running load is dropped, not queued.
    if (FThread)
        return;
    // A plain refresh remembers the current visit. It has to be read here, before the list is
    // closed below.
    if (ID == 0 && Journal.CDS.Active() && !Journal.CDS.IsEmpty())
        ID = Journal.CDS.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    const QString errorHeader = QStringLiteral("Ошибка при генерации запроса по журналу посещений");
    try {
        filtersToModel();
        fb::VarArr params;
        QStringList names;
        const QString sql = Journal.BuildSQL(params, &names);
        // The grid is detached before the rows and fields go away, and is attached again only in
        // queryTerminated after a successful load.
        FDS->SetDataSet(nullptr);
        // No participations are read while the list changes, until the load has ended.
        FLoading = true;
        Journal.CDS.Close();
        Journal.CDS.ClearFields();
        // Called directly because the scroll path is blocked by FLoading; it brings the second
        // list in line with the closed first one.
        Journal.OpenDetail();
        showCounts();
        // The ID is captured by value, since this call has long returned when the thread ends.
        FThread = StartPaymentQuery(this, &Journal.CDS, QStringLiteral("Просмотр журнала посещений"), sql, names, params, errorHeader,
                                    [this, ID](TDBThread *t) { queryTerminated(t, ID); });
        // If no thread was started, no queryTerminated will come to clear the flag, so it is
        // cleared here and scrolling works again.
        FLoading = !FThread.isNull();
    } catch (const Exception &e) {
        FLoading = false;
        CreateHintE(e.message(), errorHeader);
    }
}

// Ends the load begun by Open. FThread is released first, so a new load is possible whatever
// happens below, while FLoading stays set until the cursor has been placed.
void TVisitJournalForm::queryTerminated(TDBThread *Sender, qint64 ID)
{
    FThread = nullptr;
    try {
        // Stopped or failed: the grid stays detached, the list closed, until the next load.
        if (PaymentQueryShown(Sender, &Journal.CDS)) {
            FDS->SetDataSet(&Journal.CDS);
            ShowSummary();
            Journal.AfterLoad(ID);
        } else {
            Journal.CDS.Close();
            Journal.OpenDetail();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по журналу посещений"));
    }
    // Reached after success, stop and error alike. Left set, it would keep the second grid from
    // following the cursor.
    FLoading = false;
    showCounts();
}

// Runs from the scroll handler, so an error ends here as a hint instead of passing into the data
// set's navigation. The counts are refreshed even then.
void TVisitJournalForm::OpenDetail(qint64 ID)
{
    try {
        Journal.OpenDetail(ID);
    } catch (const std::exception &e) {
        CreateHintE(QString::fromUtf8(e.what()));
    }
    showCounts();
}

void TVisitJournalForm::showCounts()
{
    // A closed set counts as 0, so the labels are valid before the first load and after a stopped
    // one.
    LabCount->setText(QStringLiteral("Записей: ") + QString::number(Journal.CDS.Active() ? Journal.CDS.RecordCount() : 0));
    LabCountClients->setText(QStringLiteral("Записей: ")
                             + QString::number(Journal.CDSClients.Active() ? Journal.CDSClients.RecordCount() : 0));
}

void TVisitJournalForm::ActionPrintExecute()
{
    // Only a closed list is refused, as before the first load or after a stopped one; an open list
    // without rows still goes to the report.
    if (!Journal.CDS.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта!"));
        return;
    }
    std::unique_ptr<IRepoManager> repo = GetRepoManagerFactory()->create(this);
    repo->SetGroupName(QStringLiteral("ЖурналПосещений"));
    // The report works on the form's own data sets, passed by pointer, so it uses the rows and
    // order now loaded. The variables below come from the controls instead, and a filter changed
    // since the last load shows up in them but not in the rows.
    repo->SetDataSet(&Journal.CDS);
    repo->SetSubDataSet(&Journal.CDSClients);
    repo->SetVariable(QStringLiteral("VAR_MINDATE"), Variant::fromDateTime(EditMindate->Date()));
    repo->SetVariable(QStringLiteral("VAR_MAXDATE"), Variant::fromDateTime(EditMaxDate->Date()));
    repo->SetVariable(QStringLiteral("VAR_ID_ORG"), Variant(BoundID(EditOrg)));
    repo->SetVariable(QStringLiteral("VAR_NAME_ORG"), Variant(EditOrg->text()));
    repo->SetVariable(QStringLiteral("VAR_ORDER"), Variant(EditOrder->currentIndex()));
    repo->SetVariable(QStringLiteral("VAR_ORDER_NAME"), Variant(EditOrder->currentText()));
    repo->Execute(0);
}

void RegisterVisitJournal()
{
    // The lookup makes a repeated call harmless: the class is registered only while its name is
    // still unknown.
    if (FindKnownForm(QStringLiteral("TVisitJournalForm")).isEmpty())
        RegisterKnownForm<TVisitJournalForm>();
}
