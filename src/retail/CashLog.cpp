/*
 * Keeps one TLogFile, created on first use, and reaches it only under one mutex, both to add lines
 * and to read its path.
 */
#include "CashLog.h"

#include "LogFileUnit.h"

#include <mutex>

namespace {

std::mutex gCashLogLock;

TLogFile &cashLog()
{
    static TLogFile log(QStringLiteral("savecashlog.log"), false, 10000000);
    return log;
}

} // namespace

void WriteCashLog(const QString &Text)
{
    std::lock_guard<std::mutex> g(gCashLogLock);
    cashLog().AddStr(Text);
}

QString CashLogFileName()
{
    std::lock_guard<std::mutex> g(gCashLogLock);
    return cashLog().Filename();
}
