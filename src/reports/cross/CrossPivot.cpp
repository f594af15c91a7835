/*
 * Supplies the SQL pieces and the per-record arithmetic of pivot reports over documents. A filter
 * block restricts the documents, a value expression says what a cell sums, and generated select
 * lines spread that value over periods or reasons. The same column list defines the one-row totals
 * data set, so its field names must match the aliases in the SQL. As records arrive, the row total
 * is filled first and the row is then added to the totals. For interval rows, further functions
 * supply keys and names and append the missing intervals. Thread and data sets come from the
 * caller; only constants are shared here.
 */
#include "CrossPivot.h"

#include "DBThread.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "MoneyText.h"

#include <QSet>

namespace {

// Tail appended to a price column. The alias ir is the direction's own document rows in both joins
// of CrossRowsJoin, so one tail serves both. A null quantity_dnmr divides by 1; quantity 6 with
// quantity_dnmr 4 gives 1.5, because the cast comes before the division.
const QString Q = QStringLiteral(" * cast(ir.quantity as tdbl)/coalesce(ir.quantity_dnmr,1)");
const QString SummaryAll = QStringLiteral("SUMMARYALL");
const QString Summary = QStringLiteral("SUMMARY");

QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
QString four(int v) { return QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0')); }

// Integer division puts months 1 to 3 in quarter 1 and 10 to 12 in quarter 4: 3 gives 5/3 = 1, 4
// gives 6/3 = 2. It must agree with the ceil(month / 3) written into the quarter SQL.
int quarterOf(int month) { return (month + 2) / 3; }

// Writes one tree's condition between prefix and suffix. An empty function or a blank condition
// writes nothing, since a prefix left alone would break the statement. The callback runs once per
// call because it also registers its IDs in the thread's IDArr.
void addTree(TDBThread &T, const TCrossTreeFilter &f, const QString &field, const QString &prefix,
             const QString &suffix = QString())
{
    if (!f)
        return;
    const QString c = f(field, T.IDArr());
    if (!c.trimmed().isEmpty())
        T.AddSQL(prefix + c + suffix);
}

// A currency value of a field, null as 0; Has tells whether it was not null.
Currency money(Field *f, bool &has)
{
    if (!f || f->IsNull())
        return Currency();
    // The flag is only ever raised here, so a caller can pass one variable through many fields and
    // learn whether at least one held a value.
    has = true;
    return f->AsCurrency();
}

} // namespace

QString CrossPadded(int v, int Width) { return QStringLiteral("%1").arg(v, Width, 10, QLatin1Char('0')); }

// Each line starts with "and", so a where clause must already be open, and the query must use the
// alias i for the document. The goods group condition also needs goods joined, which is why
// CrossNeedsRows answers true under a goods filter.
void AddCrossFilterBlock(TDBThread &T, const TCrossFilter &F)
{
    if (F.DateConditions) {
        if (F.MinDate != 0)
            T.AddSQL(QStringLiteral("and i.date_doc>=:p_min_date"));
        T.SetParam(QStringLiteral("p_min_date"), Variant::fromDateTime(F.MinDate));
        if (F.MaxDate != 0)
            T.AddSQL(QStringLiteral("and i.date_doc<=:p_max_date"));
        T.SetParam(QStringLiteral("p_max_date"), Variant::fromDateTime(F.MaxDate));
    }
    // The storage edit wins over the storage tree: first its ID, then its typed text as a
    // "containing" search, and the tree only when neither was given.
    bool storageDone = false;
    if (F.HasStorageEdit) {
        if (F.StorageID != 0) {
            T.AddSQL(QStringLiteral("and i.id_storage = ") + QString::number(F.StorageID));
            storageDone = true;
        } else if (!F.StorageText.trimmed().isEmpty()) {
            T.AddSQL(QStringLiteral("and exists(select id from orgs where id = i.id_storage and name containing :p_nm_st)"));
            T.SetParam(QStringLiteral("p_nm_st"), Variant(F.StorageText.trimmed()));
            storageDone = true;
        }
    }
    if (!storageDone)
        addTree(T, F.Storages, QStringLiteral("i.id_storage"), QStringLiteral("and  "));
    // The prefix opens a subquery over orgs that the suffix closes, so storages are chosen by
    // their parent and not by their own ID.
    addTree(T, F.ParentOrgs, QStringLiteral("id_parent_org"), QStringLiteral("and i.id_storage in (select id from orgs where "),
            QStringLiteral(")"));
    addTree(T, F.DocReasons, F.ReasonsField, QStringLiteral("and  "));
    addTree(T, F.Users, QStringLiteral("i.id_db_users"), QStringLiteral("and  "));
    addTree(T, F.GoodsGroups, QStringLiteral("goods.id"), QStringLiteral("and "));
    if (!F.GoodsSetCondition.trimmed().isEmpty()) {
        T.AddSQL(QStringLiteral("and ") + F.GoodsSetCondition);
        for (const auto &p : F.GoodsSetParams)
            T.SetParam(p.first, p.second);
    }
}

// ---- values

QString CrossValueExpression(TCrossDirection Dir, int Item, bool GoodsFilter)
{
    const bool in = Dir == TCrossDirection::In;
    switch (Item) {
    case 1:
        if (GoodsFilter)
            return (in ? QStringLiteral("ir.price_out") : QStringLiteral("iir.price_out")) + Q;
        return in ? QStringLiteral("i.summary_price_out") : QStringLiteral("i.summary_price");
    case 2:
        if (GoodsFilter)
            return QStringLiteral("ir.price") + Q;
        // The conditional binds more loosely than the plus, so the quantity tail belongs to the
        // issue branch alone; receipts take the plain document total.
        return in ? QStringLiteral("i.summary_price") : QStringLiteral("iir.price") + Q;
    default:
        return QStringLiteral("cards.price") + Q;
    }
}

// True where CrossValueExpression reads row or lot columns. Where it is false the rows must stay
// out of the query: a document total joined to three rows would be summed three times.
bool CrossNeedsRows(TCrossDirection Dir, int Item, bool GoodsFilter)
{
    return GoodsFilter || Item == 0 || (Dir == TCrossDirection::Out && Item == 2);
}

// Lots are left-joined so that a row without one still counts. A receipt row points at its lot
// directly; an issue row reaches it through iir, the receipt row it refers to.
QStringList CrossRowsJoin(TCrossDirection Dir)
{
    if (Dir == TCrossDirection::In)
        return {QStringLiteral("join in_invoices_rows ir on ir.id_in_invoices = i.id"), QStringLiteral("join goods on goods.id = ir.id_goods"),
                QStringLiteral("left join cards on cards.id = ir.id_cards")};
    return {QStringLiteral("join out_invoices_rows ir on ir.id_out_invoices = i.id"), QStringLiteral("join goods on goods.id = ir.id_goods"),
            QStringLiteral("left join in_invoices_rows iir on iir.id = ir.id_in_invoices_rows"),
            QStringLiteral("left join cards on cards.id = iir.id_cards")};
}

QString CrossDatesReasonsValue(bool GoodsFilter)
{
    return GoodsFilter ? QStringLiteral("ir.price") + Q : QStringLiteral("i.summary_price");
}

// ---- generated columns

std::vector<TCrossColumn> CrossPeriodColumns(int Detail, DateTime S, DateTime E, const QString &Value, const QString &Aggregate,
                                             const QString &Prefix)
{
    std::vector<TCrossColumn> r;
    S = dt::DateOf(S);
    E = dt::DateOf(E);
    if (S > E)
        return r;
    // The case has no else, so a period without documents yields null with sum, and the row total
    // can tell "nothing" from zero. Value goes in last, in place of the marker.
    auto line = [&](const QString &cond, const QString &key) {
        QString s = QLatin1Char(',') + Aggregate + QStringLiteral("(case when ") + cond + QStringLiteral(" then %FIELDS% end) as ")
                    + Prefix + key;
        return s.replace(QStringLiteral("%FIELDS%"), Value);
    };
    int ys, ms, ds, ye, me, de;
    dt::DecodeDate(S, ys, ms, ds);
    dt::DecodeDate(E, ye, me, de);
    switch (Detail) {
    case 0:
        for (DateTime d = S; d <= E; d += 1) {
            int y, m, dd;
            dt::DecodeDate(d, y, m, dd);
            // For 5 March 2024 the key is 05032024 and the caption 05.03.2024, while the SQL
            // literal is written year first as '2024-03-05'.
            const QString key = two(dd) + two(m) + four(y);
            r.push_back({key, two(dd) + QLatin1Char('.') + two(m) + QLatin1Char('.') + four(y),
                         line(QStringLiteral("i.date_doc = '") + four(y) + QLatin1Char('-') + two(m) + QLatin1Char('-') + two(dd)
                                  + QLatin1Char('\''),
                              key)});
        }
        break;
    case 1:
        // Steps by year and month, ignoring the day: 20 November 2023 to 3 February 2024 gives
        // 2023_11, 2023_12, 2024_1 and 2024_2. Each column tests its whole month; cutting to exact
        // days is left to the query's date conditions.
        for (int y = ys, m = ms; y < ye || (y == ye && m <= me);) {
            const QString key = QString::number(y) + QLatin1Char('_') + QString::number(m);
            r.push_back({key, QString::number(y) + QLatin1Char(' ') + GetMonthName(m, 0, true),
                         line(QStringLiteral("extract(year from i.date_doc) = ") + QString::number(y)
                                  + QStringLiteral(" and extract(month from i.date_doc) = ") + QString::number(m),
                              key)});
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
        break;
    case 2:
        for (int y = ys, q = quarterOf(ms); y < ye || (y == ye && q <= quarterOf(me));) {
            const QString key = QString::number(y) + QLatin1Char('_') + QString::number(q);
            r.push_back({key, QString::number(y) + QLatin1Char(' ') + QString::number(q),
                         line(QStringLiteral("extract(year from i.date_doc) = ") + QString::number(y)
                                  + QStringLiteral(" and cast(ceil(cast(extract(month from i.date_doc) as float) / 3) as integer) = ")
                                  + QString::number(q),
                              key)});
            if (++q > 4) {
                q = 1;
                ++y;
            }
        }
        break;
    case 3:
        for (int y = ys; y <= ye; ++y)
            r.push_back({QString::number(y), QString::number(y),
                         line(QStringLiteral("extract(year from i.date_doc) = ") + QString::number(y), QString::number(y))});
        break;
    default:
        break;
    }
    // The entries above set only key, caption and SQL. Without this, FieldName() would keep the
    // default prefix and miss the alias in the select line when another prefix was asked for.
    for (TCrossColumn &c : r)
        c.Prefix = Prefix;
    return r;
}

// Failures of both exception types leave as one Exception, with the cause after the line break.
// Only a what() text is decoded from the local 8-bit encoding; the first handler already has a
// QString.
void CrossGuardFields(const std::function<void()> &Step)
{
    try {
        Step();
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Слишком много полей, уменьшите диапазон\n") + e.message());
    } catch (const std::exception &e) {
        throw Exception(QStringLiteral("Слишком много полей, уменьшите диапазон\n") + QString::fromLocal8Bit(e.what()));
    }
}

// Documents without a reason are counted under ID 0, if the list has such an entry. The query must
// join the reasons as dr. Unlike the period columns, the else 0 gives zero and not null for a
// reason that did not occur.
std::vector<TCrossColumn> CrossReasonColumns(const std::vector<TCrossReason> &Reasons, const QString &Value)
{
    std::vector<TCrossColumn> r;
    r.reserve(Reasons.size());
    for (const TCrossReason &x : Reasons) {
        const QString id = QString::number(x.ID);
        r.push_back({id, x.Name,
                     QStringLiteral(",sum(case when coalesce(dr.id,0) = ") + id + QStringLiteral(" then ") + Value
                         + QStringLiteral(" else 0 end) as SUMMARY") + id});
    }
    return r;
}

void CreateCrossSummary(MemDataSet *S, const std::vector<TCrossColumn> &Columns)
{
    // The old structure is closed and cleared first, so a second run with other periods does not
    // inherit the previous run's fields.
    S->Close();
    S->ClearFields();
    S->GetFieldDefs().Clear();
    S->GetFieldDefs().Add(SummaryAll, ftCurrency);
    for (const TCrossColumn &c : Columns)
        S->GetFieldDefs().Add(c.FieldName(), ftCurrency);
    S->CreateDataSet();
    // The single row is edited again for every record, so logging its changes would only pile up.
    S->SetLogChanges(false);
}

// ---- per-record step

void CrossRowTotalReasons(DataSet *Row, const TInt64DynArray &ReasonIDs, int RowsBefore)
{
    if (Field *id = Row->FindField(QStringLiteral("ID")))
        id->SetAsInteger(RowsBefore + 1);
    Field *all = Row->FindField(SummaryAll);
    if (!all)
        return;
    bool has = false;
    Currency sum = money(all, has);
    for (const qint64 rid : ReasonIDs)
        sum = sum + money(Row->FindField(Summary + QString::number(rid)), has);
    if (has)
        all->SetAsCurrency(sum);
}

void CrossRowTotalPeriods(DataSet *Row)
{
    Field *all = Row->FindField(SummaryAll);
    if (!all)
        return;
    bool has = false;
    Currency sum = money(all, has);
    for (int i = 0; i < Row->FieldCount(); ++i) {
        Field *f = Row->Fields(i);
        // Columns are recognised by name alone, so a generated column whose prefix lacks SUMMARY
        // stays out of the total. SUMMARYALL is skipped because the sum already started from it.
        if (f != all && f->FieldName().contains(Summary, Qt::CaseInsensitive))
            sum = sum + money(f, has);
    }
    if (has)
        all->SetAsCurrency(sum);
}

// Leaves the data set in append or edit state; the caller must post.
void CrossEditSummary(MemDataSet *S)
{
    if (S->IsEmpty())
        S->Append();
    else {
        S->First();
        S->Edit();
    }
}

// Fields are paired by name, and SUMMARYALL is one of them, so the row's own total has to be
// filled before this call. A shared column becomes 0 even if all its values were null; a totals
// column the row lacks is left as it is.
void CrossAddToSummary(DataSet *Row, MemDataSet *S)
{
    if (!S || !S->Active())
        return;
    CrossEditSummary(S);
    for (int i = 0; i < S->FieldCount(); ++i) {
        Field *t = S->Fields(i);
        Field *f = Row->FindField(t->FieldName());
        if (!f)
            continue;
        bool has = false;
        Currency v = money(t, has);
        v = v + money(f, has);
        t->SetAsCurrency(v);
    }
    S->Post();
}

// ---- detail

QString CrossDetailKeySQL(int Detail)
{
    switch (Detail) {
    case 0: return QStringLiteral("i.date_doc,extract(hour from i.time_doc) as h_date_doc");
    case 1: return QStringLiteral("i.date_doc");
    case 2: return QStringLiteral("extract(year from i.date_doc) as y_date_doc,extract(month from i.date_doc) as m_date_doc");
    case 3:
        return QStringLiteral("extract(year from i.date_doc) as y_date_doc,cast(ceil(cast(extract(month from i.date_doc) as float) / 3) "
                              "as integer) as k_date_doc");
    default: return QStringLiteral("extract(year from i.date_doc) as y_date_doc");
    }
}

// Groups by position, so the key columns must come first in the select list: one for day and year,
// two for the others.
QString CrossDetailGroupBy(int Detail) { return Detail == 1 || Detail == 4 ? QStringLiteral("1") : QStringLiteral("1,2"); }

QString CrossDetailIndexFields(int Detail)
{
    switch (Detail) {
    case 0: return QStringLiteral("DATE_DOC;H_DATE_DOC");
    case 1: return QStringLiteral("DATE_DOC");
    case 2: return QStringLiteral("Y_DATE_DOC;M_DATE_DOC");
    case 3: return QStringLiteral("Y_DATE_DOC;K_DATE_DOC");
    default: return QStringLiteral("Y_DATE_DOC");
    }
}

namespace {
QString shortDate(DateTime d)
{
    int y, m, dd;
    dt::DecodeDate(d, y, m, dd);
    return two(dd) + QLatin1Char('.') + two(m) + QLatin1Char('.') + two(y % 100);
}
} // namespace

// For 5 March 2024, hour 7 reads "05.03.24 07"; the second quarter reads "2024 02". A null first
// key gives an empty name, and a null hour reads as 00.
QString CrossIntervalName(int Detail, const Variant &K1, const Variant &K2)
{
    if (K1.isNullOrEmpty())
        return QString();
    switch (Detail) {
    case 0: return shortDate(K1.toDateTime()) + QLatin1Char(' ') + two(K2.isNullOrEmpty() ? 0 : K2.toInt());
    case 1: return shortDate(K1.toDateTime());
    case 2: return QString::number(K1.toInt()) + QLatin1Char(' ') + GetMonthName(K2.toInt(), 0, true);
    case 3: return QString::number(K1.toInt()) + QLatin1Char(' ') + two(K2.toInt());
    default: return four(K1.toInt());
    }
}

// Writes into the current record, so the data set must already be in an editable state; without a
// NAME or first key field it does nothing.
void CrossSetNameField(DataSet *Row, int Detail)
{
    const QStringList keys = CrossDetailIndexFields(Detail).split(QLatin1Char(';'));
    Field *k1 = Row->FindField(keys.value(0));
    Field *k2 = keys.size() > 1 ? Row->FindField(keys.value(1)) : nullptr;
    Field *name = Row->FindField(QStringLiteral("NAME"));
    if (!name || !k1)
        return;
    name->SetAsString(CrossIntervalName(Detail, k1->Value(), k2 ? k2->Value() : Variant::null()));
}

void CrossFillMissing(MemDataSet *Cds, int Detail, DateTime S, DateTime E)
{
    const QStringList keys = CrossDetailIndexFields(Detail).split(QLatin1Char(';'));
    Field *k1 = Cds->FieldByName(keys.value(0));
    Field *k2 = keys.size() > 1 ? Cds->FieldByName(keys.value(1)) : nullptr;
    const bool dateKey = Detail <= 1;
    // The keys present, as (first, second) with dates as whole days.
    auto keyOf = [](qint64 a, qint64 b) { return (a << 8) | b; };
    QSet<qint64> present;
    // Existing keys are collected before anything is appended, so the additions need no search in
    // the data set. Rows with a null first key stand for no interval and are passed over.
    for (Cds->First(); !Cds->Eof(); Cds->Next()) {
        if (k1->IsNull())
            continue;
        const qint64 a = dateKey ? qint64(dt::DateOf(k1->AsDateTime())) : qint64(k1->AsInteger());
        present.insert(keyOf(a, k2 && !k2->IsNull() ? k2->AsInteger() : 0));
    }
    auto add = [&](qint64 a, int b) {
        if (present.contains(keyOf(a, b)))
            return;
        present.insert(keyOf(a, b));
        Cds->Append();
        if (dateKey)
            k1->SetAsDateTime(DateTime(a));
        else
            k1->SetAsInteger(int(a));
        if (k2)
            k2->SetAsInteger(b);
        // The name is derived from the key fields, so it must follow their assignment and come
        // before the post.
        CrossSetNameField(Cds, Detail);
        Cds->Post();
    };
    S = dt::DateOf(S);
    E = dt::DateOf(E);
    int ys, ms, ds, ye, me, de;
    dt::DecodeDate(S, ys, ms, ds);
    dt::DecodeDate(E, ye, me, de);
    switch (Detail) {
    case 0:
        // Every day gets 24 hour rows, so a two-day range ends with 48 intervals, existing ones
        // included.
        for (DateTime d = S; d <= E; d += 1)
            for (int h = 0; h < 24; ++h)
                add(qint64(d), h);
        break;
    case 1:
        for (DateTime d = S; d <= E; d += 1)
            add(qint64(d), 0);
        break;
    case 2:
    case 3:
        for (int y = ys; y <= ye; ++y)
            for (int p = 1; p <= (Detail == 2 ? 12 : 4); ++p)
                add(y, p);
        break;
    default:
        for (int y = ys; y <= ye; ++y)
            add(y, 0);
        break;
    }
}

// ---- chart

TCrossChart CrossDatesReasonsChart(const QString &Caption, const std::vector<TCrossReason> &Reasons)
{
    TCrossChart c;
    c.Title = Caption;
    c.Series.push_back({QStringLiteral("ИТОГО"), QStringLiteral("NAME"), QStringLiteral("ID"), SummaryAll});
    for (const TCrossReason &r : Reasons)
        c.Series.push_back({r.Name.left(25).trimmed(), QStringLiteral("NAME"), QStringLiteral("ID"), Summary + QString::number(r.ID)});
    return c;
}
