/*
 * Builds the text and parameters of the two contract statements and sums the journal's money while
 * its rows are fetched. Fixed pieces of SQL are joined in order; TFilterText collects the
 * journal's filter part and writes names and values into the statement it refers to. Journal()
 * leaves the marker in its text, so WithID() has to run before that text can be executed, while
 * Chooser() returns a complete one. During a load DoGetRecord() hands each fetched row to
 * TContractsOutTotals::Add(), so the totals are complete once the thread has ended.
 */
#include "ContractsOutQuery.h"

#include "ContractEditors.h"

#include <cmath>

namespace {

const QString kLine = QStringLiteral("\n");
const QString kIdMarker = QStringLiteral("@P_ID@");

// The outer select that derives the balances from the inner one's columns.
const char *const kJournalOuter[] = {
    "select X.*",
    ", coalesce(x.summary,0)-coalesce(x.summary_pay,0) as SUMMARY_BALANCE ",
    ",case when x.visitors_count is null then null else x.visitors_count - coalesce(x.visitors_count_fixed,0) end as VISITORS_COUNT_BALANCE",
    " from (",
};

// The contract with its names, freezes, last day and paid sum.
const char *const kJournalColumns[] = {
    "select a.* ",
    ",b.name as name_org",
    ",coalesce((select name from banks where id = c.id_banks),'')||coalesce('/'||c.comments,'') as name_orgs_accounts",
    ",c.account as account_orgs_accounts",
    ",coalesce((select name from banks where id = c1.id_banks),'')||coalesce('/'||c1.comments,'') as name_orgs_accounts_storage",
    ",c1.account as account_orgs_accounts_storage",
    ",ct.name as name_out_orgs_contract_types",
    ",(select name from out_orgs_contract_types_gr where id = ct.id_out_orgs_contract_types_gr)  as name_out_orgs_contract_types_gr",
    ",ct.max_sleep_days",
    ",ct.IsCommon",
    ",(select name from orgs where id = a.id_manager) as name_manager",
    ",(select name from orgs where id = a.id_storage) as name_storage",
    ",d.result_days_sleep as days_sleep",
    ",d.result_count_sleep as count_sleep",
    ",d.result_last_dt as last_dt",
    ", (select sum(summary) from in_payment_joins where id_out_orgs_contracts = a.id ) as SUMMARY_PAY ",
};

// The client's finished visits from the contract's start up to its last day, outside freezes.
const char *const kJournalVisits[] = {
    ",(select count(*) from visitors v where v.id_orgs = a.id_orgs and v.dt_end >= a.date_start and v.dt_end<d.result_last_dt",
    "  and not exists (select id from out_orgs_contracts_sleep v1 where v1.id_out_orgs_contracts = a.id and v.dt_end >= v1.date_start "
    "and v.dt_end < dateadd(v1.days day to v1.date_start))",
    " ) as VISITORS_COUNT_FIXED",
};

// The procedure takes its arguments from the contract's own row, hence the join on 1=1; as a left
// join it keeps a contract for which the procedure returns no row. The columns and the status
// conditions of both statements read alias d.
const char *const kLastDtJoin =
    " left join get_out_orgs_contracts_last_dt(a.id,true,a.date_start,a.date_end,a.days_end) d on 1=1";

const char *const kJournalFrom[] = {
    " from out_orgs_contracts a ",
    " left join orgs b on a.id_orgs = b.id",
    " left join orgs_accounts c on a.id_orgs_accounts = c.id",
    " left join orgs_accounts c1 on a.id_orgs_accounts_storage = c1.id",
    " left join out_orgs_contract_types ct on a.id_out_orgs_contract_types = ct.id",
    kLastDtJoin,
    " where @P_ID@",
};

const char *const kChooserColumns[] = {
    "select a.* ",
    ",b.name as name_org",
    ",c.comments as name_orgs_accounts",
    ",c.account as account_orgs_accounts",
    ",(select name from out_orgs_contract_types where id = a.id_out_orgs_contract_types) as name_out_orgs_contract_types",
    ",(select name from orgs where id = a.id_manager) as name_manager",
    ",d.result_days_sleep as days_sleep",
    ",d.result_count_sleep as count_sleep",
    ",d.result_last_dt as last_dt",
};

const char *const kChooserFrom[] = {
    " from out_orgs_contracts a ",
    " left join orgs b on a.id_orgs = b.id",
    " left join orgs_accounts c on a.id_orgs_accounts = c.id",
    kLastDtJoin,
    " where 1=1",
};

// The last day itself still counts as active, and so does a contract without one. In kFinished a
// null last day makes the comparison unknown, so no contract falls under both conditions.
const char *const kActive = " and (d.result_last_dt is null or  d.result_last_dt >= current_date)";
const char *const kFinished = " and (d.result_last_dt < current_date)";

template <size_t N>
QString Lines(const char *const (&pieces)[N])
{
    QString s;
    for (const char *p : pieces)
        s += QString::fromUtf8(p) + kLine;
    return s;
}
// Adds no line breaks, so each piece has to bring its own leading blank or comma.
template <size_t N>
QString Joined(const char *const (&pieces)[N])
{
    QString s;
    for (const char *p : pieces)
        s += QString::fromUtf8(p);
    return s;
}

// Codes count from 1 while the list counts from 0. Names {A, B} for column C give ",a.C || ': ' ||
// decode(a.C,1,'A',2,'B','') as alias": code 2 reads "2: B", an unlisted code 7 reads "7: ", and a
// null code gives null, because concatenation with null is null.
QString Decode(const QString &column, const QStringList &names, const QString &alias)
{
    QString s = QStringLiteral(",a.") + column + QStringLiteral(" || ': ' || decode(a.") + column + QLatin1Char(',');
    for (int i = 0; i < names.size(); ++i) {
        QString name = names[i];
        name.replace(QLatin1Char('\''), QStringLiteral("''"));
        s += QString::number(i + 1) + QStringLiteral(",'") + name + QStringLiteral("',");
    }
    return s + QStringLiteral("'') as ") + alias;
}

QString OrderText(int Order)
{
    return Order == 1 ? QStringLiteral(" order by date_doc desc,number_doc desc") : QStringLiteral(" order by date_doc,number_doc");
}

// Collects the pieces of the filter part and the parameters in order of first appearance.
class TFilterText
{
public:
    explicit TFilterText(TContractsOutStatement &St) : St(St) {}
    void Add(const QString &piece) { Text += piece + kLine; }
    // A name used in a second piece adds its text but no second value, so Names[i] belongs to
    // Params[i] and the first value serves every use of the name.
    void AddParam(const QString &piece, const char *name, const Variant &value)
    {
        Add(piece);
        const QString n = QString::fromLatin1(name);
        if (St.Names.contains(n))
            return;
        St.Names << n;
        St.Params.push_back(value);
    }
    // A chosen ID, else a typed text as a parameter, else nothing.
    void IdOrText(qint64 id, const QString &byId, const QString &text, const QString &byText, const char *name)
    {
        if (id != 0)
            Add(byId + QString::number(id));
        else if (!text.isEmpty())
            AddParam(byText, name, Variant(text));
    }
    void Date(DateTime d, const char *piece, const char *name)
    {
        // Date 0 means no limit. The time of day is cut off, so 45000.75 is passed as 45000.
        if (d != 0)
            AddParam(QString::fromUtf8(piece), name, Variant::fromDateTime(std::floor(d)));
    }
    TContractsOutStatement &St;
    QString Text;
};

} // namespace

