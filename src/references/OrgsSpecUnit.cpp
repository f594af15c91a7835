#include "OrgsSpecUnit.h"

#include "DM.h"
#include "FbOneCall.h"
#include "FbStatement.h"

#include <cmath>
#include <map>

namespace {

// The side's table names: "in" or "out" followed by the rest.
QString sideName(bool IsIn) { return IsIn ? QStringLiteral("in") : QStringLiteral("out"); }

// One attempt of the contract lookup: when it runs (on which keys were given) and the
// condition it adds to the contract's rows.
struct TSpecAttempt
{
    bool (*Runs)(bool goods, bool producer, bool barcode);
    const char *Condition;
};

const TSpecAttempt kSpecAttempts[] = {
    // 1: the row on exactly the given keys.
    {[](bool, bool, bool) { return true; },
     "       and id_goods is not distinct from :id_goods and id_producers is not distinct from :id_producers "
     "and barcode is not distinct from :barcode"},
    // 2-4: the rows that leave out the goods, the producer, the barcode.
    {[](bool g, bool p, bool b) { return g && (p || b); },
     "       and id_goods is null and id_producers is not distinct from :id_producers "
     "and barcode is not distinct from :barcode"},
    {[](bool g, bool p, bool b) { return p && (g || b); },
     "       and id_goods is not distinct from :id_goods and id_producers is null "
     "and barcode is not distinct from :barcode"},
    {[](bool g, bool p, bool b) { return b && (g || p); },
     "       and id_goods is not distinct from :id_goods and id_producers is not distinct from :id_producers "
     "and barcode is null"},
    // 5a-5c: all three given, the rows on one key alone.
    {[](bool g, bool p, bool b) { return g && p && b; },
     "       and id_goods = :id_goods and id_producers is null and barcode is null"},
    {[](bool g, bool p, bool b) { return g && p && b; },
     "       and id_goods is null and id_producers = :id_producers and barcode is null"},
    {[](bool g, bool p, bool b) { return g && p && b; },
     "       and id_goods is null and id_producers is null and barcode = :barcode"},
};

// The values in the order of the statement's parameter names (each name once).
fb::VarArr valuesByName(const QString &sql, const std::map<QString, Variant> &values)
{
    fb::VarArr out;
    for (const QString &name : fb::ParseNamedParams(sql).Distinct)
        out.push_back(values.at(name));
    return out;
}

} // namespace

TOrgsSpecLookup::TOrgsSpecLookup(fb::Database *db) : Today([] { return dt::Date(); }), FDb(db) {}

TOrgsSpecPrice TOrgsSpecLookup::GetPriceFromSpecByContract(bool IsIn, qint64 IDContract, qint64 IDGoods,
                                                           qint64 IDProducer, const QString &Barcode)
{
    TOrgsSpecPrice result;
    const bool goods = IDGoods != 0, producer = IDProducer != 0, barcode = !Barcode.isEmpty();
    if (IDContract == 0 || (!goods && !producer && !barcode))
        return result;
    const QString side = sideName(IsIn);
    const QString head = QStringLiteral("select first 1 id,price from ") + side + QStringLiteral("_orgs_spec")
                         + QStringLiteral(" where id_") + side + QStringLiteral("_orgs_contracts = :id_contract");
    const std::map<QString, Variant> values = {
        {QStringLiteral("ID_CONTRACT"), Variant(IDContract)},
        {QStringLiteral("ID_GOODS"), goods ? Variant(IDGoods) : Variant::null()},
        {QStringLiteral("ID_PRODUCERS"), producer ? Variant(IDProducer) : Variant::null()},
        {QStringLiteral("BARCODE"), barcode ? Variant(Barcode) : Variant::null()},
    };
    bool found = false;
    fb::RunOnDatabase(FDb, false, [&](fb::Transaction *tr) {
        for (const TSpecAttempt &attempt : kSpecAttempts) {
            if (found || !attempt.Runs(goods, producer, barcode))
                continue;
            const QString sql = head + QLatin1Char('\n') + QString::fromLatin1(attempt.Condition);
            fb::RunOneCall(tr, sql, valuesByName(sql, values), [&](fb::Statement &q) {
                if (!q.HasRow())
                    return;
                found = true;
                result.ID = q.Value(0).isNullOrEmpty() ? 0 : q.Value(0).toInt64();
                result.Price = q.Value(1).isNullOrEmpty() ? Currency() : q.Value(1).toCurrency();
            });
        }
    });
    return result;
}

TOrgsSpecPrice TOrgsSpecLookup::GetPriceFromSpecByOrg(bool IsIn, qint64 IDOrg, qint64 IDGoods, qint64 IDProducer,
                                                      const QString &Barcode)
{
    if (IDOrg == 0)
        return {};
    const QString side = sideName(IsIn);
    const QString sql =
        QStringLiteral("select id,date_doc,coalesce(date_end,dateadd(days_end-1 day to date_doc)) as date_end from ")
        + side + QStringLiteral("_orgs_contracts") + QStringLiteral(" where id_ORGS = :ID_ORGS")
        + QStringLiteral(" order by date_doc desc,coalesce(date_end,dateadd(days_end-1 day to date_doc)) desc");
    std::vector<fb::VarArr> contracts;
    fb::RunOnDatabase(FDb, false, [&](fb::Transaction *tr) {
        fb::RunOneCall(tr, sql, {Variant(IDOrg)}, [&](fb::Statement &q) {
            for (bool row = q.HasRow(); row; row = q.Next())
                contracts.push_back(q.Row());
        });
    });
    const DateTime today = std::floor(Today());
    for (const fb::VarArr &c : contracts) {
        if (!c[2].isNullOrEmpty() && std::floor(c[2].toDateTime()) < today)
            continue;
        const TOrgsSpecPrice found = GetPriceFromSpecByContract(IsIn, c[0].toInt64(), IDGoods, IDProducer, Barcode);
        if (found.ID != 0)
            return found;
    }
    return {};
}

TOrgsSpecPrice GetPriceFromSpecByContract(bool IsIn, qint64 IDContract, qint64 IDGoods, qint64 IDProducer,
                                          const QString &Barcode)
{
    return TOrgsSpecLookup(DM()->GetDB()).GetPriceFromSpecByContract(IsIn, IDContract, IDGoods, IDProducer, Barcode);
}

TOrgsSpecPrice GetPriceFromSpecByOrg(bool IsIn, qint64 IDOrg, qint64 IDGoods, qint64 IDProducer, const QString &Barcode)
{
    return TOrgsSpecLookup(DM()->GetDB()).GetPriceFromSpecByOrg(IsIn, IDOrg, IDGoods, IDProducer, Barcode);
}
