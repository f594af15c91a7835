/*
 * Short calls over the fb layer: they set up transactions and statements, run one-off queries,
 * read table and procedure metadata from the system tables, and handle attachments and connection
 * strings. Query helpers that take a transaction pass it straight to fb, while those that take a
 * database run inside fb::RunOnDatabase, whose callback receives the transaction and fills the
 * result. The metadata readers borrow a transaction from a temporary statement and copy the rows
 * out in the callback of fb::RunOneCall. GetFieldsSQL builds on them to write a select list.
 * Nothing is kept between calls except compiled patterns.
 */
#include "FibHelpers.h"

#include "FbDataSet.h"
#include "MemDataSet.h"
#include "SqlText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace fib {

// ---------------------------------------------------------------------------------------------
// Construction

QStringList TransactionParamLines(bool Write, bool Snapshot, bool Wait)
{
    QStringList l;
    l << (Write ? QStringLiteral("write") : QStringLiteral("read"));
    l << (Wait ? QStringLiteral("wait") : QStringLiteral("nowait"));
    // Concurrency is Firebird's snapshot isolation: the transaction sees the data as of its start.
    // With read_committed it also sees what others commit meanwhile, and rec_version lets it read
    // the last committed version of a row that another transaction is changing. With all three
    // flags false the lines are read, nowait, rec_version, read_committed.
    if (Snapshot)
        l << QStringLiteral("concurrency");
    else
        l << QStringLiteral("rec_version") << QStringLiteral("read_committed");
    return l;
}

// Replaces the whole parameter list, so lines added earlier are lost. A null tr is ignored.
void SetFibTransactionParams(Transaction *tr, bool Write, bool Snapshot, bool Wait)
{
    if (tr)
        tr->Params = TransactionParamLines(Write, Snapshot, Wait);
}

Database *FindFibDatabase(QObject *component, Database *fallback)
{
    // The kinds are tried in turn. A statement, dataset or transaction that has no database falls
    // through to fallback, and so does a null component, because qobject_cast gives null for it.
    if (auto *db = qobject_cast<Database *>(component))
        return db;
    if (auto *q = qobject_cast<Statement *>(component))
        if (Database *db = q->GetDatabase())
            return db;
    if (auto *ds = qobject_cast<fb::FbDataSet *>(component))
        if (Database *db = ds->GetDatabase())
            return db;
    if (auto *t = qobject_cast<Transaction *>(component))
        if (Database *db = t->DefaultDatabase())
            return db;
    return fallback;
}

// The database is db, else the one found through owner, else a new one made as a child of the
// transaction, so that it is deleted with it. Wait is passed as false, so a lock conflict raises
// at once instead of blocking.
Transaction *NewFibTransaction(QObject *owner, Database *db, bool Write, bool Snapshot)
{
    auto *tr = new Transaction(owner);
    Database *use = db ? db : FindFibDatabase(owner);
    if (!use)
        use = new Database(tr);
    tr->SetDefaultDatabase(use);
    SetFibTransactionParams(tr, Write, Snapshot, false);
    return tr;
}

Statement *NewFibQuery(QObject *owner, Transaction *tr)
{
    auto *q = new Statement(owner, tr);
    return q;
}

// The transaction is created with the statement as its owner, so the two live and die together.
// With a null db the search in NewFibTransaction looks at the new statement, not at owner; a
// caller that wants the owner's database must pass it, as NewFibQueryFor does.
Statement *NewFibQueryDB(QObject *owner, Database *db, bool Write, bool Snapshot)
{
    auto *q = new Statement(owner);
    Transaction *tr = NewFibTransaction(q, db, Write, Snapshot);
    q->SetTransaction(tr);
    return q;
}

// A given transaction is used as it is, and Write and Snapshot then have no effect. From another
// component only the database is taken: the new statement gets a transaction of its own, even when
// the component is a statement or dataset that already has one.
Statement *NewFibQueryFor(QObject *component, bool Write, bool Snapshot)
{
    if (auto *tr = qobject_cast<Transaction *>(component))
        return NewFibQuery(tr, tr);
    return NewFibQueryDB(component, FindFibDatabase(component), Write, Snapshot);
}

// ---------------------------------------------------------------------------------------------
// One-call helpers

