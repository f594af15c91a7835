#include "RegisterFoundation.h"

#include "QtUiPort.h"
#include "ReadableCaptions.h"
#include "ScannerWindowOrder.h"
#include "ToolbarOverflow.h"

void RegisterFoundation()
{
    InstallQtUiPort();
    InstallScannerWindowOrder();
    InstallReadableCaptions();
    InstallToolbarOverflow();
}
