#include "fsObjects.h"
#include "Exceptions.h"

#include <QHash>
#include <QMutex>
#include <QPointer>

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
} // namespace

quint32 objectId(QObject *o, const QString &className)
{
    if (!o)
        return 0;
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    auto it = t.byObj.constFind(o);
    if (it != t.byObj.constEnd()) {
        if (!className.isEmpty())
            t.byId[*it].className = className;
        return *it;
    }
    if (t.next == 0x7fffffff)
        throw Exception(QStringLiteral("Исчерпаны номера объектов скрипта"));
    quint32 id = t.next++;
    t.byId.insert(id, Rec{QPointer<QObject>(o), className});
    t.byObj.insert(o, id);
    QObject::connect(o, &QObject::destroyed, [id, o]() {
        Table &t = table();
        QMutexLocker lock(&t.mutex);
        t.byId.remove(id);
        t.byObj.remove(o);
    });
    return id;
}

QObject *objectById(quint32 id)
{
    if (!id)
        return nullptr;
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    auto it = t.byId.constFind(id);
    return it == t.byId.constEnd() ? nullptr : it->obj.data();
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
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    auto it = t.byId.constFind(id);
    return it == t.byId.constEnd() ? QString() : it->className;
}

void setObjectClassName(quint32 id, const QString &className)
{
    Table &t = table();
    QMutexLocker lock(&t.mutex);
    auto it = t.byId.find(id);
    if (it != t.byId.end())
        it->className = className;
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
