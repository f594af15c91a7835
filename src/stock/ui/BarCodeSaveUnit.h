#pragma once
// "Экспорт штрих-кодов": the sheet's barcodes with their summed book balances ("Пересчитать
// остатки в ведомости") and the file for a data collector ("Сохранить список штрих-кодов на
// внешнее устройство"), Windows-1251 with CR LF.
#include "MemDataSet.h"

#include <QDialog>
#include <functional>

class DataSource;
class QAction;
class TGetParamSaveBarCodeForm;
class TInventoryBarcodes;
class TzvDBGrid;

class TBarCodeSaveForm : public QDialog
{
    Q_OBJECT
public:
    // The owner must be an inventory window with its rows table open (warned otherwise, and
    // the list stays closed).
    explicit TBarCodeSaveForm(QWidget *owner);
    ~TBarCodeSaveForm() override;

    // "Пересчитать остатки в ведомости".
    void BuildList();
    // "Сохранить список штрих-кодов на внешнее устройство".
    void SaveList();
    // How the text-file dialog runs (modal); tests fill it in place.
    std::function<int(TGetParamSaveBarCodeForm *)> ExecParams;

    MemDataSet Table;
    TzvDBGrid *Grid = nullptr;
    QAction *ActionBuild = nullptr, *ActionSave = nullptr;

private:
    DataSource *FDS;
    std::unique_ptr<TInventoryBarcodes> FLists;
};
