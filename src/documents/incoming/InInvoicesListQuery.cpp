/*
 * Builds the SQL text and parameters of the incoming invoice journal and adds up the loaded list
 * by VAT rate. JournalPrepare gathers the corrected start date, the VAT rates and the header's
 * column names, and BuildInInvoicesListSQL turns a filter holding them into one grouped query
 * written into a TDBThread. The thread runs the query, then feeds its rows one by one through
 * InInvoicesListTotals into a TSummary. The rate list is shared by both halves: the query names
 * its sum columns after the rates and the totals look the columns up by the same names, so both
 * must get the same list.
 */
#include "InInvoicesListQuery.h"

#include "DM.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "Formatting.h"
#include "TaxSummary.h"
#include "TaxSummaryUnit.h"
#include "UibHelpers.h"

#include <QRegularExpression>
#include <cmath>

namespace {

// IDs go into the SQL text as plain digits, so they need neither quotes nor a parameter.
QString id(qint64 v) { return QString::number(v); }

// A quantity is a fraction: numerator over denominator, with an empty denominator read as 1. The
// cast stands before the division so that 5 over 2 gives 2.5 instead of being divided in the
// column's own type. The text has no outer parentheses; after "price * " it still works, as (price
// * quantity) / denominator.
const QString Q = QStringLiteral("cast(ir.quantity as tdbl)/ coalesce(ir.quantity_dnmr,1)");
// The totals that the grouped query recomputes with a goods filter; the header's own columns
// of these names are left out then, so every name occurs once.
const QStringList OwnTotals = {QStringLiteral("SUMMARY_PRICE"), QStringLiteral("SUMMARY_PRICE_OUT"),
                               QStringLiteral("SUMMARY_NDS"), QStringLiteral("SUMMARY_NDS_OUT")};

// Rates 0, 10 and 20 become "0,10,20", the form the "not in" condition of the X bucket takes.
QString rateList(const std::vector<int> &arr)
{
    QStringList l;
    for (int r : arr)
        l << QString::number(r);
    return l.join(QLatin1Char(','));
}

// The VAT expressions of this query are made here, so that they share the quantity Q. The in list
// narrows a sum to the given rates and notIn leaves the given rates out; with both empty the sum
// covers the rows of any rate.
QString vat(TSummaryType mode, const QString &price, const QString &rateCol, const QString &in = QString(),
            const QString &notIn = QString())
{
    return GenVATSQL(mode, price, Q, rateCol, QStringLiteral("ir.nds_out"), in, notIn);
}

// A checked time edit parsed, with the edit's prefix in front of the conversion error.
DateTime parseTime(const JournalTime &t, const char *prefix)
{
    // StrToTime's own message does not say which of the four time edits was wrong, so the error is
    // thrown again with the caller's prefix in front.
    try {
        const DateTime v = StrToTime(t.Text.trimmed());
        // Drops the whole days and keeps the fraction, the time of day that time_doc is compared
        // with: 13:30 is 0.5625.
        return v - std::floor(v);
    } catch (const Exception &e) {
        throw EConvertError(QString::fromUtf8(prefix) + e.message());
    }
}

// Adds a condition on the elements checked in a tree. An inactive tree, or one that yields no
// condition, leaves the query as it is.
void tree(TDBThread &T, const JournalTree &t, const QString &field, const QString &prefix = QStringLiteral("and "))
{
    if (!t.Active())
        return;
    // The condition is built with the tree's name, and the same name and IDs are then registered
    // in the thread's IDArr. The two must stay a pair: a condition that refers to a named list
    // needs that list in the thread.
    const QString sql = GenIDsInSQL(field, t.Checked, t.Name);
    if (sql.trimmed().isEmpty())
        return;
    if (!t.Name.isEmpty())
        T.IDArr().Add(0, t.Name, t.Checked);
    T.AddSQL(prefix + sql);
}

// An element's ID, else its typed name (a parameter), else the tree.
void ref(TDBThread &T, const JournalRef &r, const QString &byId, const QString &byName, const QString &param,
         const JournalTree *t = nullptr, const QString &treeField = QString())
{
    // The first filled source wins and the others are ignored. With ID 15 and a typed name, the
    // supplier's condition is "and i.id_orgs = 15" and the name plays no part; the tree counts
    // when there is neither an ID nor a name.
    if (r.ID != 0) {
        T.AddSQL(byId + id(r.ID));
    } else if (!r.Text.trimmed().isEmpty()) {
        // byName must contain the parameter named in param, since the value is set under that
        // name. As a parameter the typed text may hold quotes without breaking the SQL.
        T.AddSQL(byName);
        T.SetParam(param, Variant(r.Text.trimmed()));
    } else if (t) {
        tree(T, *t, treeField);
    }
}

// A condition on a yes/no additional field: item 1 looks for a stored yes, any other item for a
// stored no. Both spellings of the value are accepted. An invoice with no stored value for the
// field meets neither condition, because exists needs a row.
QString advExists(qint64 field, int item)
{
    return QStringLiteral("exists(select id from in_invoices_adv_values where id_in_invoices= i.id and "
                          "id_in_invoices_adv_names=")
           + id(field) + QStringLiteral(" and ( fvalue in (")
           + (item == 1 ? QStringLiteral("'1','True'") : QStringLiteral("'0','False'")) + QStringLiteral(")))");
}

// Adds one end of the period on the date column D. A date of 0 means that this end is open, and
// then its time is ignored as well.
void dateBound(TDBThread &T, DateTime date, const JournalTime &time, DateTime timeValue, const QString &D, bool min)
{
    if (date == 0)
        return;
    // The two ends use different parameter names, because both calls write into the same query.
    const QString p = min ? QStringLiteral("p_min_date") : QStringLiteral("p_max_date");
    const QString tp = min ? QStringLiteral("p_min_time") : QStringLiteral("p_max_time");
    T.SetParam(p, Variant::fromDateTime(std::floor(date)));
    // A checked time refines the boundary day alone. With a start of 5 March 10:00, an invoice of
    // 5 March 09:00 is left out while one of 6 March 08:00 stays, because its date is already past
    // the boundary. "and" binds tighter than "or", so the outer parentheses are what keeps the
    // pair together among the other conditions.
    if (time.Checked) {
        T.AddSQL(QStringLiteral("and (i.") + D + (min ? QStringLiteral(">:") : QStringLiteral("<:")) + p + QStringLiteral(" or i.")
                 + D + QStringLiteral("=:") + p + QStringLiteral("   and i.time_doc") + (min ? QStringLiteral(">=:") : QStringLiteral("<=:"))
                 + tp + QStringLiteral(")"));
        T.SetParam(tp, Variant::fromDateTime(timeValue));
    } else {
        // Without a time the comparison includes the boundary day itself, so a period from 5 to 5
        // March gives that one day.
        T.AddSQL(QStringLiteral("and i.") + D + (min ? QStringLiteral(">=:") : QStringLiteral("<=:")) + p);
    }
}

// The nine per-rate sums of one bucket.
void rateColumns(TDBThread &T, const QString &r, const QString &in, const QString &notIn)
{
    // Three kinds of amount (VAT, sum with VAT, sum without it), each for the row's price, its
    // price_out and the lot's price. The bucket's name replaces %1: for rate 10, SUMMARY_NDS%1_OUT
    // becomes SUMMARY_NDS10_OUT. The _DIFF columns of the outer query and InInvoicesListTotals
    // rely on these names, so a change here has to be made there too.
    const struct
    {
        const char *name;
        TSummaryType mode;
        const char *price, *rate;
    } fam[] = {{"SUMMARY_NDS%1", stNDS, "ir.price", "ir.nds"},
               {"SUMMARY_NDS%1_OUT", stNDS, "ir.price_out", "ir.nds_out"},
               {"SUMMARY_NDS%1_SUP", stNDS, "cards.price", "cards.nds"},
               {"SUMMARY_GOODS_NDS%1", stSummaryFull, "ir.price", "ir.nds"},
               {"SUMMARY_GOODS_NDS%1_OUT", stSummaryFull, "ir.price_out", "ir.nds_out"},
               {"SUMMARY_GOODS_NDS%1_SUP", stSummaryFull, "cards.price", "cards.nds"},
               {"SUMMARY_GOODS_WO_NDS%1", stSummaryNoNDS, "ir.price", "ir.nds"},
               {"SUMMARY_GOODS_WO_NDS%1_OUT", stSummaryNoNDS, "ir.price_out", "ir.nds_out"},
               {"SUMMARY_GOODS_WO_NDS%1_SUP", stSummaryNoNDS, "cards.price", "cards.nds"}};
    for (const auto &f : fam)
        T.AddSQL(QStringLiteral(",sum(")
                 + vat(f.mode, QString::fromLatin1(f.price), QString::fromLatin1(f.rate), in, notIn)
                 + QStringLiteral(") as ") + QString::fromLatin1(f.name).arg(r));
}

} // namespace

