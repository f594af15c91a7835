#pragma once
// The marking subsystem's start-up line: the drug-marking client (RegisterMarkingClient), then
// the marking windows (RegisterMarkingWindows).
void RegisterMarking();
