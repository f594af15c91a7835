#include "InterfaceGraphUnit.h"

#include <QObject>

IInterfaceGraph *GetIInterfaceGraph(QObject *Form) { return dynamic_cast<IInterfaceGraph *>(Form); }
