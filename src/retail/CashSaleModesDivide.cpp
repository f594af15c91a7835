// A certificate smaller than the receipt: rows worth the certificate keep no fixed reason (they
// take the receipt's certificate reason) and rows worth the rest carry the cash reason, one row
// split in two where the sums demand it. The most expensive rows move to cash first, whole
// packages first; what is left moves as a fraction of a package (six decimals) from the
// cheapest row up.
//
// A split row's cash part keeps the row's lot: both parts are sold from the lot together, so
// the lot's balance falls by the whole original quantity once the receipt is saved.
#include "CashSaleModes.h"
#include "CashReceiptRows.h"

#include "CashDeskPrivate.h"
#include "DM.h"
#include "Field.h"
#include "zvCursorUnit.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace cashdesk;

namespace {

// Price times quantity in money, rounded to the money's 1/10,000.
Currency Worth(const TRational &q, Currency price)
{
    if (q.Denominator == 0)
        return Currency();
    const __int128 v = __int128(price.raw()) * q.Numerator;
    const __int128 d = q.Denominator;
    __int128 r = v / d;
    const __int128 rest = v % d;
    if (rest * 2 >= d)
        ++r;
    else if (rest * 2 <= -d)
        --r;
    return Currency::fromRaw(int64_t(r));
}

// rest / price rounded to six decimals, as a reduced fraction.
TRational SixDecimals(Currency rest, Currency price)
{
    const __int128 scaled = __int128(rest.raw()) * 1000000;
    __int128 n = scaled / price.raw();
    if ((scaled % price.raw()) * 2 >= price.raw())
        ++n;
    const int64_t num = int64_t(n), den = 1000000;
    const int64_t g = std::gcd(num, den);
    return MakeRational(num / g, int32_t(den / g));
}

struct WorkRow
{
    Variant Primary;
    Currency Price;
    TRational Amount, Amount1;
};

} // namespace

void TCashSaleModes::DivideCashWithSummary(Currency Summary, const QString &DivideID_DOC_REASONS)
{
    TWaitCursor wait;
    const bool oldDisable = FReceipt.QuantityChangesOff();
    FReceipt.SetQuantityChangesOff(true);
    FReceipt.Table().DisableControls();
    struct Restore
    {
        TCashReceipt &r;
        bool old;
        ~Restore()
        {
            r.SetQuantityChangesOff(old);
            r.Table().EnableControls();
        }
    } restore{FReceipt, oldDisable};

    auto f = [this](const char *n) { return FReceipt.Table().FieldByName(QString::fromLatin1(n)); };
    std::vector<WorkRow> rows;
    Currency total;
    {
        MemDataSet c;
        c.CloneCursor(FReceipt.Table());
        for (c.First(); !c.Eof(); c.Next()) {
            WorkRow w;
            w.Primary = c.FieldByName(QStringLiteral("IDPRIMARY"))->Value();
            w.Price = c.FieldByName(QStringLiteral("PRICE"))->AsCurrency();
            w.Amount = RationalOf(c.FieldByName(QStringLiteral("QUANTITY"))->Value(),
                                  c.FieldByName(QStringLiteral("QUANTITY_DNMR"))->Value());
            w.Amount1 = RationalInit(0);
            total = total + Worth(w.Amount, w.Price);
            rows.push_back(w);
        }
    }
    // Cheapest first; the most expensive is walked from the end.
    std::stable_sort(rows.begin(), rows.end(), [](const WorkRow &a, const WorkRow &b) { return a.Price < b.Price; });
    Currency rest = total - Summary;
    const TRational zero = RationalInit(0), one = RationalInit(1);
    for (auto it = rows.rbegin(); it != rows.rend() && rest > Currency(); ++it) {
        const Currency worth = Worth(it->Amount, it->Price);
        if (rest >= worth) {
            it->Amount1 = it->Amount;
            it->Amount = zero;
            rest = rest - worth;
        } else if (it->Amount > one && it->Price > Currency()) {
            const int64_t k = rest.raw() / it->Price.raw();
            it->Amount1 = RationalInit(k);
            it->Amount = it->Amount - it->Amount1;
            rest = rest - it->Price * k;
        }
    }
    for (auto it = rows.begin(); it != rows.end() && rest > Currency(); ++it) {
        if (!(it->Amount > zero) || !(it->Price > Currency()))
            continue;
        const Currency worth = Worth(it->Amount, it->Price);
        if (rest >= worth) {
            it->Amount1 = it->Amount1 + it->Amount;
            it->Amount = zero;
            rest = rest - worth;
        } else {
            const TRational t = SixDecimals(rest, it->Price);
            it->Amount1 = it->Amount1 + t;
            it->Amount = it->Amount - t;
            rest = Currency();
        }
    }
    const qint64 cashReason = DivideID_DOC_REASONS.trimmed().toLongLong();
    auto codeOf = [](qint64 reason) {
        return DM()->QueryValue(QStringLiteral("select code from doc_reasons where id = :id"), {Variant(reason)});
    };
    auto setReason = [&](qint64 reason) {
        f("ID_DOC_REASONS")->SetAsLargeInt(reason);
        f("CODE_DOC_REASONS")->SetValue(codeOf(reason));
    };
    for (const WorkRow &w : rows) {
        if (!FReceipt.Table().Locate(QStringLiteral("IDPRIMARY"), w.Primary))
            continue;
        const qint64 own = f("ID_DOC_REASONS")->AsLargeInt();
        if (w.Amount == zero) {
            FReceipt.Table().Edit();
            setReason(own != 0 ? own : cashReason);
            FReceipt.Table().Post();
        } else if (w.Amount1 > zero) {
            FReceipt.Table().Edit();
            FRows.SetQuantity(w.Amount);
            f("ID_DOC_REASONS")->Clear();
            f("CODE_DOC_REASONS")->Clear();
            FReceipt.Table().Post();
            // The copy: every field of the row but its key, the cash part of the quantity.
            std::vector<Variant> values;
            for (int i = 0; i < FReceipt.Table().FieldCount(); ++i)
                values.push_back(FReceipt.Table().Fields(i)->Value());
            FReceipt.Table().Append();
            for (int i = 0; i < FReceipt.Table().FieldCount(); ++i) {
                Field *x = FReceipt.Table().Fields(i);
                if (x->FieldName().compare(QStringLiteral("IDPRIMARY"), Qt::CaseInsensitive) != 0 && x->Kind() == fkData)
                    x->SetValue(values[size_t(i)]);
            }
            FRows.SetQuantity(w.Amount1);
            setReason(own != 0 ? own : cashReason);
            FReceipt.Table().Post();
        } else if (own != 0) {
            FReceipt.Table().Edit();
            f("ID_DOC_REASONS")->Clear();
            f("CODE_DOC_REASONS")->Clear();
            FReceipt.Table().Post();
        }
    }
}
