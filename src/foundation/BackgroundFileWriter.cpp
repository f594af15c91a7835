/*
 * Passes file contents from the calling threads to one writer thread and carries failed writes
 * back to later callers. Each file has a FileState whose counters join the two sides: Hand numbers
 * a content and wakes the thread, run writes the newest one and raises Written, and the waiting
 * methods sleep until Written catches up. FLock guards this state but is released while the bytes
 * are made and written. Failures cross over as text and become EInOutError in the caller's thread.
 */
#include "BackgroundFileWriter.h"

#include "Exceptions.h"
#include "MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// An entry stays in FFiles after its write, since LastWrite sets the gap before the next one and
// the counters must keep rising. Written does not exceed Handed.
struct FileState
{
    std::function<QByteArray()> Pending; // empty when nothing waits
    bool Urgent = false;                 // a waiting caller: no gap
    quint64 Handed = 0;                  // contents handed so far
    quint64 Written = 0;                 // the last content written (or failed)
    QString Failure;                     // the failure of the last write, until told
    quint64 FailedAt = 0;                // the content whose write failed
    Clock::time_point LastWrite{};
};

class Writer
{
public:
    ~Writer() { Stop(); }

    // Returns the number of the handed content and the failure left from an earlier write.
    quint64 Hand(const QString &file, std::function<QByteArray()> make, bool urgent, QString &earlier)
    {
        std::unique_lock l(FLock);
        startLocked();
        FileState &s = FFiles[file];
        s.Pending = std::move(make);
        // Hand can raise this flag but not lower it: a plain content that replaces an urgent one
        // must not bring back the gap for the caller already waiting.
        s.Urgent = s.Urgent || urgent;
        const quint64 n = ++s.Handed;
        if (!s.Failure.isEmpty() && s.FailedAt < n) {
            earlier = s.Failure;
            s.Failure.clear();
        }
        FWake.notify_all();
        return n;
    }

    // Waits until content n of the file, or a later one, is written; its failure when it failed.
    QString WaitFor(const QString &file, quint64 n)
    {
        std::unique_lock l(FLock);
        // Written can jump past n. If contents 1, 2 and 3 are handed before the thread wakes, just
        // 3 is written, and callers waiting for 1, 2 or 3 all return.
        FDone.wait(l, [&] { return FFiles[file].Written >= n; });
        FileState &s = FFiles[file];
        if (!s.Failure.isEmpty() && s.FailedAt >= n) {
            QString f = s.Failure;
            s.Failure.clear();
            return f;
        }
        return QString();
    }

    void WaitAll()
    {
        std::unique_lock l(FLock);
        FDone.wait(l, [&] {
            for (const FileState &s : std::as_const(FFiles))
                if (s.Written < s.Handed)
                    return false;
            return true;
        });
    }

    // Writes what waits and ends the thread.
    void Stop()
    {
        std::thread t;
        {
            std::lock_guard g(FLock);
            FStopping = true;
            // Moved out under the lock, so two calls of Stop cannot join the same thread. The join
            // waits until the lock is released, because run needs FLock to finish.
            t = std::move(FThread);
        }
        FWake.notify_all();
        if (t.joinable())
            t.join();
        std::lock_guard g(FLock);
        FStopping = false;
    }

private:
    std::mutex FLock;
    std::condition_variable FWake, FDone;
    QHash<QString, FileState> FFiles;
    std::thread FThread;
    bool FRunning = false;
    bool FStopping = false;

    void startLocked()
    {
        if (FRunning)
            return;
        // A thread that ended (stopped while contents were handed) is gone already.
        if (FThread.joinable())
            FThread.join();
        FRunning = true;
        FThread = std::thread([this] { run(); });
        QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            RegisterMainThreadTeardown([this] { Stop(); });
    }

    void run()
    {
        std::unique_lock l(FLock);
        for (;;) {
            // The file whose content may be written now, else the moment the first one may.
            QString file;
            Clock::time_point next = Clock::time_point::max();
            const Clock::time_point now = Clock::now();
            for (auto it = FFiles.begin(); it != FFiles.end(); ++it) {
                if (!it->Pending)
                    continue;
                // With a last write at 1000 ms, a content handed at 1010 is due at 1050. A file
                // not written before has LastWrite at the clock's epoch, so its first content is
                // due at once.
                const Clock::time_point at =
                    it->Urgent || FStopping ? now : it->LastWrite + std::chrono::milliseconds(BackgroundWriteGapMs);
                if (at <= now) {
                    file = it.key();
                    break;
                }
                next = std::min(next, at);
            }
            if (file.isEmpty()) {
                if (FStopping) {
                    FRunning = false;
                    return;
                }
                if (next == Clock::time_point::max())
                    FWake.wait(l);
                else
                    FWake.wait_until(l, next);
                continue;
            }
            FileState &s = FFiles[file];
            std::function<QByteArray()> make = std::move(s.Pending);
            // Cleared by hand because a moved-from std::function may still test as set, and the
            // loop above would pick the file again.
            s.Pending = nullptr;
            s.Urgent = false;
            // Taken under the same lock as Pending, so a content handed during the write gets a
            // higher number and waits for the next round.
            const quint64 n = s.Handed;
            l.unlock();
            const QString failure = write(file, make);
            l.lock();
            // Looked up again: a Hand for another file may have moved the hash's entries while the
            // lock was open.
            FileState &after = FFiles[file];
            // Raised after a failed write too, or WaitFor and WaitAll would not return.
            after.Written = n;
            after.LastWrite = Clock::now();
            if (!failure.isEmpty()) {
                after.Failure = failure;
                after.FailedAt = n;
            }
            FDone.notify_all();
        }
    }

    static QString write(const QString &file, const std::function<QByteArray()> &make)
    {
        // An exception that left the thread's function would end the program, so each kind is
        // turned into text here.
        try {
            const QByteArray bytes = make();
            QDir().mkpath(QFileInfo(file).absolutePath());
            QSaveFile f(file);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
                return QStringLiteral("Не удалось записать файл %1: %2").arg(file, f.errorString());
            return QString();
        } catch (const Exception &e) {
            return e.message();
        } catch (const std::exception &e) {
            return QString::fromLocal8Bit(e.what());
        } catch (...) {
            return QStringLiteral("Не удалось записать файл ") + file;
        }
    }
};

Writer &writer()
{
    static Writer w;
    return w;
}

} // namespace

void PutFileInBackground(const QString &FileName, std::function<QByteArray()> Make)
{
    QString earlier;
    writer().Hand(FileName, std::move(Make), false, earlier);
    // The new content is already queued here, so a caller that catches this need not hand it
    // again.
    if (!earlier.isEmpty())
        throw EInOutError(earlier);
}

void WriteFileNow(const QString &FileName, std::function<QByteArray()> Make)
{
    Writer &w = writer();
    QString earlier;
    const quint64 n = w.Hand(FileName, std::move(Make), true, earlier);
    const QString failure = w.WaitFor(FileName, n);
    if (!failure.isEmpty())
        throw EInOutError(failure);
}

void FlushBackgroundFiles() { writer().WaitAll(); }
