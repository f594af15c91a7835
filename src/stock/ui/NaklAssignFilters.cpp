/*
 * Helpers that turn filter controls into query values and amounts into text.
 */
#include "NaklAssignFilters.h"

#include "DateEdit.h"
#include "Formatting.h"
#include "TreeViewHelper.h"

DateEdit *NewAssignDateEdit(QWidget *Parent, const char *Name)
{
    auto *e = new DateEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    // Qt shows this text in place of the minimum date; an empty string would switch that off.
    e->setSpecialValueText(QStringLiteral(" "));
    e->SetDate(0);
    return e;
}

QList<qint64> AssignCheckedIDs(TTreeViewHelper *Tree)
{
    if (!Tree || Tree->CheckedCount() <= 0 || Tree->CheckedAll())
        return {};
    return Tree->GetCheckedIDsArr();
}

QString AssignMoney(Currency Value) { return FormatCurr(QStringLiteral(",0.00"), Value); }
