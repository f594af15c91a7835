#pragma once
// "Список цен": the additional supplier prices of an incoming row, one money row each.
// Prices writes a ";"-separated list (TDM.GetCurrencyArrFromList) as rows; reading gives every
// non-zero price formatted "#.00##", joined by ";". "Удалить" (Del) deletes the current row,
// "Принять" (Enter) accepts; accepting posts a pending edit. The height is kept in the local
// settings section "TGetAdvPricesInForm".
#include "MemDataSet.h"

#include <QDialog>

class DataSource;
class TzvDBGrid;

class TGetAdvPricesInForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetAdvPricesInForm(QWidget *parent = nullptr);
    ~TGetAdvPricesInForm() override;

    QString Prices();
    void SetPrices(const QString &Value);

    MemDataSet Data;
    TzvDBGrid *Grid = nullptr;
    void accept() override;

private:
    DataSource *FSource = nullptr;
};
