#pragma once
// Runs a command line (the script subsystem's command runner), found in the service
// registry. The command is started as a program with an argument list, never through a
// shell.
#include "Exceptions.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <vector>

class ICommandRunner
{
public:
    virtual ~ICommandRunner() = default;
    // kind 0: chosen by the command's file extension. Throws on failure.
    virtual void ExecuteCommand(const QString &commandLine, int kind) = 0;
    // The full form: the caller's variables ("name" or "name:type") with their values, objects
    // kept alive after the call unless freeAfter; returns the command's result text.
    virtual QString ExecuteCommandEx(const QString &commandLine, int kind, const QStringList &varNames,
                                     const std::vector<Variant> &varValues, bool freeAfter)
    {
        if (!varNames.isEmpty() && !varValues.empty())
            throw Exception(QStringLiteral("Исполнитель команд не принимает переменных"));
        ExecuteCommand(commandLine, kind);
        return QString();
    }
};
