#pragma once
// The goods reports at start-up: their known forms and rights keys.
void RegisterSummariesUnit();
