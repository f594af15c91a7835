/*
 * Asks for one text in an editable combo box that the keyboard or a barcode scanner can fill. The
 * test for blank text sits in accept, so a refused text leaves the dialog open for correction.
 */
#include "QueryStringForm.h"

#include "DialogParts.h"
#include "QueryDialogs.h"
#include "ScannerReceiver.h"
#include "zvShowHintUnit.h"

#include <QComboBox>
#include <QVBoxLayout>

TQueryStringForm::TQueryStringForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QueryStringForm"));
    setWindowTitle(querytext::StringCaption());
    auto *lay = new QVBoxLayout(this);
    EditValue = new QComboBox(this);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    EditValue->setEditable(true);
    EditValue->setFixedWidth(385);
    lay->addWidget(EditValue);
    lay->addLayout(dialogparts::AddAcceptCancelRow(this));
    BarCodeScanerReceiver = new ScannerReceiver(this);
    BarCodeScanerReceiver->setObjectName(QStringLiteral("zvBarCodeScanerReceiver1"));
    connect(BarCodeScanerReceiver, &ScannerReceiver::scanned, this, [this](QString &code) {
        EditValue->setEditText(code);
        // The signal passes the code by reference, so this empties the sender's string too.
        code.clear();
    });
    EditValue->setFocus();
}

void TQueryStringForm::accept()
{
    // Trimming serves the test alone: two spaces are refused, while " a " passes with its spaces
    // kept.
    if (FCheckNotEmptyVAlue && EditValue->currentText().trimmed().isEmpty()) {
        CreateHintW(querytext::NotEmptyWarning());
        return;
    }
    QDialog::accept();
}
