/*
 * Shows a dataset in a table view through a model and keeps a collection of columns in step with
 * the header's sections. A change of a column reaches LayoutChanged, which gives the model a new
 * field list or runs SetColumnAttributes to size and hide the sections and settle fixed columns,
 * title height and widths. A width lives both in the column and in its header section, so guards
 * such as FApplyingColumns and FInColWidthChangedFunc tell the grid's own resizes from outside
 * ones. StartLayout and StopLayout must be paired; changes between them are laid out once at the
 * end.
 */
#include "zvDBGridControl.h"

#include "GridColors.h"
#include "GridSavers.h"
#include "QtColors.h"
#include "TitleBands.h"
#include "zvBookMark.h"
#include "zvFinder.h"
#include "zvStringUtils.h"
#include "DateTime.h"
#include "Formatting.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

// The room a cell's text needs besides the text: the cell's margins on both sides.
constexpr int CellTextMargin = 18;

// The text a date or time field shows for a wide moment (two-digit day and month, the longest
// month name, an evening hour), by its display format or the program's date and time formats.
// Empty for another field or one whose text its own handler gives.
QString dateSampleText(const ::Field &f)
{
    if (!f.IsDateTimeField() || f.OnGetText)
        return QString();
    const DateTime sample = dt::EncodeDateTime(2000, 9, 28, 23, 58, 58, 0);
    return f.DisplayFormat.isEmpty() ? f.PlainTextOf(Variant::fromDateTime(sample)) : FormatDateTime(f.DisplayFormat, sample);
}
} // namespace

// ---- the grid ----

TzvDBGrid::TzvDBGrid(QWidget *AOwner)
    : QTableView(AOwner), FColumns(this), FSelectedRows(this)
{
    FModel = new DataSetModel(this);
    setModel(FModel);
    // setModel gives the view its selection model, so the link can only be made after it.
    FDataLink = new ::DataLink(FModel, selectionModel(), this);
    FTitleHeader = new TzvTitleHeader(this);
    setHorizontalHeader(FTitleHeader);
    FIndicator = new TzvIndicatorHeader(this);
    setVerticalHeader(FIndicator);
    setItemDelegate(new TzvDBGridDelegate(this));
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

    // The label has no parent, so Qt does not delete it with the grid; the destructor does.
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
    // After a reset the header starts with fresh sections, so the columns' widths and hidden state
    // are applied to them again.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { SetColumnAttributes(); });
    // Both section signals also come when the grid itself resizes a section; the slots tell this
    // by the guard counters.
    connect(FTitleHeader, &QHeaderView::sectionResized, this, &TzvDBGrid::columnResized);
    connect(FIndicator, &QHeaderView::sectionResized, this, &TzvDBGrid::rowHeightsChanged);
    // A sideways scroll draws the title row anew (after the header has moved with it): a band
    // that reaches past an edge of the view centres its caption in the part in sight, so its
    // pixels cannot simply move along with the scroll.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, FTitleHeader, [this] { FTitleHeader->viewport()->update(); });
    applyOptions();
    applyDefaultRowHeight();
}

TzvDBGrid::~TzvDBGrid()
{
    HideCellHint();
    // The layout is saved first, while the columns, the model and its dataset are all still there.
    if (FSaver && FSaver->Enabled()) {
        FSaver->SaveGrid();
        FSaver->SetEnabled(false);
    }
    delete FSaver;
    FSaver = nullptr;
    delete FFinder;
    FFinder = nullptr;
    delete FzvBookMark;
    FzvBookMark = nullptr;
    delete FTableSaver;
    FTableSaver = nullptr;
    delete FCellHint;
    FCellHint = nullptr;
    // Detaching in the body means that a signal raised by it still finds FColumns alive; the
    // members are destroyed right after the body ends.
    if (FModel->DataSet())
        FModel->SetDataSet(nullptr);
}

void TzvDBGrid::Loaded()
{
    FThisDefaultColor = FColor;
    SetCellHeights(FCellHeights);
    // The default colour and the row height above are taken over at every call, the helpers below
    // are told only once.
    if (FIsLoaded)
        return;
    // The flag is set before the helpers run, so a helper that leads back here does not start the
    // round again.
    FIsLoaded = true;
    FFinder->Loaded();
    FzvBookMark->Loaded();
    FTableSaver->Loaded();
    FSaver->Loaded();
}

