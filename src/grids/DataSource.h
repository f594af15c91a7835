#pragma once
// The link between data-aware controls and a dataset: controls point at a data source, the
// source at a dataset, so a form can switch the dataset of all its controls at once.
#include <QObject>

class DataSet;

class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject *owner = nullptr, ::DataSet *dataSet = nullptr)
        : QObject(owner), FDataSet(dataSet) {}
    ::DataSet *DataSet() const { return FDataSet; }
    void SetDataSet(::DataSet *dataSet)
    {
        if (dataSet == FDataSet)
            return;
        FDataSet = dataSet;
        emit dataSetChanged();
    }
    // Controls of a disabled source show nothing.
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool e)
    {
        if (e == FEnabled)
            return;
        FEnabled = e;
        emit dataSetChanged();
    }

signals:
    void dataSetChanged();

private:
    ::DataSet *FDataSet;
    bool FEnabled = true;
};
