#pragma once
// The window parts of the objects and standard-class modules: the controls pack's edits, the
// program's data grid with its two script events, the application's main window, the screen
// and a button's click. Called by the program before scripting starts (again changes nothing).
void RegisterScriptWidgetClasses();