QStringList TContractsOutQuery::StatusNames() { return {QStringLiteral("Все"), QStringLiteral("Активные"), QStringLiteral("Завершенные")}; }

QStringList TContractsOutQuery::OrderNames() { return {QStringLiteral("Дата-Номер"), QStringLiteral("Дата-Номер (по убыванию)")}; }

QStringList TContractsOutQuery::IsCommonNames()
{
    return {QStringLiteral("Все"), QStringLiteral("Общий тип"), QStringLiteral("Все, кроме общих")};
}

QString TContractsOutQuery::MDLPDecodes()
{
    return Decode(QStringLiteral("MDLP_SOURCE_TYPE"), MDLPSourceTypeNames(), QStringLiteral("MDLP_SOURCE_TYPE_TEXT"))
           + Decode(QStringLiteral("MDLP_CONTRACT_TYPE"), MDLPContractTypeNames(), QStringLiteral("MDLP_CONTRACT_TYPE_TEXT"));
}

TContractsOutStatement TContractsOutQuery::Journal(const TContractsOutFilter &f)
{
    TContractsOutStatement st;
    TFilterText w(st);
    // A contract without a type has a null ct.iscommon and drops out under both 1 and 2; other
    // filter values add no condition.
    if (f.IsCommon == 1 || f.IsCommon == 2)
        w.Add(QStringLiteral(" and ct.iscommon=") + QString::number(f.IsCommon == 1 ? 1 : 0));
    w.IdOrText(f.OrgID, QStringLiteral(" and a.id_orgs = "), f.OrgText, QStringLiteral(" and b.name containing :name_org"), "name_org");
    // Storage and manager names are not joined as tables here, unlike the client's, so a typed
    // name is looked up with exists.
    w.IdOrText(f.StorageID, QStringLiteral(" and a.id_storage = "), f.StorageText,
               QStringLiteral(" and exists(select name from orgs where id = a.id_storage  and name containing :name_storage)"), "name_storage");
    w.IdOrText(f.ManagerID, QStringLiteral(" and a.id_manager = "), f.ManagerText,
               QStringLiteral(" and exists(select name from orgs where id = a.id_manager  and name containing :name_manager)"), "name_manager");
    if (f.ContractTypeID != 0 || !f.ContractTypeText.isEmpty()) {
        w.IdOrText(f.ContractTypeID, QStringLiteral(" and a.id_out_orgs_contract_types = "), f.ContractTypeText,
                   QStringLiteral(" and exists(select name from out_orgs_contract_types where id = a.id_out_orgs_contract_types and name "
                                  "containing :name_contract_type)"),
                   "name_contract_type");
    } else if (!f.TypeTreeIDs.isEmpty() && !f.TypeTreeAll) {
        // Reached with an empty combo and at least one ticked node; with nothing ticked there is
        // no type filter at all. The same tag goes into the condition and into st.IDs and has to
        // stay the same in both. Trailing line breaks are cut because Add() puts its own.
        QString in = GenIDsInSQL(QStringLiteral("a.id_out_orgs_contract_types"), f.TypeTreeIDs, TypeTreeName());
        while (in.endsWith(QLatin1Char('\n')) || in.endsWith(QLatin1Char('\r')))
            in.chop(1);
        if (!in.isEmpty()) {
            w.Add(QStringLiteral("and  ") + in);
            st.IDs.Add(0, TypeTreeName(), f.TypeTreeIDs);
        }
    }
    w.IdOrText(f.GroupID, QStringLiteral(" and ct.id_out_orgs_contract_types_gr=  "), f.GroupText,
               QStringLiteral(" and exists(select name from out_orgs_contract_types_gr where id = ct.id_out_orgs_contract_types_gr and "
                              "name containing :name_contract_type_gr)"),
               "name_contract_type_gr");
    w.Date(f.MinDate, " and date_doc>=:p_mindate", "p_mindate");
    w.Date(f.MaxDate, " and date_doc<=:p_maxdate", "p_maxdate");
    w.Date(f.MinDateStart, " and date_start>=:p_mindate_start", "p_mindate_start");
    w.Date(f.MaxDateStart, " and date_start<=:p_maxdate_start", "p_maxdate_start");
    // A contract without a last day fails either comparison, so setting one of these two limits
    // hides it.
    w.Date(f.MinDateEnd, " and d.result_last_dt>=:p_mindate_end", "p_mindate_end");
    w.Date(f.MaxDateEnd, " and d.result_last_dt<=:p_maxdate_end", "p_maxdate_end");
    if (f.Status == 1)
        w.Add(QString::fromUtf8(kActive));
    else if (f.Status == 2)
        w.Add(QString::fromUtf8(kFinished));

    // The filter text uses aliases a, b, ct and d, so it has to stay inside the bracket. The order
    // stands outside, where it sorts the final rows by the columns of X.
    st.SQL = Lines(kJournalOuter) + Lines(kJournalColumns) + Lines(kJournalVisits) + MDLPDecodes() + kLine + Lines(kJournalFrom) + w.Text
             + QStringLiteral(") X") + kLine + OrderText(f.Order);
    return st;
}

