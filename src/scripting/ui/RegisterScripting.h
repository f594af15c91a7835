#pragma once
// The scripting subsystem's start-up line: the engine's windows library and the window parts of
// the function modules (before the first script host), then the script folders, every script
// module, the command runner and the price script host (InitScripting). DoneScripting undoes it
// at shut-down.
void RegisterScripting();