void TzvDBGrid::showEvent(QShowEvent *e)
{
    // A grid for which nobody called Loaded gets it at its first showing, before the base class
    // handles the event.
    if (!FIsLoaded)
        Loaded();
    QTableView::showEvent(e);
}

::DataSource *TzvDBGrid::DataSource() const { return FDataLink->GetDataSource(); }

void TzvDBGrid::SetDataSource(::DataSource *source)
{
    // The selection holds bookmarks, which belong to the old dataset and mean nothing in another
    // one.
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
    // Without this the marks would be ignored while the option is off and come back when it is
    // turned on again.
    if (!(o & dgMultiSelect) && (FOptions & dgMultiSelect))
        FSelectedRows.Clear();
    FOptions = o;
    applyOptions();
}

void TzvDBGrid::applyOptions()
{
    FTitleHeader->setVisible(HasOption(dgTitles));
    FIndicator->setVisible(HasOption(dgIndicator));
    setShowGrid(HasOption(dgColLines) || HasOption(dgRowLines));
    setTabKeyNavigation(HasOption(dgTabs));
    FTitleHeader->setSectionResizeMode(HasOption(dgColumnResize) ? QHeaderView::Interactive : QHeaderView::Fixed);
    FTitleHeader->setSectionsClickable(HasOption(dgTitleClick));
    FTitleHeader->setHighlightSections(false);
    // This covers the whole grid; a single read-only column is refused later, in edit().
    setEditTriggers(HasOption(dgEditing) && !FReadOnly
                        ? (QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed)
                        : QAbstractItemView::NoEditTriggers);
    // Row lines count in the row height, and the title height is built on the row height, so the
    // rows come first.
    applyDefaultRowHeight();
    CheckTitleHeight();
    viewport()->update();
}

void TzvDBGrid::SetReadOnly(bool r)
{
    FReadOnly = r;
    applyOptions();
}

// These pairs pass the value on to a helper object. The destructor deletes the helpers one by one
// and clears their pointers; from then on a getter answers false and a setter does nothing.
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
    // Columns wider than a lowered limit are cut at once. The cut replaces the column's width, so
    // raising the limit later does not bring the old one back.
    colWidthsChanged();
}

void TzvDBGrid::SetStrippedRows(int v)
{
    // A period of 1 is not kept: 1 becomes 2, -3 becomes 0 and 5 stays 5.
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
    // A percentage of the standard row height that CheckTitleHeight takes as the least height of
    // one title level: 150 with a standard height of 20 gives 30 pixels.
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
    // The default row height comes first, because CheckTitleHeight reads it, both for its
    // comparison key and as the height of a grid without titles.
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
    // With the flag on, this fits the columns to the grid at once; with it off they keep the
    // widths they have.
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
    // Grid rows count the fixed rows too, model rows do not: with one fixed row, model row 3 is
    // grid row 4. Without a current cell the first model row is taken.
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
    // The section at the left edge of the view. The header answers -1 when no section lies there,
    // which counts as the first column.
    const int c = FTitleHeader->logicalIndexAt(0);
    return (c < 0 ? 0 : c) + IndicatorOffset();
}

int TzvDBGrid::RowCount() const { return FModel->rowCount() + FixedRows(); }

// ---- fixed columns ----

int TzvDBGrid::FixedCols() const { return FFixedCols; }

void TzvDBGrid::SetFixedCols(int v)
{
    v = std::max(0, v);
    const int ind = IndicatorOffset();
    int gridCount = v + ind;
    // One column at least must stay free, and the count is made with the indicator. Five columns
    // with the indicator and 9 asked for: 10 is cut to 5, which leaves 4 fixed columns. While no
    // data is shown the number is kept uncut; SetColumnAttributes passes it through here again
    // once there are columns.
    if (dataShown() && FColumns.Count() > 1)
        gridCount = std::min(gridCount, ColCount() - 1);
    FFixedCols = std::max(0, gridCount - ind);
    // The current cell may not stay among the fixed columns, so it moves to the first free column
    // that shows.
    if (dataShown() && currentIndex().isValid() && currentIndex().column() < FFixedCols)
        moveToColumn(CalcLeftColumn() - ind);
    viewport()->update();
}

