#pragma once
// Row tools of the goods journals that need no window: the record filter of the rejected-series
// type items and the export scripts.
//
// - The type filter text joins " type_bs=" + n for every checked type with " or " and wraps it
//   in parentheses ("( type_bs=1 or  type_bs=3)"); no checked type gives an empty text, which
//   filters nothing.
// - An export script is named by its menu item's hint (the part before " // "); the name is a
//   database-wide setting run on every workstation, so an absolute path or a ".." part is
//   refused (the host's error) and the host looks only in the file store and the script folders.
//   Without a result: error alert "Таблица не открыта, исполнение скрипта невозможно". A compile
//   error is shown by the host's alert and nothing runs; a failing run shows the error alert
//   "Ошибка при выполнении скрипта". The script gets "VariantName" (the item's caption),
//   "VariantFile" (the file), "Dataset" (the result) and the journal's filter variables.
#include "Variant.h"

#include <QList>
#include <QString>
#include <tuple>

class DataSet;

QString BadSeriesTypeFilterText(const QList<int> &CheckedTypes);
// Whether a row of the type passes the checked types (every row passes with none checked).
bool BadSeriesTypePasses(const QList<int> &CheckedTypes, int Type);

struct TGoodsJournalScriptRun
{
    QString Hint, Caption;
    DataSet *Dataset = nullptr;   // the open result; none: refused
    // Name, script type ("string", "int64", "TDateTime", "boolean") and value.
    QList<std::tuple<QString, QString, Variant>> Variables;
};
// True when the script ran to its end.
bool RunGoodsJournalScript(const TGoodsJournalScriptRun &Run);
