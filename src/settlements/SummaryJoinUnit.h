#pragma once
// Binding of payments to the counterparty's documents: the bound sum between one payment and
// one document set to a given amount, and a payment's bound sum brought to its own sum.
// Incoming payments (IsPayIn) bind client contracts and service participants, outgoing ones
// supplier contracts. Every difference is rounded to hundredths in the program-wide mode.
#include "Currency.h"

#include <QtGlobal>

namespace fb {
class Transaction;
}

// Document kinds of a binding.
constexpr int jdInvoiceRows = 1;
constexpr int jdContract = 2;
constexpr int jdServiceParticipant = 3;

// Makes the bound sum of payment ID_PAYMENT to document ID_DOC of kind TYPE_DOC equal to
// SUMMARY: an increase adds one row, a decrease shrinks or deletes the newest rows first, 0
// deletes the pair's rows. With tr the work runs inside it and it is neither committed nor
// rolled back; without one the routine uses a write transaction of its own, committed at the
// end and rolled back on an error.
void SummaryJoinDoc(bool IsPayIn, qint64 ID_PAYMENT, int TYPE_DOC, qint64 ID_DOC, Currency SUMMARY,
                    fb::Transaction *tr = nullptr);
// Makes the bound sum of payment ID_PAYMENT equal to its SUMMARY: a remainder is bound to the
// counterparty's open documents oldest first, an excess taken off its contract and participant
// bindings newest document first. Invoice-row bindings are never touched. Transaction as above.
void SummaryJoin(bool IsPayIn, qint64 ID_PAYMENT, fb::Transaction *tr = nullptr);
