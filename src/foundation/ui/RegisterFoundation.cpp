#include "RegisterFoundation.h"

#include "QtUiPort.h"
#include "ScannerWindowOrder.h"

void RegisterFoundation()
{
    InstallQtUiPort();
    InstallScannerWindowOrder();
}
