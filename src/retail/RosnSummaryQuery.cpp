/*
 * Builds, runs and totals the query for cash sales and returns. BuildRosnSummaryStatement picks
 * text fragments by the filter and collects the matching parameters; OpenRosnSummary binds them,
 * executes the text and copies the records to memory; RosnSummaryTotals then adds those records
 * up. The inner query keeps the figures of sales and returns in separate columns, and the outer
 * query aggregates them over the ticked keys. Columns that are switched off stay in the result as
 * typed nulls or zeros, so readers find the same field names whatever the filter.
 */
#include "RosnSummaryQuery.h"

#include "FbOneCall.h"
#include "WorkScope.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "zvShowHintUnit.h"

#include <QTime>
#include <cmath>

// An index here is also the index into TRosnSummaryFilter::Reasons, so moving a row changes which
// reason a tick selects. Kind and Suffix are passed to DefaultOsnov to get the document reason ID.
const std::array<TRosnReasonBox, 28> RosnReasonBoxes = {{
    {"Нал", "Default", "", "VarOsnNal"},
    {"Бн", "BN", "", "VarOsnBN"},
    {"Кр", "BN1", "", "VarOsnBN1"},
    {"Се", "Sert", "", "VarOsnSert"},
    {"Ди", "Diskont", "", "VarOsnDiskont"},
    {"Ди Бн", "Diskont", "BN", "VarOsnDiskontBN"},
    {"Ди Кр", "Diskont", "BN1", "VarOsnDiskontBN1"},
    {"Ди Се", "Diskont", "Sert", "VarOsnDiskontSert"},
    {"Ди1", "Diskont1", "", "VarOsnDiskont1"},
    {"Ди1 Бн", "Diskont1", "BN", "VarOsnDiskont1BN"},
    {"Ди1 Кр", "Diskont1", "BN1", "VarOsnDiskont1BN1"},
    {"Ди1 Се", "Diskont1", "Sert", "VarOsnDiskont1Sert"},
    {"Пн", "Pension", "", "VarOsnPension"},
    {"Пн Бн", "Pension", "BN", "VarOsnPensionBN"},
    {"Пн Кр", "Pension", "BN1", "VarOsnPensionBN1"},
    {"Пн Се", "Pension", "Sert", "VarOsnPensionSert"},
    {"Vip", "VIP", "", "VarOsnVIP"},
    {"Vip Бн", "VIP", "BN", "VarOsnVIPBN"},
    {"Vip Кр", "VIP", "BN1", "VarOsnVIPBN1"},
    {"Vip Се", "VIP", "Sert", "VarOsnVIPSert"},
    {"Ст.", "Insurance", "", "VarOsnInsurance"},
    {"Ст. Бн", "Insurance", "BN", "VarOsnInsuranceBN"},
    {"Ст. Кр", "Insurance", "BN1", "VarOsnInsuranceBN1"},
    {"Ст. Се", "Insurance", "Sert", "VarOsnInsuranceSert"},
    {"Зак", "Preq", "", "VarOsnPreq"},
    {"Зак Бн", "Preq", "BN", "VarOsnPreqBN"},
    {"Зак Кр", "Preq", "BN1", "VarOsnPreqBN1"},
    {"Зак Се", "Preq", "Sert", "VarOsnPreqSert"},
}};

