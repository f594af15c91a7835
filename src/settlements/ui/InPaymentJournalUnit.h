#pragma once
// "Реестр приходных платежных документов": the register of incoming payments.
#include "PaymentJournalForm.h"

class TInPaymentJournalForm : public TPaymentJournalForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TInPaymentJournalForm(QWidget *parent = nullptr);

protected:
    qint64 EditPayment(qint64 ID, qint64 IdOrg) override;
};
