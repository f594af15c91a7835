#include "RightsGate.h"

#include <QMap>

using namespace Qt::StringLiterals;


bool RuleHolds(const RightsRule &Rule, const UserRights &User)
{
    switch (Rule.Kind) {
    case RightsKind::None:
        return true;
    case RightsKind::Admin:
        return User.IsAdmin && User.IsAdmin();
    case RightsKind::Level1:
        return User.UserLevel && User.UserLevel() <= 1;
    case RightsKind::Policy:
        return User.CheckPolicy && User.CheckPolicy(Rule.Key);
    }
    return false;
}

bool ActionAvailable(const CatalogueRow &Row, const GateInput &In)
{
    if (!Row.TargetClass.isEmpty())
        return In.IsClassRegistered && In.IsClassRegistered(Row.TargetClass);
    if (!Row.Handler.isEmpty())
        return In.IsHandlerRegistered && In.IsHandlerRegistered(Row.Handler);
    return false;
}

namespace {
// Whether one of the menus the action stands in lets the user reach it (MenuRightsKey).
bool MenuAllows(const CatalogueRow &Row, const UserRights &User)
{
    bool inMenu = false;
    for (const CatalogueRow *row : CatalogueRowsOf(Row.Name)) {
        const QString key = MenuRightsKey(row->TopMenu);
        if (key.isEmpty())
            return true;
        inMenu = true;
        if (Row.Rights.Kind == RightsKind::Policy && Row.Rights.Key.toUpper().startsWith(key + u':'))
            return true;
        if (User.CheckPolicy && User.CheckPolicy(key))
            return true;
    }
    return !inMenu;
}
} // namespace

ActionState GateAction(const CatalogueRow &Row, const GateInput &In)
{
    // An action disabled by design runs nothing: it stays visible and greyed, as the menus show
    // it, whether or not anything would run it.
    const bool available = Row.DesignDisabled || ActionAvailable(Row, In);
    const bool allowed = !In.User || (RuleHolds(Row.Rights, *In.User) && (!In.MenuKeys || MenuAllows(Row, *In.User)));
    ActionState s;
    s.Enabled = available && allowed && !Row.DesignDisabled;
    s.Visible = available && allowed && !Row.DesignHidden;
    if (Row.Name == u"ActionExportPacketToAll"_s && In.AutoGenerateUpdates)
        s.Visible = false;
    return s;
}

QHash<QString, ActionState> RunRightsGate(const GateInput &In)
{
    QHash<QString, ActionState> result;
    for (const CatalogueRow *row : CatalogueActions())
        result.insert(row->Name, GateAction(*row, In));
    return result;
}

namespace {
QMap<QString, TActionHandler> &Handlers()
{
    static QMap<QString, TActionHandler> handlers;
    return handlers;
}
} // namespace

void RegisterActionHandler(const QString &ActionName, TActionHandler Handler)
{
    Handlers().insert(ActionName, std::move(Handler));
}

void UnregisterActionHandler(const QString &ActionName)
{
    Handlers().remove(ActionName);
}

bool IsActionHandlerRegistered(const QString &ActionName)
{
    return Handlers().contains(ActionName);
}

QStringList ActionHandlerNames()
{
    return Handlers().keys();
}

TActionHandler FindActionHandler(const QString &ActionName)
{
    return Handlers().value(ActionName);
}

