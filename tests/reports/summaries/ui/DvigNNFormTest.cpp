// The goods movement window on the reports seed, and the report frame's run lifecycle on a small
// report window of the test's own: refresh, stop, failures, guards and settings.
#include "../ReportsFixture.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "DBThread.h"
#include "DateEdit.h"
#include "DvigNNUnit.h"
#include "FBUserProgram.h"
#include "IniFile.h"
#include "ScriptModules.h"
#include "FibHelpers.h"
#include "HardDisconnect.h"
#include "TickStamp.h"
#include "FormatSettings.h"
#include "KnownForms.h"
#include "LogFileUnit.h"
#include "MemDataSet.h"
#include "NNVariantsFilter.h"
#include "NNVariantsUnit.h"
#include "PrivateProgramFolder.h"
#include "RegisterSummariesUnit.h"
#include "ReportQueryUnit.h"
#include "DocInterfaces.h"
#include "GridColumnHelpers.h"
#include "zvDBGridControl.h"
#include "zvdbGridSaver.h"
#include "zvComboEdit.h"
#include "zvRefElementUnit.h"
#include "zvWaitUnit1.h"
#include "ThrowsWithText.h"

#include <QTimer>
#include <QValidator>
#include <QTemporaryDir>
#include <atomic>
#include <map>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

// Days since 30 December 1899, the day number that the date setters take: day(2024, 3, 1) is
// 45352. The result is a whole number, so it means midnight.
DateTime day(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// A report window of the test: its query is whatever the test sets.
class TTestReportForm : public TReportForm
{
public:
    // Both buttons are added before InitFrame, so the frame is set up with them already in the
    // tool bar. Passing init = false leaves InitFrame to the caller, for a subclass whose
    // overrides need its own fields first, or for a test that adds filter pages beforehand.
    explicit TTestReportForm(QWidget *parent = nullptr, bool init = true) : TReportForm(parent)
    {
        Refresh = new QToolButton(ToolBar);
        Refresh->setObjectName(QStringLiteral("SpButtonRefresh"));
        ToolBar->addWidget(Refresh);
        // Disabled from the start, so a test can tell whether unlocking after a run restores each
        // control's former state or simply enables everything.
        Disabled = new QToolButton(ToolBar);
        Disabled->setObjectName(QStringLiteral("SpButtonOff"));
        Disabled->setEnabled(false);
        ToolBar->addWidget(Disabled);
        if (init)
            InitFrame();
    }
    // Must be set before Open, since BuildQuery calls it unconditionally and an empty
    // std::function throws when called.
    std::function<void(TDBThread *)> Build;
    using TReportForm::InitFrame;
    QToolButton *Refresh = nullptr, *Disabled = nullptr;
    int Writes = 0;

protected:
    // The text ends up in the message about a failed query build, which RunLifecycle expects as
    // "Ошибка при генерации запроса по тестовому отчету".
    QString Subject() const override { return QStringLiteral("тестовому отчету"); }
    void BuildQuery(TDBThread *t) override { Build(t); }
    void WriteSettings() override { ++Writes; }
};

} // namespace

// Common ground for the tests of the movement window and of the report frame: a private program
// folder, Russian formats and a connection to the seeded database. Tests that change rows take
// seededPath(true) and connect again to that path, so their updates stay out of the database the
// other tests read.
class summaries_ui_Report : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        // Expected texts such as "125,00" depend on the decimal comma, so the formats are set here
        // and not left to the machine's locale.
        SetProcessFormatSettings(RussianFormatSettings());
        connect(seededPath());
    }
    // Waits until the window's run has ended (its thread gone).
    void waitEnd(TReportForm &f) { ASSERT_TRUE(WaitFor([&] { return !f.IsRunning(); })); }
    // Looks at the recorded interface calls and not at live widgets, so it also reports a wait
    // window that has already gone.
    bool waitWindowShown() const { return !FPort->Records(UiRecord::Wait).empty(); }
};

TEST_F(summaries_ui_Report, MovementWindowOnTheSeed)
{
    TDvigNNForm f;
    f.resize(1200, 600);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Движение товара"));
    f.SetIDGoods(seed()[QStringLiteral("G10")]);
    f.SetMinDate(day(2024, 3, 1));
    f.SetMaxDate(day(2024, 3, 31));
    // The first argument is the ID of the row to stand on once the rows are loaded. Open returns
    // while the query is still running, hence the wait before anything is read.
    f.Open(seed()[QStringLiteral("o3a")], 0);
    waitEnd(f);
    ASSERT_TRUE(f.IsOpened());
    // March alone gives five rows; the same goods without dates give six in
    // ScreenshotOfTheWholeMovement.
    EXPECT_EQ(f.MainDS()->RecordCount(), 5);
    EXPECT_EQ(f.MainDS()->FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed()[QStringLiteral("o3a")]) << "the row asked for";
    // The sections are for positive, negative and zero values. PO is 1 on an issue row, which
    // shows "-", and 0 on a receipt row, which shows "+".
    EXPECT_EQ(f.MainDS()->FieldByName(QStringLiteral("PO"))->DisplayFormat, QStringLiteral("'-'; ;'+';"));
    EXPECT_EQ(f.MainDS()->FieldByName(QStringLiteral("PRICE"))->DisplayText(), QStringLiteral("125,00"));
    // The totals agree with each other: a balance of 10, plus 6 received, minus 6 issued, gives 10
    // again.
    EXPECT_EQ((QStringList{f.LabQuantity1->text(), f.LabQuantity2->text(), f.LabIn->text(), f.LabOut->text()}),
              (QStringList{"10", "10", "6", "6"}));
    EXPECT_EQ(f.PageControl->currentIndex(), 0);
    EXPECT_TRUE(f.ToolBar->isEnabled());
    // Moving the cursor alone must update the status label; no new run is started.
    f.MainDS()->Last();
    EXPECT_EQ(f.DBStatusLabel->text(), QStringLiteral("5 : 5"));

    EXPECT_EQ(f.MainDS()->FieldByName(QStringLiteral("PO"))->DisplayText(), QStringLiteral("-"));

    // An unknown row shows the first; the jump goes from an issue to its receipt.
    f.Open(987654321, 0);
    // Open on a window that already shows a result starts a fresh run, so the wait is needed
    // again.
    waitEnd(f);
    EXPECT_EQ(f.MainDS()->RecNo(), 1);
    ASSERT_TRUE(f.FindRecord(QStringLiteral("ID"), QString::number(seed()[QStringLiteral("o6")])));
    f.N1Click();
    // PO is checked along with the ID, because an ID alone does not tell a receipt row from an
    // issue row.
    EXPECT_EQ(f.MainDS()->FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed()[QStringLiteral("r5")]);
    EXPECT_EQ(f.MainDS()->FieldByName(QStringLiteral("PO"))->AsInteger(), 0);

    // Sort "Склад - дата - время - номер": S1's rows before S2's.
    f.EditSort->setCurrentIndex(1);
    // No wait follows the change of sort: the rows already loaded are reordered at once, without a
    // new query.
    f.MainDS()->First();
    EXPECT_EQ(f.MainDS()->FieldByName(QStringLiteral("ID_STORAGE"))->AsLargeInt(), seed()[QStringLiteral("S1")]);
    f.MainDS()->Last();
    EXPECT_EQ(f.MainDS()->FieldByName(QStringLiteral("ID_STORAGE"))->AsLargeInt(), seed()[QStringLiteral("S2")]);

    // Changing the goods closes the shown movement.
    f.SetIDGoods(seed()[QStringLiteral("G20")]);
    // The old rows belong to other goods, so they are dropped as soon as the goods change and not
    // when the next run starts.
    EXPECT_FALSE(f.IsOpened());
    // Keeps this window from writing its settings when it is destroyed, so the following tests do
    // not start with its sort order.
    f.NotSave = true;
}

