/*
 * Connects the database layer to scripts: it turns objects into script handles, checks their
 * script class, and gives statements a per-field object and a scrollable row buffer. New objects
 * pass through Made, which hands parentless ones to the host for deletion and registers their
 * transactions with the host's single RunGuard. Helper objects such as XSQLVar, UibCursor and
 * SqlLines are children of the statement or owner they serve; they are found again among its
 * children and go with it. UibCursor moves over the rows it has buffered and fetches from the
 * statement only when it runs past them.
 */
#include "ScriptDBObjects.h"
#include "ScriptDataSets.h"
#include "ScriptStrings.h"
#include "ScriptWrappers.h"
#include "fsObjects.h"
#include "fsScript.h"

namespace {
const char *const SqlLinesName = "vexScriptSql";

// Remembers the transactions a script made; when the host goes after a run that ended with
// an unhandled error, those still active are rolled back before anything else of the
// script's is deleted. It is handed to the host again after every new object, so the host,
// which deletes the script's objects latest first, deletes it before them.
class RunGuard : public QObject
{
public:
    explicit RunGuard(TfsScript *host) : FHost(host) {}
    // Rolls back only when the host still exists and carries an error message, so the host has to
    // delete the guard while its ErrorMsg is still readable.
    ~RunGuard() override
    {
        if (!FHost || FHost->ErrorMsg.isEmpty())
            return;
        for (const QPointer<fb::Transaction> &t : FTransactions) {
            if (!t || !t->Active())
                continue;
            try {
                t->Rollback();
            } catch (...) {
                // the attachment may be gone: nothing is left to roll back then
            }
        }
    }
    // Also picks up transactions nested below the object, at whatever depth. An entry turns null
    // when the script frees its transaction, and a repeated entry does no harm because inactive
    // ones are skipped.
    void Remember(QObject *o)
    {
        if (auto *t = qobject_cast<fb::Transaction *>(o))
            FTransactions.emplace_back(t);
        for (fb::Transaction *t : o->findChildren<fb::Transaction *>())
            FTransactions.emplace_back(t);
    }

private:
    QPointer<TfsScript> FHost;
    std::vector<QPointer<fb::Transaction>> FTransactions;
};

// Its address is the key under which the guard is stored; the value does not matter.
const char GuardKey = 0;

RunGuard *guardOf(TfsScript *host)
{
    if (auto *g = dynamic_cast<RunGuard *>(ScriptWrappers::Find(host, &GuardKey)))
        return g;
    auto *g = new RunGuard(host);
    ScriptWrappers::Add(host, &GuardKey, g);
    return g;
}

// Passes the whole text to FApply on a change, not just the altered line.
class SqlLines : public ScriptStrings
{
public:
    explicit SqlLines(std::function<void(const QString &)> apply) : FApply(std::move(apply)) {}
    void Changed() override { FApply(List().Text()); }

private:
    std::function<void(const QString &)> FApply;
};
} // namespace

namespace scriptdb {

Variant Value(QObject *o, const QString &cls)
{
    if (!o)
        return Variant(0);
    const quint32 id = fs::objectId(o);
    // The first class wins: an object handed out as one class and later requested as another keeps
    // its handle and the first class.
    if (fs::objectClassName(id).isEmpty())
        fs::setObjectClassName(id, cls);
    return Variant(int(id));
}

Variant Made(CallContext &c, QObject *o, const QString &cls)
{
    if (!o)
        return Variant(0);
    const quint32 id = fs::objectId(o, cls);
    if (auto *engine = qobject_cast<TfsScript *>(c.Host())) {
        // An object with a parent is deleted by that parent, so the host must not track it too.
        if (!o->parent())
            engine->TrackObject(o);
        RunGuard *g = guardOf(engine);
        g->Remember(o);
        // Tracked again after the object so that the guard stays the latest entry and is deleted,
        // with its rollback, before the object.
        engine->TrackObject(g);
    }
    return Variant(int(id));
}

bool IsScriptClass(QObject *host, QObject *o, const QString &cls)
{
    auto *engine = qobject_cast<TfsScript *>(host);
    if (!engine || !o)
        return false;
    // The class comes from the handle table rather than the C++ type, since one C++ type can serve
    // several script classes.
    fs::fsClassEntry *e = engine->Scope().ClassOf(o, fs::objectId(o));
    return e && e->InheritsFrom(cls);
}

QObject *ArgOfClass(CallContext &c, int i, const QString &cls)
{
    QObject *o = c.ArgObject(i);
    if (o && !IsScriptClass(c.Host(), o, cls)) {
        // The message names the script class if the object has one, otherwise its C++ class.
        const QString was = fs::objectClassName(fs::objectId(o));
        throw EInvalidCast(QStringLiteral("Неверное приведение объекта класса %1 к %2")
                               .arg(was.isEmpty() ? QString::fromLatin1(o->metaObject()->className()) : was, cls));
    }
    return o;
}

void Method(ClassEntry *c, const QString &decl, MemberFn fn)
{
    c->AddMethod(decl, [fn](QObject *o, ClassEntry *, const QString &, CallContext &ctx) { return fn(o, ctx); });
}

void ReadOnly(ClassEntry *c, const char *name, const char *type, std::function<Variant(QObject *)> get)
{
    c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type),
                   [get](QObject *o, ClassEntry *, const QString &) { return get(o); });
}

