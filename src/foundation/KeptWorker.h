#pragma once
// One long-lived worker thread for short jobs that must not hold up the calling thread's events
// (the lot query of a scanned code): starting a thread for each job costs more than a short job
// itself. The caller waits for its job, polling meanwhile (its events, a stop key); a job handed
// while another runs (from an event the caller processed while it waited) waits its turn, and a
// job handed from the worker itself runs at once. The thread is ended with the main-thread
// singletons (or at the program's end when there is no application object) and started again
// by the next job.
#include <exception>
#include <functional>

// Runs Job on the worker and returns when it has ended; Poll runs on the calling thread about
// every millisecond meanwhile (what Poll raises is raised after the job has ended). Returns what
// Job raised, null when it ended well.
std::exception_ptr RunOnKeptWorker(const std::function<void()> &Job, const std::function<void()> &Poll);
