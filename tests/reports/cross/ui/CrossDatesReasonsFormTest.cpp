// The dates-and-reasons cross report windows on the reports seed: the columns of a run in both
// grids, the period and storage rules, printing and chart guards, the print variables, kept
// settings, build failures, the workstation pin and a screenshot over the scaled seed.
#include "../../summaries/ReportsFixture.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "CrossInDatesAndDocReasonsUnit.h"
#include "CrossOutDatesAndDocReasonsUnit.h"
#include "GraphUnit.h"
#include "KnownForms.h"
#include "RegisterChartsWindows.h"
#include "DateEdit.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "PrivateProgramFolder.h"
#include "ProgramDataModule.h"
#include "FBUserProgram.h"
#include "RepoManager.h"
#include "TreeViewHelper.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QChart>
#include <QCheckBox>
#include <QLineSeries>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

namespace {

DateTime day(int y, int m, int d) { return dt::EncodeDate(y, m, d); }

// Lists the grid's columns in display order as "FIELD=Caption". Names are put in capitals, so the
// comparison does not depend on the case in which the query returned them.
QStringList columns(TzvDBGrid *g)
{
    QStringList r;
    for (int i = 0; i < g->Columns().Count(); ++i)
        r << g->Columns()[i]->FieldName().toUpper() + QLatin1Char('=') + g->Columns()[i]->Title().Caption;
    return r;
}

// Reads the field in the current row and moves nothing. A null gives an empty string, which no
// expected sum matches.
QString money(MemDataSet *ds, const QString &field)
{
    Field *f = ds->FieldByName(field);
    return f->IsNull() ? QString() : QString::number(f->AsFloat());
}

TTreeViewHelper *helper(QObject *tree) { return GetHelper(tree, true); }

} // namespace

class cross_dates_reasons_ui : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        connect(seededPath());
    }
    // Fixes the period to March 2024 and clears every list and the storage, so choices kept by an
    // earlier window do not matter. An empty list means no restriction: the whole month gives 925,
    // and a test checks only the nodes it wants to filter by.
    std::unique_ptr<TCrossOutDatesAndDocReasonsForm> window()
    {
        auto f = std::make_unique<TCrossOutDatesAndDocReasonsForm>();
        f->EditMinDate->SetDate(day(2024, 3, 1));
        f->EditMaxDate->SetDate(day(2024, 3, 31));
        f->EditDetail->setCurrentIndex(1);
        f->CheckAllValues->setChecked(false);
        for (QObject *t : {f->ListStorages, f->ListDocReasons, f->ListUsers, f->ListGoodsGroups, f->ListParentOrgs})
            helper(t)->SetCheckedAll(mctUncheck);
        f->SetStorage(0);
        return f;
    }
    qint64 id(const char *n) const { return seed()[QString::fromLatin1(n)]; }
};

