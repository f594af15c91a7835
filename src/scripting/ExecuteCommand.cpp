/*
 * Splits a command text into a file and its arguments, chooses what kind of command it is, and
 * runs it as a script, a report, an active script or a program. ExecuteCommandEx drives this:
 * ParseCommand and kindOf get the same mode, then one run function does the work and reports
 * failure mostly by exception. The object a run creates is destroyed at its end or, on request,
 * moved to a locked process-wide list that FreeKeptCommandObjects empties.
 */
#include "ExecuteCommand.h"
#include "FileExecute.h"
#include "MyFastScript.h"
#include "RepoManagerService.h"
#include "ServiceRegistry.h"

#include <QPointer>
#include <mutex>

namespace {
std::mutex gKeptLock;
// shared_ptr<void> lets objects of different types share one list, each still destroyed by the
// deleter for its real type.
std::vector<std::shared_ptr<void>> gKept;

void keep(std::shared_ptr<void> object)
{
    std::lock_guard lock(gKeptLock);
    gKept.push_back(std::move(object));
}

// What keeps a command's object alive: the host goes when something else deleted it first.
std::shared_ptr<void> holder(TMyFastScript *h)
{
    // The QPointer turns null if the host is deleted elsewhere, and deleting null does nothing.
    // The returned pointer is itself null, yet its deleter still runs when the last copy goes, so
    // do not test it to see whether it holds something.
    QPointer<TMyFastScript> p(h);
    return std::shared_ptr<void>(nullptr, [p](void *) { delete p.data(); });
}
template <class T> std::shared_ptr<void> holder(T *o) { return std::shared_ptr<T>(o); }

// Frees the command's object when the command ends (also by an exception), or keeps it.
template <class T> struct KeepUnlessFreed
{
    // A reference to the caller's pointer, so the keeper must be declared after it: locals are
    // destroyed in reverse order, and the object has to be released before the unique_ptr would
    // delete it.
    std::unique_ptr<T> &object;
    bool free;
    ~KeepUnlessFreed()
    {
        if (!free && object)
            keep(holder(object.release()));
    }
};
template <class T> KeepUnlessFreed(std::unique_ptr<T> &, bool) -> KeepUnlessFreed<T>;

// "name:type" of a caller variable: trimmed name, trimmed type, "Variant" without one.
std::pair<QString, QString> splitTyped(const QString &text)
{
    int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return {text.trimmed(), QStringLiteral("Variant")};
    return {text.left(colon).trimmed(), text.mid(colon + 1).trimmed()};
}

QString extensionOf(const QString &file)
{
    int slash = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
    int dot = file.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: "C:\a.b\run" has no extension, while
    // "/x/rep.fr3" gives ".FR3".
    return dot > slash ? file.mid(dot).toUpper() : QString();
}

enum class Kind { Program, ActiveScript, Script, Report };

// An explicit mode decides alone, whatever the extension; only 0 and -1 look at the file name.
Kind kindOf(const CommandParts &p, int mode)
{
    switch (mode) {
    case 0:
    case -1: break;
    case 2: return Kind::ActiveScript;
    case 3: return Kind::Script;
    case 4: return Kind::Report;
    default: return Kind::Program;
    }
    const QString ext = extensionOf(p.file);
    if (ext == QLatin1String(".FR3") || ext == QLatin1String(".FRF") || ext == QLatin1String(".QRSA") || ext == QLatin1String(".XLS"))
        return Kind::Report;
    // A command such as "?1+2" names no file and is evaluated as a script expression.
    if (p.file.isEmpty() && !p.bare.isEmpty())
        return Kind::Script;
    if (!p.file.isEmpty() && (ext == QLatin1String(".PAS") || ext == QLatin1String(".VB") || ext == QLatin1String(".CPP")
                              || ext == QLatin1String(".JV")))
        return Kind::Script;
    if (!p.file.isEmpty() && ext == QLatin1String(".JS"))
        return Kind::ActiveScript;
    return Kind::Program;
}

void runScript(const CommandParts &p, const QStringList &names, const std::vector<Variant> &values, bool freeAfter,
               QString &result)
{
    auto host = std::make_unique<TMyFastScript>(nullptr);
    KeepUnlessFreed keeper{host, freeAfter};
    if (!p.file.isEmpty()) {
        host->LoadFromFile(p.file);
        if (!host->Compile())
            throw Exception(host->GetErrorString());
        // Variables are set after compiling and before anything runs. The shorter of the two lists
        // sets the limit; surplus names or values are ignored.
        for (size_t i = 0; i < size_t(names.size()) && i < values.size(); ++i) {
            auto [name, type] = splitTyped(names[int(i)]);
            host->SetVariable(name, type, values[i]);
        }
        // Values from the command text come after the caller's and are handed over as text,
        // whatever type was written.
        for (const CommandParts::Named &n : p.named)
            host->SetVariable(n.name, n.type.isEmpty() ? QStringLiteral("Variant") : n.type, Variant(n.value));
    }
    // Without bare arguments the script itself runs. An EAbort ends it quietly unless the host has
    // recorded an error message, which is still raised below.
    if (p.bare.isEmpty()) {
        try {
            host->Execute();
        } catch (const EAbort &) {
        } catch (const Exception &e) {
            throw Exception(host->ErrorMsg.isEmpty() ? e.message() : host->ErrorMsg);
        }
        if (!host->ErrorMsg.isEmpty())
            throw Exception(host->ErrorMsg);
        return;
    }
    // With bare arguments Execute is not called; each one is evaluated in turn, so "?1+2&3*4"
    // gives "3, 12".
    QStringList values_;
    for (const QString &expr : p.bare)
        values_ << host->Evaluate(expr).toString();
    result = values_.join(QStringLiteral(", "));
}

void runReport(const CommandParts &p, const QStringList &names, const std::vector<Variant> &values, bool freeAfter,
               QString &result)
{
    QString name = p.file;
    int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    int dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension goes first, then the bracketed part: "sales[June].fr3" becomes "sales[June]",
    // then name "sales" and variant "June". Without a closing bracket the variant is the rest of
    // the name, cut to 1000 characters.
    if (dot > slash && dot < name.size() - 1)
        name = name.left(dot);
    QString variant;
    int open = name.indexOf(QLatin1Char('['));
    if (open >= 0) {
        int close = name.indexOf(QLatin1Char(']'), open + 1);
        variant = name.mid(open + 1, close < 0 ? -1 : close - open - 1).left(1000);
        name = name.left(open);
    }
    std::unique_ptr<IRepoManager> mgr = GetRepoManagerFactory()->create(nullptr);
    KeepUnlessFreed keeper{mgr, freeAfter};
    mgr->SetGroupName(name);
    mgr->SetCurrentReportName(variant);
    for (size_t i = 0; i < size_t(names.size()) && i < values.size(); ++i)
        mgr->SetVariable(splitTyped(names[int(i)]).first, values[i]);
    mgr->Execute(ReportModeOf(p.bare.isEmpty() ? QString() : p.bare.first()));
    // A print refused (a warning) or failed (an error) reports its text.
    if (mgr->LastExecuteStatus() >= 2)
        result = mgr->LastExecuteText();
}

void runActiveScript(const CommandParts &p, const QStringList &names, const std::vector<Variant> &values, bool freeAfter)
{
    // Looked up at each run, so a factory registered later is found by the next command.
    auto factory = GetService<IActiveScriptFactory>();
    if (!factory)
        throw Exception(QStringLiteral("Активные скрипты (VBScript, JScript) недоступны в этой системе"));
    std::unique_ptr<IActiveScript> script = factory->Create();
    KeepUnlessFreed keeper{script, freeAfter};
    for (size_t i = 0; i < size_t(names.size()) && i < values.size(); ++i)
        script->SetVariable(splitTyped(names[int(i)]).first, values[i]);
    for (const CommandParts::Named &n : p.named)
        script->SetVariable(n.name, Variant(n.value));
    script->ExecScript(StripEnclosingQuotes(p.file));
    // The script reports failure through its message and not by raising, so it is turned into an
    // exception here.
    if (!script->ErrorMsg().isEmpty())
        throw Exception(script->ErrorMsg() + QStringLiteral(" в позиции ") + script->ErrorPos());
}
} // namespace

