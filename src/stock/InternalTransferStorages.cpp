/*
 * Prepares and maintains the table from which goods are moved from one donor storage to several
 * receiving ones. CheckTransferInput settles the receivers and the number of days;
 * BuildTransferQuery relies on both and returns text, parameters and ID lists. On the loaded
 * table, ordering and filtering work through the columns TAG_ORDER and TAG_FILTER: a pass computes
 * the tag of each row, then an index or a filter handler reads it. Quantities are kept as
 * fractions, and the money totals are either summed from the rows or moved by the difference of
 * one edited row.
 */
#include "InternalTransferStorages.h"

#include "Field.h"
#include "MemDataSet.h"
#include "Rational.h"
#include "zvStringUtils.h"

#include <QHash>
#include <QPair>

#include <cmath>

namespace {

const QString kNoDonor = QStringLiteral("Необходимо указать склад-донор (закладка \"Склады\")");
const QString kNoReceivers = QStringLiteral("Необходимо указать склады-получатели товара (закладка \"Склады\")");
const QString kNoDays = QStringLiteral(
    "Указано, что надо брать скорость продаж из движения, но не указано количество дней, за которое нужно это "
    "движение рассчитывать (закладка \"Общие\")");

// Has to stay equal to the 1000000 the statement yields for BALANCE_DAYS and BALANCE_DAYS1 when
// there is no speed or no balance to divide; TransferDaysText shows it as X.
constexpr int kNoSales = 1000000;

struct OrderDef
{
    const char *fields;
    const char *desc;
};
// The position in this array is the item's index in TransferOrderItems. Each field list starts
// with ID_GOODS, because ApplyTransferOrder numbers the rows of one goods as a consecutive run,
// and ends with ID_STORAGE1 to settle ties.
const OrderDef kOrders[] = {
    {"ID_GOODS;SPEED1;ID_STORAGE1", "SPEED1"},
    {"ID_GOODS;BALANCE_DAYS1;SPEED;ID_STORAGE1", ""},
    {"ID_GOODS;BALANCE1;ID_STORAGE1", ""},
    {"ID_GOODS;DAYS_WITHOUT_OUT1;ID_STORAGE1", ""},
};

Field *fld(MemDataSet &t, const char *name) { return t.FieldByName(QLatin1String(name)); }

double dbl(MemDataSet &t, const char *name)
{
    Field *f = fld(t, name);
    return f->IsNull() ? 0.0 : f->AsFloat();
}

void setTag(MemDataSet &t, const char *name, int value)
{
    Field *f = fld(t, name);
    if (!f->IsNull() && f->AsInteger() == value)
        return;
    t.Edit();
    f->SetAsInteger(value);
    t.Post();
}

} // namespace

// Multiplies before dividing, in 128 bits so that the product cannot overflow, and rounds halves
// away from zero. For the fraction 1/4 and a raw price of 10, q is 2 and r is 2; twice r reaches
// d, so the result is 3, and a raw price of -10 gives -3. A denominator of 0 or less counts as 1.
// The quotient must fit into 64 bits.
Currency FractionTimesPrice(qint64 n, qint64 d, Currency price)
{
    if (d <= 0)
        d = 1;
    const __int128 p = __int128(n) * price.raw();
    __int128 q = p / d;
    const __int128 r = p % d;
    if ((r < 0 ? -r : r) * 2 >= d)
        q += p < 0 ? -1 : 1;
    return Currency::fromRaw(qint64(q));
}

const char *const TransferOrderItems[4] = {"Скорость (по убыванию)", "Дней осталось;Скорость", "Остаток",
                                           "Дней без продаж"};

// Changes its argument: the donor is struck from the receivers, so donor 5 with receivers 5 and 8
// leaves only 8. Otherwise the donor would get a row of its own in the query, since pairs are
// built for each receiver. The first two warnings end the check at once.
TTransferCheck CheckTransferInput(TTransferInput &In)
{
    TTransferCheck r;
    if (In.Donor == 0) {
        r.Warning = kNoDonor;
        return r;
    }
    r.DonorUnchecked = In.Receivers.removeAll(In.Donor) > 0;
    if (In.Receivers.isEmpty()) {
        r.Warning = kNoReceivers;
        return r;
    }
    // Days, when set, takes precedence over DaysOut. A result of 0 is refused only for
    // SpeedFormula 1, where the statement divides by N; otherwise the statement is built without
    // the sales.
    r.N = In.Days != 0 ? In.Days : In.DaysOut;
    if (r.N == 0 && In.SpeedFormula == 1)
        r.Warning = kNoDays;
    return r;
}

