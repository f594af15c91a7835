#pragma once
// "Текущие посетители": clients on the premises with their lockers and the time since arrival.
// One window while the program runs. It reloads on "Обновить", once a minute, on the
// auto-refresh timer (CurrentVisitorsAutoRefreshInterval seconds, off at 0) and when the
// database posts VISITORS_CURRENT, the last two only while it is shown and not loading.
// A scanned client card opens (or brings up) that client's visitor window.
#include "MemDataSet.h"

#include <QDialog>
#include <QPointer>

class DataSource;
class QAction;
class QLabel;
class QTimer;
class ScannerReceiver;
class TzvDBGrid;
class TEditCurrVisitorForm;

class TVisitorsCurrentForm : public QDialog
{
    Q_OBJECT
public:
    explicit TVisitorsCurrentForm(QWidget *owner = nullptr);
    ~TVisitorsCurrentForm() override;

    MemDataSet CDS;
    qint64 FLocateID = 0;
    int LoadCount = 0; // reloads so far

    void Open();
    TEditCurrVisitorForm *EditVisitor(qint64 ID);
    bool ScannedCode(const QString &Code);
    // The reaction to a database event.
    void EventArrived(const QString &Name);
    bool CanAutoRefresh() const;
    void ShowCurrentTime();

    QAction *ActionRefresh = nullptr, *ActionInsert = nullptr, *ActionOut = nullptr, *ActionDelete = nullptr;
    QAction *BtnCard = nullptr, *BtnContacts = nullptr, *BtnContracts = nullptr, *BtnServiceJobs = nullptr, *BtnMoneys = nullptr,
            *BtnMoneysPay = nullptr, *BtnVisitJournal = nullptr;
    // The client of the current row; 0 (with "Не выбран контрагент") when none.
    qint64 RowClient(bool Warn = true);
    // Opens a window of the client's hub (contacts, contracts, jobs, visits) for the row's client.
    void OpenForClient(const QString &ClassName, qint64 Client);
    TzvDBGrid *Grid = nullptr;
    QLabel *LabCurrTime = nullptr, *LabRecordCount = nullptr;
    QTimer *TimerClock = nullptr, *TimerAutoRefresh = nullptr;

    static TVisitorsCurrentForm *Instance();

private:
    DataSource *FDS = nullptr;
    ScannerReceiver *FScanner = nullptr;
    bool FLoading = false;
    int FLastMinute = -1;
    void actionOut();
    void actionDelete();
};

void RegisterVisitors();