// The main connection reads the current output record: a select without a row gives Null for
// one column and an array of Nulls for several.
Variant FIBQueryValue(const QString &SQL, const VarArr &values, Transaction *tr) { return fb::QueryValue(tr, SQL, values, true); }
// Makes the same call as FIBQueryValue, so the output of a RETURNING clause or a procedure comes
// back as the result.
Variant FibExecSQLTr(const QString &SQL, const VarArr &values, Transaction *tr) { return fb::QueryValue(tr, SQL, values, true); }
Variant FibExecSQLTransaction(const QString &SQL, const VarArr &values, Transaction *tr) { return FibExecSQLTr(SQL, values, tr); }

// The result leaves the callback through the captured variable. What sets this apart from
// FibExecSQLDB is the flag given to RunOnDatabase: false here, true there.
Variant FIBQueryValueDB(const QString &SQL, const VarArr &values, Database *db)
{
    Variant out;
    fb::RunOnDatabase(db, false, [&](Transaction *tr) { out = FIBQueryValue(SQL, values, tr); });
    return out;
}

Variant FibExecSQLDB(const QString &SQL, const VarArr &values, Database *db)
{
    Variant out;
    fb::RunOnDatabase(db, true, [&](Transaction *tr) { out = FibExecSQLTr(SQL, values, tr); });
    return out;
}

Variant FibExecSQL(const QString &SQL, const VarArr &values, Database *db) { return FibExecSQLDB(SQL, values, db); }

VarArr FIBQueryValues(const QString &SQL, const VarArr &values, Transaction *tr) { return fb::QueryValues(tr, SQL, values); }

VarArr FIBQueryValuesDB(const QString &SQL, const VarArr &values, Database *db)
{
    VarArr out;
    fb::RunOnDatabase(db, false, [&](Transaction *tr) { out = fb::QueryValues(tr, SQL, values); });
    return out;
}

VarArr FIBQueryValuesRows(const QString &SQL, const VarArr &values, Transaction *tr) { return fb::QueryValuesRows(tr, SQL, values); }

VarArr FIBQueryValuesRowsDB(const QString &SQL, const VarArr &values, Database *db)
{
    VarArr out;
    fb::RunOnDatabase(db, false, [&](Transaction *tr) { out = fb::QueryValuesRows(tr, SQL, values); });
    return out;
}

Variant FIBQueryValues2D(const QString &SQL, const VarArr &values, Transaction *tr) { return fb::QueryValues2D(tr, SQL, values); }

Variant FIBQueryValues2DDB(const QString &SQL, const VarArr &values, Database *db)
{
    Variant out;
    fb::RunOnDatabase(db, false, [&](Transaction *tr) { out = fb::QueryValues2D(tr, SQL, values); });
    return out;
}

void FIBReadQuery(MemDataSet *Destination, const QString &SQL, const VarArr &values, Transaction *tr)
{
    fb::ReadQuery(Destination, tr, SQL, values);
}

// Destination is filled inside the callback, while the transaction from RunOnDatabase is at hand.
void FIBReadQueryDB(MemDataSet *Destination, const QString &SQL, const VarArr &values, Database *db)
{
    fb::RunOnDatabase(db, false, [&](Transaction *tr) { fb::ReadQuery(Destination, tr, SQL, values); });
}

void CopyFibQueryToClientDataSet(MemDataSet *cds, Statement *query) { fb::CopyQueryToMemDataSet(cds, query); }

// ---------------------------------------------------------------------------------------------
// Metadata

const char *const TableFieldsSQL =
    "select  a.*,b.*\n"
    ",(select min(c.RDB$TYPE_NAME) from rdb$types c where c.rdb$type =b.rdb$field_type and c.rdb$field_name='RDB$FIELD_TYPE') as FTYPE\n"
    "from RDB$RELATION_FIELDS a,  RDB$FIELDS b\n"
    "where a.rdb$field_source = b.rdb$field_name\n"
    "and a.rdb$relation_name = upper(:tablename)";

// upper() is applied to the argument and not to the stored name. A name in any letter case thus
// finds an ordinary procedure, but one created under a quoted lower-case name is not found.
const char *const ProcedureExistsSQL =
    "select  *\n"
    "from RDB$PROCEDURES a\n"
    "where a.rdb$procedure_name = upper(:procedure_name)";

