#include "OutInvoicesListQuery.h"

#include "DBThread.h"
#include "TaxSummaryUnit.h"
#include "TreeViewHelperRef.h"

namespace {

// The own sums the grouped query writes with a goods filter; the header's columns of these names
// are left out then, so every name occurs once and the grid shows the recomputed ones.
const QStringList OwnTotals = {QStringLiteral("SUMMARY_PRICE"), QStringLiteral("SUMMARY_NDS")};

// The nine per-rate sums of the outgoing rows: own price, the lot's sale price, purchase price.
const std::vector<TInvoicesListSQL::Family> &families()
{
    static const std::vector<TInvoicesListSQL::Family> f = {
        {"SUMMARY_NDS%1", stNDS, "ir.price", "ir.nds"},
        {"SUMMARY_NDS%1_OUT", stNDS, "iir.price_out", "iir.nds_out"},
        {"SUMMARY_NDS%1_SUP", stNDS, "lr.price", "lr.nds"},
        {"SUMMARY_GOODS_NDS%1", stSummaryFull, "ir.price", "ir.nds"},
        {"SUMMARY_GOODS_NDS%1_OUT", stSummaryFull, "iir.price_out", "iir.nds_out"},
        {"SUMMARY_GOODS_NDS%1_SUP", stSummaryFull, "lr.price", "lr.nds"},
        {"SUMMARY_GOODS_WO_NDS%1", stSummaryNoNDS, "ir.price", "ir.nds"},
        {"SUMMARY_GOODS_WO_NDS%1_OUT", stSummaryNoNDS, "iir.price_out", "iir.nds_out"},
        {"SUMMARY_GOODS_WO_NDS%1_SUP", stSummaryNoNDS, "lr.price", "lr.nds"}};
    return f;
}

} // namespace

const QStringList &OutInvoicesListOrderCaptions() { return InInvoicesListOrderCaptions(); }

QString OutInvoicesListOrder(int Index)
{
    // Orderings 12 and 15 sort on the invoice's own NAME_ORG, 13 on the stored total; the rest
    // read as the incoming journal's.
    switch (Index) {
    case 12:
        return QStringLiteral("order by i.name_org");
    case 13:
        return QStringLiteral("order by i.SUMMARY_PRICE desc");
    case 15:
        return QStringLiteral("order by i.name_org,number_doc_contract");
    default:
        return InInvoicesListOrder(Index);
    }
}

