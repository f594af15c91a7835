#pragma once
// The binary data packet of MemDataSet written row by row, for a writer that makes rows as it
// goes and need not keep them: the same bytes MemDataSet::SaveToBytes(PacketFormat::Binary)
// writes for a dataset of these definitions and rows.
#include "DataSet.h"
#include "Field.h"

#include <QByteArray>
#include <vector>

class MemDataSet;
class PackedRow;

class DataPacketWriter
{
public:
    explicit DataPacketWriter(const FieldDefs &defs);
    // One value per definition, of the field's kind (as a dataset of the definitions stores it).
    void AddRow(const std::vector<Variant> &values);
    // The packet; the writer is empty afterwards.
    QByteArray Finish();

private:
    QByteArray FOut;
    qsizetype FCountAt = 0;
    qint64 FRows = 0;
    int FFields = 0;
};

// The definitions and rows that SetData(source.Data()) gives a dataset, taken from the source
// without writing and reading the packet: the definitions' name, type, size, precision and
// required flag, Empty values as Null, numbers in their field's kind, and the same refusals
// (EDatabaseError) as the packet's writer and reader. The source's pending edit is posted first.
struct PacketCopy
{
    FieldDefs Defs;
    std::vector<std::vector<Variant>> Rows;
};
PacketCopy PacketCopyOf(MemDataSet &source);
// The copy PacketCopyOf gives, as the source's own stored rows copied whole, when the packet keeps
// every stored value as it is (no value of another kind, no Empty, nothing refused) and no field
// is an autoincrement one; false, nothing given, otherwise (PacketCopyOf then gives the values or
// the refusal). The source's pending edit is posted first.
bool PackedCopyOf(MemDataSet &source, FieldDefs &defs, std::vector<PackedRow> &rows);

// The stored definitions and rows of a dataset as they were when it was taken, copied apart from
// the dataset: Bytes, on any thread, gives the binary packet SaveToBytes gave then. The source's
// pending edit is posted first.
struct PacketSnapshot
{
    FieldDefs Defs;
    std::vector<DataRowPtr> Rows;
    QByteArray Bytes() const;
};
PacketSnapshot PacketSnapshotOf(MemDataSet &source);
