#pragma once
// What a bulk selection of rows does: mark every row, unmark every row, or toggle each.
enum class TSelectionType { stAll, stNone, stInvert };