int TzvDBGrid::SelectedIndex() const
{
    // Without a current cell the first column counts as selected; -1 means that there are no
    // columns.
    return currentIndex().isValid() ? currentIndex().column() : (FColumns.Count() > 0 ? 0 : -1);
}

void TzvDBGrid::SetSelectedIndex(int v)
{
    // An index among the fixed columns becomes the first free one. The upper end is clamped in
    // moveToColumn.
    if (v < FFixedCols)
        v = FFixedCols;
    moveToColumn(v);
}

void TzvDBGrid::moveToColumn(int column)
{
    if (FModel->columnCount() == 0)
        return;
    column = std::clamp(column, 0, FModel->columnCount() - 1);
    // Only the column changes: the row is that of the current cell or, without one, the link's
    // active record.
    int row = currentIndex().isValid() ? currentIndex().row() : FDataLink->ActiveRow();
    if (row < 0 || row >= FModel->rowCount()) {
        // No rows: remember the column for when there are.
        return;
    }
    setCurrentIndex(FModel->index(row, column));
    scrollTo(FModel->index(row, column));
}

int TzvDBGrid::CalcLeftColumn() const
{
    const int ind = IndicatorOffset();
    // The result is a grid column, indicator included, so callers subtract IndicatorOffset(). With
    // the indicator, two fixed columns and a hidden third one the search starts at 3 and returns
    // 4, which is column 3 of the collection. ColCount() means that no free column shows.
    for (int c = FFixedCols + ind; c < ColCount(); ++c)
        if (FColumns[c - ind]->Showing())
            return c;
    return ColCount();
}

void TzvDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The constructor makes the indicator after the model and the data link, so a change of the
    // current cell may come before it exists. Then only the base class's part is done.
    if (!FIndicator) {
        QTableView::currentChanged(current, previous);
        return;
    }
    if (current.isValid() && FFixedCols > 0 && current.column() < FFixedCols && dataShown()) {
        const int left = CalcLeftColumn() - IndicatorOffset();
        // When no free column shows, left lies past the last model column and the cell stays where
        // it is.
        if (left < FModel->columnCount() && left != current.column()) {
            // This comes back into this method with the free column, and that inner call does the
            // base class's work and the repaint. Going on here as well would report the refused
            // cell.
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
    // The base class works out the key's target without knowing of fixed columns. With two of
    // them, Home would go to column 0; here it stops at column 2, or the next one showing.
    if (idx.isValid() && FFixedCols > 0 && idx.column() < FFixedCols && dataShown()) {
        const int left = CalcLeftColumn() - IndicatorOffset();
        if (left < FModel->columnCount())
            idx = FModel->index(idx.row(), left);
    }
    return idx;
}

bool TzvDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Refused before the base class can open an editor; false tells the view that no editing
    // began.
    if (index.isValid() && index.column() < FColumns.Count() && FColumns[index.column()]->ReadOnly())
        return false;
    return QTableView::edit(index, trigger, event);
}

// ---- columns and layout ----

void TzvDBGrid::defaultColumns()
{
    // Customized columns are the form's or the user's own and must outlive a change of the
    // dataset.
    if (FColumns.FState != TzvDBGridColumns::csDefault)
        return;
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
        col->FFieldName = f->FieldName();
        col->FTitle.Caption = f->DisplayLabel();
        // The width in digits of the grid's font, unless the title needs more. A string field of
        // size 30 with digits 7 pixels wide gets 30 * 7 + 4 = 214; a string field without a size
        // counts as 20.
        int chars = 10;
        if (f->IsStringField())
            chars = f->Size() > 0 ? f->Size() : 20;
        else if (f->DataType() == ftDateTime)
            chars = 18;
        else if (f->IsBooleanField())
            chars = 5;
        col->FWidth = std::max(chars * fm.horizontalAdvance(QLatin1Char('0')) + 4,
                               tfm.horizontalAdvance(col->FTitle.Caption) + 4);
        // Under a limit the width comes from the title and the first rows shown.
        col->FWidthGiven = FDefaultColumnWidthLimit == 0;
        // Only a starting value: as the width is not marked as given, sizeColumnsToContents
        // replaces it from the title and the rows.
        if (!col->FWidthGiven)
            col->FWidth = std::min(col->FWidth, FDefaultColumnWidthLimit);
        if (f->IsNumericField())
            col->FAlignment = taRightJustify;
        // Put straight into the list and not through Add, which would make the collection
        // customized and ask for a new layout for each column.
        FColumns.FItems.push_back(std::move(col));
    }
}

