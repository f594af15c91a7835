#pragma once
// One accounting operation of the double-entry ledger: the header (date, document identifier,
// operation type, storage, content text, total) and its postings in the row set TaThis.
//
// A posting moves SUMMARY from the credit of ID_ACCOUNTS_KREDIT to the debit of
// ID_ACCOUNTS_DEBET; postings with SUMMARY 0 are never stored. A new operation is usually
// filled from an operation type's template rows (ApplyOperType), and its total follows the
// type's summary rule (ShowSummary). SaveDoc checks the rows, then writes the header, deletes
// stored postings that were removed or zeroed and writes the others in one unit of work: all or
// nothing. A failed save leaves the model as it was, the ID included, so the next save starts
// over from the same state.
//
// Arithmetic: SUMMARY = PRICE × quantity rounded to 4 decimals in the program-wide mode, and
// PRICE_CURRENT = SUMMARY ÷ (quantity rounded to 6 decimals) rounded to 4 decimals, both
// computed exactly on the raw counts, never through a double; totals are fixed-point sums.
#include "Currency.h"
#include "DateTime.h"
#include "MemDataSet.h"

#include <QString>
#include <functional>

namespace fb {
class Statement;
}

class TAccOperDocument
{
public:
    TAccOperDocument();
    ~TAccOperDocument();

    MemDataSet TaThis;

    qint64 ID = 0;
    bool DocIsChanged = false;
    qint64 OperTypeID = 0;
    DateTime DateDoc = 0;
    QString IDDoc;
    qint64 IDStorage = 0;
    QString Comments;
    QString UserName;     // the creator ("?" when unknown), the current user for a new one
    Currency Summary;     // the total of ShowSummary

    // The fixed row, a pattern of new rows.
    qint64 FixDebetID = 0, FixKreditID = 0;
    QString FixDebetCode, FixKreditCode;
    Currency FixPrice;

    // Called whenever DocIsChanged or the total changes (the window's refresh).
    std::function<void()> OnStateChanged;
    // Step texts of the save ("Проверка корректности заполнения строк" …).
    std::function<void(const QString &)> OnStep;

    // Rights ("ACCOUNTS:ACCOPER:EDIT"), read at creation and by RefreshRights.
    bool CanEdit = true;
    void RefreshRights();

    // Loads operation ID (0: an empty new one; a missing one leaves an empty new one) and puts
    // the cursor on posting ID_ROW when it is not 0.
    void OpenDoc(qint64 ID, qint64 ID_ROW = 0);
    // The template rows of a type; raises for a stored operation.
    void ApplyOperType(qint64 TypeID);
    // The total by the type's summary rule; PostEdited posts a row being edited first (a field's
    // change handler counts the edited row as it stands instead).
    Currency ShowSummary(bool PostEdited = true);
    // Checks and writes; returns the saved ID (the model is reloaded from it).
    qint64 SaveDoc();
    // Deletes the stored operation (its postings go with it) and opens a new empty one.
    void DeleteDoc();
    // FixRow(false) remembers the current row's accounts and price; FixRow(true) forgets them.
    void FixRow(bool CleanRow);
    // Sets the account of a side of the current row (the row is put in edit mode).
    void SetRowAccount(bool Debet, qint64 AccountID);
    // The sum of the current row from its price and quantity.
    void RecalcRowSummary();

    // The warning that stops an export ("Документ не открыт…", "Документ не сохранен…"), empty
    // when the operation may be exported.
    QString ExportWarning() const;
    // Runs an export script (a name the script host resolves: the file store, the script
    // folders, a disk path) with the variables ID and ID_DETAIL; returns the joined error texts,
    // empty on success.
    QString RunExportScript(const QString &ScriptFile, const QString &Caption, qint64 IDDetail);

    // Enabled states of the window's actions.
    bool SaveEnabled() const { return TaThis.Active() && CanEdit; }
    bool DiscardEnabled() const { return TaThis.Active() && DocIsChanged && CanEdit; }
    bool DeleteEnabled() const { return ID != 0 && CanEdit; }
    bool OperTypeEnabled() const { return ID == 0 && CanEdit; }
    bool PrintEnabled() const { return TaThis.Active() && !DocIsChanged && ID != 0; }

    // Exact helpers of the row arithmetic.
    static Currency PriceTimesQuantity(Currency Price, qint64 Numerator, qint32 Denominator, int Mode);
    static Variant PriceCurrent(Currency Sum, qint64 Numerator, qint32 Denominator, int Mode);

    void SetChanged(bool v);

private:
    int FInChange = 0;
    MemDataSet FRows;
    void createRows();
    void bindHandlers();
    void fillSideByID(bool Debet, qint64 AccountID);
    void fillSideByCode(bool Debet, const QString &Code);
    void onQuantityString(Field &f);
    void onQuantity(Field &f);
    void onPriceOrQuantity();
    void onSummary();
    void onNewRecord();
    void notify();
};