// Receipt and issue rows number their IDs from different generators, so in March of G10 an
// issue row and a receipt row share an ID: a refresh keeps the row of the kind that was
// current, and an ID a caller gives (an incoming invoice's row) is a receipt row.
TEST_F(summaries_ui_Report, MovementRowsAreFoundByKindAndID)
{
    TDvigNNForm f;
    f.SetIDGoods(seed()[QStringLiteral("G10")]);
    f.SetMinDate(day(2024, 3, 1));
    f.SetMaxDate(day(2024, 3, 31));
    f.Open(0, 0);
    waitEnd(f);
    ASSERT_TRUE(f.IsOpened());
    MemDataSet *ds = f.MainDS();
    std::map<qint64, int> kinds;   // ID -> bit 1 receipt, bit 2 issue
    // 1 << PO gives 1 for a receipt row and 2 for an issue row. The bits are OR-ed per ID, so an
    // ID used by both kinds ends up as 3.
    for (ds->First(); !ds->Eof(); ds->Next())
        kinds[ds->FieldByName(QStringLiteral("ID"))->AsLargeInt()] |= 1 << ds->FieldByName(QStringLiteral("PO"))->AsInteger();
    // Zero stands for "none found". If several IDs are shared the last one is taken, and each
    // would serve equally well.
    qint64 shared = 0;
    for (const auto &[id, bits] : kinds)
        if (bits == 3)
            shared = id;
    ASSERT_NE(shared, 0) << "no ID shared by a receipt and an issue row in the seed";
    // Both kinds are tried with the same ID. A refresh that searched by ID alone would land on the
    // same row both times and fail one of the two passes.
    for (const int po : {1, 0}) {
        SCOPED_TRACE(po);
        // The values must be in the order of the field list "PO;ID" used by Locate.
        Variant keys = Variant::array(2);
        keys.at(0) = Variant(po);
        keys.at(1) = Variant(shared);
        ASSERT_TRUE(ds->Locate(QStringLiteral("PO;ID"), keys));
        f.ActionRefreshExecute();
        waitEnd(f);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), shared);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("PO"))->AsInteger(), po) << "the refresh moved to the other kind";
    }
    // The loop ended on the receipt row of this ID. The cursor is moved away so that the row found
    // next comes from the ID given to Open and not from the position left behind.
    ds->First();
    f.Open(shared, 0);
    waitEnd(f);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), shared);
    // The ID alone would fit two rows; the receipt is the one expected.
    EXPECT_EQ(ds->FieldByName(QStringLiteral("PO"))->AsInteger(), 0);
    f.NotSave = true;
}

TEST_F(summaries_ui_Report, ScreenshotOfTheWholeMovement)
{
    TDvigNNForm f;
    f.resize(1400, 720);
    f.show();
    f.SetIDGoods(seed()[QStringLiteral("G10")]);
    // No dates are set and no row is asked for, so the movement is loaded from its beginning.
    f.Open(0, 0);
    waitEnd(f);
    ASSERT_TRUE(f.IsOpened());
    // One row more than the five of March, which shows that the period is not limited.
    EXPECT_EQ(f.MainDS()->RecordCount(), 6);
    QCoreApplication::processEvents();
    // The window as a person sees it, in the build folder.
    const QString shot = QDir(vex::test::PictureDir()).filePath(QStringLiteral("DvigNNForm.png"));
    EXPECT_TRUE(f.grab().save(shot));
    f.NotSave = true;
    f.hide();
}

TEST_F(summaries_ui_Report, MovementWithoutGoodsWarnsAndRunsNothing)
{
    TDvigNNForm f;
    // With no goods chosen Open ends with a warning before a thread is started, so there is
    // nothing to wait for and the state can be checked straight away.
    f.Open(0, 0);
    EXPECT_FALSE(f.IsRunning());
    EXPECT_FALSE(f.IsOpened());
    EXPECT_FALSE(waitWindowShown());
    // Recorded alerts have the form "header|text". The message expected below has an empty header
    // and therefore begins with the bar.
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Не указан товар, движение по которому отображается")});
    f.NJoinOtherClick();
    EXPECT_EQ(Alerts(mtInformation), QStringList{QStringLiteral("|Функция недоступна в данном проекте.")});
    f.NotSave = true;
}

TEST_F(summaries_ui_Report, CapabilitiesFillTheControlsAndLotTakesDigitsOnly)
{
    TDvigNNForm f;
    // The setters are reached through a plain QWidget pointer, the way a caller would do it that
    // knows only the capability and not the window's class.
    QWidget *w = &f;
    GetIInterfaceIDGoods(w)->SetIDGoods(seed()[QStringLiteral("G10")]);
    GetIInterfaceIDStorage(w)->SetIDStorage(seed()[QStringLiteral("S2")]);
    GetInterfaceIDCards(w)->SetIDCards(seed()[QStringLiteral("L1")]);
    GetInterfaceSeria(w)->SetSeria(QStringLiteral("A100"));
    EXPECT_EQ(f.GetIDGoods(), seed()[QStringLiteral("G10")]);
    EXPECT_EQ(f.GetIDStorage(), seed()[QStringLiteral("S2")]);
    EXPECT_EQ(f.EditCard->text(), QString::number(seed()[QStringLiteral("L1")]));
    EXPECT_EQ(f.GetSeria(), QStringLiteral("A100"));
    // Widens the movement from the chosen lot to the lots linked with it; this is where the two
    // linked rows counted below come from.
    f.CheckFullDvig->setChecked(true);
    // The series was set only to check its getter. It is cleared so that goods, storage and lot
    // are what remains of the filters set above.
    f.EditSeria->clear();
    GetIInterfaceOpen(w)->Open(0, 0);
    waitEnd(f);
    ASSERT_TRUE(f.IsOpened());
    // OTHER_CARD is 1 on the row of a linked lot, so the sum is the number of such rows: two of
    // the four.
    int linked = 0;
    for (f.MainDS()->First(); !f.MainDS()->Eof(); f.MainDS()->Next())
        linked += f.MainDS()->FieldByName(QStringLiteral("OTHER_CARD"))->AsInteger();
    EXPECT_EQ(f.MainDS()->RecordCount(), 4);
    EXPECT_EQ(linked, 2);

    // Typing into the lot edit keeps digits only.
    f.EditCard->clear();
    for (const QChar c : QStringLiteral("12a'3"))
        if (f.EditCard->validator()) {
            // Imitates typing one character: the text with the character added is offered to the
            // validator and kept only if acceptable. For "12a'3" the edit goes 1, 12, stays 12 for
            // the letter and the quote, then becomes 123. Without a validator nothing would be
            // entered and the check below would fail.
            QString t = f.EditCard->text() + c;
            int pos = t.size();
            if (f.EditCard->validator()->validate(t, pos) == QValidator::Acceptable)
                f.EditCard->setText(t);
        }
    EXPECT_EQ(f.EditCard->text(), QStringLiteral("123"));
    f.NotSave = true;
}

