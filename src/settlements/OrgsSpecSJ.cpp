/*
 * Reads and writes the service rows of one contract through an in-memory list. Load builds its
 * statement with ListSQL and fills List, which CurrentRow, FindRecord and Delete then work on.
 * Save goes straight to the database after CheckRow and leaves List as it was, so a caller must
 * Load again, passing the returned ID, to see the row. ID is the contract a save writes to and the
 * default for a load; WithBalance and EditOrder take effect only at the next Load.
 */
#include "OrgsSpecSJ.h"

#include "DMQueries.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "JournalRows.h"
#include "WorkScope.h"

namespace {

const QString kSpecCRLF = QStringLiteral("\r\n");
// The list statement, one line a piece; the order follows.
const char *const kSpecSelect[] = {
    "select a.*,b.name as name from out_orgs_spec_sj a ",
    "left join service_jobs b on a.id_service_jobs = b.id",
    "where id_out_orgs_contracts = :ID",
    "order by",
};
// The same list with the units the service-job journal used (QUANTITY_JOURNAL) and those left
// (BALANCE), as the contracts journal and the contract chooser show it.
const char *const kSpecSelectBalance[] = {
    "select a.*,b.name as name ,(select count(*) from service_job_journal_cl where id_out_orgs_spec_sj = a.id) as QUANTITY_JOURNAL "
    ",a.QUANTITY-(select count(*) from service_job_journal_cl where id_out_orgs_spec_sj = a.id) as BALANCE  from out_orgs_spec_sj a ",
    " left join service_jobs b on a.id_service_jobs = b.id",
    " where id_out_orgs_contracts = :ID",
    " order by",
};
const QString kSpecOrderEntry = QStringLiteral("a.id");
// Two rows may name the same service, so a.id breaks the tie and keeps their order stable.
const QString kSpecOrderName = QStringLiteral("b.name,a.id");

// A Null id matches no stored row, so the statement inserts; a known id updates that row. Both
// ways returning(id) gives Save its result.
const QString kSpecSaveSQL = QStringLiteral(
    "update or insert into out_orgs_spec_sj  (id,id_out_orgs_contracts,id_service_jobs,price,quantity)"
    " values (:id,:id_out_orgs_contracts,:id_service_jobs, :price,:quantity) matching(id) returning(id)");
const QString kSpecDeleteSQL = QStringLiteral("delete from out_orgs_spec_sj where id = :id");
const QString kSpecOrgSQL = QStringLiteral("select id_orgs from out_orgs_contracts  where ID = :id");
const QString kSpecOrgNameSQL = QStringLiteral("select name from orgs where id = :id");

} // namespace

QStringList TOrgsSpecSJ::OrderNames() { return {QStringLiteral("Порядок ввода"), QStringLiteral("Наименование услуги")}; }

// Both piece lists end in "order by", so a sort key must follow them or the statement is
// incomplete. An EditOrder other than 1 falls back to entry order.
QString TOrgsSpecSJ::ListSQL() const
{
    QStringList lines;
    if (WithBalance)
        for (const char *piece : kSpecSelectBalance)
            lines << QString::fromUtf8(piece);
    else
        for (const char *piece : kSpecSelect)
            lines << QString::fromUtf8(piece);
    lines << (EditOrder == 1 ? kSpecOrderName : kSpecOrderEntry);
    return lines.join(kSpecCRLF);
}

// A ContractID given here does not change ID: Save and Caption go on using the own contract.
void TOrgsSpecSJ::Load(fb::Transaction *tr, qint64 ContractID, qint64 IDRow)
{
    ReloadJournal(List, tr, ListSQL(), {Variant(ContractID != 0 ? ContractID : ID)}, [&] {
        if (Field *f = List.FindField(QStringLiteral("PRICE")))
            f->DisplayFormat = QStringLiteral(",0.00##;; ;");
        // The first row is the fallback when IDRow is 0 or is not among the loaded rows.
        List.First();
        if (IDRow != 0)
            List.Locate(QStringLiteral("ID"), Variant(IDRow));
    });
}

