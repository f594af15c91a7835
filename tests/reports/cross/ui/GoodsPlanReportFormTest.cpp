// The plan-against-fact windows on the reports seed with plans: a run of two months with its month
// columns, the quantity filter, one checked counterparty, the period rules with an injected today,
// fewer months dropping their columns, kept settings and a screenshot over twelve months.
#include "../../summaries/ReportsFixture.h"
#include "../GoodsPlansSeed.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "DateEdit.h"
#include "FormatSettings.h"
#include "GoodsInPlanReportUnit.h"
#include "GoodsOutPlanReportUnit.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "TreeViewHelper.h"
#include "zvDBGridControl.h"

#include <QComboBox>
#include <QDir>
#include <QSpinBox>

namespace {

// Opens the two plan-against-fact windows on a seeded database with plans and compares their rows,
// grid columns, warnings and kept settings with fixed values. SetUp writes the plans before
// connecting, and window() builds a form with a fixed today and nothing checked. A test then sets
// controls, calls Open(true) and reads the result through pfRows or pfColumns. Tests set NotSave
// where a window must not keep its values, while KeptSettings leaves it unset on its first window
// because the saved values are what it checks.
DateTime pfDay(int y, int m, int d) { return dt::EncodeDate(y, m, d); }

// Gives one text per row with the fields joined by a bar, so a whole result compares with a list
// of strings. The dataset is left at its end.
QStringList pfRows(MemDataSet *ds, const QStringList &fields)
{
    QStringList out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList r;
        for (const QString &f : fields) {
            Field *x = ds->FieldByName(f);
            // Null is tested first, so an empty cell stays distinct from 0: "C1|||0||2" has no
            // March fact or plan but a difference of 0. QString::number drops trailing zeros and
            // keeps six significant digits, enough for the small seed quantities.
            r << (x->IsNull() ? QString() : x->IsFloatField() || x->IsBCDField() ? QString::number(x->AsFloat()) : x->AsString());
        }
        out << r.join(QLatin1Char('|'));
    }
    return out;
}

// Field names are upper-cased so that their case does not matter to the comparison; the caption is
// kept as it is, bar included.
QStringList pfColumns(TzvDBGrid *g)
{
    QStringList r;
    for (int i = 0; i < g->Columns().Count(); ++i)
        r << g->Columns()[i]->FieldName().toUpper() + QLatin1Char('=') + g->Columns()[i]->Title().Caption;
    return r;
}

} // namespace

class cross_goods_plan_ui : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        const QString path = seededPath(true);
        // The plans go into the copy before anything connects to it, so the windows find them on
        // their first query.
        AddGoodsPlans(path, seed());
        connect(path);
    }
    // Sets the controls explicitly because a new form loads the settings kept by an earlier one. A
    // start or month count of 0 stands for an empty control.
    template <class T>
    std::unique_ptr<T> window(DateTime start, int months)
    {
        auto f = std::make_unique<T>();
        // The period rules compare with this date; with the real clock the expected starts and
        // month counts would change from day to day.
        f->Today = [] { return pfDay(2024, 4, 15); };
        f->EditDateStart->SetDate(start);
        f->EditMonths->setValue(months);
        f->EditFilterQNT->setCurrentIndex(0);
        // Nothing checked means no restriction: the first run lists goods of all counterparties,
        // and checking one narrows it.
        GetHelper(f->ListOrgs, true)->SetCheckedAll(mctUncheck);
        GetHelper(f->ListDocReasons, true)->SetCheckedAll(mctUncheck);
        return f;
    }
    qint64 id(const char *n) const { return seed()[QString::fromLatin1(n)]; }
};

