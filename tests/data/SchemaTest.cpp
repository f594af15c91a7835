// The base schema's database function ZVROUNDTO.
#include "FbClient.h"
#include "FbStatement.h"
#include "Rounding.h"
#include "TestDatabase.h"

using namespace fb;

class data_Schema : public DbTest
{
protected:
    // Runs the database function once in a transaction of its own, so it sees whatever setDefault
    // committed before. The result is read before the commit.
    double round(double v, int digit, int mode)
    {
        Transaction tr(nullptr, db());
        Statement q(nullptr, &tr);
        q.SetSQL(QStringLiteral("select zvroundto(:v, :d, :m) from rdb$database"));
        q.SetParam(0, v);
        q.SetParam(1, digit);
        q.SetParam(2, mode);
        q.Execute();
        double r = q.Value(0).toDouble();
        tr.Commit();
        return r;
    }
    // Changes the rounding mode that the function uses when it is called with mode 100. The commit
    // makes the change visible to the next round() call.
    void setDefault(const Variant &mode)
    {
        Transaction tr(nullptr, db());
        Statement q(nullptr, &tr);
        q.SetSQL(QStringLiteral("update db_vars set defaultroundparam = :m"));
        q.SetParam(0, mode);
        q.Execute();
        tr.Commit();
    }
};

TEST_F(data_Schema, ZvRoundToFollowsTheProgramsRoundingRules)
{
    struct Case
    {
        double value;
        int digit, mode;
        double expected;
    };
    // The digit is a power of ten: -2 keeps hundredths, 2 keeps hundreds. On a tie mode 1 goes
    // away from zero, -1 towards zero and 0 to the even neighbour (2.5 gives 2, 3.5 gives 4); mode
    // 2 cuts off. The double 2.675 lies slightly below the tie but must still count as one.
    const Case cases[] = {
        {2.675, -2, 1, 2.68}, {2.675, -2, -1, 2.67}, {2.5, 0, 0, 2},     {3.5, 0, 0, 4},
        {-2.5, 0, 1, -3},     {-2.99, 0, 2, -2},     {1250, 2, 0, 1200}, {1.231, -2, 1, 1.23},
        {2.5, 0, -1, 2},      {2.5, 0, 1, 3},        {2.99, 0, 2, 2},    {1234.5, 2, 0, 1200},
        {1350, 2, 0, 1400},   {2.5, 0, 7, 2},        {-2.5, 0, 0, -2},   {-2.675, -2, -1, -2.67},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(round(c.value, c.digit, c.mode), c.expected) << c.value << " " << c.digit << " " << c.mode;
        EXPECT_EQ(round(c.value, c.digit, c.mode), zvRoundTo(c.value, c.digit, c.mode)) << c.value;
    }

    setDefault(1);
    // 0.125 is an exact tie in binary, so the result shows the default mode alone: 0.13 for 1,
    // 0.12 for 0. A default of 100 or null also gives 0.12.
    EXPECT_DOUBLE_EQ(round(0.125, -2, 100), 0.13);
    setDefault(0);
    EXPECT_DOUBLE_EQ(round(0.125, -2, 100), 0.12);
    setDefault(100);
    EXPECT_DOUBLE_EQ(round(0.125, -2, 100), 0.12);
    setDefault(Variant::null());
    EXPECT_DOUBLE_EQ(round(0.125, -2, 100), 0.12);
}

TEST_F(data_Schema, ZvRoundToInTheDatabaseEqualsTheProgramsBitForBit)
{
    // Values near decimal ties of several magnitudes, every mode, several digits.
    Transaction tr(nullptr, db());
    // One statement serves all the cases; only its parameters change between executions.
    Statement q(nullptr, &tr);
    q.SetSQL(QStringLiteral("select zvroundto(:v, :d, :m) from rdb$database"));
    int checked = 0;
    for (int k = -2000; k <= 2000; k += 7) {
        for (double scale : {0.001, 0.0005, 1.0, 12.5}) {
            // The remainder shifts v by up to 2e-13 either way, so values just beside a tie are
            // tried as well as the tie itself.
            double v = k * scale + (k % 3) * 1e-13;
            for (int digit : {-4, -2, 0, 1})
                for (int mode : {-1, 0, 1, 2, 5}) {
                    q.SetParam(0, v);
                    q.SetParam(1, digit);
                    q.SetParam(2, mode);
                    q.Execute();
                    double db = q.Value(0).toDouble();
                    // Exact comparison without tolerance; the first difference ends the test.
                    ASSERT_EQ(db, zvRoundTo(v, digit, mode)) << v << " " << digit << " " << mode;
                    ++checked;
                }
        }
    }
    // 572 values of k, 4 scales, 4 digits and 5 modes make 45760 checks, so this fails if the
    // loops are cut down by mistake.
    EXPECT_GT(checked, 40000);
    tr.Commit();
}