TEST_F(summaries_ui_Report, SettingsSurviveReopeningUnlessNotSave)
{
    // Windows free themselves when closed.
    auto closeWindow = [](TDvigNNForm *f) {
        // The guarded pointer becomes null when the window is destroyed, which is how the check
        // below can tell that closing really freed it.
        QPointer<TDvigNNForm> p(f);
        f->close();
        // Closing only queues the deletion. Sending the queued event here completes it, so the
        // settings are written before the next window is created and reads them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(p.isNull());
    };
    // On the heap because closing deletes the window; an automatic variable would be destroyed a
    // second time at the end of its scope.
    auto *f = new TDvigNNForm;
    f->EditSort->setCurrentIndex(3);
    f->CheckSeriaLike->setChecked(true);
    f->CheckFixMindate->setChecked(true);
    f->SetMinDate(day(2024, 3, 1));
    closeWindow(f);

    f = new TDvigNNForm;
    // The third check guards against a mix-up of the two similar boxes: only the series box was
    // switched on, so the lot box must stay off.
    EXPECT_EQ(f->EditSort->currentIndex(), 3);
    EXPECT_TRUE(f->CheckSeriaLike->isChecked());
    EXPECT_FALSE(f->CheckCardLike->isChecked());
    EXPECT_EQ(f->EditMinDate->Date(), day(2024, 3, 1));
    // Sort 4 must get lost: NotSave is set before closing, and the next window is expected to show
    // 3 again.
    f->EditSort->setCurrentIndex(4);
    f->NotSave = true;
    closeWindow(f);

    f = new TDvigNNForm;
    EXPECT_EQ(f->EditSort->currentIndex(), 3) << "a window with NotSave writes nothing";
    f->CheckFixMindate->setChecked(false);
    closeWindow(f);
    f = new TDvigNNForm;
    // A date of 0 is the empty date. The stored 1 March must not come back once the box has been
    // switched off and saved.
    EXPECT_EQ(f->EditMinDate->Date(), 0) << "the start date is kept only while the check box is on";
    f->NotSave = true;
    closeWindow(f);
}

// Commands given before a result exists must each end in a message and not touch a dataset that is
// not there.
TEST_F(summaries_ui_Report, GuardsBeforeTheFirstRefresh)
{
    TTestReportForm f;
    f.SpButtonPrintClick();
    f.NSelectClick();
    // The handler takes the clicked menu item, so an item is added just to have something to pass.
    f.PMExportNClick(f.PMExport->addAction(QStringLiteral("Выгрузка")));
    // Printing and selecting give warnings that differ only in the exclamation mark, while running
    // an export script counts as an error.
    EXPECT_EQ(Alerts(mtWarning), (QStringList{"Внимание|Таблица не открыта!", "Внимание|Таблица не открыта"}));
    EXPECT_EQ(Alerts(mtError), QStringList{"Ошибка|Таблица не открыта, исполнение скрипта невозможно"});
    EXPECT_FALSE(f.IsShown());
    f.NotSave = true;
}

