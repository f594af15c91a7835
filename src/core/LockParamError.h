#pragma once
// The refusal of a run that needs a named cross-workstation lock (TNamedLocks::LockParam) held
// elsewhere: by another workstation or by a run in this process. LockParam itself never
// raises; its callers raise this, so a command can tell "someone else is doing it" (a warning)
// from a failure of the run (an error).
#include "Exceptions.h"

VEX_DECLARE_EXCEPTION(ELockParam, Exception)
