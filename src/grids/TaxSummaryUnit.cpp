/*
 * Computes VAT amounts, sale prices, mark-up percentages and vital-drug limits, and builds SQL
 * expressions for VAT and margin sums. The rules depend on two shared snapshots, the tax settings
 * and the price bands, which are replaced whole and read through shared pointers, so they should
 * be set before the first calculation. Intermediate sums run in long double and return to money
 * through unit (four decimals) or roundTo (a chosen digit). GetMaxSalePrices ties the parts
 * together: it finds the permitted percentages, then turns them into price ceilings that
 * IsAboveMaxSalePrice compares with a price.
 */
#include "TaxSummaryUnit.h"

#include "Exceptions.h"
#include "Formatting.h"
#include "MoneyText.h"
#include "Rounding.h"
#include "StringList.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>

namespace {
using LD = long double;

// Readers get a shared pointer to an immutable object, so a replacement during a calculation
// leaves that reader's copy alive and unchanged. It starts with default settings and is never
// null.
std::atomic<std::shared_ptr<const TaxSettings>> GSettings{std::make_shared<const TaxSettings>()};
// Starts as an empty list, for which findBand finds nothing.
std::atomic<std::shared_ptr<const std::vector<GNVLSREC>>> GBands{std::make_shared<const std::vector<GNVLSREC>>()};

LD ld(Currency c) { return c.toLongDouble(); }

// Rounds to the nearest 1/10,000, ties to even.
Currency unit(LD v)
{
    // Currency counts in 1/Scale steps, so the amount is scaled first and the range is tested
    // before the cast to int64_t, which would be undefined outside it. The negated condition also
    // catches NaN, as any comparison with NaN is false.
    LD scaled = v * LD(Currency::Scale);
    if (!(scaled < 9223372036854775807.0L && scaled > -9223372036854775808.0L))
        throw EIntOverflow(QStringLiteral("Переполнение денежной суммы"));
    // The whole part cut off and the fraction (both exact within these limits) decide, whatever
    // rounding mode is set, without switching it.
    const int64_t whole = int64_t(scaled);
    // On scaled values: 10000.5 has an even whole part and stays 10000, while 10001.5 has an odd
    // one and becomes 10002.
    const LD fraction = scaled - LD(whole);
    if (fraction > 0.5L || (fraction == 0.5L && (whole & 1)))
        return Currency::fromRaw(whole + 1);
    // The cast cuts toward zero, so negative amounts have a negative fraction and step down:
    // -10001.5 becomes -10002, the mirror image of the positive case.
    if (fraction < -0.5L || (fraction == -0.5L && (whole & 1)))
        return Currency::fromRaw(whole - 1);
    return Currency::fromRaw(whole);
}

// zvRoundTo of an amount, kept as money.
Currency roundTo(LD v, int digit, int mode = rpDefault)
{
    // The digit is a power of ten: -2 keeps hundredths, -4 keeps the four decimals of Currency.
    // The value passes through double on the way.
    return Currency::fromDouble(zvRoundTo(double(v), digit, mode));
}

// The smallest of the two above 0; 0 when neither is.
LD minPlus(LD a, LD b) { return MinMoreThan({a, b}, 0.0L); }

bool groupRejected(const TaxSettings &s, int NDSValue, int NDSGroup, int16_t FilterNDS)
{
    // The row's own group counts only when one is given and GoodsGroupNDS is not 1. With rate 20,
    // group 10 and filter 10 the row passes, but under GoodsGroupNDS 1 the rate 20 is compared and
    // the row is rejected. A negative filter accepts every row.
    int group = (NDSGroup == -1 || s.GoodsGroupNDS == 1) ? NDSValue : NDSGroup;
    return FilterNDS >= 0 && group != FilterNDS;
}

const GNVLSREC *findBand(const std::vector<GNVLSREC> &bands, Currency price)
{
    // Takes the first band whose upper limit reaches the price, limit included, and so needs the
    // bands in ascending order. With limits 50 and 500, a price of 50 falls in the first band,
    // 50.01 in the second and 500.01 in none. The pointer lives only as long as the caller holds
    // the band list.
    for (const GNVLSREC &b : bands)
        if (b.MAXPRICE >= price)
            return &b;
    return nullptr;
}

// Multiplying or dividing by the purchase VAT factor, rounded to a unit.
struct VatIn
{
    // Rate 20 gives factor 1.2: mul turns 100 into 120 and div turns 120 back into 100. Each step
    // rounds to four decimals, so a chain of calls can differ from one long expression.
    LD factor;
    Currency mul(Currency x) const { return unit(ld(x) * factor); }
    Currency div(Currency x) const { return unit(ld(x) / factor); }
};

// Rate -100 marks goods without VAT: no VAT is added or contained, as in the documents' rows.
int vatRate(int rate) { return rate == -100 ? 0 : rate; }

// Rate -100 has to be mapped to 0 before this sum; taken literally it would give a factor of 0,
// and the factor is used as a divisor.
LD vatFactor(int rate) { return 1.0L + LD(vatRate(rate)) / 100.0L; }

// Base B and starting price C of the vital-drug formulas (F = pFirstPercentFormulaGNVLS,
// T = tax handling type). Codes other than 0, 1, 3 and 4 (2, 5 …) take the producer price.
void vitalBase(const TaxSettings &s, Currency PriceIN, Currency PriceFirst, Currency R, int NDS_IN, int ISWHSStorage,
               int T, int F, Currency &B, Currency &C)
{
    // Fills the two outputs from which the callers form the price as B * percent / 100 + C, or
    // solve the same equation for the percent. Keeping both directions on this one function is
    // what makes them agree on B and C.
    const VatIn in{vatFactor(NDS_IN)};
    const bool wholesale = s.IsLiveNeedPercWHSStorages && ISWHSStorage != 0;
    // Formulas 1, 3 and 4 take the lower of producer and register price. A zero price counts as
    // absent, so producer 100 with register 0 gives 100, not 0.
    B = (F == 1 || F == 3 || F == 4) ? unit(minPlus(ld(PriceFirst), ld(R))) : PriceFirst;
    if (T == 2)
        B = in.mul(B);
    // Here the mark-up is added to the purchase price. Formula 4 also caps that price at the
    // producer price plus purchase VAT: with 115 paid, producer price 100 and rate 10, C starts at
    // 110.
    if ((F == 0 || F == 1 || F == 4) && !wholesale) {
        C = F == 4 ? unit(minPlus(ld(PriceIN), ld(PriceFirst) * in.factor)) : PriceIN;
        if (T == 1 && !s.IsNDSOut)
            C = in.div(C);
        else if (T == 2 && s.IsNDSOut)
            C = in.mul(C);
    } else {
        // Here PriceIN plays no part and the start comes from the base itself. Example with F 3, T
        // 3, producer 100, register 90, rate 10: B is 90 and C is 99, so 20 percent gives 18 + 99
        // = 117.
        C = B;
        if (T == 3 || wholesale)
            C = in.mul(C);
    }
}

// Base B and producer price P1 of the ordinary formulas from the register price R.
void ordinaryBase(int formula, Currency PriceFirst, Currency R, Currency &B, Currency &P1)
{
    // B is what the percent is taken of, P1 what the mark-up is added to. With producer price 100
    // and register price 90, formulas 0 and 3 give B 100 and P1 100, formula 2 gives 90 and 100,
    // formula 4 gives 90 for both, and the other codes 90 and 100.
    B = R.isZero() ? PriceFirst : R;
    P1 = PriceFirst;
    if (formula == 0 || formula == 3)
        B = PriceFirst;
    else if (formula == 2 && B > PriceFirst)
        B = PriceFirst;
    else if (formula == 4 && PriceFirst != B)
        B = P1 = unit(minPlus(ld(PriceFirst), ld(B)));
}

// The purchase price of formulas 3 and 6 under the tax handling type.
Currency purchaseBase(const TaxSettings &s, Currency PriceIN, int T, const VatIn &in)
{
    // The same adjustment of PriceIN that vitalBase applies to its starting price; a change to one
    // normally concerns the other.
    if (T == 1 && !s.IsNDSOut)
        return in.div(PriceIN);
    if (T == 2 && s.IsNDSOut)
        return in.mul(PriceIN);
    return PriceIN;
}

// Lists of integers separated by commas, blanks allowed: the only outside text that reaches SQL here.
void checkIntegerList(const QString &list, const char *argument)
{
    // Accepts "10, 20,-1" and rejects "10,,20", a trailing comma and an empty string. Callers
    // therefore skip the check for an empty list, which means no filter. The expression is static,
    // so it is compiled once.
    static const QRegularExpression re(QStringLiteral("^\\s*-?\\d{1,10}\\s*(,\\s*-?\\d{1,10}\\s*)*$"));
    if (!re.match(list).hasMatch())
        throw EConvertError(QStringLiteral("В функции GenVATSQL параметр %1 должен быть списком целых чисел через запятую")
                                .arg(QLatin1String(argument)));
}
} // namespace