void TzvDBGrid::dataLayoutReset()
{
    FSelectedRows.Refresh();
    // Default columns mirror the dataset's fields and are built anew with them. Customized ones
    // stay and only have their widths, fixed count and title height settled again.
    if (FColumns.FState == TzvDBGridColumns::csDefault) {
        defaultColumns();
        LayoutChanged();
    } else {
        SetColumnAttributes();
    }
}

void TzvDBGrid::StartLayout() { ++FLayoutLock; }

void TzvDBGrid::StopLayout()
{
    // Pairs may be nested, and only the outermost StopLayout lays out: three changes under two
    // locks cause one LayoutChanged. The pending flag is cleared first, so a change during that
    // run can be noted afresh. A surplus call at 0 does nothing.
    if (FLayoutLock > 0 && --FLayoutLock == 0 && FLayoutPending) {
        FLayoutPending = false;
        LayoutChanged();
    }
}

void TzvDBGrid::LayoutChanged()
{
    if (FLayoutLock > 0) {
        FLayoutPending = true;
        return;
    }
    // SetColumnAttributes is at work and is already applying the columns, so a request raised by
    // it is dropped.
    if (FApplyingColumns)
        return;
    // Taken before the model gets new fields, which can lose the current cell.
    const int remembered = currentIndex().isValid() ? currentIndex().column() : -1;
    QStringList names;
    for (int i = 0; i < FColumns.Count(); ++i)
        names << FColumns[i]->FieldName();
    // The field list is replaced only when a name, the order or the count differs; a new colour or
    // width takes the lighter branch.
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
        // Back to the remembered column, but not into the fixed ones: 1 with two fixed columns
        // becomes 2. A remembered -1 gives the first free column.
        int c = std::max(remembered, left);
        c = std::min(c, FModel->columnCount() - 1);
        if (c >= 0)
            moveToColumn(c);
    }
    // A call held back by the lock does not get here; listeners hear of it once, when StopLayout
    // runs the layout.
    emit columnsChanged();
}

void TzvDBGrid::SetColumnAttributes()
{
    if (FApplyingColumns)
        return;
    // Tells columnResized that the resizes below come from the columns themselves. Without it each
    // column would be marked as having a width to keep, and would no longer be sized to its
    // contents or its date format.
    FApplyingColumns = true;
    ++FInColWidthChangedFunc;
    // Comes before the loop, which widens date columns from this width and then copies the result
    // to the header.
    sizeColumnsToContents();
    const int n = std::min(FColumns.Count(), FModel->columnCount());
    const QFontMetrics fm(font());
    for (int i = 0; i < n; ++i) {
        TzvColumn *c = FColumns[i];
        // A date column is never narrower than its display format's text, unless the user or a
        // stored layout set its width.
        if (!c->FWidthKept && c->Visible())
            if (const ::Field *f = c->Field()) {
                // With a sample 110 pixels wide the column needs 128: one of 64 grows to 128, one
                // of 150 stays. The maximum column width still holds.
                const QString sample = dateSampleText(*f);
                if (!sample.isEmpty())
                    c->FWidth = std::max(c->FWidth, std::min(fm.horizontalAdvance(sample) + CellTextMargin, FMaxColumnWidth));
            }
        FTitleHeader->setSectionHidden(i, !c->Visible());
        // A hidden section reports a size of 0, so only visible ones are compared. Leaving equal
        // sizes alone saves needless resize signals.
        if (c->Visible() && FTitleHeader->sectionSize(i) != c->Width())
            FTitleHeader->resizeSection(i, std::max(0, c->Width()));
    }
    --FInColWidthChangedFunc;
    FApplyingColumns = false;
    // The number of columns may have shrunk, so the fixed count is checked against it again.
    SetFixedCols(FFixedCols);
    CheckTitleHeight();
    colWidthsChanged();
    viewport()->update();
}