CommandParts ParseCommand(const QString &Command, int Mode)
{
    CommandParts p;
    const QString cmd = StripEnclosingQuotes(Command);
    // In the other modes a "?" is part of the file text and no arguments are read.
    const bool split = Mode == 0 || Mode == -1 || Mode == 3 || Mode == 4;
    int q = split ? cmd.indexOf(QLatin1Char('?')) : -1;
    if (q < 0) {
        p.file = cmd;
        return p;
    }
    p.file = cmd.left(q);
    const QString args = cmd.mid(q + 1);
    // Splitting an empty text would give one empty bare argument, and a script would then evaluate
    // it instead of running.
    if (args.isEmpty())
        return p;
    for (const QString &a : args.split(QLatin1Char('&'))) {
        // The first "=" separates, so a value may contain more of them: "n:Integer=a=b" gives name
        // n, type Integer, value "a=b". Any argument with "=" counts as named, never as an
        // expression.
        int eq = a.indexOf(QLatin1Char('='));
        if (eq < 0) {
            p.bare << a;
            continue;
        }
        CommandParts::Named n;
        QString name = a.left(eq).trimmed();
        int colon = name.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            n.type = name.mid(colon + 1).trimmed();
            name = name.left(colon).trimmed();
        }
        n.name = name;
        n.value = a.mid(eq + 1).trimmed();
        p.named.push_back(n);
    }
    return p;
}

