// The takings statement over a day of receipts and a return: grouping by the ticked keys, each
// group's totals against sums of the stored rows by plain SQL, afternoon counts, the reason
// filter and the user rule.
#include "RosnSummaryFixture.h"

#include "MemDataSet.h"
#include "TestDatabase.h"

#include <QRegularExpression>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// Group key (as text) → sales and returns of the group.
struct Sums
{
    // Both start at zero, so a group that has only sales or only returns still compares correctly.
    Currency Sales, Returns;
    bool operator==(const Sums &o) const { return Sales == o.Sales && Returns == o.Returns; }
};
// Lets the test framework print the sums as text when two maps differ.
std::ostream &operator<<(std::ostream &os, const Sums &s)
{
    return os << s.Sales.toPlainString().toStdString() << "/" << s.Returns.toPlainString().toStdString();
}

} // namespace

// Adds two routes to the same map of group key to sums: Expected asks the tables directly, Got
// reads the result of the statement under test. Both write a null key as "-", so a plain map
// comparison finds missing groups, extra groups and wrong sums.
class retail_summary_sql : public retail_summary
{
protected:
    // The independent sums by a key expression of the sales and the returns parts.
    std::map<QString, Sums> Expected(const QString &salesKey, const QString &returnsKey)
    {
        // Sales and returns are summed by separate queries and meet in the map. Joining them in
        // one query would multiply rows.
        std::map<QString, Sums> m;
        // The key is a column expression, which cannot be bound as a parameter, so it is put into
        // the text. There is no date condition: the fixture stores its receipts on one day.
        const Variant s = uib::UIBQueryValues2DDB(
            u"select coalesce(cast(%1 as varchar(30)), '-'), sum(r.summary_price) from out_invoices a join doc_reasons o on "
            "o.id = a.id_doc_reasons join out_invoices_rows r on r.id_out_invoices = a.id left join goods_attributes ga on "
            "ga.id_goods = r.id_goods and ga.id_storage = a.id_storage where o.is_cash_reason = 1 group by 1"_s.arg(salesKey),
            {}, db());
        // An empty result comes back as null and has no dimensions to count. Otherwise the first
        // index is the column and the second the record.
        for (int i = 0; !s.isNull() && i < s.count(2); ++i)
            m[s.at(0, i).toString()].Sales = s.at(1, i).toCurrency();
        // Returns are incoming documents, told from other incoming ones by a cash reason of
        // invoice type 2.
        const Variant r = uib::UIBQueryValues2DDB(
            u"select coalesce(cast(%1 as varchar(30)), '-'), sum(r.summary_price) from in_invoices a join doc_reasons o on "
            "o.id = a.id_doc_reasons join in_invoices_rows r on r.id_in_invoices = a.id left join goods_attributes ga on "
            "ga.id_goods = r.id_goods and ga.id_storage = a.id_storage where o.is_cash_reason = 1 and o.invoice_type = 2 "
            "group by 1"_s.arg(returnsKey),
            {}, db());
        for (int i = 0; !r.isNull() && i < r.count(2); ++i)
            m[r.at(0, i).toString()].Returns = r.at(1, i).toCurrency();
        return m;
    }
    // Leaves the data set at its end. A key met twice would overwrite its first sums, so the
    // caller also checks the record count.
    static std::map<QString, Sums> Got(MemDataSet &d, const QString &key)
    {
        std::map<QString, Sums> m;
        for (d.First(); !d.Eof(); d.Next()) {
            Field *k = d.FieldByName(key);
            Sums &s = m[k->IsNull() ? u"-"_s : k->AsString()];
            // Going through Currency rounds the floating value, which makes the exact comparison
            // in Sums possible.
            s.Sales = Currency::fromDouble(d.FieldByName(u"SUMMARY"_s)->AsFloat());
            s.Returns = Currency::fromDouble(d.FieldByName(u"SUMMARY_VOZ"_s)->AsFloat());
        }
        return m;
    }
};

