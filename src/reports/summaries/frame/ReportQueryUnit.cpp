/*
 * Appends optional conditions to a query thread's SQL and tells the caller whether each was
 * written. A picker tries its ID, then its typed text, then its tree, so it adds one condition at
 * most.
 */
#include "ReportQueryUnit.h"

#include "DBThread.h"
#include "TreeViewHelper.h"

QString ReportQuantitySQL(const QString &Alias)
{
    return QStringLiteral("(cast(%1.quantity as tdbl)/coalesce(%1.quantity_dnmr,1))").arg(Alias);
}

bool AddReportDateFilter(TDBThread &Thread, const QString &Condition, const QString &ParamName, DateTime Date)
{
    if (Date == 0)
        return false;
    Thread.AddSQL(Condition);
    Thread.SetParam(ParamName, Variant::fromDateTime(Date));
    return true;
}

bool AddReportTreeFilter(TDBThread &Thread, QObject *Tree, const QString &FieldName, bool TestCheckedAll)
{
    TTreeViewHelper *h = GetHelper(Tree, true);
    // An unchecked tree narrows nothing; a fully checked one is skipped too when TestCheckedAll is
    // set.
    if (h->CheckedCount() <= 0 || (TestCheckedAll && h->CheckedAll()))
        return false;
    const QString sql = h->GenCheckedSQL(FieldName, &Thread.IDArr());
    if (sql.isEmpty())
        return false;
    Thread.AddSQL(QStringLiteral("and ") + sql);
    return true;
}

bool AddReportPickerFilter(TDBThread &Thread, const TReportPickerFilter &Filter)
{
    if (Filter.ID != 0) {
        Thread.AddSQL(QStringLiteral("and ") + Filter.IDField + QStringLiteral(" = ") + QString::number(Filter.ID));
        return true;
    }
    // Text of blanks counts as empty, so "   " falls through to the tree. The typed text travels
    // as a parameter, which keeps quotes in it out of the SQL.
    if (!Filter.Text.trimmed().isEmpty() && !Filter.NameCondition.isEmpty()) {
        Thread.AddSQL(Filter.NameCondition);
        Thread.SetParam(Filter.NameParam, Variant(Filter.Text.trimmed()));
        return true;
    }
    if (Filter.Tree)
        return AddReportTreeFilter(Thread, Filter.Tree, Filter.TreeField.isEmpty() ? Filter.IDField : Filter.TreeField,
                                   Filter.TestCheckedAll);
    return false;
}
