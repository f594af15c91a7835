/*
 * Builds a Firebird EXECUTE BLOCK that sorts sales into bands, by unit price or by whole document
 * sum, and gives each band its sums, margin and shares of the total. The table of ranges is kept
 * as text, read back in ascending order and checked, then turned into the if/else chain of a local
 * SQL function. The grouped select calls that function twice per row, for the lower and the upper
 * bound, and groups by both. Optional inputs, columns and conditions hang on the same tests in
 * several places, which must agree. As rows arrive, their sums are added to the thread's
 * parameters.
 */
#include "RealizDiapazonBlock.h"

#include "DBThread.h"
#include "DataSet.h"
#include "MoneyText.h"
#include "TreeViewHelper.h"

#include <algorithm>
#include <cmath>

namespace {

const char *const RdEmptyTable = "Не заполнена таблица диапазонов на закладке \"Общие\"";
const char *const RdStartNotBelow = "Начальная цена не больше первой максимальной цены в таблице диапазона";

// Takes off binary noise beyond four decimals before a value is compared or written into the SQL
// text: 0.12346 becomes 0.1235.
double rdRound4(double v) { return std::round(v * 10000.0) / 10000.0; }

// The words that differ between the two kinds.
struct RdKind
{
    const char *Value;     // "price" / "summary": the band function's argument
    const char *Function;  // get_max_price / get_max_summary
    const char *Min, *Max; // result columns of the bounds
    const char *Whole;     // the whole-number test's value and precision
    int Decimals;
};
const RdKind RdPrice = {"price", "get_max_price", "MIN_PRICE", "MAX_PRICE", "price", 4};
const RdKind RdSummary = {"summary", "get_max_summary", "MIN_SUMMARY", "MAX_SUMMARY", "cast(summary as tdbl)", 5};

const RdKind &rdKind(TDiapazonKind k) { return k == TDiapazonKind::Price ? RdPrice : RdSummary; }

} // namespace

// Sorts its own copy and writes "max=step" pairs joined by semicolons, with a zero left blank:
// {500, 0} and {100, 10} become "100=10;500=". ReadDiapazonRanges turns the blank back into 0.
QString WriteDiapazonRanges(std::vector<TDiapazonRange> Ranges)
{
    std::stable_sort(Ranges.begin(), Ranges.end(), [](const auto &a, const auto &b) { return a.Max < b.Max; });
    QStringList parts;
    auto text = [](double v) { return v == 0 ? QString() : zvFloatToStr(v); };
    for (const TDiapazonRange &r : Ranges)
        parts << text(r.Max) + QLatin1Char('=') + text(r.Step);
    return parts.join(QLatin1Char(';'));
}

// Reads the text leniently: a decimal comma is accepted, a pair without "=" has step 0, and an
// unreadable number becomes 0. So "500;100=10" gives {100, 10} and {500, 0}.
std::vector<TDiapazonRange> ReadDiapazonRanges(const QString &Text)
{
    std::vector<TDiapazonRange> r;
    // Splitting an empty text would still yield one piece and so a zero range; the early return
    // keeps the list empty, which CheckRealizDiapazon tests for.
    if (Text.trimmed().isEmpty())
        return r;
    auto number = [](QString s) {
        s = s.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = s.toDouble(&ok);
        return ok ? v : 0.0;
    };
    for (const QString &pair : Text.split(QLatin1Char(';'))) {
        const int eq = pair.indexOf(QLatin1Char('='));
        r.push_back({number(eq < 0 ? pair : pair.left(eq)), eq < 0 ? 0.0 : number(pair.mid(eq + 1))});
    }
    std::stable_sort(r.begin(), r.end(), [](const auto &a, const auto &b) { return a.Max < b.Max; });
    return r;
}

// Returns the message to show, or an empty string when the ranges can be used. The first range is
// taken as the smallest, so the list must already be sorted by Max.
QString CheckRealizDiapazon(const TRealizDiapazonParams &P)
{
    if (P.Ranges.empty())
        return QString::fromUtf8(RdEmptyTable);
    // A start price of 0 means none and is not compared. Equality is refused too: bands exclude
    // their lower bound, so a start of 100 with a first maximum of 100 would leave that range
    // empty.
    if (P.StartPrice > 0 && !(P.Ranges.front().Max > P.StartPrice))
        return QString::fromUtf8(RdStartNotBelow) + QStringLiteral("\r\nНеобходимо исправить");
    return QString();
}