// --- Settings snapshot --------------------------------------------------------------

const std::array<TaxSettings::Key, 12> TaxSettings::Keys = {{
    {"NDS", "IsNDSOut", Kind::Bool, 0},
    {"common", "roundnds", Kind::SmallInt, 0},
    {"common", "newfirstpercentformula", Kind::Integer, 0},
    {"common", "newfirstpercentformulagnvls", Kind::Integer, 0},
    {"common", "FirstNacenType", Kind::Integer, 2},
    {"common", "NacenType", Kind::Integer, 0},
    {"common", "IsLiveNeedPercEnabled", Kind::Bool, 0},
    {"common", "IsLiveNeedPercWHSStorages", Kind::Bool, 0},
    {"common", "IsliveneedNarcoticPercent", Kind::Integer, 0},
    {"common", "IsliveneedNarcoticPercentOpt", Kind::Integer, 0},
    {"common", "goodsgroupndsin", Kind::SmallInt, 0},
    {"common", "newmaxoutpricefromreestrpriority", Kind::SmallInt, 0},
}};

// Reads every key through the callback and converts it by its declared kind. The callback reports
// a missing key as a null QString, which leaves the default; text that cannot be parsed falls back
// to the default too.
TaxSettings TaxSettings::fromStore(const std::function<QString(const QString &, const QString &)> &read)
{
    int v[12];
    for (size_t i = 0; i < Keys.size(); ++i) {
        const Key &k = Keys[i];
        const QString text = read(QLatin1String(k.Section), QLatin1String(k.Ident));
        v[i] = k.Default;
        if (text.isNull())
            continue;
        if (k.Type == Kind::Bool) {
            bool b = false;
            v[i] = TryStrToBool(text.trimmed(), b) ? int(b) : k.Default;
        } else {
            v[i] = StrToIntDef(text.trimmed(), k.Default);
            // Wraps to 16 bits as the field would: a stored 40000 becomes -25536.
            if (k.Type == Kind::SmallInt)
                v[i] = int(int16_t(v[i]));
        }
    }
    // The indexes follow the order of Keys. Inserting or moving a key there means renumbering
    // here, and the array v has to grow with the table.
    TaxSettings s;
    s.IsNDSOut = v[0] != 0;
    s.RoundNDS = int16_t(v[1]);
    s.FirstPercentFormula = v[2];
    s.FirstPercentFormulaGNVLS = v[3];
    s.FirstNacenType = v[4];
    s.NacenType = v[5];
    s.IsLiveNeedPercEnabled = v[6] != 0;
    s.IsLiveNeedPercWHSStorages = v[7] != 0;
    s.IsLiveneedNarcoticPercent = v[8];
    s.IsLiveneedNarcoticPercentOpt = v[9];
    s.GoodsGroupNDS = int16_t(v[10]);
    s.MaxOutPriceFromRegistryPriority = int16_t(v[11]);
    return s;
}