TEST_F(cross_dates_reasons_ui, ARunShowsExactlyItsColumnsInBothGrids)
{
    auto f = window();
    TTreeViewHelper *reasons = helper(f->ListDocReasons);
    reasons->SetChecked(id("R_SALE"), csCheckedNormal);
    reasons->SetChecked(id("R_CASH"), csCheckedNormal);
    f->Open(true);
    ASSERT_TRUE(f->CDS->Active());
    // A generated column is named SUMMARY followed by the id of its reason, so the names are built
    // from the seed's ids.
    const QString sale = QStringLiteral("SUMMARY%1").arg(id("R_SALE")), cash = QStringLiteral("SUMMARY%1").arg(id("R_CASH"));
    const QStringList grid = columns(f->Grid);
    ASSERT_EQ(grid.size(), 4);
    EXPECT_EQ(grid[0], QStringLiteral("NAME=Интервал"));
    EXPECT_EQ(grid[1], QStringLiteral("SUMMARYALL=Итого"));
    // The reasons in tree order, captioned with their names.
    auto name = [&](const char *r) {
        const auto v = fib::FIBQueryValuesDB(QStringLiteral("select name from doc_reasons where id = ?"), {Variant(id(r))}, FDM->GetDB());
        return v.empty() ? QString() : v.front().toString();
    };
    QStringList generated{grid[2], grid[3]};
    // Both lists are sorted, so this comparison covers names and captions but not the order of the
    // two columns.
    generated.sort();
    QStringList expected{sale + QLatin1Char('=') + name("R_SALE"), cash + QLatin1Char('=') + name("R_CASH")};
    expected.sort();
    EXPECT_EQ(generated, expected);
    EXPECT_EQ(f->Grid->Columns()[2]->Width(), 108);
    // The totals grid has no interval column, hence one fewer than the four above.
    EXPECT_EQ(columns(f->GridSum).size(), 3);
    EXPECT_EQ(f->GridSum->Columns()[1]->Width(), 116);
    EXPECT_EQ(money(f->CDSSummary, QStringLiteral("SUMMARYALL")), QStringLiteral("665"));
    EXPECT_EQ(f->Pager->currentIndex(), 0);

    // Another reason checked changes nothing until the next run; then no earlier column survives.
    reasons->SetCheckedAll(mctUncheck);
    reasons->SetChecked(id("R_TR"), csCheckedNormal);
    // The columns belong to the last run, not to the current check marks, so they must be
    // unchanged here.
    EXPECT_EQ(columns(f->Grid), grid);
    f->Open(true);
    const QStringList next = columns(f->Grid);
    ASSERT_EQ(next.size(), 3);
    EXPECT_TRUE(next[2].startsWith(QStringLiteral("SUMMARY%1=").arg(id("R_TR"))));
    // The transfer's 260 and the 665 of the two sales reasons make up the 925 of the unfiltered
    // month.
    EXPECT_EQ(money(f->CDSSummary, QStringLiteral("SUMMARYALL")), QStringLiteral("260"));
    EXPECT_EQ(f->CDSSummary->FindField(sale), nullptr);

    // The chart of the run: the total and one series per reason.
    f->NGraphClick();
    // One reason is checked, so there are two series: the total first, then the reason, tied to
    // its column by YField.
    ASSERT_EQ(f->LastChart.Series.size(), 2u);
    EXPECT_EQ(f->LastChart.Series[0].Title, QStringLiteral("ИТОГО"));
    EXPECT_EQ(f->LastChart.Series[1].YField, QStringLiteral("SUMMARY%1").arg(id("R_TR")));
    EXPECT_EQ(f->LastChart.Title, TCrossOutDatesAndDocReasonsForm::Caption());
}

TEST_F(cross_dates_reasons_ui, EmptyDatesTheStorageEditAndThePrintVariables)
{
    auto f = window();
    // Today is a replaceable function, which keeps the test independent of the real clock.
    f->Today = [] { return day(2024, 3, 20); };
    f->EditMinDate->SetDate(0);
    f->EditMaxDate->SetDate(0);
    f->Open(true);
    ASSERT_TRUE(f->CDS->Active());
    // The two empty dates are treated differently. The start is filled with today's date and
    // written back to the edit, while the end stays empty and sets no upper limit.
    EXPECT_EQ(f->EditMinDate->Date(), day(2024, 3, 20));
    EXPECT_EQ(f->EditMaxDate->Date(), 0);
    EXPECT_EQ(money(f->CDSSummary, QStringLiteral("SUMMARYALL")), QStringLiteral("140"));

    f->SetPrintVariables();
    const StringList &vars = f->RepoManager->VarList();
    QStringList names;
    for (int i = 0; i < vars.Count(); ++i)
        names << vars[i].section(QLatin1Char('='), 0, 0);
    EXPECT_EQ(names, QStringList({"VarStorageID", "VarStorageName", "VarStorageList", "VarDocReasonList", "VarUserList", "VarDetail",
                                  "VarDetailText", "VarAllValues", "VarMinDate", "VarMaxDate"}));
    // The last variable, VarMaxDate, is still passed when the end date is empty, but without a
    // value. The list of names above is compared in order, so this index is sure to be that
    // variable.
    EXPECT_EQ(vars[9].section(QLatin1Char('='), 1).trimmed(), QString());

    // A storage in the edit filters alone; two storages checked in the tree empty the edit.
    f->EditMinDate->SetDate(day(2024, 3, 1));
    f->EditMaxDate->SetDate(day(2024, 3, 31));
    f->SetStorage(id("S2"));
    EXPECT_FALSE(f->EditStorage->text().isEmpty());
    f->Open(true);
    EXPECT_EQ(money(f->CDSSummary, QStringLiteral("SUMMARYALL")), QStringLiteral("140"));
    TTreeViewHelper *storages = helper(f->ListStorages);
    for (const char *s : {"S1", "S2"})
        storages->Model()->UserSetCheck(storages->FindNode(id(s), false), true);
    EXPECT_EQ(f->StorageID(), 0);
    EXPECT_TRUE(f->EditStorage->text().isEmpty());
    f->Open(true);
    EXPECT_EQ(money(f->CDSSummary, QStringLiteral("SUMMARYALL")), QStringLiteral("925"));
}