// The position of a caption is the Index that InInvoicesListOrder takes. Both lists have sixteen
// entries in the same order, so a new order has to be put into both at the same place.
const QStringList &InInvoicesListOrderCaptions()
{
    static const QStringList c = {
        QStringLiteral("Дата,Номер"),
        QStringLiteral("Дата,Номер (по убыванию)"),
        QStringLiteral("Дата отгрузки, Номер"),
        QStringLiteral("Дата отгрузки, Номер (по убыванию)"),
        QStringLiteral("Номер,Дата"),
        QStringLiteral("Номер,Дата (по убыванию)"),
        QStringLiteral("Дата,Время"),
        QStringLiteral("Дата,Время (по убыванию)"),
        QStringLiteral("Основание"),
        QStringLiteral("Хронология оформления"),
        QStringLiteral("Хронология оформления   (по убыванию)"),
        QStringLiteral("Склад"),
        QStringLiteral("Контрагент"),
        QStringLiteral("Суммы (по убыванию)"),
        QStringLiteral("Контрагент (укороченный)"),
        QStringLiteral("Контрагент, договор"),
    };
    return c;
}

// Turns a caption's position into its "order by" text; position 12, "Контрагент", gives "order by
// name_orgs".
QString InInvoicesListOrder(int Index)
{
    static const char *const o[] = {
        "order by date_doc,number_doc",
        "order by date_doc desc,number_doc desc",
        "order by date_shipping,number_doc",
        "order by date_shipping desc,number_doc desc",
        "order by number_doc,date_doc",
        "order by number_doc desc,date_doc desc",
        "order by date_doc,time_doc",
        "order by date_doc desc,time_doc desc",
        "order by name_doc_reason",
        "order by a.id",
        "order by a.id desc",
        "order by name_storage",
        // The supplier's name is NAME_ORGS in the result; the sums sort on the shown SUMMARY_PRICE.
        "order by name_orgs",
        "order by SUMMARY_PRICE desc",
        "order by smallname_orgs",
        "order by name_orgs,number_doc_contract",
    };
    // An index outside the list, such as -1 or 16, falls back to date and number, so the query
    // still gets a valid order.
    if (Index < 0 || Index >= int(std::size(o)))
        Index = 0;
    return QString::fromLatin1(o[Index]);
}

