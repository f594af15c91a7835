/*
 * Declares a report window that owns both its result table and its filter controls. Open reads the
 * filters through Input and starts a query thread, onTerminate completes the load, and IsLoading
 * is true in between. Callers that need the rows at once pass WaitFor to Open.
 */
#pragma once
// "Сводное движение по счетам": the postings of a period summed per pair of debit and credit
// accounts, with a subtotal line per debit account (TAccSummMovement), the total "Итого:",
// type-ahead, the account card of a line and printing.
#include "AccSummMovement.h"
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

class TAccSummMovementForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString ThSearchBuffer READ ThSearchBuffer)
public:
    // Q_INVOKABLE lets Qt's meta-object system create the form by its class.
    Q_INVOKABLE explicit TAccSummMovementForm(QWidget *parent = nullptr);
    ~TAccSummMovementForm() override;

    // The data source, the type-ahead and the query thread work with the address of this member,
    // so they must be detached before the form goes.
    MemDataSet Table;
    Currency Total;

    TAccSummMovementInput Input() const;
    void Open(bool WaitFor = false);
    bool IsLoading() const { return !FThread.isNull(); }
    QString ThSearchBuffer() const;
    void ActionMovementExecute();
    void ActionPrintExecute();
    void SetPrintVariables(IRepoManager &Repo);

    QToolBar *ToolBar = nullptr;
    QAction *ActionRefresh = nullptr, *ActionPrint = nullptr, *ActionMovement = nullptr, *NMovement = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMinDate = nullptr, *CheckFixAccountsCollects = nullptr, *CheckFixAccountsGroups = nullptr, *CheckFixStorage = nullptr;
    QTabWidget *Pager = nullptr;
    QWidget *TabCommon = nullptr, *TabData = nullptr;
    TzvComboEdit *EditAccountsCollects = nullptr, *EditAccountsGroups = nullptr, *EditStorage = nullptr;
    QLineEdit *EditAccountsGroupsCode = nullptr;
    QComboBox *EditOrder = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLabel *LabelSearch = nullptr, *LabSummary = nullptr, *LabRecNo = nullptr;
    TGridTypeAhead *TypeAhead = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void onTerminate(TDBThread *Sender);
    // QPointer turns null by itself if the thread object is deleted, so IsLoading cannot rest on a
    // dangling pointer.
    QPointer<TDBThread> FThread;
};
