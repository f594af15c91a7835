/*
 * Shows the standard routes in a master list with two dependent lists, the route's points and its
 * sub-routes. A cursor move in the main list fires MainCDS.AfterScroll, which rereads both
 * dependent lists for CurrentRoute(); RefreshMain reads them itself, because that handler is muted
 * while the routes load. Changes check FCanEdit first, go through a dialog or a TStdWaybills call,
 * and then reload the affected list. A reload detaches the list's data source, fills the dataset
 * and attaches it again.
 */
#include "StdWaybillUnit.h"

#include "AppIniFile.h"
#include "DMQueries.h"
#include "DataSource.h"
#include "EditStdWaybillUnit.h"
#include "Exceptions.h"
#include "FBUserProgram.h"
#include "GridColumnHelpers.h"
#include "SelectStdWaybillUnit.h"
#include "StdWaybills.h"
#include "zvConfirmUnit.h"
#include "zvCursorUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

TStdWaybills stdWaybillsOfDM() { return TStdWaybills(DMDB()); }

// Gives 0 for a closed or empty dataset, for one without an ID field and for a null ID, so callers
// can treat 0 as "no current row".
qint64 currentId(const MemDataSet &ds)
{
    const Field *f = ds.Active() && !ds.IsEmpty() ? ds.FindField(QStringLiteral("ID")) : nullptr;
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}

// Reads a list under a wait cursor with its display frozen and puts the cursor on ID (the
// former current row when 0).
void reloadList(MemDataSet &ds, qint64 ID, const std::function<void(MemDataSet &)> &read)
{
    // The former row has to be read before Close, since currentId gives 0 for a closed dataset.
    // With ID 0 and the cursor on row 17, keep is 17 and the cursor returns there; if 17 is no
    // longer in the new data, or keep is 0, the cursor goes to the first row.
    const qint64 keep = ID ? ID : currentId(ds);
    TWaitCursor cursor;
    // Stays in force until the function returns, so it also covers Locate and First; the
    // AfterScroll handler of the main list tests ControlsDisabled and ignores these moves.
    ControlsDisabler frozen(&ds);
    ds.Close();
    read(ds);
    if (keep == 0 || !ds.Locate(QStringLiteral("ID"), Variant(keep)))
        ds.First();
}

// What makePane hands back to the constructor. The pointers are borrowed: the objects belong to
// their Qt parents, so a copy of this struct can be dropped freely.
struct ListPane
{
    QWidget *Widget;
    TzvDBGrid *Grid;
    QAction *Refresh, *Edit, *Add, *Delete;
};

// Builds one titled list with toolbar and read-only grid. The stem keeps object names distinct
// between the three panes: "Rows" gives ToolBarRows, GridRows and ActionEditRows. The data source
// is created by the caller and stays the caller's.
ListPane makePane(QWidget *owner, const QString &title, const QString &stem, DataSource *ds,
                  std::initializer_list<std::pair<const char *, const char *>> columns)
{
    auto *w = new QWidget(owner);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(new QLabel(title, w));
    auto *bar = new QToolBar(w);
    bar->setObjectName(QStringLiteral("ToolBar") + stem);
    auto act = [&](const QString &caption, const QString &name) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(name + stem);
        return a;
    };
    // Braced initialisers are evaluated left to right, so the order of these act calls is also the
    // order of the buttons on the toolbar. Grid is null at first and is filled in below.
    ListPane p{w, nullptr, act(QStringLiteral("Открыть/обновить"), QStringLiteral("ActionRefresh")),
               act(QStringLiteral("Редактировать"), QStringLiteral("ActionEdit")), act(QStringLiteral("Добавить"), QStringLiteral("ActionAdd")),
               act(QStringLiteral("Удалить"), QStringLiteral("ActionDelete"))};
    l->addWidget(bar);
    p.Grid = new TzvDBGrid(w);
    p.Grid->setObjectName(QStringLiteral("Grid") + stem);
    p.Grid->SetReadOnly(true);
    p.Grid->SetDataSource(ds);
    int pos = 0;
    // Columns appear in the order of the list passed in, as pos counts up from 0. Captions go
    // through fromUtf8 because they hold Cyrillic text, while field names are plain Latin.
    for (const auto &[field, caption] : columns)
        AddGridColumn(p.Grid, QLatin1String(field), QString::fromUtf8(caption), 120, pos++);
    l->addWidget(p.Grid, 1);
    return p;
}

} // namespace

