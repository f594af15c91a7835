#pragma once
// "Пробить чек на сумму..." (TGetSumCashWithoutGoodsForm): the amount, section, payment kind,
// tax kind, goods name (a list kept in the local settings, edited with "...") and client of a
// receipt or return for a sum without goods. Values travel as TCashRegister::TSumWithoutGoods.
#include "CashRegister.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QPushButton;
class TzvComboEdit;
class TzvRefElement;

class TGetSumCashWithoutGoodsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TGetSumCashWithoutGoodsForm(QWidget *parent = nullptr);
    ~TGetSumCashWithoutGoodsForm() override;

    QLabel *LabAdvText = nullptr;
    QDoubleSpinBox *EditSum = nullptr;
    QSpinBox *EditSection = nullptr;
    QComboBox *EditCheckType = nullptr, *EditTaxTypeNum = nullptr, *EditGoodsName = nullptr;
    QPushButton *ButtonEditList = nullptr;
    TzvComboEdit *EditAgent = nullptr;

    TCashRegister::TSumWithoutGoods Values() const;
    // The goods name list ("..."): replaced by the lines accepted in the text dialog.
    void EditList();
    // Shows the dialog for the desk; false on "Отмена".
    static bool Ask(TCashRegister::TSumWithoutGoods &Entry, QWidget *parent);

private:
    TzvRefElement *FAgent = nullptr;
    QStringList FList;
};
