#include "RegisterMarkingClient.h"

#include "MDLPUtilsUnit.h"

#include <QCoreApplication>

void RegisterMarkingClient()
{
    InitMarkingClient();
    qAddPostRoutine(DoneMarkingClient);
}
