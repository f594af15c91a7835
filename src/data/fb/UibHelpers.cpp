/*
 * Wraps the fb and fib database routines in helpers for three namespaces, uib, ibx and fib, which
 * differ in how they choose a transaction and treat context variables. In uib the transaction
 * forms run SQL on a transaction given by the caller, while the DB forms go through onDatabase,
 * which makes a short-lived transaction and calls the matching transaction form. The metadata
 * helpers feed GetFieldsSQL, which builds a column list. The context functions first work out a
 * transaction or database from a QObject and then run rdb$get_context or rdb$set_context there.
 */
#include "UibHelpers.h"

#include "FbDataSet.h"
#include "MemDataSet.h"

namespace uib {

// Values other than csSystem and csSession fall to USER_TRANSACTION.
QString ContextSpaceName(TContextSpace space)
{
    switch (space) {
    case csSystem: return QStringLiteral("SYSTEM");
    case csSession: return QStringLiteral("USER_SESSION");
    default: return QStringLiteral("USER_TRANSACTION");
    }
}

// A null transaction is ignored. Params is replaced as a whole, so lines set earlier are lost.
void SetUIBTransactionParams(Transaction *tr, bool Write, bool Snapshot, bool Wait)
{
    if (tr)
        tr->Params = fib::TransactionParamLines(Write, Snapshot, Wait);
}

Database *FindUIBDatabase(QObject *component, Database *Default)
{
    return fib::FindFibDatabase(component, Default);
}

// A null db is looked up from the owner. Because a write transaction rolls back by default, a
// caller that changes data must commit explicitly.
Transaction *NewUIBTransaction(QObject *owner, Database *db, bool Write, bool Snapshot)
{
    Transaction *tr = fib::NewFibTransaction(owner, db ? db : FindUIBDatabase(owner), Write, Snapshot);
    // The pack's end action at destruction: commit, except that a write transaction rolls back.
    tr->DefaultAction = Write ? fb::EndAction::Rollback : fb::EndAction::Commit;
    tr->AutoStart = true;
    return tr;
}

// The component is both the owner of the new transaction and the starting point of the database
// search.
Transaction *NewUIBTransactionFor(QObject *component, bool Write, bool Snapshot)
{
    return NewUIBTransaction(component, FindUIBDatabase(component), Write, Snapshot);
}

Statement *NewUIBQuery(QObject *owner, Transaction *tr) { return new Statement(owner, tr); }

Statement *NewUIBQueryDB(QObject *owner, Database *db, bool Write, bool Snapshot)
{
    // The query is made first because it becomes the owner of its transaction. With a null owner
    // the caller must delete the query, as FreeConnections does through unique_ptr.
    auto *q = new Statement(owner);
    q->SetTransaction(NewUIBTransaction(q, db, Write, Snapshot));
    return q;
}

Statement *NewUIBQueryFor(QObject *component, bool Write, bool Snapshot)
{
    // A transaction passed as the component is used itself and also owns the query, so Write and
    // Snapshot have no effect in this case. Other components get a query with a new transaction.
    if (auto *tr = qobject_cast<Transaction *>(component))
        return NewUIBQuery(tr, tr);
    return NewUIBQueryDB(component, FindUIBDatabase(component), Write, Snapshot);
}

void SetUIBParamValues(Statement &q, const VarArr &values) { fb::SetParamValues(q, values); }

Variant UIBQueryValue(const QString &SQL, const VarArr &ParamValues, Transaction *tr)
{
    return fb::QueryValue(tr, SQL, ParamValues);
}

// The dataset forms connect the transaction's database first.
static Transaction *connected(Transaction *tr)
{
    // A null transaction, or one without a default database, passes through untouched, and an open
    // connection is not attached again.
    if (tr && tr->DefaultDatabase() && !tr->DefaultDatabase()->Connected())
        tr->DefaultDatabase()->Attach();
    return tr;
}

VarArr UIBQueryValues(const QString &SQL, const VarArr &ParamValues, Transaction *tr)
{
    connected(tr);
    return fb::QueryValues(tr, SQL, ParamValues);
}

VarArr UIBQueryValuesRows(const QString &SQL, const VarArr &ParamValues, Transaction *tr)
{
    connected(tr);
    return fb::QueryValuesRows(tr, SQL, ParamValues);
}

Variant UIBQueryValues2D(const QString &SQL, const VarArr &ParamValues, Transaction *tr)
{
    connected(tr);
    return fb::QueryValues2D(tr, SQL, ParamValues);
}

void UIBReadQuery(MemDataSet *Destination, const QString &SQL, const VarArr &ParamValues, Transaction *tr)
{
    fb::ReadQuery(Destination, tr, SQL, ParamValues);
}

Variant UIBExecSQLTr(const QString &SQL, const VarArr &Params, Transaction *tr) { return fb::QueryValue(tr, SQL, Params); }
Variant UIBExecSQLTransaction(const QString &SQL, const VarArr &Params, Transaction *tr) { return UIBExecSQLTr(SQL, Params, tr); }

// The database forms: a transaction on db with SetUIBTransactionParams(Write, false, false).
template <class R, class F>
static R onDatabase(Database *db, bool write, F &&f)
{
    // A null db stops the DB forms here, before a transaction is made.
    if (!db)
        throw EDatabaseError(QStringLiteral("Не указана база данных"));
    // The transaction has no owner and lives on the stack, so it is destroyed on return and also
    // when f throws. f must not keep the pointer, and its result must stay valid without the
    // transaction.
    Transaction tr(nullptr, db);
    SetUIBTransactionParams(&tr, write, false, false);
    tr.DefaultAction = fb::EndAction::Rollback;
    return f(&tr);
}

Variant UIBQueryValueDB(const QString &SQL, const VarArr &ParamValues, Database *db)
{
    // Capturing by reference is enough here and in the forms below, because onDatabase calls the
    // lambda before it returns.
    return onDatabase<Variant>(db, false, [&](Transaction *tr) { return UIBQueryValue(SQL, ParamValues, tr); });
}

VarArr UIBQueryValuesDB(const QString &SQL, const VarArr &ParamValues, Database *db)
{
    return onDatabase<VarArr>(db, false, [&](Transaction *tr) { return UIBQueryValues(SQL, ParamValues, tr); });
}

VarArr UIBQueryValuesRowsDB(const QString &SQL, const VarArr &ParamValues, Database *db)
{
    return onDatabase<VarArr>(db, false, [&](Transaction *tr) { return UIBQueryValuesRows(SQL, ParamValues, tr); });
}

Variant UIBQueryValues2DDB(const QString &SQL, const VarArr &ParamValues, Database *db)
{
    return onDatabase<Variant>(db, false, [&](Transaction *tr) { return UIBQueryValues2D(SQL, ParamValues, tr); });
}

void UIBReadQueryDB(MemDataSet *Destination, const QString &SQL, const VarArr &ParamValues, Database *db)
{
    // The rows go into Destination, so the int is only a dummy result for the template.
    onDatabase<int>(db, false, [&](Transaction *tr) {
        UIBReadQuery(Destination, SQL, ParamValues, tr);
        return 0;
    });
}

// Write selects the transaction parameters; snapshot and wait stay off in both cases.
Variant UIBExecSQLDB(const QString &SQL, const VarArr &Params, Database *db, bool Write)
{
    return onDatabase<Variant>(db, Write, [&](Transaction *tr) { return UIBExecSQLTr(SQL, Params, tr); });
}

Variant UIBExecSQL(const QString &SQL, const VarArr &Params, Database *db) { return UIBExecSQLDB(SQL, Params, db, true); }

// ---------------------------------------------------------------------------------------------
// Metadata

TableFieldARR UIBGetTableFields(Database *db, const QString &TableName)
{
    TableFieldARR out;
    fib::GetTableFields(db, TableName, out);
    return out;
}

bool UIBGetTableField(Database *db, const QString &TableName, const QString &FieldName, TableFieldREC &Field)
{
    // Reads the fields of the whole table on each call, so a caller that needs several fields does
    // better to call UIBGetTableFields once. Field is overwritten either way; an empty FieldName
    // in it marks a field that was not found.
    TableFieldARR all = UIBGetTableFields(db, TableName);
    Field = fib::FindTableField(all, FieldName);
    return !Field.FieldName.isEmpty();
}

void UIBGetProcedureParams(Database *db, const QString &ProcedureName, bool Input, ProcParamsARR &Params)
{
    fib::GetProcedureParams(db, ProcedureName, Input, Params);
}

bool UIBProcedureExists(Database *db, const QString &ProcedureName) { return fib::ProcedureExists(db, ProcedureName); }

// The server upper-cases the name, so a relation created with a quoted mixed-case name is not
// found. rdb$relations also lists views, which count as tables here. A null db gives false, not an
// exception.
bool UIBTableExists(Database *db, const QString &TableName)
{
    if (!db)
        return false;
    // Neither onDatabase nor UIBQueryValue calls connected(), so the database is attached here
    // before the query.
    if (!db->Connected())
        db->Attach();
    // The selected constant 1 is not null, so a null result means that no row matched.
    return !UIBQueryValueDB(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = upper(:name)"),
                            {TableName}, db)
                .isNull();
}

// Builds a comma-separated column list, each column with its source prefix and, when dest is set,
// an alias of the form name_dest. For a table ORDERS with the field ID, source alias "o" and no
// destination alias, the unquoted result is "O.ID AS ID_O".
QString GetFieldsSQL(Database *db, const QString &SourceName, const QStringList &include, const QStringList &exclude,
                     const QString &SourceAliasName, const QString &DestinationAliasName, bool Quote)
{
    if (SourceName.isEmpty())
        throw Exception(QStringLiteral("В функции GetFieldsSQL не указан параметр SourceName"));
    QString source = SourceAliasName.isEmpty() ? SourceName : SourceAliasName;
    // Without a destination alias the source name serves as the suffix. A destination alias that
    // does not begin with a letter, such as "-", clears dest and so turns the "as" parts off.
    QString dest = DestinationAliasName.isEmpty() ? source : DestinationAliasName;
    if (!DestinationAliasName.isEmpty() && !DestinationAliasName[0].isLetter())
        dest.clear();
    // source is written into the SQL without quotes even when Quote is on, so it must be a plain
    // identifier. dest needs the check only when the alias stays unquoted.
    fib::CheckIdentifier(source, QStringLiteral("псевдонима"));
    if (!Quote && !dest.isEmpty())
        fib::CheckIdentifier(dest, QStringLiteral("псевдонима результата"));

    QStringList names;
    // The procedure test comes first. For a procedure the names are its output parameters, as
    // Input is false; otherwise they are the fields of the table.
    if (UIBProcedureExists(db, SourceName)) {
        ProcParamsARR params;
        UIBGetProcedureParams(db, SourceName, false, params);
        for (const auto &p : params)
            names << p.Name;
    } else {
        for (const auto &f : UIBGetTableFields(db, SourceName))
            names << f.FieldName;
    }
    QString result;
    for (const QString &name : names) {
        // With a non-empty include list a name must be in it and not in exclude. An empty include
        // list lets all names through.
        if (!include.isEmpty()
            && (!include.contains(name, Qt::CaseInsensitive) || exclude.contains(name, Qt::CaseInsensitive)))
            continue;
        if (!result.isEmpty())
            result += QLatin1Char(',');
        QString column = Quote ? fib::QuoteIdentifier(name) : name;
        QString aliasPart;
        if (!dest.isEmpty()) {
            // The cut applies to name, underscore and suffix together: a 28-character name with
            // "T1" makes exactly 31 and stays whole, with "ORD" it makes 32 and loses the last
            // letter.
            QString alias = (name + QLatin1Char('_') + dest).left(31);
            aliasPart = QStringLiteral(" as ") + (Quote ? fib::QuoteIdentifier(alias) : alias);
        }
        result += source + QLatin1Char('.') + column + aliasPart;
    }
    return result.toUpper();
}

// ---------------------------------------------------------------------------------------------
// Context variables, attachments

namespace {

// Runs through the component's transaction or database; what = "Get…"/"Set…".
bool runOnComponent(QObject *c, const QString &what, const std::function<void(Transaction *)> &onTr,
                    const std::function<void(Database *)> &onDb)
{
    // For null or a type not handled here neither callback runs and the result is false; the
    // context functions below ignore that result.
    if (auto *tr = qobject_cast<Transaction *>(c)) {
        onTr(tr);
        return true;
    }
    if (auto *db = qobject_cast<Database *>(c)) {
        onDb(db);
        return true;
    }
    // The transaction wins over the database, so the statement runs in the transaction that the
    // dataset or query already uses. kind and what only fill the message.
    auto viaParts = [&](Transaction *tr, Database *db, const QString &kind) {
        if (tr)
            onTr(tr);
        else if (db)
            onDb(db);
        else
            throw Exception(QStringLiteral("В компоненте DBComponent(%1) не указана транзакция или база (%2)").arg(kind, what));
    };
    if (auto *ds = qobject_cast<fb::FbDataSet *>(c)) {
        viaParts(ds->GetTransaction(), ds->GetDatabase(), QStringLiteral("TUIBDataset"));
        return true;
    }
    if (auto *q = qobject_cast<Statement *>(c)) {
        viaParts(q->GetTransaction(), q->GetDatabase(), QStringLiteral("TUIBQuery"));
        return true;
    }
    return false;
}

} // namespace

Variant GetContextVariable(QObject *DBComponent, TContextSpace space, const QString &VarName)
{
    // rdb$database holds a single row, so the function is called once. The namespace and the
    // variable name are bound as parameters.
    const QString sql = QStringLiteral("select rdb$get_context(:NameSpace,:VarName) from rdb$database");
    const VarArr values = {ContextSpaceName(space), VarName};
    // Stays null when the component has no known type, so a null result can mean an unset variable
    // or an unsuitable component.
    Variant out = Variant::null();
    runOnComponent(
        DBComponent, QStringLiteral("GetContextVariable"),
        [&](Transaction *tr) { out = UIBQueryValue(sql, values, tr); },
        [&](Database *db) { out = UIBQueryValueDB(sql, values, db); });
    return out;
}

// A USER_TRANSACTION variable lives only as long as the transaction that set it. To read it later,
// pass that transaction: the database path sets the variable in a short transaction of its own.
void SetContextVariable(QObject *DBComponent, TContextSpace space, const QString &VarName, const QString &VarValue)
{
    const QString sql = QStringLiteral("select rdb$set_context(:NameSpace,:VarName,:VarValue) from rdb$database");
    // An empty value is sent as null, and rdb$set_context removes a variable that is set to null.
    const VarArr values = {ContextSpaceName(space), VarName, VarValue.isEmpty() ? Variant::null() : Variant(VarValue)};
    runOnComponent(
        DBComponent, QStringLiteral("SetContextVariable"), [&](Transaction *tr) { UIBExecSQLTr(sql, values, tr); },
        [&](Database *db) { UIBExecSQL(sql, values, db); });
}

// Deleting rows from mon$attachments makes the Firebird server end those connections.
void FreeConnections(Database *db, const std::vector<qint64> &AttachmentIDs)
{
    // An empty list would produce "in ( )", which is not valid SQL.
    if (AttachmentIDs.empty())
        throw Exception(QStringLiteral("Массив пуст в процедуре FreeConnections!"));
    QStringList ids;
    // The ids are integers turned into digits, so they can be joined into the text without
    // parameters: 5 and 7 give "in ( 5,7)".
    for (qint64 id : AttachmentIDs)
        ids << QString::number(id);
    // No owner is given, so unique_ptr deletes the query, also when Execute throws. The query in
    // turn owns the transaction that is committed below.
    std::unique_ptr<Statement> q(NewUIBQueryDB(nullptr, db, false, false));
    q->SetSQL(QStringLiteral("delete from mon$attachments where mon$attachment_id in ( ") + ids.join(QLatin1Char(','))
              + QLatin1Char(')'));
    q->Execute();
    q->GetTransaction()->Commit();
}

void UIBQueryToClientDataSet(MemDataSet *Destination, Statement *Query) { fb::CopyQueryToMemDataSet(Destination, Query); }

void SyncUIBParamsCharacterSet(QObject *) {}

} // namespace uib

