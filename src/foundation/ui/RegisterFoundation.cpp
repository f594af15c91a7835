#include "RegisterFoundation.h"

#include "QtUiPort.h"

void RegisterFoundation() { InstallQtUiPort(); }
