/*
 * Wires up the marking client at start-up and leaves its shutdown to Qt's post routines.
 */
#include "RegisterMarkingClient.h"

#include "MDLPMarkCodes.h"
#include "MDLPUtilsUnitScripts.h"
#include "MDLPUtilsUnit.h"
#include "MarkStatus.h"

#include <QCoreApplication>

void RegisterMarkingClient()
{
    InitMarkingClient();
    SetMarkSGTINDecoder(&MDLPMarkToSGTIN);
    RegisterMDLPUtilsScriptModule();
    qAddPostRoutine(DoneMarkingClient);
}