// The columns are read from the database's own catalogue, in the order of the table, so a column
// added to in_invoices reaches the journal without a change to the query.
QStringList InInvoiceHeaderColumns(fb::Database *db)
{
    // The names are pasted into the SQL unquoted, so a name that would need quotes, for example
    // one with a space, is left out.
    static const QRegularExpression ident(QStringLiteral("^[A-Z_][A-Z0-9_$]*$"));
    QStringList out;
    const fb::VarArr rows = uib::UIBQueryValuesRowsDB(
        QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = 'IN_INVOICES' "
                       "order by rdb$field_position"),
        {}, db);
    for (const Variant &v : rows) {
        // Upper case is needed by the pattern and by the later comparison with "ID" and OwnTotals.
        // The trim removes padding.
        const QString name = v.toString().trimmed().toUpper();
        if (ident.match(name).hasMatch())
            out << name;
    }
    return out;
}

// Null when there is no data module.
fb::Database *JournalDatabase() { return DM() ? DM()->GetDB() : nullptr; }

// Without a data module the context keeps the date as given and has no rates or columns, and
// BuildInInvoicesListSQL refuses a filter without columns. With ReadColumns false the caller has
// to supply the column names itself.
JournalContext JournalPrepare(DateTime MinDate, bool ReadColumns)
{
    JournalContext c;
    c.MinDate = MinDate;
    if (TDM *dm = DM()) {
        // 0 stands for no lower bound and must stay 0, so it is not corrected.
        if (MinDate != 0)
            c.MinDate = dm->CorrectMinDateSeeDoc(MinDate);
        c.NDSArr = dm->GetEnumNDSArr();
        if (ReadColumns)
            c.HeaderColumns = InInvoiceHeaderColumns(dm->GetDB());
    }
    return c;
}

