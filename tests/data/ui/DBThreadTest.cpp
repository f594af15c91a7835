// The background query against real embedded databases: rows, hooks, ID sets, the stop
// protocol and the hard stop through the main connection.
#include "DBThread.h"
#include "DesktopTable.h"
#include "../DesktopTestUtil.h"
#include "zvDB.h"
#include "DataModule.h"
#include "FibHelpers.h"
#include "HardDisconnect.h"
#include "MemDataSet.h"
#include "MyWaitOpening.h"
#include "ShowLogForm.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "TickStamp.h"
#include "ActiveProcessUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>

namespace {
// Lets events run until cond() or 60 s (then the test fails as hung).
bool WaitFor(const std::function<bool()> &cond)
{
    // The loop has to process events, as the job's end handler runs on the main thread and would
    // otherwise never get its turn. The condition is tested before the clock, so one that already
    // holds returns true at once.
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

class MainThreadObserver : public DataSetObserver
{
public:
    // Atomic because a notice could come from the worker thread; offMain counts just those.
    std::atomic<int> notices{0}, offMain{0};
    void DataSetEvent(DataSet &, DataEvent, const Field *) override
    {
        ++notices;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offMain;
    }
};
} // namespace

class data_ui_DBThread : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        FPort = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(FPort);
        FDM = std::make_unique<TCustomDM>();
        FDM->DatabaseName = path();
        FDM->RegisterServices();
        FDM->Connect(false);
        // T120 holds the IDs 1 to 120 with the names n1 to n120; the counts of 120 in the tests
        // rest on it.
        fib::FibExecSQLDB(QStringLiteral("create table T120 (ID integer, NAME varchar(20))"), {}, db());
        fib::FibExecSQLDB(QStringLiteral("execute block as declare i integer = 1; begin while (i <= 120) do begin "
                                         "insert into T120 values (:i, 'n' || :i); i = i + 1; end end"),
                          {}, db());
    }
    void TearDown() override
    {
        // The data module is dropped while the recording port is still in place, and before the
        // base fixture is torn down. The empty tick source undoes the one set by the stop tests,
        // which would otherwise stay for the next test.
        FDM.reset();
        SetUiPort(FPrev);
        SetTickSourceForTests({});
        DbTest::TearDown();
    }
    // Starts the thread and waits until its end handler has run and it is gone.
    bool Run(TDBThread *t)
    {
        // The pointer turns null when the thread object is destroyed, so t must not be used after
        // this call; tests that need the job's state take it in OnTerminate. False means the 60 s
        // ran out.
        QPointer<TDBThread> p(t);
        t->start();
        return WaitFor([&] { return p.isNull(); });
    }
    QStringList Alerts(TMsgDlgType type)
    {
        QStringList r;
        for (const UiRecord &u : FPort->Records(UiRecord::PrepareHint))
            if (u.HintType == type)
                r << u.Header + QLatin1Char('|') + u.Text;
        return r;
    }
    QStringList StepTexts()
    {
        QStringList r;
        // Drops empty texts and repeats in a row: A, A, B gives A, B, but A, B, A stays as it is.
        for (const UiRecord &u : FPort->Records(UiRecord::Wait))
            if (!u.AdvancedText.isEmpty() && (r.isEmpty() || r.last() != u.AdvancedText))
                r << u.AdvancedText;
        return r;
    }

    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::unique_ptr<TCustomDM> FDM;
};

