// Agreed prices of contract goods lists, on both sides: the attempts of the contract lookup
// (exact row, rows leaving out one key, rows on one key alone) and the walk over a
// counterparty's contracts with today fixed at 2024-03-10.
#include "OrgsSpecUnit.h"

#include "TestDatabase.h"
#include "UibHelpers.h"

#include <optional>
#include <vector>

namespace {

// Builds the rows the tests ask about. Each helper inserts one record and hands back its id, so a
// test chains them: an organisation, contracts under it, then price rows under a contract, and
// last a lookup on the same database. The bool passed along picks the in or out tables, which lets
// every test run the same cases on both. In the helpers and in the requests, an id of 0 or an
// empty barcode stands for a key that is not named.
class references_orgs_spec : public DbTest
{
protected:
    static DateTime Today() { return dt::EncodeDate(2024, 3, 10); }

    // Takes the statement's single result as the id, so an insert passed here has to end in
    // "returning id".
    qint64 Id(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQL(sql, params, db()).toInt64(); }
    // Turns the 0 of an unnamed key into NULL, so the row really leaves that column out instead of
    // holding an id of 0.
    static Variant orNull(qint64 v) { return v ? Variant(v) : Variant::null(); }

    qint64 Org() { return Id(QStringLiteral("insert into orgs (name) values ('c') returning id")); }
    // Code and name are the same on every call, so two goods made in one test differ by id alone.
    qint64 Goods() { return Id(QStringLiteral("insert into goods (code, name) values ('01', 'g') returning id")); }
    qint64 Producer() { return Id(QStringLiteral("insert into producers (name) values ('p') returning id")); }
    // A contract of the side; a date of 0 and a term of 0 are left NULL.
    qint64 Contract(bool in, qint64 org, DateTime start, DateTime end = 0, int days = 0)
    {
        const QString table = in ? QStringLiteral("in_orgs_contracts") : QStringLiteral("out_orgs_contracts");
        return Id(QStringLiteral("insert into ") + table
                      + QStringLiteral(" (id_orgs, date_doc, date_end, days_end) values (:o, :s, :e, :d) returning id"),
                  {org, Variant::fromDateTime(start), end ? Variant::fromDateTime(end) : Variant::null(),
                   days ? Variant(qint64(days)) : Variant::null()});
    }
    qint64 SpecRow(bool in, qint64 contract, qint64 goods, qint64 producer, const QString &barcode, double price)
    {
        // The side goes into both the table name and the contract column: out gives out_orgs_spec
        // with id_out_orgs_contracts.
        const QString side = in ? QStringLiteral("in") : QStringLiteral("out");
        return Id(QStringLiteral("insert into ") + side + QStringLiteral("_orgs_spec (id_") + side
                      + QStringLiteral("_orgs_contracts, id_goods, id_producers, barcode, price) "
                                       "values (:c, :g, :p, :b, :pr) returning id"),
                  {contract, orNull(goods), orNull(producer), barcode.isEmpty() ? Variant::null() : Variant(barcode),
                   Variant(price)});
    }
    TOrgsSpecLookup Lookup()
    {
        TOrgsSpecLookup l(db());
        // Contract ends are judged against this date, so the fixed day keeps the expected results
        // from changing with the calendar.
        l.Today = [] { return Today(); };
        return l;
    }
};

// Keys of a row or a request: which of goods G, producer P and barcode "4600" it names.
struct Keys
{
    bool G = false, P = false, B = false;
};
constexpr Keys kG{true, false, false}, kP{false, true, false}, kB{false, false, true}, kGP{true, true, false},
    kGB{true, false, true}, kPB{false, true, true}, kGPB{true, true, true}, kNone{};

TEST_F(references_orgs_spec, ContractLookupTakesTheAttemptsInOrder)
{
    struct Row
    {
        Keys keys;
        double price;
    };
    struct Case
    {
        const char *what;
        std::vector<Row> rows;
        Keys ask;
        bool otherProducer; // the request names another producer than the rows
        int want;           // index of the row found, -1 for none
    };
    // Together the cases pin a ranking. With two keys asked, the exact row comes first, then the
    // barcode's row, the producer's row and the goods row. With three keys, a row leaving out one
    // key beats a row on one key, and the single-key rows then rank the other way round: for rows
    // B 30, P 20 and G 10 the goods row at index 2 answers with 10.
    const Case cases[] = {
        {"the exact row wins", {{kG, 100}, {kGP, 90}}, kGP, false, 1},
        {"goods row for another producer", {{kG, 100}, {kGP, 90}}, kGP, true, 0},
        {"goods alone", {{kG, 100}, {kGP, 90}}, kG, false, 0},
        {"the producer's row before the goods row", {{kP, 50}, {kG, 60}}, kGP, false, 0},
        {"the barcode's row before the goods row", {{kG, 60}, {kB, 40}}, kGB, false, 1},
        {"the barcode's row before the producer's row", {{kP, 60}, {kB, 40}}, kPB, false, 1},
        {"producer and barcode without goods", {{kG, 10}, {kPB, 70}}, kPB, false, 1},
        {"three keys: the goods row alone", {{kB, 30}, {kP, 20}, {kG, 10}}, kGPB, false, 2},
        {"three keys: the producer row alone", {{kB, 30}, {kP, 20}}, kGPB, false, 1},
        {"three keys: the barcode row alone", {{kB, 30}}, kGPB, false, 0},
        {"three keys: a row leaving out the barcode", {{kB, 30}, {kGP, 25}}, kGPB, false, 1},
        {"a row on more keys than asked is not taken", {{kGP, 90}}, kG, false, -1},
        {"no key asked", {{kG, 100}}, kNone, false, -1},
    };
    // The second producer stands on no row, so a request naming it can only be met by a row that
    // leaves the producer out.
    const qint64 g = Goods(), p = Producer(), p2 = Producer(), org = Org();
    for (const bool in : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(in ? "in: " : "out: ") + c.what);
            // A new contract for each case keeps the rows of earlier cases, which stay in the
            // table, out of this answer.
            const qint64 k = Contract(in, org, Today() - 30);
            // A second contract with the same rows at other prices must not answer.
            const qint64 other = Contract(in, org, Today() - 30);
            std::vector<qint64> ids;
            for (const Row &r : c.rows) {
                const QString bc = r.keys.B ? QStringLiteral("4600") : QString();
                // Ids are kept in the order of the case's rows, so want indexes both lists.
                ids.push_back(SpecRow(in, k, r.keys.G ? g : 0, r.keys.P ? p : 0, bc, r.price));
                SpecRow(in, other, r.keys.G ? g : 0, r.keys.P ? p : 0, bc, r.price + 1000);
            }
            const TOrgsSpecPrice got =
                Lookup().GetPriceFromSpecByContract(in, k, c.ask.G ? g : 0, c.ask.P ? (c.otherProducer ? p2 : p) : 0,
                                                    c.ask.B ? QStringLiteral("4600") : QString());
            // Nothing found is reported as ID 0 with a zero price; this branch also keeps -1 from
            // being used as an index.
            if (c.want < 0) {
                EXPECT_EQ(got.ID, 0);
                EXPECT_TRUE(got.Price.isZero());
            } else {
                EXPECT_EQ(got.ID, ids[size_t(c.want)]);
                EXPECT_EQ(got.Price, Currency::fromDouble(c.rows[size_t(c.want)].price));
            }
        }
    }
    // Rows naming these goods and this producer already exist on the out side from the cases
    // above, so only the contract number makes this come back empty.
    const TOrgsSpecPrice none = Lookup().GetPriceFromSpecByContract(false, 0, g, p, QStringLiteral("4600"));
    EXPECT_EQ(none.ID, 0) << "contract 0";
}