// One statement for the whole table, each source read once: the balance register of the donor
// and the receiving storages, the period's sales of those storages through the date index, and
// the pairs of the donor's goods with a balance and the receiving storages, grouped by goods and
// storage; the donor's figures reach each receiving storage's row through a window over the goods,
// the register's speeds and prices by their key. Whole balances are added by SUM; a goods and
// storage with a fractional lot takes its balance from GET_BALANCES1, as every pair did before.
// The rows and columns are those of the former per-goods block: a row for every receiving
// storage and every goods with a balance at the donor.
TTransferQuery BuildTransferQuery(const TTransferInput &In, int N, DateTime Today)
{
    TTransferQuery q;
    const QString n = QString::number(N);
    const bool division = In.SpeedFormula == 1;
    // In Firebird adding 0 keeps an index on this column out of the plan, so it does not compete
    // with the one on the date. An empty list yields no condition, and sales are then counted
    // whatever their reason.
    const QString reasons = In.Reasons.isEmpty() ? QString() : GenIDsInSQL(QStringLiteral("i.id_doc_reasons + 0"), In.Reasons, In.ReasonsTag);
    if (!reasons.isEmpty())
        q.IDArr.Add(0, In.ReasonsTag, In.Reasons);
    auto receiver = [&](const QString &field) { return GenIDsInSQL(field, In.Receivers, In.ReceiversTag); };
    q.IDArr.Add(0, In.ReceiversTag, In.Receivers);
    // Marks a lot as fractional: a denominator of null, 0 or 1 gives 0, any other gives 1. One
    // marked lot is enough to send its goods and storage to get_balances1, since numerators over
    // different denominators cannot be summed.
    const QString whole = QStringLiteral("iif(coalesce(%1, 0) in (0, 1), 0, 1)");

    QStringList s;
    s << QStringLiteral("select cast(w.id_goods as TID) as ID_GOODS, cast(g.name as TNAME) as NAME, cast(g.code as TNN) as CODE,")
      << QStringLiteral("  cast(g.units as varchar(50)) as UNITS,")
      << QStringLiteral("  cast(null as TQUANTITY) as QUANTITY, cast(null as TQUANTITY) as QUANTITY_DNMR, cast(null as varchar(100)) as QUANTITY_STRING,")
      << QStringLiteral("  cast(null as TQUANTITY) as QUANTITY1, cast(null as TQUANTITY) as QUANTITY_DNMR1, cast(null as varchar(100)) as QUANTITY_STRING1,")
      << QStringLiteral("  cast(w.d_balance as TQUANTITY) as BALANCE, cast(w.d_dnmr as TDNMR) as BALANCE_DNMR,")
      << QStringLiteral("  cast(get_rational_norm_string(w.d_balance, w.d_dnmr) as varchar(100)) as BALANCE_STRING,")
      << QStringLiteral("  cast(d.price_current as TMONEY_NULL) as PRICE,")
      << QStringLiteral("  cast(w.d_out as TDBL) as QUANTITY_OUT, cast(w.d_date as date) as MAX_DATE_OUT,")
      << QStringLiteral("  cast(datediff(day from w.d_date to current_date) as integer) as DAYS_WITHOUT_OUT,");
    // Sales of 60 over 30 days make a speed of 2, and a balance of 100 then lasts 100 / (60 / 30)
    // = 50 days. The inner nullif turns zero sales into null instead of a division by zero, and
    // the outer one does the same to a zero result, so both cases end as 1000000.
    if (division)
        s << QStringLiteral("  cast(w.d_out / ") + n + QStringLiteral(" as TDBL) as SPEED, cast(d.abc as varchar(10)) as ABC,")
          << QStringLiteral("  cast(round(coalesce(nullif(w.d_balance / (nullif(w.d_out, 0) / ") + n +
                 QStringLiteral("), 0), 1000000)) as integer) as BALANCE_DAYS,");
    else
        s << QStringLiteral("  cast(d.speed as TDBL) as SPEED, cast(d.abc as varchar(10)) as ABC,")
          << QStringLiteral("  cast(round(coalesce(nullif(w.d_balance / (nullif(w.d_out, 0) / 120), 0), 1000000)) as integer) as BALANCE_DAYS,");
    s << QStringLiteral("  cast(w.balance as TQUANTITY) as BALANCE1, cast(w.dnmr as TDNMR) as BALANCE_DNMR1,")
      << QStringLiteral("  cast(get_rational_norm_string(w.balance, w.dnmr) as varchar(1000)) as BALANCE_STRING1,")
      << QStringLiteral("  cast(w.q_out as TDBL) as QUANTITY_OUT1, cast(w.max_date as date) as MAX_DATE_OUT1,")
      << QStringLiteral("  cast(datediff(day from w.max_date to current_date) as integer) as DAYS_WITHOUT_OUT1,");
    if (division)
        s << QStringLiteral("  cast(w.q_out / ") + n + QStringLiteral(" as TDBL) as SPEED1, cast(null as varchar(10)) as ABC1,")
          << QStringLiteral("  cast(round(coalesce(nullif(w.balance / (nullif(w.q_out, 0) / ") + n +
                 QStringLiteral("), 0), 1000000)) as integer) as BALANCE_DAYS1,");
    else
        s << QStringLiteral("  cast(d1.speed as TDBL) as SPEED1, cast(d1.abc as varchar(10)) as ABC1,")
          << QStringLiteral("  cast(round(coalesce(nullif(get_rational_dbl(w.balance, w.dnmr, -6) / nullif(d1.speed, 0), 0), 1000000)) as integer) "
                            "as BALANCE_DAYS1,");
    // Each branch of the union below supplies goods, storage, balance, fraction mark, sold
    // quantity, date and pair mark, with null or 0 where it has no value, so that one group by
    // brings them into a single row. The window can then take the donor's values by max, as only
    // one row per goods has the donor's storage.
    s << QStringLiteral("  cast(w.id_storage as TID) as ID_STORAGE1, cast(o.name as TNAME) as NAME_STORAGE1,")
      << QStringLiteral("  cast(0 as integer) as TAG_FILTER, cast(0 as integer) as TAG_ORDER")
      << QStringLiteral("from (select t.*,")
      << QStringLiteral("    max(iif(t.id_storage = :ID_STORAGE, t.balance, null)) over (partition by t.id_goods) as d_balance,")
      << QStringLiteral("    max(iif(t.id_storage = :ID_STORAGE, t.dnmr, null)) over (partition by t.id_goods) as d_dnmr,")
      << QStringLiteral("    max(iif(t.id_storage = :ID_STORAGE, t.q_out, null)) over (partition by t.id_goods) as d_out,")
      << QStringLiteral("    max(iif(t.id_storage = :ID_STORAGE, t.max_date, null)) over (partition by t.id_goods) as d_date")
      << QStringLiteral("  from (select f.id_goods, f.id_storage, max(f.pair) as pair, sum(f.q) as q_out, max(f.d) as max_date,")
      << QStringLiteral("      iif(max(f.frac) = 1, (select b.balance from get_balances1(f.id_goods, f.id_storage) b), coalesce(sum(f.n), 0)) as balance,")
      << QStringLiteral("      iif(max(f.frac) = 1, (select b.balance_dnmr from get_balances1(f.id_goods, f.id_storage) b), 1) as dnmr")
      // the lots' balances of the donor and the receiving storages
      << QStringLiteral("    from (select r.id_goods, r.id_storage, r.balance as n, ") + whole.arg(QStringLiteral("r.balance_dnmr")) +
             QStringLiteral(" as frac,")
      << QStringLiteral("            cast(null as double precision) as q, cast(null as date) as d, 0 as pair")
      << QStringLiteral("          from in_invoices_rows_reg r")
      << QStringLiteral("          where (r.id_storage = :ID_STORAGE or ") + receiver(QStringLiteral("r.id_storage")) +
             QStringLiteral(") and r.balance <> 0");
    // the period's sales of the same storages
    if (N > 0)
        s << QStringLiteral("          union all")
          << QStringLiteral("          select ir.id_goods, i.id_storage, null, 0,")
          << QStringLiteral("            iif(coalesce(ir.quantity_dnmr, 0) in (0, 1), ir.quantity, get_rational_dbl(ir.quantity, ir.quantity_dnmr, -6)),")
          << QStringLiteral("            i.date_doc, 0")
          << QStringLiteral("          from out_invoices i join out_invoices_rows ir on ir.id_out_invoices = i.id")
          << QStringLiteral("          where i.date_doc between :DATE_OUT1 and :DATE_OUT2")
          << QStringLiteral("            and (i.id_storage = :ID_STORAGE or ") + receiver(QStringLiteral("i.id_storage")) + QLatin1Char(')')
          << (reasons.isEmpty() ? QString() : QStringLiteral("            and ") + reasons);
    // a row for every receiving storage and every goods with lots at the donor (those without a
    // balance are dropped below)
    s << QStringLiteral("          union all")
      << QStringLiteral("          select dg.id_goods, orgs.id, null, 0, null, null, 1")
      << QStringLiteral("          from (select r.id_goods from in_invoices_rows_reg r where r.id_storage = :ID_STORAGE and r.balance <> 0")
      << QStringLiteral("                group by r.id_goods) dg")
      << QStringLiteral("          cross join orgs where ") + receiver(QStringLiteral("orgs.id")) + QStringLiteral(") f")
      << QStringLiteral("    group by f.id_goods, f.id_storage) t) w")
      << QStringLiteral("join goods g on g.id = w.id_goods")
      << QStringLiteral("join orgs o on o.id = w.id_storage")
      << QStringLiteral("left join goods_registries d on d.id_goods = w.id_goods and d.id_storage = :ID_STORAGE");
    if (!division)
        s << QStringLiteral("left join goods_registries d1 on d1.id_goods = w.id_goods and d1.id_storage = w.id_storage");
    // The donor's row has pair 0 and goes out here, after the window has read its figures;
    // filtering it earlier would leave d_balance null for each receiver. A receiver's stock of
    // goods the donor does not hold has pair 0 too.
    s << QStringLiteral("where w.pair = 1 and w.d_balance > 0");
    s.removeAll(QString());
    q.SQL = s.join(QStringLiteral("\r\n"));

    // today minus (N - 1) days; N 0 reads as today
    const DateTime today = dt::DateOf(Today);
    // For N 30 and today as day 45030 the period runs from 45001 to 45030, which is 30 days, as
    // between includes both ends.
    q.Params = {{QStringLiteral("DATE_OUT1"), Variant::fromDateTime(today + 1 - (N > 0 ? N : 1))},
                {QStringLiteral("DATE_OUT2"), Variant::fromDateTime(today)},
                {QStringLiteral("ID_STORAGE"), Variant(In.Donor)}};
    return q;
}

