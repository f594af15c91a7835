// Attachments kept for worker calls and reads kept prepared: what is reused, what is seen, and
// when the kept ones go (the data module detaches, the login changes, a call fails, the
// attachment is shut down from outside, the database object goes).
#include "DM.h"

#include "FBUserProgram.h"
#include "FbDataSet.h"
#include "KeptAttachments.h"
#include "KeptReads.h"
#include "LoginParams.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"

#include <atomic>
#include <thread>

namespace {

class core_Kept : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        FPrev = SetUiPort(std::make_shared<TRecordingUiPort>());
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        FDM = std::make_unique<TDM>();
        FDM->Connect(false);
        fb::ClearKeptAttachments();
    }
    void TearDown() override
    {
        fb::SetPrepareHook({});
        FDM.reset();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        DbTest::TearDown();
    }
    // One call: the count of lockers through the lease's kept data set; the attachment's ID.
    static qint64 Call(fb::KeptAttachmentLease &l, qint64 *count = nullptr)
    {
        l.TR()->StartTransaction();
        fb::FbDataSet *ds = l.DataSet(QStringLiteral("select count(*) from lockers"));
        ds->Open();
        if (count)
            *count = ds->Fields(0)->AsLargeInt();
        ds->Close();
        l.TR()->Commit();
        return l.DB()->AttachmentID();
    }
    static fb::KeptAttachmentLease *Lease()
    {
        return new fb::KeptAttachmentLease(
            QStringLiteral("T"), [](fb::Database *d) { SetLoginParams(d); }, [](fb::Database *d) { SetContextParams(d); });
    }
    std::unique_ptr<TDM> FDM;
    std::shared_ptr<IUiPort> FPrev;
};

} // namespace

TEST_F(core_Kept, WorkerAttachmentsAreLentAgainUntilTheyCannotBe)
{
    int prepares = 0;
    fb::SetPrepareHook([&](const QString &sql) { prepares += sql.contains(QStringLiteral("from lockers")) ? 1 : 0; });
    qint64 first = 0, count = -1;
    {
        std::unique_ptr<fb::KeptAttachmentLease> l(Lease());
        EXPECT_TRUE(l->Fresh());
        first = Call(*l, &count);
        EXPECT_EQ(count, 0);
    }
    EXPECT_EQ(fb::KeptAttachmentCount(), 1);
    // The next call gets the same attachment, its statement still prepared, and sees what
    // another workstation committed meanwhile.
    fib::FibExecSQLDB(QStringLiteral("insert into lockers (name) values ('a')"), {}, Other());
    {
        std::unique_ptr<fb::KeptAttachmentLease> l(Lease());
        EXPECT_FALSE(l->Fresh());
        EXPECT_EQ(Call(*l, &count), first);
        EXPECT_EQ(count, 1);
    }
    EXPECT_EQ(prepares, 1);
    // Two calls at once: the second opens its own; both are kept (two per kind).
    {
        std::unique_ptr<fb::KeptAttachmentLease> a(Lease()), b(Lease());
        EXPECT_NE(Call(*a), Call(*b));
    }
    EXPECT_EQ(fb::KeptAttachmentCount(), 2);

    // A failed call does not give its attachment back.
    {
        std::unique_ptr<fb::KeptAttachmentLease> l(Lease());
        l->Fail();
    }
    EXPECT_EQ(fb::KeptAttachmentCount(), 1);

    // Shut down from outside while waiting: the next call gets a new one and succeeds.
    const qint64 kept = [&] {
        std::unique_ptr<fb::KeptAttachmentLease> l(Lease());
        return Call(*l);
    }();
    fib::FibExecSQLDB(QStringLiteral("delete from mon$attachments where mon$attachment_id = ?"), {kept}, Other());
    {
        std::unique_ptr<fb::KeptAttachmentLease> l(Lease());
        EXPECT_TRUE(l->Fresh());
        EXPECT_NE(Call(*l, &count), kept);
        EXPECT_EQ(count, 1);
    }

    // The data module detaches: the idle ones go, and one lent at that moment is not kept.
    {
        std::unique_ptr<fb::KeptAttachmentLease> l(Lease());
        Call(*l);
        FDM->Disconnect();
        EXPECT_EQ(fb::KeptAttachmentCount(), 0);
    }
    EXPECT_EQ(fb::KeptAttachmentCount(), 0);
    FDM->Connect(false);

    // Another login (another database): the kept attachment of the first is not lent to it.
    { std::unique_ptr<fb::KeptAttachmentLease> l(Lease()); }
    const QString other = testdb::FreshCopy();
    fib::FibExecSQLDB(QStringLiteral("insert into lockers (name) values ('x')"), {}, Other());
    UserProgram()->SetDatabaseName(other);
    {
        std::unique_ptr<fb::KeptAttachmentLease> l(Lease());
        EXPECT_TRUE(l->Fresh());
        Call(*l, &count);
        EXPECT_EQ(count, 0);
    }
    UserProgram()->SetDatabaseName(path());
    fb::ClearKeptAttachments();
}

