#pragma once
// The sending buttons of a marks list: a tool button per action pair with a drop-down menu of
// the plain action (its default item) and the "DT" action; a click on the button runs the
// default item. An action whose routine the sender port does not offer is disabled, and so is
// a button whose items all are.
#include <QString>
#include <vector>

class QAction;
class QMenu;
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
    const char *Type = nullptr; // a third item between the two: the variant asking the operation kind
    const char *TypeCaption = nullptr;
    bool AfterChange = false; // the button stands after the scheme change button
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
// An item of a popup menu with a caption of its own that runs the action and follows its state.
QAction *AddMarkSendProxy(QMenu *Menu, QAction *Before, QAction *Action, const QString &Caption);
// The enabled states from the port's routines.
void UpdateMarkSendStates(const MarkSendButtons &B, const std::vector<MarkSendAction> &Runs);
