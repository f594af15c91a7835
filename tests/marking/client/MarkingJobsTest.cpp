// The automatic jobs against the stand-in: what is due, one request per document, the skips, the
// busy lock of another workstation, the 702 run and the summary of MDLPOutcomeDocs.
#include "MarkingFixture.h"

#include "DM.h"
#include "NamedLocks.h"
#include "ExecuteCommand.h"
#include "MDLPExchangeSeed.h"
#include "MDLPUtilsUnitScripts.h"
#include "MarkingJobs.h"
#include "MemDataSet.h"
#include "PeriodFuncUnit.h"
#include "ScriptRegistry.h"
#include "SentDocuments.h"
#include "zvWaitUnit1.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

// Seeds the state the tests count on. Document A has seven marks, of which the last two already
// carry a 416 history row, and document B has a single mark that carries one too. So for the 416
// job only A is due, with five open marks. Changing these numbers changes the expected counters in
// the tests below.
class marking_jobs : public marking_client
{
protected:
    ExchangeSeed s{};
    qint64 docA = 0, docB = 0;
    std::vector<qint64> marksA;

    void SetUp() override
    {
        // The base set-up has to run first, because the seed uses its db() and org.
        marking_client::SetUp();
        s.Db = db();
        s.Exec(QStringLiteral("update orgs set mdlp_sys_id = 'SYS-OUR' where id = :id"), {Variant(org)});
        s.Our = s.Storage(QStringLiteral("P-OUR"), QString(), org);
        s.Supplier = s.Storage(QStringLiteral("P-SUP"), QStringLiteral("SYS-SUP"));
        // Document A: seven marks, two of them already asked for by a 416; document B: one mark already asked for.
        docA = s.Id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, number_doc_orgs, date_doc_orgs) "
                                   "values (1, '2024-02-01', :s, :o, 'N-1', '2024-01-31') returning id"),
                    {Variant(s.Our), Variant(s.Supplier)});
        docB = s.Id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, number_doc_orgs, date_doc_orgs) "
                                   "values (2, '2024-02-01', :s, :o, 'N-2', '2024-01-31') returning id"),
                    {Variant(s.Our), Variant(s.Supplier)});
        const qint64 rowA = s.InRow(docA, QStringLiteral("04601234567890"), QStringLiteral("S-1"));
        const qint64 rowB = s.InRow(docB, QStringLiteral("04601234567890"), QStringLiteral("S-1"));
        // NoticeSgtin(1) to NoticeSgtin(7) land at indexes 0 to 6, so marksA[5] and marksA[6]
        // below are the marks of NoticeSgtin(6) and NoticeSgtin(7).
        for (int n = 1; n <= 7; ++n)
            marksA.push_back(s.InMark(rowA, 0, 0, NoticeSgtin(n)));
        const qint64 markB = s.InMark(rowB, 0, 0, NoticeSgtin(8));
        // These rows are only history: the insert does not name io_status, which the 702 test
        // therefore sets itself.
        for (qint64 m : {marksA[5], marksA[6], markB})
            s.Exec(QStringLiteral("insert into in_invoices_marks_io (id_in_invoices_marks, io_type, document_id, doc_type, document_dt) "
                                  "values (:m, 1, 'OLD', '416', '2024-02-02 10:00:00')"),
                   {Variant(m)});
        Authenticate();
    }
    std::vector<StandInRequest> Sends() const { return service->Requests(QStringLiteral("/api/v1/documents/send")); }
};

