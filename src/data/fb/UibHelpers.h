#pragma once
// The second connection's helpers: factories with the library's transaction parameters,
// one-call queries, metadata, context variables, dropping attachments and the copy of a query
// into a client dataset. Also the InterBase-components forms (namespace ibx) and the
// context-variable helpers that choose the database from a component (namespace fib).
#include "FibHelpers.h"

namespace uib {

using fb::Database;
using fb::Statement;
using fb::Transaction;
using fb::VarArr;
using fib::ProcParamsARR;
using fib::ProcParamsREC;
using fib::TableFieldARR;
using fib::TableFieldREC;

enum TContextSpace { csSystem, csSession, csTransaction };
QString ContextSpaceName(TContextSpace space);

// Wait/Nowait, Write/Read, Snapshot: concurrency, else read committed + record version.
void SetUIBTransactionParams(Transaction *tr, bool Write, bool Snapshot, bool Wait = false);

// A write transaction gets DefaultAction Rollback; every one auto-starts and never waits.
Transaction *NewUIBTransaction(QObject *owner, Database *db, bool Write = false, bool Snapshot = false);
Transaction *NewUIBTransactionFor(QObject *component, bool Write = false, bool Snapshot = false);
Statement *NewUIBQuery(QObject *owner, Transaction *tr);
Statement *NewUIBQueryDB(QObject *owner, Database *db, bool Write = false, bool Snapshot = false);
Statement *NewUIBQueryFor(QObject *component, bool Write = false, bool Snapshot = false);
Database *FindUIBDatabase(QObject *component, Database *Default = nullptr);

void SetUIBParamValues(Statement &q, const VarArr &values);

// The one-call routines. A transaction that was active before the call stays as found.
Variant UIBQueryValue(const QString &SQL, const VarArr &ParamValues, Transaction *tr);
Variant UIBQueryValueDB(const QString &SQL, const VarArr &ParamValues, Database *db);
VarArr UIBQueryValues(const QString &SQL, const VarArr &ParamValues, Transaction *tr);
VarArr UIBQueryValuesDB(const QString &SQL, const VarArr &ParamValues, Database *db);
VarArr UIBQueryValuesRows(const QString &SQL, const VarArr &ParamValues, Transaction *tr);
VarArr UIBQueryValuesRowsDB(const QString &SQL, const VarArr &ParamValues, Database *db);
Variant UIBQueryValues2D(const QString &SQL, const VarArr &ParamValues, Transaction *tr);
Variant UIBQueryValues2DDB(const QString &SQL, const VarArr &ParamValues, Database *db);
void UIBReadQuery(MemDataSet *Destination, const QString &SQL, const VarArr &ParamValues, Transaction *tr);
void UIBReadQueryDB(MemDataSet *Destination, const QString &SQL, const VarArr &ParamValues, Database *db);
Variant UIBExecSQLTr(const QString &SQL, const VarArr &Params, Transaction *tr);
Variant UIBExecSQLTransaction(const QString &SQL, const VarArr &Params, Transaction *tr);
Variant UIBExecSQL(const QString &SQL, const VarArr &Params, Database *db);
Variant UIBExecSQLDB(const QString &SQL, const VarArr &Params, Database *db, bool Write = true);

// Metadata
TableFieldARR UIBGetTableFields(Database *db, const QString &TableName);
bool UIBGetTableField(Database *db, const QString &TableName, const QString &FieldName, TableFieldREC &Field);
void UIBGetProcedureParams(Database *db, const QString &ProcedureName, bool Input, ProcParamsARR &Params);
bool UIBProcedureExists(Database *db, const QString &ProcedureName);
bool UIBTableExists(Database *db, const QString &TableName);
// The select list, all upper-cased: ALIAS.NAME AS NAME_DEST, … (aliases cut to 31 characters).
// The source alias and an unquoted destination alias must be plain identifiers.
QString GetFieldsSQL(Database *db, const QString &SourceName, const QStringList &include = {},
                     const QStringList &exclude = {}, const QString &SourceAliasName = QString(),
                     const QString &DestinationAliasName = QString(), bool Quote = false);

// Context variables through a transaction, a database, a query or a dataset; an empty value
// clears the variable. Other components: nothing happens (Null).
Variant GetContextVariable(QObject *DBComponent, TContextSpace space, const QString &VarName);
void SetContextVariable(QObject *DBComponent, TContextSpace space, const QString &VarName, const QString &VarValue);

// Drops the given attachments (the statement is built from the 64-bit IDs only).
void FreeConnections(Database *db, const std::vector<qint64> &AttachmentIDs);

void UIBQueryToClientDataSet(MemDataSet *Destination, Statement *Query);
// The layer always sends parameters in the connection's character set (UTF8): there is
// nothing to align; kept for the callers that ask for it.
void SyncUIBParamsCharacterSet(QObject *component);

} // namespace uib

namespace ibx {

using fb::Database;
using fb::Transaction;
using fb::VarArr;

void SetIBTransactionParams(Transaction *tr, bool Write, bool Snapshot, bool Wait = false);
// The InterBase components' value helpers: the same one-call rule.
Variant IBExecSQLTr(const QString &SQL, const VarArr &Params, Transaction *tr);
Variant IBExecSQLDB(const QString &SQL, const VarArr &Params, Database *db);
// Sets a context variable with an EXECUTE BLOCK; components of other classes: nothing.
void SetContextVariable(QObject *DBComponent, int space, const QString &VarName, const QString &VarValue);

} // namespace ibx

namespace fib {

QString GetContextNameSpace(int space);
// The database is chosen from the component (database; transaction's default database;
// dataset's or query's database, else its transaction's); messages name the routine.
Variant GetContextParams(QObject *component, int space, const QString &VarName);
void SetContextParams(QObject *component, int space, const QString &VarName, const QString &VarValue);

} // namespace fib
