#pragma once
// The result of saving a document window. Each window maps it to its own messages.
enum TSaveType {
    stOk,
    stBad,
    stPartialOstat,
    stMinusOstat,
    stNomKeyViol,
    stNotAccessUser,
    stOldDatanotAccessUser,
    stNullDATAOrNomer,
    stCantLock,
    stEmpty
};
