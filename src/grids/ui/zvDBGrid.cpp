/*
 * Implements a QTableView grid whose current row follows a dataset's cursor, with a column list,
 * bookmark-based multi-selection, fixed columns, multi-level titles, cell hints and colouring
 * rules. Column changes end in LayoutChanged, which hands the field names to the model or, if they
 * are the same, writes widths and visibility to the title header through SetColumnAttributes.
 * Width changes from the header come back through columnResized and colWidthsChanged, which cap
 * widths and may fit them to the window. Counters and flags such as FLayoutLock, FApplyingColumns
 * and FInColWidthChangedFunc keep these paths from calling each other without end. Keys run
 * through keyPressEvent, KeyDown and platformKey, in that order, and mouse clicks move the dataset
 * before they change the selection.
 */
#include "zvDBGrid.h"

#include "GridColors.h"
#include "GridSavers.h"
#include "Exceptions.h"
#include "QtColors.h"
#include "TitleBands.h"
#include "zvBookMark.h"
#include "zvConfirmUnit.h"
#include "zvFinder.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// In the default rounding mode ties go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

// The cell under the mouse the last time a hint was considered, for every grid of the process.
struct HintCell
{
    // A valid index has no negative row or column, so these start values match no cell and the
    // first cell under the mouse counts as new.
    int Row = -2;
    int Col = -2;
};
HintCell gHintCell;
} // namespace

// ---- columns ----

void TzvColumn::Changed()
{
    // A column without a collection or a grid just stores the new value, since there is no layout
    // to refresh.
    if (FCollection && FCollection->Grid())
        FCollection->Grid()->LayoutChanged();
}

void TzvColumn::SetFieldName(const QString &name)
{
    FFieldName = name;
    Changed();
}

::Field *TzvColumn::Field() const
{
    // The field is looked up by name on each call and not kept, so the result turns null as soon
    // as the grid has no active dataset or the name is empty.
    if (!FCollection || !FCollection->Grid())
        return nullptr;
    ::DataSet *ds = FCollection->Grid()->ActiveDataSet();
    return ds && !FFieldName.isEmpty() ? ds->FindField(FFieldName) : nullptr;
}

int TzvColumn::Index() const { return FCollection ? FCollection->IndexOf(this) : -1; }

void TzvColumn::SetTitleCaption(const QString &caption)
{
    FTitle.Caption = caption;
    Changed();
}

void TzvColumn::SetWidth(int w)
{
    // An unchanged width returns early and spares a layout pass. Widths that come from the header
    // are written to FWidth directly by columnResized and do not pass through here.
    if (w == FWidth)
        return;
    FWidth = w;
    Changed();
}

void TzvColumn::SetVisible(bool v)
{
    if (v == FVisible)
        return;
    FVisible = v;
    Changed();
}

void TzvColumn::SetAlignment(int a)
{
    FAlignment = a;
    Changed();
}

void TzvColumn::SetColor(TColor c)
{
    FColor = c;
    Changed();
}

void TzvColumn::SetFont(const QFont &f)
{
    FFont = f;
    Changed();
}

TzvColumn *TzvDBGridColumns::Add()
{
    // The default columns shown so far stay, now as the form's own.
    FState = csCustomized;
    FItems.push_back(std::make_unique<TzvColumn>(this));
    // Add and defaultColumns both draw ids from this counter, which Delete and Clear leave alone,
    // so a new column does not get the id of a removed one.
    FItems.back()->FID = FNextID++;
    if (FGrid)
        FGrid->LayoutChanged();
    // The list keeps ownership. The pointer survives further Add and Move calls, because the items
    // are held through unique_ptr, but it dangles after Delete, Clear or RebuildColumns removes
    // the column.
    return FItems.back().get();
}

// The index is not checked, so the caller must pass 0 to Count() - 1.
void TzvDBGridColumns::Delete(int i)
{
    FItems.erase(FItems.begin() + i);
    if (FGrid)
        FGrid->LayoutChanged();
}

void TzvDBGridColumns::Clear()
{
    // The grid shows no columns but the ones added from now on.
    FState = csCustomized;
    FItems.clear();
    if (FGrid)
        FGrid->LayoutChanged();
}

// The target is the position the column has after the move: moving 1 to 3 in A B C D gives A C D
// B. A bad source index is ignored, while a target out of range is clamped to the first or last
// place.
void TzvDBGridColumns::Move(int from, int to)
{
    if (from == to || from < 0 || from >= Count())
        return;
    to = std::clamp(to, 0, Count() - 1);
    auto item = std::move(FItems[from]);
    FItems.erase(FItems.begin() + from);
    FItems.insert(FItems.begin() + to, std::move(item));
    if (FGrid)
        FGrid->LayoutChanged();
}

int TzvDBGridColumns::IndexOf(const TzvColumn *c) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].get() == c)
            return i;
    return -1;
}

void TzvDBGridColumns::RebuildColumns()
{
    // The state has to be set before defaultColumns is called, because that method returns at once
    // unless the columns are in the default state.
    FState = csDefault;
    FItems.clear();
    if (FGrid) {
        FGrid->defaultColumns();
        FGrid->LayoutChanged();
    }
}

// ---- selected rows ----

bool TBookmarkList::Find(const Bookmark &b) const
{
    // A null bookmark counts as not selected, so a caller need not test what GetBookmark returned.
    return !b.isNull() && std::find(FList.begin(), FList.end(), b) != FList.end();
}

bool TBookmarkList::CurrentRowSelected() const
{
    ::DataSet *ds = FGrid->ActiveDataSet();
    return ds && Find(ds->GetBookmark());
}

// Adds or removes one bookmark. Selecting a bookmark twice keeps one entry, and deselecting an
// absent one changes nothing, so Count() is the number of distinct selected records.
void TBookmarkList::Select(const Bookmark &b, bool selected)
{
    if (b.isNull())
        return;
    auto it = std::find(FList.begin(), FList.end(), b);
    if (selected && it == FList.end())
        FList.push_back(b);
    else if (!selected && it != FList.end())
        FList.erase(it);
    FGrid->viewport()->update();
    // The indicator header has its own viewport, so repainting the cells alone would leave its row
    // marks stale.
    FGrid->verticalHeader()->viewport()->update();
}

void TBookmarkList::SetCurrentRowSelected(bool selected)
{
    ::DataSet *ds = FGrid->ActiveDataSet();
    if (ds)
        Select(ds->GetBookmark(), selected);
}

void TBookmarkList::Clear()
{
    if (FList.empty())
        return;
    FList.clear();
    FGrid->viewport()->update();
    FGrid->verticalHeader()->viewport()->update();
}

// Drops bookmarks that the dataset no longer accepts. Without an active dataset the whole
// selection goes, since nothing could confirm the bookmarks.
void TBookmarkList::Refresh()
{
    ::DataSet *ds = FGrid->ActiveDataSet();
    if (!ds) {
        FList.clear();
        return;
    }
    FList.erase(std::remove_if(FList.begin(), FList.end(), [ds](const Bookmark &b) { return !ds->BookmarkValid(b); }),
                FList.end());
}

void TBookmarkList::Delete()
{
    ::DataSet *ds = FGrid->ActiveDataSet();
    if (!ds)
        return;
    ControlsDisabler off(ds);
    // The loop runs over a copy because it erases from FList as it goes, which would invalidate
    // iterators into FList itself.
    const std::vector<Bookmark> list = FList;
    for (const Bookmark &b : list) {
        if (!ds->BookmarkValid(b))
            continue;
        ds->GotoBookmark(b);
        ds->Delete();
        // Erasing right after each deletion keeps the list true if a later Delete throws: the
        // records still to be deleted stay selected and the deleted ones are gone.
        FList.erase(std::remove(FList.begin(), FList.end(), b), FList.end());
    }
    // What is left at this point are bookmarks skipped as no longer valid.
    FList.clear();
}

