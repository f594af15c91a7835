#pragma once
// The marks of one row of an imported supplier document, as the marks dialog edits them: the
// list from IMP_INV_M, refusing single marks, all or none, finding a scanned mark, and accepting.
//
// Accepting writes the flags in one write transaction of the second connection with a statement
// that changes only a mark whose stored flag differs (so accepting twice writes, and logs,
// nothing the second time); a failure rolls everything back and raises, and the caller keeps the
// dialog open. Then the import window's row of that register row takes the refused count as
// QUANTITY_REFUSED and its marks text is rebuilt.
#include "MemDataSet.h"

#include <QString>

class TDM;
class TImportInvoice;

class TImpInvMarks
{
public:
    explicit TImpInvMarks(TDM *dm);

    MemDataSet List;
    qint64 IDInvoiceROW() const { return FIDInvoiceROW; }
    // Loads the row's marks and goes to the first.
    void SetIDInvoiceROW(qint64 ID);
    // Posted edits of the list since creation.
    int ChangeCNT() const { return FChangeCNT; }

    // "Пометить в отказ/снять пометку".
    void Toggle();
    // "Пометить в отказ все марки" (true) and "Снять пометки об отказе со всех марок" (false).
    void SetAll(bool refused);
    // Moves to the scanned mark ("Найден штрихкод"); else "Штрихкода нет в списке!" and the cursor stays.
    bool Scan(const QString &code);
    // Writes the flags and updates the import window's row (owner may be null); the refused count.
    int Accept(TImportInvoice *owner);

private:
    TDM *FDM;
    qint64 FIDInvoiceROW = 0;
    int FChangeCNT = 0;
};