TEST_F(marking_jobs, The416JobAsksOncePerDocumentAndSkipsWhatWasAsked)
{
    // Another workstation running the job: refused before anything is read.
    auto second = std::make_unique<TDM>();
    // A data module of its own plays the other workstation. It holds the job's named lock while
    // the job is started from the fixture's side.
    second->Connect(false);
    ASSERT_TRUE(second->Locks().LockParam(QStringLiteral("MDLPOutcome416Auto")));
    int cnt = 0, total = 0, err = 0;
    const auto [cls, message] = Raised([&] { MDLPOutcome416Auto(0, cnt, total, err); });
    EXPECT_EQ(cls, QStringLiteral("EMDLP"));
    EXPECT_EQ(message,
              QStringLiteral("Процедура автогенерации запросов по обратной схеме (416) в данный момент уже выполняется (MDLPOutcome416auto)"));
    // Without this release the next call would be refused in the same way.
    second->Locks().UnLockparam(QStringLiteral("MDLPOutcome416Auto"), false);

    // The log is compared as a whole further down, so no lines of an earlier run may remain in it.
    ForgetRunLog(QStringLiteral("MDLPOutcome416Auto"));
    MDLPOutcome416Auto(0, cnt, total, err);
    // One document done, one due, no errors. B is not even counted in the total, since its only
    // mark already has a 416.
    EXPECT_EQ(std::make_tuple(cnt, total, err), std::make_tuple(1, 1, 0));
    ASSERT_EQ(Sends().size(), 1u);
    const QString sent = lastSentDocument(*service);
    EXPECT_TRUE(sent.contains(QStringLiteral("action_id=\"416\"")));
    // Marks 6 and 7 are in the request although they were asked for before. Open marks decide
    // whether a document is due, but a due document is asked for with all its marks.
    for (int n = 1; n <= 7; ++n)
        EXPECT_TRUE(sent.contains(NoticeSgtin(n))) << n;
    EXPECT_FALSE(sent.contains(NoticeSgtin(8)));
    EXPECT_EQ(RunLogLines(QStringLiteral("MDLPOutcome416Auto")),
              QStringList({QStringLiteral("Документ: ") + QString::number(docA), QStringLiteral("- завершено"),
                           QStringLiteral("Обработано документов: 1 из 1, ошибок: 0")}));
    // Every mark of A now has its 416 as the newest record: nothing is due any more.
    MDLPOutcome416Auto(0, cnt, total, err);
    EXPECT_EQ(total, 0);
}

TEST_F(marking_jobs, StopBetweenTwoDocumentsEndsTheJobAndFreesItsLock)
{
    // Document C: one more due mark, so two documents are due.
    const qint64 docC = s.Id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, number_doc_orgs, "
                                            "date_doc_orgs) values (3, '2024-02-01', :s, :o, 'N-3', '2024-01-31') returning id"),
                             {Variant(s.Our), Variant(s.Supplier)});
    // C gets a mark without any history, which is what makes it due next to A.
    s.InMark(s.InRow(docC, QStringLiteral("04601234567890"), QStringLiteral("S-1")), 0, 0, NoticeSgtin(9));
    ForgetRunLog(QStringLiteral("MDLPOutcome416Auto"));
    TMyWait wait(QStringLiteral("test"), nullptr, nullptr, true);
    // Stop is pressed once the first document is done (its line is in the job's log).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!Sends().empty() && RunLogLines(QStringLiteral("MDLPOutcome416Auto")).contains(QStringLiteral("- завершено")))
            wait.SetStopped(true);
    });
    // An interval of 0 fires whenever the event loop gets its turn. The job runs on this same
    // thread, so the stop can arrive only while the job, or something it calls, processes events.
    poll.start(0);
    int cnt = 0, total = 0, err = 0;
    MDLPOutcome416Auto(0, cnt, total, err, &wait);
    poll.stop();
    // The total still counts both due documents, while the done counter stops at the first one.
    EXPECT_EQ(std::make_tuple(cnt, total, err), std::make_tuple(1, 2, 0));
    EXPECT_EQ(Sends().size(), 1u);
    const QStringList lines = RunLogLines(QStringLiteral("MDLPOutcome416Auto"));
    // With fewer than two lines the start index of mid() below would be negative.
    ASSERT_GE(lines.size(), 2);
    // Only the tail is compared, so it does not matter which of the two documents went first.
    EXPECT_EQ(lines.mid(lines.size() - 2),
              QStringList({QStringLiteral("Остановлено пользователем"), QStringLiteral("Обработано документов: 1 из 2, ошибок: 0")}));
    // The lock was released: another workstation may run the job now.
    auto second = std::make_unique<TDM>();
    second->Connect(false);
    EXPECT_TRUE(second->Locks().LockParam(QStringLiteral("MDLPOutcome416Auto")));
    second->Locks().UnLockparam(QStringLiteral("MDLPOutcome416Auto"), false);
}

TEST_F(marking_jobs, The702JobTakesEveryMarkWaitingOnA416)
{
    // The service accepted those requests.
    s.Exec(QStringLiteral("update in_invoices_marks m set io_status = 2 where exists (select 1 from in_invoices_marks_io io "
                          "where io.id_in_invoices_marks = m.id)"));
    int cnt = 0, total = 0, err = 0;
    MDLPOutcome702Auto(0, 0, cnt, total, err);
    // A's two marks and B's mark wait on their 416: one receipt per document, receive type 3.
    EXPECT_EQ(std::make_tuple(cnt, total, err), std::make_tuple(2, 2, 0));
    // Three waiting marks give two requests, because A's two marks share one. The receive type is
    // then checked on the last request only.
    ASSERT_EQ(Sends().size(), 2u);
    EXPECT_TRUE(lastSentDocument(*service).contains(QStringLiteral("<receive_type>3</receive_type>")));
}