QString TContractsOutQuery::WithID(const QString &SQL, qint64 ID)
{
    QString s = SQL;
    // "true" keeps the where part valid for the conditions that follow with "and". With ID 42 the
    // text becomes "where a.id=42 and ...", so the filters still apply and a contract that no
    // longer fits them returns no row.
    return s.replace(kIdMarker, ID == 0 ? QStringLiteral("true") : QStringLiteral("a.id=") + QString::number(ID));
}

TContractsOutStatement TContractsOutQuery::Chooser(const TContractsOutChoiceFilter &f)
{
    TContractsOutStatement st;
    QString s = Joined(kChooserColumns) + MDLPDecodes() + Joined(kChooserFrom);
    if (f.ServiceJobID != 0)
        s += QStringLiteral(" and  exists(select ID from OUT_ORGS_SPEC_SJ where ID_OUT_ORGS_CONTRACTS = a.id and ID_SERVICE_JOBS = ")
             + QString::number(f.ServiceJobID) + QLatin1Char(')');
    if (f.OrgID != 0)
        s += QStringLiteral(" and a.id_orgs = ") + QString::number(f.OrgID);
    // Each name occurs once in this statement, so values are pushed without the duplicate check of
    // TFilterText.
    auto date = [&](DateTime d, const char *piece, const char *name) {
        if (d == 0)
            return;
        s += QString::fromUtf8(piece);
        st.Names << QString::fromLatin1(name);
        st.Params.push_back(Variant::fromDateTime(std::floor(d)));
    };
    date(f.MinDate, " and date_doc>=:p_mindate", "p_mindate");
    date(f.MaxDate, " and date_doc<=:p_maxdate", "p_maxdate");
    if (f.Status == 1)
        s += QString::fromUtf8(kActive);
    else if (f.Status == 2)
        s += QString::fromUtf8(kFinished);
    st.SQL = s + OrderText(f.Order);
    return st;
}