// ---------------------------------------------------------------------------------------------

namespace ibx {

void SetIBTransactionParams(Transaction *tr, bool Write, bool Snapshot, bool Wait)
{
    // As in the uib form, null is ignored and the old parameter lines are replaced.
    if (tr)
        tr->Params = fib::TransactionParamLines(Write, Snapshot, Wait);
}

Variant IBExecSQLTr(const QString &SQL, const VarArr &Params, Transaction *tr) { return fb::QueryValue(tr, SQL, Params); }

Variant IBExecSQLDB(const QString &SQL, const VarArr &Params, Database *db)
{
    // Filled inside the lambda, which hands the value out by reference.
    Variant out;
    fb::RunOnDatabase(db, true, [&](Transaction *tr) { out = IBExecSQLTr(SQL, Params, tr); });
    return out;
}

void SetContextVariable(QObject *DBComponent, int space, const QString &VarName, const QString &VarValue)
{
    // In the block header the names before = are the block's own parameters, and those after it
    // are statement parameters filled from values in the same order. Inside the body :VarName
    // means the block's parameter. Each one is declared with at most 1000 characters.
    const QString sql = QStringLiteral(
        "execute block (NameSpace varchar(1000) =:NameSpace, VarName varchar(1000) =:VarName, VarValue  varchar(1000) "
        "=:VarValue) as begin rdb$set_context(:NameSpace,:VarName,:VarValue); end");
    // An empty VarValue is passed as it is, without the change to null made in
    // uib::SetContextVariable.
    const VarArr values = {fib::GetContextNameSpace(space), VarName, VarValue};
    if (auto *tr = qobject_cast<Transaction *>(DBComponent)) {
        IBExecSQLTr(sql, values, tr);
        return;
    }
    if (auto *db = qobject_cast<Database *>(DBComponent)) {
        IBExecSQLDB(sql, values, db);
        return;
    }
    // Prefers the transaction to the database, like uib::runOnComponent, and throws when a dataset
    // or query has neither. Null and other component types end the function without running SQL.
    auto viaParts = [&](Transaction *tr, Database *db, const QString &kind) {
        if (tr)
            IBExecSQLTr(sql, values, tr);
        else if (db)
            IBExecSQLDB(sql, values, db);
        else
            throw Exception(QStringLiteral("В компоненте DBComponent(%1) не указана транзакция или база (SetContextVariable)").arg(kind));
    };
    if (auto *ds = qobject_cast<fb::FbDataSet *>(DBComponent))
        viaParts(ds->GetTransaction(), ds->GetDatabase(), QStringLiteral("TIBDataset"));
    else if (auto *q = qobject_cast<fb::Statement *>(DBComponent))
        viaParts(q->GetTransaction(), q->GetDatabase(), QStringLiteral("TIBQuery"));
}

} // namespace ibx

