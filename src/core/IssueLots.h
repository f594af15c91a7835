#pragma once
// The lots a document issues goods from, checked in its saving transaction. Every document that
// takes units from lots (outgoing invoice with a return to the supplier among them, cash
// receipt, and the transfers, write-offs and inventory shortages to come) calls these two.
//
// LockLots comes first: the lots are locked in slices of 64 in ascending order, one statement a
// slice (a slice with a lot another save holds, or whose receipt is being moved to another day,
// takes none of its lots and is tried again for up to waitMs, then the save is refused with
// LotHeldText naming the held lot). The database's date triggers take the same lock (LOCK_LOT), so a
// receipt re-dated past this document and this document are never both stored, and the checks
// after it read what the other side committed.
//
// CheckIssueDates runs before anything of the document is written: a lot received after the
// document's date (its incoming invoice dated later, compared by day) refuses the save with
// "Дата документа <dd.mm.yyyy> раньше даты прихода партии <dd.mm.yyyy> (товар "<name>"). Измените
// дату документа или выберите другую партию.", naming the first such lot in the caller's order.
// One prepared statement per save, run once per 64 distinct lots, whatever the number of rows. Such an issue
// would fall out of every opening balance while the closing balance takes it off.
//
// CheckIssueBalances runs after the rows are written, where balances are a hard limit
// (CannotMinusOstat): every lot is locked as LockLots does, then counted again from the
// committed movements plus this transaction's own rows; a negative balance refuses the save
// with "Запрещены отрицательные остатки!". Two saves of the last units of one lot never both
// store.
#include "DateTime.h"

#include <QString>
#include <QtGlobal>
#include <vector>

namespace fb {
class Transaction;
class StatementSet;
} // namespace fb

namespace stock {

// Lot IDs may repeat and include 0 (rows without a lot), which are skipped.
void LockLots(fb::Transaction *tr, fb::StatementSet &st, const std::vector<qint64> &lots, int waitMs);

void CheckIssueDates(fb::Transaction *tr, fb::StatementSet &st, DateTime dateDoc, const std::vector<qint64> &lots);

void CheckIssueBalances(fb::Transaction *tr, fb::StatementSet &st, const std::vector<qint64> &lots, int waitMs);

// The refusal of a save whose lot another workstation holds: "Партия товара "<goods>" (серия
// <series>) сейчас изменяется на другом рабочем месте. Повторите сохранение через несколько
// секунд." ("партия <ID>" for a lot without a series), as the database's LOT_HELD_TEXT words it.
// The engine's own text goes to the log LotLocks.log with the lot's ID, never to the user.
QString LotHeldText(fb::Transaction *tr, fb::StatementSet &st, qint64 lot, const QString &engineText);

// The refusal of a save that met a row or lot another workstation holds where no lot is known:
// "Строки или партии документа сейчас изменяются на другом рабочем месте. Повторите сохранение
// через несколько секунд."; the engine's text goes to LotLocks.log.
QString DocHeldText(const QString &engineText);

} // namespace stock
