#pragma once
// The cross reports over storages, date points, counterparties, supplier prices and goods groups:
// their known forms and rights.
void RegisterCrossReportsUnits();
