/*
 * Turns one lot row's prices, VAT rates and goods flags into its mark-up and price limit columns.
 * The input columns are numbered as slots, and one template does the arithmetic through three
 * accessors that read a slot. CalcLotPriceFields gives it accessors over the fields of the current
 * row, while TLotPriceRowValues gives it accessors over a value vector whose positions it looked
 * up before. The results come back in a fixed array whose order must match the list of output
 * column names, since both writers pair them by index.
 */
#include "LotPriceFields.h"

#include "AppIniFile.h"
#include "BoxTypeName.h"
#include "DM.h"
#include "DataSet.h"
#include "Field.h"
#include "FieldValues.h"
#include "MyDBIniFile.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"

namespace {

// The input columns, in the order of the slots below.
enum LotPriceInput {
    // A slot's number is also its index in the name table of lotPriceInputName, so a new input
    // needs its entry there at the same place and before lpCount.
    lpPriceOut, lpPriceIn, lpPriceFirst, lpPriceRegInvoice, lpPriceReg, lpNdsOut, lpNdsIn, lpNds, lpLiveNeed, lpNarcotic,
    lpWholesale, lpNacen, lpFormula, lpMaxPercentGoods, lpCount
};

QString lotPriceInputName(int Slot, const TLotPriceFieldNames &Names)
{
    // The null entries are the slots whose column name depends on the caller; the switch has to
    // answer them before the default branch, which reads this table.
    static const char *const fixed[lpCount] = {
        nullptr,           "PRICE_CARDS",         "PRICE_FIRST_CARDS",  "PRICE_REGISTRY_CARDS",     "PRICE_RP",
        nullptr,           "NDS_CARDS",           nullptr,              "ISLIVENEED_GOODS",         "ISNARCOTIC_GOODS",
        "IS_WHOLESALE_STORAGE", "FIRST_NACEN_TYPE", "FIRST_PERC_FORMULA_GNVLS", "MAXPERCENT_GOODS"};
    switch (Slot) {
    case lpPriceOut: return Names.PriceOut;
    case lpNdsOut: return Names.NdsOut;
    case lpNds: return Names.Nds;
    default: return QString::fromLatin1(fixed[Slot]);
    }
}

// The calculated columns, in the order of LotPriceResults::Values.
const char *const LotPriceOutputs[] = {"PERCENT_IN", "PERCENT", "PERCENT_FIRST", "PERCENT_REGISTRY", "MAXPERCENT",
                                       "MAXPERCENT_OPT", "MAXPRICE_OUT", "MAXPRICE_OUT_REG"};
constexpr int LotPriceOutputCount = int(sizeof(LotPriceOutputs) / sizeof(LotPriceOutputs[0]));

struct LotPriceResults
{
    // Values[i] belongs to LotPriceOutputs[i]; reordering one without the other writes results
    // into the wrong columns.
    double Values[LotPriceOutputCount];
};

// The computation of one row; Cur, Int and Flt read an input slot as AsCurrency, AsInteger and
// AsFloat would.
template <class Cur, class Int, class Flt>
LotPriceResults calcLotPrice(const Cur &cur, const Int &integer, const Flt &flt, const TLotPriceDefaults &Defaults)
{
    const Currency priceOut = cur(lpPriceOut);
    const Currency priceIn = cur(lpPriceIn);
    const Currency priceFirst = cur(lpPriceFirst);
    const Currency priceRegInvoice = cur(lpPriceRegInvoice);
    const Currency priceReg = cur(lpPriceReg);
    const int ndsOut = integer(lpNdsOut);
    const int ndsIn = integer(lpNdsIn);
    const int liveNeed = integer(lpLiveNeed);
    const int narcotic = integer(lpNarcotic);
    const int wholesale = integer(lpWholesale);
    // A storage value of 0 gives way to the default: FIRST_NACEN_TYPE 0 with a default of 2
    // computes with 2, while a storage value of 1 stays 1.
    const int nacen = integer(lpNacen) != 0 ? integer(lpNacen) : Defaults.NacenType;
    const int formula = integer(lpFormula) != 0 ? integer(lpFormula) : Defaults.FormulaGNVLS;
    const double maxPercentGoods = flt(lpMaxPercentGoods);
    LotPriceResults r;
    // The first price is raised by the incoming VAT before the comparison: 100 at 10 percent
    // enters as 110. Dividing by 100.0 keeps the fraction, which an integer division would drop.
    r.Values[0] = CalcMarkupPercent(-2, priceFirst.toDouble() * (1.0 + ndsIn / 100.0), priceIn.toDouble());
    r.Values[1] = CalcMarkupPercentByNacenType(ndsOut, ndsIn, priceOut, priceIn);
    r.Values[2] = zvRoundTo(GetFirstPercent(priceOut, priceIn, priceFirst, priceReg, priceRegInvoice, int16_t(ndsOut),
                                            int16_t(ndsIn), int16_t(liveNeed), int16_t(wholesale), int16_t(nacen),
                                            int16_t(formula)),
                            -2);
    const Currency registryBase = GetRegistryPriceByPriority(priceReg, priceRegInvoice);
    r.Values[3] = CalcMarkupPercent(-1, registryBase.toDouble(), priceOut.toDouble());
    // Both limits are kept in locals because CalcSalePrice below needs them again.
    const double maxPercent = CheckMaxPercent(maxPercentGoods, priceFirst, liveNeed != 0, narcotic != 0, wholesale != 0);
    const double maxPercentOpt = GetGNVLSMaxPercentOpt(liveNeed != 0, narcotic != 0, priceFirst);
    r.Values[4] = maxPercent;
    r.Values[5] = maxPercentOpt;
    // This takes the percentage as entered for the goods, not the result of CheckMaxPercent.
    r.Values[6] = GetOutPriceFromFirstPercent(maxPercentGoods, priceIn, priceFirst, priceReg, priceRegInvoice, ndsOut, ndsIn,
                                              int16_t(liveNeed), int16_t(narcotic), int16_t(wholesale), int16_t(nacen),
                                              int16_t(formula))
                      .toDouble();
    r.Values[7] = CalcSalePrice(ndsOut, integer(lpNds), liveNeed, maxPercent, maxPercentOpt, priceReg, priceRegInvoice, narcotic,
                                nacen)
                      .toDouble();
    return r;
}

} // namespace

