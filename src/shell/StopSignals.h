#pragma once
// SIGTERM, SIGINT and SIGHUP end the interactive program through its event loop: the handler
// only writes the signal to a pipe, a socket notifier reads it in the main thread and calls
// Stop there. A second signal while the program is ending ends the process at once.
#include <functional>

// Installs the handlers (over any a library put in their place, such as the database
// engine's, which it installs on its first attachment) and the routine the loop calls.
void InstallStopSignals(std::function<void()> Stop);
