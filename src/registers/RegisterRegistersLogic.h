#pragma once
// The state registers' logic at start-up (a part of RegisterRegisters): the rejected-series
// script module and the rights keys of the registers of detected series and of the quarantine.
void RegisterRegistersLogic();
