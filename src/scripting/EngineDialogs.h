#pragma once
// The dialog functions of scripts (ShowMessage, MessageDlg, InputQuery) and the graphics
// classes (TGraphic, TBitmap). They need no widgets: the dialogs go through the user-interface
// port, so hosts without windows (tests, the automatic mode) answer them at once.

#include "ScriptRegistry.h"

// Adds the module to the engine library's slot; again adds nothing. Called right after the
// engine library is registered, so its module follows the library's.
void RegisterEngineDialogFunctions();

// The window classes' module (a window library sets it before scripting starts): added to the
// same slot right after the dialog functions, whichever of the two calls comes first.
void SetEngineWindowsModule(const QString &name, ScriptModuleFactory factory);

extern const char *const EngineDialogsModuleName;