// ---------------------------------------------------------------------------------------------

namespace fib {

// Yields the same names as uib::ContextSpaceName but chooses by number; values other than 0 and 1,
// negative ones included, give USER_TRANSACTION.
QString GetContextNameSpace(int space)
{
    if (space == 0)
        return QStringLiteral("SYSTEM");
    if (space == 1)
        return QStringLiteral("USER_SESSION");
    return QStringLiteral("USER_TRANSACTION");
}

// Returns a database or throws, never null, so the callers use the result unchecked. routine only
// goes into the messages.
static Database *contextDatabase(QObject *c, const QString &routine)
{
    if (!c)
        throw Exception(QStringLiteral("Не указан параметр компонента базы данных в процедуре ") + routine);
    if (auto *db = qobject_cast<Database *>(c))
        return db;
    auto fromTransaction = [&](Transaction *tr) -> Database * {
        if (tr && tr->DefaultDatabase())
            return tr->DefaultDatabase();
        return nullptr;
    };
    // A transaction counts only through its default database; without one it is an error even
    // though the type is right.
    if (auto *tr = qobject_cast<Transaction *>(c)) {
        if (Database *db = fromTransaction(tr))
            return db;
        throw Exception(QStringLiteral("Не указана база данных в переданном параметре типа TFibTransaction в процедуре ") + routine);
    }
    if (auto *ds = qobject_cast<fb::FbDataSet *>(c)) {
        if (Database *db = ds->GetDatabase())
            return db;
        throw Exception(QStringLiteral("Не указана база данных или транзакция в переданном параметре типа TFibDataset в процедуре ") + routine);
    }
    if (auto *q = qobject_cast<Statement *>(c)) {
        if (Database *db = q->GetDatabase())
            return db;
        throw Exception(QStringLiteral("Не указана база данных или транзакция в переданном параметре типа TFibQuery в процедуре ") + routine);
    }
    // Other QObject types end here, and the class name in the message tells which one was passed.
    throw Exception(QStringLiteral("Неизвестный тип компонента базы данных %1 в процедуре %2")
                        .arg(QString::fromLatin1(c->metaObject()->className()), routine));
}

Variant GetContextParams(QObject *component, int space, const QString &VarName)
{
    // The component only serves to find the database. Even when a transaction is passed,
    // FIBQueryValueDB receives the database and not that transaction.
    Database *db = contextDatabase(component, QStringLiteral("GetContextParams"));
    return FIBQueryValueDB(QStringLiteral("select rdb$get_context(:NameSpace,:VarName) from rdb$database"),
                           {GetContextNameSpace(space), VarName}, db);
}

void SetContextParams(QObject *component, int space, const QString &VarName, const QString &VarValue)
{
    // An unsuitable component throws here before SQL runs, whereas uib::SetContextVariable does
    // nothing for an unknown type. An empty VarValue is not turned into null here.
    Database *db = contextDatabase(component, QStringLiteral("SetContextParams"));
    FibExecSQLDB(QStringLiteral("select rdb$set_context(:NameSpace,:VarName,:VarValue) from rdb$database"),
                 {GetContextNameSpace(space), VarName, VarValue}, db);
}

} // namespace fib