void TOrgsSpecSJ::Load(qint64 ContractID, qint64 IDRow)
{
    fb::WorkScope scope(DMDB(), false);
    Load(scope.transaction(), ContractID, IDRow);
}

QString TOrgsSpecSJ::Caption() const
{
    QString caption = QStringLiteral("Спецификация: ");
    if (ID == 0)
        return caption;
    const Variant org = DMQueryValue(kSpecOrgSQL, {Variant(ID)});
    if (org.isNullOrEmpty())
        return caption;
    // A counterparty without a name still gets the suffix; only a missing contract or counterparty
    // leaves the bare prefix.
    const Variant name = DMQueryValue(kSpecOrgNameSQL, {org});
    return caption + (name.isNullOrEmpty() ? QString() : name.toString()) + QStringLiteral(" (") + QStringLiteral("покупатель")
           + QStringLiteral(")");
}

// The service is tested first, so a row lacking both service and contract reports NeedService.
TOrgsSpecSJ::TRowCheck TOrgsSpecSJ::CheckRow(const TRow &Row) const
{
    if (Row.IDServiceJobs == 0)
        return TRowCheck::NeedService;
    if (ID == 0)
        return TRowCheck::NoContract;
    return TRowCheck::Ok;
}

QString TOrgsSpecSJ::CheckText(TRowCheck Check)
{
    switch (Check) {
    case TRowCheck::NeedService:
        return QStringLiteral("Необходимо указать услугу");
    case TRowCheck::NoContract:
        return QStringLiteral("Не указан контракт, обратитесь в техподдержку");
    case TRowCheck::Ok:
        break;
    }
    return QString();
}

qint64 TOrgsSpecSJ::Save(const TRow &Row)
{
    const TRowCheck check = CheckRow(Row);
    if (check != TRowCheck::Ok)
        throw Exception(CheckText(check));
    fb::WorkScope scope(DMDB(), true);
    // Quantity 0 goes in as Null, which makes BALANCE Null too, since Null minus a count is Null.
    // A quantity of 10 with 3 journal rows gives 7.
    const Variant id = fb::QueryValue(scope.transaction(), kSpecSaveSQL,
                                      {Row.ID != 0 ? Variant(Row.ID) : Variant::null(), Variant(ID), Variant(Row.IDServiceJobs),
                                       Variant(Row.Price), Row.Quantity != 0 ? Variant(Row.Quantity) : Variant::null()});
    scope.Commit();
    return id.toInt64();
}

TOrgsSpecSJ::TRow TOrgsSpecSJ::CurrentRow() const
{
    TRow r;
    // Callers recognise "no row" by ID 0, which is also what CurrentID then returns.
    if (!List.Active() || List.IsEmpty())
        return r;
    r.ID = List.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    r.IDServiceJobs = List.FieldByName(QStringLiteral("ID_SERVICE_JOBS"))->AsLargeInt();
    r.Price = List.FieldByName(QStringLiteral("PRICE"))->AsCurrency();
    r.Quantity = List.FieldByName(QStringLiteral("QUANTITY"))->AsInteger();
    return r;
}

qint64 TOrgsSpecSJ::CurrentID() const { return CurrentRow().ID; }

// The inner block ends the transaction before List is touched, so an exception from the database
// leaves the listed row in place.
void TOrgsSpecSJ::Delete(qint64 RowID)
{
    {
        fb::WorkScope scope(DMDB(), true);
        fb::QueryValue(scope.transaction(), kSpecDeleteSQL, {Variant(RowID)});
        scope.Commit();
    }
    // List.Delete removes whichever row is current, so it may run only after Locate has found
    // RowID.
    if (List.Active() && List.Locate(QStringLiteral("ID"), Variant(RowID)))
        List.Delete();
}

bool TOrgsSpecSJ::FindRecord(const QString &FName, const QString &FValue)
{
    if (!List.Active())
        return false;
    return List.Locate(FName, Variant(FValue), loCaseInsensitive);
}
