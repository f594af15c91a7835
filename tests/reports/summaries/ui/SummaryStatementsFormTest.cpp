// The summary sales statement windows on the reports seed: a run with its totals labels, the
// chart hand-off (bar with "Другие" rules, pie, the line of the days), the guard texts, the
// storages' forecast label and a screenshot of the by-storages window.
#include "../ReportsFixture.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "DateEdit.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "GraphUnit.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "OutSummaryGoodsDaysUnit.h"
#include "OutSummaryGoodsInOrgsUnit.h"
#include "OutSummaryGoodsOrgsUnit.h"
#include "OutSummaryGoodsStoragesUnit.h"
#include "PrivateProgramFolder.h"
#include "RegisterChartsWindows.h"

#include <QAbstractBarSeries>
#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineSeries>
#include <QPieSeries>
#include <QCheckBox>

namespace {

// Counts days from 30 December 1899, so that date is 0 and 1 March 2024 is 45352. A date that does
// not exist gives 0, as QDate::daysTo does for an invalid date.
DateTime sfDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// The chart windows opened since the last call, newest last.
QList<TGraphForm *> charts()
{
    // Only visible windows count, so a chart that has been closed drops out of the next call. The
    // pointers are borrowed: after closeCharts() an earlier list must not be used again.
    QList<TGraphForm *> r;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *g = qobject_cast<TGraphForm *>(w); g && g->isVisible())
            r << g;
    return r;
}
void closeCharts()
{
    for (TGraphForm *g : charts())
        g->close();
    // Deletions posted by close() normally wait for the event loop. Sending them here destroys
    // those windows at once, before the next chart is opened and counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Fixture for the statement windows. SetUp prepares the program-wide state and the seed
// connection, window() makes a form with its period filled in, and the tests then open the report
// and press the form's actions.
class summaries_ui_SummaryStatements : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        GetAppIniFile();
        // The label checks expect a decimal comma, as in "925,00", so the format has to be set
        // before a form writes its totals.
        SetProcessFormatSettings(RussianFormatSettings());
        // SetUp runs before each test of the same process, so the chart windows are registered
        // only when the lookup finds none.
        if (FindKnownForm(QStringLiteral("TLineGraphForm")).isEmpty())
            RegisterChartsWindows();
        connect(seededPath());
    }
    template <class T>
    std::unique_ptr<T> window()
    {
        // The form is neither opened nor shown here, which lets a test try the guards first. The
        // caller owns it. T needs the two date editors.
        auto f = std::make_unique<T>();
        f->EditMinDate->SetDate(sfDay(2024, 3, 1));
        f->EditMaxDate->SetDate(sfDay(2024, 3, 31));
        return f;
    }
};

TEST_F(summaries_ui_SummaryStatements, ByBuyersTotalsChartsAndGuards)
{
    auto f = window<TOutSummaryGoodsOrgsForm>();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Суммарная ведомость реализации по покупателям"));
    // The totals stay empty until a report is shown.
    for (QLabel *l : {f->LabSummaryOut, f->LabSummaryIn, f->LabSummaryInLast, f->LabNacenka, f->LabNacenkaPercent, f->LabDiscount,
                      f->LabDiscountPercent})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
    // Guards while nothing is shown.
    f->SpeedButtonGr->trigger();
    f->SpeedButtonPie->trigger();
    f->SpButtonPrint->trigger();
    // The three actions word their warnings differently, and the list is compared in the order
    // they were triggered: bar chart, pie, print.
    EXPECT_EQ(Alerts(mtWarning), (QStringList{QStringLiteral("Внимание|Не открыта таблица!"), QStringLiteral("Внимание|Таблица не открыта"),
                                              QStringLiteral("Внимание|Таблица не открыта!")}));
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    // The labels agree with each other: 925 - 700 = 225 for the margin.
    EXPECT_EQ(f->LabSummaryOut->text(), QStringLiteral("925,00"));
    EXPECT_EQ(f->LabSummaryIn->text(), QStringLiteral("700,00"));
    EXPECT_EQ(f->LabNacenka->text(), QStringLiteral("225,00"));
    EXPECT_EQ(f->LabDiscount->text(), QStringLiteral("5,00"));

    // The bar chart of "Наценка  (-)": three bars, the largest margin on top.
    f->EditOrder->setCurrentIndex(4);
    f->SpeedButtonGr->trigger();
    QList<TGraphForm *> open = charts();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->Title(), f->windowTitle());
    EXPECT_EQ(open[0]->TitleLines(), QStringList{QStringLiteral("Наценка")});
    QBarCategoryAxis *axis = nullptr;
    // Keeps the first category axis found. qobject_cast gives null for other axis types, so those
    // are passed over.
    for (QAbstractAxis *a : open[0]->Chart()->axes(Qt::Vertical))
        axis = axis ? axis : qobject_cast<QBarCategoryAxis *>(a);
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->categories().size(), 3);
    f->ResultDataSet()->First();
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(*f), "");
    // A vertical category axis runs from the bottom up, so the last category is the top bar. It
    // has to carry the name in the first row of the result, hence First() above.
    EXPECT_EQ(axis->categories().last(), f->ResultDataSet()->FieldByName(QStringLiteral("NAME"))->AsString());
    closeCharts();

    // The pie of the sale sums keeps every row above 0.
    f->EditOrder->setCurrentIndex(2);
    f->SpeedButtonPie->trigger();
    open = charts();
    // One window again, which holds only because the bar chart was closed first.
    ASSERT_EQ(open.size(), 1);
    auto *pie = qobject_cast<QPieSeries *>(open[0]->Chart()->series().first());
    ASSERT_TRUE(pie);
    double total = 0;
    for (QPieSlice *s : pie->slices())
        total += s->value();
    // Whole numbers of this size are exact in a double, so plain equality works. The sum is 5
    // below the 925 of the sales label, the same 5 as in the discount label.
    EXPECT_EQ(total, 920);   // SUMMARY_OUT: 530 + 260 + 130
    closeCharts();
    f->NotSave = true;
}

