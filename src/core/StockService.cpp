// The data module's goods balances, prices and promotions: each a call of the small class
// that does the work over the second connection.
#include "StockService.h"

#include "DataModule.h"
#include "MyDBIniFile.h"

#include "Balances.h"
#include "Prices.h"
#include "TaxSummaryUnit.h"
#include "PriceScripts.h"
#include "ServiceRegistry.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvVariants.h"
#include "PriceDivision.h"
#include "UibHelpers.h"

TStockService::TStockService(TCustomDM &Connections, TMyDBIniFile *Ini) : FConnections(Connections), FIni(Ini)
{
    // The timer repeats by nature; the handler stops it first, which makes each start good for one
    // run. That run passes false, so its own failure does not start the timer again.
    TimerSetGoodsBalances.setInterval(60000);
    // The retry of balance registers a save could not update: once, in the background of the
    // second attachment.
    QObject::connect(&TimerSetGoodsBalances, &QTimer::timeout, &FConnections, [this] {
        TimerSetGoodsBalances.stop();
        StartGoodsBalancesCatchUp(false);
    });
}

void TStockService::CatchUpAfterConnect()
{
    // No event loop will turn here: the queue is worked off before anything else runs.
    if (const auto &log = SynchronousBalanceCatchUp()) {
        // With a synchronous log function set, the queue is worked off on this thread and the
        // method returns without starting a thread or timer. An empty result line means there is
        // nothing to log.
        const QString line = CatchUpGoodsBalances(FConnections.GetDB());
        if (!line.isEmpty())
            log(line);
        return;
    }
    try {
        // One row is enough to know that work is queued, so the probe stops at the first and no
        // thread is started for an empty queue. A failing probe is treated like an empty queue and
        // does not disturb the connect.
        if (uib::UIBQueryValueDB(QStringLiteral("select first 1 1 from goods_balances_queue"), {}, FConnections.GetDB()).isNullOrEmpty())
            return;
    } catch (const Exception &) {
        return;
    }
    // The zero delay lets the connect finish first; the lambda runs when the event loop turns. The
    // connection may have been closed by then, hence the second test. Passing true allows one
    // retry: a failed run starts the timer, and 60 seconds later the timer's run passes false and
    // ends the chain.
    QTimer::singleShot(0, &FConnections, [this] {
        if (FConnections.GetDB()->Connected())
            StartGoodsBalancesCatchUp(true);
    });
}

TStockService::~TStockService()
{
    // A running balance catch-up is stopped and undone before the module goes.
    if (FBalancesThread) {
        TDBThread *t = FBalancesThread.data();
        // The order matters: ask the thread to stop, wait until it has really ended, and only then
        // touch its transaction, which the thread could still be using before that. An active
        // transaction is abandoned so that a half-done catch-up leaves nothing behind, and the
        // object is deleted last.
        t->Terminate();
        t->wait();
        if (t->Transaction() && t->Transaction()->Active())
            t->Transaction()->Abandon();
        delete t;
    }
}

void TStockService::StartGoodsBalancesCatchUp(bool retryOnError)
{
    // FBalancesThread is a QPointer, so it becomes null by itself when the thread object is
    // deleted. That is what lets the next run start; no code here resets it.
    if (FBalancesThread)
        return; // one run at a time; the running one takes the queue as it finds it
    FBalancesThread = TGoodsBalances::StartSetGoodsBalancesThread([this, retryOnError](TDBThread *t) {
        // The retry needs all three conditions: it was asked for, the thread was not told to stop,
        // and the run left an error text. A terminated run therefore does not bring the timer back
        // while the service is closing.
        if (retryOnError && !t->Terminated() && !t->ExceptionMessage().isEmpty())
            TimerSetGoodsBalances.start();
    });
}

// The leading :: picks the free function; without it the call would find this method again and
// recurse without end.
Currency TStockService::RoundPriceForDivision(int N, Currency Value) { return ::RoundPriceForDivision(N, Value); }

