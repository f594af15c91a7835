// The summary turnover by storages on the reports seed: the statement's rows per storage (and
// supplier), its filters, and the totals the job builds over the result.
#include "OborotSummaryStoragesThread.h"
#include "TurnoverByStoragesBlock.h"
#include "TurnoverTotals.h"

#include "FbOneCall.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"

#include <QPointer>
#include <map>

namespace {

// Day number on a scale where 30 December 1899 is 0, so 1 March 2024 is 45352.
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// "" for Null, else the amount as plain text.
QString money(Field *f)
{
    if (f->IsNull())
        return QString();
    // run() passes every field through here, names and whole numbers too, so only float and BCD
    // fields take the way through Currency.
    return f->IsFloatField() || f->IsBCDField() ? f->AsCurrency().toPlainString() : f->AsString();
}

// What one run leaves behind. The job writes straight into totals, so the object has to outlive
// the thread.
struct Outcome
{
    // Empty after a successful run.
    QString error;
    // "<storage>" or "<storage>/<supplier>" -> the row's fields as texts
    std::map<QString, std::map<QString, QString>> rows;
    MemDataSet totals;
};

} // namespace

// Fixture that runs the turnover job and turns its result into a map. run() sets up the parameters
// and the thread, waits for the thread to be destroyed and stores each row under its storage, or
// storage and supplier, so that tests look cells up by name and not by position.
class turnover_storages_Query : public ReportsTest
{
protected:
    // The fatal checks inside end only this function. The test that called it goes on, with r.rows
    // still empty if the run failed.
    void run(Outcome &r, const std::function<void(TTurnoverByStoragesParams &)> &setup = {})
    {
        connect(seededPath());
        TTurnoverByStoragesParams p;
        p.MinDate = day(2024, 3, 1);
        p.MaxDate = day(2024, 3, 31);
        if (setup)
            setup(p);
        MemDataSet result;
        auto *t = new TOborotSummaryStoragesDBThread(true, enFibPlus);
        BuildTurnoverByStoragesBlock(*t, p);
        // Points into the local parameters, so p has to stay alive until the thread is gone. The
        // totals then use the same rates as the query block, including those a setup has changed.
        t->NDSArr = &p.NDSArr;
        t->CDS_SUMMARY = &r.totals;
        t->SetReturnData(&result);
        // Copies the message out in time, as the thread object no longer exists once the wait is
        // over.
        t->OnTerminate = [&](TDBThread *) { r.error = t->ExceptionMessage(); };
        // Watches for the thread being destroyed, and is taken before start() while the pointer is
        // surely valid. The job writes to the local result and to r, so both must last through the
        // wait.
        QPointer<TDBThread> ptr(t);
        t->start();
        ASSERT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        ASSERT_TRUE(result.Active());
        for (result.First(); !result.Eof(); result.Next()) {
            QString key = result.FieldByName(QStringLiteral("NAME"))->AsString();
            // With supplier detail a storage has several rows, for example "Орг S1/Орг SUP1" and
            // "Орг S1/Орг SUP2". On the storage name alone they would overwrite each other in the
            // map.
            if (p.DetailSuppliers)
                key += QLatin1Char('/') + result.FieldByName(QStringLiteral("NAME_SUPPLIER"))->AsString();
            // Rows with an equal key share one entry, so rows.size() counts different keys.
            auto &row = r.rows[key];
            for (int i = 0; i < result.FieldCount(); ++i)
                row[result.Fields(i)->FieldName()] = money(result.Fields(i));
        }
    }
    static QString org(const char *code) { return QStringLiteral("Орг ") + QLatin1String(code); }
};

