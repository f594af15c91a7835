#pragma once
// Desktop tables (dBase ".DBF" and Paradox ".DB" files) as datasets: sessions with their
// aliases, tables, the built-in DBF table of scripts and local SQL queries.
//
// Aliases are folders (driver "STANDARD"): the names the alias provider gives (the local
// settings' section [BDEAliases], name=folder), or a DatabaseName that is itself a folder;
// an empty DatabaseName means table names are paths.
//
// A table reads the whole file on Open. Each Post and Delete is written to the file at once,
// under a short advisory lock (flock) of the table file: a dBase record in place (appended
// rows at the end, deleted ones marked), a Paradox table rewritten whole through a temporary
// file renamed over it (pxlib writes whole tables). A write that cannot take the lock within
// five seconds raises "Таблица заблокирована другим пользователем: " + the file, and the record
// stays in edit. Text tables (".TXT") are refused: "Текстовые таблицы с файлом описания недоступны в этой системе".
//
// A query runs its SQL on SQLite over the tables it names (LocalSQL); with RequestLive a select
// of one table without joins, grouping or DISTINCT posts its rows back to that table by record
// number; any other query is read-only.
#include "MdxWriter.h"
#include "MemDataSet.h"
#include "ParadoxTable.h"
#include "Variant.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class DataSetKeys;
class DbfWriter;
class TBDEDataSet;

enum TTableType { ttDefault, ttParadox, ttDBase, ttFoxPro, ttASCII };

class TSession
{
public:
    explicit TSession(const QString &name = QString());
    ~TSession();
    TSession(const TSession &) = delete;
    TSession &operator=(const TSession &) = delete;

    QString SessionName;
    QString PrivateDir;
    QString NetFileDir;
    bool Active() const { return FActive; }
    void SetActive(bool a) { a ? Open() : Close(); }
    // Opening runs OnStartup (once per opening).
    void Open();
    void Close();
    std::function<void(TSession &)> OnStartup;
    // Called from the destructor (the helper's notification that the session goes).
    std::function<void(TSession &)> OnDestroy;

    // The aliases: name -> folder. The program installs the provider (the local settings);
    // without one there are none.
    static void SetAliasProvider(std::function<QMap<QString, QString>()> provider);
    QStringList GetAliasNames() const;
    bool IsAlias(const QString &name) const;
    // "STANDARD" for every alias here; empty for an unknown name.
    QString GetAliasDriverName(const QString &name) const;
    // The alias's folder (its PATH); raises "Алиас не найден: " + name for an unknown one.
    QString AliasPath(const QString &name) const;
    // The folder of a database name: an alias's folder, the name itself when it is a folder,
    // empty for an empty name; raises for anything else.
    QString DatabaseFolder(const QString &databaseName) const;
    // Table files (".DB", ".DBF", ".TXT") of a database, sorted; pattern "*" wildcards; names
    // with or without extensions. A folder has no system tables: systemTables changes nothing.
    QStringList GetTableNames(const QString &databaseName, const QString &pattern, bool extensions,
                              bool systemTables) const;

    // The datasets open in this session (BDERefresh, BDEFlush).
    const std::vector<TBDEDataSet *> &DataSets() const { return FDataSets; }

    static TSession &Default();
    // Every live session, the default one first.
    static std::vector<TSession *> Sessions();
    // The session of that name (empty: the default one); nullptr when none.
    static TSession *Find(const QString &name);

private:
    friend class TBDEDataSet;
    bool FActive = false;
    std::vector<TBDEDataSet *> FDataSets;
};

// What the table and the query share: the session, the database, the layer's trace.
class TBDEDataSet : public MemDataSet
{
public:
    TBDEDataSet();
    ~TBDEDataSet() override;
    QString SessionName;
    QString DatabaseName;
    TSession &Session() const;
    // The folder of DatabaseName (empty: table names are paths).
    QString DatabaseFolder() const { return Session().DatabaseFolder(DatabaseName); }
    // Live: posts reach the file (a table, or a live query).
    virtual bool IsLive() const { return true; }
    // Re-reads the file when it changed since it was read (not while editing); true when re-read.
    virtual bool RefreshIfChanged() { return false; }
    // Writes the file's buffers to disk (fsync).
    virtual void FlushBuffers() {}

    // The layer's trace: table loaded, rows, statements (the editor's activity panel).
    static void SetTrace(std::function<void(const QString &)> trace);
    static void Trace(const QString &text);
    static bool Tracing();

protected:
    void attach();
    void detach();

private:
    TSession *FAttached = nullptr;
};

