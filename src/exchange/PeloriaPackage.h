#pragma once
// The exchange packet: one invoice as a zip archive holding the header "header.txt" (key=value
// lines, CP1251 unless a byte-order mark says otherwise) and the rows table "naklad" with the
// extension of its format (".db" Paradox, ".dbf" FoxPro or dBase, ".txt" tab-separated, ".csv"
// ";"-separated, ".xml" data packet).
//
// ReadPeloriaPackage unpacks the archive into a fresh folder of its own (named by a GUID in the
// system temporary folder, readable by the owner alone, removed in every case) and copies the
// rows by field name into the caller's dataset. Only the top-level "header.txt" and "naklad.*"
// are unpacked. A packet is refused, with a Russian message starting "Импорт накладной из файла
// формата Peloria-Peloria:", when it is no zip archive, an entry name is absolute, has a drive
// letter or a ".." step, the unpacked data would exceed 200 MB, the header or the rows table is
// missing, or the rows table cannot be read (the reader's text follows the table's name). On
// any failure Rows is left empty and Header as it was.
#include <QString>
#include <QStringList>

class MemDataSet;
class StringList;

// The DBF short names of the long packet fields: eight lines "LONGNAME=SHORT" (the pair of
// producercountry three times); a null list is left alone.
void FillDBFFieldNameMap(StringList *List);
// The DBF name of a packet field (case ignored), or the name itself.
QString GetDBFFieldName(const QString &Name);

// Reads the packet FileName into Rows (emptied, or created from its field definitions; left on
// its first record) and Header (replaced by the normalised header: each organisation's code key
// takes the number key's value when it has none, and the number key is removed). FieldNames,
// when given, receives the names of the rows table's fields as the table has them.
void ReadPeloriaPackage(MemDataSet *Rows, StringList *Header, const QString &FileName, QStringList *FieldNames = nullptr);
