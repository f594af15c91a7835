#pragma once
// "Штрихкоды от производителей" — the edit form of one producer's barcode: goods item, producer
// (its country shown beside it, following the chosen producer), barcode (a scanned code replaces
// it), VAT rate (may stay empty), "Активен" and the automatic-registration switch. The card rules
// are the element's (p2RefElementProducerBarcodesUnit.h).
#include "RefCardForm.h"

class QLineEdit;
class QCheckBox;
class ScannerReceiver;

class TEditProducerBarcodesForm : public TRefCardForm
{
    Q_OBJECT
public:
    explicit TEditProducerBarcodesForm(QWidget *parent = nullptr);
    TzvComboEdit *EditName = nullptr, *EditNameProducer = nullptr;
    QLineEdit *Editcountry = nullptr, *EditBarcode = nullptr, *EditNDS = nullptr, *EditID = nullptr;
    QCheckBox *CheckAutoRegDisabled = nullptr, *EditIsEnabled = nullptr;
    ScannerReceiver *zvBarCodeScanerReceiver1 = nullptr;

private:
    void producerChosen();
};
