/*
 * Builds one grouped sales statement for either of two sources, service participations or client
 * contracts, and totals what it returns. BuildOutSummaryClubSQL picks a column table and a filter
 * table by kind, then appends select list, source, payment joins, conditions and grouping to the
 * thread in that order, binding parameters on the way. After the query has run, Execute adds up
 * the summary column, and ApplyOutSummaryClubOrder can sort the rows in memory without another
 * query. The tables and the loops over them rely on matching positions, so a row moved in one
 * place has to move in the others.
 */
#include "OutSummaryServiceJobsDBThread.h"

#include "MemDataSet.h"

namespace {

// One dimension: its columns when chosen, the Null pair otherwise, and its "group by" item.
struct TClubDimension
{
    // Columns and Nulls must yield the same aliases in the same order, because the sort and the
    // result's readers find the fields by name whether or not the dimension is chosen. Both start
    // with a comma, as they follow the sum in the select list.
    const char *Columns, *Nulls, *Group;
};

// The service's name comes from the joined sj and is therefore grouped together with its ID. The
// other names are subselects on the grouped ID and need no "group by" item of their own. The row
// order is that of the Details boxes.
const TClubDimension kServiceDims[] = {
    {",a.id_service_jobs,sj.name as name_service_job", ",cast(null as TID) as id_service_jobs,cast(null as TNAME_NULL) as name_service_job",
     "a.id_service_jobs,sj.name"},
    {",sj.id_service_job_types,(select name from service_job_types where id = sj.id_service_job_types) as name_service_job_type",
     ",cast(null as TID) as id_service_job_types,cast(null as TNAME_NULL) as name_service_job_type", "sj.id_service_job_types"},
    {",a.id_performer,(select name from orgs where id = a.id_performer) as name_performer",
     ",cast(null as TID) as id_performer,cast(null as TNAME_NULL) as name_performer", "a.id_performer"},
    {",a.id_db_users,(select name from db_users where id = a.id_db_users) as name_user",
     ",cast(null as TID) as id_db_users,cast(null as TNAME_NULL) as name_user", "a.id_db_users"},
    {",b.id_orgs,(select name from orgs where id = b.id_orgs) as name_org", ",cast(null as TID) as id_orgs,cast(null as TNAME_NULL) as name_org",
     "b.id_orgs"},
    {",a.id_storage,(select name from orgs where id = a.id_storage) as name_storage",
     ",cast(null as TID) as id_storage,cast(null as TNAME_NULL) as name_storage", "a.id_storage"},
};

// Five rows against the six of the services, so the sixth Details box is not read for contracts.
const TClubDimension kContractDims[] = {
    {",a.id_out_orgs_contract_types,(select name from out_orgs_contract_types where id = a.id_out_orgs_contract_types) as name_contract_type",
     ",cast(null as TID) as id_out_orgs_contract_types,cast(null as TNAME_NULL) as name_contract_type", "a.id_out_Orgs_contract_types"},
    {",a.id_manager,(select name from orgs where id = a.id_manager) as name_manager",
     ",cast(null as TID) as id_manager,cast(null as TNAME_NULL) as name_manager", "a.id_manager"},
    {",a.id_db_users,(select name from db_users where id = a.id_db_users) as name_user",
     ",cast(null as TID) as id_db_users,cast(null as TNAME_NULL) as name_user", "a.id_db_users"},
    {",a.id_orgs,(select name from orgs where id = a.id_orgs) as name_org", ",cast(null as TID) as id_orgs,cast(null as TNAME_NULL) as name_org",
     "a.id_orgs"},
    {",a.id_storage,(select name from orgs where id = a.id_storage) as name_storage",
     ",cast(null as TID) as id_storage,cast(null as TNAME_NULL) as name_storage", "a.id_storage"},
};

// One filter: the condition of a chosen ID (the ID follows), of a typed text with its parameter,
// and the field of its tree (none: no tree).
struct TClubFilterSQL
{
    // Param has to be spelled as the placeholder inside ByText, since the text is bound under that
    // name. A null TreeField makes the builder ignore the Tree function even when one is set.
    const char *ByID, *ByText, *Param, *TreeField;
};

// user, book, client, storage
const TClubFilterSQL kServiceFilters[] = {
    {" and a.id_db_users = ", " and exists(select id from db_users where id =a.id_db_users and name containing :name_user)", "name_user", nullptr},
    {" and a.id_service_jobs = ", " and sj.name containing :name_service_job", "name_service_job", "a.id_service_jobs"},
    {" and b.id_orgs = ", " and exists(select id from orgs where id = b.id_orgs and name containing :name_org)", "name_org", nullptr},
    {" and a.id_storage = ", " and exists( select id from orgs where id = a.id_storage and name containing :name_storage)", "name_storage",
     "a.id_storage"},
};
// Same row order as the services table, but the user's parameter is called name_db_user here and
// name_user there.
const TClubFilterSQL kContractFilters[] = {
    {" and a.id_db_users = ", " and exists(select id from db_users where id = a.id_db_users and name containing :name_db_user)", "name_db_user",
     nullptr},
    {" and a.id_out_orgs_contract_types = ",
     " and exists(select id from out_orgs_contract_types where id = a.id_out_orgs_contract_types and name containing :name_contract_type)",
     "name_contract_type", "a.id_out_orgs_contract_types"},
    {" and a.id_orgs = ", " and exists(select id from orgs where id = a.id_orgs and name containing :name_org)", "name_org", nullptr},
    {" and a.id_storage = ", " and exists(select id from orgs where id = a.id_storage and name containing :name_storage)", "name_storage",
     "a.id_storage"},
};

// The inner join means a job without participants adds no row, while the left join keeps a
// participation whose job has no matching service.
const QString kClubSourceServices[] = {
    QStringLiteral("  from service_job_journal a join service_job_journal_cl b on a.id = b.id_service_job_journal"),
    QStringLiteral("  left join service_jobs sj on a.id_service_jobs = sj.id")};

// Inner joins again: an unpaid participation drops out, and one paid in two parts gives two rows,
// each counted at its own payment's date.
const char *const kServicePayJoins[] = {" join in_payment_joins c on b.id = c.id_service_job_journal_cl",
                                        " join in_payments d on c.id_in_payments = d.id"};
// Contracts are bound to payments directly by their own ID, with no participant table between.
const char *const kContractPayJoins[] = {" join in_payment_joins c on a.id = c.id_out_orgs_contracts",
                                         " join in_payments d on c.id_in_payments = d.id"};

// The only test of the kind in this code: a value other than ServiceJobs is handled as contracts.
bool IsServices(TOutSummaryClubKind k) { return k == TOutSummaryClubKind::ServiceJobs; }

} // namespace

