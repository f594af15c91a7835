/*
 * Assembles the text of one SELECT and its bound parameters from the filter; nothing is run here.
 * The Outgoing flag picks matching pieces, a column list, a pair of count subqueries' names and a
 * FROM clause, which are glued together with the columns both sides share. Conditions are gathered
 * in order while their values go into the parameter list. The whole is then wrapped as a derived
 * table, because the marks-count condition tests computed columns that a WHERE at the same level
 * could not name. The pieces fit only as text: commas, aliases and the trailing "where 1=1" must
 * stay as the next piece expects them.
 */
#include "CheckCountMarksQuery.h"

#include "Formatting.h"

#include <QStringList>

// The position of a text is the filter's value: IsMarking 1 selects cards.ismarking = 1, 2 selects
// 0, and 0 adds no condition. Reordering the texts therefore changes what is selected.
const char *const CheckCountIsMarkingItems[3] = {"Все", "Метка поставщика", "Без метки поставщика"};
// Parallel to MarksCountConditions by index, so an item added or moved here needs the same change
// there and in the range test on MarksCount.
const char *const CheckCountMarksCountItems[6] = {"Все",
                                                 "Без марок",
                                                 "Кол-во ед.<> кол-ву марок",
                                                 "Кол-во ед.<> кол-ву марок и марок>0",
                                                 "Кол-во ед.<> кол-ву SGTIN ",
                                                 "Кол-во ед.<> кол-ву SGTIN и марок>0"};

