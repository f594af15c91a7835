#pragma once
// "Движение по счету (карточка счета)": the movement of one analytic account or of every account
// under a code over a period (TAccMovement), loaded on a query thread behind a wait window with
// Stop, with the nine totals under the grid, the two orders, the operation of a line, printing
// and the export scripts of the database-wide section "export_acc_movement_scripts".
#include "AccMovement.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolBar;
class QToolButton;
class TDBThread;
class TzvComboEdit;
class TzvDBGrid;
class IRepoManager;

class TAccMovementForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TAccMovementForm(QWidget *parent = nullptr);
    ~TAccMovementForm() override;

    MemDataSet Table;
    TAccMovementTotals Totals;

    // The chosen account (0 when none); choosing one.
    qint64 ID() const;
    void SetID(qint64 Value);
    // The filters as the builder's input, and setting them (dates, storage, account or code,
    // correspondent, operation type).
    TAccMovementInput Input() const;
    void SetFilters(const TAccMovementInput &In);

    // Runs the card (warns without the right or an account); WaitFor returns when it is loaded.
    void Open(bool WaitFor = false);
    bool IsLoading() const { return !FThread.isNull(); }
    void WaitLoaded();
    void CheckOrder();
    void ActionOpenAccOperExecute();
    void ActionPrintExecute();
    void SetPrintVariables(IRepoManager &Repo);
    // Runs an entry of the export menu.
    void ExportClick(QAction *Item);

    QToolBar *ToolBar = nullptr;
    QAction *ActionRefresh = nullptr, *ActionOpenAccOper = nullptr, *ActionPrint = nullptr;
    QToolButton *ButtonExport = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *CheckBalanceOnlyWithCorrAccount = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditAccount = nullptr, *EditCorrAccount = nullptr, *EditOperType = nullptr;
    QLineEdit *EditAccountCODE = nullptr, *EditCorrAccountCode = nullptr;
    QLabel *LabelAccountGroup = nullptr, *LabelCorrAccountGroup = nullptr;
    QComboBox *EditOrder = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLabel *LabDebet1 = nullptr, *LabKredit1 = nullptr, *LabBalance1 = nullptr;
    QLabel *LabOborotDebet = nullptr, *LabOborotKredit = nullptr, *LabOborotBalance = nullptr;
    QLabel *LabDebet2 = nullptr, *LabKredit2 = nullptr, *LabBalance2 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void OnTerminateFunc(TDBThread *Sender, qint64 CurrID);
    void showGroupName(QLineEdit *Code, QLabel *Label);
    QPointer<TDBThread> FThread;
};
