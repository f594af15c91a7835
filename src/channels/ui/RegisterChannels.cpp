#include "RegisterChannels.h"

#include "CheckMailParamsUnit.h"

void RegisterChannels()
{
    InstallCheckMailParamsDialog();
}
