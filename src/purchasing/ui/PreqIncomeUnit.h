#pragma once
// "Заказ": one customer request, read-only. Open reads the header of ActiveID into the controls
// and its rows into TaThis. Saving, a new request, invoices, receipts, distribution over lots,
// the goods list, producers and contracts have no operation behind them and stay disabled.
// The payment term and its number of days follow each other; a document date later than today
// becomes today. The header bands sit on a control bar whose pop-up menu shows and hides them;
// the rows take marks (and their filter) and the orders of "Сортировка..", and are coloured: a
// marked row on ColorSelected, the code and name of a row fixed to no lot in ColorNotKart.
#include "DateTime.h"
#include "MemDataSet.h"
#include "ShowColumnProperties.h"

#include <QWidget>
#include <functional>

class DataSource;
class DateEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QSpinBox;
class TzvComboEdit;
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
    // "Сортировка..": 0 none, 1 by code, 2 by name.
    void SetSortedIndex(int Index);
    int SortedIndex = 0;
    // The colours of a row's cell (the grid's cell event).
    void CellColors(const Field *f, CellFont &font, TColor &bg) const;
    void CloseDocument();
    std::function<DateTime()> Today;

    MemDataSet TaThis;
    TzvDBGrid *GridNaklad = nullptr;
    DateEdit *SROKEdit = nullptr, *DateDocEdit = nullptr, *DateCloseEdit = nullptr;
    QSpinBox *SrokEditDays = nullptr;
    QLineEdit *NomEdit = nullptr, *KomuEdit = nullptr, *EditInfo = nullptr, *EditPHONE = nullptr, *EditCODE = nullptr,
              *EditStorage = nullptr, *EditNameStorageExt = nullptr;
    QComboBox *StatusNaklad = nullptr;
    QCheckBox *CheckWithKart = nullptr;
    TzvComboEdit *EditStorageCards = nullptr;
    QWidget *ControlBar = nullptr;
    QMenu *MenuSort = nullptr;
    QAction *NDelete = nullptr, *NCopyRow = nullptr, *NSelectAll = nullptr, *NSelectRevert = nullptr, *NSelect = nullptr,
            *NUnselectAll = nullptr, *NFilterSelected = nullptr, *NSelectWeight = nullptr, *NClearKart = nullptr,
            *NGoHeader = nullptr;
    QAction *SpButtonSave = nullptr, *SpButtonCancel = nullptr, *ButtonNew = nullptr, *SpButtonOpen = nullptr,
            *SpButtonClose = nullptr, *SpButtonSpTovar = nullptr, *BtnKart = nullptr, *SpButtonSetNaklad = nullptr,
            *spButtonSetCash = nullptr, *NPrintNaklad = nullptr, *EditContracts = nullptr;

private:
    void showState();
    void buildRowMenu();
    DateTime today() const;
    DataSource *FSource = nullptr;
    bool FSyncing = false;
};
