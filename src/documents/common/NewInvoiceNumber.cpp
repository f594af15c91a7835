/*
 * Holds at most one drawn number, together with the storage, date and reason that name the counter
 * it must go back to.
 */
#include "NewInvoiceNumber.h"

#include "DM.h"
#include "DocNumbering.h"

QString TNewInvoiceNumber::Take(qint64 storage, DateTime date, qint64 reason)
{
    GiveBack();
    FNumber = FDM->Numbering().GetNewDocNumber(nullptr, FKind, storage, date, reason, QString(), true);
    FStorage = storage;
    FDate = date;
    FReason = reason;
    return FNumber;
}

bool TNewInvoiceNumber::Follow(const QString &shown, qint64 storage, DateTime date, qint64 reason, QString &number)
{
    // With the reason unchanged, a new storage or date alone draws nothing.
    if (FNumber.isEmpty() || reason == 0 || reason == FReason || shown.trimmed() != FNumber)
        return false;
    TDocNumbering &n = FDM->Numbering();
    if (n.CounterName(FKind, storage, date, reason) == n.CounterName(FKind, FStorage, FDate, FReason))
        return false;
    // The new counter's number first: when it cannot be drawn the old one stays held.
    const QString drawn = FDM->Numbering().GetNewDocNumber(nullptr, FKind, storage, date, reason, QString(), true);
    // Has to precede the assignments below, because it returns the old number under the old
    // storage, date and reason.
    GiveBack();
    FNumber = number = drawn;
    FStorage = storage;
    FDate = date;
    FReason = reason;
    return true;
}

void TNewInvoiceNumber::GiveBack()
{
    if (FNumber.isEmpty())
        return;
    FDM->Numbering().ReturnDocNumber(FKind, FStorage, FDate, FReason, FNumber);
    // An empty number means none is held, so a repeated call returns nothing twice.
    FNumber.clear();
}
