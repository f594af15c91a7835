#pragma once
// Totals under both invoice journals that are worked out from the sums the journal's walk
// collected.
#include "Currency.h"

// "Средняя.сумма" of a journal: the total over the documents, rounded to the kopeck (0 for no
// documents).
Currency JournalAverageSum(Currency total, int documents);
