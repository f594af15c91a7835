#pragma once
// The dialog functions of scripts (ShowMessage, MessageDlg, InputQuery) and the graphics
// classes (TGraphic, TBitmap). They need no widgets: the dialogs go through the user-interface
// port, so hosts without windows (tests, the automatic mode) answer them at once.

// Adds the module to the engine library's slot, after the engine library; again adds nothing.
void RegisterEngineDialogFunctions();

extern const char *const EngineDialogsModuleName;
