/*
 * Makes the UIB database objects usable from scripts by pairing Pascal declarations with C++
 * lambdas. A script call reaches a lambda with the target object and a CallContext; the lambda
 * casts the object to its fb:: type, converts the arguments by position and hands the work to the
 * data layer. A query's row movement and field values go through the UibCursor belonging to the
 * statement, while parameters go straight to the statement. paramsOf finds that statement for
 * queries and datasets alike, which lets both classes share addParamAccess. RegisterFsUibRTTIAdv
 * fills a scope, enums first and functions last.
 */
#include "FsUibRTTIAdv.h"
#include "ScriptRight.h"
#include "ScriptDBObjects.h"
#include "ScriptDataSets.h"
#include "ScriptStreams.h"
#include "UibHelpers.h"

const char *const FsUibRTTIAdvModuleName = "FsUibRTTIAdv.TCallMethodRTTIADV";

namespace {
using scriptdb::UibCursor;

// Group name given to the functions of registerFunctions; the class members are registered without
// one.
const char *const Category = "UIB(Drontex)";

fb::Statement *query(QObject *o) { return CallContext::Cast<fb::Statement>(o); }
fb::Transaction *transaction(QObject *o) { return CallContext::Cast<fb::Transaction>(o); }

// The statement whose parameters a query or a dataset has.
fb::Statement &paramsOf(QObject *o)
{
    // A query object is itself the statement. For a dataset, or a null pointer, qobject_cast gives
    // null and the dataset lookup below decides.
    if (auto *q = qobject_cast<fb::Statement *>(o))
        return *q;
    if (fb::FbDataSet *ds = scriptdb::FbDataSetOf(o))
        return ds->Query();
    throw EInvalidCast(QStringLiteral("Неверное приведение объекта к запросу UIB"));
}

// Plain function pointers to the scriptdb helpers. They carry no default arguments, so calls
// through them pass every argument, and a second overload of a helper would make these lines
// ambiguous.
const auto method = &scriptdb::Method;
const auto readOnly = &scriptdb::ReadOnly;
const auto readWrite = &scriptdb::ReadWrite;

// Translates a TUIBEndTransMode position into the layer's action, so the numbers must keep step
// with the order of names in RegisterFsUibRTTIAdv: etmCommit is the third name and arrives as 2.
// Mode 1 (etmStayIn) and numbers outside the list take the default branch, which leaves the
// transaction as it is.
fb::EndAction endAction(int mode, fb::Transaction *tr)
{
    switch (mode) {
    // Only this mode looks at the transaction; a query that has none falls back to StayIn.
    case 0: return tr ? tr->DefaultAction : fb::EndAction::StayIn; // etmDefault
    case 2: return fb::EndAction::Commit;
    case 3: return fb::EndAction::CommitRetaining;
    case 4: return fb::EndAction::Rollback;
    case 5: return fb::EndAction::RollbackRetaining;
    default: return fb::EndAction::StayIn;
    }
}

// The typed readers and writers by name, with the defaults for an empty or Null value.
struct Typed
{
    // Ending of the script method name, put after ParamByName, FieldByName and SetParamByName.
    const char *suffix;
    // Script type written into the declaration: the result of a reader and the Value parameter of
    // a writer.
    const char *type;
    // Raw function pointers, so the lambdas in the table must stay without captures.
    Variant (*read)(const Variant &);
    Variant (*write)(const Variant &); // nullptr: no setter of this suffix
};
// Lets Null pass through unchanged, which the other converters replace with a default or, for
// IsNull, with True.
Variant asIs(const Variant &v) { return v; }
// One row makes up to three script methods. AsInteger, for example, gives ParamByNameAsInteger,
// FieldByNameAsInteger and SetParamByNameAsInteger. The defaults work in both directions: a Null
// field reads as 0, and a Null written through SetParamByNameAsInteger is passed on as 0. A script
// that wants to send Null uses SetParamByNameIsNull or SetParamByNameAsVariant.
const Typed TypedAccess[] = {
    {"IsNull", "Boolean", [](const Variant &v) { return Variant(v.isNullOrEmpty()); }, nullptr},
    {"AsInteger", "Integer", [](const Variant &v) { return Variant(v.isNullOrEmpty() ? 0 : v.toInt()); },
     [](const Variant &v) { return Variant(v.isNullOrEmpty() ? 0 : v.toInt()); }},
    {"AsInt64", "Int64", [](const Variant &v) { return Variant(v.isNullOrEmpty() ? qint64(0) : v.toInt64()); },
     [](const Variant &v) { return Variant(v.isNullOrEmpty() ? qint64(0) : v.toInt64()); }},
    {"AsDouble", "Double", [](const Variant &v) { return Variant(v.isNullOrEmpty() ? 0.0 : v.toDouble()); },
     [](const Variant &v) { return Variant(v.isNullOrEmpty() ? 0.0 : v.toDouble()); }},
    {"AsCurrency", "Currency", [](const Variant &v) { return Variant(v.isNullOrEmpty() ? Currency() : v.toCurrency()); },
     [](const Variant &v) { return Variant(v.isNullOrEmpty() ? Currency() : v.toCurrency()); }},
    {"AsString", "String", [](const Variant &v) { return Variant(v.isNullOrEmpty() ? QString() : v.toString()); },
     [](const Variant &v) { return Variant(v.isNullOrEmpty() ? QString() : v.toString()); }},
    {"AsVariant", "Variant", asIs, asIs},
    {"AsDateTime", "TDateTime",
     [](const Variant &v) { return Variant::fromDateTime(v.isNullOrEmpty() ? 0 : v.toDateTime()); },
     [](const Variant &v) { return Variant::fromDateTime(v.isNullOrEmpty() ? 0 : v.toDateTime()); }},
    {"AsBoolean", "Boolean", [](const Variant &v) { return Variant(!v.isNullOrEmpty() && v.toBool()); },
     [](const Variant &v) { return Variant(!v.isNullOrEmpty() && v.toBool()); }},
};

// The index test comes first because a name that is not found arrives as a negative index; such a
// column answers False instead of reaching Field. There is no upper bound check, so the index must
// come from the same statement.
bool columnIsBlob(fb::Statement &q, int i) { return i >= 0 && q.Field(i).SqlType == fb::sqltype::Blob; }
// Firebird marks text blobs with subtype 1. Going through columnIsBlob first keeps a negative
// index away from the second Field call.
bool columnIsText(fb::Statement &q, int i) { return columnIsBlob(q, i) && q.Field(i).SubType == 1; }

// Adds the parameter methods to either class. The lambdas call paramsOf at each call instead of
// binding to one type, so nothing here may assume that the object is a query.
void addParamAccess(ClassEntry *c)
{
    for (const Typed &t : TypedAccess) {
        const QString suffix = QString::fromLatin1(t.suffix);
        // Copied into the lambda, which runs long after this loop, so that it holds no reference
        // to the loop variable.
        auto read = t.read;
        // For the AsInt64 row this gives "function ParamByNameAsInt64(const Name: string): Int64".
        method(c, QStringLiteral("function ParamByName%1(const Name: string): %2").arg(suffix, QString::fromLatin1(t.type)),
               [read](QObject *o, CallContext &ctx) {
                   fb::Statement &q = paramsOf(o);
                   const int i = q.ParamIndex(ctx.ArgString(0));
                   // Must be tested before Param(i), since a negative index is how an unknown name
                   // is reported. The readers raise on it, while TryGetParamIndex is the way to
                   // ask without an exception.
                   if (i < 0)
                       throw EDatabaseError(QStringLiteral("Параметр %1 не найден").arg(ctx.ArgString(0)));
                   return read(q.Param(i));
               });
    }
    method(c, QStringLiteral("function ParamByNameIsBlob(const Name: string): Boolean"), [](QObject *o, CallContext &ctx) {
        fb::Statement &q = paramsOf(o);
        const int i = q.ParamIndex(ctx.ArgString(0));
        if (i < 0)
            throw EDatabaseError(QStringLiteral("Параметр %1 не найден").arg(ctx.ArgString(0)));
        // Judges by the value held at this moment, not by the column the parameter is meant for.
        // The answer can therefore change after each assignment.
        return Variant(q.Param(i).type() == Variant::Bytes);
    });
    method(c, QStringLiteral("function ParamByNameIsBlobText(const Name: string): Boolean"), [](QObject *, CallContext &) {
        return Variant(false);
    });
    method(c, QStringLiteral("procedure SetParamByNameIsNull(const Name: string)"), [](QObject *o, CallContext &ctx) {
        paramsOf(o).SetParam(ctx.ArgString(0), Variant::null());
        return Variant();
    });
    for (const Typed &t : TypedAccess) {
        // Skips the IsNull row, whose setter takes no Value and is declared by hand above.
        if (!t.write)
            continue;
        auto write = t.write;
        method(c,
               QStringLiteral("procedure SetParamByName%1(const Name: string; Value: %2)")
                   .arg(QString::fromLatin1(t.suffix), QString::fromLatin1(t.type)),
               [write](QObject *o, CallContext &ctx) {
                   // The setters do no index check of their own; the name goes to SetParam, after
                   // the value has been converted to the type of the row.
                   paramsOf(o).SetParam(ctx.ArgString(0), write(ctx.Arg(1)));
                   return Variant();
               });
    }
    method(c, QStringLiteral("procedure ParamsSetBlob(const Name: string; Stream: TStream)"), [](QObject *o, CallContext &ctx) {
        // A nil stream and an empty one mean different things: nil sends Null, a stream of size 0
        // sends an empty byte array.
        auto *s = ctx.ArgObjectAs<ScriptStream>(1);
        QByteArray bytes;
        if (s) {
            // Rewinding makes the whole stream go out wherever the script left its position. After
            // writing 10 bytes the position stands at 10, and reading from there would find
            // nothing.
            s->SetPosition(0);
            bytes = s->ReadBytes(s->Size());
        }
        paramsOf(o).SetParam(ctx.ArgString(0), s ? Variant(bytes) : Variant::null());
        return Variant();
    });
    method(c, QStringLiteral("function TryGetParamIndex(const Name: AnsiString; var Index: Integer): Boolean"),
           [](QObject *o, CallContext &ctx) {
               // Reports a missing name through the result instead of raising as the ParamByName
               // readers do.
               const int i = paramsOf(o).ParamIndex(ctx.ArgString(0));
               if (i < 0)
                   return Variant(false);
               // Writes back into the script's var parameter. On the False path above Index keeps
               // whatever the script had in it.
               ctx.SetArg(1, Variant(i));
               return Variant(true);
           });
    method(c, QStringLiteral("function  ParamCount:integer"), [](QObject *o, CallContext &) { return Variant(paramsOf(o).ParamCount()); });
}

// Publishes transaction control. The methods forward directly to the layer's transaction without
// checking InTransaction first, so a call out of turn is answered by the layer.
void registerTransaction(ScriptScope &scope)
{
    ClassEntry *c = scope.AddClassIfNew(QStringLiteral("TUIBTransaction"), QStringLiteral("TComponent"));
    // A handler has to return a Variant, so those of procedures return an empty one, here and in
    // the other classes.
    method(c, QStringLiteral("procedure StartTransaction"), [](QObject *o, CallContext &) { transaction(o)->StartTransaction(); return Variant(); });
    method(c, QStringLiteral("procedure Commit"), [](QObject *o, CallContext &) { transaction(o)->Commit(); return Variant(); });
    method(c, QStringLiteral("procedure CommitRetaining"), [](QObject *o, CallContext &) { transaction(o)->CommitRetaining(); return Variant(); });
    method(c, QStringLiteral("procedure Rollback"), [](QObject *o, CallContext &) { transaction(o)->Rollback(); return Variant(); });
    method(c, QStringLiteral("procedure RollbackRetaining"), [](QObject *o, CallContext &) { transaction(o)->RollbackRetaining(); return Variant(); });
    readOnly(c, "InTransaction", "Boolean", [](QObject *o) { return Variant(transaction(o)->Active()); });
    readOnly(c, "TransactionID", "Integer", [](QObject *o) {
        // The cast keeps the low 32 bits: a number of 4294967297 would be reported as 1.
        return ScriptResult::Cardinal(quint32(scriptdb::TransactionNumber(transaction(o))));
    });
    // Objects cross the border in two ways: the getter wraps the pointer together with its script
    // class name, and the setter unwraps the script value and casts it to the layer's type before
    // assigning.
    readWrite(c, "DataBase", "TUIBDataBase",
              [](QObject *o) { return scriptdb::Value(transaction(o)->DefaultDatabase(), QStringLiteral("TUIBDataBase")); },
              [](QObject *o, const Variant &v) { transaction(o)->SetDefaultDatabase(CallContext::Cast<fb::Database>(ScriptValueToObject(v))); });
}

// Publishes the query. Whatever concerns rows (Open, Execute, moving, Bof, Eof, field values) must
// go through UibCursor::Of, which keeps the fetched rows; calling the statement directly for these
// would leave the cursor out of step with it.
void registerQuery(ScriptScope &scope)
{
    ClassEntry *c = scope.AddClassIfNew(QStringLiteral("TUIBQuery"), QStringLiteral("TComponent"));
    method(c, QStringLiteral("procedure Close(const Mode: TUIBEndTransMode = etmStayIn)"), [](QObject *o, CallContext &ctx) {
        fb::Statement *q = query(o);
        // The kept rows go first, so that none of them stay readable once the statement is closed.
        UibCursor::Of(q).Clear();
        // The transaction is passed along because etmDefault takes its action from there. A script
        // that leaves the argument out gets etmStayIn from the declaration.
        q->Close(endAction(ctx.ArgInteger(0), q->GetTransaction()));
        return Variant();
    });
    method(c, QStringLiteral("procedure Open(FetchFirst: Boolean = True)"), [](QObject *o, CallContext &ctx) {
        UibCursor::Of(query(o)).Open(ctx.ArgBoolean(0));
        return Variant();
    });
    // ExecSQL and Execute are two names for the same cursor call and should be changed together.
    method(c, QStringLiteral("procedure ExecSQL"), [](QObject *o, CallContext &) { UibCursor::Of(query(o)).Execute(); return Variant(); });
    method(c, QStringLiteral("procedure Execute"), [](QObject *o, CallContext &) { UibCursor::Of(query(o)).Execute(); return Variant(); });
    method(c, QStringLiteral("procedure Next"), [](QObject *o, CallContext &) { UibCursor::Of(query(o)).Next(); return Variant(); });
    method(c, QStringLiteral("procedure Prior"), [](QObject *o, CallContext &) { UibCursor::Of(query(o)).Prior(); return Variant(); });
    method(c, QStringLiteral("procedure First"), [](QObject *o, CallContext &) { UibCursor::Of(query(o)).First(); return Variant(); });
    method(c, QStringLiteral("procedure Last"), [](QObject *o, CallContext &) { UibCursor::Of(query(o)).Last(); return Variant(); });
    method(c, QStringLiteral("procedure Prepare(describeParams: boolean = false)"), [](QObject *o, CallContext &) {
        query(o)->Prepare();
        return Variant();
    });
    readOnly(c, "Bof", "Boolean", [](QObject *o) { return Variant(UibCursor::Of(query(o)).Bof()); });
    readOnly(c, "Eof", "Boolean", [](QObject *o) { return Variant(UibCursor::Of(query(o)).Eof()); });
    // Asked of the statement, not the cursor: the number of columns does not depend on the current
    // row.
    method(c, QStringLiteral("function FieldCount:integer"), [](QObject *o, CallContext &) { return Variant(query(o)->FieldCount()); });

    for (const Typed &t : TypedAccess) {
        auto read = t.read;
        // Same table as for the parameters, but there is no index check here: the cursor's Field
        // receives the name as written and deals with an unknown one.
        method(c, QStringLiteral("function FieldByName%1(const Name: string): %2").arg(QString::fromLatin1(t.suffix), QString::fromLatin1(t.type)),
               [read](QObject *o, CallContext &ctx) { return read(UibCursor::Of(query(o)).Field(ctx.ArgString(0))); });
    }
    method(c, QStringLiteral("function FieldByNameIsBlob(const Name: string): Boolean"), [](QObject *o, CallContext &ctx) {
        fb::Statement *q = query(o);
        // Looks at the column's SQL type, unlike ParamByNameIsBlob, so a blob column holding Null
        // still answers True. The index comes from the cursor and is used on the statement, so
        // both must number the columns alike.
        return Variant(columnIsBlob(*q, UibCursor::Of(q).FieldIndex(ctx.ArgString(0))));
    });
    method(c, QStringLiteral("function FieldByNameIsBlobText(const Name: string): Boolean"), [](QObject *o, CallContext &ctx) {
        fb::Statement *q = query(o);
        return Variant(columnIsText(*q, UibCursor::Of(q).FieldIndex(ctx.ArgString(0))));
    });
    method(c, QStringLiteral("procedure FieldGetBlob(const Name: string; Stream: TStream)"), [](QObject *o, CallContext &ctx) {
        // Read before the stream is looked at, so the field name is resolved even when the script
        // passes nil.
        const Variant v = UibCursor::Of(query(o)).Field(ctx.ArgString(0));
        // A Null or empty value leaves the stream untouched, so old content in a reused stream
        // remains. Unlike ParamsSetBlob, nothing here sets the position: the bytes go in where the
        // stream stands.
        if (auto *s = ctx.ArgObjectAs<ScriptStream>(1); s && !v.isNullOrEmpty())
            s->WriteBytes(v.type() == Variant::Bytes ? v.toBytes() : v.toString().toUtf8());
        return Variant();
    });
    method(c, QStringLiteral("function TryGetFieldIndex(const Name: AnsiString; var Index: Integer): Boolean"),
           [](QObject *o, CallContext &ctx) {
               // Same contract as TryGetParamIndex: the result tells whether the column exists,
               // and Index changes only on success.
               const int i = UibCursor::Of(query(o)).FieldIndex(ctx.ArgString(0));
               if (i < 0)
                   return Variant(false);
               ctx.SetArg(1, Variant(i));
               return Variant(true);
           });
    addParamAccess(c);

    // published properties with a meaning on the layer
    c->AddProperty(QStringLiteral("SQL"), QStringLiteral("TStrings"), [](QObject *o, ClassEntry *, const QString &) {
        fb::Statement *q = query(o);
        // The callback may be called after the query is gone. QPointer turns null when the object
        // is deleted, so a late edit of the lines does nothing; a raw pointer would dangle.
        QPointer<fb::Statement> qp(q);
        return scriptdb::SqlLinesValue(q, q->SQL(), [qp](const QString &text) {
            if (qp) {
                // The kept rows belong to the old text and must go before the new text is set.
                UibCursor::Of(qp).Clear();
                qp->SetSQL(text);
            }
        });
    });
    readWrite(c, "Transaction", "TUIBTransaction",
              [](QObject *o) { return scriptdb::Value(query(o)->GetTransaction(), QStringLiteral("TUIBTransaction")); },
              [](QObject *o, const Variant &v) { query(o)->SetTransaction(CallContext::Cast<fb::Transaction>(ScriptValueToObject(v))); });
    readWrite(c, "DataBase", "TUIBDataBase",
              [](QObject *o) { return scriptdb::Value(query(o)->GetDatabase(), QStringLiteral("TUIBDataBase")); },
              [](QObject *o, const Variant &v) { query(o)->SetDatabase(CallContext::Cast<fb::Database>(ScriptValueToObject(v))); });
    // The flag lives on the cursor, not on the statement; the dataset class keeps its own flag
    // elsewhere.
    readWrite(c, "FetchBlobs", "Boolean", [](QObject *o) { return Variant(UibCursor::Of(query(o)).FetchBlobs); },
              [](QObject *o, const Variant &v) { UibCursor::Of(query(o)).FetchBlobs = v.toBool(); });
    // Registered as the platform's module registers it: its getter and setter answer only to
    // FetchBlobs, so this name reads nothing and writes nothing.
    c->AddProperty(QStringLiteral("FetchAll"), QStringLiteral("Boolean"), [](QObject *, ClassEntry *, const QString &) { return Variant(); },
                   [](QObject *, ClassEntry *, const QString &, const Variant &) {});
    // rows are always kept
    readWrite(c, "CachedFetch", "Boolean", [](QObject *) { return Variant(true); }, [](QObject *, const Variant &) {});
}

// Publishes only what a UIB dataset has beyond its parent class TDataSet: parameters, SQL text,
// connection objects and the blob flag. Moving and field reading are not registered here.
void registerUibDataSet(ScriptScope &scope)
{
    ClassEntry *c = scope.AddClassIfNew(QStringLiteral("TUIBDataSet"), QStringLiteral("TDataSet"));
    addParamAccess(c);
    // The lambdas below capture this helper by value. They outlive this function, so a capture by
    // reference would point to a dead local.
    auto ds = [](QObject *o) -> fb::FbDataSet & {
        fb::FbDataSet *d = scriptdb::FbDataSetOf(o);
        if (!d)
            throw EInvalidCast(QStringLiteral("Неверное приведение объекта к набору данных UIB"));
        return *d;
    };
    c->AddProperty(QStringLiteral("SQL"), QStringLiteral("TStrings"), [ds](QObject *o, ClassEntry *, const QString &) {
        fb::FbDataSet &d = ds(o);
        QPointer<fb::FbDataSet> dp(&d);
        return scriptdb::SqlLinesValue(&d, d.SQL(), [dp](const QString &text) {
            // No cursor is cleared here, unlike the query's SQL: the dataset receives the new text
            // directly. The pointer test again covers a dataset deleted before its lines.
            if (dp)
                dp->SetSQL(text);
        });
    });
    readWrite(c, "Transaction", "TUIBTransaction",
              [ds](QObject *o) { return scriptdb::Value(ds(o).GetTransaction(), QStringLiteral("TUIBTransaction")); },
              [ds](QObject *o, const Variant &v) { ds(o).SetTransaction(CallContext::Cast<fb::Transaction>(ScriptValueToObject(v))); });
    readWrite(c, "DataBase", "TUIBDataBase",
              [ds](QObject *o) { return scriptdb::Value(ds(o).GetDatabase(), QStringLiteral("TUIBDataBase")); },
              [ds](QObject *o, const Variant &v) { ds(o).SetDatabase(CallContext::Cast<fb::Database>(ScriptValueToObject(v))); });
    // Kept as a Qt property under this name, so getter and setter must spell it alike. Before
    // anything has set it, property() gives an invalid QVariant and the script reads False.
    readWrite(c, "FetchBlobs", "Boolean", [ds](QObject *o) { return Variant(ds(o).property("vexFetchBlobs").toBool()); },
              [ds](QObject *o, const Variant &v) { ds(o).setProperty("vexFetchBlobs", v.toBool()); });
}

void registerDatabase(ScriptScope &scope)
{
    // Both properties below are read-only, so through them a script can inspect a connection but
    // not redirect it.
    ClassEntry *c = scope.AddClassIfNew(QStringLiteral("TUIBDataBase"), QStringLiteral("TComponent"));
    // The login's user name and password are not published: a script cannot read them.
    readOnly(c, "DatabaseName", "string", [](QObject *o) { return Variant(CallContext::Cast<fb::Database>(o)->DatabaseName); });
    readOnly(c, "Connected", "Boolean", [](QObject *o) { return Variant(CallContext::Cast<fb::Database>(o)->Connected()); });
}

// ---- global functions

// A transaction argument must be one of this family's (a FIBPlus transaction is refused).
fb::Transaction *trArg(CallContext &c, int i)
{
    // The index counts from 0 and follows the declaration: 2 for the functions that start with the
    // SQL text, 3 for UIBReadQuery, whose first argument is the destination.
    return CallContext::Cast<fb::Transaction>(scriptdb::ArgOfClass(c, i, QStringLiteral("TUIBTransaction")));
}

// Registers the one-call functions. Argument numbers in the lambdas repeat the order of the
// declaration text, so a parameter added or moved there must be moved in the lambda too.
void registerFunctions(ScriptScope &scope)
{
    const QString cat = QString::fromLatin1(Category);
    scope.AddMethod(QStringLiteral("function UIBExecSQL(const SQL:string; Params :array of variant; DB:TUIBDatabase) :Variant"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        // Comes first, before the SQL, the parameters or the database argument are
                        // looked at. UIBExecSQLTr keeps the same order.
                        RequireScriptWriteRight(QStringLiteral("UIBExecSQL"));
                        return uib::UIBExecSQL(c.ArgString(0), scriptdb::Params(c.Arg(1)),
                                               CallContext::Cast<fb::Database>(scriptdb::ArgOfClass(c, 2, QStringLiteral("TUIBDataBase"))));
                    },
                    cat, QStringLiteral("Выполнить SQL, используя TUIBDatabase"));
    scope.AddMethod(QStringLiteral("function UIBExecSQLTr(const SQL:string; Params :array of variant; Tr: TUIBTransaction) :Variant"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        RequireScriptWriteRight(QStringLiteral("UIBExecSQLTr"));
                        return uib::UIBExecSQLTr(c.ArgString(0), scriptdb::Params(c.Arg(1)), trArg(c, 2));
                    },
                    cat, QStringLiteral("Выполнить SQL, используя TUIBTransaction"));
    scope.AddMethod(QStringLiteral("function UIBQueryValue(const SQL :string; ParamValues :array of variant; const Transaction :TUIBTransaction) :Variant"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        return uib::UIBQueryValue(c.ArgString(0), scriptdb::Params(c.Arg(1)), trArg(c, 2));
                    },
                    cat, QStringLiteral("Функция исполняет SQL-запрос, возвращает самую первую запись, самое первое поле."));
    scope.AddMethod(QStringLiteral("function UIBQueryValues(const SQL :string; ParamValues :array of variant; const Transaction :TUIBTransaction) :Variant"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        // The helper's list is turned into a script array here and in
                        // UIBQueryValuesRows, while UIBQueryValues2D hands on its helper's result
                        // as it comes.
                        return scriptdb::Array(uib::UIBQueryValues(c.ArgString(0), scriptdb::Params(c.Arg(1)), trArg(c, 2)));
                    },
                    cat, QStringLiteral("Функция исполняет SQL-запрос, возвращает первую строку результата в качестве вариантного массива данных. Если пусто, то размер массива - 0"));
    scope.AddMethod(QStringLiteral("function UIBQueryValuesRows(const SQL :string; ParamValues :array of variant; const Transaction :TUIBTransaction) :Variant"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        return scriptdb::Array(uib::UIBQueryValuesRows(c.ArgString(0), scriptdb::Params(c.Arg(1)), trArg(c, 2)));
                    },
                    cat, QStringLiteral("Функция исполняет SQL-запрос, возвращает значения всех строк первого поля результата в качестве вариантного массива данных. Если пусто, то размер массива - 0"));
    scope.AddMethod(QStringLiteral("function UIBQueryValues2D(const SQL :string; ParamValues :array of variant; const Transaction :TUIBTransaction) :Variant"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        return uib::UIBQueryValues2D(c.ArgString(0), scriptdb::Params(c.Arg(1)), trArg(c, 2));
                    },
                    cat, QStringLiteral("Функция исполняет SQL-запрос, возвращает вариантный 2D-массив данных."));
    scope.AddMethod(QStringLiteral("procedure UIBReadQuery(Destination :TClientDataset; const SQL :string; ParamValues :array of variant; const Transaction :TUIBTransaction)"),
                    [](QObject *, ClassEntry *, const QString &, CallContext &c) {
                        MemDataSet *m = scriptdb::ClientDataSetArg(c, 0);
                        // Has to be a named local: it then spans the whole read and is released
                        // when the lambda returns or throws, so a failed query does not leave the
                        // dataset silenced.
                        ControlsDisabler quiet(m); // the script's dataset object hears of the rows once
                        uib::UIBReadQuery(m, c.ArgString(1), scriptdb::Params(c.Arg(2)), trArg(c, 3));
                        return Variant();
                    },
                    cat, QStringLiteral("Функция исполняет SQL-запрос, сохраняя его в ClientDataset."));
}
} // namespace