void TzvDBGrid::columnResized(int logical, int oldSize, int newSize)
{
    // The header can have sections for which the collection has no column yet or any more.
    if (logical < 0 || logical >= FColumns.Count())
        return;
    // A resize from outside SetColumnAttributes is a width to keep. The fields are written
    // directly, since SetKeptWidth would lay out the whole grid at each step of a drag.
    if (!FApplyingColumns) {
        FColumns[logical]->FWidth = newSize;
        FColumns[logical]->FWidthGiven = true;
        FColumns[logical]->FWidthKept = true;
    }
    // While the grid adjusts widths itself the counter is above 0 and this is skipped; otherwise
    // each adjusted section would start the adjusting again. After a drag the other columns may
    // have to be fitted, and the titles may wrap differently.
    if (FInColWidthChangedFunc == 0 && !FApplyingColumns) {
        colWidthsChanged();
        CheckTitleHeight();
    }
}

void TzvDBGrid::sizeColumnsToContents()
{
    const int n = std::min(FColumns.Count(), FModel->columnCount());
    // The numbers of the columns still to be sized. The vectors below are indexed by column
    // number, so the entries of the other columns stay unused.
    std::vector<int> open;
    for (int i = 0; i < n; ++i)
        if (!FColumns[i]->FWidthGiven)
            open.push_back(i);
    if (open.empty())
        return;
    // A title is as wide as its own (last) level; a cell as its text; both with the cell's
    // margins. A long text does not make a column wider than forty digits (or the default
    // column width limit when the grid has one).
    const QFontMetrics fm(font()), tfm(FTitleFont);
    const int margin = CellTextMargin;
    // With digits 7 pixels wide and no default limit this is 40 * 7 + 18 = 298; with a limit of
    // 100 it is 100. The maximum column width wins if it is smaller.
    const int widest = std::min(FMaxColumnWidth, FDefaultColumnWidthLimit > 0
                                                     ? FDefaultColumnWidthLimit
                                                     : 40 * fm.horizontalAdvance(QLatin1Char('0')) + margin);
    // Twenty rows at most are read, so opening a long table costs no more than a short one.
    const int rows = std::min(FModel->rowCount(), 20);
    std::vector<int> widths(size_t(n), 0);
    for (int i : open) {
        const QString title = FColumns[i]->Title().Caption.section(QLatin1Char('|'), -1);
        // Even an empty title leaves room for three digits: with 7 pixel digits 3 * 7 + 18 = 39. A
        // title of 30 pixels gives 48.
        widths[size_t(i)] = std::max(tfm.horizontalAdvance(title), 3 * fm.horizontalAdvance(QLatin1Char('0'))) + margin;
        // A sum or a price is as wide as its field's display width of ten digits at least, so
        // that a sum growing after the first rows were measured is not cut.
        if (const ::Field *f = FColumns[i]->Field(); f && (f->IsFloatField() || f->IsBCDField()))
            widths[size_t(i)] = std::max(widths[size_t(i)], 10 * fm.horizontalAdvance(QLatin1Char('0')) + margin);
    }
    // Row by row, so that each row's calculated fields are computed once: the row is made the
    // display record for all its cells, and the display record is given back once at the end
    // (each cell's own scope then changes nothing, where alone it would compute the row and the
    // record given back for every cell). A row whose calculation fails shows empty cells, so it
    // is not measured. A column whose first rows are all empty (a new document's first row) is
    // measured again later.
    std::vector<bool> texts(size_t(n), false);
    ::DataSet *ds = FModel->DataSet();
    const int before = ds ? ds->DisplayRecord() : -1;
    for (int r = 0; r < rows; ++r) {
        if (ds) {
            try {
                ds->SetDisplayRecord(r);
            } catch (const std::exception &) {
                continue;
            }
        }
        for (int i : open) {
            const QString text = FModel->DisplayText(r, i);
            if (text.isEmpty())
                continue;
            texts[size_t(i)] = true;
            widths[size_t(i)] = std::max(widths[size_t(i)], fm.horizontalAdvance(text) + margin);
        }
    }
    if (ds && rows > 0) {
        // The widths are measured by now, so a failure while the record is given back does not
        // stop the layout.
        try {
            ds->SetDisplayRecord(before);
        } catch (const std::exception &) {
        }
    }
    for (int i : open) {
        TzvColumn *c = FColumns[i];
        c->FWidth = std::min(std::max(widths[size_t(i)], 1), widest);
        // A column with text is settled here: the mark keeps later layouts from measuring it
        // again, so its width does not jump when other rows come first.
        if (texts[size_t(i)])
            c->FWidthGiven = true;
    }
}

