#pragma once
// The check of the withdrawal registrar: its three questions ("settings", "state",
// "deviceInfo") asked through the registrar client with 10 seconds each, every request and raw
// answer written as a styled log line. A status the transport gives as a negative number (the
// registrar off, no user or address, no answer in time) does not stop the run; any exception,
// the Stop of the wait window too, ends it with a red "Ошибка: " line and skips the rest.
// With the registrar off on this workstation nothing is asked.
#include <QString>
#include <functional>

class TMyWait;

enum class RRLogStyle { Start, Title, Bold, Plain, Error };
using RRLogLine = std::function<void(const QString &Text, RRLogStyle Style)>;

// Line gets each line; Step (may be empty) each request's title, for the wait window's text.
void MDLPRRStatusRun(const RRLogLine &Line, TMyWait *Wait, const std::function<void(const QString &)> &Step = {});