// Three runs that end badly must leave the window unlocked and empty, with a message. A good run
// afterwards shows that nothing of the failures lingers.
TEST_F(summaries_ui_Report, RunLifecycle)
{
    struct Case
    {
        const char *name;
        // Plays the part of the window's BuildQuery, so a failure can come either from the server
        // or from building the text.
        std::function<void(TDBThread *)> build;
        bool stop;
        QString alert; // "<kind>|<header>|<text>" start
    };
    const std::vector<Case> cases = {
        {"stop during rows",
         [](TDBThread *t) {
             // An endless query that returns a row on each turn. The run therefore keeps getting
             // control back between rows and can notice a single stop, unlike the query of
             // TwoStopsCutAStuckQuery, which returns none.
             t->AddSQL(QStringLiteral("execute block returns (id bigint) as begin id = 0; while (1 = 1) do begin "
                                      "id = id + 1; suspend; end end"));
         },
         true, QStringLiteral("W|Внимание|Процедура остановлена")},
        {"failing statement", [](TDBThread *t) { t->AddSQL(QStringLiteral("select * from no_such_table")); }, false,
         QStringLiteral("E|Произошла ошибка|")},
        {"tree without its helper",
         [](TDBThread *t) {
             // An empty object stands in for the filter tree, so the filter function finds no
             // helper in it and the failure happens while the query is being built, before
             // anything is executed.
             QObject tree;
             t->AddSQL(QStringLiteral("select 1 as id from rdb$database where true"));
             AddReportTreeFilter(*t, &tree, QStringLiteral("id"));
         },
         false, QStringLiteral("E|Ошибка при генерации запроса по тестовому отчету|")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the messages of the previous case; otherwise its alert could satisfy the check
        // of this one.
        FPort->Clear();
        TTestReportForm f;
        f.Build = c.build;
        if (c.stop) {
            // Stop as soon as the wait window is up.
            QTimer::singleShot(300, &f, [&f] {
                if (auto *w = f.findChild<TMyWait *>())
                    w->SetStopped(true);
            });
        }
        f.Open(true);
        // No wait is needed here, because Open(true) returns only after the run has ended.
        EXPECT_FALSE(f.IsRunning());
        EXPECT_FALSE(f.IsShown());
        EXPECT_TRUE(f.ToolBar->isEnabled());
        EXPECT_TRUE(f.Refresh->isEnabled());
        EXPECT_FALSE(f.Disabled->isEnabled()) << "a control disabled before stays so";
        EXPECT_TRUE(f.findChildren<TMyWait *>().isEmpty()) << "the wait window is gone";
        QStringList alerts;
        // Errors become "E" and every other kind "W", followed by header and text, to match the
        // form of Case::alert.
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            alerts << QString(u.HintType == mtError ? QLatin1Char('E') : QLatin1Char('W')) + QLatin1Char('|') + u.Header
                          + QLatin1Char('|') + u.Text;
        ASSERT_FALSE(alerts.isEmpty());
        // Only the beginning of the message is compared, so the details that follow, such as the
        // server's own wording, may vary.
        EXPECT_TRUE(alerts.join(QLatin1Char(';')).contains(c.alert)) << alerts.join(QLatin1Char(';')).toStdString();
        f.NotSave = true;
    }

    // A good run afterwards shows its rows and finds the former row by the ROW KEY.
    TTestReportForm f;
    // Copied into a local so that the lambda below captures a plain value and does not depend on
    // the fixture.
    const qint64 s2 = seed()[QStringLiteral("S2")];
    f.Build = [s2](TDBThread *t) {
        t->AddSQL(QStringLiteral("select id, name from orgs order by id"));
        // The statement has no ID placeholder, so the value does not filter anything; it names the
        // row to stand on after loading.
        t->SetParam(QStringLiteral("ID"), Variant(s2));
    };
    f.Open(true);
    ASSERT_TRUE(f.IsShown());
    EXPECT_EQ(f.ResultDataSet()->FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed()[QStringLiteral("S2")]);
    f.NSelAllClick(TSelectionType::stAll);
    // Selecting all must cover the whole result and not just the rows visible in the grid.
    EXPECT_EQ(f.Selection->SelectionCount(), f.ResultDataSet()->RecordCount());
    f.NotSave = true;
}

TEST_F(summaries_ui_Report, DebugFlagWritesTheSQLNamedAfterTheClass)
{
    // The flag is a file next to the program. Its presence is what counts, so an empty file is
    // enough.
    const QString flag = QFileInfo(GetProgramFilePath()).absolutePath() + QStringLiteral("/DEBUG.flag");
    QFile(flag).open(QIODevice::WriteOnly);
    TDvigNNForm f;
    f.SetIDGoods(seed()[QStringLiteral("G10")]);
    f.Open(0, 0);
    waitEnd(f);
    // Removed before the checks, since a failed ASSERT leaves the test at once and the flag would
    // then stay on for the tests that follow.
    QFile::remove(flag);
    QFile sql(GetSQLLogFileName(QStringLiteral("TDvigNNForm")));
    ASSERT_TRUE(sql.open(QIODevice::ReadOnly)) << sql.fileName().toStdString();
    // The word "union" is looked for to make sure the file holds the movement query and is not
    // merely present.
    EXPECT_TRUE(sql.readAll().contains("union"));
    f.NotSave = true;
}

TEST_F(summaries_ui_Report, RegistrationGivesTheKnownFormAndTheRight)
{
    RegisterSummariesUnit();
    // The search ignores letter case and returns the name in its registered spelling.
    EXPECT_EQ(FindKnownForm(QStringLiteral("tdvignnform")), QStringLiteral("TDvigNNForm"));
    // The flag makes the test fail when the right is missing altogether; the loop alone would then
    // check nothing.
    bool found = false;
    for (const auto &p : PolicyRegistry())
        if (p.name == QStringLiteral("REPORTS:DVIGNN")) {
            found = true;
            EXPECT_EQ(p.MSG, QStringLiteral("Движение по коду"));
            EXPECT_EQ(p.DefaultValue, 1);
            EXPECT_EQ(p.checking, 1);
            EXPECT_EQ(p.HINT, QStringLiteral("Доступ к аналитической форме \"Движение по товарному коду\""));
        }
    EXPECT_TRUE(found);
    // Created without a parent, so the test owns the window and has to delete it.
    QWidget *w = CreateKnownForm(QStringLiteral("TDvigNNForm"), nullptr, false);
    ASSERT_TRUE(w);
    EXPECT_TRUE(dynamic_cast<TDvigNNForm *>(w));
    static_cast<TDvigNNForm *>(w)->NotSave = true;
    delete w;
}

TEST_F(summaries_ui_Report, GoodsSetRowsEditorKeepsOneEntryPerRow)
{
    // Stands for a report window with the editor on one of its tabs. The dataset is later asked
    // for through the window, so the search has to go deeper than its direct children.
    QWidget window;
    auto *tab = new QWidget(&window);
    TNNVariantsForm *editor = EmbedNNVariantsForm(tab);
    MemDataSet *rows = GetNNVarsDataset(&window);
    ASSERT_EQ(rows, editor->CDS());

    editor->AddGoods(seed()[QStringLiteral("G20")]);
    EXPECT_EQ(rows->FieldByName(QStringLiteral("NAME_CURRENT"))->AsString(), QStringLiteral("Товар 20"));
    // Typing a code in a row that named a goods item clears the goods item; codes go upper-case.
    rows->Edit();
    // Entered in lower case on purpose. On posting, the code becomes "A1", the link to goods G20
    // is cleared, and the displayed name changes to that of the goods with this code.
    rows->FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("a1"));
    rows->Post();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("A1"));
    EXPECT_TRUE(rows->FieldByName(QStringLiteral("ID_GOODS"))->IsNull());
    EXPECT_EQ(rows->FieldByName(QStringLiteral("NAME_CURRENT"))->AsString(), QStringLiteral("Товар 10"));
    rows->Append();
    // The percent sign makes the code a pattern that may fit many goods, so a placeholder is shown
    // where a single name would be.
    rows->FieldByName(QStringLiteral("CODE"))->SetAsString(QStringLiteral("b%"));
    rows->Post();
    EXPECT_EQ(rows->FieldByName(QStringLiteral("NAME_CURRENT"))->AsString(), QStringLiteral("<Шаблон>"));
    EXPECT_EQ(rows->RecordCount(), 2);

    // Exact codes and patterns are split: "A1" goes into the in-list as :nn1, while the pattern
    // gets a like condition with :nn2. The two are joined by "or", so a goods item needs to match
    // only one row of the set.
    const TNNSQLFilter f = GetSQLFilter(QStringLiteral("g.id"), QStringLiteral("g.code"), QStringLiteral("g.name"), rows);
    EXPECT_EQ(f.Condition, QStringLiteral("(g.code in (:nn1) or (g.code like :nn2))"));
    // Deletes just the current row, leaving one of the two, while the clear command below empties
    // the set.
    editor->NDeleteClick();
    EXPECT_EQ(rows->RecordCount(), 1);
    editor->NClearClick();
    EXPECT_EQ(rows->RecordCount(), 0);
    // A window without the editor is reported by an exception and not by a null dataset.
    QWidget other;
    EXPECT_TRUE(ThrowsWithText([&] { GetNNVarsDataset(&other); }, QStringLiteral("Не найден компонент TNNVariantsForm в функции GetNNVarsDataset")));
}

// A query that never returns a row gives the run no chance to notice a stop request. The second
// stop lets the watchdog cut the connection, and the window must then recover as after an ordinary
// stop.
TEST_F(summaries_ui_Report, TwoStopsCutAStuckQuery)
{
    // A clock the test sets by hand, so the intervals are exact and need no sleeping. It is atomic
    // because the run goes on in another thread while the test changes the value.
    std::atomic<qint64> now{100000};
    SetTickSourceForTests([&] { return now.load(); });
    TTimerHardDisconnectThreads hard(FDM->GetDB());
    // The watchdog's own timer is stopped, so the check happens only at the explicit Tick() below,
    // when the clock has been moved.
    hard.Timer().stop();
    // The watchdog has its own clock hook. It must follow the same value as the tick source, or
    // the times of the stops and of the check could not be compared.
    hard.Clock = [&] { return now.load(); };
    // A second connection to the same database, needed to look at the stuck one, which is busy
    // with its query.
    auto watcher = testdb::Attach(seededPath());

    TTestReportForm f;
    f.Build = [](TDBThread *t) {
        t->AddSQL(QStringLiteral("execute block returns (id bigint) as declare i bigint = 0; begin "
                                 "while (1 = 1) do i = i + 1; end"));
    };
    // Unlike Open(true), this returns at once, leaving the test free to press stop while the query
    // runs.
    f.Open(false);
    TMyWait *wait = f.findChild<TMyWait *>();
    ASSERT_TRUE(wait);
    ASSERT_TRUE(WaitFor([&] {
        // Zero means that the run has no connection number yet, so the server is not asked until
        // there is one.
        const qint64 att = wait->AttachmentID();
        // In Firebird's monitoring tables state 1 means an active statement. Stopping earlier
        // would test a run that had not yet reached the endless loop.
        return att != 0
               && fib::FIBQueryValueDB(QStringLiteral("select count(*) from mon$statements where mon$attachment_id = ? "
                                                      "and mon$state = 1"),
                                       {att}, watcher.get())
                          .toInt()
                      > 0;
    }));
    EXPECT_FALSE(f.Refresh->isEnabled()) << "locked while running";
    // The stops fall at 100300 and 100500. The check at 101301 comes 1001 ticks after the first
    // and 801 after the second.
    now = 100300;
    wait->SetStopped(true);
    now = 100500;
    wait->SetStopped(true);
    now = 101301;
    hard.Tick();
    ASSERT_TRUE(WaitFor([&] { return !f.IsRunning(); }));
    EXPECT_FALSE(f.IsShown());
    EXPECT_TRUE(f.Refresh->isEnabled());
    // The cut run must restore the controls in the same way as an ordinary end, including the
    // button that was disabled before.
    EXPECT_FALSE(f.Disabled->isEnabled());
    EXPECT_TRUE(Alerts(mtWarning).join(QLatin1Char(';')).contains(QStringLiteral("|Процедура прервана пользователем")))
        << Alerts(mtWarning).join(QLatin1Char(';')).toStdString() << Alerts(mtError).join(QLatin1Char(';')).toStdString();
    watcher->Detach();
    // The installed function refers to the local variable "now", so it has to be removed before
    // the test returns.
    SetTickSourceForTests({});
    f.NotSave = true;
}

