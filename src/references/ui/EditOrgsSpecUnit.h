#pragma once
// "Редактирование состава спецификации по товарам": one row of a contract's agreed
// goods list: goods item, producer, barcode (also filled by the scanner, which replaces its
// text), price with two decimals and the quantity as the text of a fraction. ID_GOODS and
// ID_PRODUCERS read the chosen elements' IDs (0 for none) and set them when written.
#include "OrgsSpecUnit.h"

#include <QDialog>

class QDoubleSpinBox;
class QLineEdit;
class TzvComboEdit;
class TzvRefElement;
class ScannerReceiver;

class TEditOrgsSpecForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditOrgsSpecForm(QWidget *parent = nullptr);

    qint64 ID_GOODS() const;
    void SetID_GOODS(qint64 Value);
    qint64 ID_PRODUCERS() const;
    void SetID_PRODUCERS(qint64 Value);
    // The dialog's values as a row (ID 0), and a row shown in it.
    TOrgsSpecRow Row() const;
    void SetRow(const TOrgsSpecRow &Row);

    TzvComboEdit *EditGoods = nullptr, *EditProducer = nullptr;
    QLineEdit *EditBarcode = nullptr, *EditQuantity = nullptr;
    QDoubleSpinBox *EditPrice = nullptr;

private:
    TzvRefElement *FGoods = nullptr, *FProducer = nullptr;
    ScannerReceiver *FScanner = nullptr;
};