TEST_F(retail_summary_sql, GroupsByTheTickedKeysWithTotalsOfTheStoredRows)
{
    // Boxes give two groups because the returned goods share box B2 with their sale. The sales
    // have two sections and two users, so the third group in those cases comes from the return.
    struct
    {
        std::vector<TRosnDetail> keys;
        QString field, salesKey, returnsKey;
        int records;
    } cases[] = {
        {{rdNNBox}, u"BOX"_s, u"ga.box"_s, u"ga.box"_s, 2},
        {{rdCashSection}, u"CASH_SECTION"_s, u"r.cash_section"_s, u"r.cash_section"_s, 3},
        {{rdUsers}, u"ID_DB_USERS_CREATE"_s, u"a.id_db_users_create"_s, u"a.id_db_users_create"_s, 3},
        {{}, u"SUMMARY_ITOG"_s, u"'-'"_s, u"'-'"_s, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        // A new filter for each case keeps the keys ticked earlier from adding up.
        TRosnSummaryFilter f = Day();
        for (TRosnDetail k : c.keys)
            f.Details[k] = true;
        MemDataSet d;
        Run(f, d);
        EXPECT_EQ(d.RecordCount(), c.records);
        if (c.keys.empty()) {
            // Sales are 90 + 100 + 100 + 100 = 390, and less the return of 100 that leaves 290.
            // The discount is -10 for G sold at 90 instead of 100 and -20 for G2 at 100 instead of
            // 120. The return does not reduce it.
            EXPECT_EQ(Currency::fromDouble(d.FieldByName(u"SUMMARY"_s)->AsFloat()), Currency::fromInt(390));
            EXPECT_EQ(Currency::fromDouble(d.FieldByName(u"SUMMARY_VOZ"_s)->AsFloat()), Currency::fromInt(100));
            EXPECT_EQ(Currency::fromDouble(d.FieldByName(u"SUMMARY_ITOG"_s)->AsFloat()), Currency::fromInt(290));
            EXPECT_EQ(Currency::fromDouble(d.FieldByName(u"SUMMARY_DISCOUNT"_s)->AsFloat()), Currency::fromInt(-30));
            continue;
        }
        // For boxes this means B1 with 290 sold and nothing returned, B2 with 100 sold and 100
        // returned.
        EXPECT_EQ(Got(d, c.field), Expected(c.salesKey, c.returnsKey));
    }
}

TEST_F(retail_summary_sql, AfternoonReceiptCountsOnceAndItsRowsThrice)
{
    TRosnSummaryFilter f = Day();
    f.CallSummPM = true;
    MemDataSet d;
    Run(f, d);
    ASSERT_EQ(d.RecordCount(), 1);
    auto i = [&](const char *n) { return d.FieldByName(QString::fromLatin1(n))->AsLargeInt(); };
    // Documents and rows are counted over sales alone: the return is in neither number.
    EXPECT_EQ(i("COUNT_DOCS"), 2);
    EXPECT_EQ(i("COUNT_DOCS_PM"), 1);
    EXPECT_EQ(i("COUNT_ROWS"), 4);
    EXPECT_EQ(i("COUNT_ROWS_PM"), 3);
    // The return at 12:00: one of 100.00 from a lot listed at 120.00.
    EXPECT_EQ(Currency::fromDouble(d.FieldByName(u"SUMMARY_VOZ"_s)->AsFloat()), Currency::fromInt(100));
    EXPECT_EQ(Currency::fromDouble(d.FieldByName(u"SUMMARY_VOZ_OUT"_s)->AsFloat()), Currency::fromInt(120));
    // The return is stamped exactly 12:00, so noon already belongs to the afternoon.
    EXPECT_EQ(Currency::fromDouble(d.FieldByName(u"SUMMARY_VOZ_PM"_s)->AsFloat()), Currency::fromInt(100));
    const TRosnSummaryTotals t = RosnSummaryTotals(d);
    EXPECT_EQ(t.Itog(), Currency::fromInt(290));
    // Receipt B sold 300 after noon, less the 100 returned.
    EXPECT_EQ(t.ItogPM(), Currency::fromInt(200));
    // Averages are per sales receipt: 390 / 2 = 195, and 4 rows / 2 = 2.
    EXPECT_EQ(t.AvgSumma(), Currency::fromInt(195));
    EXPECT_DOUBLE_EQ(t.AvgRows(), 2.0);

    // Without the afternoon box its columns are typed nulls.
    f.CallSummPM = false;
    MemDataSet n;
    Run(f, n);
    EXPECT_TRUE(n.FieldByName(u"COUNT_DOCS_PM"_s)->IsNull());
}

TEST_F(retail_summary_sql, ReasonBoxesSelectSalesByTheirSettings)
{
    // Ties the "BN" setting to the reason of receipt B, which is what the box with index 1 looks
    // up.
    dm()->Ini()->SetDefaultOsnov(u"BN"_s, QString(), Cash2);
    struct
    {
        int box; // index in the reason boxes; -1 none
        qint64 docs;
    } cases[] = {{-1, 2}, {1, 1}, {0, 0}}; // "Бн" has receipt B's reason; "Нал" has no setting
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        TRosnSummaryFilter f = Day();
        if (c.box >= 0)
            f.Reasons[c.box] = true;
        MemDataSet d;
        Run(f, d);
        // A ticked box whose setting is missing selects no sales at all. It does not fall back to
        // showing them all.
        EXPECT_EQ(d.FieldByName(u"COUNT_DOCS"_s)->AsLargeInt(), c.docs);
        EXPECT_EQ(Currency::fromDouble(d.FieldByName(u"SUMMARY_VOZ"_s)->AsFloat()), Currency::fromInt(100)) << "returns still show";
    }
}

