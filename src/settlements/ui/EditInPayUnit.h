#pragma once
// "Получение средств": the incoming payment dialog. It binds the payment in the transaction of
// its row, through the binding window the user accepted or the automatic rules.
#include "EditPayForm.h"

class TEditInPayForm : public TEditPayForm
{
    Q_OBJECT
public:
    explicit TEditInPayForm(QWidget *parent = nullptr);
    // Opens the binding window for this payment (the kept one again when there is one).
    void BtnInvoiceClick() override;
    void BeforeSave() override;
};

// Adds (ID 0) or changes payment ID and returns its ID, 0 when the user cancelled. A new one
// takes the counterparty ID_ORG (then fixed), the document kind TYPE_DOC and document ID_DOC it
// is meant for and the sum SUMMARY when they are not 0. Errors of the row statement reach the
// caller; binding errors are shown and the dialog comes back.
qint64 EditInPayment(int TYPE_DOC, qint64 ID_ORG, qint64 ID, qint64 ID_DOC, Currency SUMMARY);
