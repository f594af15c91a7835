#pragma once
// The script engine: compiles a text in the Pascal dialect, runs it, calls its routines, reads
// and sets its variables and evaluates expressions, also while paused in the line event.
// An engine is used only on the thread that made it.
#include "StringList.h"
#include "fsAst.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

class TfsScript : public QObject
{
    Q_OBJECT
public:
    explicit TfsScript(QObject *owner = nullptr);
    ~TfsScript() override;

    // ---- text and options
    StringList &Lines() { return FLines; }
    void SetText(const QString &text) { FLines.SetText(text); }
    // Script bytes: a UTF-8 mark or valid UTF-8 is UTF-8, else Windows-1251 (remembered for
    // writing back by SourceIsUtf8()).
    void SetSourceBytes(const QByteArray &bytes);
    bool SourceIsUtf8() const { return FSourceUtf8; }
    static QString DecodeSource(const QByteArray &bytes, bool *utf8 = nullptr);

    QString SyntaxType = QStringLiteral("PascalScript");
    StringList IncludePath;
    StringList Macros; // predefined symbols of {$IFDEF}
    bool MainProg = false;
    bool ExtendedCharset = true;
    QObject *AddedBy = nullptr;
    // Text of a used or included file; an exception becomes the including script's compile error.
    std::function<QString(TfsScript *, const QString &unitName)> OnGetUnit;
    // Called before each statement and loop pass with the used file's name and "L:C".
    std::function<void(TfsScript *, const QString &unitName, const QString &pos)> OnRunLine;

    // ---- last error
    QString ErrorMsg, ErrorPos, ErrorUnit;
    fs::ScriptError LastError; // 0-based
    bool EvaluteRiseError = false;

    // ---- running
    bool Compile();
    void Execute();
    bool Run();
    void Terminate();
    // Asks every script running in the process, on any thread, to stop at its next statement
    // as Terminate does, and every script started afterwards at its first (the program is
    // ending on a stop signal). Async-signal-safe. True when a script was running.
    static bool TerminateAll();
    static bool TerminateAllRequested() { return FTerminateAll.load(std::memory_order_relaxed); }
    bool IsRunning() const { return FRunning > 0; }
    // For natives that wait: ends the running script as its next statement would when it was asked
    // to stop (Terminate, TerminateAll).
    void CheckTerminated() const;
    bool IsCompiled() const { return bool(FProg); }
    Variant CallFunction(const QString &name, const Variant &params);
    Variant CallFunction1(const QString &name, Variant &params);
    Variant Evaluate(const QString &expression);
    bool IsExecutableLine(int line, const QString &unitName = QString()) const;
    void AddCodeLine(const QString &unitName, const QString &pos);
    // The script's own routine or global variable of the name (nullptr/false when none).
    bool FindLocal(const QString &name) const;

    // ---- variables
    Variant GetVariable(const QString &name) const;
    void SetVariable(const QString &name, const Variant &value);

    // ---- host items (this engine's scope; the registered names lie behind it)
    fs::fsScope &Scope() { return FScope; }
    fs::fsValueItem *AddVariable(const QString &name, const QString &typ, const Variant &value);
    fs::fsValueItem *AddConst(const QString &name, const QString &typ, const Variant &value);
    fs::fsEnumItem *AddEnum(const QString &typ, const QString &names);
    fs::fsEnumItem *AddEnumSet(const QString &typ, const QString &names);
    fs::fsValueItem *AddObject(const QString &name, QObject *obj);
    fs::fsValueItem *Add(const QString &name, QObject *obj) { return AddObject(name, obj); }
    void AddComponent(QObject *component);
    void AddForm(QObject *form);
    fs::fsRoutineItem *AddMethod(const QString &declaration, fs::fsNativeFn fn, const QString &category = QString(),
                                 const QString &description = QString());
    fs::fsRoutineItem *AddDirectMethod(const QString &declaration, fs::fsDirectFn direct,
                                       const QString &category = QString(), const QString &description = QString());
    fs::fsClassEntry *AddClass(const QString &name, const QString &parentName);
    fs::fsItem *Find(const QString &name) const { return FScope.Find(name); }
    void Remove(QObject *item);
    void RemoveItems(QObject *owner);
    void ClearItems(QObject *owner) { RemoveItems(owner); }
    // Drops the compiled script and the host items.
    void Clear();
    int Count() const { return FScope.Count(); }

    // ---- for natives
    // The exception a running except block handles (nullptr when none).
    std::exception_ptr CurrentException() const { return FHandled.empty() ? nullptr : FHandled.back(); }
    QString CurrentExceptionClass() const;
    QString CurrentExceptionMessage() const;
    // Records an object the script made, deleted with the engine when still unowned.
    void TrackObject(QObject *o);

    // ---- runtime internals (used by the tree nodes)
    fs::Stmt *curStmt = nullptr;
    fs::Frame *curFrame = nullptr;
    bool hookActive = false;
    void lineHook(fs::Stmt *s);
    Variant callRoutine(fs::Routine *r, fs::Frame &caller, std::vector<Variant> &args, fs::Frame *link);
    // Runs r over slots whose parameters are already stored; gives the result.
    Variant runRoutine(fs::Routine *r, fs::Frame &caller, Variant *vars, fs::Frame *link);
    std::vector<std::exception_ptr> FHandled;
    std::shared_ptr<fs::Program> program() const { return FProg; }
    Variant routineRef(fs::Routine *r);
    // The value of a registered header's default (a constant expression), resolved once.
    Variant defaultValueOf(const QString &text);

private:
    friend Variant fs::callRoutineRef(const Variant &, std::vector<Variant> &);
    struct RunGuard;
    void setError(const QString &msg, int line, int col, int unit, const fs::Program *p);
    void setRunError(const std::exception_ptr &e);
    QString getUnit(const QString &name);
    void updateHook();
    Variant callByName(const QString &name, std::vector<Variant> &args);
    // The global initialisers of the compiled script that are not constants, once, before the
    // first of its statements runs (Execute, CallFunction or Evaluate).
    void runInits(fs::Frame &f);

    StringList FLines;
    bool FSourceUtf8 = true;
    fs::fsScope FScope;
    std::shared_ptr<fs::Program> FProg;
    int FRunning = 0;
    bool FTerminated = false;
    static inline std::atomic<bool> FTerminateAll{false};
    static inline std::atomic<int> FRunningAll{0};
    std::vector<quint32> FCreated;
    QHash<QString, Variant> FDefaults;
};
