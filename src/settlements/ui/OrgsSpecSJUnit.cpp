/*
 * Shows and edits the service rows of one contract, with Spec doing the database work and this
 * window the loading and dialogs. Open takes Spec.List away from the grid and lets a query thread
 * fill it; openTerminate then gives the list back to the grid and finds the wanted row. FThread is
 * the guard both share: while it is set, a further Open returns at once. The contract has to be
 * set with SetID before an Open without an ID, because that loads Spec.ID. A saved row leads back
 * into Open, so the grid shows what the database holds.
 */
#include "OrgsSpecSJUnit.h"

#include "AppIniFile.h"
#include "CustomIniFile.h"
#include "DataSource.h"
#include "DBThread.h"
#include "EditOrgsSpecSJUnit.h"
#include "Exceptions.h"
#include "KnownForms.h"
#include "LedgerUiCommon.h"
#include "PaymentFormsCommon.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Set by the constructor and cleared by the destructor. As a QPointer it also reads as null once
// the window object is gone.
QPointer<TOrgsSpecSJForm> gSpecForm;

const QString kSpecOrderKey = QStringLiteral("EditOrder");

} // namespace

TOrgsSpecSJForm::TOrgsSpecSJForm(QWidget *owner) : QDialog(owner)
{
    // Registered first, so Instance finds the window from here on and ShowOrgsSpecSJ does not make
    // a second one.
    gSpecForm = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window);
    resize(640, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    SpeedButtonRefresh = AddLedgerAction(ToolBar, QStringLiteral("Открыть / Обновить"), QStringLiteral("Открыть / Обновить"),
                                         "SpeedButtonRefresh");
    ActionInsert = AddLedgerAction(ToolBar, QStringLiteral("Создать запись"), QStringLiteral("Создать запись"), "ActionInsert",
                                   QKeySequence(Qt::Key_Insert));
    ActionEdit = AddLedgerAction(ToolBar, QStringLiteral("Изменить запись"), QStringLiteral("Изменить запись"), "ActionEdit",
                                 QKeySequence(Qt::Key_F2));
    ActionDelete = AddLedgerAction(ToolBar, QStringLiteral("Удалить запись"), QStringLiteral("Удалить запись"), "ActionDelete",
                                   QKeySequence(Qt::Key_Delete));
    auto *orderRow = new QHBoxLayout;
    orderRow->addWidget(new QLabel(QStringLiteral("сортировка"), this));
    EditOrder = new QComboBox(this);
    EditOrder->setObjectName(QStringLiteral("EditOrder"));
    EditOrder->addItems(TOrgsSpecSJ::OrderNames());
    orderRow->addWidget(EditOrder);
    orderRow->addStretch(1);
    layout->addLayout(orderRow);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetReadOnly(true);
    DS = new DataSource(this, &Spec.List);
    Grid->SetDataSource(DS);
    layout->addWidget(Grid, 1);
    // Goes through the action, so a double click and F2 take the same path into editRow.
    Grid->OnDblClick = [this] { ActionEdit->trigger(); };

    connect(SpeedButtonRefresh, &QAction::triggered, this, [this] { ActionRefreshExecute(); });
    connect(ActionInsert, &QAction::triggered, this, [this] { ActionInsertExecute(); });
    connect(ActionEdit, &QAction::triggered, this, [this] { ActionEditExecute(); });
    connect(ActionDelete, &QAction::triggered, this, [this] { ActionDeleteExecute(); });
    connect(EditOrder, &QComboBox::currentIndexChanged, this, [this](int i) { Spec.EditOrder = i; });

    // The index is stored under the class name, the same section and key the destructor writes.
    // The clamp keeps a damaged setting within the two orders: 7 becomes 1 and -3 becomes 0.
    const int order = GetAppIniFile()->ReadInteger(QString::fromLatin1(metaObject()->className()), kSpecOrderKey, 0);
    EditOrder->setCurrentIndex(std::clamp(order, 0, 1));
    // A stored 0 equals the index the box already has, so currentIndexChanged does not fire and
    // the handler above sets nothing. This assignment covers that case.
    Spec.EditOrder = EditOrder->currentIndex();
    SetID(0);
}

TOrgsSpecSJForm::~TOrgsSpecSJForm()
{
    // The thread fills Spec.List, a member of this window, so it must have ended before the
    // members are destroyed. StopPaymentQuery also drops the handler that would call
    // openTerminate.
    StopPaymentQuery(FThread.data());
    // The check leaves the pointer alone if a later window has already put itself there.
    if (gSpecForm == this)
        gSpecForm = nullptr;
    GetAppIniFile()->WriteInteger(QString::fromLatin1(metaObject()->className()), kSpecOrderKey, EditOrder->currentIndex());
}

TOrgsSpecSJForm *TOrgsSpecSJForm::Instance() { return gSpecForm.data(); }

void TOrgsSpecSJForm::SetID(qint64 Value)
{
    Spec.ID = Value;
    UpdateCaption();
}

void TOrgsSpecSJForm::UpdateCaption()
{
    // Caption may throw. The error is turned into a hint and a plain title, so SetID, which the
    // constructor calls too, still completes.
    try {
        setWindowTitle(Spec.Caption());
    } catch (const Exception &e) {
        setWindowTitle(QStringLiteral("Спецификация: "));
        CreateHintE(e.message());
    }
}

