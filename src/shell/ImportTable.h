#pragma once
// Importing the rows of an outside table (an in-memory dataset the table reader filled) into one
// user table of the database, field by field as the administrator maps them.
//
// The target table must be one of the database's user tables and every target column one of its
// columns (both checked against the metadata and quoted in the statement); every value is a bound
// parameter. The rows go in through one write transaction (read committed, rec_version, nowait),
// committed every N rows when auto-commit is on (N below 1 counts as 1), else left for Commit or
// Rollback. A row that fails is logged with "ERROR: " and the import goes on. Every step is
// logged: the date and time, " : " and the text; a mark (" -Ок") is appended to the last line.
// Closing or reading another source with rows pending rolls them back. A source read from a
// temporary table file deletes that file when it closes.
#include "DesktopTable.h"
#include "MemDataSet.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

namespace fb {
class Database;
class Transaction;
class Statement;
} // namespace fb

class TImportTableModel
{
public:
    explicit TImportTableModel(fb::Database *db);
    ~TImportTableModel();

    // The database's user tables (no system tables, no views), sorted.
    QStringList UserTables() const;
    // The columns of a user table in upper case (computed ones included); raises for a table
    // that is not a user table.
    QStringList TableColumns(const QString &Table) const;

    // The source (taFrom) and the field map (taFields: FromName, ToName, Source, Size, precision).
    MemDataSet &Source() { return src(); }
    MemDataSet &Fields() { return FFields; }
    // Takes the loaded table as the source and makes one map row per source field (pending rows
    // are rolled back first).
    void SetSource(MemDataSet &Loaded);
    // The same over a temporary dBase table file (ReadTableToTempTable): taFrom reads the file,
    // which belongs to the model from now on and is deleted whenever the source closes and
    // when the model goes.
    void SetSourceFile(const QString &FileName);
    void CloseSource();
    // Copies FromName into ToName for every row whose FromName is a column of Table.
    void CopyFields(const QString &Table);
    void ClearMap();
    // The source's filter: "FIELD = 'text'" comparisons (=, <>, <, >, <=, >=) joined by "and"/"or",
    // case ignored, "*" for any text; an empty text switches it off. A text that cannot be read
    // raises "Неверный фильтр: " + text and leaves the filter off.
    void SetFilter(const QString &Text);

    struct Options
    {
        QString Table;
        bool ClearBefore = false;
        bool AutoCommit = false;
        int FlushCount = 1000;
    };
    // The import; false when it stopped before the rows (nothing mapped, a failed clearing).
    bool Run(Options Options);
    bool Pending() const;
    void Commit();
    void Rollback();

    QStringList Log;
    std::function<void()> OnLog;
    // Seam: the log's clock.
    std::function<DateTime()> Now;
    void AddLog(const QString &Text);
    void AppendLogMark(const QString &Mark);

private:
    // AddLog of a text held elsewhere; addLogLine of one without line breaks.
    void addLogText(QStringView Text);
    void addLogLine(QStringView Text);
    fb::Database *FDb;
    void makeMap();
    MemDataSet &src() { return FSourceIsFile ? static_cast<MemDataSet &>(FTable) : FSource; }
    MemDataSet FSource;  // an in-memory source
    TTable FTable;       // a source read from a temporary table file
    bool FSourceIsFile = false;
    MemDataSet FFields;
    std::unique_ptr<fb::Transaction> FTrWrite;
    QString FStamp;
    qint64 FStampSecond = -1;
    std::chrono::steady_clock::time_point FStampUntil; // the system clock's second may have changed

};