// A user of group 12 first lacks the right to the movement and then receives it. The test also
// covers the user field, which is fixed to the user's own documents when other users' documents
// are not allowed.
TEST_F(summaries_ui_Report, RightsDecideTheDrillDownAndPinTheUser)
{
    const QString copy = seededPath(true);
    {
        auto db = testdb::Attach(copy);
        fib::FibExecSQLDB(QStringLiteral("insert into db_users_groups (id, name, admins) values (12, 'ord', 0)"), {}, db.get());
        // The right is written as an explicit refusal, because its registered default is 1 and a
        // missing row would not express a refusal.
        fib::FibExecSQLDB(QStringLiteral("insert into db_policies (name, id_db_users_groups, enabled) values ('REPORTS:DVIGNN', 12, 0)"),
                          {}, db.get());
        db->Detach();
    }
    connect(copy);
    RegisterSummariesUnit();
    RegisterPolicy(QStringLiteral("УСТАНОВКИ:ПОЛЬЗОВАТЕЛИ:OTHERUSERS"), QStringLiteral("Другие пользователи"), QString(), true,
                   false, 0);
    // Rows and registrations have changed, so cached answers are dropped before the user is
    // switched and the first window asks for its rights.
    DropPolicyCaches();
    TFBUserProgram *up = UserProgram();
    up->SetID(seed()[QStringLiteral("U2")]);
    up->SetUserGroup(12);
    up->SetUserLevel(2);

    // Counts the movement windows that exist as top-level widgets, whether visible or not.
    const auto movementWindows = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TDvigNNForm *>(w) ? 1 : 0;
        return n;
    };
    {
        // This window has no parent and would be counted by movementWindows(), so it must be gone
        // before the drill-down is checked. The block sees to that.
        TDvigNNForm f;
        EXPECT_FALSE(f.EditUser->isEnabled()) << "without the right to other users' documents";
        // Disabling the field is not enough: it must also hold the user's own ID, since that is
        // what limits the query.
        EXPECT_EQ(qobject_cast<TzvRefElement *>(GetRefElementBase(f.EditUser, true))->IDInt(), seed()[QStringLiteral("U2")]);
        f.SetIDGoods(seed()[QStringLiteral("G10")]);
        f.Open(0, 0);
        waitEnd(f);
        // The same goods without dates give six rows to a user who is not limited.
        EXPECT_EQ(f.MainDS()->RecordCount(), 1) << "only the user's own cash sale";
        f.NotSave = true;
    }
    TTestReportForm report;
    const qint64 g10 = seed()[QStringLiteral("G10")];
    // The drill-down takes its goods from the current row, so the query supplies an id_goods
    // column.
    report.Build = [g10](TDBThread *t) { t->AddSQL(QStringLiteral("select id, id as id_goods from goods where id = %1").arg(g10)); };
    report.Open(true);
    ASSERT_TRUE(report.IsShown());
    EXPECT_FALSE(report.ActionDvigNN->isEnabled());
    // Called directly, past the disabled action, to show that the method checks the right itself.
    report.ActionDvigNNExecute();
    EXPECT_EQ(movementWindows(), 0) << "the drill-down does nothing without the right";

    // With the right the drill-down opens the movement of the row's goods at once.
    {
        auto db = testdb::Attach(copy);
        fib::FibExecSQLDB(QStringLiteral("update db_policies set enabled = 1 where name = 'REPORTS:DVIGNN'"), {}, db.get());
        db->Detach();
    }
    // The report window stays open. With the caches dropped, its next drill-down sees the right
    // that has just been granted.
    DropPolicyCaches();
    report.ActionDvigNNExecute();
    // No such window existed a moment ago, so the one found in the loop is the one opened by the
    // drill-down.
    TDvigNNForm *opened = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TDvigNNForm *>(w))
            opened = d;
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->GetIDGoods(), g10);
    // The drill-down starts the query itself; the test calls no Open on this window.
    waitEnd(*opened);
    EXPECT_TRUE(opened->IsOpened());
    opened->NotSave = true;
    delete opened;
    report.NotSave = true;
    // The user and the cached rights are shared by the whole program, so they are reset for the
    // tests that follow.
    up->Clear();
    DropPolicyCaches();
}

TEST_F(summaries_ui_Report, CurrentStorageOnlyPinsTheStoragePicker)
{
    TAppIniFile *ini = GetAppIniFile();
    ini->SetCurrentStorage(seed()[QStringLiteral("S2")]);
    ini->SetUseOnlyCurrentStorage(true);
    TDvigNNForm f;
    // The window has taken the setting over in its constructor, so the switch is put back at once,
    // before a failing check could leave it on for other tests.
    ini->SetUseOnlyCurrentStorage(false);
    EXPECT_FALSE(f.EditStorage->isEnabled());
    // The field is locked and filled as well; locked but empty, it would not limit the movement to
    // the current storage.
    EXPECT_EQ(f.GetIDStorage(), seed()[QStringLiteral("S2")]);
    f.NotSave = true;
}

namespace {
// A report window whose export-script section lives in an ini file of the test.
class TScriptReportForm : public TTestReportForm
{
public:
    // InitFrame is called from this constructor and not from the base one. During base
    // construction FIni does not exist yet, and virtual calls would not reach the overrides below.
    explicit TScriptReportForm(const QString &iniPath) : TTestReportForm(nullptr, false), FIni(iniPath) { InitFrame(); }
    // The file remains a member of the window, so the pointer is valid only as long as the window
    // lives.
    CustomIniFile *ExportIni() const override { return const_cast<IniFile *>(&FIni); }

protected:
    QString ExportSection() const override { return QStringLiteral("export_test_scripts"); }
    // Passes "VarTitle" to the scripts under that name; good.pas writes its value into a row to
    // prove that it arrived.
    QList<QPair<QString, Variant>> ScriptVars() const override { return {{QStringLiteral("VarTitle"), Variant(QStringLiteral("тест"))}}; }

private:
    mutable IniFile FIni;
};
} // namespace