// The left joins keep a parameter whose domain or type name has no match; its columns are then
// null, which the reader turns into 0 or an empty string. Sorting by the parameter number gives
// the order of declaration.
const char *const ProcedureParamsSQL =
    "select  a.rdb$parameter_number as ID,\n"
    "        a.rdb$parameter_name as name ,\n"
    "        c.rdb$type_name as type_name,\n"
    "        b.rdb$field_length as field_length,\n"
    "        b.rdb$field_scale as field_scale\n"
    "from RDB$PROCEDURE_PARAMETERS a\n"
    "left join rdb$fields b on a.rdb$field_source = b.rdb$field_name\n"
    "left join rdb$types c on b.rdb$field_type = c.rdb$type and c.rdb$field_name='RDB$FIELD_TYPE'\n"
    "where a.rdb$procedure_name = upper(:procedure_name)\n"
    "      and a.rdb$parameter_type = :par_type\n"
    "order by id";

::DataType FieldTypeByName(const QString &typeName)
{
    // The names come from RDB$TYPES, where they are padded with blanks, hence the trimming. An
    // empty or unlisted name gives ftUnknown.
    const QString t = typeName.trimmed().toUpper();
    if (t == QLatin1String("SHORT")) return ftSmallint;
    if (t == QLatin1String("LONG")) return ftInteger;
    if (t == QLatin1String("FLOAT") || t == QLatin1String("DOUBLE")) return ftFloat;
    if (t == QLatin1String("DATE")) return ftDate;
    if (t == QLatin1String("TIME")) return ftTime;
    if (t == QLatin1String("TEXT") || t == QLatin1String("VARYING") || t == QLatin1String("CSTRING")) return ftString;
    if (t == QLatin1String("INT64")) return ftLargeint;
    if (t == QLatin1String("TIMESTAMP")) return ftDateTime;
    if (t == QLatin1String("BLOB")) return ftBlob;
    return ftUnknown;
}

void DeriveFieldType(const QString &typeName, int scale, int &length, ::DataType &type, QString &declaration)
{
    type = FieldTypeByName(typeName);
    // Here length is an output as well: an unrecognised type becomes a string of 1000, which
    // overwrites the caller's value and gives varchar(1000).
    if (type == ftUnknown) {
        type = ftString;
        length = 1000;
    } else if (type == ftLargeint && scale != 0) {
        // INT64 with a scale holds a decimal number: a NUMERIC(15,2) column has scale -2, becomes
        // ftFloat and is declared as double precision.
        type = ftFloat;
    } else if (type == ftFloat && scale == 0) {
        type = ftLargeint;
    }
    switch (type) {
    case ftString:
    case ftWideString:
        declaration = QStringLiteral("varchar(%1)").arg(length);
        break;
    case ftSmallint: declaration = QStringLiteral("smallint"); break;
    case ftInteger: declaration = QStringLiteral("integer"); break;
    case ftFloat:
    case ftCurrency: declaration = QStringLiteral("double precision"); break;
    case ftBCD:
    case ftLargeint: declaration = QStringLiteral("bigint"); break;
    // The three date and time types share one declaration, so a pure date or time column is
    // declared as a timestamp too.
    case ftDate:
    case ftTime:
    case ftDateTime: declaration = QStringLiteral("timestamp"); break;
    case ftBlob:
    case ftMemo: declaration = QStringLiteral("BLOB"); break;
    default: declaration = typeName.trimmed(); break;
    }
}

// Names in the system tables are padded with blanks, which would spoil comparisons and end up in
// built SQL. A null gives an empty string, as intOf below gives 0.
static QString trimmed(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString().trimmed(); }
static int intOf(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt(); }

