#include "OrgsSpecUnit.h"

#include "DMQueries.h"
#include "Rational.h"
#include "FbOneCall.h"
#include "Exceptions.h"
#include "FbStatement.h"
#include "PreparedSQL.h"
#include "ScriptRegistry.h"
#include "UibHelpers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// The side's table names: "in" or "out" followed by the rest.
QString sideName(bool IsIn) { return IsIn ? QStringLiteral("in") : QStringLiteral("out"); }

// One attempt of the contract lookup: when it runs (on which keys were given) and the
// condition it adds to the contract's rows.
// Whether an attempt wants the goods (or producer) column equal to the given key (Null when the
// key is not given), or Null whatever was given.
enum TKeyRule { ByKey, IsNull };

struct TSpecAttempt
{
    bool (*Runs)(bool goods, bool producer, bool barcode);
    const char *Condition;
    TKeyRule Goods, Producer;
};

const TSpecAttempt kSpecAttempts[] = {
    // 1: the row on exactly the given keys.
    {[](bool, bool, bool) { return true; },
     "       and id_goods is not distinct from :id_goods and id_producers is not distinct from :id_producers "
     "and barcode is not distinct from :barcode",
     ByKey, ByKey},
    // 2-4: the rows that leave out the goods, the producer, the barcode.
    {[](bool g, bool p, bool b) { return g && (p || b); },
     "       and id_goods is null and id_producers is not distinct from :id_producers "
     "and barcode is not distinct from :barcode",
     IsNull, ByKey},
    {[](bool g, bool p, bool b) { return p && (g || b); },
     "       and id_goods is not distinct from :id_goods and id_producers is null "
     "and barcode is not distinct from :barcode",
     ByKey, IsNull},
    {[](bool g, bool p, bool b) { return b && (g || p); },
     "       and id_goods is not distinct from :id_goods and id_producers is not distinct from :id_producers "
     "and barcode is null",
     ByKey, ByKey},
    // 5a-5c: all three given, the rows on one key alone.
    {[](bool g, bool p, bool b) { return g && p && b; },
     "       and id_goods = :id_goods and id_producers is null and barcode is null", ByKey, IsNull},
    {[](bool g, bool p, bool b) { return g && p && b; },
     "       and id_goods is null and id_producers = :id_producers and barcode is null", IsNull, ByKey},
    {[](bool g, bool p, bool b) { return g && p && b; },
     "       and id_goods is null and id_producers is null and barcode = :barcode", IsNull, IsNull},
};

// A row's goods and producer as kept by ReadContractKeys: {goods is Null, goods, producer is
// Null, producer}.
std::array<qint64, 4> keyPair(const Variant &goods, const Variant &producer)
{
    const bool g = goods.isNullOrEmpty(), p = producer.isNullOrEmpty();
    return {g ? 1 : 0, g ? 0 : goods.toInt64(), p ? 1 : 0, p ? 0 : producer.toInt64()};
}

// The four key values of a lookup in their order; a statement's parameters are places in it.
const char *const kSpecKeys[] = {"ID_CONTRACT", "ID_GOODS", "ID_PRODUCERS", "BARCODE"};

} // namespace

TOrgsSpecLookup::TOrgsSpecLookup(fb::Database *db) : Today([] { return dt::Date(); }), FDb(db) {}
TOrgsSpecLookup::~TOrgsSpecLookup() = default;
TOrgsSpecLookup::TOrgsSpecLookup(TOrgsSpecLookup &&) noexcept = default;

const std::vector<TOrgsSpecLookup::TAttemptText> &TOrgsSpecLookup::attempts(bool IsIn)
{
    std::vector<TAttemptText> &out = FAttempts[IsIn ? 1 : 0];
    if (!out.empty())
        return out;
    const QString side = sideName(IsIn);
    const QString head = QStringLiteral("select first 1 id,price from ") + side + QStringLiteral("_orgs_spec")
                         + QStringLiteral(" where id_") + side + QStringLiteral("_orgs_contracts = :id_contract");
    for (const TSpecAttempt &attempt : kSpecAttempts) {
        TAttemptText a;
        a.SQL = head + QLatin1Char('\n') + QString::fromLatin1(attempt.Condition);
        for (const QString &name : fb::ParseNamedParams(a.SQL).Distinct)
            for (int k = 0; k < int(std::size(kSpecKeys)); ++k)
                if (name == QLatin1String(kSpecKeys[k]))
                    a.Params.push_back(k);
        out.push_back(std::move(a));
    }
    return out;
}