void ApplyTransferOrder(MemDataSet &Table, int OrderItem)
{
    if (!Table.Active())
        return;
    Table.DisableControls();
    const bool known = OrderItem >= 0 && OrderItem < int(std::size(kOrders));
    const QString name = QStringLiteral("ORDER%1").arg(known ? OrderItem : 9);
    if (!Table.FindIndexDef(name)) {
        if (known)
            Table.AddIndex(name, QLatin1String(kOrders[OrderItem].fields), 0, QLatin1String(kOrders[OrderItem].desc));
        else
            Table.AddIndex(name, QStringLiteral("ID_GOODS;ID_STORAGE1"));
    }
    // Rows hidden by a filter need a place too. The filter is not switched on again here, so a
    // caller who wants it calls ApplyTransferFilter afterwards.
    Table.SetFiltered(false);
    Table.SetIndexName(name);
    // The places are read in the order's index and written in the natural order: a row posted
    // in a sorted view is moved to its place again, which over the whole table costs the
    // table's size for every row.
    Field *goodsField = fld(Table, "ID_GOODS");
    Field *storageField = fld(Table, "ID_STORAGE1");
    QHash<QPair<qint64, qint64>, int> places;
    places.reserve(Table.RecordCount());
    qint64 goods = 0;
    int pos = 0;
    bool first = true;
    for (Table.First(); !Table.Eof(); Table.Next()) {
        const qint64 g = goodsField->AsLargeInt();
        // Goods 10, 10, 12 get the places 1, 2, 1.
        pos = (first || g != goods) ? 1 : pos + 1;
        goods = g;
        first = false;
        places.insert({g, storageField->AsLargeInt()}, pos);
    }
    Table.SetIndexName(QString());
    for (Table.First(); !Table.Eof(); Table.Next())
        setTag(Table, "TAG_ORDER", places.value({goodsField->AsLargeInt(), storageField->AsLargeInt()}));
    // ID_GOODS after the name keeps two goods of the same name apart, and tag_order within them
    // carries the chosen order. The index is switched on only after the tags are written.
    if (!Table.FindIndexDef(QStringLiteral("SHOWORDER")))
        Table.AddIndex(QStringLiteral("SHOWORDER"), QStringLiteral("name;ID_GOODS;tag_order;id_storage1"));
    Table.SetIndexName(QStringLiteral("SHOWORDER"));
    Table.First();
    Table.EnableControls();
}

