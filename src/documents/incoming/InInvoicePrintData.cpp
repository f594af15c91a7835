#include "InInvoicePrintData.h"

#include "AddInfoTypesUnit.h"
#include "DataSetLoading.h"
#include "InInvoiceDocument.h"
#include "MemDataSet.h"
#include "MoneyText.h"
#include "TaxSummary.h"
#include "UibHelpers.h"

namespace {

Variant id(qint64 v) { return Variant(v); }
QString text(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }
qint64 num(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }

Variant value(fb::Database *db, const char *sql, qint64 key)
{
    if (key == 0)
        return Variant();
    return uib::UIBQueryValueDB(QString::fromUtf8(sql), {Variant(key)}, db);
}

// The party block P: the organisation's card, its country, city and default account with its bank.
void party(TPrintVariables &v, fb::Database *db, const QString &P, qint64 org, const QString &accountName)
{
    fb::VarArr o;
    if (org != 0)
        o = uib::UIBQueryValuesDB(QStringLiteral("select name, inn, kpp, okpo, okonh, id_countries, id_cities, address, "
                                                 "id_account_default from orgs where id = :id"),
                                  {Variant(org)}, db);
    auto at = [&](size_t i) { return i < o.size() ? o[i] : Variant(); };
    const qint64 country = num(at(5)), city = num(at(6)), account = num(at(8));
    v << qMakePair(QStringLiteral("VARID_") + P, id(o.empty() ? 0 : org));
    v << qMakePair(QStringLiteral("VARNAME_") + P, Variant(text(at(0))));
    v << qMakePair(QStringLiteral("VARINN_") + P, Variant(text(at(1))));
    v << qMakePair(QStringLiteral("VARKPP_") + P, Variant(text(at(2))));
    v << qMakePair(QStringLiteral("VAROKPO_") + P, Variant(text(at(3))));
    v << qMakePair(QStringLiteral("VAROKONH_") + P, Variant(text(at(4))));
    v << qMakePair(QStringLiteral("VARID_COUNTRY_") + P, id(country));
    v << qMakePair(QStringLiteral("VARNAME_COUNTRY_") + P, Variant(text(value(db, "select name from countries where id =:id", country))));
    v << qMakePair(QStringLiteral("VARID_CITIES_") + P, id(city));
    v << qMakePair(QStringLiteral("VARNAME_CITY_") + P, Variant(text(value(db, "select name from cities where id =:id", city))));
    v << qMakePair(QStringLiteral("VARADDRESS_") + P, Variant(text(at(7))));
    fb::VarArr a;
    if (account != 0)
        a = uib::UIBQueryValuesDB(QStringLiteral("select a.account,b.id as ID_BANK,b.name,b.inn,b.kpp,b.bik,b.corr_account,b.id_cities,"
                                                 "(select name from cities where id = b.id_cities) as name_city from orgs_accounts a "
                                                 "left join banks b on a.id_banks = b.id where a.id = :id"),
                                  {Variant(account)}, db);
    auto acc = [&](size_t i) { return i < a.size() ? a[i] : Variant(); };
    v << qMakePair(QStringLiteral("VARDEFAULT_ID_ACCOUNT_") + P, id(a.empty() ? 0 : account));
    v << qMakePair(accountName, Variant(text(acc(0))));
    v << qMakePair(QStringLiteral("VARDEFAULT_CORR_ACCOUNT_") + P, Variant(text(acc(6))));
    v << qMakePair(QStringLiteral("VARDEFAULT_ID_BANK_") + P, id(num(acc(1))));
    v << qMakePair(QStringLiteral("VARDEFAULT_NAME_BANK_") + P, Variant(text(acc(2))));
    v << qMakePair(QStringLiteral("VARDEFAULT_NAME_CITY_") + P, Variant(text(acc(8))));
    v << qMakePair(QStringLiteral("VARDEFAULT_ID_CITY_") + P, id(num(acc(7))));
    v << qMakePair(QStringLiteral("VARDEFAULT_INN_BANK_") + P, Variant(text(acc(3))));
    v << qMakePair(QStringLiteral("VARDEFAULT_BIK_BANK_") + P, Variant(text(acc(5))));
}

QString name(fb::Database *db, const char *table, qint64 key)
{
    return key == 0 ? QString()
                    : text(uib::UIBQueryValueDB(QStringLiteral("select name from ") + QString::fromLatin1(table)
                                                    + QStringLiteral(" where id = :id"),
                                                {Variant(key)}, db));
}

} // namespace

