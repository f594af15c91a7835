// Pricing a 3,000-row outgoing invoice on 20,000 goods in 500 goods groups, half of the groups
// with a fixed price for the storage, and a buyer's contract specifying 1,500 of the goods:
//  - the standard mark-up with goods of groups priced by their own rules (ForNotBlankAltGr 2),
//  - the alternative-group pricing,
//  each against the bare SQL of the same membership and fixed-price look-ups per row (the
//  storage's price before the one for all storages, as the pricing looks them up);
//  - the pricing by the contract's goods list against its bare statements per row.
// The bare statements are prepared once and run in one read transaction, in the same run.
// Times are processor time of the process (the database works inside it); the contract goods list
// pricing and its bare statements are each the median of several rounds taken in turn.
// Targets: the two group pricings within 1.5 x of their bare look-ups, the pricing by the
// contract's goods list within 1.3 x.
#include "SidesCheck.h"
#include "BenchDatabase.h"
#include "BenchSize.h"
#include "CpuClock.h"
#include "DM.h"
#include "StockService.h"
#include "FbOneCall.h"
#include "FbStatement.h"
#include "FormatSettings.h"
#include "OutInvoiceDocument.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WorkScope.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>

namespace {

const int kGoods = BenchSize(20000, 500), kGroups = BenchSize(500, 20), kRows = BenchSize(3000, 100);

double seconds(const CpuTimer &t) { return t.seconds(); }

// Every statement prepared once in one read transaction; run per row with its values.
class BareLookups
{
public:
    BareLookups(fb::Database *db, std::initializer_list<const char *> sqls) : FTr(nullptr, db)
    {
        FTr.Params = {QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                      QStringLiteral("read_committed")};
        FTr.StartTransaction();
        for (const char *sql : sqls) {
            auto q = std::make_unique<fb::Statement>(nullptr, &FTr);
            q->SetSQL(QString::fromLatin1(sql));
            q->Prepare();
            FStatements.push_back(std::move(q));
        }
    }
    ~BareLookups() { FTr.Commit(); }
    // The first row's values (empty without a row). Kept out of line, so that a profile can
    // count the bare side apart.
    [[gnu::noinline]] fb::VarArr Row(size_t i, const fb::VarArr &params)
    {
        fb::Statement &q = *FStatements[i];
        fb::SetParamValues(q, params);
        q.Execute();
        fb::VarArr row = q.HasRow() ? q.Row() : fb::VarArr{};
        q.closeCursor();
        return row;
    }
    Variant Value(size_t i, const fb::VarArr &params)
    {
        fb::Statement &q = *FStatements[i];
        fb::SetParamValues(q, params);
        q.Execute();
        const Variant v = q.HasRow() ? q.Value(0) : Variant::null();
        q.closeCursor();
        return v;
    }

private:
    fb::Transaction FTr;
    std::vector<std::unique_ptr<fb::Statement>> FStatements;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base(false);
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    auto id = [db](const char *sql, const fb::VarArr &params = {}) {
        return uib::UIBExecSQL(QString::fromUtf8(sql), params, db).toInt64();
    };
    const qint64 s1 = id("insert into orgs (name, is_storage) values ('S1', 1) returning id");
    const qint64 b1 = id("insert into orgs (name) values ('B1') returning id");
    const qint64 r01 = id("insert into doc_reasons (code, name, is_out) values ('01', 'Продажа', 1) returning id");
    const qint64 k1 = id("insert into out_orgs_contracts (number_doc, date_doc, id_orgs) values (1, current_date - 30, :o) returning id",
                         {b1});
    const qint64 inv = id("insert into in_invoices (number_doc, date_doc, id_storage, doc_status) values (1, current_date - 1, :s, 1) "
                          "returning id",
                          {s1});
    CpuTimer t;
    uib::UIBExecSQL(QStringLiteral(
                        "execute block (inv bigint = :inv, s bigint = :s, k bigint = :k) as declare i integer = 0; "
                        "declare g bigint; declare gr bigint; declare c bigint; declare r bigint; begin "
                        "while (i < %2) do begin insert into goods_groups (name) values ('GR' || :i) returning id into :gr; "
                        "if (mod(i, 2) = 0) then insert into goods_fixed_prices (id_goods_groups, id_storage, fixedprice) "
                        "values (:gr, :s, 100 + :i); i = i + 1; end "
                        "select min(id) from goods_groups into :gr; "
                        "i = 0; while (i < %1) do begin "
                        "insert into goods (code, name, nds) values ('G' || :i, 'Товар ' || :i, 10) returning id into :g; "
                        "insert into goods_groups_ref (id_goods, id_goods_groups) values (:g, :gr + mod(:i, %2)); "
                        "if (i < %3) then begin "
                        "insert into cards (id_goods, seria) values (:g, 'S' || :i) returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, nds, "
                        "price_out, nds_out) values (:inv, :g, :c, 50, 1, 10, 10, 13, 10) returning id into :r; "
                        "update cards set id_in_invoices_rows = :r where id = :c; "
                        "if (mod(i, 2) = 0) then insert into out_orgs_spec (id_out_orgs_contracts, id_goods, price) values (:k, :g, 12); "
                        "end i = i + 1; end end")
                        .arg(kGoods)
                        .arg(kGroups)
                        .arg(kRows),
                    {inv, s1, k1}, db);
    std::printf("base of %d goods in %d groups and %d lots filled in %.1f s of processor time\n", kGoods, kGroups, kRows, seconds(t));
    dm.Stock().SetGoodsBalances(inv, true);

