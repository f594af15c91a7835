// The VAT fragments that reports put into their queries give, in the database, the same
// amounts as the program's own VAT routine.
#include "FibHelpers.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

class grids_TaxSql : public DbTest
{
};

// Runs each generated expression on a real table and compares it with GetSummaryP for the same
// price, quantity and rate.
TEST_F(grids_TaxSql, VatPartFragmentsMatchTheProgramsAmounts)
{
    fib::FibExecSQLDB("create table t_vat (id integer, price numeric(18,4), q double precision, nds integer)", {}, db());
    struct Row { int id; double price; double q; int nds; };
    // The rows mix whole and fractional quantities with rates 20, 10 and 0, so the rounding steps
    // give different results: for row 1 RoundNDS 0 gives 30 × 20/120 = 5.00, RoundNDS 2 gives 3 ×
    // 1.67 = 5.01.
    const Row rows[] = {{1, 10.00, 3, 20}, {2, 123.45, 1.5, 10}, {3, 0.37, 7, 20}, {4, 99.99, 0.25, 10}, {5, 57.10, 13, 0}};
    for (const Row &r : rows)
        fib::FibExecSQLDB("insert into t_vat values (?, ?, ?, ?)",
                          {Variant(r.id), Variant(Currency::fromDouble(r.price)), Variant(r.q), Variant(r.nds)}, db());

    setDefaultRoundMode(0);
    for (int roundNDS : {0, 1, 2}) {
        TaxSettings s;
        s.RoundNDS = int16_t(roundNDS);
        setTaxSettings(s);
        // The expression is built after setTaxSettings because its rounding depends on the current
        // RoundNDS.
        const QString expr = GenVATSQL(stNDS, "price", "q", "nds", "", "", "");
        for (const Row &r : rows) {
            Variant v = fib::FIBQueryValueDB("select " + expr + " from t_vat where id = ?", {Variant(r.id)}, db());
            Currency expected = GetSummaryP(stNDS, Currency::fromDouble(r.price), r.q, r.nds);
            // Raw units of 1/10,000 are compared, so no tolerance hides a difference.
            EXPECT_EQ(v.toCurrency().raw(), expected.raw())
                << "RoundNDS " << roundNDS << " row " << r.id << ": " << expr.toStdString();
        }
    }
    setTaxSettings(TaxSettings());
}