TOrgsSpecPrice TOrgsSpecLookup::GetPriceFromSpecByContract(bool IsIn, qint64 IDContract, qint64 IDGoods,
                                                           qint64 IDProducer, const QString &Barcode)
{
    TOrgsSpecPrice result;
    const bool goods = IDGoods != 0, producer = IDProducer != 0, barcode = !Barcode.isEmpty();
    if (IDContract == 0 || (!goods && !producer && !barcode))
        return result;
    const Variant keys[] = {Variant(IDContract), goods ? Variant(IDGoods) : Variant::null(),
                            producer ? Variant(IDProducer) : Variant::null(), barcode ? Variant(Barcode) : Variant::null()};
    if (!FDb)
        throw EDatabaseError(QStringLiteral("Не указана база данных"));
    if (!FPrepared)
        FPrepared = std::make_unique<uib::TUIBPreparedQ>(nullptr, FDb);
    const std::vector<TAttemptText> &texts = attempts(IsIn);
    const bool known = FKnown.Known && FKnown.IsIn == IsIn && FKnown.Contract == IDContract;
    for (size_t k = 0; k < std::size(kSpecAttempts); ++k) {
        if (!kSpecAttempts[k].Runs(goods, producer, barcode))
            continue;
        // No row of the list has the goods and producer this attempt asks for: it finds nothing.
        if (known) {
            const Variant none = Variant::null();
            const std::array<qint64, 4> wanted = keyPair(kSpecAttempts[k].Goods == ByKey ? keys[1] : none,
                                                         kSpecAttempts[k].Producer == ByKey ? keys[2] : none);
            if (!std::binary_search(FKnown.Pairs.begin(), FKnown.Pairs.end(), wanted))
                continue;
        }
        fb::Statement *q = FPrepared->Get(texts[k].SQL);
        fb::VarArr values;
        values.reserve(texts[k].Params.size());
        for (int place : texts[k].Params)
            values.push_back(keys[place]);
        uib::SetUIBParamValues(*q, values);
        q->Execute();
        const bool found = !q->Eof() && q->HasRow();
        if (found) {
            result.ID = q->Value(0).isNullOrEmpty() ? 0 : q->Value(0).toInt64();
            result.Price = q->Value(1).isNullOrEmpty() ? Currency() : q->Value(1).toCurrency();
        }
        q->Close(fb::EndAction::StayIn);
        if (found)
            break;
    }
    return result;
}

void TOrgsSpecLookup::ReadContractKeys(bool IsIn, qint64 IDContract, size_t maxRows)
{
    FKnown = {};
    if (IDContract == 0)
        return;
    if (!FDb)
        throw EDatabaseError(QStringLiteral("Не указана база данных"));
    if (!FPrepared)
        FPrepared = std::make_unique<uib::TUIBPreparedQ>(nullptr, FDb);
    const QString side = sideName(IsIn);
    fb::Statement *q = FPrepared->Get(QStringLiteral("select id_goods, id_producers from ") + side
                                      + QStringLiteral("_orgs_spec where id_") + side
                                      + QStringLiteral("_orgs_contracts = :id_contract"));
    uib::SetUIBParamValues(*q, {Variant(IDContract)});
    q->Execute();
    std::vector<std::array<qint64, 4>> pairs;
    bool all = true;
    for (bool row = !q->Eof() && q->HasRow(); row; row = q->Next()) {
        if (pairs.size() == maxRows) {
            all = false;
            break;
        }
        pairs.push_back(keyPair(q->Value(0), q->Value(1)));
    }
    q->Close(fb::EndAction::StayIn);
    if (!all)
        return;
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    FKnown.Known = true;
    FKnown.IsIn = IsIn;
    FKnown.Contract = IDContract;
    FKnown.Pairs = std::move(pairs);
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
    return TOrgsSpecLookup(DMDB()).GetPriceFromSpecByContract(IsIn, IDContract, IDGoods, IDProducer, Barcode);
}

TOrgsSpecPrice GetPriceFromSpecByOrg(bool IsIn, qint64 IDOrg, qint64 IDGoods, qint64 IDProducer, const QString &Barcode)
{
    return TOrgsSpecLookup(DMDB()).GetPriceFromSpecByOrg(IsIn, IDOrg, IDGoods, IDProducer, Barcode);
}

// ---------------------------------------------------------------- the goods list window

namespace {

// The row order of EditOrder's items ("Порядок ввода" and the three sorts).
const char *const kSpecOrders[] = {"a.id", "a.id_goods,a.id_producers", "b.name,c.name", "a.barcode"};

const char *const kNoKeys = "Необходимо указывать хотя бы один из параметров (код товара, производитель, штрихкод)";
const char *const kNoContract = "Не указан контракт, обратитесь в техподдержку";

// A number ("5", "1,5"), a fraction ("1/2", "3:4") or a whole part and a fraction ("1 1/2", "2+1/4").
const QRegularExpression &quantityPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*-?\\s*(\\d+([.,]\\d+)?|(\\d+\\s*[ +,]\\s*)?\\d+\\s*[/:]\\s*\\d+)\\s*$"));
    return re;
}