TEST_F(retail_summary_sql, TypedFiltersAreParameters)
{
    TRosnSummaryFilter f = Day();
    // The quote would end a string literal if the text were pasted into the statement. As a bound
    // value it is just a name that no user has.
    f.UserText = u"Иван' or 1=1 --"_s;
    TRosnSummaryStatement st = BuildRosnSummaryStatement(f, dm()->Ini());
    EXPECT_FALSE(st.Text().contains(u"Иван"_s));
    MemDataSet d;
    Run(f, d);
    EXPECT_EQ(d.FieldByName(u"COUNT_DOCS"_s)->AsLargeInt(), 0);
    f.UserText = u"Иван"_s;
    MemDataSet d2;
    Run(f, d2);
    // Part of a name is enough: the text matches the user of receipt A only.
    EXPECT_EQ(d2.FieldByName(u"COUNT_DOCS"_s)->AsLargeInt(), 1);
}

TEST_F(retail_summary_sql, UserWithoutTheRightGetsHimselfBack)
{
    // Without the right, another user's id is replaced by one's own and a warning is shown. Zero,
    // meaning no user picked, passes unchanged and without a warning.
    struct
    {
        qint64 picked;
        bool right;
        qint64 result;
        bool warned;
    } cases[] = {{U2, false, U1, true}, {0, false, 0, false}, {U1, false, U1, false}, {U2, true, U2, false}};
    for (const auto &c : cases) {
        // Alerts pile up in the port, so they are cleared to judge each case by itself.
        FPort->Clear();
        EXPECT_EQ(RosnSummaryCheckUser(c.picked, U1, c.right), c.result);
        EXPECT_EQ(!Alerts().isEmpty(), c.warned);
    }
}

TEST_F(retail_summary_sql, IsqlSumsAgreeWithTheWholeDay)
{
    MemDataSet d;
    Run(Day(), d);
    // The values and the path are copied out now, because the connection is closed before isql
    // runs.
    const QString sales = d.FieldByName(u"SUMMARY"_s)->AsString(), back = d.FieldByName(u"SUMMARY_VOZ"_s)->AsString();
    const QString file = path();
    // The desk goes before the connection, the same order as in the fixture's tear-down.
    desk.reset();
    CloseDM();
    const QString out = testdb::Isql(
        file, u"set list on; select (select sum(r.summary_price) from out_invoices_rows r join out_invoices a on a.id = "
              "r.id_out_invoices join doc_reasons o on o.id = a.id_doc_reasons where o.is_cash_reason = 1) as sales, "
              "(select sum(r.summary_price) from in_invoices_rows r join in_invoices a on a.id = r.id_in_invoices join "
              "doc_reasons o on o.id = a.id_doc_reasons where o.is_cash_reason = 1 and o.invoice_type = 2) as back "
              "from rdb$database;"_s);
    // In list mode isql prints the column name, padding and the value, here with four decimals.
    EXPECT_TRUE(out.contains(QRegularExpression(u"SALES\\s+390\\.0000"_s))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(u"BACK\\s+100\\.0000"_s))) << out.toStdString();
    EXPECT_EQ(sales.toDouble(), 390);
    EXPECT_EQ(back.toDouble(), 100);
}
