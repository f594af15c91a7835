/*
 * Checks the table of menu actions and the gate that decides, for a given user, whether an action
 * is shown and enabled. The first two tests read the catalogue alone: its totals, its rights rules
 * and the fields of chosen rows. The other two take rows from it by name and pass them to
 * GateAction with a GateInput whose callbacks stand in for the user's rights and for the
 * registered windows and handlers. Apart from one handler that is registered and removed again,
 * the tests change no shared state.
 */
#include "ActionCatalogue.h"
#include "RightsGate.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace Qt::StringLiterals;

// The totals are exact on purpose: adding, removing or re-keying an action breaks this test until
// the numbers and the name lists below are brought into line.
TEST(shell, CatalogueHoldsEveryActionWithItsRules)
{
    const auto &rows = CatalogueRows();
    const auto actions = CatalogueActions();
    // Rows count menu places and actions count distinct commands. The difference, 273 - 269 = 4,
    // is the four actions that stand in two menus and are named at the end of this test.
    EXPECT_EQ(rows.size(), 273u);
    EXPECT_EQ(actions.size(), 269u);

    int admin = 0, level = 0, keyed = 0;
    // Counts how many actions use each policy key, so that shared keys can be told from keys with
    // a single action.
    QHash<QString, int> keyUse;
    for (const CatalogueRow *a : actions) {
        switch (a->Rights.Kind) {
        case RightsKind::Admin: ++admin; break;
        case RightsKind::Level1: ++level; break;
        case RightsKind::Policy: ++keyed; ++keyUse[a->Rights.Key]; break;
        // Actions without a rule of their own are not counted; they are what remains of the total,
        // 269 - 154 = 115.
        case RightsKind::None: break;
        }
        EXPECT_FALSE(a->Caption.isEmpty()) << a->Name.toStdString();
    }
    // four of the Part's and four that change the whole database: the backup, reading an outside
    // file, the index statistics and the balance catch-up (the SQL scripts have the scripts' key);
    // the two invoice journals have their journals' keys, which the HTTP service asks for the lists
    EXPECT_EQ(admin, 8);
    EXPECT_EQ(level, 13);
    EXPECT_EQ(keyed, 133);
    EXPECT_EQ(admin + level + keyed, 154);
    // 133 keyed actions over 129 keys leave 4 extra uses. With the four shared keys below used
    // twice each, the other 125 are used once: 125 + 4 * 2 = 133.
    EXPECT_EQ(keyUse.size(), 129);
    // Looks the two journals up by name among all actions and compares each with its own key, so
    // swapping the two keys would fail as well.
    for (const char *journal : {"ActionInInvoicesList", "ActionOutInvoicesList"})
        for (const CatalogueRow *a : actions)
            if (a->Name == QLatin1String(journal))
                EXPECT_EQ(a->Rights.Key, a->Name == u"ActionInInvoicesList"_s ? u"REPORTS:ININVOICESLIST"_s : u"REPORTS:OUTINVOICESLIST"_s);
    QStringList shared;
    for (auto it = keyUse.cbegin(); it != keyUse.cend(); ++it)
        if (it.value() == 2)
            shared << it.key();
    // A QHash gives its keys in no fixed order, so they are sorted before being compared with the
    // list.
    shared.sort();
    EXPECT_EQ(shared, (QStringList{u"IMPORTINVOICES"_s, u"OTHERREG:PRICESIN"_s, u"REPORTS:OUTSUMMARYGOODS"_s,
                                   u"REPORTS:OUTSUMMARYGOODSORGS"_s}));

    // The four actions in two menus keep one rule and target in both rows.
    QStringList twice;
    for (const CatalogueRow *a : actions) {
        // Returns every row with this name, so an action that stands in two menus gives two rows
        // to compare.
        const auto all = CatalogueRowsOf(a->Name);
        if (all.size() == 2) {
            twice << a->Name;
            EXPECT_EQ(all[0]->Rights.Key, all[1]->Rights.Key);
            EXPECT_EQ(all[0]->TargetClass, all[1]->TargetClass);
            // The two places must be in different top menus; the same command twice under one menu
            // would fail here.
            EXPECT_NE(all[0]->TopMenu, all[1]->TopMenu);
        }
    }
    twice.sort();
    EXPECT_EQ(twice, (QStringList{u"ActionInternalTransferStorages"_s, u"ActionOborotSummarySuppliers"_s,
                                  u"ActionPreqIncome"_s, u"ActionPreqOut"_s}));
}