TEST_F(cross_dates_reasons_ui, GuardsWithoutAResultAndBuildFailures)
{
    auto f = window();
    FPort->Clear();
    f->SpButtonPrintClick();
    f->NGraphClick();
    EXPECT_EQ(Alerts(mtError).filter(QStringLiteral("Таблица не открыта!")).size(), 1);
    EXPECT_EQ(Alerts(mtWarning).filter(QStringLiteral("Не открыта таблица!")).size(), 1);
    // The chart button works once the line chart window is registered.
    EXPECT_EQ(f->SpButtonGraph->isEnabled(), !FindKnownForm(QStringLiteral("TLineGraphForm")).isEmpty());

    // A tree without its helper: the build fails, no query runs and the controls work again.
    delete helper(f->ListUsers);
    FPort->Clear();
    f->Open(true);
    const QStringList errors = Alerts(mtError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Ошибка при генерации запроса: ") + TCrossOutDatesAndDocReasonsForm::Caption()));
    EXPECT_FALSE(f->IsRunning());
    EXPECT_FALSE(f->CDS->Active());
    EXPECT_TRUE(f->SpButtonOpen->isEnabled());
    EXPECT_TRUE(f->EditDetail->isEnabled());
}

// With no dates kept, the period is the current month up to today, as in the other reports.
TEST_F(cross_dates_reasons_ui, TheFirstPeriodIsTheCurrentMonthUpToToday)
{
    // Kept dates would win over the default period, so the section is erased before the window is
    // built.
    GetAppIniFile()->EraseSection(QStringLiteral("TCrossInDatesAndDocReasonsForm"));
    TCrossInDatesAndDocReasonsForm f;
    const QDate today = QDate::currentDate();
    EXPECT_EQ(f.EditMinDate->Date(), dt::FromQDate(QDate(today.year(), today.month(), 1)));
    EXPECT_EQ(f.EditMaxDate->Date(), dt::FromQDate(today));
    f.NotSave = true;
}

TEST_F(cross_dates_reasons_ui, KeptSettingsAndTheWorkstationPin)
{
    {
        auto f = window();
        f->EditDetail->setCurrentIndex(2);
        f->CheckAllValues->setChecked(true);
        f->EditMinDate->SetDate(day(2024, 1, 1));
        // Closing keeps the choices. The next window is built without window(), which would
        // overwrite the very values to be checked.
        f->close();
    }
    {
        TCrossOutDatesAndDocReasonsForm next;
        EXPECT_EQ(next.EditDetail->currentIndex(), 2);
        EXPECT_TRUE(next.CheckAllValues->isChecked());
        EXPECT_EQ(next.EditMinDate->Date(), day(2024, 1, 1));
        // Puts back the usual detail and box, so that the values tried here are not what this
        // window leaves behind.
        next.EditDetail->setCurrentIndex(1);
        next.CheckAllValues->setChecked(false);
    }
    TAppIniFile *ini = GetAppIniFile();
    ini->SetCurrentStorage(id("S2"));
    // The storage pin is read while the window is being built. It can be lifted right after, and
    // the window must still hold S2 with its storage controls locked.
    ini->SetUseOnlyCurrentStorage(true);
    auto f = std::make_unique<TCrossInDatesAndDocReasonsForm>();
    ini->SetUseOnlyCurrentStorage(false);
    EXPECT_EQ(f->StorageID(), id("S2"));
    EXPECT_FALSE(f->EditStorage->isEnabled());
    EXPECT_FALSE(f->LabSklad->isEnabled());
    EXPECT_FALSE(f->ListStorages->isEnabled());
    f->EditMinDate->SetDate(day(2024, 3, 1));
    f->EditMaxDate->SetDate(day(2024, 3, 31));
    f->Open(true);
    ASSERT_TRUE(f->CDS->Active());
    // Receipts at S2 in March: the transfer in of 12.03.
    EXPECT_EQ(money(f->CDSSummary, QStringLiteral("SUMMARYALL")), QStringLiteral("200"));
    EXPECT_EQ(f->RepoManager->GroupName, QStringLiteral("КроссОтчетДатыИОснованияВРасходныхДокументах"));
}

TEST_F(cross_dates_reasons_ui, Screenshot)
{
    const QString path = seededPath(true);
    {
        // The helper connection lives in its own block and is detached before the window connects
        // to the scaled copy.
        auto db = testdb::Attach(path);
        ScaleReportsSeed(db.get(), 2000);
        FillScaledHeaderSums(db.get());
        db->Detach();
    }
    connect(path);
    auto f = window();
    f->resize(1200, 600);
    f->show();
    f->EditMinDate->SetDate(day(2023, 1, 1));
    f->EditMaxDate->SetDate(day(2023, 12, 31));
    f->EditDetail->setCurrentIndex(2);
    f->CheckAllValues->setChecked(true);
    f->Open(true);
    ASSERT_TRUE(f->CDS->Active());
    // The period covers the whole of 2023, which gives twelve rows, one for each month.
    EXPECT_EQ(f->CDS->RecordCount(), 12);
    QCoreApplication::processEvents();
    const QString shot = QDir(vex::test::PictureDir()).filePath(QStringLiteral("CrossOutDatesAndDocReasonsForm.png"));
    EXPECT_TRUE(f->grab().save(shot));
    f->hide();
}

TEST_F(cross_dates_reasons_ui, AStopLeavesBothDataSetsClosedAndTheControlsEnabled)
{
    auto f = window();
    // A finished run comes first, so both datasets are open and the stopped run has something to
    // close.
    f->Open(true);
    ASSERT_TRUE(f->CDS->Active());
    ASSERT_TRUE(f->CDSSummary->Active());
    // With false the call returns while the run is still going, which leaves time to stop it. The
    // open button is disabled meanwhile.
    f->Open(false);
    ASSERT_TRUE(f->IsRunning());
    EXPECT_FALSE(f->SpButtonOpen->isEnabled());
    auto *wait = f->findChild<TMyWait *>();
    ASSERT_NE(wait, nullptr);
    // Only asks for the stop. The run ends later, so the test waits for it before looking at the
    // datasets: neither may still hold the earlier result.
    wait->SetStopped(true);
    EXPECT_TRUE(WaitFor([&] { return !f->IsRunning(); }));
    EXPECT_FALSE(f->CDS->Active());
    EXPECT_FALSE(f->CDSSummary->Active());
    EXPECT_TRUE(f->SpButtonOpen->isEnabled());
    EXPECT_TRUE(f->EditDetail->isEnabled());
}

TEST_F(cross_dates_reasons_ui, AnEmptyStartMovesToTheEarliestVisibleDate)
{
    // An ordinary user (level 2) whose earliest visible date is 05.03.2024, later than today's.
    const QString copy = seededPath(true);
    connect(copy);
    UserProgram()->SetDatabaseName(copy);
    std::shared_ptr<void> program = MakeProgramDataModule(copy);
    // The user level and the earliest date are process-wide. They are set after the data module is
    // made and before the window is built.
    UserProgram()->SetUserLevel(2);
    SetProgramMinDateSeeDoc(day(2024, 3, 5));
    auto f = window();
    // Today is 01.03, before the earliest visible date of 05.03. The empty start is first taken as
    // today and then moved forward to 05.03.
    f->Today = [] { return day(2024, 3, 1); };
    f->EditMinDate->SetDate(0);
    f->Open(true);
    // Both values are put back before the first check that can end the test, so a failure here
    // does not carry the restriction into later tests.
    SetProgramMinDateSeeDoc(0);
    UserProgram()->SetUserLevel(0);
    ASSERT_TRUE(f->CDS->Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f->EditMinDate->Date(), day(2024, 3, 5));
    // From 05.03 to 31.03: the sale, the transfer and the cash sale.
    EXPECT_EQ(money(f->CDSSummary, QStringLiteral("SUMMARYALL")), QStringLiteral("925"));
    // The window is released before the data module it worked with.
    f.reset();
    program.reset();
}

TEST_F(cross_dates_reasons_ui, TheChartShowsTheTotalAndOneLinePerReason)
{
    // Registers the chart windows only if no earlier test in the process has done so. It has to
    // happen before window(), since the button's state is checked right after the window is built.
    if (FindKnownForm(QStringLiteral("TLineGraphForm")).isEmpty())
        RegisterChartsWindows();
    auto f = window();
    EXPECT_TRUE(f->SpButtonGraph->isEnabled());
    TTreeViewHelper *reasons = helper(f->ListDocReasons);
    reasons->SetChecked(id("R_SALE"), csCheckedNormal);
    reasons->SetChecked(id("R_CASH"), csCheckedNormal);
    f->Open(true);
    ASSERT_TRUE(f->CDS->Active());
    f->SpButtonGraph->click();
    // The chart is a child of the report window and yet a window of its own, so it is found among
    // the children and does not outlive its parent.
    const QList<TGraphForm *> charts = f->findChildren<TGraphForm *>();
    ASSERT_EQ(charts.size(), 1);
    TGraphForm *chart = charts.first();
    EXPECT_TRUE(chart->isWindow());
    EXPECT_STREQ(chart->metaObject()->className(), "TLineGraphForm");
    EXPECT_EQ(chart->Title(), f->windowTitle());
    QStringList lines;
    for (QAbstractSeries *s : chart->Chart()->series()) {
        auto *line = qobject_cast<QLineSeries *>(s);
        ASSERT_TRUE(line);
        // A line has one point for each row of the result, which is what lets the sums below be
        // compared point by point.
        EXPECT_EQ(line->count(), f->CDS->RecordCount());
        lines << line->name();
    }
    ASSERT_EQ(lines.size(), 3);
    // The total is drawn last, over the reasons' lines, and its marks follow the labels option.
    EXPECT_EQ(lines.last(), QStringLiteral("ИТОГО"));
    EXPECT_EQ(chart->MainSeries(), chart->Chart()->series().last());
    // The total line is the sum of the reasons' lines at every point.
    auto *total = qobject_cast<QLineSeries *>(chart->Chart()->series()[2]);
    for (int i = 0; i < total->count(); ++i) {
        double sum = 0;
        for (int k = 0; k < 2; ++k)
            sum += qobject_cast<QLineSeries *>(chart->Chart()->series()[k])->at(i).y();
        EXPECT_DOUBLE_EQ(total->at(i).y(), sum);
    }
    chart->close();
}
