#pragma once
// The marks of one inventory row ("Список марок к данной позиции:") without widgets: the list
// of the row's marks, scanned marks (found ones counted, new ones inserted by the kind of
// goods and code), typed counted parts, clearing them or setting them to the book parts,
// deleting marks and the users who entered them.
//
// A scan or a typed part changes the mark and the row's counted balance in one transaction;
// deleting marks leaves the row's counted balance alone. After every change the mark is read
// again and, with the parent, the sheet's RefreshRow runs. Refusals and questions go through
// the user-interface port; every code is a bound parameter.
#include "MemDataSet.h"
#include "Rational.h"

#include <QString>
#include <functional>
#include <vector>

class TDM;
class TInventorySheet;

class TInventoryRowMarks
{
public:
    TInventoryRowMarks(TDM *dm, TInventorySheet *sheet, qint64 rowId);

    qint64 RowID() const { return FRowID; }
    // All columns of the row's marks plus NAME_USER, BALANCE_PART_TEXT, BALANCE_REAL_PART_TEXT.
    MemDataSet List;

    // With a mark: re-reads it (updated, appended or removed); with 0 all marks of the row.
    // With RefreshParent the sheet's row follows. The current mark stays current.
    void Refresh(bool RefreshParent, qint64 markId);

    // A scanned or added code ("Добавить"); the code is cleared.
    void Scan(QString &code);
    // The typed counted part of the current mark: false when the text is no quantity (the
    // dialog opens again). An entry above 1 becomes 1, a fraction 0 under MDLPNoDivide.
    bool TypePart(const QString &text);
    // "Очистить" (toBook false) or "= расчетному" for every mark of the row.
    void SetAllParts(bool toBook);
    // Deletes the marks (one transaction); the row's counted balance stays.
    void DeleteMarks(const std::vector<qint64> &ids);
    // The users who wrote the row's marks: ID, NAME, CNT, largest count first.
    static void Users(TDM *dm, qint64 rowId, MemDataSet &dest);

private:
    TDM *FDM;
    TInventorySheet *FSheet;
    qint64 FRowID;
    void insertMark(const QString &barcode, const QString &sgtin, const QString &box);
    void countFound(qint64 markId);
    bool confirmBarcode(const QString &rowBarcode, const QString &derived, const QString &middle);
};
