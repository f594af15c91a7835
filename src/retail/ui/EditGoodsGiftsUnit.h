#pragma once
// "Подарки в рознице - редактирование": goods, gift, storage with its check tree, price,
// percent, compensation, the two quantities typed as fractions, the multiple flag, the period
// and "Акция активна". "Принять" runs AcceptGoodsGift (warnings, the zero-price question).
#include "GoodsGiftsBook.h"

#include <QDialog>

class CheckTreeView;
class DateEdit;
class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TStorageTreeLink;
class TzvComboEdit;

class TEditGoodsGiftsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditGoodsGiftsForm(QWidget *parent = nullptr);

    TzvComboEdit *EditGoods = nullptr, *EditGift = nullptr, *EditStorage = nullptr;
    CheckTreeView *ListStorages = nullptr;
    QToolButton *BtnRestoreStorages = nullptr;
    QDoubleSpinBox *EditPrice = nullptr, *EditPercent = nullptr, *EditCompensation = nullptr;
    QLineEdit *EditQuantity = nullptr, *EditQuantityGift = nullptr;
    QCheckBox *CheckMultiple = nullptr, *CheckEnabled = nullptr;
    DateEdit *EditDateStart = nullptr, *EditDateEnd = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;
    TStorageTreeLink *Storages = nullptr;

    void SetGift(const TGoodsGift &Gift, bool Existing);
    // Raises EConvertError for a quantity that is not a fraction.
    TGoodsGift Gift() const;

protected:
    void done(int r) override;
};
