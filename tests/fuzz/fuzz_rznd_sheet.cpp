// The regulator's rejected-series sheet as the import reads it: the downloaded file loaded with
// ReadXLS (first row as titles), then its rows appended to the preliminary table
// (AppendRZNDSheet). It loads or raises the program's own error; every "Серия" item gives one
// row, marked as a duplicate when its cell holds several, with its series cleaned of a
// leading "№" and of the " ОТ " tail.
#include "BadSeriesImport.h"
#include "BadSeriesReaders.h"
#include "FuzzSupport.h"
#include "MemDataSet.h"
#include "SpreadsheetLoading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Init();
    fuzz::ForgetUi();
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString file = fuzz::WriteScratch(bytes, bytes.startsWith("PK") ? "xlsx" : "xls");
    MemDataSet sheet;
    if (!fuzz::OnlyOwnExceptions([&] { ReadXLS(&sheet, file, false, true, 0, false, QString(), QString(), false); }))
        return 0;
    MemDataSet table;
    PrepareBadSeriesImportTable(&table);
    if (!fuzz::OnlyOwnExceptions([&] { AppendRZNDSheet(&sheet, &table); }))
        return 0;
    int expected = 0;
    Field *seria = nullptr;
    for (int i = 0; i < sheet.FieldCount() && !seria; ++i)
        if (sheet.Fields(i)->FieldName().trimmed().compare(QStringLiteral("Серия"), Qt::CaseInsensitive) == 0)
            seria = sheet.Fields(i);
    for (sheet.First(); seria && !sheet.Eof(); sheet.Next())
        expected += int(seria->AsString().split(QLatin1Char(',')).size());
    if (table.RecordCount() != expected)
        fuzz::Fail("one preliminary row per series item");
    for (table.First(); !table.Eof(); table.Next()) {
        const QString s = table.FieldByName(QStringLiteral("SERIA"))->AsString();
        if (s.trimmed() != s)
            fuzz::Fail("a cleaned series keeps blanks around it", s);
        if (s.contains(QStringLiteral(" ОТ ")))
            fuzz::Fail("a cleaned series keeps its date tail", s);
        const QString cell = table.FieldByName(QStringLiteral("SERIA_ORIGINAL"))->AsString();
        const bool several = cell.contains(QLatin1Char(','));
        if (several && table.FieldByName(QStringLiteral("DUBLICATE"))->AsInteger() != 1)
            fuzz::Fail("a cell of several series marks its rows as duplicates", cell);
    }
    return 0;
}
