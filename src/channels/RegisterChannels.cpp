#include "RegisterChannels.h"

// The transfer threads and the archive routines register no window, right or script module of
// their own: their script classes are modules of the scripting layer, which links the channels.
void RegisterChannels() {}
