#pragma once
// Who may reach what beyond the menus' own rules: the actions of the program's frame that every
// user keeps, and the rights a window's own button asks before it opens another window.
//
// Every main-window action has a rule (ActionCatalogue.h): its own, or the key of its menu
// (MenuRightsKey). An action with neither is the administrators' only, except the frame's own
// (OpenToEveryUser): the window commands, help, exit and the change of user, which nobody may be
// refused.
#include "RightsGate.h"

// Whether the named action is the frame's, open to every user.
bool OpenToEveryUser(const QString &ActionName);
// The current user's rights as the gate asks them; nobody logged in holds nothing (no
// administrator, the highest level, no key).
UserRights CurrentUserRights();
// Whether the current user may open the window class as the main window's own action for it
// allows (GateAction: its rule and its menu's key): the door a window's button to another window
// goes through. True for a class no action of the catalogue opens.
bool WindowClassAllowed(const QString &ClassName);
