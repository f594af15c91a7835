#pragma once
// Internal barcodes and stock-lot lookups: the program prints its own EAN-13 codes on
// organisations, documents, goods and stock lots (a prefix per kind, the ID padded with zeros
// to twelve characters, the check digit) and turns a scanned code back into an object, trying
// a real barcode stored with the object first. Also the producers' barcode register and two
// checks by name that go through the metadata. Works on any attachment.
#include "RefLookupBase.h"

class TAppIniFile;

enum TIDType : int {
    idtUnknown = 0,
    idtOrg = 1,
    idtInInvoices = 2,
    idtOutInvoices = 3,
    idtWayBills = 4,
    idtGoods = 5,
    idtInInvoicesRows = 6,
    idtCards = 7
};

struct TidTypeRec
{
    TIDType IDType = idtUnknown;
    qint64 ID = 0; // 0: not found
};

class TBarcodeLookups : public TRefLookupBase
{
public:
    using TRefLookupBase::TRefLookupBase;

    // The object behind a scanned code: every kind in order (idtUnknown) or only the given one.
    TidTypeRec GetIDByBarcode(const QString &Scancode, TIDType IDType);
    // The internal EAN-13 code of an object.
    QString GetBarcode(qint64 ID, TIDType IDType);
    // The stock lot of an internal goods code, or a short code read as a number; 0 when none.
    qint64 GetCardByBarcode(const QString &Scancode);
    QString GetBarcodeFromBPList(qint64 ID_GOODS, qint64 ID_PRODUCERS);
    bool GetGoodsAndProducerFromBP(const QString &Barcode, qint64 &ID_GOODS, qint64 &ID_PRODUCERS);
    // Whether the column named by the local setting OtdelNotNullFieldName is filled for the
    // incoming row (looked for in the rows, then in their stock lots); false when neither table
    // has such a column.
    bool IsNotNullFieldCard(qint64 ID);
    // Whether the table has a row with that ID. Only a name the metadata confirms as a table
    // reaches the statement; any other name raises before a statement runs.
    bool FindID(const QString &Tablename, qint64 ID);

    // The table and the prefixes of a kind (empty for idtUnknown).
    QString TableOf(TIDType t) const;
    QString PrefixOf(TIDType t);

    // The workstation's settings (the program's object when null).
    TAppIniFile *AppIni = nullptr;

private:
    // Digits of the number of storages (the database variable cnt_storages), at least 1.
    int storageDigits();
};
