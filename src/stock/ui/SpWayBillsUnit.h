#pragma once
// "Путевые листы": the register of route sheets of a period (and of one forwarding agent),
// read by a background query into an in-memory list, with the sum, the average sum and the
// count of documents under the grid; it opens, creates, deletes and prints the sheets and
// finds a scanned sheet in the list.
#include "Currency.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QLabel;
class QTabWidget;
class ScannerReceiver;
class TDBThread;
class TRepoManager;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;

class TSpWayBillsForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSpWayBillsForm(QWidget *parent = nullptr);
    ~TSpWayBillsForm() override;

    // Starts loading the list in the background; RefreshDone ends it.
    void RefreshList();
    bool IsRunning() const { return !FThread.isNull(); }
    bool IsLoaded() const { return List.Active(); }

    void ActionNewExecute();
    void ActionOpenExecute();
    void ActionDeleteExecute();
    void ActionPrintExecute();
    void ScanerScannerEvent(QString &ScanCode);

    Currency Summary() const { return FSummary; }
    qint64 CntDocs() const { return FCntDocs; }

    MemDataSet List;
    QTabWidget *PageControl = nullptr;
    QWidget *TabTable = nullptr, *TabParams = nullptr;
    TzvDBGrid *Grid = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    TzvComboEdit *EditForwardAgent = nullptr;
    QLabel *LabSumm = nullptr, *LabAvg = nullptr, *LabDocs = nullptr;
    QAction *ActionRefresh = nullptr, *ActionNew = nullptr, *ActionOpen = nullptr, *ActionDelete = nullptr, *ActionPrint = nullptr;
    TRepoManager *RepoManager = nullptr;
    ScannerReceiver *Scaner = nullptr;

private:
    DataSource *FDS = nullptr;
    TzvRefElement *FAgent = nullptr;
    QPointer<TDBThread> FThread;
    qint64 FLocateID = 0;
    Currency FSummary;
    qint64 FCntDocs = 0;

    void RefreshDone(TDBThread *Sender);
    void setTotals(Currency summary, qint64 docs);
    qint64 currentID() const;
    void setControlsEnabled(bool on);
};