    std::vector<qint64> lots, goods;
    for (const Variant &v : uib::UIBQueryValuesRowsDB(QStringLiteral("select id from in_invoices_rows where id_in_invoices = :i order by id"),
                                                      {inv}, db))
        lots.push_back(v.toInt64());
    for (qint64 lot : lots)
        goods.push_back(uib::UIBQueryValueDB(QStringLiteral("select id_goods from in_invoices_rows where id = :id"), {lot}, db).toInt64());

    OutInvoiceDocument doc(&dm);
    doc.NoDialog = true;
    doc.IDStorage = s1;
    doc.IDDocReason = r01;
    doc.NewInvoice();
    doc.IDOrg = b1;
    doc.FID_CONTRACTS = k1;
    doc.SetAutoShowSumma(false);
    doc.DisableCalcFields();
    for (qint64 lot : lots)
        doc.AddRow(lot, RationalInit(1));
    doc.EnableCalcFields();
    doc.SetAutoShowSumma(true);
    doc.ActiveRounding = 2;

    // The bare look-ups of one row of the group pricings: membership and maximum discount (the
    // standard mark-up only), then the fixed price of the goods, then of its groups, each for
    // the storage and then for all storages, stopping at the first found; without one, the
    // goods code that picks the code group.
    const char *const membership =
        "select first 1 ggr.id from goods_groups_ref ggr join goods_groups gg on ggr.id_goods_groups = gg.id where ggr.id_goods = :id";
    const char *const maxDiscount =
        "select abs(maxdiscount) as maxdiscount from goods  where id = :id and maxdiscount is not null "
        "union select abs(gg.maxdiscount)  from goods_groups gg  join goods_groups_ref ggr on ggr.id_goods_groups = gg.id  "
        "where ggr.id_goods = :id and gg.maxdiscount is not null order by 1";
    const char *const goodsFixed = "select first 1 a.fixedprice from goods_fixed_prices a where a.id_goods = :g "
                                   "and a.id_storage is not distinct from :s and a.fixedprice is not null and a.fixedprice <> 0";
    const char *const groupFixed = "select first 1 a.fixedprice from goods_fixed_prices a join goods_groups_ref b on "
                                   "a.id_goods_groups = b.id_goods_groups where b.id_goods = :g and a.id_storage is not distinct from :s "
                                   "and a.fixedprice is not null and a.fixedprice <> 0";
    const char *const goodsCode = "select code from goods where id = :id";
    double bareStd = 0, bareAlt = 0;
    {
        BareLookups bare(db, {membership, maxDiscount, goodsFixed, groupFixed, goodsCode});
        auto fixedOrCode = [&](qint64 g) {
            for (size_t place : {2, 3})
                for (const Variant &storage : {Variant(s1), Variant::null()})
                    if (!bare.Value(place, {g, storage}).isNull())
                        return;
            bare.Value(4, {g});
        };
        t.restart();
        for (qint64 g : goods) {
            bare.Value(0, {g});
            bare.Value(1, {g});
            fixedOrCode(g);
        }
        bareStd = seconds(t);
        t.restart();
        for (qint64 g : goods)
            fixedOrCode(g);
        bareAlt = seconds(t);
    }
    TNaklNacParams p;
    p.Nacen = 10;
    p.CenaIndex = 0;
    p.ForNotBlankAltGr = 2;
    p.Rovn = 2;
    t.restart();
    doc.Pricing().StdNac(p);
    const double std_ = seconds(t);
    t.restart();
    doc.Pricing().NacAltGr(0);
    const double alt = seconds(t);

