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
//
// WriteFile writes a table without a primary key through pxlib in file version 7 (the only one
// pxlib writes), texts in the given code page (1251 or 866): text fields as alpha (at
// most 255 characters, longer texts cut), 16-bit and 32-bit integers as long (a short's lowest
// number would read as Null), 64-bit
// integers and floats as number, currency as currency, dates as date, times as time, dates
// with time as timestamp, Booleans as logical, anything else as 255-character alpha. Field
// names are cut to 25 characters and made unique. A field that cannot be written raises
// Exception "Не удалось записать таблицу Paradox …".
#include "Variant.h"

#include <QString>
#include <utility>
#include <vector>

class DataSet;
class MemDataSet;

namespace ParadoxTable {

// What the header says besides the fields.
struct Info
{
    int KeyFields = 0;   // the primary key: that many leading fields
    int CodePage = 1251;
};
// Memo columns are left out (the blob file name.MB is not read).
void ReadFile(const QString &fileName, MemDataSet &dest, Info *info = nullptr);

// Values written into the records in place: the record of each change (its place among the
// records ReadFile gives, from 0) gets the new values of the given fields (by their index among
// the fields ReadFile gives; Null is written as zero bytes). Every other byte of the file stays
// as it was. False, and nothing written, when a change is to a BCD field (read, never written
// here). Raises as ReadFile does for a damaged table or a record it does not have.
struct RecordChange
{
    int Row = 0;
    std::vector<std::pair<int, Variant>> Values;
};
bool UpdateRecords(const QString &fileName, const std::vector<RecordChange> &changes);

// KeyFields > 0 writes a keyed table and its primary index name.PX over that many leading
// fields. Memo fields are written as 255-character alpha columns (no blob file).
struct WriteOptions
{
    int CodePage = 1251;
    int KeyFields = 0;
};
void WriteFile(const QString &fileName, DataSet &source, const WriteOptions &options = {});

} // namespace ParadoxTable
