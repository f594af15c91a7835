#pragma once
// Whether a field of the current record matches the text of the grid search.
#include <QString>

class Field;

// whole + case: the value's text equals Text; whole only: the displayed text equals Text in
// any letter case; case only: Text occurs in the displayed text; neither: Text occurs in the
// displayed text in any letter case. A missing field never matches.
bool GridFindMatches(const Field *field, const QString &Text, bool WholeWordsOnly, bool MatchCase);
