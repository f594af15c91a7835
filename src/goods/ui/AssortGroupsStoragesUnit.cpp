/*
 * Shows storages in the left grid and the requirements of the current one in the right grid, and
 * edits those requirements through TAssortPlans. Moving in Storages fires AfterScroll, which
 * reloads Requirements, so the right grid follows the left. Each action takes the current IDs from
 * the two data sets, hands them to a short-lived TAssortPlans on the main database and then leaves
 * the change in Requirements or reloads it. An ID of 0 stands for "no row" throughout, and the
 * commands that need a storage or a row stop on it. The sort order and the splitter width are read
 * in the constructor and written back in the destructor.
 */
#include "AssortGroupsStoragesUnit.h"

#include "AppIniFile.h"
#include "AssortPlans.h"
#include "BookQueries.h"
#include "BookWindowParts.h"
#include "DataSource.h"
#include "Exceptions.h"
#include "GetAssortGroupsStoragesUnit.h"
#include "RefListDataSet.h"
#include "p2RefElementAssortGroupsUnit.h"
#include "p2RefElementOrgsUnit.h"
#include "p2RefGoodsUnit.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kStoragesSection = QStringLiteral("TAssortGroupsStoragesForm");
// Width of the requirements pane when none is saved: of the 820 pixels the window starts with, 460
// are then left for the storages.
constexpr int kRequirementsDesignWidth = 360;

} // namespace