void GetTableFields(Database *db, const QString &tableName, TableFieldARR &fields)
{
    fields.clear();
    std::unique_ptr<Statement> q(NewFibQueryFor(db, false, false));
    // The statement was created as a child of db. Cutting that link leaves the unique_ptr as its
    // sole owner, so it cannot be deleted twice.
    q->setParent(nullptr);
    q->SetSQL(QString::fromLatin1(TableFieldsSQL));
    // q lends only its transaction and text; the rows come through the statement that RunOneCall
    // hands to the callback. As q owns the transaction, it must live until the call returns.
    fb::RunOneCall(q->GetTransaction(), q->SQL(), {tableName}, [&](Statement &s) {
        // Executing a select already fetches its first row, so the loop starts from HasRow() and
        // moves on with Next(); starting with Next() would lose a row.
        for (bool row = s.HasRow(); row; row = s.Next()) {
            TableFieldREC r;
            r.TableName = trimmed(s.Value(QStringLiteral("RDB$RELATION_NAME")));
            r.FieldName = trimmed(s.Value(QStringLiteral("RDB$FIELD_NAME")));
            r.Source = trimmed(s.Value(QStringLiteral("RDB$FIELD_SOURCE")));
            Variant d = s.Value(QStringLiteral("RDB$DESCRIPTION"));
            r.Description = d.isNullOrEmpty() ? QString() : d.toString();
            r.FieldLength = intOf(s.Value(QStringLiteral("RDB$FIELD_LENGTH")));
            r.CharacterLength = intOf(s.Value(QStringLiteral("RDB$CHARACTER_LENGTH")));
            r.Precision = intOf(s.Value(QStringLiteral("RDB$FIELD_PRECISION")));
            r.Scale = intOf(s.Value(QStringLiteral("RDB$FIELD_SCALE")));
            r.FType = intOf(s.Value(QStringLiteral("RDB$FIELD_TYPE")));
            r.TypeName = trimmed(s.Value(QStringLiteral("FTYPE")));
            // Firebird keeps the compiled expression of a computed column in RDB$COMPUTED_BLR; for
            // a stored column it is null.
            r.Computed = !s.Value(QStringLiteral("RDB$COMPUTED_BLR")).isNullOrEmpty();
            // CharacterLength goes in as the varchar size and can come back changed: an unknown
            // type sets it to 1000.
            DeriveFieldType(r.TypeName, r.Scale, r.CharacterLength, r.DataType, r.DataTypeName);
            fields.push_back(r);
        }
    });
}

bool ProcedureExists(Database *db, const QString &name)
{
    std::unique_ptr<Statement> q(NewFibQueryFor(db, false, false));
    q->setParent(nullptr);
    bool found = false;
    // One fetched row is enough for the answer, so the callback does not read on.
    fb::RunOneCall(q->GetTransaction(), QString::fromLatin1(ProcedureExistsSQL), {name},
                   [&](Statement &s) { found = s.HasRow(); });
    return found;
}

void GetProcedureParams(Database *db, const QString &procedureName, bool Input, ProcParamsARR &params)
{
    params.clear();
    std::unique_ptr<Statement> q(NewFibQueryFor(db, false, false));
    q->setParent(nullptr);
    // RDB$PARAMETER_TYPE is 0 for input parameters and 1 for output ones.
    fb::RunOneCall(q->GetTransaction(), QString::fromLatin1(ProcedureParamsSQL), {procedureName, Input ? 0 : 1},
                   [&](Statement &s) {
                       for (bool row = s.HasRow(); row; row = s.Next()) {
                           ProcParamsREC r;
                           r.ID = intOf(s.Value(QStringLiteral("ID")));
                           r.Name = trimmed(s.Value(QStringLiteral("NAME")));
                           r.type_name = trimmed(s.Value(QStringLiteral("TYPE_NAME")));
                           r.Length = intOf(s.Value(QStringLiteral("FIELD_LENGTH")));
                           r.Scale = intOf(s.Value(QStringLiteral("FIELD_SCALE")));
                           // The size here is RDB$FIELD_LENGTH, which counts bytes, whereas
                           // GetTableFields passes a length in characters.
                           DeriveFieldType(r.type_name, r.Scale, r.Length, r.DataType, r.DataTypeName);
                           params.push_back(r);
                       }
                   });
}

bool IsPlainIdentifier(const QString &s)
{
    // A Latin letter, then up to 62 letters, digits, underscores or dollar signs, so 63 characters
    // in all. An empty string does not match.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(s).hasMatch();
}

// For names that go into SQL text unquoted, where a bound parameter cannot stand. The argument
// what is the kind of name shown in the message.
void CheckIdentifier(const QString &s, const QString &what)
{
    if (!IsPlainIdentifier(s))
        throw EDatabaseError(QStringLiteral("Недопустимое имя %1: %2").arg(what, s));
}

