/*
 * Condenses a turnover result into one summary row per kind of balance, receipt or issue. Names
 * are the only link between the two datasets: a cell name with the kind's code in front is the
 * result column it is added up from. Build resolves those columns, recreates the totals dataset,
 * then walks the result once per kind. The field definitions and the summed names draw on the same
 * rate families, so both must change together.
 */
#include "TurnoverTotals.h"

#include "Currency.h"
#include "DataSet.h"
#include "Field.h"
#include "MemDataSet.h"

#include <QStringList>

namespace {

// SummedFields recognises the last suffix by its text, so renaming it means changing the test
// there too.
const char *const Prices[] = {"_SUP", "_IN", "_OUT", "_OUT1"};

// The three families written per rate and once more for the rates outside the list ("X").
QStringList FamilyFields(const QString &rate)
{
    // Three families by four prices: rate "10" gives twelve names, from SUMMARY_NDS10_SUP to
    // SUMMARY_G_WO_NDS10_OUT1.
    QStringList r;
    for (const char *family : {"SUMMARY_NDS", "SUMMARY_G_NDS", "SUMMARY_G_WO_NDS"})
        for (const char *price : Prices)
            r << QLatin1String(family) + rate + QLatin1String(price);
    return r;
}

QStringList AllFamilyFields(const std::vector<int> &NDSArr)
{
    QStringList r;
    // The sign is dropped, so -10 and 10 give the same names; the list must not hold both.
    for (int rate : NDSArr)
        r << FamilyFields(QString::number(rate < 0 ? -rate : rate));
    r << FamilyFields(QStringLiteral("X"));
    return r;
}

} // namespace

const std::vector<TTurnoverTotals::RowKind> &TTurnoverTotals::Rows()
{
    // DataType plus an underscore is the column prefix in the result, so these codes must match
    // the aliases of the statement.
    static const std::vector<RowKind> rows = {
        {"Остаток входящий", "BAL1", false},
        {"Остаток исходящий", "BAL2", false},
        {"Приходы итого", "IN_ALL", false},
        {"Приходы первичные", "IN", false},
        {"Приходы перебросом", "IN_TR", false},
        {"Приходы возвратом", "IN_RET", false},
        {"Расходы итого", "OUT_ALL", true},
        {"Расходы внешние", "OUT", true},
        {"Расходы перебросом", "OUT_TR", true},
        {"Расходы возвратом", "OUT_RET", true},
        {"Расходы (дополнительно)", "OUT_ADV", true},
    };
    return rows;
}

void TTurnoverTotals::DefineFields(MemDataSet &Totals, const std::vector<int> &NDSArr)
{
    // The dataset is closed before its definitions change; they are rebuilt from nothing because
    // the rate list may differ from the last call.
    Totals.Close();
    FieldDefs &defs = Totals.GetFieldDefs();
    defs.Clear();
    defs.Add(QStringLiteral("NAME"), ftString, 200);
    defs.Add(QStringLiteral("DATA_TYPE"), ftString, 10);
    for (const char *name : {"SUMMARY_SUP", "SUMMARY_IN", "SUMMARY_OUT", "SUMMARY_OUT1", "SUMMARY_MARGIN"})
        defs.Add(QLatin1String(name), ftCurrency);
    defs.Add(QStringLiteral("PERCENT_MARGIN"), ftFloat);
    for (const char *name : {"SUMMARY_NDS_SUP", "SUMMARY_NDS_IN", "SUMMARY_NDS_OUT", "SUMMARY_NDS_OUT1",
                             "OUT_SUMMARY_SURCHARGE", "OUT_PERCENT_SURCHARGE"})
        defs.Add(QLatin1String(name), ftCurrency);
    for (const QString &name : AllFamilyFields(NDSArr))
        defs.Add(name, ftCurrency);
}

