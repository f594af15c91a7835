/*
 * Attaches named 64-bit values to QObjects by giving them TCompHelperInt64 children, and finds
 * objects by such values. The helper's objectName is the lookup key and its owner is its QObject
 * parent, which deletes it. The lookups share helpersOf, so they see the same helpers in the same
 * order. Two small independent functions sit beside this.
 */
#include "CompHelpersU.h"
#include "Exceptions.h"

void FreeStringsObjects(StringList &strings)
{
    for (int i = 0; i < strings.Count(); ++i)
        strings.SetObjects(i, nullptr);
}

TCompHelperInt64::TCompHelperInt64(QObject *AOwner) : QObject(AOwner) {}

TCompHelperInt64::TCompHelperInt64(QObject *AOwner, const QString &pName, qint64 pValue) : QObject(AOwner), Value(pValue)
{
    setObjectName(pName);
}

namespace {
void checkOwner(QObject *AOwner)
{
    if (!AOwner)
        throw Exception(QStringLiteral("AOwner not assigned in TCompHelper<T>.GetHelper"));
}

QList<TCompHelperInt64 *> helpersOf(QObject *owner)
{
    // The null name matches every helper; the search stays with direct children, so a nested
    // object's helpers do not count for its owner.
    return owner->findChildren<TCompHelperInt64 *>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

TCompHelperInt64 *TCompHelperInt64::GetHelper(QObject *AOwner, bool CreateNew)
{
    return GetHelper(AOwner, QString(), CreateNew);
}

TCompHelperInt64 *TCompHelperInt64::GetHelper(QObject *AOwner, const QString &pName, bool CreateNew)
{
    checkOwner(AOwner);
    // An empty pName accepts the first helper, whatever its name.
    for (TCompHelperInt64 *h : helpersOf(AOwner))
        if (pName.isEmpty() || h->objectName() == pName)
            return h;
    return CreateNew ? new TCompHelperInt64(AOwner, pName, 0) : nullptr;
}

int TCompHelperInt64::GetHelperCount(QObject *AOwner)
{
    checkOwner(AOwner);
    return int(helpersOf(AOwner).size());
}

TCompHelperInt64 *TCompHelperInt64::GetHelper(QObject *AOwner, int Index)
{
    checkOwner(AOwner);
    const QList<TCompHelperInt64 *> all = helpersOf(AOwner);
    if (Index < 0 || Index >= all.size())
        throw Exception(QStringLiteral("Index %1 is out of range").arg(Index));
    return all[Index];
}

bool TCompHelperInt64::HasHelper(QObject *obj, const QString &pName, bool CompareValue, qint64 pValue)
{
    // Passing false keeps a mere question from adding a helper. If several share the name, the
    // first one's value decides.
    TCompHelperInt64 *h = GetHelper(obj, pName, false);
    return h && (!CompareValue || h->Value == pValue);
}

QObject *TCompHelperInt64::FindComponentWithHelper(QObject *Sender, const QString &pName, bool CompareValue, qint64 pValue)
{
    if (!Sender)
        return nullptr;
    // Depth first: a child is tested before its own children, and these before its next sibling.
    // Sender itself is not tested.
    for (QObject *child : Sender->children()) {
        if (qobject_cast<TCompHelperInt64 *>(child))
            continue;
        if (HasHelper(child, pName, CompareValue, pValue))
            return child;
        if (QObject *found = FindComponentWithHelper(child, pName, CompareValue, pValue))
            return found;
    }
    return nullptr;
}

int SoundIndexToBeepType(int soundIndex)
{
    // Indexes 1 to 5 give (soundIndex - 1) * 16, so 3 gives 32. Others give -1, since 0 is already
    // the answer for 1.
    switch (soundIndex) {
    case 1: return 0;
    case 2: return 16;
    case 3: return 32;
    case 4: return 48;
    case 5: return 64;
    default: return -1;
    }
}
