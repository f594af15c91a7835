#pragma once
// Whether the main window shows a catalogue command to a user whose group holds (or is refused)
// one key and every other; windows count as present when registered, handlers likewise.
#include "ActionCatalogue.h"
#include "KnownForms.h"
#include "RightsGate.h"

#include <gtest/gtest.h>

inline bool CommandVisibleWithKey(const QString &action, const QString &key, bool holds)
{
    const CatalogueRow *row = FindCatalogueAction(action);
    EXPECT_NE(row, nullptr) << action.toStdString();
    if (!row)
        return false;
    UserRights user;
    user.IsAdmin = [] { return false; };
    user.UserLevel = [] { return 5; };
    user.CheckPolicy = [holds, key](const QString &k) { return k != key || holds; };
    GateInput in;
    in.User = &user;
    in.IsClassRegistered = [](const QString &cls) { return !FindKnownForm(cls).isEmpty(); };
    in.IsHandlerRegistered = [](const QString &a) { return IsActionHandlerRegistered(a); };
    return GateAction(*row, in).Visible;
}
