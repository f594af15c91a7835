// The prices of an incoming row: the price rules of the database settings when a price is typed,
// the lot's additional incoming prices and the register price.
#include "InInvoiceDocument.h"

#include "DM.h"
#include "StockService.h"
#include "Formatting.h"
#include "InInvoiceDocumentPrivate.h"
#include "PreparedSQL.h"
#include "PriceDivision.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"

#include <bit>

using namespace ininvoice;

// CheckRSCena says which price leads. When true, PRICE has been set and the other prices are
// worked out from it; when false, PRICE_OUT has been set and at most PRICE is made equal to it.
// The steps run in order on the current row, because the selling price rules below may read the
// PRICE_FIRST filled above them. ensureEdit() is called just before a write, so a row that needs
// no change is not put into edit mode here.
void InInvoiceDocument::CheckCenaInPrihod(bool CheckRSCena)
{
    TMyDBIniFile *ini = FDM->Ini();
    auto F = [&](const char *n) { return fld(n); };
    if (ini->AllwaysEqualCens() && F("PRICE_OUT")->AsCurrency() != F("PRICE")->AsCurrency()) {
        ensureEdit();
        if (CheckRSCena)
            F("PRICE_OUT")->SetAsCurrency(F("PRICE")->AsCurrency());
        else
            F("PRICE")->SetAsCurrency(F("PRICE_OUT")->AsCurrency());
    }
    // A selling price that was just set ends the work here, otherwise the rules below could
    // replace it.
    if (!CheckRSCena)
        return;
    const Currency price = F("PRICE")->AsCurrency();
    const qint64 goods = F("ID_GOODS")->AsLargeInt();
    const int nds = F("NDS")->AsInteger();
    // PRICE_FIRST is filled only while it is zero, so a value already in the row is kept.
    if (ini->EqualCens() && !ini->NoDefaultZCens() && F("PRICE_FIRST")->AsCurrency().isZero() && !price.isZero()) {
        const double e = GetGetSummary(stSummaryNoNDS, price, F("NDS_SUP")->AsInteger()).toDouble();
        const double p = ini->EqualCensPercent();
        // Takes a markup of p percent back out of e, which equals e * 100 / (100 + p). With e =
        // 110 and p = 10 this is 110 * (1 - 10 / 110) = 100.
        Currency first = Currency::fromDouble(R2(e * (1 - p / (p + 100))));
        first = FDM->Stock().GetEqualPricesFromScript(goods, first, price, nds);
        ensureEdit();
        F("PRICE_FIRST")->SetAsCurrency(first);
    }
    // This rule replaces PRICE_OUT even when it already holds a value; the branch after it acts
    // only on a zero PRICE_OUT.
    if (ini->RSCensFromAdvGr() && !price.isZero()) {
        Currency g = FDM->Stock().GetOutPricesFromGroupList(goods, F("PRICE_OUT")->AsCurrency(), price, IDStorage,
                                                    ini->RSCensFromAdvGr1() ? 1 : 0);
        // A MAXPRICE_OUT of zero means no limit. The limit is applied before the rounding, which
        // then works on the limited price.
        const Currency maxOut = F("MAXPRICE_OUT")->AsCurrency();
        if (maxOut > Currency() && g > maxOut)
            g = maxOut;
        // Vital goods are rounded by their own pair of settings. A null flag reads as not vital.
        const bool live = F("ISLIVENEED")->AsInteger() == 1;
        g = GetRoundingMoney(g, live ? ActiveRoundingIsLiveneed : ActiveRounding,
                             live ? ActiveRoundingUpIsLiveneed : ActiveRoundingUp, false,
                             ini->CheckDivnRound() ? F("GOODS_DNMR")->AsInteger() : 0);
        if (ini->CheckDivnRound())
            g = RoundPriceForDivision(F("GOODS_DNMR")->AsInteger(), g);
        ensureEdit();
        F("PRICE_OUT")->SetAsCurrency(g);
    } else if (!ini->NoDefaultRSCens() && F("PRICE_OUT")->AsCurrency().isZero()) {
        // With AllwaysEqualCens on, PRICE_OUT was already made equal to PRICE at the top, so no
        // markup is added here.
        if (ini->EqualRSCens() && !ini->AllwaysEqualCens() && !price.isZero()) {
            Currency g = Currency::fromDouble(R2((1 + ini->EqualRSCensPercent() / 100) * price.toDouble()));
            g = FDM->Stock().GetEqualOutPricesFromScript(goods, g, F("PRICE_FIRST")->AsCurrency(), price, nds, int(IDStorage));
            if (ini->CheckDivnRound())
                g = RoundPriceForDivision(F("GOODS_DNMR")->AsInteger(), g);
            ensureEdit();
            F("PRICE_OUT")->SetAsCurrency(g);
        } else if (!ini->EqualRSCens()) {
            // Without the markup rule the price comes from goods_registries. No row and an empty
            // price both give 0, and a found price is rounded to whole units, so 149.60 becomes
            // 150.
            auto current = [&](const QString &sql, const fb::VarArr &params) {
                // Priced row by row (an import prices thousands): the statements stay prepared,
                // and while a look-up scope lives each goods' price is read once.
                const Variant v = lookupValue(sql, params);
                return v.isNullOrEmpty() ? 0.0 : zvRoundTo(v.toDouble(), 0);
            };
            double g = current(QStringLiteral("select price_current from goods_registries where id_goods = :id and id_storage =:ID_STORAGE"),
                               {goods, IDStorage});
            // The row of this storage goes first; the row without a storage is asked only when the
            // first gives 0.
            if (g == 0)
                g = current(QStringLiteral("select price_current from goods_registries where id_goods = :id and id_storage is null"),
                            {goods});
            ensureEdit();
            F("PRICE_OUT")->SetAsCurrency(Currency::fromDouble(g));
        }
    }
}

