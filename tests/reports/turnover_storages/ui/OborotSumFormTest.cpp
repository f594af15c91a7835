// The goods report window on the reports seed: its result, its grid columns, print without a
// result, the settings kept between openings and the screenshot with the storage detail.
#include "ShippedLayoutFields.h"
#include "TurnoverWindowTest.h"
#include "TestDirs.h"

#include "CheckTreeView.h"
#include "ReportDataModule.h"
#include "DateEdit.h"
#include "MemDataSet.h"
#include "OborotSumUnit.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridControl.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTabWidget>

namespace {

const auto day = TurnoverDay;
const auto text = TurnoverText;

} // namespace

class turnover_storages_ui_GoodsReport : public TurnoverWindowTest
{
protected:
    // NAME | NAME_STORAGE | SUMMARY_SUP of every row.
    static QStringList rows(MemDataSet *ds)
    {
        // Walks ds to its end and leaves the cursor there, so a caller that reads a field
        // afterwards has to position it first.
        QStringList r;
        for (ds->First(); !ds->Eof(); ds->Next())
            r << ds->FieldByName(QStringLiteral("NAME"))->AsString() + QLatin1Char('|')
                     + ds->FieldByName(QStringLiteral("NAME_STORAGE"))->AsString() + QLatin1Char('|')
                     + text(ds->FieldByName(QStringLiteral("SUMMARY_SUP")));
        return r;
    }
};

// Printing is tried first, while there is no result; then March 2024 is run, and the rows, the
// shipped layout and the grid are checked against that result.
TEST_F(turnover_storages_ui_GoodsReport, PagesColumnsResultAndPrintGuard)
{
    TOborotSumForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Товарный отчет"));
    QStringList pages;
    for (int i = 0; i < f.PageControl->count(); ++i)
        pages << f.PageControl->tabText(i);
    EXPECT_EQ(pages.size(), 12);
    EXPECT_EQ(pages.value(1), QStringLiteral("Общие"));
    EXPECT_EQ(pages.value(11), QStringLiteral("Раскрыть по датам основания расходов"));
    EXPECT_EQ(f.PageControl->currentIndex(), 1);

    f.SpButtonPrintClick();
    EXPECT_EQ(Alerts(mtError), QStringList{QStringLiteral("Ошибка|Таблица не открыта!")});

    f.EditMinDate->SetDate(day(2024, 3, 1));
    f.EditMaxDate->SetDate(day(2024, 3, 31));
    run(f);
    MemDataSet *ds = f.ResultDataSet();
    // The rows balance: 1250 + 720 - 700 = 1270. The part between the bars is the storage name,
    // empty in these undivided rows.
    EXPECT_EQ(rows(ds), (QStringList{"Остаток на начало 01.03.2024||1250", "Приходы||720", "Расходы||700",
                                     "Остаток на конец 31.03.2024||1270"}));
    EXPECT_EQ(ShippedLayoutFields::MissingFields(QStringLiteral("Товарный отчет[Основной]"), *ds).join(u", ").toStdString(), "")
        << ShippedLayoutFields::FieldNames(*ds);
    // Every rate column of the grid names a field of the result; money shows two decimals.
    const std::vector<int> rates = ReportNDSRates();
    // Eight fixed columns, then 4 for a zero rate and 9 for any other; rates 0, 10 and 20 would
    // give 8 + 4 + 9 + 9 = 30.
    EXPECT_EQ(f.Grid->Columns().Count(), 8 + [&] {
        int n = 0;
        for (int r : rates)
            n += r == 0 ? 4 : 9;
        return n;
    }());
    for (int i = 0; i < f.Grid->Columns().Count(); ++i)
        EXPECT_NE(ds->FindField(f.Grid->Columns().Items(i)->FieldName()), nullptr) << i;
    // rows() left the cursor past the last row; First returns to the opening balance, whose
    // SUMMARY_OUT is 1650. Thousands are split by a no-break space.
    ds->First();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("SUMMARY_OUT"))->DisplayText(), QStringLiteral("1") + QChar(0x00A0) + QStringLiteral("650,00"));
}

TEST_F(turnover_storages_ui_GoodsReport, FiltersSurviveReopeningAndStorageDetailScreenshot)
{
    const qint64 sale = seed()[QStringLiteral("R_SALE")];
    {
        // The window frees itself on close, which writes its settings.
        QPointer<TOborotSumForm> first = new TOborotSumForm;
        first->EditMinDate->SetDate(day(2024, 3, 1));
        first->EditMaxDate->SetDate(day(2024, 3, 31));
        first->CheckSkladDivide->setChecked(true);
        first->Reasons[1]->SetChecked(sale, csCheckedNormal);
        first->show();
        first->close();
        // Delivers a pending deferred deletion now, as no event loop runs here to do it before the
        // second window opens.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The QPointer is null if the window is already gone, and deleting null does nothing; if
        // not, this frees it.
        delete first.data();
    }
    TOborotSumForm f;
    EXPECT_EQ(f.EditMinDate->Date(), day(2024, 3, 1));
    EXPECT_EQ(f.EditMaxDate->Date(), day(2024, 3, 31));
    EXPECT_TRUE(f.CheckSkladDivide->isChecked());
    EXPECT_EQ(f.Reasons[1]->GetCheckedIDsAsString(), QString::number(sale));
    // Clears the restored choice once it is checked, so that the run below does not start from the
    // sale reason.
    f.Reasons[1]->SetCheckedAll(mctUncheck);
    f.resize(1400, 600);
    f.show();
    run(f);
    const QStringList r = rows(f.ResultDataSet());
    // The 720 of receipts in the undivided report splits into 520 and 200 by storage.
    EXPECT_TRUE(r.contains(QStringLiteral("Приходы|Орг S1|520"))) << r.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("Приходы|Орг S2|200")));
    f.PageControl->setCurrentIndex(0);
    // Lets the page change settle before the window is grabbed.
    QCoreApplication::processEvents();
    const QString shot = QDir(vex::test::PictureDir()).filePath(QStringLiteral("OborotSumForm.png"));
    EXPECT_TRUE(f.grab().save(shot));
    f.NotSave = true;
    // Hidden, not closed: closing makes the window free itself, and this one is on the stack.
    f.hide();
}
