/*
 * Compares a field with the search text, one return for each combination of flags; letter case is
 * ignored by upper-casing both sides.
 */
#include "GridFindRules.h"

#include "Field.h"

bool GridFindMatches(const Field *field, const QString &Text, bool WholeWordsOnly, bool MatchCase)
{
    if (!field)
        return false;
    if (WholeWordsOnly && MatchCase)
        return field->AsString() == Text;
    const QString shown = field->DisplayText();
    if (WholeWordsOnly)
        return shown.toUpper() == Text.toUpper();
    if (MatchCase)
        return shown.contains(Text);
    return shown.toUpper().contains(Text.toUpper());
}