namespace {

// Detail key: its column(s) when ticked, its typed nulls when not, its grouping key.
struct DetailKey
{
    // Ticked and Unticked must give the same column names in the same order, with a line break
    // between columns; all details but the first begin with a comma. GroupKey has none, because
    // the keys are joined with commas later.
    const char *Ticked, *Unticked, *GroupKey;
};
// The rows follow the order of TRosnDetail, because the build loop uses one index for this table
// and for Details.
const DetailKey kDetails[RosnDetailCount] = {
    {"inv.DATE_DOC", "cast(null as date) as DATE_DOC", "inv.date_doc"},
    {",inv.DT_HOUR", ",cast(null as smallint) as DT_HOUR", "inv.dt_hour"},
    {",inv.ID_DB_USERS_create\n,(select name from db_users where id = inv.id_db_users_create) as NAME_DB_USERS_CREATE",
     ",cast(null as tid) as ID_DB_USERS_create\n,cast(null as tname_null) as NAME_DB_USERS_CREATE", "inv.id_db_users_create"},
    {",inv.ID_STORAGE\n,(select name from orgs where id = inv.id_storage) as NAME_STORAGE",
     ",cast(null as tid) as ID_STORAGE\n,cast(null as tname_null) as NAME_STORAGE", "inv.id_storage"},
    {",inv.ID_DOC_REASONS\n,(select name from doc_reasons where id = inv.id_doc_reasons) as NAME_DOC_REASONS",
     ",cast(null as tid) as ID_DOC_REASONS\n,cast(null as tname_null) as NAME_DOC_REASONS", "inv.id_doc_reasons"},
    {",inv.CASH_SERIAL_NUM", ",cast(null as varchar(30)) as CASH_SERIAL_NUM", "inv.cash_serial_num"},
    {",inv.CASH_SESSION", ",cast(null as varchar(30)) as CASH_SESSION", "inv.cash_session"},
    {",inv.BOX", ",cast(null as varchar(30)) as BOX", "inv.BOX"},
    {",inv.CASH_SECTION", ",cast(null as varchar(30)) as CASH_SECTION", "inv.cash_section"},
};

// The aggregates, always.
const char *const kAggregates[] = {
    ",sum(iif(inv.SUMMARY is not null,1,0)) as COUNT_DOCS",
    ",sum(COUNT_ROWS) as COUNT_ROWS",
    ",SUM(COUNT_ROWS)/coalesce(nullif(SUM(iif(inv.summary is not null,1,0)),0),1) as AVG_COUNT_ROWS",
    ",SUM(SUMMARY)/coalesce(nullif(SUM(iif(inv.summary is not null,1,0)),0),1) as AVG_SUMMARY",
    ",sum(summary) as SUMMARY",
    ",sum(coalesce(summary,0)-coalesce(summary_voz,0)) as SUMMARY_ITOG",
    ",sum(iif(dt_hour>=12,coalesce(summary,0)-coalesce(summary_voz,0),0)) as SUMMARY_ITOG_PM",
    ",sum(summary_in) as SUMMARY_IN",
    ",sum(coalesce(summary,0)-coalesce(summary_in,0)) as SUMMARY_MARGIN",
    ",sum(summary_out) as SUMMARY_OUT",
    ",sum(coalesce(summary,0)-coalesce(summary_out,0)) as SUMMARY_DISCOUNT",
    ",sum(iif(inv.SUMMARY_VOZ is not null,1,0)) as COUNT_DOCS_VOZ",
    ",sum(COUNT_ROWS_VOZ) as COUNT_ROWS_VOZ",
    ",SUM(COUNT_ROWS_VOZ)/coalesce(nullif(SUM(iif(inv.summary_voz is not null,1,0)),0),1) as AVG_COUNT_ROWS_VOZ",
    ",SUM(SUMMARY_VOZ)/coalesce(nullif(SUM(iif(inv.summary_voz is not null,1,0)),0),1) as AVG_SUMMARY_VOZ",
    ",sum(summary_VOZ) as SUMMARY_VOZ",
    ",sum(summary_voz_in) as SUMMARY_VOZ_IN",
    ",sum(coalesce(summary_voz,0)-coalesce(summary_voz_in,0)) as SUMMARY_VOZ_MARGIN",
    ",sum(summary_voz_out) as SUMMARY_VOZ_OUT",
    ",sum(coalesce(summary_voz,0)-coalesce(summary_voz_out,0)) as SUMMARY_VOZ_DISCOUNT",
    ",count(distinct date_doc) as DAYS_COUNT",
    ",min(cast(iif(summary is not null,time_doc,'23:59:59') as time)) as MIN_TIME_DOC",
    ",max(cast(iif(summary is not null,time_doc,NULL) as time)) as MAX_TIME_DOC",
    ",min(cast(iif(summary is not null,date_doc,current_date) as date)) as MIN_DATE_DOC",
    ",max(cast(iif(summary is not null,date_doc,null) as date)) as MAX_DATE_DOC",
};

// The afternoon columns: computed, or the typed null (counts and row averages bigint, sums tdbl).
struct PmColumn
{
    // The text must end in " as NAME", since that name is cut out and reused when the column is
    // switched off.
    const char *Formula;
    bool Count;
};
// The hour test sits inside each sum and not in a where clause, so whole-day and afternoon figures
// come from the same records. A receipt at 11:59 has DT_HOUR 11 and adds 0, one at 12:00 counts.
const PmColumn kPm[] = {
    {",sum(cast(iif(inv.SUMMARY is not null and dt_hour>=12,1,0) as integer)) as COUNT_DOCS_PM", true},
    {",sum(iif(dt_hour>=12,COUNT_ROWS,0)) as COUNT_ROWS_PM", true},
    {",SUM(iif(dt_hour>=12,COUNT_ROWS,0))/coalesce(nullif(SUM(iif(inv.summary is not null and dt_hour>=12,1,0)),0),1) as "
     "AVG_COUNT_ROWS_PM",
     true},
    {",SUM(iif(dt_hour>=12,SUMMARY,0))/coalesce(nullif(SUM(iif(inv.summary is not null and dt_hour>=12,1,0)),0),1) as "
     "AVG_SUMMARY_PM",
     false},
    {",sum(iif(dt_hour>=12,summary,0)) as SUMMARY_PM", false},
    {",sum(iif(dt_hour>=12,summary_in,0)) as SUMMARY_IN_PM", false},
    {",sum(iif(dt_hour>=12,coalesce(summary,0)-coalesce(summary_in,0),0)) as SUMMARY_MARGIN_PM", false},
    {",sum(iif(dt_hour>=12,summary_out,0)) as SUMMARY_OUT_PM", false},
    {",sum(iif(dt_hour>=12,coalesce(summary,0)-coalesce(summary_out,0),0)) as SUMMARY_DISCOUNT_PM", false},
    {",sum(cast(iif(inv.SUMMARY_VOZ is not null and dt_hour>=12,1,0) as integer)) as COUNT_DOCS_VOZ_PM", true},
    {",sum(iif(dt_hour>=12,COUNT_ROWS_VOZ,0)) as COUNT_ROWS_VOZ_PM", true},
    {",SUM(iif(dt_hour>=12,COUNT_ROWS_VOZ,0))/coalesce(nullif(SUM(iif(inv.summary_voz is not null and dt_hour>=12,1,0)),0),1) "
     "as AVG_COUNT_ROWS_VOZ_PM",
     true},
    {",SUM(iif(dt_hour>=12,SUMMARY_VOZ,0))/coalesce(nullif(SUM(iif(inv.summary_voz is not null and dt_hour>=12,1,0)),0),1) "
     "as AVG_SUMMARY_VOZ_PM",
     false},
    {",sum(iif(dt_hour>=12,summary_voz,0)) as SUMMARY_VOZ_PM", false},
    {",sum(iif(dt_hour>=12,summary_voz_in,0)) as SUMMARY_VOZ_IN_PM", false},
    {",sum(iif(dt_hour>=12,coalesce(summary_voz,0)-coalesce(summary_voz_in,0),0)) as SUMMARY_VOZ_MARGIN_PM", false},
    {",sum(iif(dt_hour>=12,summary_voz_out,0)) as SUMMARY_VOZ_OUT_PM", false},
    {",sum(iif(dt_hour>=12,coalesce(summary_voz,0)-coalesce(summary_voz_out,0),0)) as SUMMARY_VOZ_DISCOUNT_PM", false},
};

const char kContractsOuter[] =
    ",sum(SUMMARY_CONTRACTS) as SUMMARY_CONTRACTS,sum(QNT_CONTRACTS) as QNT_CONTRACTS,sum(SUMMARY_CONTRACTS_BONUS) as "
    "SUMMARY_CONTRACTS_BONUS";
// Fills the contract columns of the returns part, and of the sales part when they are not asked
// for. Order and types must equal those of the computed columns, as a UNION matches columns by
// position.
const char kContractsZero[] =
    ",cast(0 as TMONEY) as SUMMARY_CONTRACTS,cast(0 as TDBL) as QNT_CONTRACTS,cast(0 as TMONEY) as SUMMARY_CONTRACTS_BONUS";
// A supplier contract in force on the receipt date for the row's goods and its lot's barcode.
const char kContractInForce[] =
    "from in_orgs_spec sp join in_orgs_contracts ct on sp.id_in_orgs_contracts = ct.id "
    "where sp.id_goods = r.id_goods and sp.barcode = cards.barcode "
    "and (ct.date_end is null or ct.date_end >= a.date_doc) "
    "and (ct.date_start is null or ct.days_end is null or dateadd(ct.days_end day to ct.date_start) <= a.date_doc) "
    "and (ct.date_start is null or ct.date_start <= a.date_doc)";

// The key columns of both parts.
const char *const kPartKeys[] = {
    "select a.id,a.date_doc,a.id_db_users_create as ID_DB_USERS_create,a.time_doc,a.id_doc_reasons,a.id_storage",
    ",a.cash_serial_num,a.cash_session",
    ",extract(hour from a.time_doc) as DT_HOUR ",
};

QString rosnLine(const char *s) { return QString::fromUtf8(s); }

double rosnTimeOf(const QString &text)
{
    // The result is a fraction of a day: 18:00 is 64,800,000 of 86,400,000 ms, thus 0.75. Text
    // that does not parse gives 0, which as a bound means midnight.
    const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("H:mm"));
    return t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0;
}

