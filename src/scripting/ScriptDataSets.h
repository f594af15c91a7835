#pragma once
// The dataset classes of scripts over the program's datasets: TDataSet, TField, TFields,
// TFieldDefs, TDataSource and the client dataset (TClientDataSet over MemDataSet).
//
// A dataset the program hands to a script is lent: the script's Free leaves it, and when it is
// handed out read-only every change is refused. One script object stands for one dataset or
// field per host; when the dataset is destroyed, or a field is dropped by Close, its script
// object goes too, and a later call through a held reference raises the engine's
// invalid-reference error instead of touching freed memory.
#include "DataSet.h"
#include "MemDataSet.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

class ScriptScope;
class ScriptField;

class ScriptDataSet : public QObject, public DataSetObserver
{
public:
    // A lent dataset.
    ScriptDataSet(DataSet *lent, bool readOnly, const QString &filterText, QObject *parent);
    // A client dataset the script made and owns.
    explicit ScriptDataSet(std::unique_ptr<MemDataSet> owned);
    ~ScriptDataSet() override;

    DataSet &Data() const { return *FDataSet; }
    MemDataSet *Mem() const { return dynamic_cast<MemDataSet *>(FDataSet); }
    bool ReadOnly() const { return FReadOnly; }
    const QString &FilterText() const { return FFilterText; }
    // Raises "Набор данных доступен только для чтения" for a read-only dataset.
    void CheckWritable() const;

    // The script value of a field of this dataset (one object per field), nil for nullptr.
    Variant FieldValue(Field *f);
    // The field behind a field object, nullptr once the dataset has dropped it.
    bool HasField(const Field *f) const;
    QObject *FieldsObject();
    QObject *FieldDefsObject();

    void DataSetEvent(DataSet &dataSet, DataEvent event, const Field *field) override;

    // Takes a field value the script writes while the dataset edits a key instead of the record
    // (true when it took it); unset for datasets without keys.
    std::function<bool(Field &, const Variant &)> KeyWriter;

private:
    void dropStaleFields();
    std::unique_ptr<MemDataSet> FOwned;
    DataSet *FDataSet;
    bool FReadOnly = false;
    QString FFilterText;
    QHash<const Field *, ScriptField *> FFields;
    QObject *FFieldsObject = nullptr;
    QObject *FFieldDefsObject = nullptr;
};

class ScriptField : public QObject
{
public:
    ScriptField(ScriptDataSet *owner, Field *field) : QObject(owner), FOwner(owner), FField(field) {}
    ScriptDataSet &Owner() const { return *FOwner; }
    // Raises the invalid-reference error when the dataset no longer has the field.
    Field &Get() const;

private:
    ScriptDataSet *FOwner;
    Field *FField;
};

// The script object of a dataset the program lends to this host (one per dataset and host).
// filterText: the filter as the handing code describes it (TDataSet.Filter reads it).
Variant ScriptDataSetValue(QObject *host, DataSet *dataSet, bool readOnly = false, const QString &filterText = QString());

void RegisterScriptDataSetClasses(ScriptScope &scope);
