#pragma once
// The administrator's Firebird table console (the logic of TFBtaSeeForm): browse and edit any
// table of the database, look at the result of a SELECT, execute any other statement, and commit
// or roll back by hand.
//
// Promises:
// - Everything runs in the console's own transaction TransAction ("write", "nowait",
//   "rec_version", "read_committed"): grid edits, Exec SQL and the reads. Nothing is committed
//   until Commit; Rollback undoes it; closing the console rolls back what is still open.
// - A typed table name loses one pair of enclosing quotes and is accepted only when the database
//   has a table of that name (as stored, or upper-cased when typed without quotes); only the
//   name as the metadata spells it reaches SQL, quoted. Anything else is refused before any SQL
//   runs.
// - Grid edits of an opened table are written by statements built from the table's primary key,
//   or from RDB$DB_KEY when it has none; every value is a parameter; only changed columns are
//   written, computed columns never. A query's result is read-only.
// - The filter ("Go") is a report expression over the row's fields (QREvaluator.h); an empty
//   text filters nothing; a text that does not evaluate switches the filter off with the warning
//   "Ошибка в выражении фильтра: " + the evaluator's text. No filter text reaches SQL.
// - The log keeps the console's start and end lines ("ExecSQL: cтарт: " ..., the "c" Latin).
#include "FbDataSet.h"
#include "LazyRows.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTime>
#include <functional>
#include <memory>

class TQRExpression;

// The dataset of the console: a select in the console's transaction, read as the grid asks or
// in steps, and, over one table, writable.
class TFBTaSeeTable : public fb::FbDataSet, public ILazyRows
{
    Q_OBJECT
public:
    explicit TFBTaSeeTable(QObject *parent = nullptr);

    // The table whose rows the edits write (its name as stored), its key columns and its
    // writable columns; an empty Table makes the dataset read-only.
    void SetUpdateTable(const QString &Table, const QStringList &KeyFields, const QStringList &Writable);
    const QString &UpdateTable() const { return FTable; }
    // Whether edits go through RDB$DB_KEY (the table has no primary key).
    bool UsesDbKey() const { return !FTable.isEmpty() && FKeys.isEmpty(); }
    static const QString DbKeyField;

    // Fetches up to Count more rows and tells the grid; the number fetched.
    int FetchNext(int Count);
    bool AllFetched() const { return !Active() || !FHasMore; }

    bool CanFetchMore() const override { return Active() && FHasMore; }
    int FetchMoreQuietly() override;

protected:
    RowStorePtr InternalOpen() override;
    void InternalClose() override;
    bool FetchRow() override;
    void InternalPost(EditRecord &values, bool inserting) override;
    void InternalDelete(const DataRow &row) override;

private:
    QString FTable;
    QStringList FKeys;
    QStringList FWritable;
    bool FHasMore = false;
    // The where clause and its values that find a stored row.
    QString whereOf(const std::vector<Variant> &row, std::vector<Variant> &params) const;
};

class TFBTaSee : public QObject
{
    Q_OBJECT
public:
    // db: the database to work on (the data module's main connection in the program).
    explicit TFBTaSee(fb::Database *db, QObject *parent = nullptr);
    ~TFBTaSee() override;

    fb::Database *Database() const { return FDb; }
    fb::Transaction *TransAction = nullptr;
    TFBTaSeeTable *Table = nullptr;
    fb::Statement *Query = nullptr;

    // Every table of the database, system tables included, sorted.
    QStringList TableNames() const;
    // The table name of a FileEdit text as the metadata spells it; empty when there is none.
    QString FindTable(const QString &FileEditText) const;
    // The grid layout's variant for a FileEdit text (its file-name part).
    static QString LayoutVariant(const QString &FileEditText);

    // Open Table: refuses a name the database does not have ("Таблица не найдена: " + text).
    void OpenTable(const QString &FileEditText);
    // Open Query: false (with the warning "Нет Текста SQL") for an empty text.
    bool OpenQuery(const QString &SQLText);
    // Fetch ALL: in steps of 16; OnStep after each step (the record label).
    void FetchAll(const std::function<void()> &OnStep = {});
    // Exec SQL in TransAction, left open; the information alert "Запрос выполнен".
    void ExecSQL(const QString &SQLText);
    // "Commit" / "Rollback": "Трансакция подтверждена" / "Трансакция отменена", or the warning
    // "Трансакция не была открыта" when nothing is open.
    void Commit();
    void Rollback();
    // "Go": the filter text over the open rows; false when it did not evaluate.
    bool ApplyFilter(const QString &Text);

    // The SQL monitor: every statement executed on the database adds "time = " + date time and
    // the statement's text to the log.
    void SetSQLMonitor(bool On);
    bool SQLMonitor() const { return FMonitor; }

    QStringList Log;
    std::function<void(const QString &Line)> OnLog;
    // Seams: the time of day of the log lines.
    std::function<QTime()> Clock = [] { return QTime::currentTime(); };
    void AddLog(const QString &Line);

private:
    fb::Database *FDb;
    bool FMonitor = false;
    fb::TraceHook FOldTrace;
    std::unique_ptr<TQRExpression> FFilter;
    QString FFilterError;
    void endTransaction(bool Commit);
    void startLine(const QString &What, QElapsedTimer &Timer);
    void endLine(const QString &What, const QElapsedTimer &Timer);
};
