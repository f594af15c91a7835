/*
 * Turns source text into a Program, runs it, and lets the host call routines, evaluate expressions
 * and exchange values with it. Compile builds a fresh Program and stores it in FProg on success;
 * Execute, callByName and Evaluate then work on it through a Frame, and whichever comes first
 * triggers the delayed initialisers in runInits. RunGuard counts nested runs, and that count
 * decides when a stop request expires and whether compiling or clearing is refused. Errors are
 * gathered in ErrorMsg, ErrorPos, ErrorUnit and LastError, with the position of run-time errors
 * taken from curStmt. Names resolve to the script's own globals first, then to host entries in
 * FScope and its parent scopes.
 */
#include "fsScript.h"
#include "Codepage.h"
#include "fsObjects.h"
#include "fsParser.h"

#include <QStringDecoder>

using namespace fs;

namespace {
// A routine reference handed to natives: calls the routine while its engine lives.
class TfsRoutineRef : public QObject
{
public:
    // The engine is the QObject parent, so a reference nobody frees is deleted together with the
    // engine.
    TfsRoutineRef(TfsScript *eng, std::shared_ptr<Program> prog, Routine *r)
        : QObject(eng), engine(eng), prog(std::move(prog)), routine(r) {}
    // Becomes null when the engine is destroyed; callRoutineRef tests it before touching the
    // engine.
    QPointer<TfsScript> engine;
    // Holds the program the routine belongs to, so a reference taken before a recompile still runs
    // against its own code and the raw routine pointer keeps its owner.
    std::shared_ptr<Program> prog;
    Routine *routine;
};

QString posText(int line, int col) { return QStringLiteral("%1:%2").arg(line).arg(col); }
} // namespace

// Marks one run for the length of a C++ block, also when an exception leaves it. Runs nest: a
// native called by a script may call back into the engine, giving FRunning 2, and the inner
// guard's end brings it back to 1 without ending the outer run.
struct TfsScript::RunGuard
{
    TfsScript *e;
    explicit RunGuard(TfsScript *e) : e(e)
    {
        ++e->FRunning;
        ++FRunningAll;
        e->updateHook();
    }
    ~RunGuard()
    {
        --FRunningAll;
        // A stop request lives until the outermost run ends. Clearing it in an inner guard would
        // let the outer script carry on; not clearing it at all would stop the next run at once.
        if (--e->FRunning == 0)
            e->FTerminated = false;
        e->updateHook();
    }
};

TfsScript::TfsScript(QObject *owner) : QObject(owner), FScope(&globalScope())
{
}

TfsScript::~TfsScript()
{
    // The engine lets go of the program before the loop below deletes objects the script's
    // variables may refer to.
    FProg.reset();
    // Objects the scripts made and left without an owner go with the engine, latest first;
    // visible windows stay.
    for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) {
        // Ids are looked up afresh on each step, because deleting one object may already have
        // destroyed another in the list. Objects with a parent are left to that parent.
        QObject *o = objectById(*it);
        if (!o || o->parent())
            continue;
        if ((o->isWidgetType() || o->isWindowType()) && o->property("visible").toBool())
            continue;
        delete o;
    }
}

QString TfsScript::DecodeSource(const QByteArray &bytes, bool *utf8)
{
    // A byte order mark settles the encoding: the three mark bytes are dropped and the rest is
    // read as UTF-8, with no fallback even if it holds invalid sequences.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        if (utf8)
            *utf8 = true;
        return QString::fromUtf8(bytes.mid(3));
    }
    // Without a mark, UTF-8 is tried first and Windows-1251 is taken if it fails. The bytes CF F0
    // are two Cyrillic letters in Windows-1251, but in UTF-8 CF must be followed by a continuation
    // byte and F0 is not one, so the fallback is used. Plain ASCII passes the first test and is
    // reported as UTF-8.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec(bytes);
    if (!dec.hasError()) {
        if (utf8)
            *utf8 = true;
        return s;
    }
    if (utf8)
        *utf8 = false;
    return Codepage::toUnicode(bytes, Codepage::Cp1251);
}

void TfsScript::SetSourceBytes(const QByteArray &bytes)
{
    FLines.SetText(DecodeSource(bytes, &FSourceUtf8));
}

