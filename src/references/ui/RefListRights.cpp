/*
 * Switches record actions on or off, either once or again after each opening of a list.
 */
#include "RefListRights.h"

#include "p2RefElementOrgsUnit.h"
#include "p2RefUnit.h"

#include <QAction>
#include <vector>

void SetRecordActionsAllowed(std::initializer_list<QAction *> Actions, bool Allowed, bool Visible)
{
    for (QAction *a : Actions) {
        // Null entries are skipped.
        if (!a)
            continue;
        a->setEnabled(Allowed);
        if (Visible)
            a->setVisible(Allowed);
    }
}

void KeepRecordActionsByPolicy(Tp2RefForm *Form, std::initializer_list<QAction *> Actions, const char *PolicyKey, bool Visible)
{
    // The array behind an initializer_list ends with the call, so the later runs need this copy.
    const std::vector<QAction *> list(Actions);
    const QString key = QString::fromLatin1(PolicyKey);
    auto apply = [list, key, Visible] {
        // An empty key allows the actions without asking the policy.
        const bool allowed = key.isEmpty() || RefCheckPolicy(key);
        for (QAction *a : list)
            SetRecordActionsAllowed({a}, allowed, Visible);
    };
    apply();
    QObject::connect(Form, &Tp2RefForm::tableOpened, Form, apply);
}