TEST_F(data_ui_DBThread, ReadsRowsIntoMemDataSetWithHooksOnTheMainThreadsTerms)
{
    MemDataSet result;
    MainThreadObserver obs;
    result.AddObserver(&obs);
    auto *t = new TDBThread(true, enUIB);
    t->SetReturnData(&result);
    t->AddSQL(QStringLiteral("select id as Id, name, 1 as SRC_ONLY from T120"));
    t->AddSQL(QStringLiteral("order by id"));
    EXPECT_EQ(t->SQLText, QStringLiteral("select id as Id, name, 1 as SRC_ONLY from T120\r\norder by id"));
    // EXTRA is in the result only, not in the query; OnPostRecord fills it, and as it stores posts
    // * 2 the last of 120 rows holds 240.
    t->AddField(QStringLiteral("EXTRA"), ftInteger, 0, fkData);
    int posts = 0, gets = 0;
    bool mainOnEnd = false;
    t->OnGetRecord = [&](TDBThread *, DataSet *, bool &) { ++gets; };
    t->OnPostRecord = [&](TDBThread *, DataSet *ds) {
        ++posts;
        ds->FieldByName(QStringLiteral("EXTRA"))->SetAsInteger(posts * 2);
    };
    t->OnTerminate = [&](TDBThread *) { mainOnEnd = QThread::currentThread() == QCoreApplication::instance()->thread(); };
    ASSERT_TRUE(Run(t));
    EXPECT_TRUE(mainOnEnd);
    EXPECT_EQ(gets, 120);
    EXPECT_EQ(posts, 120);
    ASSERT_EQ(result.RecordCount(), 120);
    result.Last();
    EXPECT_EQ(result.FieldByName(QStringLiteral("ID"))->AsInteger(), 120);
    EXPECT_EQ(result.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("n120"));
    EXPECT_EQ(result.FieldByName(QStringLiteral("EXTRA"))->AsInteger(), 240);
    EXPECT_GT(obs.notices.load(), 0) << "the end handler resumes notices";
    // The rows are added on the worker's thread, so a notice sent directly from there would show
    // up here.
    EXPECT_EQ(obs.offMain.load(), 0);
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(Alerts(mtWarning).isEmpty());
    // obs is declared after result and so destroyed first; left registered, it would be a dangling
    // pointer in result.
    result.RemoveObserver(&obs);
}

TEST_F(data_ui_DBThread, LargeIDSetsReachTheQueryThroughTempIDs)
{
    MemDataSet result;
    auto *t = new TDBThread(true, enFibPlus);
    t->SetReturnData(&result);
    // The array has 151 entries, a zero and 1 to 150, yet the query is to count 150: the zero does
    // not reach temp_ids.
    TInt64DynArray ids{0};
    for (qint64 i = 1; i <= 150; ++i)
        ids << i;
    t->IDArr().Add(0, QStringLiteral("TREE1"), ids);
    t->AddSQL(QStringLiteral("select count(*) as CNT from temp_ids where tagvalue = :TAG"));
    // The statement says :TAG and the value is given as "tag", so parameter names are matched
    // without regard to case.
    t->SetParam(QStringLiteral("tag"), QStringLiteral("TREE1"));
    // AddParamValue adds to what the parameter holds: numbers are summed, 2 + 3 = 5, and strings
    // joined, "a" and "b" to "ab". N and S do not occur in the statement and raise no message.
    t->AddParamValue(QStringLiteral("N"), 2);
    t->AddParamValue(QStringLiteral("n"), 3);
    EXPECT_EQ(t->GetParam(QStringLiteral("N")).toInt(), 5);
    t->AddParamValue(QStringLiteral("S"), QStringLiteral("a"));
    t->AddParamValue(QStringLiteral("S"), QStringLiteral("b"));
    EXPECT_EQ(t->GetParam(QStringLiteral("s")).toString(), QStringLiteral("ab"));
    EXPECT_TRUE(t->GetParam(QStringLiteral("none")).isEmpty());
    ASSERT_TRUE(Run(t));
    ASSERT_EQ(result.RecordCount(), 1);
    result.First();
    EXPECT_EQ(result.Fields(0)->AsInteger(), 150);
    EXPECT_TRUE(FPort->Records(UiRecord::PrepareHint).isEmpty());
}