// ---- the grid ----

TzvDBGrid::TzvDBGrid(QWidget *AOwner)
    : QTableView(AOwner), FColumns(this), FSelectedRows(this)
{
    // The order matters here: setModel creates the selection model that DataLink receives on the
    // next step, and both headers must exist before applyOptions uses them.
    FModel = new DataSetModel(this);
    setModel(FModel);
    FDataLink = new ::DataLink(FModel, selectionModel(), this);
    FTitleHeader = new TzvTitleHeader(this);
    setHorizontalHeader(FTitleHeader);
    FIndicator = new TzvIndicatorHeader(this);
    setVerticalHeader(FIndicator);
    setItemDelegate(new TzvDBGridDelegate(this));
    // Qt's own selection is off because selected rows are kept as bookmarks in FSelectedRows, and
    // HighlightCell decides from them and the active row what is highlighted.
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    FTitleFont = font();

    FGradientHighlightStartColor = DefaultGradientHighlightStartColor();
    FGradientHighlightEndColor = DefaultGradientHighlightEndColor();
    FGradientEndColor = DefaultGradientEndColor();
    FThisDefaultColor = FColor;
    FInCheckTitle = false;
    FIsLoaded = false;

    // The label has no parent, so it is a top-level window that can reach beyond the grid, and the
    // destructor has to delete it.
    FCellHint = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    FCellHint->setObjectName(QStringLiteral("CellHint"));
    FCellHint->setWordWrap(true);
    FCellHint->setAutoFillBackground(true);
    FCellHint->setMargin(2);
    FCellHint->setFrameShape(QFrame::Box);

    SEtRowSizing(true);
    SEtColmoving(true);
    FDrawingStyle = gdsGradient;

    FFinder = new TzvFinder(this);
    FTableSaver = new TDBTableSaver(this);
    FSaver = new TDBGridSaver(this);
    FzvBookMark = new TzvBookMark(this);
    FShowColumnProperties = new TShowColumnProperties(this);

    connect(FModel, &DataSetModel::layoutReset, this, &TzvDBGrid::dataLayoutReset);
    connect(FModel, &DataSetModel::stateChanged, this, [this] { FIndicator->viewport()->update(); });
    connect(FModel, &DataSetModel::currentRecordChanged, this, [this] {
        FIndicator->viewport()->update();
        viewport()->update();
    });
    // A model reset can put the header sections back to defaults, so widths and visibility are
    // written again from the column list.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { SetColumnAttributes(); });
    connect(FTitleHeader, &QHeaderView::sectionResized, this, &TzvDBGrid::columnResized);
    connect(FIndicator, &QHeaderView::sectionResized, this, &TzvDBGrid::rowHeightsChanged);
    applyOptions();
    applyDefaultRowHeight();
}

TzvDBGrid::~TzvDBGrid()
{
    HideCellHint();
    if (FSaver && FSaver->Enabled()) {
        // The layout is saved first, while columns and headers still exist. The saver is then
        // switched off before it is deleted.
        FSaver->SaveGrid();
        FSaver->SetEnabled(false);
    }
    delete FSaver;
    // The pointers are nulled because accessors such as SaverEnabled and HideCellHint test them
    // and may still be called during the rest of the teardown.
    FSaver = nullptr;
    delete FFinder;
    FFinder = nullptr;
    delete FzvBookMark;
    FzvBookMark = nullptr;
    delete FTableSaver;
    FTableSaver = nullptr;
    delete FCellHint;
    FCellHint = nullptr;
    if (FModel->DataSet())
        FModel->SetDataSet(nullptr);
}

// Runs at the latest on the first show and may be called again. The colour and row height are
// taken anew on each call, while the helpers are started once.
void TzvDBGrid::Loaded()
{
    FThisDefaultColor = FColor;
    SetCellHeights(FCellHeights);
    if (FIsLoaded)
        return;
    // The flag is set before the helpers run, so a Loaded call made from inside one of them does
    // not start them a second time.
    FIsLoaded = true;
    FFinder->Loaded();
    FzvBookMark->Loaded();
    FTableSaver->Loaded();
    FSaver->Loaded();
}

void TzvDBGrid::showEvent(QShowEvent *e)
{
    if (!FIsLoaded)
        Loaded();
    QTableView::showEvent(e);
}

::DataSource *TzvDBGrid::DataSource() const { return FDataLink->GetDataSource(); }

void TzvDBGrid::SetDataSource(::DataSource *source)
{
    // The bookmarks belong to the records of the old source and would mean nothing in the new one.
    FSelectedRows.Clear();
    FDataLink->SetDataSource(source);
}

::DataSet *TzvDBGrid::DataSetOf() const { return FDataLink->DataSet(); }

::DataSet *TzvDBGrid::ActiveDataSet() const { return FDataLink->Active() ? FModel->DataSet() : nullptr; }

bool TzvDBGrid::dataShown() const { return FDataLink->Active() && FColumns.Count() > 0; }

::Field *TzvDBGrid::SelectedField() const
{
    const int c = SelectedIndex();
    return c >= 0 && c < FColumns.Count() ? FColumns[c]->Field() : nullptr;
}

// ---- options and properties ----

void TzvDBGrid::SetOptions(TDBGridOptions o)
{
    // The selection has to go while the option is still on, because UnselectAll does nothing once
    // dgMultiSelect is off. Turning on or keeping the option leaves the selection alone.
    if (!(o & dgMultiSelect) && (FOptions & dgMultiSelect))
        FSelectedRows.Clear();
    FOptions = o;
    applyOptions();
}

