#include "ErrorReport.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex gLock;
ErrorReportHandler gHandler;
} // namespace

ErrorReportHandler SetErrorReportHandler(ErrorReportHandler handler)
{
    std::lock_guard lock(gLock);
    std::swap(gHandler, handler);
    return handler;
}

void ReportErrorAlert(const QString &message)
{
    ErrorReportHandler h;
    {
        std::lock_guard lock(gLock);
        h = gHandler;
    }
    if (h)
        h(message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