TEST_F(data_ui_DBThread, WrongResultClassEmptyStatementAndMissingDataModule)
{
    {
        // A dataset class that the job does not know: a database-less one of our own.
        class Other : public DataSet
        {
        protected:
            // An empty row store is enough here; what counts is that the class is none of those
            // the job can fill.
            RowStorePtr InternalOpen() override { return std::make_shared<RowStore>(); }
        } other;
        auto *t = new TDBThread(true, enUIB);
        t->SetReturnData(&other);
        t->AddSQL(QStringLiteral("select 1 from rdb$database"));
        ASSERT_TRUE(Run(t));
    }
    // No statement is set, so this job fails too. Both errors are shown as messages and the
    // threads still end, which lets Run return true.
    auto *t = new TDBThread(true, enUIB);
    ASSERT_TRUE(Run(t));
    EXPECT_EQ(Alerts(mtError),
              (QStringList{QStringLiteral("Произошла ошибка|Ошибка выполнения запроса: \r\nДанный тип результирующего датасета не определен"),
                           QStringLiteral("Произошла ошибка|Ошибка выполнения запроса: \r\nНе указан текст запроса")}));
    // Without the data module the constructor itself throws, so t2 never exists and the failure
    // line is not reached.
    FDM.reset();
    try {
        TDBThread t2(true, enUIB);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не найден главный модуль TDM в приложении"));
    }
}

TEST_F(data_ui_DBThread, OneStopEndsTheReadAtTheNextCheck)
{
    MemDataSet result;
    auto *wait = new TMyWaitOpening(QStringLiteral("Сбор данных"), nullptr, nullptr, true, false);
    auto *t = new TDBThread(true, enUIB);
    t->SetReturnData(&result);
    t->SetWaitForm(wait);
    // The job frees the window at its end, so wait must not be touched once p is null.
    t->FreeWaitForm = true;
    t->AddSQL(QStringLiteral("select * from T120 order by id"));
    // The two flags hold the worker inside the hook for the tenth row until the stop has been set.
    // Without them the read could finish all 120 rows before the main thread got to press stop.
    std::atomic<bool> atTen{false}, release{false};
    t->OnPostRecord = [&](TDBThread *, DataSet *) {
        if (result.RecordCount() == 9) { // the tenth row is being added
            atTen = true;
            while (!release)
                QThread::msleep(1);
        }
    };
    QPointer<TDBThread> p(t);
    t->start();
    ASSERT_TRUE(WaitFor([&] { return atTen.load(); }));
    wait->SetStopped(true);
    release = true;
    ASSERT_TRUE(WaitFor([&] { return p.isNull(); }));
    // The job stops at a later check, not necessarily on the tenth row, so only an upper limit is
    // tested.
    EXPECT_LT(result.RecordCount(), 120);
    ASSERT_EQ(Alerts(mtWarning).size(), 1);
    EXPECT_TRUE(Alerts(mtWarning).first().endsWith(QStringLiteral("|Процедура остановлена")));
    EXPECT_TRUE(Alerts(mtError).isEmpty());
}

TEST_F(data_ui_DBThread, SecondStopCutsTheAttachmentOfAStuckStatement)
{
    // One hand-set clock drives both the times of the stop presses and the cutter's Clock, so the
    // second that must pass is exact and costs no waiting.
    std::atomic<qint64> now{100000};
    SetTickSourceForTests([&] { return now.load(); });
    TTimerHardDisconnectThreads hard(FDM->GetDB());
    // With its own timer stopped, the cutter works only when the test calls Tick.
    hard.Timer().stop();
    hard.Clock = [&] { return now.load(); };

    auto *wait = new TMyWaitOpening(QStringLiteral("Сбор данных"), nullptr, nullptr, true, false);
    auto *t = new TDBThread(true, enUIB);
    t->SetWaitForm(wait);
    t->FreeWaitForm = true;
    // The block returns no rows, so it is run as a command and not opened as a query. Its loop has
    // no end: the thread can finish only if its attachment is cut.
    t->IsQuery = false;
    t->AddSQL(QStringLiteral("execute block as declare i bigint = 0; begin while (1 = 1) do i = i + 1; end"));
    QPointer<TDBThread> p(t);
    t->start();
    // The statement runs on the worker's attachment, which the wait window knows.
    qint64 att = 0;
    // The ID stays 0 until the worker has connected. State 1 in mon$statements marks an active
    // statement, so the presses come when the loop is already running on the server.
    ASSERT_TRUE(WaitFor([&] {
        att = wait->AttachmentID();
        if (att == 0)
            return false;
        return fib::FIBQueryValueDB(QStringLiteral("select count(*) from mon$statements where mon$attachment_id = ? "
                                                   "and mon$state = 1"),
                                    {att}, Other())
                   .toInt() > 0;
    }));
    EXPECT_NE(att, FDM->GetDB()->AttachmentID());
    now = 100300;
    wait->SetStopped(true);
    now = 100500;
    wait->SetStopped(true);
    // The wait counts from the first press at 100300, not the second at 100500. At 101300 exactly
    // 1000 ms have passed and nothing may be cut; at 101301 it is 1001 and the attachment goes,
    // although just 801 ms have passed since the second press.
    now = 101300;
    hard.Tick();
    EXPECT_TRUE(p) << "1000 ms after the first press: nothing is cut";
    now = 101301;
    hard.Tick();
    ASSERT_TRUE(WaitFor([&] { return p.isNull(); }));
    EXPECT_EQ(Alerts(mtWarning).size(), 1);
    EXPECT_TRUE(Alerts(mtWarning).value(0).endsWith(QStringLiteral("|Процедура прервана пользователем")))
        << Alerts(mtWarning).join(QLatin1Char(';')).toStdString() << Alerts(mtError).join(QLatin1Char(';')).toStdString();
}