void TzvDBGrid::colWidthsChanged()
{
    // Inside another width adjustment the columns are only cut to the maximum. Fitting is left
    // out, since it resizes the sections once more.
    const bool nested = FInColWidthChangedFunc > 0;
    // A change of the columns waiting for an outer StopLayout (a stored layout being applied
    // adds its inserted columns so) keeps waiting: only the changes made here are dropped.
    const bool pendingBefore = FLayoutPending;
    ++FInColWidthChangedFunc;
    StartLayout();
    const int n = std::min(FColumns.Count(), FModel->columnCount());
    for (int i = 0; i < n; ++i) {
        TzvColumn *c = FColumns[i];
        // The column and its section are cut together, so that the two widths stay equal.
        if (c->Visible() && c->FWidth > FMaxColumnWidth) {
            c->FWidth = FMaxColumnWidth;
            FTitleHeader->resizeSection(i, FMaxColumnWidth);
        }
    }
    if (FAutoSizeColumns && !nested)
        fitColumns();
    // The lock is taken off by hand because StopLayout would run the layout asked for in between.
    // Putting the old flag back drops only that request; one that was waiting before still runs at
    // the outer StopLayout.
    FLayoutPending = pendingBefore;
    --FLayoutLock;
    --FInColWidthChangedFunc;
}

void TzvDBGrid::fitColumns()
{
    const int n = std::min(FColumns.Count(), FModel->columnCount());
    if (n == 0)
        return;
    // 1. The width the columns may take.
    int clientWidth = viewport()->width() + (HasOption(dgIndicator) ? FIndicator->width() : 0);
    // The viewport leaves out the vertical header, so the header's width was added above and
    // IndicatorWidth is taken off here. With a header of just that width the viewport's own width
    // remains.
    int available = clientWidth;
    if (HasOption(dgIndicator))
        available -= IndicatorWidth;
    // One line is counted for each grid column, the indicator included.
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
    // A factor of 1 means that the columns already fill the room, or that none has a width to
    // scale; the zero sum was kept out of the division above.
    if (factor == 1.0)
        return;
    // 4. Scaled widths.
    int newSum = 0;
    for (int i = start; i < n; ++i) {
        TzvColumn *c = FColumns[i];
        if (!c->Visible() || c->FWidth <= 0)
            continue;
        // With 300 pixels for widths of 100, 60 and 40 the factor is 1.5 and they become 150, 90
        // and 60. When there is too little room, or even less than none, the clamp leaves 1 pixel,
        // so a column stays showing and can grow again.
        const int w = std::clamp(roundHalfEven(c->FWidth * factor), 1, FMaxColumnWidth);
        if (w != c->FWidth) {
            c->FWidth = w;
            FTitleHeader->resizeSection(i, w);
        }
        newSum += w;
    }
    // 5. The rounding difference goes to the start column.
    if (newSum != available && FColumns[start]->Visible() && FColumns[start]->FWidth > 0) {
        // Three columns of 50 in 100 pixels become 33 each, 99 together, and the first one gets
        // the missing pixel: 34. The clamp holds here too, so at the maximum width some difference
        // may remain.
        const int w = std::clamp(FColumns[start]->FWidth + available - newSum, 1, FMaxColumnWidth);
        FColumns[start]->FWidth = w;
        FTitleHeader->resizeSection(start, w);
    }
}

void TzvDBGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    // Adjusting widths can itself resize the view, for instance when a scroll bar comes or goes;
    // such an event must not start a second adjustment.
    if (FInColWidthChangedFunc == 0)
        colWidthsChanged();
}

// ---- row heights ----

