#pragma once
// The windows behind the dialog routines of the user-interface port (zvMessageUnit.h,
// zvConfirmUnit.h, QueryDialogs.h): the program's window port calls these.
#include "ConfirmForm1.h" // ShowConfirmDialog
#include "MessageForm.h"  // ShowMessageDialog
#include "UiPort.h"

// The query dialog of spec.Kind with the texts of spec; true on OK with the values in spec.
bool ShowQueryDialog(QuerySpec &spec);
