#pragma once
// The foundation's one start-up line: the Qt windows behind the dialog, alert and wait port.
void RegisterFoundation();