void setTaxSettings(const TaxSettings &Settings)
{
    // Publishes a fresh copy; later changes to the caller's object have no effect until it is set
    // again.
    GSettings.store(std::make_shared<const TaxSettings>(Settings));
}

// Load once per calculation and keep the pointer, as the functions below do, so that all its steps
// see the same settings.
std::shared_ptr<const TaxSettings> taxSettings() { return GSettings.load(); }

// --- Vital-drug price bands -------------------------------------------------------

std::vector<GNVLSREC> GNVLSBandsFromLines(const StringList &Lines)
{
    std::vector<GNVLSREC> bands;
    for (int i = 0; i < Lines.Count(); ++i) {
        GNVLSREC r;
        // A line has the form limit=percent;wholesale percent;discount. "100=20;10;5" gives limit
        // 100, percentages 20 and 10 and discount 5. A limit that cannot be read becomes 0.
        r.MAXPRICE = Currency::fromDouble(StrToFloatProtected(Lines.Names(i).trimmed(), 0));
        const QStringList parts = Lines.ValueFromIndex(i).split(u';');
        r.MAXPERCENT = StrToFloatProtected(parts.value(0).trimmed(), 0);
        r.MAXPERCENTOPT = parts.size() > 1 ? StrToFloatProtected(parts[1].trimmed(), 0) : 0;
        // A missing third part means no discount cap, expressed as the largest int; a part that is
        // present but unreadable gives 0, which allows no discount.
        r.MAXDISCOUNT = parts.size() > 2 ? StrToIntDef(parts[2].trimmed(), 0) : 2147483647;
        bands.push_back(r);
    }
    // findBand depends on this order. The sort is stable, so of two lines with the same limit the
    // earlier one stays in front and is the one found.
    std::stable_sort(bands.begin(), bands.end(),
                     [](const GNVLSREC &a, const GNVLSREC &b) { return a.MAXPRICE < b.MAXPRICE; });
    return bands;
}

void setGNVLSBands(std::vector<GNVLSREC> Bands)
{
    // Stores the list in the order given, so it must already be sorted by MAXPRICE, as
    // GNVLSBandsFromLines returns it.
    GBands.store(std::make_shared<const std::vector<GNVLSREC>>(std::move(Bands)));
}

std::shared_ptr<const std::vector<GNVLSREC>> GNVLSBands() { return GBands.load(); }

// --- Amounts ----------------------------------------------------------------------

