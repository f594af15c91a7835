// The dynamics of balances and revenue by storages and the range statements as windows: their
// runs on the reports seed, formats, the totals row's look, the range table kept in the settings,
// the start checks, the workstation's storage pin, and the screenshots a person checks (on the
// scaled history; to VEX_SCREENSHOT_DIR when it is set, else to the build folder's screenshots/).
#include "../ReportsFixture.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "BalancesPricesDinamicUnit.h"
#include "DateEdit.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "RealizDiapazonSumUnit.h"
#include "RealizDiapazonUnit.h"
#include "ShowColumnProperties.h"
#include "SummaryStoragesBalancesDinamicUnit.h"
#include "WinColors.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>

namespace {

// Days since 30 December 1899, the zero of the DateTime scale: 30 June 2023 gives 45107.
DateTime psDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// Returns the folder without a closing slash, so callers add "/name.png". An unset and an empty
// variable are treated alike. The folder is created when needed; mkpath() also succeeds when it
// already exists.
QString psShots()
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(dir);
    return dir;
}

// Takes out no-break and plain spaces, so the comparison does not depend on which of them
// separates the thousands: "1 659,00" becomes "1659,00".
QString psNumber(QLabel *l)
{
    QString t = l->text();
    t.remove(QChar(0xA0)).remove(QLatin1Char(' '));
    return t;
}

// Reaches the window's cell colours.
class PsDinamicProbe : public TSummaryStoragesBalancesDinamicForm
{
public:
    // Font and background are passed by reference and changed in place, so the caller fills in the
    // defaults and then sees what the window altered.
    void cell(Field *f, CellFont &font, TColor &bg) { CellParams(f, font, bg, false); }
};

} // namespace

// Runs are started either by Open(true) or by the refresh action; after the action a test waits
// for IsRunning() to end before reading the dataset. The recorded error alerts are added to the
// failure message when a window is not shown.
class summaries_ui_Periphery : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        // Loading the settings hands over their format keys, so the Russian formats have to be set
        // after it.
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        connect(seededPath());
    }
};

TEST_F(summaries_ui_Periphery, StoragesDinamicWindowRunsWithTotalsRowLast)
{
    PsDinamicProbe f;
    EXPECT_FALSE(f.CheckNDS->isEnabled());
    f.EditMaxDate->SetDate(psDay(2024, 3, 31));
    f.EditBalances->setCurrentIndex(0);
    f.findChild<QAction *>(QStringLiteral("SpButtonRefresh"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return !f.IsRunning(); }));
    ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    MemDataSet *ds = f.ResultDataSet();
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
    // The totals row has to be the last of the dataset; its 925 is the whole March revenue of the
    // seed.
    EXPECT_EQ(ReportRowTexts(ds, {"NAME", "BALANCE_OUT", "SUMMARY_OUT", "CNT_DOC"}).last(), QStringLiteral("ИТОГО:|1659|925|3"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("BALANCE_PERCENT"))->DisplayFormat, QStringLiteral(",0.#;; ;"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("BALANCE_COEFF_FC"))->DisplayFormat, QStringLiteral(",0.00;; ;"));
    EXPECT_TRUE(ds->FieldByName(QStringLiteral("CNT_DOC"))->DisplayFormat.isEmpty());

    // The totals row is bold on the button face; a negative cell is red.
    ds->Last();
    CellFont font;
    // Starts from the ordinary window colour, so the button face found afterwards must have come
    // from the totals row.
    TColor bg = clWindow;
    f.cell(ds->FieldByName(QStringLiteral("NAME")), font, bg);
    EXPECT_TRUE(font.Font.bold());
    EXPECT_EQ(bg, clBtnFace);
    ds->First();
    Field *margin = ds->FieldByName(QStringLiteral("SUMMARY_MARGIN_PY"));
    // A negative margin is written into the dataset in memory, so the colour rule can be checked
    // whatever sign the seed gives; the database is not touched.
    ds->Edit();
    margin->SetValue(Variant(-1.0));
    ds->Post();
    // A fresh font, so that the bold set for the totals row cannot pass into this check.
    CellFont red;
    bg = clWindow;
    f.cell(margin, red, bg);
    EXPECT_EQ(red.Color, clRed);
    EXPECT_FALSE(red.Font.bold());
    f.NotSave = true;
}

