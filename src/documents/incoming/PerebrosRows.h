#pragma once
// The goods of an open incoming invoice passed on to an outgoing invoice or a retail receipt
// ("->Расход"), without windows: which rows go, how much of each, and which marks are still
// free to go with them.
//
// Filter (TConfirmOstatForm's "filter"): 0 rows with a balance of their lot (that balance), 1
// rows with a quantity in "Отписать в расход" (that quantity; the column is cleared on the way),
// any other value every row (its quantity). A marked row (MARKS_COUNT 1 or more) counts its
// marks that are ready (the mark's state for the row is mrsReady; a code is looked up as a mark,
// else an SGTIN, else a box); when fewer are free than wanted the warning "Товар " + name +
// " отгружен не в полном объеме, так как некоторые марки уже в расходе" is shown and only the
// free ones go (Marks); the row's Quantity stays the wanted one, which an outgoing row keeps
// while a receipt takes one row per mark. Prices are the sale price rounded to kopecks.
#include "InterfacePerebrosTargetUnit.h"

#include <functional>
#include <vector>

class InInvoiceDocument;

// Whether the code of the kind (0 mark, 1 SGTIN, 2 box) is free in the incoming row.
using TMarkReady = std::function<bool(qint64 row, const QString &code, int kind)>;

// The default: the data module's MarkStatus.
TMarkReady DefaultMarkReady(InInvoiceDocument &doc);

std::vector<TPerebrosRow> PerebrosRows(InInvoiceDocument &doc, int Filter, const TMarkReady &ready);

// The header a new target document takes from the invoice (its reason when ReasonOverride is 0
// stays empty: an incoming reason is of the wrong kind for the new document).
TPerebrosHeader PerebrosHeader(const InInvoiceDocument &doc, qint64 ReasonOverride);

// Fills the target: start, the rows, finish; the incoming document is marked changed when the
// "Отписать в расход" column was cleared.
bool PerebrosFill(IInterfacePerebrosTarget &target, bool NewDocument, const TPerebrosHeader &header,
                  const std::vector<TPerebrosRow> &rows);
