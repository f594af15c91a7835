#pragma once
// The foundation's one start-up line: the Qt windows behind the dialog, alert and wait port,
// the scanner's window order, the captions shown without their old leading marks and the
// tool bars' "››" menus of what did not fit, and the number boxes in the program's decimal
// separator.
void RegisterFoundation();