TEST_F(summaries_ui_Periphery, PriceRangesWindowKeepsTableAndChecksStart)
{
    {
        // Allocated with new and not deleted here: the window is closed further down, and its
        // deferred deletion is carried out by the posted events.
        auto *w = new TRealizDiapazonForm;
        TRealizDiapazonForm &f = *w;
        // No ranges: the warning and no run.
        f.Open(true);
        EXPECT_FALSE(f.IsShown());
        EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Не заполнена таблица диапазонов на закладке \"Общие\"")});
        FPort->Clear();
        // Each pair is an upper bound and the step below it. They are given out of order on
        // purpose; the stored text further down must come out sorted.
        f.SetRanges({{500, 100}, {100, 10}, {1000, 0}});
        // The start price equals the lowest bound, 100, and the run is refused with a single
        // warning.
        f.EditStartPrice->setText(QStringLiteral("100"));
        f.Open(true);
        EXPECT_FALSE(f.IsShown());
        EXPECT_EQ(Alerts(mtWarning).size(), 1);
        f.EditStartPrice->setText(QString());
        f.EditMinData->SetDate(psDay(2024, 3, 1));
        f.EditMaxData->SetDate(psDay(2024, 3, 31));
        f.Open(true);
        ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
        // Up to 100 the step is 10, so B1 at 150 / 2 = 75 falls into 70 to 80. From 100 to 500 the
        // step is 100, so A1, at about 129 on average, falls into 100 to 200.
        EXPECT_EQ(ReportRowTexts(f.ResultDataSet(), {"MIN_PRICE", "MAX_PRICE", "SUMMARY"}),
                  (QStringList{QStringLiteral("70|80|150"), QStringLiteral("100|200|775")}));
        EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
        EXPECT_EQ(psNumber(f.LabProdSumma), QStringLiteral("925,00"));
        f.close(); // the table is written under "diapazon"
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The pairs are stored as bound=step in ascending order; a step of 0 is written as nothing
    // after the sign, as in "1000=".
    EXPECT_EQ(GetAppIniFile()->ReadString(QStringLiteral("TRealizDiapazonForm"), QStringLiteral("diapazon"), QString()),
              QStringLiteral("100=10;500=100;1000="));
    TRealizDiapazonForm again;
    // A new window reads the table back in sorted order, with the empty step as 0 again. The
    // period is kept as well.
    EXPECT_EQ(again.Ranges(), (std::vector<TDiapazonRange>{{100, 10}, {500, 100}, {1000, 0}}));
    EXPECT_EQ(again.EditMinData->Date(), psDay(2024, 3, 1));
    again.NotSave = true;
}

TEST_F(summaries_ui_Periphery, PinnedWorkstationSeesOnlyItsStorage)
{
    TAppIniFile *ini = GetAppIniFile();
    // The pin has to be in place before the window is constructed, as the storage list is checked
    // right after that.
    ini->SetUseOnlyCurrentStorage(true);
    ini->SetCurrentStorage(seed()[QStringLiteral("S2")]);
    TRealizDiapazonSumForm f;
    EXPECT_FALSE(f.ListStorages->isEnabled());
    // Below 200 the step is 100, so the one sale of S2, for 140, lands in the range from 100 to
    // 200.
    f.SetRanges({{200, 100}, {1000, 500}});
    f.EditMinData->SetDate(psDay(2024, 3, 1));
    f.EditMaxData->SetDate(psDay(2024, 3, 31));
    f.Open(true);
    // Taken off straight after the run and before the first ASSERT, so a failed check cannot leave
    // the pin to later tests.
    ini->SetUseOnlyCurrentStorage(false);
    ini->SetCurrentStorage(0);
    ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReportRowTexts(f.ResultDataSet(), {"MIN_SUMMARY", "MAX_SUMMARY", "SUMMARY", "CNT_DOC"}),
              QStringList{QStringLiteral("100|200|140|1")});
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
    f.NotSave = true;
}

