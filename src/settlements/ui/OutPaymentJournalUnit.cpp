/*
 * Sets up the common payment journal for outgoing payments and opens their own editor.
 */
#include "OutPaymentJournalUnit.h"

#include "EditOutPayUnit.h"

TOutPaymentJournalForm::TOutPaymentJournalForm(QWidget *parent) : TPaymentJournalForm(false, parent) {}

qint64 TOutPaymentJournalForm::EditPayment(qint64 ID, qint64 IdOrg) { return EditOutPayment(0, IdOrg, ID, 0, Currency()); }