void ApplyTransferFilter(MemDataSet &Table, TTransferFilter Kind, const TTransferFilter1 &F1)
{
    if (!Table.Active())
        return;
    if (Kind == TTransferFilter::None) {
        Table.OnFilterRecord = nullptr;
        Table.SetFiltered(false);
        return;
    }
    // A clone walks the rows and writes the tags, so Table keeps its own position, and the filter
    // handler set on Table below reads what was written here. The tags are a snapshot: a quantity
    // changed by SetTransferQuantity leaves them as they are until the next call.
    MemDataSet c;
    c.CloneCursor(Table);
    c.Open();
    auto quantity = [&c] { return dbl(c, "QUANTITY") > 0; };
    if (Kind == TTransferFilter::Block) {
        // a block: consecutive rows of one CODE; marked as a whole
        c.First();
        while (!c.Eof()) {
            const Bookmark start = c.GetBookmark();
            const QString code = fld(c, "CODE")->AsString();
            bool any = false;
            for (; !c.Eof() && fld(c, "CODE")->AsString() == code; c.Next())
                any = any || quantity();
            // A null bookmark means that the block reaches the last row. The second loop stops at
            // the next block's first row, where the outer loop goes on. Quantities 0, 5, 0 under
            // one CODE thus mark all three rows with 1.
            const Bookmark end = c.Eof() ? Bookmark() : c.GetBookmark();
            c.GotoBookmark(start);
            for (; !c.Eof() && (end.isNull() || c.GetBookmark() != end); c.Next())
                setTag(c, "TAG_FILTER", any ? 1 : 0);
        }
    } else {
        for (c.First(); !c.Eof(); c.Next()) {
            // A limit of 0 or less is switched off. The first limit looks at the donor's days, the
            // other two at the receiving storage. With MaxBalanceDaysTo 60 a row at 1000000 days
            // is hidden as well, and a null speed counts as 0.
            bool pass = true;
            if (Kind == TTransferFilter::Quantity)
                pass = quantity();
            else
                pass = !((F1.MinBalanceDaysFrom > 0 && dbl(c, "BALANCE_DAYS") < F1.MinBalanceDaysFrom) ||
                         (F1.MaxBalanceDaysTo > 0 && dbl(c, "BALANCE_DAYS1") > F1.MaxBalanceDaysTo) ||
                         (F1.MinSpeedTo > 0 && dbl(c, "SPEED1") < F1.MinSpeedTo));
            setTag(c, "TAG_FILTER", pass ? 1 : 0);
        }
    }
    c.Close();
    Table.OnFilterRecord = [](const DataSet &ds, const DataRow &row) {
        return ds.RowValue(row, QStringLiteral("TAG_FILTER")).toInt() > 0;
    };
    // Turned off and on so that the rows are judged by the new tags even when the filter was
    // already active.
    Table.SetFiltered(false);
    Table.SetFiltered(true);
}

