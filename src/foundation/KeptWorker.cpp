#include "KeptWorker.h"

#include "MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace {

struct Task
{
    const std::function<void()> *Job = nullptr;
    std::exception_ptr Error;
    bool Done = false;
};

class KeptWorkerThread : public QThread
{
public:
    std::mutex Lock;
    std::condition_variable Done;

    void Post(Task *t)
    {
        {
            std::lock_guard g(Lock);
            FQueue.push_back(t);
        }
        FWake.notify_one();
    }
    // Lets the queued jobs end, then the thread.
    void Stop()
    {
        {
            std::lock_guard g(Lock);
            FStopping = true;
        }
        FWake.notify_one();
        wait();
    }

protected:
    void run() override
    {
        for (;;) {
            Task *t = nullptr;
            {
                std::unique_lock l(Lock);
                FWake.wait(l, [this] { return FStopping || !FQueue.empty(); });
                if (FQueue.empty())
                    return;
                t = FQueue.front();
                FQueue.pop_front();
            }
            try {
                (*t->Job)();
            } catch (...) {
                t->Error = std::current_exception();
            }
            // Objects a job left for deletion go now: this thread runs no event loop of its own.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            {
                std::lock_guard g(Lock);
                t->Done = true;
            }
            Done.notify_all();
        }
    }

private:
    std::condition_variable FWake;
    std::deque<Task *> FQueue;
    bool FStopping = false;
};

struct Holder
{
    std::mutex Lock;
    std::unique_ptr<KeptWorkerThread> Worker;
    ~Holder() { stop(); }
    void stop()
    {
        std::unique_ptr<KeptWorkerThread> w;
        {
            std::lock_guard g(Lock);
            w = std::move(Worker);
        }
        if (w)
            w->Stop();
    }
};

Holder &holder()
{
    static Holder h;
    return h;
}

KeptWorkerThread &worker()
{
    Holder &h = holder();
    std::lock_guard g(h.Lock);
    if (!h.Worker) {
        h.Worker = std::make_unique<KeptWorkerThread>();
        h.Worker->setObjectName(QStringLiteral("KeptWorker"));
        h.Worker->start();
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            RegisterMainThreadTeardown([] { holder().stop(); });
    }
    return *h.Worker;
}

} // namespace

std::exception_ptr RunOnKeptWorker(const std::function<void()> &Job, const std::function<void()> &Poll)
{
    {
        Holder &h = holder();
        std::lock_guard g(h.Lock);
        if (h.Worker && QThread::currentThread() == h.Worker.get()) {
            try {
                Job();
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        }
    }
    KeptWorkerThread &w = worker();
    Task t;
    t.Job = &Job;
    w.Post(&t);
    // The task lives on this stack: whatever Poll raises waits until the worker is done with it.
    // A short job (a scanned code's look-up) ends within the first wait, before any event is
    // processed for it.
    std::exception_ptr polled;
    for (;;) {
        {
            std::unique_lock l(w.Lock);
            if (w.Done.wait_for(l, std::chrono::milliseconds(1), [&t] { return t.Done; }))
                break;
        }
        if (Poll && !polled) {
            try {
                Poll();
            } catch (...) {
                polled = std::current_exception();
            }
        }
    }
    if (polled)
        std::rethrow_exception(polled);
    return t.Error;
}