// Writes the lot's prices into AdvPricesIn as one text joined by ";". They come from the first
// source that applies: the prices read with the document, those read ahead in the look-up scope,
// or a query for this lot alone.
void InInvoiceDocument::SetRecordAdvPricesList(qint64 ID_CARDS)
{
    if (!ID_CARDS)
        return;
    QStringList prices;
    if (FOpenLotPrices) {
        // The document is being read: its lots' prices were read with its rows.
        auto it = FOpenLotPrices->find(ID_CARDS);
        // A lot missing from this map simply has no prices and is not queried. In the look-up
        // scope below, a missing lot does go on to the query.
        if (it != FOpenLotPrices->end())
            for (const Variant &price : it->second)
                prices << FormatFloat(QStringLiteral("#.00##"), price.toDouble());
    } else if (FLookups && FLookups->LotPrices.count(ID_CARDS)) {
        // Rows being made from an outgoing invoice: its lots' prices were read at once.
        for (const Variant &price : FLookups->LotPrices.at(ID_CARDS))
            prices << FormatFloat(QStringLiteral("#.00##"), price.toDouble());
    } else {
        for (const auto &r : cached(QStringLiteral("select id,price from cards_prices_in where id_cards = :id order by id"), {ID_CARDS}))
            prices << FormatFloat(QStringLiteral("#.00##"), r[1].toDouble());
    }
    // A lot without prices leaves the field as it was; it is not emptied.
    if (prices.isEmpty())
        return;
    fld(QStringLiteral("AdvPricesIn"))->SetAsString(TStockService::CheckCurrencyList(prices.join(QLatin1Char(';'))));
}