namespace {

// The outer conditions of the marks-count items, in the items' order.
const char *const MarksCountConditions[6] = {nullptr,
                                             "and COUNT_MARKS=0",
                                             "and COUNT_MARKS <> round(QUANTITY_DBL)",
                                             "and COUNT_MARKS <> round(QUANTITY_DBL) and COUNT_MARKS > 0",
                                             "and COUNT_SGTIN <> round(QUANTITY_DBL)",
                                             "and COUNT_SGTIN <> round(QUANTITY_DBL) and COUNT_SGTIN > 0"};

// The columns of one side: the invoice's own, its counterparty's identifiers, the row's.
const char *const IncomingColumns =
    "select ir.ID,i.id as ID_IN_INVOICES,\n"
    "i.DATE_DOC,i.NUMBER_DOC,i.NUMBER_DOC_ORGS,i.DATE_DOC_ORGS,i.ID_STORAGE,i.ID_ORGS,i.ID_DOC_REASONS,\n"
    "st.ID_PARENT_ORG,st_parent.NAME as NAME_PARENT_ORG,\n"
    "coalesce(cons.mdlp_sys_id,sup.mdlp_sys_id,sup_parent.mdlp_sys_id) as sender_id,\n"
    "coalesce(cons.mdlp_storage_id,sup.mdlp_storage_id,sup_parent.mdlp_sys_id) as sender_storage_id,\n"
    "coalesce(st.mdlp_sys_id,st_parent.mdlp_sys_id) as receiver_id,\n"
    "coalesce(st.mdlp_storage_id,st_parent.mdlp_storage_id) as receiver_storage_id,\n"
    "st.NAME as NAME_STORAGE,sup.NAME as NAME_ORG,\n"
    "ir.ID_GOODS,g.NAME,g.CODE as CODE_GOODS,\n"
    "dr.NAME as NAME_DOC_REASONS,dr.CODE as CODE_DOC_REASONS,dr.INVOICE_TYPE,\n"
    "ir.PRICE,ir.PRICE_OUT,ir.QUANTITY,ir.QUANTITY_DNMR,\n";
// Here our storage is the sender and the counterparty the receiver, the reverse of the incoming
// list. PRICE_OUT is read from iir, the incoming row the goods came from. The list ends with a
// comma because the common columns follow directly.
const char *const OutgoingColumns =
    "select ir.ID,i.id as ID_OUT_INVOICES,\n"
    "i.DATE_DOC,i.NUMBER_DOC,i.NUMBER_DOC_EXT,i.ID_STORAGE,i.ID_ORGS,i.ID_DOC_REASONS,\n"
    "st.ID_PARENT_ORG,st_parent.NAME as NAME_PARENT_ORG,\n"
    "coalesce(rec.mdlp_sys_id,rec.mdlp_sys_id,rec_parent.mdlp_sys_id) as receiver_id,\n"
    "coalesce(rec.mdlp_storage_id,rec.mdlp_storage_id,rec_parent.mdlp_sys_id) as receiver_storage_id,\n"
    "coalesce(st.mdlp_sys_id,st_parent.mdlp_sys_id) as sender_id,\n"
    "coalesce(st.mdlp_storage_id,st_parent.mdlp_storage_id) as sender_storage_id,\n"
    "st.NAME as NAME_STORAGE,rec.NAME as NAME_ORG,\n"
    "ir.ID_GOODS,g.NAME,g.CODE as CODE_GOODS,\n"
    "dr.NAME as NAME_DOC_REASONS,dr.CODE as CODE_DOC_REASONS,dr.INVOICE_TYPE,\n"
    "ir.PRICE,iir.PRICE_OUT,ir.QUANTITY,ir.QUANTITY_DNMR,\n";
// Both sides alike: the quantity and the balance three ways, the lot's mark.
const char *const CommonColumns =
    "get_rational_norm_string(ir.quantity,ir.quantity_dnmr) as QUANTITY_STRING,\n"
    "get_rational_dbl(ir.quantity,ir.quantity_dnmr,-6) as QUANTITY_DBL,\n"
    "coalesce(bal.balance,0) as BALANCE,coalesce(nullif(bal.balance_dnmr,0),1) as BALANCE_DNMR,\n"
    "get_rational_norm_string(coalesce(bal.balance,0),coalesce(nullif(bal.balance_dnmr,0),1)) as BALANCE_STRING,\n"
    "get_rational_dbl(coalesce(bal.balance,0),coalesce(nullif(bal.balance_dnmr,0),1),-6) as BALANCE_DBL,\n"
    "cards.ISMARKING,\n";

// The balance belongs to the incoming row itself, so bal is joined on ir.id. The closing "where
// 1=1" lets each later condition begin with "and", whether or not others precede it.
const char *const IncomingFrom =
    " from in_invoices i left join in_invoices_rows ir on ir.id_in_invoices = i.id left join cards on ir.id_cards = "
    "cards.id left join goods g on ir.id_goods = g.id left join doc_reasons dr on i.id_doc_reasons = dr.id left join "
    "in_invoices_rows_reg bal on bal.id_in_invoices_rows = ir.id left join orgs st on i.id_storage = st.id left join orgs st_parent on st_parent.id = "
    "st.id_parent_org left join orgs sup on sup.id = i.id_orgs left join orgs sup_parent on sup_parent.id = "
    "sup.id_parent_org left join orgs cons on cons.id = i.id_orgs_consignor where 1=1";
// An outgoing row has its card and balance through the incoming row it was taken from: cards hang
// on iir, and bal is joined on ir.id_in_invoices_rows rather than ir.id.
const char *const OutgoingFrom =
    " from out_invoices i left join out_invoices_rows ir on ir.id_out_invoices = i.id left join in_invoices_rows iir on "
    "ir.id_in_invoices_rows = iir.id left join cards on iir.id_cards = cards.id left join goods g on ir.id_goods = g.id "
    "left join doc_reasons dr on i.id_doc_reasons = dr.id left join in_invoices_rows_reg bal on bal.id_in_invoices_rows = ir.id_in_invoices_rows left "
    "join orgs st on i.id_storage = st.id left join orgs st_parent on st_parent.id = st.id_parent_org left join orgs rec "
    "on rec.id = i.id_orgs left join orgs rec_parent on rec_parent.id = rec.id_parent_org left join orgs cons on cons.id "
    "= i.id_orgs_consignee where 1=1";

// The three counts of the row's marks (0 when none: count gives 0 over no rows).
QString countColumns(const QString &marks, const QString &rowColumn)
{
    // The subquery is left open after its first condition, so that each count can add its own test
    // and closing bracket. It refers to the outer alias ir, which both FROM clauses must keep. The
    // two names are pasted into the SQL and have to be fixed identifiers.
    const QString from = QStringLiteral("(select count(*) from ") + marks + QStringLiteral(" m where m.") + rowColumn +
                         QStringLiteral(" = ir.id");
    // A row with three marks, two with an SGTIN and one with a box number, gives 3, 2 and 1. The
    // last column has no comma, since FROM comes next.
    return from + QStringLiteral(") as COUNT_MARKS,\n") + from + QStringLiteral(" and m.sgtin is not null) as COUNT_SGTIN,\n") + from +
           QStringLiteral(" and m.boxnumber is not null) as COUNT_SSCC\n");
}

} // namespace

