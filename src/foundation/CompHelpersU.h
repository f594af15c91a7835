#pragma once
// Tags: small objects holding one value that ride in the objects of a string list (a database
// key behind a visible line), and helpers owned by the object they tag (a 64-bit key hung on a
// control made at run time), freed with it and found again by name.
#include "StringList.h"

#include <QObject>
#include <QString>

template <class T>
class TOBJHelper : public ListObject
{
public:
    explicit TOBJHelper(const T &pValue) : Value(pValue) {}
    T Value;

    // The first line whose object is a holder of this kind (or a descendant) with that Value
    // (text compared exactly); -1 when none.
    static int GetObjectIndex(const StringList &list, const T &pValue)
    {
        for (int i = 0; i < list.Count(); ++i)
            if (auto *h = dynamic_cast<const TOBJHelper<T> *>(list.Objects(i).get()); h && h->Value == pValue)
                return i;
        return -1;
    }
};

class TStringObj : public TOBJHelper<QString>
{
public:
    using TOBJHelper<QString>::TOBJHelper;
};

class TInt64Obj : public TOBJHelper<qint64>
{
public:
    using TOBJHelper<qint64>::TOBJHelper;
};

// Clears every line's object (freeing it unless someone else still holds it).
void FreeStringsObjects(StringList &strings);

// A 64-bit tag owned by (a child of) the object it tags; its objectName is the tag's name.
class TCompHelperInt64 : public QObject
{
    Q_OBJECT
public:
    explicit TCompHelperInt64(QObject *AOwner);
    TCompHelperInt64(QObject *AOwner, const QString &pName, qint64 pValue);

    qint64 Value = 0;

    static TCompHelperInt64 *GetHelper(QObject *AOwner, bool CreateNew);
    // The first helper of AOwner (named pName unless pName is empty); when none and CreateNew,
    // a new one named pName with Value 0; otherwise null. A null AOwner throws.
    static TCompHelperInt64 *GetHelper(QObject *AOwner, const QString &pName, bool CreateNew);
    static int GetHelperCount(QObject *AOwner);
    // The Index-th helper of AOwner (from 0); an index out of range throws.
    static TCompHelperInt64 *GetHelper(QObject *AOwner, int Index);
    // The first object below Sender (depth-first, in creation order) that owns a helper named
    // pName, with that Value when CompareValue; null when none or when Sender is null.
    static QObject *FindComponentWithHelper(QObject *Sender, const QString &pName, bool CompareValue = false,
                                            qint64 pValue = 0);

    // Whether obj owns a helper named pName (any helper when pName is empty) with the value.
    static bool HasHelper(QObject *obj, const QString &pName, bool CompareValue, qint64 pValue);
};

// The system beep type of a sound choice: 1 → 0 (default), 2 → 16 (error), 3 → 32 (question),
// 4 → 48 (warning), 5 → 64 (information); any other choice -1 (the simple beep).
int SoundIndexToBeepType(int soundIndex);
