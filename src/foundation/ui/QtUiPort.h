#pragma once
// The window implementation of the user-interface port, installed by the program.
#include "UiPort.h"

#include <QHash>
#include <QPointer>

class TDesktopAlert;

class TQtUiPort : public IUiPort
{
public:
    HintHandle PrepareHint(const HintSpec &spec) override;
    void ShowHint(HintHandle hint) override;
    HintHandle RefreshHint(const HintSpec &spec) override;
    void CloseHints() override;
    void CloseHintsOf(const QString &cause) override;
    int HintsCount() override;
    std::unique_ptr<IWaitView> CreateWaitView(TMyWait &wait) override;
    void Beep() override;
    void Message(TMessageKind kind, const QString &text, const QString &caption) override;
    int Confirm(const ConfirmSpec &spec) override;
    bool Query(QuerySpec &spec) override;
    // A QMessageBox with the Russian button captions; Esc gives mrCancel when Cancel is offered,
    // else the last button's result.
    int MessageDlg(TMsgDlgType type, const QString &text, int buttons) override;
    // Notification pop-ups: shown by the pop-up stack a higher library installs; none before.
    HintHandle ShowNotifyPopup(const NotifyPopupSpec &spec) override;
    void CloseNotifyPopup(HintHandle popup) override;
    struct NotifyPopupHooks
    {
        std::function<HintHandle(const NotifyPopupSpec &)> Show;
        std::function<void(HintHandle)> Close;
    };
    static void SetNotifyPopupHooks(NotifyPopupHooks hooks);

    // The alert window of a handle, nullptr when it is gone.
    TDesktopAlert *Alert(HintHandle hint) const;

private:
    QHash<HintHandle, QPointer<TDesktopAlert>> FAlerts;
    HintHandle FNext = 1;
};

// Installs the window port; returns it.
std::shared_ptr<TQtUiPort> InstallQtUiPort();

// For the program's start-up, right after the application object: installs the window
// port; at its end the main-thread singletons are torn down (reverse order of creation)
// and the previous port is put back.
class TQtUiScope
{
public:
    TQtUiScope();
    ~TQtUiScope();
    TQtUiScope(const TQtUiScope &) = delete;
    TQtUiScope &operator=(const TQtUiScope &) = delete;

private:
    std::shared_ptr<IUiPort> FPrevious;
};
