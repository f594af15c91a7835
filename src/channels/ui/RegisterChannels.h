#pragma once
// The channels' one start-up line: the mail settings dialog.
void RegisterChannels();
