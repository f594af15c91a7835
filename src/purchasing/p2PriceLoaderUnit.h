#pragma once
// The price-list loader: turns one source dataset (a supplier file read into memory, or any
// dataset) into the rows of one or several price lists of one supplier.
//
// A mapping is a text: empty (the attribute is not loaded), the name of a source column, or —
// for the attributes read per price list — a constant for every row. The header ID, the price,
// the retail price and the three quantity mappings are kept per price list (PricesCount lists,
// CurrentPrice the one the per-list properties address); every other mapping is shared.
//
// A load locks the header of the last list (nowait: a list being loaded elsewhere fails at
// once), writes one staging row into TEMP_PRICES per source row and price list whose price is
// not 0, lets LOAD_PRICE_FROM_PRICES merge the staging rows into PRICES_ROWS (unchanged rows
// keep their IDs, prices change in place, vanished rows are archived) and stamps
// PRICES_HEADERS_UPD, all in one write transaction. A reload leaves out of the staging the
// source rows that would only confirm a stored row and tells the merge of them, with the same
// result (PriceRowsKept.h). Any failure after the lock rolls that
// transaction back, so a load is stored whole or not at all, and the lock is released.
//
// Every failure of a load is an EPriceLoadError. Failures that belong to one source record
// carry its 1-based number (RecordNo): a repeated code of the code check (the later record), a
// text longer than its staging column, a number its column cannot hold, and a database error
// of that record's staging insert. Texts that are no numbers or dates become 0 (and then the
// defaults), never errors. The file entry points prefix every failure with the file's name
// and, for a record-tied one, the file line or sheet row the record came from.
#include "DateTime.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "Variant.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class DataSet;
class MemDataSet;
class StringList;
class TMyWait;

// A failure of a load; RecordNo is the 1-based source record it belongs to, 0 when none.
class EPriceLoadError : public Exception
{
public:
    explicit EPriceLoadError(const QString &message, int recordNo = 0) : Exception(message), FRecordNo(recordNo) {}
    const char *className() const override { return "EPriceLoadError"; }
    int RecordNo() const { return FRecordNo; }

private:
    int FRecordNo;
};

// The header whose columns hold the values (one statement, values bound); 0 when none or with no
// names. Every name must be a column of PRICES_HEADERS ("Неизвестное поле прайс-листа: ").
qint64 FindPriceHeader(const QStringList &FieldNames, const std::vector<Variant> &FieldValues);
// The script class TPriceLoader (module "p2PriceLoaderUnit.Tcallmethodclass").
void RegisterPriceLoaderScripts();

// The 32 lines "key=caption" of the field-mapping dialog, in order.
QStringList PriceLoaderTargetLines();

class TPriceLoader : public QObject
{
    Q_OBJECT
public:
    explicit TPriceLoader(QObject *AOwner = nullptr);
    ~TPriceLoader() override;

    // ---- shared mappings, in this order
    QString Field_Name_Goods, Field_Form_Goods, Field_Name_producer, Field_Name_country, Field_price_without_nds,
        Field_Price_first, Field_price_first_with_nds, Field_NDS, Field_SHELF_LIFE, Field_Units, Field_Code,
        Field_Code_Goods, Field_Code_Producer, Field_Code_country, Field_PLACE_CAP, Field_IsLiveneed, Field_IsMarking,
        Field_GTIN, Field_COMMENTS, Field_Price_Registry, Field_Barcode, Field_Seria, Field_MNN, field_id_goods_qt,
        Field_id_producers_qt, field_id_countries_qt, Field_Ex_Rate, Field_ID_VAluta, Field_MIN_AMOUNT;
    // Kept for scripts; the load reads neither.
    bool RefreshCaches = true;
    bool Goods_join_with_PRoducer = false;
    // When the supplier formed the file; 0 = unknown (the load time is stored then).
    DateTime DT_UPDATE = 0;
    bool ShowWait = true;
    // First line of the wait window; empty = "Идет загрузка данных".
    QString WaitText;

    // ---- per-list properties of the current list (ERangeError outside 0 .. PricesCount - 1)
    qint64 ID_Price() const;
    void SetID_Price(qint64 v);
    QString Field_Price() const;
    void SetField_Price(const QString &v);
    QString Field_Price_RTL() const;
    void SetField_Price_RTL(const QString &v);
    QString Field_Quantity() const;
    void SetField_Quantity(const QString &v);
    QString Field_Quantity_NMR() const;
    void SetField_Quantity_NMR(const QString &v);
    QString Field_Quantity_DNMR() const;
    void SetField_Quantity_DNMR(const QString &v);

    // Resizes the per-list arrays (new slots: ID 0, empty mappings); a current index that falls
    // outside becomes the new count minus 1.
    int PricesCount() const { return FPricesCount; }
    void SetPricesCount(int v);
    // An index at or beyond the count first grows the count to index + 1.
    int CurrentPrice() const { return FCurrentPrice; }
    void SetCurrentPrice(int v);

    QString ExternalFilePath() const { return FExternalFilePath; }
    void SetExternalFilePath(const QString &v) { FExternalFilePath = v; }
    MemDataSet *ImportCDS() const { return FIMportCDS.get(); }

