/*
 * Writes the text that both invoice journals' statements share into a thread and adds the rows
 * that come back into a TSummary. The constructor parses the time edits, and CommonConditions
 * binds the parsed values later. The grouped columns are first collected in FPerRate, FPerInvoice
 * and FRateKeys; OpenGroups then writes them out and CloseGroups repeats the keys, so GroupSum,
 * GroupColumn and GroupRateColumns have to run before OpenGroups. The texts count on fixed aliases
 * in the caller's joins: i for the header, ir for its rows, iir for the lot of an outgoing row.
 * InvoicesListTotals finds its fields by the column names built from the same rates.
 */
#include "InvoicesListSQL.h"
#include "InvoicesListTotals.h"

#include "DBThread.h"
#include "DataSet.h"
#include "Exceptions.h"
#include "Field.h"
#include "Formatting.h"
#include "InInvoicesListQuery.h"
#include "Rounding.h"
#include "TaxSummary.h"
#include "TaxSummaryUnit.h"

#include <cmath>

namespace {

QString num(qint64 v) { return QString::number(v); }

// A checked time edit parsed, with the edit's prefix in front of the conversion error.
DateTime parseTime(const JournalTime &t, const char *prefix)
{
    // The text of an unchecked edit is not parsed, so a half-typed time there raises nothing.
    if (!t.Checked)
        return 0;
    try {
        const DateTime v = StrToTime(t.Text.trimmed());
        // Keeps the fraction of the day and drops any whole days, so 12:00 becomes 0.5 and can be
        // compared with time_doc.
        return v - std::floor(v);
    } catch (const Exception &e) {
        throw EConvertError(QString::fromUtf8(prefix) + e.message());
    }
}

// Writes one end of the date range. The time counts only on the boundary day: with a lower bound
// of the 10th at 08:00, a document of the 11th passes at any hour and one of the 10th passes from
// 08:00 on. Without a checked time the whole boundary day is inside. A document whose date column
// is NULL fails the comparison and drops out.
void dateBound(TDBThread &T, DateTime date, const JournalTime &time, DateTime timeValue, const QString &D, bool min)
{
    // A date of 0 means no bound at this end; a checked time is then ignored too, as it has no day
    // to belong to.
    if (date == 0)
        return;
    const QString p = min ? QStringLiteral("p_min_date") : QStringLiteral("p_max_date");
    const QString tp = min ? QStringLiteral("p_min_time") : QStringLiteral("p_max_time");
    // The bound is cut to a whole day because the time goes separately, through the second
    // parameter.
    T.SetParam(p, Variant::fromDateTime(std::floor(date)));
    if (time.Checked) {
        T.AddSQL(QStringLiteral("and (i.") + D + (min ? QStringLiteral(">:") : QStringLiteral("<:")) + p + QStringLiteral(" or i.")
                 + D + QStringLiteral("=:") + p + QStringLiteral("   and i.time_doc") + (min ? QStringLiteral(">=:") : QStringLiteral("<=:"))
                 + tp + QStringLiteral(")"));
        T.SetParam(tp, Variant::fromDateTime(timeValue));
    } else {
        T.AddSQL(QStringLiteral("and i.") + D + (min ? QStringLiteral(">=:") : QStringLiteral("<=:")) + p);
    }
}

} // namespace

// F and T are held as references, so the filter and the thread must outlive this object. The four
// times are parsed here once and kept, so the later steps can't fail on them.
TInvoicesListSQL::TInvoicesListSQL(const JournalFilter &Filter, TDBThread &Thread, TInvoiceKind K)
    : F(Filter), T(Thread), Kind(K)
{
    FMinTI = parseTime(F.MinTimeInterval, "Указано мин.время в недопустимом формате.\r\nсообщение: ");
    FMaxTI = parseTime(F.MaxTimeInterval, "Указано макс.время в недопустимом формате.\r\nсообщение: ");
    FMinT = parseTime(F.MinTime, "Указано уточняющее мин.время в недопустимом формате.\r\nсообщение: ");
    FMaxT = parseTime(F.MaxTime, "Указано уточняющее макс.время в недопустимом формате.\r\nсообщение: ");
}

