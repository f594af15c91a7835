#pragma once
// The window "Список счетов к оплате": the bills with their sums read in a background query
// under the filters of the pages "Общие" and "Доп-но", with the five running sums (all, VAT,
// unpaid, unshipped, overdue) under the grid, and a read-only bill window for the current bill.
// The commands that would change a bill (new, payment, shipment, delete, invoice) have no
// working bill save behind them: they stay visible and disabled.
#include "BillsList.h"

#include <QPointer>
#include <QWidget>
#include <memory>

class DataSource;
class DateEdit;
class MemDataSet;
class QAction;
class QComboBox;
class QLabel;
class QTabWidget;
class TDBThread;
class TRepoManager;
class TzvComboEdit;
class TzvDBGrid;

class TSpShetaForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSpShetaForm(QWidget *parent = nullptr);
    ~TSpShetaForm() override;

    TBillsFilter Filter() const;
    MemDataSet *Query() const { return FQuery.get(); }
    const TBillsTotals &Totals() const { return FTotals; }
    bool Loading() const { return !FThread.isNull(); }
    // "Оплата по счету": refused on an empty list; otherwise nothing is stored (no bill save).
    void Pay();
    // The "today" the overdue sum is judged on.
    std::function<DateTime()> Today;

    QTabWidget *Pager = nullptr;
    TzvDBGrid *Grid = nullptr;
    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr, *EditConsignee = nullptr, *EditUser = nullptr;
    QComboBox *EditOrder = nullptr, *OplatEdit = nullptr, *OtgrusEdit = nullptr;
    DateEdit *EditMinDate = nullptr, *EditMaxDate = nullptr, *EditMinSrok = nullptr, *EditMaxSrok = nullptr,
             *OplatDateEdit = nullptr, *OtgrusDateEdit = nullptr;
    QLabel *LabSumma = nullptr, *LabNDS = nullptr, *LabOplatSumma = nullptr, *LabOtgrusSumma = nullptr,
           *LabProsroch = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonDvig = nullptr, *SpButtonInsert = nullptr, *SpButtonDelete = nullptr,
            *SpbuttonOplat = nullptr, *SpButtonOtgrus = nullptr, *SpButtonSetNaklad = nullptr, *SpeedButton2 = nullptr;
    TRepoManager *RepoManager = nullptr;

signals:
    void loaded();

private:
    std::unique_ptr<MemDataSet> FQuery;
    DataSource *FSource = nullptr;
    QPointer<TDBThread> FThread;
    TBillsTotals FTotals;
    qint64 FLastID = 0;
    void load();
    void loadEnded(TDBThread *thread);
    void openBill();
    void print();
};
