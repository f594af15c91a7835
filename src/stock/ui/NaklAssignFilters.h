#pragma once
// Small pieces of the distribution reports' filter pages: a date edit that holds 0 when empty,
// a checked list of a tree for the query (empty when none or all are checked) and the money
// text of the totals.
#include "Currency.h"

#include <QList>
#include <QString>

class DateEdit;
class QWidget;
class TTreeViewHelper;

DateEdit *NewAssignDateEdit(QWidget *Parent, const char *Name);
QList<qint64> AssignCheckedIDs(TTreeViewHelper *Tree);
QString AssignMoney(Currency Value);