// Both UNION parts begin with these columns, so each part must name its document table a, its rows
// r and its goods attributes ga.
void rosnPartKeys(QStringList &l, const TRosnSummaryFilter &f)
{
    for (const char *k : kPartKeys)
        l << rosnLine(k);
    if (f.Details[rdNNBox])
        l << QStringLiteral(",ga.box");
    if (f.Details[rdCashSection])
        l << QStringLiteral(",r.cash_section");
}

QString rosnPartGroup(const TRosnSummaryFilter &f)
{
    // Positions 1 to 9 are the fixed columns of rosnPartKeys: six in its first line, two in the
    // second, then DT_HOUR. Box and section follow in the order selected there: both ticked add
    // ",10,11", the section alone adds ",10". A new key column must be counted here too.
    QString g = QStringLiteral("group by 1,2,3,4,5,6,7,8,9");
    int n = 9;
    if (f.Details[rdNNBox])
        g += QStringLiteral(",") + QString::number(++n);
    if (f.Details[rdCashSection])
        g += QStringLiteral(",") + QString::number(++n);
    return g;
}

// Each condition begins with "and", so the caller must have written a where clause first. A typed
// name is used only if no ID is picked; Firebird's containing then finds it anywhere in the name,
// regardless of case.
void rosnConditions(QStringList &l, const TRosnSummaryFilter &f)
{
    if (f.MinDate != 0)
        l << QStringLiteral("and a.date_doc >= :MIN_DT");
    if (f.MaxDate != 0)
        l << QStringLiteral("and a.date_doc <= :MAX_DT");
    if (f.UseMinTime)
        l << QStringLiteral("and a.time_doc>=:p_min_time_interval");
    if (f.UseMaxTime)
        l << QStringLiteral("and a.time_doc<=:p_max_time_interval");
    if (f.UserID != 0)
        l << QStringLiteral(" and a.id_db_Users_create = ") + QString::number(f.UserID);
    else if (!f.UserText.trimmed().isEmpty())
        l << QStringLiteral(" and exists(select name from db_users where id = a.id_db_users_create  and name containing :name_user)");
    if (f.StorageID != 0)
        l << QStringLiteral(" and a.id_storage = ") + QString::number(f.StorageID);
    else if (!f.StorageText.trimmed().isEmpty())
        l << QStringLiteral(" and exists(select name from orgs where id = a.id_storage  and name containing :name_storage)");
    // Narrows the storage condition above instead of replacing it: the document's storage must be
    // the given organisation itself or its direct child; deeper levels do not match.
    if (f.ParentOrgID != 0)
        l << QStringLiteral(" and (a.id_storage = ") + QString::number(f.ParentOrgID) +
                 QStringLiteral(" or exists(select id from orgs where id = a.id_storage and id_parent_org=") +
                 QString::number(f.ParentOrgID) + QStringLiteral("))");
}

} // namespace

