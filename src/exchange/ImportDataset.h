#pragma once
// The import dataset: the rows of one supplier invoice from outside beside the codes and names
// of our reference books they are matched to, 95 fields in a fixed order (the supplier's values,
// our codes, our names, the header copies, the marks text). ID is a row number given at
// append; Volume (QUANTITY × Capacity when Capacity is not 0) and marks_count (the lines of
// MARKS_BARCODES, Null when there is none) are calculated.
//
// A line of MARKS_BARCODES is one mark: the code, then "<DELIM>SGTIN:" and the SGTIN, then
// "<DELIM>SSCC:" and the box code, each only when known; lines are separated by CR LF.
#include <QString>

class MemDataSet;

namespace importds {
// The separator of a mark's parts in a marks line.
inline const QString Delim = QStringLiteral("<DELIM>");
inline const QString SgtinTag = QStringLiteral("SGTIN:");
inline const QString SsccTag = QStringLiteral("SSCC:");
} // namespace importds

// Defines the fields (replacing any) and the calculation; the dataset is left closed.
void DefineImportDataset(MemDataSet &Table);
// Creates it empty and open (defining it when it has no fields).
void CreateImportDataset(MemDataSet &Table);
// String fields whose name the invoice's rows dataset also has take that field's size; only
// while the import dataset is closed.
void AdjustFieldSizes(MemDataSet &Table, const MemDataSet &InvoiceRows);
// The number of marks in a marks text (0 when it is empty).
int MarksCount(const QString &MarksText);
