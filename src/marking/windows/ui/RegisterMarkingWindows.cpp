#include "RegisterMarkingWindows.h"

#include "CheckMarksInStoragesUnit.h"
#include "KnownForms.h"
#include "MDLPOurOrgsUnit.h"

void RegisterMarkingWindows()
{
    if (FindKnownForm(QStringLiteral("TCheckMarksInStoragesForm")).isEmpty())
        RegisterKnownForm<TCheckMarksInStoragesForm>();
    if (FindKnownForm(QStringLiteral("TMDLPOurOrgsForm")).isEmpty())
        RegisterKnownForm<TMDLPOurOrgsForm>();
}
