#pragma once
// The one load path of the marks lists: the statement runs in a background query thread with
// its own attachment, the rows land in the window's in-memory table, each row's last document
// gets its scheme name on the way, and the end step returns to the remembered row.
#include "MarksListQuery.h"

#include <QString>

class DataSet;
class MemDataSet;
class TDBThread;

// Sets the thread up for the list: statement and parameters, the parameter "CurrID" (when
// given), the per-record hook, the progress text; writes the statement to the SQL log named
// after the window class when the program's DEBUG flag is set. The table is emptied and
// becomes the thread's result.
void PrepareMarksListThread(TDBThread &Thread, const MarksQuery &Query, MemDataSet &Table, const QString &CurrID,
                            const QString &WindowClass);
// The end step on the table: the row whose ID is CurrID, else the first.
void MarksListGoToCurrent(DataSet &Table, const QString &CurrID);
// The progress line of a record.
QString MarksListProgressText(int RecNo, const QString &DateDoc);
