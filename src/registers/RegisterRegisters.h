#pragma once
// The state registers' start-up line: the rejected-series script module and the rights keys of
// the registers of detected series and of the quarantine.
void RegisterRegisters();