void ReadWrite(ClassEntry *c, const char *name, const char *type, std::function<Variant(QObject *)> get,
               std::function<void(QObject *, const Variant &)> set)
{
    c->AddProperty(QString::fromLatin1(name), QString::fromLatin1(type),
                   [get](QObject *o, ClassEntry *, const QString &) { return get(o); },
                   [set](QObject *o, ClassEntry *, const QString &, const Variant &v) { set(o, v); });
}

qint64 TransactionNumber(fb::Transaction *tr)
{
    if (!tr || !tr->Active())
        return 0;
    // Asks the server inside the given transaction, so this costs a query; an inactive transaction
    // returns above without one.
    return fb::QueryValue(tr, QStringLiteral("select current_transaction from rdb$database"), {}).toInt64();
}

fb::VarArr Params(const Variant &v)
{
    fb::VarArr out;
    if (!v.isArray())
        return out;
    out.reserve(size_t(v.count()));
    for (int i = 0; i < v.count(); ++i)
        out.push_back(v.at(i));
    return out;
}

Variant Array(const fb::VarArr &values) { return Variant::arrayOf(values); }

MemDataSet *ClientDataSetArg(CallContext &c, int i)
{
    auto *w = c.ArgObjectAs<ScriptDataSet>(i);
    if (!w)
        throw Exception(QStringLiteral("Не задан набор данных для результата запроса"));
    MemDataSet *m = w->Mem();
    if (!m)
        throw EInvalidCast(QStringLiteral("Набор данных для результата запроса должен быть TClientDataSet"));
    // Checked before the dataset is handed out, because the caller fills it with a query result.
    w->CheckWritable();
    return m;
}

Variant SqlLinesValue(QObject *owner, const QString &current, std::function<void(const QString &)> apply)
{
    SqlLines *lines = owner->findChild<SqlLines *>(QString::fromLatin1(SqlLinesName), Qt::FindDirectChildrenOnly);
    // apply is kept only on the first call for an owner; later calls reuse the list and ignore the
    // apply they pass, so it must not depend on data that lives for one call.
    if (!lines) {
        lines = new SqlLines(std::move(apply));
        lines->setParent(owner);
        lines->setObjectName(QString::fromLatin1(SqlLinesName));
        ScriptWrappers::MarkBorrowed(lines);
    }
    // Texts that differ only in leading or trailing white space count as equal, so a line break at
    // the end does not cause the list to be reloaded.
    if (lines->List().Text() != current && lines->List().Text().trimmed() != current.trimmed())
        lines->List().SetText(current);
    return ScriptResult::Object(lines, QStringLiteral("TStrings"));
}

ScriptDataSet *WrapDataSet(fb::FbDataSet *ds, QObject *owner)
{
    auto *w = new ScriptDataSet(ds, false, QString(), owner);
    // the script owns this one: its Free deletes it, and the dataset with it
    w->setProperty("vexScriptBorrowed", false);
    // Moves the dataset under its wrapper, whatever its parent was, so that deleting the wrapper
    // deletes it too.
    ds->setParent(w);
    return w;
}

fb::FbDataSet *FbDataSetOf(QObject *o)
{
    auto *w = dynamic_cast<ScriptDataSet *>(o);
    return w ? dynamic_cast<fb::FbDataSet *>(&w->Data()) : nullptr;
}

// ---------------------------------------------------------------- XSQLVar

XSQLVar::XSQLVar(fb::Statement *q, bool isParam, const QString &name)
    : QObject(q), FQuery(q), FParam(isParam), FName(name.toUpper())
{
}

fb::Statement &XSQLVar::Query() const
{
    if (!FQuery)
        throw EInvalidCast(QStringLiteral("Неверная ссылка на объект: запроса больше нет"));
    return *FQuery;
}

const fb::Column *XSQLVar::Column() const
{
    if (FParam)
        return nullptr;
    // The result points at the statement's own column data, not at a copy.
    fb::Statement &q = Query();
    const int i = q.FieldIndex(FName);
    return i < 0 ? nullptr : &q.Field(i);
}

