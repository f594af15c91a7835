#pragma once
// Named locks across workstations: a row of LOCKERS held locked by an open transaction on UIBDB
// of the data module while this program holds the name. One per data module (the module's
// Locks()), on the main thread; released locks are committed when the module goes.
#include "UibHelpers.h"

#include <map>
#include <memory>

class TNamedLocks
{
public:
    // DB: the attachment the locks are held on (UIBDB), which outlives the service.
    explicit TNamedLocks(fb::Database *DB) : FDB(DB) {}
    ~TNamedLocks();

    // ---- never raise
    bool LockParam(const QString &ParamName);
    void UnLockparam(const QString &ParamName, bool DeleteParam);
    // A statement on the open transaction of a named lock this program holds, else null. Work
    // written through it becomes visible when the lock is released with UnLockparamCommitting;
    // it stays prepared with the lock's own statement for the name's next locks.
    fb::Statement *LockStatement(const QString &ParamName);
    // Releases a held lock (its row kept) by committing its transaction; unlike UnLockparam a
    // failed commit raises, after the lock was released and the transaction's work rolled back.
    void UnLockparamCommitting(const QString &ParamName);
    bool LockCheckMail() { return LockParam(QStringLiteral("checkmail")); }
    void UnLockCheckMail() { UnLockparam(QStringLiteral("checkmail"), false); }
    bool LockParsing() { return LockParam(QStringLiteral("parsing")); }
    void UnLockParsing() { UnLockparam(QStringLiteral("parsing"), false); }
    bool LockSendMail() { return LockParam(QStringLiteral("sendmail")); }
    void UnLockSendMail() { UnLockparam(QStringLiteral("sendmail"), false); }
    bool LockHeld(const QString &ParamName) const { return FLockers.count(QStringLiteral("LOCKERS_") + ParamName) > 0; }

private:
    fb::Database *FDB;
    std::map<QString, std::unique_ptr<fb::Statement>> FLockers;
    // Lock statements of released names, prepared and without a transaction, for the next lock.
    std::map<QString, std::unique_ptr<fb::Statement>> FLockIdle;
    void keepLockStatement(const QString &key, std::unique_ptr<fb::Statement> q);
};
