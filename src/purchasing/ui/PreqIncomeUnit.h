#pragma once
// "Заказ": one customer request, read-only. Open reads the header of ActiveID into the controls
// and its rows into TaThis. Saving, a new request, invoices, receipts, distribution over lots,
// the goods list, producers and contracts have no operation behind them and stay disabled.
// The payment term and its number of days follow each other; a document date later than today
// becomes today.
#include "DateTime.h"
#include "MemDataSet.h"

#include <QWidget>
#include <functional>

class DataSource;
class DateEdit;
class QAction;
class QComboBox;
class QLineEdit;
class QSpinBox;
class TzvDBGrid;

class TPreqIncomeForm : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TPreqIncomeForm(QWidget *parent = nullptr);
    ~TPreqIncomeForm() override;

    qint64 ActiveID = 0;
    bool IsDocument() const { return true; }
    DataSet *MainDS() { return &TaThis; }
    bool IsOpened() const { return TaThis.Active(); }
    bool IsEmpty() const { return TaThis.IsEmpty(); }

    void OpenDocument();
    void CloseDocument();
    std::function<DateTime()> Today;

    MemDataSet TaThis;
    TzvDBGrid *GridNaklad = nullptr;
    DateEdit *SROKEdit = nullptr, *DateDocEdit = nullptr, *DateCloseEdit = nullptr;
    QSpinBox *SrokEditDays = nullptr;
    QLineEdit *NomEdit = nullptr, *KomuEdit = nullptr, *EditInfo = nullptr, *EditPHONE = nullptr, *EditCODE = nullptr,
              *EditStorage = nullptr, *EditNameStorageExt = nullptr;
    QComboBox *StatusNaklad = nullptr;
    QAction *SpButtonSave = nullptr, *SpButtonCancel = nullptr, *ButtonNew = nullptr, *SpButtonOpen = nullptr,
            *SpButtonClose = nullptr, *SpButtonSpTovar = nullptr, *BtnKart = nullptr, *SpButtonSetNaklad = nullptr,
            *spButtonSetCash = nullptr, *NPrintNaklad = nullptr, *EditContracts = nullptr;

private:
    void showState();
    DateTime today() const;
    DataSource *FSource = nullptr;
    bool FSyncing = false;
};
