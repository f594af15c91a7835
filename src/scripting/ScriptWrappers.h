#pragma once
// Script objects that stand for native objects: one wrapper per native object and host.
// A wrapper the program hands to a script is borrowed: the script's Free leaves it alone and
// the program (or the host, for wrappers it parents) frees it. A wrapper whose native object
// goes away is deleted, so the handle table refuses its id afterwards instead of letting a
// call touch freed memory.
#include "Exceptions.h"
#include "ScriptRegistry.h"

#include <QObject>

namespace ScriptWrappers {
// The wrapper of the native object in this host, nullptr when none was made yet.
QObject *Find(QObject *host, const void *native);
// Records the wrapper of the native object in this host (the record goes with the wrapper).
void Add(QObject *host, const void *native, QObject *wrapper);
// Marks a wrapper as borrowed: the script's Free does nothing with it.
void MarkBorrowed(QObject *wrapper);
bool IsBorrowed(const QObject *wrapper);
} // namespace ScriptWrappers

// The exception classes of the engine library's class modules, named as scripts know them.
VEX_DECLARE_EXCEPTION(EListError, Exception)
VEX_DECLARE_EXCEPTION(EStringListError, Exception)
VEX_DECLARE_EXCEPTION(EStreamError, Exception)
VEX_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VEX_DECLARE_EXCEPTION(EFCreateError, EStreamError)
VEX_DECLARE_EXCEPTION(EReadError, EStreamError)
VEX_DECLARE_EXCEPTION(EInvalidOp, Exception)

// A set argument as a bit mask: a script set travels as an integer mask or as an array of
// member numbers ("[]", "[loPartialKey]").
int ScriptSetMask(const Variant &v);