TStdWaybillForm::TStdWaybillForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StdWaybillForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Стандартные маршруты (наборы путевых листов)"));
    resize(900, 600);
    FDSMain = new DataSource(this);
    FDSRows = new DataSource(this);
    FDSSibling = new DataSource(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter2 = new QSplitter(Qt::Horizontal, Splitter1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    const ListPane main = makePane(this, QStringLiteral("Список маршрутов"), QStringLiteral("Main"), FDSMain,
                                   {{"ID", "ID"}, {"NAME", "Наименование маршрута"}, {"COMMENTS", "Комментарий"}, {"REGDT", "regdt"}});
    const ListPane rows = makePane(this, QStringLiteral("Состав выбранного маршрута"), QStringLiteral("Rows"), FDSRows,
                                   {{"ROW_ORDER", "№ п.п."}, {"NAME_ORG", "Организация"}, {"COMMENTS", "Комментарии"},
                                    {"ID_ORGS", "Код орг."}, {"REGDT", "regdt"}, {"ID", "ID"}});
    const ListPane sib = makePane(this, QStringLiteral("Подмаршруты к выбранному"), QStringLiteral("Sibling"), FDSSibling,
                                  {{"NAME_SIBLING", "Маршрут"}, {"COMMENTS", "Комментарий"}, {"ID_SIBLING", "Код маршрута"}, {"REGDT", "regdt"}});
    // Splitter2 entered Splitter1 when it was created with it as parent, so the routes must be
    // inserted at index 0 to stand above it.
    Splitter1->insertWidget(0, main.Widget);
    Splitter2->addWidget(rows.Widget);
    Splitter2->addWidget(sib.Widget);
    layout->addWidget(Splitter1, 1);
    GridMain = main.Grid;
    GridRows = rows.Grid;
    GridSibling = sib.Grid;
    ActionRefreshMain = main.Refresh, ActionEditMain = main.Edit, ActionAddMain = main.Add, ActionDeleteMain = main.Delete;
    ActionRefreshRows = rows.Refresh, ActionEditRows = rows.Edit, ActionAddRows = rows.Add, ActionDeleteRows = rows.Delete;
    ActionRefreshSibling = sib.Refresh, ActionEditSibling = sib.Edit, ActionAddSibling = sib.Add, ActionDeleteSibling = sib.Delete;

    auto *popup = new QMenu(GridRows);
    ActionMoveUp = popup->addAction(QStringLiteral("Переместить вверх"));
    ActionMoveUp->setObjectName(QStringLiteral("ActionMoveUp"));
    ActionMoveUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    ActionMoveDown = popup->addAction(QStringLiteral("Переместить вниз"));
    ActionMoveDown->setObjectName(QStringLiteral("ActionMoveDown"));
    ActionMoveDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    for (QAction *a : {ActionMoveUp, ActionMoveDown}) {
        // The shortcuts work while the focus is in the points grid or its children, so Ctrl+Up and
        // Ctrl+Down keep their usual meaning in the other lists. This needs the actions added to
        // the grid itself, not just to the popup menu.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        GridRows->addAction(a);
    }
    GridRows->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridRows, &QWidget::customContextMenuRequested, this, [this, popup](const QPoint &p) { popup->popup(GridRows->mapToGlobal(p)); });

    connect(ActionRefreshMain, &QAction::triggered, this, [this] { RefreshMain(0); });
    connect(ActionRefreshRows, &QAction::triggered, this, [this] { RefreshRows(0); });
    connect(ActionRefreshSibling, &QAction::triggered, this, [this] { RefreshSibling(0); });
    connect(ActionEditMain, &QAction::triggered, this, [this] { EditMain(false); });
    connect(ActionAddMain, &QAction::triggered, this, [this] { EditMain(true); });
    connect(ActionDeleteMain, &QAction::triggered, this, &TStdWaybillForm::DeleteMain);
    connect(ActionEditRows, &QAction::triggered, this, [this] { EditRow(false); });
    connect(ActionAddRows, &QAction::triggered, this, [this] { EditRow(true); });
    connect(ActionDeleteRows, &QAction::triggered, this, &TStdWaybillForm::DeleteRow);
    connect(ActionEditSibling, &QAction::triggered, this, [this] { EditSibling(false); });
    connect(ActionAddSibling, &QAction::triggered, this, [this] { EditSibling(true); });
    connect(ActionDeleteSibling, &QAction::triggered, this, &TStdWaybillForm::DeleteSibling);
    connect(ActionMoveUp, &QAction::triggered, this, [this] { MovePoint(true); });
    connect(ActionMoveDown, &QAction::triggered, this, [this] { MovePoint(false); });
    // Without this test, cursor moves made while the routes are being loaded would trigger reads
    // of both dependent lists for rows that are just passed over.
    MainCDS.AfterScroll = [this](DataSet &ds) {
        if (FLoadingMain || ds.ControlsDisabled())
            return;
        RefreshRows(0);
        RefreshSibling(0);
    };

    // A failure in here is shown as a hint and the window still opens. If the policy check is what
    // fails, FCanEdit keeps its initial false and the lists stay read-only.
    try {
        // metaObject() called in a constructor or destructor resolves to this class, so both use
        // the same section name.
        const QString section = QString::fromLatin1(metaObject()->className());
        TAppIniFile *ini = GetAppIniFile();
        const int h = ini->ReadInteger(section, QStringLiteral("splitter1"), 250);
        const int w = ini->ReadInteger(section, QStringLiteral("splitter2"), 450);
        // The second pane gets the rest of the window but at least 100. At height 600 a stored 250
        // gives 250 and 350; a stored 700 would leave -100, which becomes 100.
        Splitter1->setSizes({h, std::max(100, height() - h)});
        Splitter2->setSizes({w, std::max(100, width() - w)});
        FCanEdit = UserProgram()->CheckPolicy(QStringLiteral("REF:STD_WAYBILLS:EDIT"));
        RefreshMain(0);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии формы"));
    }
    updateButtons();
    AdjustFormStyleToInterface(this);
}