namespace {
Currency withVat(const TaxSettings &s, int Rate, Currency Price)
{
    return s.IsNDSOut ? Price : roundTo(ld(Price) * vatFactor(Rate), -4);
}

Currency withoutVat(const TaxSettings &s, int Rate, Currency Price)
{
    return s.IsNDSOut ? roundTo(ld(Price) / vatFactor(Rate), -4) : Price;
}
} // namespace

Currency PriceWithVATUnlessNDSOut(int Rate, Currency Price) { return withVat(*taxSettings(), Rate, Price); }
Currency PriceWithoutVATIfNDSOut(int Rate, Currency Price) { return withoutVat(*taxSettings(), Rate, Price); }

Currency GetGetSummary(TSummaryType ParType, Currency Summary, int NDSValue, int NDSGroup, int16_t FilterNDS)
{
    const auto s = taxSettings();
    // A row outside the filter contributes zero, so callers can add up results without testing the
    // filter themselves.
    if (groupRejected(*s, NDSValue, NDSGroup, FilterNDS) || Summary.isZero())
        return {};
    NDSValue = vatRate(NDSValue);
    // Summary is taken as containing VAT: 120 at rate 20 gives 120 in full, 100 without VAT and
    // 120 * 20 / 120 = 20 of VAT.
    switch (ParType) {
    case stSummaryFull: return Summary;
    case stSummaryNoNDS: return unit(ld(Summary) / vatFactor(NDSValue));
    case stNDS: return roundTo(ld(unit(ld(Summary) * NDSValue / LD(NDSValue + 100))), -4);
    }
    return {};
}

Currency GetSummaryP(TSummaryType ParType, Currency Price, double QuantityDBL, int NDSValue, int NDSGroup,
                     int16_t FilterNDS)
{
    // Works from a unit price and a quantity, where GetGetSummary starts from a finished sum. The
    // place at which rounding happens therefore matters and follows RoundNDS.
    const auto s = taxSettings();
    if (groupRejected(*s, NDSValue, NDSGroup, FilterNDS) || Price.isZero() || QuantityDBL == 0)
        return {};
    const LD q = QuantityDBL;
    const int r = vatRate(NDSValue);
    switch (ParType) {
    case stSummaryFull: return roundTo(ld(withVat(*s, r, Price)) * q, -4);
    case stSummaryNoNDS: {
        Currency p = withoutVat(*s, r, Price);
        // Under RoundNDS 2 the unit price is rounded to hundredths before the multiplication, so
        // the line total is a multiple of a rounded price.
        if (s->RoundNDS == 2)
            p = roundTo(ld(p), -2);
        return roundTo(ld(p) * q, -4);
    }
    case stNDS: {
        const LD d = s->IsNDSOut ? 100.0L : LD(r + 100);
        // RoundNDS 2 rounds the VAT of one unit and then multiplies; 1 rounds the VAT of the whole
        // line; other values keep four decimals. With IsNDSOut off, price 2.20, rate 20 and
        // quantity 3, the first way gives 0.37 * 3 = 1.11, the second 1.10.
        if (s->RoundNDS == 2) {
            Currency u = roundTo(LD(r) * ld(Price) / d, -2);
            return roundTo(ld(u) * q, -4);
        }
        Currency x = unit(ld(Price) * q * r / d);
        return roundTo(ld(x), s->RoundNDS == 1 ? -2 : -4);
    }
    }
    return {};
}

Currency GetSummaryP1(TSummaryType ParType, Currency Price, TRational Quantity, int NDSValue, int NDSGroup,
                      int16_t FilterNDS)
{
    // Converts the fraction to floating point and shares the rules of GetSummaryP, so both give
    // the same result for the same quantity.
    return GetSummaryP(ParType, Price, RationalToFloat(Quantity), NDSValue, NDSGroup, FilterNDS);
}

// --- SQL expressions ----------------------------------------------------------------

QString zvRoundToSQL(const QString &Value, int n, int RoundTo)
{
    return QStringLiteral(" zvroundto(") + Value + u',' + QString::number(n) + u',' + QString::number(RoundTo) + u')';
}

