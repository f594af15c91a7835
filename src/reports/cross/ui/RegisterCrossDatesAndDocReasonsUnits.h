#pragma once
// The two dates-and-reasons cross report windows and their rights.
void RegisterCrossDatesAndDocReasonsUnits();
