#pragma once
// The one handler of every exception that no window handles: the error file in the data
// folder's "Errors" folder, then the report window. Exceptions thrown by event handlers reach
// it through the program's application class; std::terminate covers the rest.
#include "GlobalExceptReport.h"

#include <QApplication>
#include <exception>
#include <functional>

class MyExcClass
{
public:
    // Writes the error file, runs the exception hook, shows the report window. The user's
    // cancellation (EAbort) is silent. An exception raised while the handler runs (the hook's
    // own included) does not enter it again.
    static void MyGlobalExcept(QObject *Sender, const std::exception &E);
    // Any other thrown value.
    static void MyGlobalExceptUnknown(QObject *Sender);
};

// Delivers an event through deliver() and hands what it throws to MyGlobalExcept with the
// receiver as the sender; returns false then.
bool NotifyGuarded(QObject *receiver, const std::function<bool()> &deliver);

// The program's application object.
class TzvApplication : public QApplication
{
    Q_OBJECT
public:
    TzvApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

// Switches the handler on: std::terminate writes the report of an exception that escaped.
// The start-up calls it once, after the local settings are loaded.
void InstallGlobalExceptionHandler();

// The script-error report, shown modally.
void ShowScriptErrorReport(const TScriptErrorRec &rec);
