#pragma once
// The columns of a reference list grid given as (field, title) pairs; a "|" in a title splits it
// into title levels. Flag columns are centred and bold.
#include <QStringList>
#include <utility>
#include <vector>

class DataSet;
class TzvDBGrid;

using TRefListColumns = std::vector<std::pair<const char *, const char *>>;
void SetRefListColumns(TzvDBGrid *Grid, const TRefListColumns &Columns, const QStringList &FlagFields = {});

// The fields of the list (";"-separated names, case-insensitive) show "V" for a value other
// than 0 and nothing for 0 or Null.
void ShowFlagsAsV(DataSet *Table, const QStringList &FieldNames);
// The fields show their text without trailing blanks (CASE texts of a select come padded).
void ShowTrimmed(DataSet *Table, const QStringList &FieldNames);
