#pragma once
// A dBase III, IV, 5, 7 or FoxPro table (".dbf") read into an in-memory dataset.
//
// One field per column of the table, in the table's order, named as the table names it
// (upper case as written); deleted records are left out. Column types: C text (trailing blanks
// cut), N and F numbers written as text (integer fields when N has no decimals, else float;
// blank gives Null), I 32-bit integer, B double (FoxPro), Y currency, D date (blank gives Null),
// T date and time, L logical ("?" or blank gives Null). A FoxPro null-flags column ("0") is
// skipped. Text is decoded by the table's language-driver byte: 0 and the Windows drivers give
// CP1251, the DOS Russian drivers CP866.
//
// Everything in the file is checked before it is used: an unknown version byte, a header or
// record length that does not fit the columns, a file shorter than its record count, a column
// type or language-driver byte the reader does not know, or a value that is no number or date
// raises Exception with a Russian text naming the fault; nothing is read past the file's end.
#include <QByteArray>
#include <QString>

class DataSet;
class MemDataSet;

namespace DbfTable {

// How a table is written: level 3, 4 and 5 give a dBase III header (version 0x03), 7 the
// dBase 7 header (0x04), FoxPro a FoxPro header (0x30); the language-driver byte decides the
// code page of texts and names. The header's date is given by the caller.
struct WriteOptions
{
    int Level = 7;
    bool FoxPro = false;
    int LanguageDriver = 38;
    int Year = 2000, Month = 1, Day = 1;
};
// Writes every field of source (names cut to 10 characters and made unique; texts cut to
// their width, at most 254): integers and floats as N, currency as N (FoxPro Y), dates as D,
// dates with time as D (FoxPro T), Booleans as L, everything else as C.
void WriteFile(const QString &fileName, DataSet &source, const WriteOptions &options);

// Fills dest (its fields and rows replaced, left open on the first row) from the file's bytes.
void ReadBytes(const QByteArray &bytes, MemDataSet &dest);
// The same from a file; a file that cannot be read raises Exception.
void ReadFile(const QString &fileName, MemDataSet &dest);

} // namespace DbfTable
