#pragma once
// The reports' start-up line: the four report folders' windows, rights keys and actions
// (summaries, turnover by storages, turnover by suppliers, cross reports with the analytic
// reports and the advances report). No library of the four links all the others, so this file
// is built into a small library that only the program links.
void RegisterReports();
