#pragma once
// The cash desk's log "savecashlog.log": one line per step of a receipt's save and print, from
// any thread (the lines of two threads never mix). The register prints into it, the save of the
// cash documents writes into it from its worker thread, and the journals show where it is.
#include <QString>

// One line in the log.
void WriteCashLog(const QString &Text);
// The log file's path.
QString CashLogFileName();