TAssortGroupsStoragesForm::TAssortGroupsStoragesForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AssortGroupsStoragesForm"));
    // Closing deletes the window, and that is what runs the destructor and saves the settings.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Ассортиментные планы на складах"));
    // Cancelling the plan dialog gives 0, which InsertGroup takes as "nothing chosen".
    SelectGroup = [] {
        Tp2RefElementAssortGroups e;
        return e.SelectDialog() ? e.IDInt() : qint64(0);
    };
    ExecPicker = [](TGetAssortGroupsStoragesForm &d) { return d.exec() == QDialog::Accepted; };
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    const TBookSortAndBar sort = AddBookSortAndBar(this, top, QStringLiteral("Сорт.:"), {QStringLiteral("Код"), QStringLiteral("Наименование")});
    EditOrder = sort.EditOrder;
    QToolBar *bar = sort.Bar;
    ActionInsert = AddBookAction(this, bar, "ActionInsert", QStringLiteral("Добавить товарный код"),
                                 {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::Key_F6)});
    ActionInsertGroup = AddBookAction(this, bar, "ActionInsertGroup", QStringLiteral("Добавить группу"),
                                      {QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::Key_F7)});
    ActionDelete = AddBookAction(this, bar, "ActionDelete", QStringLiteral("Удалить элемент из выделенной таблицы"), {QKeySequence(Qt::Key_Delete)});
    layout->addLayout(top);
    auto *buttons = new QHBoxLayout;
    BtnCopy = new QPushButton(QStringLiteral("Скопировать данные из выбранного склада"), this);
    BtnCopy->setObjectName(QStringLiteral("BtnCopy"));
    buttons->addWidget(BtnCopy);
    BtnClear = new QPushButton(QStringLiteral("Очистить данные по складу"), this);
    BtnClear->setObjectName(QStringLiteral("BtnClear"));
    buttons->addWidget(BtnClear);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    Splitter = new QSplitter(this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    FStoragesSource = new DataSource(this, &Storages);
    FRequirementsSource = new DataSource(this, &Requirements);
    GridStorages = new TzvDBGrid(Splitter);
    GridStorages->setObjectName(QStringLiteral("GridStorages"));
    SetBookColumns(GridStorages, {{"NAME", "Наименование"}, {"ID", "Код"}});
    GridStorages->Columns()[0]->SetWidth(260);
    GridStorages->SetReadOnly(true);
    GridStorages->SetDataSource(FStoragesSource);
    GridRequirements = new TzvDBGrid(Splitter);
    GridRequirements->setObjectName(QStringLiteral("GridRequirements"));
    SetBookColumns(GridRequirements, {{"NAME", "[Группа]/Товар"}});
    GridRequirements->Columns()[0]->SetWidth(320);
    GridRequirements->SetReadOnly(true);
    GridRequirements->SetDataSource(FRequirementsSource);
    Splitter->addWidget(GridStorages);
    Splitter->addWidget(GridRequirements);
    layout->addWidget(Splitter, 1);
    // Set before the first OpenStorages below, so that row changes in the storages reload the
    // right grid from the start.
    Storages.AfterScroll = [this](DataSet &) { OpenRequirements(0); };
    const bool edit = RefCheckPolicy(QStringLiteral("REF:ASSORTGROUPS:STORAGES:EDIT"));
    // The enabled state doubles as the edit right: AddFromRefGoods passes ActionInsert's state on
    // with the goods.
    for (QAction *a : {ActionInsert, ActionInsertGroup, ActionDelete})
        a->setEnabled(edit);
    connect(ActionInsert, &QAction::triggered, this, [this] { OpenRefGoods(StorageID()); });
    connect(ActionInsertGroup, &QAction::triggered, this, [this] { InsertGroup(); });
    connect(ActionDelete, &QAction::triggered, this, [this] { DeleteExecute(); });
    connect(BtnCopy, &QPushButton::clicked, this, [this] { CopyExecute(); });
    connect(BtnClear, &QPushButton::clicked, this, [this] { ClearExecute(); });
    resize(820, 480);
    // An error while reading the settings or opening the storages becomes a hint, and the window
    // still comes up with its sort box connected below.
    try {
        // A saved value outside the two sort entries is pulled into 0..1, so a 5 selects entry 1.
        EditOrder->setCurrentIndex(std::clamp(GetAppIniFile()->ReadInteger(kStoragesSection, QStringLiteral("order"), 1), 0, 1));
        const int width = std::max(GetAppIniFile()->ReadInteger(kStoragesSection, QStringLiteral("splitter"), kRequirementsDesignWidth), 20);
        // The left pane keeps at least 1 pixel: a saved width of 900 gives 820 - 900 = -80, which
        // becomes 1.
        Splitter->setSizes({std::max(1, 820 - width), width});
        OpenStorages();
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
    // Connected only after the saved order is set; otherwise restoring it could load the storages
    // a second time.
    connect(EditOrder, &QComboBox::currentIndexChanged, this, [this] { OpenStorages(); });
}

TAssortGroupsStoragesForm::~TAssortGroupsStoragesForm()
{
    // The callback goes first, so nothing done to Storages from here on can reload Requirements in
    // a window that is being destroyed.
    Storages.AfterScroll = nullptr;
    // The sources are children of the window and outlive its data set members, so they must let go
    // of them here.
    FStoragesSource->SetDataSet(nullptr);
    FRequirementsSource->SetDataSet(nullptr);
    try {
        // The child widgets still exist in the destructor body; an error in saving must not leave
        // the destructor.
        GetAppIniFile()->WriteInteger(kStoragesSection, QStringLiteral("order"), EditOrder->currentIndex());
        GetAppIniFile()->WriteInteger(kStoragesSection, QStringLiteral("splitter"), Splitter->sizes().value(1, kRequirementsDesignWidth));
    } catch (const Exception &) {
    }
}

qint64 TAssortGroupsStoragesForm::StorageID() const { return BookCurrentID(Storages); }

void TAssortGroupsStoragesForm::OpenStorages()
{
    TWaitCursor cursor;
    GridStorages->setEnabled(false);
    // Enables the grid again on every way out, including an exception from the query.
    struct Restore
    {
        QWidget *w;
        ~Restore() { w->setEnabled(true); }
    } restore{GridStorages};
    TAssortPlans(RefListMainDatabase()).OpenStorages(Storages, EditOrder->currentIndex());
    // Loads the right side explicitly, so it matches the new storage list without depending on a
    // scroll event.
    OpenRequirements(0);
}

void TAssortGroupsStoragesForm::OpenRequirements(qint64 ID)
{
    TAssortPlans(RefListMainDatabase()).OpenRequirements(Requirements, StorageID(), ID);
}

void TAssortGroupsStoragesForm::ShowForm()
{
    ShowBookWindow(this);
}

qint64 TAssortGroupsStoragesForm::AddFromRefGoods(qint64 ID)
{
    return TAssortPlans(RefListMainDatabase()).AddGoodsToStorage(Requirements, StorageID(), ID, ActionInsert->isEnabled());
}

void TAssortGroupsStoragesForm::InsertGroup()
{
    // The storage is fixed before the plan dialog opens, and the plan is added to that one.
    const qint64 storage = StorageID();
    if (storage == 0) {
        CreateHintW(QStringLiteral("Не указан склад"));
        return;
    }
    const qint64 group = SelectGroup();
    if (group == 0)
        return;
    TAssortPlans(RefListMainDatabase()).AddGroupToStorage(Requirements, storage, group);
}

void TAssortGroupsStoragesForm::DeleteExecute()
{
    const qint64 id = BookCurrentID(Requirements);
    // With no current row the question is not asked at all; only the answer 1 goes on.
    if (id == 0 || GetConfirm(QStringLiteral("Удалить запись?")) != 1)
        return;
    // The database comes first: if this throws, the row stays in the grid and still matches what
    // is stored.
    TAssortPlans(RefListMainDatabase()).DeleteRequirement(id);
    Requirements.Delete();
}

void TAssortGroupsStoragesForm::ClearExecute()
{
    const qint64 storage = StorageID();
    if (storage == 0 || GetConfirm(QStringLiteral("Очистить данные по выбранному складу")) != 1)
        return;
    TAssortPlans(RefListMainDatabase()).ClearStorage(storage);
    // Many rows may have gone at once, so the list is read again instead of being edited row by
    // row.
    OpenRequirements(0);
}

void TAssortGroupsStoragesForm::CopyExecute()
{
    if (StorageID() == 0) {
        CreateHintW(QStringLiteral("Не указан склад"));
        return;
    }
    // The picker is owned here and lives to the end of the method, because its checked storages
    // and copy kind are read after the dialog has closed.
    std::unique_ptr<TGetAssortGroupsStoragesForm> picker;
    try {
        picker = std::make_unique<TGetAssortGroupsStoragesForm>(this);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы"));
        return;
    }
    if (!ExecPicker(*picker))
        return;
    TMyWait wait(QStringLiteral("Идет копирование данных"), this);
    const QList<qint64> targets = picker->CheckedIDs();
    // Accepting the picker with nothing checked ends in a hint and copies nothing.
    if (targets.isEmpty()) {
        CreateHintW(QStringLiteral("Не выбраны склады"));
        return;
    }
    TAssortPlans(RefListMainDatabase()).CopyToStorages(Requirements, targets, picker->CopyKind());
}
