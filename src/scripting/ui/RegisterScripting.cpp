/*
 * Registers the engine forms, widget classes and editor form first, then starts scripting with
 * InitScripting.
 */
#include "RegisterScripting.h"

#include "EngineForms.h"
#include "FastScriptEditorUnit.h"
#include "KnownForms.h"
#include "ScriptModules.h"
#include "ScriptWidgetClasses.h"

void RegisterScripting()
{
    RegisterEngineFormsLibrary();
    RegisterScriptWidgetClasses();
    RegisterKnownForm<TFastScriptEditorForm>();
    InitScripting();
}
