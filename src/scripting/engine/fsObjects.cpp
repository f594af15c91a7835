#include "fsObjects.h"
#include "Exceptions.h"

#include <QHash>
#include <QMutex>
#include <QPointer>
#include <atomic>

namespace fs {
namespace {
struct Rec
{
    QPointer<QObject> obj;
    QString className;
};
struct Table
{
    QMutex mutex;
    QHash<quint32, Rec> byId;
    QHash<QObject *, quint32> byObj;
    quint32 next = 1;
};
Table &table()
{
    static Table *t = new Table; // lives to process end: objects may die after static teardown
    return *t;
}

// Bumped, under the table's lock, by every change of the table: what a thread remembers of it is
// good while the count stays the same, and a look-up then takes no lock.
std::atomic<quint64> tableChanged{0};

void changed() { tableChanged.fetch_add(1, std::memory_order_release); }

// The records a thread looked up last, by id; a record is used only at the count it was read at.
struct Memo
{
    quint64 generation = ~quint64(0);
    quint32 id = 0;
    QPointer<QObject> obj;
    QString className;
};
constexpr quint32 kMemoSlots = 16;
thread_local Memo memo[kMemoSlots];

// Called under the table's lock.
const Memo *remember(quint32 id, const Rec &r)
{
    Memo &m = memo[id % kMemoSlots];
    m.generation = tableChanged.load(std::memory_order_relaxed);
    m.id = id;
    m.obj = r.obj;
    m.className = r.className;
    return &m;
}

const Memo *remembered(quint32 id)
{
    const Memo &m = memo[id % kMemoSlots];
    return m.id == id && m.generation == tableChanged.load(std::memory_order_acquire) ? &m : nullptr;
}

// Looks the id up under the lock and remembers the record; nullptr when the table has no such id.
const Memo *lookUp(quint32 id)
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    auto it = t.byId.constFind(id);
    if (it == t.byId.constEnd())
        return nullptr;
    return remember(id, *it);
}

const Memo *record(quint32 id)
{
    const Memo *m = remembered(id);
    return m ? m : lookUp(id);
}
} // namespace

quint64 objectTableGeneration() { return tableChanged.load(std::memory_order_acquire); }

quint32 objectId(QObject *o, const QString &className)
{
    if (!o)
        return 0;
    if (className.isEmpty()) {
        const quint64 generation = tableChanged.load(std::memory_order_acquire);
        for (const Memo &m : memo)
            if (m.generation == generation && m.id && m.obj.data() == o)
                return m.id;
    }
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    auto it = t.byObj.constFind(o);
    if (it != t.byObj.constEnd()) {
        if (!className.isEmpty()) {
            Rec &r = t.byId[*it];
            if (r.className != className) {
                r.className = className;
                changed();
            }
        }
        remember(*it, t.byId.value(*it));
        return *it;
    }
    if (t.next == 0x7fffffff)
        throw Exception(QStringLiteral("Исчерпаны номера объектов скрипта"));
    quint32 id = t.next++;
    t.byId.insert(id, Rec{QPointer<QObject>(o), className});
    t.byObj.insert(o, id);
    changed();
    QObject::connect(o, &QObject::destroyed, [id, o]() {
        Table &t = table();
        QMutexLocker lock(&t.mutex);
        t.byId.remove(id);
        t.byObj.remove(o);
        changed();
    });
    return id;
}

QObject *objectById(quint32 id)
{
    if (!id)
        return nullptr;
    const Memo *m = record(id);
    return m ? m->obj.data() : nullptr;
}

QObject *objectByIdChecked(quint32 id)
{
    if (!id)
        return nullptr;
    QObject *o = objectById(id);
    if (!o)
        throw EInvalidCast(QStringLiteral("Неверная ссылка на объект: %1").arg(id));
    return o;
}

QString objectClassName(quint32 id)
{
    const Memo *m = record(id);
    return m ? m->className : QString();
}

void setObjectClassName(quint32 id, const QString &className)
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    auto it = t.byId.find(id);
    if (it != t.byId.end() && it->className != className) {
        it->className = className;
        changed();
    }
}

QObject *variantToObject(const Variant &v)
{
    if (v.isNullOrEmpty())
        return nullptr;
    qint64 id = v.toInt64();
    if (id < 0 || id > 0xffffffffLL)
        throw EInvalidCast(QStringLiteral("Неверная ссылка на объект: %1").arg(id));
    return objectByIdChecked(quint32(id));
}

int liveObjectCount()
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    return int(t.byId.size());
}

} // namespace fs
