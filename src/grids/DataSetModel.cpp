/*
 * Presents a dataset's records as rows of a Qt table model and ties a view's current row to the
 * dataset's current record. The model caches its column names and row count in FEffective and
 * FRows, which change inside reset or insert brackets so that the view and the cache agree.
 * Dataset events enter through DataSetEvent and leave as model signals, which DataLink::SyncView
 * turns into a move of the view's current index. In the other direction viewRowChanged passes a
 * new view row to MoveToRow, and the FSyncing counter keeps the two directions from triggering
 * each other.
 */
#include "DataSetModel.h"

#include "DataSource.h"
#include "Exceptions.h"
#include "LazyRows.h"
#include "TypedDate.h"
#include "zvShowHintUnit.h"

#include <QItemSelectionModel>
#include <QThread>

DataSetModel::DataSetModel(QObject *parent) : QAbstractTableModel(parent) {}

// The dataset keeps this model as an observer, so it must be told before the model goes. After a
// Destroyed event FDataSet is null and nothing is touched.
DataSetModel::~DataSetModel()
{
    if (FDataSet)
        FDataSet->RemoveObserver(this);
}

void DataSetModel::SetDataSet(::DataSet *ds)
{
    if (ds == FDataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveObserver(this);
    FDataSet = ds;
    if (FDataSet)
        FDataSet->AddObserver(this);
    fullReset();
}

void DataSetModel::SetColumnFields(const QStringList &names)
{
    FColumns = names;
    fullReset();
}

// Rebuilds the cached shape without telling the view, so it has to run between beginResetModel and
// endResetModel. Names given by SetColumnFields win; without them the visible fields of an open
// dataset are used in FieldList order.
void DataSetModel::recompute()
{
    FEffective = FColumns;
    if (FEffective.isEmpty() && Active())
        for (Field *f : FDataSet->FieldList())
            if (f->Visible)
                FEffective << f->FieldName();
    FRows = Active() ? FDataSet->DisplayRowCount() : 0;
}

void DataSetModel::fullReset()
{
    beginResetModel();
    recompute();
    endResetModel();
    emit layoutReset();
}

// The field is looked up by name on each call, so no Field pointer outlives a reopening of the
// dataset.
Field *DataSetModel::ColumnField(int column) const
{
    if (!Active() || column < 0 || column >= FEffective.size() || FEffective[column].isEmpty())
        return nullptr;
    return FDataSet->FindField(FEffective[column]);
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FEffective.size());
}

QString DataSetModel::DisplayText(int row, int column) const
{
    Field *f = ColumnField(column);
    if (!f || row < 0 || row >= FRows)
        return QString();
    try {
        // The field reads from whichever record is the display record; the scope points it at this
        // row and puts the old one back, so painting does not move the current record.
        ActiveRecordScope scope(FDataSet, row);
        return f->DisplayText();
    } catch (const std::exception &) {
        // The view calls this while painting, where an exception must not escape into Qt; the cell
        // stays blank instead.
        return QString();
    }
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return DisplayText(index.row(), index.column());
    // An editor gets the field's Text, not its DisplayText, and setData compares with that same
    // Text to see whether anything was typed.
    if (role == Qt::EditRole) {
        Field *f = ColumnField(index.column());
        if (!f || index.row() >= FRows)
            return QVariant();
        try {
            ActiveRecordScope scope(FDataSet, index.row());
            return f->Text();
        } catch (const std::exception &) {
            return QVariant();
        }
    }
    return QVariant();
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    Field *f = ColumnField(index.column());
    if (!f || f->ReadOnly || !FDataSet->CanModify())
        return false;
    // Writing goes to the current record, so the dataset first moves to the edited row, finishing
    // an edit still open on another one. Grid rows count from 0 and record numbers from 1: row 4
    // is record 5.
    if (FDataSet->DisplayCurrentRow() != index.row()) {
        if (FDataSet->State() == dsInsert || FDataSet->State() == dsEdit)
            FDataSet->CheckBrowseMode();
        FDataSet->SetRecNo(index.row() + 1);
    }
    // An editor closed with the text it was given changes nothing: the record is not put
    // into edit and its owner sees no change.
    if (value.toString() == f->Text())
        return true;
    // In dsInsert or dsEdit the record already takes values, so Edit is called from browse alone.
    if (FDataSet->State() == dsBrowse)
        FDataSet->Edit();
    try {
        // A date cell takes a date as the date box does: with its dots or as its digits alone
        // ("01122028"); anything else goes to the field, which names what it cannot take.
        DateTime typed = 0;
        if (f->DataType() == ftDate && TryTypedDate(value.toString(), typed))
            f->SetAsDateTime(typed);
        else
            f->SetAsString(value.toString());
    } catch (const Exception &e) {
        // A text the field cannot take (a date that is none, a number with letters): the
        // field keeps its value and the user is told why.
        CreateHintE(e.message());
        return false;
    }
    return true;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    Field *f = ColumnField(index.column());
    // Fields of a kind other than fkData can be shown but not edited.
    if (f && !f->ReadOnly && FDataSet->CanModify() && f->Kind() == fkData)
        fl |= Qt::ItemIsEditable;
    return fl;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString();
    Field *f = ColumnField(section);
    if (f)
        return f->DisplayLabel();
    // A bound name that finds no field, as when the dataset is closed, is shown as it stands.
    return section < FEffective.size() ? FEffective[section] : QString();
}