TEST_F(turnover_storages_Query, SectionsPerStorageOverMarch)
{
    Outcome r;
    run(r);
    ASSERT_EQ(r.rows.size(), 2u);
    // The order matches the ten sums of each storage below, which are paired with these names by
    // index.
    const char *sections[] = {"BAL1", "IN", "IN_TR", "IN_RET", "IN_ALL", "OUT", "OUT_TR", "OUT_RET", "OUT_ALL", "BAL2"};
    // For S1 the parts give 470 + 50 = 520 in and 400 + 200 = 600 out, so 1250 + 520 - 600 = 1170.
    // The transfer of 200 leaves S1 and arrives in S2. An empty text stands for Null, unlike the
    // "0" opening balance of S2.
    const std::map<QString, std::vector<QString>> expected = {
        {org("S1"), {"1250", "470", "", "50", "520", "400", "200", "", "600", "1170"}},
        {org("S2"), {"0", "", "200", "", "200", "100", "", "", "100", "100"}},
    };
    for (const auto &[storage, sums] : expected) {
        SCOPED_TRACE(storage.toStdString());
        auto &row = r.rows[storage];
        for (size_t i = 0; i < sums.size(); ++i) {
            SCOPED_TRACE(sections[i]);
            EXPECT_EQ(row[QLatin1String(sections[i]) + QStringLiteral("_SUMMARY_SUP")], sums[i]);
        }
        // Balance arithmetic of each storage.
        auto v = [&](const char *c) { return row[QLatin1String(c)].toDouble(); };
        EXPECT_NEAR(v("BAL1_SUMMARY_SUP") + v("IN_ALL_SUMMARY_SUP") - v("OUT_ALL_SUMMARY_SUP"), v("BAL2_SUMMARY_SUP"), 1e-9);
        EXPECT_EQ(row[QStringLiteral("OUT_ADV_SUMMARY_SUP")], QString());
    }
    EXPECT_EQ(r.rows[org("S1")][QStringLiteral("IN_RET_SUMMARY_IN")], QStringLiteral("75"));
    EXPECT_EQ(r.rows[org("S1")][QStringLiteral("OUT_SUMMARY_SURCHARGE")], QStringLiteral("-5"));
    EXPECT_EQ(r.rows[org("S2")][QStringLiteral("OUT_SUMMARY_SURCHARGE")], QStringLiteral("10"));
}

TEST_F(turnover_storages_Query, TotalsOverTheResult)
{
    // Runs once without rates and once with three, since the rates decide how many columns the
    // totals have.
    for (const std::vector<int> &rates : {std::vector<int>{}, std::vector<int>{0, 10, 20}}) {
        SCOPED_TRACE(rates.size());
        Outcome r;
        run(r, [&](TTurnoverByStoragesParams &p) { p.NDSArr = rates; });
        MemDataSet &t = r.totals;
        // Fatal, because the loop below uses the row number as an index into lists of eleven
        // items.
        ASSERT_EQ(t.RecordCount(), 11);
        // The three rates add 36 columns to the basic 26.
        EXPECT_EQ(t.FieldCount(), rates.empty() ? 26 : 62);
        const QStringList types = {"BAL1", "BAL2", "IN_ALL", "IN", "IN_TR", "IN_RET", "OUT_ALL", "OUT", "OUT_TR", "OUT_RET", "OUT_ADV"};
        // Sums over both storages: receipts are 470 + 200 + 50 = 720 and issues 500 + 200 = 700,
        // so 1250 + 720 - 700 = 1270. The totals show "0" for sections that are Null in the result
        // rows.
        const QStringList sup = {"1250", "1270", "720", "470", "200", "50", "700", "500", "200", "0", "0"};
        const QStringList out = {"1650", "1659", "929", "599", "260", "70", "925", "665", "260", "0", "0"};
        int i = 0;
        for (t.First(); !t.Eof(); t.Next(), ++i) {
            SCOPED_TRACE(types[i].toStdString());
            EXPECT_EQ(t.FieldByName(QStringLiteral("DATA_TYPE"))->AsString(), types[i]);
            EXPECT_EQ(money(t.FieldByName(QStringLiteral("SUMMARY_SUP"))), sup[i]);
            EXPECT_EQ(money(t.FieldByName(QStringLiteral("SUMMARY_OUT"))), out[i]);
        }
        t.First();
        // The first row is the opening balance, where the margin is (1650 - 1250) / 1250 = 32
        // percent.
        EXPECT_DOUBLE_EQ(t.FieldByName(QStringLiteral("PERCENT_MARGIN"))->AsFloat(), 32.0);
        // Every per-rate and X cell of the issue row "OUT" equals the sum of its result column.
        for (int f = 14; f < t.FieldCount(); ++f) {
            const QString name = t.Fields(f)->FieldName();
            double sum = 0;
            // at() throws when the result has no column "OUT_" plus this name, so a renamed column
            // cannot pass as a zero.
            for (const auto &[k, row] : r.rows)
                sum += row.at(QStringLiteral("OUT_") + name).toDouble();
            // Goes back to the start for each column and stops on the "OUT" row. The scan has no
            // end check and relies on that row being present, as the type list above expects.
            for (t.First(); t.FieldByName(QStringLiteral("DATA_TYPE"))->AsString() != QLatin1String("OUT"); t.Next()) {}
            EXPECT_NEAR(t.Fields(f)->AsCurrency().toDouble(), sum, 1e-9) << name.toStdString();
        }
    }
}

