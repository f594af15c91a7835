#include "RegisterMarking.h"

#include "RegisterMarkingClient.h"
#include "RegisterMarkingWindows.h"

void RegisterMarking()
{
    RegisterMarkingClient();
    RegisterMarkingWindows();
}