// The query has two levels. The inner one joins invoices with their rows, applies the conditions
// and groups by invoice ID, so it can return little more than sums. The outer one joins the header
// again by that ID and adds its columns and the names, which spares them from the grouping. The
// order of the calls is the order of the SQL text: outer columns, inner query, outer joins,
// sorting.
void BuildInInvoicesListSQL(const JournalFilter &F, TDBThread &T)
{
    // Time edits first: a bad one stops before anything is written.
    DateTime minTI = 0, maxTI = 0, minT = 0, maxT = 0;
    // Only checked edits are parsed, so leftover text in an unchecked one does no harm.
    if (F.MinTimeInterval.Checked)
        minTI = parseTime(F.MinTimeInterval, "Указано мин.время в недопустимом формате.\r\nсообщение: ");
    if (F.MaxTimeInterval.Checked)
        maxTI = parseTime(F.MaxTimeInterval, "Указано макс.время в недопустимом формате.\r\nсообщение: ");
    if (F.MinTime.Checked)
        minT = parseTime(F.MinTime, "Указано уточняющее мин.время в недопустимом формате.\r\nсообщение: ");
    if (F.MaxTime.Checked)
        maxT = parseTime(F.MaxTime, "Указано уточняющее макс.время в недопустимом формате.\r\nсообщение: ");

    // A goods filter cuts rows, so the totals stored in the header no longer fit what is listed.
    // For an invoice with rows of 300 and 700 where the filter finds the first, the list has to
    // show 300, not the stored 1000; the four totals are then summed from the rows found.
    const bool goods = F.Goods.ID != 0 || !F.Goods.Text.trimmed().isEmpty();
    // The table alias the four totals are read from: "a." for the recomputed sums, "i." for the
    // stored ones. The markup, percent and VAT difference follow the same choice.
    const QString P = goods ? QStringLiteral("a.") : QStringLiteral("i.");
    const QString rates = rateList(F.NDSArr);
    QStringList buckets;
    for (int r : F.NDSArr)
        buckets << QString::number(r);
    // X collects the rows whose rate is not in the list: with rates 0, 10 and 20, a row at 18
    // lands there, so the buckets together still cover it.
    buckets << QStringLiteral("X");

    // 1. the inner sums, the header's columns (each name once) and the route sheet
    QString header;
    // ID is skipped because a.* already brings it, and the four totals because they are added
    // separately below. Otherwise a name would occur twice in the result and a lookup by name
    // could find the wrong column.
    for (const QString &c : F.HeaderColumns) {
        if (c == QLatin1String("ID") || OwnTotals.contains(c))
            continue;
        header += QStringLiteral(",i.") + c;
    }
    // Checked before the first AddSQL, so a refusal leaves the thread's query untouched.
    if (F.HeaderColumns.isEmpty())
        throw Exception(QStringLiteral("Не прочитаны колонки таблицы приходных накладных"));
    T.AddSQL(QStringLiteral("select a.*") + header);
    // With a goods filter these four names already come out of a.*.
    if (!goods)
        T.AddSQL(QStringLiteral(",i.summary_price,i.summary_price_out,i.summary_nds,i.summary_nds_out"));
    T.AddSQL(QStringLiteral(",wb.date_doc as date_doc_waybill,wb.number_doc as number_doc_waybill"));
    T.AddSQL(QStringLiteral(",wb.id_std_waybills,(select name from std_waybills where id = wb.id_std_waybills) as name_std_waybill"));
    // 2.–4. markup, its percent and the VAT differences
    T.AddSQL(QStringLiteral(",") + GenMarginSQL(P + QStringLiteral("SUMMARY_PRICE_OUT"), QStringLiteral("a.SUMMARY_PRICE_SUP"),
                                                 P + QStringLiteral("SUMMARY_NDS_OUT"), QStringLiteral("a.SUMMARY_NDS_SUP"))
             + QStringLiteral(" as SUMMARY_MARGIN"));
    // The markup in percent: a sale sum of 120 over a lot sum of 100 gives 20. nullif turns a zero
    // lot sum into null, so the percent stays empty instead of failing on a division by zero.
    T.AddSQL(QStringLiteral(",(") + P + QStringLiteral("SUMMARY_PRICE_OUT/nullif(a.SUMMARY_PRICE_SUP,0)-1)*100.00 as PERCENT"));
    // An empty sum counts as 0 here, so an invoice without lots shows its full sale VAT as the
    // difference instead of an empty value.
    T.AddSQL(QStringLiteral(",coalesce(") + P + QStringLiteral("SUMMARY_NDS_OUT,0)-coalesce(a.SUMMARY_NDS_SUP,0) as SUMMARY_NDS_DIFF"));
    for (const QString &r : buckets)
        T.AddSQL(QStringLiteral(",coalesce(a.SUMMARY_NDS") + r + QStringLiteral("_OUT,0)-coalesce(a.SUMMARY_NDS") + r
                 + QStringLiteral("_SUP,0) as SUMMARY_NDS") + r + QStringLiteral("_DIFF"));
    // 5. names
    T.AddSQL(QStringLiteral(",dr.code as code_doc_reason,dr.name as name_doc_reason,o.name as name_orgs,o.smallname as smallname_orgs"));
    T.AddSQL(QStringLiteral(",s.name as name_storage,oc1.name as name_consignor,oc1.inn as inn_consignor,o.inn as inn_org,s.inn as inn_storage"));
    T.AddSQL(QStringLiteral(",ag.name as name_orgs_agent,ag.inn as inn_orgs_agent,sf.name as name_source_of_finance,sf.inn as inn_source_of_finance"));
    T.AddSQL(QStringLiteral(",u.name as name_db_user,u.inn as inn_db_user"));
    T.AddSQL(QStringLiteral(",oc.date_doc as date_doc_contract,oc.number_doc as number_doc_contract,oc.date_start as "
                            "date_start_contract,oc.date_end as date_end_contract"));
    // 6. the values of the additional fields filtered on
    for (const JournalAdvChoice &a : F.Adv)
        if (a.All > 0)
            T.AddSQL(QStringLiteral(",(select fvalue from in_invoices_adv_values where id_in_invoices = i.id and "
                                    "id_in_invoices_adv_names=")
                     + id(a.ID) + QStringLiteral(") as AdvInfo") + id(a.ID));
    // 7.–10. the grouped rows
    T.AddSQL(QStringLiteral("from (select i.id"));
    // Counts the rows that passed the conditions; with a goods filter that is fewer than the
    // invoice may hold.
    T.AddSQL(QStringLiteral(",count(*) as ROW_CNT"));
    // An invoice can stand in several route sheet rows. Taking the one with the lowest ID lets the
    // outer query join a single row, so the invoice is not listed twice.
    T.AddSQL(QStringLiteral(",(select first 1 wr.id from waybill_rows wr where wr.id_in_invoices = i.id order by wr.id) as ID_WAYBILL_ROWS"));
    // A row without a lot has no cards.price; sum skips such a row, so it adds nothing to the lot
    // sums.
    T.AddSQL(QStringLiteral(",sum(cards.price * ") + Q + QStringLiteral(") as SUMMARY_PRICE_SUP"));
    if (goods) {
        T.AddSQL(QStringLiteral(",sum(ir.price * ") + Q + QStringLiteral(") as SUMMARY_PRICE"));
        T.AddSQL(QStringLiteral(",sum(ir.price_out * ") + Q + QStringLiteral(") as SUMMARY_PRICE_OUT"));
        T.AddSQL(QStringLiteral(",sum(") + vat(stNDS, QStringLiteral("ir.price"), QStringLiteral("ir.nds")) + QStringLiteral(") as SUMMARY_NDS"));
        T.AddSQL(QStringLiteral(",sum(") + vat(stNDS, QStringLiteral("ir.price_out"), QStringLiteral("ir.nds_out"))
                 + QStringLiteral(") as SUMMARY_NDS_OUT"));
    }
    T.AddSQL(QStringLiteral(",sum(") + vat(stNDS, QStringLiteral("cards.price"), QStringLiteral("cards.nds")) + QStringLiteral(") as SUMMARY_NDS_SUP"));
    // One set of sums for each listed rate, then the X set, which excludes the whole list.
    for (int r : F.NDSArr)
        rateColumns(T, QString::number(r), QString::number(r), QString());
    rateColumns(T, QStringLiteral("X"), QString(), rates);
    // 11. rows and conditions
    T.AddSQL(QStringLiteral("from in_invoices i"));
    // An inner join: an invoice without rows does not appear in the journal.
    T.AddSQL(QStringLiteral("join in_invoices_rows ir on ir.id_in_invoices=i.id"));
    // A left join, so that rows whose lot does not exist yet still count in the row sums.
    T.AddSQL(QStringLiteral("left join cards on ir.id_cards = cards.id"));
    // A condition that holds for every row, so that each later one can start with "and" whether or
    // not another came before it.
    T.AddSQL(QStringLiteral("where 1=1"));

    // 1. head organisations of the storages
    if (F.ParentOrgs.Active()) {
        // tree() cannot be used here, because the condition belongs inside a subquery on orgs that
        // needs its closing parenthesis. The ID list is registered under the tree's name just as
        // tree() does it.
        const QString sql = GenIDsInSQL(QStringLiteral("id_parent_org"), F.ParentOrgs.Checked, F.ParentOrgs.Name);
        if (!sql.trimmed().isEmpty()) {
            if (!F.ParentOrgs.Name.isEmpty())
                T.IDArr().Add(0, F.ParentOrgs.Name, F.ParentOrgs.Checked);
            T.AddSQL(QStringLiteral("and i.id_storage in (select id from orgs where ") + sql + QStringLiteral(")"));
        }
    }
    // 2.–3. additional fields
    QString any;
    // Conditions from All must hold together, while those from Any are collected and joined by
    // "or" in one pair of parentheses. With field 3 in All and fields 5 and 7 in Any the result
    // is: 3 and (5 or 7).
    for (const JournalAdvChoice &a : F.Adv) {
        if (a.All == 1 || a.All == 2)
            T.AddSQL(QStringLiteral("and ") + advExists(a.ID, a.All));
        if (a.Any == 1 || a.Any == 2)
            any += (any.isEmpty() ? QString() : QStringLiteral(" or ")) + advExists(a.ID, a.Any);
    }
    if (!any.isEmpty())
        T.AddSQL(QStringLiteral("and (") + any + QStringLiteral(")"));
    // 4. hour interval
    if (F.MinTimeInterval.Checked) {
        // The hour interval applies to the time of any day in the period, unlike the times of
        // MinTime and MaxTime, which refine just the first and last day.
        T.AddSQL(QStringLiteral("and i.time_doc>=:p_min_time_interval"));
        T.SetParam(QStringLiteral("p_min_time_interval"), Variant::fromDateTime(minTI));
    }
    if (F.MaxTimeInterval.Checked) {
        T.AddSQL(QStringLiteral("and i.time_doc<=:p_max_time_interval"));
        T.SetParam(QStringLiteral("p_max_time_interval"), Variant::fromDateTime(maxTI));
    }
    // 5.–6. dates
    const QString D = F.DateKind == 0 ? QStringLiteral("date_doc") : QStringLiteral("date_shipping");
    // DateKind chooses the date column alone; the refining times are compared with time_doc in
    // either case. By shipping date, an invoice not yet shipped drops out as soon as one end of
    // the period is set, since its date is null.
    dateBound(T, F.MinDate, F.MinTime, minT, D, true);
    dateBound(T, F.MaxDate, F.MaxTime, maxT, D, false);
    // 7. shipping
    if (F.ShippingStatus == 1)
        T.AddSQL(QStringLiteral("and i.date_shipping is not null"));
    else if (F.ShippingStatus == 2)
        T.AddSQL(QStringLiteral("and i.date_shipping is null"));
    // 8. user: without the right to other users' documents only the own ones, whatever the filter says
    if (!F.OtherUsers)
        T.AddSQL(QStringLiteral("and i.id_db_users=") + id(F.CurrentUser));
    else
        ref(T, F.User, QStringLiteral("and i.id_db_users="),
            QStringLiteral("and exists(select id from db_users where id = i.id_db_users and name containing :p_username)"),
            QStringLiteral("p_username"));
    // 9. manager
    ref(T, F.Manager, QStringLiteral("and i.id_orgs_agent="),
        QStringLiteral("and exists(select id from orgs where id=i.id_orgs_agent and name containing :p_manager_name)"),
        QStringLiteral("p_manager_name"));
    // 10. route sheets
    if (F.WayBillFilter == 1)
        T.AddSQL(QStringLiteral("and  exists(select first 1 id from waybill_rows where id_in_invoices = i.id)"));
    else if (F.WayBillFilter == 2)
        T.AddSQL(QStringLiteral("and not exists(select first 1 id from waybill_rows where id_in_invoices = i.id)"));
    // 11. cash register
    if (!F.CashSerial.isEmpty()) {
        // An empty serial number or session means no condition.
        T.AddSQL(QStringLiteral("and i.cash_serial_num = :p_cash_serial_num"));
        T.SetParam(QStringLiteral("p_cash_serial_num"), Variant(F.CashSerial));
    }
    if (!F.CashSession.isEmpty()) {
        T.AddSQL(QStringLiteral("and i.cash_session = :p_cash_session"));
        T.SetParam(QStringLiteral("p_cash_session"), Variant(F.CashSession));
    }
    // 12.–13. invoice-factura and request
    if (F.Factura == 1)
        T.AddSQL(QStringLiteral("and i.number_fact_orgs is not null"));
    else if (F.Factura == 2)
        T.AddSQL(QStringLiteral("and i.number_fact_orgs is  null"));
    if (F.InfoPreq == 1)
        T.AddSQL(QStringLiteral("and i.info_preq is not null"));
    else if (F.InfoPreq == 2)
        T.AddSQL(QStringLiteral("and i.info_preq is  null"));
    // 14.–19. finance source, goods, storage, supplier, consignor, reason
    ref(T, F.Finance, QStringLiteral("and i.id_orgs_source_of_finance = "),
        QStringLiteral("and exists(select id from orgs where id = i.id_orgs_source_of_finance and name containing :nm_sf)"),
        QStringLiteral("nm_sf"));
    // The one condition on the rows (ir) rather than the header. It works before the grouping,
    // which is why the totals have to be recomputed when it is set.
    ref(T, F.Goods, QStringLiteral("and ir.id_goods = "),
        QStringLiteral("and exists(select id from goods where id=ir.id_goods and name containing :p_goods_name)"),
        QStringLiteral("p_goods_name"));
    // Storage, supplier, consignor and reason fall back to their trees when neither an ID nor a
    // name is given; the filters above pass no tree.
    ref(T, F.Storage, QStringLiteral("and i.id_storage = "),
        QStringLiteral("and exists(select id from orgs where id = i.id_storage and name containing :p_nm_st)"),
        QStringLiteral("p_nm_st"), &F.Storages, QStringLiteral("i.id_storage"));
    ref(T, F.Supplier, QStringLiteral("and i.id_orgs = "),
        QStringLiteral("and exists(select id from orgs where id = i.id_orgs and  name containing :p_nm_org)"),
        QStringLiteral("p_nm_org"), &F.Suppliers, QStringLiteral("i.id_orgs"));
    ref(T, F.Consignor, QStringLiteral("and i.id_orgs_consignor = "),
        QStringLiteral("and exists(select id from orgs where id = i.id_orgs_consignor and name containing :p_nm_consignor)"),
        QStringLiteral("p_nm_consignor"), &F.Consignors, QStringLiteral("i.id_orgs_consignor"));
    ref(T, F.Reason, QStringLiteral("and i.id_doc_reasons = "),
        QStringLiteral("and exists(select id from doc_reasons where id = i.id_doc_reasons and name containing :p_nm_doc_reason)"),
        QStringLiteral("p_nm_doc_reason"), &F.Reasons, QStringLiteral("i.id_doc_reasons"));
    T.AddSQL(QStringLiteral("group by i.id"));
    T.AddSQL(QStringLiteral(") a"));
    // 12. names and route sheet
    T.AddSQL(QStringLiteral("left join in_invoices i on a.id = i.id"));
    // Left joins keep an invoice whose reference is empty. orgs is joined five times under its own
    // alias for each role: supplier, storage, agent, consignor and source of finance.
    T.AddSQL(QStringLiteral("left join orgs o on o.id = i.id_orgs"));
    T.AddSQL(QStringLiteral("left join orgs s on s.id = i.id_storage"));
    T.AddSQL(QStringLiteral("left join orgs ag on ag.id = i.id_orgs_agent"));
    T.AddSQL(QStringLiteral("left join orgs oc1 on oc1.id = i.id_orgs_consignor"));
    T.AddSQL(QStringLiteral("left join doc_reasons dr on dr.id = i.id_doc_reasons"));
    T.AddSQL(QStringLiteral("left join db_users u on u.id = i.id_db_users"));
    T.AddSQL(QStringLiteral("left join in_orgs_contracts oc on oc.id = i.id_in_orgs_contracts"));
    // Joins the single route sheet row picked by the inner query, and through it the sheet.
    T.AddSQL(QStringLiteral("left join waybill_rows wr on wr.id = a.id_waybill_rows"));
    T.AddSQL(QStringLiteral("left join waybills wb on wb.id = wr.id_waybills"));
    T.AddSQL(QStringLiteral("left join orgs sf on sf.id = i.id_orgs_source_of_finance"));
    // 13. order
    T.AddSQL(InInvoicesListOrder(F.Order));
}