const QString &TInvoicesListSQL::Q()
{
    // The cast comes before the division so that the fraction survives: quantity 1 with
    // quantity_dnmr 2 gives 0.5, not 0. A missing denominator counts as 1.
    static const QString q = QStringLiteral("cast(ir.quantity as tdbl)/ coalesce(ir.quantity_dnmr,1)");
    return q;
}

QString TInvoicesListSQL::table() const
{
    return Kind == TInvoiceKind::Incoming ? QStringLiteral("in_invoices") : QStringLiteral("out_invoices");
}

// Rates 10 and 20 give "10,20". A filter without rates gives an empty text, which GroupRateColumns
// tests before it writes a "not in" list.
QString TInvoicesListSQL::Rates() const
{
    QStringList l;
    for (int r : F.NDSArr)
        l << QString::number(r);
    return l.join(QLatin1Char(','));
}

// InvoicesListTotals walks the rates and then X in the same way; a bucket added here needs its
// counterpart there.
QStringList TInvoicesListSQL::Buckets() const
{
    QStringList b;
    for (int r : F.NDSArr)
        b << QString::number(r);
    b << QStringLiteral("X");
    return b;
}

QString TInvoicesListSQL::HeaderColumns(const QStringList &Skip) const
{
    // The column names must have been read into the filter beforehand. An empty list raises here
    // instead of giving a journal without header columns.
    if (F.HeaderColumns.isEmpty())
        throw Exception(Kind == TInvoiceKind::Incoming ? QStringLiteral("Не прочитаны колонки таблицы приходных накладных")
                                                       : QStringLiteral("Не прочитаны колонки таблицы расходных накладных"));
    QString out;
    for (const QString &c : F.HeaderColumns)
        if (c != QLatin1String("ID") && !Skip.contains(c, Qt::CaseInsensitive))
            out += QStringLiteral(",i.") + c;
    return out;
}

// Reads the sums through alias a, so these columns belong in the select over the result that
// CloseGroups ends. A missing sum counts as 0: 5 against NULL gives 5, not NULL.
void TInvoicesListSQL::RateDiffColumns()
{
    for (const QString &r : Buckets())
        T.AddSQL(QStringLiteral(",coalesce(a.SUMMARY_NDS") + r + QStringLiteral("_OUT,0)-coalesce(a.SUMMARY_NDS") + r
                 + QStringLiteral("_SUP,0) as SUMMARY_NDS") + r + QStringLiteral("_DIFF"));
}

// Looks at the first list (All) alone; a field chosen just in the second list gets no column. The
// value is read by a scalar subselect, so the statement fails if an invoice holds two values of
// one field.
void TInvoicesListSQL::AdvValueColumns()
{
    const QString t = table();
    for (const JournalAdvChoice &a : F.Adv)
        if (a.All > 0)
            T.AddSQL(QStringLiteral(",(select fvalue from ") + t + QStringLiteral("_adv_values where id_") + t + QStringLiteral(" = i.id and id_")
                     + t + QStringLiteral("_adv_names=") + num(a.ID) + QStringLiteral(") as AdvInfo") + num(a.ID));
}

QString TInvoicesListSQL::VAT(int Mode, const QString &Price, const QString &Rate, const QString &In, const QString &NotIn) const
{
    // The incoming rows hold their own sale rate; the outgoing rows take it from their lot.
    const QString bucket = Kind == TInvoiceKind::Incoming ? QStringLiteral("ir.nds_out") : QStringLiteral("iir.nds_out");
    return GenVATSQL(TSummaryType(Mode), Price, Q(), Rate, bucket, In, NotIn);
}

// Name is the alias of the inner sum and the name the outer step reads it by, so it must differ
// from the other columns' names. Expr is evaluated over the joined rows, where i and ir are
// visible.
void TInvoicesListSQL::GroupSum(const QString &Expr, const QString &Name)
{
    FPerRate << QStringLiteral(",sum(") + Expr + QStringLiteral(") as ") + Name;
    FPerInvoice << QStringLiteral(",sum(r.") + Name + QStringLiteral(") as ") + Name;
}