void TOrgsSpecSJForm::Open(qint64 ID, qint64 IDRow)
{
    const QString errorHeader = QStringLiteral("Ошибка при генерации спецификации");
    // A load is already running and owns Spec.List; closing the list now would pull it away from
    // the thread.
    if (FThread)
        return;
    try {
        Spec.EditOrder = EditOrder->currentIndex();
        // The grid must not read the list while the thread fills it, so it is detached before the
        // list is closed and its fields are cleared.
        DS->SetDataSet(nullptr);
        Spec.List.Close();
        Spec.List.ClearFields();
        // An ID of 0 means the contract in Spec.ID. IDRow travels in the lambda, because the row
        // can be looked up only after the rows have arrived.
        FThread = StartPaymentQuery(this, &Spec.List, QStringLiteral("Просмотр спецификации"), Spec.ListSQL(), {QStringLiteral("ID")},
                                    {Variant(ID != 0 ? ID : Spec.ID)}, errorHeader, [this, IDRow](TDBThread *t) { openTerminate(t, IDRow); });
        // Null means the start failed and openTerminate will not run, so the closed list is
        // attached again here.
        if (!FThread)
            DS->SetDataSet(&Spec.List);
    } catch (const Exception &e) {
        DS->SetDataSet(&Spec.List);
        CreateHintE(e.message(), errorHeader);
    }
}

void TOrgsSpecSJForm::openTerminate(TDBThread *Sender, qint64 IDRow)
{
    // Cleared before anything that can throw, so that IsOpening turns false and the next Open is
    // not refused.
    FThread = nullptr;
    try {
        // After a stop or an error the list is closed, so an incomplete result is not shown as the
        // whole specification.
        if (!PaymentQueryShown(Sender, &Spec.List))
            Spec.List.Close();
        // Open cleared the fields, so the format has to be set again after each load, and only on
        // a list that is open.
        if (Field *f = Spec.List.Active() ? Spec.List.FindField(QStringLiteral("PRICE")) : nullptr)
            f->DisplayFormat = QStringLiteral(",0.00##;; ;");
        DS->SetDataSet(&Spec.List);
        if (Spec.List.Active()) {
            Spec.List.First();
            if (IDRow != 0)
                Spec.List.Locate(QStringLiteral("ID"), Variant(IDRow));
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при завершении запроса по картотеке"));
    }
}

// Passes the current row's ID so that the reload returns to the same row; a closed list gives 0,
// which skips the search.
void TOrgsSpecSJForm::ActionRefreshExecute() { Open(0, Spec.List.Active() ? Spec.CurrentID() : 0); }

void TOrgsSpecSJForm::editRow(bool IsNew)
{
    if (!Spec.List.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    TEditOrgsSpecSJForm dlg(this);
    UpdateAllForms();
    // A new row starts as a default TRow. The dialog is filled only if the ID is not 0, so
    // otherwise it keeps its own initial values.
    TOrgsSpecSJ::TRow row;
    if (!IsNew)
        row = Spec.CurrentRow();
    if (row.ID != 0) {
        dlg.SetID_SERVICE_JOBS(row.IDServiceJobs);
        dlg.SetPrice(row.Price);
        dlg.SetQuantity(row.Quantity);
    }
    // The dialog object lives outside the loop, so a missing service or a failed save shows it
    // again with the user's input intact. Cancel, a missing contract and a successful save end the
    // loop.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return;
        row.IDServiceJobs = dlg.GetID_SERVICE_JOBS();
        row.Price = dlg.Price();
        row.Quantity = dlg.Quantity();
        const TOrgsSpecSJ::TRowCheck check = Spec.CheckRow(row);
        if (check == TOrgsSpecSJ::TRowCheck::NeedService) {
            CreateHintW(TOrgsSpecSJ::CheckText(check));
            continue;
        }
        if (check == TOrgsSpecSJ::TRowCheck::NoContract) {
            CreateHint(TOrgsSpecSJ::CheckText(check), QString(), -1, mtCustom);
            return;
        }
        try {
            const qint64 id = Spec.Save(row);
            // Reloads the window's contract and goes to the saved row, using the ID that Save
            // returned.
            Open(0, id);
            return;
        } catch (const Exception &e) {
            CreateHintE(e.message());
        }
    }
}

void TOrgsSpecSJForm::ActionDeleteExecute()
{
    if (!Spec.List.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Spec.List.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить запись?")) != 1)
        return;
    TWaitCursor wait;
    // An exception from Delete leaves the method here, so the message below appears only after a
    // delete that succeeded.
    Spec.Delete(Spec.CurrentID());
    CreateHint(QStringLiteral("Позиция удалена"), QString(), -1, mtCustom);
}

TOrgsSpecSJForm *ShowOrgsSpecSJ(qint64 ContractID)
{
    TOrgsSpecSJForm *f = TOrgsSpecSJForm::Instance();
    if (!f) {
        f = qobject_cast<TOrgsSpecSJForm *>(CreateFormWithWaitCursor([](QWidget *owner) { return new TOrgsSpecSJForm(owner); }));
        // The cast gives null if no window of this type was created, and the caller gets that
        // null.
        if (!f)
            return nullptr;
    }
    f->SetID(ContractID);
    f->Open();
    return f;
}

void RegisterOrgsSpecSJ()
{
    // The check makes a repeated call harmless: the form is registered once.
    if (FindKnownForm(QStringLiteral("TOrgsSpecSJForm")).isEmpty())
        RegisterKnownForm<TOrgsSpecSJForm>();
}