TEST_F(summaries_ui_Report, ExportScriptsFromTheSettingsSection)
{
    // Has its counterpart in DoneScripting at the end, after the window that runs the scripts is
    // gone.
    InitScripting();
    QTemporaryDir dir;
    // Writes a file in UTF-8, so Cyrillic text survives, and returns its full path for use in the
    // settings.
    auto write = [&](const QString &name, const QString &text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        return dir.filePath(name);
    };
    // The script leaves a visible trace: it overwrites NAME in the first row with the clicked
    // item's text, a bar and VarTitle, which gives "Выгрузка|тест".
    const QString good = write(QStringLiteral("good.pas"),
                               QStringLiteral("begin Dataset.First; Dataset.Edit; Dataset.FieldByName('NAME').AsString := "
                                              "VariantName + '|' + VarTitle; Dataset.Post; end."));
    const QString bad = write(QStringLiteral("bad.pas"), QStringLiteral("begin x := ; end."));
    const QString ini = dir.filePath(QStringLiteral("db.ini"));
    {
        IniFile f(ini);
        // A key is the menu caption and its value the path of the script. The menu keeps this
        // order, so items[0] is the script that does not compile and items[1] the good one.
        f.WriteString(QStringLiteral("export_test_scripts"), QStringLiteral("Плохой"), bad);
        f.WriteString(QStringLiteral("export_test_scripts"), QStringLiteral("Выгрузка"), good);
    }
    // Clears the remembered default item, so the index read at the end can only come from this
    // test.
    GetAppIniFile()->EraseSection(QStringLiteral("TReportForm"));
    auto *f = new TScriptReportForm(ini);
    f->Build = [](TDBThread *t) { t->AddSQL(QStringLiteral("select id, cast(name as varchar(100)) as name from goods order by id")); };
    // Separators are left out here, while the saved index counts them; the positions in this list
    // are therefore not the saved ones.
    QList<QAction *> items;
    for (QAction *a : f->PMExport->actions())
        if (!a->isSeparator())
            items << a;
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1]->text(), QStringLiteral("Выгрузка"));
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    f->PMExportNClick(items[1]);
    f->ResultDataSet()->First();
    EXPECT_EQ(f->ResultDataSet()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Выгрузка|тест"));
    // The clicked item became the default one: the tool button runs it again.
    f->ResultDataSet()->Edit();
    // The name is blanked, so the text expected below can only come from a second run of the
    // script.
    f->ResultDataSet()->FieldByName(QStringLiteral("NAME"))->SetAsString(QString());
    f->ResultDataSet()->Post();
    f->ToolButtonScriptsClick();
    EXPECT_EQ(f->ResultDataSet()->FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Выгрузка|тест"));
    f->PMExportNClick(items[0]);
    EXPECT_EQ(Alerts(mtError).size(), 1) << "a compile error shows the script's own error";
    // Chosen once more after the failing script, so that the good one is the last item used when
    // the window is closed and its index saved.
    f->PMExportNClick(items[1]);
    QPointer<TReportForm> p(f);
    f->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(p.isNull());
    // The position in the whole menu is saved: separator 0, failing script 1, good script 2.
    EXPECT_EQ(GetAppIniFile()->ReadInteger(QStringLiteral("TReportForm"), QStringLiteral("defaultPMExportIndex"), -1),
              2) << "the separator is item 0";
    DoneScripting();
}

TEST_F(summaries_ui_Report, RowColoursOfTheMovement)
{
    const QString copy = seededPath(true);
    {
        auto db = testdb::Attach(copy);
        // Without a shipping date the invoice counts as not shipped, the state whose colours are
        // checked below.
        fib::FibExecSQLDB(QStringLiteral("update out_invoices set date_shipping = null where id = ?"),
                          {Variant(seed()[QStringLiteral("OUT6")])}, db.get());
        db->Detach();
    }
    connect(copy);
    TDvigNNForm f;
    f.SetIDGoods(seed()[QStringLiteral("G10")]);
    f.SetIDCards(seed()[QStringLiteral("L1")]);
    f.SetIDStorage(seed()[QStringLiteral("S2")]);
    // Brings in the rows of linked lots, needed for the grey row at the end.
    f.CheckFullDvig->setChecked(true);
    f.Open(0, 0);
    waitEnd(f);
    ASSERT_TRUE(f.IsOpened());
    MemDataSet *ds = f.MainDS();
    // Asks the grid's handler for the colours of the current row, so the cursor has to be on the
    // wanted row first. Starting from white makes a background set by the handler recognisable.
    // The pair is text colour, then background.
    const auto colours = [&](const char *field) {
        CellFont font;
        TColor bg = clWhite;
        f.Grid->OnGetCellParams(f.Grid, ds->FieldByName(QString::fromLatin1(field)), font, bg, false);
        return std::make_pair(font.Color, bg);
    };
    ASSERT_TRUE(f.FindRecord(QStringLiteral("ID"), QString::number(seed()[QStringLiteral("o6")])));
    EXPECT_EQ(colours("NAME_ORGS").second, TColor(GetAppIniFile()->ColorNotShippedBG())) << "not shipped";
    EXPECT_EQ(colours("NAME_ORGS").first, TColor(GetAppIniFile()->ColorNotShipped()));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("BALANCE_STRING"))->AsString(), QStringLiteral("2")) << "unchanged by the row";
    ASSERT_TRUE(f.FindRecord(QStringLiteral("ID"), QString::number(seed()[QStringLiteral("r1")])));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("OTHER_CARD"))->AsInteger(), 1);
    // 12632256 is C0C0C0 in hexadecimal, 192 for each of red, green and blue.
    EXPECT_EQ(colours("NAME_ORGS").second, TColor(12632256)) << "a linked lot's row is grey";
    f.NotSave = true;
}