// The lists are joined without a separator, so SQL has to begin with its own comma.
void TInvoicesListSQL::GroupColumn(const QString &SQL) { FPerInvoice << SQL; }

// The position of a family names its inner column (RATE_SUM0, RATE_SUM1 and so on), and the
// position of a rate expression names its key (RATE_KEY0). The family numbers start at 0 on each
// call, so one statement takes one call with all its families.
void TInvoicesListSQL::GroupRateColumns(const std::vector<Family> &Families)
{
    // The incoming rows hold their own sale rate; the outgoing rows take it from their lot.
    const QString bucket = Kind == TInvoiceKind::Incoming ? QStringLiteral("ir.nds_out") : QStringLiteral("iir.nds_out");
    // Each family's expression once per row, without a rate condition, beside the rate column
    // that splits it; the rows are grouped by those rate columns too.
    std::vector<qsizetype> keyOf;
    for (size_t n = 0; n < Families.size(); ++n) {
        const Family &f = Families[n];
        const QString rate = QString::fromLatin1(f.Rate);
        const QString key = GenVATGroupFieldSQL(rate, bucket);
        // Families split by the same rate expression share one key: expressions A, B, A give keyOf
        // 0, 1, 0 and two grouping columns.
        qsizetype k = FRateKeys.indexOf(key);
        if (k < 0) {
            k = FRateKeys.size();
            FRateKeys << key;
        }
        keyOf.push_back(k);
        FPerRate << QStringLiteral(",sum(") + VAT(f.Mode, QString::fromLatin1(f.Price), rate) + QStringLiteral(") as RATE_SUM")
                        + QString::number(n);
    }
    // Per invoice each family split by rate. A sum outside the rate counts as the one-step
    // statement's "*0": nought, or NULL where the row's expression is NULL.
    const QString rates = Rates();
    // For rates 10 and 20, bucket 10 becomes iif(r.RATE_KEY0 in (10),r.RATE_SUM0,r.RATE_SUM0*0),
    // and X the same with not in (10,20). If the filter has no rates, X is the sole bucket and
    // takes the plain sum, since an empty "not in ()" is not valid SQL.
    for (const QString &b : Buckets()) {
        const bool other = b == QLatin1String("X");
        for (size_t n = 0; n < Families.size(); ++n) {
            const QString sum = QStringLiteral("r.RATE_SUM") + QString::number(n);
            const QString key = QStringLiteral("r.RATE_KEY") + QString::number(keyOf[n]);
            QString e = sum;
            if (!other)
                e = QStringLiteral("iif(") + key + QStringLiteral(" in (") + b + QStringLiteral("),") + sum + u',' + sum
                    + QStringLiteral("*0)");
            else if (!rates.isEmpty())
                e = QStringLiteral("iif(") + key + QStringLiteral(" not in (") + rates + QStringLiteral("),") + sum + u',' + sum
                    + QStringLiteral("*0)");
            FPerInvoice << QStringLiteral(",sum(") + e + QStringLiteral(") as ") + QString::fromLatin1(Families[n].Name).arg(b);
        }
    }
}

// Writes out what the lists hold at this moment; a column added afterwards would be missing from
// the statement. The outer select is opened first, the inner one second, and CloseGroups ends them
// in reverse.
void TInvoicesListSQL::OpenGroups()
{
    T.AddSQL(QStringLiteral("from (select r.id") + FPerInvoice.join(QString()));
    QString keys;
    for (qsizetype k = 0; k < FRateKeys.size(); ++k)
        keys += u',' + FRateKeys.at(k) + QStringLiteral(" as RATE_KEY") + QString::number(k);
    T.AddSQL(QStringLiteral("from (select i.id") + keys + FPerRate.join(QString()));
}

// The inner grouping leaves one row per invoice and combination of rate keys, the outer one folds
// these into one per invoice. An invoice with rows at 10, 10 and 20 under one key has two inner
// rows and one outer row. The key expressions must be the same as in OpenGroups, so both take them
// from FRateKeys.
void TInvoicesListSQL::CloseGroups()
{
    QString keys;
    for (const QString &k : FRateKeys)
        keys += u',' + k;
    T.AddSQL(QStringLiteral("group by i.id") + keys);
    T.AddSQL(QStringLiteral(") r"));
    T.AddSQL(QStringLiteral("group by r.id"));
    T.AddSQL(QStringLiteral(") a"));
}

