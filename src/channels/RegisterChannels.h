#pragma once
// The exchange channels' start-up line.
void RegisterChannels();