TStdWaybillForm::~TStdWaybillForm()
{
    // The handler captures this and works on the dependent lists, so it is dropped before the
    // teardown starts.
    MainCDS.AfterScroll = nullptr;
    try {
        const QString section = QString::fromLatin1(metaObject()->className());
        GetAppIniFile()->WriteInteger(section, QStringLiteral("splitter1"), Splitter1->sizes().value(0));
        GetAppIniFile()->WriteInteger(section, QStringLiteral("splitter2"), Splitter2->sizes().value(0));
    } catch (const Exception &) {
    }
    // The datasets are members and are destroyed before QWidget deletes its children, the data
    // sources among them. Detaching here keeps a data source from pointing at a dataset that is
    // already gone.
    for (DataSource *ds : {FDSMain, FDSRows, FDSSibling})
        ds->SetDataSet(nullptr);
}

qint64 TStdWaybillForm::CurrentRoute() const { return currentId(MainCDS); }

// Edit and Add depend on the right alone, Delete also needs a row in its own list. RefreshRows and
// RefreshSibling call this last, so it sees the freshly loaded data, and RefreshMain gets it
// through them.
void TStdWaybillForm::updateButtons()
{
    ActionEditMain->setEnabled(FCanEdit);
    ActionAddMain->setEnabled(FCanEdit);
    ActionDeleteMain->setEnabled(FCanEdit && MainCDS.Active() && !MainCDS.IsEmpty());
    for (QAction *a : {ActionEditRows, ActionAddRows, ActionEditSibling, ActionAddSibling, ActionMoveUp, ActionMoveDown})
        a->setEnabled(FCanEdit);
    ActionDeleteRows->setEnabled(FCanEdit && RowsCDS.Active() && !RowsCDS.IsEmpty());
    ActionDeleteSibling->setEnabled(FCanEdit && SiblingCDS.Active() && !SiblingCDS.IsEmpty());
}

void TStdWaybillForm::RefreshMain(qint64 ID)
{
    FLoadingMain = true;
    FDSMain->SetDataSet(nullptr);
    try {
        reloadList(MainCDS, ID, [](MemDataSet &ds) { stdWaybillsOfDM().ReadRoutes(ds); });
    } catch (...) {
        // The flag has to be cleared on failure too, otherwise AfterScroll would go on ignoring
        // route changes.
        FLoadingMain = false;
        throw;
    }
    FDSMain->SetDataSet(&MainCDS);
    FLoadingMain = false;
    // The scroll handler was muted during the load, so the dependent lists are read here
    // explicitly, for the row the cursor has ended on.
    RefreshRows(0);
    RefreshSibling(0);
}

void TStdWaybillForm::RefreshRows(qint64 ID)
{
    FDSRows->SetDataSet(nullptr);
    const qint64 route = CurrentRoute();
    // Points of another route are closed first, so that reloadList finds no former row to return
    // to. Going from route 5 to route 7 starts on the first point, while refreshing route 5 again
    // keeps the current one.
    if (RowsCDS.Active() && RowsCDS.FindField(QStringLiteral("ID_STD_WAYBILLS")) && !RowsCDS.IsEmpty()
        && RowsCDS.FieldByName(QStringLiteral("ID_STD_WAYBILLS"))->AsLargeInt() != route)
        RowsCDS.Close();
    reloadList(RowsCDS, ID, [route](MemDataSet &ds) { stdWaybillsOfDM().ReadRows(ds, route); });
    FDSRows->SetDataSet(&RowsCDS);
    updateButtons();
}

