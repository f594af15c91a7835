#pragma once
// The list of current keys that the price and shortage loaders keep during a load: the rows
// a table held before the load (ID first, then the key columns, then IS_USED 0), each marked as
// used when the load meets its key again, and the rows never met deleted at the end.
#include "Variant.h"

#include <QString>

class DataSet;

// Marks the row with the key values (Fields: the key columns joined by ";") as used; a key not
// in the list is passed over.
void MarkCurrentKeyUsed(DataSet &Keys, const QString &Fields, const Variant &KeyValues);
// Deletes the rows not marked as used with DeleteSQL (the parameter :ID takes the list's first
// field) in a write transaction of its own, committed also when a delete fails; the count of
// rows deleted.
int DeleteNotUsedKeys(DataSet &Keys, const QString &DeleteSQL);
