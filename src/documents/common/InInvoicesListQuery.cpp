/*
 * Turns the incoming journal's filter into one nested statement and runs it. The inner part groups
 * invoice rows into sums per invoice; the outer part joins the header, the names and the route
 * sheet to those sums. JournalPrepare supplies what the filter takes from the data module,
 * BuildInInvoicesListSQL writes the text and parameters into a thread, and the thread's Execute
 * fetches the rows and walks them once more for the totals. The text is appended strictly in
 * order, so the group columns must be complete before OpenGroups, and the inner joins and
 * conditions before CloseGroups.
 */
#include "InInvoicesListQuery.h"

#include "DM.h"
#include "RefLookups.h"
#include "DBCatalog.h"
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

// The totals that the grouped query recomputes with a goods filter; the header's own columns
// of these names are left out then, so every name occurs once.
const QStringList OwnTotals = {QStringLiteral("SUMMARY_PRICE"), QStringLiteral("SUMMARY_PRICE_OUT"),
                               QStringLiteral("SUMMARY_NDS"), QStringLiteral("SUMMARY_NDS_OUT")};

// The nine per-rate sums of the incoming rows.
const std::vector<TInvoicesListSQL::Family> &families()
{
    // %1 in a column name is the place of the rate, so a rate of 10 turns the first name into
    // SUMMARY_NDS10. The expressions rely on the aliases of the inner from part in
    // BuildInInvoicesListSQL: ir is the invoice's own row, lr the incoming row its lot came from.
    // Renaming an alias there breaks these texts.
    static const std::vector<TInvoicesListSQL::Family> f = {
        {"SUMMARY_NDS%1", stNDS, "ir.price", "ir.nds"},
        {"SUMMARY_NDS%1_OUT", stNDS, "ir.price_out", "ir.nds_out"},
        {"SUMMARY_NDS%1_SUP", stNDS, "lr.price", "lr.nds"},
        {"SUMMARY_GOODS_NDS%1", stSummaryFull, "ir.price", "ir.nds"},
        {"SUMMARY_GOODS_NDS%1_OUT", stSummaryFull, "ir.price_out", "ir.nds_out"},
        {"SUMMARY_GOODS_NDS%1_SUP", stSummaryFull, "lr.price", "lr.nds"},
        {"SUMMARY_GOODS_WO_NDS%1", stSummaryNoNDS, "ir.price", "ir.nds"},
        {"SUMMARY_GOODS_WO_NDS%1_OUT", stSummaryNoNDS, "ir.price_out", "ir.nds_out"},
        {"SUMMARY_GOODS_WO_NDS%1_SUP", stSummaryNoNDS, "lr.price", "lr.nds"}};
    return f;
}

} // namespace

// A caption's position is the index InInvoicesListOrder takes, so both lists must keep the same
// length and order. An entry inserted into one alone would make the later captions sort by a
// neighbour's clause.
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

QString InInvoicesListOrder(int Index)
{
    // The ID clauses say a.id in full because the joined tables have an id column of their own.
    // The other names are columns of the outer select.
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
    // An index outside the table, such as -1 for no selection or 16, falls back to date and
    // number.
    if (Index < 0 || Index >= int(std::size(o)))
        Index = 0;
    return QString::fromLatin1(o[Index]);
}

QStringList InvoiceHeaderColumns(fb::Database *db, TInvoiceKind Kind)
{
    // The names become part of the statement text, so only identifiers that need no quotes pass:
    // ID_ORGS does, a name with a space or a leading digit is dropped.
    static const QRegularExpression ident(QStringLiteral("^[A-Z_][A-Z0-9_$]*$"));
    QStringList out;
    const fb::VarArr rows = uib::UIBQueryValuesRowsDB(
        QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields where rdb$relation_name = :rel "
                       "order by rdb$field_position"),
        {Variant(Kind == TInvoiceKind::Incoming ? QStringLiteral("IN_INVOICES") : QStringLiteral("OUT_INVOICES"))}, db);
    // The select has a single column, so each value of the flat result is one column name; a
    // second selected column would be taken for names too.
    for (const Variant &v : rows) {
        const QString name = v.toString().trimmed().toUpper();
        if (ident.match(name).hasMatch())
            out << name;
    }
    return out;
}

QStringList InInvoiceHeaderColumns(fb::Database *db) { return InvoiceHeaderColumns(db, TInvoiceKind::Incoming); }

fb::Database *JournalDatabase() { return DM() ? DM()->GetDB() : nullptr; }

JournalContext JournalPrepare(DateTime MinDate, bool ReadColumns, TInvoiceKind Kind)
{
    JournalContext c;
    c.MinDate = MinDate;
    if (TDM *dm = DM()) {
        if (MinDate != 0)
            c.MinDate = dm->RefLookups().Reasons.CorrectMinDateSeeDoc(MinDate);
        c.NDSArr = dm->Catalog().GetEnumNDSArr();
        if (ReadColumns)
            c.HeaderColumns = InvoiceHeaderColumns(dm->GetDB(), Kind);
    }
    return c;
}

