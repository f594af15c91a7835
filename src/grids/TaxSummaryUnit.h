#pragma once
// Sale price, mark-up and VAT rules shared by documents, journals, reports and the cash desk:
// VAT parts of prices and amounts, the sale price from a mark-up percent and back, the price
// limits of vital drugs (GNVLS) and the SQL expressions of VAT parts and margins for report
// queries.
//
// The rules are stateless apart from two process-wide snapshots, both replaced as a whole
// (report threads read them while the data module refreshes them): the twelve database
// settings they depend on, and the vital-drug price bands. The rules never read the
// settings store themselves.
#include "Currency.h"
#include "Rational.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class StringList;

// What an amount routine returns: the whole amount, the amount without VAT, the VAT part.
enum TSummaryType { stSummaryFull = 0, stSummaryNoNDS = 1, stNDS = 2 };

// --- Settings snapshot --------------------------------------------------------------

struct TaxSettings
{
    bool IsNDSOut = false;                  // VAT on top of the price rather than inside it
    int16_t RoundNDS = 0;                   // 0 none, 1 per row amount, 2 per unit price
    int FirstPercentFormula = 0;            // mark-up formula of ordinary goods, 0..6
    int FirstPercentFormulaGNVLS = 0;       // default vital-drug formula (script calls)
    int FirstNacenType = 2;                 // default tax handling type (script calls)
    int NacenType = 0;                      // how the margin is counted, 0..2
    bool IsLiveNeedPercEnabled = false;     // vital drugs priced by their own rules
    bool IsLiveNeedPercWHSStorages = false; // wholesale storages take the wholesale percent
    int IsLiveneedNarcoticPercent = 0;      // fixed retail percent of narcotic vital drugs
    int IsLiveneedNarcoticPercentOpt = 0;   // fixed wholesale percent of narcotic vital drugs
    int16_t GoodsGroupNDS = 0;              // 0 filter by the sale VAT, 1 by the actual rate
    int16_t MaxOutPriceFromRegistryPriority = 0; // 0 invoice register price first, else the card's

    // Where each setting lives among the database-wide settings.
    enum class Kind { Bool, SmallInt, Integer };
    struct Key
    {
        const char *Section;
        const char *Ident;
        Kind Type;
        int Default;
    };
    static const std::array<Key, 12> Keys;

    // A snapshot from the stored values: read(section, ident) gives the stored text, or a null
    // text when the setting is not stored (its default then stands).
    static TaxSettings fromStore(const std::function<QString(const QString &Section, const QString &Ident)> &read);
};

// Replaces the whole snapshot at once; the rules called afterwards see the new one.
void setTaxSettings(const TaxSettings &Settings);
std::shared_ptr<const TaxSettings> taxSettings();

// --- Vital-drug price bands -------------------------------------------------------

struct GNVLSREC
{
    Currency MAXPRICE;         // upper bound of the band (producer price), inclusive
    double MAXPERCENT = 0;     // maximum retail mark-up percent
    double MAXPERCENTOPT = 0;  // maximum wholesale mark-up percent
    int MAXDISCOUNT = 2147483647; // maximum retail discount; 2147483647 when none is given
};

// The bands of the "gnvlspercent" settings lines "<max price>=<percent>;<wholesale>;<discount>",
// sorted ascending by the price ("." or "," as the decimal mark; unreadable numbers read as 0).
std::vector<GNVLSREC> GNVLSBandsFromLines(const StringList &Lines);
// Replaces the band table at once.
void setGNVLSBands(std::vector<GNVLSREC> Bands);
std::shared_ptr<const std::vector<GNVLSREC>> GNVLSBands();

// --- Amounts ----------------------------------------------------------------------

Currency PriceWithVATUnlessNDSOut(int Rate, Currency Price);
Currency PriceWithoutVATIfNDSOut(int Rate, Currency Price);
// Summary is taken as including VAT. With FilterNDS >= 0 only the group FilterNDS counts
// (the group is NDSGroup, or NDSValue when NDSGroup is -1 or GoodsGroupNDS is 1).
Currency GetGetSummary(TSummaryType ParType, Currency Summary, int NDSValue, int NDSGroup = -1,
                       int16_t FilterNDS = -1);
Currency GetSummaryP(TSummaryType ParType, Currency Price, double QuantityDBL, int NDSValue, int NDSGroup = -1,
                     int16_t FilterNDS = -1);
Currency GetSummaryP1(TSummaryType ParType, Currency Price, TRational Quantity, int NDSValue, int NDSGroup = -1,
                      int16_t FilterNDS = -1);

// --- SQL expressions ----------------------------------------------------------------
// The column expressions come from program code. InList and NotInList must be lists of
// integers separated by commas (blanks allowed); any other text throws EConvertError.

// " zvroundto(Value,n,RoundTo)": a call of the database's rounding function.
QString zvRoundToSQL(const QString &Value, int n, int RoundTo);
// A money expression of the whole amount, the amount without VAT or the VAT part.
QString GenVATSQL(TSummaryType Mode, const QString &PriceOrSum, const QString &Quantity, const QString &NDSField,
                  const QString &GroupField, const QString &InList, const QString &NotInList);
