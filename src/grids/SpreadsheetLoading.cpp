#include "SpreadsheetLoading.h"

#include "DataSetLoading.h"
#include "Exceptions.h"
#include "SpreadsheetReader.h"
#include "zvDB.h"
#include "zvShowHintUnit.h"
#include "zvStringUtils.h"
#include "zvWaitUnit1.h"

namespace {

bool cellEmpty(const SheetCell *c)
{
    return !c || c->Value.isNullOrEmpty() || (c->Value.type() == Variant::String && c->Value.toString().isEmpty());
}

QString cellText(const SheetCell *c, TXLSFormatCells mode)
{
    if (!c || c->Value.isNullOrEmpty())
        return QString();
    try {
        return mode == xfcNoFormat ? c->Value.toString() : c->Shown;
    } catch (const Exception &) {
        return QString();
    }
}

} // namespace

bool ReadXLS(MemDataSet *DestinationCDS, const QString &SourceFileName, bool UseOLE, bool UseFirstRowAsFieldNames, int MissRows,
             bool, const QString &MissRowsToString, const QString &StopField, bool ShowWait, TMyWait *WaitForm, bool CanStop,
             TXLSFormatCells UseFormatCells, const QString &SheetName)
{
    ScopedWait wait(ShowWait, WaitForm, QStringLiteral(" Идет анализ данных.."), false, CanStop);
    ControlsDisabler off(DestinationCDS);
    if (UseOLE)
        CreateHintW(QStringLiteral("Microsoft Excel недоступен: файл прочитан встроенным средством чтения"));
    auto stopped = [&] { return CanStop && wait.Stopped(); };
    auto setExtra = [&](const QString &text) {
        if (wait)
            wait.get()->SetAdvancedText(text);
    };

    SpreadsheetFile book(UnquoteString(SourceFileName));
    int sheetIndex = book.ActiveSheet();
    if (!SheetName.isEmpty()) {
        sheetIndex = -1;
        for (int i = 0; i < book.SheetNames().size() && sheetIndex < 0; ++i)
            if (book.SheetNames()[i].compare(SheetName, Qt::CaseInsensitive) == 0)
                sheetIndex = i;
        if (sheetIndex < 0)
            throw Exception(QStringLiteral("Не найдена страница с именем \"") + SheetName + QLatin1Char('"'));
    }
    const SheetData sheet = book.ReadSheet(sheetIndex);
    int lastRow = sheet.RowCount();
    int lastCol = sheet.ColCount();
    DestinationCDS->Close();
    DestinationCDS->GetFieldDefs().Clear();

    // Trailing empty rows, then trailing empty columns.
    auto rowEmpty = [&](int r) {
        for (int c = 0; c < lastCol; ++c)
            if (!cellEmpty(sheet.Cell(r, c)))
                return false;
        return true;
    };
    setExtra(QStringLiteral("удаление конечных пустых строк"));
    if (wait) {
        wait.SetProgressMax(std::max(lastRow, 1));
        wait.get()->ShowProgress();
    }
    while (lastRow > 0 && rowEmpty(lastRow - 1)) {
        --lastRow;
        wait.SetProgress(sheet.RowCount() - lastRow);
        if (stopped())
            return false;
    }
    setExtra(QStringLiteral("удаление конечных пустых колонок"));
    auto colEmpty = [&](int c) {
        for (int r = 0; r < lastRow; ++r)
            if (!cellEmpty(sheet.Cell(r, c)))
                return false;
        return true;
    };
    while (lastCol > 0 && colEmpty(lastCol - 1)) {
        --lastCol;
        if (stopped())
            return false;
    }
    setExtra(QString());

    int first = -1;
    for (int r = 0; r < lastRow && first < 0; ++r)
        if (!rowEmpty(r))
            first = r;
    if (first < 0)
        return true;

    // Rows from 0 here; the header row by MissRows, then by MissRowsToString.
    int header = MissRows == 0 ? first : MissRows > 0 ? MissRows : 0;
    if (!MissRowsToString.isEmpty()) {
        int found = -1;
        for (int r = header; r < lastRow - 1 && found < 0; ++r)
            for (int c = 0; c < lastCol; ++c)
                if (cellText(sheet.Cell(r, c), xfcNoFormat).compare(MissRowsToString, Qt::CaseInsensitive) == 0) {
                    found = r;
                    break;
                }
        header = found >= 0 ? found : lastRow - 1;
    }

    FieldDefs &defs = DestinationCDS->GetFieldDefs();
    for (int c = 0; c < lastCol; ++c) {
        QString text = UseFirstRowAsFieldNames ? cellText(sheet.Cell(header, c), xfcNoFormat) : QString();
        defs.Add(MakeImportFieldName(text, defs, QStringLiteral("F1"), true), ftString, 300);
    }
    DestinationCDS->CreateDataSet();
    DestinationCDS->SetLogChanges(false);
    if (wait) {
        wait.SetProgressMax(100);
        wait.SetProgress(0);
        wait.get()->ShowProgress();
    }

    const int stopCol = StopField.isEmpty() ? -1 : defs.IndexOf(StopField);
    for (int r = UseFirstRowAsFieldNames ? header + 1 : header; r < lastRow; ++r) {
        wait.SetProgress(int(qint64(DestinationCDS->RecNo()) * 100 / std::max(lastRow, 1)));
        if (stopped())
            return false;
        if (stopCol >= 0 && cellText(sheet.Cell(r, stopCol), xfcFormat).trimmed().isEmpty())
            break;
        DestinationCDS->Append();
        for (int c = 0; c < lastCol; ++c) {
            QString text = cellText(sheet.Cell(r, c), UseFormatCells);
            if (!text.isEmpty())
                DestinationCDS->Fields(c)->SetAsString(text);
        }
        DestinationCDS->Post();
    }
    return true;
}
