#pragma once
// "Реестр расходных платежных документов": the register of outgoing payments.
#include "PaymentJournalForm.h"

class TOutPaymentJournalForm : public TPaymentJournalForm
{
    Q_OBJECT
public:
    Q_INVOKABLE explicit TOutPaymentJournalForm(QWidget *parent = nullptr);

protected:
    qint64 EditPayment(qint64 ID, qint64 IdOrg) override;
};
