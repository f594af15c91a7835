#pragma once
// What the database classes and functions of scripts share: the script value of a database
// object of the layer (fb::Database, fb::Transaction, fb::Statement, a dataset over the
// database), the host's ownership of objects a script makes, the rollback of a failed run,
// parameter lists, the SQL text of a query as a TStrings, and one field or parameter of a
// statement as a script object (TFIBXSQLVAR).
//
// One C++ object serves both families of classes: the script class it was made as is kept in
// the handle table, so a member of a FIBPlus class called on a UIB object (or the reverse)
// raises EInvalidCast.
//
// Ownership: an object made without an owner belongs to the script; the host deletes it when
// the script leaves it (the script's Free deletes it earlier). When the host goes after a run
// that ended with an unhandled error, every transaction the script made that is still active
// is rolled back first, so a failed script leaves nothing half-written; after a normal end the
// layer's own end action applies.
#include "FbDataSet.h"
#include "FbOneCall.h"
#include "MemDataSet.h"
#include "ScriptRegistry.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class ScriptDataSet;

namespace scriptdb {

// The object as a script value of class cls; an object that already has a script class
// keeps it. nullptr gives nil.
Variant Value(QObject *o, const QString &cls);
// A newly made object handed to the script (see Ownership above).
Variant Made(CallContext &c, QObject *o, const QString &cls);
// Whether the object was handed out as cls or a class below it.
bool IsScriptClass(QObject *host, QObject *o, const QString &cls);
// The object of argument i, refused with EInvalidCast unless it was handed out as cls (or a
// class below it); nil gives nullptr.
QObject *ArgOfClass(CallContext &c, int i, const QString &cls);

// Members of a database class: a method (declaration as registered), a read-only and a
// read-write property, each handed the instance.
using MemberFn = std::function<Variant(QObject *, CallContext &)>;
void Method(ClassEntry *c, const QString &decl, MemberFn fn);
void ReadOnly(ClassEntry *c, const char *name, const char *type, std::function<Variant(QObject *)> get);
void ReadWrite(ClassEntry *c, const char *name, const char *type, std::function<Variant(QObject *)> get,
               std::function<void(QObject *, const Variant &)> set);

// The server's number of an active transaction (0 when it is not active).
qint64 TransactionNumber(fb::Transaction *tr);

// "array of variant": the elements of an array, nothing for any other value.
fb::VarArr Params(const Variant &v);
// An array indexed from 0 (size 0 for none).
Variant Array(const fb::VarArr &values);
// The in-memory dataset behind a TClientDataSet argument; nil raises.
MemDataSet *ClientDataSetArg(CallContext &c, int i);

// The SQL text of a statement or dataset as a script TStrings kept with it: every change the
// script makes is handed to apply. One object per owner.
Variant SqlLinesValue(QObject *owner, const QString &current, std::function<void(const QString &)> apply);

// A dataset over the database as the script sees it: the engine's dataset object (so the
// TDataSet members work) owning the dataset. Made for a new dataset.
ScriptDataSet *WrapDataSet(fb::FbDataSet *ds, QObject *owner);
// The dataset behind a script dataset object, nullptr when it is none over the database.
fb::FbDataSet *FbDataSetOf(QObject *o);

// One field of a statement's current row or one of its parameters.
class XSQLVar : public QObject
{
public:
    XSQLVar(fb::Statement *q, bool isParam, const QString &name);
    fb::Statement &Query() const;
    bool IsParam() const { return FParam; }
    const QString &Name() const { return FName; }
    // The column's description (fields only; nullptr for parameters).
    const fb::Column *Column() const;
    Variant Get() const;
    // Parameters only: a field of a result is read-only here.
    void Set(const Variant &v);
    // A parameter: its value before the last assignment; a field: its current value.
    Variant OldValue() const { return FParam ? FOld : Get(); }

    // The object of the field or parameter (one per statement and name); nullptr when the
    // statement has none of that name.
    static XSQLVar *Find(fb::Statement *q, bool isParam, const QString &name);

private:
    QPointer<fb::Statement> FQuery;
    bool FParam;
    QString FName;
    Variant FOld;
};

// The rows a UIB query has fetched so far, kept so that Prior, First and Last move among them.
class UibCursor : public QObject
{
public:
    explicit UibCursor(fb::Statement *q) : QObject(q), FQuery(q) {}
    static UibCursor &Of(fb::Statement *q);

    void Open(bool fetchFirst);
    // Executes a statement that is no select; its output row (RETURNING) becomes the current one.
    void Execute();
    void Next();
    void Prior();
    void First();
    void Last();
    void Clear();
    bool Eof() const { return FEof; }
    bool Bof() const { return FCur <= 0; }
    // The column's position, -1 when the result has none of that name.
    int FieldIndex(const QString &name);
    // The column's value in the current row (Null without one); an unknown name raises.
    Variant Field(const QString &name);
    bool FetchBlobs = false;

private:
    void take();
    fb::Statement *FQuery;
    std::vector<std::vector<Variant>> FRows;
    int FCur = -1;
    bool FEof = true;
    bool FFetched = false; // the statement's first row has been taken
    QHash<QString, int> FIndex;
};

} // namespace scriptdb