int TzvDBGrid::GetSTDdefaultRowHeight() const
{
    const QFontMetrics fm(font());
    // A font 16 pixels high with row lines of 1 pixel gives 16 + 3 + 1 = 20.
    return fm.height() + 3 + (HasOption(dgRowLines) ? FGridLineWidth : 0);
}

void TzvDBGrid::applyDefaultRowHeight()
{
    // FCellHeights is a percentage of the standard height: 150 of 20 pixels gives 30.
    const int h = std::max(1, roundHalfEven(GetSTDdefaultRowHeight() * FCellHeights / 100.0));
    if (FIndicator->defaultSectionSize() != h || FIndicator->minimumSectionSize() > h) {
        // A new default size resizes the rows, and the counter keeps rowHeightsChanged from taking
        // that for a drag by the user.
        ++FInRowHeightChangedFunc;
        // The header does not let the default go below its minimum, so the minimum is lowered
        // before a small height is set.
        FIndicator->setMinimumSectionSize(1);
        FIndicator->setDefaultSectionSize(h);
        --FInRowHeightChangedFunc;
    }
}

void TzvDBGrid::SetCellHeights(int v)
{
    // At least one percent, so the height cannot become zero or negative.
    FCellHeights = std::max(1, v);
    applyDefaultRowHeight();
}

void TzvDBGrid::rowHeightsChanged(int logical, int oldSize, int newSize)
{
    // These resizes come from the grid setting the default height, not from a drag.
    if (FInRowHeightChangedFunc > 0)
        return;
    ++FInRowHeightChangedFunc;
    if (newSize != FIndicator->defaultSectionSize()) {
        const int std = GetSTDdefaultRowHeight();
        // Dragging one row sets the height of all: pulled to 30 with a standard height of 20, it
        // gives 150 percent, which SetCellHeights turns into the new default size.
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
    // With titles, index 0 is the title row and index 3 asks for model row 2. Below the last
    // record the default height is given, and a negative index gives 0.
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
    // Setting the title height resizes the header, which can lead back here; the inner call
    // returns at once.
    if (FInCheckTitle)
        return;
    FInCheckTitle = true;
    const int n = FColumns.Count();
    const int minLevel = roundHalfEven(GetSTDdefaultRowHeight() * FTitleMinHeight / 100.0);
    // Measuring the titles' text is the costly part; the same titles, widths and fonts give the
    // same heights, so a grid whose data is only reloaded keeps what it measured.
    TitleMeasure key;
    // The key must hold everything the measuring below depends on. A new property that changes a
    // title's height has to be added here too, or the old height stays in use. Colours play no
    // part in the height and are not in it.
    key.Columns.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const auto &t = FColumns[i]->Title();
        key.Columns.push_back({t.Caption, FColumns[i]->Width(), FColumns[i]->Visible(), t.Font, t.Alignment});
    }
    key.Titles = HasOption(dgTitles);
    key.ColLines = HasOption(dgColLines);
    key.RowLines = HasOption(dgRowLines);
    key.LineWidth = FGridLineWidth;
    key.MinLevel = minLevel;
    key.DefaultSection = FIndicator->defaultSectionSize();
    key.TitleFont = FTitleFont;
    // The level heights are kept from the same run as the key, so their count must fit as well
    // before they are used again.
    if (FTitleMeasured && *FTitleMeasured == key && FLevelHeights.size() == size_t(n)) {
        FTitleHeader->SetTitleHeight(FTitleMeasuredHeight);
        FInCheckTitle = false;
        return;
    }
    std::vector<TitleColumn> cols(n);
    for (int i = 0; i < n; ++i)
        cols[i] = TitleColumn{FColumns[i]->Title().Caption, FColumns[i]->Width(), FColumns[i]->Visible()};
    const auto bands = computeTitleBands(cols, HasOption(dgColLines), FGridLineWidth);
    FLevelHeights.assign(n, {});
    int best = 0;
    for (int i = 0; i < n; ++i) {
        // A hidden column keeps an empty list of levels and does not count for the height.
        if (!HasOption(dgTitles) || !FColumns[i]->Visible())
            continue;
        int sum = 0;
        const int levels = int(bands[i].size());
        for (int l = 0; l < levels; ++l) {
            const bool last = l == levels - 1;
            // Only the last level is the column's own and takes its font and alignment; the levels
            // above are drawn in the grid's title font and centred.
            const QFont f = last && FColumns[i]->Title().Font ? *FColumns[i]->Title().Font : FTitleFont;
            // The text is wrapped to the band's width less 2 pixels, and 2 pixels are added to the
            // height found. The lower bound keeps the width positive for a very narrow band.
            int h = CalcTextRect(f, bands[i][l].Text, std::max(1, bands[i][l].Width - 2),
                                 last ? FColumns[i]->Title().Alignment : int(taCenter), false)
                        .height()
                + 2;
            h = std::max(h, minLevel);
            FLevelHeights[i].push_back(h);
            sum += h;
            // A line lies between two levels but not below the last one: two levels of 20 with a
            // line of 1 make 41. The tallest column sets the height for all.
            if (!last && HasOption(dgRowLines))
                sum += FGridLineWidth;
        }
        best = std::max(best, sum);
    }
    // Without titles, or with no visible column, the height of an ordinary row is taken.
    FTitleMeasuredHeight = HasOption(dgTitles) && best > 0 ? best : FIndicator->defaultSectionSize();
    FTitleMeasured = std::move(key);
    FTitleHeader->SetTitleHeight(FTitleMeasuredHeight);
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
    // The heights are those of the last CheckTitleHeight. A hidden column, or one or a level not
    // measured then, gets the standard row height.
    if (column < 0 || column >= int(FLevelHeights.size()) || level < 0 || level >= int(FLevelHeights[column].size()))
        return GetSTDdefaultRowHeight();
    return FLevelHeights[column][level];
}