// The rate column GenVATSQL splits by (InList, NotInList): GroupField unless it is empty or
// "goodsgroupndsin" is set, else NDSField.
QString GenVATGroupFieldSQL(const QString &NDSField, const QString &GroupField);
// The margin of the sale amount over the purchase amount, by NacenType.
QString GenMarginSQL(const QString &SaleSum, const QString &SupSum, const QString &SaleVAT, const QString &SupVAT);
QString GenMarginWithoutVATSQL(const QString &SaleSum, const QString &SupSum, const QString &SaleRate,
                               const QString &SupRate);

// --- Prices and mark-ups ------------------------------------------------------------
// Tax handling types (pFirstNacenType, FirstNacenType): 0 producer (or register) price without
// VAT, purchase and retail with it; 1 all prices without VAT, VAT added to the retail price;
// 2 all prices with the purchase VAT; 3 mark-up on the price without VAT, base with it.

// The register price by MaxOutPriceFromRegistryPriority: the first above 0 of
// (PriceRegistryInvoice, PriceRegistry), or of (PriceRegistry, PriceRegistryInvoice) for a
// priority other than 0; 0 when neither is.
Currency GetRegistryPriceByPriority(Currency PriceRegistry, Currency PriceRegistryInvoice);
// The sale price at a mark-up percent, cut to whole kopecks. IsNarcotic is not used.
Currency GetOutPriceFromFirstPercent(double Percent, Currency PriceIN, Currency PriceFirst, Currency PriceRegistry,
                                     Currency PriceRegistryInvoice, int NDS_OUT, int NDS_IN, int16_t IsLiveNeed,
                                     int16_t IsNarcotic, int16_t ISWHSStorage, int16_t pFirstNacenType,
                                     int16_t pFirstPercentFormulaGNVLS);
// The mark-up percent back from a sale price, unrounded.
double GetFirstPercent(Currency PriceOut, Currency PriceIn, Currency PriceFirst, Currency PriceRegistry,
                       Currency PriceRegistryInvoice, int16_t NDS_OUT, int16_t NDS_IN, int16_t IsLiveneed,
                       int16_t ISWHSStorage, int16_t pFirstNacenType, int16_t pFirstPercentFormulaGNVLS);
// The producer price that yields PriceOut at Percent. IsNarcotic is not used.
Currency CalcPriceFirstFromSalePrice(int NDS_OUT, int NDS_SUP, int IsLiveNeed, double Percent, Currency PriceOut,
                                     Currency PriceIN, Currency PriceRegistry, Currency PriceRegistryInvoice,
                                     int IsNarcotic, int FirstNacenType);
// The maximum sale price from the register ("Макс.цена от реестра"), cut to whole kopecks.
// IsLiveNeed and IsNarcotic are not used.
Currency CalcSalePrice(int NDS_OUT, int NDS_IN, int IsLiveNeed, double MaxPercent, double MaxPercentOpt,
                       Currency PriceRegistry, Currency PriceRegistryInvoice, int IsNarcotic, int FirstNacenType);
// The mark-up percent of a sale price over a purchase price by NacenType, to two decimals.
double CalcMarkupPercentByNacenType(int NDS, int NDS_SUP, Currency PriceOut, Currency PriceSup);
// (MaxValue / MinValue - 1) * 100, 100 when MinValue is 0; rounded to RoundN unless it is -100.
double GetPercent(double MaxValue, double MinValue, int RoundN = -100);

// The allowed maximum of one lot's sale price: the general mark-up limit (the vital-drug band
// or the goods' own limit), the wholesale limit, the maximum by the mark-up formula of the
// settings and the maximum derived from the register price (0 when there is none).
struct TMaxSalePriceInput
{
    double GoodsMaxPercent = 0;
    Currency PriceIn, PriceFirst, PriceRegistry, PriceRegistryInvoice;
    int NdsOut = 0, NdsIn = 0;
    int16_t IsLiveNeed = 0, IsNarcotic = 0, IsWHSStorage = 0;
    int16_t FirstNacenType = 0, FirstPercentFormulaGNVLS = 0;
};
struct TMaxSalePrices
{
    double MaxPercent = 0, MaxPercentOpt = 0;
    Currency MaxPriceOut, MaxPriceOutReg;
};
TMaxSalePrices GetMaxSalePrices(const TMaxSalePriceInput &In);
// A sale price above the maximum (a maximum of 0 allows anything); with WithRegistry also above
// the maximum from the register price.
bool IsAboveMaxSalePrice(Currency PriceOut, const TMaxSalePrices &Max, bool WithRegistry);

// --- Vital-drug limits --------------------------------------------------------------

double CheckMaxPercent(double CurrMaxPercent, Currency FirstPrice, bool IsLiveNeed, bool IsNarcotic,
                       bool IsWHSStorage = false);
double GetGNVLSMaxPercentOpt(bool IsLiveNeed, bool IsNarcotic, Currency Price);
int GetGNVLSMaxDiscount(Currency Price);