void TzvDBGrid::applyOptions()
{
    FTitleHeader->setVisible(HasOption(dgTitles));
    FIndicator->setVisible(HasOption(dgIndicator));
    // Qt has one switch for both line directions, so the grid is on when either option asks for
    // lines.
    setShowGrid(HasOption(dgColLines) || HasOption(dgRowLines));
    setTabKeyNavigation(HasOption(dgTabs));
    FTitleHeader->setSectionResizeMode(HasOption(dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    FTitleHeader->setSectionsClickable(HasOption(dgTitleClick));
    FTitleHeader->setHighlightSections(false);
    // Editing needs both the option and a grid that is not read-only, which is why SetReadOnly
    // goes through this method too.
    setEditTriggers(HasOption(dgEditing) && !FReadOnly
                        ? (QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed)
                        : QAbstractItemView::NoEditTriggers);
    // Row lines add to the row height and column lines enter the title bands, so both heights are
    // worked out again after an option change.
    applyDefaultRowHeight();
    CheckTitleHeight();
    viewport()->update();
}

void TzvDBGrid::SetReadOnly(bool r)
{
    FReadOnly = r;
    applyOptions();
}

// The accessors below test their helper because the destructor deletes the helpers and nulls the
// pointers. A getter then gives false and a setter does nothing.
bool TzvDBGrid::SaverEnabled() const { return FSaver && FSaver->Enabled(); }
void TzvDBGrid::SetSaverEnabled(bool v) { if (FSaver) FSaver->SetEnabled(v); }
bool TzvDBGrid::SaverAutoPopup() const { return FSaver && FSaver->AutoPopup(); }
void TzvDBGrid::SetSaverAutoPopup(bool v) { if (FSaver) FSaver->SetAutoPopup(v); }
bool TzvDBGrid::SaverWidthOnly() const { return FSaver && FSaver->SaveWidthOnly(); }
void TzvDBGrid::SetSaverWidthOnly(bool v) { if (FSaver) FSaver->SetSaveWidthOnly(v); }
bool TzvDBGrid::SaverCannotAddColumns() const { return FSaver && FSaver->CannotAddColumns(); }
void TzvDBGrid::SetSaverCannotAddColumns(bool v) { if (FSaver) FSaver->SetCannotAddColumns(v); }
bool TzvDBGrid::TableSaverAutoPopup() const { return FTableSaver && FTableSaver->AutoPopup(); }
void TzvDBGrid::SetTableSaverAutoPopup(bool v) { if (FTableSaver) FTableSaver->SetAutoPopup(v); }
bool TzvDBGrid::FinderAutoPopup() const { return FFinder && FFinder->AutoPopup(); }
void TzvDBGrid::SetFinderAutoPopup(bool v) { if (FFinder) FFinder->SetAutoPopup(v); }
bool TzvDBGrid::BookMarkAutoPopup() const { return FzvBookMark && FzvBookMark->AutoPopup(); }
void TzvDBGrid::SetBookMarkAutoPopup(bool v) { if (FzvBookMark) FzvBookMark->SetAutoPopup(v); }

void TzvDBGrid::SetMaxColumnWidth(int v)
{
    FMaxColumnWidth = v;
    colWidthsChanged();
}

void TzvDBGrid::SetStrippedRows(int v)
{
    // The stored value is 0 or at least 2: -3 gives 0, 1 gives 2 and 5 stays 5.
    FStrippedRows = v < 0 ? 0 : (v == 1 ? 2 : v);
    viewport()->update();
}

void TzvDBGrid::SetStrippedColor(TColor c)
{
    FStrippedColor = c;
    viewport()->update();
}

void TzvDBGrid::SetFullRowSelectionColor(TColor c)
{
    FFullRowSelectionColor = c;
    viewport()->update();
}

void TzvDBGrid::SetTitleMinHeight(int v)
{
    // The value is a percentage of the standard row height. With a standard row of 20, a value of
    // 150 makes each title level at least 30 high.
    FTitleMinHeight = std::max(1, v);
    CheckTitleHeight();
}

void TzvDBGrid::SetLines3dV(Lines3dTYPE v)
{
    FLines3dV = v;
    if (isVisible())
        update();
}

void TzvDBGrid::SetLines3dH(Lines3dTYPE v)
{
    FLines3dH = v;
    if (isVisible())
        update();
}

void TzvDBGrid::SetCellLayout(TTextLayout v)
{
    FCellLayout = v;
    viewport()->update();
}

void TzvDBGrid::SetTitleLayout(TTextLayout v)
{
    FTitleLayout = v;
    FTitleHeader->viewport()->update();
}

void TzvDBGrid::SetGridLineWidth(int v)
{
    FGridLineWidth = std::max(0, v);
    applyDefaultRowHeight();
    CheckTitleHeight();
}

void TzvDBGrid::SEtRowSizing(bool v)
{
    FRowSizing = v;
    FIndicator->setSectionResizeMode(QHeaderView::Interactive);
}

void TzvDBGrid::SEtColmoving(bool v)
{
    FColMoving = v;
}

void TzvDBGrid::SetAutoSizeColumns(bool v)
{
    FAutoSizeColumns = v;
    colWidthsChanged();
}

void TzvDBGrid::SetDrawingStyle(TGridDrawingStyle s)
{
    FDrawingStyle = s;
    update();
    viewport()->update();
}

void TzvDBGrid::SetCheckTitle(bool v)
{
    FCheckTitle = v;
    if (v)
        CheckTitleHeight();
}

void TzvDBGrid::SetColor(TColor c)
{
    FColor = c;
    viewport()->update();
}

void TzvDBGrid::SetTitleFont(const QFont &f)
{
    FTitleFont = f;
    CheckTitleHeight();
}

int TzvDBGrid::CurrentRow() const
{
    // Without a current index the first row is assumed. The result counts in grid coordinates,
    // with the fixed rows in front, so it is not a model row.
    const int r = currentIndex().isValid() ? currentIndex().row() : 0;
    return r + FixedRows();
}

int TzvDBGrid::CurrentCol() const
{
    const int c = currentIndex().isValid() ? currentIndex().column() : 0;
    return c + IndicatorOffset();
}

int TzvDBGrid::LeftCol() const
{
    // The header gives -1 when no section lies at the left edge, and that is treated as the first
    // column.
    const int c = FTitleHeader->logicalIndexAt(0);
    return (c < 0 ? 0 : c) + IndicatorOffset();
}

int TzvDBGrid::RowCount() const { return FModel->rowCount() + FixedRows(); }

// ---- fixed columns ----

int TzvDBGrid::FixedCols() const { return FFixedCols; }

// Sets how many data columns the current cell may not enter. When data is shown and there is more
// than one column, at least one stays outside: with an IndicatorOffset of 1 and a ColCount of 6, v
// = 9 gives min(10, 5) = 5, so FFixedCols becomes 4. Without data the number is kept as given, and
// SetColumnAttributes limits it again when columns arrive.
void TzvDBGrid::SetFixedCols(int v)
{
    v = std::max(0, v);
    const int ind = IndicatorOffset();
    int gridCount = v + ind;
    if (dataShown() && FColumns.Count() > 1)
        gridCount = std::min(gridCount, ColCount() - 1);
    FFixedCols = std::max(0, gridCount - ind);
    // A current cell that is now inside the fixed part moves to the first visible column after it.
    if (dataShown() && currentIndex().isValid() && currentIndex().column() < FFixedCols)
        moveToColumn(CalcLeftColumn() - ind);
    viewport()->update();
}

int TzvDBGrid::SelectedIndex() const
{
    // Without a current index the first column counts as selected, and -1 means that there are no
    // columns.
    return currentIndex().isValid() ? currentIndex().column() : (FColumns.Count() > 0 ? 0 : -1);
}

void TzvDBGrid::SetSelectedIndex(int v)
{
    if (v < FFixedCols)
        v = FFixedCols;
    moveToColumn(v);
}

// Makes a model column current in the current row, or in the link's active row if no cell is
// current. The column is clamped, so callers may pass an index past the end. The change goes
// through currentChanged, which can still redirect it out of the fixed columns.
void TzvDBGrid::moveToColumn(int column)
{
    if (FModel->columnCount() == 0)
        return;
    column = std::clamp(column, 0, FModel->columnCount() - 1);
    int row = currentIndex().isValid() ? currentIndex().row() : FDataLink->ActiveRow();
    if (row < 0 || row >= FModel->rowCount()) {
        // No rows: remember the column for when there are.
        return;
    }
    setCurrentIndex(FModel->index(row, column));
    scrollTo(FModel->index(row, column));
}

// Returns the first showing column after the fixed ones, in grid coordinates that include the
// indicator. Callers subtract IndicatorOffset() to get a model column. If no such column shows,
// the result is ColCount(), which lies past the end, so it must be checked or clamped before use.
int TzvDBGrid::CalcLeftColumn() const
{
    const int ind = IndicatorOffset();
    for (int c = FFixedCols + ind; c < ColCount(); ++c)
        if (FColumns[c - ind]->Showing())
            return c;
    return ColCount();
}

void TzvDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Until the constructor has made the indicator header, a change of the current cell gets just
    // the base handling.
    if (!FIndicator) {
        QTableView::currentChanged(current, previous);
        return;
    }
    if (current.isValid() && FFixedCols > 0 && current.column() < FFixedCols && dataShown()) {
        // A cell in the fixed columns is swapped for the first allowed one in the same row. The
        // setCurrentIndex call enters this method again with a column at or past FFixedCols, and
        // that inner call does the base work and the repaint. If no such column exists, the fixed
        // cell is accepted, which also rules out endless recursion.
        const int left = CalcLeftColumn() - IndicatorOffset();
        if (left < FModel->columnCount() && left != current.column()) {
            setCurrentIndex(FModel->index(current.row(), left));
            return;
        }
    }
    QTableView::currentChanged(current, previous);
    FIndicator->viewport()->update();
    viewport()->update();
}

QModelIndex TzvDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex idx = QTableView::moveCursor(cursorAction, modifiers);
    // Keyboard moves are corrected here, before the index becomes current, so the fixed column is
    // not current even for a moment.
    if (idx.isValid() && FFixedCols > 0 && idx.column() < FFixedCols && dataShown()) {
        const int left = CalcLeftColumn() - IndicatorOffset();
        if (left < FModel->columnCount())
            idx = FModel->index(idx.row(), left);
    }
    return idx;
}