bool TStockService::SetGoodsBalances(qint64 ID_INVOICE, bool CheckExists)
{
    // The balance methods build a TGoodsBalances for the one call, so this object holds no balance
    // state between calls. The connection is fetched each time instead of being stored.
    return TGoodsBalances(FConnections.GetDB()).SetGoodsBalances(ID_INVOICE, CheckExists);
}

void TStockService::SetGoodsBalancesVisual() { TGoodsBalances(FConnections.GetDB()).SetGoodsBalancesVisual(); }

// Sets or flips the block record of one incoming invoice row. Value -1 toggles, 0 writes 0 and any
// other value writes 1. Everything runs in the caller's transaction, so the caller decides on
// commit or rollback.
void ChangeInInvoicesRowsBlock(fb::Transaction *TR, qint64 ID_IN_INVOICES_ROWS, int Value)
{
    // The row must exist before a block is written for it; the exception is raised before any
    // change is made.
    if (uib::UIBQueryValue(QStringLiteral("select id from in_invoices_rows where id = :id"), {ID_IN_INVOICES_ROWS}, TR)
            .isNullOrEmpty())
        throw Exception(QStringLiteral("Не найден ID в составах приходных документов"));
    const Variant current = uib::UIBQueryValue(QStringLiteral("select isenabled from in_invoices_rows_block where id = :id"),
                                               {ID_IN_INVOICES_ROWS}, TR);
    // A missing record counts as 0. With Value -1 a row without a record gets 1, the next call
    // turns that into 0, and a third into 1 again.
    const int value = Value == -1 ? (current.isNullOrEmpty() || current.toInt() == 0 ? 1 : 0) : (Value ? 1 : 0);
    // Matching on id keeps one record per invoice row: the first call inserts it and later ones
    // update it.
    uib::UIBExecSQLTr(QStringLiteral("update or insert into in_invoices_rows_block (id, isenabled) values (:id, :isenabled) "
                                     "matching (id)"),
                      {ID_IN_INVOICES_ROWS, value}, TR);
}

TRational TStockService::GetBalances(qint64 ID_IN_INVOICES_ROWS, DateTime DATE_REQUIRED)
{
    return TGoodsBalances(FConnections.GetDB()).GetBalances(ID_IN_INVOICES_ROWS, DATE_REQUIRED);
}

TRational TStockService::GetBalances1(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED)
{
    return TGoodsBalances(FConnections.GetDB()).GetBalances1(ID_GOODS, ID_STORAGE, DATE_REQUIRED);
}

TRational TStockService::GetBalances2(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED, qint64 ID_CARDS,
                            const QString &SERIA, const QString &BARCODE, const QString &CARDLIKE,
                            const QString &SERIALIKE, const QString &BARCODELIKE)
{
    return TGoodsBalances(FConnections.GetDB()).GetBalances2(ID_GOODS, ID_STORAGE, DATE_REQUIRED, ID_CARDS, SERIA, BARCODE, CARDLIKE,
                                               SERIALIKE, BARCODELIKE);
}

// TPrices takes the whole connections object, unlike the balance and discount helpers, which take
// just the database from GetDB.
qint16 TStockService::GetFirstNacenTypeFromOrg(qint64 ID_ORG) { return TPrices(FConnections, FIni).GetFirstNacenTypeFromOrg(ID_ORG); }

qint16 TStockService::GetFirstPercentFormulaGNVLSFromOrg(qint64 ID_ORG)
{
    return TPrices(FConnections, FIni).GetFirstPercentFormulaGNVLSFromOrg(ID_ORG);
}

bool TStockService::IsWithoutNDS(qint64 ID_ORG, bool IsStorage) { return TPrices(FConnections, FIni).IsWithoutNDS(ID_ORG, IsStorage); }

Currency TStockService::GetOutPricesFromGroupList(qint64 ID_GOODS, Currency CurrValue, Currency InPrice, qint64 Storage, int VarNum)
{
    return TPrices(FConnections, FIni).GetOutPricesFromGroupList(ID_GOODS, CurrValue, InPrice, Storage, VarNum);
}

