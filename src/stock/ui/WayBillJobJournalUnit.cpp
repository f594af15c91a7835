/*
 * Shows the journal of additional jobs for waybills, loaded in a background thread, with filters
 * by storage, start date and undistributed jobs. Open(true) detaches the grid, locks the controls
 * and starts the load; OpenDone unlocks them, attaches the data and restores the cursor from
 * FLocateID. After an add or edit, Open(false) rereads just that one row. The journal is not
 * loaded on opening the window: the refresh action does that, and later filter changes reload it.
 */
#include "WayBillJobJournalUnit.h"

#include "AppIniFile.h"
#include "BackgroundListLoad.h"
#include "ComboeditClassHelper.h"
#include "DBThread.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "EditWayBillJobUnit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "WayBillJobs.h"
#include "p2RefElementOrgsUnit.h"
#include "zvComboEdit.h"
#include "zvConfirmUnit.h"
#include "zvControls.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvIniComponents.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

TWayBillJobJournalForm::TWayBillJobJournalForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WayBillJobJournalForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Доп.задания для путевых листов"));
    resize(1000, 560);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    auto act = [&](const QString &caption, const char *name, QKeySequence key) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        return a;
    };
    ActionRefresh = act(QStringLiteral("Открыть/обновить"), "ActionRefresh", {});
    ActionAdd = act(QStringLiteral("Добавить"), "ActionAdd", QKeySequence(Qt::Key_Insert));
    ActionEdit = act(QStringLiteral("Изменить"), "ActionEdit", QKeySequence(Qt::Key_F2));
    ActionDelete = act(QStringLiteral("Удалить"), "ActionDelete", {});
    layout->addWidget(bar);
    auto *params = new QHBoxLayout;
    EditStorage = new TzvComboEdit(this);
    EditStorage->setObjectName(QStringLiteral("EditStorage"));
    params->addWidget(EditStorage, 1);
    params->addWidget(new QLabel(QStringLiteral("- склад/торг.точка"), this));
    CheckEmptyIDWayBills = new QCheckBox(QStringLiteral("Не распределенные"), this);
    CheckEmptyIDWayBills->setObjectName(QStringLiteral("CheckEmptyIDWayBills"));
    params->addWidget(CheckEmptyIDWayBills);
    MinDateEdit = new DateEdit(this);
    MinDateEdit->setObjectName(QStringLiteral("MinDateEdit"));
    // A space and not an empty string, because Qt takes an empty special value text as none being
    // set.
    MinDateEdit->setSpecialValueText(QStringLiteral(" "));
    MinDateEdit->SetDate(0);
    params->addWidget(MinDateEdit);
    params->addWidget(new QLabel(QStringLiteral("- начиная с даты"), this));
    layout->addLayout(params);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    FDS = new DataSource(this);
    Grid->SetDataSource(FDS);
    layout->addWidget(Grid, 1);

    connect(ActionRefresh, &QAction::triggered, this, [this] { Open(true, 0); });
    connect(ActionAdd, &QAction::triggered, this, &TWayBillJobJournalForm::ActionAddExecute);
    connect(ActionEdit, &QAction::triggered, this, &TWayBillJobJournalForm::ActionEditExecute);
    connect(ActionDelete, &QAction::triggered, this, &TWayBillJobJournalForm::ActionDeleteExecute);
    // A double click does not pass through the action, so its enabled state, which follows the
    // edit right, is checked here.
    Grid->OnDblClick = [this] {
        if (ActionEdit->isEnabled())
            ActionEditExecute();
    };
    // Filter changes reload a journal that is already open; before the first load they just wait
    // for the refresh action. The lambda captures this alone, so the copies held by the
    // connections outlive the constructor.
    auto refreshIfOpen = [this] {
        if (MainCDS.Active())
            Open(true, 0);
    };
    connect(CheckEmptyIDWayBills, &QCheckBox::clicked, this, refreshIfOpen);
    connect(MinDateEdit, &QDateEdit::editingFinished, this, refreshIfOpen);

    try {
        // If the binding throws, FStorage may stay unset, which is why its users test it for null.
        FStorage = BindComboEditToElement(EditStorage, RefElementClass<tp2RefElementOrgs>(), QStringLiteral("FilterIsStorage"),
                                          [refreshIfOpen](QObject *) { refreshIfOpen(); });
        EditStorage->SetDirectInput(true);
        // The destructor writes the same two controls, so the lists in both places must match. The
        // storage is not among them.
        ReadComponents(*GetAppIniFile(), {CheckEmptyIDWayBills, MinDateEdit});
        FCanEdit = UserProgram()->CheckPolicy(QStringLiteral("OPER:WAYBILLJOB:EDIT"));
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы"));
    }
    for (QAction *a : {ActionAdd, ActionEdit, ActionDelete})
        a->setEnabled(FCanEdit);
    AdjustFormStyleToInterface(this);
}

TWayBillJobJournalForm::~TWayBillJobJournalForm()
{
    // The load works on MainCDS and reports back to this form, so it is stopped before anything
    // else is taken down.
    StopListLoad(FThread);
    try {
        Writecomponents(*GetAppIniFile(), {CheckEmptyIDWayBills, MinDateEdit});
    } catch (const Exception &) {
    }
    // FDS is a child object and is deleted after the member MainCDS, so it must let go of the
    // dataset first.
    FDS->SetDataSet(nullptr);
}