// An inactive tree or a blank condition adds nothing. The IDs of a named tree are handed to the
// thread under the name GenIDsInSQL was given, so that the condition and its list agree.
void TInvoicesListSQL::Tree(const JournalTree &t, const QString &Field)
{
    if (!t.Active())
        return;
    const QString sql = GenIDsInSQL(Field, t.Checked, t.Name);
    if (sql.trimmed().isEmpty())
        return;
    if (!t.Name.isEmpty())
        T.IDArr().Add(0, t.Name, t.Checked);
    T.AddSQL(QStringLiteral("and ") + sql);
}

// The first filled source wins: an ID other than 0 makes the typed text and the tree irrelevant,
// and a text that is not blank makes the tree irrelevant. byId must end where the number can
// follow, and byName must mention param, which is bound to the trimmed text.
void TInvoicesListSQL::Ref(const JournalRef &r, const QString &byId, const QString &byName, const QString &param,
                           const JournalTree *t, const QString &treeField)
{
    if (r.ID != 0) {
        T.AddSQL(byId + num(r.ID));
    } else if (!r.Text.trimmed().isEmpty()) {
        T.AddSQL(byName);
        T.SetParam(param, Variant(r.Text.trimmed()));
    } else if (t) {
        Tree(*t, treeField);
    }
}