void TStockService::UpdateGNVLS()
{
    StringList lines;
    FIni->ReadSectionValues(QStringLiteral("gnvlspercent"), lines);
    // The parsed bands go to a free function and not into a member, so they are not tied to this
    // object.
    setGNVLSBands(GNVLSBandsFromLines(lines));
}

// ---- equalisation scripts

namespace {

// Runs one equalisation script and returns its price, or CurrValue when no script is configured or
// anything throws. Slot caches the loaded script between calls. Variables is a function and not a
// ready list, so its lookups are made only when a script is about to run, and an exception from
// them is caught here as well.
Currency runEqualScript(QPointer<QObject> &Slot, QObject *Owner, const QString &ConfiguredName, Currency CurrValue,
                        const std::function<std::vector<std::pair<QString, Variant>>()> &Variables)
{
    const QString name = PriceScriptNameFromSetting(ConfiguredName);
    if (name.isEmpty())
        return CurrValue;
    try {
        // The name comes from a setting, so it is checked before the host is asked to load
        // anything; a rejected name ends in the hint below and the unchanged price.
        CheckPriceScriptName(name);
        const auto host = GetService<IPriceScriptHost>();
        if (!host)
            throw Exception(QStringLiteral("Скрипты не подключены"));
        // The script object carries its name as a property. When the setting now names another
        // script, the old object is deleted, the QPointer turns null, and the next test loads the
        // new one. With the same name the loaded object is reused.
        if (Slot && Slot->property("PriceScriptName").toString() != name)
            delete Slot.data();
        if (!Slot) {
            Slot = host->LoadPriceScript(name, Owner);
            Slot->setProperty("PriceScriptName", name);
        }
        return AsCurrency(host->RunPriceScript(Slot, Variables()), Currency());
    } catch (const Exception &e) {
        // Errors become a hint and not an exception, so a broken script does not stop the price
        // calculation that called it.
        CreateHintE(e.message(), QStringLiteral("Ошибка при выполнении скрипта"));
    } catch (const std::exception &e) {
        CreateHintE(QString::fromLocal8Bit(e.what()), QStringLiteral("Ошибка при выполнении скрипта"));
    }
    return CurrValue;
}

} // namespace

Currency TStockService::GetEqualPricesFromScript(qint64 ID_GOODS, Currency CurrValue, Currency Price, int NDS)
{
    // Each of the two price methods has its own slot, so calling them in turn does not make one
    // unload the other's script. "Result" starts as CurrValue, which gives the script the current
    // price to work from.
    return runEqualScript(FScriptEqualCens, &FConnections, FIni->EqualCensScript(), CurrValue, [&]() {
        return std::vector<std::pair<QString, Variant>>{{QStringLiteral("Result"), CurrValue},
                                                        {QStringLiteral("EqualPricesPercent"), FIni->EqualCensPercent()},
                                                        {QStringLiteral("Price"), Price},
                                                        {QStringLiteral("NDS"), NDS},
                                                        {QStringLiteral("ID_GOODS"), ID_GOODS}};
    });
}

Currency TStockService::GetEqualOutPricesFromScript(qint64 ID_GOODS, Currency CurrValue, Currency FirstPrice, Currency Price, int NDS,
                                          int ID_STORAGE)
{
    // Works like GetEqualPricesFromScript, with the first price and the markup formula and type
    // added. The percent comes from the same EqualCensPercent setting in both. ID_STORAGE is
    // looked up as an organisation to get the markup type, a query that is skipped when no script
    // is set.
    return runEqualScript(FScriptEqualRSCens, &FConnections, FIni->EqualRSCensScript(), CurrValue, [&]() {
        return std::vector<std::pair<QString, Variant>>{
            {QStringLiteral("Result"), CurrValue},
            {QStringLiteral("EqualPricesPercent"), FIni->EqualCensPercent()},
            {QStringLiteral("FirstPercentFormula"), taxSettings()->FirstPercentFormula},
            {QStringLiteral("FirstPercentType"), int(GetFirstNacenTypeFromOrg(ID_STORAGE))},
            {QStringLiteral("Price"), Price},
            {QStringLiteral("FirstPrice"), FirstPrice},
            {QStringLiteral("NDS"), NDS},
            {QStringLiteral("ID_GOODS"), ID_GOODS}};
    });
}