TRosnSummaryStatement BuildRosnSummaryStatement(const TRosnSummaryFilter &f, TMyDBIniFile *ini)
{
    TRosnSummaryStatement s;
    QStringList &l = s.Lines;
    // Detail columns.
    for (int i = 0; i < RosnDetailCount; ++i) {
        const QString col = rosnLine(f.Details[i] ? kDetails[i].Ticked : kDetails[i].Unticked);
        const QStringList parts = col.split(QLatin1Char('\n'));
        // Only the very first piece gets "select "; it belongs to the one detail whose texts have
        // no leading comma, ticked or not.
        for (int p = 0; p < parts.size(); ++p)
            l << (i == 0 && p == 0 ? QStringLiteral("select ") + parts[p] : parts[p]);
    }
    // COUNT_DOCS counts records whose SUMMARY is not null, which leaves out the returns part. In
    // the averages nullif and coalesce turn a count of 0 into the divisor 1, so a group of returns
    // only does not divide by zero. Such a group shows 23:59:59 as MIN_TIME_DOC and today as
    // MIN_DATE_DOC, the substitutes for a missing sale.
    for (const char *a : kAggregates)
        l << rosnLine(a);
    for (const PmColumn &c : kPm) {
        if (f.CallSummPM) {
            l << rosnLine(c.Formula);
        } else {
            // The last " as " is the one that names the column, because a formula may hold an
            // earlier one: "sum(cast(... as integer)) as COUNT_DOCS_PM" gives COUNT_DOCS_PM.
            const QString name = rosnLine(c.Formula).section(QStringLiteral(" as "), -1);
            l << QStringLiteral(",cast(null as ") + (c.Count ? QStringLiteral("bigint") : QStringLiteral("tdbl")) +
                     QStringLiteral(") as ") + name;
        }
    }
    l << rosnLine(kContractsOuter);
    l << QStringLiteral("from (");

    // Sales: one record per receipt (and box or section).
    rosnPartKeys(l, f);
    // The last four columns here are nulls in the places where the returns part has its figures,
    // and that part mirrors this. The outer query tells sales from returns by whether SUMMARY or
    // SUMMARY_VOZ is null.
    l << QStringLiteral(",count(*) as COUNT_ROWS") << QStringLiteral(",sum(r.summary_price) as SUMMARY")
      << QStringLiteral(",sum(get_rational_dbl(r.quantity,r.quantity_dnmr,-6) * cards.price) as SUMMARY_SUP")
      << QStringLiteral(",sum(get_rational_dbl(r.quantity,r.quantity_dnmr,-6) * iir.price) as SUMMARY_IN")
      << QStringLiteral(",sum(get_rational_dbl(r.quantity,r.quantity_dnmr,-6) * iir.price_out ) as SUMMARY_OUT ")
      << QStringLiteral(",cast(null as bigint) as COUNT_ROWS_VOZ,cast(null as numeric(18,4)) as SUMMARY_VOZ")
      << QStringLiteral(",cast(null as tdbl) as SUMMARY_VOZ_IN,cast(null as tdbl) as SUMMARY_VOZ_OUT");
    if (f.CallSummContracts) {
        // exists gives 1 or 0 per row, so a row covered by several contracts is still added once.
        // The fragment needs the aliases r, cards and a from the joins below.
        const QString flag = QStringLiteral("iif(exists(select 1 ") + rosnLine(kContractInForce) + QStringLiteral("),1,0)");
        // The bonus takes a single contract, the matching one with the lowest id, and counts 0
        // when there is none or its percent is null: a row of 200.00 at 5 percent adds 10.00.
        l << QStringLiteral(",cast(sum(r.summary_price * ") + flag + QStringLiteral(") as TMONEY) as SUMMARY_CONTRACTS")
          << QStringLiteral(",cast(sum(get_rational_dbl(r.quantity,r.quantity_dnmr,-6) * ") + flag + QStringLiteral(") as TDBL) as QNT_CONTRACTS")
          << QStringLiteral(",cast(sum(r.summary_price * coalesce((select first 1 ct.bonus_percent ") + rosnLine(kContractInForce) +
                 QStringLiteral(" order by ct.id),0) / 100.00) as TMONEY) as SUMMARY_CONTRACTS_BONUS");
    } else {
        l << rosnLine(kContractsZero);
    }
    // Left joins keep a sales row that has no purchase record iir; its price is then null and adds
    // nothing to SUMMARY_IN and SUMMARY_OUT.
    l << QStringLiteral("from out_invoices a") << QStringLiteral("left join doc_reasons o on a.id_doc_reasons = o.id")
      << QStringLiteral("left join out_invoices_rows r on a.id = r.id_out_invoices")
      << QStringLiteral("left join in_invoices_rows iir on r.id_in_invoices_rows = iir.id")
      << QStringLiteral("left join cards on iir.id_cards=cards.id");
    if (f.Details[rdNNBox])
        l << QStringLiteral("left join goods_attributes ga on ga.id_storage = a.id_storage and ga.id_goods = r.id_goods");
    l << QStringLiteral("where o.is_cash_reason=1");
    rosnConditions(l, f);
    bool anyReason = false;
    for (bool b : f.Reasons)
        anyReason = anyReason || b;
    if (anyReason) {
        // 1=0 gives the "or" lines something to attach to: IDs 4 and 9 read as "and (1=0 or
        // a.id_doc_reasons = 4 or a.id_doc_reasons = 9)". Without a tick the whole clause is left
        // out and every cash reason passes.
        l << QStringLiteral("and (1=0 ");
        for (size_t i = 0; i < RosnReasonBoxes.size(); ++i) {
            if (!f.Reasons[i])
                continue;
            const qint64 id = ini ? ini->DefaultOsnov(rosnLine(RosnReasonBoxes[i].Kind), rosnLine(RosnReasonBoxes[i].Suffix)) : 0;
            if (id != 0)
                l << QStringLiteral("or a.id_doc_reasons = ") + QString::number(id);
        }
        l << QStringLiteral(")");
    }
    l << rosnPartGroup(f);

    // UNION drops equal records, but none are lost here: within a part the grouping makes the keys
    // unique, and across the parts COUNT_ROWS is a number in one and null in the other.
    l << QStringLiteral("UNION");

    // Returns: one record per return (and box or section).
    rosnPartKeys(l, f);
    // SUMMARY_VOZ_OUT prices a returned row by its sale: the subquery follows
    // in_invoices_rows_join to the sold row and takes price_out of the purchase row behind it. A
    // row without such a link adds nothing, and more than one link would make Firebird raise an
    // error.
    l << QStringLiteral(",cast(null as bigint) as COUNT_ROWS,cast(null as numeric(18,4)) as SUMMARY")
      << QStringLiteral(",cast(null as tdbl) as SUMMARY_SUP,cast(null as tdbl) as SUMMARY_IN,cast(null as tdbl) as SUMMARY_OUT")
      << QStringLiteral(",count(*) as COUNT_ROWS_VOZ ") << QStringLiteral(",sum(r.summary_price) as SUMMARY_VOZ ")
      << QStringLiteral(",sum(get_rational_dbl(r.quantity,r.quantity_dnmr,-6) * cards.price ) as SUMMARY_VOZ_IN")
      << QStringLiteral(",sum((select get_rational_dbl(r.quantity,r.quantity_dnmr,-6) * iir1.price_out    from in_invoices_rows_join iirj"
                        "   join out_invoices_rows oir on iirj.id_out_invoices_rows=oir.id  join in_invoices_rows iir1 on "
                        "oir.id_in_invoices_rows=iir1.id  where iirj.id_in_invoices_rows = r.id)) as SUMMARY_VOZ_OUT")
      << rosnLine(kContractsZero) << QStringLiteral("from in_invoices a")
      << QStringLiteral("left join doc_reasons o on a.id_doc_reasons = o.id")
      << QStringLiteral("left join in_invoices_rows r on r.id_in_invoices=a.id")
      << QStringLiteral("left join cards on r.id_cards = cards.id");
    if (f.Details[rdNNBox])
        l << QStringLiteral("left join goods_attributes ga on ga.id_storage = a.id_storage and ga.id_goods = r.id_goods");
    l << QStringLiteral("where o.is_cash_reason=1 and o.invoice_type=2");
    rosnConditions(l, f);
    l << rosnPartGroup(f);
    l << QStringLiteral(") inv");

    QStringList keys;
    for (int i = 0; i < RosnDetailCount; ++i)
        if (f.Details[i])
            keys << rosnLine(kDetails[i].GroupKey);
    // Without a key the aggregates run over the whole set and give a single record even when no
    // document matched.
    if (!keys.isEmpty())
        l << QStringLiteral("group by ") + keys.join(QLatin1Char(','));

    // Parameters.
    if (f.MinDate != 0)
        s.Params << qMakePair(QStringLiteral("MIN_DT"), Variant::fromDateTime(std::floor(f.MinDate)));
    // floor cuts off the time of day, so 45000.75 becomes 45000 and the bound stands for a whole
    // date.
    if (f.MaxDate != 0)
        s.Params << qMakePair(QStringLiteral("MAX_DT"), Variant::fromDateTime(std::floor(f.MaxDate)));
    // The tests of this block must match those in rosnConditions, so that each placeholder gets a
    // value and no value lacks its placeholder. A name appears in both UNION parts but is listed
    // once.
    if (f.UseMinTime)
        s.Params << qMakePair(QStringLiteral("p_min_time_interval"), Variant::fromDateTime(rosnTimeOf(f.MinTime)));
    if (f.UseMaxTime)
        s.Params << qMakePair(QStringLiteral("p_max_time_interval"), Variant::fromDateTime(rosnTimeOf(f.MaxTime)));
    if (f.UserID == 0 && !f.UserText.trimmed().isEmpty())
        s.Params << qMakePair(QStringLiteral("name_user"), Variant(f.UserText.trimmed()));
    if (f.StorageID == 0 && !f.StorageText.trimmed().isEmpty())
        s.Params << qMakePair(QStringLiteral("name_storage"), Variant(f.StorageText.trimmed()));
    return s;
}

