#pragma once
// "Договоры с клиентами ": the journal of client contracts over TContractsOutJournal, with the
// freezes of the current contract on the right (TContractFreezes) and its service and goods
// goods and service lists below. A full load runs on a query thread behind "Просмотр списка договоров";
// after a change only the contract's row is re-read. The window takes a client filter
// (IInterfaceIDOrg) and loads on IInterfaceOpen.
//
// The service-job journal lies above settlements: "Журнал услуг" runs the handler that the
// clients subsystem registers and stays hidden until one is.
#include "ContractFreezes.h"
#include "ContractsOutJournal.h"
#include "InterfaceIDOrgUnit.h"
#include "InterfaceOpenUnit.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class CheckTreeView;
class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class TContractColorsPage;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QToolButton;
class TDBThread;
class TTreeViewHelper;
class TZVCurrencyLabel;
class TzvComboEdit;
class TzvDBGrid;

class TContractsOutForm : public QDialog, public IInterfaceIDOrg, public IInterfaceOpen
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TContractsOutForm(QWidget *owner = nullptr);
    ~TContractsOutForm() override;

    TContractsOutJournal Journal;
    TContractFreezes Freezes;

    // A full load on a query thread (RefreshFull, ID 0 or the list closed), positioned on ID
    // afterwards, or the re-reading of contract ID at once.
    void Open(bool RefreshFull, qint64 ID);
    bool IsRunning() const { return !FThread.isNull(); }
    // The filter controls as the journal's filter (the minimum date corrected first).
    void FiltersToModel();
    // The freeze panel and the goods and service lists of the current contract.
    void CDSAfterScroll();
    void GetColors();
    void SaveColors();

    // ---- IInterfaceIDOrg / IInterfaceOpen
    void SetIDORG(qint64 Value) override;
    qint64 GetIDORG() override;
    void Open(qint64, qint64) override { Open(true, 0); }
    bool IsOpened() override { return Journal.List.Active(); }
    bool IsOpening() override { return IsRunning(); }

    // The routines the actions call; tests put recorders in their place.
    std::function<qint64(bool, qint64, qint64)> EditContract;
    std::function<qint64(int, qint64, qint64, qint64, Currency)> EditPayment;

    void ActionRefreshExecute();
    void ActionInsertExecute();
    void ActionEditExecute();
    void ActionDeleteExecute();
    void ActionMoneyExecute();
    void ActionPayExecute();
    void ActionServiceJobsExecute();
    void ActionPrintExecute();
    void ActionPrintDogovorExecute();
    void ExportClick(QAction *Item);
    void ActionAddSleepExecute();
    void ActionDelSleepExecute();
    void ActionAddSpecExecute() { editSpec(true); }
    void ActionEditSpecExecute() { editSpec(false); }
    void ActionDelSpecExecute();
    void ActionSpecGoodsExecute();
    void ActionSpecSJExecute();

    QToolBar *ToolBar = nullptr, *ToolBarSleep = nullptr, *ToolBarSpec = nullptr;
    QAction *ActionRefresh = nullptr, *ActionInsert = nullptr, *ActionEdit = nullptr, *ActionDelete = nullptr, *ActionMoney = nullptr,
            *ActionPay = nullptr, *ActionServiceJobs = nullptr, *ActionPrint = nullptr, *ActionPrintDogovor = nullptr;
    QAction *ActionAddSleep = nullptr, *ActionEditSleep = nullptr, *ActionDelSleep = nullptr;
    QAction *ActionAddSpec = nullptr, *ActionEditSpec = nullptr, *ActionDelSpec = nullptr, *ActionSpecGoods = nullptr,
            *ActionSpecSJ = nullptr, *NAutoSelectSpec = nullptr;
    QToolButton *BtnExportList = nullptr, *ToolButton3 = nullptr;
    QLabel *LabRecordCount = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr, *EditManager = nullptr, *EditContractType = nullptr,
                 *EditContractTypeGroup = nullptr;
    QComboBox *EditStatus = nullptr, *EditOrder = nullptr, *EditIsCommon = nullptr, *EditOrderSpecSJ = nullptr,
              *EditOrderSpecGoods = nullptr;
    QCheckBox *CheckFixMindate = nullptr, *CheckFixMaxDate = nullptr, *CheckFixMinDateStart = nullptr, *CheckFixMaxDateStart = nullptr,
              *CheckFixMinDateEnd = nullptr, *CheckFixMaxDateEnd = nullptr;
    DateEdit *EditMindate = nullptr, *EditMaxDate = nullptr, *EditMinDateStart = nullptr, *EditMaxDateStart = nullptr,
             *EditMinDateEnd = nullptr, *EditMaxDateEnd = nullptr;
    QTabWidget *PageControl = nullptr, *PageControlBottom = nullptr;
    CheckTreeView *ListContractTypes = nullptr;
    TTreeViewHelper *ContractTypesTree = nullptr;
    TzvDBGrid *Grid = nullptr, *GridSleep = nullptr, *GridSpecSJ = nullptr, *GridSpecGoods = nullptr;
    DataSource *DS = nullptr, *DSSleep = nullptr, *DSSpecSJ = nullptr, *DSSpecGoods = nullptr;
    QWidget *PanelSleep = nullptr, *PanelBottom = nullptr;
    QSplitter *SplitterRight = nullptr, *SplitterBottom = nullptr;
    QLabel *LabDaysCount = nullptr, *LabDaysMax = nullptr, *LabDaysRest = nullptr;
    TZVCurrencyLabel *LabSummary = nullptr, *LabSummaryPay = nullptr, *LabSummaryBalance = nullptr, *LabSummaryExpired = nullptr;
    // The page "Цвета" (writes "contract_colors" on "Принять").
    TContractColorsPage *ColorsPage = nullptr;

private:
    QPointer<TDBThread> FThread;
    bool FSyncing = false;
    bool FLoading = false;
    void buildToolBar();
    void buildFilters(QWidget *page);
    QWidget *buildSleepPanel();
    QWidget *buildSpecPanel();
    void readSettings();
    void writeSettings();
    void showTotals();
    void showRecordCount();
    void showSleepNumbers();
    void loadSpecs(qint64 KeepRow = 0);
    void updateSpecActions();
    void openTerminate(TDBThread *Sender, qint64 ID);
    void editSpec(bool IsNew);
    bool checkSpecTarget();
    void printVariables(class IRepoManager &Repo);
};

// "Журнал услуг" of a contract: set by the subsystem that owns the service-job journal.
void SetServiceJobsOfContractHandler(std::function<void(qint64)> Handler);
void RegisterContractsOut();
