#pragma once
// The foundation's one start-up line: the Qt windows behind the dialog, alert and wait port,
// the scanner's window order and the captions shown without their old leading marks.
void RegisterFoundation();
