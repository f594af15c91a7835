#include "BadSeriesRepQuery.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "Formatting.h"
#include "Rational.h"

namespace {

const QString NoTypesMsg = QStringLiteral("Необходимо указать хотя бы один из типов соответствий брака");

// The tags of the three trees' TEMP_IDS selections.
const QString StoragesTag = QStringLiteral("ListStorages");
const QString DocReasonsTag = QStringLiteral("ListDocReasons");
const QString OtherReasonsTag = QStringLiteral("ListDocReasonsADV");

const char *const OrderBy[] = {"order by bsl.date_doc", "order by bs.name", "order by goods.name", "order by goods.code"};

// The outgoing rows of the incoming row a, joined to their document and its reason.
const QString OutRowsOfA = QStringLiteral(" from out_invoices_rows o2 join out_invoices o1 on o2.id_out_invoices = o1.id"
                                          " join doc_reasons r on o1.id_doc_reasons = r.id where o2.id_in_invoices_rows = a.id");

QString inList(const QString &field, const TInt64DynArray &ids, const QString &tag, TIDArray &arr)
{
    const QString cond = GenIDsInSQL(field, ids, tag);
    if (!cond.isEmpty())
        arr.Add(0, tag, ids);
    return cond.trimmed();
}

} // namespace

QString BadSeriesRepTypesCondition(const TBadSeriesRepFilter &f)
{
    QStringList kinds;
    for (int i = 0; i < 8; ++i)
        if (f.Types[size_t(i)])
            kinds << QStringLiteral("cbs.bs_type = %1").arg(i + 1);
    if (kinds.isEmpty())
        throw Exception(NoTypesMsg);
    return QStringLiteral("and (") + kinds.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

TBadSeriesRepStatement BuildBadSeriesRepStatement(const TBadSeriesRepFilter &f, const TFieldsSQLFunc &FieldsSQL)
{
    TBadSeriesRepStatement st;
    const QString types = BadSeriesRepTypesCondition(f);
    QStringList s;
    s << QStringLiteral("select a.*");
    const std::pair<const char *, const char *> lists[] = {{"cards", "cards"},       {"in_invoices", "b"},
                                                           {"bad_s_letters", "bsl"}, {"bad_series", "bs"},
                                                           {"goods", "goods"},       {"producers", "p"}};
    const char *suffixes[] = {"CARDS", "INVOICE", "BSL", "BS", "GOODS", "PRODUCERS"};
    for (size_t i = 0; i < 6; ++i)
        s << QLatin1Char(',') + FieldsSQL(QString::fromLatin1(lists[i].first), QString::fromLatin1(lists[i].second),
                                          QString::fromLatin1(suffixes[i]));
    s << QStringLiteral(",cast(0 as smallint) as IsSelected")
      << QStringLiteral(",(select name from doc_reasons where id = b.id_doc_reasons) as name_doc_reason")
      << QStringLiteral(",(select name from orgs where id = b.id_orgs) as name_org")
      << QStringLiteral(",(select name from orgs where id = b.id_storage) as name_storage")
      << QStringLiteral(",(select name from countries where id = p.id_countries) as name_countries")
      << QStringLiteral(",get_rational_dbl(a.quantity,a.quantity_dnmr,-3) as quantity_dbl")
      << QStringLiteral(",get_rational_dbl(bal.balance,bal.balance_dnmr,-3) as balance_dbl");
    s << QStringLiteral(",(select sum(get_rational_dbl(o2.quantity,o2.quantity_dnmr,-3))") + OutRowsOfA
             + QStringLiteral(" and r.invoice_type = 2) as quantity_dbl_return");
    const QString other = inList(QStringLiteral("o1.id_doc_reasons"), f.OtherReasons, OtherReasonsTag, st.IDArr);
    if (!other.isEmpty())
        s << QStringLiteral(",(select sum(get_rational_dbl(o2.quantity,o2.quantity_dnmr,-3))") + OutRowsOfA
                 + QStringLiteral(" and ") + other + QStringLiteral(") as quantity_dbl_other");
    else
        s << QStringLiteral(",cast(0 as tdbl) as quantity_dbl_other");
    s << QStringLiteral(",(select list(o1.number_doc || ' ('|| r.name || ')',', ')") + OutRowsOfA
             + QStringLiteral(" and (r.invoice_type = 2") + (other.isEmpty() ? QString() : QStringLiteral(" or ") + other)
             + QStringLiteral(")) as rs_list");
    s << QStringLiteral("from in_invoices_rows a") << QStringLiteral("join in_invoices b on a.id_in_invoices = b.id ")
      << QStringLiteral("join cards on a.id_cards = cards.id") << QStringLiteral("join goods on a.id_goods = goods.id")
      << QStringLiteral("join cards_bs cbs on cards.id = cbs.id_cards")
      << QStringLiteral("join bad_series bs on bs.id = cbs.id_bad_series")
      << QStringLiteral("join bad_s_letters bsl on bsl.id = bs.id_bad_s_letters")
      << QStringLiteral("left join in_invoices_rows_reg bal on a.id=bal.id_in_invoices_rows")
      << QStringLiteral("left join producers p on p.id = cards.id_producers") << QStringLiteral("where 1=1");
    s << types;
    if (f.MinDateBS != 0) {
        s << QStringLiteral("and bsl.date_doc>=:p_mindbs");
        st.Params.push_back({QStringLiteral("p_mindbs"), Variant::fromDateTime(f.MinDateBS)});
    }
    if (f.MaxDateBS != 0) {
        s << QStringLiteral("and bsl.date_doc<=:p_maxdbs");
        st.Params.push_back({QStringLiteral("p_maxdbs"), Variant::fromDateTime(f.MaxDateBS)});
    }
    const QString storages = inList(QStringLiteral("b.id_storage"), f.Storages, StoragesTag, st.IDArr);
    if (!storages.isEmpty())
        s << QStringLiteral("and ") + storages;
    if (f.CheckIsChecked == 1)
        s << QStringLiteral("and cards.id in (select id from cards_checked)");
    else if (f.CheckIsChecked == 2)
        s << QStringLiteral("and cards.id not in (select id from cards_checked)");
    const QString reasons = inList(QStringLiteral("cards.id_doc_reasons"), f.DocReasons, DocReasonsTag, st.IDArr);
    if (!reasons.isEmpty())
        s << QStringLiteral("and ") + reasons;
    if (f.MinDatePR != 0) {
        s << QStringLiteral("and b.date_doc >= :p_dt1");
        st.Params.push_back({QStringLiteral("p_dt1"), Variant::fromDateTime(f.MinDatePR)});
    }
    if (f.MaxDatePR != 0) {
        s << QStringLiteral("and b.date_doc <= :p_dt2");
        st.Params.push_back({QStringLiteral("p_dt2"), Variant::fromDateTime(f.MaxDatePR)});
    }
    if (f.Order >= 0 && f.Order < 4)
        s << QString::fromLatin1(OrderBy[f.Order]);
    st.SQL = s.join(QStringLiteral("\r\n"));
    return st;
}

TBadSeriesRepHandOver BadSeriesRepHandOver(DataSet &Row, const QString &KeptComment)
{
    auto fld = [&Row](const char *name) { return Row.FieldByName(QString::fromLatin1(name)); };
    auto id = [&fld](const char *name) {
        Field *f = fld(name);
        return f->IsNull() ? qint64(0) : f->AsLargeInt();
    };
    auto dbl = [&fld](const char *name) {
        Field *f = fld(name);
        return f->IsNull() ? 0.0 : f->AsFloat();
    };
    TBadSeriesRepHandOver h;
    h.DnmrIn = fld("QUANTITY_DNMR")->IsNull() ? 0 : fld("QUANTITY_DNMR")->AsInteger();
    h.QuantityIn = id("QUANTITY");
    const TRational out = RationalFromFloat(dbl("QUANTITY_DBL_RETURN") + dbl("QUANTITY_DBL_OTHER"));
    h.QuantityOut = out.Numerator;
    h.DnmrOut = out.Denominator;
    Field *date = fld("DATE_DOC_BSL");
    h.Letter = fld("NAME_BSL")->AsString() + QStringLiteral(" от ")
               + (date->IsNull() ? QString() : DateToStr(date->AsDateTime()));
    h.IDGoods = id("ID_GOODS");
    h.IDStorage = id("ID_STORAGE_INVOICE");
    h.IDSupplier = id("ID_ORGS_INVOICE");
    h.IDProducer = id("ID_PRODUCERS_CARDS");
    h.Seria = fld("SERIA_CARDS")->AsString();
    h.Comments = KeptComment.isEmpty() ? fld("RS_LIST")->AsString() : KeptComment;
    return h;
}
