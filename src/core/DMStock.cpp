// The data module's goods balances, prices and promotions: each a call of the small class
// that does the work over the second connection.
#include "DM.h"

#include "Balances.h"
#include "Prices.h"
#include "TaxSummaryUnit.h"
#include "PriceScripts.h"
#include "ServiceRegistry.h"
#include "zvMessageUnit.h"
#include "zvShowHintUnit.h"
#include "zvVariants.h"
#include "UibHelpers.h"

// A new TGoodsBalances is built over FUIBDB for each call and dropped when it returns, so this
// wrapper carries nothing from one call to the next; the bool is the class's own answer, passed on
// unchanged.
bool TDM::SetGoodsBalances(qint64 ID_INVOICE, bool CheckExists)
{
    return TGoodsBalances(FUIBDB).SetGoodsBalances(ID_INVOICE, CheckExists);
}

void TDM::SetGoodsBalancesVisual() { TGoodsBalances(FUIBDB).SetGoodsBalancesVisual(); }

// Writes the block mark of one incoming invoice row. Value -1 flips the stored mark, 0 clears it
// and any other number sets it. All three statements run in the transaction the caller passes, so
// the check, the read and the write belong to the same unit of work, and nothing here commits it.
void ChangeInInvoicesRowsBlock(fb::Transaction *TR, qint64 ID_IN_INVOICES_ROWS, int Value)
{
    // The row must exist before it gets a mark: an unknown id raises the exception here, ahead of
    // the write, so no mark is stored for an id that the invoice rows do not have.
    if (uib::UIBQueryValue(QStringLiteral("select id from in_invoices_rows where id = :id"), {ID_IN_INVOICES_ROWS}, TR)
            .isNullOrEmpty())
        throw Exception(QStringLiteral("Не найден ID в составах приходных документов"));
    // A row that was never marked has no record here. The empty value this gives counts as 0 in
    // the flip below.
    const Variant current = uib::UIBQueryValue(QStringLiteral("select isenabled from in_invoices_rows_block where id = :id"),
                                               {ID_IN_INVOICES_ROWS}, TR);
    // The mark is brought to 0 or 1 whatever was passed. With -1, an absent record or a stored 0
    // gives 1, and a stored 1 gives 0; without the flip, 5 gives 1 and 0 gives 0.
    const int value = Value == -1 ? (current.isNullOrEmpty() || current.toInt() == 0 ? 1 : 0) : (Value ? 1 : 0);
    // Matching on id keeps one record per invoice row: the first call inserts it and later calls
    // overwrite its isenabled.
    uib::UIBExecSQLTr(QStringLiteral("update or insert into in_invoices_rows_block (id, isenabled) values (:id, :isenabled) "
                                     "matching (id)"),
                      {ID_IN_INVOICES_ROWS, value}, TR);
}

TRational TDM::GetBalances(qint64 ID_IN_INVOICES_ROWS, DateTime DATE_REQUIRED)
{
    return TGoodsBalances(FUIBDB).GetBalances(ID_IN_INVOICES_ROWS, DATE_REQUIRED);
}

TRational TDM::GetBalances1(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED)
{
    return TGoodsBalances(FUIBDB).GetBalances1(ID_GOODS, ID_STORAGE, DATE_REQUIRED);
}

TRational TDM::GetBalances2(qint64 ID_GOODS, qint64 ID_STORAGE, DateTime DATE_REQUIRED, qint64 ID_CARDS,
                            const QString &SERIA, const QString &BARCODE, const QString &CARDLIKE,
                            const QString &SERIALIKE, const QString &BARCODELIKE)
{
    return TGoodsBalances(FUIBDB).GetBalances2(ID_GOODS, ID_STORAGE, DATE_REQUIRED, ID_CARDS, SERIA, BARCODE, CARDLIKE,
                                               SERIALIKE, BARCODELIKE);
}

// TPrices gets the module itself besides the settings, so the price code can call back into TDM
// while this call is still running.
qint16 TDM::GetFirstNacenTypeFromOrg(qint64 ID_ORG) { return TPrices(*this, FIni.get()).GetFirstNacenTypeFromOrg(ID_ORG); }

