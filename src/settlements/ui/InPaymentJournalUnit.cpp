/*
 * Binds the shared payment journal to incoming payments by routing its edits to EditInPayment.
 */
#include "InPaymentJournalUnit.h"

#include "EditInPayUnit.h"

TInPaymentJournalForm::TInPaymentJournalForm(QWidget *parent) : TPaymentJournalForm(true, parent) {}

qint64 TInPaymentJournalForm::EditPayment(qint64 ID, qint64 IdOrg) { return EditInPayment(0, IdOrg, ID, 0, Currency()); }
