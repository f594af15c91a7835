#pragma once
// Which actions of the catalogue a user may see: an action is enabled and visible exactly when
// its rights rule holds for the current user and the program has what the action needs (its
// window class is registered, or its handler is). Run when the main window is created and again
// after every successful login or reconnection.
#include "ActionCatalogue.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>


// What the gate asks of the current user.
struct UserRights {
    std::function<bool()> IsAdmin;
    std::function<int()> UserLevel;
    std::function<bool(const QString &)> CheckPolicy;
};

struct ActionState {
    bool Enabled = false;
    bool Visible = false;
};

struct GateInput {
    const UserRights *User = nullptr;                       // none: no current-user object
    std::function<bool(const QString &)> IsClassRegistered; // known-form registry
    std::function<bool(const QString &)> IsHandlerRegistered;
    bool AutoGenerateUpdates = false;                       // [common] "auto_generate_updates"
    bool MenuKeys = true;                                   // the menus' keys apply (a user is logged in)
    // A database is open. Without one (nobody logged in: a login failed, an older database left
    // closed) only the frame's own actions (OpenToEveryUser: windows, help, exit, another login)
    // are enabled; the others stay where they are, greyed.
    bool DatabaseOpen = true;
};

bool RuleHolds(const RightsRule &Rule, const UserRights &User);
// Whether the program can run the action at all (its window or handler is registered).
bool ActionAvailable(const CatalogueRow &Row, const GateInput &In);
ActionState GateAction(const CatalogueRow &Row, const GateInput &In);
// The state of every distinct action of the catalogue.
QHash<QString, ActionState> RunRightsGate(const GateInput &In);

// Handlers of actions that do more than open a window, registered by the units that own them.
using TActionHandler = std::function<void()>;
void RegisterActionHandler(const QString &ActionName, TActionHandler Handler);
void UnregisterActionHandler(const QString &ActionName);
bool IsActionHandlerRegistered(const QString &ActionName);
// The actions that have a handler, sorted.
QStringList ActionHandlerNames();
// The handler, or an empty function.
TActionHandler FindActionHandler(const QString &ActionName);

