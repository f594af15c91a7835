#pragma once
// The in-memory dataset (the program's client dataset): rows defined by FieldDefs, kept in
// memory, shared by cloned cursors, saved and loaded as data packets.
#include "DataSet.h"

#include <optional>

#include <QByteArray>

enum class PacketFormat { Binary, Xml };

class MemDataSet : public DataSet
{
public:
    MemDataSet() = default;

    FieldDefs &GetFieldDefs() { return MutableFieldDefs(); }
    using DataSet::GetFieldDefs;

    // Makes an empty dataset of the field definitions (or, when there are none, of the
    // persistent fields) and opens it.
    void CreateDataSet();
    // Removes every row (for every cursor over the same rows).
    void EmptyDataSet();
    // Every stored row in store order, whatever this cursor's filter, range and order (the rows
    // a cursor cloned over them walks); RowValue reads a row's value. Open datasets only.
    const std::vector<DataRowPtr> &StoredRows() const { return Store()->Rows; }

    // With LogChanges on, posted rows are marked inserted or modified and deletions counted.
    bool LogChanges() const { return FLogChanges; }
    void SetLogChanges(bool on) { FLogChanges = on; }
    int ChangeCount() const;
    void MergeChangeLog();

    // Named indexes: AddIndex defines one (fields ";"-separated, IndexOption flags, fields
    // sorted descending and fields compared without case on their own); IndexName sorts by
    // it, empty for the natural order, and keeps the current record current. Setting
    // IndexFieldNames clears IndexName and the other way round.
    void AddIndex(const QString &name, const QString &fields, int options = 0, const QString &descFields = QString(),
                  const QString &caseInsFields = QString());
    const IndexDef *FindIndexDef(const QString &name) const;
    const std::vector<IndexDef> &IndexDefs() const { return FIndexDefs; }
    QString IndexName() const { return FIndexName; }
    void SetIndexName(const QString &name);

    // Makes this dataset a second cursor over the source's rows, without its filter or index.
    void CloneCursor(MemDataSet &source);

    // The data packet: field definitions and rows. Loading detects the format by content,
    // replaces definitions and rows and opens the dataset.
    QByteArray SaveToBytes(PacketFormat format = PacketFormat::Binary) const;
    // The binary packet of the rows the cursor shows, in its order, as a copy of the cursor into
    // a new dataset would save it; empty when a field is not one of the stored data fields
    // (calculated and lookup values exist only in a copy).
    std::optional<QByteArray> SaveViewToBytes() const;
    void LoadFromBytes(const QByteArray &packet);
    // Binary unless the name ends with ".xml" (any case) or the format says otherwise.
    void SaveToFile(const QString &fileName) const;
    void SaveToFile(const QString &fileName, PacketFormat format) const;
    void LoadFromFile(const QString &fileName);
    // The packet of the whole data (binary), and giving a dataset such a packet.
    QByteArray Data() const { return SaveToBytes(PacketFormat::Binary); }
    void SetData(const QByteArray &packet) { LoadFromBytes(packet); }

    // Gives the dataset these definitions and rows (the packet of another dataset) and opens it.
    void AssignData(const FieldDefs &defs, std::vector<std::vector<Variant>> rows);

    // Appends a row packed by a fetch straight into the store: no events, no edit buffer, no
    // change log; the values must already be of the fields' kinds.
    void AppendPackedRow(PackedRow row) { AppendFetchedRow(std::move(row)); }
    // Reserves room for that many rows in the store.
    void ReserveRows(size_t count);

    // A file name remembered with the data; nothing is ever written to it implicitly.
    QString FileName;

protected:
    RowStorePtr InternalOpen() override;
    void InternalClose() override { FPrepared.reset(); }
    void InternalPost(EditRecord &values, bool inserting) override;
    bool LogsChanges() const override { return FLogChanges; }
    void IndexFieldNamesSet() override { FIndexName.clear(); }

private:
    void openStore(RowStorePtr store);
    RowStorePtr FPrepared;   // rows waiting for Open (from CreateDataSet, a packet or a clone)
    bool FLogChanges = true;
    std::vector<IndexDef> FIndexDefs;
    QString FIndexName;
};