Variant XSQLVar::Get() const
{
    fb::Statement &q = Query();
    if (FParam) {
        const int i = q.ParamIndex(FName);
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Параметр %1 не найден").arg(FName));
        return q.Param(i);
    }
    // Without a current row the result is Null and the name is not looked up.
    if (!q.HasRow())
        return Variant::null();
    return q.Value(FName);
}

void XSQLVar::Set(const Variant &v)
{
    if (!FParam)
        throw EDatabaseError(QStringLiteral("Поле %1 результата запроса изменить нельзя").arg(FName));
    // Read before the assignment: after setting 5 and then 7, OldValue gives 5. An unknown
    // parameter raises here, before anything is changed.
    FOld = Get();
    Query().SetParam(FName, v);
}

XSQLVar *XSQLVar::Find(fb::Statement *q, bool isParam, const QString &name)
{
    // A field and a parameter of the same name get separate objects. Reusing the existing one is
    // what keeps its OldValue between calls.
    const QString up = name.toUpper();
    for (QObject *c : q->children())
        if (auto *x = dynamic_cast<XSQLVar *>(c); x && x->FParam == isParam && x->FName == up)
            return x;
    if (isParam ? q->ParamIndex(up) < 0 : q->FieldIndex(up) < 0)
        return nullptr;
    return new XSQLVar(q, isParam, up);
}

// ---------------------------------------------------------------- UibCursor

UibCursor &UibCursor::Of(fb::Statement *q)
{
    // One cursor per statement, made on first use, so callers share the same buffered rows and
    // position.
    for (QObject *c : q->children())
        if (auto *u = dynamic_cast<UibCursor *>(c))
            return *u;
    return *new UibCursor(q);
}

void UibCursor::Clear()
{
    FRows.clear();
    FCur = -1;
    FEof = true;
    FFetched = false;
    // Column positions belong to the last result; the next execution may return other columns.
    FIndex.clear();
}

void UibCursor::take() { FRows.push_back(FQuery->Row()); }

void UibCursor::Open(bool fetchFirst)
{
    Clear();
    FQuery->Execute();
    if (FQuery->HasRow())
        take();
    if (fetchFirst) {
        FCur = FRows.empty() ? -1 : 0;
        FEof = FRows.empty();
    } else {
        // Stands before the first row, though that row may already be buffered, so the first Next
        // moves to index 0 without fetching. Eof is false even for an empty result until Next
        // finds nothing.
        FCur = -1;
        FEof = false;
    }
}

void UibCursor::Execute()
{
    Clear();
    FQuery->Execute();
    if (FQuery->HasRow()) {
        take();
        FCur = 0;
        FEof = false;
    }
}

void UibCursor::Next()
{
    if (FCur + 1 < int(FRows.size())) {
        ++FCur;
        FEof = false;
        return;
    }
    // With an empty buffer the execution gave no row, so nothing more is fetched.
    if (!FRows.empty() && FQuery->Open() && !FQuery->Eof() && FQuery->Next()) {
        take();
        FCur = int(FRows.size()) - 1;
        FEof = false;
        return;
    }
    // The position stays on the last row: with two rows, the Next after index 1 sets Eof, and
    // Field still reads row 1.
    FEof = true;
}

void UibCursor::Prior()
{
    if (FCur > 0)
        --FCur;
    // Stepping back after the end clears Eof, as there is a row to read again.
    FEof = FRows.empty();
}

void UibCursor::First()
{
    FCur = FRows.empty() ? -1 : 0;
    FEof = FRows.empty();
}

void UibCursor::Last()
{
    // Fetches the rest of the result into memory, so a large result is held in full from here on.
    while (!FRows.empty() && FQuery->Open() && !FQuery->Eof() && FQuery->Next())
        take();
    FCur = int(FRows.size()) - 1;
    FEof = FRows.empty();
}

int UibCursor::FieldIndex(const QString &name)
{
    // keyed by the name as the script writes it: a loop asks with the same text every time
    auto it = FIndex.constFind(name);
    if (it != FIndex.constEnd())
        return *it;
    const int i = FQuery->FieldIndex(name.toUpper());
    // A missing column is cached as -1 too, so asking for it again does not search the statement.
    FIndex.insert(name, i);
    return i;
}

Variant UibCursor::Field(const QString &name)
{
    // The name is checked before the position, so an unknown column raises even when there is no
    // current row.
    const int i = FieldIndex(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Поле %1 не найдено").arg(name));
    if (FCur < 0 || FCur >= int(FRows.size()))
        return Variant::null();
    const std::vector<Variant> &row = FRows[size_t(FCur)];
    return size_t(i) < row.size() ? row[size_t(i)] : Variant::null();
}

} // namespace scriptdb