QString PrintQuotedText(const QString &Text)
{
    QString t = Text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

void InInvoiceCopyPrintRows(InInvoiceDocument &Doc, MemDataSet &CDSPrint) { ReadDataSet(&CDSPrint, &Doc.TaThis); }

TPrintVariables InInvoicePrintVariables(InInvoiceDocument &Doc, fb::Database *db)
{
    TPrintVariables v;
    const qint64 user = Doc.FActiveID_User;
    v << qMakePair(QStringLiteral("VARDATE_DOC"), Variant::fromDateTime(Doc.DateDoc));
    v << qMakePair(QStringLiteral("VARTIME_DOC"), Variant::fromDateTime(Doc.FActiveTimeDoc));
    v << qMakePair(QStringLiteral("VARNUMBER_DOC"), Variant(Doc.NumberDoc));
    v << qMakePair(QStringLiteral("VARID_STORAGE"), id(Doc.IDStorage));
    v << qMakePair(QStringLiteral("VARID"), id(Doc.ActiveID()));
    v << qMakePair(QStringLiteral("VARID_USER_OLD"), id(user));
    v << qMakePair(QStringLiteral("VARNAME_USER_OLD"), Variant(name(db, "db_users", user)));
    v << qMakePair(QStringLiteral("VARNUMBER_DOC_ORGS"), Variant(Doc.NumberDocOrgs));
    v << qMakePair(QStringLiteral("VARNUMBER_FACT_ORGS"), Variant(Doc.NumberFactOrgs));
    v << qMakePair(QStringLiteral("VARINFOPREQ"), Variant(Doc.InfoPreq));
    v << qMakePair(QStringLiteral("VARID_CONTRACTS"), id(Doc.FID_CONTRACTS));
    const QString manager = name(db, "orgs", Doc.IDManager);
    for (const char *p : {"SUBAGENT", "MANAGER"}) {
        v << qMakePair(QStringLiteral("VARID_") + QString::fromLatin1(p), id(Doc.IDManager));
        v << qMakePair(QStringLiteral("VARNAME_") + QString::fromLatin1(p), Variant(manager));
    }
    v << qMakePair(QStringLiteral("VARID_FINANCE"), id(Doc.IDFinance));
    v << qMakePair(QStringLiteral("VARNAME_FINANCE"), Variant(name(db, "orgs", Doc.IDFinance)));
    v << qMakePair(QStringLiteral("VARPAY_DEADLINE"), Variant::fromDateTime(Doc.PayDeadline));
    v << qMakePair(QStringLiteral("VARISPRIHOD"), Variant(1));
    v << qMakePair(QStringLiteral("VARDATE_DOC_ORGS"), Variant::fromDateTime(Doc.DateDocOrgs));
    v << qMakePair(QStringLiteral("VARDATE_FACT_ORGS"), Variant::fromDateTime(Doc.DateFactOrgs));
    party(v, db, QStringLiteral("ORG"), Doc.IDOrg, QStringLiteral("VARDEFAULT_ACCOUNT_ORG"));
    v << qMakePair(QStringLiteral("VARMDLPSentTypeInvoice"), Variant(Doc.Totals.LabSentTypeInvoice));
    v << qMakePair(QStringLiteral("VARCntMarking"), Variant(Doc.Totals.LabCntMarking));
    v << qMakePair(QStringLiteral("VARCntMarkingRows"), Variant(Doc.Totals.LabCNTMarkingRows));
    v << qMakePair(QStringLiteral("VARCntMarks"), Variant(Doc.Totals.LabCntMarks));
    party(v, db, QStringLiteral("STORAGE"), Doc.IDStorage, QStringLiteral("VARDEFAULT_ACCOUNT_STORAGE"));
    party(v, db, QStringLiteral("ORG2"), Doc.IDConsignor, QStringLiteral("VARACCOUNT_DEFAULT_ORG2"));
    v << qMakePair(QStringLiteral("VARID_DOC_REASON"), id(Doc.IDDocReason));
    v << qMakePair(QStringLiteral("VARNAME_DOC_REASON"), Variant(name(db, "doc_reasons", Doc.IDDocReason)));
    v << qMakePair(QStringLiteral("VARADV_ORG"), Variant(Doc.InfoOrg));
    v << qMakePair(QStringLiteral("VARADV_STORAGE"), Variant(Doc.InfoStorage));
    v << qMakePair(QStringLiteral("VARADV_DOC_REASON"), Variant(Doc.InfoReason));
    v << qMakePair(QStringLiteral("VARSUMMARY_INVOICE_IN_WORDS"),
                   Variant(MoneyText(Doc.ThSummary.GetSummarySup(-1, -1).toDouble())));
    // The additional header fields by the kind of their editor.
    ArrAdvInfoTypes types;
    GetAdvInfoTypes(QStringLiteral("in_invoices_adv_names"), true, types, db);
    for (const TAdvInfoTypes &t : types) {
        const auto it = Doc.AdvInfoValues.find(t.ID);
        const Variant val = it == Doc.AdvInfoValues.end() ? Variant() : it->second;
        Variant out;
        switch (t.TypeID) {
        case aitString: out = Variant(PrintQuotedText(text(val))); break;
        case aitDate: out = Variant::fromDateTime(val.isNullOrEmpty() ? 0 : val.toDateTime()); break;
        case aitDouble: out = Variant(val.isNullOrEmpty() ? 0.0 : val.toDouble()); break;
        case aitBool: {
            const QString s = text(val).trimmed();
            out = Variant(s == QLatin1String("1") || s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                          || (val.isNumeric() && val.toDouble() != 0));
            break;
        }
        }
        v << qMakePair(QStringLiteral("VARAdvInfo_") + QString::number(t.ID), out);
    }
    return v;
}
