/*
 * Runs the five installers in turn; the QApplication must already exist, because event filters are
 * hung on it.
 */
#include "RegisterFoundation.h"

#include "NumberBoxes.h"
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
    InstallNumberBoxes();
}
