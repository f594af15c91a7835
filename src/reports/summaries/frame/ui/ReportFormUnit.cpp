/*
 * Runs the common life of a report window: building its controls, refreshing the result on a query
 * thread, showing it and storing its layout. Open locks the controls, empties the old result, lets
 * the subclass write the query and starts the thread; OpenTerminate then unlocks and either shows
 * FResult through DS or drops it. FThread marks a run in progress and FLocked a lock still to be
 * undone, and both paths out of a run clear them. Print, selection, export and the goods
 * drill-down read the same FResult and check IsShown first. The subclass must call InitFrame once
 * its own controls exist, because settings and filter pages are handled there.
 */
#include "ReportFormUnit.h"

#include "AppDataFolderUnit.h"
#include "AppIniFile.h"
#include "DBThread.h"
#include "DataModule.h"
#include "DataSource.h"
#include "GridColumnHelpers.h"
#include "ServiceRegistry.h"
#include "DocInterfaces.h"
#include "Exceptions.h"
#include "InterfaceIDGoodsUnit.h"
#include "InterfaceIDStorageUnit.h"
#include "InterfaceOpenUnit.h"
#include "InterfaceUserProgram.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "ReportFrameUnit.h"
#include "RepoManager.h"
#include "TaxSummary.h"
#include "TaxSummaryForm.h"
#include "ToolbarHelperUnit.h"
#include "zvControls.h"
#include "zvDBGridControl.h"
#include "zvShowHintUnit.h"
#include "zvdbGridSaver.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// A row of a filter page that ends in its caption ("field, field, caption") is laid out with
// the caption first: the caption moves to column 0 and the fields one column to the right.
// Rows without a trailing caption stay where they are.
void putCaptionsFirst(QGridLayout *grid)
{
    struct Cell
    {
        QLayoutItem *Item;
        int Row, Col, RowSpan, ColSpan;
    };
    std::vector<Cell> cells;
    for (int i = 0; i < grid->count(); ++i) {
        Cell c{grid->itemAt(i), 0, 0, 0, 0};
        grid->getItemPosition(i, &c.Row, &c.Col, &c.RowSpan, &c.ColSpan);
        cells.push_back(c);
    }
    // The rows hold pointers into cells, so cells must not grow from here on. Items that span
    // several rows are left out and keep their place.
    std::map<int, std::vector<Cell *>> rows;
    for (Cell &c : cells)
        if (c.RowSpan == 1)
            rows[c.Row].push_back(&c);
    bool moved = false;
    for (auto &[row, items] : rows) {
        Cell *last = *std::max_element(items.begin(), items.end(), [](Cell *l, Cell *r) { return l->Col < r->Col; });
        auto *caption = qobject_cast<QLabel *>(last->Item->widget());
        if (!caption || items.size() < 2 || last->ColSpan != 1)
            continue;
        // The caption itself reaches past its own column and counts as one. A second such item
        // means a field overlaps the caption's column, and the row is left alone.
        if (std::count_if(items.begin(), items.end(), [&](Cell *c) { return c->Col + c->ColSpan > last->Col; }) > 1)
            continue;
        // With fields in columns 0 and 1 and the caption in 2, the caption goes to 0 and the
        // fields to 1 and 2.
        for (Cell *c : items)
            c->Col = c == last ? 0 : c->Col + 1;
        // A caption without a buddy is tied to the row's first added item, or to the last added
        // one when the caption itself was added first.
        if (!caption->buddy())
            caption->setBuddy(items.front() == last ? items.back()->Item->widget() : items.front()->Item->widget());
        moved = true;
    }
    if (!moved)
        return;
    // Stretches belong to columns and not to items, so they are read before the items move.
    std::vector<int> stretch;
    for (int c = 0; c < grid->columnCount(); ++c)
        stretch.push_back(grid->columnStretch(c));
    // takeAt hands the items back without deleting them. They have to leave the grid before they
    // can be added at their new positions.
    while (grid->count() > 0)
        grid->takeAt(0);
    for (const Cell &c : cells)
        grid->addItem(c.Item, c.Row, c.Col, c.RowSpan, c.ColSpan);
    // Each stretch follows its fields one column to the right: 1, 0, 0 becomes 0, 1, 0, 0, with
    // the new caption column taking no spare width.
    for (int c = 0; c < int(stretch.size()); ++c)
        grid->setColumnStretch(c + 1, stretch[size_t(c)]);
    grid->setColumnStretch(0, 0);
}