// Each condition starts with "and", so the caller must already have written a where clause with at
// least one condition. The goods condition also needs the invoice rows joined as ir.
void TInvoicesListSQL::CommonConditions()
{
    const bool in = Kind == TInvoiceKind::Incoming;
    const QString t = table();
    // head organisations of the storages
    if (F.ParentOrgs.Active()) {
        // Tree can't be used here: the condition is on a column of orgs, so it has to be wrapped
        // in a subselect on the storage.
        const QString sql = GenIDsInSQL(QStringLiteral("id_parent_org"), F.ParentOrgs.Checked, F.ParentOrgs.Name);
        if (!sql.trimmed().isEmpty()) {
            if (!F.ParentOrgs.Name.isEmpty())
                T.IDArr().Add(0, F.ParentOrgs.Name, F.ParentOrgs.Checked);
            T.AddSQL(QStringLiteral("and i.id_storage in (select id from orgs where ") + sql + QStringLiteral(")"));
        }
    }
    // additional fields: every condition of the first lists, any of the second
    auto advExists = [&](qint64 field, int item) {
        // Looks for a stored value, so item 2 finds documents where "0" or "False" was saved, not
        // those that have no value for the field.
        return QStringLiteral("exists(select id from ") + t + QStringLiteral("_adv_values where id_") + t + QStringLiteral("= i.id and id_")
               + t + QStringLiteral("_adv_names=") + num(field) + QStringLiteral(" and ( fvalue in (")
               + (item == 1 ? QStringLiteral("'1','True'") : QStringLiteral("'0','False'")) + QStringLiteral(")))");
    };
    QString any;
    for (const JournalAdvChoice &a : F.Adv) {
        // Items 1 and 2 alone restrict the journal; a higher item in the first list merely brings
        // the column of AdvValueColumns.
        if (a.All == 1 || a.All == 2)
            T.AddSQL(QStringLiteral("and ") + advExists(a.ID, a.All));
        if (a.Any == 1 || a.Any == 2)
            any += (any.isEmpty() ? QString() : QStringLiteral(" or ")) + advExists(a.ID, a.Any);
    }
    // The brackets keep the "or" chain from mixing with the "and" conditions around it.
    if (!any.isEmpty())
        T.AddSQL(QStringLiteral("and (") + any + QStringLiteral(")"));
    // hour interval
    if (F.MinTimeInterval.Checked) {
        // The interval holds on each day of the range, unlike the times given to dateBound: 09:00
        // to 17:00 over a week leaves out the evening documents of all seven days.
        T.AddSQL(QStringLiteral("and i.time_doc>=:p_min_time_interval"));
        T.SetParam(QStringLiteral("p_min_time_interval"), Variant::fromDateTime(FMinTI));
    }
    if (F.MaxTimeInterval.Checked) {
        T.AddSQL(QStringLiteral("and i.time_doc<=:p_max_time_interval"));
        T.SetParam(QStringLiteral("p_max_time_interval"), Variant::fromDateTime(FMaxTI));
    }
    // dates
    const QString D = F.DateKind == 0 ? QStringLiteral("date_doc") : QStringLiteral("date_shipping");
    // DateKind picks the date column for both bounds, but the time is compared with time_doc in
    // either case.
    dateBound(T, F.MinDate, F.MinTime, FMinT, D, true);
    dateBound(T, F.MaxDate, F.MaxTime, FMaxT, D, false);
    // shipping
    if (F.ShippingStatus == 1)
        T.AddSQL(QStringLiteral("and i.date_shipping is not null"));
    else if (F.ShippingStatus == 2)
        T.AddSQL(QStringLiteral("and i.date_shipping is null"));
    // user: without the right to other users' documents only the own ones, whatever the filter says
    if (!F.OtherUsers)
        T.AddSQL(QStringLiteral("and i.id_db_users=") + num(F.CurrentUser));
    else
        Ref(F.User, QStringLiteral("and i.id_db_users="),
            QStringLiteral("and exists(select id from db_users where id = i.id_db_users and name containing :p_username)"),
            QStringLiteral("p_username"));
    // manager
    Ref(F.Manager, QStringLiteral("and i.id_orgs_agent="),
        QStringLiteral("and exists(select id from orgs where id=i.id_orgs_agent and name containing :p_manager_name)"),
        QStringLiteral("p_manager_name"));
    // route sheets
    const QString wbKey = QStringLiteral(" exists(select first 1 id from waybill_rows where id_") + t + QStringLiteral(" = i.id)");
    // wbKey starts with a blank, which is what separates it from "and not".
    if (F.WayBillFilter == 1)
        T.AddSQL(QStringLiteral("and ") + wbKey);
    else if (F.WayBillFilter == 2)
        T.AddSQL(QStringLiteral("and not") + wbKey);
    // cash register
    if (!F.CashSerial.isEmpty()) {
        T.AddSQL(QStringLiteral("and i.cash_serial_num = :p_cash_serial_num"));
        T.SetParam(QStringLiteral("p_cash_serial_num"), Variant(F.CashSerial));
    }
    if (!F.CashSession.isEmpty()) {
        T.AddSQL(QStringLiteral("and i.cash_session = :p_cash_session"));
        T.SetParam(QStringLiteral("p_cash_session"), Variant(F.CashSession));
    }
    // invoice-factura and request
    const QString fact = in ? QStringLiteral("and i.number_fact_orgs is ") : QStringLiteral("and i.number_fact is ");
    if (F.Factura == 1)
        T.AddSQL(fact + QStringLiteral("not null"));
    else if (F.Factura == 2)
        T.AddSQL(fact + QStringLiteral(" null"));
    if (F.InfoPreq == 1)
        T.AddSQL(QStringLiteral("and i.info_preq is not null"));
    else if (F.InfoPreq == 2)
        T.AddSQL(QStringLiteral("and i.info_preq is  null"));
    // goods, storage, counterparty, second party (consignor or consignee), reason
    Ref(F.Goods, QStringLiteral("and ir.id_goods = "),
        QStringLiteral("and exists(select id from goods where id=ir.id_goods and name containing :p_goods_name)"),
        QStringLiteral("p_goods_name"));
    // From here on a tree backs up the single choice, and is read when neither an ID nor a text is
    // given.
    Ref(F.Storage, QStringLiteral("and i.id_storage = "),
        QStringLiteral("and exists(select id from orgs where id = i.id_storage and name containing :p_nm_st)"),
        QStringLiteral("p_nm_st"), &F.Storages, QStringLiteral("i.id_storage"));
    Ref(F.Supplier, QStringLiteral("and i.id_orgs = "),
        QStringLiteral("and exists(select id from orgs where id = i.id_orgs and  name containing :p_nm_org)"),
        QStringLiteral("p_nm_org"), &F.Suppliers, QStringLiteral("i.id_orgs"));
    // The column, the parameter and the tree field all take their ending from this word, so they
    // stay in step.
    const QString second = in ? QStringLiteral("consignor") : QStringLiteral("consignee");
    Ref(F.Consignor, QStringLiteral("and i.id_orgs_") + second + QStringLiteral(" = "),
        QStringLiteral("and exists(select id from orgs where id = i.id_orgs_") + second
            + QStringLiteral(" and name containing :p_nm_") + second + QStringLiteral(")"),
        QStringLiteral("p_nm_") + second, &F.Consignors, QStringLiteral("i.id_orgs_") + second);
    Ref(F.Reason, QStringLiteral("and i.id_doc_reasons = "),
        QStringLiteral("and exists(select id from doc_reasons where id = i.id_doc_reasons and name containing :p_nm_doc_reason)"),
        QStringLiteral("p_nm_doc_reason"), &F.Reasons, QStringLiteral("i.id_doc_reasons"));
}

