#pragma once
// Results of the registration of one outside name (TxpRegister::Registration) and the modal
// results of the code search dialog that lead to them.

enum REGresult {
    rgOk,   // a code is in ResultCode
    rgNone, // no decision (the initial value)
    rgPass, // skip this row
    rgMiss, // the name was excluded
    rgBad,  // the row was rejected with a comment
    rgStop  // the user stopped the whole run
};

// Modal results of the code search dialog.
constexpr int mrFindOk = 1;        // a record was chosen or created
constexpr int mrFindCancel = 2;    // "СТОП" or the window's close box
constexpr int mrFindIgnore = 5;    // "Пропуск (ESC)"
constexpr int mrFindMissed = 250;  // "исключить"
constexpr int mrFindBad = 260;     // "BAD"