    // ---- results of the last merge
    QString ResultString() const { return FResultString; }
    int ResultCnt() const { return FResultCnt; }
    int ResultCntAdd() const { return FResultCntAdd; }
    int ResultCntDel() const { return FResultCntDel; }
    int ResultCntPrices() const { return FResultCntPrices; }
    int ResultCntBalances() const { return FResultCntBalances; }

    // ---- mappings
    void InitFieldsToDefault();
    // ImportCDS: one text column per non-empty mapping, named by it, empty and open, no change log.
    void InitImportCDS();
    // Every mapping empty; of the per-list ones only those of the current list.
    void ClearFields();
    // Refuses a mapping without goods name and goods code, or without a price (or a price
    // without VAT together with the VAT rate).
    void CheckFieldMapping();
    void ClearResults();

    // ---- key set of stored rows of the loader's lists
    // Keys: column names of PRICES_ROWS separated by ";" or "," (empty: ID), checked against
    // the table before anything runs; Condition: an SQL condition of the caller. Returns the
    // number of rows read.
    int CurrentKeysInit(const QString &Keys, const QString &Condition);
    // Marks the key (an array for several key columns) as used; an unknown key is ignored.
    void CurrentKeysCheck(const Variant &KeyValues);
    // Deletes the stored rows whose keys were not marked; returns their number.
    int CurrentKeysDeleteNotUsed();

    // ---- loads
    void LoadFromDataset(DataSet *SourceDataSet);
    void LoadFromTXT(const QString &SourceFileName, const QString &Delimiter = QStringLiteral("\t"), bool FieldNames = true,
                     const QString &MissStrings = QString(), ConversionTypes Conversion = ConversionTypes::ctNone,
                     bool NullF = false, int NullFNum = 1, bool NoCSVAlgoritm = false, int MissRows = 0,
                     const QString &MissRowsToString = QString());
    void LoadFromStrings(const StringList &SourceData, const QString &Delimiter = QStringLiteral("\t"),
                         bool FieldNames = true, const QString &MissStrings = QString(),
                         ConversionTypes Conversion = ConversionTypes::ctNone, bool NullF = false, int NullFNum = 1,
                         bool NoCSVAlgoritm = false, int MissRows = 0, const QString &MissRowsToString = QString());
    void LoadFromXLS(const QString &SourceFileName, bool UseOle = false, bool UseFirstRowsAsFieldNames = true,
                     int Missrows = 0, bool UseOldMethodForOle = false, const QString &MissRowsToString = QString());
    void LoadFromXML(const QString &SourceFileName);

    // ---- sources (PriceLoaderSources.cpp)
    // The open-file dialog "Укажите файл прайс-листа", starting in this list's last folder; empty
    // on Cancel.
    QString QuerySourceFileName();
    // The interactive import: the file wizard, then the field-mapping dialog.
    void LoadFromDialog();
    // A file (empty: the wizard asks) under a stored variant (empty: the mapping dialog asks).
    // ID 0 only warns "Необходимо указать ID прайс-листа". Cancelling any dialog ends quietly.
    void LoadFromMapFile(const QString &Filename, const QString &MappingsFile);
    // The header's import name: a script ("*.pas", any case) or a stored variant; no name stops
    // before any dialog; an empty file name asks for one.
    void LoadFromPriceSettings(const QString &SourceFileName = QString());
    // Runs a loading script with SelfLoader and Filename set; a script that leaves ImportCDS
    // open has it loaded afterwards.
    void LoadFromScript(const QString &ScriptName = QString(), const QString &SourceFileName = QString());

    // The clock of the header stamp (tests fix it).
    std::function<DateTime()> NowFunc = [] { return dt::Now(); };

private:
    // The header's import name; "Не найден прайс под кодом 0" without a list.
    QString headerImportName();
    struct ListSlot
    {
        qint64 ID = 0;
        QString Price, PriceRTL, Quantity, QuantityNMR, QuantityDNMR;
    };
    ListSlot &current();
    const ListSlot &current() const;
    // Runs a file entry point: checks, the reader (false: nothing loaded), the load; failures
    // renamed after the file and the source line of their record.
    void loadFromReader(const QString &fileName, const QString &advancedText,
                        const std::function<bool(MemDataSet *, std::vector<int> *)> &read);
    void loadOwnOrCopy(DataSet *SourceDataSet, MemDataSet *Own);
    // Own: the source is a dataset of the loader's own reader, loaded without a copy.
    void loadFromDataset(DataSet *SourceDataSet, MemDataSet *Own = nullptr);
    // From the lock to the commit; wait is the load's wait window or null.
    void loadCopy(MemDataSet &copy, TMyWait *wait);

    std::unique_ptr<MemDataSet> FCurrentKeysDS;
    QStringList FKeys;
    std::vector<ListSlot> FLists;
    int FPricesCount = 0;
    int FCurrentPrice = 0;
    QString FExternalFilePath;
    std::unique_ptr<MemDataSet> FIMportCDS;
    int FResultCntPrices = 0, FResultCntDel = 0, FResultCnt = 0, FResultCntAdd = 0, FResultCntBalances = 0;
    QString FResultString;
};
