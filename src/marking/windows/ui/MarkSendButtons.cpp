/*
 * Builds the sending buttons on a marks list's toolbar and runs what their menu items stand for.
 * An item carries its descriptor's name in the markRun property; runOf turns it into the
 * MarkSendAction both when the item is triggered and when the states are refreshed. A trigger
 * fills a MarkSendContext from the list and hands it to RunMarkSend.
 */
#include "MarkSendButtons.h"

#include "MarkSendRun.h"
#include "MarksListForm.h"
#include "zvControls.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace {

const MarkSendAction *runOf(QAction *a, const std::vector<MarkSendAction> &runs)
{
    return FindMarkAction(runs, a->property("markRun").toString());
}

} // namespace

// Runs is captured by reference in the handlers, so the vector must live as long as the form's
// actions. Hint is dereferenced and so must not be null; an empty string selects the plain
// caption.
MarkSendButtons AddMarkSendButtons(TMarksListForm *F, const std::vector<MarkSendButtonSpec> &Specs,
                                   const std::vector<MarkSendAction> &Runs)
{
    MarkSendButtons out;
    QAction *before = F->BtnChangeAccept;
    for (const MarkSendButtonSpec &s : Specs) {
        auto *menu = new QMenu(F);
        auto *button = new QToolButton(F->ToolBar);
        button->setObjectName(QString::fromLatin1(s.Button));
        button->setText(QString::fromUtf8(s.Caption));
        button->setToolTip(QString::fromUtf8(*s.Hint ? s.Hint : s.PlainCaption));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setMenu(menu);
        // The items: plain, the kind variant when there is one, the dated variant.
        std::vector<std::pair<const char *, const char *>> items = {{s.Plain, s.PlainCaption}};
        if (s.Type)
            items.push_back({s.Type, s.TypeCaption});
        items.push_back({s.DT, s.DTCaption});
        // With a Type there are three items: k = 0 plain, 1 kind, 2 dated. Without it there are
        // two, and k = 1 is the dated one.
        for (size_t k = 0; k < items.size(); ++k) {
            // The last item is the dated variant, a middle one the kind variant.
            const bool dt = k + 1 == items.size(), type = k > 0 && !dt;
            auto *a = new QAction(QString::fromUtf8(items[k].second), F);
            a->setObjectName(QString::fromLatin1(items[k].first));
            a->setProperty("markRun", QString::fromLatin1(s.Run));
            menu->addAction(a);
            if (k == 0)
                menu->setDefaultAction(a);
            QObject::connect(a, &QAction::triggered, F, [F, a, dt, type, &Runs] {
                const MarkSendAction *run = runOf(a, Runs);
                if (!run || !F->CheckTable())
                    return;
                MarkSendContext c;
                c.Table = &F->Table;
                // Rows scope sends the selected rows; with none selected, or with another scope,
                // the current row alone is sent.
                c.Keys = run->Scope == MarkScope::Rows ? F->SelectedKeys() : QStringList();
                if (c.Keys.isEmpty())
                    c.Keys << F->CurrentKey();
                c.Current = F->CurrentKey();
                c.DT = dt;
                c.Type = type;
                c.Dialogs = dynamic_cast<IMarkSendDialogs *>(F);
                // The context gets a raw pointer, so the local port has to last until RunMarkSend
                // returns.
                const auto port = MarkSenders();
                c.Port = port.get();
                c.WaitOwner = F;
                c.Log = [F](const QString &t, bool w, bool e) { F->AddLog(t, w, e); };
                c.Reload = [F] { F->ActionRefreshExecute(); };
                RunMarkSend(*run, c);
            });
            out.Actions.push_back(a);
        }
        QObject::connect(button, &QToolButton::clicked, F, [button] { ClickDropdownBtn(button); });
        // After the scheme change: before the action that follows it.
        QAction *at = before;
        // If the change action is the last one, value() gives null, and inserting before null
        // appends to the toolbar.
        if (s.AfterChange) {
            const QList<QAction *> all = F->ToolBar->actions();
            at = all.value(all.indexOf(before) + 1);
        }
        F->ToolBar->insertWidget(at, button);
        if (s.GroupEnd)
            F->ToolBar->insertSeparator(at);
        out.Buttons.push_back(button);
    }
    UpdateMarkSendStates(out, Runs);
    return out;
}

// A trigger is passed on to Action, so the same handlers run whichever item is used. The enabled
// state is copied at once and again on each changed signal.
QAction *AddMarkSendProxy(QMenu *Menu, QAction *Before, QAction *Action, const QString &Caption)
{
    auto *p = new QAction(Caption, Menu);
    p->setEnabled(Action->isEnabled());
    QObject::connect(p, &QAction::triggered, Action, &QAction::trigger);
    QObject::connect(Action, &QAction::changed, p, [p, Action] { p->setEnabled(Action->isEnabled()); });
    Menu->insertAction(Before, p);
    return p;
}

// Only the first routine of a run is asked of the port. The items go first because a button's
// state is worked out from theirs: one enabled item is enough.
void UpdateMarkSendStates(const MarkSendButtons &B, const std::vector<MarkSendAction> &Runs)
{
    const auto port = MarkSenders();
    for (QAction *a : B.Actions) {
        const MarkSendAction *run = runOf(a, Runs);
        a->setEnabled(run && !run->Routines.empty() && port->Offers(run->Routines.front()));
    }
    for (QToolButton *b : B.Buttons) {
        bool any = false;
        for (QAction *a : b->menu()->actions())
            any = any || a->isEnabled();
        b->setEnabled(any);
    }
}