const QString SelectedRule = QStringLiteral("SELECTED");
const QString DvigNNRight = QStringLiteral("REPORTS:DVIGNN");
const QString DefaultExportKey = QStringLiteral("defaultPMExportIndex");

// Keeps the status counter on the current record while a result is shown.
class StatusObserver : public DataSetObserver
{
public:
    explicit StatusObserver(std::function<void()> update) : FUpdate(std::move(update)) {}
    void DataSetEvent(DataSet &ds, DataEvent event, const Field *) override
    {
        // A dataset being destroyed must not be read any more, and while controls are disabled a
        // pass over many rows would refresh the label for each of them.
        if (event != DataEvent::Destroyed && !ds.ControlsDisabled())
            FUpdate();
    }

private:
    std::function<void()> FUpdate;
};

bool policy(const QString &key)
{
    // Without the user-program service there is nothing to ask, and the answer is true.
    const auto up = GetUserProgramInterface();
    return !up || up->CheckPolicy(key);
}

} // namespace

TReportForm::TReportForm(QWidget *parent) : QWidget(parent)
{
    // Creates the controls and their connections but leaves all per-window choices to InitFrame:
    // virtual calls made here would not yet reach the subclass.
    setAttribute(Qt::WA_DeleteOnClose);
    FResult = new MemDataSet;
    FStatusObserver = std::make_unique<StatusObserver>([this] { updateStatus(); });
    DS = new DataSource(this);
    thSummary = new TSummary(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    layout->addWidget(ToolBar);
    PanelTop = new TPanel(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    layout->addWidget(PanelTop);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(PageControl, 1);
    TabData = new QWidget(PageControl);
    TabData->setObjectName(QStringLiteral("TabData"));
    auto *dataLayout = new QVBoxLayout(TabData);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    Grid = new TzvDBGrid(TabData);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->SetDataSource(DS);
    Grid->SetDefaultColumnWidthLimit(DefaultColumnWidth);
    dataLayout->addWidget(Grid, 1);
    DBStatusLabel = new QLabel(TabData);
    DBStatusLabel->setObjectName(QStringLiteral("DBStatusLabel"));
    dataLayout->addWidget(DBStatusLabel);
    // The data page is added first and so has index 0, which OpenTerminate relies on when it
    // brings the result forward. Filter pages added later start at 1, where InitFrame opens the
    // window.
    PageControl->addTab(TabData, QStringLiteral("Данные"));

    RepoManager = new TRepoManager(this);
    RepoManager->setObjectName(QStringLiteral("RepoManager"));
    RepoManager->OnNeedData = [this](QObject *) { RepoNeedData(); };
    PMExport = new QMenu(this);
    PMExport->setObjectName(QStringLiteral("PMExport"));
    FResult->AddObserver(FStatusObserver.get());

    PMGrid = new QMenu(this);
    PMGrid->setObjectName(QStringLiteral("PMGrid"));
    auto *nSelect = PMGrid->addAction(QStringLiteral("Выделение"), this, &TReportForm::NSelectClick);
    nSelect->setObjectName(QStringLiteral("NSelect"));
    nSelect->setShortcut(QKeySequence(Qt::ALT | Qt::Key_S));
    SetDefaultMenuItem(nSelect);
    const struct
    {
        const char *name, *caption;
        TSelectionType type;
    } all[] = {{"NSelAll", "Выделить всё", TSelectionType::stAll}, {"NUnselAll", "Снять все пометки", TSelectionType::stNone},
               {"NInvertSel", "Инвертировать выделение", TSelectionType::stInvert}};
    for (const auto &a : all) {
        // A copy for the lambda, since the table is gone by the time the action is triggered.
        const TSelectionType t = a.type;
        QAction *act = PMGrid->addAction(QString::fromUtf8(a.caption), this, [this, t] { NSelAllClick(t); });
        act->setObjectName(QString::fromLatin1(a.name));
        if (t == TSelectionType::stAll)
            act->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    }
    ActionDvigNN = new QAction(QStringLiteral("Движение"), this);
    ActionDvigNN->setObjectName(QStringLiteral("ActionDvigNN"));
    ActionDvigNN->setToolTip(QStringLiteral("Движение по товарному коду"));
    connect(ActionDvigNN, &QAction::triggered, this, &TReportForm::ActionDvigNNExecute);
    Grid->SetPopupMenu(PMGrid);
    Grid->OnGetCellParams = [this](QObject *, Field *f, CellFont &font, TColor &bg, bool hl) { gridCellParams(f, font, bg, hl); };
}

TReportForm::~TReportForm()
{
    // A run still going stops and ends before the result it fills goes away.
    if (TDBThread *t = FThread.data()) {
        t->Terminate();
        t->wait();
        // Cuts the thread's links to the window, so a completion that is still pending cannot call
        // into a form being destroyed.
        t->SetReturnData(nullptr);
        t->OnTerminate = nullptr;
    }
    // The grid's default columns go with the result: they are stored while shown, and the grid
    // stores nothing more (a window closed before any result has none to store).
    if (Grid->Columns().GetState() == TzvDBGridColumns::csDefault || Grid->Columns().Count() == 0) {
        DropShownResult();
        Grid->SetSaverEnabled(false);
    }
    // The grid's source lets go of the result and the observer is removed before the delete, so
    // neither is left holding a dead dataset.
    DS->SetDataSet(nullptr);
    FResult->RemoveObserver(FStatusObserver.get());
    delete FResult;
}

// The name is that of the most derived class with Q_OBJECT, so each such window has its own
// section. Renaming the class would orphan its stored settings.
QString TReportForm::SettingsSection() const { return QString::fromLatin1(metaObject()->className()); }

CustomIniFile *TReportForm::ExportIni() const { return ReportDatabaseIni(); }

void TReportForm::InitFrame()
{
    try {
        NotSave = false;
        if (PageControl->count() > 1)
            PageControl->setCurrentIndex(1);
        // Selection stays nullptr in windows without selection, which is why its users test it
        // first.
        if (HasSelection())
            Selection = new TSelectionRowsHelper(Grid, 50);
        new TToolbarHelper(ToolBar, true);
        ActionDvigNN->setEnabled(policy(DvigNNRight));
        ReadSettings();
        if (!ExportSection().isEmpty()) {
            // The menu is filled before the stored default is applied, as an index means nothing
            // in an empty menu. The default is -1 when none was stored.
            if (CustomIniFile *ini = ExportIni())
                AddIniMenuItems(*ini, ExportSection(), PMExport, [this](QAction *a) { PMExportNClick(a); });
            SetDefaultMenuItemIndex(PMExport, GetAppIniFile()->ReadInteger(SettingsSection(), DefaultExportKey, -1), false);
        }
        // Registers the colours under the rule name that gridCellParams looks up for selected
        // rows.
        Grid->SetShowColumnProperty(SelectedRule, QString(), TColor(GetAppIniFile()->ColorSelected()),
                                    TColor(GetAppIniFile()->ColorSelectedBG()), true);
        // The filter pages put each caption before its field.
        for (int i = 0; i < PageControl->count(); ++i)
            if (QWidget *page = PageControl->widget(i); page != TabData)
                for (QGridLayout *grid : page->findChildren<QGridLayout *>())
                    putCaptionsFirst(grid);
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при открытии ") + Subject());
    }
    // From here on closeEvent may store settings; a window closed earlier would overwrite them
    // with values never read.
    FInitDone = true;
}

TDBThread *TReportForm::CreateThread()
{
    auto *t = new TDBThread(true, enUIB);
    t->DisconnectAfterExecute = true;
    return t;
}

bool TReportForm::IsShown() const { return DS->DataSet() && DS->DataSet()->Active(); }

void TReportForm::releaseLock()
{
    // Makes the call harmless without a lock, so each remembered control state is restored just
    // once.
    if (!FLocked)
        return;
    FLocked = false;
    EnableChildControls(this, emRestore, true);
}

void TReportForm::Open(bool WaitFor)
{
    // A second refresh during a run is ignored, as both would fill the same FResult.
    if (FThread || !CanOpen())
        return;
    TDBThread *th = nullptr;
    // A guarded pointer, because the wait window can be freed elsewhere and the failure path below
    // must not delete it twice.
    QPointer<TMyWait> wait;
    try {
        // The marks are row keys of the old result and must not carry over to the new one.
        if (Selection)
            Selection->Clear();
        th = CreateThread();
        EnableChildControlsExcept(this, emRememberDisable,
                                  {&TPanel::staticMetaObject, &QToolBar::staticMetaObject, &QToolButton::staticMetaObject},
                                  {}, true);
        FLocked = true;
        thSummary->Clear();
        // Comes before Close because the layout is stored only while the result is still active;
        // after Close, IsShown would be false and the user's column changes would be lost.
        DropShownResult();
        FResult->Close();
        th->SetReturnData(FResult);
        wait = new TMyWaitOpening(WaitText(), this, this, true, false, wpDefault, true, true);
        th->SetWaitForm(wait);
        th->FreeWaitForm = true;
        th->SQLText.clear();
        BuildQuery(th);
        // The guarded pointer lets the handler find out that the window is gone and do nothing.
        QPointer<TReportForm> self(this);
        th->OnTerminate = [self](TDBThread *t) {
            if (self)
                self->OpenTerminate(t);
        };
        if (FlagFileExists(QStringLiteral("DEBUG")))
            th->SaveSQLToFile(SettingsSection());
        // Set last before the start, so a failure while the query is built never leaves the window
        // looking busy.
        FThread = th;
        th->start();
    } catch (const Exception &e) {
        // The thread never ran, so no completion handler comes: the lock is released here.
        CreateHintE(e.message(), BuildErrorHeader());
        FThread = nullptr;
        // The thread goes before the wait window. If it takes the window with it, the guarded
        // pointer turns null and the next delete does nothing.
        delete th;
        delete wait.data();
        releaseLock();
        return;
    }
    // Waits until the completion handler has run or the thread is gone, however the run ended.
    if (WaitFor)
        WaitProcessingEvents([this] { return !FThread.isNull(); });
}

void TReportForm::OpenTerminate(TDBThread *Sender)
{
    try {
        // Unlocking and clearing FThread come before anything that can raise, so an error while
        // showing the result still leaves a window that can refresh again.
        releaseLock();
        FThread = nullptr;
        const bool keepStopped = Sender->Terminated() && ShowsStoppedResult();
        // A stopped run is shown only if the window allows it, no error was reported and the
        // result is open. With ShowsStoppedResult true but the result never opened, the last test
        // still drops it.
        if ((Sender->Terminated() && !keepStopped) || !Sender->ExceptionMessage().isEmpty() || !FResult->Active()) {
            FResult->Close();
            DropResults(Sender);
            updateStatus();
            return;
        }
        // The order matters: totals and formats are taken before the grid sees the data, columns
        // are laid out once the dataset is attached, and AfterShow can then work on finished
        // columns.
        TakeResults(Sender);
        DS->SetDataSet(FResult);
        layoutColumns();
        AfterShow(Sender);
        // The row to return to travels in the thread's "ID" parameter. When it is empty or the row
        // is no longer in the result, the first row becomes current.
        const Variant id = Sender->GetParam(QStringLiteral("ID"));
        if (id.isNullOrEmpty() || !LocateShownRow(id))
            FResult->First();
        Grid->viewport()->update();
        PageControl->setCurrentIndex(0);
        updateStatus();
    } catch (const Exception &e) {
        CreateHintE(e.message(), DoneErrorHeader());
    }
}

bool TReportForm::LocateShownRow(const Variant &id) { return FResult->Locate(RowKey(), id); }

void TReportForm::DropShownResult()
{
    TDBGridSaver *saver = Grid->Saver();
    // Only default columns are stored here. With no columns in the grid there is nothing to store,
    // and an empty layout would replace the user's.
    if (IsShown() && Grid->Columns().Count() > 0 && Grid->Columns().GetState() == TzvDBGridColumns::csDefault && saver
        && saver->Enabled())
        saver->SaveGrid();
    DS->SetDataSet(nullptr);
}

void TReportForm::layoutColumns()
{
    // Columns a window made its own stay as they are from one result to the next.
    if (Grid->Columns().GetState() != TzvDBGridColumns::csDefault)
        return;
    // Defaults go first so the stored layout, applied afterwards, has the last word.
    DefaultColumns();
    if (TDBGridSaver *saver = Grid->Saver(); saver && saver->Enabled()) {
        saver->LoadLayoutValues();
        saver->ApplyLayoutValues();
    }
}

void TReportForm::updateStatus()
{
    if (!IsShown()) {
        DBStatusLabel->clear();
        return;
    }
    // Reads like "5 : 120", the current record and the number of records.
    DBStatusLabel->setText(QString::number(FResult->RecNo()) + QStringLiteral(" : ") + QString::number(FResult->RecordCount()));
}

void TReportForm::gridCellParams(Field *field, CellFont &font, TColor &background, bool highlight)
{
    if (!IsShown())
        return;
    // Selection colours are set first and CellParams runs after them, so a window's own colours
    // can override them. A result without the key column simply shows no marks.
    if (Selection && Selection->SelectionCount() > 0) {
        Field *key = FResult->FindField(RowKey());
        if (key && Selection->IsSelected(key->AsString()))
            Grid->ShowColumnProperties()->GetValue(SelectedRule, field, font, background);
    }
    CellParams(field, font, background, highlight);
}

void TReportForm::SpButtonPrintClick()
{
    if (!IsShown()) {
        CreateHintW(QStringLiteral("Таблица не открыта!"));
        return;
    }
    RepoManager->SetDataSet(FResult);
    RepoManager->Execute(0);
}

bool TReportForm::selectionReady()
{
    // A window without selection returns quietly, while a result that is not shown or has no rows
    // tells the user why nothing happens.
    if (!Selection)
        return false;
    if (!IsShown()) {
        CreateHintW(QStringLiteral("Таблица не открыта"));
        return false;
    }
    if (FResult->IsEmpty()) {
        CreateHintW(QStringLiteral("Таблица пуста"));
        return false;
    }
    return true;
}

void TReportForm::NSelectClick()
{
    // The key is read only after the check, as without a current row there is no key to mark.
    if (selectionReady())
        Selection->InvertSelection(FResult->FieldByName(RowKey())->AsString());
}

void TReportForm::NSelAllClick(TSelectionType SelType)
{
    if (selectionReady())
        Selection->SetSelectionAll(SelType, RowKey());
}

void TReportForm::CheckNDSClick() { ShowSummary(thSummary, true); }

void TReportForm::PMExportNClick(QAction *Item)
{
    if (!Item)
        return;
    // The chosen script becomes the default, which the tool button runs next time and closeEvent
    // stores.
    SetDefaultMenuItem(Item);
    // The tool tip carries the script file. The variables are collected at the click, so they
    // reflect the filters as they stand then.
    RunReportExportScript({Item->text(), Item->toolTip(), IsShown() ? FResult : nullptr, ScriptVars()});
}

void TReportForm::ToolButtonScriptsClick()
{
    const int i = GetDefaultMenuItemIndex(PMExport, true);
    QList<QAction *> items;
    for (QAction *a : PMExport->actions())
        if (!a->isSeparator())
            items << a;
    // The index counts separators too, so it is checked against the full action list. With no
    // default (-1), or one that falls on a separator, the first real item runs; an empty menu does
    // nothing.
    if (i >= 0 && i < PMExport->actions().size() && !PMExport->actions().at(i)->isSeparator())
        PMExportNClick(PMExport->actions().at(i));
    else if (!items.isEmpty())
        PMExportNClick(items.first());
}

qint64 TReportForm::CurrentGoodsID() const
{
    if (!IsShown())
        return 0;
    // Returns 0 without a shown result or without an ID_GOODS column, so callers can take 0 as no
    // goods.
    Field *f = FResult->FindField(QStringLiteral("ID_GOODS"));
    return f ? f->AsLargeInt() : 0;
}

void TReportForm::ActionDvigNNExecute()
{
    if (!IsShown() || !policy(DvigNNRight))
        return;
    // Both values are read before the other window is created, while this one's current row and
    // filters are still those the user clicked on.
    const qint64 goods = CurrentGoodsID();
    const qint64 storage = FilterStorageID();
    QWidget *w = CreateFormWithWaitCursor(
        [](QWidget *owner) { return CreateKnownForm(QStringLiteral("TDvigNNForm"), owner); }, nullptr, false);
    if (!w)
        return;
    AdjustFormStyleToInterface(w);
    w->show();
    // The target is reached through interfaces, and a form that lacks one is just not given that
    // value. A storage of 0 means none chosen and is not passed.
    if (IInterfaceIDGoods *g = GetIInterfaceIDGoods(w))
        g->SetIDGoods(goods);
    if (storage != 0)
        if (IInterfaceIDStorage *s = GetIInterfaceIDStorage(w))
            s->SetIDStorage(storage);
    // Opening comes after the goods and storage are set, otherwise the movement would be collected
    // without them.
    if (GetAppIniFile()->AutoOpenDvig()) {
        if (IInterfaceOpen *o = GetIInterfaceOpen(w))
            o->Open(0, 0);
    } else {
        CreateHintI(QStringLiteral("Уточните параметры и нажмите кнопку \"открыть/обновить\""));
    }
}

void TReportForm::AddVATColumns()
{
    for (const TReportColumn &c : ReportVATColumns(DMGetEnumArr(QStringLiteral("nds"))))
        AddGridColumn(Grid, c.FieldName, c.Title, c.Width, -1);
}

void TReportForm::AddGoodsGroupColumns()
{
    const int at = FindGridColumnIndex(Grid, QStringLiteral("goods_groups_code"));
    const auto dm = GetService<IDMInterface>();
    if (at < 0 || !dm)
        return;
    // The new columns take over the width of the goods_groups_code column.
    const int width = Grid->Columns().Items(at)->Width();
    // With that column at index 4, the calls pass positions 3, 4, 5 and so on, which keeps the
    // categories in their given order.
    int position = at - 1;
    for (const TReportColumn &c : ReportGoodsGroupColumns(dm->GetDB(), width))
        AddGridColumn(Grid, c.FieldName, c.Title, c.Width, position++);
}

void TReportForm::closeEvent(QCloseEvent *event)
{
    try {
        // Nothing is stored when NotSave is set or InitFrame has not finished.
        if (!NotSave && FInitDone) {
            if (!ExportSection().isEmpty())
                GetAppIniFile()->WriteInteger(SettingsSection(), DefaultExportKey, GetDefaultMenuItemIndex(PMExport, true));
            WriteSettings();
        }
    } catch (const Exception &e) {
        CreateHintE(e.message(), QStringLiteral("Ошибка при закрытии формы ") + Subject());
    }
    // Cleared so a repeated close event stores nothing more. The base handler runs even after a
    // failed save, so an error in the settings cannot keep the window open.
    FInitDone = false;
    QWidget::closeEvent(event);
}