// ---- totals --------------------------------------------------------------------------

InvoicesListTotals::InvoicesListTotals(DataSet *ds, const std::vector<int> &NDSArr, TInvoiceKind Kind) : FKind(Kind)
{
    // FindField lets a column be absent: the pointer stays null and its sums count as 0.
    FID = ds->FindField(QStringLiteral("ID"));
    auto add = [&](int rate, const QString &r) {
        auto f = [&](const QString &name) { return ds->FindField(name.arg(r)); };
        FBuckets.push_back({rate, f(QStringLiteral("SUMMARY_GOODS_NDS%1")), f(QStringLiteral("SUMMARY_NDS%1")),
                            f(QStringLiteral("SUMMARY_GOODS_NDS%1_OUT")), f(QStringLiteral("SUMMARY_NDS%1_OUT")),
                            f(QStringLiteral("SUMMARY_GOODS_NDS%1_SUP")), f(QStringLiteral("SUMMARY_NDS%1_SUP"))});
    };
    for (int r : NDSArr)
        add(r, QString::number(r));
    add(TSummary::OtherRate, QStringLiteral("X"));
}

bool InvoicesListTotals::Add(TSummary &S)
{
    // Goes through the raw value in units of 1/10000: 12.34567 becomes 123457, which is 12.3457.
    // An absent or NULL field gives 0.
    auto money = [](Field *f) {
        return !f || f->IsNull() ? Currency() : Currency::fromRaw(qRound64(f->AsFloat() * 10000.0));
    };
    const bool in = FKind == TInvoiceKind::Incoming;
    for (const Bucket &b : FBuckets) {
        // Cleared for each bucket, because each journal kind fills just some of the Curr fields.
        S.ClearTMP();
        S.CurrNDSOut = b.Rate;
        S.CurrSummarySup = money(b.Sup);
        S.CurrSummaryNDSSup = money(b.NDSSup);
        if (in) {
            S.CurrSummaryOut = money(b.Out);
            S.CurrSummaryNDSOut = money(b.NDSOut);
            S.CurrSummaryIn = money(b.Own);
            S.CurrSummaryNDSIn = money(b.NDSOwn);
        } else {
            S.CurrSummaryOut = money(b.Own);
            S.CurrSummaryNDSOut = money(b.NDSOwn);
            S.CurrSummaryOut1 = money(b.Out);
            S.CurrSummaryNDSOut1 = money(b.NDSOut);
        }
        S.Add();
    }
    // A missing or NULL ID counts as 0, which equals the starting FLastID, so such a first row
    // starts no document. Only neighbouring rows are compared: the order A, A, B gives two
    // documents, but A, B, A gives three, so a document's rows must come together.
    const qint64 rowID = FID && !FID->IsNull() ? FID->AsLargeInt() : 0;
    const bool isNew = rowID != FLastID;
    FLastID = rowID;
    return isNew;
}

// For example, 100.00 over 3 documents gives 33.33. The test for a count of 0 or less comes first,
// as it would otherwise divide by zero.
Currency JournalAverageSum(Currency total, int documents)
{
    if (documents <= 0)
        return Currency();
    return zvRoundToCurrency(total / int64_t(documents), -2);
}