// The statement has two shapes. In both, alias a is the grouped result and the outer alias i the
// invoice header; what differs is where the four main totals come from, and P carries that choice
// into the expressions built on them.
void BuildInInvoicesListSQL(const JournalFilter &F, TDBThread &T)
{
    // Time edits first: a bad one stops before anything is written.
    TInvoicesListSQL B(F, T, TInvoiceKind::Incoming);
    const QString &Q = TInvoicesListSQL::Q();
    // A typed goods text of spaces alone does not count as a filter.
    const bool goods = F.Goods.ID != 0 || !F.Goods.Text.trimmed().isEmpty();
    // With a goods filter the totals cover the matching rows only and come from a; without one the
    // header's stored totals are used. An invoice with rows of 100 and 50, filtered to the first,
    // is thus shown with 100.
    const QString P = goods ? QStringLiteral("a.") : QStringLiteral("i.");

    // 1. the inner sums, the header's columns (each name once) and the route sheet
    const QString header = B.HeaderColumns(OwnTotals);
    T.AddSQL(QStringLiteral("select a.*") + header);
    // With a goods filter a.* already brings these four sums, and adding them here would give the
    // result two columns of each name.
    if (!goods)
        T.AddSQL(QStringLiteral(",i.summary_price,i.summary_price_out,i.summary_nds,i.summary_nds_out"));
    T.AddSQL(QStringLiteral(",wb.date_doc as date_doc_waybill,wb.number_doc as number_doc_waybill"));
    T.AddSQL(QStringLiteral(",wb.id_std_waybills,(select name from std_waybills where id = wb.id_std_waybills) as name_std_waybill"));
    // 2.–4. markup, its percent and the VAT differences
    T.AddSQL(QStringLiteral(",") + GenMarginSQL(P + QStringLiteral("SUMMARY_PRICE_OUT"), QStringLiteral("a.SUMMARY_PRICE_SUP"),
                                                 P + QStringLiteral("SUMMARY_NDS_OUT"), QStringLiteral("a.SUMMARY_NDS_SUP"))
             + QStringLiteral(" as SUMMARY_MARGIN"));
    // nullif turns a zero supplier sum into Null, so the percent is empty instead of a division by
    // zero. Sums of 120 and 100 give (120/100-1)*100 = 20.
    T.AddSQL(QStringLiteral(",(") + P + QStringLiteral("SUMMARY_PRICE_OUT/nullif(a.SUMMARY_PRICE_SUP,0)-1)*100.00 as PERCENT"));
    // coalesce keeps the difference a number when one side has no VAT: Null against 5 gives -5.
    T.AddSQL(QStringLiteral(",coalesce(") + P + QStringLiteral("SUMMARY_NDS_OUT,0)-coalesce(a.SUMMARY_NDS_SUP,0) as SUMMARY_NDS_DIFF"));
    B.RateDiffColumns();
    // 5. names
    T.AddSQL(QStringLiteral(",dr.code as code_doc_reason,dr.name as name_doc_reason,o.name as name_orgs,o.smallname as smallname_orgs"));
    T.AddSQL(QStringLiteral(",s.name as name_storage,oc1.name as name_consignor,oc1.inn as inn_consignor,o.inn as inn_org,s.inn as inn_storage"));
    T.AddSQL(QStringLiteral(",ag.name as name_orgs_agent,ag.inn as inn_orgs_agent,sf.name as name_source_of_finance,sf.inn as inn_source_of_finance"));
    T.AddSQL(QStringLiteral(",u.name as name_db_user,u.inn as inn_db_user"));
    T.AddSQL(QStringLiteral(",oc.date_doc as date_doc_contract,oc.number_doc as number_doc_contract,oc.date_start as "
                            "date_start_contract,oc.date_end as date_end_contract"));
    // 6. the values of the additional fields filtered on
    B.AdvValueColumns();
    // 7.–10. the grouped rows: per invoice and rate, then per invoice
    B.GroupSum(QStringLiteral("1"), QStringLiteral("ROW_CNT"));
    // Only the lowest route sheet row is taken, and the outer join goes by its ID. Joining
    // waybill_rows by invoice instead would repeat an invoice that is in two route sheets and
    // count its sums twice.
    B.GroupColumn(QStringLiteral(",(select first 1 wr.id from waybill_rows wr where wr.id_in_invoices = r.id order by wr.id) as ID_WAYBILL_ROWS"));
    // lr comes from a left join, so a row without a lot has no price here and adds nothing to the
    // supplier sum.
    B.GroupSum(QStringLiteral("lr.price * ") + Q, QStringLiteral("SUMMARY_PRICE_SUP"));
    // These four names must match OwnTotals, which keeps the header's columns of the same names
    // out of the select.
    if (goods) {
        B.GroupSum(QStringLiteral("ir.price * ") + Q, QStringLiteral("SUMMARY_PRICE"));
        B.GroupSum(QStringLiteral("ir.price_out * ") + Q, QStringLiteral("SUMMARY_PRICE_OUT"));
        B.GroupSum(B.VAT(stNDS, QStringLiteral("ir.price"), QStringLiteral("ir.nds")), QStringLiteral("SUMMARY_NDS"));
        B.GroupSum(B.VAT(stNDS, QStringLiteral("ir.price_out"), QStringLiteral("ir.nds_out")), QStringLiteral("SUMMARY_NDS_OUT"));
    }
    B.GroupSum(B.VAT(stNDS, QStringLiteral("lr.price"), QStringLiteral("lr.nds")), QStringLiteral("SUMMARY_NDS_SUP"));
    B.GroupRateColumns(families());
    B.OpenGroups();
    // 11. rows and conditions
    T.AddSQL(QStringLiteral("from in_invoices i"));
    // An inner join: an invoice without rows, or with none left by the conditions, does not appear
    // in the journal.
    T.AddSQL(QStringLiteral("join in_invoices_rows ir on ir.id_in_invoices=i.id"));
    T.AddSQL(QStringLiteral("left join cards on ir.id_cards = cards.id"));
    // The lot's price and rate (its cards.price and cards.nds) read once per row from the lot's
    // own row, not through the computed columns' look-up at every mention.
    T.AddSQL(QStringLiteral("left join in_invoices_rows lr on lr.id = cards.id_in_invoices_rows"));
    // Gives the conditions something to follow, as each can then begin with "and" whether or not
    // another precedes it.
    T.AddSQL(QStringLiteral("where 1=1"));
    B.CommonConditions();
    B.Ref(F.Finance, QStringLiteral("and i.id_orgs_source_of_finance = "),
          QStringLiteral("and exists(select id from orgs where id = i.id_orgs_source_of_finance and name containing :nm_sf)"),
          QStringLiteral("nm_sf"));
    // The inner query ends here, and its alias i with it; the outer part joins in_invoices under
    // the same alias again.
    B.CloseGroups();
    // 12. names and route sheet
    T.AddSQL(QStringLiteral("left join in_invoices i on a.id = i.id"));
    // Left joins keep an invoice whose agent, contract or source of finance is not set; its names
    // are then empty.
    T.AddSQL(QStringLiteral("left join orgs o on o.id = i.id_orgs"));
    T.AddSQL(QStringLiteral("left join orgs s on s.id = i.id_storage"));
    T.AddSQL(QStringLiteral("left join orgs ag on ag.id = i.id_orgs_agent"));
    T.AddSQL(QStringLiteral("left join orgs oc1 on oc1.id = i.id_orgs_consignor"));
    T.AddSQL(QStringLiteral("left join doc_reasons dr on dr.id = i.id_doc_reasons"));
    T.AddSQL(QStringLiteral("left join db_users u on u.id = i.id_db_users"));
    T.AddSQL(QStringLiteral("left join in_orgs_contracts oc on oc.id = i.id_in_orgs_contracts"));
    T.AddSQL(QStringLiteral("left join waybill_rows wr on wr.id = a.id_waybill_rows"));
    T.AddSQL(QStringLiteral("left join waybills wb on wb.id = wr.id_waybills"));
    T.AddSQL(QStringLiteral("left join orgs sf on sf.id = i.id_orgs_source_of_finance"));
    // 13. order
    T.AddSQL(InInvoicesListOrder(F.Order));
}

