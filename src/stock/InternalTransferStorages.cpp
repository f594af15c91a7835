#include "InternalTransferStorages.h"

#include "Field.h"
#include "MemDataSet.h"
#include "Rational.h"
#include "zvStringUtils.h"

#include <cmath>

namespace {

const QString kNoDonor = QStringLiteral("Необходимо указать склад-донор (закладка \"Склады\")");
const QString kNoReceivers = QStringLiteral("Необходимо указать склады-получатели товара (закладка \"Склады\")");
const QString kNoDays = QStringLiteral(
    "Указано, что надо брать скорость продаж из движения, но не указано количество дней, за которое нужно это "
    "движение рассчитывать (закладка \"Общие\")");

constexpr int kNoSales = 1000000;

// The outputs, in the order the table shows them.
const char *const kReturns =
    "returns (ID_GOODS TID,NAME TNAME,CODE TNN,UNITS varchar(50)"
    ",QUANTITY TQUANTITY,QUANTITY_DNMR TQUANTITY,QUANTITY_STRING varchar(100)"
    ",QUANTITY1 TQUANTITY,QUANTITY_DNMR1 TQUANTITY,QUANTITY_STRING1 varchar(100)"
    ",BALANCE TQUANTITY,BALANCE_DNMR TDNMR,BALANCE_STRING varchar(100)"
    ",PRICE TMONEY_NULL"
    ",QUANTITY_OUT TDBL,MAX_DATE_OUT DATE,DAYS_WITHOUT_OUT INTEGER"
    ",SPEED TDBL,ABC varchar(10),BALANCE_DAYS INTEGER"
    ",BALANCE1 TQUANTITY,BALANCE_DNMR1 TDNMR,BALANCE_STRING1 varchar(1000)"
    ",QUANTITY_OUT1 TDBL,MAX_DATE_OUT1 DATE,DAYS_WITHOUT_OUT1 INTEGER"
    ",SPEED1 TDBL,ABC1 varchar(10),BALANCE_DAYS1 INTEGER"
    ",ID_STORAGE1 TID,NAME_STORAGE1 TNAME"
    ",TAG_FILTER INTEGER,TAG_ORDER INTEGER)";

// Sales of one side over the period; suffix "" for the donor, "1" for a receiving storage.
// The rows are found through the goods (a goods' whole history is short), the header by its
// key: "+ 0" keeps the engine from walking the period's invoices of the storage for every goods,
// which grows with goods times invoices.
QStringList salesLines(const QString &suffix, const QString &storageParam, const QString &reasons, const QString &indent)
{
    return {indent + QStringLiteral("select sum(get_rational_dbl(ir.quantity,ir.quantity_dnmr,-6)) as quantity_out") + suffix,
            indent + QStringLiteral("       ,max(i.date_doc) as max_date_out") + suffix,
            indent + QStringLiteral("       ,datediff(day from max(i.date_doc) to current_date) as days_without_out") + suffix,
            indent + QStringLiteral("from out_invoices i join out_invoices_rows ir on i.id=ir.id_out_invoices"),
            indent + QStringLiteral("where ir.id_goods = :id_goods"),
            QStringLiteral("        and i.date_doc + 0 between :date_out1 and :date_out2"),
            QStringLiteral("        and i.id_storage + 0 = :") + storageParam,
            reasons.isEmpty() ? QString() : QStringLiteral("             and  ") + reasons,
            indent + QStringLiteral("into :QUANTITY_OUT") + suffix + QStringLiteral(",:MAX_DATE_OUT") + suffix +
                QStringLiteral(",:DAYS_WITHOUT_OUT") + suffix + QLatin1Char(';')};
}

struct OrderDef
{
    const char *fields;
    const char *desc;
};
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
    r.N = In.Days != 0 ? In.Days : In.DaysOut;
    if (r.N == 0 && In.SpeedFormula == 1)
        r.Warning = kNoDays;
    return r;
}

