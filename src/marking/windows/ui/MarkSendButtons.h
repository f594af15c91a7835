#pragma once
// The sending buttons of a marks list: a tool button per action pair with a drop-down menu of
// the plain action (its default item) and the "DT" action; a click on the button runs the
// default item. An action whose routine the sender port does not offer is disabled, and so is
// a button whose items all are.
#include <QString>
#include <vector>

class QAction;
class QToolButton;
class TMarksListForm;
struct MarkSendAction;

struct MarkSendButtonSpec
{
    const char *Button;       // the button's object name
    const char *Caption;
    const char *Hint;         // empty: the plain caption
    const char *Plain;        // the plain action's object name and caption
    const char *PlainCaption;
    const char *DT;
    const char *DTCaption;
    const char *Run;          // the name of the run's descriptor
    bool GroupEnd = false;    // a separator after the button
};

struct MarkSendButtons
{
    std::vector<QToolButton *> Buttons;
    std::vector<QAction *> Actions;
};

// Creates the buttons before the scheme change button and connects each action to its run over
// the list's descriptors.
MarkSendButtons AddMarkSendButtons(TMarksListForm *Form, const std::vector<MarkSendButtonSpec> &Specs,
                                   const std::vector<MarkSendAction> &Runs);
// The enabled states from the port's routines.
void UpdateMarkSendStates(const MarkSendButtons &B, const std::vector<MarkSendAction> &Runs);
