#pragma once
// Runs a command line (the script subsystem's command runner), found in the service
// registry. The command is started as a program with an argument list, never through a
// shell.
#include <QString>

class ICommandRunner
{
public:
    virtual ~ICommandRunner() = default;
    // kind 0: chosen by the command's file extension. Throws on failure.
    virtual void ExecuteCommand(const QString &commandLine, int kind) = 0;
};
