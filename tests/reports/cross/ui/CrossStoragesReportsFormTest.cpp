// The cross report windows on their common base, driven by object names on the reports seed: the
// columns and totals of a run, the detail and order choices, the script commands, the base's
// guards (build, completion and stop), and screenshots over the scaled seed.
#include "../../summaries/ReportsFixture.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "CrossBalancesStoragesAndDatesUnit.h"
#include "CrossInDatesAndDocReasonsUnit.h"
#include "CrossInOrgsAndDatesUnit.h"
#include "CrossInStoragesAndDatesUnit.h"
#include "CrossInStoragesAndDocReasonsUnit.h"
#include "CrossOutDatesAndDocReasonsUnit.h"
#include "RepoManager.h"
#include "ShippedLayoutPrinting.h"
#include "Formatting.h"
#include "zvDBGridColumns.h"
#include "CrossGroupBalancesUnit.h"
#include "CrossInOrgsAndDatesPricesUnit.h"
#include "CrossOutOrgsAndDatesUnit.h"
#include "CrossOutStoragesAndDatesUnit.h"
#include "CrossOutStoragesAndDocReasonsUnit.h"
#include "DataSource.h"
#include "DateEdit.h"
#include "FBUserProgram.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MyFastScript.h"
#include "MyWaitOpening.h"
#include "PrivateProgramFolder.h"
#include "ProgramDataModule.h"
#include "ReportFrameUnit.h"
#include "ScriptModules.h"
#include "TreeViewHelper.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Drives the cross report windows through their own controls over a seeded database and compares
// what they show with known figures. A run started with Open(true) is finished when the call
// returns; one started with Open(false) or by the button goes on in the background, and the test
// waits until IsRunning turns false. The rows are then read from CDS, the totals from CDSSummary
// and the visible layout from the grids. Messages pile up in FPort, so a test that counts them
// clears it before the step it looks at.
DateTime onDay(int y, int m, int d) { return dt::EncodeDate(y, m, d); }

// Gives one text per column in grid order, such as "ID_STORAGE=№", so a single list comparison
// covers the field, its title and its position. Field names are put in upper case; titles stay as
// they are.
QStringList gridColumns(TzvDBGrid *g)
{
    QStringList r;
    for (int i = 0; i < g->Columns().Count(); ++i)
        r << g->Columns()[i]->FieldName().toUpper() + QLatin1Char('=') + g->Columns()[i]->Title().Caption;
    return r;
}

// Moves the dataset to its first record before reading. On CDS the answer therefore depends on the
// sort order, while on CDSSummary it is the totals row. The dataset must be open.
QString figure(MemDataSet *ds, const QString &field)
{
    ds->First();
    return ReportFieldText(ds->FieldByName(field));
}

// Takes away the marks in the selection lists, so a run does not depend on what was marked when
// the window was built. The windows do not all have every list; a null one is skipped.
void uncheckTrees(TCrossReportForm *f)
{
    for (QObject *t : {f->ListStorages, f->ListDocReasons, f->ListUsers, f->ListGoodsGroups, f->ListParentOrgs})
        if (t)
            GetHelper(t, true)->SetCheckedAll(mctUncheck);
}

// Pending events are handled first, so that layout and painting are up to date when the window is
// grabbed. A picture that cannot be saved fails the test without stopping it.
QString shot(QWidget *w, const QString &name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(vex::test::PictureDir()).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(w->grab().save(path));
    return path;
}

} // namespace

class cross_windows_ui : public ReportsTest
{
protected:
    void SetUp() override
    {
        // The folder is switched before the base set-up and before the ini file is asked for,
        // because the windows keep choices from one instance to the next.
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        GetAppIniFile();
        // The settings hold for the whole process, and the expected texts depend on them, for
        // example the day title 01.03.2024.
        SetProcessFormatSettings(RussianFormatSettings());
        connect(seededPath());
    }
    // Builds a window ready to run, with March 2024 as the default period. The dates are set after
    // construction and so replace any that the window restored itself. The type must have
    // EditMinDate and EditMaxDate, which is why the group balances window, with its EditDateFrom
    // and EditDateTo, is built directly in its tests.
    template <class T>
    std::unique_ptr<T> window(DateTime s = onDay(2024, 3, 1), DateTime e = onDay(2024, 3, 31))
    {
        auto f = std::make_unique<T>();
        f->EditMinDate->SetDate(s);
        f->EditMaxDate->SetDate(e);
        uncheckTrees(f.get());
        return f;
    }
    qint64 id(const char *n) const { return seed()[QString::fromLatin1(n)]; }
    // Makes the scaled history in a private copy and attaches to it.
    void scaled(int rows)
    {
        const QString path = seededPath(true);
        {
            // The data is written over a separate attachment that is detached and gone before the
            // windows' own connection is opened below.
            auto db = testdb::Attach(path);
            ScaleReportsSeed(db.get(), rows);
            FillScaledHeaderSums(db.get());
            ScaledGroupsCategory(db.get());
            db->Detach();
        }
        connect(path);
    }
};