qint16 TDM::GetFirstPercentFormulaGNVLSFromOrg(qint64 ID_ORG)
{
    return TPrices(*this, FIni.get()).GetFirstPercentFormulaGNVLSFromOrg(ID_ORG);
}

bool TDM::IsWithoutNDS(qint64 ID_ORG, bool IsStorage) { return TPrices(*this, FIni.get()).IsWithoutNDS(ID_ORG, IsStorage); }

Currency TDM::GetOutPricesFromGroupList(qint64 ID_GOODS, Currency CurrValue, Currency InPrice, qint64 Storage, int VarNum)
{
    return TPrices(*this, FIni.get()).GetOutPricesFromGroupList(ID_GOODS, CurrValue, InPrice, Storage, VarNum);
}

// Reads the whole gnvlspercent section again and hands the parsed bands over in a single call, so
// after the section is edited this has to run for the bands set here to follow it.
void TDM::UpdateGNVLS()
{
    StringList lines;
    FIni->ReadSectionValues(QStringLiteral("gnvlspercent"), lines);
    setGNVLSBands(GNVLSBandsFromLines(lines));
}

// ---- equalisation scripts

namespace {

// Runs the script named in the settings and returns its price, or CurrValue when no script is
// named or something fails. Slot keeps the loaded script between calls, so repeated calls with an
// unchanged name load it once. Variables is a function and not a ready list: its values, some of
// which need further lookups, are worked out only when a script is about to run.
Currency runEqualScript(QPointer<QObject> &Slot, QObject *Owner, const QString &ConfiguredName, Currency CurrValue,
                        const std::function<std::vector<std::pair<QString, Variant>>()> &Variables)
{
    // An empty name means that equalisation is switched off: the price goes back as it came,
    // before the script host is even asked for.
    const QString name = PriceScriptNameFromSetting(ConfiguredName);
    if (name.isEmpty())
        return CurrValue;
    try {
        CheckPriceScriptName(name);
        const auto host = GetService<IPriceScriptHost>();
        if (!host)
            throw Exception(QStringLiteral("Скрипты не подключены"));
        // The name a script was loaded under travels with the object as a dynamic property. When
        // the setting now names another script, the old object is deleted, and the QPointer turns
        // null by itself, which makes the next condition load the new one. A plain pointer would
        // still look loaded here.
        if (Slot && Slot->property("PriceScriptName").toString() != name)
            delete Slot.data();
        if (!Slot) {
            Slot = host->LoadPriceScript(name, Owner);
            // Without this property the comparison above would find a different name on the next
            // call and reload the script each time.
            Slot->setProperty("PriceScriptName", name);
        }
        return AsCurrency(host->RunPriceScript(Slot, Variables()), Currency());
    } catch (const Exception &e) {
        // A failure is shown as a hint and goes no further: control falls through to the return of
        // CurrValue, so the price calculation that asked for the script goes on with the price it
        // had.
        CreateHintE(e.message(), QStringLiteral("Ошибка при выполнении скрипта"));
    } catch (const std::exception &e) {
        CreateHintE(QString::fromLocal8Bit(e.what()), QStringLiteral("Ошибка при выполнении скрипта"));
    }
    return CurrValue;
}

} // namespace

// Uses its own slot, FScriptEqualCens, so it does not push out the script of
// GetEqualOutPricesFromScript when the two settings name different scripts. The lambda may capture
// the arguments by reference because runEqualScript calls it before returning.
Currency TDM::GetEqualPricesFromScript(qint64 ID_GOODS, Currency CurrValue, Currency Price, int NDS)
{
    return runEqualScript(FScriptEqualCens, this, FIni->EqualCensScript(), CurrValue, [&]() {
        // The names in this list are what the script sees, so renaming one here breaks the scripts
        // that use it. Result starts out as the current price.
        return std::vector<std::pair<QString, Variant>>{{QStringLiteral("Result"), CurrValue},
                                                        {QStringLiteral("EqualPricesPercent"), FIni->EqualCensPercent()},
                                                        {QStringLiteral("Price"), Price},
                                                        {QStringLiteral("NDS"), NDS},
                                                        {QStringLiteral("ID_GOODS"), ID_GOODS}};
    });
}

