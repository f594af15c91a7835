#pragma once
// SIGTERM, SIGINT and SIGHUP end the interactive program through its event loop: the handler
// only writes the signal to a pipe, a socket notifier reads it in the main thread and calls
// Stop there. A second signal while the program is ending ends the process at once.
//
// Runs without a user (automatic and batch modes) arm the handler for scripts too: a script
// looping on the main thread keeps the event loop from ever seeing the signal, so the first
// signal also asks every running script to stop (the script engine's Terminate); the start-up
// sequence then ends the program with exit code 1 and a line in its log. A stopped script that
// waits in an event loop of its own (a report preview) is released: the stop ends every running
// loop of the main thread.
#include <functional>

// Installs the handlers (over any a library put in their place, such as the database
// engine's, which it installs on its first attachment) and the routine the loop calls.
void InstallStopSignals(std::function<void()> Stop);
// Installs the handlers again (keeping the loop's routine, if any) with running scripts
// stopped by the first signal.
void ArmStopSignalsForScripts();
// The first stop signal received (0 when none), and whether it found a script running.
int StopSignalReceived();
bool StopSignalStoppedScript();
