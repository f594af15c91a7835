#pragma once
// Pieces the incoming and outgoing invoice savers share, each the same step in both: values
// bound so that no 0 ID or empty text reaches the database, the stored text of an additional
// value, the additional fields a document saves, unsaved rows without goods dropped before the
// checks, the checks' reads (a reference that names no row), the wait window that shows the
// write's stages, and the saver's common part (its statements on the write transaction, the stages, the additional
// field values).
#include "FbOneCall.h"
#include "WorkScope.h"
#include "Variant.h"

#include <QString>
#include <string>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class DataSet;
class Field;
class TDM;
class TMyWait;
namespace fb { class Database; class Transaction; }

namespace docsave {

// Null for 0, 0.0, the empty text and Null itself, so that no 0 ID reaches a foreign key.
Variant nz(const Variant &v);
inline Variant nzId(qint64 v) { return v ? Variant(v) : Variant::null(); }
inline Variant nzText(const QString &v) { return v.isEmpty() ? Variant::null() : Variant(v); }
inline Variant nzDate(DateTime v) { return v == 0 ? Variant::null() : Variant::fromDateTime(v); }
// The stored text of an additional value: empty for Null and 0.0, "1"/"0" for a Boolean.
QString advText(const Variant &v);

// The IDs of the enabled additional fields of the names table (none when it cannot be read).
std::vector<qint64> AdvFieldIDs(const QString &namesTable, fb::Database *db);
// Unsaved rows (ID 0) without goods are deleted from the rows dataset; the document's calculated
// fields (calcFieldsDisabled, its counter) stay off while the rows are walked.
void DropRowsWithoutGoods(DataSet &rows, int &calcFieldsDisabled);

// The reads of a save's checks (references that must exist, a row's source lot), all on one
// read transaction of their own with each statement prepared once, and the goods found so far
// remembered: a check over a thousand rows makes no thousand transactions and statements.
class CheckReads
{
public:
    explicit CheckReads(fb::Database *db);
    ~CheckReads();
    CheckReads(const CheckReads &) = delete;
    CheckReads &operator=(const CheckReads &) = delete;
    // True when the table has no row of that ID.
    bool Missing(const char *table, qint64 id);
    // QueryValue's answer for one statement.
    Variant Value(const QString &sql, const std::vector<Variant> &params);
    // The first row's values; empty when there is no row.
    std::vector<Variant> Row(const QString &sql, const std::vector<Variant> &params);
    // Every row's values.
    std::vector<std::vector<Variant>> Rows(const QString &sql, const std::vector<Variant> &params);
    // Records that the table has a row of that ID (read by the caller on this transaction), so
    // that Missing answers without reading it again.
    void Found(const char *table, qint64 id);

private:
    fb::Database *FDB;
    std::unique_ptr<fb::Transaction> FTR;
    fb::StatementSet FStatements;
    std::map<std::pair<std::string, qint64>, bool> FFound;   // (table, ID) -> present
    fb::Transaction *transaction();
};

// A dataset's fields by the names a write uses, each looked up on its first use only.
class FieldsByName
{
public:
    explicit FieldsByName(DataSet &ds) : FDataSet(ds) {}
    Field *operator()(const char *name);

private:
    DataSet &FDataSet;
    // keyed by the name's address: the callers pass literals
    std::map<const char *, Field *> FFields;
};

// The save's wait window ("Идет сохранение накладной", or "Идет удаление накладной" when
// deleting): while it is up, each stage the saver reports shows as its second line and still
// reaches the handler that was set before. Restore puts the handler back (the destructor does
// it when not yet done); the window closes when the object goes.
class SaveWait
{
public:
    using Handler = std::function<void(const QString &)>;
    SaveWait(Handler &onStage, bool deleting);
    ~SaveWait();
    SaveWait(const SaveWait &) = delete;
    SaveWait &operator=(const SaveWait &) = delete;
    void Restore();

private:
    std::unique_ptr<TMyWait> FWait;
    Handler &FOnStage;
    Handler FPrevious;
    bool FRestored = false;
};

// What the invoice savers share: the workstation's DisableGensInDocs, the enabled additional
// fields of the document's table, the statements of the write (prepared once per transaction),
// the stage reports and the additional values' write.
class DocSaverBase
{
public:
    // The stage of the write ("Шапка документа", ...), for the wait window's second line.
    std::function<void(const QString &)> OnStage;
    // True when MSGResult holds notes from after the commit of a successful save.
    bool AfterCommitWarning = false;
    // A write transaction of the caller's that the write joins, so that several documents
    // commit together or not at all: the saver neither commits nor rolls it back, and the steps
    // after the commit (balances, scripts, the workstation's last choices) wait until the caller
    // has committed and calls AfterOuterCommit. Null: the write commits on its own.
    fb::Transaction *Outer = nullptr;

protected:
    // docTable is the header table ("in_invoices", "out_invoices"); its additional fields are
    // <docTable>_adv_names, their values <docTable>_adv_values. Reads the settings and the field
    // definitions on the data module's attachment (main thread); nothing without a data module.
    DocSaverBase(TDM *dm, const char *docTable);
    ~DocSaverBase();

    bool FDisableGens = false;
    std::vector<qint64> FAdvFields;   // the enabled additional fields
    fb::Transaction *FTR = nullptr;
    fb::StatementSet FStatements;

    // The unit of work of a write: over Outer when set, else a write transaction of its own on db.
    fb::WorkScope writeScope(fb::Database *db) const;
    Variant run(const QString &sql, const std::vector<Variant> &params);
    std::vector<std::vector<Variant>> rows(const QString &sql, const std::vector<Variant> &params);
    void stage(const QString &text);
    // The document's additional values: an empty text deletes the stored value, a changed one
    // is updated, a new one inserted.
    void writeAdvValues(qint64 id, bool isNew, const std::map<qint64, Variant> &values);

private:
    QString FDocTable;
};

} // namespace docsave
