#pragma once
// The rejected-series register's windows at start-up: the register window as a known form for
// the main window's "Справочник забракованных серий", the search window for "Поиск
// забракованной серии" and as the goods list's search hook, the record's element and editor,
// and the import's dialogs for the readers and scripts.
void RegisterBadSeriesWindows();
