#pragma once
// A dataset as a Qt table model, and the data link that keeps a view's current row and the
// dataset's current record in step.
//
// The model has one column per bound field name (an empty name gives a column without a
// field) and one row per record as a grid shows them (DataSet::DisplayRowCount). It observes
// the dataset on the thread that created it, which is the main thread; while the dataset's
// controls are disabled it hears nothing and keeps its last shape, and the dataset's one
// refresh afterwards resets it.
#include "DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class DataSource;
class QItemSelectionModel;

class DataSetModel : public QAbstractTableModel, public DataSetObserver
{
    Q_OBJECT
public:
    explicit DataSetModel(QObject *parent = nullptr);
    ~DataSetModel() override;

    ::DataSet *DataSet() const { return FDataSet; }
    void SetDataSet(::DataSet *ds);
    // The fields shown, one column each; an empty list shows every visible field.
    void SetColumnFields(const QStringList &names);
    QStringList ColumnFields() const { return FColumns; }
    // The field of a column (nullptr for a column without one or a closed dataset).
    Field *ColumnField(int column) const;
    bool Active() const { return FDataSet && FDataSet->Active(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A dataset over a cursor (ILazyRows) gives the view more rows when it has room for them.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The text a field of a grid row shows (read with that row as the display record).
    QString DisplayText(int row, int column) const;

    void DataSetEvent(::DataSet &dataSet, DataEvent event, const Field *field) override;

signals:
    // The dataset's current record moved or its state changed.
    void currentRecordChanged();
    void stateChanged();
    // Opened, closed or re-read: the shape may be new.
    void layoutReset();

private:
    ::DataSet *FDataSet = nullptr;
    QStringList FColumns;
    QStringList FEffective;
    int FRows = 0;
    void recompute();
    void fullReset();
};

// Makes a grid row the dataset's display record for a scope and restores the previous one,
// also when the scope is left by an exception.
class ActiveRecordScope
{
public:
    ActiveRecordScope(::DataSet *ds, int row) : FDs(ds)
    {
        if (FDs) {
            FOld = FDs->DisplayRecord();
            FDs->SetDisplayRecord(row);
        }
    }
    ~ActiveRecordScope()
    {
        if (FDs)
            FDs->SetDisplayRecord(FOld);
    }
    ActiveRecordScope(const ActiveRecordScope &) = delete;
    ActiveRecordScope &operator=(const ActiveRecordScope &) = delete;

private:
    ::DataSet *FDs;
    int FOld = -1;
};

// The data link of a view: the model over the data source's dataset, and the view's current
// row following the dataset's current record and the other way round.
class DataLink : public QObject
{
    Q_OBJECT
public:
    DataLink(DataSetModel *model, QItemSelectionModel *selection, QObject *parent = nullptr);

    DataSource *GetDataSource() const { return FSource; }
    void SetDataSource(DataSource *source);
    ::DataSet *DataSet() const;
    bool Active() const;
    DataSetModel *Model() const { return FModel; }
    // The grid row of the current record, -1 without one.
    int ActiveRow() const;
    // Moves the dataset to a grid row (posting or cancelling an edit on the way).
    void MoveToRow(int row);
    // The view's current row set from the dataset; the column is kept.
    void SyncView();

signals:
    void dataSetChanged();

private:
    DataSetModel *FModel;
    QItemSelectionModel *FSelection;
    QPointer<DataSource> FSource;
    int FSyncing = 0;
    int FLastColumn = 0;   // the view's column, kept over model resets
    void attach();
    void viewRowChanged(const QModelIndex &current, const QModelIndex &previous);
};
