// The payments report's thread on the reports seed with its payments: the payment rows and the
// day rows of both directions, the total against an independent sum, the filters' statement
// parts and the kinds list.
#include "DBThread.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "PaySummThread.h"
#include "ReportsFixture.h"

#include <QPointer>

namespace {

// Runs the payments thread against a seeded Firebird database and checks the rows, the total and
// the statement it leaves. The fixture writes the payments first and only then opens the
// connection the tests use. A test fills a TPaySummQuery and passes it to runThread, which has the
// SQL built, starts the thread, waits until it is gone and hands back the results in a PayRun.
DateTime payDay(int y, int m, int d) { return dt::EncodeDate(y, m, d); }

} // namespace

class cross_PaySumm : public ReportsTest
{
protected:
    void SetUp() override
    {
        ReportsTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        FPath = seededPath(true);
        // The payments go in over an attachment of their own, detached again before connect opens
        // the one used by the tests.
        auto db = testdb::Attach(FPath);
        FPaySeed = seed();
        FillReportsPayments(db.get(), FPaySeed);
        db->Detach();
        connect(FPath);
    }
    // What a run leaves: the payments, the days and the total (the thread frees itself).
    struct PayRun
    {
        // The thread is given the address of this set, so the PayRun is made on the heap before
        // the thread and keeps its place when runThread returns it.
        MemDataSet Payments;
        std::unique_ptr<MemDataSet> Days;
        Currency Total;
        MemDataSet *CDSDetail() { return &Payments; }
    };
    // Runs the thread; its SQL into sql when given.
    std::unique_ptr<PayRun> runThread(const TPaySummQuery &q, QString *sql = nullptr)
    {
        auto out = std::make_unique<PayRun>();
        auto *t = new TPaySummThread;
        t->SetReturnData(&out->Payments);
        BuildPaySummSQL(q, *t);
        // The text is copied before the start, because t must not be touched once the thread may
        // have freed itself.
        if (sql)
            *sql = t->SQLText;
        QString error;
        // The last moment to read the thread's results. The handler writes into locals of
        // runThread by reference, which is why the function waits below before it returns.
        t->OnTerminate = [&](TDBThread *) {
            error = t->ExceptionMessage();
            out->Days = std::move(t->CDS);
            out->Total = t->Total;
        };
        // A QPointer turns null when its object is destroyed, so the wait ends with the thread's
        // deletion. It has to be set before the start, while t is certain to exist.
        QPointer<TDBThread> guard(t);
        t->start();
        EXPECT_TRUE(WaitFor([&] { return guard.isNull(); }));
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return out;
    }
    QString FPath;
    ReportsSeed FPaySeed;
};

TEST_F(cross_PaySumm, DaysPaymentsAndTotalOfBothDirections)
{
    TPaySummQuery q;
    q.MinDate = payDay(2024, 3, 1);
    q.MaxDate = payDay(2024, 4, 30);
    auto t = runThread(q);
    EXPECT_EQ(ReportRowTexts(t->Days.get(), {"DATE_DOC", "DATE_DAY_NAME", "CNT", "SUMMARY"}),
              QStringList({"2024-03-25|понедельник|1|325", "2024-04-05|пятница|1|125"}));
    EXPECT_EQ(ReportRowTexts(t->CDSDetail(), {"DATE_DOC", "NUMBER_DOC", "NAME_ORG", "NAME_STORAGE", "SUMMARY"}),
              QStringList({"2024-03-25|PAY_IN1|Орг BUY1|Орг H|325", "2024-04-05|PAY_IN2|Орг BUY1|Орг H|125"}));
    const Variant independent = fb::QueryValueDB(
        FDM->GetDB(), QStringLiteral("select sum(summary) from in_payments where date_doc between '2024-03-01' and '2024-04-30'"), {});
    EXPECT_EQ(t->Total, independent.toCurrency());
    // 325 + 125 from the two day rows; the fixed number also guards against a seed that changed
    // together with the query above.
    EXPECT_EQ(t->Total, Currency::fromInt(450));

    q.Outgoing = true;
    t = runThread(q);
    EXPECT_EQ(ReportRowTexts(t->CDSDetail(), {"DATE_DOC", "NAME_ORG", "SUMMARY"}), QStringList({"2024-03-20|Орг SUP2|220"}));
    EXPECT_EQ(t->Total, Currency::fromInt(220));

    // A period without payments: empty sets, nothing totalled.
    q.MinDate = payDay(2025, 1, 1);
    q.MaxDate = 0;
    t = runThread(q);
    // An active set without rows shows that the query ran and found nothing, as opposed to a set
    // never opened.
    EXPECT_TRUE(t->Days->Active());
    EXPECT_TRUE(t->Days->IsEmpty());
    EXPECT_EQ(t->Total, Currency());
}

