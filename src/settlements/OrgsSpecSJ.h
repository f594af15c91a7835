#pragma once
// The list of services of one client contract (OUT_ORGS_SPEC_SJ): which services the
// client bought under the contract, each with a price and a number of units.
//
// The list is the contract's rows with the service's name, ordered by entry (a.id) or by the
// service's name (b.name,a.id). A save is one "update or insert … matching(id)" in a
// transaction of its own: a row ID 0 writes Null (a new row), the price is written as entered
// (0 stays 0), a quantity 0 writes Null. A row without a service is refused with "Необходимо
// указать услугу", a contract 0 with "Не указан контракт, обратитесь в техподдержку"
// (CheckRow names which). A delete runs "delete … where id = :id" in a transaction of its own;
// a row that participants of service jobs use is refused by the database's key, the error
// propagates and the list keeps the row. Only client contracts have a list of
// services, so the table names always begin with "out".
#include "Currency.h"
#include "MemDataSet.h"

#include <QString>
#include <QStringList>

namespace fb {
class Transaction;
}

class TOrgsSpecSJ
{
public:
    // The contract whose rows are listed (0: none).
    qint64 ID = 0;
    // 0 "Порядок ввода", 1 "Наименование услуги".
    int EditOrder = 0;
    static QStringList OrderNames();
    // The list also counts the units used by participants of service jobs (QUANTITY_JOURNAL) and
    // those left (BALANCE: QUANTITY minus the used ones, empty without QUANTITY).
    bool WithBalance = false;

    MemDataSet List;

    // The list statement with its parameter :ID.
    QString ListSQL() const;
    // Loads the rows of contract ContractID (the own ID when 0) on tr or in a read transaction of
    // its own; makes row IDRow current when it is listed.
    void Load(fb::Transaction *tr, qint64 ContractID = 0, qint64 IDRow = 0);
    void Load(qint64 ContractID = 0, qint64 IDRow = 0);

    // "Спецификация: " and, when the contract has a counterparty, its name + " (покупатель)".
    QString Caption() const;

    struct TRow
    {
        qint64 ID = 0;          // 0: a new row
        qint64 IDServiceJobs = 0;
        Currency Price;
        int Quantity = 0;
    };
    enum class TRowCheck { Ok, NeedService, NoContract };
    TRowCheck CheckRow(const TRow &Row) const;
    static QString CheckText(TRowCheck Check);
    // Writes the row (raises the check's text when CheckRow fails) and returns its ID.
    qint64 Save(const TRow &Row);
    // The current row's values (an empty row when the list is closed or empty).
    TRow CurrentRow() const;
    qint64 CurrentID() const;
    // Deletes row RowID from the database, then from the list (kept when the delete fails).
    void Delete(qint64 RowID);
    // The first row whose field FName equals FValue made current; false when the list is
    // closed or has no such row.
    bool FindRecord(const QString &FName, const QString &FValue);
};
