#pragma once
// The shared design of the account balances and the turnover sheet: the filters on the page
// "Общие" (date or period, balance filter, storage, synthetic-only option, synthetic account and
// code, account set, order, and the boxes that keep them for the next session), the lines on the
// page "Данные" with the totals under them and the type-ahead buffer, the colouring rules, the
// account card of a line and printing. The report itself is TAccountsBalancesQuery in the mode
// of the window.
#include "AccountsBalances.h"
#include "MemDataSet.h"

#include <QPointer>
#include <QWidget>

class DataSource;
class DateEdit;
class IRepoManager;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;
class TDBThread;
class TGridTypeAhead;
class TzvComboEdit;
class TzvDBGrid;

class TAccountsReportForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ThSearchBuffer READ ThSearchBuffer)
public:
    MemDataSet Table;
    std::vector<Currency> Totals;

    // The query's input from the filters.
    TAccountsBalancesInput Input() const;
    // Runs the report (warns without the right); WaitFor returns when it is loaded.
    void Open(bool WaitFor = false);
    bool IsLoading() const { return !FThread.isNull(); }
    QString ThSearchBuffer() const;
    // "Движение": the account card of the current line.
    void ActionMovementExecute();
    void ActionPrintExecute();
    void SetPrintVariables(IRepoManager &Repo);

    QToolBar *ToolBar = nullptr;
    QAction *ActionRefresh = nullptr, *ActionPrint = nullptr, *ActionMovement = nullptr, *NMovement = nullptr;
    QTabWidget *Pager = nullptr;
    QWidget *TabCommon = nullptr, *TabData = nullptr;
    DateEdit *EditDate = nullptr, *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMinDate = nullptr;
    QComboBox *EditBalancesFilter = nullptr, *EditOrder = nullptr;
    TzvComboEdit *EditStorage = nullptr, *EditAccountsGroups = nullptr, *EditAccountsCollects = nullptr;
    QLineEdit *EditAccountsGroupsCode = nullptr;
    QCheckBox *CheckOnlyGroups = nullptr;
    QCheckBox *CheckFixStorage = nullptr, *CheckFixAccountsGroups = nullptr, *CheckFixAccountsCollects = nullptr, *CheckFixOnlyGroups = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLabel *LabelSearch = nullptr;
    // Balances: LabDebet, LabKredit, LabBalance; turnover sheet: the nine labels in rows.
    std::vector<QLabel *> TotalLabels;
    TGridTypeAhead *TypeAhead = nullptr;

protected:
    TAccountsReportForm(TAccountsReportMode Mode, QWidget *parent);
    ~TAccountsReportForm() override;
    // The window's settings (its section is the class name) and rights: the last step of the
    // constructor of each window.
    void Init();
    void closeEvent(QCloseEvent *event) override;

private:
    TAccountsReportMode FMode;
    QString FRight, FSection;
    QPointer<TDBThread> FThread;
    void build();
    void onTerminate(TDBThread *Sender, qint64 CurrID);
    void showTotals();
};
