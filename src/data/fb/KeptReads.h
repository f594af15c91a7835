#pragma once
// Reads through statements kept prepared per database and text. The short reads a document makes
// for each of its rows (balances, prices, gifts) pay the statement's preparation once. They run
// on one long-lived read-only read-committed transaction per database, so they see what a new
// transaction would: the committed data. A statement that fails is dropped and, when it had been
// used before (its tables may have changed since), tried once more freshly prepared; a lost
// connection empties the database's statements. A database's statements go when it detaches or
// is destroyed. A database's reads come from the thread that uses the database.
#include "FbOneCall.h"

#include <functional>

namespace uib {
class TUIBPreparedQ;
}

namespace fb {

// Binds Params (by position) to the statement of SQL and runs Read on it, executed.
void ReadKept(Database *db, const QString &SQL, const VarArr &Params, const std::function<void(Statement &)> &Read);
// The same through a statement cache of the caller's.
void ReadThroughCache(uib::TUIBPreparedQ &Cache, const QString &SQL, const VarArr &Params,
                      const std::function<void(Statement &)> &Read);
// The number of databases with kept statements.
int KeptReadDatabases();

} // namespace fb
