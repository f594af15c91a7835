#include "RegisterRegisters.h"

#include "BadSeriesUnit.h"

void RegisterRegisters() { RegisterBadSeriesScriptModule(); }