TEST_F(cross_PaySumm, FiltersOfTheStatement)
{
    const qint64 buy = FPaySeed[QStringLiteral("BUY1")], h = FPaySeed[QStringLiteral("H")];
    const struct
    {
        const char *name;
        std::function<void(TPaySummQuery &)> set;
        const char *part;   // a piece the statement must hold
        // Expected payment rows. The seed holds two incoming payments, both of BUY1, so 2 means
        // the filter let both through and 0 that it kept both out.
        int rows;
    } cases[] = {
        {"kind item 3 stands for kind 2", [](TPaySummQuery &q) { q.TypeDocItem = 3; }, "and a.type_doc = 2", 0},
        {"kind item 1 stands for kind 0", [](TPaySummQuery &q) { q.TypeDocItem = 1; }, "and a.type_doc = 0", 2},
        {"a chosen counterparty", [buy](TPaySummQuery &q) { q.OrgID = buy; }, "and a.id_orgs = ", 2},
        {"a typed counterparty name is bound", [](TPaySummQuery &q) { q.OrgText = QStringLiteral("UY1' or 1=1 --"); },
         "name containing :name_org", 0},
        {"a typed enterprise name", [](TPaySummQuery &q) { q.PayStorageText = QStringLiteral("H"); },
         "name containing :name_pay_storage", 2},
        {"a chosen enterprise", [h](TPaySummQuery &q) { q.PayStorageID = h + 1000; }, "and a.id_STORAGE=", 0},
        {"the counterparty tree", [buy](TPaySummQuery &q) {
             // The tree is a callback that receives the field name and returns the condition. It
             // names buy + 1 instead of BUY1's id, so neither payment fits. The expected part has
             // two spaces after "and", and the comparison is literal.
             q.Orgs = [buy](const QString &f, TIDArray &) { return f + QStringLiteral(" in (") + QString::number(buy + 1) + QLatin1Char(')'); };
         }, "and  a.id_orgs in", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TPaySummQuery q;
        c.set(q);
        QString sql;
        auto t = runThread(q, &sql);
        EXPECT_TRUE(sql.contains(QString::fromLatin1(c.part))) << sql.toStdString();
        EXPECT_EQ(t->CDSDetail()->RecordCount(), c.rows);
    }
}

TEST_F(cross_PaySumm, KindsListAndDayFilter)
{
    const QStringList kinds = PaySummTypeDocNames(FDM->GetDB());
    ASSERT_FALSE(kinds.isEmpty());
    // The position in the list is the kind's number, from 0. The query's TypeDocItem is one
    // higher, as the cases above show: item 1 gives kind 0, item 3 kind 2.
    for (int k = 0; k < kinds.size(); ++k)
        EXPECT_EQ(kinds[k], fb::QueryValueDB(FDM->GetDB(), QStringLiteral("select get_payment_type_doc_name(:k) from db_vars"),
                                             {Variant(k)}).toString());
    TPaySummQuery q;
    auto t = runThread(q);
    MemDataSet *p = t->CDSDetail();
    // The day filter works on rows already fetched: 25 March leaves PAY_IN1, and switching it off
    // brings back both without another run.
    p->SetFilter(PaySummDayFilter(payDay(2024, 3, 25)));
    p->SetFiltered(true);
    EXPECT_EQ(ReportRowTexts(p, {"NUMBER_DOC"}), QStringList{"PAY_IN1"});
    p->SetFiltered(false);
    EXPECT_EQ(p->RecordCount(), 2);
}
