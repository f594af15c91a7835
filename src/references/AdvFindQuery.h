#pragma once
// The search windows over a reference list ("Поиск в списке", and the goods search "Поиск в
// справочнике товаров"): the search statement, the results with their own read transaction,
// the rule by which the results move a list, and the history of search texts.
//
// Rules:
// - The statement is "select * from " + table + " a" and one condition on the bound text
//   :where_subname (the text upper-cased, not trimmed): containing search on NAME, or starting
//   search on the normalised NAME_NORM; the goods search looks at MNN as well. The table name
//   comes from the book's element and is checked as an identifier; the text never reaches
//   the SQL text.
// - A book without a NAME_NORM column searches containing on NAME in the starting mode too.
// - The results are read whole when opened, through a read-committed read-only transaction of
//   their own, committed when they are closed (or searched again).
// - Find moves a list only while the results are open and not empty, the list exists and is
//   open, and it shows the table the results came from.
// - The history keeps the texts newest first; a text already in it (ignoring case) stays where
//   it is. "FindOptions.ini" in the user's data folder holds at most 20 of them, one a line,
//   Windows-1251 with CR LF; a text 1251 cannot hold stays in the open list but is not written.
//   A missing or unreadable file is an empty history; a failing save is ignored.
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "Variant.h"

namespace fb {
class Database;
class FbDataSet;
class Transaction;
} // namespace fb

enum class TAdvFindBook { Plain, Goods };

// The search statement of a table (checked as an identifier).
QString AdvFindSQL(const QString &TableName, bool Containing, TAdvFindBook Book, bool HasNameNorm);

// The list the results move, as the window sees it; LocateID moves it and tells whether the
// row was found.
struct TAdvFindList
{
    QString TableName;
    bool Open = false;
    std::function<bool(qint64 ID)> LocateID;
};

class TAdvFindQuery
{
public:
    // db null: the main connection of the registered data module.
    explicit TAdvFindQuery(fb::Database *db = nullptr);
    TAdvFindQuery(const TAdvFindQuery &) = delete;
    TAdvFindQuery &operator=(const TAdvFindQuery &) = delete;
    ~TAdvFindQuery();

    fb::FbDataSet &Query() const { return *FQuery; }
    // The table of the last search; empty until one ran (and after Close).
    const QString &TableName() const { return FTableName; }
    void Close();
    // Runs the search over the table and reads every row; the number of rows.
    int Search(const QString &Table, const QString &Text, bool Containing, TAdvFindBook Book);
    // The same with a search statement of the caller's over Table (its parameters by name).
    int SearchWith(const QString &Table, const QString &SQL, const std::vector<std::pair<QString, Variant>> &Params);
    // Moves the list to the current result's ID (list null: there is no list window).
    bool Find(const TAdvFindList *List) const;
    // Whether the table has a column NAME_NORM.
    bool HasNameNorm(const QString &Table) const;

private:
    fb::Transaction *FRead = nullptr;
    fb::FbDataSet *FQuery = nullptr;
    QString FTableName;
};

class TFindOptionsHistory
{
public:
    static constexpr int MaxSaved = 20;
    static QString FileName(); // GetAppLocalDataFolder() + "FindOptions.ini"

    QStringList Items; // newest first
    // The file in the user's data folder (another search keeps another history).
    QString BaseName = QStringLiteral("FindOptions.ini");

    // Loads the file when it exists; errors leave the history empty.
    void Load();
    // Drops the oldest texts beyond MaxSaved and writes the file; errors are ignored.
    void Save();
    // Puts the text at the top unless it is already there; whether it was added.
    bool Add(const QString &Text);
};
