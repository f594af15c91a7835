#pragma once
// Reading one sheet of a spreadsheet file (.xls or .xlsx) into an in-memory dataset of
// string fields of size 300, the first row usually giving the field names.
#include "MemDataSet.h"

#include <QString>
#include <vector>

class TMyWait;

// Which text a cell gives: the formatted text (default and xfcFormat) or the raw value as text.
enum TXLSFormatCells { xfcDefault, xfcNoFormat, xfcFormat };

// True when reading ended normally, at the stop field or with nothing to read; false when Stop
// was pressed in the wait window. SourceLines, when given, receives for each record appended
// the 1-based sheet row it came from. Excel automation does not exist here: with UseOLE the file is
// read by the built-in reader and a warning says so.
bool ReadXLS(MemDataSet *DestinationCDS, const QString &SourceFileName, bool UseOLE = false, bool UseFirstRowAsFieldNames = true,
             int MissRows = 0, bool UseOLDMethodForOLE = false, const QString &MissRowsToString = QString(),
             const QString &StopField = QString(), bool ShowWait = true, TMyWait *WaitForm = nullptr, bool CanStop = false,
             TXLSFormatCells UseFormatCells = xfcDefault, const QString &SheetName = QString(),
             std::vector<int> *SourceLines = nullptr);