const QStringList &CommandKindNames()
{
    // The position is the mode number used by kindOf, so the order must not change: index 3 is the
    // built-in script.
    static const QStringList kinds{QStringLiteral("Отключено"), QStringLiteral("Программа"),
                                   QStringLiteral("Active Script"), QStringLiteral("Встроенный скрипт"),
                                   QStringLiteral("Печатная форма")};
    return kinds;
}

int ReportModeOf(const QString &text)
{
    const QString t = text.toUpper();
    if (t == QLatin1String("PRINT"))
        return 1;
    if (t == QLatin1String("PREVIEW"))
        return 2;
    if (t == QLatin1String("DESIGN") || t == QLatin1String("EDIT"))
        return 3;
    if (t == QLatin1String("EXPORT"))
        return 5;
    bool ok = false;
    // A number is passed on without a range check, so "7" gives 7; text that is neither a known
    // word nor a number gives 0.
    int v = text.toInt(&ok, 10);
    return ok ? v : 0;
}

void ExecuteCommandEx(const QString &Command, int Mode, const QStringList &VarNames,
                      const std::vector<Variant> &VarValues, bool FreeAfter, QString &Result)
{
    // Cleared first, so no earlier text remains if the run raises or has nothing to report.
    Result.clear();
    const CommandParts p = ParseCommand(Command, Mode);
    switch (kindOf(p, Mode)) {
    case Kind::ActiveScript:
        runActiveScript(p, VarNames, VarValues, FreeAfter);
        return;
    case Kind::Script:
        runScript(p, VarNames, VarValues, FreeAfter, Result);
        return;
    case Kind::Report:
        runReport(p, VarNames, VarValues, FreeAfter, Result);
        return;
    case Kind::Program: {
        QString folder;
        int slash = p.file.lastIndexOf(QLatin1Char('/'));
        // The folder keeps its slash: "/opt/x/run" starts in "/opt/x/".
        if (slash >= 0)
            folder = p.file.left(slash + 1);
        int code = FileExecute(p.file, p.bare.isEmpty() ? QString() : p.bare.first(), folder, esNormal);
        Result = QString::number(code);
        return;
    }
    }
}

void ExecuteCommand(const QString &Command, int Mode, bool FreeAfter, QString &Result)
{
    ExecuteCommandEx(Command, Mode, QStringList(), std::vector<Variant>(), FreeAfter, Result);
}

void TCommandRunner::ExecuteCommand(const QString &commandLine, int kind)
{
    // The result text is dropped; failures raised as exceptions still reach the caller.
    QString r;
    ::ExecuteCommand(commandLine, kind, true, r);
}

QString TCommandRunner::ExecuteCommandEx(const QString &commandLine, int kind, const QStringList &varNames,
                                         const std::vector<Variant> &varValues, bool freeAfter)
{
    QString r;
    ::ExecuteCommandEx(commandLine, kind, varNames, varValues, freeAfter, r);
    return r;
}

void RegisterCommandRunner() { RegisterService<ICommandRunner>(std::make_shared<TCommandRunner>()); }

void FreeKeptCommandObjects()
{
    std::vector<std::shared_ptr<void>> kept;
    {
        std::lock_guard lock(gKeptLock);
        // The list is emptied under the lock but destroyed outside it: a destructor that came back
        // to keep or KeptCommandObjectCount would otherwise block on this non-recursive mutex.
        kept.swap(gKept);
    }
    // Popping from the back frees the latest object first, an order the vector's own destructor
    // does not promise.
    while (!kept.empty())
        kept.pop_back();
}

int KeptCommandObjectCount()
{
    std::lock_guard lock(gKeptLock);
    return int(gKept.size());
}