TEST_F(references_orgs_spec, OrgLookupWalksCurrentContractsNewestFirst)
{
    struct Contr
    {
        DateTime start, end;
        // The start day counts as the first day of the term: from t - 9, which is 1 March, 10 days
        // run to 10 March, today, while 9 days end on 9 March.
        int days;
        double price; // 0: the contract does not list the goods
    };
    const DateTime t = Today();
    struct Case
    {
        const char *what;
        std::vector<Contr> contracts;
        double want; // 0: nothing found
    };
    // Some cases list the older contract first and some the newer, so insertion order cannot stand
    // in for the sort by start date. Only the end matters for being current: a start at t + 20
    // still counts and, being the newest, comes first.
    const Case cases[] = {
        {"the newest current contract", {{t - 60, 0, 0, 11}, {t - 9, 0, 0, 22}}, 22},
        {"an expired newest contract is skipped", {{t - 9, t - 5, 0, 22}, {t - 60, 0, 0, 11}}, 11},
        {"a contract ending today counts", {{t - 9, t, 0, 22}, {t - 60, 0, 0, 11}}, 22},
        {"a term reaching today counts", {{t - 9, 0, 10, 22}, {t - 60, 0, 0, 11}}, 22},
        {"a term that ended yesterday is skipped", {{t - 9, 0, 9, 22}, {t - 60, 0, 0, 11}}, 11},
        {"a contract starting later counts", {{t + 20, 0, 0, 33}, {t - 60, 0, 0, 11}}, 33},
        {"the newest without the goods gives way", {{t - 9, 0, 0, 0}, {t - 60, 0, 0, 11}}, 11},
        {"on one start date the later end first", {{t - 9, t + 5, 0, 44}, {t - 9, t + 50, 0, 55}}, 55},
        {"all expired", {{t - 90, t - 30, 0, 11}}, 0},
        {"no contracts", {}, 0},
    };
    const qint64 g = Goods();
    for (const bool in : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(in ? "in: " : "out: ") + c.what);
            // The walk covers all contracts of an organisation, so each case needs its own, or
            // contracts of earlier cases would answer.
            const qint64 org = Org();
            qint64 wantId = 0;
            for (const Contr &k : c.contracts) {
                const qint64 id = Contract(in, org, k.start, k.end, k.days);
                if (k.price != 0) {
                    const qint64 row = SpecRow(in, id, g, 0, QString(), k.price);
                    // The expected row is recognised by its price, so prices within one case must
                    // differ. When want is 0 no row matches and wantId stays 0, the value for
                    // nothing found.
                    if (k.price == c.want)
                        wantId = row;
                }
            }
            const TOrgsSpecPrice got = Lookup().GetPriceFromSpecByOrg(in, org, g, 0, QString());
            EXPECT_EQ(got.ID, wantId);
            EXPECT_EQ(got.Price, Currency::fromDouble(c.want));
        }
    }
    EXPECT_EQ(Lookup().GetPriceFromSpecByOrg(false, 0, g, 0, QString()).ID, 0) << "organisation 0";
}

} // namespace