// Differs from GetEqualPricesFromScript in the setting and slot it uses and in what the script is
// given: the first price and the two first-percent settings are added. ID_STORAGE is not passed to
// the script; it only serves to look up FirstPercentType as the organisation's id. The equalising
// percent is the same setting in both.
Currency TDM::GetEqualOutPricesFromScript(qint64 ID_GOODS, Currency CurrValue, Currency FirstPrice, Currency Price, int NDS,
                                          int ID_STORAGE)
{
    return runEqualScript(FScriptEqualRSCens, this, FIni->EqualRSCensScript(), CurrValue, [&]() {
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

RegistryPriceREC TDM::GetRegistryPrice(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE, const QString &GTIN,
                                       DateTime CURR_DATE, qint16 isliveneed)
{
    return TPriceRegisters(FUIBDB, FIni.get()).GetRegistryPrice(ID_GOODS, ID_PRODUCERS, BARCODE, GTIN, CURR_DATE, isliveneed);
}

Currency TDM::GetRegistryPriceValue(qint64 ID_GOODS, qint64 ID_PRODUCERS, const QString &BARCODE, const QString &GTIN,
                                    DateTime CURR_DATE, qint16 isliveneed)
{
    return TPriceRegisters(FUIBDB, FIni.get()).GetRegistryPriceValue(ID_GOODS, ID_PRODUCERS, BARCODE, GTIN, CURR_DATE, isliveneed);
}

Currency TDM::CheckPriceRegistry(Currency PriceRegistry, Currency PriceRegistryInInvoice)
{
    return GetRegistryPriceByPriority(PriceRegistry, PriceRegistryInInvoice);
}

double TDM::GetRosnPercentByBarcode(const QString &barcode, qint64 id_storage)
{
    return TPriceRegisters(FUIBDB, FIni.get()).GetRosnPercentByBarcode(barcode, id_storage);
}

void TDM::CheckAVGPrices(int Days, TMyWait *WF) { TPriceRegisters(FUIBDB, FIni.get()).CheckAVGPrices(Days, WF); }

// Called on the class and not on an object, so building this SQL text needs neither the connection
// nor the settings; the money list helpers below work the same way.
QString TDM::GetAdvPricesInSQL(const QString &ID_CARDS_FIELD, const QString &AsField)
{
    return TPriceRegisters::GetAdvPricesInSQL(ID_CARDS_FIELD, AsField);
}

QString TDM::GetAdvPricesIn(qint64 ID_CARDS) { return TPriceRegisters(FUIBDB, FIni.get()).GetAdvPricesIn(ID_CARDS); }

int TDM::GetNDSFromProducerBarcodes(const QString &Barcode, int DefaultValue)
{
    return TPriceRegisters(FUIBDB, FIni.get()).GetNDSFromProducerBarcodes(Barcode, DefaultValue);
}

QString TDM::CheckCurrencyList(const QString &CurrencyList, const QString &FromDelimiter, const QString &ToDelimiter)
{
    return TPriceRegisters::CheckCurrencyList(CurrencyList, FromDelimiter, ToDelimiter);
}

std::vector<Currency> TDM::GetCurrencyArrFromList(const QString &CurrencyList)
{
    return TPriceRegisters::GetCurrencyArrFromList(CurrencyList);
}

Currency TDM::GetCurrencyFromList(const QString &CurrencyList, int Index)
{
    return TPriceRegisters::GetCurrencyFromList(CurrencyList, Index);
}

int TDM::GetCurrencyListSize(const QString &CurrencyList) { return TPriceRegisters::GetCurrencyListSize(CurrencyList); }

// Getter and setter must spell the variable's name alike, here and in the pairs below: a change in
// one of them alone would make a saved value read back as the fallback 0.
int TDM::RegistryPricesAlgorithm() { return AsInteger(GET_DB_VARS(QStringLiteral("registrypricesalgorithm")), 0); }
void TDM::SetRegistryPricesAlgorithm(int Value) { Set_DB_VARS(QStringLiteral("registrypricesalgorithm"), Value); }
// Kept as a number: any value other than 0 reads as true.
bool TDM::CheckReestrOnlyForLiveneed() { return AsInteger(GET_DB_VARS(QStringLiteral("checkreestronlyforliveneed")), 0) != 0; }
void TDM::SetCheckReestrOnlyForLiveneed(bool Value) { Set_DB_VARS(QStringLiteral("checkreestronlyforliveneed"), Value); }
qint64 TDM::GoodsPricesOnlyStorage() { return AsInt64(GET_DB_VARS(QStringLiteral("GOODS_PRICES_ONLY_STORAGE")), 0); }
void TDM::SetGoodsPricesOnlyStorage(qint64 Value)
{
    // Storage 0 is written as null, not as the number 0. The getter turns the missing value back
    // into 0, so callers see 0 in both directions.
    Set_DB_VARS(QStringLiteral("GOODS_PRICES_ONLY_STORAGE"), Value == 0 ? Variant::null() : Variant(Value));
}
qint16 TDM::GoodsPricesCardsPriority() { return qint16(AsInteger(GET_DB_VARS(QStringLiteral("GOODS_PRICES_CARDS_PRIORITY")), 0)); }
void TDM::SetGoodsPricesCardsPriority(qint16 Value) { Set_DB_VARS(QStringLiteral("GOODS_PRICES_CARDS_PRIORITY"), int(Value)); }
int TDM::BadSeriesFindPercent() { return AsInteger(GET_DB_VARS(QStringLiteral("BS_FIND_PERCENT")), 0); }
void TDM::SetBadSeriesFindPercent(int Value) { Set_DB_VARS(QStringLiteral("BS_FIND_PERCENT"), Value); }

// ---- promotions

FixedDiscRec TDM::GetFixedDiscounts(qint64 id_goods, qint64 id_storage, DateTime shelf_life, DateTime DATE_IN,
                                    qint64 id_doc_reasons_in, const QString &Barcode, bool IsCashForm,
                                    qint64 ID_DOC_REASONS_OUT, bool IsMarking)
{
    return TDiscounts(FUIBDB, FIni.get())
        .GetFixedDiscounts(id_goods, id_storage, shelf_life, DATE_IN, id_doc_reasons_in, Barcode, IsCashForm, ID_DOC_REASONS_OUT,
                           IsMarking);
}

bool TDM::FixedDiscountsActivatedNow() { return TDiscounts(FUIBDB, FIni.get()).FixedDiscountsActivatedNow(); }
bool TDM::FixedDiscountsDaysAll() { return TDiscounts(FUIBDB, FIni.get()).FixedDiscountsDaysAll(); }

bool TDM::FixedDiscountsDocReasonActive(qint64 DOC_REASON_OUT)
{
    return TDiscounts(FUIBDB, FIni.get()).FixedDiscountsDocReasonActive(DOC_REASON_OUT);
}

int TDM::IsSkidki() { return TDiscounts(FUIBDB, FIni.get()).IsSkidki(); }

// Tells the user when the discount state moves to a new positive value. Going from 0 to 1 or from
// 1 to 2 shows a message; staying at 1 or falling back to 0 is silent.
void TDM::CheckSkidkiChanges()
{
    TDiscounts discounts(FUIBDB, FIni.get());
    // Read once and used for the comparison, the message and the stored value, so the three agree
    // even if the state changes in the database meanwhile.
    const int state = discounts.IsSkidki();
    if (state != FOldisSkidki && state > 0)
        zvMessage(discounts.SkidkiMessage(state), QStringLiteral("!"));
    // Stored also when nothing was shown. If a fall to 0 were not remembered, a later return to 1
    // would look unchanged and pass without a message.
    FOldisSkidki = state;
}

qint64 TDM::GetDiscountCouponType(qint64 ID_STORAGE, qint64 Doc_Reason, Currency Summary)
{
    return TDiscounts(FUIBDB, FIni.get()).GetDiscountCouponType(ID_STORAGE, Doc_Reason, Summary);
}

TGoodsGiftRec TDM::GetGoodsGifts(qint64 ID_GOODS, qint64 ID_Storage)
{
    return TDiscounts(FUIBDB, FIni.get()).GetGoodsGifts(ID_GOODS, ID_Storage);
}
