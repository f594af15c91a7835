#include "RegisterScripting.h"

#include "EngineForms.h"
#include "ScriptModules.h"

void RegisterScripting()
{
    RegisterEngineFormsLibrary();
    InitScripting();
}
