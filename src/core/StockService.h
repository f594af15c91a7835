#pragma once
// The data module's goods balances, prices and promotions: each a call of the small class that
// does the work (Balances.h, Prices.h, PriceRegisters.h, Discounts.h) over UIBDB with the
// module's settings, the equalisation scripts and the background catch-up of balance registers.
// One per data module (the module's Stock()), on the main thread; it is given the module's
// connections with their prepared reads (TCustomDM, DataModule.h) and the database-wide settings.
#include "DBThread.h"
#include "Discounts.h"
#include "PriceRegisters.h"
#include "Rational.h"

#include <QPointer>
#include <QTimer>

class TCustomDM;
class TMyDBIniFile;
class TMyWait;

class TStockService
{
public:
    // Connections: the catch-up's timer and the price scripts live as long as they do. Ini: the
    // database-wide settings of the prices and discounts, which outlive the service.
    TStockService(TCustomDM &Connections, TMyDBIniFile *Ini);
    // A running balance catch-up is stopped and undone.
    ~TStockService();

    // The compiled price scripts of the price helpers, made on first use (none at creation).
    QPointer<QObject> FScriptEqualCens;
    QPointer<QObject> FScriptEqualRSCens;
    QPointer<TDBThread> FBalancesThread;
    // The retry of balance registers a save could not update (60 s, single run).
    QTimer TimerSetGoodsBalances;
    // The background balance catch-up (the timer's and the one after connecting): started
    // unless one runs; retryOnError starts the timer again when the run fails.
    void StartGoodsBalancesCatchUp(bool retryOnError);
    TDBThread *GoodsBalancesThread() const { return FBalancesThread.data(); }
    // After every connect of the module: work a program left queued when it ended between a
    // save's commit and its balances (a crash, a killed process) is caught up soon, as the
    // timer would.
    void CatchUpAfterConnect();
    // The last hourly discount state CheckSkidkiChanges saw.
    int OldisSkidki() const { return FOldisSkidki; }
    void SetOldisSkidki(int v) { FOldisSkidki = v; }

    bool SetGoodsBalances(qint64 ID_INVOICE, bool CheckExists);
    void SetGoodsBalancesVisual();
    TRational GetBalances(qint64 ID_IN_INVOICES_ROWS, DateTime DATE_REQUIRED);
    TRational GetBalances1(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED);
    TRational GetBalances2(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED, qint64 ID_CARDS,
                           const QString &SERIA, const QString &BARCODE, const QString &CARDLIKE,
                           const QString &SERIALIKE, const QString &BARCODELIKE);
    qint16 GetFirstNacenTypeFromOrg(qint64 ID_ORG);
    qint16 GetFirstPercentFormulaGNVLSFromOrg(qint64 ID_ORG);
    bool IsWithoutNDS(qint64 ID_ORG, bool IsStorage);
    Currency GetOutPricesFromGroupList(qint64 ID_GOODS, Currency CurrValue, Currency InPrice, qint64 Storage, int VarNum);
    // The vital-drug price bands from the settings section gnvlspercent (after every connect).
    void UpdateGNVLS();
    // The equalisation scripts (EqualCensScript, EqualRSCensScript): CurrValue when none is set
    // or the run fails (shown as "Ошибка при выполнении скрипта").
    Currency GetEqualPricesFromScript(qint64 ID_GOODS, Currency CurrValue, Currency Price, int NDS);
    Currency GetEqualOutPricesFromScript(qint64 ID_GOODS, Currency CurrValue, Currency FirstPrice, Currency Price, int NDS,
                                         int ID_STORAGE);
    RegistryPriceREC GetRegistryPrice(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE, const QString &GTIN,
                                      DateTime CURR_DATE, qint16 isliveneed);
    Currency GetRegistryPriceValue(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE, const QString &GTIN,
                                   DateTime CURR_DATE, qint16 isliveneed);
    // The register price by the priority setting MaxOutPriceFromRegistryPriority.
    Currency CheckPriceRegistry(Currency PriceRegistry, Currency PriceRegistryInInvoice);
    double GetRosnPercentByBarcode(const QString &barcode, qint64 id_storage);
    void CheckAVGPrices(int Days, TMyWait *WF = nullptr);
    static QString GetAdvPricesInSQL(const QString &ID_CARDS_FIELD, const QString &AsField = QString());
    QString GetAdvPricesIn(qint64 ID_CARDS);
    int GetNDSFromProducerBarcodes(const QString &Barcode, int DefaultValue);
    static QString CheckCurrencyList(const QString &CurrencyList, const QString &FromDelimiter = QString(),
                                     const QString &ToDelimiter = QString());
    static std::vector<Currency> GetCurrencyArrFromList(const QString &CurrencyList);
    static Currency GetCurrencyFromList(const QString &CurrencyList, int Index);
    static int GetCurrencyListSize(const QString &CurrencyList);
    // Database variables of the price and register checks (missing: 0 / false).
    int RegistryPricesAlgorithm();
    void SetRegistryPricesAlgorithm(int Value);
    bool CheckReestrOnlyForLiveneed();
    void SetCheckReestrOnlyForLiveneed(bool Value);
    qint64 GoodsPricesOnlyStorage();
    void SetGoodsPricesOnlyStorage(qint64 Value);
    qint16 GoodsPricesCardsPriority();
    void SetGoodsPricesCardsPriority(qint16 Value);
    int BadSeriesFindPercent();
    void SetBadSeriesFindPercent(int Value);
    FixedDiscRec GetFixedDiscounts(qint64 id_goods, qint64 id_storage, DateTime shelf_life, DateTime DATE_IN,
                                   qint64 id_doc_reasons_in, const QString &Barcode, bool IsCashForm,
                                   qint64 ID_DOC_REASONS_OUT, bool IsMarking);
    bool FixedDiscountsActivatedNow();
    bool FixedDiscountsDaysAll();
    bool FixedDiscountsDocReasonActive(qint64 DOC_REASON_OUT);
    int IsSkidki();
    // Announces an hourly discount window that became active (a modal message); remembers the state.
    void CheckSkidkiChanges();
    qint64 GetDiscountCouponType(qint64 ID_STORAGE, qint64 Doc_Reason, Currency Summary);
    TGoodsGiftRec GetGoodsGifts(qint64 ID_GOODS, qint64 ID_Storage);
    static Currency RoundPriceForDivision(int N, Currency Value);

private:
    TCustomDM &FConnections;
    TMyDBIniFile *FIni;
    int FOldisSkidki = 0;
};
