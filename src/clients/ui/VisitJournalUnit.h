#pragma once
// "Журнал посещений" over TVisitJournal: finished visits of a period, for all clients or one,
// and beside the current visit that client's participations on the days of the visit.
// SaveDt off (a caller that presets the period) clears the fix boxes and writes them back on
// close only when the user checked them.
//
// The visits load on a query thread with its own attachment behind the wait window "Просмотр
// журнала посещений" (elapsed time, Stop); meanwhile the controls other than panels, tool bars
// and tool buttons are disabled and the grid shows nothing. A stopped or failed load leaves the
// grid empty and the window usable. The participations are read on the main thread.
#include "InterfaceIDOrgUnit.h"
#include "InterfaceOpenUnit.h"
#include "Visitors.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QSplitter;
class TDBThread;
class TzvComboEdit;
class TzvDBGrid;

class TVisitJournalForm : public QDialog, public IInterfaceIDOrg, public IInterfaceOpen
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TVisitJournalForm(QWidget *owner = nullptr);
    ~TVisitJournalForm() override;

    TVisitJournal Journal;

    bool SaveDt() const { return FSaveDt; }
    void SetSaveDt(bool Value);
    void Open(qint64 ID = 0);
    void OpenDetail(qint64 ID = 0);
    void ShowSummary() {}
    void ActionPrintExecute();

    // IInterfaceIDOrg / IInterfaceOpen
    void SetIDORG(qint64 Value) override;
    qint64 GetIDORG() override;
    void Open(qint64 ID, qint64) override { Open(ID); }
    bool IsOpened() override { return Journal.CDS.Active(); }
    bool IsOpening() override { return !FThread.isNull(); }

    QAction *ActionRefresh = nullptr, *ActionPrint = nullptr;
    DateEdit *EditMindate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *CheckFixMaxDate = nullptr;
    TzvComboEdit *EditOrg = nullptr;
    QComboBox *EditOrder = nullptr;
    TzvDBGrid *Grid = nullptr, *GridClients = nullptr;
    QLabel *LabCount = nullptr, *LabCountClients = nullptr;
    QSplitter *Splitter = nullptr;

private:
    DataSource *FDS = nullptr, *FDSClients = nullptr;
    bool FSaveDt = true;
    bool FLoading = false;
    QPointer<TDBThread> FThread;
    void queryTerminated(TDBThread *Sender, qint64 ID);
    void filtersToModel();
    void showCounts();
};

void RegisterVisitJournal();