TEST_F(data_ui_DBThread, AFailingDisconnectIsShownAndTheTimerGoesOn)
{
    TTimerHardDisconnectThreads hard(FDM->GetDB());
    hard.Timer().stop();
    // The presses are stamped 500 and the cutter's clock reads 1000000, far past the second it
    // waits, so the first Tick already acts.
    SetTickSourceForTests([] { return qint64(500); });
    hard.Clock = [] { return qint64(1000000); };
    int calls = 0;
    // Takes the place of the real disconnect and fails each time, so the attachment number set on
    // the window need not exist.
    hard.FreeConnectionsProc = [&](fb::Database *, const std::vector<qint64> &) {
        ++calls;
        throw Exception(QStringLiteral("нет прав"));
    };
    TMyWaitOpening wait(QStringLiteral("Сбор данных"), nullptr, nullptr, true, false);
    wait.SetAttachmentID(999999);
    wait.SetStopped(true);
    wait.SetStopped(true);
    hard.Tick();
    // The second Tick tries the same window again: the failure neither leaves Tick as an exception
    // nor marks the window as done. Hence two calls and two warnings.
    hard.Tick();
    EXPECT_EQ(calls, 2);
    const QStringList w = Alerts(mtWarning);
    ASSERT_EQ(w.size(), 2);
    EXPECT_TRUE(w.first().endsWith(QStringLiteral("|Ошибка при отключении потоков: \r\nтекст: нет прав")));
    {
        // busy marks a long operation for as long as it lives; the Tick inside its block must
        // return without calling the disconnect.
        TActiveProcess busy;
        hard.Tick();
    }
    EXPECT_EQ(calls, 2) << "no tick while a long operation runs";
}

