#pragma once
// TzvDBGrid: the data grid of the whole program. A table view over a dataset (through a data
// source) with columns bound to fields, the dataset's record as the current row, fixed data
// columns, heights in percent of a standard text height, multi-level titles, colouring rules,
// stripes, a full-row colour, cell hints, automatic column widths, the Delete and Insert/Down
// guards, multi-selection and its own tools on the popup menu (finder, bookmarks, table saver,
// layout saver).
#include "DataSetModel.h"
#include "DataSource.h"
#include "Pictures.h"
#include "ShowColumnProperties.h"
#include "WinColors.h"
#include "zvDBGridColumns.h"
#include "zvDBGridPaint.h"
#include "zvDBGridSelection.h"

#include <QFont>
#include <QHeaderView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
#include <QMenu>
class QTimer;
class TzvDBGrid;
class TzvFinder;
class TzvBookMark;
class TDBGridSaver;
class TDBTableSaver;

// The grid's option set.
enum TDBGridOption : unsigned {
    dgEditing = 1u << 0,
    dgTitles = 1u << 1,
    dgIndicator = 1u << 2,
    dgColumnResize = 1u << 3,
    dgColLines = 1u << 4,
    dgRowLines = 1u << 5,
    dgTabs = 1u << 6,
    dgRowSelect = 1u << 7,
    dgAlwaysShowSelection = 1u << 8,
    dgConfirmDelete = 1u << 9,
    dgCancelOnExit = 1u << 10,
    dgMultiSelect = 1u << 11,
    dgTitleClick = 1u << 12,
    dgTitleHotTrack = 1u << 13,
    dgAlwaysShowEditor = 1u << 14,
};
using TDBGridOptions = unsigned;
constexpr TDBGridOptions DefaultDBGridOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines
    | dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit | dgTitleClick | dgTitleHotTrack;

enum Lines3dTYPE { c3dNONE, c3dOUTER, c3dINNER };
enum TGridDrawingStyle { gdsClassic, gdsThemed, gdsGradient };

class TzvDBGrid : public QTableView
{
    Q_OBJECT
public:
    // The width of the indicator column.
    static constexpr int IndicatorWidth = 11;

    explicit TzvDBGrid(QWidget *AOwner = nullptr);
    ~TzvDBGrid() override;

    // Runs once after a form has set the grid up: the tools put their items on the menu.
    // Also run when the grid is first shown.
    void Loaded();
    bool IsLoaded() const { return FIsLoaded; }

    // Data
    ::DataSource *DataSource() const;
    void SetDataSource(::DataSource *source);
    ::DataLink *DataLink() const { return FDataLink; }
    DataSetModel *DataModel() const { return FModel; }
    // The data source's dataset (nullptr without one).
    ::DataSet *DataSetOf() const;
    // The dataset when the link is active (open), else nullptr.
    ::DataSet *ActiveDataSet() const;
    TzvDBGridColumns &Columns() { return FColumns; }
    const TzvDBGridColumns &Columns() const { return FColumns; }
    TBookmarkList &SelectedRows() { return FSelectedRows; }
    // The selected column's field.
    ::Field *SelectedField() const;

    // Options
    TDBGridOptions Options() const { return FOptions; }
    void SetOptions(TDBGridOptions o);
    bool HasOption(TDBGridOption o) const { return (FOptions & o) != 0; }
    void SetOption(TDBGridOption o, bool on) { SetOptions(on ? (FOptions | o) : (FOptions & ~o)); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool r);
    int IndicatorOffset() const { return HasOption(dgIndicator) ? 1 : 0; }

