#include "StopSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};
volatile sig_atomic_t gStopping = 0;
std::function<void()> gStop;

void onSignal(int sig)
{
    if (gStopping) {
        // A second signal: at once, the way the signal ends a program by default.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    gStopping = 1;
    const char c = char(sig);
    const int saved = errno;
    (void)!::write(gPipe[1], &c, 1);
    errno = saved;
}

} // namespace

void InstallStopSignals(std::function<void()> Stop)
{
    gStop = std::move(Stop);
    if (gPipe[0] < 0) {
        if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        auto *notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier, &QSocketNotifier::activated, [] {
            char c;
            while (::read(gPipe[0], &c, 1) > 0) {
            }
            if (gStop)
                gStop();
        });
    }
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}
