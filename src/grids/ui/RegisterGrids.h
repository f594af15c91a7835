#pragma once
// The grids' one start-up line: the program-wide grid look read with the local settings, and
// the VAT totals window of scripts.
void RegisterGrids();