void OpenRosnSummary(fb::Transaction *tr, const TRosnSummaryStatement &Statement, MemDataSet *dest)
{
    fb::WorkScope scope(tr);
    fb::Statement q(nullptr, tr);
    q.SetSQL(Statement.Text());
    for (const auto &p : Statement.Params)
        q.SetParam(p.first, p.second);
    q.Execute();
    // The records are copied before the cursor is closed and the work committed; a failure in an
    // earlier step never reaches Commit.
    fb::CopyQueryToMemDataSet(dest, &q);
    q.closeCursor();
    scope.Commit();
    dest->First();
}

namespace {
Currency rosnMoney(MemDataSet &r, const char *name)
{
    // An absent or null column counts as zero, which lets the totals run over results whose
    // afternoon columns are switched off.
    Field *f = r.FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? Currency::fromDouble(f->AsFloat()) : Currency();
}
qint64 rosnCount(MemDataSet &r, const char *name)
{
    Field *f = r.FindField(QString::fromLatin1(name));
    return f && !f->IsNull() ? f->AsLargeInt() : 0;
}
} // namespace

// Walks the dataset's own cursor and leaves it on the first record, so the caller's position is
// lost. A result that is not open gives zeros. The counts cover sales only; returns enter through
// SummaryVoz, which Itog subtracts.
TRosnSummaryTotals RosnSummaryTotals(MemDataSet &Result)
{
    TRosnSummaryTotals t;
    if (!Result.Active())
        return t;
    for (Result.First(); !Result.Eof(); Result.Next()) {
        t.Summary += rosnMoney(Result, "SUMMARY");
        t.SummaryPM += rosnMoney(Result, "SUMMARY_PM");
        t.SummaryVoz += rosnMoney(Result, "SUMMARY_VOZ");
        t.SummaryVozPM += rosnMoney(Result, "SUMMARY_VOZ_PM");
        t.SummaryDiscount += rosnMoney(Result, "SUMMARY_DISCOUNT");
        t.SummaryDiscountPM += rosnMoney(Result, "SUMMARY_DISCOUNT_PM");
        t.SummaryContracts += rosnMoney(Result, "SUMMARY_CONTRACTS");
        t.SummaryContractsBonus += rosnMoney(Result, "SUMMARY_CONTRACTS_BONUS");
        t.CountDocs += rosnCount(Result, "COUNT_DOCS");
        t.CountDocsPM += rosnCount(Result, "COUNT_DOCS_PM");
        t.CountRows += rosnCount(Result, "COUNT_ROWS");
        t.CountRowsPM += rosnCount(Result, "COUNT_ROWS_PM");
    }
    Result.First();
    return t;
}