// Bounds the loop over a table that is passed as a bare pointer, so these numbers must equal the
// row counts of kServiceDims and kContractDims.
int OutSummaryClubDimensionCount(TOutSummaryClubKind Kind) { return IsServices(Kind) ? 6 : 5; }

// The position in the list is the Mode value the builder tests: item 1 selects the payment variant
// for both kinds.
QStringList OutSummaryClubModeNames(TOutSummaryClubKind Kind)
{
    if (IsServices(Kind))
        return {QStringLiteral("По факту отпуска"), QStringLiteral("По факту оплаты")};
    return {QStringLiteral("По дате документа"), QStringLiteral("По дате оплаты")};
}

// The position is the Order value of ApplyOutSummaryClubOrder, so item 1 has to stay the sort by
// sum.
QStringList OutSummaryClubOrderNames() { return {QStringLiteral("Наименование"), QStringLiteral("На сумму (по убыв.)")}; }

void BuildOutSummaryClubSQL(const TOutSummaryClubQuery &Q, TDBThread &T)
{
    const bool services = IsServices(Q.Kind);
    const bool payments = Q.Mode == 1;
    const TClubDimension *dims = services ? kServiceDims : kContractDims;
    const int dimCount = OutSummaryClubDimensionCount(Q.Kind);
    auto add = [&T](const char *l) { T.AddSQL(QString::fromUtf8(l)); };

    // Payments are summed from the join rows (c), not from the payment itself (d). If a payment of
    // 1000 is split 600 and 400 over two participations, each gets its own part; summing d would
    // count 1000 twice.
    const char *sumOf = payments ? "c" : (services ? "b" : "a");
    T.AddSQL(QStringLiteral("select sum(") + QLatin1String(sumOf) + QStringLiteral(".summary) as summary"));
    QStringList groups;
    for (int i = 0; i < dimCount; ++i) {
        // DetailFull overrides the single boxes and turns on every dimension of the kind.
        const bool on = Q.DetailFull || Q.Details[size_t(i)];
        add(on ? dims[i].Columns : dims[i].Nulls);
        if (on)
            groups << QString::fromUtf8(dims[i].Group);
    }
    if (services) {
        for (const QString &l : kClubSourceServices)
            T.AddSQL(l);
    } else {
        add("  from out_orgs_contracts a ");
    }
    if (payments)
        for (const char *l : services ? kServicePayJoins : kContractPayJoins)
            add(l);
    // Gives the statement a condition to start from, so each later one can begin with " and"
    // whichever of them are present.
    add(" where 1=1");
    if (services && !payments)
        add(" and a.cancelled_dt is null");
    // Switches both period limits together to the payment's date or the document's date.
    const QString dateOf = QLatin1String(payments ? "d" : "a");
    // Zero leaves this side of the period open. The time of day is cut off, so a lower limit of 5
    // March 14:00 is bound as 5 March and keeps the documents of that day.
    if (Q.MinDate != 0) {
        T.AddSQL(QStringLiteral(" and ") + dateOf + QStringLiteral(".date_doc>=:p_mindate"));
        T.SetParam(QStringLiteral("p_mindate"), Variant::fromDateTime(dt::DateOf(Q.MinDate)));
    }
    if (Q.MaxDate != 0) {
        T.AddSQL(QStringLiteral(" and ") + dateOf + QStringLiteral(".date_doc<=:p_maxdate"));
        T.SetParam(QStringLiteral("p_maxdate"), Variant::fromDateTime(dt::DateOf(Q.MaxDate)));
    }
    const TClubFilterSQL *filters = services ? kServiceFilters : kContractFilters;
    // Must follow the row order of the filter tables; swapping two entries would apply one book's
    // ID to another book's column.
    const TOutSummaryClubFilter *values[] = {&Q.User, &Q.Book, &Q.Client, &Q.Storage};
    for (int i = 0; i < 4; ++i) {
        const TOutSummaryClubFilter &f = *values[i];
        const TClubFilterSQL &s = filters[i];
        if (f.ID != 0) {
            T.AddSQL(QString::fromUtf8(s.ByID) + QString::number(f.ID));
        } else if (!f.Text.trimmed().isEmpty()) {
            add(s.ByText);
            // The trimmed text is bound, so blanks around the typed words do not take part in the
            // match.
            T.SetParam(QString::fromLatin1(s.Param), Variant(f.Text.trimmed()));
        } else if (s.TreeField && f.Tree) {
            // Both trees are handed the same ID list of the thread, so the IDs gathered for the
            // second book and for the storage end up in one array.
            const QString tree = f.Tree(QString::fromLatin1(s.TreeField), T.IDArr());
            if (!tree.trimmed().isEmpty())
                T.AddSQL(QStringLiteral(" and  ") + tree);
        }
    }
    if (!groups.isEmpty())
        T.AddSQL(QStringLiteral(" group by ") + groups.join(QLatin1Char(',')));
}