// Spot checks on single rows, one for each kind of field, followed by the rules for the tool bar,
// the categories and the top menus.
TEST(shell, CatalogueRowsCarryPlaceTargetAndDesign)
{
    const CatalogueRow *cards = FindCatalogueAction(u"ActionCards"_s);
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->TopMenu, u"Отчеты"_s);
    // The path holds only the submenus between the top menu and the item; the top menu is kept
    // separately in TopMenu.
    EXPECT_EQ(cards->Path, QStringList{u"Товарные остатки"_s});
    EXPECT_EQ(cards->Caption, u"Картотека (остатки)"_s);
    EXPECT_EQ(cards->Rights.Kind, RightsKind::Policy);
    EXPECT_EQ(cards->Rights.Key, u"REPORTS:CARDS"_s);
    EXPECT_EQ(cards->TargetClass, u"TCardsForm"_s);

    const CatalogueRow *exit = FindCatalogueAction(u"ActionExit"_s);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->ShortCut, u"Alt+X"_s);
    EXPECT_EQ(exit->ImageIndex, 57);
    EXPECT_EQ(exit->Handler, u"ActionExit"_s);
    EXPECT_EQ(FindCatalogueAction(u"ActionHelp"_s)->ShortCut, u"F1"_s);

    const CatalogueRow *valute = FindCatalogueAction(u"ActionValute"_s);
    EXPECT_TRUE(valute->DesignHidden && valute->DesignDisabled);
    int disabled = 0;
    // Each true condition adds 1. Actions that are also hidden by design, such as ActionValute
    // above, are left out, so only those shown greyed are counted.
    for (const CatalogueRow *a : CatalogueActions())
        disabled += a->DesignDisabled && !a->DesignHidden;
    EXPECT_EQ(disabled, 5);
    EXPECT_TRUE(FindCatalogueAction(u"ActionLOGACTIVE"_s)->CheckItem);
    EXPECT_TRUE(FindCatalogueAction(u"ActionNoTranslateOfSQLErrors"_s)->CheckItem);

    // The default tool bar in order.
    QStringList bar;
    // Going by place first gives the bar's order whatever the order of the catalogue. A gap would
    // shorten the list and two actions on one place would lengthen it, so both show in the
    // comparison.
    for (int place = 0; place < 8; ++place)
        for (const CatalogueRow *a : CatalogueActions())
            if (a->ToolbarPlace == place)
                bar << a->Name;
    EXPECT_EQ(bar, (QStringList{u"ActionNotify"_s, u"ActionSpTovar"_s, u"ActionProducer"_s, u"ActionCountry"_s,
                                u"ActionAgents"_s, u"ActionReserv"_s, u"ActionCalc"_s, u"ActionExit"_s}));

    // Categories: the top menu's caption, the listed exceptions, none for two actions.
    EXPECT_EQ(FindCatalogueAction(u"ActionInInvoice"_s)->Category, u"Операции"_s);
    EXPECT_EQ(FindCatalogueAction(u"ActionWayBill"_s)->Category, u"Отчеты"_s);
    EXPECT_EQ(FindCatalogueAction(u"ActionCrossInOrgsAndDates"_s)->Category, u"Кросс-отчеты"_s);
    // The question mark is a real category value, so this action passes the check for non-empty
    // categories below, while ActionUserGroups has an empty one and must be excepted.
    EXPECT_EQ(FindCatalogueAction(u"ActionExit"_s)->Category, u"?"_s);
    EXPECT_EQ(FindCatalogueAction(u"ActionUserGroups"_s)->Category, QString());
    for (const CatalogueRow *a : CatalogueActions())
        if (a->Name != u"ActionUserGroups"_s && a->Name != u"ActionTestEvent"_s)
            EXPECT_FALSE(a->Category.isEmpty()) << a->Name.toStdString();

    // Tiling runs the main window's handler; the weekly monitoring names its host plainly.
    const CatalogueRow *tile = FindCatalogueAction(u"ActionTopBottom"_s);
    // An action has a window class to open or a handler to run; with the class empty, the handler
    // is what this one depends on.
    EXPECT_EQ(tile->TargetClass, QString());
    EXPECT_EQ(tile->Handler, u"ActionTopBottom"_s);
    const CatalogueRow *mcls = FindCatalogueAction(u"ActionMCLS_Roszdravnadzor"_s);
    EXPECT_EQ(mcls->Caption, u"Еженедельный мониторинг лекарственных средств в mcls.roszdravnadzor.ru (остатки)"_s);
    EXPECT_EQ(mcls->Rights.Key, u"INTEGRATION:MCLS_ROSZDRAVNADZOR"_s);

    // An assertion that stops the test, because front and back below may not be called on an empty
    // container.
    ASSERT_EQ(TopMenus().size(), 12u);
    EXPECT_EQ(TopMenus().front().Caption, u"Операции"_s);
    EXPECT_EQ(TopMenus().back().Hint, u"Помощь, о программе"_s);
}

