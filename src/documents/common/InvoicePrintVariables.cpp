#include "InvoicePrintVariables.h"

#include "KeptReads.h"
#include "MoneyText.h"

namespace {

// The look-ups below run for every form printed (a packet prints several per invoice): they go
// through statements kept prepared on the database's read-committed reading transaction, which
// sees the committed data a fresh transaction would.
Variant keptValue(fb::Database *db, const QString &sql, qint64 key)
{
    Variant out = Variant::null();
    fb::ReadKept(db, sql, {Variant(key)}, [&](fb::Statement &q) { out = fb::RowValue(q, false); });
    return out;
}

fb::VarArr keptRow(fb::Database *db, const QString &sql, qint64 key)
{
    fb::VarArr out;
    fb::ReadKept(db, sql, {Variant(key)}, [&](fb::Statement &q) { out = fb::FirstRow(q); });
    return out;
}

Variant pvId(qint64 v) { return Variant(v); }
QString pvText(const Variant &v) { return v.isNullOrEmpty() ? QString() : v.toString(); }
qint64 pvNum(const Variant &v) { return v.isNullOrEmpty() ? 0 : v.toInt64(); }

Variant pvValue(fb::Database *db, const char *sql, qint64 key)
{
    if (key == 0)
        return Variant();
    return keptValue(db, QString::fromUtf8(sql), key);
}

} // namespace

void AddPrintPartyBlock(TPrintVariables &v, fb::Database *db, const QString &P, qint64 org, const QString &accountName)
{
    fb::VarArr o;
    if (org != 0)
        o = keptRow(db,
                    QStringLiteral("select name, inn, kpp, okpo, okonh, id_countries, id_cities, address, "
                                   "id_account_default from orgs where id = :id"),
                    org);
    auto at = [&](size_t i) { return i < o.size() ? o[i] : Variant(); };
    const qint64 country = pvNum(at(5)), city = pvNum(at(6)), account = pvNum(at(8));
    v << qMakePair(QStringLiteral("VARID_") + P, pvId(o.empty() ? 0 : org));
    v << qMakePair(QStringLiteral("VARNAME_") + P, Variant(pvText(at(0))));
    v << qMakePair(QStringLiteral("VARINN_") + P, Variant(pvText(at(1))));
    v << qMakePair(QStringLiteral("VARKPP_") + P, Variant(pvText(at(2))));
    v << qMakePair(QStringLiteral("VAROKPO_") + P, Variant(pvText(at(3))));
    v << qMakePair(QStringLiteral("VAROKONH_") + P, Variant(pvText(at(4))));
    v << qMakePair(QStringLiteral("VARID_COUNTRY_") + P, pvId(country));
    v << qMakePair(QStringLiteral("VARNAME_COUNTRY_") + P, Variant(pvText(pvValue(db, "select name from countries where id =:id", country))));
    v << qMakePair(QStringLiteral("VARID_CITIES_") + P, pvId(city));
    v << qMakePair(QStringLiteral("VARNAME_CITY_") + P, Variant(pvText(pvValue(db, "select name from cities where id =:id", city))));
    v << qMakePair(QStringLiteral("VARADDRESS_") + P, Variant(pvText(at(7))));
    fb::VarArr a;
    if (account != 0)
        a = keptRow(db,
                    QStringLiteral("select a.account,b.id as ID_BANK,b.name,b.inn,b.kpp,b.bik,b.corr_account,b.id_cities,"
                                   "(select name from cities where id = b.id_cities) as name_city from orgs_accounts a "
                                   "left join banks b on a.id_banks = b.id where a.id = :id"),
                    account);
    auto acc = [&](size_t i) { return i < a.size() ? a[i] : Variant(); };
    v << qMakePair(QStringLiteral("VARDEFAULT_ID_ACCOUNT_") + P, pvId(a.empty() ? 0 : account));
    v << qMakePair(accountName, Variant(pvText(acc(0))));
    v << qMakePair(QStringLiteral("VARDEFAULT_CORR_ACCOUNT_") + P, Variant(pvText(acc(6))));
    v << qMakePair(QStringLiteral("VARDEFAULT_ID_BANK_") + P, pvId(pvNum(acc(1))));
    v << qMakePair(QStringLiteral("VARDEFAULT_NAME_BANK_") + P, Variant(pvText(acc(2))));
    v << qMakePair(QStringLiteral("VARDEFAULT_NAME_CITY_") + P, Variant(pvText(acc(8))));
    v << qMakePair(QStringLiteral("VARDEFAULT_ID_CITY_") + P, pvId(pvNum(acc(7))));
    v << qMakePair(QStringLiteral("VARDEFAULT_INN_BANK_") + P, Variant(pvText(acc(3))));
    v << qMakePair(QStringLiteral("VARDEFAULT_BIK_BANK_") + P, Variant(pvText(acc(5))));
}

QString PrintRefName(fb::Database *db, const char *table, qint64 key)
{
    return key == 0 ? QString()
                    : pvText(keptValue(db, QStringLiteral("select name from ") + QString::fromLatin1(table)
                                                   + QStringLiteral(" where id = :id"),
                                       key));
}

QString PrintQuotedText(const QString &Text)
{
    QString t = Text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

Variant PrintSummaryInWords(Currency Total) { return Variant(MoneyText(Total.toDouble())); }

void AddPrintAdvInfo(TPrintVariables &v, fb::Database *db, const QString &NamesTable, const std::map<qint64, Variant> &Values)
{
    ArrAdvInfoTypes types;
    GetAdvInfoTypes(NamesTable, true, types, db);
    for (const TAdvInfoTypes &t : types) {
        const auto it = Values.find(t.ID);
        const Variant val = it == Values.end() ? Variant() : it->second;
        Variant out;
        switch (t.TypeID) {
        case aitString: out = Variant(PrintQuotedText(pvText(val))); break;
        case aitDate: out = Variant::fromDateTime(val.isNullOrEmpty() ? 0 : val.toDateTime()); break;
        case aitDouble: out = Variant(val.isNullOrEmpty() ? 0.0 : val.toDouble()); break;
        case aitBool: {
            const QString s = pvText(val).trimmed();
            out = Variant(s == QLatin1String("1") || s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
                          || (val.isNumeric() && val.toDouble() != 0));
            break;
        }
        }
        v << qMakePair(QStringLiteral("VARAdvInfo_") + QString::number(t.ID), out);
    }
}