// ---- thread --------------------------------------------------------------------------

TDBInvoicesListThread::TDBInvoicesListThread(TInvoiceKind K, bool CreateSuspended, TDBEngineType pEngineType)
    : TDBThread(CreateSuspended, pEngineType), Kind(K), FSummary(std::make_unique<TSummary>())
{
    DirectRows = true;
}

// Defined here because the header only declares TSummary, and unique_ptr needs the complete type
// to delete it.
TDBInvoicesListThread::~TDBInvoicesListThread() = default;

void TDBInvoicesListThread::Execute()
{
    TDBThread::Execute();
    // Cleared before the checks below, so a stopped or failed query leaves empty totals, not those
    // of an earlier run.
    FSummary->Clear();
    QNTDocs = 0;
    DataSet *ds = ReturnData();
    if (Terminated() || !ds || !ds->Active())
        return;
    SetProgressText(QStringLiteral("Пересчет сумм"));
    // ndsarr is only read here, so the thread's creator has to fill it before the start.
    InvoicesListTotals totals(ds, ndsarr, Kind);
    ds->First();
    while (!ds->Eof()) {
        // Add tells whether the row counts as a document, so QNTDocs can be smaller than the
        // number of rows.
        if (totals.Add(*FSummary))
            ++QNTDocs;
        ds->Next();
        // A stop here leaves totals of the rows walked so far and the dataset at the row it had
        // reached.
        if (CheckProgressStopping())
            return;
    }
    // The walk ended behind the last row; whoever takes the dataset finds it at the first again.
    ds->First();
}