// Runs the gate over a table of users and actions, then over actions disabled by design, the
// automatic updates flag and the real handler registry.
TEST(shell, RightsGateFollowsRuleAndAvailability)
{
    // One user, one action and the expected result; the text in what is printed on failure to tell
    // which row broke.
    struct Case {
        const char *what;
        bool admin;
        // A lower number means more rights: level 1 passes the Level1 rule and level 2 is refused
        // by it.
        int level;
        QSet<QString> denied; // keys refused by CheckPolicy
        const char *action;
        // Answers for both the window class and the handler, so a row need not know which of them
        // its action uses.
        bool registered;
        // Also the expected enabled state: in these rows an action is either shown and enabled or
        // neither.
        bool visible;
    };
    const Case cases[] = {
        {"admin, registered window", true, 0, {}, "ActionUsers", true, true},
        {"admin, window not registered", true, 0, {}, "ActionInInvoice", false, false},
        {"level 2 user, admin action", false, 2, {}, "ActionUsers", true, false},
        {"level 2 user, level action", false, 2, {}, "ActionAdmin", true, false},
        {"level 1 user, level action", false, 1, {}, "ActionAdmin", true, true},
        {"key refused", false, 2, {u"REPORTS:CARDS"_s}, "ActionCards", true, false},
        {"key granted", false, 2, {}, "ActionCards", true, true},
        {"ungated action", false, 2, {u"REPORTS:CARDS"_s}, "ActionInInvoice", true, true},
        {"design hidden stays hidden", true, 0, {}, "ActionValute", true, false},
    };
    for (const Case &c : cases) {
        UserRights user;
        user.IsAdmin = [&] { return c.admin; };
        user.UserLevel = [&] { return c.level; };
        // The table lists refused keys, so any key not listed counts as granted. That is why
        // "ungated action" is visible here although its menu has a key too.
        user.CheckPolicy = [&](const QString &key) { return !c.denied.contains(key); };
        GateInput in;
        in.User = &user;
        in.IsClassRegistered = [&](const QString &) { return c.registered; };
        in.IsHandlerRegistered = [&](const QString &) { return c.registered; };
        const ActionState s = GateAction(*FindCatalogueAction(QString::fromLatin1(c.action)), in);
        EXPECT_EQ(s.Visible, c.visible) << c.what;
        if (QByteArray(c.action) != "ActionValute") {
            EXPECT_EQ(s.Enabled, c.visible) << c.what;
        } else {
            EXPECT_FALSE(s.Enabled);
        }
    }

    // Disabled by design and running nothing (the tray's two items, packet import, sync
    // state): shown greyed, as the menus show them, still under the rights rule.
    for (const char *name : {"ActionCreateQueryPackets", "ActionExportPacket", "ActionImportPacket", "ActionSyncState"}) {
        // No user is assigned, and nothing is registered. The four are still expected to be
        // visible, so neither lack hides an action that is disabled by design.
        GateInput nothing;
        nothing.IsHandlerRegistered = [](const QString &) { return false; };
        nothing.IsClassRegistered = [](const QString &) { return false; };
        const ActionState s = GateAction(*FindCatalogueAction(QString::fromLatin1(name)), nothing);
        EXPECT_TRUE(s.Visible) << name;
        EXPECT_FALSE(s.Enabled) << name;
    }

    // Export to all: disabled by design, hidden while updates are generated automatically.
    GateInput in;
    in.IsHandlerRegistered = [](const QString &) { return true; };
    const CatalogueRow &exportAll = *FindCatalogueAction(u"ActionExportPacketToAll"_s);
    EXPECT_TRUE(GateAction(exportAll, in).Visible);
    EXPECT_FALSE(GateAction(exportAll, in).Enabled);
    // The same input is used again with only this flag changed, so the flag alone accounts for the
    // action disappearing.
    in.AutoGenerateUpdates = true;
    EXPECT_FALSE(GateAction(exportAll, in).Visible);

    // Handlers registered by name make their actions available.
    RegisterActionHandler(u"ActionCalc"_s, [] {});
    GateInput byRegistry;
    // Passes the program's own lookup instead of a stub, so the result follows what is registered
    // at the moment of the call.
    byRegistry.IsHandlerRegistered = IsActionHandlerRegistered;
    EXPECT_TRUE(GateAction(*FindCatalogueAction(u"ActionCalc"_s), byRegistry).Visible);
    // Removing the handler must hide the action again, and it also leaves the shared registry
    // without this entry for the tests that follow.
    UnregisterActionHandler(u"ActionCalc"_s);
    EXPECT_FALSE(GateAction(*FindCatalogueAction(u"ActionCalc"_s), byRegistry).Visible);
}