// An index of a table: a tag of a dBase table's production index (".MDX"), a Paradox primary
// key, or an index this object keeps while it lives (other tables).
struct TIndexDef
{
    QString Name;
    QString Fields;      // ";"-separated
    QString Expression;
    bool Primary = false;
    bool Unique = false;
    bool Descending = false;
    bool CaseInsensitive = false;
};

class TTable : public TBDEDataSet
{
public:
    TTable();
    ~TTable() override;

    QString TableName;
    TTableType TableType = ttDefault;
    bool Exclusive = false;
    bool ReadOnly = false;
    // dBase level and language byte of CreateTable (4 and 0xC9); Paradox code page 1251.
    int TableLevel = 4;
    quint8 LanguageDriver = 0xC9;
    std::vector<TIndexDef> IndexDefs;

    // The file the table names: the database folder + the name, with the extension by type
    // (Paradox ".DB", dBase and FoxPro ".DBF", ASCII ".TXT") when it has none.
    QString FilePath() const;
    // The type the file name gives (".DB" Paradox, ".DBF" dBase unless FoxPro, ".TXT" ASCII).
    TTableType EffectiveType() const;
    bool Exists() const { return !FilePath().isEmpty() && QFileExists(FilePath()); }

    // Creates the table file from the field definitions (and IndexDefs' primary index for
    // Paradox), replacing one that exists.
    void CreateTable();
    // Removes every record (the table stays).
    void EmptyTable();
    // Deletes the table's files (data, memo, indexes).
    void DeleteTable();
    // Packs a dBase table (drops deleted records, compacts the memo file).
    void PackTable();

    // The index definitions as the header gives them: a Paradox primary key (unnamed), the
    // tags of a dBase ".MDX" (name, expression, and fields for the expressions MdxWriter
    // writes); plus the other indexes added to this object.
    std::vector<TIndexDef> ReadIndexDefs() const;
    // Adds (or replaces) an index of this object and orders the rows by it. On a dBase III-5
    // table that is not read-only the index is a tag of the production index, written at once
    // (MdxWriter); DeleteIndex removes the tag. An index the writer cannot store as a tag
    // (MdxWriter::Storable: a key over a numeric, logical or other field, a compound of a date
    // with other fields, any other expression, a name that is no valid tag name) is kept by this
    // object only, as the indexes of other tables are, and is not written: the other tags stay
    // in the file. While the file holds another program's tag the writer cannot store, it is
    // left as it is (the indexes are this object's) until that tag is deleted.
    //
    // The production index follows the rows: the first write of this object into the table
    // deletes it (DbfWriter), and the object writes it anew from the file when its buffers are
    // flushed (FlushBuffers, BDEFlush) or it is closed, so a process killed in between leaves
    // no index rather than a stale one. Tags this system cannot compute (another program's
    // expressions) are not written again.
    void AddIndex(const TIndexDef &def);
    void DeleteIndex(const QString &name);
    // Writes the production index anew from its tags (none: nothing to do).
    void ReindexProductionIndex();

    // Ranges over the fields of the current order (IndexFieldNames, else the index AddIndex
    // last applied), as DataSetKeys.h describes them: SetRangeStart/SetRangeEnd begin a key
    // (field values then go into it through Keys().SetKeyValue), ApplyRange shows only the rows
    // between the keys, CancelRange all again. The range is checked before OnFilterRecord.
    DataSetKeys &Keys();
    void SetRangeStart();
    void SetRangeEnd();
    void ApplyRange();
    void CancelRange();
    // The dBase level of the open file (3, 4, 7, 25 FoxPro); TableLevel when none is open or the
    // table is Paradox.
    int OpenLevel() const;

    // The advisory lock of the table file held by this object (BDELockTable): taken without
    // waiting; counted, released whole by UnlockTable.
    bool TryLockTable();
    void UnlockTable();
    int LockCount() const { return FLockCount; }

    // The record number in the file of the current record (0 when none or not yet written).
    quint32 FileRecNo() const;
    // Makes the record with that file record number current; false when there is none.
    bool GotoFileRecNo(quint32 recNo);

    bool RefreshIfChanged() override;
    void FlushBuffers() override;

    static bool QFileExists(const QString &path);
    // Writes a Paradox table (with its ".PX" and ".MB") into a temporary folder beside the
    // target and renames the files over it; the table's secondary indexes are deleted.
    static void WriteFileReplacingParadox(const QString &path, DataSet &rows, const ParadoxTable::WriteOptions &o);

protected:
    // The folder table names are relative to.
    virtual QString Folder() const;
    RowStorePtr InternalOpen() override;
    void InternalClose() override;
    void InternalPost(EditRecord &values, bool inserting) override;
    void InternalDelete(const DataRow &row) override;
    bool LogsChanges() const override { return false; }

