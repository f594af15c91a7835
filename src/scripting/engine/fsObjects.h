#pragma once
// The process-wide table of objects handed to scripts: a 32-bit id per live object, ids start
// at 1 and are never reused, 0 is nil. A destroyed object leaves the table, so a stale id is
// refused instead of touching freed memory.
#include "Variant.h"

#include <QObject>
#include <QString>

namespace fs {

// The id of the object (a new one when it has none yet); 0 for nullptr. A non-empty className
// records the script class the object was made as.
quint32 objectId(QObject *o, const QString &className = QString());
// The live object of an id, nullptr for 0, a stale or an unknown id.
QObject *objectById(quint32 id);
// As objectById, but a stale or unknown id raises "Неверная ссылка на объект".
QObject *objectByIdChecked(quint32 id);
// The script class recorded for the id (empty when none was recorded).
QString objectClassName(quint32 id);
void setObjectClassName(quint32 id, const QString &className);
// The object as a script value (its id) and back.
inline Variant objectToVariant(QObject *o, const QString &className = QString())
{
    return Variant(int(objectId(o, className)));
}
QObject *variantToObject(const Variant &v);
// Changes with every change of the table (an object added or gone, a class recorded): a
// look-up remembered at one value is still good while it stays the same.
quint64 objectTableGeneration();
// How many live objects the table holds (for tests).
int liveObjectCount();

} // namespace fs
