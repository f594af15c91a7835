#pragma once
// Local SQL over desktop tables, run by SQLite.
//
// Each call opens an in-memory SQLite database. A table SQLite reports missing is looked up as a
// file in the folder (name, name.dbf, name.db; a quoted name may be a path or carry its
// extension; an unquoted name.dbf is taken as one name), loaded, and the statement prepared
// again; one that is not there ends in "Таблица не найдена: " + name.
//
// Values in SQLite: texts and memos as TEXT, integers as INTEGER, numbers, decimals and currency
// as REAL (read back rounded to the column's decimals), dates as "YYYY-MM-DD", date-times as
// "YYYY-MM-DD HH:MM:SS", logicals as 0/1. The row id of a loaded table is the record number.
// Parameters are always bound: the values fill the placeholders (":NAME", "?") in text order,
// as many as both have; a value is never spliced into the text.
//
// Statements that write (INSERT, UPDATE, DELETE) change SQLite's copy; after the statement
// succeeded each table in which it changed a row goes back to its file whole (a temporary file
// renamed over the table), so a failing statement, or one that changes no row, leaves every file
// as it was. A DBF record keeps the stored bytes of every field whose value the statement left
// as loaded (a number SQLite's REAL cannot hold stays as written); only changed values, inserted
// rows and memo texts are written from SQLite's values; FoxPro null flags follow the values, and
// an inserted row's autoincrement column takes the header's next value. A Paradox table whose
// rows the statement only changed (none added or deleted, no key field changed) gets those
// records' new bytes in place and nothing else; otherwise it is written whole from SQLite's
// values.
//
// Refused: CREATE, ALTER and DROP of tables or indexes ("Изменение структуры таблиц через
// локальный SQL не поддерживается"); anything SQLite does not accept ("Локальный SQL не может
// выполнить запрос: " + SQLite's message).
#include "Variant.h"

#include <QString>
#include <vector>

class MemDataSet;

namespace LocalSQL {

// A live select's table and the record number of each result row.
struct LiveSource
{
    QString Path;
    std::vector<quint32> RecNos;
};

// Runs a select into dest (its fields and rows replaced, left open on the first row). With live
// given and the statement a select of one table, the rows carry their record numbers.
void Select(const QString &folder, const QString &sql, const std::vector<Variant> &params, MemDataSet &dest,
            LiveSource *live = nullptr);
// Runs a statement; the rows it changed.
int Exec(const QString &folder, const QString &sql, const std::vector<Variant> &params);
// The placeholders of a text (outside quotes and comments).
int CountParams(const QString &sql);
// A select of one table without joins, grouping or DISTINCT.
bool IsSimpleSelect(const QString &sql);

} // namespace LocalSQL
