#pragma once
// How the program's heap is shared between its threads; called first thing in main, before any
// thread (the display's, the engine's, the HTTP service's pool) is started.

// Every thread allocates from the program's one heap arena. A thread of its own arena gives its
// freed memory back to the system, so a pool thread that takes the next HTTP request faults a
// large answer's pages in again; the one arena keeps them for whichever thread comes next.
void ShareOneMemoryArena();
