/*
 * Fills a list grid's columns from (field, title) pairs and attaches display-text handlers to data
 * set fields. Column setup works on the grid and the handlers on the data set, so neither part
 * needs the other to have run.
 */
#include "RefListColumns.h"

#include "DataSet.h"
#include "zvDBGridControl.h"
#include "zvDBGridColumns.h"

void SetRefListColumns(TzvDBGrid *Grid, const TRefListColumns &Columns, const QStringList &FlagFields)
{
    TzvDBGridColumns &cols = Grid->Columns();
    cols.Clear();
    for (const auto &c : Columns) {
        TzvColumn *col = cols.Add();
        const QString field = QString::fromUtf8(c.first);
        col->SetFieldName(field);
        col->SetTitleCaption(QString::fromUtf8(c.second));
        if (FlagFields.contains(field, Qt::CaseInsensitive)) {
            col->SetAlignment(taCenter);
            // The bold font is a copy of the grid's own, so a flag column keeps the family and
            // size the grid has at this call.
            QFont bold = Grid->font();
            bold.setBold(true);
            col->SetFont(bold);
            col->SetWidth(60);
        } else {
            const bool wide = field.compare(QStringLiteral("name"), Qt::CaseInsensitive) == 0 || field.startsWith(QStringLiteral("name_"), Qt::CaseInsensitive)
                              || field.contains(QStringLiteral("account"), Qt::CaseInsensitive);
            // "NAME" and "name_norm" get 200, while "code" gets 90.
            col->SetWidth(wide ? 200 : 90);
        }
    }
}

void ShowFlagsAsV(DataSet *Table, const QStringList &FieldNames)
{
    for (const QString &name : FieldNames)
        if (Field *f = Table->FindField(name))
            f->OnGetText = [](const Field &v, bool) { return !v.IsNull() && v.AsInteger() != 0 ? QStringLiteral("V") : QString(); };
}

void ShowTrimmed(DataSet *Table, const QStringList &FieldNames)
{
    // Names the data set lacks are skipped. trimmed() strips whitespace at both ends, so " paid "
    // shows as "paid".
    for (const QString &name : FieldNames)
        if (Field *f = Table->FindField(name))
            f->OnGetText = [](const Field &v, bool) { return v.IsNull() ? QString() : v.AsString().trimmed(); };
}
