#pragma once
// The lot query's result table kept per thread between calls (used by CardsQuery.cpp only).
#include "DataSet.h"
#include "FbStatement.h"
#include "MemDataSet.h"

#include <QString>
#include <vector>

namespace cardsshape {

// The result table's fields follow the statement's columns (and add the calculated ones), so one
// statement's columns always give the same table. The last shape built is kept per thread (the
// picker's searches run on one worker) and laid out again field by field, its definitions with
// their name index copied whole, while the statement's columns stay what they were.
struct ResultShape
{
    struct FieldLayout
    {
        QString Name;
        ::DataType Type;
        int Size;
        FieldKind Kind;
        int Tag;
        bool Currency;
        int Precision;
    };
    FieldDefs Columns;
    std::vector<FieldLayout> Fields;
    FieldDefs Defs;
    // How the statement's columns go into the table: the slot of each column (-1: none),
    // whether its value goes as it is, and whether the stored rows are copied whole.
    struct CopyPlan
    {
        bool Valid = false;
        std::vector<int> SlotOf;
        std::vector<bool> Same;
        bool WholeRows = false;
    } Plan;
};

ResultShape &ShapeOfThisThread();
// The copy plan of the table just shaped (kept with its shape for the next call).
ResultShape::CopyPlan &CurrentCopyPlan();
// Lays the table out again as the kept shape says.
void LayOutKeptShape(MemDataSet *table, const ResultShape &shape);
// Whether the prepared statement's columns are those of the kept shape, compared as the
// dataset over it defines them when it opens.
bool ColumnsOfKeptShape(fb::Statement &q, const ResultShape &shape);

} // namespace cardsshape
