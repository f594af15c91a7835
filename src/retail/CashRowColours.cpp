/*
 * Works out which colour rules apply to one row and, for a price column, whether the price is to
 * be marked. The rules are tested in a fixed order and collected in Rules, so a row can carry
 * several. The helpers treat an absent field and a null one alike, as unset, zero or empty text,
 * so a row may lack some of the columns.
 */
#include "CashRowColours.h"

#include "DataSet.h"
#include "Field.h"

#include <cmath>

namespace {

Field *field(const DataSet &Row, const char *name) { return Row.FindField(QString::fromLatin1(name)); }

bool isSet(const DataSet &Row, const char *name)
{
    Field *f = field(Row, name);
    return f && !f->IsNull();
}

bool negative(const DataSet &Row, const char *name)
{
    Field *f = field(Row, name);
    return f && !f->IsNull() && f->AsLargeInt() < 0;
}

double number(const DataSet &Row, const char *name)
{
    Field *f = field(Row, name);
    return f && !f->IsNull() ? f->AsFloat() : 0;
}

QString text(const DataSet &Row, const char *name)
{
    Field *f = field(Row, name);
    return f && !f->IsNull() ? f->AsString() : QString();
}

} // namespace

TCashCellColours CashRowColourRules(const DataSet &Row, const QString &Column, DateTime Today,
                                    const TCashRowColourSettings &Settings)
{
    TCashCellColours r;
    QStringList &rules = r.Rules;
    // 1. a laboratory action
    if (!text(Row, "ACTION_LAB").isEmpty())
        rules << QStringLiteral("ACTION_LAB");
    // 2. a marked goods without its code
    if (Field *need = field(Row, "NeedMark"); need && !need->IsNull() && need->AsBoolean()
        && text(Row, "MARKS_BARCODES").isEmpty() && text(Row, "MARKS_SGTIN").isEmpty())
        rules << QStringLiteral("NEEDMARK");
    // 3. balances, else the quantity
    if (negative(Row, "BALANCE") || negative(Row, "BALANCE_CARD") || negative(Row, "BALANCE_FUTURE")
        || negative(Row, "BALANCE_FUTURE_CARD"))
        rules << QStringLiteral("BALANCE_NEGATIVE");
    else {
        // Reached only when no balance is negative, so a row gets at most one of these two rules.
        // A missing column counts as 0 and gives QUANTITY_BAD.
        const qint64 q = field(Row, "QUANTITY") ? field(Row, "QUANTITY")->AsLargeInt() : 0;
        const qint64 goods = field(Row, "ID_GOODS") ? field(Row, "ID_GOODS")->AsLargeInt() : 0;
        if (q <= 0 || goods == 0)
            rules << QStringLiteral("QUANTITY_BAD");
    }
    // 4. expiry
    if (isSet(Row, "SHELF_LIFE")) {
        // Times of day are cut off so that whole days are compared. With 10 warning days and today
        // as day 100, a shelf life of day 109 is marked because 110 > 109, while day 110 is not.
        const double shelf = std::floor(field(Row, "SHELF_LIFE")->AsDateTime());
        const double today = std::floor(Today);
        if (today == shelf)
            rules << QStringLiteral("SHELF_LIFE_DAYS");
        else if (Settings.ShelfLifeDaysC < 1) {
            if (today > shelf)
                rules << QStringLiteral("SHELF_LIFE");
        } else if (today + Settings.ShelfLifeDaysC > shelf)
            rules << QStringLiteral("SHELF_LIFE_DAYS");
    }
    // 5. on prescription
    if (number(Row, "ISRECEPTED") != 0)
        rules << QStringLiteral("RECEPTED");
    // 6. fixed discounts active now
    if (Settings.FixedDiscountsActive && (isSet(Row, "FIXED_DISCOUNTS") || isSet(Row, "FIXED_DISCOUNTS_SUMMARY")))
        rules << QStringLiteral("FIXEDDISCOUNTS");
    // 8. a price that is not whole kopecks
    if (Column.compare(QLatin1String("PRICE"), Qt::CaseInsensitive) == 0
        || Column.compare(QLatin1String("PRICE_DNMR"), Qt::CaseInsensitive) == 0) {
        if (Field *f = Row.FindField(Column); f && !f->IsNull()) {
            // Whole kopecks leave no remainder: 12.34 is 123400, while 12.345 is 123450 and leaves
            // 50.
            const qint64 raw = f->AsCurrency().raw(); // 1/10,000
            r.PriceMaroon = raw % 100 != 0;
        }
    }
    // 9. above the maximum price
    const double maxPrice = number(Row, "MAXPRICE"), price = number(Row, "PRICE");
    // A maximum of 0 or none switches both checks off. MAXPERCENT goes first: a price of 120 with
    // a maximum of 110 and a PRICE_REGISTRY of 90 gets that rule alone.
    if (maxPrice != 0) {
        const double first = number(Row, "PRICE_FIRST"), registry = number(Row, "PRICE_REGISTRY"),
                     rp = number(Row, "PRICE_RP");
        if ((first > 0 || registry > 0 || rp > 0) && price > maxPrice)
            rules << QStringLiteral("MAXPERCENT");
        else if ((registry != 0 || rp != 0) && price > number(Row, "MAXPRICE_REG"))
            rules << QStringLiteral("MAXPERCENT_REG");
    }
    // 10. a disabled incoming reason
    const QString reason = text(Row, "CODE_DOC_REASONS_IN");
    // The callback is optional, so it is tested before it is called.
    if (!reason.isEmpty() && Settings.DocReasonIsDisabled && Settings.DocReasonIsDisabled(reason))
        rules << QStringLiteral("DISABLED_DOC_REASONS_IN");
    return r;
}