MarksQuery BuildCheckCountMarksQuery(const CheckCountMarksFilter &F)
{
    MarksQuery q;
    q.LastDocNames = false;
    QStringList where;
    // Called right beside the condition that uses the placeholder, so the statement and the
    // parameter list gain their entries together.
    auto param = [&q](const char *name, const Variant &v) { q.Params.emplace_back(QString::fromLatin1(name), v); };
    if (F.MinDate != 0) {
        where << QStringLiteral("and i.date_doc>=:min_date");
        param("MIN_DATE", Variant::fromDateTime(F.MinDate));
    }
    if (F.MaxDate != 0) {
        where << QStringLiteral("and i.date_doc<=:max_date");
        param("MAX_DATE", Variant::fromDateTime(F.MaxDate));
    }
    // The reason kinds are looked at for outgoing invoices only; an incoming filter ignores the
    // four flags.
    if (F.Outgoing) {
        // The reason kinds: the ticked ones joined by "or"; none ticked adds nothing.
        QStringList kinds;
        if (F.Transfers)
            kinds << QStringLiteral("dr.invoice_type = 1");
        if (F.Returns)
            kinds << QStringLiteral("dr.invoice_type = 2");
        if (F.CashReceipts)
            kinds << QStringLiteral("dr.is_cash_reason = 1");
        // An invoice without a reason has nulls in dr, and a null comparison is not true even
        // under "not". Such an invoice passes none of the four kinds, so ticking all of them is
        // narrower than ticking none.
        if (F.OtherReasons)
            kinds << QStringLiteral("not (dr.is_cash_reason = 1 or dr.Invoice_type = 1 or dr.Invoice_type = 2)");
        // The brackets keep the "or" list as one condition among the "and" lines; without them a
        // ticked kind would bypass the date and storage limits.
        if (!kinds.isEmpty())
            where << QStringLiteral("and (") + kinds.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    if (F.StorageID != 0) {
        where << QStringLiteral("and i.id_storage = :id_storage");
        param("ID_STORAGE", Variant(F.StorageID));
    }
    if (F.OrgID != 0) {
        where << QStringLiteral("and i.id_orgs = :id_orgs");
        param("ID_ORGS", Variant(F.OrgID));
    }
    // Numbers are matched whole, not by part, after trimming; a field of blanks sets no condition.
    const QString num = F.NumDoc.trimmed(), numOrg = F.NumDocOrg.trimmed();
    if (!num.isEmpty()) {
        where << QStringLiteral("and i.number_doc = :number_doc");
        param("NUMBER_DOC", Variant(num));
    }
    if (!numOrg.isEmpty()) {
        where << (F.Outgoing ? QStringLiteral("and i.number_doc_ext = :number_doc_ext")
                             : QStringLiteral("and i.number_doc_orgs = :number_doc_orgs"));
        param(F.Outgoing ? "NUMBER_DOC_EXT" : "NUMBER_DOC_ORGS", Variant(numOrg));
    }
    // Any typed text sets the condition. Unlike the pickers, where 0 means no limit, an unreadable
    // text here searches for id 0 instead of dropping the filter.
    if (!F.IdInvoice.trimmed().isEmpty()) {
        where << QStringLiteral("and i.id = :id_invoice");
        param("ID_INVOICE", Variant(StrToInt64Def(F.IdInvoice.trimmed(), 0)));
    }
    if (F.MainOrgID != 0) {
        where << QStringLiteral("and st.id_parent_org = :id_main_org");
        param("ID_MAIN_ORG", Variant(F.MainOrgID));
    }
    // A row without a card has a null here and matches neither choice, so invoices without rows
    // can appear only with item 0.
    if (F.IsMarking == 1)
        where << QStringLiteral("and cards.ismarking = 1");
    else if (F.IsMarking == 2)
        where << QStringLiteral("and cards.ismarking = 0");

    QString sql = QStringLiteral("select * from (") + QLatin1String(F.Outgoing ? OutgoingColumns : IncomingColumns) +
                  QLatin1String(CommonColumns) +
                  (F.Outgoing ? countColumns(QStringLiteral("out_invoices_marks"), QStringLiteral("id_out_invoices_rows"))
                              : countColumns(QStringLiteral("in_invoices_marks"), QStringLiteral("id_in_invoices_rows"))) +
                  QLatin1String(F.Outgoing ? OutgoingFrom : IncomingFrom) + QLatin1Char('\n');
    for (const QString &w : where)
        sql += w + QLatin1Char('\n');
    // The ordering can be added only after the last inner condition. The second "where 1=1" serves
    // the outer condition in the same way.
    sql += QStringLiteral("order by i.id desc\n) a\nwhere 1=1");
    // A quantity of 3 with 2 marks is kept by items 2 and 3; with no marks, by items 1 and 2. Item
    // 0 and values outside the array add nothing.
    if (F.MarksCount > 0 && F.MarksCount < 6)
        sql += QLatin1Char('\n') + QLatin1String(MarksCountConditions[F.MarksCount]);
    q.SQL = sql;
    return q;
}
