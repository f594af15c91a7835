#pragma once
// Whether a data module has lost its connection to the database and its restore is pending
// (from the first loss on either connection until both are attached again): timers that read
// the database skip their turn meanwhile instead of failing at every tick.
class TDM;

bool ConnectionRestorePending(const TDM *dm);
