/*
 * Lists the cash plans from an in-memory set and edits them through a dialog. Changes are written
 * directly to the database, after which Open() refills the whole list; Data itself is never edited
 * here. The index of EditOrder is the sort order given to OpenCashPlans and is kept in the
 * settings between windows. EditPlan and DeletePlan refuse to work until Open() has made Data
 * active.
 */
#include "RefCashPlanUnit.h"

#include "AppIniFile.h"
#include "BookQueries.h"
#include "BookWindowParts.h"
#include "CashPlans.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "EditCashPlanUnit.h"
#include "Exceptions.h"
#include "RefListDataSet.h"
#include "p2RefElementOrgsUnit.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvRefElementUnit.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kCashOrderKey = QStringLiteral("order");

} // namespace

TRefCashPlanForm::TRefCashPlanForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RefCashPlanForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Планы выручек"));
    ExecDialog = [](TEditCashPlanForm &d) { return d.exec() == QDialog::Accepted; };
    auto *layout = new QVBoxLayout(this);
    const TBookTopPanel top =
        AddBookTopPanel(this, layout, QStringLiteral("Сортировка:"), {QStringLiteral("Дата, склад"), QStringLiteral("Склад, дата")});
    EditOrder = top.EditOrder;
    LabelCount = top.LabelCount;
    ActionEdit = AddBookAction(this, top.Bar, "ActionEdit", QStringLiteral("Редактировать"), {QKeySequence(Qt::Key_F2)});
    ActionInsert = AddBookAction(this, top.Bar, "ActionInsert", QStringLiteral("Добавить"), {QKeySequence(Qt::Key_Insert)});
    ActionDelete = AddBookAction(this, top.Bar, "ActionDelete", QStringLiteral("Удалить"), {QKeySequence(Qt::Key_Delete)});
    // Data is a member while FSource is a child object, so Data is destroyed first; the destructor
    // has to detach the source for that reason.
    FSource = new DataSource(this, &Data);
    Grid = new TzvDBGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    SetBookColumns(Grid, {{"DATE_START", "Дата начала действия"}, {"NAME_STORAGE", "Склад"}, {"SUMMARY", "Сумма"}});
    // The column is taken by position: 2 is SUMMARY in the list above, so changing that list means
    // changing this index.
    Grid->Columns()[2]->SetAlignment(Qt::AlignRight);
    Grid->SetReadOnly(true);
    Grid->SetDataSource(FSource);
    layout->addWidget(Grid, 1);
    Data.AfterScroll = [this](DataSet &) { UpdateRecordLabel(LabelCount, Data); };
    connect(ActionEdit, &QAction::triggered, this, [this] { EditPlan(false); });
    connect(ActionInsert, &QAction::triggered, this, [this] { EditPlan(true); });
    connect(ActionDelete, &QAction::triggered, this, [this] { DeletePlan(); });
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { EditPlan(false); });
    // The right is checked once, so a later change reaches the actions only in a new window.
    const bool rights = RefCheckPolicy(QStringLiteral("REF:CASHPLAN"));
    for (QAction *a : {ActionEdit, ActionInsert, ActionDelete})
        a->setEnabled(rights);
    resize(640, 420);
    try {
        // A stored value outside the two orders is moved to the nearest one: 5 becomes 1 and -1
        // becomes 0.
        EditOrder->setCurrentIndex(std::clamp(GetAppIniFile()->ReadInteger(QStringLiteral("TRefCashPlanForm"), kCashOrderKey, 0), 0, 1));
        Open(0);
    } catch (const Exception &e) {
        // The window stays usable after a failed opening; while Data is not active, editing and
        // deleting only show a warning.
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы \"Планы выручек\""));
    }
    // Connected last, so restoring the stored order above does not open the list a second time.
    connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] { Open(0); });
}

TRefCashPlanForm::~TRefCashPlanForm()
{
    // The handler uses the window's label, so it is removed before the data set and the widgets
    // are taken apart.
    Data.AfterScroll = nullptr;
    FSource->SetDataSet(nullptr);
    try {
        GetAppIniFile()->WriteInteger(QStringLiteral("TRefCashPlanForm"), kCashOrderKey, EditOrder->currentIndex());
    } catch (const Exception &) {
    }
}

void TRefCashPlanForm::Open(qint64 ID)
{
    TWaitCursor cursor;
    OpenCashPlans(RefListMainDatabase(), Data, EditOrder->currentIndex(), ID);
    if (Field *f = Data.FindField(QStringLiteral("SUMMARY")))
        f->DisplayFormat = QStringLiteral(",0.00");
    // Updated here too, so the label does not depend on AfterScroll having fired during the
    // opening.
    UpdateRecordLabel(LabelCount, Data);
}

void TRefCashPlanForm::EditPlan(bool Insert)
{
    if (!Data.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    // 0 stands for a new plan: the dialog then opens without values from the list, and
    // SaveCashPlan receives 0 as the ID. The ID is taken before the dialog opens, so the save
    // concerns the row that was current then.
    const qint64 id = Insert ? 0 : BookCurrentID(Data);
    TEditCashPlanForm dialog(this);
    if (id != 0) {
        Field *date = Data.FieldByName(QStringLiteral("DATE_START"));
        dialog.SetDateStart(date->IsNull() ? 0 : date->AsDateTime());
        dialog.SetIDStorage(Data.FieldByName(QStringLiteral("ID_STORAGE"))->AsLargeInt());
        dialog.SetSummary(Data.FieldByName(QStringLiteral("SUMMARY"))->AsCurrency());
    }
    // The same dialog object is shown again after a refusal, so the input is kept. The loop ends
    // on cancel or after a save; only the sum and the storage are checked here.
    while (ExecDialog(dialog)) {
        const QString refused = CheckCashPlan(dialog.Summary(), dialog.IDStorage());
        if (!refused.isEmpty()) {
            CreateHintW(refused);
            continue;
        }
        // SaveCashPlan returns the ID of the plan, which Open() passes on when it refills the
        // list.
        Open(SaveCashPlan(RefListMainDatabase(), id, dialog.DateStart(), dialog.IDStorage(), dialog.Summary()));
        return;
    }
}

void TRefCashPlanForm::DeletePlan()
{
    if (!Data.Active()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return;
    }
    if (Data.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return;
    }
    // Only the answer 1 deletes; by now the list is known to be open and not empty, so there is a
    // row to ask about.
    if (GetConfirm(QStringLiteral("Удалить запись?")) != 1)
        return;
    DeleteCashPlan(RefListMainDatabase(), BookCurrentID(Data));
    Data.Close();
    Open(0);
}
