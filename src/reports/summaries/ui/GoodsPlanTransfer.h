#pragma once
// The statements' copy of their shown rows into a new per-goods plan: the guards ("Не открыты
// данные", "Данные пусты"), the confirmation, the plan's header dialog opened by its class name
// with the counterparty preset, then every row (or the selected ones) copied under one unit of
// work behind the wait window "Идет заполнение данных". A failing insert leaves no row of the copy
// and is shown as an error alert; the header the dialog saved stays.
#include "GoodsPlanHeader.h"

class MemDataSet;
class TSelectionRowsHelper;
class QWidget;

// Result: the shown rows (nullptr or closed: not shown). Selection may be nullptr.
// Returns the rows inserted (0 when nothing was copied).
int CopyStatementToNewPlan(TGoodsPlanKind Kind, MemDataSet *Result, TSelectionRowsHelper *Selection, qint64 OrgID);
