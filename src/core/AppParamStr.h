#pragma once
// The command line as named values: "-NAME value", "/NAME value", "-NAME=VALUE" and bare
// switches. Names are upper-cased and looked up without regard to case; a switch without a
// value reads as empty text. U and USERNAME stand for USER, P and PASS for PASSWORD, DB for
// DATABASE (only for a switch written without "="). Each user creates its own short-lived
// parser over the process's arguments (or a given argument vector, parameter 0 the program).
#include "StringList.h"

#include <QString>
#include <QStringList>

class ScriptRegistry;

// The process's arguments, the program first.
QStringList ProcessArguments();

// The first line of a password file, or empty text unless it is a regular file that only
// its owner may read or write (no rights for group or others).
QString ReadPasswordFile(const QString &path);

class TAppParamStr
{
public:
    TAppParamStr();
    explicit TAppParamStr(const QStringList &arguments);

    // Parses the arguments into the list; a second call adds them once more.
    void Check();

    bool Find(const QString &ParamName) const;
    // The trimmed value of the first line of the name; empty when absent.
    QString Values(const QString &Name) const;
    int Count() const { return FList.Count(); }
    // NAME=VALUE lines, the password shown as "***".
    QString GetAllParams() const;

    QString UserName() const { return Values(QStringLiteral("USER")); }
    // PASSWORD; without it, the first line of the file named by PASSWORDFILE when only its
    // owner may read it.
    QString Password() const;
    QString Database() const { return Values(QStringLiteral("DATABASE")); }
    QString Server() const { return Values(QStringLiteral("SERVER")); }
    QString Port() const { return Values(QStringLiteral("PORT")); }
    QString ClientLib() const { return Values(QStringLiteral("CLIENTLIB")); }
    QString MainScriptLog() const { return Values(QStringLiteral("SCRIPTLOG")); }
    bool Auto() const { return Find(QStringLiteral("AUTO")); }
    bool HasExit() const { return Find(QStringLiteral("TERMINATE")) || Find(QStringLiteral("EXIT")); }
    bool Terminate() const { return HasExit(); }
    bool HasTerminate() const { return HasExit(); }
    bool NoSave() const { return Find(QStringLiteral("NOSAVE")); }
    bool NoSysTray() const { return Find(QStringLiteral("NOSYSTRAY")); }
    // The program's folder with a trailing "/".
    QString AppPath() const;
    // The Index-th script (SCRIPT, SCRIPT0, SCRIPT1 … in command-line order), from 0.
    QString MainScript(int Index = 0) const;
    // SCRIPT + Num; for 0 SCRIPT, or SCRIPT0 when that is empty.
    QString MainScriptByNUMBER(int Num) const;

    // The whole command line for the log, with the values of PASSWORD, P and PASS as "***".
    QString CommandLineForLog() const;
    const QStringList &Arguments() const { return FArgs; }

private:
    QStringList FArgs;
    StringList FList;
};

// Waits the seconds of SLEEP (a value that is not a number waits nothing) through the
// foundation's sleep, which tests replace.
void SleepFromCommandLine();
void SleepFromCommandLine(const QStringList &arguments);

// The script module TCallMethodAppParamStr: ParamStr and ParamCount (each when no binding
// declares the name already) and the class TAppParamStr.
void RegisterCallMethodAppParamStr(ScriptRegistry &registry);