QStringList TTurnoverTotals::SummedFields(const std::vector<int> &NDSArr, bool issue)
{
    QStringList r = {QStringLiteral("SUMMARY_SUP"), QStringLiteral("SUMMARY_IN"), QStringLiteral("SUMMARY_OUT")};
    if (issue)
        r << QStringLiteral("SUMMARY_OUT1");
    r << QStringLiteral("SUMMARY_MARGIN") << QStringLiteral("SUMMARY_NDS_SUP") << QStringLiteral("SUMMARY_NDS_IN")
      << QStringLiteral("SUMMARY_NDS_OUT");
    if (issue)
        r << QStringLiteral("SUMMARY_NDS_OUT1");
    // Balance and receipt rows take nine of a rate's twelve names, as the three ending in _OUT1
    // are left out.
    for (const QString &name : AllFamilyFields(NDSArr))
        if (issue || !name.endsWith(QLatin1String("_OUT1")))
            r << name;
    return r;
}

void TTurnoverTotals::Build(DataSet &Result, const std::vector<int> &NDSArr, MemDataSet &Totals)
{
    // Every source column is looked up first, so a missing one leaves no half-made totals.
    struct Cell
    {
        QString Target;
        Field *Source;
    };
    // Runs parallel to Rows(): plan[k] belongs to Rows()[k], and later sums[c] to plan[k][c].
    std::vector<std::vector<Cell>> plan;
    for (const RowKind &kind : Rows()) {
        std::vector<Cell> cells;
        // For example, IN_TR and SUMMARY_SUP give the source column IN_TR_SUMMARY_SUP.
        const QString prefix = QLatin1String(kind.DataType) + QLatin1Char('_');
        for (const QString &name : SummedFields(NDSArr, kind.Issue))
            cells.push_back({name, Result.FieldByName(prefix + name)});
        plan.push_back(std::move(cells));
    }

    DefineFields(Totals, NDSArr);
    Totals.CreateDataSet();
    Totals.SetLogChanges(false);

    for (size_t k = 0; k < Rows().size(); ++k) {
        const RowKind &kind = Rows()[k];
        std::vector<Currency> sums(plan[k].size());
        bool any = false;
        // The cursor is rewound for each kind, so the result is read eleven times.
        Result.First();
        while (!Result.Eof()) {
            any = true;
            for (size_t c = 0; c < plan[k].size(); ++c)
                sums[c] += plan[k][c].Source->AsCurrency();
            Result.Next();
        }

        Totals.Append();
        Totals.FieldByName(QStringLiteral("NAME"))->SetAsString(QString::fromUtf8(kind.Caption));
        Totals.FieldByName(QStringLiteral("DATA_TYPE"))->SetAsString(QLatin1String(kind.DataType));
        if (any)
            for (size_t c = 0; c < plan[k].size(); ++c)
                Totals.FieldByName(plan[k][c].Target)->SetAsCurrency(sums[c]);

        // Both are read back from the row being filled; with purchase 200 and sale 250 the margin
        // is 25 percent. A zero purchase sum leaves the percentage Null, which avoids dividing by
        // zero.
        const Currency sup = Totals.FieldByName(QStringLiteral("SUMMARY_SUP"))->AsCurrency();
        const Currency out = Totals.FieldByName(QStringLiteral("SUMMARY_OUT"))->AsCurrency();
        if (!sup.isZero())
            Totals.FieldByName(QStringLiteral("PERCENT_MARGIN"))->SetAsFloat((out.toDouble() / sup.toDouble() - 1) * 100);
        // With sale 90 against a planned 100 the surcharge is -10 and its percentage -10. An empty
        // result still gets a surcharge of 0 here, while the percentage stays Null.
        if (kind.Issue) {
            const Currency out1 = Totals.FieldByName(QStringLiteral("SUMMARY_OUT1"))->AsCurrency();
            Totals.FieldByName(QStringLiteral("OUT_SUMMARY_SURCHARGE"))->SetAsCurrency(out - out1);
            if (!out1.isZero())
                Totals.FieldByName(QStringLiteral("OUT_PERCENT_SURCHARGE"))
                    ->SetAsCurrency(Currency::fromDouble((out.toDouble() / out1.toDouble() - 1) * 100));
        }
        Totals.Post();
    }
    Totals.First();
    Result.First();
}