TEST_F(data_ui_DBThread, StopBeforeStartUpdateStepAndResultsInPlace)
{
    // A stop requested before the start: nothing after the connection step, "Процедура остановлена".
    {
        MemDataSet result;
        auto *wait = new TMyWaitOpening(QStringLiteral("Сбор данных"), nullptr, nullptr, true, false);
        auto *t = new TDBThread(true, enUIB);
        t->SetReturnData(&result);
        t->SetWaitForm(wait);
        t->FreeWaitForm = true;
        t->AddSQL(QStringLiteral("select * from T120"));
        // Pressed before the thread starts, so the query must not be opened at all.
        wait->SetStopped(true);
        ASSERT_TRUE(Run(t));
        for (const QString &s : StepTexts())
            EXPECT_EQ(s, QStringLiteral("Подключение"));
        EXPECT_FALSE(result.Active());
        ASSERT_EQ(Alerts(mtWarning).size(), 1);
        EXPECT_TRUE(Alerts(mtWarning).first().endsWith(QStringLiteral("|Процедура остановлена")));
        FPort->Clear();
    }
    // UpdateStep 50: commits with retaining after rows 50 and 100, all after "Сохранение".
    {
        fib::FibExecSQLDB(QStringLiteral("create table SEEN (N integer)"), {}, db());
        auto *t = new TDBThread(true, enUIB);
        t->SetIsUpdate(true);
        // A retaining commit keeps the transaction and its open cursor alive; a plain commit in
        // the middle would close the select that is still being read.
        t->UpdateStep = 50;
        t->AddSQL(QStringLiteral("select id from T120 order by id"));
        std::vector<int> seen;
        std::atomic<int> rows{0};
        t->OnGetRecord = [&](TDBThread *th, DataSet *ds, bool &) {
            // Each row writes one line in the job's own transaction.
            fb::Statement q(nullptr, th->Transaction());
            q.SetSQL(QStringLiteral("insert into SEEN values (?)"));
            q.SetParam(0, ds->Fields(0)->Value());
            q.Execute();
            ++rows;
            // The hook inserts first and counts after, through another attachment. At row 51 the
            // commit after row 50 is done and row 51 is pending, so it sees 50; at row 101 it sees
            // 100. The last 20 rows are stored at the end of the job, which makes 120.
            if (rows == 51 || rows == 101) {
                seen.push_back(fib::FIBQueryValueDB(QStringLiteral("select count(*) from SEEN"), {}, Other()).toInt());
            }
        };
        ASSERT_TRUE(Run(t));
        EXPECT_EQ(seen, (std::vector<int>{50, 100}));
        EXPECT_EQ(fib::FIBQueryValueDB(QStringLiteral("select count(*) from SEEN"), {}, Other()).toInt(), 120);
        EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char(';')).toStdString();
    }
    // A dataset over the database is filled in place: no row hook; nil result reads all rows.
    {
        fb::FbDataSet inPlace;
        auto *t = new TDBThread(true, enUIB);
        t->SetReturnData(&inPlace);
        t->AddSQL(QStringLiteral("select * from T120"));
        int posts = 0, gets = 0;
        t->OnPostRecord = [&](TDBThread *, DataSet *) { ++posts; };
        t->OnGetRecord = [&](TDBThread *, DataSet *, bool &) { ++gets; };
        ASSERT_TRUE(Run(t));
        EXPECT_EQ(posts, 0);
        EXPECT_EQ(gets, 120);
        EXPECT_EQ(inPlace.RecordCount(), 120);
        // The job leaves the dataset open, so the test ends things from the inside out: the rows,
        // then the transaction if still active, then the attachment.
        inPlace.Close();
        if (fb::Transaction *tr = inPlace.GetTransaction(); tr && tr->Active())
            tr->Commit();
        if (fb::Database *d = inPlace.GetDatabase())
            d->Detach();
    }
    {
        auto *t = new TDBThread(true, enFibPlus);
        t->AddSQL(QStringLiteral("select * from T120"));
        int gets = 0;
        t->OnGetRecord = [&](TDBThread *, DataSet *, bool &) { ++gets; };
        ASSERT_TRUE(Run(t));
        EXPECT_EQ(gets, 120);
    }
}

TEST_F(data_ui_DBThread, LogLinesTheLogWindowAndTheReturnString)
{
    RegisterShowLogForm();
    auto *t = new TDBThread(true, enUIB);
    t->AddSQL(QStringLiteral("select name from T120 where id <= 3 order by id"));
    // Each row's text becomes a line of the log; the return string ends up as the last one, "n3",
    // and is shown as a message of its own.
    t->UseQueryAsLog = true;
    t->ShowLogOnTerminate = true;
    t->ShowReturnStringOnTerminate = true;
    ASSERT_TRUE(Run(t));
    TShowLogForm *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TShowLogForm *>(w))
            form = f;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Результат:"));
    EXPECT_EQ(form->Lines(), (QStringList{QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")}));
    const QString file = testdb::Folder() + QStringLiteral("/log.txt");
    form->ChooseFile = [&](QWidget *) { return file; };
    form->ButtonSave->click();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("n1\r\nn2\r\nn3\r\n"));
    QPointer<TShowLogForm> p(form);
    form->ButtonClose->click();
    ASSERT_TRUE(WaitFor([&] { return p.isNull(); }));
    const auto hints = FPort->Records(UiRecord::PrepareHint);
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().Header, QStringLiteral("Процедура завершена"));
    EXPECT_EQ(hints.first().Text, QStringLiteral("n3"));
    EXPECT_EQ(hints.first().HintType, mtCustom);
}

