#pragma once
// "Редактор надбавок/скидок": barcode (a scanned code is written into it), storage, the four
// percents (each may stay empty), the period and "Код активен".
#include "DiscountBarcodesBook.h"

#include <QDialog>

class DateEdit;
class QCheckBox;
class QLineEdit;
class QPushButton;
class ScannerReceiver;
class TzvComboEdit;

class TEditRosnDiscountsByBarcodesForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditRosnDiscountsByBarcodesForm(QWidget *parent = nullptr);

    QLineEdit *EditBarcode = nullptr;
    TzvComboEdit *EditStorage = nullptr;
    // Texts, so that an empty field stays distinct from 0.
    QLineEdit *EditPercent = nullptr, *EditPercentLive = nullptr, *EditPercentMg = nullptr, *EditPercentMgLive = nullptr;
    DateEdit *EditDateFrom = nullptr, *EditDateTo = nullptr;
    QCheckBox *CheckEnabled = nullptr;
    QPushButton *BtnOk = nullptr, *BtnCancel = nullptr;

    void SetValue(const TDiscountByBarcode &Value);
    TDiscountByBarcode Value() const;

private:
    ScannerReceiver *FScanner = nullptr;
};

// The editor for row ID (0: a new one) until it is saved or cancelled; the saved ID, 0 when
// cancelled.
qint64 SaveDiscountByBarcodeDialog(qint64 ID, QWidget *Parent);