bool DataSetModel::canFetchMore(const QModelIndex &parent) const
{
    // No rows are fetched during an edit or insert, or while controls are disabled, when the model
    // keeps its last shape.
    if (parent.isValid() || !Active() || FDataSet->ControlsDisabled() || FDataSet->State() != dsBrowse)
        return false;
    const auto *lazy = dynamic_cast<const ILazyRows *>(FDataSet);
    return lazy && lazy->CanFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    dynamic_cast<ILazyRows *>(FDataSet)->FetchMoreQuietly();
    const int rows = FDataSet->DisplayRowCount();
    // The new rows are found by comparing counts: with 50 rows known and 80 now present, rows 50
    // to 79 are announced as inserted, which keeps the selection. A count that shrank needs a full
    // reset.
    if (rows > FRows) {
        beginInsertRows(QModelIndex(), FRows, rows - 1);
        FRows = rows;
        endInsertRows();
    } else if (rows != FRows) {
        beginResetModel();
        FRows = rows;
        endResetModel();
    }
}

void DataSetModel::DataSetEvent(::DataSet &ds, DataEvent event, const Field *field)
{
    // Model signals reach the view directly, so events raised on another thread are dropped.
    if (&ds != FDataSet || QThread::currentThread() != thread())
        return;
    switch (event) {
    case DataEvent::Destroyed:
        // Cleared before the reset, so that recompute sees no dataset and does not call into one
        // being destroyed.
        FDataSet = nullptr;
        fullReset();
        return;
    case DataEvent::ActiveChange:
        fullReset();
        return;
    case DataEvent::DataSetChange:
        beginResetModel();
        recompute();
        endResetModel();
        emit currentRecordChanged();
        return;
    case DataEvent::RowChange: {
        // One row re-read in place: the view keeps its rows, current row and selection.
        const int row = ds.ChangedRow();
        // The last column is held at 0 or more, since a model without columns would otherwise give
        // -1.
        if (row >= 0 && row < FRows)
            emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
        if (row == ds.DisplayCurrentRow())
            emit currentRecordChanged();
        return;
    }
    case DataEvent::RecordChange: {
        const int row = ds.DisplayCurrentRow();
        if (row >= 0 && row < FRows)
            emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
        return;
    }
    case DataEvent::StateChange: {
        const int rows = ds.DisplayRowCount();
        // A state change that alters the number of display rows resets the model; otherwise the
        // whole table is reported as changed and the selection survives.
        if (rows != FRows) {
            beginResetModel();
            FRows = rows;
            endResetModel();
        } else if (FRows > 0) {
            emit dataChanged(index(0, 0), index(FRows - 1, std::max(0, columnCount() - 1)));
        }
        emit stateChanged();
        emit currentRecordChanged();
        return;
    }
    case DataEvent::DataSetScroll:
        if (ds.DisplayRowCount() != FRows) {
            beginResetModel();
            FRows = ds.DisplayRowCount();
            endResetModel();
        }
        emit currentRecordChanged();
        return;
    }
}