void BuildOutInvoicesListSQL(const JournalFilter &F, TDBThread &T)
{
    TInvoicesListSQL B(F, T, TInvoiceKind::Outgoing);
    const QString &Q = TInvoicesListSQL::Q();
    const bool goods = F.Goods.ID != 0 || !F.Goods.Text.trimmed().isEmpty();
    const QString P = goods ? QStringLiteral("a.") : QStringLiteral("i.");
    const bool groups = F.GoodsGroups.Count() > 0;
    // The goods-group condition is written first so that its sets join the thread's ID list.
    QString groupSQL;
    if (groups) {
        groupSQL = TTreeViewHelperGoodsGroups::GenCheckedSQLFromArrays(QStringLiteral("goods.id"), QStringLiteral("goods.code"),
                                                                        const_cast<TIDArray *>(&F.GoodsGroups));
        T.IDArr().Add(&F.GoodsGroups);
    }

    // 1. the inner sums, every header column once, the route sheet
    T.AddSQL(QStringLiteral("select a.*") + B.HeaderColumns(goods ? OwnTotals : QStringList()));
    T.AddSQL(QStringLiteral(",wb.date_doc as date_doc_waybill,wb.number_doc as number_doc_waybill"));
    T.AddSQL(QStringLiteral(",wb.id_std_waybills,(select name from std_waybills where id = wb.id_std_waybills) as name_std_waybill"));
    // 2.–4. markup, surcharge against the lots' sale prices, percents, VAT differences
    T.AddSQL(QStringLiteral(",") + GenMarginSQL(P + QStringLiteral("SUMMARY_PRICE"), QStringLiteral("a.SUMMARY_PRICE_SUP"),
                                                 P + QStringLiteral("SUMMARY_NDS"), QStringLiteral("a.SUMMARY_NDS_SUP"))
             + QStringLiteral(" as SUMMARY_MARGIN"));
    T.AddSQL(QStringLiteral(",") + P + QStringLiteral("SUMMARY_PRICE-coalesce(a.SUMMARY_PRICE_OUT,0) as SUMMARY_SURCHARGE"));
    T.AddSQL(QStringLiteral(",(") + P + QStringLiteral("SUMMARY_PRICE/nullif(a.SUMMARY_PRICE_OUT,0)-1)*100.00 as SURCHARGE_PERCENT"));
    T.AddSQL(QStringLiteral(",(") + P + QStringLiteral("SUMMARY_PRICE/nullif(a.SUMMARY_PRICE_SUP,0)-1)*100.00 as PERCENT"));
    T.AddSQL(QStringLiteral(",coalesce(a.SUMMARY_NDS_OUT,0)-coalesce(a.SUMMARY_NDS_SUP,0) as SUMMARY_NDS_DIFF"));
    B.RateDiffColumns();
    // 5. names
    T.AddSQL(QStringLiteral(",dr.code as code_doc_reason,dr.name as name_doc_reason,o.name as name_orgs,o.smallname as smallname_orgs"));
    T.AddSQL(QStringLiteral(",s.name as name_storage,oc1.name as name_consignee,oc1.inn as inn_consignee,o.inn as inn_org,s.inn as inn_storage"));
    T.AddSQL(QStringLiteral(",ag.name as name_orgs_agent,ag.inn as inn_orgs_agent,u.name as name_db_user,u.inn as inn_db_user"));
    T.AddSQL(QStringLiteral(",oc.date_doc as date_doc_contract,oc.number_doc as number_doc_contract,oc.date_start as "
                            "date_start_contract,oc.date_end as date_end_contract"));
    // 6. the values of the additional fields filtered on
    B.AdvValueColumns();
    // 7.–11. the grouped rows: per invoice and rate, then per invoice
    B.GroupSum(QStringLiteral("1"), QStringLiteral("ROW_CNT"));
    B.GroupColumn(QStringLiteral(",(select first 1 wr.id from waybill_rows wr where wr.id_out_invoices = r.id order by wr.id) as ID_WAYBILL_ROWS"));
    B.GroupSum(QStringLiteral("iir.price * ") + Q, QStringLiteral("SUMMARY_PRICE_IN"));
    B.GroupSum(QStringLiteral("lr.price * ") + Q, QStringLiteral("SUMMARY_PRICE_SUP"));
    B.GroupSum(QStringLiteral("iir.price_out * ") + Q, QStringLiteral("SUMMARY_PRICE_OUT"));
    if (goods) {
        B.GroupSum(QStringLiteral("ir.price * ") + Q, QStringLiteral("SUMMARY_PRICE"));
        B.GroupSum(B.VAT(stNDS, QStringLiteral("ir.price"), QStringLiteral("ir.nds")), QStringLiteral("SUMMARY_NDS"));
    }
    B.GroupSum(B.VAT(stNDS, QStringLiteral("iir.price"), QStringLiteral("iir.nds")), QStringLiteral("SUMMARY_NDS_IN"));
    B.GroupSum(B.VAT(stNDS, QStringLiteral("lr.price"), QStringLiteral("lr.nds")), QStringLiteral("SUMMARY_NDS_SUP"));
    B.GroupSum(B.VAT(stNDS, QStringLiteral("iir.price_out"), QStringLiteral("iir.nds_out")), QStringLiteral("SUMMARY_NDS_OUT"));
    B.GroupRateColumns(families());
    if (groups)
        B.GroupSum(QStringLiteral("iif( ") + groupSQL + QStringLiteral(",1,0) * ir.price * ") + Q,
                   QStringLiteral("SUMMARY_ADV_GOODS_GROUPS"));
    else
        B.GroupColumn(QStringLiteral(",cast(0 as TDBL) as SUMMARY_ADV_GOODS_GROUPS"));
    B.OpenGroups();
    // 12. rows and conditions
    T.AddSQL(QStringLiteral("from out_invoices i"));
    T.AddSQL(QStringLiteral("join out_invoices_rows ir on ir.id_out_invoices=i.id"));
    T.AddSQL(QStringLiteral("left join in_invoices_rows iir on ir.id_in_invoices_rows=iir.id"));
    T.AddSQL(QStringLiteral("left join cards on iir.id_cards = cards.id"));
    // The lot's price and rate (its cards.price and cards.nds) read once per row from the lot's
    // own row, not through the computed columns' look-up at every mention.
    T.AddSQL(QStringLiteral("left join in_invoices_rows lr on lr.id = cards.id_in_invoices_rows"));
    if (groups)
        T.AddSQL(QStringLiteral("left join goods on ir.id_goods = goods.id"));
    T.AddSQL(QStringLiteral("where 1=1"));
    B.CommonConditions();
    static const char *const surcharge[] = {nullptr, "and coalesce(i.discount_percent,0)<>0", "and coalesce(i.discount_percent,0)>0",
                                            "and coalesce(i.discount_percent,0)<0", "and coalesce(i.discount_percent,0)=0"};
    if (F.Surcharge > 0 && F.Surcharge < 5)
        T.AddSQL(QString::fromLatin1(surcharge[F.Surcharge]));
    if (F.SurchargePercent != 0) {
        T.AddSQL(QStringLiteral("and i.discount_percent = :p_discount_percent"));
        T.SetParam(QStringLiteral("p_discount_percent"), Variant(double(F.SurchargePercent)));
    }
    if (F.Legal == 1)
        T.AddSQL(QStringLiteral("and i.id_orgs is  not  null"));
    else if (F.Legal == 2)
        T.AddSQL(QStringLiteral("and i.id_orgs is  null"));
    B.CloseGroups();
    // 13. the header, names and route sheet
    T.AddSQL(QStringLiteral("left join out_invoices i on a.id = i.id"));
    T.AddSQL(QStringLiteral("left join orgs o on o.id = i.id_orgs"));
    T.AddSQL(QStringLiteral("left join orgs s on s.id = i.id_storage"));
    T.AddSQL(QStringLiteral("left join orgs ag on ag.id = i.id_orgs_agent"));
    T.AddSQL(QStringLiteral("left join orgs oc1 on oc1.id = i.id_orgs_consignee"));
    T.AddSQL(QStringLiteral("left join doc_reasons dr on dr.id = i.id_doc_reasons"));
    T.AddSQL(QStringLiteral("left join db_users u on u.id = i.id_db_users"));
    T.AddSQL(QStringLiteral("left join out_orgs_contracts oc on oc.id = i.id_out_orgs_contracts"));
    T.AddSQL(QStringLiteral("left join waybill_rows wr on wr.id = a.id_waybill_rows"));
    T.AddSQL(QStringLiteral("left join waybills wb on wb.id = wr.id_waybills"));
    // 14. the goods-group range
    T.AddSQL(QStringLiteral("where 1=1"));
    if (F.MinGoodsGroupSum != 0) {
        T.AddSQL(QStringLiteral("and a.SUMMARY_ADV_GOODS_GROUPS>=:MIN_SUMMARY_ADV_GOODS_GROUPS"));
        T.SetParam(QStringLiteral("MIN_SUMMARY_ADV_GOODS_GROUPS"), Variant(F.MinGoodsGroupSum));
    }
    if (F.MaxGoodsGroupSum != 0) {
        T.AddSQL(QStringLiteral("and a.SUMMARY_ADV_GOODS_GROUPS<=:MAX_SUMMARY_ADV_GOODS_GROUPS"));
        T.SetParam(QStringLiteral("MAX_SUMMARY_ADV_GOODS_GROUPS"), Variant(F.MaxGoodsGroupSum));
    }
    // 15. order
    T.AddSQL(OutInvoicesListOrder(F.Order));
}
