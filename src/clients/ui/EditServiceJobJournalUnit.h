#pragma once
// "Услуга:": one job of the service-job journal (TServiceJobEditor) — service with its weekly
// template, date, start, end and duration, performer, client counts, storage, comment and, for
// a new job, the client of its automatic participant ("Доп-но" edits that participant's details).
#include "ServiceJobEditors.h"

#include <QDialog>

class DateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TSjTimeEdit;
class TzvComboEdit;
class TzvRefElement;

class TEditServiceJobJournalForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditServiceJobJournalForm(QWidget *owner = nullptr);

    TServiceJobEditor Editor;

    void ValuesToControls();
    void ControlsToValues();
    void BtnOrgAdvClick();

    TzvComboEdit *EditServiceJob = nullptr, *EditPerformer = nullptr, *EditStorage = nullptr, *EditOrg = nullptr;
    DateEdit *EditDate_Doc = nullptr;
    TSjTimeEdit *StartTime = nullptr, *EndTime = nullptr;
    QSpinBox *EditDuration = nullptr;
    QLineEdit *EditClientsCount = nullptr, *EditFixedClientsCount = nullptr;
    QPlainTextEdit *EditComments = nullptr;
    QLabel *LabOrg = nullptr;
    QPushButton *BtnOrgAdv = nullptr, *BtnOk = nullptr, *BtnCancel = nullptr;

private:
    TzvRefElement *FService = nullptr;
    bool FSetting = false;
    void serviceChosen();
    void templateChosen();
    void startChanged();
    void durationChanged();
    void endChanged();
};

// Shows the job editor; the saved job's ID, 0 when cancelled.
qint64 EditServiceJobJournal(qint64 ID, qint64 ServiceJobID, qint64 ClientID, qint64 ContractID, qint64 SpecSJID, qint64 PerformerID);
