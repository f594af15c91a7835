// Plan against fact by goods on the reports seed: the period rules with an injected today, the
// EXECUTE BLOCK of both twins over plans written here, the quantity filter's joins, the
// counterparty tree and the month columns.
#include "FbOneCall.h"
#include "DBThread.h"
#include "GoodsPlanReportBlock.h"
#include "GoodsPlansSeed.h"
#include "MemDataSet.h"
#include "ReportsFixture.h"
#include "WorkScope.h"

#include <QDate>
#include <QPointer>
#include <QRegularExpression>
#include <cmath>

namespace {

DateTime planDate(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

QString planText(Field *f)
{
    if (f->IsNull())
        return QString();
    if (f->IsFloatField() || f->IsBCDField())
        return QString::number(qRound64(f->AsFloat() * 10000) / 10000.0, 'f', 4).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    return f->AsString();
}

} // namespace

class cross_GoodsPlanReport : public ReportsTest
{
protected:
    QString plannedPath()
    {
        const QString path = seededPath(true);
        AddGoodsPlans(path, seed());
        return path;
    }
    QStringList run(const TGoodsPlanReportParams &p, const QString &path, const QStringList &fields)
    {
        connect(path);
        MemDataSet result;
        auto *t = new TDBThread(true, enUIB);
        t->SetReturnData(&result);
        BuildGoodsPlanReportSQL(p, *t);
        const QString sql = t->SQLText;
        QString error;
        t->OnTerminate = [&](TDBThread *) { error = t->ExceptionMessage(); };
        QPointer<TDBThread> guard(t);
        t->start();
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString() << "\n" << sql.toStdString();
        QStringList out;
        if (!result.Active())
            return out;
        for (result.First(); !result.Eof(); result.Next()) {
            QStringList r;
            for (const QString &f : fields)
                r << planText(result.FieldByName(f));
            out << r.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_F(cross_GoodsPlanReport, PeriodRules)
{
    const DateTime today = planDate(2024, 4, 15);
    const auto earliest = [](DateTime d) { return std::max(d, planDate(2024, 2, 10)); };
    const struct
    {
        const char *name;
        DateTime start;
        int months;
        DateTime S;
        int M;
        QString warning;
    } cases[] = {
        {"empty start and months", 0, 0, planDate(2024, 4, 1), 1, QString()},
        {"a start in the current month", planDate(2024, 4, 9), 0, planDate(2024, 4, 1), 1, QString()},
        {"a start in May", planDate(2024, 5, 2), 1, 0, 0, QStringLiteral("Дата начала больше текущей даты")},
        {"a start before the earliest visible date", planDate(2023, 12, 5), 0, planDate(2024, 2, 1), 2, QString()},
        {"months kept", planDate(2024, 3, 17), 5, planDate(2024, 3, 1), 5, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TGoodsPlanPeriod p = GoodsPlanPeriod(c.start, c.months, today, earliest);
        EXPECT_EQ(p.Warning, c.warning);
        if (!c.warning.isEmpty())
            continue;
        EXPECT_EQ(p.Start, c.S);
        EXPECT_EQ(p.Months, c.M);
    }
    EXPECT_EQ(GoodsPlanPeriod(0, 0, today, [](DateTime) { return DateTime(0); }).Warning,
              QStringLiteral("Не указана начальная дата"));
    EXPECT_EQ(GoodsPlanMonthStart(planDate(2024, 1, 1), 2), planDate(2024, 2, 1));
    EXPECT_EQ(GoodsPlanMonthEnd(planDate(2024, 1, 1), 2), planDate(2024, 2, 29));
}

TEST_F(cross_GoodsPlanReport, PlanAgainstFactByMonth)
{
    const QString path = plannedPath();
    TGoodsPlanReportParams p;
    p.Start = planDate(2024, 3, 1);
    p.Months = 2;
    const QStringList fields = {"CODE", "QUANTITY", "QUANTITY_PLAN", "QUANTITY_DIFF", "PRICE_PLAN", "QUANTITY_1",
                                "QUANTITY_PLAN_1", "QUANTITY_DIFF_1", "QUANTITY_2", "QUANTITY_PLAN_2", "QUANTITY_DIFF_2"};
    // Sales in March: G10 3 (BUY1) + 2 (transfer) + 1 (cash), G20 2; none in April.
    EXPECT_EQ(run(p, path, fields),
              QStringList({"C1||2|-2||||0||2|-2", "A1|6|6|0|120|6|6|0|||0", "B1|2|4|-2||2|4|-2|||0"}));
    p.FilterQNT = 1;
    EXPECT_EQ(run(p, path, {"CODE"}), QStringList({"C1", "A1", "B1"}));
    p.FilterQNT = 2;
    EXPECT_EQ(run(p, path, {"CODE"}), QStringList({"A1", "B1"}));
    // The purchase twin: receipts against the purchase plan.
    p.Kind = TGoodsPlanKind::In;
    p.FilterQNT = 0;
    p.Months = 1;
    EXPECT_EQ(run(p, path, {"CODE", "QUANTITY", "QUANTITY_PLAN", "QUANTITY_DIFF"}),
              QStringList({"C1|1.5||1.5", "A1|6|3|3", "B1|1||1"}));
    // Months that do not start on the first: month 1 runs from 21.01 to 20.02 and holds the
    // receipt of its last day (IN1: G10 10, G20 5), month 2 from 21.02 to 20.03 the rest of March
    // (G10 4 + 2, G20 1, G0 3/2) and the purchase plan of 01.03.
    p.Start = planDate(2024, 1, 21);
    p.Months = 2;
    EXPECT_EQ(run(p, path, fields),
              QStringList({"C1|1.5||1.5||||0|1.5||1.5", "A1|16|3|13||10||10|6|3|3", "B1|6||6||5||5|1||1"}));
}
