// The summary turnover window on the reports seed: its result per storage with the totals grid,
// the supplier column of the detail, the kept current row, print without a result and the
// screenshot.
#include "ShippedLayoutFields.h"
#include "TurnoverWindowTest.h"
#include "TestDirs.h"

#include "DateEdit.h"
#include "MemDataSet.h"
#include "OborotSummaryStoragesUnit.h"
#include "zvDBGridControl.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTabWidget>

namespace {

const auto day = TurnoverDay;
const auto text = TurnoverText;

} // namespace

class turnover_storages_ui_SummaryTurnover : public TurnoverWindowTest
{
protected:
    // NAME | BAL1 | IN_ALL | OUT_ALL | BAL2 in supplier prices, per result row.
    static QStringList rows(MemDataSet *ds)
    {
        QStringList r;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList cells{ds->FieldByName(QStringLiteral("NAME"))->AsString()};
            // Each name stands for a group of columns; its supplier sum is found by adding
            // _SUMMARY_SUP, as in BAL1_SUMMARY_SUP.
            for (const char *s : {"BAL1", "IN_ALL", "OUT_ALL", "BAL2"})
                cells << text(ds->FieldByName(QString::fromLatin1(s) + QStringLiteral("_SUMMARY_SUP")));
            r << cells.join(QLatin1Char('|'));
        }
        return r;
    }
};

// The steps build on each other: the print check needs a window still without a result, the kept
// row needs a finished run, and the supplier detail needs the two undetailed rows to compare with.
TEST_F(turnover_storages_ui_SummaryTurnover, StoragesTotalsDetailAndKeptRow)
{
    TOborotSummaryStoragesForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Суммарная оборотная ведомость товаров по складам"));
    EXPECT_EQ(f.minimumSize(), QSize(600, 400));
    EXPECT_EQ(f.PageControl->count(), 10);
    EXPECT_EQ(f.PageControl->tabText(9), QStringLiteral("Фильтры по кодам"));

    f.SpButtonPrintClick();
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Таблица не открыта!")});

    f.EditMinDate->SetDate(day(2024, 3, 1));
    f.EditMaxDate->SetDate(day(2024, 3, 31));
    f.EditOrder->setCurrentIndex(0);
    f.CheckDetail->setCurrentIndex(0);
    run(f);
    MemDataSet *ds = f.ResultDataSet();
    // Each row balances: 1250 + 520 - 600 = 1170 and 0 + 200 - 100 = 100.
    EXPECT_EQ(rows(ds), (QStringList{"Орг S1|1250|520|600|1170", "Орг S2|0|200|100|100"}));
    EXPECT_EQ(ShippedLayoutFields::MissingFields(QStringLiteral("СуммарнаяОборотнаяВедомостьТоваровПоСкладам[Основной]"), *ds).join(u", ").toStdString(), "")
        << ShippedLayoutFields::FieldNames(*ds);
    MemDataSet *totals = f.SummaryDataSet();
    ASSERT_TRUE(totals->Active());
    EXPECT_EQ(totals->RecordCount(), 11);
    totals->First();
    EXPECT_EQ(totals->FieldByName(QStringLiteral("DATA_TYPE"))->AsString(), QStringLiteral("BAL1"));
    // The totals add up both storages, 1250 + 0.
    EXPECT_EQ(text(totals->FieldByName(QStringLiteral("SUMMARY_SUP"))), QStringLiteral("1250"));

    // A refresh finds the current storage again.
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), Variant(seed()[QStringLiteral("S2")])));
    // S2 is the second row, so a refresh that just went back to the top would show S1 below. ds is
    // used again without asking for it, which needs the window to refill the same dataset.
    run(f);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed()[QStringLiteral("S2")]);

    // The supplier detail shows the supplier column and splits the rows.
    auto supplierColumn = [&]() -> TzvColumn * {
        // Looks the column up by field name on every call, so the checks depend neither on its
        // position nor on a pointer kept over a run.
        for (int i = 0; i < f.Grid->Columns().Count(); ++i)
            if (f.Grid->Columns().Items(i)->FieldName() == QLatin1String("NAME_SUPPLIER"))
                return f.Grid->Columns().Items(i);
        return nullptr;
    };
    ASSERT_NE(supplierColumn(), nullptr);
    EXPECT_FALSE(supplierColumn()->Visible());
    f.CheckDetail->setCurrentIndex(1);
    // The column appears as soon as the choice changes; the rows split with the next run, from 2
    // to 3, as one storage then takes two rows.
    EXPECT_TRUE(supplierColumn()->Visible());
    run(f);
    EXPECT_EQ(ds->RecordCount(), 3) << rows(ds).join(QLatin1Char('\n')).toStdString();
    f.NotSave = true;
}

