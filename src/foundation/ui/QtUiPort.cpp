#include "QtUiPort.h"

#include "DesktopAlert.h"
#include "MainThread.h"
#include "QueryDialogsQt.h"
#include "zvWaitunitF4.h"

#include <QApplication>

HintHandle TQtUiPort::PrepareHint(const HintSpec &spec)
{
    // Handles of closed alerts are forgotten as new ones come.
    for (auto it = FAlerts.begin(); it != FAlerts.end();)
        it = it.value() ? std::next(it) : FAlerts.erase(it);
    auto *alert = new TDesktopAlert(spec);
    const HintHandle h = FNext++;
    FAlerts.insert(h, alert);
    return h;
}

void TQtUiPort::ShowHint(HintHandle hint)
{
    if (TDesktopAlert *a = Alert(hint))
        a->Execute();
}

HintHandle TQtUiPort::RefreshHint(const HintSpec &spec)
{
    const auto items = AlertStack().Items();
    if (items.isEmpty())
        return 0;
    TDesktopAlert *oldest = items.first();
    oldest->Refresh(spec.Header, spec.Msg, spec.Sec * 1000);
    for (auto it = FAlerts.cbegin(); it != FAlerts.cend(); ++it)
        if (it.value() == oldest)
            return it.key();
    const HintHandle h = FNext++;
    FAlerts.insert(h, oldest);
    return h;
}

void TQtUiPort::CloseHints() { AlertStack().CloseAll(); }

int TQtUiPort::HintsCount() { return AlertStack().Count(); }

TDesktopAlert *TQtUiPort::Alert(HintHandle hint) const { return FAlerts.value(hint).data(); }

std::unique_ptr<IWaitView> TQtUiPort::CreateWaitView(TMyWait &wait) { return std::make_unique<TQtWaitView>(wait); }

void TQtUiPort::Beep() { QApplication::beep(); }

void TQtUiPort::Message(TMessageKind kind, const QString &text, const QString &caption)
{
    ShowMessageDialog(kind, text, caption);
}

int TQtUiPort::Confirm(const ConfirmSpec &spec) { return ShowConfirmDialog(spec); }

bool TQtUiPort::Query(QuerySpec &spec) { return ShowQueryDialog(spec); }

std::shared_ptr<TQtUiPort> InstallQtUiPort()
{
    auto port = std::make_shared<TQtUiPort>();
    SetUiPort(port);
    return port;
}

TQtUiScope::TQtUiScope() : FPrevious(SetUiPort(std::make_shared<TQtUiPort>())) {}

TQtUiScope::~TQtUiScope()
{
    TearDownMainThreadSingletons();
    SetUiPort(FPrevious);
}
