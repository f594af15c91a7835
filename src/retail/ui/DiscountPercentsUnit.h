#pragma once
// "Анализ накопительных скидок": the client table of the cumulative discount with the current and
// recalculated percents (changed ones in blue), the sales of the current client below it (sales
// outside the period in grey), the threshold ladder with the period, and the additional client
// fields. Without "OPER:DISCOUNTPERCENTS:EDIT" the ladder, the manual sums and the saving of the
// percents are disabled.
#include "MemDataSet.h"

#include <QWidget>

class DataSetModel;
class QAction;
class QPlainTextEdit;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QTableView;
class QToolButton;

class TDiscountPercentsForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDiscountPercentsForm(QWidget *parent = nullptr);
    ~TDiscountPercentsForm() override;

    QTabWidget *PageControl = nullptr;
    QTableView *Grid1 = nullptr, *Grid2 = nullptr, *GridBND = nullptr;
    QSplitter *Splitter = nullptr;
    QPlainTextEdit *EditAdvFields = nullptr;
    QSpinBox *EditDisc_Boundaries_days = nullptr;
    QAction *SpButtonRefresh = nullptr, *SpButtonNewCena = nullptr;
    QAction *ActionBoundAdd = nullptr, *ActionBoundEdit = nullptr, *ActionBoundDelete = nullptr;
    QAction *ActionSumAdd = nullptr, *ActionSumEdit = nullptr, *ActionSumDelete = nullptr;
    MemDataSet CDS1, CDS2, CDSBND;

    void Refresh();
    void SaveNewPercents();
    void LoadLadder(qint64 ID);
    void LoadSales(qint64 ID);
    void EditBound(bool New);
    void DeleteBound();
    void EditSum(bool New);
    void DeleteSum();
    QStringList AdvFields() const;
    // Rows drawn in blue (changed percents), respectively grey (sales outside the period).
    bool ClientChanged(int Row);
    bool SaleOutdated(int Row);

private:
    DataSetModel *FModel1 = nullptr, *FModel2 = nullptr, *FModelBND = nullptr;
    qint64 currentClient();
    void ensureAdvColumns();
    bool refuseSaleRow(bool Delete);
};