// Leaves TTransferTotals alone, so the caller has to rebuild the totals; returns how many rows
// were changed. A null quantity reads as 0 and is passed over.
int ClearTransferQuantities(MemDataSet &Table)
{
    int n = 0;
    Table.DisableControls();
    const Bookmark b = Table.GetBookmark();
    for (Table.First(); !Table.Eof(); Table.Next()) {
        if (dbl(Table, "QUANTITY") == 0)
            continue;
        Table.Edit();
        // the denominator goes too: left behind, it would divide a quantity written later
        fld(Table, "QUANTITY")->Clear();
        fld(Table, "QUANTITY_DNMR")->Clear();
        fld(Table, "QUANTITY_STRING")->Clear();
        Table.Post();
        ++n;
    }
    if (!b.isNull() && Table.BookmarkValid(b))
        Table.GotoBookmark(b);
    Table.EnableControls();
    return n;
}

// Amount may be negative, and a storage met for the first time starts from zero, so Total stays
// the sum of PerStorage.
void TTransferTotals::Add(qint64 Storage, Currency Amount)
{
    Total = Total + Amount;
    PerStorage[Storage] = PerStorage.value(Storage) + Amount;
}

// A null denominator stands for 1, and a row without quantity or price is worth zero; 5 over 2 at
// a raw price of 100 gives 250 raw.
Currency TransferRowAmount(MemDataSet &Table)
{
    Field *q = fld(Table, "QUANTITY"), *d = fld(Table, "QUANTITY_DNMR"), *p = fld(Table, "PRICE");
    if (q->IsNull() || p->IsNull())
        return Currency();
    return FractionTimesPrice(q->AsLargeInt(), d->IsNull() ? 1 : d->AsLargeInt(), p->Value().toCurrency());
}

