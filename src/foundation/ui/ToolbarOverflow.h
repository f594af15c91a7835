#pragma once
// The "››" button of a tool bar too narrow for its buttons opens a menu of the commands that
// did not fit, in every window. The windows build their tool bars of their own tool buttons
// (a button with an action, a button with a drop-down menu, a button with a caption and a click
// handler); Qt lists in its overflow only the plain actions of a tool bar and greys the button
// out when only such widgets are hidden, so "››" showed an empty grey button or nothing. An
// application event filter gives each tool bar, when it is first polished, a menu of its own on
// that button: it lists every command hidden by the bar's width, in the bar's order — a button's
// action, a button's drop-down menu as a sub-menu, a button or push button without an action as
// an item that clicks it — and the button stays usable while such a command is hidden. Fields
// (a text box, a drop-down list) that do not fit have no menu item; a bar hiding nothing but
// fields shows a grey button.
#include <QList>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

// Installs the filter once for the application (the program at start-up; the window tests' main).
void InstallToolbarOverflow();
// The "››" button of a tool bar (nullptr when the bar has none).
QToolButton *ToolbarOverflowButton(QToolBar *bar);
// The overflow menu of a tool bar, filled with what is hidden now (nullptr before the filter met
// the bar).
QMenu *ToolbarOverflowMenu(QToolBar *bar);
// The commands hidden by the bar's width now, in its order (a sub-menu's own action for a
// drop-down button).
QList<QAction *> ToolbarOverflowActions(QToolBar *bar);