    // The bare statements of the contract's goods list: the first attempt on the goods alone (the lots have no
    // producer and no barcode), as the contract look-up runs it. Each side takes about 30 ms, about as
    // long as the processor clock's noise at this size, so both are timed in several rounds, taken in
    // turn (bare, ours, bare, ours ...), and each side's median is compared. Every round of either side
    // must give the same rows: the bare rows the same as its first round's, the invoice's rows the
    // agreed price where the list has the goods and the price from before the first round otherwise.
    constexpr int kSpecRounds = 7;
    std::vector<Currency> pricesBefore;
    for (doc.TaThis.First(); !doc.TaThis.Eof(); doc.TaThis.Next())
        pricesBefore.push_back(doc.TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency());
    std::vector<fb::VarArr> firstBareRows;
    std::vector<double> bareSpecRounds, specRounds;
    int specPriced = 0, agree = kRows, bareSame = 0;
    for (int round = 0; round < kSpecRounds; ++round) {
        std::vector<fb::VarArr> bareRows;
        bareRows.reserve(goods.size());
        {
            BareLookups bare(db, {"select first 1 id,price from out_orgs_spec where id_out_orgs_contracts = :id_contract\n"
                                  "       and id_goods is not distinct from :id_goods and id_producers is not distinct from "
                                  ":id_producers and barcode is not distinct from :barcode"});
            t.restart();
            for (qint64 g : goods)
                bareRows.push_back(bare.Row(0, {k1, g, Variant::null(), Variant::null()}));
            bareSpecRounds.push_back(seconds(t));
        }
        if (round == 0)
            firstBareRows = bareRows;
        bareSame += std::equal(bareRows.begin(), bareRows.end(), firstBareRows.begin(), firstBareRows.end(),
                               [](const fb::VarArr &a, const fb::VarArr &b) {
                                   return std::equal(a.begin(), a.end(), b.begin(), b.end(), VarSameValue);
                               })
                        ? 1
                        : 0;
        t.restart();
        specPriced = doc.Pricing().NacFromSpec();
        specRounds.push_back(seconds(t));
        // The rows (in lot order, as the goods were read) against the bare statements: the agreed
        // price and its row where the list has the goods, the price as it was otherwise.
        int roundAgree = 0;
        DataSet &rows = doc.TaThis;
        size_t i = 0;
        for (rows.First(); !rows.Eof() && i < bareRows.size(); rows.Next(), ++i) {
            const fb::VarArr &b = bareRows[i];
            const bool found = !b.empty();
            const bool same = rows.FieldByName(QStringLiteral("ID_GOODS"))->AsLargeInt() == goods[i]
                              && rows.FieldByName(QStringLiteral("PRICE"))->AsCurrency() == (found ? b[1].toCurrency() : pricesBefore[i])
                              && rows.FieldByName(QStringLiteral("ID_SPEC"))->AsLargeInt() == (found ? b[0].toInt64() : 0);
            roundAgree += same ? 1 : 0;
        }
        agree = std::min(agree, roundAgree);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto listed = [](const std::vector<double> &v) {
        QStringList parts;
        for (double x : v)
            parts << QString::number(x, 'f', 4);
        return parts.join(QStringLiteral(", ")).toStdString();
    };
    const double spec = median(specRounds), bareSpec = median(bareSpecRounds);

    std::printf("standard mark-up by the groups' rules, %d rows: %.3f s, bare look-ups %.3f s, ratio %.2f (target <= 1.5)\n", kRows,
                std_, bareStd, std_ / bareStd);
    std::printf("alternative-group pricing, %d rows: %.3f s, bare look-ups %.3f s, ratio %.2f (target <= 1.5)\n", kRows, alt, bareAlt,
                alt / bareAlt);
    std::printf("contract goods list pricing, %d rows (%d priced), median of %d rounds in turn: %.3f s, bare statements %.3f s, "
                "ratio %.2f (target <= 1.3)\n",
                kRows, specPriced, kSpecRounds, spec, bareSpec, spec / bareSpec);
    std::printf("  rounds: ours %s s; bare %s s\n", listed(specRounds).c_str(), listed(bareSpecRounds).c_str());
    const bool allAgree = agree == BreakBare(kRows) && bareSame == kSpecRounds;
    std::printf("contract goods list pricing: %d of %d rows agree with the bare statements in every round%s\n", agree, kRows,
                allAgree ? "" : " (RESULTS DIFFER)");
    return allAgree ? 0 : 1;
}
