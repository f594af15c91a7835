// Reads through statements kept prepared per database and text.
#include "KeptReads.h"
#include "FbClient.h"
#include "PreparedSQL.h"

#include <map>
#include <memory>
#include <mutex>

namespace fb {

namespace {

// Statements kept per database.
constexpr int kKeptPerDatabase = 128;

// The mutex guards the map alone; the statements of a cache are guarded by that cache's own lock.
struct Caches
{
    std::mutex Mutex;
    std::map<Database *, std::unique_ptr<uib::TUIBPreparedQ>> ByDatabase;
};

Caches &TheCaches()
{
    static Caches *c = new Caches;
    return *c;
}

// The reference stays good after the mutex is released because the map holds pointers: adding
// other databases does not move a cache. It ends when the database object is destroyed.
uib::TUIBPreparedQ &CacheOf(Database *db)
{
    Caches &c = TheCaches();
    std::lock_guard<std::mutex> g(c.Mutex);
    std::unique_ptr<uib::TUIBPreparedQ> &cache = c.ByDatabase[db];
    if (!cache) {
        cache = std::make_unique<uib::TUIBPreparedQ>(nullptr, db);
        cache->SetMaxCount(kKeptPerDatabase);
        // The statements go with the database object (they empty themselves when it detaches).
        QObject::connect(
            db, &QObject::destroyed, db,
            [db] {
                // Declared before the guard and so destroyed after it: the statements are freed
                // with the mutex already released.
                std::unique_ptr<uib::TUIBPreparedQ> gone;
                Caches &c = TheCaches();
                std::lock_guard<std::mutex> g(c.Mutex);
                auto it = c.ByDatabase.find(db);
                if (it != c.ByDatabase.end()) {
                    gone = std::move(it->second);
                    c.ByDatabase.erase(it);
                }
            },
            Qt::DirectConnection);
    }
    return *cache;
}

} // namespace

void ReadThroughCache(uib::TUIBPreparedQ &Cache, const QString &SQL, const VarArr &Params,
                      const std::function<void(Statement &)> &Read)
{
    // One statement serves one read at a time: threads reading through one connection wait.
    std::lock_guard<std::recursive_mutex> g(Cache.Lock());
    // At most two rounds. A statement kept from an earlier read that fails is removed and made
    // anew; in the second round a failure goes to the caller. Read may therefore run twice, and a
    // callback that gathers rows has to start over.
    for (int attempt = 0;; ++attempt) {
        Statement *q = Cache.Get(SQL);
        const bool reused = q->Prepared();
        try {
            q->ClearParams();
            SetParamValues(*q, Params);
            q->Execute();
            Read(*q);
            q->closeCursor();
            return;
        } catch (const EFbError &e) {
            // The cursor is closed first, since Clear and Remove delete the statement q points to.
            q->closeCursor();
            const bool lost = IsConnectionLost(e);
            if (lost)
                Cache.Clear();
            else
                Cache.Remove(SQL);
            if (lost || !reused || attempt > 0)
                throw;
        } catch (...) {
            // Errors of other kinds leave the statement in the cache; only its cursor is closed.
            q->closeCursor();
            throw;
        }
    }
}

void ReadKept(Database *db, const QString &SQL, const VarArr &Params, const std::function<void(Statement &)> &Read)
{
    if (!db)
        throw EDatabaseError(QStringLiteral("Не указана база данных"));
    ReadThroughCache(CacheOf(db), SQL, Params, Read);
}

int KeptReadDatabases()
{
    Caches &c = TheCaches();
    std::lock_guard<std::mutex> g(c.Mutex);
    return int(c.ByDatabase.size());
}

} // namespace fb