TEST_F(core_Kept, KeptReadsPrepareOnceSeeCommitsAndGoWithTheirDatabase)
{
    int prepares = 0;
    const QString sql = QStringLiteral("select name from lockers where id > :id order by id");
    fb::SetPrepareHook([&](const QString &s) { prepares += s == sql ? 1 : 0; });
    auto names = [&](fb::Database *d) {
        QStringList out;
        fb::ReadKept(d, sql, {-1}, [&](fb::Statement &q) {
            for (; !q.Eof(); q.Next())
                out << q.Value(0).toString();
        });
        return out;
    };
    std::unique_ptr<fb::Database> mine = testdb::Attach(path());
    const int before = fb::KeptReadDatabases();
    EXPECT_TRUE(names(mine.get()).isEmpty());
    EXPECT_EQ(fb::KeptReadDatabases(), before + 1);
    fib::FibExecSQLDB(QStringLiteral("insert into lockers (name) values ('a')"), {}, Other());
    fib::FibExecSQLDB(QStringLiteral("insert into lockers (name) values ('b')"), {}, Other());
    EXPECT_EQ(names(mine.get()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(prepares, 1);
    // Detached and attached again: prepared anew on the new attachment.
    mine->Detach();
    mine->Attach();
    EXPECT_EQ(names(mine.get()).size(), 2);
    EXPECT_EQ(prepares, 2);
    // An error reaches the caller and the read is usable afterwards.
    EXPECT_THROW(fb::ReadKept(mine.get(), QStringLiteral("select nothing from lockers"), {}, [](fb::Statement &) {}),
                 EFbError);
    EXPECT_EQ(names(mine.get()).size(), 2);
    mine.reset();
    EXPECT_EQ(fb::KeptReadDatabases(), before);
}

// Threads reading through one connection at once (workstation calls running beside the window's
// reads) each get whole, right answers: a kept statement serves one read at a time.
TEST_F(core_Kept, ThreadsSharingAConnectionReadThroughItOneAtATime)
{
    fib::FibExecSQLDB(QStringLiteral("insert into lockers (name) values ('a')"), {}, Other());
    fib::FibExecSQLDB(QStringLiteral("insert into lockers (name) values ('b')"), {}, Other());
    std::unique_ptr<fb::Database> shared = testdb::Attach(path());
    std::atomic<int> wrong{0}, failed{0};
    auto work = [&](int id) {
        for (int i = 0; i < 300; ++i) {
            try {
                QStringList names;
                fb::ReadKept(shared.get(), QStringLiteral("select name from lockers where id > :id order by id"), {-id},
                             [&](fb::Statement &q) {
                                 for (; !q.Eof(); q.Next())
                                     names << q.Value(0).toString();
                             });
                if (names != QStringList{QStringLiteral("a"), QStringLiteral("b")})
                    ++wrong;
            } catch (const std::exception &) {
                ++failed;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t)
        threads.emplace_back(work, t);
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(failed.load(), 0);
}