// ---------------------------------------------------------------- errors

void TfsScript::setError(const QString &msg, int line, int col, int unit, const Program *p)
{
    ErrorMsg = msg;
    ErrorPos = line > 0 ? posText(line, col) : QString();
    // Unit 0 is the main script and is reported with an empty name.
    ErrorUnit = p && unit > 0 && unit < int(p->units.size()) ? p->units[unit].name : QString();
    LastError = ScriptError();
    LastError.message = msg;
    LastError.line = line - 1;
    LastError.column = col - 1;
    LastError.unitName = ErrorUnit;
    // The bounds are checked because a unit added by AddCodeLine has no source lines to quote.
    if (p && unit >= 0 && unit < int(p->units.size()) && line >= 1 && line <= p->units[unit].lines.size())
        LastError.sourceLine = p->units[unit].lines[line - 1];
}

void TfsScript::setRunError(const std::exception_ptr &e)
{
    QString msg;
    // Rethrowing is the way to look inside an exception_ptr; the handlers then sort it by type.
    try {
        std::rethrow_exception(e);
    } catch (const EAbort &) {
        // EAbort is a silent stop: no error stays recorded, though Execute and callByName still
        // pass the exception on to their caller.
        ErrorMsg.clear();
        ErrorPos.clear();
        ErrorUnit.clear();
        LastError = ScriptError();
        return;
    } catch (const Exception &x) {
        msg = x.message();
    } catch (const std::exception &x) {
        msg = QString::fromUtf8(x.what());
    } catch (...) {
        msg = QStringLiteral("Неизвестная ошибка");
    }
    // Relies on curStmt still being the statement that failed, so callers must record the error
    // before they restore curStmt.
    if (curStmt)
        setError(msg, curStmt->line, curStmt->col, curStmt->unit, FProg.get());
    else
        setError(msg, 0, 0, 0, FProg.get());
}

QString TfsScript::getUnit(const QString &name)
{
    if (!OnGetUnit)
        throw Exception(QStringLiteral("Модуль %1 не найден").arg(name));
    return OnGetUnit(this, name);
}

// ---------------------------------------------------------------- hooks

void TfsScript::updateHook()
{
    // The hook is needed only during a run, and then only when there is a line handler to call or
    // a stop to deliver.
    hookActive = FRunning > 0 && (bool(OnRunLine) || FTerminated);
}

void TfsScript::Terminate()
{
    // A request made while nothing runs is ignored, so it cannot stop a later run. hookActive is
    // raised directly, so that the stop is noticed even when no OnRunLine handler is set.
    if (FRunning > 0) {
        FTerminated = true;
        hookActive = true;
    }
}

bool TfsScript::TerminateAll()
{
    // A signal handler may interrupt code that holds a lock, so the atomics used here must work
    // without one.
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
                  "used from a signal handler");
    FTerminateAll.store(true);
    // Tells whether some engine in the process was running at that moment, not whether it has
    // stopped.
    return FRunningAll.load() > 0;
}

void TfsScript::CheckTerminated() const
{
    // The signal unwinds the script's C++ stack; Execute catches it and returns normally, as does
    // an outermost callByName.
    if (FTerminated || TerminateAllRequested())
        throw TerminateSignal();
}

void TfsScript::lineHook(Stmt *s)
{
    // Checked before the handler so that a stopped script reports no further line, and again after
    // it because the handler itself may call Terminate.
    if (FTerminated || TerminateAllRequested())
        throw TerminateSignal();
    if (OnRunLine) {
        QString unit = FProg && s->unit > 0 && s->unit < int(FProg->units.size()) ? FProg->units[s->unit].name : QString();
        OnRunLine(this, unit, posText(s->line, s->col));
        if (FTerminated)
            throw TerminateSignal();
    }
}

// ---------------------------------------------------------------- compile

