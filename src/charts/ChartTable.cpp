/*
 * Copies rows of an open data set into an in-memory table with the columns a chart reads. Each
 * Fill function first redefines the target, then lets walk() visit the source rows while a small
 * step function appends them, and finally moves the target to its first row. The target must not
 * be the source itself, because it is closed and redefined before reading begins.
 */
#include "ChartTable.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "MemDataSet.h"

#include <cstdlib>

const QString ChartOtherName = QStringLiteral("Другие");

namespace {

constexpr int ChartNameSize = 50;

void defineOrgsTable(MemDataSet &t)
{
    // The definitions are replaced while the table is closed; CreateDataSet then opens it with the
    // new columns.
    t.Close();
    FieldDefs &d = t.GetFieldDefs();
    d.Clear();
    d.Add(QStringLiteral("ID"), ftInteger);
    d.Add(QStringLiteral("ID_ORGS"), ftLargeint);
    d.Add(QStringLiteral("SUMMARY"), ftCurrency);
    d.Add(QStringLiteral("NAME"), ftString, ChartNameSize);
    t.CreateDataSet();
}

void appendOrgsRow(MemDataSet &t, int id, qint64 source, Currency sum, const QString &name)
{
    t.Append();
    t.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    t.FieldByName(QStringLiteral("ID_ORGS"))->SetAsLargeInt(source);
    t.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(sum);
    t.FieldByName(QStringLiteral("NAME"))->SetAsString(name.left(ChartNameSize));
    t.Post();
}

// Walks the source from its first row and puts it back where it was, display switched off.
template <class Step>
void walk(const TChartSource &s, Step step)
{
    // This check comes after the target was redefined, so when it throws the caller is left with
    // an empty chart table.
    if (!s.Data || !s.Data->Active())
        throw Exception(QStringLiteral("Не открыта таблица!"));
    // Created before the bookmark is used and destroyed on leaving the function, so the jump back
    // to the old row also happens with the display off.
    ControlsDisabler off(s.Data);
    const Bookmark mark = s.Data->GetBookmark();
    try {
        for (s.Data->First(); !s.Data->Eof(); s.Data->Next())
            step();
    } catch (...) {
        // An error in a step must not leave the user on another row, so the position is restored
        // before the error goes on.
        if (s.Data->BookmarkValid(mark))
            s.Data->GotoBookmark(mark);
        throw;
    }
    if (s.Data->BookmarkValid(mark))
        s.Data->GotoBookmark(mark);
}

Currency sumOf(const TChartSource &s, bool absolute)
{
    const Currency v = s.Data->FieldByName(s.SumField)->AsCurrency();
    // The sign is dropped row by row, before any adding up: -5 and 3 contribute 8, not 2.
    return absolute && v < Currency() ? -v : v;
}
qint64 idOf(const TChartSource &s) { return s.IDField.isEmpty() ? 0 : s.Data->FieldByName(s.IDField)->AsLargeInt(); }
QString nameOf(const TChartSource &s) { return s.NameField.isEmpty() ? QString() : s.Data->FieldByName(s.NameField)->AsString(); }

} // namespace

int FillBarChartTable(const TChartSource &Source, MemDataSet &Table, int OtherPosition, bool Absolute)
{
    defineOrgsTable(Table);
    int n = 0;
    Currency rest;
    walk(Source, [&] {
        ++n;
        // With 32 rows, the first 30 get the IDs -1 to -30 and rows 31 and 32 are only added to
        // rest, which makes 31 rows at most.
        if (n <= ChartBarRows)
            appendOrgsRow(Table, -n, idOf(Source), sumOf(Source, Absolute), nameOf(Source));
        else
            rest += sumOf(Source, Absolute);
    });
    if (n > ChartBarRows && rest > Currency())
        appendOrgsRow(Table, OtherPosition, 0, rest, ChartOtherName);
    Table.First();
    return Table.RecordCount();
}

int FillPieChartTable(const TChartSource &Source, MemDataSet &Table, bool OnlyAboveZero)
{
    defineOrgsTable(Table);
    int n = 0;
    walk(Source, [&] {
        const Currency v = sumOf(Source, false);
        // Skipped before n is raised, so the numbering has no gaps: sums 5, 0 and 7 give the IDs 1
        // and 2.
        if (OnlyAboveZero && !(v > Currency()))
            return;
        appendOrgsRow(Table, ++n, idOf(Source), v, nameOf(Source));
    });
    Table.First();
    return n;
}

int FillLineChartTable(const TChartSource &Source, const QString &DateField, MemDataSet &Table)
{
    // The columns differ from those of the bar and pie tables, so a table reused from one of them
    // is defined anew.
    Table.Close();
    FieldDefs &d = Table.GetFieldDefs();
    d.Clear();
    d.Add(QStringLiteral("DATE_DOC"), ftDate);
    d.Add(QStringLiteral("SUMMARY"), ftCurrency);
    Table.CreateDataSet();
    int n = 0;
    walk(Source, [&] {
        Table.Append();
        Table.FieldByName(QStringLiteral("DATE_DOC"))->SetAsDateTime(Source.Data->FieldByName(DateField)->AsDateTime());
        Table.FieldByName(QStringLiteral("SUMMARY"))->SetAsCurrency(sumOf(Source, false));
        Table.Post();
        ++n;
    });
    Table.First();
    return n;
}