TEST_F(cross_windows_ui, StoragesAndReasonsDetailOrderAndTotals)
{
    auto f = window<TCrossOutStoragesAndDocReasonsForm>();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Кросс-отчет: склады и основания в расходных документах"));
    EXPECT_EQ(f->Pager->objectName(), QStringLiteral("Pager"));
    // The window starts on page 1, and a finished run switches it to page 0, which is checked
    // further down.
    EXPECT_EQ(f->Pager->currentIndex(), 1);
    auto *prices = f->findChild<QComboBox *>(QStringLiteral("EditPrices"));
    auto *detail = f->findChild<QComboBox *>(QStringLiteral("EditDetail"));
    auto *order = f->findChild<QComboBox *>(QStringLiteral("EditOrder"));
    // findChild returns null when the name or the class does not match, so the test stops here
    // before using the pointers.
    ASSERT_TRUE(prices && detail && order);
    prices->setCurrentIndex(0);
    detail->setCurrentIndex(0);
    order->setCurrentIndex(1);
    // Takes the user's way through the button instead of calling Open; the run continues after the
    // click returns, hence the wait.
    f->findChild<QToolButton *>(QStringLiteral("SpButtonOpen"))->click();
    ASSERT_TRUE(WaitFor([&] { return !f->IsRunning(); }));
    ASSERT_TRUE(f->CDS->Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    // Price choice 0 gives 700 for March; the tests of dates and of counterparties get 925 for the
    // same month with choice 1.
    EXPECT_EQ(figure(f->CDSSummary, QStringLiteral("SUMMARYALL")), QStringLiteral("700"));
    // The largest total first; the totals row unchanged by the order.
    EXPECT_EQ(figure(f->CDS, QStringLiteral("NAME_STORAGE")), QStringLiteral("Орг S1"));
    EXPECT_EQ(f->Pager->currentIndex(), 0);
    QStringList grid = gridColumns(f->Grid);
    EXPECT_EQ(grid.mid(0, 3), (QStringList{QStringLiteral("ID_STORAGE=№"), QStringLiteral("NAME_STORAGE=Склад"), QStringLiteral("SUMMARYALL=Итого")}));
    EXPECT_EQ(grid.size(), 3 + int(f->LastColumns.size()));
    // The totals grid has one fixed column where the main grid has three; the run-time columns are
    // the same in number.
    EXPECT_EQ(gridColumns(f->GridSum).size(), 1 + int(f->LastColumns.size()));

    // "Склад, дата": the date column after the storage; back to "Склад" removes it.
    detail->setCurrentIndex(1);
    // Back to the first order choice, which is also the value the new window must restore at the
    // end of the test.
    order->setCurrentIndex(0);
    // The grid has to be read again after every run, because the run rebuilds its columns.
    f->Open(true);
    grid = gridColumns(f->Grid);
    EXPECT_EQ(grid.value(2), QStringLiteral("DATE_DOC=Дата"));
    // S1 appears twice because the detail now splits a storage by document date; without it the
    // storage has one row.
    EXPECT_EQ(ReportRowTexts(f->CDS, {QStringLiteral("NAME_STORAGE"), QStringLiteral("DATE_DOC")}),
              (QStringList{QStringLiteral("Орг S1|2024-03-10"), QStringLiteral("Орг S1|2024-03-12"), QStringLiteral("Орг S2|2024-03-20")}));
    detail->setCurrentIndex(0);
    f->Open(true);
    EXPECT_FALSE(gridColumns(f->Grid).join(QLatin1Char(' ')).contains(QStringLiteral("DATE_DOC")));
    // The splitter's height and the choices are kept.
    f->close();
    // Built directly and not through window(), which would set the dates itself and hide whether
    // they were restored.
    TCrossOutStoragesAndDocReasonsForm next;
    EXPECT_EQ(next.findChild<QComboBox *>(QStringLiteral("EditOrder"))->currentIndex(), 0);
    EXPECT_EQ(next.EditMinDate->Date(), onDay(2024, 3, 1));
}

TEST_F(cross_windows_ui, ScriptCommandsOfTheDatabaseSection)
{
    InitScripting();
    // The program object outlives this test, so the name is remembered and put back at the end.
    const QString previous = UserProgram()->DatabaseName();
    UserProgram()->SetDatabaseName(seededPath());
    std::shared_ptr<void> dm = MakeProgramDataModule(seededPath());
    CustomIniFile *ini = ReportDatabaseIni();
    ASSERT_NE(ini, nullptr);
    QTemporaryDir dir;
    // The local QFile is closed when the lambda returns, so the script is complete on disk before
    // a command reads it. The returned path lies in the temporary folder.
    auto write = [&](const QString &name, const QString &text) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return dir.filePath(name);
    };
    // Writes three values into the first row, so one text shows that the caption, the dataset and
    // the price choice all reached the script.
    const QString good = write(QStringLiteral("x.pas"), QStringLiteral("begin\n  DatasetSUM.First;\n  DatasetSUM.Edit;\n"
                                                                       "  DatasetSUM.FieldByName('NAME_STORAGE').AsString := VariantName + '|' + "
                                                                       "IntToStr(DatasetSUM.RecordCount) + '|' + IntToStr(VARPrices);\n"
                                                                       "  DatasetSUM.Post;\nend."));
    // The two faulty scripts fail at different stages: this one cannot be compiled, while the next
    // compiles and breaks on a field that does not exist.
    const QString bad = write(QStringLiteral("bad.pas"), QStringLiteral("begin\n  x := ;\nend."));
    const QString fails = write(QStringLiteral("fails.pas"), QStringLiteral("begin\n  Dataset.FieldByName('NO_SUCH').AsString := '1';\nend."));
    const QString section = QStringLiteral("SumRSStorageUnitScriptsSection");
    // Entries left in the section would add commands, and the empty case below needs none.
    ini->EraseSection(section);
    {
        // An empty section: neither a separator nor commands.
        auto f = window<TCrossOutStoragesAndDocReasonsForm>();
        f->NotSave = true;
        EXPECT_TRUE(f->pmScripts->actions().isEmpty());
    }
    // The parts of a value are divided by double slashes. The first is the script's path and the
    // second the shortcut, as the checks below show; the other two entries give just a path.
    ini->WriteString(section, QStringLiteral("Экспорт"), good + QStringLiteral(" // Ctrl+E // 1 // подсказка"));
    ini->WriteString(section, QStringLiteral("Плохой"), bad);
    ini->WriteString(section, QStringLiteral("Сбой"), fails);
    auto f = window<TCrossOutStoragesAndDocReasonsForm>();
    f->NotSave = true;
    // The window has read its commands by now, so erasing the section does not touch them and
    // leaves the ini file as it was found.
    ini->EraseSection(section);
    const QList<QAction *> items = f->pmScripts->actions();
    // One separator and three commands.
    ASSERT_EQ(items.size(), 4);
    EXPECT_TRUE(items[0]->isSeparator());
    QAction *exportCmd = nullptr, *badCmd = nullptr, *failsCmd = nullptr;
    for (QAction *a : items) {
        // The chained choice below picks the pointer that receives the action. An action that
        // matches no caption, such as the separator, is assigned to the loop variable itself,
        // which changes nothing. Upper case makes the match independent of how the menu writes the
        // captions.
        const QString caption = a->text().toUpper();
        (caption == QStringLiteral("ЭКСПОРТ") ? exportCmd : caption == QStringLiteral("ПЛОХОЙ") ? badCmd : caption == QStringLiteral("СБОЙ") ? failsCmd : a) = a;
    }
    ASSERT_TRUE(exportCmd && badCmd && failsCmd);
    EXPECT_EQ(exportCmd->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    // The tooltip is the script's path, not the text given last in the ini value.
    EXPECT_EQ(exportCmd->toolTip(), good);
    EXPECT_EQ(exportCmd->parent(), f->ActionList1);

    // Choice 1 is the value the script must later see as VARPrices.
    f->findChild<QComboBox *>(QStringLiteral("EditPrices"))->setCurrentIndex(1);
    f->Open(true);
    ASSERT_TRUE(f->CDS->Active());
    // Drops messages from the run, so the checks that follow count script errors alone.
    FPort->Clear();
    exportCmd->trigger();
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    // The script's DatasetSUM is the result itself.
    QStringList names;
    // All rows are searched, so the check does not depend on where the edited row stands.
    for (f->CDS->First(); !f->CDS->Eof(); f->CDS->Next())
        names << f->CDS->FieldByName(QStringLiteral("NAME_STORAGE"))->AsString().toUpper();
    // The parts are the command's caption, two records in the result and price choice 1, in upper
    // case like the collected names.
    EXPECT_TRUE(names.contains(QStringLiteral("ЭКСПОРТ|2|1"))) << names.join(QLatin1Char(',')).toStdString();
    // The order of these two calls fixes which error is which in the list below.
    badCmd->trigger();
    failsCmd->trigger();
    const QStringList errors = Alerts(mtError);
    ASSERT_EQ(errors.size(), 2);
    // A script that does not compile is reported without the heading used for failures during
    // execution.
    EXPECT_FALSE(errors[0].startsWith(QStringLiteral("Ошибка при выполнении скрипта|")));
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Ошибка при выполнении скрипта|"))) << errors[1].toStdString();
    // The script objects must be released after failures too, not just after the successful run.
    EXPECT_EQ(TMyFastScript::LiveCount(), 0);
    // The window goes before the data module, then the database name is restored, and scripting is
    // shut down last.
    f.reset();
    dm.reset();
    UserProgram()->SetDatabaseName(previous);
    DoneScripting();
}

TEST_F(cross_windows_ui, StoragesAndDatesDaysAndBalancesPoints)
{
    auto f = window<TCrossOutStoragesAndDatesForm>();
    f->EditPrices->setCurrentIndex(1);
    f->EditDetail->setCurrentIndex(0);
    f->Open(true);
    ASSERT_TRUE(f->CDS->Active());
    const QStringList grid = gridColumns(f->Grid);
    // Three fixed columns and 31 days. The columns come from the period, so days without documents
    // have one as well.
    ASSERT_EQ(grid.size(), 3 + 31);
    // A day's field name is SUMMARY followed by day, month and year without separators: 1 March
    // 2024 gives 01032024.
    EXPECT_EQ(grid[3], QStringLiteral("SUMMARY01032024=01.03.2024"));
    EXPECT_EQ(grid.last(), QStringLiteral("SUMMARY31032024=31.03.2024"));
    EXPECT_EQ(figure(f->CDSSummary, QStringLiteral("SUMMARYALL")), QStringLiteral("925"));
    // 525 of the 925 fall on 10 March; the rest belongs to other days of the month.
    EXPECT_EQ(figure(f->CDSSummary, QStringLiteral("SUMMARY10032024")), QStringLiteral("525"));

    auto b = window<TCrossBalancesStoragesAndDatesForm>(onDay(2024, 1, 15), onDay(2024, 3, 10));
    b->EditDetail->setCurrentIndex(1);
    b->EditPrices->setCurrentIndex(0);
    b->Open(true);
    ASSERT_TRUE(b->CDS->Active());
    // Monthly balances are named after the last day of the month, even outside the period: an end
    // on 10 March still gives 31032024. There is no total column in this list.
    EXPECT_EQ(gridColumns(b->Grid), (QStringList{QStringLiteral("ID_STORAGE=№"), QStringLiteral("NAME_STORAGE=Склад"),
                                                 QStringLiteral("SUMMARY31012024=2024 Январь"), QStringLiteral("SUMMARY29022024=2024 Февраль"),
                                                 QStringLiteral("SUMMARY31032024=2024 Март")}));
    EXPECT_EQ(ReportRowTexts(b->CDSSummary, {QStringLiteral("SUMMARY29022024"), QStringLiteral("SUMMARY31032024")}),
              QStringList{QStringLiteral("1250|1270")});

    // An end before the start: the report's message under the build header, no result, the
    // controls usable.
    b->EditMaxDate->SetDate(onDay(2023, 12, 20));
    FPort->Clear();
    b->Open(true);
    const QStringList errors = Alerts(mtError);
    // The build failure must arrive as one message that joins the report's heading, its hint about
    // the range and the dataset's own text.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Ошибка при генерации запроса: Кросс-отчет: cклады/даты в остатках|Слишком много полей, уменьшите диапазон\n"
                                        "No fields defined.  Cannot create dataset"));
    // The earlier result must not stay open, or its figures would appear to belong to the new
    // period.
    EXPECT_FALSE(b->CDS->Active());
    EXPECT_TRUE(b->SpButtonOpen->isEnabled());
    EXPECT_TRUE(b->EditDetail->isEnabled());
}

