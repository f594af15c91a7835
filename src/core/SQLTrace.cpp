// The SQL trace of the data module's main connection and its log.
#include "SQLTrace.h"

#include "AppDataFolderUnit.h"
#include "LogFileUnit.h"
#include "UibHelpers.h"
#include "zvShowHintUnit.h"

#include <QFileInfo>

namespace {

// A static inside a function is built on the first call, so a viewer can be installed without
// depending on the order in which statics of other units are set up.
std::function<void(const QString &)> &sqlLogViewer()
{
    static std::function<void(const QString &)> f;
    return f;
}

} // namespace


// Writes whatever text it gets without looking at FSQLMonitor, so the switch has to be tested
// before the call.
void TSQLTrace::SQLMonitorSQL(const QString &EventText, DateTime)
{
    try {
        TLogFile log(GetSQLMonitorLogName(), false, 10000000);
        log.AddStr(EventText);
    } catch (...) {
        // the trace never disturbs the statement
    }
}

QString TSQLTrace::GetSQLMonitorLogName()
{
    // completeBaseName drops just the last suffix: "shop.v2.exe" logs to "shop.v2.sql.log".
    return GetAppLocalDataFolder() + QFileInfo(GetProgramFilePath()).completeBaseName() + QStringLiteral(".sql.log");
}

void TSQLTrace::SetSQLLogViewer(std::function<void(const QString &)> viewer) { sqlLogViewer() = std::move(viewer); }

void TSQLTrace::ShowSQLLog()
{
    try {
        const QString name = GetSQLMonitorLogName();
        if (QFileInfo::exists(name)) {
            // With no viewer installed an existing log opens nothing and gives no message; the
            // hint is for a missing file alone.
            if (sqlLogViewer())
                sqlLogViewer()(name);
        } else {
            CreateHintW(QStringLiteral("Файл лога ") + name + QStringLiteral(" не найден. Возможно, лог еще не использовался."));
        }
    } catch (...) {
    }
}

void TSQLTrace::FIBParamsToText(fb::Statement &Query, QString &Text)
{
    // Lines follow the parameter index order, and the joined text has no trailing separator.
    QStringList lines;
    const int n = Query.ParamCount();
    for (int i = 0; i < n; ++i)
        lines << Query.ParamName(i) + QLatin1Char('=') + Query.Param(i).toString();
    Text = lines.join(QLatin1Char('\r'));
}