QString QuoteIdentifier(const QString &s)
{
    // A quote inside the name is doubled, as SQL requires: A"B becomes "A""B".
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

static bool listHas(const QStringList &l, const QString &name)
{
    return l.contains(name, Qt::CaseInsensitive);
}

// Writes a select list of the source's columns. For a table T with fields ID and NAME, and no
// alias, postfix, lists or quoting, text becomes T.ID as ID_T,T.NAME as NAME_T. It is cleared
// first, so it is empty after an early exception, and it stays empty when no columns are found.
void GetFieldsSQL(Database *db, const QString &SourceName, QString &text, bool QuoteNames, const QString &SourceAlias,
                  const QString &FieldPostfix, const QStringList &fieldList, const QStringList &exclusionList)
{
    text.clear();
    if (SourceName.isEmpty())
        throw Exception(QStringLiteral("В функции GetFieldsSQL не указан параметр SourceName"));
    QString alias = SourceAlias.isEmpty() ? SourceName : SourceAlias;
    QString postfix;
    // An empty postfix stands for the alias. One that does not begin with a letter, such as "-",
    // turns the "as" names off.
    if (!FieldPostfix.isEmpty())
        postfix = FieldPostfix[0].isLetter() ? FieldPostfix : QString();
    else
        postfix = alias;
    // The alias is written into the text as it is; the postfix too unless it is quoted.
    CheckIdentifier(alias, QStringLiteral("псевдонима"));
    if (!QuoteNames && !postfix.isEmpty())
        CheckIdentifier(postfix, QStringLiteral("окончания"));

    QStringList names;
    // Procedures are looked up first. Their output parameters are taken, because those are the
    // columns a select from a procedure returns.
    if (ProcedureExists(db, SourceName)) {
        ProcParamsARR params;
        GetProcedureParams(db, SourceName, false, params);
        for (const auto &p : params)
            names << p.Name;
    } else {
        TableFieldARR fields;
        GetTableFields(db, SourceName, fields);
        for (const auto &f : fields)
            names << f.FieldName;
    }
    for (const QString &name : names) {
        if (!fieldList.isEmpty() && (!listHas(fieldList, name) || listHas(exclusionList, name)))
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += alias + QLatin1Char('.') + (QuoteNames ? QuoteIdentifier(name) : name);
        if (!postfix.isEmpty()) {
            // The cut takes characters from the end, so a long name loses its postfix first: 28
            // characters plus "_ORD" make 32, and the D is dropped.
            QString as = (name + QLatin1Char('_') + postfix).left(31);
            text += QStringLiteral(" as ") + (QuoteNames ? QuoteIdentifier(as) : as);
        }
    }
}

// An absent name gives a default record, not an error; TableFieldExists tells whether the name is
// there.
TableFieldREC FindTableField(const TableFieldARR &fields, const QString &name)
{
    const QString u = name.toUpper();
    for (const auto &f : fields)
        if (f.FieldName.toUpper() == u)
            return f;
    return TableFieldREC();
}

bool TableFieldExists(const TableFieldARR &fields, const QString &name)
{
    const QString u = name.toUpper();
    for (const auto &f : fields)
        if (f.FieldName.toUpper() == u)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Attachments, bracketed fields, connection strings

static QString systemAttachmentCondition(Database *db)
{
    // MON$SYSTEM_FLAG exists from ODS 12 on, and a query naming it would fail on an older
    // database, so the major version is read first. The returned text begins with " and", so it
    // must follow another condition.
    Variant ods = FIBQueryValueDB(QStringLiteral("select mon$ods_major from mon$database"), {}, db);
    return ods.toInt() >= 12 ? QStringLiteral(" and MON$SYSTEM_FLAG<>1") : QString();
}

int OtherAttachmentsCount(Database *db)
{
    // The asking connection is left out of the count, and the added condition also drops the
    // server's own system attachments where they can be told apart.
    QString sql = QStringLiteral("select count(*) from mon$attachments where mon$attachment_id <> current_connection")
                  + systemAttachmentCondition(db);
    return FIBQueryValueDB(sql, {}, db).toInt();
}

void DeleteAttachments(Database *db, bool All)
{
    // Deleting a row of MON$ATTACHMENTS makes Firebird close that connection; with All the
    // caller's own is among them. The 1=1 gives the part beginning with " and" a condition to
    // follow.
    QString sql = QStringLiteral("delete from mon$attachments where ")
                  + (All ? QStringLiteral("1=1") : QStringLiteral("mon$attachment_id <> current_connection"))
                  + systemAttachmentCondition(db);
    FibExecSQLDB(sql, {}, db);
}

bool IsDatabaseAdministrator(Database *db)
{
    // Three things qualify: the SYSDBA user, the RDB$ADMIN role, or owning the database, which is
    // read from the owner of the RDB$DATABASE relation. That table has one row, so the select
    // yields a single 1 or 0.
    return FIBQueryValueDB(QStringLiteral("select case when current_user = 'SYSDBA' or current_role = 'RDB$ADMIN' "
                                          "or current_user = (select rdb$owner_name from rdb$relations "
                                          "where rdb$relation_name = 'RDB$DATABASE') then 1 else 0 end from rdb$database"),
                           {}, db)
               .toInt64()
           == 1;
}

// Replaces each [NAME] by what it stands for in the select. With table alias O and an item NAME
// whose expression is O.CUST, [NAME] becomes (O.CUST); a name not among the items, such as [QTY],
// becomes (O.QTY).
QString QualifyBracketedFields(const QString &selectText, const QString &expression)
{
    QString result = expression;
    const std::vector<sqltext::SelectItem> items = sqltext::SelectList(selectText);
    QString table, tableAlias;
    sqltext::FirstFromTable(selectText, table, tableAlias);
    const QString prefix = table.isEmpty() ? QString() : (tableAlias.isEmpty() ? table : tableAlias) + QLatin1Char('.');
    for (const QString &name : sqltext::BracketedNames(expression)) {
        QString source = name;
        for (const auto &it : items) {
            QString compact = it.Expression;
            // Without blanks a subquery is recognised in any layout, such as "( select". Such an
            // item is passed over, so its expression is not copied in.
            compact.remove(QRegularExpression(QStringLiteral("\\s")));
            if (compact.startsWith(QLatin1String("(SELECT"), Qt::CaseInsensitive))
                continue;
            if (it.Name.compare(name, Qt::CaseInsensitive) == 0) {
                source = it.Expression;
                break;
            }
        }
        // The parentheses keep a compound source such as O.A+O.B together inside the surrounding
        // expression. A source that already has a dot gets no prefix.
        QString repl = QLatin1Char('(') + (source.contains(QLatin1Char('.')) ? QString() : prefix) + source + QLatin1Char(')');
        result.replace(QLatin1Char('[') + name + QLatin1Char(']'), repl, Qt::CaseInsensitive);
    }
    return result;
}

QString ExpandDatabaseFileName(const QString &name)
{
    QFileInfo fi(name);
    bool hasFolder = name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
    // Only a bare .fdb name is placed in the application's folder: base.fdb gets the folder in
    // front, while an alias such as base or a name with a slash of either kind is returned
    // unchanged.
    if (!hasFolder && fi.suffix().compare(QLatin1String("FDB"), Qt::CaseInsensitive) == 0)
        return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
    return name;
}

bool SplitConnectString(const QString &text, QString &server, QString &port, QString &databaseFile)
{
    // A host of letters, digits, dots, dashes (an IPv6 address in brackets), an optional port
    // after "/", then ":" and the path on the server.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z0-9._\\-]+|\\[[0-9A-Fa-f:.]+\\])(?:/([A-Za-z0-9_\\-]+))?:(.+)$"));
    // For example srv/3051:/db/a.fdb gives srv, 3051 and /db/a.fdb; without the slash part the
    // port comes back empty. A bracketed address keeps its brackets. When the text does not match,
    // the three outputs are left untouched.
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    server = m.captured(1);
    port = m.captured(2);
    databaseFile = m.captured(3);
    return true;
}

bool IsServerConnectString(const QString &text)
{
    QString server, port, file;
    return SplitConnectString(text, server, port, file);
}

// The reverse of SplitConnectString: srv, 3051 and /db/a.fdb give srv/3051:/db/a.fdb. Without a
// server the port is dropped and the file name stands alone, with no colon in front.
QString MakeConnectString(const QString &server, const QString &port, const QString &databaseFile)
{
    QString file = ExpandDatabaseFileName(databaseFile);
    QString r = server;
    if (!server.isEmpty() && !port.isEmpty())
        r += QLatin1Char('/') + port;
    if (!server.isEmpty())
        r += QLatin1Char(':');
    return r + file;
}

} // namespace fib