// One window is reused throughout: each step changes a control and opens the report again, so a
// step must undo whatever would disturb the next.
TEST_F(cross_goods_plan_ui, TwoMonthsOfPlanAgainstFact)
{
    auto f = window<TGoodsOutPlanReportForm>(pfDay(2024, 3, 1), 2);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Отчет по планам выручек поштучно"));
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    const QStringList fields = {"CODE", "QUANTITY_1", "QUANTITY_PLAN_1", "QUANTITY_DIFF_1", "QUANTITY_2", "QUANTITY_PLAN_2"};
    // The difference is fact minus plan: B1 sold 2 of 4 planned, so -2. C1 has only an April plan,
    // yet its row is present.
    EXPECT_EQ(pfRows(f->ResultDataSet(), fields), QStringList({"C1|||0||2", "A1|6|6|0||", "B1|2|4|-2||"}));
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(*f), "");
    QStringList cols = pfColumns(f->Grid);
    EXPECT_TRUE(cols.contains(QStringLiteral("QUANTITY_1=Март|по факту")));
    EXPECT_TRUE(cols.contains(QStringLiteral("QUANTITY_PLAN_2=Апрель|плановое")));
    EXPECT_TRUE(cols.contains(QStringLiteral("QUANTITY_DIFF_2=Апрель|разница")));
    EXPECT_EQ(f->PageControl->currentIndex(), 0);

    // The quantity filter.
    const struct
    {
        int index;
        // Index 2 drops C1, the goods item with a plan but no fact.
        QStringList codes;
    } filters[] = {{1, {"C1", "A1", "B1"}}, {2, {"A1", "B1"}}};
    for (const auto &c : filters) {
        SCOPED_TRACE(c.index);
        f->EditFilterQNT->setCurrentIndex(c.index);
        f->Open(true);
        EXPECT_EQ(pfRows(f->ResultDataSet(), {"CODE"}), c.codes);
    }

    // Fewer months drop the April columns.
    f->EditFilterQNT->setCurrentIndex(0);
    f->EditMonths->setValue(1);
    f->Open(true);
    cols = pfColumns(f->Grid);
    EXPECT_TRUE(cols.contains(QStringLiteral("QUANTITY_1=Март|по факту")));
    // The equals sign ends the field name, so "_2=" catches the fact, plan and difference columns
    // of the second month alike, and not a caption.
    for (const QString &c : cols)
        EXPECT_FALSE(c.contains(QStringLiteral("_2="))) << c.toStdString();

    // BUY1 checked alone: only its sales (G10 3) and its plans.
    GetHelper(f->ListOrgs, true)->SetChecked(id("BUY1"), csCheckedNormal);
    f->Open(true);
    // A1 falls from a fact of 6 over all counterparties to the 3 sold to BUY1, while its plan of 6
    // stays.
    EXPECT_EQ(pfRows(f->ResultDataSet(), {"CODE", "QUANTITY", "QUANTITY_PLAN"}), QStringList({"A1|3|6", "B1|2|4"}));
    f->NotSave = true;
}

TEST_F(cross_goods_plan_ui, PeriodRulesWithAnInjectedToday)
{
    // With today at 15 April, an empty period becomes one month from 1 April. A start of 20
    // February with no month count moves to 1 February and gives 2 months, April minus February.
    const struct
    {
        const char *name;
        DateTime start;
        int months;
        DateTime shownStart;
        int shownMonths;
        QString warning;
    } cases[] = {
        {"empty start and months", 0, 0, pfDay(2024, 4, 1), 1, QString()},
        {"a start in May", pfDay(2024, 5, 3), 1, pfDay(2024, 5, 3), 1, QStringLiteral("Внимание|Дата начала больше текущей даты")},
        {"months from the start to today", pfDay(2024, 2, 20), 0, pfDay(2024, 2, 1), 2, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Warnings of the previous case must go first, or the one about the May start would be
        // counted in the case after it.
        FPort->Clear();
        auto f = window<TGoodsInPlanReportForm>(c.start, c.months);
        f->Open(true);
        EXPECT_EQ(f->EditDateStart->Date(), c.shownStart);
        EXPECT_EQ(f->EditMonths->value(), c.shownMonths);
        EXPECT_EQ(Alerts(mtWarning), c.warning.isEmpty() ? QStringList() : QStringList{c.warning});
        // A warning stops the report: the window is not shown and the entered start stays as
        // typed.
        EXPECT_EQ(f->IsShown(), c.warning.isEmpty());
        f->NotSave = true;
    }
}

TEST_F(cross_goods_plan_ui, KeptSettings)
{
    {
        auto f = window<TGoodsInPlanReportForm>(pfDay(2024, 3, 1), 4);
        f->EditFilterQNT->setCurrentIndex(2);
        // Closing without NotSave stores the settings.
        f->close();
    }
    {
        // Built directly, since window() would overwrite the very values that should have been
        // loaded.
        TGoodsInPlanReportForm f;
        EXPECT_EQ(f.EditDateStart->Date(), pfDay(2024, 3, 1));
        EXPECT_EQ(f.EditMonths->value(), 4);
        EXPECT_EQ(f.EditFilterQNT->currentIndex(), 2);
        f.NotSave = true;
    }
}

TEST_F(cross_goods_plan_ui, ScreenshotOverTwelveMonths)
{
    // Twelve months from May 2023 end with April 2024, the month of the injected today.
    auto f = window<TGoodsOutPlanReportForm>(pfDay(2023, 5, 1), 12);
    f->resize(1400, 600);
    f->show();
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    // Lets pending layout and paint events run, so that the grab shows the filled grid.
    QCoreApplication::processEvents();
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(dir);
    // Only the writing of the picture is checked; its content is not compared with anything.
    EXPECT_TRUE(f->grab().save(dir + QStringLiteral("/GoodsOutPlanReportForm.png")));
    f->NotSave = true;
    f->hide();
}
