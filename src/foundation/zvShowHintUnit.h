#pragma once
// Desktop alerts: the system's way of telling the user something without stopping the
// work. Every routine dispatches through the user-interface port (UiPort.h).
#include "CommandRunner.h"
#include "UiPort.h"

#include <QString>
#include <memory>

// The general default display time (seconds).
constexpr int HintDefaultSeconds = 10;

// The alert as the kind makes it: default header for warnings and errors, and the kind's
// seconds for exactly -1 (60 warning, 600 error); other negative values give 10.
HintSpec MakeHintSpec(const QString &Msg, const QString &Header, int Sec, TMsgDlgType HintType,
                      const QString &CommandLine);

HintHandle PrepareHint(const QString &Msg, const QString &Header = {}, int Sec = -1,
                       TMsgDlgType HintType = mtCustom, const QString &CommandLine = {});
HintHandle PrepareHintW(const QString &Msg, const QString &Header = {}, int Sec = -1, const QString &CommandLine = {});
HintHandle PrepareHintE(const QString &Msg, const QString &Header = {}, int Sec = -1, const QString &CommandLine = {});
HintHandle PrepareHintI(const QString &Msg, const QString &Header = {}, int Sec = -1, const QString &CommandLine = {});
HintHandle PrepareHintC(const QString &Msg, const QString &Header = {}, int Sec = -1, const QString &CommandLine = {});

HintHandle CreateHint(const QString &Msg, const QString &Header = {}, int Sec = -1,
                      TMsgDlgType HintType = mtCustom, const QString &CommandLine = {});
HintHandle CreateHintW(const QString &Msg, const QString &Header = {}, int Sec = -1, const QString &CommandLine = {});
HintHandle CreateHintE(const QString &Msg, const QString &Header = {}, int Sec = -1, const QString &CommandLine = {});
HintHandle CreateHintI(const QString &Msg, const QString &Header = {}, int Sec = -1, const QString &CommandLine = {});
HintHandle CreateHintC(const QString &Msg, const QString &Header = {}, int Sec = -1, const QString &CommandLine = {});

// An alert that tells of a state that ends (Cause, see HintSpec): it leaves when the code that
// sees the state end calls CloseHintsOf(Cause), or at its display time, whichever comes first.
HintHandle CreateHintFor(const QString &Cause, const QString &Msg, const QString &Header = {}, int Sec = -1,
                         TMsgDlgType HintType = mtCustom);
// Closes the alerts of the cause (their state has ended); the others stay.
void CloseHintsOf(const QString &Cause);

// Reuses the oldest alert (display time Sec, or 10 s when negative; header and text
// replaced; kind and command ignored); with no alert, CreateHint.
HintHandle RefreshHint(const QString &Msg, const QString &Header = {}, int Sec = -1,
                       TMsgDlgType HintType = mtCustom, const QString &CommandLine = {});
// Closes every alert, the last one first.
void CloseHints();
int GetHintsCount();
inline int HintsCount() { return GetHintsCount(); }

// Process-wide switches kept by the local settings: alerts at the bottom right corner
// (HintsBottom) and the newest alert at the corner (HintsDisplace).
void SetHintsBottom(bool bottom);
bool HintsBottom();
void SetHintsDisplace(bool newestFirst);
bool HintsDisplace();

// Runs an alert's command (for clicked alerts): through the command runner; an error is
// reported as an error alert with the header "Ошибка команды, связанной с окном уведомления".
void DesktopAlertDoCommandLine(const QString &commandLine);
// Posts the command on the deferred-call queue with delay 0 (a click on the alert's text).
void PostHintCommand(const QString &commandLine);
// Posts CloseHints on the deferred-call queue with delay 0 ("Закрыть все").
void PostCloseHints();