TTransferTotals TransferTotals(MemDataSet &Table)
{
    TTransferTotals r;
    if (!Table.Active() || Table.IsEmpty())
        return r;
    MemDataSet c;
    c.CloneCursor(Table);
    c.Open();
    for (c.First(); !c.Eof(); c.Next())
        r.Add(fld(c, "ID_STORAGE1")->AsLargeInt(), TransferRowAmount(c));
    return r;
}

// Works on the current row and moves Totals by the difference alone: an amount going from 300 to
// 450 adds 150. Totals must therefore have matched the table before the call. A row already in
// edit or insert state stays so, and its posting is left to the caller.
Currency SetTransferQuantity(MemDataSet &Table, const QString &Text, TTransferTotals &Totals)
{
    const bool wasEditing = Table.State() == dsEdit || Table.State() == dsInsert;
    const Currency before = TransferRowAmount(Table);
    TRational v = ParseStringToRational(Text);
    if (!wasEditing)
        Table.Edit();
    fld(Table, "QUANTITY")->SetValue(RationalNumeratorToVar(v));
    fld(Table, "QUANTITY_DNMR")->SetValue(RationalDenominatorToVar(v));
    fld(Table, "QUANTITY_STRING")->SetValue(v.Numerator == 0 ? Variant::null() : Variant(RationalAsString(v)));
    if (!wasEditing)
        Table.Post();
    const Currency diff = TransferRowAmount(Table) - before;
    Totals.Add(fld(Table, "ID_STORAGE1")->AsLargeInt(), diff);
    return diff;
}

QString TransferDaysText(const Variant &Days)
{
    // Null, empty and 0 all show as blank, and a count such as 50 as its digits.
    if (Days.isNullOrEmpty() || Days.toInt64() == 0)
        return QString();
    return Days.toInt64() == kNoSales ? QStringLiteral("X") : QString::number(Days.toInt64());
}

bool TransferHiddenRepeat(const QString &FieldName, const QString &List)
{
    return StringInList(FieldName, List, QStringLiteral(";,"), true, true);
}
