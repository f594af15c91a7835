#pragma once
// Price facts from the database over one attachment: the state register's price of a drug,
// the average purchase prices per goods item and storage, a lot's extra purchase prices, the
// retail percent bound to a barcode and the VAT rate of a producer barcode; and the lists of
// money values users type as text. The data module offers these as its own methods.
#include "Currency.h"
#include "DateTime.h"
#include "FbClient.h"

#include <QString>
#include <vector>

class TMyDBIniFile;
class TMyWait;

struct RegistryPriceREC
{
    Currency Price;
    QString Name, Form, Name_producer, Name_producer_country, Name_owner, Name_owner_country, Name_packer,
        Name_packer_country, Name_issuing_control, name_issuing_control_country, MNN;
    qint64 ID = 0;
    QString CODE;
    int PLACE_CAP = 0;
    DateTime REG_DATE = 0;
    QString REG_NUMBER, ORDER_NUMBER, NAME_SOURCE;
    DateTime INPUT_DATE = 0;
    bool ISPRIMARY_PACK = false;
    qint64 id_quelt = 0;
};

class TPriceRegisters
{
public:
    TPriceRegisters(fb::Database *DB, TMyDBIniFile *Ini) : FDB(DB), FIni(Ini) {}

    // An empty record when the register finds nothing.
    RegistryPriceREC GetRegistryPrice(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE, const QString &GTIN,
                                      DateTime CURR_DATE, qint16 isliveneed);
    // The price of that record alone (0 when the register finds nothing), without its long
    // texts: for callers that need only the price.
    Currency GetRegistryPriceValue(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE, const QString &GTIN,
                                   DateTime CURR_DATE, qint16 isliveneed);
    // The enabled percent of the barcode for the storage (0: the rows for all storages), valid
    // today; 0 when none.
    double GetRosnPercentByBarcode(const QString &barcode, qint64 id_storage);
    // Recomputes the average purchase prices of the last Days days (0: the setting) in one
    // write transaction, started at the first change; on failure it is rolled back and the
    // error passes to the caller. WF (optional) shows the steps; its texts are restored.
    void CheckAVGPrices(int Days, TMyWait *WF);
    QString GetAdvPricesIn(qint64 ID_CARDS);
    int GetNDSFromProducerBarcodes(const QString &Barcode, int DefaultValue);

    // The select-list piece of a lot's extra purchase prices; F is an SQL expression of the
    // caller's own text.
    static QString GetAdvPricesInSQL(const QString &ID_CARDS_FIELD, const QString &AsField = QString());

    // Money lists: values separated by FromDelimiter, ";" or "|"; items that read as 0 are
    // dropped, the others written "#.00##" and joined by ToDelimiter (both ";" when empty).
    static QString CheckCurrencyList(const QString &CurrencyList, const QString &FromDelimiter = QString(),
                                     const QString &ToDelimiter = QString());
    static std::vector<Currency> GetCurrencyArrFromList(const QString &CurrencyList);
    // Index from 1, or from the end when negative (-1 = last); 0 when out of range or 0.
    static Currency GetCurrencyFromList(const QString &CurrencyList, int Index);
    static int GetCurrencyListSize(const QString &CurrencyList);

private:
    fb::Database *FDB;
    TMyDBIniFile *FIni;
};
