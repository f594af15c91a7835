#pragma once
// The number a new, not yet saved invoice holds from its counter (both invoice kinds).
//
// Take draws the number for the storage, date and reason (the data module's numbering, with
// the wait prompt) after giving back the one held before. When the reason changes, Follow draws
// again only if the document now belongs to another counter (numbers counted per reason) and
// the number field still shows the held number (a typed number is the user's); the number of
// the old counter goes back. GiveBack returns the held number when the new document is given
// up; Forget drops it once a save has written the document. A number goes back only while it
// is still its counter's last (TDocNumbering::ReturnDocNumber): numbers drawn by another
// workstation after it leave the gap.
#include "DateTime.h"
#include "DocNumbering.h"

#include <QString>

class TDM;

class TNewInvoiceNumber
{
public:
    TNewInvoiceNumber(TDM *dm, TDocumentType kind) : FDM(dm), FKind(kind) {}

    // The number held for the counter of storage, date and reason; raises what the numbering
    // raises, holding nothing then.
    QString Take(qint64 storage, DateTime date, qint64 reason);
    // The reason changed to reason: true and the new number in number when it was drawn anew;
    // shown is the number field's text. Raises what the numbering raises, keeping the number
    // held before.
    bool Follow(const QString &shown, qint64 storage, DateTime date, qint64 reason, QString &number);
    void GiveBack();
    void Forget() { FNumber.clear(); }
    const QString &Held() const { return FNumber; }

private:
    TDM *FDM;
    TDocumentType FKind;
    QString FNumber;
    qint64 FStorage = 0, FReason = 0;
    DateTime FDate = 0;
};
