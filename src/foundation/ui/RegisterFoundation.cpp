#include "RegisterFoundation.h"

#include "QtUiPort.h"
#include "ReadableCaptions.h"
#include "ScannerWindowOrder.h"

void RegisterFoundation()
{
    InstallQtUiPort();
    InstallScannerWindowOrder();
    InstallReadableCaptions();
}
