#pragma once
// "Фиксированные цены - редактирование": storage, goods, group, the storage tree and the price.
// "Принять" stays while neither a goods item nor a group is chosen.
#include "FixedPricesBook.h"

#include <QDialog>

class CheckTreeView;
class QDoubleSpinBox;
class QPushButton;
class QToolButton;
class TStorageTreeLink;
class TzvComboEdit;

class TEditFixedPricesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditFixedPricesForm(QWidget *parent = nullptr);

    TzvComboEdit *EditStorage = nullptr, *EditGoods = nullptr, *EditGroup = nullptr;
    CheckTreeView *ListStorages = nullptr;
    QToolButton *BtnRestoreStorages = nullptr;
    QDoubleSpinBox *EditPrice = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
    TStorageTreeLink *Storages = nullptr;

    void SetValues(const TFixedPriceValues &Values);
    TFixedPriceValues Values() const;

protected:
    void done(int r) override;
};