TEST_F(data_ui_DBThread, MoneyArrivesExactAndTheRowsAreHeldOnce)
{
    fib::FibExecSQLDB(QStringLiteral("create table T_MONEY (ID integer, M numeric(18,4), N varchar(10))"), {}, db());
    // In units of 1/10000 these are 0.0001, 12345678901234.5678 and -0.0005. The second has 18
    // digits, more than a double can hold exactly, so a path through double would change it.
    const qint64 raws[] = {1, 123456789012345678, -5};
    for (int i = 0; i < 3; ++i)
        fib::FibExecSQLDB(QStringLiteral("insert into T_MONEY values (?, ?, ?)"),
                          {i, Variant(Currency::fromRaw(raws[i])), QStringLiteral("ф%1").arg(i)}, db());
    struct Case
    {
        const char *name;
        QString sql;
        bool withPostHandler; // a handler that edits each new record takes the field-by-field path
    };
    const Case cases[] = {
        {"rows copied whole", QStringLiteral("select M, N from T_MONEY order by ID"), false},
        {"rows copied by field", QStringLiteral("select M, N from T_MONEY order by ID"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemDataSet result;
        auto *t = new TDBThread(true, enUIB);
        t->SetReturnData(&result);
        t->SQLText = c.sql;
        // The handler does nothing; that it is set is enough to turn off the copying of whole
        // rows.
        if (c.withPostHandler)
            t->OnPostRecord = [](TDBThread *, DataSet *) {};
        int heldBySource = -1;
        // Taken here because the thread is gone when Run returns. A closed dataset counts as 0.
        t->OnTerminate = [&](TDBThread *th) { heldBySource = th->Dataset()->Active() ? th->Dataset()->RecordCount() : 0; };
        ASSERT_TRUE(Run(t));
        EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char(';')).toStdString();
        EXPECT_LE(heldBySource, 1) << "the worker's own dataset keeps at most its current row";
        ASSERT_EQ(result.RecordCount(), 3);
        EXPECT_EQ(result.FieldByName(QStringLiteral("M"))->DataType(), ftBCD);
        Currency sum;
        int i = 0;
        for (result.First(); !result.Eof(); result.Next(), ++i) {
            EXPECT_TRUE(result.FieldByName(QStringLiteral("M"))->Value().identical(Variant(Currency::fromRaw(raws[i]))));
            EXPECT_EQ(result.FieldByName(QStringLiteral("N"))->AsString(), QStringLiteral("ф%1").arg(i));
            sum += result.FieldByName(QStringLiteral("M"))->AsCurrency();
        }
        // 1 + 123456789012345678 - 5 = 123456789012345674, exact to the last digit.
        EXPECT_EQ(sum.raw(), 123456789012345674);
    }
}

namespace {

// A descendant with its own per-row hook and no OnPostRecord.
class TCountingThread : public TDBThread
{
public:
    using TDBThread::TDBThread;
    // Counted as the rows are posted and read in OnTerminate, before the object is destroyed.
    int Hooked = 0;

protected:
    void DoPostRecord(DataSet *Sender) override
    {
        ++Hooked;
        TDBThread::DoPostRecord(Sender);
    }
};

// A descendant that does not override DoPostRecord and says so.
class TDirectThread : public TDBThread
{
public:
    // DirectRows is a promise made by the class: if DoPostRecord were overridden here, the
    // override would be skipped.
    TDirectThread(bool CreateSuspended, TDBEngineType e) : TDBThread(CreateSuspended, e) { DirectRows = true; }
};

} // namespace

// A dBase result without a name: a new table "PELTEMP{GUID}.DBF" in the temp folder, owner-only,
// holding every row (money exact to its four places, Cyrillic text); run again, the object's
// old files go before the new rows are written.
TEST_F(data_ui_DBThread, DbfResultIsANewTableInTheTempFolder)
{
    fib::FibExecSQLDB(QStringLiteral("create table T_DBF (ID integer, NAME varchar(20), PRICE numeric(18,4))"), {}, db());
    // The price is id * 1000.1234 - 3: row 1 gives 997.1234 and row 120 gives 120014.8080 - 3 =
    // 120011.8080, the values checked in the file below.
    fib::FibExecSQLDB(QStringLiteral("insert into T_DBF select id, 'Товар ' || id, cast(id * 1000.1234 as numeric(18,4)) - 3 from T120"), {},
                      db());
    TDbf result;
    auto *t = new TDBThread(true, enUIB);
    t->SetReturnData(&result);
    t->SQLText = QStringLiteral("select ID, NAME, PRICE from T_DBF order by ID");
    int posted = 0;
    t->OnPostRecord = [&](TDBThread *, DataSet *ds) {
        ++posted;
        EXPECT_EQ(ds, &result);
    };
    ASSERT_TRUE(Run(t));
    EXPECT_TRUE(Alerts(mtError).isEmpty()) << Alerts(mtError).join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(posted, 120);
    const QString file = result.FilePath();
    const QFileInfo info(file);
    EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_TRUE(info.fileName().contains(QRegularExpression(QStringLiteral("^PELTEMP\\{[0-9A-F-]{36}\\}\\.DBF$")))) << file.toStdString();
    // No read or write bit for group or others may be set, as a temp folder can be shared with
    // other users.
    EXPECT_EQ(int(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)), 0);
    EXPECT_EQ(result.LockCount(), 0) << "the exclusive hold ends with the job";
    const QStringList rows = desktoptest::DbfRead(file);
    ASSERT_EQ(rows.size(), 120) << rows.value(0).toStdString();
    EXPECT_EQ(rows[0], QStringLiteral("ID=1|NAME=Товар 1|PRICE=997.1234"));
    EXPECT_EQ(rows[119], QStringLiteral("ID=120|NAME=Товар 120|PRICE=120011.8080"));
    EXPECT_EQ(result.RecordCount(), 120);

    // The same object again: its old files are deleted, the new rows written.
    auto *again = new TDBThread(true, enUIB);
    again->SetReturnData(&result);
    again->SQLText = QStringLiteral("select ID, NAME from T_DBF where ID <= 5");
    ASSERT_TRUE(Run(again));
    EXPECT_EQ(desktoptest::DbfRead(result.FilePath()).size(), 5);
    // The three fields of the first run are replaced by the two of this query.
    EXPECT_EQ(result.FieldCount(), 2);
    // The table is closed before its files are deleted. file still holds the name from the first
    // run.
    result.Close();
    EXPECT_TRUE(DeleteDbfTableFiles(&result));
    EXPECT_FALSE(QFile::exists(file));
}

