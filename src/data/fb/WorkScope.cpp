/*
 * Starts a transaction for one unit of work and rolls it back unless it was committed. Both
 * constructors record in FStarted that they started one; Commit, Rollback and release touch the
 * transaction only while that flag is set and it is still active. The destructor and the move
 * assignment both finish through release.
 */
#include "WorkScope.h"

#include "FibHelpers.h"

namespace fb {

WorkScope::WorkScope(Transaction *tr) : FTransaction(tr)
{
    if (!tr)
        throw EDatabaseError(QStringLiteral("Не указана транзакция"));
    if (!tr->Active()) {
        tr->StartTransaction();
        FStarted = true;
    }
}

WorkScope::WorkScope(Database *db, bool write, bool snapshot)
{
    if (!db)
        throw EDatabaseError(QStringLiteral("Не указана база данных"));
    FOwn = std::make_unique<Transaction>(nullptr, db);
    FOwn->Params = fib::TransactionParamLines(write, snapshot, false);
    FOwn->DefaultAction = EndAction::Rollback;
    FOwn->StartTransaction();
    FTransaction = FOwn.get();
    FStarted = true;
}

WorkScope::~WorkScope() { release(); }

WorkScope::WorkScope(WorkScope &&other) noexcept
    : FOwn(std::move(other.FOwn)), FTransaction(other.FTransaction), FStarted(other.FStarted)
{
    // Clearing the flag keeps the source's destructor from ending the transaction handed over
    // here.
    other.FTransaction = nullptr;
    other.FStarted = false;
}

WorkScope &WorkScope::operator=(WorkScope &&other) noexcept
{
    if (this != &other) {
        // The target's own uncommitted work is rolled back before its pointers are overwritten.
        release();
        FOwn = std::move(other.FOwn);
        FTransaction = other.FTransaction;
        FStarted = other.FStarted;
        other.FTransaction = nullptr;
        other.FStarted = false;
    }
    return *this;
}

void WorkScope::Commit()
{
    if (FStarted && FTransaction && FTransaction->Active())
        FTransaction->Commit();
    // Once committed the scope has nothing more to end; a failed commit leaves it to roll back.
    FStarted = false;
}

void WorkScope::Rollback()
{
    if (FStarted && FTransaction && FTransaction->Active())
        FTransaction->Rollback();
    FStarted = false;
}

void WorkScope::release() noexcept
{
    if (FStarted && FTransaction && FTransaction->Active()) {
        try {
            FTransaction->Rollback();
        } catch (...) {
            // A broken attachment: nothing is committed, the server drops the work with it.
        }
    }
    FStarted = false;
    // FTransaction may point into FOwn, so the rollback above has to run before the object is
    // freed.
    FOwn.reset();
    FTransaction = nullptr;
}

} // namespace fb
