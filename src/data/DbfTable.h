#pragma once
// A dBase III, IV, 5, 7 or FoxPro table (".dbf") read into an in-memory dataset.
//
// One field per column of the table, in the table's order, named as the table names it
// (upper case as written); deleted records are left out. Column types: C text (trailing blanks
// cut), N and F numbers written as text (integer fields when N has no decimals, else float;
// blank gives Null), I 32-bit integer, B double (FoxPro), Y currency, D date (blank gives Null),
// T date and time, L logical ("?" or blank gives Null). A FoxPro null-flags column ("0") is
// not a field: a nullable column whose bit is set there is Null. Text is decoded by the table's language-driver byte: 0 and the Windows drivers give
// CP1251, the DOS Russian drivers CP866.
//
// Everything in the file is checked before it is used: an unknown version byte, a header or
// record length that does not fit the columns, a file shorter than its record count, a column
// type or language-driver byte the reader does not know, or a value that is no number or date
// raises Exception with a Russian text naming the fault; nothing is read past the file's end.
//
// Memo fields (M) are read from the table's memo file when one is given: ".DBT" of dBase III
// (512-byte blocks, text up to the first 0x1A), of dBase IV and later (blocks of the size in
// the memo header, each starting FF FF 08 00 and its length) or ".FPT" of FoxPro (big-endian
// block size, each block its type and length). A pointer past the memo file's end or a length
// running over it raises the same Exception.
#include "Codepage.h"
#include "Field.h"

#include <QByteArray>
#include <QString>
#include <vector>

class DataSet;
class MemDataSet;

namespace DbfTable {

// One column of a table as its header describes it.
struct Column
{
    QString Name;
    char Type = 0;       // C N F I B Y D T L M (0: FoxPro's hidden null flags)
    int Offset = 0;      // within the record, after the deletion flag
    int Length = 0;
    int Decimals = 0;
    ::DataType FieldType = ftUnknown; // ftUnknown for a column that is not read
    // FoxPro: the descriptor's flags (0x02 nullable, 0x0C autoincrement), an autoincrement
    // column's next value and step, and the bit of a nullable column among the null flags
    // (-1: none).
    quint8 Flags = 0;
    quint32 NextAutoInc = 0;
    quint8 AutoIncStep = 0;
    int NullBit = -1;
    bool IsAutoInc() const { return Type == 'I' && (Flags & 0x0C) == 0x0C; }
};

// Everything the header says, read without the records.
struct Header
{
    quint8 Version = 0;
    int Level = 0;             // 3, 4 (0x83/0x8B ...), 7, or 25 for FoxPro
    quint32 RecordCount = 0;
    int HeaderLength = 0;
    int RecordLength = 0;
    quint8 LanguageDriver = 0;
    Codepage::Page Page = Codepage::Cp1251;
    bool ProductionIndex = false; // byte 28: a production ".MDX"/".CDX" belongs to the table
    bool FoxPro = false;
    std::vector<Column> Columns;
    int NullFlags = -1; // FoxPro: the index of the null-flags column among Columns (-1: none)
    bool HasMemo() const;
};

// Parses and checks a header (the bytes may hold only the header); raises as ReadBytes does.
// With checkRecords the file must also hold the declared records.
Header ParseHeader(const char *data, qint64 size, bool checkRecords);
// Reads only the header of a file.
Header ReadHeader(const QString &fileName);
// The code page of a language-driver byte; an unknown one raises.
Codepage::Page PageOfDriver(quint8 languageDriver);
// The memo file beside a table: name.DBT, name.dbt, name.FPT or name.fpt that exists; empty when none.
QString MemoFileName(const QString &tableFileName, bool foxPro);

// Text in a single-byte code page through a table made once per page (iconv only for a
// character the page has no byte for, which it writes as iconv does).
QByteArray EncodeText(const QString &text, Codepage::Page page);

// Extras of a read: the memo file's bytes, and where to put the record number (1-based, in
// the file) of each row read.
struct ReadExtras
{
    QByteArray Memo;
    std::vector<quint32> *RecNos = nullptr;
};
// A memo text from the memo file's bytes by its block number (0: none gives Null).
Variant MemoValue(const QByteArray &memo, const Header &header, quint32 block);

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
// dates with time as D (FoxPro T, milliseconds kept), times of day as C "hh:nn:ss", Booleans as
// L, everything else as C. A
// number too wide for its N column at the column's decimals is written with fewer decimals, a
// float whose whole part does not fit with an exponent ("1.00000000000000E+20"); an integer
// that does not fit raises Exception "Число … не помещается в поле …" and nothing is written.
void WriteFile(const QString &fileName, DataSet &source, const WriteOptions &options);

// Fills dest (its fields and rows replaced, left open on the first row) from the file's bytes.
void ReadBytes(const QByteArray &bytes, MemDataSet &dest, const ReadExtras *extras = nullptr);
// The records as the texts their values show (Variant::toString of what ReadBytes reads) into
// dest, whose fields the caller has made: `leading` cells first (Null, the first the 1-based
// number of the row when numbered), then a text field per column ReadBytes makes. Memo columns
// are left out: a table with memos is read by ReadBytes. header is ParseHeader's of the bytes.
void ReadBytesAsText(const QByteArray &bytes, const Header &header, MemDataSet &dest, int leading, bool numbered);
// The same from a file; a file that cannot be read raises Exception.
void ReadFile(const QString &fileName, MemDataSet &dest);
// The same with the memo file read beside it and the record numbers given back; bytes, when
// given, receives the table file's bytes the rows were read from.
void ReadFileWithMemo(const QString &fileName, MemDataSet &dest, std::vector<quint32> *recNos = nullptr,
                      QByteArray *bytes = nullptr);

} // namespace DbfTable
