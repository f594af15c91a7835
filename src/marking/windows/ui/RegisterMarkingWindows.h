#pragma once
// The marking windows as known forms: the main window's "Маркировка" items open them.
void RegisterMarkingWindows();
