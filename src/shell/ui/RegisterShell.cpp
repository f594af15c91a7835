#include "RegisterShell.h"

#include "ParamsFramesShell.h"
#include "p2ParamProgUnit.h"

void RegisterShell()
{
    RegisterParamProgForm();
    RegisterShellParamsFrames();
}