// ---- columns and layout ----

void TzvDBGrid::defaultColumns()
{
    // Columns added or cleared by the form put the list in the customized state and must not be
    // replaced by generated ones.
    if (FColumns.FState != TzvDBGridColumns::csDefault)
        return;
    // The old columns go before the dataset is tested, so a grid on default columns is left with
    // none when its dataset closes.
    FColumns.FItems.clear();
    ::DataSet *ds = ActiveDataSet();
    if (!ds)
        return;
    const QFontMetrics fm(font());
    const QFontMetrics tfm(FTitleFont);
    for (Field *f : ds->FieldList()) {
        if (!f->Visible)
            continue;
        auto col = std::make_unique<TzvColumn>(&FColumns);
        col->FID = FColumns.FNextID++;
        // The members are written directly because the setters would start a layout pass per
        // column. Both callers run LayoutChanged once after this method.
        col->FFieldName = f->FieldName();
        col->FTitle.Caption = f->DisplayLabel();
        int chars = 10;
        if (f->IsStringField())
            chars = f->Size() > 0 ? f->Size() : 20;
        else if (f->DataType() == ftDateTime)
            chars = 18;
        else if (f->IsBooleanField())
            chars = 5;
        // The width is the larger of the expected characters and the caption, plus 4 pixels. A
        // string field of Size 30 with digits 7 pixels wide gets 30 * 7 + 4 = 214, unless its
        // caption needs more.
        col->FWidth = std::max(chars * fm.horizontalAdvance(QLatin1Char('0')) + 4,
                               tfm.horizontalAdvance(col->FTitle.Caption) + 4);
        if (f->IsNumericField())
            col->FAlignment = taRightJustify;
        FColumns.FItems.push_back(std::move(col));
    }
}

void TzvDBGrid::dataLayoutReset()
{
    // The selection is cleaned first, so that the repaint after the layout does not look at
    // bookmarks the dataset has dropped.
    FSelectedRows.Refresh();
    if (FColumns.FState == TzvDBGridColumns::csDefault) {
        defaultColumns();
        LayoutChanged();
    } else {
        SetColumnAttributes();
    }
}

// Locks nest: each StartLayout needs its own StopLayout, and layout requests made in between are
// collected into a single pass.
void TzvDBGrid::StartLayout() { ++FLayoutLock; }

void TzvDBGrid::StopLayout()
{
    // The pass runs when the last lock goes and a request came in meanwhile. A StopLayout without
    // a matching start is ignored and does not push the counter below zero.
    if (FLayoutLock > 0 && --FLayoutLock == 0 && FLayoutPending) {
        FLayoutPending = false;
        LayoutChanged();
    }
}

// Brings the model and the header in line with the column list. New field names go to the model as
// a whole, while unchanged names need just the widths and visibility, which spares a change of the
// model's columns.
void TzvDBGrid::LayoutChanged()
{
    if (FLayoutLock > 0) {
        FLayoutPending = true;
        return;
    }
    // SetColumnAttributes is writing to the header at this moment, and a second pass from inside
    // it would start the same work again.
    if (FApplyingColumns)
        return;
    // Changing the model's columns can lose the current index, so its column is noted beforehand
    // and -1 stands for none.
    const int remembered = currentIndex().isValid() ? currentIndex().column() : -1;
    QStringList names;
    for (int i = 0; i < FColumns.Count(); ++i)
        names << FColumns[i]->FieldName();
    if (names != FModel->ColumnFields() || FModel->columnCount() != FColumns.Count()) {
        // A column without a field still needs its own model column.
        if (names.isEmpty() && FColumns.Count() == 0)
            FModel->SetColumnFields(QStringList{});
        else
            FModel->SetColumnFields(names.isEmpty() ? QStringList{QString()} : names);
    } else {
        SetColumnAttributes();
    }
    FDataLink->SyncView();
    if (dataShown() && FFixedCols > 0) {
        const int left = CalcLeftColumn() - IndicatorOffset();
        // With fixed columns the current cell returns to the remembered column, but not left of
        // the first allowed one. With 2 visible fixed columns and nothing remembered, max(-1, 2)
        // gives column 2, provided that one shows.
        int c = std::max(remembered, left);
        c = std::min(c, FModel->columnCount() - 1);
        if (c >= 0)
            moveToColumn(c);
    }
    emit columnsChanged();
}

void TzvDBGrid::SetColumnAttributes()
{
    if (FApplyingColumns)
        return;
    // Qt reports a hidden section as resized to 0. While this flag is set, columnResized does not
    // store reported sizes, so a hidden column keeps its width for when it is shown again.
    FApplyingColumns = true;
    ++FInColWidthChangedFunc;
    // The column list can change before the model does, so the loop covers just the part that both
    // have.
    const int n = std::min(FColumns.Count(), FModel->columnCount());
    for (int i = 0; i < n; ++i) {
        TzvColumn *c = FColumns[i];
        FTitleHeader->setSectionHidden(i, !c->Visible());
        if (c->Visible() && FTitleHeader->sectionSize(i) != c->Width())
            FTitleHeader->resizeSection(i, std::max(0, c->Width()));
    }
    --FInColWidthChangedFunc;
    FApplyingColumns = false;
    // Passing its own value back looks idle, but it applies the limits of SetFixedCols to the
    // columns as they are now.
    SetFixedCols(FFixedCols);
    CheckTitleHeight();
    // This comes after the flag and the counter are restored, because fitting is skipped in a
    // nested call and its resizes must be stored by columnResized.
    colWidthsChanged();
    viewport()->update();
}

void TzvDBGrid::columnResized(int logical, int oldSize, int newSize)
{
    if (logical < 0 || logical >= FColumns.Count())
        return;
    // The width is stored without SetWidth, which would start a layout pass for a size the header
    // already has.
    if (!FApplyingColumns)
        FColumns[logical]->FWidth = newSize;
    // A drag by the user gets here with the counter at 0 and leads to capping, fitting and a new
    // title height. Resizes made by colWidthsChanged itself are just stored.
    if (FInColWidthChangedFunc == 0 && !FApplyingColumns) {
        colWidthsChanged();
        CheckTitleHeight();
    }
}

// Caps visible columns at FMaxColumnWidth and then, with FAutoSizeColumns on, scales them to the
// window. The counter marks the work as in progress, so the resize signals it causes do not start
// it again.
void TzvDBGrid::colWidthsChanged()
{
    const bool nested = FInColWidthChangedFunc > 0;
    ++FInColWidthChangedFunc;
    StartLayout();
    const int n = std::min(FColumns.Count(), FModel->columnCount());
    for (int i = 0; i < n; ++i) {
        TzvColumn *c = FColumns[i];
        if (c->Visible() && c->FWidth > FMaxColumnWidth) {
            c->FWidth = FMaxColumnWidth;
            FTitleHeader->resizeSection(i, FMaxColumnWidth);
        }
    }
    if (FAutoSizeColumns && !nested)
        fitColumns();
    // The lock is released by hand and not through StopLayout, so no layout pass follows. The
    // widths have already been written to both the columns and the header.
    FLayoutPending = false;
    --FLayoutLock;
    --FInColWidthChangedFunc;
}

