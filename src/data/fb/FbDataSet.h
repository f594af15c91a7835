#pragma once
// A dataset over a Firebird cursor: rows are fetched as the cursor moves (forward-only reading
// of a large result costs no more than the rows read) or all at open (Buffered). Read-only.
// Closing ends the transaction as OnClose says (commit, stay in, rollback).
#include "DataSet.h"
#include "FbStatement.h"

namespace fb {

class FbDataSet : public QObject, public DataSet
{
    Q_OBJECT
public:
    explicit FbDataSet(QObject *parent = nullptr, Transaction *tr = nullptr, Transaction *updateTr = nullptr);
    ~FbDataSet() override;

    Transaction *GetTransaction() const { return FQuery.GetTransaction(); }
    void SetTransaction(Transaction *tr) { FQuery.SetTransaction(tr); }
    Transaction *UpdateTransaction() const { return FUpdateTransaction; }
    void SetUpdateTransaction(Transaction *tr) { FUpdateTransaction = tr; }
    Database *GetDatabase() const { return FQuery.GetDatabase(); }
    void SetDatabase(Database *db) { FQuery.SetDatabase(db); }

    QString SQL() const { return FQuery.SQL(); }
    void SetSQL(const QString &sql);
    // The statement behind the dataset: parameters by name or position, column metadata.
    Statement &Query() { return FQuery; }

    bool Buffered = false;
    EndAction OnClose = EndAction::Commit;

    // Executes the select without opening the dataset (rows are then read from Query()).
    void OpenCursor();
    // Forgets the rows before the current one: a reader that passes each row on keeps one.
    void ForgetPassedRows() { DropRowsBeforeCurrent(); }

protected:
    RowStorePtr InternalOpen() override;
    void InternalClose() override;
    bool FetchRow() override;

private:
    Statement FQuery;
    PackedRowBuilder FBuilder;
    FieldDefs FOpenedDefs; // the column definitions of the last opening
    QPointer<Transaction> FUpdateTransaction;
    bool FPending = false;
};

// The field type of a column in a dataset over the database.
::DataType FieldTypeOfColumn(const Column &c, int &size);

} // namespace fb
