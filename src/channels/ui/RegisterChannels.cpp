/*
 * Installs the mail dialog and the scanner's key filter; needs an existing QApplication.
 */
#include "RegisterChannels.h"

#include "CheckMailParamsUnit.h"
#include "KbScanerFilter.h"

void RegisterChannels()
{
    InstallCheckMailParamsDialog();
    InstallKbScanerFilter();
}
