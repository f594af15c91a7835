// Named locks across workstations: a locked row of LOCKERS per name, held by a transaction of its
// own on UIBDB.
#include "NamedLocks.h"

#include "FbClient.h"
#include "FbStatement.h"

#include <QRegularExpression>

TNamedLocks::~TNamedLocks()
{
    FLockers.clear();
    FLockIdle.clear();
}


namespace {

bool validLockName(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

} // namespace

bool TNamedLocks::LockParam(const QString &ParamName)
{
    try {
        if (!validLockName(ParamName))
            return false;
        const QString key = QStringLiteral("LOCKERS_") + ParamName;
        if (FLockers.count(key))
            return false;
        // The statement of the name's last lock, still prepared, when it ended cleanly.
        std::unique_ptr<fb::Statement> q;
        if (auto idle = FLockIdle.find(key); idle != FLockIdle.end()) {
            q = std::move(idle->second);
            FLockIdle.erase(idle);
        }
        if (!q || q->GetTransaction()->Active() || q->GetTransaction()->DefaultDatabase() != FDB) {
            q.reset(uib::NewUIBQueryDB(nullptr, FDB, true, false));
            q->setObjectName(key);
        }
        fb::Transaction *tr = q->GetTransaction();
        const QString lockSQL = QStringLiteral("select id from lockers where name = :name  with lock ");
        try {
            // The lock's transaction stays open until UnLockparam; on a failure it goes with
            // the query, rolled back.
            tr->StartTransaction();
            q->SetSQL(lockSQL);
            q->SetParam(0, ParamName);
            q->Execute();
            if (!q->HasRow()) {
                // The row to lock is created (and committed) first, then locked.
                q->closeCursor();
                q->SetSQL(QStringLiteral("insert into lockers (name) values (:name)"));
                q->SetParam(0, ParamName);
                q->Execute();
                q->closeCursor();
                tr->Commit();
                tr->StartTransaction();
                q->SetSQL(lockSQL);
                q->SetParam(0, ParamName);
                q->Execute();
            }
            if (!q->HasRow())
                throw EDatabaseError(QStringLiteral("Блокировка ") + ParamName + QStringLiteral(" не получена"));
        } catch (...) {
            q->closeCursor();
            return false;
        }
        FLockers[key] = std::move(q);
        return true;
    } catch (...) {
        return false;
    }
}

void TNamedLocks::UnLockparam(const QString &ParamName, bool DeleteParam)
{
    const QString key = QStringLiteral("LOCKERS_") + ParamName;
    auto it = FLockers.find(key);
    if (it == FLockers.end())
        return;
    std::unique_ptr<fb::Statement> q = std::move(it->second);
    FLockers.erase(it);
    try {
        q->closeCursor();
        if (DeleteParam) {
            q->SetSQL(QStringLiteral("delete from lockers where name = :name"));
            q->SetParam(0, ParamName);
            q->Execute();
        }
        q->GetTransaction()->Commit();
        keepLockStatement(key, std::move(q));
    } catch (...) {
        // the transaction ends with the query
    }
}

fb::Statement *TNamedLocks::LockStatement(const QString &ParamName)
{
    const auto it = FLockers.find(QStringLiteral("LOCKERS_") + ParamName);
    if (it == FLockers.end())
        return nullptr;
    fb::Statement *lock = it->second.get();
    if (auto *work = lock->findChild<fb::Statement *>(QString(), Qt::FindDirectChildrenOnly))
        return work;
    // A child of the lock's statement, which owns the transaction too: the transaction is made
    // its last child again so that the work statement goes before it when the lock's goes.
    fb::Transaction *tr = lock->GetTransaction();
    auto *work = new fb::Statement(lock, tr);
    tr->setParent(nullptr);
    tr->setParent(lock);
    return work;
}

void TNamedLocks::UnLockparamCommitting(const QString &ParamName)
{
    const QString key = QStringLiteral("LOCKERS_") + ParamName;
    auto it = FLockers.find(key);
    if (it == FLockers.end())
        return;
    // Out of the register first: whatever the commit does, the lock is no longer this program's
    // (a failed commit leaves the transaction to the query, which rolls it back).
    std::unique_ptr<fb::Statement> q = std::move(it->second);
    FLockers.erase(it);
    q->closeCursor();
    q->GetTransaction()->Commit();
    keepLockStatement(key, std::move(q));
}

// Kept for the name's next lock (a run of exports locks once per request); a few names at most.
void TNamedLocks::keepLockStatement(const QString &key, std::unique_ptr<fb::Statement> q)
{
    if (FLockIdle.size() >= 8)
        FLockIdle.erase(FLockIdle.begin());
    FLockIdle[key] = std::move(q);
}
