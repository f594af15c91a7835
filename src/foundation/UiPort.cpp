/*
 * Holds the installed port and the answers of one that shows nothing. UiPort() creates a recording
 * port whenever the slot is empty, and the default MessageDlg answers as if the box were closed.
 */
#include "UiPort.h"

#include "RecordingUiPort.h"

namespace {
std::shared_ptr<IUiPort> &installedPort()
{
    static std::shared_ptr<IUiPort> port;
    return port;
}
} // namespace

IUiPort &UiPort()
{
    auto &p = installedPort();
    if (!p)
        p = std::make_shared<TRecordingUiPort>();
    return *p;
}

// The caller receives the old port's ownership; references taken from UiPort() earlier last only
// while someone keeps it. Installing null makes the next UiPort() create a recording port.
std::shared_ptr<IUiPort> SetUiPort(std::shared_ptr<IUiPort> port)
{
    auto previous = std::move(installedPort());
    installedPort() = std::move(port);
    return previous;
}

int MsgDlgButtonResult(TMsgDlgBtn button)
{
    // Indexed by TMsgDlgBtn, so the order must follow that enum.
    static const int results[MsgDlgBtnCount] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore,
                                                mrAll, mrNoToAll, mrYesToAll, mrNone};
    return button >= 0 && button < MsgDlgBtnCount ? results[button] : mrNone;
}

QString MsgDlgButtonCaption(TMsgDlgBtn button)
{
    static const char *const captions[MsgDlgBtnCount] = {"Да", "Нет", "ОК", "Отмена", "Прервать", "Повторить",
                                                         "Пропустить", "Все", "Нет для всех", "Да для всех", "Справка"};
    return button >= 0 && button < MsgDlgBtnCount ? QString::fromUtf8(captions[button]) : QString();
}

int MsgDlgEscapeResult(int buttons)
{
    if (buttons & (1 << mbCancel))
        return mrCancel;
    // The highest bit counts as the last button: Yes and No (mask 3) give mrNo.
    for (int b = MsgDlgBtnCount - 1; b >= 0; --b)
        if (buttons & (1 << b))
            return MsgDlgButtonResult(TMsgDlgBtn(b));
    return mrOk;
}

int IUiPort::MessageDlg(TMsgDlgType, const QString &, int buttons) { return MsgDlgEscapeResult(buttons); }
HintHandle IUiPort::ShowNotifyPopup(const NotifyPopupSpec &) { return 0; }
void IUiPort::CloseNotifyPopup(HintHandle) {}