// Scales the visible columns in proportion so that together they fill the window. With 400 pixels
// available and three columns of 100, the factor is 1.333, each becomes 133, the sum is 399, and
// the first column takes the missing pixel and ends at 134.
void TzvDBGrid::fitColumns()
{
    const int n = std::min(FColumns.Count(), FModel->columnCount());
    if (n == 0)
        return;
    // 1. The width the columns may take.
    int clientWidth = viewport()->width() + (HasOption(dgIndicator) ? FIndicator->width() : 0);
    int available = clientWidth;
    if (HasOption(dgIndicator))
        available -= IndicatorWidth;
    if (HasOption(dgColLines))
        available -= ColCount() * FGridLineWidth;
    // 2. Their sum now.
    const int start = 0;
    int sum = 0;
    for (int i = start; i < n; ++i)
        if (FColumns[i]->Visible() && FColumns[i]->FWidth > 0)
            sum += FColumns[i]->FWidth;
    // 3. The factor.
    const double factor = sum == 0 ? 1.0 : double(available) / double(sum);
    if (factor == 1.0)
        return;
    // 4. Scaled widths.
    int newSum = 0;
    for (int i = start; i < n; ++i) {
        TzvColumn *c = FColumns[i];
        if (!c->Visible() || c->FWidth <= 0)
            continue;
        // The lower limit keeps a column from vanishing by rounding. The upper limit can leave the
        // sum below the available width, so a full fit is not guaranteed.
        const int w = std::clamp(roundHalfEven(c->FWidth * factor), 1, FMaxColumnWidth);
        if (w != c->FWidth) {
            c->FWidth = w;
            FTitleHeader->resizeSection(i, w);
        }
        newSum += w;
    }
    // 5. The rounding difference goes to the start column.
    if (newSum != available && FColumns[start]->Visible() && FColumns[start]->FWidth > 0) {
        // The correction is limited as well, so a large remainder cannot push the first column
        // beyond the maximum or below 1. If that column is hidden, the remainder stays unused.
        const int w = std::clamp(FColumns[start]->FWidth + available - newSum, 1, FMaxColumnWidth);
        FColumns[start]->FWidth = w;
        FTitleHeader->resizeSection(start, w);
    }
}

void TzvDBGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    // The counter is above 0 while widths are being set, so a viewport resize caused by the
    // fitting does not start another one.
    if (FInColWidthChangedFunc == 0)
        colWidthsChanged();
}

// ---- row heights ----

int TzvDBGrid::GetSTDdefaultRowHeight() const
{
    const QFontMetrics fm(font());
    // The standard height is one text line plus 3 pixels, and the line width is added if row lines
    // are shown. FCellHeights and FTitleMinHeight are percentages of this value.
    return fm.height() + 3 + (HasOption(dgRowLines) ? FGridLineWidth : 0);
}

void TzvDBGrid::applyDefaultRowHeight()
{
    // With a standard height of 20, FCellHeights = 150 gives 30. The result is at least 1, even
    // for a tiny percentage.
    const int h = std::max(1, roundHalfEven(GetSTDdefaultRowHeight() * FCellHeights / 100.0));
    if (FIndicator->defaultSectionSize() != h || FIndicator->minimumSectionSize() > h) {
        // Changing the default size makes the header report resized rows. The counter tells
        // rowHeightsChanged that these reports do not come from the user.
        ++FInRowHeightChangedFunc;
        // The minimum is lowered first because Qt does not let the default size go below it.
        FIndicator->setMinimumSectionSize(1);
        FIndicator->setDefaultSectionSize(h);
        --FInRowHeightChangedFunc;
    }
}

void TzvDBGrid::SetCellHeights(int v)
{
    FCellHeights = std::max(1, v);
    applyDefaultRowHeight();
}

// Turns a row dragged by the user into a height for the rows in general. The new size is stored as
// a percentage and applied as the default height: with a standard height of 20, dragging a row to
// 30 sets FCellHeights to 150.
void TzvDBGrid::rowHeightsChanged(int logical, int oldSize, int newSize)
{
    if (FInRowHeightChangedFunc > 0)
        return;
    ++FInRowHeightChangedFunc;
    if (newSize != FIndicator->defaultSectionSize()) {
        const int std = GetSTDdefaultRowHeight();
        if (std > 0)
            FCellHeights = std::max(1, roundHalfEven(newSize * 100.0 / std));
        --FInRowHeightChangedFunc;
        SetCellHeights(FCellHeights);
        ++FInRowHeightChangedFunc;
        CheckTitleHeight();
    }
    --FInRowHeightChangedFunc;
}

int TzvDBGrid::GetRowHeights(int Index) const
{
    // With titles shown, index 0 is the title and data rows start at 1. A row past the last record
    // gets the default height, and a negative index gives 0.
    if (HasOption(dgTitles)) {
        if (Index == 0)
            return FTitleHeader->TitleHeight();
        --Index;
    }
    if (Index < 0)
        return 0;
    if (Index < FModel->rowCount())
        return FIndicator->sectionSize(Index);
    return FIndicator->defaultSectionSize();
}

// ---- titles ----

void TzvDBGrid::CheckTitleHeight()
{
    // Setting the title height can lead back here through resize handling, and the flag ends such
    // a nested call at once.
    if (FInCheckTitle)
        return;
    FInCheckTitle = true;
    const int n = FColumns.Count();
    std::vector<TitleColumn> cols(n);
    for (int i = 0; i < n; ++i)
        cols[i] = TitleColumn{FColumns[i]->Title().Caption, FColumns[i]->Width(), FColumns[i]->Visible()};
    const auto bands = computeTitleBands(cols, HasOption(dgColLines), FGridLineWidth);
    const int minLevel = roundHalfEven(GetSTDdefaultRowHeight() * FTitleMinHeight / 100.0);
    // Hidden columns, and all columns when titles are off, keep an empty list here.
    // TitleLevelHeight answers for them with the standard row height.
    FLevelHeights.assign(n, {});
    int best = 0;
    for (int i = 0; i < n; ++i) {
        if (!HasOption(dgTitles) || !FColumns[i]->Visible())
            continue;
        int sum = 0;
        const int levels = int(bands[i].size());
        for (int l = 0; l < levels; ++l) {
            const bool last = l == levels - 1;
            // The last level is the column's own title and uses its font, if set, and its
            // alignment. Levels above it use the grid's title font and are centred.
            const QFont f = last && FColumns[i]->Title().Font ? *FColumns[i]->Title().Font : FTitleFont;
            // The text is measured 2 pixels narrower than the band and gets 2 pixels more height.
            // The lower limit of 1 keeps the measuring width positive in very narrow columns.
            int h = CalcTextRect(f, bands[i][l].Text, std::max(1, bands[i][l].Width - 2),
                                 last ? FColumns[i]->Title().Alignment : int(taCenter), false)
                        .height()
                + 2;
            h = std::max(h, minLevel);
            FLevelHeights[i].push_back(h);
            sum += h;
            if (!last && HasOption(dgRowLines))
                sum += FGridLineWidth;
        }
        best = std::max(best, sum);
    }
    if (HasOption(dgTitles))
        FTitleHeader->SetTitleHeight(best > 0 ? best : FIndicator->defaultSectionSize());
    else
        FTitleHeader->SetTitleHeight(FIndicator->defaultSectionSize());
    FInCheckTitle = false;
}

int TzvDBGrid::LevelCount(int column) const
{
    if (column < 0 || column >= FColumns.Count())
        return 0;
    return TitleLevelCount(FColumns[column]->Title().Caption);
}

