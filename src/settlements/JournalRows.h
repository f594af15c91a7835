#pragma once
// The two list moves the journals share, with the list's notifications suspended meanwhile:
// - ReloadJournal: closes the list, drops its fields and fills it with the statement's rows on
//   tr (values by position), then runs After;
// - RefreshJournalRow: puts the result of the list's own statement narrowed to one ID (One)
//   into the list: the row of that ID is removed when One is empty, else edited or appended
//   with every column of One copied into the list's data field of the same name, and posted.
#include "FbOneCall.h"
#include "MemDataSet.h"

#include <functional>

void ReloadJournal(MemDataSet &List, fb::Transaction *tr, const QString &sql, const fb::VarArr &params, const std::function<void()> &After);
void RefreshJournalRow(MemDataSet &List, MemDataSet &One, qint64 ID);
// The same with One read by the statement (values by position) in a read transaction of its
// own, made by MakeRead.
void RefreshJournalRow(MemDataSet &List, const std::function<fb::Transaction *()> &MakeRead, const QString &sql, const fb::VarArr &params,
                       qint64 ID);
// The sort order of an open list: the index ORDER0 on Fields ascending, or ORDER1 on the same
// fields descending, made when first needed.
void ApplyJournalOrder(MemDataSet &List, bool Descending, const QString &Fields);