// Every column of the movement carries a Russian title of its own, never its field name; with
// an unshipped issue the totals no longer give the closing balance and the footer says why.
TEST_F(summaries_ui_Report, MovementColumnsHaveTitlesAndTheFooterExplainsUnshippedRows)
{
    {
        TDvigNNForm f;
        f.SetIDGoods(seed()[QStringLiteral("G10")]);
        f.SetMinDate(day(2024, 3, 1));
        f.SetMaxDate(day(2024, 3, 31));
        f.Open(0, 0);
        waitEnd(f);
        ASSERT_TRUE(f.IsOpened());
        EXPECT_EQ(f.LabNote->text(), QString()) << "10 + 6 - 6 = 10: nothing to explain";
        // Makes sure there are columns to look at; with an empty grid the loop below would pass
        // without checking anything.
        ASSERT_GT(f.Grid->Columns().Count(), 80);
        QStringList same;
        for (int i = 0; i < f.Grid->Columns().Count(); ++i) {
            const QString field = f.Grid->Columns().Items(i)->FieldName();
            const QString title = f.Grid->Columns().Items(i)->Title().Caption;
            // Letter case is ignored, so a field name that was merely rewritten in other letters
            // does not pass for a title.
            if (title.isEmpty() || title.compare(field, Qt::CaseInsensitive) == 0)
                same << field;
        }
        EXPECT_TRUE(same.isEmpty()) << same.join(QLatin1Char(',')).toStdString();
        // What the header paints.
        QStringList painted;
        // Read from the model, because a correct title in the column's properties does not prove
        // that the header shows it.
        for (int i = 0; i < f.Grid->model()->columnCount(); ++i)
            painted << f.Grid->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        for (const char *field : {"PO", "OTHER_CARD", "ID_INVOICES", "DATE_DOC", "ID", "GTIN"})
            EXPECT_FALSE(painted.contains(QString::fromLatin1(field), Qt::CaseInsensitive)) << field;
        EXPECT_TRUE(painted.contains(QStringLiteral("Дата отгрузки")));
        f.NotSave = true;
    }
    const QString copy = seededPath(true);
    {
        auto db = testdb::Attach(copy);
        // Takes the shipping date away from one issue, so its quantity drops out of the balance
        // and the footer has something to explain.
        fib::FibExecSQLDB(QStringLiteral("update out_invoices set date_shipping = null where id = ?"),
                          {Variant(seed()[QStringLiteral("OUT6")])}, db.get());
        db->Detach();
    }
    connect(copy);
    TDvigNNForm f;
    f.resize(1400, 720);
    f.SetIDGoods(seed()[QStringLiteral("G10")]);
    f.SetMinDate(day(2024, 3, 1));
    f.SetMaxDate(day(2024, 3, 31));
    f.Open(0, 0);
    waitEnd(f);
    ASSERT_TRUE(f.IsOpened());
    // Each filter label stands right before its field, on the field's line.
    f.show();
    QCoreApplication::processEvents();
    int labels = 0;
    for (QLabel *l : f.PanelTop->findChildren<QLabel *>()) {
        QWidget *field = l->buddy();
        // Labels tied to no field, such as plain texts, are skipped; the count after the loop
        // ensures that the skipping does not empty the test.
        if (!field)
            continue;
        ++labels;
        SCOPED_TRACE(l->text().toStdString());
        const QRect lr = l->geometry(), fr = field->geometry();
        // The label has to end before its field begins, with a gap of less than 30 pixels, and the
        // field's middle must lie within the label's height.
        EXPECT_LE(lr.right(), fr.left());
        EXPECT_LT(fr.left() - lr.right(), 30);
        EXPECT_TRUE(lr.top() <= fr.center().y() && fr.center().y() <= lr.bottom());
        // The text must fit the label's own width, so no caption is cut off.
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width());
    }
    EXPECT_EQ(labels, 8);
    const QString note = f.LabNote->text();
    EXPECT_TRUE(note.contains(QStringLiteral("не отгруженные документы"))) << note.toStdString();
    // Only an issue was changed, so the unshipped receipts are 0 and the unshipped issues must be
    // something other than 0.
    EXPECT_TRUE(note.contains(QStringLiteral("(приход 0, расход ")) && !note.contains(QStringLiteral("расход 0)"))) << note.toStdString();
    const QString shot = QDir(vex::test::PictureDir()).filePath(QStringLiteral("goods_movement_titles.png"));
    EXPECT_TRUE(f.grab().save(shot));
    f.hide();
    f.NotSave = true;
}

// A filter page written "field, field, caption" is shown "caption, field, field"; a row without
// a caption at its end, and the data page, stay as they are.
TEST_F(summaries_ui_Report, FilterPagesPutEachCaptionBeforeItsFields)
{
    // The frame is not initialised yet: InitFrame does the rearranging, so the page must be
    // complete before it is called.
    TTestReportForm f(nullptr, false);
    auto *page = new QWidget(f.PageControl);
    f.PageControl->addTab(page, QStringLiteral("Общие"));
    auto *grid = new QGridLayout(page);
    auto *from = new DateEdit(page), *to = new DateEdit(page);
    auto *period = new QLabel(QStringLiteral("- диапазон дат"), page);
    grid->addWidget(from, 0, 0);
    grid->addWidget(to, 0, 1);
    // The caption stands in column 3 with column 2 empty, so the reordering must also cope with a
    // gap in the row.
    grid->addWidget(period, 0, 3);
    auto *check = new QCheckBox(QStringLiteral("Не отображать товары с пустыми данными"), page);
    // The row without a caption: one check box across three columns, which must not be moved.
    grid->addWidget(check, 1, 0, 1, 3);
    auto *sort = new QComboBox(page);
    auto *sortCaption = new QLabel(QStringLiteral("- сортировка"), page);
    grid->addWidget(sort, 2, 0);
    grid->addWidget(sortCaption, 2, 3);
    f.InitFrame();
    // Gives the cell as a point with the column as x and the row as y.
    const auto position = [&](QWidget *w) {
        int row = 0, col = 0, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(w), &row, &col, &rs, &cs);
        return QPoint(col, row);
    };
    // The caption goes from column 3 to 0, and the two dates move one to the right, from 0 and 1
    // to 1 and 2.
    EXPECT_EQ(position(period), QPoint(0, 0));
    EXPECT_EQ(position(from), QPoint(1, 0));
    EXPECT_EQ(position(to), QPoint(2, 0));
    EXPECT_EQ(position(check), QPoint(0, 1));
    EXPECT_EQ(position(sortCaption), QPoint(0, 2));
    EXPECT_EQ(position(sort), QPoint(1, 2));
    // With two fields in the row the caption is tied to the first one.
    EXPECT_EQ(period->buddy(), from);
    f.resize(900, 500);
    f.show();
    f.PageControl->setCurrentWidget(page);
    QCoreApplication::processEvents();
    // The cells alone do not prove the picture, so the real positions are compared too, after the
    // window is shown and laid out.
    EXPECT_LT(period->geometry().right(), from->geometry().left());
    EXPECT_LT(sortCaption->geometry().right(), sort->geometry().left());
    EXPECT_TRUE(f.grab().save(QDir(vex::test::PictureDir()).filePath(QStringLiteral("balances_filters_caption_first.png"))));
    f.NotSave = true;
    f.hide();
}

TEST_F(summaries_ui_Report, CategoryAndVATColumnsJoinTheGrid)
{
    const QString copy = seededPath(true);
    {
        auto db = testdb::Attach(copy);
        // Category 5 is inserted before category 2, so the order 2, 5 expected below cannot simply
        // be the order of insertion.
        fib::FibExecSQLDB(QStringLiteral("insert into goods_groups_cat (id, name) values (5, 'Формы')"), {}, db.get());
        fib::FibExecSQLDB(QStringLiteral("insert into goods_groups_cat (id, name) values (2, 'АТХ')"), {}, db.get());
        db->Detach();
    }
    connect(copy);
    TTestReportForm f;
    AddGridColumn(f.Grid, QStringLiteral("ID"), QStringLiteral("Код"), 60, -1);
    // Serves as the anchor: the category columns are placed directly before it and take over its
    // width of 120.
    AddGridColumn(f.Grid, QStringLiteral("goods_groups_code"), QStringLiteral("Группы кодов"), 120, -1);
    AddGridColumn(f.Grid, QStringLiteral("NAME"), QStringLiteral("Наименование"), 200, -1);
    f.AddGoodsGroupColumns();
    f.AddVATColumns();
    QStringList fields;
    for (int i = 0; i < f.Grid->Columns().Count(); ++i)
        fields << f.Grid->Columns().Items(i)->FieldName();
    // Three columns of the test plus two categories make five; the other 21 are the VAT columns.
    ASSERT_EQ(fields.size(), 5 + 21);
    EXPECT_EQ(fields.mid(0, 5), (QStringList{"ID", "goods_groups_2", "goods_groups_5", "goods_groups_code", "NAME"}));
    EXPECT_EQ(f.Grid->Columns().Items(1)->Width(), 120);
    // The caption joins a common heading and the category's name with a bar.
    EXPECT_EQ(f.Grid->Columns().Items(1)->Title().Caption, QStringLiteral("Группы|АТХ"));
    // The VAT columns follow after all the others, from rate 0 at the start to rate 20 at the end.
    EXPECT_EQ(fields.at(5), QStringLiteral("SUMMARY_NDS0_SUP"));
    EXPECT_EQ(fields.last(), QStringLiteral("SUMMARY_GOODS_WO_NDS20_OUT"));
    f.NotSave = true;
}