// Fills PRICE_RP of the current row. While a look-up scope lives, a remembered price is tried
// first, then the settings that make every price 0, and only then the procedure. Without a scope
// the procedure is run on each call.
void InInvoiceDocument::SetRecordPriceRegistry(const QString &BarCode, const QString &GTIN, bool IsLiveneed, DateTime DT,
                                               qint64 ID_PRODUCERS, qint64 ID_GOODS)
{
    // The row's own producer date goes before DT, which is used only when that date is 0.
    const DateTime out = fld(QStringLiteral("date_producer_out"))->AsDateTime();
    // The prices already asked while a look-up scope lives (a document being read, a generation).
    std::map<QString, Variant> *asked = FLookups ? &FLookups->RegistryPrices : nullptr;
    QString key;
    if (asked) {
        // Each text with its length (a barcode cannot run into the next argument), the date by
        // its bits.
        const double date = out != 0 ? out : DT;
        // The date goes in as an integer because LookupKey gives an empty key for kinds it does
        // not remember, and one empty key would make different goods share a price.
        key = LookupKey(QString(), {Variant(ID_GOODS), Variant(ID_PRODUCERS), Variant(BarCode), Variant(GTIN),
                                    Variant(qint64(std::bit_cast<quint64>(date))), Variant(IsLiveneed)});
        auto known = asked->find(key);
        if (known != asked->end()) {
            fld(QStringLiteral("PRICE_RP"))->SetValue(known->second);
            return;
        }
        // The procedure's first test, on its own reading of the settings: with the look-up off,
        // or for vital goods only and these goods not vital, every price is 0.
        std::optional<std::pair<int, int>> &settings = FLookups->RegistrySettings;
        if (!settings) {
            const auto r = cached(QStringLiteral("select first 1 coalesce(registrypricesalgorithm, 0), "
                                                 "coalesce(checkreestronlyforliveneed, 0) from db_vars"),
                                  {});
            // Without a settings row the algorithm counts as 0, which the next test treats as
            // switched off.
            settings = r.empty() ? std::pair(0, 0) : std::pair(r[0][0].toInt(), r[0][1].toInt());
        }
        // Algorithms 1 to 4 go on to the procedure. With settings (2, 1), for example, vital goods
        // are looked up and other goods get 0 at once.
        if (settings->first < 1 || settings->first > 4 || (settings->second == 1 && !IsLiveneed)) {
            fld(QStringLiteral("PRICE_RP"))->SetValue(Variant(Currency()));
            return;
        }
    }
    // The price alone, without the register row's long texts.
    fb::Statement *q = FPrepared->Get(
        QStringLiteral("select price from get_registry_price_value(:ID_GOODS,:ID_PRODUCERS,:BARCODE,:GTIN,:DT,:ISLIVENEED)"));
    // A zero ID and an empty text are passed as null, not as 0 or "".
    q->SetParam(QStringLiteral("ID_GOODS"), idOrNull(ID_GOODS));
    q->SetParam(QStringLiteral("ID_PRODUCERS"), idOrNull(ID_PRODUCERS));
    q->SetParam(QStringLiteral("BARCODE"), textOrNull(BarCode));
    q->SetParam(QStringLiteral("GTIN"), textOrNull(GTIN));
    q->SetParam(QStringLiteral("DT"), Variant::fromDateTime(out != 0 ? out : DT));
    q->SetParam(QStringLiteral("ISLIVENEED"), IsLiveneed ? 1 : 0);
    q->Execute();
    const Variant price = q->Eof() ? Variant::null() : q->Value(QStringLiteral("PRICE"));
    q->Close();
    const Variant value = price.isNullOrEmpty() ? Variant::null() : Variant(price.toCurrency());
    // A null result is remembered too, so arguments without a registered price are not asked again
    // in this scope.
    if (asked)
        asked->emplace(key, value);
    fld(QStringLiteral("PRICE_RP"))->SetValue(value);
}

// Looks up the price for the row as it stands. The date passed is the first one set among the
// producer's date, the supplier document's date and the date of this document.
void InInvoiceDocument::LookupRegisteredPrice()
{
    DateTime dt = fld(QStringLiteral("date_producer_out"))->AsDateTime();
    if (dt == 0)
        dt = fld(QStringLiteral("DATE_DOC_SUP"))->AsDateTime();
    if (dt == 0)
        dt = DateDoc;
    Field *live = fld(QStringLiteral("ISLIVENEED"));
    SetRecordPriceRegistry(fld(QStringLiteral("BarCode"))->AsString(), fld(QStringLiteral("GTIN"))->AsString(),
                           !live->IsNull() && live->AsInteger() != 0, dt, fld(QStringLiteral("ID_PRODUCERS"))->AsLargeInt(),
                           fld(QStringLiteral("ID_GOODS"))->AsLargeInt());
}

// Builds a new pricing object on each call. Its callbacks hold a pointer to this document, so it
// must not be used after the document is gone.
TInvoicePricing InInvoiceDocument::Pricing()
{
    TInvoicePricingHost host = InvoicePricingHostOf(*this);
    host.FirstNacenType = fFirstNacenType;
    host.FirstPercentFormulaGNVLS = fFirstPercentFormulaGNVLS;
    host.MarkChanged = [this] { SetDocIsChanged(true); };
    return TInvoicePricing(TInvoicePricingProfile::Incoming([this] { SetRecordF(false); }), std::move(host));
}