Currency TRosnSummaryTotals::AvgSumma() const { return Summary / (CountDocs == 0 ? 1 : CountDocs); }
Currency TRosnSummaryTotals::AvgSummaPM() const { return SummaryPM / (CountDocsPM == 0 ? 1 : CountDocsPM); }
// The casts keep the fraction that integer division would lose: 7 rows in 3 receipts give 2.333,
// times 10 and rounded 23, so 2.3.
double TRosnSummaryTotals::AvgRows() const { return std::round(double(CountRows) / double(CountDocs == 0 ? 1 : CountDocs) * 10) / 10; }
double TRosnSummaryTotals::AvgRowsPM() const
{
    return std::round(double(CountRowsPM) / double(CountDocsPM == 0 ? 1 : CountDocsPM) * 10) / 10;
}

QString RosnSummaryOrderFields(int Order)
{
    // Cases 3 and 4 give the same fields, so the sort direction is not in the string and is left
    // to the caller. Other values fall back to date order.
    switch (Order) {
    case 1: return QStringLiteral("name_db_users_create;date_doc;min_time_doc");
    case 2: return QStringLiteral("name_storage");
    case 3:
    case 4: return QStringLiteral("summary;date_doc;min_time_doc");
    default: return QStringLiteral("date_doc;min_time_doc;summary");
    }
}

qint64 RosnSummaryCheckUser(qint64 Picked, qint64 Current, bool MaySeeOthers)
{
    // With current user 5 and no right to see others, picking 7 shows the hint and gives 5, while
    // 0 and 5 pass unchanged.
    if (Picked == 0 || Picked == Current || MaySeeOthers)
        return Picked;
    CreateHintW(QStringLiteral("Настройками программы разрешено выбирать либо всех пользователей, либо самого себя."));
    return Current;
}