// The movement opens with what a person reads first on the first screen: date, document,
// reason, +/-, quantities, prices and the running balance ("Остаток") within 1200 px, each column as wide as its text but never
// wider than 300 px (a 200-letter supplier name included), figures to the right; the codes,
// versions and counters wait in the column editor. The layout the user leaves wins next time.
TEST_F(summaries_ui_Report, MovementOpensWithReadableColumnsAndKeepsTheUsersLayout)
{
    const QString copy = seededPath(true);
    // The phrase has 36 characters; six times that is 216, cut to exactly 200.
    const QString longName = QString(QStringLiteral("Поставщик с очень длинным названием ")).repeated(6).left(200);
    {
        auto db = testdb::Attach(copy);
        fib::FibExecSQLDB(QStringLiteral("update orgs set name = ? where id = ?"), {Variant(longName), Variant(seed()[QStringLiteral("SUP1")])},
                          db.get());
        db->Detach();
    }
    connect(copy);
    // A temporary window is enough to reset the stored layout, and it is gone before the windows
    // under test are created.
    TDvigNNForm().Grid->Saver()->SetDefault(); // no layout stored by the tests before
    // Both windows are opened in the same size and with the same goods, so a difference in the
    // columns can only come from the stored layout.
    const auto openMovement = [&](TDvigNNForm &f) {
        f.resize(1280, 760);
        f.show();
        f.SetIDGoods(seed()[QStringLiteral("G10")]);
        f.Open(0, 0);
        waitEnd(f);
        ASSERT_TRUE(f.IsOpened());
        QCoreApplication::processEvents();
    };
    const auto column = [](TDvigNNForm &f, const char *field) {
        // A missing column is reported here by field name; the null pointer is still returned, so
        // callers that may go on check it themselves.
        TzvColumn *c = FindGridColumn(f.Grid, QString::fromLatin1(field));
        EXPECT_NE(c, nullptr) << field;
        return c;
    };
    {
        TDvigNNForm f;
        openMovement(f);
        // Without this row the width limit would not be put to the test by the long name.
        EXPECT_TRUE(f.MainDS()->Locate(QStringLiteral("NAME_ORGS"), Variant(longName))) << "the long name is on a shown row";
        for (const char *field : {"DATE_DOC", "NUMBER_DOC", "NAME_DOC_REASONS", "PO", "QUANTITY_IN_STRING", "QUANTITY_OUT_STRING",
                                  "PRICE", "PRICE_OUT", "BALANCE_STRING"}) {
            SCOPED_TRACE(field);
            TzvColumn *c = column(f, field);
            ASSERT_NE(c, nullptr);
            EXPECT_TRUE(c->Visible());
        }
        for (const char *field : {"QUANTITY_IN_STRING", "QUANTITY_OUT_STRING", "PRICE", "PRICE_OUT", "BALANCE_STRING"}) {
            SCOPED_TRACE(field);
            const int at = column(f, field)->Index();
            // Position plus width is the column's right edge, so the whole column has to lie
            // within the 1200 pixels and not just its beginning.
            EXPECT_LE(f.Grid->columnViewportPosition(at) + f.Grid->columnWidth(at), 1200);
        }
        int visible = 0;
        for (int i = 0; i < f.Grid->Columns().Count(); ++i) {
            TzvColumn *c = f.Grid->Columns().Items(i);
            if (!c->Visible())
                continue;
            ++visible;
            SCOPED_TRACE(c->FieldName().toStdString());
            EXPECT_LE(f.Grid->columnWidth(i), TReportForm::DefaultColumnWidth);
            EXPECT_GT(f.Grid->columnWidth(i), 20);
        }
        // Together with the checks by name this ensures that no further column is shown unnoticed.
        EXPECT_EQ(visible, DvigNNShownColumns().size());
        EXPECT_EQ(f.Grid->columnWidth(column(f, "NAME_ORGS")->Index()), TReportForm::DefaultColumnWidth) << "the long name fills the bound";
        // The others are offered, hidden.
        for (const char *field : {"SID", "STID", "ID_DB_USERS", "INFO_ORG", "ID", "QUANTITY", "QUANTITY_DNMR", "MARKS_BARCODES", "IDPRIMARY"}) {
            SCOPED_TRACE(field);
            TzvColumn *c = column(f, field);
            ASSERT_NE(c, nullptr);
            EXPECT_FALSE(c->Visible());
        }
        for (const char *field : {"QUANTITY_IN_STRING", "BALANCE_STRING", "PRICE"})
            EXPECT_EQ(column(f, field)->Alignment(), taRightJustify) << field;
        EXPECT_LT(f.Grid->columnWidth(column(f, "TIME_DOC")->Index()), 80) << "the time is measured as it shows (hh:nn)";
        const QString shot = QDir(vex::test::PictureDir()).filePath(QStringLiteral("goods_movement_columns_1280x800.png"));
        QDir().mkpath(QFileInfo(shot).absolutePath());
        EXPECT_TRUE(f.grab().save(shot));
        // The user widens the counterparty and shows the document's station.
        f.Grid->horizontalHeader()->resizeSection(column(f, "NAME_ORGS")->Index(), 520);
        // A column hidden by default is switched on, so both kinds of change are covered: width
        // and visibility.
        column(f, "STID")->SetVisible(true);
        // A refresh keeps what the user did.
        f.ActionRefreshExecute();
        waitEnd(f);
        // 520 is beyond the default limit, so a refresh that measured the columns again would
        // bring it back down.
        EXPECT_EQ(column(f, "NAME_ORGS")->Width(), 520);
        EXPECT_TRUE(column(f, "STID")->Visible());
        // NotSave holds back the window's settings, yet the next window is expected to show the
        // changed columns: the grid's layout is stored independently of this flag.
        f.NotSave = true;
    }
    // Created only after the first window has been destroyed, so it reads the layout that window
    // left behind.
    TDvigNNForm f;
    openMovement(f);
    EXPECT_EQ(column(f, "NAME_ORGS")->Width(), 520) << "the stored layout wins over the bound";
    EXPECT_EQ(f.Grid->columnWidth(column(f, "NAME_ORGS")->Index()), 520);
    EXPECT_TRUE(column(f, "STID")->Visible());
    // Only the column the user switched on is added; the other hidden ones stay hidden.
    EXPECT_FALSE(column(f, "SID")->Visible());
    // The next tests start from the default columns.
    f.Grid->Saver()->SetDefault();
    f.NotSave = true;
    f.hide();
}