qint64 TWayBillJobJournalForm::currentID() const
{
    const Field *f = MainCDS.Active() && !MainCDS.IsEmpty() ? MainCDS.FindField(QStringLiteral("ID")) : nullptr;
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// The typed storage text counts only when no storage is selected. With storage 12 selected,
// IDStorage is 12 and StorageText stays empty; with " North " typed and nothing selected,
// IDStorage is 0 and StorageText is "North".
WayBillJobFilter TWayBillJobJournalForm::Filter() const
{
    WayBillJobFilter f;
    f.Undistributed = CheckEmptyIDWayBills->isChecked();
    f.IDStorage = FStorage ? FStorage->IDInt() : 0;
    if (f.IDStorage == 0)
        f.StorageText = EditStorage->text().trimmed();
    f.MinDate = MinDateEdit->Date();
    return f;
}

void TWayBillJobJournalForm::setControlsEnabled(bool on)
{
    for (QToolBar *b : findChildren<QToolBar *>())
        b->setEnabled(on);
    for (QWidget *w : {static_cast<QWidget *>(EditStorage), static_cast<QWidget *>(CheckEmptyIDWayBills), static_cast<QWidget *>(MinDateEdit)})
        w->setEnabled(on);
}

void TWayBillJobJournalForm::Open(bool full, qint64 ID)
{
    // Single-row path: it runs at once in the calling thread and does nothing for ID 0 or a
    // journal that has not been opened, so adding a job does not open the list.
    if (!full) {
        if (ID == 0 || !MainCDS.Active())
            return;
        try {
            TWaitCursor cursor;
            RefreshWayBillJobRow(MainCDS, ID, DMDB());
        } catch (const Exception &e) {
            CreateHintE(e.message(), QStringLiteral("Ошибка при открытии журнала доп.заданий для путевых листов"));
        }
        return;
    }
    if (IsRunning())
        return;
    try {
        // Taken before the load replaces the data, because OpenDone can no longer ask for the
        // former row. An explicit ID wins over the current row.
        FLocateID = ID ? ID : currentID();
        FDS->SetDataSet(nullptr);
        setControlsEnabled(false);
        const WayBillJobFilter filter = Filter();
        // The setup callback holds filter by reference, so it is valid only during this call; the
        // completion callback captures this alone. The filter is read from the controls
        // beforehand, so the thread setup works with fixed values.
        FThread = StartListLoad(this, MainCDS, QStringLiteral("Сбор данных"), [&](TDBThread &th) {
            SetupWayBillJobsThread(th, filter);
            if (FLocateID)
                th.SetParam(QStringLiteral("ID"), Variant(FLocateID));
        }, [this](TDBThread *t) { OpenDone(t); });
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при генерации запроса: ") + windowTitle());
        // With the start failed, the unlocking done in OpenDone cannot be counted on, so the
        // controls are released here.
        FThread = nullptr;
        setControlsEnabled(true);
    }
}

void TWayBillJobJournalForm::OpenDone(TDBThread *Sender)
{
    FThread = nullptr;
    setControlsEnabled(true);
    for (QAction *a : {ActionAdd, ActionEdit, ActionDelete})
        a->setEnabled(FCanEdit);
    try {
        // After a cancelled or failed load the dataset is closed and the grid stays detached, so a
        // partial list is not shown as a result.
        if (Sender->Terminated() || !Sender->ExceptionMessage().isEmpty() || !MainCDS.Active()) {
            MainCDS.Close();
            return;
        }
        FDS->SetDataSet(&MainCDS);
        // A row that no longer matches the filter is not found, and the cursor then goes to the
        // first one.
        if (FLocateID == 0 || !MainCDS.Locate(QStringLiteral("ID"), Variant(FLocateID)))
            MainCDS.First();
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса для отчетной формы: ") + windowTitle());
    }
}

void TWayBillJobJournalForm::ActionAddExecute()
{
    if (!FCanEdit)
        return;
    // The new job's storage comes from the filter, or else from the current row. With no storage
    // selected and the cursor on a row of storage 8, the dialog gets 8; with no row either it gets
    // 0.
    qint64 storage = FStorage ? FStorage->IDInt() : 0;
    if (storage == 0 && MainCDS.Active() && !MainCDS.IsEmpty()) {
        const Field *f = MainCDS.FindField(QStringLiteral("ID_STORAGE"));
        storage = f && !f->IsNull() ? f->AsLargeInt() : 0;
    }
    if (const qint64 id = EditWayBillJob(0, storage, this))
        Open(false, id);
}

void TWayBillJobJournalForm::ActionEditExecute()
{
    if (!FCanEdit)
        return;
    // A result of 0 means there is nothing to reread; otherwise the returned id picks the row to
    // update.
    if (const qint64 id = EditWayBillJob(currentID(), FStorage ? FStorage->IDInt() : 0, this))
        Open(false, id);
}

void TWayBillJobJournalForm::ActionDeleteExecute()
{
    if (!FCanEdit)
        return;
    const qint64 id = currentID();
    if (id == 0) {
        CreateHintW(QStringLiteral("Не открыта таблица или таблица пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить запись?")) != mrConfirmOk)
        return;
    try {
        // The database goes first: if it throws, the row stays in the grid. On success the row is
        // removed locally, which saves a full reload.
        DeleteWayBillJob(DMDB(), id);
        MainCDS.Delete();
        CreateHint(QStringLiteral("Задание удалено"));
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}