// ---- totals --------------------------------------------------------------------------

InInvoicesListTotals::InInvoicesListTotals(DataSet *ds, const std::vector<int> &NDSArr)
{
    // The fields are looked up once here and then read for every row, so the dataset has to stay
    // open and alive as long as this object is used.
    FID = ds->FindField(QStringLiteral("ID"));
    // The fields follow the order of Bucket's members: sale sum and VAT, lot sum and VAT, purchase
    // sum and VAT. A field that is not found stays null and counts as zero in Add.
    auto add = [&](int rate, const QString &r) {
        auto f = [&](const QString &name) { return ds->FindField(name.arg(r)); };
        FBuckets.push_back({rate, f(QStringLiteral("SUMMARY_GOODS_NDS%1_OUT")), f(QStringLiteral("SUMMARY_NDS%1_OUT")),
                            f(QStringLiteral("SUMMARY_GOODS_NDS%1_SUP")), f(QStringLiteral("SUMMARY_NDS%1_SUP")),
                            f(QStringLiteral("SUMMARY_GOODS_NDS%1")), f(QStringLiteral("SUMMARY_NDS%1"))});
    };
    for (int r : NDSArr)
        add(r, QString::number(r));
    // The X columns are booked under TSummary::OtherRate, as they have no single rate.
    add(TSummary::OtherRate, QStringLiteral("X"));
}

