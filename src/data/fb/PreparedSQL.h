#pragma once
// The prepared-statement cache: the same object for the same SQL text (matched exactly), all
// on one long-lived read-only transaction of the cache. Statements are closed with stay-in,
// so they stay prepared while the cache lives; destroying the cache destroys them all. With a
// maximum count the least recently used entry goes first; the entries go when the database
// detaches (a reconnection prepares anew). A read that runs one of its statements holds the
// cache's lock for the whole read, so threads sharing a connection never share a statement.
#include "FbDataSet.h"
#include "UibHelpers.h"

#include <QElapsedTimer>
#include <QTimer>
#include <map>
#include <mutex>

namespace uib {

// Milliseconds of a monotonic clock.
qint64 TickCount64();

template <class T>
class TPreparedSQL : public QObject
{
public:
    TPreparedSQL(QObject *owner, Database *db) : QObject(owner), FDB(db)
    {
        if (db)
            QObject::connect(db, &Database::detaching, this, [this] { Clear(); });
    }
    ~TPreparedSQL() override
    {
        delete FTimer;
        FTimer = nullptr;
        delete FTR;
        FTR = nullptr;
        clear();
    }

    T *Get(const QString &sql)
    {
        std::lock_guard<std::recursive_mutex> g(FLock);
        ensureTR();
        auto it = FItems.find(sql);
        if (it != FItems.end()) {
            it->second.LastUse = ++FUseCounter;
            return it->second.Item;
        }
        if (FMaxCount > 0 && int(FItems.size()) >= FMaxCount)
            evictOldest();
        TInternalItem e{GetNewItem(sql), TickCount(), ++FUseCounter};
        FItems.emplace(sql, e);
        return e.Item;
    }
    int Count() const { return int(FItems.size()); }
    bool Contains(const QString &sql) const { return FItems.count(sql) > 0; }
    // At most that many entries (0: no limit).
    void SetMaxCount(int n) { FMaxCount = n; }
    int MaxCount() const { return FMaxCount; }
    // Frees the entry of the text (a statement that failed, or whose tables changed).
    void Remove(const QString &sql)
    {
        std::lock_guard<std::recursive_mutex> g(FLock);
        auto it = FItems.find(sql);
        if (it == FItems.end())
            return;
        T *item = it->second.Item;
        FItems.erase(it);
        delete item;
    }
    void Clear()
    {
        std::lock_guard<std::recursive_mutex> g(FLock);
        clear();
    }
    Transaction *TR()
    {
        std::lock_guard<std::recursive_mutex> g(FLock);
        ensureTR();
        return FTR;
    }

    // Maximum age of an entry in milliseconds; 0 or less switches the purge off.
    void SetPreparedLiveInterval(qint64 ms)
    {
        FPreparedLiveInterval = ms;
        if (ms > 0 && !FTimer) {
            FTimer = new QTimer(this);
            FTimer->setInterval(60000);
            QObject::connect(FTimer, &QTimer::timeout, this, [this] { Purge(); });
            FTimer->start();
        } else if (ms <= 0) {
            delete FTimer;
            FTimer = nullptr;
        }
    }
    bool PurgeTimerActive() const { return FTimer && FTimer->isActive(); }

    // Removes entries made more than the live interval ago (or "in the future" of the clock).
    void Purge()
    {
        if (FPreparedLiveInterval <= 0)
            return;
        std::lock_guard<std::recursive_mutex> g(FLock);
        const qint64 now = TickCount();
        std::vector<QString> old;
        for (const auto &[sql, e] : FItems)
            if (e.LastTC > now || now - e.LastTC > FPreparedLiveInterval)
                old.push_back(sql);
        for (const QString &sql : old) {
            auto it = FItems.find(sql);
            delete it->second.Item;
            FItems.erase(it);
        }
    }

    // Held by a read for as long as it uses a statement of the cache.
    std::recursive_mutex &Lock() { return FLock; }

    // The clock; tests replace it.
    std::function<qint64()> TickCount = &TickCount64;

protected:
    virtual T *GetNewItem(const QString &sql) = 0;
    virtual Transaction *GetNewTR(Database *db, bool Write, bool Snapshot) = 0;

    Database *FDB;
    Transaction *FTR = nullptr;

private:
    struct TInternalItem
    {
        T *Item;
        qint64 LastTC;
        quint64 LastUse;
    };
    std::map<QString, TInternalItem> FItems;
    int FMaxCount = 0;
    quint64 FUseCounter = 0;

    void evictOldest()
    {
        auto oldest = FItems.begin();
        for (auto it = FItems.begin(); it != FItems.end(); ++it)
            if (it->second.LastUse < oldest->second.LastUse)
                oldest = it;
        if (oldest != FItems.end())
            Remove(oldest->first);
    }
    QTimer *FTimer = nullptr;
    qint64 FPreparedLiveInterval = 0;
    std::recursive_mutex FLock;

    void ensureTR()
    {
        if (!FTR)
            FTR = GetNewTR(FDB, false, false);
    }
    void clear()
    {
        auto items = std::move(FItems);
        FItems.clear();
        for (auto &[sql, e] : items)
            delete e.Item;
    }
};

class TUIBPreparedQ : public TPreparedSQL<Statement>
{
public:
    TUIBPreparedQ(QObject *owner, Database *db) : TPreparedSQL(owner, db) { TR(); }

protected:
    Statement *GetNewItem(const QString &sql) override
    {
        Statement *q = NewUIBQuery(this, FTR);
        q->SetSQL(sql);
        return q;
    }
    Transaction *GetNewTR(Database *db, bool Write, bool Snapshot) override
    {
        return NewUIBTransaction(this, db, Write, Snapshot);
    }
};

class TUIBPreparedDS : public TPreparedSQL<fb::FbDataSet>
{
public:
    TUIBPreparedDS(QObject *owner, Database *db) : TPreparedSQL(owner, db) { TR(); }

protected:
    fb::FbDataSet *GetNewItem(const QString &sql) override;
    Transaction *GetNewTR(Database *db, bool Write, bool Snapshot) override
    {
        return NewUIBTransaction(this, db, Write, Snapshot);
    }
};

// Datasets with the library's parameters; they close leaving their transaction open.
fb::FbDataSet *NewUIBDataSet(QObject *owner, Transaction *tr);
fb::FbDataSet *NewUIBDataSetDB(QObject *owner, Database *db, bool Write = false, bool Snapshot = false);
fb::FbDataSet *NewUIBDataSetFor(QObject *component, bool Write = false, bool Snapshot = false);

} // namespace uib

namespace fib {

fb::FbDataSet *NewFibDataSet(QObject *owner, Transaction *tr, Transaction *updateTr);
// A dataset with a transaction of its own; when Write, it is also the update transaction.
fb::FbDataSet *NewFibDataSetDB(QObject *owner, Database *db, bool Write = false, bool Snapshot = false);
// Connects, starts the transaction and executes the select without opening the dataset.
void OpenFibDataSetCursor(fb::FbDataSet *ds);

} // namespace fib
