#pragma once
// The state registers' start-up line: their logic (the rejected-series script module and the
// registers' rights keys), the registers' windows, the rejected-series windows and the embedded
// browser's known form (its plugin is loaded when the first browser window opens).
void RegisterRegisters();