// Books the dataset's current row: one entry in the summary for each bucket. The result tells
// whether the row starts another document, which the thread uses to count documents.
bool InInvoicesListTotals::Add(TSummary &S)
{
    // The amount goes into Currency as ten-thousandths, so 12.34 becomes 123400. Rounding keeps a
    // binary value a hair below 12.34 from losing its last digit.
    auto money = [](Field *f) {
        return !f || f->IsNull() ? Currency() : Currency::fromRaw(qRound64(f->AsFloat() * 10000.0));
    };
    for (const Bucket &b : FBuckets) {
        // The Curr fields are working fields shared by the buckets, so they are emptied before the
        // next bucket is filled in and booked.
        S.ClearTMP();
        S.CurrNDSOut = b.Rate;
        S.CurrSummaryOut = money(b.Out);
        S.CurrSummaryNDSOut = money(b.NDSOut);
        S.CurrSummarySup = money(b.Sup);
        S.CurrSummaryNDSSup = money(b.NDSSup);
        S.CurrSummaryIn = money(b.In);
        S.CurrSummaryNDSIn = money(b.NDSIn);
        S.Add();
    }
    const qint64 rowID = FID && !FID->IsNull() ? FID->AsLargeInt() : 0;
    // The comparison is with the previous row alone, so the count is right when rows of one ID
    // stand together. The journal query returns one row per ID.
    const bool isNew = rowID != FLastID;
    FLastID = rowID;
    return isNew;
}

