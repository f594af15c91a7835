#pragma once
// Commands of the layout designer's panel that act on several objects or on the layout as a
// whole: the ten alignment commands, "Выделить все" and showing or hiding disabled objects.
//
// Alignment: the lead object (the first selected) is the reference and the others follow in
// the order they were selected, not their order on the page; divisions truncate toward zero.
// A command with fewer objects than it needs (two; three for the spacing ones) does nothing at
// all and answers false, so the caller does not even repaint. The window-centre pair centres
// the run of selected objects from the lead on that share the lead's parent (a band or the
// report) inside that parent, keeping their distances; a second click changes nothing.
#include "LayoutEditSession.h"

#include <QString>

enum TAlignCommand {
    acLeft, acRight, acTop, acBottom, acHorCenter, acVertCenter, acHorSpace, acVertSpace, acHorWindCenter,
    acVertWindCenter
};

// The command of a panel button (BtnAlLeft … btnAlVertWindCenter); false for other names.
bool AlignCommandOf(const QString &buttonName, TAlignCommand &cmd);
// Runs the command on the selection; true when it ran (the caller then re-places the handles).
bool AlignSelected(TLayoutEditSession &session, TAlignCommand cmd);

// "Выделить все": with nothing selected every band; with a band its objects join it; with an
// object every visible object of its band. The report never stays selected; nothing twice.
void SelectAll(TLayoutEditSession &session);

// "Показать / скрыть отключенные объекты": view state only.
void ShowDisabledObjects(TLayoutEditSession &session, bool show);
