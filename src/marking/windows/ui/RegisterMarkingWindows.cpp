#include "RegisterMarkingWindows.h"

#include "CheckMarksInStoragesUnit.h"
#include "CheckMarksOutExternalUnit.h"
#include "KnownForms.h"
#include "MDLPOurOrgsUnit.h"

void RegisterMarkingWindows()
{
    if (FindKnownForm(QStringLiteral("TCheckMarksInStoragesForm")).isEmpty())
        RegisterKnownForm<TCheckMarksInStoragesForm>();
    if (FindKnownForm(QStringLiteral("TCheckMarksOutExternalForm")).isEmpty())
        RegisterKnownForm<TCheckMarksOutExternalForm>();
    if (FindKnownForm(QStringLiteral("TMDLPOurOrgsForm")).isEmpty())
        RegisterKnownForm<TMDLPOurOrgsForm>();
}
