// The kept worker thread of short jobs and the background writer of often rewritten files.
#include "BackgroundFileWriter.h"
#include "Exceptions.h"
#include "KeptWorker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace {
QByteArray fileBytes(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Jobs run one after the other on one thread that is not the caller's, which polls meanwhile;
// what a job raises comes back to the caller, and a job handed from the worker runs at once.
TEST(foundation, KeptWorkerRunsEveryJobOnOneThread)
{
    // Counted per thread: a new thread (even at the address of an ended one) counts from 0.
    static thread_local int jobsOnThisThread = 0;
    std::set<QThread *> threads;
    int polls = 0, seen = 0;
    for (int i = 0; i < 20; ++i) {
        QThread *t = nullptr;
        const std::exception_ptr e = RunOnKeptWorker(
            [&] {
                t = QThread::currentThread();
                seen = ++jobsOnThisThread;
                QThread::msleep(3);
            },
            [&] { ++polls; });
        EXPECT_FALSE(e);
        threads.insert(t);
    }
    EXPECT_EQ(seen, 20);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), QThread::currentThread());
    EXPECT_GE(polls, 20);

    const std::exception_ptr e = RunOnKeptWorker([] { throw Exception(QStringLiteral("нет лотов")); }, nullptr);
    ASSERT_TRUE(e);
    try {
        std::rethrow_exception(e);
    } catch (const Exception &x) {
        EXPECT_EQ(x.message(), QStringLiteral("нет лотов"));
    }

    QThread *outer = nullptr, *inner = nullptr;
    EXPECT_FALSE(RunOnKeptWorker(
        [&] {
            outer = QThread::currentThread();
            EXPECT_FALSE(RunOnKeptWorker([&] { inner = QThread::currentThread(); }, nullptr));
        },
        nullptr));
    EXPECT_EQ(inner, outer);
    EXPECT_EQ(outer, *threads.begin());

    // A job handed while the caller polls (an event it processed) waits its turn, and both end.
    bool nestedRan = false, handed = false;
    EXPECT_FALSE(RunOnKeptWorker([] { QThread::msleep(20); },
                                 [&] {
                                     if (handed)
                                         return;
                                     handed = true;
                                     EXPECT_FALSE(RunOnKeptWorker([&] { nestedRan = true; }, nullptr));
                                 }));
    EXPECT_TRUE(nestedRan);
}

// A burst of contents of one file is written as its last content, in far fewer writes than
// contents; a content written now is on disk when the call returns; a failed write is raised.
TEST(foundation, BackgroundWriterKeepsTheLatestContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("sub/receipt.cds"));
    std::atomic<int> made{0};
    const int burst = 200;
    for (int i = 1; i <= burst; ++i)
        PutFileInBackground(file, [i, &made] {
            ++made;
            return QByteArray::number(i);
        });
    FlushBackgroundFiles();
    EXPECT_EQ(fileBytes(file), QByteArray::number(burst));
    EXPECT_LT(made.load(), burst / 2);

    // Without a flush the last content of a burst still comes, by itself.
    for (int i = 1; i <= 5; ++i)
        PutFileInBackground(file, [i] { return QByteArray("late ") + QByteArray::number(i); });
    for (int waited = 0; fileBytes(file) != "late 5" && waited < 10000; waited += 5)
        QThread::msleep(5);
    EXPECT_EQ(fileBytes(file), QByteArray("late 5"));

    // Written now: on disk at return, whatever waited before it; nothing left beside the file.
    PutFileInBackground(file, [] { return QByteArray("waiting"); });
    WriteFileNow(file, [] { return QByteArray("now"); });
    EXPECT_EQ(fileBytes(file), QByteArray("now"));
    FlushBackgroundFiles();
    EXPECT_EQ(fileBytes(file), QByteArray("now"));
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("sub"))).entryList(QDir::Files), QStringList{QStringLiteral("receipt.cds")});

    // A folder that cannot be made (a file stands in its place): WriteFileNow raises the
    // failure; a failed background write is raised by the file's next Put, once.
    ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("blocked"))).open(QIODevice::WriteOnly));
    const QString bad = dir.filePath(QStringLiteral("blocked/receipt.cds"));
    EXPECT_THROW(WriteFileNow(bad, [] { return QByteArray("x"); }), EInOutError);
    PutFileInBackground(bad, [] { return QByteArray("x"); });
    FlushBackgroundFiles();
    EXPECT_THROW(PutFileInBackground(bad, [] { return QByteArray("y"); }), EInOutError);
    FlushBackgroundFiles();
    // What Make raises fails the write as well.
    EXPECT_THROW(WriteFileNow(file, []() -> QByteArray { throw Exception(QStringLiteral("пакет")); }), Exception);
    EXPECT_EQ(fileBytes(file), QByteArray("now"));
}