void TContractsOutTotals::Add(const Variant &summary, const Variant &pay, const Variant &balance, const Variant &deadline, DateTime Today)
{
    auto money = [](const Variant &v) { return v.isNullOrEmpty() ? Currency() : v.toCurrency(); };
    Summary += money(summary);
    SummaryPay += money(pay);
    const Currency b = money(balance);
    SummaryBalance += b;
    // With Today on the 10th, a balance of 300 due on the 9th is expired and one due on the 10th
    // is not. An open balance without a deadline counts as expired, since day 0 is before today. A
    // negative balance lowers SummaryBalance but leaves SummaryExpired alone.
    const DateTime due = deadline.isNullOrEmpty() ? 0 : std::floor(deadline.toDateTime());
    if (b > Currency() && std::floor(Today) > due)
        SummaryExpired += b;
}

// Today is compared while rows are fetched, so another date has to be set before the thread
// starts.
TContractsOutDBThread::TContractsOutDBThread(bool CreateSuspended) : TDBThread(CreateSuspended, enUIB), Today(dt::Date()) { DirectRows = true; }

void TContractsOutDBThread::DoGetRecord(DataSet *Sender, bool &CanAdd)
{
    // The fields are looked up once per dataset, not once per row. A column that is not found
    // stays a null pointer and is summed as Null, which Add() reads as 0.
    if (Sender != FSource) {
        FSource = Sender;
        FSummary = Sender->FindField(QStringLiteral("SUMMARY"));
        FPay = Sender->FindField(QStringLiteral("SUMMARY_PAY"));
        FBalance = Sender->FindField(QStringLiteral("SUMMARY_BALANCE"));
        FDeadline = Sender->FindField(QStringLiteral("PAY_DEADLINE"));
    }
    auto value = [](Field *f) { return f ? f->Value() : Variant::null(); };
    // The row is summed before the base class handles it, whatever becomes of CanAdd.
    Totals.Add(value(FSummary), value(FPay), value(FBalance), value(FDeadline), Today);
    TDBThread::DoGetRecord(Sender, CanAdd);
}
