#pragma once
// Handlers of the main window's actions that run a job of the program itself rather than open a
// window: dropping every attachment of the database, the SQL trace and its log, the engine's
// messages untranslated, the calculator, the file manager, the system information refusal, the
// exchange rates refusal and the maker's links. Registered by RegisterShell().
#include <QString>

// The maker's addresses behind the help menu's links. An empty address keeps its link hidden.
struct TMakerLinks
{
    QString Help;        // the online user guide (ActionHelp, F1)
    QString HomePage;    // the program's web site (ActionKovraWeb)
    QString SupportMail; // the support mail address, opened as "mailto:" (ActionEmailUs)
    QString ChangeLog;   // the page of the program's versions (ActionChangeLog)
};
// The addresses the build names (VEX_HELP_URL, VEX_HOMEPAGE, VEX_SUPPORT_MAIL, VEX_CHANGELOG_URL).
TMakerLinks BuildMakerLinks();
// Registers a handler for every link with an address (each hands it to the desktop through
// FileExecute) and removes the handler of every link without one.
void RegisterMakerLinks(const TMakerLinks &Links);

void RegisterMainWindowActions();
