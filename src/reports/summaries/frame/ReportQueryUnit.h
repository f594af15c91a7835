#pragma once
// The filter rules every report window follows when it writes its query into the query thread.
//
// - A date condition is written only for a set date (not 0), with its value as a parameter.
// - A reference-picker filter: a chosen element (ID not 0) compares the field with the ID,
//   written into the text from the 64-bit integer (never from typed text); typed text alone
//   gives the window's "containing" condition with the text as a parameter; neither leaves the
//   decision to the matching filter tree.
// - A filter tree adds "and " + its checked-set condition when at least one node is checked
//   and, for trees that test it, not every node; up to 100 IDs are a literal list, more go
//   through the thread's ID array into TEMP_IDS under the tree's name.
// - A tree control without its helper raises (the window reports it as a build failure).
// - Quantities enter SQL as the numerator cast to tdbl divided by the denominator (1 when Null).
#include "DateTime.h"

#include <QString>

class TDBThread;
class QObject;

// "(cast(<alias>.quantity as tdbl)/coalesce(<alias>.quantity_dnmr,1))"
QString ReportQuantitySQL(const QString &Alias);

// condition (e.g. "and oi.date_doc>=:p_mindate") and its parameter when Date is not 0.
// True when the condition was written.
bool AddReportDateFilter(TDBThread &Thread, const QString &Condition, const QString &ParamName, DateTime Date);

// A tree filter over Tree (a tree control with its helper). TestCheckedAll: a tree whose every
// node is checked adds nothing. True when a condition was written.
bool AddReportTreeFilter(TDBThread &Thread, QObject *Tree, const QString &FieldName, bool TestCheckedAll = true);

struct TReportPickerFilter
{
    qint64 ID = 0;              // the chosen element's ID (0: none)
    QString Text;               // the picker's typed text
    QString IDField;            // "oi.id_orgs": compared with the ID
    QString NameCondition;      // "and oi.id_orgs in (select id from orgs where name containing :name_org)"
    QString NameParam;          // "name_org"
    QObject *Tree = nullptr;    // the matching tree, or nullptr
    QString TreeField;          // the tree's field (IDField when empty)
    bool TestCheckedAll = true;
};
// The picker rule above. True when a condition was written.
bool AddReportPickerFilter(TDBThread &Thread, const TReportPickerFilter &Filter);