// ---- price registers, average prices and money lists

RegistryPriceREC TStockService::GetRegistryPrice(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE, const QString &GTIN,
                                       DateTime CURR_DATE, qint16 isliveneed)
{
    // The price register calls follow the same pattern as the balances: a TPriceRegisters for one
    // call, here with the settings object added.
    return TPriceRegisters(FConnections.GetDB(), FIni).GetRegistryPrice(ID_GOODS, ID_PRODUCERS, BARCODE, GTIN, CURR_DATE, isliveneed);
}

Currency TStockService::GetRegistryPriceValue(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE, const QString &GTIN,
                                    DateTime CURR_DATE, qint16 isliveneed)
{
    return TPriceRegisters(FConnections.GetDB(), FIni).GetRegistryPriceValue(ID_GOODS, ID_PRODUCERS, BARCODE, GTIN, CURR_DATE, isliveneed);
}

Currency TStockService::CheckPriceRegistry(Currency PriceRegistry, Currency PriceRegistryInInvoice)
{
    return GetRegistryPriceByPriority(PriceRegistry, PriceRegistryInInvoice);
}

double TStockService::GetRosnPercentByBarcode(const QString &barcode, qint64 id_storage)
{
    return TPriceRegisters(FConnections.GetDB(), FIni).GetRosnPercentByBarcode(barcode, id_storage);
}

void TStockService::CheckAVGPrices(int Days, TMyWait *WF) { TPriceRegisters(FConnections.GetDB(), FIni).CheckAVGPrices(Days, WF); }

QString TStockService::GetAdvPricesInSQL(const QString &ID_CARDS_FIELD, const QString &AsField)
{
    // Static on both sides: it works from the field names alone and needs neither a connection nor
    // the settings. The money list functions below are static in the same way.
    return TPriceRegisters::GetAdvPricesInSQL(ID_CARDS_FIELD, AsField);
}

QString TStockService::GetAdvPricesIn(qint64 ID_CARDS) { return TPriceRegisters(FConnections.GetDB(), FIni).GetAdvPricesIn(ID_CARDS); }

int TStockService::GetNDSFromProducerBarcodes(const QString &Barcode, int DefaultValue)
{
    return TPriceRegisters(FConnections.GetDB(), FIni).GetNDSFromProducerBarcodes(Barcode, DefaultValue);
}

QString TStockService::CheckCurrencyList(const QString &CurrencyList, const QString &FromDelimiter, const QString &ToDelimiter)
{
    return TPriceRegisters::CheckCurrencyList(CurrencyList, FromDelimiter, ToDelimiter);
}

std::vector<Currency> TStockService::GetCurrencyArrFromList(const QString &CurrencyList)
{
    return TPriceRegisters::GetCurrencyArrFromList(CurrencyList);
}

Currency TStockService::GetCurrencyFromList(const QString &CurrencyList, int Index)
{
    return TPriceRegisters::GetCurrencyFromList(CurrencyList, Index);
}

int TStockService::GetCurrencyListSize(const QString &CurrencyList) { return TPriceRegisters::GetCurrencyListSize(CurrencyList); }

