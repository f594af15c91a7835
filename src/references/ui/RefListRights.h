#pragma once
// The record actions of a list form as a book's right allows them: each action is enabled
// (and, with Visible, shown) exactly when Allowed. Books call it after the framework's own
// setting and again whenever the list reopens, since the framework sets them anew.
#include <initializer_list>

class QAction;
class Tp2RefForm;

void SetRecordActionsAllowed(std::initializer_list<QAction *> Actions, bool Allowed, bool Visible);
// Keeps the actions at the right's answer for the life of the form (now and after each open).
void KeepRecordActionsByPolicy(Tp2RefForm *Form, std::initializer_list<QAction *> Actions, const char *PolicyKey, bool Visible);