bool TfsScript::Compile()
{
    // A refused compile leaves the running program in place, unlike a failed one, which drops the
    // earlier program.
    if (FRunning > 0) {
        ErrorMsg = QStringLiteral("Скрипт выполняется, компиляция невозможна");
        return false;
    }
    ErrorMsg.clear();
    ErrorPos.clear();
    ErrorUnit.clear();
    LastError = ScriptError();
    // Cached default values were worked out against the previous program, where the same text may
    // have meant something else.
    FDefaults.clear();
    if (SyntaxType.compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) != 0) {
        ErrorMsg = SyntaxType.isEmpty() ? QStringLiteral("Язык скрипта не указан")
                                        : QStringLiteral("Язык скрипта %1 не поддерживается").arg(SyntaxType);
        LastError.message = ErrorMsg;
        FProg.reset();
        return false;
    }
    // Built aside and moved to FProg only after parsing succeeds, so a half-built program is never
    // left there to run.
    auto prog = std::make_shared<Program>();
    prog->scopes.push_back(std::make_unique<CScope>());
    prog->global = prog->scopes.back().get();
    QString text = FLines.Text();
    // Unit 0 is the main text. Its lines are kept for quoting in errors, hence the trimmed
    // carriage returns; the tokenizer gets the untouched text.
    prog->units.push_back({QString(), text.split(QLatin1Char('\n'))});
    for (QString &l : prog->units[0].lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    QHash<QString, QString> unitTexts;
    LexEnv env;
    // Names go in trimmed and in capitals: " debug " becomes "DEBUG".
    for (int i = 0; i < Macros.Count(); ++i)
        env.defines.insert(Macros[i].trimmed().toUpper());
    // The fetched text is remembered under the lower-cased name, so that unitIndex can later store
    // its lines with the unit.
    env.getUnit = [&](const QString &name) {
        QString t = getUnit(name);
        unitTexts.insert(name.toLower(), t);
        return t;
    };
    // Gives a unit its number, adding it on first use. The search starts at 1 because 0 is the
    // main script. The first unit gets 1, and asking for it again in another letter case gives 1
    // once more.
    env.unitIndex = [&](const QString &name) {
        for (size_t i = 1; i < prog->units.size(); ++i)
            if (prog->units[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        QStringList lines = unitTexts.value(name.toLower()).split(QLatin1Char('\n'));
        for (QString &l : lines)
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
        prog->units.push_back({name, lines});
        return int(prog->units.size()) - 1;
    };
    try {
        std::vector<Token> toks;
        tokenize(text, 0, env, toks);
        Parser p(this, prog.get(), std::move(toks), env);
        p.parseScript(false, MainProg);
    } catch (const CompileError &e) {
        setError(e.message(), e.line, e.col, e.unit, prog.get());
        FProg.reset();
        return false;
    } catch (const Exception &e) {
        setError(e.message(), 0, 0, 0, prog.get());
        FProg.reset();
        return false;
    } catch (const std::exception &e) {
        setError(QString::fromUtf8(e.what()), 0, 0, 0, prog.get());
        FProg.reset();
        return false;
    }
    // Compiling runs nothing of the script: initialisers that are not constants wait for
    // the first run (runInits).
    FProg = prog;
    return true;
}

void TfsScript::runInits(Frame &f)
{
    Program *p = f.prog;
    if (p->initsDone)
        return;
    // Set before the loop, so that an initialiser which calls back into the engine does not start
    // them again. One that throws is not repeated on the next run either.
    p->initsDone = true;
    for (auto &s : p->inits) {
        // A value the host gave the variable wins, as it does when given before the compile.
        auto *a = dynamic_cast<Assign *>(s.get());
        // Only a plain assignment to a global can be skipped; any other initialiser runs.
        auto *g = a ? dynamic_cast<GlobalVar *>(a->target.get()) : nullptr;
        if (g && p->givenGlobals.contains(g->slot))
            continue;
        s->run(f);
    }
}

// ---------------------------------------------------------------- run

void TfsScript::Execute()
{
    if (FRunning > 0)
        throw Exception(QStringLiteral("Скрипт уже выполняется"));
    if (!FProg)
        throw Exception(QStringLiteral("Скрипт не откомпилирован"));
    ErrorMsg.clear();
    ErrorPos.clear();
    ErrorUnit.clear();
    LastError = ScriptError();
    // The frame holds a raw pointer, so this copy keeps the program alive until the run is over.
    std::shared_ptr<Program> prog = FProg;
    RunGuard run(this);
    Frame f;
    f.prog = prog.get();
    f.eng = this;
    Frame *saved = curFrame;
    // Published so that Evaluate, when called during the run, can work in this frame.
    curFrame = &f;
    // An error raised before the first statement then has no position, instead of one left from an
    // earlier run.
    curStmt = nullptr;
    try {
        runInits(f);
        // Unit main blocks run in their stored order, before the script's own.
        for (auto &s : prog->unitMains)
            s->run(f);
        if (prog->main)
            prog->main->run(f);
    } catch (const TerminateSignal &) {
    } catch (...) {
        curFrame = saved;
        // curStmt is deliberately not reset before this call, since the error position comes from
        // it.
        setRunError(std::current_exception());
        throw;
    }
    curFrame = saved;
}

bool TfsScript::Run()
{
    // Compiles again on each call, so globals start afresh. False means a compile error; run-time
    // errors are thrown by Execute.
    if (!Compile())
        return false;
    Execute();
    return true;
}

Variant TfsScript::callByName(const QString &name, std::vector<Variant> &args)
{
    if (!FProg)
        throw Exception(QStringLiteral("Скрипт не откомпилирован"));
    auto it = FProg->global->syms.constFind(name.toUpper());
    if (it == FProg->global->syms.constEnd() || it->k != Sym::Routine)
        throw Exception(QStringLiteral("Функция %1 не найдена в скрипте").arg(name));
    Routine *r = it->routine;
    if (args.size() > r->params.size())
        throw Exception(QStringLiteral("Слишком много параметров в вызове %1").arg(name));
    // Missing trailing arguments are filled from the defaults, in the caller's vector: with three
    // parameters and one argument, positions 1 and 2 are appended. The vector may therefore come
    // back longer than it was given.
    for (size_t i = args.size(); i < r->params.size(); ++i) {
        if (!r->params[i].hasDefault)
            throw Exception(QStringLiteral("Не хватает параметров в вызове %1").arg(name));
        args.push_back(r->params[i].defValue);
    }
    std::shared_ptr<Program> prog = FProg;
    // Only the outermost call owns the error fields. A call made from within a running script
    // leaves them, and the handling of a stop, to the outer run.
    bool outer = FRunning == 0;
    if (outer) {
        ErrorMsg.clear();
        ErrorPos.clear();
        ErrorUnit.clear();
    }
    RunGuard run(this);
    Frame f;
    f.prog = prog.get();
    f.eng = this;
    Stmt *savedStmt = curStmt;
    try {
        runInits(f);
        Variant res = callRoutine(r, f, args, nullptr);
        // Puts the outer script back on the statement that made the call. After an exception this
        // is skipped, so the outer run reports the inner statement that failed.
        curStmt = savedStmt;
        return res;
    } catch (const TerminateSignal &) {
        // An inner call passes the signal on, otherwise the outer script would continue. The
        // outermost call ends quietly with Empty.
        if (!outer)
            throw;
        return Variant();
    } catch (...) {
        if (outer)
            setRunError(std::current_exception());
        throw;
    }
}

Variant TfsScript::CallFunction(const QString &name, const Variant &params)
{
    // An array is spread into separate arguments, Empty means none, and any other value is a
    // single argument. To pass an array as one argument, wrap it in an array of one element.
    std::vector<Variant> args;
    if (params.isArray())
        for (int i = 0; i < params.count(); ++i)
            args.push_back(params.at(i));
    else if (!params.isEmpty())
        args.push_back(params);
    return callByName(name, args);
}

Variant TfsScript::CallFunction1(const QString &name, Variant &params)
{
    std::vector<Variant> args;
    bool arr = params.isArray();
    if (arr)
        for (int i = 0; i < params.count(); ++i)
            args.push_back(params.at(i));
    else if (!params.isEmpty())
        args.push_back(params);
    // Taken before the call because callByName may append defaults. With two values given to a
    // routine of three parameters, args ends with three entries and just the first two are copied
    // back.
    size_t given = args.size();
    Variant r = callByName(name, args);
    if (arr)
        for (size_t i = 0; i < given; ++i)
            params.at(int(i)) = args[i];
    else if (given == 1)
        params = args[0];
    return r;
}

Variant TfsScript::routineRef(Routine *r)
{
    // A routine keeps one reference object per program, found again through its id. The objectById
    // test covers a reference object that has been deleted since; a new one then replaces it.
    auto it = FProg ? FProg->refs.constFind(r) : QHash<Routine *, quint32>::const_iterator();
    if (FProg && it != FProg->refs.constEnd() && objectById(*it))
        return Variant(int(*it));
    auto *ref = new TfsRoutineRef(this, FProg, r);
    quint32 id = objectId(ref, QStringLiteral("TObject"));
    if (FProg)
        FProg->refs.insert(r, id);
    // The id travels as a signed integer and is cast back to quint32 on use, which restores it
    // exactly: 0x80000001 is stored as -2147483647 and returns as 0x80000001.
    return Variant(int(id));
}

Variant fs::callRoutineRef(const Variant &ref, std::vector<Variant> &args)
{
    // An unassigned event holds no reference, and calling it does nothing.
    if (ref.isNullOrEmpty())
        return Variant();
    auto *r = qobject_cast<QObject *>(objectById(quint32(ref.toInt64())));
    auto *rr = dynamic_cast<TfsRoutineRef *>(r);
    if (!rr || !rr->engine)
        return Variant();
    TfsScript *e = rr->engine;
    // The call works on a copy, so the defaults appended below do not lengthen the caller's
    // vector, and a call that throws copies nothing back.
    std::vector<Variant> a = args;
    for (size_t i = a.size(); i < rr->routine->params.size(); ++i)
        a.push_back(rr->routine->params[i].defValue);
    TfsScript::RunGuard run(e);
    Frame f;
    f.prog = rr->prog.get();
    f.eng = e;
    Stmt *saved = e->curStmt;
    Variant res = e->callRoutine(rr->routine, f, a, nullptr);
    e->curStmt = saved;
    for (size_t i = 0; i < args.size(); ++i)
        args[i] = a[i];
    return res;
}

bool fs::isRoutineRef(const Variant &ref)
{
    // Only ordinal values are looked up, so a text that happens to look like a number is not taken
    // for a reference.
    if (ref.isNullOrEmpty() || !ref.isOrdinal())
        return false;
    return dynamic_cast<TfsRoutineRef *>(objectById(quint32(ref.toInt64()))) != nullptr;
}

// ---------------------------------------------------------------- evaluate

Variant TfsScript::Evaluate(const QString &expression)
{
    // Errors derived from Exception or std::exception are not thrown: the message becomes the
    // result and this flag is set. A caller must test the flag to tell a failure from a text
    // value.
    EvaluteRiseError = false;
    std::shared_ptr<Program> prog = FProg;
    std::shared_ptr<Program> scratch;
    // Without a compiled program, an empty one is made for this call, with the expression as its
    // single source line.
    if (!prog) {
        scratch = std::make_shared<Program>();
        scratch->scopes.push_back(std::make_unique<CScope>());
        scratch->global = scratch->scopes.back().get();
        scratch->units.push_back({QString(), {expression}});
        prog = scratch;
    }
    Frame top;
    top.prog = prog.get();
    top.eng = this;
    // The running frame is usable only if it belongs to the same program. Inside a routine its
    // scope makes the routine's local names visible; otherwise the expression sees the globals.
    Frame *f = curFrame && curFrame->prog == prog.get() ? curFrame : &top;
    CScope *scope = f->routine ? f->routine->scope : prog->global;
    try {
        LexEnv env;
        std::vector<Token> toks;
        tokenize(expression, 0, env, toks);
        Parser p(this, prog.get(), std::move(toks), env);
        ExprP e = p.parseStandaloneExpr(scope);
        Stmt *saved = curStmt;
        RunGuard run(this);
        // Evaluating before the first run must still find initialised globals. The temporary
        // program has no initialisers.
        if (!scratch)
            runInits(*f);
        Variant v = e->eval(*f);
        curStmt = saved;
        return v;
    } catch (const Exception &e) {
        EvaluteRiseError = true;
        return Variant(e.message());
    } catch (const std::exception &e) {
        EvaluteRiseError = true;
        return Variant(QString::fromUtf8(e.what()));
    }
}

Variant TfsScript::defaultValueOf(const QString &text)
{
    // Cached by the text of the expression, so repeated calls that omit the argument do not parse
    // it again. A failed text is not cached.
    auto it = FDefaults.constFind(text);
    if (it != FDefaults.constEnd())
        return *it;
    Variant v = Evaluate(text);
    if (EvaluteRiseError) {
        // The failure is reported by the exception instead, so the flag is lowered again.
        EvaluteRiseError = false;
        throw Exception(QStringLiteral("Неверное значение по умолчанию %1: %2").arg(text, v.toString()));
    }
    FDefaults.insert(text, v);
    return v;
}

bool TfsScript::IsExecutableLine(int line, const QString &unitName) const
{
    if (!FProg)
        return false;
    for (size_t u = 0; u < FProg->units.size(); ++u)
        if (FProg->units[u].name.compare(unitName, Qt::CaseInsensitive) == 0)
            return FProg->lines.contains((qint64(u) << 32) | line);
    return false;
}

void TfsScript::AddCodeLine(const QString &unitName, const QString &pos)
{
    if (!FProg)
        return;
    // The position has the form "line:column"; for "12:3" the part before the colon gives 12.
    int line = pos.section(QLatin1Char(':'), 0, 0).toInt();
    for (size_t u = 0; u < FProg->units.size(); ++u)
        if (FProg->units[u].name.compare(unitName, Qt::CaseInsensitive) == 0) {
            FProg->lines.insert((qint64(u) << 32) | line);
            return;
        }
    // An unknown unit is appended without source text, which leaves the numbers of the existing
    // units unchanged.
    FProg->units.push_back({unitName, {}});
    FProg->lines.insert((qint64(FProg->units.size() - 1) << 32) | line);
}

bool TfsScript::FindLocal(const QString &name) const
{
    if (!FProg)
        return false;
    auto it = FProg->global->syms.constFind(name.toUpper());
    // Script constants do not count here, although GetVariable does read them.
    return it != FProg->global->syms.constEnd() && (it->k == Sym::Routine || it->k == Sym::Var);
}

// ---------------------------------------------------------------- variables

Variant TfsScript::GetVariable(const QString &name) const
{
    if (FProg) {
        // A script name that is neither a variable nor a constant, such as a routine, does not end
        // the search; the host entries are tried next.
        auto it = FProg->global->syms.constFind(name.toUpper());
        if (it != FProg->global->syms.constEnd()) {
            if (it->k == Sym::Var)
                return FProg->globals[it->slot];
            if (it->k == Sym::Const)
                return it->value;
        }
    }
    if (fsItem *i = FScope.Find(name))
        if (i->kind == ItemKind::Variable || i->kind == ItemKind::Const || i->kind == ItemKind::Object)
            return static_cast<fsValueItem *>(i)->value;
    // An unknown name gives Null, not an error.
    return Variant::null();
}

void TfsScript::SetVariable(const QString &name, const Variant &value)
{
    if (FProg) {
        auto it = FProg->global->syms.constFind(name.toUpper());
        if (it != FProg->global->syms.constEnd() && it->k == Sym::Var) {
            // The value is converted to the variable's declared type before it is stored.
            FProg->globals[it->slot] = store(it->type, value);
            // Until the initialisers have run, the slot is marked so that runInits does not
            // overwrite the host's value. Later assignments need no mark.
            if (!FProg->initsDone)
                FProg->givenGlobals.insert(it->slot);
            return;
        }
    }
    // Looks in this engine's own scope only. A variable of the shared global scope is left
    // untouched for other engines; a new one added here hides it.
    if (fsItem *i = FScope.FindLocal(name); i && i->kind == ItemKind::Variable) {
        auto *v = static_cast<fsValueItem *>(i);
        TypeP t = builtinType(v->typeName.toUpper());
        // A type name that is not built in gives no conversion, and the value is kept as it came.
        v->value = t ? store(t, value) : value;
        return;
    }
    FScope.AddVariable(name, QStringLiteral("Variant"), value);
}

// ---------------------------------------------------------------- host items

fsValueItem *TfsScript::AddVariable(const QString &name, const QString &typ, const Variant &value)
{
    // The scope stamps new entries with this owner, so it must be set before each addition;
    // RemoveItems later finds the entries by it.
    FScope.addedBy = AddedBy;
    TypeP t = builtinType(typ.toUpper());
    return FScope.AddVariable(name, typ, t ? store(t, value) : value);
}

fsValueItem *TfsScript::AddConst(const QString &name, const QString &typ, const Variant &value)
{
    FScope.addedBy = AddedBy;
    TypeP t = builtinType(typ.toUpper());
    return FScope.AddConst(name, typ, t ? store(t, value) : value);
}

fsEnumItem *TfsScript::AddEnum(const QString &typ, const QString &names)
{
    FScope.addedBy = AddedBy;
    return FScope.AddEnum(typ, names);
}

fsEnumItem *TfsScript::AddEnumSet(const QString &typ, const QString &names)
{
    FScope.addedBy = AddedBy;
    return FScope.AddEnumSet(typ, names);
}

fsValueItem *TfsScript::AddObject(const QString &name, QObject *obj)
{
    FScope.addedBy = AddedBy;
    return FScope.AddObject(name, obj);
}

void TfsScript::AddComponent(QObject *component)
{
    // Scripts reach a component by its object name, so one without a name is left out.
    if (component && !component->objectName().isEmpty())
        AddObject(component->objectName(), component);
}

void TfsScript::AddForm(QObject *form)
{
    if (!form)
        return;
    // The form is added before its children: an existing entry is kept, so the form wins over a
    // child of the same name.
    AddComponent(form);
    // The search covers nested children at any depth. Names starting with "qt_" belong to Qt's
    // internal helper objects.
    for (QObject *c : form->findChildren<QObject *>())
        if (!c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_")))
            AddComponent(c);
}

fsRoutineItem *TfsScript::AddMethod(const QString &declaration, fsNativeFn fn, const QString &category,
                                    const QString &description)
{
    FScope.addedBy = AddedBy;
    return FScope.AddMethod(declaration, std::move(fn), category, description);
}

fsRoutineItem *TfsScript::AddDirectMethod(const QString &declaration, fsDirectFn direct, const QString &category,
                                          const QString &description)
{
    FScope.addedBy = AddedBy;
    return FScope.AddDirectMethod(declaration, direct, category, description);
}

fsClassEntry *TfsScript::AddClass(const QString &name, const QString &parentName)
{
    FScope.addedBy = AddedBy;
    return FScope.AddClass(name, parentName);
}

void TfsScript::Remove(QObject *item)
{
    // Names are collected first because removing an entry changes the list being walked. One
    // object may be registered under several names, and each of them is removed.
    std::vector<QString> names;
    quint32 id = objectId(item);
    for (auto &i : FScope.Items())
        if (i->kind == ItemKind::Object && static_cast<fsValueItem *>(i.get())->value.toInt64() == id)
            names.push_back(i->name);
    for (auto &n : names)
        FScope.Remove(n);
}

void TfsScript::RemoveItems(QObject *owner)
{
    FScope.RemoveAddedBy(owner);
}

void TfsScript::Clear()
{
    if (FRunning > 0)
        throw Exception(QStringLiteral("Скрипт выполняется"));
    // The program goes before the scope entries, since compiled code holds such entries by
    // pointer.
    FProg.reset();
    FScope.Clear();
    FDefaults.clear();
    FLines.Clear();
    ErrorMsg.clear();
    ErrorPos.clear();
    ErrorUnit.clear();
}

QString TfsScript::CurrentExceptionClass() const
{
    // The last entry of FHandled is the exception reported; with none, the result is an empty
    // string.
    if (FHandled.empty())
        return QString();
    try {
        std::rethrow_exception(FHandled.back());
    } catch (const Exception &e) {
        return QString::fromLatin1(e.className());
    } catch (...) {
        return QStringLiteral("Exception");
    }
}

QString TfsScript::CurrentExceptionMessage() const
{
    if (FHandled.empty())
        return QString();
    try {
        std::rethrow_exception(FHandled.back());
    } catch (const Exception &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // An exception of a foreign type has no readable text, while its class is still given as
        // "Exception".
        return QString();
    }
}

void TfsScript::TrackObject(QObject *o)
{
    if (o)
        FCreated.push_back(objectId(o));
}
