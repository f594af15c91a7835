#pragma once
// Barcode lists of a data collector, without widgets. The import reads a text buffer, one
// record per line, into a read list (barcode, Amount, InsertedAmount) and spreads it over the
// sheet's rows with that barcode as counted balances, each row up to its book balance, the
// rest as a new row of the first row's goods; barcodes on no row stay unidentified. The
// export sums the book balances of the sheet's rows per barcode and writes them in
// Windows-1251 with CR LF.
//
// A quantity that is no fraction stops the reading with `Файл "<имя>", строка <N>: ` and the
// parse text, and nothing is applied. The optional clearing and the spreading run in ONE
// write transaction: a failure leaves every row as it was. A file that cannot be created
// fails with the system's error text.
#include "MemDataSet.h"
#include "Rational.h"

#include <QString>
#include <map>

class TDM;
class TInventorySheet;

// The text-file settings of the dialog (section "TGetParamSaveBarCodeForm").
struct BarcodeListFormat
{
    QString FieldsDelimiter = QStringLiteral(";");
    bool FieldsDelimiterTab = true;
    QString FloatDelimiter = QStringLiteral(".");
    bool CheckNoAmount = false;   // every line is one unit
};

// One read record.
struct ReadBarcode
{
    TRational Amount = RationalInit(0);
    TRational Inserted = RationalInit(0);
};
using ReadBarcodeList = std::map<QString, ReadBarcode>;

// Parses one line into a barcode and a quantity; false for an empty line. A quantity that is
// no fraction raises Exception with the parse text.
bool ParseBarcodeLine(const QString &line, const BarcodeListFormat &format, QString &barcode, TRational &amount);
// Reads a whole buffer; fileName names the source in the error text.
ReadBarcodeList ReadBarcodeBuffer(const QString &buffer, const BarcodeListFormat &format, const QString &fileName);

// An unidentified barcode with what was read, and the goods the user gave it.
struct UnidentifiedBarcode
{
    QString Barcode;
    TRational Amount;
    qint64 IDGoods = 0;
    QString Name, Code;
    Variant Price;
};

class TInventoryBarcodes
{
public:
    TInventoryBarcodes(TDM *dm, TInventorySheet *sheet);

    // Spreads the list over the sheet (ClearFirst: every counted balance 0 first), one
    // transaction; returns the barcodes no row had.
    std::vector<UnidentifiedBarcode> ApplyReadBarcodes(ReadBarcodeList &list, bool ClearFirst);
    // Rows for the unidentified barcodes that were given a goods (one transaction).
    int SaveUnidentified(const std::vector<UnidentifiedBarcode> &items);
    // The goods' current price: of the sheet's storage, else the row without storage.
    Variant GoodsPrice(qint64 goods, bool storageFirst);

    // The export list: BARCODE, NAME, BALANCE_STRING, BALANCE, BALANCE_DNMR per barcode.
    void BuildExportList(MemDataSet &dest);
    // The file: barcode;name;balance with the fractional separator, CP1251, CR LF.
    static QByteArray ExportText(MemDataSet &list, const QString &fieldDelimiter, const QString &floatDelimiter);
    static void WriteExportFile(const QString &fileName, const QByteArray &text);

    // The seam of tests: runs before every row write of the spreading.
    std::function<void()> BeforeRowWrite;

private:
    TDM *FDM;
    TInventorySheet *FSheet;
};