// The direct fill skips DoPostRecord: only the plain thread and a descendant that says it does
// not override the hook take it; an overriding descendant sees its hook once per row.
TEST_F(data_ui_DBThread, DirectRowsOnlyWhereDoPostRecordIsNotOverridden)
{
    struct Case
    {
        const char *what;
        std::function<TDBThread *()> make;
        bool direct;
    };
    const Case cases[] = {
        {"plain", [] { return new TDBThread(true, enUIB); }, true},
        {"overriding", [] { return new TCountingThread(true, enUIB); }, false},
        {"declared direct", [] { return new TDirectThread(true, enUIB); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemDataSet result;
        TDBThread *t = c.make();
        t->SetReturnData(&result);
        t->SQLText = QStringLiteral("select ID, NAME from T120");
        t->AddField(QStringLiteral("EXTRA"), ftInteger, 0, fkData);
        int directRows = 0, hooked = -1;
        // OnRowValues is called in the direct fill alone, so its count shows which way the rows
        // took.
        t->OnRowValues = [&](TDBThread *, const DataSet &, std::vector<Variant> &) { ++directRows; };
        // The last moment to read the counter: the thread is destroyed by the time Run returns.
        // For the other classes hooked stays -1.
        t->OnTerminate = [&](TDBThread *th) {
            if (auto *counting = dynamic_cast<TCountingThread *>(th))
                hooked = counting->Hooked;
        };
        ASSERT_TRUE(Run(t));
        EXPECT_EQ(result.RecordCount(), 120);
        EXPECT_EQ(directRows, c.direct ? 120 : 0);
        if (!c.direct)
            EXPECT_EQ(hooked, 120);
    }
}
