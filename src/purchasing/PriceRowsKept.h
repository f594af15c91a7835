#pragma once
// The stored rows of a load's price lists, read before the staging, and the source rows that
// would only confirm one of them.
//
// The merge matches a staged row with the first unmatched stored row of its list with the same
// content and then writes only what differs. A source row need not be staged when that match
// is certain and writes nothing: one stored row and one source row share the content (no other
// row on either side comes near it, so the order of matching cannot pick another), the stored
// row's hash is the one the merge computes, and prices and quantity are equal. The merge is
// then told how many rows were kept this way and which read rows stay open to it; it counts,
// matches and deletes exactly as it would with every row staged.
//
// "Comes near" is a key coarser than the merge's equality (list, code, goods name and goods
// code without trailing blanks, Null as empty), so rows the merge finds equal always share it.
#include "Variant.h"

#include <QHash>
#include <QString>
#include <vector>

namespace fb {
class Transaction;
}

// One source row as the staging insert binds it, for one list.
struct StagedPriceRow
{
    qint64 header = 0;
    // Texts the merge trims and turns empty into Null.
    Variant code, nameGoods, nameProducer, nameCountry, codeGoods, codeProducer, codeCountry, barcode, seria, mnn;
    // Texts it takes as they are.
    Variant units, gtin, comments;
    Variant shelfLife; // Null or a date
    Variant minAmount, placeCap; // Null or a whole number
    Variant quantity; // Null or a number
    Variant quantityNmr; // Null or a whole number
    double price = 0, priceFirst = 0, priceRtl = 0, exRate = 1;
    qint64 registry = 0; // the registered price in ten-thousandths
    int nds = 0, liveneed = 0, marking = 0;
};

class TKeptPriceRows
{
public:
    // Reads the stored rows of the headers in tr; nothing is kept while none are stored.
    // sourceRows (the source's rows times its lists) sizes the tables once rows are found.
    void Read(fb::Transaction *tr, const std::vector<qint64> &headers, qsizetype sourceRows = 0);
    bool HasStored() const { return !FRows.empty(); }

    // Counts a source row's key for a list before any row is decided (every row and list of
    // the load, whatever its price).
    void CountSource(qint64 header, const QString &code, const QString &nameGoods, const QString &codeGoods);
    // True when the row need not be staged; its stored row is then kept.
    bool Keep(const StagedPriceRow &row);

    int Kept() const { return FKept; }
    // The highest ID read (0 when none).
    qint64 ReadTo() const { return FReadTo; }
    // The IDs of the read rows that were not kept, in the order read.
    std::vector<qint64> OpenIds() const;

private:
    struct Stored
    {
        qint64 id = 0;
        std::vector<Variant> values;
        bool kept = false;
    };
    static QString key(qint64 header, const QString &code, const QString &nameGoods, const QString &codeGoods);
    bool same(const Stored &s, const StagedPriceRow &row) const;

    std::vector<Stored> FRows;
    // Per key: the number of stored rows, the index of the last one, and the number of
    // source rows.
    struct KeyCount
    {
        int stored = 0, lastStored = -1, source = 0;
    };
    QHash<QString, KeyCount> FKeys;
    int FKept = 0;
    qint64 FReadTo = 0;
};
