/*
 * Implements the user-interface port with Qt windows. Alerts are known to callers by numeric
 * handles, which FAlerts maps to guarded pointers, so a closed alert reads as null instead of
 * dangling. Dialog calls pass to modal boxes, and notification pop-ups go to hooks set from
 * elsewhere. TQtUiScope installs the port for its own lifetime and restores the previous one.
 */
#include "QtUiPort.h"

#include "DesktopAlert.h"
#include "MainThread.h"
#include "QueryDialogsQt.h"
#include "WaitForm.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

HintHandle TQtUiPort::PrepareHint(const HintSpec &spec)
{
    // Handles of closed alerts are forgotten as new ones come.
    for (auto it = FAlerts.begin(); it != FAlerts.end();)
        it = it.value() ? std::next(it) : FAlerts.erase(it);
    auto *alert = new TDesktopAlert(spec);
    // Handles count up from 1, so 0 is free to mean that there is no alert.
    const HintHandle h = FNext++;
    FAlerts.insert(h, alert);
    return h;
}

void TQtUiPort::ShowHint(HintHandle hint)
{
    if (TDesktopAlert *a = Alert(hint))
        a->Execute();
}

// Reuses the first alert on the stack for the new text instead of opening another; returns 0 when
// none is shown.
HintHandle TQtUiPort::RefreshHint(const HintSpec &spec)
{
    const auto items = AlertStack().Items();
    if (items.isEmpty())
        return 0;
    TDesktopAlert *oldest = items.first();
    // Sec is in seconds and the alert takes milliseconds: 5 becomes 5000.
    oldest->Refresh(spec.Header, spec.Msg, spec.Sec * 1000);
    oldest->SetCause(spec.Cause);
    // An alert this port prepared keeps its handle; one that is not in the map is entered under a
    // new handle.
    for (auto it = FAlerts.cbegin(); it != FAlerts.cend(); ++it)
        if (it.value() == oldest)
            return it.key();
    const HintHandle h = FNext++;
    FAlerts.insert(h, oldest);
    return h;
}

void TQtUiPort::CloseHints() { AlertStack().CloseAll(); }

void TQtUiPort::CloseHintsOf(const QString &cause)
{
    // Those shown leave the stack; those prepared and not shown yet go too.
    for (TDesktopAlert *a : AlertStack().Items())
        if (a->Cause() == cause)
            a->CloseNow();
    // Only alerts still in the Prepared state are deleted here. Entries of the closed ones stay
    // until the next PrepareHint sweeps out the null pointers.
    for (auto it = FAlerts.begin(); it != FAlerts.end();) {
        TDesktopAlert *a = it.value();
        if (a && a->Cause() == cause && a->AlertState() == TDesktopAlert::Prepared) {
            delete a;
            it = FAlerts.erase(it);
        } else {
            ++it;
        }
    }
}

int TQtUiPort::HintsCount() { return AlertStack().Count(); }

// An unknown handle yields a default QPointer, so it gives nullptr just like a closed alert.
TDesktopAlert *TQtUiPort::Alert(HintHandle hint) const { return FAlerts.value(hint).data(); }

std::unique_ptr<IWaitView> TQtUiPort::CreateWaitView(TMyWait &wait) { return std::make_unique<TQtWaitView>(wait); }

void TQtUiPort::Beep() { QApplication::beep(); }

void TQtUiPort::Message(TMessageKind kind, const QString &text, const QString &caption)
{
    ShowMessageDialog(kind, text, caption);
}

int TQtUiPort::Confirm(const ConfirmSpec &spec) { return ShowConfirmDialog(spec); }

bool TQtUiPort::Query(QuerySpec &spec) { return ShowQueryDialog(spec); }

int TQtUiPort::MessageDlg(TMsgDlgType type, const QString &text, int buttons)
{
    // Indexed by the dialog type, so the order must match the enumeration from mtWarning to
    // mtConfirmation; other types take the application title.
    static const char *const captions[] = {"Предупреждение", "Ошибка", "Информация", "Подтверждение"};
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("MessageDlg"));
    box.setWindowTitle(type >= mtWarning && type <= mtConfirmation ? QString::fromUtf8(captions[type])
                                                                   : qApp->property("ApplicationTitle").toString());
    box.setIcon(type == mtWarning ? QMessageBox::Warning
                : type == mtError ? QMessageBox::Critical
                : type == mtInformation ? QMessageBox::Information
                : type == mtConfirmation ? QMessageBox::Question
                                         : QMessageBox::NoIcon);
    box.setText(text);
    // The mask keeps only the bits of existing buttons; with a count of 3 it would be 7. A set
    // with no valid bit falls back to a single OK, so the box can be closed.
    if ((buttons & ((1 << MsgDlgBtnCount) - 1)) == 0)
        buttons = 1 << mbOK;
    // Maps each button to its result, because with custom buttons the return value of exec() does
    // not identify the choice.
    QHash<QAbstractButton *, int> results;
    QPushButton *first = nullptr, *last = nullptr, *cancel = nullptr;
    for (int b = 0; b < MsgDlgBtnCount; ++b) {
        if (!(buttons & (1 << b)))
            continue;
        // every button ends the box with its own result, so all take the same role
        QPushButton *btn = box.addButton(MsgDlgButtonCaption(TMsgDlgBtn(b)), QMessageBox::AcceptRole);
        results.insert(btn, MsgDlgButtonResult(TMsgDlgBtn(b)));
        if (!first)
            first = btn;
        if (b == mbCancel)
            cancel = btn;
        last = btn;
    }
    // The first button in enumeration order answers Enter; Escape goes to Cancel or, without it,
    // to the last button.
    box.setDefaultButton(first);
    box.setEscapeButton(cancel ? cancel : last);
    box.exec();
    QAbstractButton *clicked = box.clickedButton();
    // The fallback covers a box that ended without a clicked button.
    return clicked && results.contains(clicked) ? results.value(clicked) : MsgDlgEscapeResult(buttons);
}

namespace {
// One set of hooks for the whole process, shared by every port object, since the setter is static.
TQtUiPort::NotifyPopupHooks &notifyPopupHooks()
{
    static TQtUiPort::NotifyPopupHooks h;
    return h;
}
} // namespace

void TQtUiPort::SetNotifyPopupHooks(NotifyPopupHooks hooks) { notifyPopupHooks() = std::move(hooks); }

HintHandle TQtUiPort::ShowNotifyPopup(const NotifyPopupSpec &spec)
{
    // Without a hook nothing is shown, and the caller gets handle 0.
    return notifyPopupHooks().Show ? notifyPopupHooks().Show(spec) : 0;
}

void TQtUiPort::CloseNotifyPopup(HintHandle popup)
{
    if (notifyPopupHooks().Close)
        notifyPopupHooks().Close(popup);
}

std::shared_ptr<TQtUiPort> InstallQtUiPort()
{
    auto port = std::make_shared<TQtUiPort>();
    SetUiPort(port);
    return port;
}

// SetUiPort returns the port it replaces; holding it here keeps that port alive until the
// destructor puts it back.
TQtUiScope::TQtUiScope() : FPrevious(SetUiPort(std::make_shared<TQtUiPort>())) {}

TQtUiScope::~TQtUiScope()
{
    // The singletons go first, while this port is still installed, so anything they do with the
    // port during teardown reaches the same one.
    TearDownMainThreadSingletons();
    SetUiPort(FPrevious);
}
