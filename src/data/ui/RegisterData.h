#pragma once
// The data subsystem's one start-up line: the windows its logic opens (the background query's
// log, the profiler's results).
void RegisterData();