    // The dBase level and language of CreateTable (TDbf overrides through its properties).
    virtual int CreateLevel() const { return TableLevel; }

private:
    QString FOpenPath;
    TTableType FOpenType = ttDefault;
    std::vector<quint32> FRecNos;   // by row id - 1
    std::unique_ptr<DbfWriter> FWriter;
    int FLockCount = 0;
    int FParadoxKeys = 0;
    int FParadoxLockFd = -1;
    // The table file's size, modification time and identity when this object last read or wrote it.
    std::array<qint64, 4> FStamp{-1, 0, 0, 0};
    void stamp();
    // The stamp of the file behind a descriptor (taken under the lock, right after a write).
    void stampOpen(int fd);
    // Set when, before a write of ours, the file no longer had the stamp: another program changed
    // it since, and the next refresh reads it again although our write stamps the file anew.
    bool FChangedElsewhere = false;
    std::unique_ptr<DataSetKeys> FKeys;
    QString FOrderIndex; // the index AddIndex applied last
    std::function<bool(const DataSet &, const DataRow &)> FFilterBeforeRange;
    bool FRangeChained = false;
    // Our own writes while the table was held: the stamp is taken when the hold ends.
    bool FStampPending = false;
    void checkStampBeforeWrite(int fd);
    template <class Write>
    void writeLocked(Write &&write);
    void rewriteParadox(const DataRow *changed, const std::vector<Variant> *values, bool deleting);
    DbfWriter &writer();
    // The production index's tags: this object's while it is open, else the file's.
    std::vector<MdxTag> FMdxTags;
    bool FMdxStale = false; // rows written since the index was
    quint64 FMdxGeneration = 0; // MdxWriter::Generation() when the flag was last read
    std::vector<MdxTag> productionTags() const;
    bool writesTags() const;
    bool unstorableTags(const std::vector<MdxTag> &tags) const; // !MdxWriter::Storable of any of them
    void writeProductionIndex(const std::vector<MdxTag> &tags);
    void rebuildStaleIndex();
    void eraseObjectIndex(const QString &name);
};

// The built-in DBF table of scripts: a table over FilePath + TableName, always dBase.
class TDbf : public TTable
{
public:
    TDbf();
    QString FilePathProperty;   // "FilePath": the folder (the script's FilePath)
    // "LanguageID": the header's language byte (of the file when it exists); writing it to an
    // existing table writes the header byte.
    quint8 LanguageID() const;
    void SetLanguageID(quint8 id);
    // "LanguageStr": the driver's name; "CodePage": 1251 or 866.
    QString LanguageStr() const;
    quint32 CodePage() const;
    void Zap() { EmptyTable(); }
    // Copies the structure and rows of source into the DBF fileName at level (3, 4, 5, 7: 4;
    // 25 FoxPro); with dateTimeAsString dates and times become C(19) texts.
    void CopyFrom(DataSet &source, const QString &fileName, bool dateTimeAsString, int level);

protected:
    QString Folder() const override;
    int CreateLevel() const override { return TableLevel == 7 ? 4 : TableLevel; }
};

// A local SQL query over desktop tables.
class TQuery : public TBDEDataSet
{
public:
    TQuery();
    ~TQuery() override;
    QStringList SQL;
    // Parameter values by position (":NAME" or "?" placeholders in text order).
    std::vector<Variant> Params;
    bool RequestLive = false;
    // Live: RequestLive and a select of one table without joins, grouping or DISTINCT.
    bool IsLive() const override;
    // Runs a statement without a result; the rows it changed.
    int ExecSQL();
    // The placeholders of the text.
    int ParamCount() const;

protected:
    RowStorePtr InternalOpen() override;
    void InternalClose() override;
    void InternalPost(EditRecord &values, bool inserting) override;
    void InternalDelete(const DataRow &row) override;
    bool LogsChanges() const override { return false; }

private:
    std::unique_ptr<TTable> FLiveTable;
    std::vector<quint32> FRecNos;   // by row id - 1 (live queries)
};

// The language driver's name of a dBase language byte ("db866ru0" …), empty when unknown.
QString DbfLanguageDriverName(quint8 languageDriver);
// The language byte of a driver name, -1 when unknown.
int DbfLanguageDriverByName(const QString &name);
