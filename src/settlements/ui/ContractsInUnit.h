#pragma once
// "Договоры с поставщиками": the supplier contracts list over TContractsInQuery, with new, edit
// and delete through the contract editor and the contract's list of goods.
#include "ContractsInQuery.h"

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
class TzvComboEdit;
class TzvDBGrid;

class TContractsInForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TContractsInForm(QWidget *parent = nullptr);
    ~TContractsInForm() override;

    TContractsInQuery Query;

    QToolBar *ToolBar = nullptr;
    QAction *ActionRefresh = nullptr, *ActionInsert = nullptr, *ActionEdit = nullptr, *ActionDelete = nullptr, *ActionSpec = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr;
    QTabWidget *PageControl = nullptr;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QLabel *LabRecordCount = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *CheckFixMaxDate = nullptr;
    QComboBox *EditStatus = nullptr, *EditOrder = nullptr;

    bool IsOpened() const { return Query.List.Active(); }
    bool IsLoading() const { return FThread != nullptr; }
    // A full load (RefreshFull, no ID or a closed list: on a query thread), else the refresh of
    // contract ID alone.
    void Open(bool RefreshFull, qint64 ID = 0);
    void WaitOpen();
    void ActionRefreshExecute();
    void ActionInsertExecute();
    void ActionEditExecute();
    void ActionDeleteExecute();
    void ActionSpecExecute();

    // The contract editor; tests replace it: (OrgEditable, OrgID, ContractID) → saved ID or 0.
    std::function<qint64(bool, qint64, qint64)> EditContract;

private:
    void filtersToQuery();
    void showRecordCount();
    QPointer<TDBThread> FThread;
};

void RegisterContractsIn();