// The order follows the names used: Close is declared with TUIBEndTransMode and its etmStayIn, so
// the enums go in before the classes.
void RegisterFsUibRTTIAdv(ScriptScope &scope)
{
    // endAction depends on these positions, 0 for etmDefault up to 5 for etmRollbackRetaining.
    // Insert or reorder names only together with its switch.
    scope.AddEnum(QStringLiteral("TUIBEndTransMode"),
                  QStringLiteral("etmDefault,etmStayIn,etmCommit,etmCommitRetaining,etmRollback,etmRollbackRetaining"));
    scope.AddEnum(QStringLiteral("TUIBTransParam"),
                  QStringLiteral("tpConsistency,tpConcurrency,tpShared,tpProtected,tpExclusive,tpWait,tpNowait,tpRead,tpWrite,"
                                 "tpLockRead,tpLockWrite,tpVerbTime,tpCommitTime,tpIgnoreLimbo,tpReadCommitted,tpAutoCommit,"
                                 "tpRecVersion,tpNoRecVersion,tpRestartRequests,tpNoAutoUndo,tpLockTimeout"));
    // Each class is added after those its properties name: the transaction has a DataBase, and the
    // query and dataset have both. The functions come last because their parameters use these
    // classes.
    registerDatabase(scope);
    registerTransaction(scope);
    registerQuery(scope);
    registerUibDataSet(scope);
    registerFunctions(scope);
}

void RegisterFsUibRTTIAdvModule()
{
    // Hands over the function itself and fills no scope here; registration happens when
    // RegisterFsUibRTTIAdv is called with one.
    ScriptModuleList::instance().AddOnce(ScriptModuleSlot::RTTIADVUIB, QString::fromLatin1(FsUibRTTIAdvModuleName),
                                         RegisterFsUibRTTIAdv);
}
