#pragma once
// Writes dBase and FoxPro tables: creates them, appends, updates records in place, marks them
// deleted, and rewrites them whole (pack, zap, level, language byte).
//
// Levels: 3 gives version 0x03 (0x83 with memo fields, ".DBT" in 512-byte blocks ending 1A 1A),
// 4 and 5 give 0x03 (0x8B with memo fields, ".DBT" blocks headed FF FF 08 00 and their length),
// 7 gives the dBase 7 header 0x04 (0x8C with memo), 25 gives FoxPro 0x30 (".FPT", 64-byte blocks,
// memo pointers as 4-byte integers). The language byte decides the code page of texts: 0xC9
// (and 0x57, 0) Windows 1251, 0x26 and 0x65 DOS 866; any other is refused.
//
// Values go in by column, in the order of the table's readable columns (the fields a reader
// gives). FoxPro: a nullable column's bit among the null flags is set for a Null value and
// cleared for any other; an appended record's autoincrement column without a value takes the
// header's next value, and the header's next value moves on by its step. A text longer than a C column is cut, as the desktop engine did. A number too wide for
// its N or F column raises Exception "Значение не помещается в поле " + name before anything is
// written, so a refused record leaves the file as it was. Memo texts are appended to the memo
// file (blocks are never reused; Pack compacts it).
//
// The first write into a table flagged with a production index (header byte 28) clears the flag
// and deletes the table's ".MDX"/".CDX": the index would no longer match the rows. The flag is
// read again at the first write after RecheckProductionIndex (an index written meanwhile).
// Whole-file rewrites go to a temporary file renamed over the table (and its memo file), so a
// failure leaves the old table as it was.
//
// The writer keeps one descriptor of the table open; the table's advisory lock (flock) is taken
// on that same descriptor (Lock/Unlock), so the table's own writes never wait for its own lock.
#include "DbfTable.h"
#include "Variant.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

class DataSet;

struct DbfFieldSpec
{
    QString Name;
    char Type = 'C';
    int Length = 0;
    int Decimals = 0;
};

class DbfWriter
{
public:
    struct CreateOptions
    {
        int Level = 4;
        quint8 LanguageDriver = 0xC9;
    };
    // Creates an empty table (and its memo file when a column is M), replacing one that exists.
    static void Create(const QString &fileName, const std::vector<DbfFieldSpec> &fields, const CreateOptions &options);
    // The column a dataset field of that type and size becomes at a level (25: FoxPro).
    static DbfFieldSpec SpecFor(const QString &name, ::DataType type, int size, int precision, int level);
    // The columns of a header as specs.
    static std::vector<DbfFieldSpec> SpecsOf(const DbfTable::Header &header);

    // Stored bytes a whole-table write keeps as they are. From is the header of the table they
    // come from, whose readable columns must be the written ones (else nothing is written and
    // Exception is raised); Of, called once per row in the source's order, gives the bytes of
    // that row's record in From's table (nullptr: none, every value is written) and sets, by
    // column, whether the column's stored bytes are copied in place of its value. Memo columns
    // are always written from their values: the memo file is written anew.
    struct KeptBytes
    {
        const DbfTable::Header *From = nullptr;
        std::function<const char *(std::vector<bool> &keep)> Of;
    };

    // Writes a whole table from a dataset's rows: created under a temporary name beside the
    // target and renamed over it (with its memo file) once complete; valueOf gives column i's
    // value of the current row.
    static void WriteTable(const QString &fileName, DataSet &source, const std::vector<DbfFieldSpec> &fields,
                           const CreateOptions &options, const std::function<Variant(size_t)> &valueOf,
                           const std::function<void(int)> &progress = {}, const KeptBytes *kept = nullptr);

    // Opens an existing table for writing.
    explicit DbfWriter(const QString &fileName);
    ~DbfWriter();
    DbfWriter(const DbfWriter &) = delete;
    DbfWriter &operator=(const DbfWriter &) = delete;

    const DbfTable::Header &Header() const { return FHeader; }
    const QString &FileName() const { return FFileName; }
    int Handle() const { return FFd; }

    // The record bytes (deletion flag first) of the values; memo texts are written to the memo
    // file only by Append/Update, after every other value was accepted.
    quint32 Append(const std::vector<Variant> &values);
    void Update(quint32 recNo, const std::vector<Variant> &values);
    void SetDeleted(quint32 recNo, bool deleted);
    // Writes only the given values (by column index among the readable columns) of a record.
    void UpdateFields(quint32 recNo, std::span<const std::pair<int, Variant>> changed);
    void UpdateFields(quint32 recNo, const std::vector<std::pair<int, Variant>> &changed)
    {
        UpdateFields(recNo, std::span<const std::pair<int, Variant>>(changed));
    }
    // Appends kept in memory and written at once by FinishBulk (whole-table writes).
    void AppendBulk(const std::vector<Variant> &values);
    void FinishBulk();
    // The table file's size and modification time, for telling another writer's change.
    std::pair<qint64, qint64> Stamp() const;
    // Flushes the table's and the memo file's data to disk (fsync).
    void Flush();
    // Re-reads the record count from the file (another program may have appended).
    void Refresh();

    // The advisory lock on the table file: exclusive or shared, without waiting; true when taken.
    bool TryLock(bool exclusive = true);
    void Unlock();
    // The next write reads the production flag again (the caller took the table's lock, under
    // which another writer may have written the index).
    void RecheckProductionIndex() { FIndexChecked = FNeverIndexed; }

    // Whole-file operations.
    static void Pack(const QString &fileName);
    static void Zap(const QString &fileName);
    // Levels 3, 4, 5, 7 and 25; the language byte kept unless one is given (>= 0).
    static void Rewrite(const QString &fileName, int level, int languageDriver = -1);
    // Writes the language byte into the header only.
    static void SetLanguageDriver(const QString &fileName, quint8 languageDriver);

private:
    QString FFileName;
    int FFd = -1;
    int FMemoFd = -1;
    DbfTable::Header FHeader;
    std::vector<int> FReadable; // the header's index of each readable column, by field index
    bool FIndexChecked = false;
    bool FNeverIndexed = false; // a table written under a temporary name
    QByteArray FBulk;
    quint32 FBulkCount = 0;
    QByteArray encode(const std::vector<Variant> &values, std::vector<std::pair<int, QByteArray>> &memos) const;
    // AppendBulk with the columns of copies (offset in source's record, column here) copied from source.
    void appendBulk(const std::vector<Variant> &values, const char *source,
                    std::span<const std::pair<int, const DbfTable::Column *>> copies);
    void encodeValue(const DbfTable::Column &c, const Variant &v, char *p, std::vector<std::pair<int, QByteArray>> &memos) const;
    void writeMemos(QByteArray &record, const std::vector<std::pair<int, QByteArray>> &memos);
    void dropProductionIndex();
    void writeAt(qint64 pos, const QByteArray &bytes);
    // FoxPro: a nullable column's bit among the null flags of a record's values (after the
    // deletion flag); an appended record's autoincrement columns without a value take the
    // header's next value, which moves on by the step.
    void setNullBit(char *values, const DbfTable::Column &c, bool null) const;
    void takeAutoIncrements(QByteArray &record, const std::vector<Variant> &values);
};
