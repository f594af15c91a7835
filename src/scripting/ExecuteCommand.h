#pragma once
// The command runner: one command text becomes a script run, expression values, a report or a
// program start. A command is a file name, optionally followed by "?" and arguments joined by
// "&": named values ("name=value", "name:type=value") and bare arguments.
#include "CommandRunner.h"
#include "Variant.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// Mode: 0 or -1 chosen by the file's extension, 1 program, 2 active script, 3 script, 4 report,
// any other program. Result: the evaluated values of a script's bare arguments joined by ", ",
// a program start's code as decimal text, the warning or error of a refused or failed print,
// otherwise empty. FreeAfter false keeps the created
// host or report manager alive (freed by FreeKeptCommandObjects at shut-down).
void ExecuteCommandEx(const QString &Command, int Mode, const QStringList &VarNames,
                      const std::vector<Variant> &VarValues, bool FreeAfter, QString &Result);
void ExecuteCommand(const QString &Command, int Mode, bool FreeAfter, QString &Result);

// The parts of a command, as the runner reads it.
struct CommandParts
{
    struct Named
    {
        QString name, type, value; // type empty when none was written
    };
    QString file;
    std::vector<Named> named;
    QStringList bare;
};
CommandParts ParseCommand(const QString &Command, int Mode);
// The names of the command kinds 0 to 4, as the scheduler and the watched folders offer them:
// "Отключено", "Программа", "Active Script", "Встроенный скрипт", "Печатная форма".
const QStringList &CommandKindNames();
// The report manager's mode for a report command's first bare argument.
int ReportModeOf(const QString &text);

// The host of the system's active scripts (VBScript, JScript): installed in the ServiceRegistry
// by the unit that provides them; without it active-script commands fail.
class IActiveScript
{
public:
    virtual ~IActiveScript() = default;
    virtual void SetVariable(const QString &Name, const Variant &Value) = 0;
    // Runs the file; a failure leaves ErrorMsg non-empty.
    virtual void ExecScript(const QString &ScriptFile) = 0;
    virtual QString ErrorMsg() const = 0;
    virtual QString ErrorPos() const = 0;
};
class IActiveScriptFactory
{
public:
    virtual ~IActiveScriptFactory() = default;
    virtual std::unique_ptr<IActiveScript> Create() = 0;
};

// The runner as the program's ICommandRunner.
class TCommandRunner : public ICommandRunner
{
public:
    void ExecuteCommand(const QString &commandLine, int kind) override;
    QString ExecuteCommandEx(const QString &commandLine, int kind, const QStringList &varNames,
                             const std::vector<Variant> &varValues, bool freeAfter) override;
};
void RegisterCommandRunner();

// Objects of commands run with FreeAfter false, freed at shut-down (latest first).
void FreeKeptCommandObjects();
int KeptCommandObjectCount();
