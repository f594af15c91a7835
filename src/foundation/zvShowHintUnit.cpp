/*
 * Turns a message into an alert description and hands it to the user-interface port, which keeps
 * the alerts and returns handles to them. Creating an alert is preparing it and then showing it;
 * the Prepare functions stop after the first step, so the caller must show the handle. The letter
 * variants only fix the alert kind. Clicks go the other way: a posted call runs the alert's
 * command later, and a failure there comes back as a new error alert.
 */
#include "zvShowHintUnit.h"

#include "ActiveProcessUnit.h"
#include "Exceptions.h"
#include "ServiceRegistry.h"

namespace {
bool gHintsBottom = false;
bool gHintsDisplace = false;
} // namespace

HintSpec MakeHintSpec(const QString &Msg, const QString &Header, int Sec, TMsgDlgType HintType,
                      const QString &CommandLine)
{
    HintSpec s;
    s.Msg = Msg;
    s.Header = Header;
    s.HintType = HintType;
    s.CommandLine = CommandLine;
    s.Prepared = dt::Now();
    // Only warnings and errors fill in an empty header, and only they treat -1 as a request for
    // their own time.
    if (HintType == mtWarning) {
        if (s.Header.isEmpty())
            s.Header = QStringLiteral("Внимание");
        if (Sec == -1)
            Sec = 60;
    } else if (HintType == mtError) {
        if (s.Header.isEmpty())
            s.Header = QStringLiteral("Ошибка");
        if (Sec == -1)
            Sec = 600;
    }
    // Runs after the kind's own time was put in, so -1 for a warning is already 60 here. A -1 for
    // another kind, or -5 for any kind, falls to HintDefaultSeconds, while 0 is kept as given.
    s.Sec = Sec >= 0 ? Sec : HintDefaultSeconds;
    return s;
}

HintHandle PrepareHint(const QString &Msg, const QString &Header, int Sec, TMsgDlgType HintType,
                       const QString &CommandLine)
{
    return UiPort().PrepareHint(MakeHintSpec(Msg, Header, Sec, HintType, CommandLine));
}

HintHandle PrepareHintW(const QString &Msg, const QString &Header, int Sec, const QString &CommandLine)
{
    return PrepareHint(Msg, Header, Sec, mtWarning, CommandLine);
}
HintHandle PrepareHintE(const QString &Msg, const QString &Header, int Sec, const QString &CommandLine)
{
    return PrepareHint(Msg, Header, Sec, mtError, CommandLine);
}
HintHandle PrepareHintI(const QString &Msg, const QString &Header, int Sec, const QString &CommandLine)
{
    return PrepareHint(Msg, Header, Sec, mtInformation, CommandLine);
}
HintHandle PrepareHintC(const QString &Msg, const QString &Header, int Sec, const QString &CommandLine)
{
    return PrepareHint(Msg, Header, Sec, mtConfirmation, CommandLine);
}

HintHandle CreateHint(const QString &Msg, const QString &Header, int Sec, TMsgDlgType HintType,
                      const QString &CommandLine)
{
    const HintHandle h = PrepareHint(Msg, Header, Sec, HintType, CommandLine);
    UiPort().ShowHint(h);
    return h;
}

HintHandle CreateHintW(const QString &Msg, const QString &Header, int Sec, const QString &CommandLine)
{
    return CreateHint(Msg, Header, Sec, mtWarning, CommandLine);
}
HintHandle CreateHintE(const QString &Msg, const QString &Header, int Sec, const QString &CommandLine)
{
    return CreateHint(Msg, Header, Sec, mtError, CommandLine);
}
HintHandle CreateHintI(const QString &Msg, const QString &Header, int Sec, const QString &CommandLine)
{
    return CreateHint(Msg, Header, Sec, mtInformation, CommandLine);
}
HintHandle CreateHintC(const QString &Msg, const QString &Header, int Sec, const QString &CommandLine)
{
    return CreateHint(Msg, Header, Sec, mtConfirmation, CommandLine);
}

// Does not go through CreateHint, because the cause must be in the description before the port
// receives it. CloseHintsOf with the same text finds the alert again.
HintHandle CreateHintFor(const QString &Cause, const QString &Msg, const QString &Header, int Sec,
                         TMsgDlgType HintType)
{
    HintSpec s = MakeHintSpec(Msg, Header, Sec, HintType, QString());
    s.Cause = Cause;
    const HintHandle h = UiPort().PrepareHint(s);
    UiPort().ShowHint(h);
    return h;
}

void CloseHintsOf(const QString &Cause)
{
    // Alerts made without a cause should not be closed as a group, so an empty cause does nothing.
    if (!Cause.isEmpty())
        UiPort().CloseHintsOf(Cause);
}

HintHandle RefreshHint(const QString &Msg, const QString &Header, int Sec, TMsgDlgType HintType,
                       const QString &CommandLine)
{
    if (UiPort().HintsCount() == 0)
        return CreateHint(Msg, Header, Sec, HintType, CommandLine);
    // Filled directly and not through MakeHintSpec, so the kind brings no header or time of its
    // own. With Sec -1 and mtError a reused alert gets 10 seconds, while one created by either
    // fallback gets 600.
    HintSpec s;
    s.Msg = Msg;
    s.Header = Header;
    s.Sec = Sec >= 0 ? Sec : HintDefaultSeconds;
    s.HintType = HintType;
    s.CommandLine = CommandLine;
    s.Prepared = dt::Now();
    const HintHandle h = UiPort().RefreshHint(s);
    // A null handle means that no alert was reused, which can happen even after the count was
    // above zero; a new alert then carries the message.
    return h ? h : CreateHint(Msg, Header, Sec, HintType, CommandLine);
}

void CloseHints() { UiPort().CloseHints(); }
int GetHintsCount() { return UiPort().HintsCount(); }

void SetHintsBottom(bool bottom) { gHintsBottom = bottom; }
bool HintsBottom() { return gHintsBottom; }
void SetHintsDisplace(bool newestFirst) { gHintsDisplace = newestFirst; }
bool HintsDisplace() { return gHintsDisplace; }

void DesktopAlertDoCommandLine(const QString &commandLine)
{
    try {
        const auto runner = GetService<ICommandRunner>();
        // Thrown only to reach the handler below, so a missing runner is reported in the same way
        // as a failed command.
        if (!runner)
            throw Exception(QStringLiteral("Не задан исполнитель команд: команда \"%1\" не выполнена").arg(commandLine));
        runner->ExecuteCommand(commandLine, 0);
    } catch (const Exception &e) {
        // Exception carries its text as a QString, while other standard exceptions offer only
        // bytes in the local encoding. Both alerts pass -1 with mtError and so stay for 600
        // seconds.
        CreateHint(e.message(), QStringLiteral("Ошибка команды, связанной с окном уведомления"), -1, mtError);
    } catch (const std::exception &e) {
        CreateHint(QString::fromLocal8Bit(e.what()), QStringLiteral("Ошибка команды, связанной с окном уведомления"), -1, mtError);
    }
}

void PostHintCommand(const QString &commandLine)
{
    // The command is captured by value because the call runs after this function has returned,
    // when the caller's string may be gone.
    PostDeferredCall(nullptr, 0, [commandLine](QObject *) { DesktopAlertDoCommandLine(commandLine); },
                     QStringLiteral("TDesktopAlertHelper.DesktopAlertDoCommandLine"));
}

void PostCloseHints()
{
    PostDeferredCall(nullptr, 0, [](QObject *) { CloseHints(); },
                     QStringLiteral("TDesktopAlertHelper.DesktopAlertCloseHints"));
}
