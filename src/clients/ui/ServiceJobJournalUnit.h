#pragma once
// "Услуги - журнал" over TServiceJobJournal: the filters (client, contract, period with its fix
// boxes, type, service, performer, status, order), the jobs with their totals and the
// participants of the current job, and the actions on jobs: open, cancel/resume, delete and
// the generation from templates. Cancelled jobs are drawn in ColorDisabledCode.
//
// A full load runs on a query thread with its own attachment behind the wait window "Просмотр
// расписания" (elapsed time, Stop); meanwhile the controls other than panels, tool bars and
// tool buttons are disabled and the grid shows nothing. A load stopped or ended by an error
// leaves the grid empty until the next one. The single-row refresh stays on the main thread.
#include "InterfaceIDOrgUnit.h"
#include "InterfaceOpenUnit.h"
#include "ServiceJobJournal.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QToolButton;
class TDBThread;
class TzvComboEdit;
class TzvDBGrid;

class TServiceJobJournalForm : public QDialog, public IInterfaceIDOrg, public IInterfaceOpen
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TServiceJobJournalForm(QWidget *owner = nullptr);
    ~TServiceJobJournalForm() override;

    TServiceJobJournal Journal;

    void Open(bool RefreshFULL, qint64 ID);
    // IInterfaceIDOrg / IInterfaceOpen: the client filter, and a full load.
    void SetIDORG(qint64 Value) override;
    qint64 GetIDORG() override;
    void Open(qint64 ID, qint64) override { Open(true, ID); }
    bool IsOpened() override { return Journal.TaThis.Active(); }
    bool IsOpening() override { return !FThread.isNull(); }
    void ShowSummary();
    void FiltersToModel();
    void ActionDisableExecute();
    void ActionDeleteExecute();
    void ActionAutoCreateExecute();
    void ActionInsertExecute();
    void ActionEditExecute();
    void ActionVisitorsJournalExecute();
    void ActionPrintExecute();
    // Runs one of Insert, Edit, Delete on the participants (as their tool bar's buttons do).
    void RunOnParticipants(QAction *Action);

    QAction *ActionRefresh = nullptr, *ActionDelete = nullptr, *ActionDisable = nullptr, *ActionAutoCreate = nullptr;
    QAction *ActionInsert = nullptr, *ActionEdit = nullptr, *ActionVisitorsJournal = nullptr, *ActionPrint = nullptr;
    QToolButton *BtnInsDetail = nullptr, *BtnEditDetail = nullptr, *BtnDelDetail = nullptr;
    TzvComboEdit *EditServiceJob = nullptr, *EditPerformer = nullptr, *EditType = nullptr, *EditOrg = nullptr;
    DateEdit *EditMindate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *CheckFixMaxDate = nullptr;
    QComboBox *EditStatus = nullptr, *EditOrder = nullptr;
    QLabel *LabCNT = nullptr, *LabCNTReal = nullptr, *LabPrice = nullptr, *LabSummary = nullptr, *LabSummaryCl = nullptr;
    TzvDBGrid *Grid = nullptr, *GridClients = nullptr;

private:
    DataSource *FDS = nullptr, *FDSClients = nullptr;
    QPointer<TDBThread> FThread;
    void openTerminate(TDBThread *Sender, qint64 ID);
    bool jobChosen(const QString &EmptyText);
    // Where Insert, Edit and Delete act: -1 not known (a shortcut: the focused grid decides),
    // 0 the jobs, 1 the participants; cleared after each run.
    int FTarget = -1;
    bool onParticipants();
    bool participantsOpen();
    void deleteClient();
    void editClient(bool Insert);
};

// The period dialog of the generator: "Генерация услуг:".
class TServiceJobJournalAutoCreateForm : public QDialog
{
    Q_OBJECT
public:
    explicit TServiceJobJournalAutoCreateForm(QWidget *owner = nullptr, DateTime Today = 0);
    ~TServiceJobJournalAutoCreateForm() override;
    QComboBox *EditGenerateType = nullptr;
    DateEdit *EditDateFrom = nullptr, *EditDateTo = nullptr;
    DateTime FToday = 0;
    void ApplyPreset();
};

void RegisterServiceJobJournal();
