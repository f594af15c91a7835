#pragma once
// The small statements of the plan books (assortment plans, specifications, revenue and goods
// plans): a list read into a window's in-memory dataset, and one write in a unit of work.
//
// - ReadBookList fills Dest from the select (a read transaction of its own) and moves to the
//   row whose ID equals ShowID; with ShowID 0 it keeps the row that was current before the
//   read, and when that row is gone (or there was none) it goes to the first row.
// - BookExec runs one statement under a unit of work of its own on db, commits it and returns
//   QueryValue's answer (the RETURNING value of an insert). A database error rolls the
//   statement back and propagates.
// - Every value reaches SQL as a parameter.
#include "Variant.h"

#include <QString>
#include <vector>

class DataSet;
class MemDataSet;
namespace fb {
class Database;
}

// The ID of the current row (0 for a closed or empty dataset or a Null ID).
qint64 BookCurrentID(const DataSet &Rows);
void ReadBookList(fb::Database *db, MemDataSet &Dest, const QString &SQL, const std::vector<Variant> &Params, qint64 ShowID);
// Goes to the row of that ID; else to the first row. True when found.
bool GotoBookRow(DataSet &Rows, qint64 ID);
Variant BookExec(fb::Database *db, const QString &SQL, const std::vector<Variant> &Params);
// An ID as a parameter: Null for 0.
Variant BookIDOrNull(qint64 ID);