// The settings from here down to BadSeriesFindPercent live in the database variables and are not
// cached in this object. Each getter passes 0 as the default for a variable without a usable
// value. A getter and its setter must use the same variable name.
int TStockService::RegistryPricesAlgorithm() { return AsInteger(FConnections.GET_DB_VARS(QStringLiteral("registrypricesalgorithm")), 0); }
void TStockService::SetRegistryPricesAlgorithm(int Value) { FConnections.Set_DB_VARS(QStringLiteral("registrypricesalgorithm"), Value); }
// Any nonzero number reads as true.
bool TStockService::CheckReestrOnlyForLiveneed() { return AsInteger(FConnections.GET_DB_VARS(QStringLiteral("checkreestronlyforliveneed")), 0) != 0; }
void TStockService::SetCheckReestrOnlyForLiveneed(bool Value) { FConnections.Set_DB_VARS(QStringLiteral("checkreestronlyforliveneed"), Value); }
qint64 TStockService::GoodsPricesOnlyStorage() { return AsInt64(FConnections.GET_DB_VARS(QStringLiteral("GOODS_PRICES_ONLY_STORAGE")), 0); }
void TStockService::SetGoodsPricesOnlyStorage(qint64 Value)
{
    // 0 stands for "no storage" and is stored as Null; the getter turns Null back into 0, so the
    // value survives the round trip.
    FConnections.Set_DB_VARS(QStringLiteral("GOODS_PRICES_ONLY_STORAGE"), Value == 0 ? Variant::null() : Variant(Value));
}
// The variable is read as an int and narrowed, so values must stay within -32768 to 32767.
qint16 TStockService::GoodsPricesCardsPriority() { return qint16(AsInteger(FConnections.GET_DB_VARS(QStringLiteral("GOODS_PRICES_CARDS_PRIORITY")), 0)); }
void TStockService::SetGoodsPricesCardsPriority(qint16 Value) { FConnections.Set_DB_VARS(QStringLiteral("GOODS_PRICES_CARDS_PRIORITY"), int(Value)); }
int TStockService::BadSeriesFindPercent() { return AsInteger(FConnections.GET_DB_VARS(QStringLiteral("BS_FIND_PERCENT")), 0); }
void TStockService::SetBadSeriesFindPercent(int Value) { FConnections.Set_DB_VARS(QStringLiteral("BS_FIND_PERCENT"), Value); }

// ---- promotions

FixedDiscRec TStockService::GetFixedDiscounts(qint64 id_goods, qint64 id_storage, DateTime shelf_life, DateTime DATE_IN,
                                    qint64 id_doc_reasons_in, const QString &Barcode, bool IsCashForm,
                                    qint64 ID_DOC_REASONS_OUT, bool IsMarking)
{
    // The discount methods also build their helper for each call; the only discount state kept in
    // this object is FOldisSkidki.
    return TDiscounts(FConnections.GetDB(), FIni)
        .GetFixedDiscounts(id_goods, id_storage, shelf_life, DATE_IN, id_doc_reasons_in, Barcode, IsCashForm, ID_DOC_REASONS_OUT,
                           IsMarking);
}

bool TStockService::FixedDiscountsActivatedNow() { return TDiscounts(FConnections.GetDB(), FIni).FixedDiscountsActivatedNow(); }
bool TStockService::FixedDiscountsDaysAll() { return TDiscounts(FConnections.GetDB(), FIni).FixedDiscountsDaysAll(); }

bool TStockService::FixedDiscountsDocReasonActive(qint64 DOC_REASON_OUT)
{
    return TDiscounts(FConnections.GetDB(), FIni).FixedDiscountsDocReasonActive(DOC_REASON_OUT);
}

int TStockService::IsSkidki() { return TDiscounts(FConnections.GetDB(), FIni).IsSkidki(); }

// Reports a change to a positive state, not the state itself. For the readings 0, 1, 1, 2, 0, 1 a
// message appears at the first 1, at the 2 and at the last 1; the repeated 1 and the return to 0
// are silent.
void TStockService::CheckSkidkiChanges()
{
    TDiscounts discounts(FConnections.GetDB(), FIni);
    const int state = discounts.IsSkidki();
    if (state != FOldisSkidki && state > 0)
        zvMessage(discounts.SkidkiMessage(state), QStringLiteral("!"));
    // Stored on every call, also when no message was shown. Without remembering the 0, a window
    // that closes and opens again with the same state would not be announced.
    FOldisSkidki = state;
}

qint64 TStockService::GetDiscountCouponType(qint64 ID_STORAGE, qint64 Doc_Reason, Currency Summary)
{
    return TDiscounts(FConnections.GetDB(), FIni).GetDiscountCouponType(ID_STORAGE, Doc_Reason, Summary);
}

TGoodsGiftRec TStockService::GetGoodsGifts(qint64 ID_GOODS, qint64 ID_Storage)
{
    return TDiscounts(FConnections.GetDB(), FIni).GetGoodsGifts(ID_GOODS, ID_Storage);
}
