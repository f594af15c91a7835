#pragma once
// The select text of a reference list and the conditions the list window puts into it: the
// owner's master and detail filter parameters, the ticked filter item and the search box.
//
// Rules kept here:
// - The list select is the window's own text, else the element's SQLText, else
//   "select * from " + table + " a". A detail list selects the detail table's rows of the
//   current master row through the macro id_master.
// - Conditions go into the main WHERE clause as macros ("@@name%default@"), added once; a
//   dropped condition is the macro back at its default, so the select text only grows.
// - Filter items come from one fixed table of names, captions and conditions; an item is
//   offered in a list when every name its condition writes in brackets is a field of the list
//   (an item without brackets is offered everywhere). Bracketed names are qualified against
//   the select when the condition is applied.
// - The search text never reaches the SQL text: it is bound to WHERE_SUBNAME. A select with
//   UNION cannot take the search into its WHERE clause: its rows are matched in memory instead
//   (LocalSearch), case-insensitively, by prefix or by containment.
#include "Variant.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

#include "SqlText.h"

// One row of the filter table.
struct TRefFilterItem
{
    QString Name;
    QString Caption;
    QString Condition;
};

// The 42 rows of the filter table, in order.
const std::vector<TRefFilterItem> &RefFilterTable();
// The condition of the first row of that name (case-insensitive); empty when there is none.
QString RefFilterCondition(const QString &itemName);
// The rows offered in a list with these fields, in table order, each name once.
std::vector<TRefFilterItem> OfferedRefFilterItems(const QStringList &fieldNames);
// The filter item a caller's DefaultSelectFilterAction names: "FilterIsSupplier" stands for
// "FilterIsInOrgs"; any other name as it is.
QString DefaultSelectFilterItemName(const QString &action);

// The in-memory search of a UNION list: Field is a field of the list; inactive without text.
struct TRefLocalSearch
{
    QString Field;
    QString Text; // upper-cased
    bool Starting = false;
    bool Active() const { return !Field.isEmpty() && !Text.isEmpty(); }
    // Whether a row's value matches (case-insensitively; Null matches nothing).
    bool Matches(const Variant &value) const;
};

// What the window tells ApplyFilters.
struct TRefFilterState
{
    bool FilterButtonOn = false;
    QString TickedItem;          // the first ticked filter item; empty when none is ticked
    QString FirstVisibleItem;    // the first offered item (used when none is ticked)
    QString SearchText;
    bool StartingSearch = false; // BtnDoStarting down
    QString SearchField = QStringLiteral("NAME");
    QString SearchFieldIndexed = QStringLiteral("NAME_NORM");
    QStringList FieldNames;      // the fields of the list
};

class TRefListQuery
{
public:
    static constexpr const char *FilterMacro = "p_filter";
    static constexpr const char *SearchMacro = "where_cl";
    static constexpr const char *SearchParam = "WHERE_SUBNAME";

    // The list select of a book.
    static QString ListSelectText(const QString &ownText, const QString &elementText, const QString &tableName);
    // The detail select: the element's own detail text, else the rows of the detail table whose
    // link column points at the master (all rows while id_master is at its default).
    static QString DetailSelectText(const QString &tableName, const QString &detailTableName, const QString &elementDetailText);

    TRefListQuery() = default;
    explicit TRefListQuery(const QString &selectText) { SetSelectText(selectText); }

    // The select with its macros (grows as conditions are added).
    const QString &SelectText() const { return FSelect; }
    void SetSelectText(const QString &text);
    // The table the select reads first and the name its rows go by in conditions.
    QString TableName() const;
    QString TableAlias() const;
    bool IsUnion() const;

    // Master or detail filter parameters of an element (name, SQL condition written by the
    // program): a macro for each name not yet in the select goes into the main WHERE clause
    // (" @@name@", joined by " and "), then each macro is set to its condition.
    void AddFilterParams(const QList<QPair<QString, QString>> &params);

    // The filter and search conditions of a refresh.
    void ApplyFilters(const TRefFilterState &state);
    // The condition the ticked filter item put into p_filter; empty when none.
    QString FilterConditionApplied() const { return FFilterApplied; }
    // The in-memory search (UNION lists only).
    const TRefLocalSearch &LocalSearch() const { return FLocal; }

    // A condition of the window's own on the main WHERE clause as the macro "(@@name%1=1@)",
    // written once; set to Condition, or back to its default (no filter) when it is empty.
    void SetWhereMacro(const QString &name, const QString &condition);

    sqltext::MacroValues &Macros() { return FMacros; }
    const sqltext::MacroValues &Macros() const { return FMacros; }
    void SetMacro(const QString &name, const QString &text) { FMacros.Set(name, text); }
    void ResetMacro(const QString &name) { FMacros.Reset(name); }
    // Parameter values by upper-cased name; bound where the statement has them.
    void SetParam(const QString &name, const Variant &value) { FParams[name.toUpper()] = value; }
    void RemoveParam(const QString &name) { FParams.remove(name.toUpper()); }
    const QMap<QString, Variant> &Params() const { return FParams; }

    // The order part chosen in the sort box (RefListOrderClause): it replaces the select's own
    // ORDER BY; empty keeps the select's order.
    const QString &OrderClause() const { return FOrder; }
    void SetOrderClause(const QString &clause) { FOrder = clause; }

    // The select ready to prepare: every macro replaced, the order part applied.
    QString ExpandedSQL() const;
    // The select of one row by ID: the list select with alias + ".ID = :ID" on its main WHERE.
    QString KeyedSQL() const;

private:
    QString FSelect;
    sqltext::MacroValues FMacros;
    QMap<QString, Variant> FParams;
    QString FFilterApplied;
    QString FOrder;
    TRefLocalSearch FLocal;

    void ensureMacro(const QString &name, const QString &macroText);
    bool hasMacro(const QString &name) const;
};
