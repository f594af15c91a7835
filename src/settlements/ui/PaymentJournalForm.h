#pragma once
// The shell both payment registers share: an MDI child over the register model with the
// period and its fixing boxes, the pages "Данные" and "Настройки" (kind filter, order,
// counterparty), the actions to open, add, change, delete and print, the totals "Итого:" and
// "Ошибка привязки:", and the paid-documents window following the cursor. Adding, changing
// and deleting need "MONEYS:PAY". The full load runs on a query thread; an add or change
// reloads only the payment's row.
#include "PaymentJournal.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class QToolBar;
class TDBThread;
class TRepoManager;
class TzvComboEdit;
class TzvDBGrid;

class TPaymentJournalForm : public QWidget
{
    Q_OBJECT
public:
    TPaymentJournalForm(bool IsPayIn, QWidget *parent);
    ~TPaymentJournalForm() override;

    TPaymentJournal Journal;

    // Reloads the list, or (RefreshFull false, ID not 0, the list open) only the row of ID.
    void Open(bool RefreshFull, qint64 ID, bool WaitFor = false);
    bool IsRunning() const { return !FThread.isNull(); }
    bool IsShown() const { return Journal.CDS.Active(); }
    void ShowSummary();
    void DoSeeNaklad();
    // The report variables of the print (also set by ActionPrint before it prints).
    void SetPrintVariables();

    void ActionOpenExecute();
    void ActionAddExecute();
    void ActionEditExecute();
    void ActionDelExecute();
    void ActionPrintExecute();
    void SeeNakladClick();

    QToolBar *ToolBar = nullptr;
    QAction *ActionOpen = nullptr, *ActionAdd = nullptr, *ActionEdit = nullptr, *ActionDel = nullptr, *ActionPrint = nullptr,
            *ActionSeeNaklad = nullptr;
    QLabel *DBStatusLabel = nullptr;
    DateEdit *EditMindate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *CheckFixMaxDate = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *TabData = nullptr, *TabSettings = nullptr;
    QComboBox *EditFilterType = nullptr, *EditOrder = nullptr;
    TzvComboEdit *EditOrg = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLabel *LabSummary = nullptr, *LabSummaryBad = nullptr;
    TRepoManager *RepoManager = nullptr;

protected:
    // The side's editor for payment ID (0: a new one) with the counterparty.
    virtual qint64 EditPayment(qint64 ID, qint64 IdOrg) = 0;
    void closeEvent(QCloseEvent *event) override;

private:
    QString sideWord() const;
    void filtersToModel();
    void openTerminate(TDBThread *Sender, qint64 ID);
    void updateStatus();
    qint64 currentID() const;
    QList<QObject *> storedControls() const;
    QPointer<TDBThread> FThread;
    bool FLoading = false;
};
