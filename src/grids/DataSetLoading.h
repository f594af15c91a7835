#pragma once
// Filling in-memory datasets from text files, lists of lines, data-packet files and other
// datasets; copying, counting, refreshing and shipping them as Base64 text.
#include "DataSet.h"
#include "Encodings.h"
#include "MemDataSet.h"
#include "Pictures.h"
#include "StringList.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

// Reads a text file (a byte-order mark selects UTF-8 or UTF-16, else CP1251) with ReadTXTList.
// A missing file raises "Файл не найден". SourceLines, when given, receives for each record
// appended the 1-based line it came from (a record continued through NullF keeps its first).
bool ReadTXT(MemDataSet *DestinationCDS, const QString &SourceFileName, const QString &Delimiter = QStringLiteral("\t"),
             bool FieldNames = true, const QString &MissStrings = QString(), ConversionTypes Conversion = ConversionTypes::ctNone,
             bool NullF = false, int NullFNum = 1, bool NoCSVAlgoritm = false, int MissRows = 0,
             const QString &MissRowsToString = QString(), const QString &StopField = QString(),
             std::vector<int> *SourceLines = nullptr);
// Delimited lines into string fields; the result is whether the destination is open. Without a
// header line the warning "Таблица пуста" is shown and the result is false.
bool ReadTXTList(MemDataSet *DestinationCDS, const StringList &SourceData, const QString &Delimiter = QStringLiteral("\t"),
                 bool FieldNames = true, const QString &MissStrings = QString(), ConversionTypes Conversion = ConversionTypes::ctNone,
                 bool NullF = false, int NullFNum = 1, bool NoCSVAlgoritm = false, int MissRows = 0,
                 const QString &MissRowsToString = QString(), const QString &StopField = QString(),
                 std::vector<int> *SourceLines = nullptr);
// Loads a data-packet file (XML or binary). The file name is remembered in FileName but the
// file is never written back. A failure is shown as an error and gives false.
bool ReadXML(MemDataSet *DestinationCDS, const QString &SourceFileName);
// The source's fields and rows become the destination's, plus the named extra fields.
// Arrays shorter than FieldNames repeat their last element.
void ReadDataSet(MemDataSet *Destination, DataSet *Source, const QStringList &FieldNames = {},
                 const std::vector<DataType> &FieldTypes = {}, const std::vector<FieldKind> &FieldKinds = {},
                 const std::vector<int> &FieldSizes = {}, bool UseGetRecords = false, bool ClearFieldDefs = true);
void ReadDataSetEx(MemDataSet *Destination, DataSet *Source, const QStringList &FieldNames,
                   const std::vector<DataType> &FieldTypes, const std::vector<FieldKind> &FieldKinds,
                   bool UseGetRecords, bool ClearFieldDefs);
// Copies the rows (and, unless AppendRows, the structure); the result is the source's record
// number after the last row.
int CopyDataSetToClientDataSet(MemDataSet *Destination, DataSet *Source, bool ShowWait = false, bool AppendRows = false);
// A copy with its own structure: an optional auto-increment field first, then every source field.
// 64-bit integer fields keep their type, so identifiers keep every digit.
void CopyClientDataSet(MemDataSet *Destination, DataSet *Source, bool EmptyAsNull = false,
                       const QString &AutoIncFieldName = QString(), bool ShowWait = false, bool RaiseErrors = false);
bool CopyClientDataSetData(MemDataSet *Source, MemDataSet *Destination);
void RefreshCurrentRecord(DataSet *dataSet);
// Records of the data without the dataset's filter, range or index.
int CloneRecordCount(MemDataSet *dataSet);
// The source as a binary packet in one line of Base64.
void DataSetToBase64(DataSet *Source, QString &Text);
QString DataSetToBase64(DataSet *Source);
// Base64 of a binary or XML packet into the destination.
void Base64ToDataSet(const QString &Text, MemDataSet *Destination);
// Every character other than letters, digits, space and "_" becomes "_".
QString FieldNameFromText(const QString &Text);
// The picture held in a blob field; any other field raises
// "Неподходящий тип поля в функции LoadImageFromField".
QImage LoadImageFromField(const Field *field, const QString &Ext, bool ViaFile, TPackType PackType);

// The field names of an imported table, one per header text: cut to 31 characters, "_" for
// unusable characters when fromSheet, trimmed, a default for an empty name. The header's own
// names are kept for the first column that has them; a repeated or empty name gets its next
// successor (NextStr) that neither an earlier column nor the header itself uses; when the
// successors within 100 characters run out, the count goes on in longer names.
QStringList MakeImportFieldNames(const QStringList &texts, const QString &emptyName, bool fromSheet);
