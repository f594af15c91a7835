#pragma once
// A Paradox table (".db") read into an in-memory dataset through pxlib.
//
// One field per column, in the table's order: alpha as text (decoded by the table's code page:
// 866 gives CP866, anything else CP1251), short, long and auto-increment as integers, number
// as a float, currency as currency, BCD as a float, date, time and timestamp as dates and
// times, logical as a boolean; blob columns are left out. Deleted records are not read.
// The header and the chain of data blocks are checked before pxlib opens the file (pxlib trusts
// them and may loop for ever); a table that fails the check, or that pxlib cannot open or read,
// raises Exception "Таблица Paradox повреждена: …" with what is wrong. A table protected by a
// password is refused.
#include <QString>

class MemDataSet;

namespace ParadoxTable {

void ReadFile(const QString &fileName, MemDataSet &dest);

} // namespace ParadoxTable
