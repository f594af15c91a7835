#pragma once
// "Услуги - журнал" over TServiceJobJournal: the filters (client, contract, period with its fix
// boxes, type, service, performer, status, order), the jobs with their totals and the
// participants of the current job, and the actions on jobs: open, cancel/resume, delete and
// the generation from templates. Cancelled jobs are drawn in ColorDisabledCode.
#include "ServiceJobJournal.h"

#include <QDialog>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class TzvComboEdit;
class TzvDBGrid;

class TServiceJobJournalForm : public QDialog
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TServiceJobJournalForm(QWidget *owner = nullptr);
    ~TServiceJobJournalForm() override;

    TServiceJobJournal Journal;

    void Open(bool RefreshFULL, qint64 ID);
    void ShowSummary();
    void FiltersToModel();
    void ActionDisableExecute();
    void ActionDeleteExecute();
    void ActionAutoCreateExecute();

    QAction *ActionRefresh = nullptr, *ActionDelete = nullptr, *ActionDisable = nullptr, *ActionAutoCreate = nullptr;
    TzvComboEdit *EditServiceJob = nullptr, *EditPerformer = nullptr, *EditType = nullptr, *EditOrg = nullptr;
    DateEdit *EditMindate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *CheckFixMaxDate = nullptr;
    QComboBox *EditStatus = nullptr, *EditOrder = nullptr;
    QLabel *LabCNT = nullptr, *LabCNTReal = nullptr, *LabPrice = nullptr, *LabSummary = nullptr, *LabSummaryCl = nullptr;
    TzvDBGrid *Grid = nullptr, *GridClients = nullptr;

private:
    DataSource *FDS = nullptr, *FDSClients = nullptr;
    bool jobChosen(const QString &EmptyText);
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