TEST_F(turnover_storages_ui_SummaryTurnover, ScreenshotWithTotals)
{
    TOborotSummaryStoragesForm f;
    f.resize(1400, 700);
    f.show();
    f.EditMinDate->SetDate(day(2024, 3, 1));
    f.EditMaxDate->SetDate(day(2024, 3, 31));
    f.CheckDetail->setCurrentIndex(0);
    run(f);
    f.PageControl->setCurrentIndex(0);
    // Lets the page change be laid out and drawn before grab takes the picture.
    QCoreApplication::processEvents();
    const QString shot = QDir(vex::test::PictureDir()).filePath(QStringLiteral("OborotSummaryStoragesForm.png"));
    EXPECT_TRUE(f.grab().save(shot));
    f.NotSave = true;
    f.hide();
}

// One run is enough: choosing an order afterwards sorts the dataset already loaded, through a
// named descending index for items 2 to 5 and through a field list for item 0.
TEST_F(turnover_storages_ui_SummaryTurnover, DescendingOrdersPutTheLargestSumFirst)
{
    TOborotSummaryStoragesForm f;
    f.EditMinDate->SetDate(day(2024, 3, 1));
    f.EditMaxDate->SetDate(day(2024, 3, 31));
    f.CheckDetail->setCurrentIndex(0);
    f.EditOrder->setCurrentIndex(0);
    run(f);
    MemDataSet *ds = f.ResultDataSet();
    ASSERT_EQ(ds->RecordCount(), 2);

    struct Case { int item; const char *index; const char *field; };
    // Each index is checked by the _SUMMARY_OUT column of its group, not by the supplier sum.
    for (const Case &c : {Case{2, "BAL1_SUMMARY_DESC", "BAL1_SUMMARY_OUT"}, Case{3, "BAL2_SUMMARY_DESC", "BAL2_SUMMARY_OUT"},
                          Case{4, "IN_ALL_SUMMARY_DESC", "IN_ALL_SUMMARY_OUT"},
                          Case{5, "OUT_ALL_SUMMARY_DESC", "OUT_ALL_SUMMARY_OUT"}}) {
        SCOPED_TRACE(c.index);
        f.EditOrder->setCurrentIndex(c.item);
        EXPECT_EQ(ds->IndexName(), QString::fromLatin1(c.index));
        // The named index takes the place of the field list that item 0 sets, so the list has to
        // be empty now.
        EXPECT_TRUE(ds->IndexFieldNames().isEmpty());
        ds->First();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed()[QStringLiteral("S1")]);
        double previous = ds->FieldByName(QString::fromLatin1(c.field))->AsFloat();
        for (ds->Next(); !ds->Eof(); ds->Next()) {
            const double v = ds->FieldByName(QString::fromLatin1(c.field))->AsFloat();
            // Equal neighbours are allowed, as a descending order promises only that the sum does
            // not rise.
            EXPECT_LE(v, previous);
            previous = v;
        }
    }
    // Choosing a descending order again reuses its index; the number order drops it.
    f.EditOrder->setCurrentIndex(0);
    f.EditOrder->setCurrentIndex(2);
    // One index for each of the items 2 to 5. An index added on every choice would make this 5, as
    // item 2 has now been picked twice.
    EXPECT_EQ(ds->IndexDefs().size(), 4u);
    f.EditOrder->setCurrentIndex(0);
    EXPECT_TRUE(ds->IndexName().isEmpty());
    EXPECT_EQ(ds->IndexFieldNames(), QStringLiteral("ID"));
    f.NotSave = true;
}
