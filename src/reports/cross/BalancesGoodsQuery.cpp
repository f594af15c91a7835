#include "BalancesGoodsQuery.h"

#include "Exceptions.h"
#include "GoodsGroupLookups.h"
#include "MoneyText.h"
#include "NNVariantsFilter.h"
#include "Rational.h"
#include "TaxSummary.h"
#include "TaxSummaryUnit.h"

#include <cmath>

namespace {

QString id(qint64 v) { return QString::number(v); }

// A whole number typed into a VAT filter, 0 when it is not one.
int vatValue(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

void textParam(TDBThread &T, const QString &text, const QString &condition, const QString &param)
{
    T.AddSQL(condition);
    T.SetParam(param, Variant(text.trimmed()));
}

void tree(TDBThread &T, const TBalancesTreeFilter &f, const QString &field)
{
    if (!f)
        return;
    const QString sql = f(field, T.IDArr());
    if (!sql.trimmed().isEmpty())
        T.AddSQL(QStringLiteral("and ") + sql);
}

// A reference filter: the element's ID, else its typed text, else the tree.
void ref(TDBThread &T, const TBalancesRefFilter &r, const QString &field, const QString &table, const QString &param,
         const TBalancesTreeFilter &f = {})
{
    if (r.ID != 0)
        T.AddSQL(QStringLiteral("and ") + field + QStringLiteral("=") + id(r.ID));
    else if (!r.Text.trimmed().isEmpty())
        textParam(T, r.Text,
                  QStringLiteral("and ") + field + QStringLiteral(" in (select id from ") + table
                      + QStringLiteral(" where name containing :") + param + QStringLiteral(")"),
                  param);
    else
        tree(T, f, field);
}

void flag(TDBThread &T, int v, const QString &field)
{
    if (v == 1 || v == 2)
        T.AddSQL(QStringLiteral("and coalesce(") + field + QStringLiteral(",0)=") + (v == 1 ? QStringLiteral("1") : QStringLiteral("0")));
}

// 1: the value is present, 2: it is missing.
void presence(TDBThread &T, int v, const QString &field)
{
    if (v == 1 || v == 2)
        T.AddSQL(QStringLiteral("and ") + field + QStringLiteral(" is ") + (v == 1 ? QStringLiteral("not ") : QString())
                 + QStringLiteral("null"));
}

// A typed text compared exactly or, "Похожее", as a part ("%text%").
QString likeOp(bool like) { return like ? QStringLiteral(" like ") : QStringLiteral(" = "); }
Variant likeValue(const QString &text, bool like)
{
    return Variant(like ? QStringLiteral("%") + text.trimmed() + QStringLiteral("%") : text.trimmed());
}

} // namespace

QString BalancesGoodsOrder(int Index)
{
    switch (Index) {
    case 1: return QStringLiteral("NAME,NAME_STORAGE");
    case 2: return QStringLiteral("NAME_STORAGE,NAME");
    case 3: return QStringLiteral("OKDP_GOODS,NAME_STORAGE");
    case 4: return QStringLiteral("ARTICLE_GOODS,NAME_STORAGE");
    case 5: return QStringLiteral("VCODE_GOODS,NAME");
    default: return QStringLiteral("CODE_GOODS,NAME,NAME_STORAGE");
    }
}

void BuildBalancesGoodsSQL(const BalancesGoodsParams &P, TDBThread &T)
{
    const TBalancesGoodsDetail &D = P.Detail;
    const QString nomer = P.Nomer.trimmed();
    if (!nomer.isEmpty() && P.NumberType != 1 && !CheckIntegerText(nomer, false))
        throw Exception(QStringLiteral("Номер внутренней накладной в фильтре указан некорректно (некорректное целое число)"));
    const bool atDate = P.MaxDate != 0;
    // A lot's balance: the register's, or at a date the lot's receipt less its issues up to that
    // day: the receipts and issues up to the date summed by lot in one grouped pass (BAL_LOT
    // below) as GET_BALANCES adds them, the lots then read by key; a lot with a fractional
    // quantity in any of those rows takes GET_BALANCES' reduced fraction itself.
    const QString balance = atDate ? QStringLiteral("iif(bal_lot.fractional=0,bal_lot.quantity,"
                                                    "(select balance from get_balances(iir.id,:max_date)))")
                                   : QStringLiteral("bal.balance");
    const QString balanceDnmr = atDate ? QStringLiteral("iif(bal_lot.fractional=0,1,(select balance_dnmr from get_balances(iir.id,:max_date)))")
                                       : QStringLiteral("bal.balance_dnmr");
    const QString Q = QStringLiteral("(cast(%1 as tdbl)/coalesce(nullif(%2,0),1))").arg(balance, balanceDnmr);

    TNNSQLFilter goodsSet;
    if (P.GoodsSet)
        goodsSet = GetSQLFilter(QStringLiteral("iir.id_goods"), QStringLiteral("goods.code"), QStringLiteral("goods.name"),
                                P.GoodsSet);
    TInt64DynArray plans;
    if (P.AssortPlans)
        plans = P.AssortPlans();

    // ---- outer select
    T.AddSQL(QStringLiteral("select row_number() over() as IDPRIMARY"));
    if (D.Any())
        T.AddSQL(QStringLiteral(",count(distinct a.id_goods) over() as CNT_ID_GOODS"));
    T.AddSQL(QStringLiteral(",a.*"));
    T.AddSQL(QStringLiteral(",goods.name as NAME,goods.code as CODE_GOODS,goods.units as UNITS_GOODS,goods.dnmr as DNMR_GOODS,"
                            "goods.okdp as OKDP_GOODS,goods.place_cap as PLACE_CAP_GOODS,goods.article as ARTICLE_GOODS,"
                            "goods.vcode as VCODE_GOODS,goods.isfloatbarcode as ISFLOATBARCODE_GOODS,goods.isrecepted as "
                            "ISRECEPTED_GOODS,goods.isnarcotic as ISNARCOTIC_GOODS,goods.box_type as BOX_TYPE_GOODS,goods.isliveneed as "
                            "ISLIVENEED_GOODS"));
    if (D.Storage) {
        T.AddSQL(QStringLiteral(",st.name as NAME_STORAGE"));
        T.AddSQL(QStringLiteral(",(select name from orgs_groups where id = st.id_orgs_groups) as NAME_STORAGE_GROUP"));
        T.AddSQL(QStringLiteral(",(select name from orgs_groups where id = st.id_orgs_groups1) as NAME_STORAGE_GROUP1"));
    } else {
        T.AddSQL(QStringLiteral(",cast(null as tname_null) as NAME_STORAGE,cast(null as tname_null) as NAME_STORAGE_GROUP"
                                ",cast(null as tname_null) as NAME_STORAGE_GROUP1"));
    }
    // The box of the goods item at the row's storage (Null without the storage split) and for all storages.
    T.AddSQL(QStringLiteral(",(select box from goods_attributes ga where ga.id_goods = a.id_goods and ga.id_storage = a.id_storage) as BOX_GA"));
    T.AddSQL(QStringLiteral(",(select box from goods_attributes ga_all where ga_all.id_goods = a.id_goods and ga_all.id_storage is null) as BOX_GA_ALL"));
    if (!D.PriceOut)
        T.AddSQL(QStringLiteral(",SUMMARY_OUT/nullif(BALANCE_DBL,0) as PRICE_OUT"));
    if (!D.PriceSup)
        T.AddSQL(QStringLiteral(",SUMMARY_SUP/nullif(BALANCE_DBL,0) as PRICE_SUP"));
    T.AddSQL(QStringLiteral(",SUMMARY_IN/nullif(BALANCE_DBL,0) as PRICE"));
    T.AddSQL(QStringLiteral(",") + GenMarginSQL(QStringLiteral("SUMMARY_OUT"), QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_NDS_OUT"),
                                                QStringLiteral("SUMMARY_NDS_SUP"))
             + QStringLiteral(" as SUMMARY_MARGIN"));
    T.AddSQL(QStringLiteral(",(SUMMARY_OUT/nullif(SUMMARY_SUP,0)-1)*100 as PERCENT_MARGIN"));
    T.AddSQL(QStringLiteral(",coalesce(SUMMARY_NDS_OUT,0)-coalesce(SUMMARY_NDS_SUP,0) as SUMMARY_NDS_DIFF"));
    {
        TGoodsGroupLookups groups(P.GroupsDB);
        T.AddSQL(groups.GetGoodsCodeGroupsNMListSQL(QStringLiteral("goods.code"), QStringLiteral("goods_groups_code")));
        if (P.GroupsDB)
            T.AddSQL(groups.GetGoodsGroupsNMListAllSQL(QStringLiteral("goods.id"), QStringLiteral("goods_groups")));
    }
    T.AddSQL(QStringLiteral(",(select list(ag.name, ', ') from assort_groups_goods agg join assort_groups ag on ag.id = "
                            "agg.id_assort_groups where agg.id_goods = a.id_goods) as ASSORT_GROUPS_LIST"));

    // ---- inner select
    T.AddSQL(QStringLiteral("from (select iir.id_goods as ID_GOODS"));
    T.AddSQL(D.Storage ? QStringLiteral(",ii.id_storage as ID_STORAGE") : QStringLiteral(",cast(null as tid) as ID_STORAGE"));
    T.AddSQL(D.NDS ? QStringLiteral(",iir.nds_out as NDS_OUT,iir_SUP.nds as NDS_CARDS,iir.nds as NDS")
                   : QStringLiteral(",cast(null as smallint) as NDS_OUT,cast(null as smallint) as NDS_CARDS,cast(null as smallint) as NDS"));
    if (D.PriceOut)
        T.AddSQL(QStringLiteral(",iir.price_out as PRICE_OUT"));
    if (D.PriceSup)
        T.AddSQL(QStringLiteral(",iir_SUP.price as PRICE_SUP"));
    T.AddSQL(QStringLiteral(",sum(") + Q + QStringLiteral(") as BALANCE_DBL"));
    T.AddSQL(QStringLiteral(",sum(iir.price_out*") + Q + QStringLiteral(") as SUMMARY_OUT"));
    T.AddSQL(QStringLiteral(",sum(iir_SUP.price*") + Q + QStringLiteral(") as SUMMARY_SUP"));
    T.AddSQL(QStringLiteral(",sum(iir.price*") + Q + QStringLiteral(") as SUMMARY_IN"));
    T.AddSQL(QStringLiteral(",sum(") + GenVATSQL(stNDS, QStringLiteral("iir.price_out"), Q, QStringLiteral("iir.nds_out"), QString(), QString(), QString())
             + QStringLiteral(") as SUMMARY_NDS_OUT"));
    T.AddSQL(QStringLiteral(",sum(") + GenVATSQL(stNDS, QStringLiteral("iir_SUP.price"), Q, QStringLiteral("iir_SUP.nds"), QString(), QString(), QString())
             + QStringLiteral(") as SUMMARY_NDS_SUP"));

    // ---- sources
    if (atDate) {
        const QString fractional = QStringLiteral("iif(coalesce(nullif(%1.quantity_dnmr,0),1)=1,0,1)");
        T.AddSQL(QStringLiteral("from (select lot,sum(quantity) as quantity,max(fractional) as fractional from ("));
        T.AddSQL(QStringLiteral("  select r.id as lot,coalesce(r.quantity,0) as quantity,%1 as fractional").arg(fractional.arg(QStringLiteral("r"))));
        T.AddSQL(QStringLiteral("  from in_invoices h join in_invoices_rows r on r.id_in_invoices = h.id where h.date_doc<=:max_date"));
        T.AddSQL(QStringLiteral("  union all select o.id_in_invoices_rows,-coalesce(o.quantity,0),%1").arg(fractional.arg(QStringLiteral("o"))));
        T.AddSQL(QStringLiteral("  from out_invoices h join out_invoices_rows o on o.id_out_invoices = h.id where h.date_doc<=:max_date"));
        T.AddSQL(QStringLiteral("  ) m group by lot) bal_lot"));
        T.AddSQL(QStringLiteral("join in_invoices_rows iir on iir.id = bal_lot.lot"));
    } else {
        T.AddSQL(QStringLiteral("from in_invoices_rows iir"));
    }
    T.AddSQL(QStringLiteral("join in_invoices ii on ii.id = iir.id_in_invoices"));
    T.AddSQL(QStringLiteral("join cards on cards.id = iir.id_cards"));
    T.AddSQL(QStringLiteral("join goods on goods.id = iir.id_goods"));
    // The lot's primary receipt row, read once a row: its purchase price and rate are what the
    // lot's computed columns read through the same row, each with a reading of its own.
    T.AddSQL(QStringLiteral("left join in_invoices_rows iir_SUP on iir_SUP.id = cards.id_in_invoices_rows"));
    const bool primary = P.Finance.Active() || P.DocReasonFirst.Active() || bool(P.DocReasonsFirst) || P.InfoPreq != 0;
    if (primary) {
        T.AddSQL(QStringLiteral("left join in_invoices ii_SUP on ii_SUP.id = iir_SUP.id_in_invoices"));
    }
    const bool boxes = P.BoxIndex != 0 || P.IsRequired == 1 || P.IsRequired == 2;
    if (boxes) {
        T.AddSQL(QStringLiteral("left join goods_attributes ga on ga.id_goods = iir.id_goods and ga.id_storage = ii.id_storage"));
        T.AddSQL(QStringLiteral("left join goods_attributes ga_all on ga_all.id_goods = iir.id_goods and ga_all.id_storage is null"));
    }
    if (atDate)
        T.SetParam(QStringLiteral("max_date"), Variant::fromDateTime(std::floor(P.MaxDate)));
    else
        T.AddSQL(QStringLiteral("join in_invoices_rows_reg bal on bal.id_in_invoices_rows = iir.id"));
    T.AddSQL(QStringLiteral("where 1=1"));

    // ---- conditions
    if (atDate)
        T.AddSQL(QStringLiteral("and ii.date_doc<=:max_date"));
    switch (P.FilterBalance) {
    case bfNonZero: T.AddSQL(QStringLiteral("and ") + balance + QStringLiteral("<>0")); break;
    case bfZero: T.AddSQL(QStringLiteral("and ") + balance + QStringLiteral("=0")); break;
    case bfNegative: T.AddSQL(QStringLiteral("and ") + balance + QStringLiteral("<0")); break;
    default: break;
    }
    if (P.IDInInvoice != 0)
        T.AddSQL(QStringLiteral("and iir.id_in_invoices=") + id(P.IDInInvoice));
    // The primary receipt's invoice: by internal numbers and dates, or by the supplier's.
    const bool bySupplier = P.NumberType == 1;
    if (P.MinDatePrih != 0) {
        T.AddSQL(bySupplier ? QStringLiteral("and cards.date_doc_orgs>=:min_date_invoices") : QStringLiteral("and cards.date_doc>=:min_date_invoices"));
        T.SetParam(QStringLiteral("min_date_invoices"), Variant::fromDateTime(std::floor(P.MinDatePrih)));
    }
    if (P.MaxDatePrih != 0) {
        T.AddSQL(bySupplier ? QStringLiteral("and cards.date_doc_orgs<=:max_date_invoices") : QStringLiteral("and cards.date_doc<=:max_date_invoices"));
        T.SetParam(QStringLiteral("max_date_invoices"), Variant::fromDateTime(std::floor(P.MaxDatePrih)));
    }
    if (!nomer.isEmpty()) {
        T.AddSQL(bySupplier ? QStringLiteral("and cards.number_doc_orgs=:number_doc_invoice") : QStringLiteral("and cards.number_doc=:number_doc_invoice"));
        T.SetParam(QStringLiteral("number_doc_invoice"), bySupplier ? Variant(nomer) : Variant(qint64(nomer.toLongLong())));
    }
    if (P.NotPerebros)
        T.AddSQL(QStringLiteral("and cards.id_doc_reasons not in (select id from doc_reasons where invoice_type=1)"));
    // storages and their heads
    ref(T, P.Storage, QStringLiteral("ii.id_storage"), QStringLiteral("orgs"), QStringLiteral("name_storage"), P.Storages);
    if (P.ParentOrgs) {
        const QString sql = P.ParentOrgs(QStringLiteral("id_parent_org"), T.IDArr());
        if (!sql.trimmed().isEmpty())
            T.AddSQL(QStringLiteral("and ii.id_storage in (select id from orgs where ") + sql + QStringLiteral(")"));
    }
    // suppliers of the primary and of the secondary receipt
    ref(T, P.StorageFirst, QStringLiteral("cards.id_storage"), QStringLiteral("orgs"), QStringLiteral("name_storage_first"),
        P.StoragesFirst);
    ref(T, P.OrgFirst, QStringLiteral("cards.id_orgs"), QStringLiteral("orgs"), QStringLiteral("name_org_first"), P.Suppliers);
    ref(T, P.OrgLast, QStringLiteral("ii.id_orgs"), QStringLiteral("orgs"), QStringLiteral("name_org_last"), P.OrgsLast);
    // The source of finance of the primary receipt, else of the secondary one.
    ref(T, P.Finance, QStringLiteral("coalesce(ii_SUP.id_orgs_source_of_finance,ii.id_orgs_source_of_finance)"), QStringLiteral("orgs"),
        QStringLiteral("name_finance"));
    ref(T, P.DocReasonFirst, QStringLiteral("ii_SUP.id_doc_reasons"), QStringLiteral("doc_reasons"),
        QStringLiteral("name_doc_reasons_first"), P.DocReasonsFirst);
    ref(T, P.DocReasonLast, QStringLiteral("ii.id_doc_reasons"), QStringLiteral("doc_reasons"),
        QStringLiteral("name_doc_reasons_last"), P.DocReasonsLast);
    ref(T, P.Producer, QStringLiteral("cards.id_producers"), QStringLiteral("producers"), QStringLiteral("name_producer"));
    if (P.ProducerParent.ID != 0)
        T.AddSQL(QStringLiteral("and exists(select id from producers where id=cards.id_producers and id_parent = ") + id(P.ProducerParent.ID)
                 + QStringLiteral(")"));
    else if (!P.ProducerParent.Text.trimmed().isEmpty())
        textParam(T, P.ProducerParent.Text,
                  QStringLiteral("and exists(select a.id from producers a join producers b on a.id_parent = b.id where a.id = "
                                 "cards.id_producers and b.name containing :name_producer_parent)"),
                  QStringLiteral("name_producer_parent"));
    presence(T, P.InfoPreq, QStringLiteral("coalesce(ii.info_preq,ii_SUP.info_preq)"));
    // VAT rates
    if (!P.NDS.trimmed().isEmpty()) {
        T.AddSQL(QStringLiteral("and iir.nds=:nds"));
        T.SetParam(QStringLiteral("nds"), Variant(vatValue(P.NDS)));
    }
    if (!P.NDSOut.trimmed().isEmpty()) {
        T.AddSQL(QStringLiteral("and iir.nds_out=:nds_out"));
        T.SetParam(QStringLiteral("nds_out"), Variant(vatValue(P.NDSOut)));
    }
    // goods code and barcodes (the lot's barcode, its GTIN, the goods' barcode)
    if (!P.CodeGoods.trimmed().isEmpty()) {
        T.AddSQL(QStringLiteral("and iir.id_goods in (select id from goods where code ") + likeOp(P.CodeGoodsLike) + QStringLiteral(":code_goods)"));
        T.SetParam(QStringLiteral("code_goods"), likeValue(P.CodeGoods, P.CodeGoodsLike));
    }
    if (!P.Barcode.trimmed().isEmpty()) {
        const QString op = likeOp(P.BarcodeLike);
        T.AddSQL(QStringLiteral("and (cards.barcode") + op + QStringLiteral(":barcode"));
        T.AddSQL(QStringLiteral("     or cards.GTIN") + op + QStringLiteral(":barcode"));
        T.AddSQL(QStringLiteral("     or goods.barcode") + op + QStringLiteral(":barcode)"));
        T.SetParam(QStringLiteral("barcode"), likeValue(P.Barcode, P.BarcodeLike));
    }
    flag(T, P.IsMarking, QStringLiteral("cards.ismarking"));
    flag(T, P.IndividualOrder, QStringLiteral("cards.individual_order"));
    if (P.IsRequired == 1)
        T.AddSQL(QStringLiteral("and (ga.isrequired=1 or ga_all.isrequired=1)"));
    else if (P.IsRequired == 2)
        T.AddSQL(QStringLiteral("and (coalesce(ga.isrequired,0)=0 and coalesce(ga_all.isrequired,0)=0)"));
    presence(T, P.FilterDivNum, QStringLiteral("iir.quantity_dnmr"));
    presence(T, P.FiltSertif, QStringLiteral("cards.certificate"));
    presence(T, P.FiltAnalize, QStringLiteral("cards.analize"));
    presence(T, P.FiltRegn, QStringLiteral("cards.reg_number"));
    // goods attributes
    flag(T, P.FilterLiveNeed, QStringLiteral("goods.isliveneed"));
    flag(T, P.FilterIsRecepted, QStringLiteral("goods.isrecepted"));
    flag(T, P.FilterFloatBarcode, QStringLiteral("goods.isfloatbarcode"));
    if (P.BoxType > 0)
        T.AddSQL(QStringLiteral("and goods.box_type = ") + QString::number(P.BoxType));
    if (P.BoxIndex == 1)
        T.AddSQL(QStringLiteral("and coalesce(ga.box,ga_all.box) is null"));
    else if (P.BoxIndex > 1 && !P.Box.trimmed().isEmpty())
        textParam(T, P.Box,
                  P.BoxLike ? QStringLiteral("and coalesce(ga.box,ga_all.box) containing :box") : QStringLiteral("and coalesce(ga.box,ga_all.box)=:box"),
                  QStringLiteral("box"));
    // goods groups and the goods set
    tree(T, P.GoodsGroups, QStringLiteral("goods.id")); // the tree reads goods.code as well
    if (!goodsSet.Condition.isEmpty()) {
        T.AddSQL(QStringLiteral("and ") + goodsSet.Condition);
        for (const auto &p : goodsSet.Params)
            T.SetParam(p.first, p.second);
    }
    // assortment plans: the checked plans, and the empty node for goods in no plan
    {
        TInt64DynArray ids;
        bool empty = false;
        for (qint64 v : plans) {
            if (v == 0)
                empty = true;
            else
                ids << v;
        }
        QStringList parts;
        if (!ids.isEmpty()) {
            T.IDArr().Add(0, QStringLiteral("AssortPlans"), ids);
            parts << QStringLiteral("exists(select id_assort_groups from assort_groups_goods where id_goods=goods.id and ")
                         + GenIDsInSQL(QStringLiteral("id_assort_groups"), ids, QStringLiteral("AssortPlans")).trimmed()
                         + QStringLiteral(")");
        }
        if (empty)
            parts << QStringLiteral("not exists(select id_assort_groups from assort_groups_goods where id_goods=goods.id)");
        if (!parts.isEmpty())
            T.AddSQL(QStringLiteral("and (") + parts.join(QStringLiteral(" or ")) + QStringLiteral(")"));
    }

    // ---- grouping
    QString group = QStringLiteral("group by iir.id_goods");
    if (D.Storage)
        group += QStringLiteral(",ii.id_storage");
    if (D.NDS)
        group += QStringLiteral(",iir.nds_out,iir_SUP.nds,iir.nds");
    if (D.PriceOut)
        group += QStringLiteral(",iir.price_out");
    if (D.PriceSup)
        group += QStringLiteral(",iir_SUP.price");
    T.AddSQL(group);
    T.AddSQL(QStringLiteral(") a"));
    T.AddSQL(QStringLiteral("join goods on goods.id = a.id_goods"));
    T.AddSQL(QStringLiteral("left join orgs st on a.id_storage = st.id"));
    T.AddSQL(QStringLiteral("order by ") + BalancesGoodsOrder(P.Order));
}

TDBBalancesGoodsThread::TDBBalancesGoodsThread(bool CreateSuspended, TDBEngineType pEngineType)
    : TDBThread(CreateSuspended, pEngineType), FSummaryPtr(std::make_unique<TSummary>())
{
    DirectRows = true;
}

TDBBalancesGoodsThread::~TDBBalancesGoodsThread() = default;

void TDBBalancesGoodsThread::DoGetRecord(DataSet *Sender, bool &CanAdd)
{
    TDBThread::DoGetRecord(Sender, CanAdd);
    TSummary &s = *FSummaryPtr;
    s.ClearTMP();
    auto money = [&](const char *name) {
        Field *f = Sender->FieldByName(QString::fromLatin1(name));
        return f->IsNull() ? Currency() : Currency::fromRaw(qRound64(f->AsFloat() * 10000.0));
    };
    auto rate = [&](const char *name) {
        Field *f = Sender->FieldByName(QString::fromLatin1(name));
        return f->IsNull() ? TSummary::OtherRate : f->AsInteger();
    };
    Field *q = Sender->FieldByName(QStringLiteral("BALANCE_DBL"));
    s.CurrQuantity = RationalFromFloat(q->IsNull() ? 0.0 : q->AsFloat());
    s.CurrNDSOut = rate("NDS_OUT");
    s.CurrNDSSup = rate("NDS_CARDS");
    s.CurrNDSIn = rate("NDS");
    s.CurrSummaryOut = money("SUMMARY_OUT");
    s.CurrSummarySup = money("SUMMARY_SUP");
    s.CurrSummaryIn = money("SUMMARY_IN");
    s.CurrSummaryNDSOut = money("SUMMARY_NDS_OUT");
    s.CurrSummaryNDSSup = money("SUMMARY_NDS_SUP");
    s.Add();
}
