#pragma once
// "Просмотр неопознанных штрих-кодов": the barcodes of a read list that no row of the sheet
// had. "Выбрать товар" (F2) pairs the current one with a goods item through the search dialog
// "Поиск:"; "Сохранить данные" closes with OK (after a question when some are still unpaired).
#include "InventoryBarcodes.h"
#include "MemDataSet.h"

#include <QDialog>
#include <functional>
#include <vector>

class DataSource;
class QAction;
class TzvDBGrid;

class TGetBadBCForm : public QDialog
{
    Q_OBJECT
public:
    TGetBadBCForm(TInventoryBarcodes *lists, std::vector<UnidentifiedBarcode> items, QWidget *parent = nullptr);
    ~TGetBadBCForm() override;

    const std::vector<UnidentifiedBarcode> &Items() const { return FItems; }
    // Pairs the current record with a goods item (its code, name and price).
    void SetGoods(qint64 idGoods);
    // The goods search; the window installs the dialog "Поиск:", tests an answer. 0: none.
    std::function<qint64()> FindGoods;

    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    QAction *ActionChoose = nullptr, *ActionSave = nullptr;

private:
    TInventoryBarcodes *FLists;
    std::vector<UnidentifiedBarcode> FItems;
    DataSource *FDS;
    void fill();
};
