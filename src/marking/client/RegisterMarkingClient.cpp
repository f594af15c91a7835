#include "RegisterMarkingClient.h"

#include "MDLPMarkCodes.h"
#include "MDLPUtilsUnit.h"
#include "MarkStatus.h"

#include <QCoreApplication>

void RegisterMarkingClient()
{
    InitMarkingClient();
    SetMarkSGTINDecoder(&MDLPMarkToSGTIN);
    qAddPostRoutine(DoneMarkingClient);
}