QString GenVATSQL(TSummaryType Mode, const QString &PriceOrSum, const QString &Quantity, const QString &NDSField,
                  const QString &GroupField, const QString &InList, const QString &NotInList)
{
    // The lists are pasted into the SQL text below, so the check has to run before any of it is
    // built; a bad list raises EConvertError.
    if (!InList.isEmpty())
        checkIntegerList(InList, "InList");
    if (!NotInList.isEmpty())
        checkIntegerList(NotInList, "NotInList");
    const auto s = taxSettings();
    // The VAT share of an amount that contains VAT: rate 20 gives 20/(20+100). The field, price
    // and quantity texts are inserted without brackets, so a compound expression has to arrive
    // already bracketed; "a+b" with quantity q would read q*a+b.
    const QString T = NDSField + QStringLiteral("/(") + NDSField + QStringLiteral("+100)");
    QString e;
    if (Mode == stSummaryFull) {
        e = Quantity.isEmpty() ? PriceOrSum : Quantity + u'*' + PriceOrSum;
    } else if (Quantity.isEmpty()) {
        e = Mode == stSummaryNoNDS ? PriceOrSum + QStringLiteral("*(1-") + T + u')' : PriceOrSum + u'*' + T;
    } else {
        QString W;
        // The same three rounding choices as in GetSummaryP, written as SQL: round the line, round
        // the unit, or do not round.
        if (s->RoundNDS == 1)
            W = zvRoundToSQL(Quantity + u'*' + PriceOrSum + u'*' + T, -2, 100);
        else if (s->RoundNDS == 2)
            W = Quantity + u'*' + zvRoundToSQL(PriceOrSum + u'*' + T, -2, 100);
        else
            W = Quantity + u'*' + PriceOrSum + u'*' + T;
        // Only the VAT part is wrapped in coalesce: a null rate then leaves the full amount, while
        // a null price or quantity still makes the result null.
        e = Mode == stSummaryNoNDS
                ? u'(' + Quantity + u'*' + PriceOrSum + QStringLiteral("-coalesce(") + W + QStringLiteral(",0))")
                : W;
    }
    const QString G = GenVATGroupFieldSQL(NDSField, GroupField);
    // Filtering multiplies by 1 or 0, so a row outside the list stays in the query with amount 0.
    // A null group satisfies neither "in" nor "not in" and gives 0 in both cases.
    if (!InList.isEmpty())
        e += QStringLiteral("*iif(") + G + QStringLiteral(" in (") + InList + QStringLiteral("),1,0)");
    if (!NotInList.isEmpty())
        e += QStringLiteral("*iif(") + G + QStringLiteral(" not in (") + NotInList + QStringLiteral("),1,0)");
    return QStringLiteral("cast(") + e + QStringLiteral(" as tmoney_null)");
}

QString GenVATGroupFieldSQL(const QString &NDSField, const QString &GroupField)
{
    // The group field is used only when one is passed and GoodsGroupNDS is 0; otherwise grouping
    // goes by the rate field.
    return (!GroupField.isEmpty() && taxSettings()->GoodsGroupNDS == 0) ? GroupField : NDSField;
}

namespace {
QString marginSQL(const QString &sale, const QString &SupSum)
{
    // Each side is null-protected on its own, so a missing supplier sum leaves the whole sale sum
    // as margin.
    return QStringLiteral("(coalesce(") + sale + QStringLiteral(",0)-coalesce(") + SupSum + QStringLiteral(",0))");
}
} // namespace

QString GenMarginSQL(const QString &SaleSum, const QString &SupSum, const QString &SaleVAT, const QString &)
{
    // NacenType 2 takes the sale VAT off before the margin is formed; other types use the sale sum
    // as given. The unnamed last parameter has no influence.
    QString sale = SaleSum;
    if (taxSettings()->NacenType == 2)
        sale = QStringLiteral("coalesce(") + SaleSum + QStringLiteral(",0)-coalesce(") + SaleVAT + QStringLiteral(",0)");
    return marginSQL(sale, SupSum);
}

QString GenMarginWithoutVATSQL(const QString &SaleSum, const QString &SupSum, const QString &SaleRate, const QString &)
{
    QString sale = SaleSum;
    // Derives the sum without VAT from the rate: 120 at rate 20 becomes 120 / 1.2 = 100. The cast
    // keeps rate/100 from being a division of two integers. SaleSum stands unbracketed before the
    // slash, so it must be a single term.
    if (taxSettings()->NacenType == 2)
        sale = SaleSum + QStringLiteral(" / (1+") + SaleRate + QStringLiteral("/cast(100 as tdbl))");
    return marginSQL(sale, SupSum);
}

// --- Prices and mark-ups ------------------------------------------------------------

namespace {
Currency registryPrice(const TaxSettings &s, Currency PriceRegistry, Currency PriceRegistryInvoice)
{
    // MaxOutPriceFromRegistryPriority 0 prefers the invoice's price, other values the card's. The
    // second is used only when the first is not above zero, so card 100 and invoice 0 give 100
    // under either setting.
    const Currency first = s.MaxOutPriceFromRegistryPriority == 0 ? PriceRegistryInvoice : PriceRegistry;
    const Currency second = s.MaxOutPriceFromRegistryPriority == 0 ? PriceRegistry : PriceRegistryInvoice;
    if (first > Currency())
        return first;
    if (second > Currency())
        return second;
    return {};
}

// Needs the flag to be exactly 1 and the setting to be on; otherwise the ordinary formulas apply.
bool vitalRules(const TaxSettings &s, int IsLiveNeed) { return IsLiveNeed == 1 && s.IsLiveNeedPercEnabled; }
} // namespace

Currency GetRegistryPriceByPriority(Currency PriceRegistry, Currency PriceRegistryInvoice)
{
    return registryPrice(*taxSettings(), PriceRegistry, PriceRegistryInvoice);
}