TEST_F(marking_jobs, OutcomeDocsSumsUpEveryJob)
{
    MDLPOutcomeDocs();
    QStringList infos;
    // Other kinds of hint are left out. The remaining ones are compared as a list, so the order in
    // which the jobs report matters as well.
    for (const HintSpec &h : port->OpenHints())
        if (h.HintType == mtInformation)
            infos << h.Msg;
    // Only document A's 416 is due here. The 702 line shows 0 because, unlike in the test above,
    // no mark was put into state 2.
    EXPECT_EQ(infos, QStringList({QStringLiteral("Отправка обратных акцептов завершена\rДокументов: 1 из 1, ошибок: 0"),
                                  QStringLiteral("Отправка внутренних перемещений завершена\rДокументов: 0 из всего: 0, ошибок: 0"),
                                  QStringLiteral("Отправка подтверждений обратных акцептов завершена\rДокументов: 0 из всего: 0, ошибок: 0"),
                                  QStringLiteral("Отправка подтверждений прямых акцептов завершена\rДокументов: 0 из всего: 0, ошибок: 0")}));
    EXPECT_EQ(RunLogLines(QStringLiteral("CheckOutcomeDocs")).back(),
              QStringLiteral("Подтверждения прямых акцептов: документов: 0 из 0, ошибок: 0"));
}

// An administrator's schedule entry of kind "Встроенный скрипт" whose script calls MDLPOutcomeDocs:
// due at 09:00, it runs once and the due 416 document reaches the service.
TEST_F(marking_jobs, TheSchedulerRunsOutcomeDocsFromABuiltInScript)
{
    // The registry is one shared instance, so it is emptied before this test registers its module
    // and again at the end, to keep other tests unaffected.
    ScriptModuleList::instance().ResetForTests();
    RegisterMDLPUtilsScriptModule();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("outcome.pas"));
    {
        // The inner block closes the file, which flushes the script to disk before the scheduler
        // has to read it.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("begin\n  MDLPOutcomeDocs;\nend.\n");
    }
    const DateTime day = dt::EncodeDate(2024, 3, 1);
    DateTime now = day + dt::EncodeTime(8, 0, 0, 0);
    // The clock is passed in as a lambda that reads the local variable by reference. Assigning to
    // now therefore moves the scheduler's time without any waiting.
    TPeriodFuncScheduler scheduler([&] { return now; }, {}, dir.path());
    MemDataSet *table = scheduler.LoadSchedulerData();
    ASSERT_NE(table, nullptr);
    table->Append();
    table->FieldByName(QStringLiteral("TypeID"))->SetAsInteger(3);
    // The name is taken from the same index as TypeID, so that the two fields of the entry agree.
    table->FieldByName(QStringLiteral("TypeName"))->SetAsString(CommandKindNames().at(3));
    table->FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("МДЛП"));
    table->FieldByName(QStringLiteral("Command"))->SetAsString(script);
    table->FieldByName(QStringLiteral("EveryMin"))->SetAsInteger(0);
    table->FieldByName(QStringLiteral("TimeFrom"))->SetAsDateTime(dt::EncodeTime(9, 0, 0, 0));
    table->Post();
    scheduler.SaveSchedulerData();

    scheduler.DoTimerPeriodScript(); // 08:00: not due yet
    EXPECT_TRUE(Sends().empty());
    // Exactly TimeFrom, which already counts as due.
    now = day + dt::EncodeTime(9, 0, 0, 0);
    scheduler.DoTimerPeriodScript();
    ASSERT_EQ(Sends().size(), 1u);
    const QString sent = lastSentDocument(*service);
    EXPECT_TRUE(sent.contains(QStringLiteral("action_id=\"416\"")));
    for (int n = 1; n <= 7; ++n)
        EXPECT_TRUE(sent.contains(NoticeSgtin(n))) << n;
    now = day + dt::EncodeTime(9, 1, 0, 0);
    scheduler.DoTimerPeriodScript(); // started today already
    EXPECT_EQ(Sends().size(), 1u);
    // A failure inside the script might show up just as an error hint, so the test also makes sure
    // that none is open.
    for (const HintSpec &h : port->OpenHints())
        EXPECT_NE(h.HintType, mtError) << h.Msg.toStdString();
    ScriptModuleList::instance().ResetForTests();
}
