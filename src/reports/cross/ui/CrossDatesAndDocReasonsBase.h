#pragma once
// The window of the dates-and-reasons cross report, shared by the issues and receipts twins:
// rows are hours, days, months, quarters or years, columns the document reasons (the checked
// ones, else all), a total per row, a totals grid under the splitter and, on request, a row for
// every interval of the period.
//
// A run (Open) builds a new thread, a new column set and a new totals data set; the grids stay
// detached and the window's panels, tool bars and tool buttons disabled until the completion
// handler. A failure while the query is built frees the thread before it runs and enables the
// controls again. Open(true) returns once the run has ended in any way.
#include "CrossPivot.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class CheckTreeView;
class DataSet;
class DataSource;
class DateEdit;
class MemDataSet;
class QCheckBox;
class QComboBox;
class QLabel;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class TCrossDocReasonDatesDBThread;
class TDBThread;
class TNNVariantsForm;
class TRepoManager;
class TTreeViewHelper;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

// A panel: the run's lock disables panels, tool bars and tool buttons.
class TCrossPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TCrossPanel(QWidget *parent = nullptr) : QFrame(parent) {}
};

class TCrossDatesAndDocReasonsBase : public QWidget
{
    Q_OBJECT
public:
    ~TCrossDatesAndDocReasonsBase() override;

    void SpButtonOpenClick() { Open(false); }
    void Open(bool WaitFor);
    // The per-record hook (query thread) and the completion handler (main thread).
    void DBThreadPostRecord(TDBThread *Thread, DataSet *Row);
    void DBThreadTerminate(TDBThread *Thread);
    void SpButtonPrintClick();
    // The report's print variables, in their order.
    void SetPrintVariables();
    void NGraphClick();
    bool IsRunning() const { return !FThread.isNull(); }

    // The reason list: the checked reasons, else every reason of the tree, in tree order.
    std::vector<TCrossReason> ReasonList() const;
    qint64 StorageID() const;
    void SetStorage(qint64 ID);

    QToolBar *ToolBar = nullptr;
    QToolButton *SpButtonOpen = nullptr, *SpButtonPrint = nullptr, *SpButtonGraph = nullptr;
    QLabel *DBStatusLabel = nullptr, *LabSklad = nullptr;
    QTabWidget *Pager = nullptr;
    TzvDBGrid *Grid = nullptr, *GridSum = nullptr;
    TCrossPanel *PanelBottom = nullptr, *PanelCommon = nullptr;
    QSplitter *Splitter1 = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QComboBox *EditDetail = nullptr;
    QCheckBox *CheckAllValues = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListParentOrgs = nullptr, *ListDocReasons = nullptr, *ListUsers = nullptr,
                  *ListGoodsGroups = nullptr;
    QWidget *TabSheetNNVariants = nullptr;
    TNNVariantsForm *NNVariants = nullptr;
    TRepoManager *RepoManager = nullptr;
    MemDataSet *CDS = nullptr, *CDSSummary = nullptr;
    DataSource *DS = nullptr, *DSSum = nullptr;

    // Today for the period (the program's clock unless replaced).
    std::function<DateTime()> Today;
    // The chart of the last NGraphClick (the chart window takes it over once it exists).
    TCrossChart LastChart;
    // The generated columns of the last Open.
    std::vector<TCrossColumn> LastColumns;

protected:
    explicit TCrossDatesAndDocReasonsBase(QWidget *parent, const QString &Caption);
    virtual TCrossDirection Direction() const = 0;
    virtual TCrossDocReasonDatesDBThread *CreateThread() const = 0;
    // The creation steps after the subclass has set its name; subclasses call it last.
    void FormCreate();
    void closeEvent(QCloseEvent *event) override;

private:
    QString section() const;
    void releaseLock();
    void rebuildGrid(TzvDBGrid *grid);
    void updateStatus();
    void writeSettings();
    TCrossTreeFilter treeFilter(QObject *tree, bool testAll) const;

    TzvRefElement *FStorage = nullptr;
    QPointer<TDBThread> FThread;
    bool FLocked = false, FSyncing = false, FSaved = false;
};