TTransferQuery BuildTransferQuery(const TTransferInput &In, int N, DateTime Today)
{
    TTransferQuery q;
    const QString n = QString::number(N);
    const bool division = In.SpeedFormula == 1;
    const QString reasons = In.Reasons.isEmpty() ? QString() : GenIDsInSQL(QStringLiteral("i.id_doc_reasons + 0"), In.Reasons, In.ReasonsTag);
    if (!reasons.isEmpty())
        q.IDArr.Add(0, In.ReasonsTag, In.Reasons);
    const QString receivers = GenIDsInSQL(QStringLiteral("orgs.id"), In.Receivers, In.ReceiversTag);
    q.IDArr.Add(0, In.ReceiversTag, In.Receivers);

    QStringList s;
    s << QStringLiteral("execute block ( date_out1 date = :date_out1,date_out2 date = :date_out2,ID_STORAGE TID = :ID_STORAGE)")
      << QString::fromUtf8(kReturns) << QStringLiteral("as") << QStringLiteral("begin") << QStringLiteral("TAG_FILTER = 0;")
      << QStringLiteral("TAG_ORDER = 0;") << QStringLiteral("QUANTITY = NULL;") << QStringLiteral("QUANTITY1 = NULL;")
      << QStringLiteral("QUANTITY_DNMR = NULL;") << QStringLiteral("QUANTITY_DNMR1 = NULL;")
      << QStringLiteral("QUANTITY_STRING = NULL;") << QStringLiteral("QUANTITY_STRING1 = NULL;");
    // the goods with a balance at the donor
    s << QStringLiteral("for select g.id,g.name,g.code,g.units, bal.balance,bal.balance_dnmr,"
                        "get_rational_norm_string(bal.balance,bal.balance_dnmr) as balance_string")
      << QStringLiteral("from goods g") << QStringLiteral("  left join get_balances1(g.id,:ID_STORAGE) bal on 1=1")
      << QStringLiteral("where bal.balance > 0") << QStringLiteral("into")
      << QStringLiteral(":ID_GOODS,:NAME,:CODE,:UNITS, :BALANCE, :BALANCE_DNMR,:BALANCE_STRING") << QStringLiteral("do begin");
    // donor sales
    s << QStringLiteral("  QUANTITY_OUT = null;") << QStringLiteral("  MAX_DATE_OUT = null;")
      << QStringLiteral("  DAYS_WITHOUT_OUT = null;");
    if (N > 0)
        s << salesLines(QString(), QStringLiteral("ID_STORAGE"), reasons, QStringLiteral("  "));
    // donor speed and price
    s << QStringLiteral("SPEED = NULL;") << QStringLiteral("ABC = NULL;") << QStringLiteral("PRICE = NULL;")
      << QStringLiteral("  select speed,abc,price_current")
      << QStringLiteral("  from goods_registries where id_goods = :ID_GOODS and id_storage = :ID_STORAGE")
      << QStringLiteral("  into :SPEED,:ABC,:PRICE;")
      << QStringLiteral("  BALANCE_DAYS = round(coalesce(nullif(balance / (nullif(quantity_out,0) / 120),0),1000000));");
    if (division)
        s << QStringLiteral("  SPEED  = quantity_out / ") + n + QLatin1Char(';')
          << QStringLiteral("  BALANCE_DAYS = round(coalesce(nullif(balance / (nullif(quantity_out,0) / ") + n +
                 QStringLiteral("),0),1000000));");
    // the receiving storages
    s << QStringLiteral("  for select orgs.id,orgs.name,bal.balance,bal.balance_dnmr,"
                        "get_rational_norm_string(bal.balance,bal.balance_dnmr) as balance_string")
      << QStringLiteral("  from orgs") << QStringLiteral("    left join get_balances1(:ID_GOODS,orgs.id) bal on 1=1")
      << QStringLiteral("     where  ") + receivers
      << QStringLiteral("    into :ID_STORAGE1,:NAME_STORAGE1,:BALANCE1, :BALANCE_DNMR1,:BALANCE_STRING1")
      << QStringLiteral("    do begin");
    if (N > 0)
        s << salesLines(QStringLiteral("1"), QStringLiteral("ID_STORAGE1"), reasons, QStringLiteral("    "));
    else
        s << QStringLiteral("    QUANTITY_OUT1 = null;") << QStringLiteral("    MAX_DATE_OUT1 = null;")
          << QStringLiteral("    DAYS_WITHOUT_OUT1 = null;");
    s << QStringLiteral("SPEED1 = null;") << QStringLiteral("ABC1 = NULL;");
    if (division)
        s << QStringLiteral("    SPEED1  = quantity_out1 / ") + n + QLatin1Char(';')
          << QStringLiteral("    ABC1 = cast(null as varchar(10));")
          << QStringLiteral("    BALANCE_DAYS1 = round(coalesce(nullif(balance1 / (nullif(quantity_out1,0) / ") + n +
                 QStringLiteral("),0),1000000));");
    else
        s << QStringLiteral("    select speed,abc") << QStringLiteral("    from goods_registries")
          << QStringLiteral("    where id_goods = :ID_GOODS and id_storage = :ID_STORAGE1") << QStringLiteral("    into :SPEED1,:ABC1;")
          << QStringLiteral("    BALANCE_DAYS1 = round(coalesce(nullif(get_rational_dbl(balance1,balance_dnmr1,-6) / "
                            "nullif(speed1,0),0),1000000));");
    s << QStringLiteral("    suspend;") << QStringLiteral("  end") << QStringLiteral("end") << QStringLiteral("end");
    s.removeAll(QString());
    q.SQL = s.join(QStringLiteral("\r\n"));

    // today minus (N - 1) days; N 0 reads as today
    const DateTime today = dt::DateOf(Today);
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
    Table.SetFiltered(false);
    Table.SetIndexName(name);
    qint64 goods = 0;
    int pos = 0;
    bool first = true;
    for (Table.First(); !Table.Eof(); Table.Next()) {
        const qint64 g = fld(Table, "ID_GOODS")->AsLargeInt();
        pos = (first || g != goods) ? 1 : pos + 1;
        goods = g;
        first = false;
        setTag(Table, "TAG_ORDER", pos);
    }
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
            const Bookmark end = c.Eof() ? Bookmark() : c.GetBookmark();
            c.GotoBookmark(start);
            for (; !c.Eof() && (end.isNull() || c.GetBookmark() != end); c.Next())
                setTag(c, "TAG_FILTER", any ? 1 : 0);
        }
    } else {
        for (c.First(); !c.Eof(); c.Next()) {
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
    Table.SetFiltered(false);
    Table.SetFiltered(true);
}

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

void TTransferTotals::Add(qint64 Storage, Currency Amount)
{
    Total = Total + Amount;
    PerStorage[Storage] = PerStorage.value(Storage) + Amount;
}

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
    if (Days.isNullOrEmpty() || Days.toInt64() == 0)
        return QString();
    return Days.toInt64() == kNoSales ? QStringLiteral("X") : QString::number(Days.toInt64());
}

bool TransferHiddenRepeat(const QString &FieldName, const QString &List)
{
    return StringInList(FieldName, List, QStringLiteral(";,"), true, true);
}
