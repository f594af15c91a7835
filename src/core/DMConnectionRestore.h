#pragma once
// Whether a data module has lost its connection to the database and its restore is pending
// (from the first loss on either connection until both are attached again): timers that read
// the database skip their turn meanwhile instead of failing at every tick, and a window's refresh
// that could not read leaves its widgets as they were until the restore.
#include <exception>
#include <functional>

class QObject;
class TDM;

bool ConnectionRestorePending(const TDM *dm);

// Whether E is the database being away rather than a fault: a call that lost the connection
// (fb::IsConnectionLost), or any database error while the module's restore is pending (its
// attachment is then closed: "База данных не подключена"). The module's alert has told the user
// of the outage once; such an error needs no alert or error window of its own.
bool ConnectionAwayError(const TDM *dm, const std::exception &E);

// The alerts of the database away carry the cause fb::LostConnectionCause (CreateHintFor): the
// module's restore closes them all before it tells that the connection is back.

// Runs Fn on the main thread each time the module's connections are restored after a loss,
// after the module's own steps and its notice, while Context lives.
void OnConnectionRestored(const TDM *dm, QObject *Context, std::function<void()> Fn);