// Each range covers the values above the previous maximum up to its own, cut into bands of Step or
// left whole when Step is 0. With {100, 10} and {500, 0} from 0, a value of 25 gives bounds 20 and
// 30, and 300 gives 100 and 500. Ranges must be sorted by Max. Upper, if given, receives the last
// maximum used.
QStringList RealizDiapazonBranches(TDiapazonKind Kind, const std::vector<TDiapazonRange> &Ranges, double StartPrice, QString *Upper)
{
    const RdKind &k = rdKind(Kind);
    const QString v = QString::fromLatin1(k.Value), whole = QString::fromLatin1(k.Whole);
    QStringList out;
    double low = rdRound4(StartPrice);
    for (const TDiapazonRange &r : Ranges) {
        // Ranges that end at or below the start, and repeated maxima, hold no values and get no
        // branch; low stays where it was.
        if (!(r.Max > low))
            continue;
        const QString M = zvFloatToStr(r.Max), L = zvFloatToStr(low);
        const double step = rdRound4(r.Step);
        // Testing the output rather than the loop position means that skipped leading ranges leave
        // no "else" without an "if".
        if (!out.isEmpty())
            out << QStringLiteral("  else");
        // Only the upper limit is tested, because smaller values were taken by the branches before
        // and values up to the start price are removed by the query's where clause.
        out << QStringLiteral("  if(%1 <= %2) then").arg(v, M);
        if (step > 0) {
            const QString T = zvFloatToStr(step);
            // A value lying exactly on a step edge closes its band: with step 10 from 0, 20 gives
            // 10 and 20, not 20 and 30. Rounding the quotient lets a tiny division error still
            // count as whole. Other values go up to the next edge, capped by the range's maximum:
            // with a maximum of 105, 103 gives 100 and 105.
            out << QStringLiteral("    if(round((%1-%2) / %3,%4)=round((%1-%2) / %3))").arg(whole, L, T).arg(k.Decimals)
                << QStringLiteral("      then return %1 - iif(get_max=0,%2,0);").arg(v, T)
                << QStringLiteral("    else return minvalue(%1,(trunc((%2-%3)/%4)+1)*%4+%3").arg(M, v, L, T)
                << QStringLiteral("        - iif(get_max=0,%1,0));").arg(T);
        } else {
            // Without a step the whole range is one band, from the previous maximum to its own.
            out << QStringLiteral("    return iif(get_max=1,%1,").arg(M) << QStringLiteral("               %1);").arg(L);
        }
        low = r.Max;
    }
    // If no range was used, this is the rounded start price.
    if (Upper)
        *Upper = CurrToStrPoint(Currency::fromDouble(low));
    return out;
}