// ---- DataLink ----

DataLink::DataLink(DataSetModel *model, QItemSelectionModel *selection, QObject *parent)
    : QObject(parent), FModel(model), FSelection(selection)
{
    connect(FModel, &DataSetModel::currentRecordChanged, this, &DataLink::SyncView);
    connect(FModel, &DataSetModel::layoutReset, this, &DataLink::SyncView);
    // A full reset sends both modelReset and layoutReset; the second SyncView finds the index
    // already right and does nothing.
    connect(FModel, &QAbstractItemModel::modelReset, this, &DataLink::SyncView);
    connect(FSelection, &QItemSelectionModel::currentChanged, this, &DataLink::viewRowChanged);
}

void DataLink::SetDataSource(DataSource *source)
{
    if (FSource == source)
        return;
    if (FSource)
        disconnect(FSource, nullptr, this, nullptr);
    FSource = source;
    if (FSource)
        connect(FSource, &DataSource::dataSetChanged, this, &DataLink::attach);
    attach();
}

// A disabled source hands the model a null dataset, which empties the view, although DataSet()
// still returns the source's dataset.
void DataLink::attach()
{
    ::DataSet *ds = (FSource && FSource->Enabled()) ? FSource->DataSet() : nullptr;
    FModel->SetDataSet(ds);
    emit dataSetChanged();
}

::DataSet *DataLink::DataSet() const { return FSource ? FSource->DataSet() : nullptr; }

bool DataLink::Active() const
{
    return FSource && FSource->Enabled() && FModel->DataSet() && FModel->DataSet()->Active();
}

int DataLink::ActiveRow() const
{
    return Active() ? FModel->DataSet()->DisplayCurrentRow() : -1;
}

void DataLink::SyncView()
{
    if (FSyncing)
        return;
    ++FSyncing;
    const int row = ActiveRow();
    // A model reset leaves the view without a current index, so the column comes from FLastColumn,
    // cut to the last column if there are now fewer.
    const int col = FSelection->currentIndex().isValid() ? FSelection->currentIndex().column() : FLastColumn;
    if (row >= 0 && row < FModel->rowCount() && FModel->columnCount() > 0) {
        const QModelIndex idx = FModel->index(row, std::min(col, FModel->columnCount() - 1));
        // NoUpdate moves the current index and leaves the selected cells alone.
        if (FSelection->currentIndex() != idx)
            FSelection->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    }
    --FSyncing;
}

void DataLink::MoveToRow(int row)
{
    ::DataSet *ds = FModel->DataSet();
    if (!Active() || row < 0)
        return;
    if (ds->DisplayCurrentRow() == row)
        return;
    ds->CheckBrowseMode();
    // The row is checked after CheckBrowseMode, because finishing an edit can change the number of
    // records.
    if (row < ds->RecordCount())
        ds->SetRecNo(row + 1);
}

void DataLink::viewRowChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // Remembered ahead of the guards, so the column is also kept for moves made by SyncView.
    if (current.isValid())
        FLastColumn = current.column();
    if (FSyncing || !current.isValid() || !Active())
        return;
    // A move within the row the dataset is already on changes the column alone and leaves an open
    // edit undisturbed.
    if (previous.isValid() && previous.row() == current.row() && ActiveRow() == current.row())
        return;
    ++FSyncing;
    try {
        MoveToRow(current.row());
    } catch (const Exception &e) {
        CreateHintE(e.message());
    } catch (const std::exception &e) {
        CreateHintE(QString::fromLocal8Bit(e.what()));
    }
    --FSyncing;
    // SyncView was blocked during the move. Run now, it takes the view back to the dataset's real
    // row if the move was refused or ended elsewhere.
    SyncView();
}