    // Properties of the grid
    bool SaverEnabled() const;
    void SetSaverEnabled(bool v);
    bool SaverAutoPopup() const;
    void SetSaverAutoPopup(bool v);
    bool SaverWidthOnly() const;
    void SetSaverWidthOnly(bool v);
    bool SaverCannotAddColumns() const;
    void SetSaverCannotAddColumns(bool v);
    bool TableSaverAutoPopup() const;
    void SetTableSaverAutoPopup(bool v);
    bool TablePrinterAutoPopup() const { return true; }
    void SetTablePrinterAutoPopup(bool) {}
    bool FinderAutoPopup() const;
    void SetFinderAutoPopup(bool v);
    bool BookMarkAutoPopup() const;
    void SetBookMarkAutoPopup(bool v);
    int MaxColumnWidth() const { return FMaxColumnWidth; }
    void SetMaxColumnWidth(int v);
    // The widest a default column opens at; 0 (the default): a default column is as wide as its
    // field's size in characters. With a limit a default column is sized to its title and first
    // rows, never wider than the limit; a width the form, a stored layout or the user gives is
    // kept as given.
    int DefaultColumnWidthLimit() const { return FDefaultColumnWidthLimit; }
    void SetDefaultColumnWidthLimit(int v) { FDefaultColumnWidthLimit = qMax(0, v); }
    int FixedCols() const;
    void SetFixedCols(int v);
    int SelectedIndex() const;
    void SetSelectedIndex(int v);
    int StrippedRows() const { return FStrippedRows; }
    void SetStrippedRows(int v);
    TColor StrippedColor() const { return FStrippedColor; }
    void SetStrippedColor(TColor c);
    TColor FullRowSelectionColor() const { return FFullRowSelectionColor; }
    void SetFullRowSelectionColor(TColor c);
    int CellHeights() const { return FCellHeights; }
    void SetCellHeights(int v);
    int TitleMinHeight() const { return FTitleMinHeight; }
    void SetTitleMinHeight(int v);
    bool Enter2Tab() const { return FENTER2Tab; }
    void SetEnter2Tab(bool v) { FENTER2Tab = v; }
    Lines3dTYPE Lines3dV() const { return FLines3dV; }
    void SetLines3dV(Lines3dTYPE v);
    Lines3dTYPE Lines3dH() const { return FLines3dH; }
    void SetLines3dH(Lines3dTYPE v);
    bool HintCells() const { return FHintCells; }
    void SetHintCells(bool v) { FHintCells = v; }
    bool PrinterAutoPopup() const { return FPrinterAutoPopup; }
    void SetPrinterAutoPopup(bool v) { FPrinterAutoPopup = v; }
    TTextLayout CellLayout() const { return FCellLayout; }
    void SetCellLayout(TTextLayout v);
    TTextLayout TitleLayout() const { return FTitleLayout; }
    void SetTitleLayout(TTextLayout v);
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int v);
    bool GetRowSizing() const { return FRowSizing; }
    void SEtRowSizing(bool v);
    bool GetColSizing() const { return HasOption(dgColumnResize); }
    void SetColSizing(bool v) { SetOption(dgColumnResize, v); }
    bool GetColMoving() const { return FColMoving; }
    void SEtColmoving(bool v);
    bool AutoSizeColumns() const { return FAutoSizeColumns; }
    void SetAutoSizeColumns(bool v);
    int HintInterval() const { return FHintInterval; }
    void SetHintInterval(int v) { FHintInterval = v; }
    TGridDrawingStyle DrawingStyle() const { return FDrawingStyle; }
    void SetDrawingStyle(TGridDrawingStyle s);
    bool FullRefresh() const { return FFullRefresh; }
    void SetFullRefresh(bool v) { FFullRefresh = v; }
    bool CanInsert() const { return FCanInsert; }
    void SetCanInsert(bool v) { FCanInsert = v; }
    bool CanDelete() const { return FCanDelete; }
    void SetCanDelete(bool v) { FCanDelete = v; }
    // Current cell in grid coordinates (the title row and the indicator column counted).
    int CurrentRow() const;
    int CurrentCol() const;
    bool CheckTitle() const { return FCheckTitle; }
    void SetCheckTitle(bool v);
    int LeftCol() const;
    int FixedRows() const { return HasOption(dgTitles) ? 1 : 0; }
    int ColCount() const { return FColumns.Count() + IndicatorOffset(); }
    int RowCount() const;
    bool GetLinesV() const { return HasOption(dgColLines); }
    void SetLinesV(bool v) { SetOption(dgColLines, v); }
    bool GetLinesH() const { return HasOption(dgRowLines); }
    void SetLinesH(bool v) { SetOption(dgRowLines, v); }
    TColor ColorLine() const { return FColorLine; }
    void SetColorLine(TColor c) { FColorLine = c; viewport()->update(); }
    TColor ColorFixedLine() const { return FColorFixedLine; }
    void SetColorFixedLine(TColor c) { FColorFixedLine = c; viewport()->update(); }
    bool IsDottedLine() const { return FIsDottedLine; }
    void SetIsDottedLine(bool v) { FIsDottedLine = v; }
    TColor ThisDefaultColor() const { return FThisDefaultColor; }
    TColor HighlightColor() const { return FHighlightColor; }
    void SetHighlightColor(TColor c) { FHighlightColor = c; viewport()->update(); }
    TColor HighlightTextColor() const { return FHighlightTextColor; }
    void SetHighlightTextColor(TColor c) { FHighlightTextColor = c; viewport()->update(); }
    TColor GradientHighlightStartColor() const { return FGradientHighlightStartColor; }
    void SetGradientHighlightStartColor(TColor c) { FGradientHighlightStartColor = c; viewport()->update(); }
    TColor GradientHighlightEndColor() const { return FGradientHighlightEndColor; }
    void SetGradientHighlightEndColor(TColor c) { FGradientHighlightEndColor = c; viewport()->update(); }
    TColor GradientStartColor() const { return FGradientStartColor; }
    void SetGradientStartColor(TColor c) { FGradientStartColor = c; update(); }
    TColor GradientEndColor() const { return FGradientEndColor; }
    void SetGradientEndColor(TColor c) { FGradientEndColor = c; update(); }
    // The data area's colour and the fixed cells' colour.
    TColor Color() const { return FColor; }
    void SetColor(TColor c);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor c) { FFixedColor = c; update(); }
    QFont TitleFont() const { return FTitleFont; }
    void SetTitleFont(const QFont &f);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool v) { FDefaultDrawing = v; }

    // Sub-components
    TDBGridSaver *Saver() const { return FSaver; }
    TzvFinder *Finder() const { return FFinder; }
    TzvBookMark *zvBookMark() const { return FzvBookMark; }
    TDBTableSaver *TableSaver() const { return FTableSaver; }
    TShowColumnProperties *ShowColumnProperties() const { return FShowColumnProperties; }

    // Popup menu (the form's own, or one a tool made).
    QMenu *PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu *menu);

    // Events
    TGetCellParamsEvent OnGetCellParams;
    // Called after a data cell is drawn, with the cell's rectangle and the cell's row as the
    // dataset's active record, for a form that draws over the cell (lines, marks).
    std::function<void(QPainter &Canvas, const QRect &Rect, TzvColumn *Column)> OnDrawColumnCell;
    // The form's key handler: may change the key or clear it (0).
    std::function<void(int &Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
    std::function<void()> OnDblClick;
    // A left click on a data cell, after the grid moved to it; wasCurrent: the clicked column was
    // already the current column before the click.
    std::function<void(TzvColumn *Column, bool wasCurrent)> OnCellClick;
    // The cell's edit button (Ctrl+Enter).
    std::function<void(QObject *Sender)> OnEditButtonClick;
    std::function<void()> AfterRestore;

    // Operations
    void SelectAll();
    void UnselectAll();
    void GotoSelection(int Index);
    void SetShowColumnProperty(const QString &Name, const QString &Fields, TColor Color, TColor ColorBG,
                               TBoolValue BoldValue);
    void SetShowColumnProperty(const QString &Name, const QString &Fields, TColor Color, TColor ColorBG,
                               bool IsBold);
    void DeleteShowColumnProperty(const QString &Name);
    void GetShowColumnProperty(const QString &Name, ::Field *Field, CellFont &AFont, TColor &ColorBG) const;
    void StartLayout();
    void StopLayout();
    // The client rectangle of the current cell.
    QRect SelectedCoord() const;
    void ClickDefaultPopup();
    void CheckTitleHeight();
    int GetSTDdefaultRowHeight() const;
    // Height of grid row Index (0 is the title row when titles are on).
    int GetRowHeights(int Index) const;
    int CalcLeftColumn() const;
    void LayoutChanged();
    void SetColumnAttributes();
    void PrintClick(QObject *Sender) {}
    // The grid's key handling (the form's OnKeyDown first); returns whether the key was used.
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift);

    // Painting helpers (used by the delegate and the headers).
    bool HighlightCell(int row, int column) const;
    bool RowSelected(int row) const;
    // Title bands and level heights of every column, as last computed.
    int TitleLevelHeight(int column, int level) const;
    QRect BandRect(int column, int level, const QRect &cell) const;
    QString BandText(int column, int level) const;
    int LevelCount(int column) const;
    TColor FixedLineColor() const;
    void PaintFixedBackground(QPainter &p, const QRect &r, TColor color, bool hot = false, bool pressed = false,
                              bool lastLevel = true) const;
    void PaintFixedFrame(QPainter &p, const QRect &r) const;

    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    using QTableView::edit;
    // Hides the cell hint, if one is up.
    void HideCellHint();
    bool CellHintVisible() const;
    QString CellHintText() const;

