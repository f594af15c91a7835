#pragma once
// The window classes of scripts over Qt Widgets: the application object, forms, the standard
// controls, the data grid and the file dialogs. A script object is the widget itself, so when
// a widget goes (its form freed by the user or by caFree) the handle table drops it and a held
// reference raises the invalid-reference error instead of touching freed memory.
#include "Variant.h"

#include <QObject>

class QWidget;

// Makes the module known: the engine library's slot takes it right after the dialog functions
// (now when they are registered already, else when they are). Called by the program before
// scripting starts.
void RegisterEngineFormsLibrary();

extern const char *const EngineFormsModuleName;

// The program's one application object as scripts see it (made on first use).
QObject *ScriptApplicationObject();

// A control a script makes, placed as the form library places its own: with a widget owner it
// lives inside the owner, hidden until its Parent is set.
Variant ScriptNewControl(QWidget *control, QObject *owner, const QString &className);
