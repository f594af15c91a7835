/*
 * Decides which prompt a key opens in a cell of the invoice grid, and turns the answer into row
 * values. PlanCellEdit finds the column in the table of its invoice kind and checks the key
 * against it; the answer then goes to ApplyPercent, ApplyNumber or ApplyQuantity. Percents, sums
 * and prices without VAT are not written as such: the price they imply is computed and stored.
 * Null amounts are read as 0 throughout.
 */
#include "InvoiceCellEdit.h"

#include "DM.h"
#include "DataSet.h"
#include "DataSetLoading.h"
#include "Exceptions.h"
#include "Field.h"
#include "MDLPMarkCodes.h"
#include "MyDBIniFile.h"
#include "Rational.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "zvStringUtils.h"

namespace celledit {

namespace {

// Bits, because a branch accepts several classes and one key can belong to more than one.
enum Keys : unsigned {
    kDigit = 1,       // IsDigit
    kAlnum = 2,       // IsAlphaDigit
    kMinus = 4,
    kSpace = 8,
    kBackspace = 16,
    kEditEnter = 32,  // #0 and Enter
};

// One line of the tables below. The names in Columns must be in capitals, as PlanCellEdit compares
// them with the column name in capitals.
struct Branch
{
    const char *Columns;   // ";"-separated
    unsigned Keys;
    TPromptKind Kind;
    bool NeedsQuantity = false;
    TPromptButton Button = TPromptButton::None;
};

const Branch kIncoming[] = {
    {"PERCENT_IN;PERCENT_FIRST;PERCENT;PERCENT_RP", kDigit | kEditEnter, TPromptKind::Percent},
    {"PRICE_WITHOUT_NDS;PRICE_OUT_WITHOUT_NDS", kDigit | kEditEnter, TPromptKind::Number},
    {"SUMMARY_WITHOUT_NDS;SUMMARY", kDigit | kEditEnter, TPromptKind::Number, true},
    {"PRICE_FIRST_WITH_NDS", kDigit | kEditEnter, TPromptKind::Number},
    {"PRICE_OUT_DNMR", kDigit | kEditEnter, TPromptKind::Number},
    {"BARCODE", kAlnum | kSpace | kEditEnter, TPromptKind::Text, false, TPromptButton::Barcode},
    {"GTIN", kAlnum | kSpace | kEditEnter, TPromptKind::Text, false, TPromptButton::Barcode},
    {"CODE_GOODS", kAlnum | kBackspace | kEditEnter, TPromptKind::Text},
    {"ID_GOODS", kAlnum | kEditEnter, TPromptKind::Text, false, TPromptButton::Goods},
    {"QUANTITY_STRING", kAlnum | kEditEnter, TPromptKind::Text},
    {"NAME_PRODUCERS;NAME_COUNTRIES;NAME_CERTIFIERS;NAME_CERTIFIERS_ANALIZE", kAlnum | kEditEnter, TPromptKind::Picker},
};

// Unlike the incoming table, percents here accept a minus as the first key, so a negative percent
// can be typed straight away.
const Branch kOutgoing[] = {
    {"PERCENT_FIRST;PERCENT;PERCENT_RP;ADVPERCENT", kDigit | kMinus | kEditEnter, TPromptKind::Percent},
    {"PRICE_WITHOUT_NDS;PRICE_OUT_WITHOUT_NDS", kDigit | kEditEnter, TPromptKind::Number},
    {"SUMMARY_WITHOUT_NDS;SUMMARY", kDigit | kEditEnter, TPromptKind::Number, true},
    {"PRICE_FIRST_WITH_NDS", kDigit | kEditEnter, TPromptKind::Number},
    {"PRICE_OUT_DNMR", kDigit | kEditEnter, TPromptKind::Number},
    {"BARCODE", kAlnum | kSpace | kEditEnter, TPromptKind::Text, false, TPromptButton::Barcode},
    {"CODE_GOODS", kAlnum | kBackspace | kEditEnter, TPromptKind::Text},
    // A whole-number prompt: a letter cannot begin it and opens nothing.
    {"ID_CARDS", kDigit | kBackspace | kEditEnter, TPromptKind::Number},
    {"NAME", kAlnum | kBackspace | kEditEnter, TPromptKind::Text},
    {"ID_GOODS", kAlnum | kEditEnter, TPromptKind::Text, false, TPromptButton::Goods},
    {"QUANTITY_STRING", kAlnum | kEditEnter, TPromptKind::Text},
};

// Enter, backspace, space and minus each have one class of their own. A key of no class gives 0,
// which no branch accepts.
unsigned keyClass(QChar key)
{
    const ushort u = key.unicode();
    if (u == 0 || u == 13)
        return kEditEnter;
    if (u == 8)
        return kBackspace;
    if (u == ' ')
        return kSpace;
    if (u == '-')
        return kMinus;
    unsigned c = 0;
    if (IsDigit(key))
        c |= kDigit;
    if (IsAlphaDigit(key))
        c |= kAlnum;
    return c;
}

double R2(double v) { return zvRoundTo(v, -2); }
double R4(double v) { return zvRoundTo(v, -4); }

Field *F(DataSet &row, const char *name) { return row.FieldByName(QLatin1String(name)); }
Currency Cur(DataSet &row, const char *name) { return F(row, name)->IsNull() ? Currency() : F(row, name)->AsCurrency(); }
int Int(DataSet &row, const char *name) { return F(row, name)->IsNull() ? 0 : F(row, name)->AsInteger(); }

// Puts the row into edit; posts on Commit unless it was being edited or inserted before.
struct RowEdit
{
    DataSet &Row;
    bool WasEditing;
    explicit RowEdit(DataSet &r) : Row(r), WasEditing(r.State() == dsEdit || r.State() == dsInsert)
    {
        if (!WasEditing)
            Row.Edit();
    }
    // Has to be called explicitly: when a calculation throws before it, nothing is posted. A row
    // the caller was already editing is left for the caller to post.
    void Commit()
    {
        if (!WasEditing)
            Row.Post();
    }
};

} // namespace

// The default plan is the answer for a column not in the table, a key its branch does not accept,
// or a sum without a quantity. The first branch that names the column decides, and later ones are
// not looked at.
TCellPlan PlanCellEdit(TInvoiceProfile profile, const QString &column, QChar key, bool quantityNonZero)
{
    TCellPlan plan;
    const QString col = column.toUpper();
    const unsigned k = keyClass(key);
    const Branch *b = profile == TInvoiceProfile::Incoming ? std::begin(kIncoming) : std::begin(kOutgoing);
    const Branch *e = profile == TInvoiceProfile::Incoming ? std::end(kIncoming) : std::end(kOutgoing);
    for (; b != e; ++b) {
        // Whole names are compared, so PERCENT does not match PERCENT_IN.
        if (!QString::fromLatin1(b->Columns).split(QLatin1Char(';')).contains(col))
            continue;
        // A sum is divided by the quantity to get the price, and PerUnit throws on a zero one, so
        // the prompt is not opened at all.
        if (!(b->Keys & k) || (b->NeedsQuantity && !quantityNonZero))
            return plan;
        plan.Kind = b->Kind;
        plan.Column = col;
        plan.Button = b->Button;
        plan.DigitsOnly = col == QLatin1String("ID_GOODS");
        plan.WholeNumber = col == QLatin1String("ID_CARDS");
        plan.Scanner = col == QLatin1String("GTIN");
        plan.ConsumeKey = col == QLatin1String("BARCODE") || plan.Scanner || col == QLatin1String("QUANTITY_STRING");
        // The typed key starts the prompt's text, so 7 in a price cell begins with 7. Enter and
        // backspace only open the prompt, and so does a letter in ID_GOODS, which takes digits
        // alone.
        if (!(k & (kEditEnter | kBackspace)) && !(plan.DigitsOnly && !(k & kDigit)))
            plan.Initial = QString(key);
        return plan;
    }
    return plan;
}

TCellEditSettings TCellEditSettings::FromDatabase(TMyDBIniFile &ini, qint16 isWHSStorage, qint16 firstNacenType,
                                                  qint16 firstPercentFormulaGNVLS)
{
    TCellEditSettings s;
    s.IsWHSStorage = isWHSStorage;
    s.FirstNacenType = firstNacenType;
    s.FirstPercentFormulaGNVLS = firstPercentFormulaGNVLS;
    s.CheckDivnRound = ini.CheckDivnRound();
    s.FirstPercentFormula = ini.FirstPercentFormula();
    s.IsNDSOut = ini.IsNDSOut();
    return s;
}

Currency PriceWithoutVAT(Currency price, int rate)
{
    // At -100 the divisor would be 1 - 1 = 0, so the price is returned unchanged. Otherwise 120 at
    // a rate of 20 gives 100.
    if (rate == -100)
        return price;
    return Currency::fromDouble(R4(price.toDouble() / (1 + rate / 100.0)));
}

Currency AddVAT(Currency price, int rate, bool isNdsOut)
{
    // At -100 the formula would turn any price into 0. Otherwise 100 at a rate of 20 gives 120;
    // with isNdsOut set nothing is added.
    if (isNdsOut || rate == -100)
        return price;
    return Currency::fromDouble(R4(price.toDouble() * (1 + rate / 100.0)));
}

Currency PercentRound(double x, int variant, bool up, int divisor)
{
    // Rounded to two decimals first, and the chosen rounding variant works on that result.
    return GetRoundingMoney(Currency::fromDouble(R2(x)), variant, up, false, divisor);
}

// The price of a whole unit from the sum for a fractional quantity: 150 for 3/10 gives 150 / 0.3 =
// 500. A zero denominator counts as 1, a zero numerator is an error.
Currency PerUnit(Currency v, qint64 numerator, int denominator)
{
    if (numerator == 0)
        throw Exception(QStringLiteral("Деление на ноль"));
    const double q = double(numerator) / double(denominator == 0 ? 1 : denominator);
    return Currency::fromDouble(R4(v.toDouble() / q));
}

QString GtinFromText(const QString &text)
{
    const QString t = text.trimmed();
    // A text too short for decoding, or one that yields no GTIN, comes back exactly as typed,
    // spaces included.
    if (t.size() < 27)
        return text;
    QString gtin, serial, batch, expiry;
    MDLPDecodeMarkMed(t, gtin, serial, batch, expiry);
    return gtin.isEmpty() ? text : gtin;
}

qint64 GoodsIdFromText(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    // Letters, an empty text and a number beyond 64 bits all give 0.
    return ok ? v : 0;
}

void ApplyPercent(TInvoiceProfile profile, const QString &column, double v, int variant, bool up, DataSet &row,
                  const TCellEditSettings &s)
{
    const QString col = column.toUpper();
    // The denominator takes part in the rounding only when the setting asks for it; 0 is passed
    // otherwise.
    const int divisor = s.CheckDivnRound ? Int(row, "QUANTITY_DNMR") : 0;
    auto round = [&](double x) { return PercentRound(x, variant, up, divisor); };
    RowEdit edit(row);
    if (col == QLatin1String("PERCENT_IN")) {
        // At -100 the divisor below would be 0, so the first price is set to zero instead.
        if (v == -100) {
            F(row, "PRICE_FIRST")->SetAsCurrency(Currency());
        } else {
            // The percent is taken off the price without VAT: a price of 132 at a rate of 10 gives
            // 120, and 20 percent then gives a first price of 100 before rounding.
            const Currency base = PriceWithoutVAT(Cur(row, "PRICE"), Int(row, "NDS"));
            const Currency first = round(base.toDouble() / (1 + v / 100));
            F(row, "PRICE_FIRST")->SetAsCurrency(first);
            const Currency reg = Cur(row, "PRICE_REGISTRY");
            // Under this formula a registry price that is set is raised to the first price when
            // lower, so 90 becomes 100; an empty or zero one stays.
            if (reg > Currency() && first > reg && s.FirstPercentFormula == 4)
                F(row, "PRICE_REGISTRY")->SetAsCurrency(first);
        }
    } else if (col == QLatin1String("PERCENT_FIRST")) {
        Currency base = Cur(row, "PRICE_SUP");
        // Only an incoming row falls back to its own price when it has no supplier price.
        if (profile == TInvoiceProfile::Incoming && base.isZero())
            base = Cur(row, "PRICE");
        const Currency out = GetOutPriceFromFirstPercent(
            v, base, Cur(row, "PRICE_FIRST"), Cur(row, "PRICE_RP"), Cur(row, "PRICE_REGISTRY"), Int(row, "NDS_OUT"),
            Int(row, "NDS_SUP"), qint16(Int(row, "ISLIVENEED")), qint16(Int(row, "ISNARCOTIC")), s.IsWHSStorage,
            s.FirstNacenType, s.FirstPercentFormulaGNVLS);
        F(row, "PRICE_OUT")->SetAsCurrency(round(out.toDouble()));
    } else if (col == QLatin1String("PERCENT")) {
        F(row, "PRICE_OUT")->SetAsCurrency(round(Cur(row, "PRICE").toDouble() * (1 + v / 100)));
    } else if (col == QLatin1String("PERCENT_RP")) {
        // The registry price comes first in the list, so PRICE_RP matters only when that one is
        // not above 0.
        const double base = double(FirstMoreThan({Cur(row, "PRICE_REGISTRY").toLongDouble(), Cur(row, "PRICE_RP").toLongDouble()}, 0));
        F(row, "PRICE_OUT")->SetAsCurrency(round(base * (1 + v / 100)));
    } else if (col == QLatin1String("ADVPERCENT")) {
        // The one branch that goes from PRICE_OUT to PRICE: 200 with -10 gives 180 before
        // rounding.
        F(row, "PRICE")->SetAsCurrency(round(Cur(row, "PRICE_OUT").toDouble() * (1 + v / 100)));
    }
    edit.Commit();
}

void ApplyNumber(const QString &column, Currency v, DataSet &row, const TCellEditSettings &s)
{
    const QString col = column.toUpper();
    RowEdit edit(row);
    const qint64 num = F(row, "QUANTITY")->IsNull() ? 0 : F(row, "QUANTITY")->AsLargeInt();
    const int dnmr = Int(row, "QUANTITY_DNMR");
    if (col == QLatin1String("SUMMARY")) {
        F(row, "PRICE")->SetAsCurrency(PerUnit(v, num, dnmr));
    } else if (col == QLatin1String("SUMMARY_WITHOUT_NDS")) {
        // Divided first, then VAT added: 300 for a quantity of 3 at a rate of 20 gives 100, then
        // 120.
        F(row, "PRICE")->SetAsCurrency(AddVAT(PerUnit(v, num, dnmr), Int(row, "NDS"), s.IsNDSOut));
    } else if (col == QLatin1String("PRICE_WITHOUT_NDS")) {
        F(row, "PRICE")->SetAsCurrency(AddVAT(v, Int(row, "NDS"), s.IsNDSOut));
    } else if (col == QLatin1String("PRICE_OUT_WITHOUT_NDS")) {
        F(row, "PRICE_OUT")->SetAsCurrency(AddVAT(v, Int(row, "NDS_OUT"), s.IsNDSOut));
    } else if (col == QLatin1String("PRICE_FIRST_WITH_NDS")) {
        const int nds = Int(row, "NDS");
        F(row, "PRICE_FIRST")
            ->SetAsCurrency(nds == -100 ? v : Currency::fromDouble(R2(v.toDouble() / (1 + nds / 100.0))));
    } else if (col == QLatin1String("PRICE_OUT_DNMR")) {
        // The number typed is the price of one part, the stored one that of the whole: 12.5 with a
        // denominator of 10 gives 125.
        F(row, "PRICE_OUT")->SetAsCurrency(Currency::fromDouble(R4(v.toDouble() * (dnmr == 0 ? 1 : dnmr))));
    }
    edit.Commit();
}

void ApplyQuantity(const QString &text, DataSet &row)
{
    // Parsed before the row is put into edit, so a failure here leaves the row as it was.
    const TRational q = ParseStringToRational(text);
    // Unlike the other two Apply functions, this one never posts: the row stays in edit and the
    // caller finishes it.
    if (row.State() != dsEdit && row.State() != dsInsert)
        row.Edit();
    F(row, "QUANTITY_DNMR")->SetAsInteger(q.Denominator);
    F(row, "QUANTITY")->SetAsLargeInt(q.Numerator);
}

} // namespace celledit
