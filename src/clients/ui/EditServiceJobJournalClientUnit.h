#pragma once
// "Участник:": one participant of a service job (TServiceJobClientEditor) — client, arrival and
// leaving time, sum, payment deadline, comment and the client contract with its service-list row
// ("..." picks them through SelectContractOut). TSjTimeEdit pairs a time with its box, which a
// time other than 00:00 ticks; both editors of the journal use it.
#include "ServiceJobEditors.h"

#include <QDialog>
#include <QWidget>

class DateEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class TzvComboEdit;
class TzvRefElement;

class TSjTimeEdit : public QWidget
{
    Q_OBJECT
public:
    TSjTimeEdit(QWidget *parent, const char *checkName, const char *editName);
    QCheckBox *Check = nullptr;
    QTimeEdit *Edit = nullptr;
    bool Has() const;
    DateTime Time() const; // a time of day
    void Set(bool has, DateTime time);
    void SetTime(DateTime time); // keeps the box unless the time is not 00:00
signals:
    void TimeChanged();
};

class QFormLayout;
// A row of the form with the start and end times ("..." between them).
void AddSjTimesRow(QFormLayout *Form, QWidget *Owner, const QString &Caption, TSjTimeEdit *&Start, TSjTimeEdit *&End);

class TEditServiceJobJournalClientForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditServiceJobJournalClientForm(QWidget *owner = nullptr);

    TServiceJobClientEditor Editor;

    qint64 ID_ORG() const;
    void SetID_ORG(qint64 Value);
    qint64 ID_CONTRACT() const { return Editor.Values.ContractID; }
    void SetID_CONTRACT(qint64 Value);
    qint64 ID_SPEC_SJ() const { return Editor.Values.SpecSJID; }
    void SetID_SPEC_SJ(qint64 Value);
    qint64 ID_SERVICE_JOBS() const { return Editor.ServiceJobID; }
    void SetID_SERVICE_JOBS(qint64 Value) { Editor.ServiceJobID = Value; }

    // Editor's values into the controls and back.
    void ValuesToControls();
    void ControlsToValues();
    void SpeedButton1Click();

    TzvComboEdit *EditOrg = nullptr;
    TSjTimeEdit *StartTime = nullptr, *EndTime = nullptr;
    QLineEdit *EditSummary = nullptr;
    DateEdit *EditPayDeadline = nullptr;
    QPlainTextEdit *EditComments = nullptr;
    QLabel *LabDogovor = nullptr, *LabSpec = nullptr;
    QPushButton *SpeedButton1 = nullptr, *BtnOk = nullptr, *BtnCancel = nullptr;

private:
    TzvRefElement *FOrg = nullptr;
    bool FSetting = false;
};

// Shows the participant editor; the saved participant's ID, 0 when cancelled.
qint64 EditServiceJobJournalClient(qint64 ID, qint64 JobID, qint64 ClientID, Currency Price, DateTime Date);