// The table pairs the keys a group holds with one action. An item without a key of its own follows
// its menu's key, while one with a key under the menu's is decided by that key alone.
TEST(shell_ActionCatalogue, MenuKeysHideTheirMenusButLeaveKeysBelowThemToDecide)
{
    struct Case
    {
        const char *what;
        QSet<QString> allowed; // the keys the ordinary group holds
        const char *action;
        bool visible;
    };
    // OPER:CASH_INVOICES and OPER do not stand in for each other: the first shows ActionRosnOper
    // but not ActionInInvoice, the second the reverse. ActionImportInvoice, whose key lies outside
    // the menu's, needs both IMPORTINVOICES and OPER. Rows with an empty set show what a group
    // without keys still sees: the change of user, exit and the window commands, but not the
    // calculator or the backup.
    const Case cases[] = {
        {"cash desk only: its item", {u"OPER:CASH_INVOICES"_s}, "ActionRosnOper", true},
        {"cash desk only: an ungated item of the menu", {u"OPER:CASH_INVOICES"_s}, "ActionInInvoice", false},
        {"menu key: its ungated items", {u"OPER"_s}, "ActionInInvoice", true},
        {"menu key alone: an item with a key of its own", {u"OPER"_s}, "ActionRosnOper", false},
        {"a key outside the menu's without the menu", {u"IMPORTINVOICES"_s}, "ActionImportInvoice", false},
        {"a key outside the menu's with the menu", {u"IMPORTINVOICES"_s, u"OPER"_s}, "ActionImportInvoice", true},
        {"goods book without the books' menu", {u"OPER"_s}, "ActionSpTovar", false},
        {"goods book with it", {u"REF"_s}, "ActionSpTovar", true},
        {"marking without its menu", {u"OPER"_s}, "ActionMDLPCheckIncomeDocs", false},
        {"marking with it", {u"МАРКИРОВКА"_s}, "ActionMDLPCheckIncomeDocs", true},
        {"the frame's own: the change of user", {}, "ActionReconnect", true},
        {"the frame's own: exit", {}, "ActionExit", true},
        {"the frame's own: the window commands", {}, "ActionCloseAll", true},
        {"no key of its own, a menu without a key", {u"OPER"_s, u"REF"_s, u"JOURNAL"_s}, "ActionAddInfoTypes", false},
        {"no key of its own, the requests' menu", {u"OPER"_s, u"REF"_s, u"JOURNAL"_s}, "ActionPricesCrossIn", false},
        {"no key of its own, the program's help", {}, "ActionCalc", false},
        {"no key of its own, no menu", {u"OPER"_s, u"REF"_s}, "ActionKurs", false},
        {"SQL scripts need the administrators", {u"OPER"_s, u"REF"_s}, "ActionSQLScripter", false},
        {"or the scripts' key", {u"УСТАНОВКИ:СКРИПТЫ"_s}, "ActionSQLScripter", true},
        {"so does the backup", {}, "ActionReserv", false},
        {"reading an outside file", {}, "ActionReadTableUnit", false},
        {"index statistics", {}, "ActionCheckIndexStatistics", false},
        {"balance catch-up", {}, "ActionSetGoodsBalancesAll", false},
    };
    for (const Case &c : cases) {
        const CatalogueRow *row = FindCatalogueAction(QString::fromLatin1(c.action));
        // Stops on a name the catalogue does not have, since the row is dereferenced below.
        ASSERT_NE(row, nullptr) << c.action;
        UserRights user;
        user.IsAdmin = [] { return false; };
        // Level 2 fails the Level1 rule, so the listed keys are the only thing that can open an
        // item to this user.
        user.UserLevel = [] { return 2; };
        user.CheckPolicy = [&](const QString &key) { return c.allowed.contains(key); };
        GateInput in;
        in.User = &user;
        // Every window and handler counts as registered, so an item that stays hidden was hidden
        // by the rights and not by a missing target.
        in.IsClassRegistered = [](const QString &) { return true; };
        in.IsHandlerRegistered = [](const QString &) { return true; };
        EXPECT_EQ(GateAction(*row, in).Visible, c.visible) << c.what;
        // An administrator sees every one of them.
        UserRights admin;
        admin.IsAdmin = [] { return true; };
        admin.UserLevel = [] { return 1; };
        admin.CheckPolicy = [](const QString &) { return true; };
        // Only the user is exchanged, so the difference from the first call comes from the rights.
        // The input keeps a pointer, and both users live until the end of the loop body.
        in.User = &admin;
        EXPECT_TRUE(GateAction(*row, in).Visible) << c.what;
    }
}