QString TzvDBGrid::BandText(int column, int level) const
{
    // Levels count from 0, the items of the caption from 1: level 1 of "A|B|C" is item 2, "B". The
    // column must exist, as it is not checked here.
    return GetDelimitedItem(FColumns[column]->Title().Caption, level + 1, QStringLiteral("|"));
}

// ---- data painting helpers ----

bool TzvDBGrid::RowSelected(int row) const
{
    // Checked first, since painting asks this for the cells, and with nothing selected no record
    // has to be visited.
    if (!HasOption(dgMultiSelect) || FSelectedRows.Count() == 0)
        return false;
    ::DataSet *ds = ActiveDataSet();
    if (!ds)
        return false;
    // GetBookmark takes no row, so the scope puts the dataset on the wanted one while the bookmark
    // is read and looked up.
    ActiveRecordScope scope(ds, row);
    return FSelectedRows.Find(ds->GetBookmark());
}

bool TzvDBGrid::HighlightCell(int row, int column) const
{
    // Selected rows are highlighted with or without the focus. Below this point only the active
    // record's row can be.
    if (HasOption(dgMultiSelect) && RowSelected(row))
        return true;
    if (row != FDataLink->ActiveRow())
        return false;
    const bool showing = HasOption(dgAlwaysShowSelection) || hasFocus();
    if (HasOption(dgRowSelect))
        return showing;
    // The current cell is drawn highlighted while the grid has the focus (always with
    // AlwaysShowSelection), so that one sees where typing goes.
    return showing && column == SelectedIndex();
}

QRect TzvDBGrid::SelectedCoord() const
{
    if (!currentIndex().isValid())
        return QRect();
    QRect r = visualRect(currentIndex());
    // visualRect counts from the viewport's corner, the result from the grid's own, headers
    // included: with the viewport at (12, 20) a cell at (0, 40) is reported at (12, 60).
    return r.translated(viewport()->pos());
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
    // False is passed on as zvUnassigned, so the rule states nothing about boldness; a caller who
    // needs another TBoolValue uses the overload above.
    FShowColumnProperties->SetValue(Name, Fields, Color, ColorBG, IsBold ? zvBold : zvUnassigned);
}

void TzvDBGrid::DeleteShowColumnProperty(const QString &Name) { FShowColumnProperties->DeleteValue(Name); }

void TzvDBGrid::GetShowColumnProperty(const QString &Name, ::Field *Field, CellFont &AFont, TColor &ColorBG) const
{
    FShowColumnProperties->GetValue(Name, Field, AFont, ColorBG);
}
