#pragma once
// The calculated price columns of one stock lot row, shared by every list of lots (the lot
// picker, the stock lots browser, the goods journals): PERCENT_IN, PERCENT, PERCENT_FIRST,
// PERCENT_REGISTRY, MAXPERCENT, MAXPERCENT_OPT, MAXPRICE_OUT, MAXPRICE_OUT_REG and
// BOX_TYPE_NAME. Inputs are read from the row's columns; the mark-up type and the GNVLS formula
// come from the row's storage (FIRST_NACEN_TYPE, FIRST_PERC_FORMULA_GNVLS) and, where those are
// empty or 0, from the database-wide defaults the caller passes. A result without
// BOX_TYPE_NAME (or BOX_TYPE_GOODS) gets no box type name; any other missing column raises the
// dataset's error.
//
// Two ways in, one computation: CalcLotPriceFields writes the columns of a dataset's current
// row; TLotPriceRowValues fills them in a row's values before the row is stored (the background
// loads' copy hook), so a loaded row is written once.
#include "Currency.h"
#include "Variant.h"

#include <QString>
#include <vector>

class DataSet;
class Field;

// The names of the input columns of a row. Defaults are the lot lists'; the journals name the
// sale price and its VAT rate "PRICE_OUT_IIR" and "NDS_OUT_IIR".
struct TLotPriceFieldNames
{
    QString PriceOut = QStringLiteral("PRICE_OUT");
    QString NdsOut = QStringLiteral("NDS_OUT");
    QString Nds = QStringLiteral("NDS");
    static TLotPriceFieldNames Journals();
};

struct TLotPriceDefaults
{
    int NacenType = 2;     // FirstNacenType
    int FormulaGNVLS = 0;  // FirstPercentFormulaGNVLS
    // From the data module's settings (main thread); the defaults above without one.
    static TLotPriceDefaults Read();
};

// Writes the nine columns of the current row; the row must be in edit or insert state.
void CalcLotPriceFields(DataSet &Row, const TLotPriceDefaults &Defaults,
                        const TLotPriceFieldNames &Names = TLotPriceFieldNames());

// Fills the calculated columns of a new row of Result by field position (the values of
// TDBThread::OnRowValues) with what CalcLotPriceFields would write once the row is stored.
// The positions are looked up once per result.
class TLotPriceRowValues
{
public:
    explicit TLotPriceRowValues(const TLotPriceFieldNames &Names = TLotPriceFieldNames()) : FNames(Names) {}
    void Fill(const DataSet &Result, std::vector<Variant> &Values, const TLotPriceDefaults &Defaults);

private:
    void resolve(const DataSet &Result);
    TLotPriceFieldNames FNames;
    const DataSet *FResult = nullptr;
    std::vector<int> FInputs;
    std::vector<int> FOutputs;
    std::vector<const Field *> FOutputFields;
    int FBoxType = -1, FBoxTypeName = -1;
    const Field *FBoxTypeNameField = nullptr;
};
