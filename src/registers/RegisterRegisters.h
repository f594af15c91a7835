#pragma once
// The state registers' start-up line: the rejected-series script module.
void RegisterRegisters();