// ---- thread --------------------------------------------------------------------------

TDBInInvoicesListThread::TDBInInvoicesListThread(bool CreateSuspended, TDBEngineType pEngineType)
    : TDBThread(CreateSuspended, pEngineType), FSummary(std::make_unique<TSummary>())
{
}

// Defined here, where TSummary is a complete type; unique_ptr needs that to delete it.
TDBInInvoicesListThread::~TDBInInvoicesListThread() = default;

void TDBInInvoicesListThread::Execute()
{
    TDBThread::Execute();
    // Cleared before the checks below, so a stopped or empty run does not show the sums of an
    // earlier one.
    FSummary->Clear();
    QNTDocs = 0;
    DataSet *ds = ReturnData();
    if (Terminated() || !ds || !ds->Active())
        return;
    SetProgressText(QStringLiteral("Пересчет сумм"));
    // ndsarr has to be the rate list the SQL was built with: the sums of a rate missing here would
    // not be counted.
    InInvoicesListTotals totals(ds, ndsarr);
    ds->First();
    while (!ds->Eof()) {
        if (totals.Add(*FSummary))
            ++QNTDocs;
        ds->Next();
        // A stop in the middle leaves the sums and the count covering the rows read so far.
        if (CheckProgressStopping())
            return;
    }
    // The scan ended behind the last row; whoever shows the list starts at the first one.
    ds->First();
}
