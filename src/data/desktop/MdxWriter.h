#pragma once
// Writes the production index of a dBase table ("<name>.MDX", the dBase IV layout) from the
// table's records.
//
// The file is made of 512-byte pages, two to a 1024-byte block. Pages 0-3 hold the file header
// (version 2, the table's name, the block size, the production flag, the tag count and the page
// count) and from byte 544 the tag table: 32-byte entries with the tag header's page, the tag's
// name (up to 10 characters), the key format (0x10 for a key of one field), the binary tree of
// the tags by name (left, right, parent, 1-based) and the key type. Each tag then has a header
// block (the root's page, the key format with 0x08 for descending and 0x40 for unique, the key
// type, the key length, the keys per block, the length of a key entry, the unique flag at byte
// 23 and the key expression from byte 24), its leaf blocks and the interior levels up to the
// root. A block holds the number of its entries, four unused bytes and the entries: a 4-byte
// number and the key, padded to a multiple of four. In a leaf the number is the record's number
// and the four bytes after the last entry are zero; an interior block holds the child block's
// page with the child's last key, and its last child's page after the last entry.
//
// Keys: character fields joined ("A+B", each field with its full width, in the table's code
// page), case-insensitive as "UPPER(A+B)" (upper case of the code page), at most 100 bytes, and
// a date field (8 bytes: the Julian day number as a double, 0 for a blank date). A tag is stored
// only with such a key and a name of Latin letters, digits and "_" up to 10 characters
// (Storable); Write refuses any other, with "Выражение индекса не поддерживается: " + the
// expression, "Недопустимое имя тега индекса .MDX …" or, for a key over a numeric field (dBase
// stores such keys as 12-byte decimal digits), "Числовые ключи индексов .MDX не поддерживаются в
// этой системе: " + the expression. TTable passes only storable tags here and keeps the other
// indexes in memory. Keys are ordered by their bytes (dates by value), equal keys by record
// number; a unique tag keeps the first record of each key; a descending tag runs from the
// greatest key. Deleted records are indexed, as dBase does. Only dBase III-5 tables (header
// version 0x03 family) get an ".MDX"; FoxPro and dBase 7 tables are refused.
//
// Writing sets the table header's production flag (byte 28) first and each field descriptor's
// index flag (byte 31: the field is a tag's whole key), then installs the file, written under a
// temporary name, by a rename: a crash in between leaves a flagged table without an index, never
// an index that does not match. No tags: the flags are cleared and the file is deleted.
#include <QString>
#include <vector>

namespace DbfTable {
struct Header;
}

struct MdxTag
{
    QString Name;
    QString Expression;
    bool Unique = false;
    bool Descending = false;
};

namespace MdxWriter {

// "A", "A+B", "UPPER(A+B)" for ";"-separated fields.
QString ExpressionOf(const QString &fields, bool caseInsensitive);
// The fields (";"-separated) and case of such an expression; false for any other.
bool ParseExpression(const QString &expression, QString &fields, bool &caseInsensitive);
// The index file of a table: the ".MDX" or ".mdx" beside it that exists, else the name it gets
// (the case of the table's extension).
QString IndexFileOf(const QString &tablePath);
// True when the writer can store the tag in the table (its name, key expression and field
// types; a dBase III-5 table): TTable keeps the indexes of any other tag in memory only.
bool Storable(const MdxTag &tag, const DbfTable::Header &header);
// Raises the refusal a tag of that table would get (name, expression, field types).
void Check(const MdxTag &tag, const DbfTable::Header &header);
// Writes the index from the table file behind fd (open for reading and writing), whose
// advisory lock the caller holds.
void Write(const QString &tablePath, int fd, const std::vector<MdxTag> &tags);
// The same on a closed table: its lock is taken (tried for five seconds) and released.
void WriteFile(const QString &tablePath, const std::vector<MdxTag> &tags);
// Counts the indexes this process wrote (writers of other tables read their flags again).
quint64 Generation();

} // namespace MdxWriter