// With the keys of the contract's list read first, every lookup under that contract gives what it
// gives without them: lists of every shape of row (goods, producer and barcode each named or
// left out), asked with every combination of a listed, another or no goods, producer and
// barcode; a list longer than the reading allows, and a lookup under another contract than the
// one read, give the same too.
TEST_F(references_orgs_spec, ReadingTheListsKeysFirstChangesNoAnswer)
{
    // Each list is asked with 3 x 3 x 3 = 27 combinations on both sides, so the 14 lists give 756
    // comparisons.
    const std::vector<std::vector<Keys>> lists = {
        {kG},          {kGP},          {kP},          {kB},           {kPB}, {kGB}, {kGPB}, {kG, kGP},
        {kP, kG},      {kB, kP, kG},   {kGB, kPB},    {kB, kGP},      {kGPB, kG, kP, kB}, {kPB, kGP, kGB},
    };
    const qint64 g = Goods(), g2 = Goods(), p = Producer(), p2 = Producer(), org = Org();
    int found = 0, missed = 0;
    for (const bool in : {false, true}) {
        for (size_t l = 0; l < lists.size(); ++l) {
            SCOPED_TRACE((in ? "in, list " : "out, list ") + std::to_string(l));
            const qint64 k = Contract(in, org, Today() - 30), other = Contract(in, org, Today() - 30);
            for (const Keys &r : lists[l]) {
                SpecRow(in, k, r.G ? g : 0, r.P ? p : 0, r.B ? QStringLiteral("4600") : QString(), 10);
                // The other contract has rows of the same shapes but on g2 and p2. If its keys
                // were applied to contract k, a request for g would be wrongly ruled out and the
                // comparison below would show it.
                SpecRow(in, other, r.G ? g2 : 0, r.P ? p2 : 0, r.B ? QStringLiteral("4600") : QString(), 20);
            }
            // Four separate objects, because keys read into one must not reach the others; plain
            // reads none and supplies the expected answers.
            TOrgsSpecLookup plain = Lookup(), read = Lookup(), tooLong = Lookup(), elsewhere = Lookup();
            read.ReadContractKeys(in, k, 100);
            // The limit is one below the number of rows, so the list never fits; for a list of one
            // row it is 0.
            tooLong.ReadContractKeys(in, k, lists[l].size() - 1);
            elsewhere.ReadContractKeys(in, other, 100);
            for (qint64 askG : {qint64(0), g, g2})
                for (qint64 askP : {qint64(0), p, p2})
                    for (const char *askB : {"", "4600", "9999"}) {
                        const QString b = QString::fromLatin1(askB);
                        const TOrgsSpecPrice want = plain.GetPriceFromSpecByContract(in, k, askG, askP, b);
                        // A nonzero ID counts as found; the two counters are checked after the
                        // loops.
                        ++(want.ID ? found : missed);
                        for (TOrgsSpecLookup *lookup : {&read, &tooLong, &elsewhere}) {
                            const TOrgsSpecPrice got = lookup->GetPriceFromSpecByContract(in, k, askG, askP, b);
                            EXPECT_EQ(got.ID, want.ID) << askG << " " << askP << " '" << askB << "'";
                            EXPECT_EQ(got.Price, want.Price);
                        }
                    }
        }
    }
    // Guards against an empty proof: if every request missed, or every one hit, the lookups could
    // agree without the keys having been put to the test.
    EXPECT_GT(found, 100);
    EXPECT_GT(missed, 100);
}
