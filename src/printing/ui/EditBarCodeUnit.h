#pragma once
// "Редактор штрих-кодов": every property of one layout barcode edited on a sample drawn by the
// barcode painter. The caller copies the barcode into EditBarcode->Barcode, calls CheckButtons,
// shows the dialog and copies the sample back on "Принять".
#include "QRModel.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The layout designer's expression builder: prompt, the expression to edit (replaced when the
// user confirms); true when confirmed. Until the designer registers one, the expression buttons
// of the barcode editor stay hidden and the expressions are typed.
using TBarcodeExpressionBuilder = std::function<bool(QWidget *parent, const QString &prompt, QString &expression)>;
void SetBarcodeExpressionBuilder(TBarcodeExpressionBuilder builder);

// The sample: a barcode object drawn by the painter with a sample code.
class TREBarcodeSample : public QWidget
{
    Q_OBJECT
public:
    explicit TREBarcodeSample(QWidget *parent = nullptr);
    TREBarcode Barcode;
    // The code the sample shows: "123" made fit for the symbology.
    QString SampleCode() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TEditBarCodeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditBarCodeForm(QWidget *parent = nullptr);

    // Fills every control from the sample.
    void CheckButtons();

    TREBarcodeSample *EditBarcode;
    QLineEdit *EditValue;
    QToolButton *SpeedButton1;
    QLineEdit *EditSupplementalvalue;
    QToolButton *SpeedButton2;
    QComboBox *EditType;
    QRadioButton *ButtonA, *ButtonB;
    QComboBox *EditColor, *EditBarColor;
    QPushButton *BtnFont;
    QDoubleSpinBox *EditSpaceRatio, *EditWidth;
    QCheckBox *CheckFormat, *CheckNullBefore, *CheckShowCode, *CheckShowGuardChars, *CheckTallGuardBars,
        *CheckBearerBars, *CheckAddCheckChar;
    QPushButton *BitBtn1, *BitBtn2;

private:
    bool FFilling = false;
    void changed();
};
