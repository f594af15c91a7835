#pragma once
// A small SQL tokenizer for select texts: the select list, the first table of the FROM clause
// and bracketed names in expressions. Strings, quoted identifiers, comments and nested
// parentheses are respected.
#include <QString>
#include <QStringList>
#include <vector>

namespace sqltext {

struct SelectItem
{
    QString Expression; // the column's expression as written
    QString Name;       // its alias, or the field name of a plain (qualified) field, else empty
};

// The items of the outermost select list.
std::vector<SelectItem> SelectList(const QString &select);
// The first table of the outermost FROM clause and its alias (both empty when it names no table).
void FirstFromTable(const QString &select, QString &table, QString &alias);
// The names written in brackets ("[NAME]"), each once, in order of appearance.
QStringList BracketedNames(const QString &expression);

} // namespace sqltext
