#pragma once
// Errors that library code reports to the user without a window of its own: shown as an
// error alert (CreateHintE), queued to the main thread when reported from another thread;
// on standard error when there is no application object. A handler may replace this.
#include <QString>
#include <functional>

using ErrorReportHandler = std::function<void(const QString &message)>;

// Installs the handler (an empty one restores the error alert); returns the previous one.
ErrorReportHandler SetErrorReportHandler(ErrorReportHandler handler);
void ReportErrorAlert(const QString &message);