Variant idOrNull(qint64 id) { return id ? Variant(id) : Variant::null(); }

} // namespace

QString OrgsSpecListSQL(bool IsIn, int Order)
{
    const QString side = sideName(IsIn);
    const char *order = Order >= 1 && Order <= 3 ? kSpecOrders[Order] : kSpecOrders[0];
    // GET_RATIONAL_NORM_STRING is a scalar function in this schema.
    return QStringLiteral("select a.*,GET_RATIONAL_NORM_STRING(a.quantity,a.quantity_dnmr) as "
                          "quantity_string ,b.name as name,c.name as name_producer from ")
           + side + QStringLiteral("_orgs_spec a \n") + QStringLiteral("left join goods b on a.id_goods = b.id\n")
           + QStringLiteral("left join producers c on a.id_producers = c.id\n") + QStringLiteral("where id_") + side
           + QStringLiteral("_orgs_contracts = :ID\n") + QStringLiteral("order by\n") + QString::fromLatin1(order);
}

QString OrgsSpecCaption(fb::Database *db, bool IsIn, qint64 IDContract)
{
    QString caption = QStringLiteral("Спецификация: ");
    if (IDContract == 0)
        return caption;
    const QString side = sideName(IsIn);
    const Variant org = uib::UIBQueryValueDB(QStringLiteral("select id_orgs from ") + side
                                                 + QStringLiteral("_orgs_contracts  where ID = :id"),
                                             {Variant(IDContract)}, db);
    if (org.isNullOrEmpty())
        return caption;
    const Variant name = uib::UIBQueryValueDB(QStringLiteral("select name from orgs where id = :id"), {org}, db);
    if (name.isNullOrEmpty())
        return caption;
    return caption + name.toString() + QStringLiteral(" (")
           + (IsIn ? QStringLiteral("поставщик") : QStringLiteral("покупатель")) + QLatin1Char(')');
}

TOrgsSpecRowCheck CheckOrgsSpecRow(const TOrgsSpecRow &Row, qint64 IDContract)
{
    if (Row.IDGoods == 0 && Row.IDProducer == 0 && Row.Barcode.isEmpty())
        return TOrgsSpecRowCheck::NoKeys;
    if (IDContract == 0)
        return TOrgsSpecRowCheck::NoContract;
    return TOrgsSpecRowCheck::Ok;
}

QString OrgsSpecRowCheckText(TOrgsSpecRowCheck Check)
{
    switch (Check) {
    case TOrgsSpecRowCheck::NoKeys: return QString::fromUtf8(kNoKeys);
    case TOrgsSpecRowCheck::NoContract: return QString::fromUtf8(kNoContract);
    default: return QString();
    }
}

TRational OrgsSpecQuantity(const QString &Text)
{
    if (Text.trimmed().isEmpty())
        return MakeRational(0, 1);
    const TRational q = ParseStringToRational(Text);
    if (!quantityPattern().match(Text).hasMatch() || q.Denominator == 0)
        throw EConvertError(QStringLiteral("Неверно указано количество: ") + Text);
    return q;
}

qint64 SaveOrgsSpecRow(fb::Database *db, bool IsIn, qint64 IDContract, const TOrgsSpecRow &Row)
{
    const TRational q = OrgsSpecQuantity(Row.Quantity);
    const QString side = sideName(IsIn);
    const QString sql = QStringLiteral("update or insert into ") + side + QStringLiteral("_orgs_spec")
                        + QStringLiteral(" (id,id_") + side
                        + QStringLiteral("_orgs_contracts,id_goods,id_producers,barcode, price,quantity,quantity_dnmr)")
                        + QStringLiteral(" values (:id,:id_") + side
                        + QStringLiteral("_orgs_contracts,:id_goods,:id_producers,:barcode, :price,:numerator,:denominator)")
                        + QStringLiteral(" matching(id) returning(id)");
    const Variant id = uib::UIBExecSQL(sql,
                                       {idOrNull(Row.ID), Variant(IDContract), idOrNull(Row.IDGoods), idOrNull(Row.IDProducer),
                                        Row.Barcode.isEmpty() ? Variant::null() : Variant(Row.Barcode), Variant(Row.Price),
                                        RationalNumeratorToVar(q), RationalDenominatorToVar(q)},
                                       db);
    return id.isNullOrEmpty() ? 0 : id.toInt64();
}

