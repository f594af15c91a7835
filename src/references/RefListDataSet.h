#pragma once
// The dataset of a reference list: the list select of a TRefListQuery on the main connection,
// read through its own read-only transaction trRead ("read", "nowait", "rec_version",
// "read_committed").
//
// Promises:
// - Opening expands the macros, binds the parameters the select has and fetches the first row;
//   more rows come in steps (FetchStep: up to the next multiple of StepRows, 100 unless the
//   owner sets another), all at once (FetchAll), as the cursor moves, or as a grid over the
//   list asks for the rows it has room to show (ILazyRows: up to the next multiple of 100, at
//   open, when scrolled to the end or moved down to the last row).
// - trRead never holds a long snapshot: it is committed when the list is reopened
//   (CommitRead) and as soon as the last row has been fetched.
// - A write of one record changes only its row: RefreshRow re-reads it by ID (and drops it when
//   it is gone; RefreshRows does the same for several rows in one read transaction), InsertRowByID reads a new one into the list at the cursor and moves there,
//   RemoveCurrentRow drops the current row; nothing is re-read as a whole.
// - A UNION list matches the search in memory (the query's LocalSearch): rows that do not
//   match never enter the list.
// - Local sorting and filtering compare text without case (Cyrillic included), as the
//   server's upper(name) order does.
#include "FbDataSet.h"
#include "LazyRows.h"
#include "RefListOrder.h"
#include "RefListQuery.h"

#include <QHash>
#include <functional>

// The main connection of the registered data module; raises "Нет подключения к базе данных".
fb::Database *RefListMainDatabase();

class TRefListDataSet : public fb::FbDataSet, public ILazyRows
{
    Q_OBJECT
public:
    // Rows of a full step: a grid's own asking, and FetchStep unless the owner sets another
    // (StepRows).
    static constexpr int FetchStepRows = 100;
    int StepRows = FetchStepRows;

    // db null: the main connection of the registered data module.
    explicit TRefListDataSet(QObject *parent = nullptr, fb::Database *db = nullptr);
    ~TRefListDataSet() override;

    fb::Transaction *trRead() const { return FRead; }
    TRefListQuery &ListQuery() { return FListQuery; }
    const TRefListQuery &ListQuery() const { return FListQuery; }

    // The fields of the list: those of the open dataset, else those of the prepared select.
    QStringList ListFieldNames();
    // Whether every row of the select is in the list.
    bool AllFetched() const { return Active() && !FHasMore; }
    // Fetches up to the next multiple of StepRows rows; the number of rows fetched.
    int FetchStep();
    void FetchAll();
    // Closes the cursor and commits trRead (a reopen starts a fresh one).
    void CommitRead();

    bool CanFetchMore() const override { return Active() && FHasMore; }
    int FetchMoreQuietly() override;

    // Re-reads the row of that ID; false when the database no longer has it (it is dropped).
    bool RefreshRow(qint64 ID);
    // RefreshRow of each ID in turn, read through one transaction with the keyed statement
    // prepared once, the list notified once; the number of IDs the database still has.
    int RefreshRows(const QList<qint64> &IDs);
    // Reads the row of that ID into the list at the current row and moves there; false when
    // the select does not give it.
    bool InsertRowByID(qint64 ID);
    void RemoveCurrentRow();
    // Moves to the row of that ID, fetching further rows only until it is found.
    bool LocateID(qint64 ID);
    // Moves to the first row whose value of the field starts with Text, ignoring case: the
    // rows fetched first, then further rows only until one matches. Raises for a field the
    // list does not have.
    bool LocateStarting(const QString &FieldName, const QString &Text);
    // The columns of the list select with the tables they come from (the select prepared, not
    // run).
    std::vector<TRefSelectField> ListSelectFields();

protected:
    RowStorePtr InternalOpen() override;
    void InternalClose() override;
    bool FetchRow() override;

private:
    fb::Transaction *FRead = nullptr;
    fb::Statement *FKeyed = nullptr; // the keyed read of one row, kept prepared
    TRefListQuery FListQuery;
    PackedRowBuilder FRowBuilder;
    bool FHasMore = false;
    QStringList FFieldNames;
    TRefLocalSearch FSearch;
    int FSearchColumn = -1;

    // The stored rows by ID (the first row of each ID in the store's order). The list's own
    // changes (fetching, inserting, removing, refreshing) keep it in step; after any other
    // change of the store (its version moved on, or a new store) it is made again when asked.
    // Sorting and filtering change only the view, never the store, so they leave it as it is.
    QHash<qint64, DataRow *> FByID;
    const RowStore *FByIDStore = nullptr;
    quint64 FByIDVersion = 0;
    bool FByIDDoubled = false;   // some ID stands in more than one row
    bool byIDInStep() const;
    void forgetByID();
    // The first stored row of that ID; null when the list has none.
    DataRow *rowOfID(qint64 ID);
    // Enters a row added to the store (the index in step before); the store's version it is
    // in step with afterwards.
    void enterRow(DataRow *row, quint64 version);
    // Drops a row about to leave the store from the index.
    void leaveRow(const DataRow *row);
    void bindParams(fb::Statement &q);
    // The row of that ID packed like the list's rows; false when there is none.
    bool readKeyed(qint64 ID, PackedRow &row);
    // The rows of those IDs (found[i] false where there is none), in one read transaction.
    void readKeyedRows(const QList<qint64> &IDs, std::vector<PackedRow> &rows, std::vector<bool> &found);
    // The store position of the current row; -1 when there is none.
    int currentStoreIndex() const;
    void endOfRows();
    int fetchStepRows(int Step);
    // Moves to the first row (fetched first, then fetching on) whose value in slot matches.
    bool locateRow(int slot, const std::function<bool(const Variant &)> &matches);
};

class TzvRefElement;

// Deletes the records one after another through the element (its ID set to each, then
// Delete). A record the database keeps because other rows refer to it (a foreign key) shows
// the error alert "Удаление не возможно. На данную запись имеются ссылки из других
// справочников или документов." headed "Операция не удалась"; any other database error of a
// delete (a row locked elsewhere, say) is passed over without an alert; both go on with the
// next record. Other errors stop the loop and pass through. Returns the number deleted.
int DeleteRefRecords(TzvRefElement *Element, const QStringList &IDs);
