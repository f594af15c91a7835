#pragma once
// What the two invoice distribution reports share: the window frame (tool bar, pages "Общие
// настройки" and "Данные", the result grid with its header-row line), the background run of
// the block under a wait window with Stop, the controls disabled meanwhile, and "Накладная"
// opening the invoice of the current row by class name.
#include "MemDataSet.h"
#include "NaklAssignSklad.h"

#include <QPointer>
#include <QWidget>

class CheckTreeView;
class DataSource;
class QAction;
class QTabWidget;
class QToolBar;
class QVBoxLayout;
class TDBThread;
class TRepoManager;
class TzvDBGrid;

class TNaklAssignReportBase : public QWidget
{
    Q_OBJECT
public:
    TNaklAssignReportBase(QWidget *parent, const QString &Caption, const QString &HeaderField, bool Outgoing);
    ~TNaklAssignReportBase() override;

    MemDataSet CDS;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *PageCommon = nullptr, *PageData = nullptr;
    QVBoxLayout *DataLayout = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *SpButtonRefresh = nullptr, *ActionNaklad = nullptr, *SpButtonPrint = nullptr;
    TRepoManager *RepoManager = nullptr;
    TAssignTotals Totals;

    bool Loading() const { return !FThread.isNull(); }
    // Opens the invoice of the current row ("Накладная").
    void OpenInvoice();

protected:
    // Starts the run of the query on the thread; OnEnd gets the thread when it ended well.
    void Run(TDBThread *Thread, const TAssignQuery &Query, const QString &EndError);
    virtual void AfterRun(TDBThread *Thread) = 0;
    CheckTreeView *NewTree(QWidget *Page, const char *Name, const QString &Caption);

private:
    QPointer<TDBThread> FThread;
    bool FOutgoing;
};