TLotPriceFieldNames TLotPriceFieldNames::Journals()
{
    TLotPriceFieldNames n;
    // Only the sale price and its VAT rate are renamed; Nds keeps the default column name.
    n.PriceOut = QStringLiteral("PRICE_OUT_IIR");
    n.NdsOut = QStringLiteral("NDS_OUT_IIR");
    return n;
}

TLotPriceDefaults TLotPriceDefaults::Read()
{
    TLotPriceDefaults d;
    // Without a data module or its settings the struct's own initial values stay, mark-up type 2
    // and formula 0.
    if (TDM *dm = DM())
        if (TMyDBIniFile *ini = dm->Ini()) {
            d.NacenType = ini->FirstNacenType();
            d.FormulaGNVLS = ini->FirstPercentFormulaGNVLS();
        }
    return d;
}

void CalcLotPriceFields(DataSet &Row, const TLotPriceDefaults &Defaults, const TLotPriceFieldNames &Names)
{
    Field *in[lpCount];
    // Every required column, input or output, is looked up before the first write, so a missing
    // one raises while the row is still unchanged.
    for (int i = 0; i < lpCount; ++i)
        in[i] = Row.FieldByName(lotPriceInputName(i, Names));
    Field *boxType = Row.FindField(QStringLiteral("BOX_TYPE_GOODS"));
    Field *boxTypeName = Row.FindField(QStringLiteral("BOX_TYPE_NAME"));
    Field *out[LotPriceOutputCount];
    for (int i = 0; i < LotPriceOutputCount; ++i)
        out[i] = Row.FieldByName(QString::fromLatin1(LotPriceOutputs[i]));
    const LotPriceResults r = calcLotPrice([&in](int s) { return in[s]->AsCurrency(); }, [&in](int s) { return in[s]->AsInteger(); },
                                           [&in](int s) { return in[s]->AsFloat(); }, Defaults);
    if (boxType && boxTypeName)
        boxTypeName->SetAsString(BoxTypeName(boxType->AsInteger()));
    for (int i = 0; i < LotPriceOutputCount; ++i)
        out[i]->SetAsFloat(r.Values[i]);
}

void TLotPriceRowValues::resolve(const DataSet &Result)
{
    FResult = &Result;
    // FieldByName comes first so that a missing column raises here and never becomes a position.
    auto position = [&Result](const QString &name) {
        const Field *f = Result.FieldByName(name);
        return Result.GetFieldDefs().IndexOf(f->FieldName());
    };
    FInputs.clear();
    for (int i = 0; i < lpCount; ++i)
        FInputs.push_back(position(lotPriceInputName(i, FNames)));
    FOutputs.clear();
    FOutputFields.clear();
    for (const char *name : LotPriceOutputs) {
        FOutputs.push_back(position(QString::fromLatin1(name)));
        FOutputFields.push_back(Result.FieldByName(QString::fromLatin1(name)));
    }
    const Field *boxType = Result.FindField(QStringLiteral("BOX_TYPE_GOODS"));
    FBoxTypeNameField = Result.FindField(QStringLiteral("BOX_TYPE_NAME"));
    // Both box type columns must exist, or both positions stay at -1 and Fill skips the name.
    FBoxType = boxType && FBoxTypeNameField ? position(boxType->FieldName()) : -1;
    FBoxTypeName = FBoxType >= 0 ? position(FBoxTypeNameField->FieldName()) : -1;
}

void TLotPriceRowValues::Fill(const DataSet &Result, std::vector<Variant> &Values, const TLotPriceDefaults &Defaults)
{
    // The lookup is tied to the address of Result, so its columns must keep their order between
    // calls for the same dataset.
    if (FResult != &Result)
        resolve(Result);
    // The explicit reference return type avoids copying a Variant on each read. Values needs an
    // element for every field definition of Result, because positions are not range-checked.
    auto at = [this, &Values](int s) -> const Variant & { return Values[size_t(FInputs[size_t(s)])]; };
    const LotPriceResults r = calcLotPrice([&at](int s) { return FieldCurrencyOf(at(s)); },
                                           [&at](int s) { return FieldIntegerOf(at(s)); },
                                           [&at](int s) { return FieldFloatOf(at(s)); }, Defaults);
    if (FBoxTypeName >= 0)
        Values[size_t(FBoxTypeName)] = FBoxTypeNameField->ValueOfText(BoxTypeName(FieldIntegerOf(Values[size_t(FBoxType)])));
    // The row is not stored yet, so no field setter runs; Coerce gives the number the form its
    // column holds.
    for (int i = 0; i < LotPriceOutputCount; ++i)
        Values[size_t(FOutputs[size_t(i)])] = FOutputFields[size_t(i)]->Coerce(Variant(r.Values[i]));
}