void TStdWaybillForm::RefreshSibling(qint64 ID)
{
    FDSSibling->SetDataSet(nullptr);
    const qint64 route = CurrentRoute();
    // Same rule as for the points: the current sub-route is kept only if the list still belongs to
    // the same route.
    if (SiblingCDS.Active() && !SiblingCDS.IsEmpty() && SiblingCDS.FieldByName(QStringLiteral("ID_STD_WAYBILLS"))->AsLargeInt() != route)
        SiblingCDS.Close();
    reloadList(SiblingCDS, ID, [route](MemDataSet &ds) { stdWaybillsOfDM().ReadSiblings(ds, route); });
    FDSSibling->SetDataSet(&SiblingCDS);
    updateButtons();
}

void TStdWaybillForm::EditMain(bool New)
{
    if (!FCanEdit)
        return;
    // An id of 0 stands for a new route; it is also what CurrentRoute() gives when the list is
    // empty.
    const qint64 id = New ? 0 : CurrentRoute();
    TEditStdWaybillForm dlg(id, this);
    if (StdRoutesExecDialog()(&dlg) == QDialog::Accepted && dlg.SavedID())
        RefreshMain(dlg.SavedID());
}

void TStdWaybillForm::DeleteMain()
{
    if (!FCanEdit)
        return;
    if (!MainCDS.Active() || MainCDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица списка маршрутов не открыта или пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить маршрут?")) != mrConfirmOk)
        return;
    try {
        stdWaybillsOfDM().DeleteRoute(CurrentRoute());
        // Closing makes the current id 0, so the reload does not look for the deleted route and
        // starts on the first row. If DeleteRoute throws, the list stays open as it was.
        MainCDS.Close();
        RefreshMain(0);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TStdWaybillForm::EditRow(bool New)
{
    if (!FCanEdit)
        return;
    const qint64 route = CurrentRoute();
    // A point needs an owning route, so the dialog is not opened without one.
    if (route == 0) {
        CreateHintW(QStringLiteral("Не выбран маршрут, либо список маршрутов пуст"));
        return;
    }
    TEditStdWaybillRowForm dlg(New ? 0 : currentId(RowsCDS), route, this);
    if (StdRoutesExecDialog()(&dlg) == QDialog::Accepted && dlg.SavedID())
        RefreshRows(dlg.SavedID());
}

void TStdWaybillForm::DeleteRow()
{
    if (!FCanEdit)
        return;
    if (!RowsCDS.Active() || RowsCDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица состава маршрутов не открыта или пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить организацию из маршрута?")) != mrConfirmOk)
        return;
    try {
        // The key passed is the ID of the point row, not ID_ORGS of the organisation it refers to.
        stdWaybillsOfDM().DeletePoint(currentId(RowsCDS));
        RowsCDS.Close();
        RefreshRows(0);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TStdWaybillForm::EditSibling(bool New)
{
    if (!FCanEdit)
        return;
    const qint64 route = CurrentRoute();
    if (route == 0) {
        CreateHintW(QStringLiteral("Не выбран главный маршрут, либо список маршрутов пуст"));
        return;
    }
    TEditStdWaybillSiblingForm dlg(New ? 0 : currentId(SiblingCDS), route, this);
    if (StdRoutesExecDialog()(&dlg) == QDialog::Accepted && dlg.SavedID())
        RefreshSibling(dlg.SavedID());
}

void TStdWaybillForm::DeleteSibling()
{
    if (!FCanEdit)
        return;
    if (!SiblingCDS.Active() || SiblingCDS.IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица подмаршрутов не открыта или пуста"));
        return;
    }
    if (GetConfirm(QStringLiteral("Удалить подмаршрут из списка?")) != mrConfirmOk)
        return;
    try {
        // Deletes by the ID of the row, not by ID_SIBLING, which is the code of the sub-route
        // itself.
        stdWaybillsOfDM().DeleteSibling(currentId(SiblingCDS));
        SiblingCDS.Close();
        RefreshSibling(0);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}

void TStdWaybillForm::MovePoint(bool Up)
{
    if (!FCanEdit || !RowsCDS.Active() || RowsCDS.IsEmpty())
        return;
    try {
        // A result of 0 leaves the list as it is; otherwise the points are reread to show the new
        // order and the cursor is put on the returned id.
        if (const qint64 id = stdWaybillsOfDM().MovePoint(RowsCDS, Up))
            RefreshRows(id);
    } catch (const Exception &e) {
        CreateHintE(e.message());
    }
}
