#pragma once
// What the counterparty balances and the turnover sheet share over their in-memory lists: the
// money display format, the walk that keeps the list's position and display, and the in-place
// replacement of one counterparty's rows.
#include <QtGlobal>
#include <functional>

class DataSet;
class MemDataSet;

// ",0.00##;; ;" on the numeric fields whose names begin with DEBET or KREDIT or contain
// BALANCE.
void SetCounterpartyMoneyFormats(MemDataSet &List);
// Calls step on every row from the first, display switched off; the current row comes back
// however the walk ends.
void WalkCounterparties(DataSet &List, const std::function<void()> &step);
// Puts the freshly read rows of counterparty OrgID into List: with storages each row of that
// counterparty takes the fresh row of its own ID_STORAGE (a fresh row of a storage not listed
// is appended); without, its row takes the fresh one. A listed row with no fresh row keeps ID
// and NAME (and the storage columns) and has every other field cleared.
void ReplaceCounterpartyRows(MemDataSet &List, MemDataSet &Fresh, qint64 OrgID, bool ByStorage);
