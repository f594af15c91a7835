#pragma once
// One unit of work on one transaction: every save goes through a WorkScope.
//
// On construction the scope starts its transaction when it is not active and remembers that it
// did. Commit() commits only a transaction the scope started; a transaction the caller had
// already started stays the caller's, active and uncommitted, to be ended by the caller.
// Leaving the scope without Commit() — normally or by an exception — rolls back what the scope
// started and never commits anything. Scopes nest: an inner scope over an active transaction
// neither commits nor rolls it back, so only the outermost scope (or the caller who started
// the transaction) ends it. A scope made over a database owns a transaction of its own with
// the system's parameter sets (write or read, nowait, read committed or snapshot), which it
// always starts and, unless committed, rolls back and frees. A scope is movable, not copyable;
// a moved-from scope does nothing.
#include "FbClient.h"

#include <memory>

namespace fb {

class WorkScope
{
public:
    // Over a caller's transaction (started here when inactive).
    explicit WorkScope(Transaction *tr);
    // Over a transaction of its own on db.
    WorkScope(Database *db, bool write, bool snapshot = false);
    ~WorkScope();

    WorkScope(WorkScope &&other) noexcept;
    WorkScope &operator=(WorkScope &&other) noexcept;
    WorkScope(const WorkScope &) = delete;
    WorkScope &operator=(const WorkScope &) = delete;

    Transaction *transaction() const { return FTransaction; }
    // True when the scope started the transaction (and so is the one to end it).
    bool StartedHere() const { return FStarted; }
    // Commits a transaction the scope started; a caller's transaction is left as it is.
    void Commit();
    // Rolls back a transaction the scope started (what leaving the scope does anyway).
    void Rollback();

private:
    std::unique_ptr<Transaction> FOwn;
    Transaction *FTransaction = nullptr;
    bool FStarted = false;
    void release() noexcept;
};

} // namespace fb