Currency GetOutPriceFromFirstPercent(double Percent, Currency PriceIN, Currency PriceFirst, Currency PriceRegistry,
                                     Currency PriceRegistryInvoice, int NDS_OUT, int NDS_IN, int16_t IsLiveNeed,
                                     int16_t, int16_t ISWHSStorage, int16_t pFirstNacenType,
                                     int16_t pFirstPercentFormulaGNVLS)
{
    // Adds a percentage of a base price to a starting price. T and the vital-drug formula come as
    // parameters, not from the settings, so a caller that wants the configured values has to pass
    // them.
    const auto sp = taxSettings();
    const TaxSettings &s = *sp;
    const Currency R = registryPrice(s, PriceRegistry, PriceRegistryInvoice);
    const int T = pFirstNacenType;
    const VatIn in{vatFactor(NDS_IN)};
    const LD pct = LD(Percent) / 100.0L;
    Currency result;
    if (vitalRules(s, IsLiveNeed)) {
        Currency B, C;
        vitalBase(s, PriceIN, PriceFirst, R, NDS_IN, ISWHSStorage, T, pFirstPercentFormulaGNVLS, B, C);
        // With F 0, T 0, producer price 100, purchase price 110 and 20 percent this is 100 * 0.2 +
        // 110 = 130. A zero percent still gives a price here, namely C.
        result = unit(ld(B) * pct + ld(C));
        if (T == 1 && !s.IsNDSOut)
            result = unit(ld(result) * vatFactor(NDS_OUT));
    } else {
        const int formula = s.FirstPercentFormula;
        if (formula == 5) {
            // Formula 5 marks up the purchase price directly: 110 at 20 percent gives 132. A zero
            // percent yields a zero price, which IsAboveMaxSalePrice reads as no ceiling.
            if (Percent == 0)
                return {};
            result = unit(ld(PriceIN) * (pct + 1.0L));
        } else {
            Currency B, P1;
            ordinaryBase(formula, PriceFirst, R, B, P1);
            // The percent base and the price it is added to are both raised by purchase VAT, so
            // the mark-up and the starting price stay on the same footing.
            if (T == 2 && NDS_IN != 0) {
                B = in.mul(B);
                P1 = in.mul(P1);
            }
            if (Percent == 0)
                return {};
            const Currency M = unit(ld(B) * pct);
            if (formula == 3 || formula == 6)
                result = purchaseBase(s, PriceIN, T, in) + M;
            else
                result = (P1.isZero() ? B : P1) + M;
            if (T == 1 && NDS_OUT != 0)
                result = unit(ld(result) * vatFactor(NDS_OUT));
        }
    }
    // Cut to hundredths, not rounded, so the result does not climb above the computed price:
    // 130.129 becomes 130.12.
    return roundTo(ld(result), -2, rpTruncate);
}

double GetFirstPercent(Currency PriceOut, Currency PriceIn, Currency PriceFirst, Currency PriceRegistry,
                       Currency PriceRegistryInvoice, int16_t NDS_OUT, int16_t NDS_IN, int16_t IsLiveneed,
                       int16_t ISWHSStorage, int16_t pFirstNacenType, int16_t pFirstPercentFormulaGNVLS)
{
    const auto sp = taxSettings();
    const TaxSettings &s = *sp;
    const int T = pFirstNacenType;
    const VatIn in{vatFactor(NDS_IN)};
    // Solves the vital-drug price equation for the percent: sale price 130, C 110 and B 100 give
    // (130 - 110) / 100 * 100 = 20.
    if (vitalRules(s, IsLiveneed)) {
        LD O = ld(PriceOut);
        if (T == 1 && !s.IsNDSOut)
            O = O / vatFactor(NDS_OUT);
        const Currency R = registryPrice(s, PriceRegistry, PriceRegistryInvoice);
        Currency B, C;
        vitalBase(s, PriceIn, PriceFirst, R, NDS_IN, ISWHSStorage, T, pFirstPercentFormulaGNVLS, B, C);
        // With no base there is nothing to divide by, and 100 percent is returned by convention;
        // the other zero-divisor exits of this function do the same.
        if (B.isZero())
            return 100;
        return double((O - ld(C)) / ld(B) * 100.0L);
    }
    const int formula = s.FirstPercentFormula;
    if (formula == 5) {
        if (PriceIn.isZero())
            return 100;
        return double((ld(PriceOut) / ld(PriceIn) - 1.0L) * 100.0L);
    }
    // This direction takes the card's register price as it is, without the priority.
    Currency B, P1;
    ordinaryBase(formula, PriceFirst, PriceRegistry, B, P1);
    if (T == 2 && NDS_IN != 0) {
        B = in.mul(B);
        P1 = in.mul(P1);
    }
    Currency out = PriceOut;
    if (T == 1 && !s.IsNDSOut)
        out = unit(ld(PriceOut) / vatFactor(NDS_OUT));
    if (B.isZero())
        return 100;
    // Formula 3 measures the mark-up from the purchase price, the others from the producer price,
    // while the divisor stays B.
    const Currency base = formula == 3 ? purchaseBase(s, PriceIn, T, in) : P1;
    return double((ld(out) - ld(base)) / ld(B) * 100.0L);
}