// Sorts the rows already loaded. An inactive data set is left alone, so a call before the first
// load has no effect.
void ApplyOutSummaryClubOrder(TOutSummaryClubKind Kind, MemDataSet &Result, int Order)
{
    if (!Result.Active())
        return;
    if (Order == 1) {
        // The index is created on the first use only; later calls with the same data set find it
        // by name.
        if (!Result.FindIndexDef(QStringLiteral("SUMMARY")))
            Result.AddIndex(QStringLiteral("SUMMARY"), QStringLiteral("SUMMARY"), 0, QStringLiteral("SUMMARY"));
        Result.SetIndexName(QStringLiteral("SUMMARY"));
        return;
    }
    // The field lists differ because each kind has its own columns. A dimension that was not
    // chosen is Null in every row and so does not influence the order.
    Result.SetIndexFieldNames(IsServices(Kind) ? QStringLiteral("NAME_SERVICE_JOB;NAME_PERFORMER;NAME_ORG;NAME_USER;NAME_STORAGE;NAME_SERVICE_JOB_TYPE")
                                               : QStringLiteral("NAME_CONTRACT_TYPE;NAME_MANAGER;NAME_ORG;NAME_USER;NAME_STORAGE"));
}

TOutSummaryServiceJobsDBThread::TOutSummaryServiceJobsDBThread() : TDBThread(true, enUIB) { DirectRows = true; }

void TOutSummaryServiceJobsDBThread::Execute()
{
    // The base class has to run the query first, since the loop below reads its result.
    TDBThread::Execute();
    // Cleared before the early exits, so a stopped or failed run does not leave the previous total
    // behind.
    ReturnDblValue = 0;
    auto *result = dynamic_cast<MemDataSet *>(ReturnData());
    if (Terminated() || !result || !result->Active())
        return;
    Field *summary = result->FindField(QStringLiteral("SUMMARY"));
    if (!summary)
        return;
    // Null sums are skipped: without dimensions and with no matching row, SQL still returns one
    // row whose sum is Null, and the total stays 0. The walk leaves the data set at its end.
    for (result->First(); !result->Eof(); result->Next())
        if (!summary->IsNull())
            ReturnDblValue += summary->Value().toDouble();
}
