#include "RegisterScripting.h"

#include "EngineForms.h"
#include "FastScriptEditorUnit.h"
#include "KnownForms.h"
#include "ScriptModules.h"

void RegisterScripting()
{
    RegisterEngineFormsLibrary();
    RegisterKnownForm<TFastScriptEditorForm>();
    InitScripting();
}