Currency CalcPriceFirstFromSalePrice(int NDS_OUT, int NDS_SUP, int IsLiveNeed, double Percent, Currency PriceOut,
                                     Currency PriceIN, Currency PriceRegistry, Currency PriceRegistryInvoice, int,
                                     int FirstNacenType)
{
    // Works back from a sale price and a percent to the producer price.
    const auto sp = taxSettings();
    const TaxSettings &s = *sp;
    Currency result;
    if (vitalRules(s, IsLiveNeed)) {
        // Reverses out = in + first * percent: 130 sold, 110 paid and 20 percent give 20 / 20 *
        // 100 = 100. A zero percent cannot be divided by, so the purchase price is returned.
        result = Percent == 0 ? PriceIN : unit((ld(PriceOut) - ld(PriceIN)) / LD(Percent) * 100.0L);
    } else {
        const int formula = s.FirstPercentFormula;
        // Formula 0 ignores the register price, and the zero here sends it to the simple division
        // below.
        const Currency R = formula == 0 ? Currency() : registryPrice(s, PriceRegistry, PriceRegistryInvoice);
        Currency out = PriceOut;
        if (FirstNacenType == 1)
            out = withoutVat(s, NDS_OUT, out);
        if (formula == 3) {
            if (Percent == 0)
                return {};
            result = unit((ld(out) - ld(PriceIN)) / LD(Percent) * 100.0L);
        } else if (R.isZero()) {
            // Without a register price the percent was taken of the unknown itself: 120 / 1.2 =
            // 100. With one, the mark-up is known and is subtracted: 118 - 0.2 * 90 = 100.
            result = unit(ld(out) / (LD(Percent) / 100.0L + 1.0L));
        } else {
            result = unit(ld(out) - LD(Percent) / 100.0L * ld(R));
        }
        if (FirstNacenType == 2 && formula != 3 && NDS_SUP != 0)
            result = unit(ld(result) / vatFactor(NDS_SUP));
    }
    return roundTo(ld(result), -2);
}

Currency CalcSalePrice(int NDS_OUT, int NDS_IN, int, double MaxPercent, double MaxPercentOpt, Currency PriceRegistry,
                       Currency PriceRegistryInvoice, int, int FirstNacenType)
{
    // Builds a ceiling from the register price; without one the result is 0, meaning no ceiling.
    const Currency base = GetRegistryPriceByPriority(PriceRegistry, PriceRegistryInvoice);
    if (base.isZero())
        return {};
    const LD b0 = ld(base);
    const LD opt = 1.0L + LD(MaxPercentOpt) / 100.0L;
    const LD pct = LD(MaxPercent) / 100.0L;
    LD r;
    // The types differ in where VAT enters. Take base 100, both rates 10, wholesale 10 and retail
    // 20 percent: types 0 and 3 tax only the wholesale part, 100 * 1.1 * 1.1 + 20 = 141; type 1
    // taxes the finished sum at the sale rate, 130 * 1.1 = 143; the rest tax the base first, 121 +
    // 22 = 143.
    if (FirstNacenType == 0 || FirstNacenType == 3) {
        r = b0 * vatFactor(NDS_IN) * opt + b0 * pct;
    } else if (FirstNacenType == 1) {
        const Currency t = unit(opt * b0 + b0 * pct);
        r = ld(t) * vatFactor(NDS_OUT);
    } else {
        const LD b = ld(unit(b0 * vatFactor(NDS_IN)));
        r = opt * b + b * pct;
    }
    // Rounding to four decimals comes before the cut, so a binary tail such as 140.9999999 becomes
    // 141 and does not lose a hundredth.
    return roundTo(ld(unit(r)), -2, rpTruncate);
}

double CalcMarkupPercentByNacenType(int NDS, int NDS_SUP, Currency PriceOut, Currency PriceSup)
{
    const auto sp = taxSettings();
    const TaxSettings &s = *sp;
    // NacenType 1 and 2 pass the supplier price through withVat, and type 2 also passes the sale
    // price through withoutVat; other types compare the prices as given. Both helpers depend on
    // IsNDSOut as well.
    if (s.NacenType == 1 || s.NacenType == 2)
        PriceSup = withVat(s, NDS_SUP, PriceSup);
    if (s.NacenType == 2)
        PriceOut = withoutVat(s, NDS, PriceOut);
    if (PriceSup.isZero())
        return 100;
    return zvRoundTo(double((ld(PriceOut) / ld(PriceSup) - 1.0L) * 100.0L), -2, rpDefault);
}

