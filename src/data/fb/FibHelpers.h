#pragma once
// The main connection's helpers: transactions, queries and datasets with the system's
// transaction parameters, one-call queries, table and procedure metadata, attachments,
// bracketed-field qualification and connection strings. "Owned by" is the QObject parent.
#include "Field.h"
#include "FbOneCall.h"

class MemDataSet;

namespace fib {

using fb::Database;
using fb::Statement;
using fb::Transaction;
using fb::VarArr;

// ---- construction

// "write"/"read", "wait"/"nowait", then "concurrency" or "rec_version" + "read_committed".
void SetFibTransactionParams(Transaction *tr, bool Write, bool Snapshot, bool Wait = false);
QStringList TransactionParamLines(bool Write, bool Snapshot, bool Wait);
// Database: db, else FindFibDatabase(owner), else a new unconnected database owned by it.
Transaction *NewFibTransaction(QObject *owner, Database *db, bool Write = false, bool Snapshot = false);
// The component itself when a database; a statement's or dataset's database; a transaction's
// default database; otherwise fallback.
Database *FindFibDatabase(QObject *component, Database *fallback = nullptr);
Statement *NewFibQuery(QObject *owner, Transaction *tr);
Statement *NewFibQueryDB(QObject *owner, Database *db, bool Write = false, bool Snapshot = false);
Statement *NewFibQueryFor(QObject *component, bool Write = false, bool Snapshot = false);

// ---- one-call helpers (values by position; see FbOneCall.h for the transaction rule)

Variant FIBQueryValue(const QString &SQL, const VarArr &values, Transaction *tr);
Variant FibExecSQLTr(const QString &SQL, const VarArr &values, Transaction *tr);
Variant FibExecSQLTransaction(const QString &SQL, const VarArr &values, Transaction *tr);
Variant FIBQueryValueDB(const QString &SQL, const VarArr &values, Database *db);
Variant FibExecSQLDB(const QString &SQL, const VarArr &values, Database *db);
Variant FibExecSQL(const QString &SQL, const VarArr &values, Database *db);
VarArr FIBQueryValues(const QString &SQL, const VarArr &values, Transaction *tr);
VarArr FIBQueryValuesDB(const QString &SQL, const VarArr &values, Database *db);
VarArr FIBQueryValuesRows(const QString &SQL, const VarArr &values, Transaction *tr);
VarArr FIBQueryValuesRowsDB(const QString &SQL, const VarArr &values, Database *db);
Variant FIBQueryValues2D(const QString &SQL, const VarArr &values, Transaction *tr);
Variant FIBQueryValues2DDB(const QString &SQL, const VarArr &values, Database *db);
void FIBReadQuery(MemDataSet *Destination, const QString &SQL, const VarArr &values, Transaction *tr);
void FIBReadQueryDB(MemDataSet *Destination, const QString &SQL, const VarArr &values, Database *db);
void CopyFibQueryToClientDataSet(MemDataSet *cds, Statement *query);

// ---- metadata

struct TableFieldREC
{
    QString TableName;
    QString FieldName;
    QString Source;
    QString Description;
    int FieldLength = 0;
    int CharacterLength = 0;
    int Precision = 0;
    int Scale = 0;
    int FType = 0;
    QString TypeName;
    ::DataType DataType = ftUnknown;
    QString DataTypeName;
    bool Computed = false; // a computed column (RDB$COMPUTED_BLR set): never written
};
using TableFieldARR = std::vector<TableFieldREC>;

struct ProcParamsREC
{
    int ID = 0;
    QString Name;
    QString type_name;
    int Length = 0;
    int Scale = 0;
    ::DataType DataType = ftUnknown;
    QString DataTypeName;
};
using ProcParamsARR = std::vector<ProcParamsREC>;

::DataType FieldTypeByName(const QString &typeName);
// The derived type and declaration rules: length is the character length (fields) or the
// length (parameters) and becomes 1000 for an unknown type.
void DeriveFieldType(const QString &typeName, int scale, int &length, ::DataType &type, QString &declaration);

// The metadata statements, as the two connections run them.
extern const char *const TableFieldsSQL;
extern const char *const ProcedureExistsSQL;
extern const char *const ProcedureParamsSQL;

void GetTableFields(Database *db, const QString &tableName, TableFieldARR &fields);
bool ProcedureExists(Database *db, const QString &name);
void GetProcedureParams(Database *db, const QString &procedureName, bool Input, ProcParamsARR &params);
// A select list for a table, view or selectable procedure: alias.NAME as NAME_postfix, …
// The alias and an unquoted postfix must be plain identifiers; the source is a parameter.
void GetFieldsSQL(Database *db, const QString &SourceName, QString &text, bool QuoteNames = false,
                  const QString &SourceAlias = QString(), const QString &FieldPostfix = QString(),
                  const QStringList &fieldList = {}, const QStringList &exclusionList = {});
TableFieldREC FindTableField(const TableFieldARR &fields, const QString &name);
bool TableFieldExists(const TableFieldARR &fields, const QString &name);

// ---- attachments and connection strings

int OtherAttachmentsCount(Database *db);
// All: every attachment, the caller's and other users' included: callers restrict it to
// administrators.
void DeleteAttachments(Database *db, bool All);
// Whether the login of db is the engine's administrator of this database: SYSDBA, the
// database's owner (the owner of its system tables) or in the role RDB$ADMIN. Only such a login
// changes the structure of the schema, cuts other users' attachments or backs the database up.
bool IsDatabaseAdministrator(Database *db);
QString QualifyBracketedFields(const QString &selectText, const QString &expression);
QString ExpandDatabaseFileName(const QString &name);
QString MakeConnectString(const QString &server, const QString &port, const QString &databaseFile);
// A database string of a server, "host:path" or "host/port:path" (the form MakeConnectString
// writes): true with its parts; false for a file name (the embedded engine), parts untouched.
bool SplitConnectString(const QString &text, QString &server, QString &port, QString &databaseFile);
bool IsServerConnectString(const QString &text);

// A plain SQL identifier (letter, then letters, digits, "_" or "$"; at most 63 characters).
bool IsPlainIdentifier(const QString &s);
// Refuses anything but a plain identifier: "Недопустимое имя <what>: <s>".
void CheckIdentifier(const QString &s, const QString &what);
// "name" with inner double quotes doubled.
QString QuoteIdentifier(const QString &s);

} // namespace fib
