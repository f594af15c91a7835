#pragma once
// "Выбор из альтернативных вариантов": the sheet's rows that share a scanned barcode, box or
// mark, with their marks; "Ост.Реально" is the one column open for entry (a fraction text,
// parsed when posted). Enter presses "Принять", Esc "Отмена".
#include "MemDataSet.h"

#include <QDialog>

class DataSource;
class TInventoryScanner;
class TzvDBGrid;

class TGetInventarQuantityForm : public QDialog
{
    Q_OBJECT
public:
    // The owner must be an inventory window with its rows table open (raised otherwise).
    TGetInventarQuantityForm(QWidget *owner, TInventoryScanner *scanner, MemDataSet *rows);
    ~TGetInventarQuantityForm() override;

    TzvDBGrid *Grid = nullptr;
    // Types "Ост.Реально" of the current row; false (warned) when it is no quantity.
    bool EnterCount(const QString &text);

private:
    MemDataSet *FRows;
    DataSource *FDS;
};
