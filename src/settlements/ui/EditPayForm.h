#pragma once
// The layout both payment dialogs share ("Получение средств", "Выплата средств"): the
// counterparty, kind, date, sum, number with "+№", own enterprise, comment, the "without
// joins" and "no automatic binding" boxes, the binding button and OK / Cancel. The values
// live in the payment editor model; the dialog moves them in and out.
#include "PaymentEditor.h"

#include <QDialog>
#include <QPointer>

class DateEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class TzvComboEdit;
class TPayDocForm;

class TEditPayForm : public QDialog
{
    Q_OBJECT
public:
    TEditPayForm(bool IsPayIn, QWidget *parent);
    ~TEditPayForm() override;

    TPaymentEditor Model;
    // The binding window kept for this payment (incoming only).
    QPointer<TPayDocForm> thPayForm;

    TzvComboEdit *EditOrg = nullptr, *EditStorage = nullptr;
    QComboBox *EditType_Doc = nullptr;
    DateEdit *EditDate = nullptr;
    QLineEdit *EditSumma = nullptr, *EditNumberDoc = nullptr, *EditComment = nullptr;
    QPushButton *BtnAddNum = nullptr, *BtnInvoice = nullptr, *BtnOk = nullptr, *BtnCancel = nullptr;
    QCheckBox *CheckWithoutTovar = nullptr, *CheckNotAuto = nullptr;

    // The model's values into the controls and back.
    void ToControls();
    void FromControls();

    void BtnAddNumClick();
    void BtnOkClick();
    virtual void BtnInvoiceClick() {}
    // Just before the save: the incoming dialog hands its kept binding window to the model.
    virtual void BeforeSave() {}

    // Runs the dialog loop of either side (see EditInPayment): the dialog is already loaded.
    qint64 RunLoop();
};
