#pragma once
// The base of every report window: an MDI child freed on close with filter pages, a tool bar,
// a data grid over the result with a status counter, the totals by VAT rate, print, export
// scripts, row selection and the drill-down into the goods movement.
//
// A refresh (Open) locks the window's panels, tool bars and tool buttons (each remembers
// whether it was enabled), builds the query into a new query thread and starts it behind the
// wait window "Сбор данных" with Stop; the completion handler (OpenTerminate) releases the
// lock and, unless the run was stopped or failed, shows the result with its totals and finds
// the former row again by the ROW KEY. Open(true) returns when the run has ended in any way —
// shown, stopped or failed — and never waits on a run that cannot end. A failure while the
// query is built frees the thread before it runs and releases the lock itself, so the window
// stays usable. Subclasses give the per-window choices through the virtuals below and call
// InitFrame at the end of their constructor.
//
// Columns: a result opens with the window's default columns (DefaultColumns), each as wide as
// its title and first rows but never wider than DefaultColumnWidth, so no column opens wider
// than the window; the layout the grid stored (the user's widths, order and shown columns)
// is then laid over them and wins. A refresh keeps the columns as the user left them.
#include "DataSet.h"
#include "SelectionRowsHelper.h"
#include "ShowColumnProperties.h"
#include "Variant.h"

#include <QFrame>
#include <QPair>
#include <QPointer>
#include <QWidget>
#include <memory>

class DataSource;
class MemDataSet;
class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class TDBThread;
class TRepoManager;
class TSummary;
class TzvDBGrid;
class CustomIniFile;

// A panel of controls: the refresh lock disables panels, tool bars and tool buttons only.
class TPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TPanel(QWidget *parent = nullptr) : QFrame(parent) {}
};

class TReportForm : public QWidget
{
    Q_OBJECT
public:
    // The widest a default column of a report opens at, in pixels.
    static constexpr int DefaultColumnWidth = 300;

    explicit TReportForm(QWidget *parent = nullptr);
    ~TReportForm() override;

    bool NotSave = false;
    DataSource *DS = nullptr;
    TSummary *thSummary = nullptr;

    // The refresh sequence.
    void Open(bool WaitFor);
    // The completion handler (main thread).
    void OpenTerminate(TDBThread *Sender);
    bool IsShown() const;
    bool IsRunning() const { return !FThread.isNull(); }
    MemDataSet *ResultDataSet() const { return FResult; }

    void SpButtonRefreshClick() { Open(false); }
    void SpButtonPrintClick();
    void NSelectClick();
    void NSelAllClick(TSelectionType SelType);
    void CheckNDSClick();
    void PMExportNClick(QAction *Item);
    void ToolButtonScriptsClick();
    // The goods movement of the current row's goods (and the window's storage when chosen).
    void ActionDvigNNExecute();
    // The seven VAT columns of every rate of the "nds" enumeration, appended to the grid.
    void AddVATColumns();
    // One column per goods-group category where the grid's goods_groups_code column stands,
    // with its width; nothing without that column.
    void AddGoodsGroupColumns();

    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr;
    TPanel *PanelTop = nullptr;
    QToolBar *ToolBar = nullptr;
    TzvDBGrid *Grid = nullptr;
    QLabel *DBStatusLabel = nullptr;
    TRepoManager *RepoManager = nullptr;
    QMenu *PMExport = nullptr;
    QMenu *PMGrid = nullptr;
    QAction *ActionDvigNN = nullptr;
    TSelectionRowsHelper *Selection = nullptr;

protected:
    // ---- per-window choices
    // The subject of the error headers ("ведомости реализации").
    virtual QString Subject() const = 0;
    // The headers of a failure while the query is built and at completion (empty: the alerts'
    // default header).
    virtual QString BuildErrorHeader() const { return QStringLiteral("Ошибка при генерации запроса по ") + Subject(); }
    virtual QString DoneErrorHeader() const { return QStringLiteral("Ошибка при завершении запроса по ") + Subject(); }
    virtual TDBThread *CreateThread();
    // Checks before a run (false: no run starts; the check has told the user).
    virtual bool CanOpen() { return true; }
    // Writes the query into the thread (SQL, parameters, extra fields).
    virtual void BuildQuery(TDBThread *Thread) = 0;
    virtual QString RowKey() const { return QStringLiteral("ID"); }
    // After a run: makes the row kept in the thread's parameter "ID" current (by RowKey).
    virtual bool LocateShownRow(const Variant &id);
    virtual QString WaitText() const { return QStringLiteral("Сбор данных"); }
    virtual bool HasSelection() const { return true; }
    // The default columns of a new result, before a stored layout is laid over them: which
    // are shown and how they align (all shown, numbers to the right, unless a window says more).
    virtual void DefaultColumns() {}
    // Completion: totals and labels from the thread, formats of the shown result.
    virtual void TakeResults(TDBThread *Thread) {}
    virtual void AfterShow(TDBThread *Thread) {}
    // A run that was stopped or failed: what the window keeps beside the result goes too.
    virtual void DropResults(TDBThread *Thread) {}
    // Whether a stopped run that left its result open shows the rows read so far.
    virtual bool ShowsStoppedResult() const { return false; }
    // The export-script section of the database-wide settings (empty: none) and the variables.
    virtual QString ExportSection() const { return QString(); }
    virtual QList<QPair<QString, Variant>> ScriptVars() const { return {}; }
    virtual void RepoNeedData() {}
    virtual void ReadSettings() {}
    virtual void WriteSettings() {}
    // The goods and storage a drill-down passes.
    virtual qint64 CurrentGoodsID() const;
    virtual qint64 FilterStorageID() const { return 0; }

    // The creation steps shared by all windows; subclasses call it last in their constructor.
    void InitFrame();
    // Drops the shown result from the grid; the columns as the user left them are stored first,
    // so the next result opens with them.
    void DropShownResult();
    QString SettingsSection() const;
    // The settings that hold the export-script section: the database-wide ones.
    virtual CustomIniFile *ExportIni() const;

    void closeEvent(QCloseEvent *event) override;

private:
    void releaseLock();
    // The selection guards: a result must be shown and hold rows.
    bool selectionReady();
    void gridCellParams(Field *field, CellFont &font, TColor &background, bool highlight);
    void updateStatus();
    // The grid's default columns for the result just shown, then the stored layout over them.
    void layoutColumns();

protected:
    // The window's own colours after the selection's (DBGrid1GetCellParams of the Parts).
    virtual void CellParams(Field *field, CellFont &font, TColor &background, bool highlight) {}

    MemDataSet *FResult = nullptr;
    std::unique_ptr<DataSetObserver> FStatusObserver;
    QPointer<TDBThread> FThread;
    bool FInitDone = false;
    bool FLocked = false;
};