void DeleteOrgsSpecRow(fb::Database *db, bool IsIn, qint64 ID)
{
    uib::UIBExecSQL(QStringLiteral("delete from ") + sideName(IsIn) + QStringLiteral("_orgs_spec where id = :id"), {Variant(ID)}, db);
}

// ---------------------------------------------------------------- script functions

namespace {

struct TSpecScriptFunction
{
    const char *Upper;         // the dispatch compares the called name upper-cased
    const char *Declaration;
    const char *Description;
    bool ByContract, IsIn, ReturnsID;
};

const TSpecScriptFunction kSpecFunctions[] = {
    {"GETOUTPRICEFROMSPECBYCONTRACT",
     "function GetOutPriceFromSpecByContract(ID_CONTRACT: int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :Currency",
     "Находим цену в спецификации с покупателями для контракта ID_CONTRACT", true, false, false},
    {"GETINPRICEFROMSPECBYCONTRACT",
     "function GetInPriceFromSpecByContract(ID_CONTRACT: int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :Currency",
     "Находим цену в спецификации с поставщиками для контракта ID_CONTRACT", true, true, false},
    {"GETOUTPRICEIDFROMSPECBYCONTRACT",
     "function GetOutPriceIDFromSpecByContract(ID_CONTRACT: int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :int64",
     "Находим ID строки спецификации с покупателями для контракта ID_CONTRACT", true, false, true},
    {"GETINPRICEIDFROMSPECBYCONTRACT",
     "function GetInPriceIDFromSpecByContract(ID_CONTRACT: int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :int64",
     "Находим ID строки спецификации с поставщиками для контракта ID_CONTRACT", true, true, true},
    {"GETOUTPRICEFROMSPECBYORG",
     "function GetOutPriceFromSpecByOrg(ID_ORGS :int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :currency",
     "Находим цену во всех активных договорах для покупателя ID_ORGS", false, false, false},
    {"GETINPRICEFROMSPECBYORG",
     "function GetInPriceFromSpecByOrg(ID_ORGS :int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :currency",
     "Находим цену во всех активных договорах для поставщика ID_ORGS", false, true, false},
    {"GETOUTPRICEIDFROMSPECBYORG",
     "function GetOutPriceIDFromSpecByOrg(ID_ORGS :int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :int64",
     "Находим ID строки спецификации во всех активных договорах для покупателя ID_ORGS", false, false, true},
    {"GETINPRICEIDFROMSPECBYORG",
     "function GetInPriceIDFromSpecByOrg(ID_ORGS :int64; ID_GOODS :int64; ID_PRODUCERS :int64; BARCODE :string) :int64",
     "Находим ID строки спецификации во всех активных договорах для поставщика ID_ORGS", false, true, true},
};

qint64 argId(const std::vector<Variant> &args, size_t i)
{
    return i < args.size() && !args[i].isNullOrEmpty() ? args[i].toInt64() : 0;
}

} // namespace

void RegisterOrgsSpecScriptModule()
{
    ScriptModuleList::instance().AddOnce(
        ScriptModuleSlot::Product, QStringLiteral("TOrgsSpecFunctions"),
        [](ScriptScope &scope) {
            ScriptRegistry registry;
            auto dispatch = [](ScriptInstance &, const QString &className, const QString &method, std::vector<Variant> &args,
                               Variant &result) {
                if (!className.isEmpty())
                    return;
                for (const TSpecScriptFunction &f : kSpecFunctions) {
                    if (method != QLatin1String(f.Upper))
                        continue;
                    const QString barcode = args.size() > 3 && !args[3].isNullOrEmpty() ? args[3].toString() : QString();
                    const TOrgsSpecPrice found =
                        f.ByContract ? GetPriceFromSpecByContract(f.IsIn, argId(args, 0), argId(args, 1), argId(args, 2), barcode)
                                     : GetPriceFromSpecByOrg(f.IsIn, argId(args, 0), argId(args, 1), argId(args, 2), barcode);
                    result = f.ReturnsID ? Variant(found.ID) : Variant(found.Price);
                    return;
                }
            };
            ScriptBinding &b = registry.AddBinding(QStringLiteral("TOrgsSpecFunctions"), dispatch);
            const QString cat = QStringLiteral("Peloria");
            for (const TSpecScriptFunction &f : kSpecFunctions)
                b.AddFunction(QString::fromUtf8(f.Declaration), cat, QString::fromUtf8(f.Description));
            for (const ScriptBinding &bb : registry.Bindings())
                scope.AddBinding(bb);
        },
        true);
}
