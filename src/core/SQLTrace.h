#pragma once
// The SQL trace of the data module's main connection: while switched on, every statement FibDB
// runs is added to the log "<program>.sql.log" of the local data folder. One per data module
// (TDM::SQLTrace()), on the main thread.
#include "DateTime.h"

#include <QString>

#include <functional>

namespace fb {
class Statement;
}

class TSQLTrace
{
public:
    bool SQLMonitor() const { return FSQLMonitor; }
    void SetSQLMonitor(bool on) { FSQLMonitor = on; }
    // Adds one statement's text to the log; the trace never disturbs the statement.
    void SQLMonitorSQL(const QString &EventText, DateTime EventTime);
    static QString GetSQLMonitorLogName();
    void ShowSQLLog();
    // Opens a text file in a read-only viewer (installed by the windows library).
    static void SetSQLLogViewer(std::function<void(const QString &fileName)> viewer);
    // "NAME=value" lines joined by #13.
    static void FIBParamsToText(fb::Statement &Query, QString &Text);

private:
    bool FSQLMonitor = false;
};