// The pictures on the scaled history.
TEST_F(summaries_ui_Periphery, ScreenshotsOnTheScaledHistory)
{
    // Works on a scaled copy with a history in 2023, which is why the periods here differ from the
    // March 2024 used elsewhere.
    const QString path = ScaledReportsSeedCopy(QStringLiteral("scaled_statements.fdb"), 20000);
    connect(path);
    {
        TSummaryStoragesBalancesDinamicForm f;
        f.EditMaxDate->SetDate(psDay(2023, 6, 30));
        f.Open(true);
        ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(f.ResultDataSet()->RecordCount(), 1);
        f.resize(1400, 700);
        f.show();
        QApplication::processEvents();
        EXPECT_TRUE(f.grab().save(psShots() + QStringLiteral("/storages_balances_revenue_dynamics.png")));
        f.NotSave = true;
    }
    TRealizDiapazonForm f;
    std::vector<TDiapazonRange> ranges;
    // Bounds 50, 100 and so on up to 500, each with a step of 25.
    for (int i = 1; i <= 10; ++i)
        ranges.push_back({i * 50.0, 25});
    f.SetRanges(ranges);
    // Every sale of the history is at one price: one band per storage.
    f.CheckDIVSTORAGES->setChecked(true);
    f.EditMinData->SetDate(psDay(2023, 1, 1));
    f.EditMaxData->SetDate(psDay(2023, 12, 31));
    f.Open(true);
    ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    // With one band per storage, 20 rows stand for 20 storages.
    EXPECT_EQ(f.ResultDataSet()->RecordCount(), 20);
    f.resize(1400, 700);
    f.show();
    QApplication::processEvents();
    EXPECT_TRUE(f.grab().save(psShots() + QStringLiteral("/sales_by_price_ranges.png")));
    f.NotSave = true;
}

TEST_F(summaries_ui_Periphery, PriceDynamicsWindowBoundsAndFormats)
{
    // Stored before the window is constructed, out of order and with one decimal comma, to show
    // that reading sorts the bounds and accepts both spellings.
    GetAppIniFile()->WriteString(QStringLiteral("TBalancesPricesDinamicForm"), QStringLiteral("PRICES"), QStringLiteral("500;100,00"));
    auto *w = new TBalancesPricesDinamicForm;
    TBalancesPricesDinamicForm &f = *w;
    EXPECT_EQ(f.Prices(), (std::vector<double>{100, 500}));
    // "Добавить" a bound, "Удалить" it again.
    f.N1->trigger();
    f.CDSPrices->FieldByName(QStringLiteral("MAX_PRICE"))->SetAsCurrency(Currency::fromInt(50));
    EXPECT_EQ(f.Prices(), (std::vector<double>{50, 100, 500}));
    // Deletes the current row, still the one just added, and so brings back the two stored bounds.
    f.N2->trigger();
    EXPECT_EQ(f.Prices(), (std::vector<double>{100, 500}));
    f.EditMinData->SetDate(psDay(2024, 3, 1));
    f.EditMaxData->SetDate(psDay(2024, 3, 31));
    f.findChild<QAction *>(QStringLiteral("SpButtonRefresh"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return !f.IsRunning(); }));
    ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    // A row is named by its upper bound: the first covers prices up to 100, the second those from
    // there up to 500.
    EXPECT_EQ(ReportRowTexts(f.ResultDataSet(), {"MAX_PRICE", "SUMMARY1", "SUMMARY2"}),
              (QStringList{QStringLiteral("100|350|319"), QStringLiteral("500|1300|1340")}));
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
    const struct
    {
        const char *field, *format;
    } formats[] = {{"PERCENT_SUMMARY", ",0.00;; ;"}, {"PERCENT_PRICE_OUT_AVG", ",0.00;; ;"}, {"PERCENT_MARGIN1", ",0.#;; ;"},
                   {"PERCENT_PERCENT_MARGIN", ",0.#;; ;"}, {"SUMMARY_MARGIN1", ",0.00;; ;"}};
    for (const auto &c : formats)
        EXPECT_EQ(f.ResultDataSet()->FieldByName(QLatin1String(c.field))->DisplayFormat, QLatin1String(c.format)) << c.field;
    // Closed without NotSave, so that the bounds are written; the posted events then carry out the
    // window's deletion.
    f.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The text comes back in its regular form, sorted and without the ",00": "500;100,00" has
    // become "100;500".
    EXPECT_EQ(GetAppIniFile()->ReadString(QStringLiteral("TBalancesPricesDinamicForm"), QStringLiteral("PRICES"), QString()),
              QStringLiteral("100;500"));
}
