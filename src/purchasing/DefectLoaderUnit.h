#pragma once
// The outside shortage list loader TDefectLoader, a script class: a sales point's trading
// program exports what it lacks (balance, demand, sales speed, average price, minimum balance per
// goods); the loader finds or creates the goods, producer and country of every row in the books
// (GOODS with ID_PRODUCERS, PRODUCERS with ID_COUNTRIES, COUNTRIES, by CODE and NAME) and keeps
// the result in EXT_DEFECTURA, one set of rows per database user.
//
// Every statement on EXT_DEFECTURA is limited to the current user (bound as a parameter). A
// clearing load (ClearBeforeLoad) counts and deletes the user's rows, committed before the row
// loop, and inserts every source row; an updating load resets PREQ, updates the rows whose values
// changed, inserts the new ones and, with WithDelete, deletes at the end the rows no source row
// matched. The loop commits every 100 source rows and at its end, also when a row fails: the
// failing row's error leaves the load and what was written before it stays.
//
// A mapping is a source column name; a name that is no column is the value of every row (an
// empty mapping gives an empty value). Texts are cut to 30 characters (codes) and 250 (names);
// numbers read with either '.' or ',' (0 for anything else), quantities rounded to 6 decimals and
// the average price to 4. A row without goods name is skipped uncounted.
// Failure: no goods-name mapping -> "Не указано имя поля, которое обозначает наименования товаров."
#include "Encodings.h"
#include "Variant.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class DataSet;
class MemDataSet;
class StringList;

// The script class TDefectLoader (module "DefectLoaderUnit.Tcallmethodclass").
void RegisterDefectLoaderScripts();

// The eleven lines "target=caption" of the field-mapping dialog of LoadFromDialog, in order.
QStringList DefectLoaderTargetLines();

class TDefectLoader : public QObject
{
    Q_OBJECT
public:
    TDefectLoader();
    ~TDefectLoader() override;

    QString Field_Name_GOODS, Field_Code_GOODS, Field_Name_Producer, Field_Code_Producer, Field_NAME_COUNTRY,
        Field_Code_COUNTRY, Field_Balance, Field_Demand, Field_Sales_Rate, Field_Avg_Price, Field_Min_Balance;
    bool Goods_Join_With_Producer = false;
    bool ShowWait = true;
    // The wait window's text; empty gives "Идет загрузка данных".
    QString WaitText;
    bool RefreshCaches = true;
    bool WithDelete = true;
    bool ClearBeforeLoad = true;

    int RecordsDeleted() const { return FRecordsDeleted; }
    int RecordsInserted() const { return FRecordsInserted; }
    int RecordsUpdated() const { return FREcordsUpdated; }

    void LoadFromDataset(DataSet *SourceDataSet);
    void LoadFromTXT(const QString &SourceFileName, const QString &Delimiter = QStringLiteral("\t"), bool FieldNames = true,
                     const QString &MissStrings = QString(), ConversionTypes Conversion = ConversionTypes::ctNone,
                     bool NullF = false, int NullFNum = 1, bool NoCSVAlgoritm = false);
    void LoadFromStrings(const StringList &SourceData, const QString &Delimiter = QStringLiteral("\t"),
                         bool FieldNames = true, const QString &MissStrings = QString(),
                         ConversionTypes Conversion = ConversionTypes::ctNone, bool NullF = false, int NullFNum = 1,
                         bool NoCSVAlgoritm = false);
    void LoadFromXLS(const QString &SourceFileName);
    void LoadFromXML(const QString &SourceFileName);
    // The table-import wizard, then the field-mapping dialog (variant in section "defectloader",
    // key "VarName"); a load failure or a missing goods-name column shows "Ошибка при приеме"
    // and the mapping dialog again.
    void LoadFromDialog();

    // The key set of the user's rows: the rows read, each unmarked.
    int CurrentKeysInit();
    // Marks a row's key used (an unknown key is ignored).
    void CurrentKeysCheck(const Variant &KeyValues);
    // Deletes the user's rows whose key was not marked, in a transaction of its own; their number.
    int CurrentKeysDeleteNotUsed();

    // Called after each commit of the row loop with the 1-based number of the row about to be
    // written (0 after the last row).
    std::function<void(int Row)> OnCommit;

private:
    // A lookup cache of one book: value -> ID, with the last hit kept.
    struct Cache
    {
        QHash<QString, qint64> Map;
        QString LastKey;
        qint64 LastID = 0;
        bool HasLast = false;
        bool Find(const QString &key, qint64 &id);
        void Add(const QString &key, qint64 id);
        void Clear();
    };
    void loadFromReader(const QString &advancedText, const std::function<bool(MemDataSet *)> &read);
    qint64 UserID() const;

    std::unique_ptr<MemDataSet> FCurrentKeysDS;
    Cache FGoodsCacheCode, FGoodsCacheName, FProducerCacheCode, FProducerCacheName, FCountryCacheCode, FCountryCacheName;
    int FRecordsDeleted = 0, FREcordsUpdated = 0, FRecordsInserted = 0;
    friend struct DefectLoadRun;
};
