#pragma once
// Typing into a cell of an invoice grid: which prompt a key opens on which column (one table
// per profile, tried in order) and what a confirmed value does to the row — a markup percent
// into a price, a price without VAT into one with VAT, a row sum into a unit price, a quantity
// text into the quantity, a scanned pack code into its GTIN. The conversions are pure; the
// Apply functions write them into the current row (put into edit, posted unless it was being
// edited or inserted before).
//
// Rows whose VAT rate is -100 carry no VAT: no VAT is added to them and PERCENT_IN takes the
// price itself as its base.
#include "Currency.h"
#include "InvoiceGridRules.h"

#include <QChar>
#include <QString>

class DataSet;
class TMyDBIniFile;

namespace celledit {

enum class TPromptKind { None, Percent, Number, Text, Picker };
enum class TPromptButton { None, Barcode, Goods };

struct TCellPlan
{
    TPromptKind Kind = TPromptKind::None;
    QString Column;         // upper case
    QString Initial;        // the typed character, or empty
    bool ConsumeKey = false;   // the key press is cleared before the prompt opens
    bool DigitsOnly = false;   // ID_GOODS: the text prompt takes digits only
    bool WholeNumber = false;  // ID_CARDS: a number prompt without decimals
    bool Scanner = false;      // GTIN: scanned codes go into the prompt
    TPromptButton Button = TPromptButton::None;
};

// The keys: QChar(0) is "Редактировать поле", 13 Enter, 8 Backspace. QuantityNonZero is the
// row's QUANTITY other than 0 (the row-sum columns need it).
TCellPlan PlanCellEdit(TInvoiceProfile profile, const QString &column, QChar key, bool quantityNonZero);

// The settings the conversions read (database settings and the storage's pricing state).
struct TCellEditSettings
{
    bool CheckDivnRound = false;
    int FirstPercentFormula = 0;
    bool IsNDSOut = false;
    qint16 IsWHSStorage = 0, FirstNacenType = 0, FirstPercentFormulaGNVLS = 0;
    // The database settings and the storage's pricing state.
    static TCellEditSettings FromDatabase(TMyDBIniFile &ini, qint16 isWHSStorage = 0, qint16 firstNacenType = 0,
                                          qint16 firstPercentFormulaGNVLS = 0);
};

// ---- pure conversions (money in ten-thousandths)
// The price without VAT at the rate (CalcVATPart mode 1), 4 decimals; the price itself at -100.
Currency PriceWithoutVAT(Currency price, int rate);
// The price with VAT added at the rate, to a whole ten-thousandth; unchanged with IsNDSOut or -100.
Currency AddVAT(Currency price, int rate, bool isNdsOut);
// ROUND(R2(x)): two decimals, then the rounding variant (and up flag) of the prompt.
Currency PercentRound(double x, int variant, bool up, int divisor);
// v / (numerator / denominator), 4 decimals (denominator 0 counts as 1); raises on quantity 0.
Currency PerUnit(Currency v, qint64 numerator, int denominator);
// The GTIN a typed or scanned text stands for: shorter than 27 characters as typed, else the
// GTIN of the medicine mark, or the text as typed when it yields none.
QString GtinFromText(const QString &text);
// A typed goods ID: the text as a 64-bit number, 0 when it is not one.
qint64 GoodsIdFromText(const QString &text);

// ---- the row
// The percent rules (PERCENT_IN, PERCENT_FIRST, PERCENT, PERCENT_RP, ADVPERCENT).
void ApplyPercent(TInvoiceProfile profile, const QString &column, double v, int variant, bool up, DataSet &row,
                  const TCellEditSettings &s);
// The number columns: SUMMARY, SUMMARY_WITHOUT_NDS, PRICE_WITHOUT_NDS, PRICE_OUT_WITHOUT_NDS,
// PRICE_FIRST_WITH_NDS, PRICE_OUT_DNMR.
void ApplyNumber(const QString &column, Currency v, DataSet &row, const TCellEditSettings &s);
// The quantity text, parsed before the row is touched (EConvertError leaves it alone); the row
// stays in edit.
void ApplyQuantity(const QString &text, DataSet &row);

} // namespace celledit
