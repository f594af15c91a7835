#pragma once
// What the global exception report keeps apart from its windows: the error file in the
// data folder's "Errors" folder, the advice text per exception class, the script error
// record, and the exception hook the program sets once the database is connected.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

class QObject;

// The data folder + "Errors/err_" + the local time as yyyy_mm_dd_hh_nn_ss_z (milliseconds
// without leading zeros) + ".log".
QString GetErrorReportFileName();

// Writes "Ошибка: " + message, "Класс ошибки: " + class name, an empty line and the stack,
// one frame per line, Windows-1251 with CR LF, to a new file named by the time. Nothing is
// written without a stack. Returns the file name, empty when nothing was written (no stack,
// or the folder or file could not be made).
QString SaveErrorReport(const QString &message, const QString &className, const QStringList &stack);

// Stack lines of backtrace_symbols as routine + offset ("Routine(int)+0x1a"), the address
// where the routine is unknown.
QStringList FormatStackFrames(const QStringList &frames);
// The current thread's stack, formatted, without the frames of this call.
QStringList CurrentStack();

// The advice for an exception of exactly this class (a descendant does not match).
QString ExceptionComment(const QString &className, const QString &message);

// The class name and message of any exception: our hierarchy's own, else "std::exception"
// descendants by their type name.
struct TExceptionInfo
{
    QString Message;
    QString ClassName;
    QStringList Stack;           // formatted; empty when the exception carries none
    bool Silent = false;         // the user's cancellation (EAbort)
};
TExceptionInfo DescribeException(const std::exception &e);
// The text the report shows for an exception in place of its message (an engine error in the
// user's words); empty keeps the message. The data module installs it; none by default.
void SetExceptionTextHook(std::function<QString(const std::exception &e)> hook);
// Exceptions the report passes over silently besides EAbort: the data module installs the loss
// of the database connection, of which its own alert tells (one per outage) while it restores
// the connections. Empty by default.
void SetSilentExceptionFilter(std::function<bool(const std::exception &e)> filter);

// An error of a user script as the interpreter reports it. Line and Column are 0-based.
struct TScriptErrorRec
{
    QString Message;
    int Line = 0;
    int Column = 0;
    QString UnitName;            // the script's source (its name)
    QString SourceLine;          // the text of the line
};
// "Строка: %d\r\nПозиция: %d\r\n%s" with line + 1, position + 1 and the source line.
QString ScriptErrorComment(const TScriptErrorRec &rec);

// Called with the sender and the exception before the report window shows; empty by default.
using TExceptionHook = std::function<void(QObject *sender, const std::exception &e)>;
void SetExceptionHook(TExceptionHook hook);
const TExceptionHook &ExceptionHook();
