#pragma once
// A prepared SQL statement with named parameters (":NAME") and Variant values.
#include "DataSet.h"
#include "FbClient.h"

#include <QHash>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

namespace fb {

// SQL type codes as Firebird reports them (without the null bit).
namespace sqltype {
constexpr int Text = 452, Varying = 448, Short = 500, Long = 496, Float = 482, Double = 480,
              DFloat = 530, Timestamp = 510, Blob = 520, Array = 540, Quad = 550, Time = 560,
              Date = 570, Int64 = 580, Boolean = 32764, Null = 32766;
}

// Statement types (isc_info_sql_stmt_*).
enum class StatementType {
    Unknown = 0, Select = 1, Insert = 2, Update = 3, Delete = 4, DDL = 5, GetSegment = 6,
    PutSegment = 7, ExecProcedure = 8, StartTrans = 9, Commit = 10, Rollback = 11,
    SelectForUpdate = 12, SetGenerator = 13, SavePoint = 14
};

struct Column
{
    QString Name;     // the field's name (empty for expressions)
    QString Alias;    // the column's name in the result
    QString Relation; // the table or view it comes from
    int SqlType = 0;
    int SubType = 0;
    int Scale = 0;
    int Length = 0;     // bytes
    int CharLength = 0; // characters for text columns, else Length
    int CharSet = 0;
    bool Nullable = true;
    unsigned Offset = 0, NullOffset = 0;
};

// Named parameters: the text with "?" in place of every ":NAME" and the names in order of
// occurrence. Strings, quoted identifiers and comments are skipped; in EXECUTE BLOCK only
// the header's parameters count; DDL is returned unchanged without parameters.
struct ParsedSQL
{
    QString Text;
    QStringList Names;     // one per "?" position, upper-cased
    QStringList Distinct;  // distinct names in order of first occurrence
    std::vector<int> PositionParam; // position -> index into Distinct (-1 for a plain "?")
};
ParsedSQL ParseNamedParams(const QString &sql);

// Receives the text of every statement the layer prepares (counting prepares, the SQL monitor).
using PrepareHook = std::function<void(const QString &sql)>;
void SetPrepareHook(PrepareHook hook);
const PrepareHook &GetPrepareHook();

// The index after the string ('…', q'{…}'), quoted identifier ("…") or comment (-- …, /* … */)
// that starts at i; i itself when none starts there.
int SkipQuotedOrComment(const QString &s, int i);

class Statement : public QObject
{
    Q_OBJECT
public:
    explicit Statement(QObject *parent = nullptr, Transaction *tr = nullptr);
    ~Statement() override;

    Transaction *GetTransaction() const { return FTransaction; }
    void SetTransaction(Transaction *tr);
    // The statement's own database, else the transaction's default database.
    Database *GetDatabase() const;
    void SetDatabase(Database *db) { FDatabase = db; }

    const QString &SQL() const { return FSQL; }
    void SetSQL(const QString &sql);

    void Prepare();
    bool Prepared() const { return FStmt != nullptr; }
    StatementType Type();

    // Parameters: one per distinct name (a name used twice binds both places); plain "?"
    // positions count as parameters of their own.
    int ParamCount();
    QString ParamName(int i);
    int ParamIndex(const QString &name); // -1 when absent
    void SetParam(int i, const Variant &v);
    void SetParam(const QString &name, const Variant &v);
    Variant Param(int i) const;
    void ClearParams();

    // A select opens its cursor and fetches the first row; anything else executes, and its
    // output (RETURNING, procedure outputs) becomes the current row.
    void Execute();
    bool Next();
    bool Eof() const { return FEof; }
    bool Open() const { return FCursor != nullptr || FHasRow; }
    // Closes the cursor and ends the transaction as asked.
    void Close(EndAction a = EndAction::StayIn);
    // Closes the cursor without touching the transaction (its end is near).
    void closeCursor();
    int PrepareCount() const { return FPrepareCount; }

    int FieldCount();
    const Column &Field(int i);
    int FieldIndex(const QString &name); // case-insensitive on the alias; -1 when absent
    Variant Value(int i);
    Variant Value(const QString &name);
    Variant FieldByName(const QString &name) { return Value(name); }
    std::vector<Variant> Row();
    bool HasRow() const { return FHasRow; }
    // The current row packed for a dataset's store: each column as Value() reads it, or, with
    // field types given (one per column), converted as a field of that type stores it. An
    // integer column read into a float field raises when a double cannot hold it exactly.
    PackedRow PackRow(PackedRowBuilder &builder, const std::vector<::DataType> *fieldTypes = nullptr);
    // The same cells written into the builder's row without finishing it, so that the caller
    // may set some cells again before builder.finish().
    void PackColumns(PackedRowBuilder &builder, const std::vector<::DataType> *fieldTypes = nullptr);

private:
    QPointer<Transaction> FTransaction;
    QPointer<Database> FDatabase;
    QPointer<Database> FPreparedOn;
    QString FSQL;
    ParsedSQL FParsed;
    std::vector<Variant> FParams;
    Firebird::IStatement *FStmt = nullptr;
    Firebird::IResultSet *FCursor = nullptr;
    Firebird::IMessageMetadata *FOutMeta = nullptr;
    Firebird::IMessageMetadata *FInMeta = nullptr;
    std::vector<Column> FColumns;
    std::vector<Column> FInColumns;
    QByteArray FOutBuf;
    QByteArray FInBuf;      // the input message in the statement's own layout
    unsigned FFlags = 0;    // IStatement flags, read at prepare
    QHash<QString, int> FNameIndex; // upper-cased name -> parameter
    Status FStatus;         // one status for the statement's calls
    StatementType FType = StatementType::Unknown;
    bool FEof = true;
    bool FHasRow = false;
    int FPrepareCount = 0;
    bool FParsedValid = false;

    void parse();
    void release();
    void readColumns(Firebird::IMessageMetadata *meta, std::vector<Column> &out);
    Firebird::IMessageMetadata *buildInput(QByteArray &buf);
    bool bindInput();
    bool writeParam(size_t pos, const Variant &v);
    QString paramLabel(size_t pos) const;
    void packColumn(PackedRowBuilder &b, int i, ::DataType target);
    Variant readValue(const Column &c);
    Database *requireDatabase() const;
};

// Reads and writes blobs of an attachment.
QByteArray ReadBlob(Database *db, Transaction *tr, const void *blobId);
void WriteBlob(Database *db, Transaction *tr, const QByteArray &data, void *blobId);

} // namespace fb
