/*
 * Runs the supplier contracts window, with the list on one tab and its filters on the other.
 * Refresh, insert and edit all end in Open, which copies the filter widgets into Query.Filter and
 * then either re-reads one contract or reloads the list on a query thread. FThread marks a load in
 * progress and makes Open ignore further requests. During the load the grid is detached from the
 * list, and the completion callback attaches it again. Filter choices and the period are restored
 * in the constructor and saved in the destructor.
 */
#include "ContractsInUnit.h"

#include "AppIniFile.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DM.h"
#include "RefLookups.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "EditContractInUnit.h"
#include "Exceptions.h"
#include "KnownForms.h"
#include "LedgerUiCommon.h"
#include "OrgsSpecGoodsUnit.h"
#include "PaymentFormsCommon.h"
#include "ToolbarHelperUnit.h"
#include "p2RefOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The period is saved and restored under this one name; changing it loses the periods users have
// already stored.
const QString kContractsInSection = QStringLiteral("TContractsInForm");

// Each entry gives the field name, the caption and the width. The name has to match a column
// returned by the contracts query.
const TLedgerGridColumn kContractsInColumns[] = {{"NAME_ORG", "Организация", 200},
                                                 {"DATE_DOC", "Дата", 80},
                                                 {"NUMBER_DOC", "Номер", 80},
                                                 {"DATE_START", "Дата начала действия", 90},
                                                 {"DATE_END", "Дата окончания действия", 90},
                                                 {"DAYS_END", "Срок действия", 70},
                                                 {"COMMENTS", "Комментарии", 150},
                                                 {"NAME_ORGS_ACCOUNTS", "Счет контрагента (наим)", 150},
                                                 {"ACCOUNT_ORGS_ACCOUNTS", "Счет контрагента", 150},
                                                 {"SUMMARY", "Сумма", 100},
                                                 {"DISCOUNT", "Скидка", 80},
                                                 {"NAME_STORAGE", "Внутр.предприятие/склад", 150},
                                                 {"PAY_DEADLINE", "Срок оплаты", 80},
                                                 {"ID_PUBLIC", "Идентификатор госконтракта", 120},
                                                 {"ID_PUBLIC1", "Реестровый номер контракта в ЕИС СЗ", 120},
                                                 {"NAME_ORGS_ACCOUNTS_STORAGE", "Счет нашего предприятия (наим)", 150},
                                                 {"ACCOUNT_ORGS_ACCOUNTS_STORAGE", "Счет нашего предприятия", 150},
                                                 {"BONUS_PERCENT", "Гонорары (%)", 70}};

} // namespace

