#include "StopSignals.h"

#include "FbClient.h"
#include "fsScript.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};
// The pipe of the canceller: a thread of its own that, woken by the first stop, cancels the
// statement every attachment is running. The main thread may be the one waiting in that
// statement, so the loop's notifier cannot do it; the handler itself must not call the engine.
int gCancelPipe[2] = {-1, -1};
volatile sig_atomic_t gStopping = 0;
// The signals this program's own handler took. The database library notes a stop on its own
// thread as well (onEngineStop), often before the same signal reaches this handler through the
// library's chain: only a second call of the handler itself is a second signal.
volatile sig_atomic_t gHandled = 0;
volatile sig_atomic_t gEndScripts = 0;
volatile sig_atomic_t gScriptStopped = 0;
std::function<void()> gStop;

// Notes the first stop: scripts are asked to end, the loop learns of it through the pipe.
void noteStop(int sig)
{
    gStopping = sig;
    if (gEndScripts && TfsScript::TerminateAll())
        gScriptStopped = 1;
    const char c = char(sig);
    const int saved = errno;
    if (gPipe[1] >= 0)
        (void)!::write(gPipe[1], &c, 1);
    if (gCancelPipe[1] >= 0)
        (void)!::write(gCancelPipe[1], &c, 1);
    errno = saved;
}

void onSignal(int sig)
{
    if (gHandled) {
        // A second signal: at once, the way the signal ends a program by default.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    gHandled = sig;
    if (gStopping) {
        // noted by the library first, which does not say which signal it was
        gStopping = sig;
        return;
    }
    noteStop(sig);
}

// The database library held the handlers when the signal came (its first attachment, as a
// login makes it): it closes the connections itself; the program learns of the stop here. The
// library does not say which signal it was; it takes only SIGINT and SIGTERM, and the stop is
// noted as SIGTERM.
void onEngineStop()
{
    if (!gStopping)
        noteStop(SIGTERM);
}

void installHandlers()
{
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

// The canceller's thread, started once: it waits for the stop and then cancels the running
// statements, so a stop never waits for a long statement to end (its transaction is rolled back
// by the caller the engine's refusal reaches).
void ensureCanceller()
{
    if (gCancelPipe[0] >= 0)
        return;
    if (::pipe2(gCancelPipe, O_CLOEXEC) != 0)
        return;
    std::thread([] {
        char c;
        for (;;) {
            const ssize_t n = ::read(gCancelPipe[0], &c, 1);
            if (n == 1)
                break;
            if (n < 0 && errno == EINTR)
                continue;
            return;
        }
        // Once: the stopped script starts no other statement, and the ending program's own
        // last writes must not be cancelled.
        fb::CancelRunningStatements();
    }).detach();
}

// The pipe the handler writes to and the notifier that reads it in the main thread. Before the
// program has its own routine (a run without a user that is still logging in, a dialog of the
// login open), a stop ends every running event loop, so a dialog waiting for a user returns and
// the start-up ends the run.
void ensurePipe()
{
    if (gPipe[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char c;
        while (::read(gPipe[0], &c, 1) > 0) {
        }
        // A script the signal stopped may be waiting in a loop of its own (a report preview is a
        // window, not a modal dialog): every running loop ends, and any later one returns at
        // once, so the script comes to its stop and the start-up ends the run.
        if (gScriptStopped) {
            QCoreApplication::exit(1);
            return;
        }
        if (gStop)
            gStop();
        else
            QCoreApplication::exit(1);
    });
}

} // namespace

void ArmStopSignalsForScripts()
{
    gEndScripts = 1;
    ensureCanceller();
    ensurePipe();
    installHandlers();
    fb::OnShutdownBySignal(&onEngineStop);
    fb::OnEngineSignalsChanged(&installHandlers);
}

int StopSignalReceived() { return int(gStopping); }

bool StopSignalStoppedScript() { return gScriptStopped != 0; }

void InstallStopSignals(std::function<void()> Stop)
{
    gStop = std::move(Stop);
    ensureCanceller();
    ensurePipe();
    installHandlers();
    fb::OnEngineSignalsChanged(&installHandlers);
}