// The price kind sums invoice rows by their unit price; the other kind sums whole documents by
// their total and also counts them. Ranges should have passed CheckRealizDiapazon first.
void BuildRealizDiapazonSQL(const TRealizDiapazonParams &P, TDBThread &T)
{
    const bool price = P.Kind == TDiapazonKind::Price;
    const RdKind &k = rdKind(P.Kind);
    const QString min = QString::fromLatin1(k.Min), max = QString::fromLatin1(k.Max);
    // Without the split by storage this is empty, and the shares "of storage" are then computed
    // over all rows, just like the shares of all.
    const QString part = P.DivStorages ? QStringLiteral("partition by ID_STORAGE") : QString();

    // ---- header
    T.AddSQL(QStringLiteral("execute block(P_EMPTY smallint = :P_EMPTY"));
    // The date is declared only when set, and the condition on date_doc further down uses the same
    // test; if they differed, the query would name an undeclared variable.
    if (P.MinDate != 0) {
        T.AddSQL(QStringLiteral(",P_MIN_DATE date = :P_MIN_DATE"));
        T.SetParam(QStringLiteral("p_min_date"), Variant::fromDateTime(P.MinDate));
    }
    if (P.MaxDate != 0) {
        T.AddSQL(QStringLiteral(",P_MAX_DATE date = :P_MAX_DATE"));
        T.SetParam(QStringLiteral("p_max_date"), Variant::fromDateTime(P.MaxDate));
    }
    // The typed storage text counts only when no storage is chosen by ID; the checked tree is used
    // only when neither is given.
    const bool byName = P.StorageID == 0 && !P.StorageText.trimmed().isEmpty();
    if (byName) {
        T.AddSQL(QStringLiteral(",P_NAME_STORAGE TNAME_NULL = :P_NAME_STORAGE"));
        T.SetParam(QStringLiteral("P_NAME_STORAGE"), Variant(P.StorageText.trimmed()));
    }
    T.AddSQL(QStringLiteral(")"));
    T.AddSQL(QStringLiteral("returns (%1 TMONEY,%2 TMONEY,ID_STORAGE TID, NAME_STORAGE TNAME_NULL").arg(min, max));
    T.AddSQL(QStringLiteral(",SUMMARY TMONEY_NULL,SUMMARY_SUP TMONEY_NULL,SUMMARY_MARGIN TMONEY_NULL"));
    T.AddSQL(QStringLiteral(",PERCENT TDBL,PERCENT_MARGIN_OF_ALL TDBL,PERCENT_SUMMARY_OF_ALL TDBL,PERCENT_MARGIN_OF_STORAGE TDBL,"
                            "PERCENT_SUMMARY_OF_STORAGE TDBL"));
    if (!price)
        T.AddSQL(QStringLiteral(",CNT_DOC integer,AVG_SUMMARY TMONEY_NULL"));
    T.AddSQL(QStringLiteral(")"));
    T.AddSQL(QStringLiteral("as"));

    // ---- the band function
    QString upper;
    // Built before the query because the where clause needs the upper limit it returns.
    const QStringList branches = RealizDiapazonBranches(P.Kind, P.Ranges, P.StartPrice, &upper);
    T.AddSQL(QStringLiteral("declare function %1(%2 TMONEY,GET_MAX smallint) returns TMONEY")
                 .arg(QLatin1String(k.Function), QString::fromLatin1(k.Value).toUpper()));
    T.AddSQL(QStringLiteral("as"));
    T.AddSQL(QStringLiteral("begin"));
    for (const QString &b : branches)
        T.AddSQL(b);
    // With no branches there is no "if" for an "else" to follow, so the function simply returns 0.
    T.AddSQL(branches.isEmpty() ? QStringLiteral("  return 0;") : QStringLiteral("  else return 0;"));
    T.AddSQL(QStringLiteral("end"));

    // ---- body: the bands with their shares
    const QString margin = price ? QStringLiteral("SUMMARY_MARGIN") : QStringLiteral("(SUMMARY-SUMMARY_SUP)");
    // The price query already delivers the margin as a column; for documents it is a difference.
    // The first form has brackets because a division follows it directly, while this one stands
    // inside sum().
    const QString marginSum = price ? QStringLiteral("SUMMARY_MARGIN") : QStringLiteral("SUMMARY-SUMMARY_SUP");
    T.AddSQL(QStringLiteral("begin"));
    if (price) {
        // The inner columns pass through in their own order: bounds, storage if split, then the
        // three sums. The into list depends on that order.
        T.AddSQL(QStringLiteral("  for select a.*"));
    } else {
        T.AddSQL(QStringLiteral("  for select a.MIN_SUMMARY,MAX_SUMMARY"));
        if (P.DivStorages)
            T.AddSQL(QStringLiteral("     ,ID_STORAGE"));
        T.AddSQL(QStringLiteral("     ,SUMMARY,SUMMARY_SUP"));
        T.AddSQL(QStringLiteral(",(SUMMARY-SUMMARY_SUP) as SUMMARY_MARGIN"));
    }
    T.AddSQL(QStringLiteral(",(SUMMARY/nullif(SUMMARY_SUP,0) - 1)* 100 as PERCENT"));
    // The window sum runs over the grouped rows, so it is the margin of all bands together:
    // margins of 30 and 90 give shares of 25 and 75. A total of 0 gives an empty share.
    T.AddSQL(QStringLiteral(",(%1 / nullif(sum(%2) over(),0) )*100 as PERCENT_MARGIN_OF_ALL").arg(margin, marginSum));
    T.AddSQL(QStringLiteral(",(SUMMARY / nullif(sum(SUMMARY) over(),0) )*100 as PERCENT_SUMMARY_OF_ALL"));
    T.AddSQL(QStringLiteral(",(%1 / nullif(sum(%2) over(%3),0) )*100 as PERCENT_MARGIN_OF_STORAGE").arg(margin, marginSum, part));
    T.AddSQL(QStringLiteral(",(SUMMARY / nullif(sum(SUMMARY) over(%1),0) )*100 as PERCENT_SUMMARY_OF_STORAGE").arg(part));
    if (!price) {
        T.AddSQL(QStringLiteral(",CNT_DOC"));
        T.AddSQL(QStringLiteral(",SUMMARY / nullif(CNT_DOC,0) as AVG_SUMMARY"));
    }
    T.AddSQL(QStringLiteral("  from ("));
    if (price) {
        T.AddSQL(QStringLiteral("   select get_max_price(ir.price,0) as MIN_PRICE, get_max_price(ir.price,1) as MAX_PRICE"));
        if (P.DivStorages)
            T.AddSQL(QStringLiteral("   ,i.id_storage"));
        T.AddSQL(QStringLiteral("     ,sum(ir.price * ir.quantity / coalesce(ir.quantity_dnmr,1)) as SUMMARY"));
        T.AddSQL(QStringLiteral("     ,sum(cards.price * ir.quantity / coalesce(ir.quantity_dnmr,1)) as SUMMARY_SUP"));
        // A missing cost counts as 0 here, so a row without a card adds its full amount to the
        // margin. Subtracting the two sums instead would give null for a band where no row has a
        // cost.
        T.AddSQL(QStringLiteral("     ,sum((ir.price - coalesce(cards.price,0)) * ir.quantity / coalesce(ir.quantity_dnmr,1)) as SUMMARY_MARGIN"));
        T.AddSQL(QStringLiteral("  from out_invoices i"));
        T.AddSQL(QStringLiteral("  join out_invoices_rows ir on ir.id_out_invoices = i.id"));
        // The outer joins keep sale rows that have no incoming row or card, so their amounts still
        // count in SUMMARY.
        T.AddSQL(QStringLiteral("  left join in_invoices_rows iir on ir.id_in_Invoices_rows = iir.id"));
        T.AddSQL(QStringLiteral("  left join cards on iir.id_cards = cards.id"));
        // Limits the rows to what the bands cover, above the start price and up to the last
        // maximum; higher prices would otherwise gather in a band with both bounds 0.
        T.AddSQL(QStringLiteral("  where ir.price <=") + upper);
        if (P.StartPrice != 0)
            T.AddSQL(QStringLiteral("    and ir.price > ") + CurrToStrPoint(Currency::fromDouble(P.StartPrice)));
    } else {
        T.AddSQL(QStringLiteral("   select get_max_summary(i.summary_price,0) as MIN_SUMMARY, get_max_summary(i.summary_price,1) as MAX_SUMMARY"));
        if (P.DivStorages)
            T.AddSQL(QStringLiteral("   ,i.id_storage"));
        T.AddSQL(QStringLiteral("     ,sum(i.summary_price) as SUMMARY"));
        // The cost is fetched by a subquery per document. Joining the invoice rows instead would
        // repeat the document's sum once per row and inflate both SUMMARY and the document count.
        T.AddSQL(QStringLiteral("     ,sum(coalesce((select sum(cards.price * ir.quantity / coalesce(ir.quantity_dnmr,1))"));
        T.AddSQL(QStringLiteral("           from out_invoices_rows ir"));
        T.AddSQL(QStringLiteral("           left join in_invoices_rows iir on ir.id_in_Invoices_rows = iir.id"));
        T.AddSQL(QStringLiteral("           left join cards on iir.id_cards = cards.id"));
        T.AddSQL(QStringLiteral("           where ir.id_out_invoices = i.id"));
        T.AddSQL(QStringLiteral("          ),0)) as SUMMARY_SUP"));
        T.AddSQL(QStringLiteral("     ,count(*) as CNT_DOC"));
        T.AddSQL(QStringLiteral("  from out_invoices i"));
        T.AddSQL(QStringLiteral("  where i.SUMMARY_PRICE <=") + upper);
        if (P.StartPrice != 0)
            T.AddSQL(QStringLiteral("    and i.SUMMARY_PRICE > ") + CurrToStrPoint(Currency::fromDouble(P.StartPrice)));
    }
    if (P.MinDate != 0)
        T.AddSQL(QStringLiteral("    and i.date_doc >= :p_min_date"));
    if (P.MaxDate != 0)
        T.AddSQL(QStringLiteral("    and i.date_doc <= :p_max_date"));
    if (P.StorageID != 0)
        T.AddSQL(QStringLiteral("    and i.id_storage = ") + QString::number(P.StorageID));
    else if (byName)
        T.AddSQL(QStringLiteral("    and i.id_storage in (select id from orgs where is_storage = 1 and name containing :p_name_storage)"));
    else if (P.Storages && P.Storages->CheckedCount() > 0)
        T.AddSQL(QStringLiteral("    and ") + P.Storages->GenCheckedSQL(QStringLiteral("i.id_storage"), &T.IDArr()));
    if (P.Reasons && P.Reasons->CheckedCount() > 0)
        T.AddSQL(QStringLiteral("    and ") + P.Reasons->GenCheckedSQL(QStringLiteral("i.id_doc_reasons"), &T.IDArr()));
    // The two bounds identify a band; the storage is the third column only when the rows are split
    // by it, so it is grouped on the same condition.
    T.AddSQL(QStringLiteral("  group by 1,2"));
    if (P.DivStorages)
        T.AddSQL(QStringLiteral("  ,3"));
    T.AddSQL(QStringLiteral(") a"));
    // The numbers are column positions. Column 3 is the storage when the rows are split by it and
    // SUMMARY otherwise, so the first two orders then sort by the sum in its place.
    const char *const orders[] = {"  order by 1,2,3", "  order by 3,1,2", "  order by SUMMARY desc", "  order by SUMMARY_MARGIN desc",
                                  "  order by PERCENT_MARGIN_OF_ALL desc"};
    // An index outside the list takes the nearest order: -1 gives the first and 9 the last.
    T.AddSQL(QLatin1String(orders[std::clamp(P.Order, 0, 4)]));
    // Variables are filled by position, so this list repeats the select's order, with the storage
    // and the document columns under the same conditions.
    T.AddSQL(QStringLiteral("  into :%1,:%2").arg(min, max));
    if (P.DivStorages)
        T.AddSQL(QStringLiteral("    ,:ID_STORAGE"));
    T.AddSQL(QStringLiteral("    ,:SUMMARY,:SUMMARY_SUP,:SUMMARY_MARGIN,:PERCENT,:PERCENT_MARGIN_OF_ALL,:PERCENT_SUMMARY_OF_ALL,"
                            ":PERCENT_MARGIN_OF_STORAGE,:PERCENT_SUMMARY_OF_STORAGE"));
    if (!price)
        T.AddSQL(QStringLiteral("    ,:CNT_DOC,:AVG_SUMMARY"));
    T.AddSQL(QStringLiteral("  do begin"));
    // Without the split by storage nothing fills ID_STORAGE, so the name stays null as well.
    T.AddSQL(QStringLiteral("     if(id_storage is null) then NAME_STORAGE = NULL;"));
    T.AddSQL(QStringLiteral("     else select name from orgs where id = :ID_STORAGE into :NAME_STORAGE;"));
    T.AddSQL(QStringLiteral("     suspend;"));
    T.AddSQL(QStringLiteral("  end"));
    T.AddSQL(QStringLiteral("end"));

    // Keeps every row and adds up its three amounts. A sale falls into just one band, so the
    // parameters end as totals of the report; an empty amount adds 0. Percentages are left out
    // because they cannot be summed.
    T.OnGetRecord = [](TDBThread *Sender, DataSet *ds, bool &CanAdd) {
        CanAdd = true;
        for (const char *name : {"SUMMARY", "SUMMARY_SUP", "SUMMARY_MARGIN"}) {
            Field *f = ds->FieldByName(QLatin1String(name));
            Sender->AddParamValue(QLatin1String(name), Variant(f->IsNull() ? 0.0 : f->AsFloat()));
        }
    };
}