TEST_F(cross_windows_ui, CounterpartiesDetailColumnsComeAndGo)
{
    auto f = window<TCrossOutOrgsAndDatesForm>();
    f->EditDetail->setCurrentIndex(1);
    f->EditPrices->setCurrentIndex(1);
    auto *party = f->findChild<QCheckBox *>(QStringLiteral("EditDetailNameConsignee"));
    ASSERT_NE(party, nullptr);
    // The consignee columns appear with the next run, not with the click on the box.
    party->setChecked(true);
    f->Open(true);
    ASSERT_TRUE(f->CDS->Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    QStringList grid = gridColumns(f->Grid);
    // The comparison starts after the three leading columns. Titles with a vertical bar have two
    // levels, a group and a caption.
    EXPECT_EQ(grid.mid(3, 4), (QStringList{QStringLiteral("NAME_ORG_CITY=Контрагент (покупатель)|Город"),
                                           QStringLiteral("NAME_CONSIGNEE=Грузополучатель|Наименование"),
                                           QStringLiteral("NAME_CONSIGNEE_CITY=Грузополучатель|Город"), QStringLiteral("SUMMARYALL=Итого")}));
    // The month between the total and the average.
    EXPECT_EQ(grid.value(7), QStringLiteral("SUMMARY2024_3=2024 Март"));
    EXPECT_EQ(grid.value(8), QStringLiteral("SUMMARYAVG=Сумма средняя"));
    EXPECT_EQ(figure(f->CDSSummary, QStringLiteral("SUMMARYALL")), QStringLiteral("925"));
    party->setChecked(false);
    f->Open(true);
    // Looking for the common part of the names covers both consignee columns at once.
    EXPECT_FALSE(gridColumns(f->Grid).join(QLatin1Char(' ')).contains(QStringLiteral("CONSIGNEE")));
}

TEST_F(cross_windows_ui, SupplierPricesColumnsAndNoTotals)
{
    auto f = window<TCrossInOrgsAndDatesPricesForm>(onDay(2024, 1, 1), onDay(2024, 3, 31));
    // This window has neither a totals grid nor a splitter, so code for the common base has to
    // allow for a null GridSum.
    EXPECT_EQ(f->GridSum, nullptr);
    EXPECT_EQ(f->findChild<QSplitter *>(QStringLiteral("Splitter1")), nullptr);
    FPort->Clear();
    // Nothing has been run yet, so printing must end in this one message.
    f->SpButtonPrintClick();
    EXPECT_EQ(Alerts(mtError), QStringList{QStringLiteral("Ошибка|Таблица не открыта!")});
    f->EditDetail->setCurrentIndex(1);
    f->EditPrices->setCurrentIndex(2);
    f->CheckDetailStorages->setChecked(true);
    f->CheckDetailOrgs->setChecked(true);
    f->Open(true);
    ASSERT_TRUE(f->CDS->Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    // The months run backwards after the average: the period January to March gives March first.
    EXPECT_EQ(gridColumns(f->Grid), (QStringList{QStringLiteral("NAME_GOODS=Товар"), QStringLiteral("CODE_GOODS=Код"),
                                                 QStringLiteral("NAME_STORAGE=Склад"), QStringLiteral("NAME_ORG=Поставщик"),
                                                 QStringLiteral("PRICE_AVG=Цена средняя"), QStringLiteral("PRICE_2024_3=2024 Март"),
                                                 QStringLiteral("PRICE_2024_2=2024 Февраль"), QStringLiteral("PRICE_2024_1=2024 Январь")}));
    // Goods 10 received at 110 in March at S1 from SUP2, and at 100 by the transfer from S1.
    const QStringList rows = ReportRowTexts(f->CDS, {QStringLiteral("CODE_GOODS"), QStringLiteral("NAME_STORAGE"), QStringLiteral("NAME_ORG"),
                                                     QStringLiteral("PRICE_2024_3"), QStringLiteral("PRICE_AVG")});
    EXPECT_TRUE(rows.contains(QStringLiteral("A1|Орг S1|Орг SUP2|110|110"))) << rows.join(QLatin1Char('\n')).toStdString();
    f->CheckDetailOrgs->setChecked(false);
    f->Open(true);
    // Turning the supplier detail off removes its column on the next run, while the storage detail
    // stays on.
    EXPECT_FALSE(gridColumns(f->Grid).join(QLatin1Char(' ')).contains(QStringLiteral("NAME_ORG")));
}

TEST_F(cross_windows_ui, AStopAndACompletionFailureLeaveNoResultAndUsableControls)
{
    auto f = window<TCrossOutStoragesAndDocReasonsForm>();
    auto *detail = f->findChild<QComboBox *>(QStringLiteral("EditDetail"));
    detail->setCurrentIndex(0);
    // A complete result is opened first, so the checks after the stop also show that older rows
    // and totals are closed.
    f->Open(true);
    ASSERT_TRUE(f->CDSSummary->Active());
    // Stop.
    f->Open(false);
    // Open(false) returns while the run is still going; the open button is locked until it ends.
    ASSERT_TRUE(f->IsRunning());
    EXPECT_FALSE(f->SpButtonOpen->isEnabled());
    auto *wait = f->findChild<TMyWait *>();
    ASSERT_NE(wait, nullptr);
    // Sets the flag on the wait object found under the window, in place of a user's stop.
    wait->SetStopped(true);
    ASSERT_TRUE(WaitFor([&] { return !f->IsRunning(); }));
    EXPECT_FALSE(f->CDS->Active());
    EXPECT_FALSE(f->CDSSummary->Active());
    EXPECT_TRUE(f->SpButtonOpen->isEnabled());

    // A completion failure: the run asks for the storage order, the sort then for a date column
    // the result lacks.
    FPort->Clear();
    f->Open(false);
    // Must come before the wait, which lets the run complete. The query was built with choice 0,
    // but the completion reads the choice again and finds 1. setCurrentIndex also works on a
    // disabled combo box.
    detail->setCurrentIndex(1);
    ASSERT_TRUE(WaitFor([&] { return !f->IsRunning(); }));
    const QStringList errors = Alerts(mtError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Ошибка при завершении запроса для отчетной формы: ") + f->windowTitle() + QLatin1Char('|')))
        << errors[0].toStdString();
    EXPECT_FALSE(f->CDS->Active());
    EXPECT_FALSE(f->CDSSummary->Active());
    EXPECT_TRUE(f->SpButtonOpen->isEnabled());
    // The failure happens in the last stage, so the controls must be released on that path as
    // well.
    EXPECT_TRUE(detail->isEnabled());
}

TEST_F(cross_windows_ui, GroupBalancesChecksColumnsAndMarginOnly)
{
    // The test adds a group category, so it works on its own copy and leaves the shared seed as it
    // is.
    const QString path = seededPath(true);
    {
        auto db = testdb::Attach(path);
        const qint64 cat = ScaledGroupsCategory(db.get());
        Q_UNUSED(cat);
        db->Detach();
    }
    connect(path);
    auto f = std::make_unique<TCrossGroupBalancesForm>();
    f->NotSave = true;
    EXPECT_EQ(f->GridMain->objectName(), QStringLiteral("GridMain"));
    EXPECT_NE(f->findChild<QToolButton *>(QStringLiteral("SpButtonRefresh")), nullptr);
    EXPECT_NE(f->findChild<QToolButton *>(QStringLiteral("BtnPrint")), nullptr);
    GetHelper(f->ListStorages, true)->SetCheckedAll(mctUncheck);
    // The three start checks.
    f->EditDateFrom->SetDate(0);
    f->SetGroupCat(0);
    FPort->Clear();
    f->SpButtonRefreshClick();
    f->EditDateFrom->SetDate(onDay(2024, 3, 10));
    f->SpButtonRefreshClick();
    // The category was created in the block above, so the query has a row and front() is valid.
    const qint64 cat = fib::FIBQueryValuesDB(QStringLiteral("select id from goods_groups_cat where name = 'BENCH'"), {}, FDM->GetDB()).front().toInt64();
    f->SetGroupCat(cat);
    for (QCheckBox *b : {f->CheckShowSummaOut, f->CheckShowSummaIn, f->CheckShowSummaNacen, f->CheckShowPercentNac, f->CheckShowAmount})
        b->setChecked(false);
    f->SpButtonRefreshClick();
    QStringList warnings;
    // The part before the vertical bar is the message heading; the comparison uses the text after
    // it.
    for (const QString &w : Alerts(mtWarning))
        warnings << w.section(QLatin1Char('|'), 1);
    EXPECT_EQ(warnings, (QStringList{QStringLiteral("Не указана дата начала расчета"),
                                     QStringLiteral("Не указана категория групп, для которой необходимо провести расчеты"),
                                     QStringLiteral("Не включен ни один из параметров в списке \"Отобразить колонки\"")}));
    // None of the three refused clicks may have started a run.
    EXPECT_FALSE(f->IsRunning());

    // Only the margin: the grids show margins, the totals hold the hidden sums too.
    f->CheckShowSummaNacen->setChecked(true);
    f->EditDateTo->SetDate(onDay(2024, 3, 12));
    f->Open(true);
    ASSERT_TRUE(f->CDS->Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    const QStringList grid = gridColumns(f->GridMain);
    // Three days, 10 to 12 March, with three sums each make nine. The same count for MARGIN shows
    // that no other sum is visible.
    EXPECT_EQ(grid.filter(QStringLiteral("_SUMMARY_")).size(), 9);
    EXPECT_EQ(grid.filter(QStringLiteral("MARGIN")).size(), 9);
    EXPECT_FALSE(grid.join(QLatin1Char(' ')).contains(QStringLiteral("NAME_STORAGE")));
    EXPECT_EQ(gridColumns(f->GridSum).size(), 9);
    // The outgoing sums are switched off in the grid, yet their fields must remain in the totals
    // dataset.
    EXPECT_NE(f->CDSSummary->FindField(QStringLiteral("OUT_SUMMARY_OUT_10032024")), nullptr);
    EXPECT_NE(f->CDSSummary->FindField(QStringLiteral("OUT_SUMMARY_SUP_10032024")), nullptr);

    // Ninety days: the server's refusal becomes the report's warning, and no result.
    f->EditDateFrom->SetDate(onDay(2024, 1, 1));
    f->EditDateTo->SetDate(onDay(2024, 3, 30));
    FPort->Clear();
    f->Open(true);
    EXPECT_TRUE(Alerts(mtWarning).join(QLatin1Char('\n')).contains(QStringLiteral("Вы запросили слишком большой диапазон дат, уменьшите его.")));
    // The result of the three-day run was open until now and must be closed with its totals after
    // the refusal.
    EXPECT_FALSE(f->CDS->Active());
    EXPECT_FALSE(f->CDSSummary->Active());
    EXPECT_TRUE(f->SpButtonOpen->isEnabled());
}

TEST_F(cross_windows_ui, ScreenshotsOverTheScaledSeed)
{
    scaled(4000);
    auto d = window<TCrossOutStoragesAndDatesForm>(onDay(2023, 1, 1), onDay(2023, 12, 31));
    d->resize(1400, 600);
    d->show();
    d->EditDetail->setCurrentIndex(1);
    d->EditPrices->setCurrentIndex(1);
    d->Open(true);
    ASSERT_TRUE(d->CDS->Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    // A full year by months gives twelve run-time columns.
    EXPECT_EQ(d->LastColumns.size(), 12u);
    // The scaled history has no fixed figures to compare with, so a total above zero is enough to
    // show that the picture is not empty.
    EXPECT_GT(d->CDSSummary->FieldByName(QStringLiteral("SUMMARYALL"))->AsFloat(), 0);
    shot(d.get(), QStringLiteral("CrossOutStoragesAndDatesForm"));
    // Each window is hidden once grabbed, before the next one is built.
    d->hide();

    auto b = window<TCrossBalancesStoragesAndDatesForm>(onDay(2023, 1, 1), onDay(2023, 6, 30));
    b->resize(1400, 600);
    b->show();
    b->EditDetail->setCurrentIndex(1);
    b->Open(true);
    ASSERT_TRUE(b->CDS->Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    shot(b.get(), QStringLiteral("CrossBalancesStoragesAndDatesForm"));
    b->hide();

    auto o = window<TCrossOutOrgsAndDatesForm>(onDay(2023, 1, 1), onDay(2023, 6, 30));
    o->resize(1400, 600);
    o->show();
    o->EditDetail->setCurrentIndex(1);
    o->EditPrices->setCurrentIndex(1);
    o->Open(true);
    ASSERT_TRUE(o->CDS->Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    shot(o.get(), QStringLiteral("CrossOutOrgsAndDatesForm"));
    o->hide();

    auto g = std::make_unique<TCrossGroupBalancesForm>();
    g->NotSave = true;
    g->resize(1400, 600);
    g->show();
    // This window is not made by window(), so its storage list is cleared here.
    GetHelper(g->ListStorages, true)->SetCheckedAll(mctUncheck);
    g->EditDateFrom->SetDate(onDay(2023, 3, 1));
    g->EditDateTo->SetDate(onDay(2023, 3, 7));
    g->SetGroupCat(fib::FIBQueryValuesDB(QStringLiteral("select id from goods_groups_cat where name = 'BENCH'"), {}, FDM->GetDB()).front().toInt64());
    g->CheckShowSummaOut->setChecked(true);
    g->CheckShowAmount->setChecked(true);
    g->Open(true);
    ASSERT_TRUE(g->CDS->Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(g->CDS->RecordCount(), 2);
    // The titles have three levels here: the day, the kind of figure and the prices used.
    EXPECT_EQ(gridColumns(g->GridMain).mid(0, 3),
              (QStringList{QStringLiteral("NAME=Товарная группа|Наименование"), QStringLiteral("ID=Товарная группа|Код"),
                           QStringLiteral("BAL_SUMMARY_OUT_01032023=01.03.2023|Остаток|В ценах продажи")}));
    shot(g.get(), QStringLiteral("CrossGroupBalancesForm"));
    g->hide();
}

TEST_F(cross_windows_ui, AStoppedRunShowsItsRowsOnlyInThePricesWindow)
{
    // What the thread leaves when the user stops it after some rows: an open result.
    auto fill = [](MemDataSet *cds) {
        cds->Close();
        cds->ClearFields();
        cds->GetFieldDefs().Clear();
        cds->GetFieldDefs().Add(QStringLiteral("NAME_GOODS"), ftString, 50);
        cds->GetFieldDefs().Add(QStringLiteral("PRICE_AVG"), ftFloat);
        cds->CreateDataSet();
        cds->Append();
        cds->FieldByName(QStringLiteral("NAME_GOODS"))->SetAsString(QStringLiteral("Товар 10"));
        cds->Post();
    };
    // The object is there to carry the terminated state into OpenTerminate; the rows come from the
    // lambda above, not from a query.
    TDBThread stopped(true, enUIB);
    stopped.Terminate();

    auto prices = window<TCrossInOrgsAndDatesPricesForm>();
    fill(prices->CDS);
    // Calls the completion step directly, so the outcome does not depend on how far a real run got
    // before the stop.
    prices->OpenTerminate(&stopped);
    ASSERT_TRUE(prices->CDS->Active());
    // The rows must also reach the grid, through the data source and by switching to the result
    // page.
    EXPECT_EQ(prices->DS->DataSet(), prices->CDS);
    EXPECT_EQ(prices->CDS->RecordCount(), 1);
    EXPECT_EQ(prices->Pager->currentIndex(), 0);

    // The same rows and the same stopped thread lead to the opposite outcome here: a partial
    // result is closed together with its totals.
    auto storages = window<TCrossOutStoragesAndDatesForm>();
    fill(storages->CDS);
    storages->OpenTerminate(&stopped);
    EXPECT_FALSE(storages->CDS->Active());
    EXPECT_FALSE(storages->CDSSummary->Active());
}

// Each cross report printed through its shipped layout: its title in words, its rows' names and
// totals, nothing the window does not hand over.
TEST_F(cross_windows_ui, EachCrossReportPrintsItsTitleNamesAndTotals)
{
    // Takes the window by value, so it is destroyed when the call ends. A failed ASSERT leaves
    // just this lambda, and the remaining reports are still printed.
    auto print = [&](auto f, const QString &caption) {
        SCOPED_TRACE(caption.toStdString());
        f->Open(true);
        ASSERT_TRUE(f->CDS->Active()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
        // An empty result would leave no names or figures to look for in the print.
        ASSERT_FALSE(f->CDS->IsEmpty());
        const QString layout = f->RepoManager->GroupName + QStringLiteral("[Основной]");
        // Must exist before the print button is called, as it catches the output and notes what
        // the window hands over.
        ShippedLayoutPrinting shipped({layout});
        ASSERT_TRUE(shipped.Ready);
        f->SpButtonPrintClick();
        ASSERT_EQ(shipped.Group, f->RepoManager->GroupName);
        EXPECT_EQ(shipped.HandOverFaults.join(u", ").toStdString(), "") << ShippedLayoutFields::FieldNames(*f->CDS);
        const QString text = shipped.Text();
        EXPECT_TRUE(text.contains(caption)) << text.toStdString();
        // The group name without its first twelve characters is an internal identifier and must
        // not show up in the printed text.
        EXPECT_FALSE(text.contains(f->RepoManager->GroupName.mid(12))) << "no identifier: " << text.toStdString();
        // This is day zero of the date type, which would appear if an empty date were printed as a
        // value.
        EXPECT_FALSE(text.contains(QStringLiteral("30.12.1899"))) << text.toStdString();
        // the run-time columns the grid shows, with their titles and the first row's figures
        int shown = 0;
        f->CDS->First();
        for (int i = 0; i < f->Grid->Columns().Count(); ++i) {
            const TzvColumn *c = f->Grid->Columns()[i];
            const QString field = c->FieldName().toUpper();
            // Leaves the hidden columns, the names, the total and the average out of the count.
            if (!c->Showing() || !field.startsWith(u"SUMMARY") || field == u"SUMMARYALL" || field == u"SUMMARYAVG")
                continue;
            // Counting goes on past twelve although the comparison stops there, because the notice
            // about omitted columns is checked by this number below.
            if (++shown > 12)
                continue; // (the print shows the first twelve)
            // The title is reduced to its first word, so "2024 Март" is looked for as "2024".
            const QString title = QString(c->Title().Caption).replace(QLatin1Char('|'), QLatin1Char(' '));
            EXPECT_TRUE(text.contains(title.split(QLatin1Char(' ')).first())) << title.toStdString() << " in: " << text.toStdString();
            const Variant v = f->CDS->FieldByName(field)->Value();
            // Null and zero figures are not looked for. Digit groups may be divided by a no-break
            // space, which is replaced by a plain one to match the printed text.
            if (!v.isNullOrEmpty() && !v.toCurrency().isZero())
                EXPECT_TRUE(text.contains(FormatCurr(QStringLiteral("#,##0.00"), v.toCurrency()).replace(QChar(0x00A0), QLatin1Char(' '))))
                    << field.toStdString() << " in: " << text.toStdString();
        }
        // Without this a grid with no run-time columns would pass, since the loop would have
        // compared nothing.
        EXPECT_GT(shown, 0) << "run-time columns";
        if (shown > 12)
            EXPECT_TRUE(text.contains(QStringLiteral("Показаны первые 12 колонок из"))) << text.toStdString();
    };
    print(window<TCrossOutOrgsAndDatesForm>(), TCrossOutOrgsAndDatesForm::Caption());
    print(window<TCrossInOrgsAndDatesForm>(), TCrossInOrgsAndDatesForm::Caption());
    // The title is written out in this and the next call: the print spells "склады" with a
    // Cyrillic first letter, while the window caption has a Latin one.
    print(window<TCrossOutStoragesAndDatesForm>(), QStringLiteral("Кросс-отчет: склады/даты в расходных документах"));
    print(window<TCrossInStoragesAndDatesForm>(), QStringLiteral("Кросс-отчет: склады/даты в приходных документах"));
    print(window<TCrossOutStoragesAndDocReasonsForm>(), TCrossOutStoragesAndDocReasonsForm::Caption());
    print(window<TCrossInStoragesAndDocReasonsForm>(), TCrossInStoragesAndDocReasonsForm::Caption());
    // (both directions print under one group)
    print(window<TCrossOutDatesAndDocReasonsForm>(), QStringLiteral("Кросс-отчет: временные интервалы/основания"));
    print(window<TCrossInDatesAndDocReasonsForm>(), QStringLiteral("Кросс-отчет: временные интервалы/основания"));
}
