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

// ---- Macros
// A macro is written "@@" + name + optionally "%" + default + "@", as in "(@@group_filter%1=1@)".
// Before a text is prepared every macro is replaced by the text set for its name, or by its
// default when none is set; a macro without default becomes empty. Names compare case-
// insensitively. A macro's text is an SQL condition written by the program (a reference book,
// a document), never text from a user or a file: values from outside go into parameters.

struct Macro
{
    QString Name;       // as written
    QString Default;    // the text after "%", empty when none
    bool HasDefault = false;
    int Start = 0;      // position of the first "@"
    int End = 0;        // position after the closing "@"
};

// The macros of a text in order of appearance (strings, quoted identifiers and comments are
// skipped).
std::vector<Macro> FindMacros(const QString &text);

// Texts set for macros by name. Names are checked as identifiers ("Недопустимое имя макроса").
class MacroValues
{
public:
    void Set(const QString &name, const QString &text);
    // Back to the default.
    void Reset(const QString &name);
    void ResetAll() { FNames.clear(); FTexts.clear(); }
    bool IsSet(const QString &name) const;
    // The text with every macro replaced.
    QString Expand(const QString &text) const;

private:
    QStringList FNames; // upper-cased
    QStringList FTexts;
    int indexOf(const QString &name) const;
};

// The text with every macro at its default.
QString ExpandMacros(const QString &text);

// ---- The main WHERE clause
// "Main" is the outermost select: strings, quoted identifiers, comments, macros and
// parenthesised parts are skipped, and the clause ends before GROUP BY, HAVING, PLAN, ORDER BY,
// ROWS, UNION and FOR UPDATE.

// The select with the condition added: " where " + condition when it has no WHERE, else the
// existing condition in parentheses followed by " and " + condition (so an OR in the existing
// condition cannot swallow the new one).
QString AddWhereCondition(const QString &select, const QString &condition);
// True when the main WHERE clause holds the macro of that name.
bool MainWhereHasMacro(const QString &select, const QString &macroName);
// The alias the outermost FROM clause (joins included) gives to the table; empty when the
// table is not there or has no alias.
QString TableAlias(const QString &select, const QString &table);

} // namespace sqltext