TContractsInForm::TContractsInForm(QWidget *parent) : QWidget(parent)
{
    // Closing the window destroys it, so the destructor is the place where the thread is stopped
    // and the settings are saved.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Договоры с поставщиками"));
    resize(1000, 560);
    // The editor is held as a replaceable function. Whatever is put here must return the ID of the
    // saved contract, or 0 when there is nothing to reload.
    EditContract = [](bool editable, qint64 org, qint64 id) { return EditContractIn(editable, org, id); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    ActionRefresh = AddLedgerAction(ToolBar, QStringLiteral("Открыть"), QStringLiteral("Открыть/обновить информацию"), "ActionRefresh",
                                    QKeySequence(Qt::Key_F3));
    ActionInsert = AddLedgerAction(ToolBar, QStringLiteral("Новый"), QStringLiteral("Создать новый договор"), "ActionInsert",
                                   QKeySequence(Qt::Key_Insert));
    ActionEdit = AddLedgerAction(ToolBar, QStringLiteral("Редактировать"), QStringLiteral("Открыть и редактировать договор"), "ActionEdit",
                                 QKeySequence(Qt::Key_F2));
    ActionDelete = AddLedgerAction(ToolBar, QStringLiteral("Удалить"), QStringLiteral("Удалить договор"), "ActionDelete",
                                   QKeySequence(Qt::Key_Delete));
    ActionSpec = AddLedgerAction(ToolBar, QStringLiteral("Спецификация"), QStringLiteral("Спецификация договора"), "ActionSpec");

    auto *org = new QHBoxLayout;
    org->addWidget(new QLabel(QStringLiteral("поставщик/организация"), this));
    EditOrg = new TzvComboEdit(this);
    EditOrg->setObjectName(QStringLiteral("EditOrg"));
    org->addWidget(EditOrg, 1);
    LabRecordCount = new QLabel(this);
    LabRecordCount->setObjectName(QStringLiteral("LabRecordCount"));
    org->addWidget(LabRecordCount);
    layout->addLayout(org);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    // The data page is added before the settings page and so gets index 0, which
    // ActionRefreshExecute relies on when it switches to the list.
    Grid = AddJournalDataPage(PageControl, this, &Query.List, DS, kContractsInColumns);
    auto *settings = new QWidget(PageControl);
    settings->setObjectName(QStringLiteral("TabSettings"));
    auto *form = new QFormLayout(settings);
    EditStorage = new TzvComboEdit(settings);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    form->addRow(QStringLiteral("внутр.предприятия /склад"), EditStorage);
    auto *period = new QHBoxLayout;
    // Both pointers are taken by reference, so one call creates a date box with its "fix" check
    // box beside it and fills the two members.
    auto date = [&](DateEdit *&d, const char *name, QCheckBox *&fix, const char *fixName) {
        d = new DateEdit(settings);
        d->setObjectName(QLatin1String(name));
        fix = new QCheckBox(settings);
        fix->setObjectName(QLatin1String(fixName));
        period->addWidget(d);
        period->addWidget(fix);
    };
    date(EditMinDate, "EditMinDate", CheckFixMindate, "CheckFixMindate");
    date(EditMaxDate, "EditMaxDate", CheckFixMaxDate, "CheckFixMaxDate");
    period->addStretch(1);
    form->addRow(QStringLiteral("период документов"), period);
    EditStatus = new QComboBox(settings);
    EditStatus->setObjectName(QStringLiteral("EditStatus"));
    // The position of an item is what filtersToQuery sends as Status, and EditOrder works the same
    // way. The order of the names must therefore agree with how TContractsInQuery reads the index.
    EditStatus->addItems(TContractsInQuery::StatusNames());
    form->addRow(QStringLiteral("фильтрация по статусу"), EditStatus);
    EditOrder = new QComboBox(settings);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems(TContractsInQuery::OrderNames());
    form->addRow(QStringLiteral("сортировка"), EditOrder);
    PageControl->addTab(settings, QStringLiteral("Настройки"));

    connect(ActionRefresh, &QAction::triggered, this, &TContractsInForm::ActionRefreshExecute);
    connect(ActionInsert, &QAction::triggered, this, &TContractsInForm::ActionInsertExecute);
    connect(ActionEdit, &QAction::triggered, this, &TContractsInForm::ActionEditExecute);
    connect(ActionDelete, &QAction::triggered, this, &TContractsInForm::ActionDeleteExecute);
    connect(ActionSpec, &QAction::triggered, this, &TContractsInForm::ActionSpecExecute);
    Grid->OnDblClick = [this] { ActionEditExecute(); };
    // Keeps the "row of total" label in step with the cursor. The handler captures this, so the
    // destructor clears it.
    Query.List.AfterScroll = [this](DataSet &) { showRecordCount(); };

    // A failure while binding the boxes or reading the settings is shown as a hint and the window
    // still opens. The combo boxes already have their items here, so a saved choice has something
    // to select.
    try {
        new TToolbarHelper(ToolBar, true);
        BindComboEditToElement(EditOrg, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsInOrgs"));
        BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"));
        TAppIniFile &ini = *GetAppIniFile();
        ReadComponent(ini, EditStatus);
        ReadComponent(ini, EditOrder);
        RestoreJournalPeriod(kContractsInSection, CheckFixMindate, EditMinDate, CheckFixMaxDate, EditMaxDate);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Nothing is loaded yet, so the window starts on the filters; a refresh moves to the list.
    PageControl->setCurrentWidget(settings);
}

TContractsInForm::~TContractsInForm()
{
    // The thread goes first, because it fills Query.List and its completion callback uses this
    // form.
    StopPaymentQuery(FThread.data());
    Query.List.AfterScroll = nullptr;
    // Destructors are noexcept by default, so an exception leaving this one would end the program.
    // A failed save of the settings is therefore dropped.
    try {
        TAppIniFile &ini = *GetAppIniFile();
        WriteComponent(ini, EditStatus);
        WriteComponent(ini, EditOrder);
        SaveJournalPeriod(kContractsInSection, CheckFixMindate, EditMinDate, CheckFixMaxDate, EditMaxDate);
    } catch (const Exception &) {
    }
    // Query is a member and is destroyed before the QWidget base deletes the child widgets, so the
    // data source has to let go of the list while it still exists.
    DS->SetDataSet(nullptr);
}

void TContractsInForm::filtersToQuery()
{
    TContractsInFilter &f = Query.Filter;
    f.OrgID = ComboID(EditOrg);
    f.OrgText = EditOrg->text();
    f.StorageID = ComboID(EditStorage);
    f.StorageText = EditStorage->text();
    // A zero date means no lower bound and is passed on as zero. Only a date that was really
    // entered goes through the correction.
    f.MinDate = EditMinDate->Date() != 0 ? DM()->RefLookups().Reasons.CorrectMinDateSeeDoc(EditMinDate->Date()) : 0;
    f.MaxDate = EditMaxDate->Date();
    f.Status = EditStatus->currentIndex();
    f.Order = EditOrder->currentIndex();
}

void TContractsInForm::showRecordCount()
{
    // With the third of 120 rows current the label reads "3 из 120"; a closed list gives an empty
    // label.
    LabRecordCount->setText(Query.List.Active() ? QStringLiteral("%1 из %2").arg(Query.List.RecNo()).arg(Query.List.RecordCount()) : QString());
}

void TContractsInForm::Open(bool RefreshFull, qint64 ID)
{
    const QString errorHeader = QStringLiteral("Ошибка при генерации запроса по списку договоров");
    // A request made during a load is dropped, not queued, and its ID goes with it.
    if (FThread)
        return;
    try {
        filtersToQuery();
        if (!RefreshFull && ID != 0 && Query.List.Active()) {
            // This path runs on the calling thread and leaves the grid attached, since only one
            // contract is read. Locate then makes that contract current.
            Query.RefreshOne(ID);
            Query.List.Locate(QStringLiteral("ID"), Variant(ID));
            showRecordCount();
            return;
        }
        // The statement is built before anything is closed, so an error in building it leaves the
        // present list open. The grid is detached next, because the list is about to be filled
        // from another thread. ClearFields drops the old fields, so the new result brings its own.
        const TLedgerQuery q = Query.Statement(ID);
        DS->SetDataSet(nullptr);
        Query.List.Close();
        Query.List.ClearFields();
        FThread = StartPaymentQuery(this, &Query.List, QStringLiteral("Просмотр списка договоров"), q.SQL, q.Names, q.Values, errorHeader,
                                    [this, ID](TDBThread *) {
                                        // Cleared first, so that WaitOpen can finish and a new
                                        // Open is accepted again. ID is captured by value because
                                        // Open has long returned when this runs.
                                        FThread = nullptr;
                                        try {
                                            // The format is set again after every full load, since
                                            // ClearFields removed the previous field along with
                                            // its settings. Sums show two to four decimals, and
                                            // zero shows as a blank.
                                            if (Field *f = Query.List.FindField(QStringLiteral("SUMMARY")))
                                                f->DisplayFormat = QStringLiteral(",0.00##;; ;");
                                            if (Query.List.Active() && ID != 0)
                                                Query.List.Locate(QStringLiteral("ID"), Variant(ID));
                                        } catch (const Exception &e) {
                                            CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по картотеке"));
                                        }
                                        // Stands outside the try block, so the grid gets its list
                                        // back even after an error above. By now the cursor is
                                        // already on the requested contract.
                                        DS->SetDataSet(&Query.List);
                                        showRecordCount();
                                    });
        // No thread object means there is no load to wait for, so the grid is attached again at
        // once.
        if (!FThread)
            DS->SetDataSet(&Query.List);
    } catch (const Exception &e) {
        DS->SetDataSet(&Query.List);
        CreateHintE(e.message(), errorHeader);
    }
}

void TContractsInForm::WaitOpen()
{
    // FThread is a QPointer, so the wait ends when the callback clears it and also if the thread
    // object is deleted.
    WaitPaymentQuery([this] { return FThread != nullptr; });
}

void TContractsInForm::ActionRefreshExecute()
{
    // The current ID is evaluated before Open closes the list, which lets the reload return to the
    // same contract.
    Open(true, Query.CurrentID());
    PageControl->setCurrentIndex(0);
}

void TContractsInForm::ActionInsertExecute()
{
    const qint64 filter = ComboID(EditOrg);
    // The first argument says whether the organisation may be changed. With supplier 15 chosen and
    // the list open the call is (false, 15, 0); with no supplier chosen it is (true, 0, 0). The
    // last zero asks for a new contract.
    const qint64 id = EditContract(filter == 0, Query.List.Active() ? filter : 0, 0);
    if (id != 0)
        Open(false, id);
}

void TContractsInForm::ActionEditExecute()
{
    if (!Query.List.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    // In an open but empty list, editing, including a double click on the grid, turns into
    // creating a contract.
    if (Query.List.IsEmpty())
        return ActionInsertExecute();
    // The organisation of an existing contract is passed as fixed. A result of 0 leaves the list
    // as it is.
    const qint64 id = EditContract(false, Query.CurrentOrgID(), Query.CurrentID());
    if (id != 0)
        Open(false, id);
}

void TContractsInForm::ActionDeleteExecute()
{
    if (!Query.List.Active()) {
        CreateHintW(QStringLiteral("Необходимо сначала открыть таблицу"));
        return;
    }
    if (Query.List.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    // The date check comes before the question, so the user is not asked to confirm a deletion
    // that is not allowed. A contract without a date is checked with date 0.
    Field *date = Query.List.FieldByName(QStringLiteral("DATE_DOC"));
    if (!DM()->RefLookups().Reasons.CheckMinDateDocsEdit(date->IsNull() ? 0 : date->AsDateTime(), true))
        return;
    if (GetConfirm(QStringLiteral("Удалить выделенную запись?")) != mrOk)
        return;
    try {
        Query.Delete(Query.CurrentID());
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка"));
    }
    // Runs after a failed deletion as well, so the label shows the actual state of the list in
    // both cases.
    showRecordCount();
}

void TContractsInForm::ActionSpecExecute()
{
    if (!Query.List.Active()) {
        CreateHintW(QStringLiteral("Не открыт справочник договоров"));
        return;
    }
    if (Query.List.IsEmpty()) {
        CreateHintW(QStringLiteral("Сначала необходимо создать договор"));
        return;
    }
    // This window passes true as the first argument, while the contracts journal opens the same
    // goods window with false.
    ShowOrgsSpecGoods(true, Query.CurrentID());
}

void RegisterContractsIn()
{
    // The name is looked up first, so calling this function again does not register the form
    // twice. The string must stay equal to the class name.
    if (FindKnownForm(QStringLiteral("TContractsInForm")).isEmpty())
        RegisterKnownForm<TContractsInForm>();
}