TEST_F(turnover_storages_Query, Filters)
{
    struct Case
    {
        const char *name;
        std::function<void(TTurnoverByStoragesParams &)> setup;
        std::map<QString, std::map<QString, QString>> expect;   // row -> column -> value
        // Expected number of rows; a negative value skips the check.
        int rows;
    };
    // Supplier detail splits the earlier figures: 700 + 470 is the 1170 of S1. The tax rate is
    // accepted with spaces around it. A text that is no number still filters, leaving one storage
    // with receipts of 30 instead of 470. Both storages have data in March, so hiding empty ones
    // keeps the two.
    const Case cases[] = {
        {"supplier detail",
         [](TTurnoverByStoragesParams &p) { p.DetailSuppliers = true; },
         {{org("S1") + "/" + org("SUP1"), {{"BAL2_SUMMARY_SUP", "700"}, {"IN_RET_SUMMARY_SUP", "50"}, {"IN_SUMMARY_SUP", ""}}},
          {org("S1") + "/" + org("SUP2"), {{"IN_SUMMARY_SUP", "470"}, {"BAL2_SUMMARY_SUP", "470"}}},
          {org("S2") + "/" + org("SUP1"), {{"IN_TR_SUMMARY_SUP", "200"}, {"BAL2_SUMMARY_SUP", "100"}}}},
         -1},
        {"purchase VAT 20",
         [](TTurnoverByStoragesParams &p) { p.NDSSup = QStringLiteral(" 20 "); },
         {{org("S1"), {{"BAL1_SUMMARY_SUP", "250"}, {"BAL2_SUMMARY_SUP", "200"}}}},
         1},
        {"VAT text not a number",
         [](TTurnoverByStoragesParams &p) { p.NDSSup = QStringLiteral("x"); },
         {{org("S1"), {{"IN_SUMMARY_SUP", "30"}, {"BAL2_SUMMARY_SUP", "30"}}}},
         1},
        {"not shipped only", [](TTurnoverByStoragesParams &p) { p.ShippingStatus = 2; }, {}, 0},
        {"hide empty storages", [](TTurnoverByStoragesParams &p) { p.HideEmpty = true; }, {}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r;
        run(r, c.setup);
        if (c.rows >= 0)
            EXPECT_EQ(int(r.rows.size()), c.rows);
        for (const auto &[key, cols] : c.expect) {
            SCOPED_TRACE(key.toStdString());
            // Checked first because operator[] would add an empty row for a missing key.
            ASSERT_TRUE(r.rows.count(key));
            for (const auto &[col, value] : cols)
                EXPECT_EQ(r.rows[key][col], value) << col.toStdString();
        }
    }
}

TEST_F(turnover_storages_Query, TypedTextsAndGoodsSets)
{
    // The goods set "A1" (the code of G10) against a plain query over the seed's G10 lots.
    MemDataSet set;
    // The set has the three columns id_goods, code and name, but only the code is filled in, so
    // the goods have to be found by code.
    set.GetFieldDefs().Add(QStringLiteral("id_goods"), ftLargeint);
    set.GetFieldDefs().Add(QStringLiteral("code"), ftString, 50);
    set.GetFieldDefs().Add(QStringLiteral("name"), ftString, 250);
    set.CreateDataSet();
    set.Append();
    set.FieldByName(QStringLiteral("code"))->SetAsString(QStringLiteral("A1"));
    set.Post();
    auto db = testdb::Attach(seededPath());
    // Works out the value of the G10 lots of one storage on a given day, as balance times card
    // price. The balance is a fraction with its own denominator, 1 when missing. Amounts are
    // returned as text in the form money() uses.
    auto oracle = [&](const char *date, const char *storage) {
        const Variant v = fb::QueryValueDB(
            db.get(),
            QStringLiteral("select sum(cast(b.balance as double precision)/coalesce(b.balance_dnmr,1)*c.price) "
                           "from in_invoices_rows r join in_invoices i on i.id = r.id_in_invoices "
                           "join cards c on c.id = r.id_cards left join get_balances(r.id, cast(? as date)) b on 1=1 "
                           "where r.id_goods = ? and i.id_storage = ?"),
            {Variant(QString::fromLatin1(date)), Variant(seed()[QStringLiteral("G10")]), Variant(seed()[QLatin1String(storage)])});
        return v.isNull() ? QString() : Currency::fromDouble(v.toDouble()).toPlainString();
    };
    // The opening balance of a period from 1 March is the balance at the end of the day before, 29
    // February in the leap year 2024.
    const QString s1Opening = oracle("2024-02-29", "S1"), s1Closing = oracle("2024-03-31", "S1");
    const QString s2Closing = oracle("2024-03-31", "S2");
    db->Detach();

    struct Case
    {
        const char *name;
        std::function<void(TTurnoverByStoragesParams &)> setup;
        std::map<QString, std::map<QString, QString>> expect;
    };
    // Typed texts are given in lower case, one with spaces around it, and must still match. "sup2"
    // gives the same 470 as the supplier detail, and no returns, since those 50 belong to SUP1.
    const Case cases[] = {
        {"finance typed", [](TTurnoverByStoragesParams &p) { p.FinanceText = QStringLiteral(" fin "); },
         {{org("S1"), {{"BAL1_SUMMARY_SUP", "1250"}}}}},
        {"supplier typed", [](TTurnoverByStoragesParams &p) { p.SupplierText = QStringLiteral("sup2"); },
         {{org("S1"), {{"IN_SUMMARY_SUP", "470"}, {"BAL2_SUMMARY_SUP", "470"}, {"IN_RET_SUMMARY_SUP", ""}}}}},
        {"goods set", [&](TTurnoverByStoragesParams &p) { p.GoodsSets = &set; },
         {{org("S1"), {{"BAL1_SUMMARY_SUP", s1Opening}, {"BAL2_SUMMARY_SUP", s1Closing}}},
          {org("S2"), {{"BAL2_SUMMARY_SUP", s2Closing}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome r;
        run(r, c.setup);
        for (const auto &[key, cols] : c.expect) {
            SCOPED_TRACE(key.toStdString());
            ASSERT_TRUE(r.rows.count(key));
            for (const auto &[col, value] : cols)
                EXPECT_EQ(r.rows[key][col], value) << col.toStdString();
        }
    }
    // If the set filtered nothing, the opening balance would be the full 1250 and the goods case
    // would prove nothing.
    EXPECT_NE(s1Opening, QStringLiteral("1250")) << "the goods set must leave some lots out";
}

TEST_F(turnover_storages_Query, HidingStoragesWithoutData)
{
    // A storage S3 whose only lot came in and went out in January: no amount in March.
    const QString copy = seededPath(true);
    {
        auto db = testdb::Attach(copy);
        fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
            tr->StartTransaction();
            // Each insert returns its new id, which the later statements need as a reference. The
            // text passed in must therefore not have a returning clause of its own.
            auto id = [&](const QString &sql, const fb::VarArr &v) { return fb::QueryValue(tr, sql + " returning id", v); };
            const Variant s3 = id("insert into orgs (code, name, is_storage) values ('S3', 'Орг S3', 1)", {});
            const Variant g = Variant(seed()[QStringLiteral("G10")]);
            const Variant doc = id("insert into in_invoices (number_doc, date_doc, date_shipping, id_storage, id_orgs, doc_status) "
                                   "values (31, '2024-01-10', '2024-01-10', ?, ?, 1)",
                                   {s3, Variant(seed()[QStringLiteral("SUP1")])});
            // The card and the receipt row refer to each other, so the card goes in first without
            // its row and is updated once the row has an id.
            const Variant card = id("insert into cards (id_goods) values (?)", {g});
            const Variant row = id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                   "price, price_out, nds, nds_out) values (?, ?, ?, 2, 1, 10, 12, 10, 10)",
                                   {doc, g, card});
            fb::QueryValue(tr, "update cards set id_in_invoices_rows = ? where id = ? returning id", {row, card});
            // Issues the same quantity of 2 that came in on 10 January, so the lot is used up
            // before March begins.
            const Variant out = id("insert into out_invoices (number_doc, date_doc, date_shipping, id_storage, id_doc_reasons, "
                                   "doc_status) values (32, '2024-01-20', '2024-01-20', ?, ?, 1)",
                                   {s3, Variant(seed()[QStringLiteral("R_SALE")])});
            id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, nds) "
               "values (?, ?, ?, 2, 1, 12, 10)",
               {out, row, g});
            // A selectable procedure does its work while its rows are fetched, and count(*)
            // fetches them all. It runs after the inserts, in the same transaction, so it sees the
            // new documents.
            fb::QueryValue(tr, "select count(*) from set_goods_balances(null, 0)", {});
            // The report uses another connection and could not see uncommitted rows.
            tr->Commit();
        });
        db->Detach();
    }
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide);
        // The fixture's run() connects to the common seed, so its steps are repeated here against
        // the copy.
        connect(copy);
        Outcome r;
        TTurnoverByStoragesParams p;
        p.MinDate = day(2024, 3, 1);
        p.MaxDate = day(2024, 3, 31);
        p.HideEmpty = hide;
        MemDataSet result;
        auto *t = new TOborotSummaryStoragesDBThread(true, enFibPlus);
        BuildTurnoverByStoragesBlock(*t, p);
        t->CDS_SUMMARY = &r.totals;
        t->SetReturnData(&result);
        t->OnTerminate = [&](TDBThread *) { r.error = t->ExceptionMessage(); };
        QPointer<TDBThread> ptr(t);
        t->start();
        ASSERT_TRUE(WaitFor([&] { return ptr.isNull(); }));
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // A list and not a map, so a storage that came twice would show up in the comparison.
        QStringList names;
        for (result.First(); !result.Eof(); result.Next())
            names << result.FieldByName(QStringLiteral("NAME"))->AsString();
        // Row order is not under test here, so both sides are compared in sorted order.
        names.sort();
        // S3 appears with no amount in March when hiding is off, and only the option removes it.
        EXPECT_EQ(names, hide ? QStringList({org("S1"), org("S2")}) : QStringList({org("S1"), org("S2"), org("S3")}));
    }
}