signals:
    void columnsChanged();

protected:
    bool event(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    // No editor opens on a read-only column.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    friend class TzvDBGridColumns;
    friend class TzvColumn;
    friend class TBookmarkList;

    DataSetModel *FModel = nullptr;
    ::DataLink *FDataLink = nullptr;
    TzvTitleHeader *FTitleHeader = nullptr;
    TzvIndicatorHeader *FIndicator = nullptr;
    TzvDBGridColumns FColumns;
    TBookmarkList FSelectedRows;
    QPointer<QMenu> FPopupMenu;

    bool FInCheckTitle = false;
    TDBGridSaver *FSaver = nullptr;
    TzvFinder *FFinder = nullptr;
    TzvBookMark *FzvBookMark = nullptr;
    TDBTableSaver *FTableSaver = nullptr;
    int FFixedCols = 0;
    int FTitleMinHeight = 100;
    Lines3dTYPE FLines3dV = c3dNONE, FLines3dH = c3dNONE;
    bool FENTER2Tab = false;
    bool FHintCells = true;
    bool FPrinterAutoPopup = true;
    bool FIsLoaded = false;
    bool FRowSizing = false, FColMoving = false;
    int FStrippedRows = 0;
    TColor FStrippedColor = 0xF4F7F4;
    TColor FFullRowSelectionColor = clNone;
    QLabel *FCellHint = nullptr;
    QPointer<QTimer> FHintTimer;
    int FCellHeights = 100;
    bool FCheckTitle = true;
    int FHintInterval = 5000;
    TTextLayout FCellLayout = tlCenter, FTitleLayout = tlCenter;
    bool FAutoSizeColumns = false;
    int FInColWidthChangedFunc = 0, FInRowHeightChangedFunc = 0;
    int FMaxColumnWidth = 10000;
    int FDefaultColumnWidthLimit = 0;
    TShowColumnProperties *FShowColumnProperties = nullptr;
    TColor FThisDefaultColor = clWindow;
    bool FFullRefresh = false;
    TColor FHighlightTextColor = clNone;
    TColor FGradientHighlightStartColor;
    TColor FHighlightColor = clBtnFace;
    TColor FGradientHighlightEndColor;
    bool FCanDelete = true, FCanInsert = true;
    TColor FColorLine = clBtnFace, FColorFixedLine = clBtnShadow;
    bool FIsDottedLine = false;

    TDBGridOptions FOptions = DefaultDBGridOptions;
    bool FReadOnly = false;
    int FGridLineWidth = 1;
    TGridDrawingStyle FDrawingStyle = gdsClassic;
    TColor FColor = clWindow;
    TColor FFixedColor = clBtnFace;
    TColor FGradientStartColor = clWhite;
    TColor FGradientEndColor;
    QFont FTitleFont;
    bool FDefaultDrawing = true;
    int FLayoutLock = 0;
    bool FLayoutPending = false;
    bool FApplyingColumns = false;
    int FAnchorRow = -1;
    std::vector<std::vector<int>> FLevelHeights;
    // What the title heights were last measured from, and the header height they gave.
    struct TitleMeasure
    {
        struct Column
        {
            QString Caption;
            int Width = 0;
            bool Visible = true;
            std::optional<QFont> Font;
            int Alignment = 0;
            bool operator==(const Column &) const = default;
        };
        std::vector<Column> Columns;
        bool Titles = false, ColLines = false, RowLines = false;
        int LineWidth = 0, MinLevel = 0, DefaultSection = 0;
        QFont TitleFont;
        bool operator==(const TitleMeasure &) const = default;
    };
    std::optional<TitleMeasure> FTitleMeasured;
    int FTitleMeasuredHeight = 0;

    void applyOptions();
    void defaultColumns();
    void dataLayoutReset();
    void colWidthsChanged();
    void rowHeightsChanged(int logical, int oldSize, int newSize);
    void columnResized(int logical, int oldSize, int newSize);
    void applyDefaultRowHeight();
    void fitColumns();
    // Columns without a given width take the width of their title and of the text of the
    // first rows shown; once rows were measured the width counts as given.
    void sizeColumnsToContents();
    void updateCellHint(const QPoint &pos);
    void deleteRecords();
    void platformKey(int key, Qt::KeyboardModifiers shift);
    void moveToColumn(int column);
    bool dataShown() const;
};