double GetPercent(double MaxValue, double MinValue, int RoundN)
{
    // 150 against 120 gives 25; a zero divisor gives 100. RoundN -100 is the marker for no
    // rounding.
    double result = MinValue == 0 ? 100.0 : (MaxValue / MinValue - 1.0) * 100.0;
    if (RoundN != -100)
        result = zvRoundTo(result, RoundN, rpDefault);
    return result;
}

// --- Vital-drug limits --------------------------------------------------------------

double CheckMaxPercent(double CurrMaxPercent, Currency FirstPrice, bool IsLiveNeed, bool IsNarcotic,
                       bool IsWHSStorage)
{
    const auto sp = taxSettings();
    const TaxSettings &s = *sp;
    // Goods outside the vital-drug rules keep the limit the caller passed in.
    if (!(s.IsLiveNeedPercEnabled && IsLiveNeed))
        return CurrMaxPercent;
    const bool wholesale = s.IsLiveNeedPercWHSStorages && IsWHSStorage;
    // One non-zero narcotic setting is enough to switch to the fixed limits, and the other may
    // then be returned as 0.
    if (IsNarcotic && (s.IsLiveneedNarcoticPercent != 0 || s.IsLiveneedNarcoticPercentOpt != 0))
        return wholesale ? s.IsLiveneedNarcoticPercentOpt : s.IsLiveneedNarcoticPercent;
    const auto bands = GNVLSBands();
    const GNVLSREC *band = findBand(*bands, FirstPrice);
    // A price above the highest band, or an empty band list, permits no mark-up at all.
    if (!band)
        return 0;
    return wholesale ? band->MAXPERCENTOPT : band->MAXPERCENT;
}

double GetGNVLSMaxPercentOpt(bool IsLiveNeed, bool IsNarcotic, Currency Price)
{
    const auto sp = taxSettings();
    const TaxSettings &s = *sp;
    // Returns 0 where CheckMaxPercent would keep the caller's limit: this value is an additional
    // wholesale share, and 0 adds nothing in CalcSalePrice.
    if (!(s.IsLiveNeedPercEnabled && IsLiveNeed))
        return 0;
    if (IsNarcotic && (s.IsLiveneedNarcoticPercent != 0 || s.IsLiveneedNarcoticPercentOpt != 0))
        return s.IsLiveneedNarcoticPercentOpt;
    const auto bands = GNVLSBands();
    const GNVLSREC *band = findBand(*bands, Price);
    return band ? band->MAXPERCENTOPT : 0;
}

int GetGNVLSMaxDiscount(Currency Price)
{
    const auto bands = GNVLSBands();
    const GNVLSREC *band = findBand(*bands, Price);
    // Without a band the discount is unlimited, the opposite of the percentages, where a missing
    // band means 0.
    return band ? band->MAXDISCOUNT : 2147483647;
}

TMaxSalePrices GetMaxSalePrices(const TMaxSalePriceInput &In)
{
    TMaxSalePrices m;
    // The order matters: both percentages have to be known before the prices, since MaxPercent
    // feeds both ceilings and MaxPercentOpt the register one.
    m.MaxPercent = CheckMaxPercent(In.GoodsMaxPercent, In.PriceFirst, In.IsLiveNeed != 0, In.IsNarcotic != 0, In.IsWHSStorage != 0);
    m.MaxPercentOpt = GetGNVLSMaxPercentOpt(In.IsLiveNeed != 0, In.IsNarcotic != 0, In.PriceFirst);
    m.MaxPriceOut = GetOutPriceFromFirstPercent(m.MaxPercent, In.PriceIn, In.PriceFirst, In.PriceRegistry, In.PriceRegistryInvoice,
                                                In.NdsOut, In.NdsIn, In.IsLiveNeed, In.IsNarcotic, In.IsWHSStorage, In.FirstNacenType,
                                                In.FirstPercentFormulaGNVLS);
    m.MaxPriceOutReg = CalcSalePrice(In.NdsOut, In.NdsIn, In.IsLiveNeed, m.MaxPercent, m.MaxPercentOpt, In.PriceRegistry,
                                     In.PriceRegistryInvoice, In.IsNarcotic, In.FirstNacenType);
    return m;
}

bool IsAboveMaxSalePrice(Currency PriceOut, const TMaxSalePrices &Max, bool WithRegistry)
{
    // A ceiling of 0 is treated as absent, and a price equal to the ceiling is allowed: with
    // ceiling 130, 130 passes and 130.01 does not. The register ceiling counts only when the
    // caller asks for it.
    return (Max.MaxPriceOut > Currency() && PriceOut > Max.MaxPriceOut)
           || (WithRegistry && Max.MaxPriceOutReg > Currency() && PriceOut > Max.MaxPriceOutReg);
}
