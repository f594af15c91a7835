#pragma once
// Starting outside programs and documents, with and without waiting, from a program name or
// a whole command line (also offered to user scripts).
//
// No shell ever sees the line: the parameters are split into an argument list (double or
// single quotes group words; nothing else — variables, globs, ";", pipes — is interpreted)
// and the program is started directly. A name that is not a program (a document, a folder,
// an address such as "https://…" or "mailto:…") is opened by the desktop's default handler.
#include <QString>
#include <QStringList>

// How the program's window should appear. Other programs' windows cannot be told that here:
// the value is accepted and ignored.
enum TExecState { esNormal, esMinimized, esMaximized, esHidden };

struct CommandLineREC
{
    QString FileName;
    QString Params;
};

// The program part and the parameters of a command line: a first double quote or apostrophe
// delimits the program name, otherwise the first blank does.
void SplitCommandLine(const QString &CommandLine, CommandLineREC &Rec);
// The parameters as an argument list: blanks separate, quotes group (and are removed).
QStringList SplitCommandParams(const QString &Params);

// Results of FileExecute: above 32 on success; 2 when the program or document is not found,
// 5 when it may not be started, 31 when nothing can open it.
constexpr int ExecuteStarted = 33;
int FileExecute(const QString &FileName, const QString &Params, const QString &StartDir,
                TExecState InitialState = esNormal);
// The line split by SplitCommandLine; the folder of the program name is the start folder.
int FileExecute(const QString &CommandLine, TExecState InitialState = esNormal);

// The program's exit code after it ended; 259 when the wait ended because the application is
// closing (the program goes on running). A start that fails gives the system's error code
// (2 not found, 13 not permitted …) or 1 when that is 0. A document opened by its handler
// gives 0 at once (there is no process of ours to wait for).
constexpr int ExecuteStillActive = 259;
int FileExecuteWait(const QString &FileName, const QString &Params, const QString &StartDir,
                    TExecState InitialState = esNormal);
int FileExecuteWait(const QString &CommandLine, TExecState InitialState = esNormal);
