#include "DocPickerQueries.h"

#include "UibHelpers.h"

QString DuplicateNumberSQL(bool Incoming, qint64 OrgID, qint64 ExcludeID)
{
    const QString suffix = Incoming ? QStringLiteral("orgs") : QStringLiteral("ext");
    QString sql = QStringLiteral("select a.id,a.number_doc_") + suffix + QStringLiteral(" as id_doc ")
                  + QStringLiteral(" ,a.date_doc, a.number_doc,a.id_doc_reasons,(select name from doc_reasons where id = "
                                   "a.id_doc_reasons) as name_doc_reasons")
                  + QStringLiteral(" ,a.id_storage, a.id_orgs ")
                  + QStringLiteral(",(select name from orgs where id = a.id_storage) as name_storage")
                  + QStringLiteral(",(select name from orgs where id = a.id_orgs) as name_org")
                  + QStringLiteral(",summary_price as summary") + QStringLiteral(" from ")
                  + (Incoming ? QStringLiteral("in") : QStringLiteral("out")) + QStringLiteral("_invoices a");
    sql += QStringLiteral("\nwhere a.number_doc_") + suffix + QStringLiteral("=:dop_par_v");
    sql += QStringLiteral("\n and a.date_doc >= dateadd(-1 year to current_date)");
    if (OrgID)
        sql += QStringLiteral("\nand a.id_orgs = ") + QString::number(OrgID);
    if (ExcludeID)
        sql += QStringLiteral("\nand a.id <> ") + QString::number(ExcludeID);
    sql += QStringLiteral("\n order by a.date_doc,a.number_doc,a.id_storage");
    return sql;
}

std::vector<std::vector<Variant>> FindDuplicateNumbers(fb::Database *db, bool Incoming, const QString &Number,
                                                        qint64 ExcludeID, qint64 OrgID)
{
    std::vector<std::vector<Variant>> out;
    const Variant rows = uib::UIBQueryValues2DDB(DuplicateNumberSQL(Incoming, OrgID, ExcludeID), {Number}, db);
    if (rows.isNullOrEmpty())
        return out;
    for (int r = 0; r < rows.count(2); ++r) {
        std::vector<Variant> row;
        for (int c = 0; c < rows.count(1); ++c)
            row.push_back(rows.at(c, r));
        out.push_back(std::move(row));
    }
    return out;
}

QString SelectDocCaption(TDocumentType Kind)
{
    switch (Kind) {
    case dtInInvoice:
        return QStringLiteral("Реестр приходных накладных");
    case dtOutInvoice:
        return QStringLiteral("Реестр расходных накладных");
    case dtInPayment:
        return QStringLiteral("Реестр приходных кассовых ордеров");
    case dtOutPayment:
        return QStringLiteral("Реестр расходных кассовых ордеров");
    default:
        return QStringLiteral("Неизвестный тип документов");
    }
}

QString SelectDocSQL(TDocumentType Kind, qint64 StorageID, bool OnlyStorage)
{
    QString sql;
    switch (Kind) {
    case dtInInvoice:
        sql = QStringLiteral(
            "select a.id, a.date_doc,a.number_doc,a.id_orgs,a.id_storage,a.id_doc_reasons, a.summary_price as summary,"
            "(select name from orgs where id = a.id_orgs) as name_orgs,(select name from orgs where id = a.id_storage) as "
            "name_storage,(select name from doc_reasons where id = a.id_doc_reasons) as name_doc_reasons,(select code from "
            "doc_reasons where id = a.id_doc_reasons) as code_doc_reasons,(select count(*) from in_invoices_rows where "
            "id_in_invoices = a.id) as cnt_rows from in_invoices a where  a.date_doc between :dt1 and :dt2");
        break;
    case dtOutInvoice:
        sql = QStringLiteral(
            "select a.id, a.date_doc,a.number_doc,a.id_orgs,a.id_storage,a.id_doc_reasons, a.summary_price as summary,"
            "coalesce((select name from orgs where id = a.id_orgs),a.name_org) as name_orgs,(select name from orgs where id = "
            "a.id_storage) as name_storage,(select name from doc_reasons where id = a.id_doc_reasons) as name_doc_reasons,"
            "(select code from doc_reasons where id = a.id_doc_reasons) as code_doc_reasons,(select count(*) from "
            "out_invoices_rows where id_out_invoices = a.id) as cnt_rows from out_invoices a where  a.date_doc between :dt1 "
            "and :dt2");
        break;
    case dtInPayment:
        sql = QStringLiteral(
            " Select a.id, a.date_doc,a.number_doc,a.id_orgs,a.id_storage,a.id_doc_reasons, a.summary,coalesce((select name "
            "from orgs where id = a.id_orgs),a.nm_org) as name_orgs,(select name from orgs where id = a.id_storage) as "
            "name_storage,(select name from doc_reasons where id = a.id_doc_reasons) as name_doc_reasons,(select code from "
            "doc_reasons where id = a.id_doc_reasons) as code_doc_reasons,cast(null as integer) as cnt_rows from in_payments "
            "a where  a.date_doc between :dt1 and :dt2");
        break;
    case dtOutPayment:
        sql = QStringLiteral(
            "select a.id, a.date_doc,a.number_doc,a.id_orgs,a.id_storage,a.id_doc_reasons, a.summary,coalesce((select name "
            "from orgs where id = a.id_orgs),a.nm_org) as name_orgs,(select name from orgs where id = a.id_storage) as "
            "name_storage,(select code from doc_reasons where id = a.id_doc_reasons) as code_doc_reasons,(select name from "
            "doc_reasons where id = a.id_doc_reasons) as name_doc_reasons,cast(null as integer) as cnt_rows from out_payments "
            "a where  a.date_doc between :dt1 and :dt2");
        break;
    default:
        return QString();
    }
    if (StorageID && OnlyStorage)
        sql += QStringLiteral(" and a.id_storage = ") + QString::number(StorageID);
    return sql + QStringLiteral(" order by a.date_doc desc,a.number_doc desc,a.id desc");
}

DateTime SelectDocPeriodStart(DateTime Today, DateTime MinDate)
{
    const DateTime start = Today - 3;
    return MinDate > 0 && MinDate < start ? MinDate : start;
}