TEST_F(summaries_ui_SummaryStatements, ByDaysLineAndBySuppliers)
{
    auto d = window<TOutSummaryGoodsDaysForm>();
    // This form leaves the pie pointer null, so code shared by the statement windows must test it
    // before use.
    EXPECT_FALSE(d->SpeedButtonPie);
    d->Open(true);
    ASSERT_TRUE(d->IsShown());
    d->SpeedButtonGr->trigger();
    QList<TGraphForm *> open = charts();
    ASSERT_EQ(open.size(), 1);
    auto *line = qobject_cast<QLineSeries *>(open[0]->Chart()->series().first());
    ASSERT_TRUE(line);
    ASSERT_EQ(line->count(), 3);
    EXPECT_LT(line->at(0).x(), line->at(1).x());
    EXPECT_LT(line->at(1).x(), line->at(2).x());
    // The three days add up to the total by buyers: 525 + 260 + 140 = 925.
    EXPECT_EQ(line->at(0).y(), 525);
    EXPECT_EQ(line->at(1).y(), 260);
    EXPECT_EQ(line->at(2).y(), 140);
    closeCharts();
    d->NotSave = true;

    auto s = window<TOutSummaryGoodsInOrgsForm>();
    s->Open(true);
    ASSERT_TRUE(s->IsShown());
    // All sales fall to a single supplier row, so its total is again 925.
    EXPECT_EQ(s->ResultDataSet()->RecordCount(), 1);
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(*s), "");
    EXPECT_EQ(s->LabSummaryOut->text(), QStringLiteral("925,00"));
    s->NotSave = true;
}

TEST_F(summaries_ui_SummaryStatements, ByStoragesForecastAndScreenshot)
{
    auto f = window<TOutSummaryGoodsStoragesForm>();
    // Replaces the March period from window() with a single day, which makes the forecast easy to
    // work out.
    f->EditMinDate->SetDate(sfDay(2024, 3, 10));
    f->EditMaxDate->SetDate(sfDay(2024, 3, 10));
    EXPECT_FALSE(f->CheckDetailNNGrP->isEnabled());
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    // One day's sales of 525 times 30 give 15750. FormatCurr builds the expected text, so the
    // thousands separator is not spelled out here.
    EXPECT_EQ(f->LabForecast->text(), FormatCurr(QStringLiteral(",0.00"), Currency::fromDouble(30 * 525)));
    f->resize(1200, 500);
    f->show();
    QApplication::processEvents();
    const QString shots = vex::test::BinaryDir(u"/screenshots");
    // QPixmap::save does not create folders and would return false without this one.
    QDir().mkpath(shots);
    EXPECT_TRUE(f->grab().save(shots + QStringLiteral("/summary_sales_by_storages.png")));
    f->NotSave = true;
}
