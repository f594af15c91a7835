// The script run time's statements.
#include "fsNodes.h"
#include "Formatting.h"
#include "fsObjects.h"
#include "fsRuntimePrivate.h"

#include <QHash>
#include <cmath>

namespace fs {

// A missing branch counts as an empty statement, and whatever Flow the chosen branch returns goes
// to the caller unchanged.
Flow IfStmt::exec(Frame &f)
{
    if (cond->test(f))
        return then ? then->run(f) : Flow::Normal;
    return els ? els->run(f) : Flow::Normal;
}

// The selector is evaluated once, then labels are tried in written order and the first hit wins,
// even if a later label also fits. Ranges include both ends. A hit on a branch without a body ends
// the statement and does not fall through to else.
Flow CaseStmt::exec(Frame &f)
{
    Variant v = sel->eval(f);
    for (auto &b : branches)
        for (auto &l : b.labels) {
            bool hit;
            try {
                hit = l.range ? ops::compare(v, l.lo) >= 0 && ops::compare(v, l.hi) <= 0 : ops::equal(v, l.lo);
            } catch (const EVariantTypeCast &) {
                hit = false; // a text selector against a number label, or the reverse
            }
            if (hit)
                return b.body ? b.body->run(f) : Flow::Normal;
        }
    return els ? els->run(f) : Flow::Normal;
}

// Both bounds are evaluated once, and the loop counts on its own i, so a body that changes the
// variable or the bounds does not alter the number of passes. With from 5 and to 3 counting up,
// the body never runs and the variable is left unassigned.
Flow ForStmt::exec(Frame &f)
{
    qint64 a = from->eval(f).toInt64();
    qint64 b = to->eval(f).toInt64();
    TfsScript *e = f.eng;
    Variant *slot = var->ref(f);
    const fsType *t = var->type.get();
    bool wide = t && (t->kind == TK::Int64 || t->hi > INT32_MAX);
    // the counter goes straight into the variable's slot: an Integer or Variant variable
    const bool direct = slot && !wide && (!t || t->kind == TK::Int || t->kind == TK::Variant);
    const bool ranged = t && t->kind == TK::Int;
    for (qint64 i = a; down ? i >= b : i <= b; down ? --i : ++i) {
        if (direct && i >= INT32_MIN && i <= INT32_MAX) {
            if (ranged && (i < t->lo || i > t->hi))
                throw ERangeError(QStringLiteral("Значение %1 вне диапазона типа %2").arg(i).arg(t->name));
            *slot = Variant(int(i));
        } else {
            var->assign(f, wide || i < INT32_MIN || i > INT32_MAX ? Variant(i) : Variant(int(i)));
        }
        if (e->hookActive || TfsScript::TerminateAllRequested()) {
            e->curStmt = this;
            e->lineHook(this);
        }
        // Break ends here and becomes Normal for the caller, Exit is handed up, and any other
        // result goes on to the next pass.
        Flow r = body ? body->run(f) : Flow::Normal;
        if (r == Flow::Break)
            break;
        if (r == Flow::Exit)
            return r;
    }
    return Flow::Normal;
}

Flow WhileStmt::exec(Frame &f)
{
    TfsScript *e = f.eng;
    for (;;) {
        // The hook comes before the condition, so a loop with an empty body still reaches it on
        // each pass.
        if (e->hookActive || TfsScript::TerminateAllRequested()) {
            e->curStmt = this;
            e->lineHook(this);
        }
        if (!cond->test(f))
            break;
        Flow r = body ? body->run(f) : Flow::Normal;
        if (r == Flow::Break)
            break;
        if (r == Flow::Exit)
            return r;
    }
    return Flow::Normal;
}

Flow RepeatStmt::exec(Frame &f)
{
    TfsScript *e = f.eng;
    for (;;) {
        if (e->hookActive || TfsScript::TerminateAllRequested()) {
            e->curStmt = this;
            e->lineHook(this);
        }
        Flow r = body->exec(f);
        if (r == Flow::Break)
            break;
        if (r == Flow::Exit)
            return r;
        // The test follows the body, so the body runs at least once.
        if (cond->test(f))
            break;
    }
    return Flow::Normal;
}

Flow TryStmt::exec(Frame &f)
{
    TfsScript *e = f.eng;
    if (isFinally) {
        Flow r;
        try {
            r = body->exec(f);
        } catch (...) {
            // The handler's own statements may move curStmt, so it is put back before the rethrow
            // to keep pointing at the statement that failed.
            Stmt *failed = e->curStmt;
            handler->exec(f);
            e->curStmt = failed;
            throw;
        }
        Flow r2 = handler->exec(f);
        // A Break or Exit from the finally part overrides the body's result: body Exit with
        // handler Normal gives Exit, body Exit with handler Break gives Break.
        return r2 != Flow::Normal ? r2 : r;
    }
    try {
        return body->exec(f);
    } catch (const TerminateSignal &) {
        // Termination passes by except blocks, so a script cannot swallow it; the finally branch
        // above still runs its handler for it.
        throw;
    } catch (...) {
        e->FHandled.push_back(std::current_exception());
        struct Pop
        {
            TfsScript *e;
            // Popping in a destructor keeps FHandled balanced when the handler itself throws.
            ~Pop() { e->FHandled.pop_back(); }
        } pop{e};
        return handler->exec(f);
    }
}

Flow RaiseStmt::exec(Frame &f)
{
    if (!e) {
        std::exception_ptr cur = f.eng->CurrentException();
        if (!cur)
            throw Exception(QStringLiteral("Оператор raise без исключения вне блока except"));
        std::rethrow_exception(cur);
    }
    Variant v = e->eval(f);
    if (v.type() == Variant::String)
        throw Exception(v.toString());
    quint32 id;
    QObject *o = objectOf(v, id);
    if (!o)
        throw Exception(QStringLiteral("Возбуждено пустое исключение"));
    // Class name and message must be taken before the delete below; only these two texts go into
    // the thrown exception, not the script's object.
    fsClassEntry *c = f.eng->Scope().ClassOf(o, id);
    QString cls = c ? c->name : QStringLiteral("Exception");
    QString msg = o->property("Message").toString();
    delete o;
    throwByClassName(cls, msg);
}

} // namespace fs
