#pragma once
// Errors that library code reports to the user without a window of its own (shown as an
// error alert). Until the program installs its handler they go to standard error.
#include <QString>
#include <functional>

using ErrorReportHandler = std::function<void(const QString &message)>;

// Installs the handler (an empty one restores standard error); returns the previous one.
ErrorReportHandler SetErrorReportHandler(ErrorReportHandler handler);
void ReportErrorAlert(const QString &message);