int TzvDBGrid::TitleLevelHeight(int column, int level) const
{
    if (column < 0 || column >= int(FLevelHeights.size()) || level < 0 || level >= int(FLevelHeights[column].size()))
        return GetSTDdefaultRowHeight();
    return FLevelHeights[column][level];
}

QString TzvDBGrid::BandText(int column, int level) const
{
    // Levels count from 0 and items from 1, so level 0 of the caption "Sum|Net" asks for item 1.
    // The column index is not checked.
    return GetDelimitedItem(FColumns[column]->Title().Caption, level + 1, QStringLiteral("|"));
}

// ---- data painting helpers ----

bool TzvDBGrid::RowSelected(int row) const
{
    if (!HasOption(dgMultiSelect) || FSelectedRows.Count() == 0)
        return false;
    ::DataSet *ds = ActiveDataSet();
    if (!ds)
        return false;
    // Inside the scope GetBookmark refers to the given row and not to the current record, so the
    // row can be compared with the selection.
    ActiveRecordScope scope(ds, row);
    return FSelectedRows.Find(ds->GetBookmark());
}

// A selected row is highlighted with or without focus. Otherwise just the active row qualifies:
// whole with dgRowSelect, if the grid has focus or dgAlwaysShowSelection is on, and as the single
// current cell without dgRowSelect, if dgAlwaysShowSelection is on.
bool TzvDBGrid::HighlightCell(int row, int column) const
{
    if (HasOption(dgMultiSelect) && RowSelected(row))
        return true;
    if (row != FDataLink->ActiveRow())
        return false;
    const bool showing = HasOption(dgAlwaysShowSelection) || hasFocus();
    if (HasOption(dgRowSelect))
        return showing;
    return HasOption(dgAlwaysShowSelection) && column == SelectedIndex();
}

QRect TzvDBGrid::SelectedCoord() const
{
    if (!currentIndex().isValid())
        return QRect();
    QRect r = visualRect(currentIndex());
    // visualRect counts from the viewport, and adding the viewport's position turns this into the
    // grid's own coordinates, beyond the headers.
    return r.translated(viewport()->pos());
}

// ---- multi-selection ----

void TzvDBGrid::SelectAll()
{
    if (!HasOption(dgMultiSelect))
        return;
    ::DataSet *ds = ActiveDataSet();
    if (!ds || ds->IsEmpty())
        return;
    // From here on each way out must restore the position and enable the controls again, which is
    // why the catch block repeats both steps before it rethrows.
    ds->DisableControls();
    const Bookmark bm = ds->GetBookmark();
    try {
        ds->First();
        while (!ds->Eof()) {
            FSelectedRows.Select(ds->GetBookmark(), true);
            ds->Next();
        }
    } catch (...) {
        if (ds->BookmarkValid(bm))
            ds->GotoBookmark(bm);
        ds->EnableControls();
        throw;
    }
    if (ds->BookmarkValid(bm))
        ds->GotoBookmark(bm);
    ds->EnableControls();
}

void TzvDBGrid::UnselectAll()
{
    if (!HasOption(dgMultiSelect))
        return;
    FSelectedRows.Clear();
}

void TzvDBGrid::GotoSelection(int Index)
{
    if (!HasOption(dgMultiSelect) || !dataShown())
        return;
    if (Index < 0 || Index >= FSelectedRows.Count())
        return;
    ::DataSet *ds = ActiveDataSet();
    if (ds->BookmarkValid(FSelectedRows.Items(Index)))
        ds->GotoBookmark(FSelectedRows.Items(Index));
}

// ---- colouring rules ----

void TzvDBGrid::SetShowColumnProperty(const QString &Name, const QString &Fields, TColor Color, TColor ColorBG,
                                      TBoolValue BoldValue)
{
    FShowColumnProperties->SetValue(Name, Fields, Color, ColorBG, BoldValue);
}

void TzvDBGrid::SetShowColumnProperty(const QString &Name, const QString &Fields, TColor Color, TColor ColorBG,
                                      bool IsBold)
{
    // False means that the rule says nothing about bold, which is not the same as forcing a normal
    // weight. Use the TBoolValue overload where that difference matters.
    FShowColumnProperties->SetValue(Name, Fields, Color, ColorBG, IsBold ? zvBold : zvUnassigned);
}

void TzvDBGrid::DeleteShowColumnProperty(const QString &Name) { FShowColumnProperties->DeleteValue(Name); }

void TzvDBGrid::GetShowColumnProperty(const QString &Name, ::Field *Field, CellFont &AFont, TColor &ColorBG) const
{
    FShowColumnProperties->GetValue(Name, Field, AFont, ColorBG);
}

// ---- popup ----

void TzvDBGrid::SetPopupMenu(QMenu *menu) { FPopupMenu = menu; }

void TzvDBGrid::contextMenuEvent(QContextMenuEvent *e)
{
    HideCellHint();
    // A menu set on the grid takes the place of the base handling, and the event ends here.
    if (FPopupMenu) {
        FPopupMenu->popup(e->globalPos());
        e->accept();
        return;
    }
    QTableView::contextMenuEvent(e);
}

void TzvDBGrid::ClickDefaultPopup()
{
    if (!FPopupMenu)
        return;
    QAction *def = FPopupMenu->defaultAction();
    // Without a default action def is null and matches no entry, so nothing happens. A hidden or
    // disabled default action is not run either.
    for (QAction *a : FPopupMenu->actions())
        if (a == def && a->isVisible() && a->isEnabled()) {
            a->trigger();
            return;
        }
}

void TzvDBGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTableView::mouseDoubleClickEvent(e);
    // The form's handler replaces the menu's default action, so a double click does not run both.
    if (OnDblClick)
        OnDblClick();
    else if (FPopupMenu)
        ClickDefaultPopup();
}

// ---- keyboard ----

bool TzvDBGrid::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // QWidget's event handling would use Tab to move the focus before keyPressEvent sees it.
        // Plain and shifted Tab are therefore taken here, while Ctrl and Alt combinations keep
        // their usual meaning.
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
            && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(k);
            return true;
        }
    }
    return QTableView::event(e);
}

void TzvDBGrid::keyPressEvent(QKeyEvent *e)
{
    int key = e->key();
    // Qt sends Shift+Tab as its own key. It is turned into Tab with the Shift modifier, so the
    // rest of the code has one Tab key to handle.
    if (key == Qt::Key_Backtab)
        key = Qt::Key_Tab;
    Qt::KeyboardModifiers shift = e->modifiers();
    if (e->key() == Qt::Key_Backtab)
        shift |= Qt::ShiftModifier;
    KeyDown(key, shift);
    e->accept();
}

