#pragma once
// "Набор накладной с помощью картотеки": the lots of the chosen storages with their balances,
// prices, mark-ups and price limits (NakladFromKartQuery.h, read in a background thread), the
// quantities typed over the grid cells and the per-storage totals (NakladFromKart.h), and
// "Оформить накладные", which asks the generation parameters and builds the invoices
// (NakladFromKartGeneration.h) in invoice windows. Filters, trees and options are kept in the
// workstation's settings under the class name.
#include "MemDataSet.h"
#include "NakladFromKart.h"

#include <QPointer>
#include <QWidget>

class CheckTreeView;
class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolBar;
class TDBThread;
class TGetParamsForGenInvoicesFromPreqForm;
class TTreeViewHelperDocReasons;
class TTreeViewHelperGoodsGroups;
class TTreeViewHelperStorages;
class TzvComboEdit;
class TzvDBGrid;
class TzvRefElement;
struct TNakladFromKartFilter;

class TGetNakladFromKartForm : public QWidget
{
    Q_OBJECT
public:
    explicit TGetNakladFromKartForm(QWidget *parent = nullptr);
    ~TGetNakladFromKartForm() override;

    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    DataSource *DS = nullptr;
    QTabWidget *PageControl = nullptr;
    QToolBar *ToolBarButtons = nullptr;
    QAction *SpButtonRefresh = nullptr, *ToolButton1 = nullptr, *ToolButton3 = nullptr, *SpButtonDoNaklad = nullptr,
            *BitBtnShowSumma = nullptr, *BtnAutoPeresOstat = nullptr;
    QComboBox *EditOrder = nullptr, *EditFiltNDS = nullptr, *EditIsLiveNeed = nullptr, *EditFilterREestr = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditSupplier = nullptr, *EditGoods = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr, *EditMinSrok = nullptr, *EditMaxSrok = nullptr;
    QDoubleSpinBox *EditMinPrice = nullptr, *EditMaxPrice = nullptr;
    QSpinBox *EditNakladRowsCount = nullptr;
    QCheckBox *CheckOnlyMoreThanMaxPrice = nullptr, *CheckOnlyMoreThanMaxPriceReg = nullptr;
    CheckTreeView *ListStorages = nullptr, *ListGoodsGroups = nullptr, *ListDocReasons = nullptr;
    TTreeViewHelperStorages *Storages = nullptr;
    TTreeViewHelperGoodsGroups *GoodsGroups = nullptr;
    TTreeViewHelperDocReasons *DocReasons = nullptr;
    QLabel *LabSumma = nullptr, *BufferText = nullptr;
    QTimer *TimerRefreshBalances = nullptr;
    bool AutoShowSumma = true;
    TNakladSearch Search;

    bool Loading() const { return !FThread.isNull(); }
    // "Открыть/обновить".
    void SpButtonRefreshClick();
    void ShowSumma();
    void CheckOrder();
    // A digit typed over the grid: the editor of the selected column.
    void GridKeyPress(const QString &Typed);
    // "Оформить накладные"; Prepare fills the dialog before it is shown (tests answer it).
    void SpButtonDoNakladClick();
    std::function<bool(TGetParamsForGenInvoicesFromPreqForm &)> ExecParams;
    // The balance refresh of the records on screen.
    void TimerRefreshBalancesTimer();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void EndLoad(TDBThread *t);
    void ReadSettings();
    void WriteSettings();
    TNakladFromKartFilter filter() const;

    TzvRefElement *FOrg = nullptr, *FSupplier = nullptr, *FGoods = nullptr;
    QPointer<TDBThread> FThread;
};
