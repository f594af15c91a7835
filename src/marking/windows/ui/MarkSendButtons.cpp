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
        for (int dt = 0; dt < 2; ++dt) {
            auto *a = new QAction(QString::fromUtf8(dt ? s.DTCaption : s.PlainCaption), F);
            a->setObjectName(QString::fromLatin1(dt ? s.DT : s.Plain));
            a->setProperty("markRun", QString::fromLatin1(s.Run));
            menu->addAction(a);
            if (!dt)
                menu->setDefaultAction(a);
            QObject::connect(a, &QAction::triggered, F, [F, a, dt, &Runs] {
                const MarkSendAction *run = runOf(a, Runs);
                if (!run || !F->CheckTable())
                    return;
                MarkSendContext c;
                c.Table = &F->Table;
                c.Keys = run->Scope == MarkScope::Rows ? F->SelectedKeys() : QStringList();
                if (c.Keys.isEmpty())
                    c.Keys << F->CurrentKey();
                c.Current = F->CurrentKey();
                c.DT = dt == 1;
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
        F->ToolBar->insertWidget(before, button);
        if (s.GroupEnd)
            F->ToolBar->insertSeparator(before);
        out.Buttons.push_back(button);
    }
    UpdateMarkSendStates(out, Runs);
    return out;
}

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