// Filters a key before platformKey acts on it. Key is a reference, so the form's handler can
// replace it or set it to 0 to swallow it. The handler sees Enter already turned into Tab when
// FENTER2Tab is on.
void TzvDBGrid::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // 1.
    HideCellHint();
    // 2.
    if (FENTER2Tab && (Key == Qt::Key_Return || Key == Qt::Key_Enter))
        Key = Qt::Key_Tab;
    // 3.
    if (OnKeyDown)
        OnKeyDown(Key, Shift);
    if (Key == 0)
        return;
    // 4.
    ::DataSet *ds = DataSetOf();
    if (!FDataLink->Active() || !ds)
        return;
    const bool ctrl = Shift & Qt::ControlModifier;
    // 5.
    struct Refresh
    {
        TzvDBGrid *g;
        int &key;
        ~Refresh()
        {
            ::DataSet *d = g->DataSetOf();
            if (g->FFullRefresh && (key == Qt::Key_Up || key == Qt::Key_Down) && d && d->Active()) {
                g->viewport()->update();
                g->FIndicator->viewport()->update();
            }
        }
    } refresh{this, Key};

    if (!FCanInsert) {
        if (Key == Qt::Key_Insert)
            return;
        // Down on the last record would make platformKey append a new one, so it has to stop here
        // when inserting is not allowed.
        if (Key == Qt::Key_Down && !ctrl
            && (ds->Eof() || ds->RecNo() == ds->RecordCount()))
            return;
    }
    // While a record is being edited or inserted, plain Delete goes on to platformKey, and
    // Ctrl+Delete still means the record. The return at the end applies even if nothing was
    // deleted, so the base grid does not see a refused key.
    if (Key == Qt::Key_Delete && (ctrl || (ds->State() != dsEdit && ds->State() != dsInsert))) {
        if (FCanDelete && !FReadOnly && !ds->IsEmpty() && ds->CanModify()) {
            bool go = true;
            if (HasOption(dgConfirmDelete)) {
                const QString text = FSelectedRows.Count() == 0
                    ? QStringLiteral("Вы хотите удалить") + QStringLiteral(" ") + QStringLiteral("запись")
                        + QStringLiteral("?")
                    : QStringLiteral("Вы хотите удалить") + QStringLiteral(" выделенные записи") + QStringLiteral("?");
                go = GetConfirm(text) == mrConfirmOk;
            }
            if (go)
                deleteRecords();
        }
        return;
    }
    if (Key == Qt::Key_Home && !ctrl) {
        if (FFixedCols > 0 && ColCount() - IndicatorOffset() > 1 && !HasOption(dgRowSelect))
            moveToColumn(CalcLeftColumn() - IndicatorOffset());
        return;
    }
    // Left on the first column after the fixed ones ends here, so the cursor does not try to enter
    // them.
    if (Key == Qt::Key_Left && !ctrl && FFixedCols > 0 && !HasOption(dgRowSelect)
        && CurrentCol() == CalcLeftColumn())
        return;
    if (Key == Qt::Key_Left && ctrl && FFixedCols > 0) {
        moveToColumn(CalcLeftColumn() - IndicatorOffset());
        return;
    }
    // The form's handler is taken off while the key is processed, so a key handled from inside
    // does not reach it again. It is put back on normal return and on exceptions, which overwrites
    // a handler assigned in the meantime.
    auto formHandler = std::move(OnKeyDown);
    OnKeyDown = nullptr;
    try {
        platformKey(Key, Shift);
    } catch (const Exception &e) {
        OnKeyDown = std::move(formHandler);
        // Dataset errors of this type are shown as a hint and do not leave the key handler, while
        // others are passed on.
        CreateHintE(e.message());
        return;
    } catch (...) {
        OnKeyDown = std::move(formHandler);
        throw;
    }
    OnKeyDown = std::move(formHandler);
}

// Deletes the selected records or, without a selection, the current one. The repaint is done on
// failure too, because part of the selection may already be gone.
void TzvDBGrid::deleteRecords()
{
    ::DataSet *ds = ActiveDataSet();
    if (!ds)
        return;
    try {
        if (FSelectedRows.Count() > 0)
            FSelectedRows.Delete();
        else
            ds->Delete();
    } catch (...) {
        viewport()->update();
        throw;
    }
    viewport()->update();
}

// The keys the platform's grid handles itself.
void TzvDBGrid::platformKey(int key, Qt::KeyboardModifiers shift)
{
    ::DataSet *ds = ActiveDataSet();
    const bool ctrl = shift & Qt::ControlModifier;
    const bool canEdit = HasOption(dgEditing) && !FReadOnly && ds && ds->CanModify();
    const int row = FDataLink->ActiveRow();
    // Moves the cursor and keeps the multi-selection in step. The first Shift move also selects
    // the row it starts from, so Shift+Down twice from record 5 selects 5, 6 and 7. A move without
    // Shift ends the run and, unless Ctrl is held, clears the selection. It needs a dataset, which
    // the callers check.
    auto multiMove = [&](int delta) {
        if (HasOption(dgMultiSelect) && (shift & Qt::ShiftModifier) && ds) {
            if (FAnchorRow < 0)
                FSelectedRows.SetCurrentRowSelected(true);
            FAnchorRow = row;
            ds->MoveBy(delta);
            FSelectedRows.SetCurrentRowSelected(true);
        } else {
            FAnchorRow = -1;
            if (HasOption(dgMultiSelect) && !(shift & Qt::ShiftModifier) && FSelectedRows.Count() > 0
                && !ctrl)
                FSelectedRows.Clear();
            ds->MoveBy(delta);
        }
    };
    switch (key) {
    case Qt::Key_Up:
        if (ds) {
            // Leaving an untouched new record at the end with Up discards it, so no empty record
            // stays behind.
            if (ds->State() == dsInsert && !ds->Modified() && ds->DisplayCurrentRow() >= ds->RecordCount()) {
                ds->Cancel();
                return;
            }
            multiMove(-1);
        }
        return;
    case Qt::Key_Down:
        if (ds) {
            if (ctrl) {
                ds->MoveBy(1);
                return;
            }
            // On a new record without input Down does nothing, so repeated presses do not pile up
            // empty records.
            if (ds->State() == dsInsert && !ds->Modified())
                return;
            ds->CheckBrowseMode();
            if (ds->RecNo() >= ds->RecordCount() && canEdit) {
                ds->Append();
                return;
            }
            multiMove(1);
        }
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // A page is the number of default-height rows in the viewport less one, so one row stays
        // in view: 200 pixels with rows of 20 give 9. The result is at least 1, so the key still
        // moves in a tiny window.
        const int rows = std::max(1, viewport()->height() / std::max(1, FIndicator->defaultSectionSize()) - 1);
        if (ds)
            ds->MoveBy(key == Qt::Key_PageUp ? -rows : rows);
        return;
    }
    case Qt::Key_Home:
        if (ctrl && ds) {
            ds->First();
            return;
        }
        if (FModel->columnCount() > 0)
            moveToColumn(0);
        return;
    case Qt::Key_End:
        if (ctrl && ds) {
            ds->Last();
            return;
        }
        if (FModel->columnCount() > 0)
            moveToColumn(FModel->columnCount() - 1);
        return;
    case Qt::Key_Insert:
        if (canEdit)
            ds->Insert();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (ctrl && OnEditButtonClick) {
            OnEditButtonClick(this);
            return;
        }
        break;
    case Qt::Key_Escape:
        if (ds && (ds->State() == dsEdit || ds->State() == dsInsert))
            ds->Cancel();
        return;
    case Qt::Key_Space:
        if (HasOption(dgMultiSelect) && ctrl) {
            FSelectedRows.SetCurrentRowSelected(!FSelectedRows.CurrentRowSelected());
            return;
        }
        break;
    case Qt::Key_Tab:
        // Without dgTabs the key leaves the grid for the next or previous widget.
        if (!HasOption(dgTabs)) {
            focusNextPrevChild(!(shift & Qt::ShiftModifier));
            return;
        }
        {
            const int cols = FModel->columnCount();
            int c = SelectedIndex();
            if (!(shift & Qt::ShiftModifier)) {
                // Forward Tab skips hidden columns and, after the last one, continues in the next
                // record at the first visible column past the fixed ones. On the last record it
                // stays where it is.
                int next = c + 1;
                while (next < cols && FTitleHeader->isSectionHidden(next))
                    ++next;
                if (next < cols) {
                    moveToColumn(next);
                } else if (ds && ds->RecNo() < ds->RecordCount()) {
                    ds->Next();
                    moveToColumn(CalcLeftColumn() - IndicatorOffset());
                }
            } else {
                // Shift+Tab mirrors this and stops at the first column past the fixed ones, from
                // where it goes back to the end of the previous record.
                const int left = CalcLeftColumn() - IndicatorOffset();
                int prev = c - 1;
                while (prev >= left && FTitleHeader->isSectionHidden(prev))
                    --prev;
                if (prev >= left) {
                    moveToColumn(prev);
                } else if (ds && ds->RecNo() > 1) {
                    ds->Prior();
                    moveToColumn(cols - 1);
                }
            }
        }
        return;
    default:
        break;
    }
    // The key may differ from the one pressed, because KeyDown or the form's handler can change
    // it, so the base class gets a new event. Calling the base method directly avoids going
    // through KeyDown again.
    QKeyEvent ev(QEvent::KeyPress, key, shift);
    QTableView::keyPressEvent(&ev);
}

