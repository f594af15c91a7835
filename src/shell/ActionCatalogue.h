#pragma once
// The main window's action catalogue kept as data: every action with its caption, menu place,
// category, rights rule, what it opens, tool-bar place and design state. The main window builds
// its menus and tool bar from it, and the rights gate decides from it what a user may see.
#include <QString>
#include <QStringList>

#include <vector>


// The rule that guards an action: none, administrator (IsAdmin), user level 1 or less, or a
// rights key tested with CheckPolicy.
enum class RightsKind { None, Admin, Level1, Policy };

struct RightsRule {
    RightsKind Kind = RightsKind::None;
    QString Key; // the rights key of a Policy rule
};

// One row of the catalogue: an action as it stands in one menu. Four actions stand in two menus
// and so have two rows; everything but the menu place is the same in both.
struct CatalogueRow {
    QString Name;        // object name of the action ("ActionInInvoice")
    QString Caption;     // its caption in the menu (the last step of the path)
    QString TopMenu;     // caption of its top menu; empty for the tray menu and for no menu
    QStringList Path;    // submenu captions between the top menu and the item
    QString Category;    // the group under which the action is offered
    RightsRule Rights;
    QString TargetClass; // the window class the action opens; empty when it runs a handler
    QString Handler;     // name of the handler it runs (the action's own name); empty when none
    int ToolbarPlace = -1;   // place on the default tool bar, -1 when not there
    int ImageIndex = -1;     // image of the shared image list, -1 when none is given
    bool SeparatorBefore = false; // a separator precedes it on the default tool bar
    QString ShortCut;    // "Alt+X", "F1"
    bool DesignHidden = false;
    bool DesignDisabled = false;
    bool CheckItem = false;

    bool Gated() const { return Rights.Kind != RightsKind::None; }
};

// The twelve top items of the main menu, in order.
struct TopMenuItem {
    QString Name;    // "NOperation"
    QString Caption; // "Операции"
    QString Hint;    // status hint, may be empty
};

const std::vector<TopMenuItem> &TopMenus();
const std::vector<CatalogueRow> &CatalogueRows();

// The first row of every action, in catalogue order (one entry per distinct action).
std::vector<const CatalogueRow *> CatalogueActions();
// The first row of the named action, or nullptr.
const CatalogueRow *FindCatalogueAction(const QString &Name);
// Every row of the named action (two for the actions that stand in two menus).
std::vector<const CatalogueRow *> CatalogueRowsOf(const QString &Name);
// The rights key that opens a top menu ("OPER" for "Операции"), or empty for a menu anyone
// may open. An item of such a menu is shown only when the key is allowed, unless its own key
// lies below the menu's key ("OPER:CASH_INVOICES" under "OPER"): then its own key decides, so
// a group may be given one item of a menu without the rest.
QString MenuRightsKey(const QString &TopMenu);
// Registers the rights key of every action that no unit registered (caption: the action's;
// description: its place in the menus), so that the rights editor offers it and a group's rules
// decide it.
void RegisterCataloguePolicies();
// The hint of a submenu reached by the path below a top menu ("Аналитика" of "Отчеты"), or empty.
QString SubmenuHint(const QString &TopMenu, const QStringList &Path);