// ---- mouse ----

void TzvDBGrid::mousePressEvent(QMouseEvent *e)
{
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    HideCellHint();
    const QModelIndex idx = indexAt(e->position().toPoint());
    // A click on a fixed column picks the row but does not make the clicked cell current, so the
    // base class does not get to see the event.
    if (idx.isValid() && FDataLink->Active() && idx.column() < FFixedCols) {
        const int row = idx.row();
        if (HasOption(dgIndicator)) {
            // As a click on the indicator of the same row.
            if (HasOption(dgMultiSelect) && (e->modifiers() & Qt::ControlModifier)) {
                // The cursor has to move first, because SetCurrentRowSelected and
                // CurrentRowSelected both work on the dataset's current record.
                FDataLink->MoveToRow(row);
                FSelectedRows.SetCurrentRowSelected(!FSelectedRows.CurrentRowSelected());
            } else {
                if (HasOption(dgMultiSelect))
                    FSelectedRows.Clear();
                FDataLink->MoveToRow(row);
            }
        } else if (row != FDataLink->ActiveRow()) {
            ::DataSet *ds = ActiveDataSet();
            // MoveBy takes a distance: a click on row 7 while row 4 is active moves by 3.
            ds->MoveBy(row - FDataLink->ActiveRow());
        }
        return;
    }
    if (idx.isValid() && HasOption(dgMultiSelect) && FDataLink->Active()) {
        if (e->modifiers() & Qt::ControlModifier) {
            FDataLink->MoveToRow(idx.row());
            moveToColumn(idx.column());
            FSelectedRows.SetCurrentRowSelected(!FSelectedRows.CurrentRowSelected());
            return;
        }
        if (e->modifiers() & Qt::ShiftModifier) {
            ::DataSet *ds = ActiveDataSet();
            // The range runs from the active row to the clicked one in either direction, and must
            // be read before MoveToRow changes the active row. With row 5 active, a click on row 2
            // adds rows 2 to 5 to what is already selected.
            const int from = std::min(FDataLink->ActiveRow(), idx.row());
            const int to = std::max(FDataLink->ActiveRow(), idx.row());
            for (int r = from; r <= to; ++r) {
                ActiveRecordScope scope(ds, r);
                FSelectedRows.Select(ds->GetBookmark(), true);
            }
            FDataLink->MoveToRow(idx.row());
            return;
        }
        // A plain click starts over with an empty selection and then continues as a normal click
        // in the base class.
        FSelectedRows.Clear();
    }
    QTableView::mousePressEvent(e);
}

void TzvDBGrid::wheelEvent(QWheelEvent *e)
{
    ::DataSet *ds = ActiveDataSet();
    // Qt reports 120 units for a usual wheel notch. The wheel moves the record and not the view: a
    // delta of 240 gives 2 steps and MoveBy(-2), which is two records up. Smaller deltas give 0
    // and are left to the base class.
    const int steps = e->angleDelta().y() / 120;
    if (ds && steps != 0) {
        try {
            ds->MoveBy(-steps);
        } catch (const Exception &ex) {
            CreateHintE(ex.message());
        }
        e->accept();
    } else {
        QTableView::wheelEvent(e);
    }
    HideCellHint();
    if (FFullRefresh && ds && ds->Active())
        viewport()->update();
}

void TzvDBGrid::leaveEvent(QEvent *e)
{
    HideCellHint();
    QTableView::leaveEvent(e);
}

void TzvDBGrid::mouseMoveEvent(QMouseEvent *e)
{
    QTableView::mouseMoveEvent(e);
    ::DataSet *ds = DataSetOf();
    if (!FHintCells || !ds || !ds->Active())
        return;
    try {
        updateCellHint(e->position().toPoint());
    } catch (...) {
        // A hint is never worth an error.
    }
}

// ---- cell hints ----

void TzvDBGrid::updateCellHint(const QPoint &pos)
{
    // 1. The cell under the mouse, once per cell.
    const QModelIndex idx = indexAt(pos);
    if (!idx.isValid())
        return;
    if (gHintCell.Row == idx.row() && gHintCell.Col == idx.column())
        return;
    // The cell is noted before the remaining tests, so a cell that needs no hint is not measured
    // again with each mouse move inside it.
    gHintCell.Row = idx.row();
    gHintCell.Col = idx.column();
    // 2.
    HideCellHint();
    // 3. The text of the cell's record.
    if (idx.column() >= FColumns.Count())
        return;
    TzvColumn *col = FColumns[idx.column()];
    const QString text = FModel->DisplayText(idx.row(), idx.column());
    if (text.isEmpty())
        return;
    // 4. Whether it is cut.
    const QRect cell = visualRect(idx);
    const QFont f = col->Font() ? *col->Font() : font();
    const QFontMetrics fm(f);
    // The text counts as possibly cut when it is wider than the cell less 5 pixels or when a
    // single line is taller than the cell. In a cell 100 pixels wide, a text of 96 pixels
    // qualifies and one of 95 does not.
    bool candidate = fm.horizontalAdvance(text) > cell.width() - 5 || fm.boundingRect(QStringLiteral("Hg")).height() > cell.height();
    if (!candidate)
        return;
    // A cell at least two lines high can show wrapped text, so the text is measured again with
    // wrapping. The large height in the rectangle just means that there is no limit downwards.
    if (cell.height() >= 2 * fm.height()) {
        const QRect wrapped = fm.boundingRect(QRect(0, 0, std::max(1, cell.width() - 5), 100000), Qt::TextWordWrap, text);
        if (wrapped.width() <= cell.width() - 2 && wrapped.height() <= cell.height() - 2)
            return;
    }
    // 5. Show the whole text.
    FCellHint->setFont(f);
    FCellHint->setText(text);
    // The hint may be twice as wide as the cell but is allowed at least 500 pixels, so long text
    // in a narrow column does not become a tall strip.
    const int maxWidth = std::max(2 * cell.width(), 500);
    FCellHint->setMaximumWidth(maxWidth);
    FCellHint->adjustSize();
    FCellHint->move(viewport()->mapToGlobal(cell.topLeft()));
    FCellHint->show();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(FHintInterval);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (FCellHint)
            FCellHint->hide();
        timer->deleteLater();
    });
    // The timer of the previous hint is dropped, because it would otherwise hide the new hint too
    // early.
    if (FHintTimer)
        FHintTimer->deleteLater();
    FHintTimer = timer;
    timer->start();
}

void TzvDBGrid::HideCellHint()
{
    if (FCellHint && FCellHint->isVisible())
        FCellHint->hide();
}

bool TzvDBGrid::CellHintVisible() const { return FCellHint && FCellHint->isVisible(); }

// The label keeps its text after hiding, so this can return the last hint shown. Ask
// CellHintVisible whether it is on screen.
QString TzvDBGrid::CellHintText() const { return FCellHint ? FCellHint->text() : QString(); }
