#pragma once
// The generation of an unsaved incoming invoice from the import window's rows and header
// (the button "Прием данных в накладную"): every row matched to our goods becomes one document
// row with its VAT rates, prices, quantity (as a fraction: 2.5 stays 5/2, a refused quantity
// is taken off) and marks; unmatched rows are skipped; the header's supplier, consignor, numbers,
// dates and texts go into the document's header. The document keeps the register entry
// (IDImportInvoice, under the lock "LockImportInvoice_" + ID) and each row its register row.
//
// Under FNoDialog every question becomes an exception: "Документ от этого поставщика с
// данными номером и датой уже генерировался." when an invoice was already generated from this
// supplier's number and date, "Не указан склад" without a storage, and the lock's own text when
// another process holds the entry. Without it the first is a question, a missing storage is
// asked in the organisation picker ("Укажите склад для накладной", no choice ends) and the lock
// is an error alert. An error while filling one row is collected (the row is still posted) and the final
// alert "Процедура формирования накладной завершена" lists up to ten of them; RowErrors keeps
// them all for unattended callers.
//
// From the storage choice to the end of the rows the wait window "Идет импорт накладной" (no
// Stop) sits over the import window's WaitParent, freed on every exit. At the end of the rows,
// with the database setting "ImportInvoiceAutoGoodsDivide" on and the document's body editable,
// the document's goods division runs (its own alert before the closing one). Last, with
// AutoPricesAfterImportInvoice = 1 and no purchase request, the document is priced by the
// alternative groups (variant 1): at once under the document's NoDialog, else after the
// question "Расценить товар в накладной по альт.группам (вариант 1)?" and followed by the alert
// "Расценка по альт.группам (вариант 1) произведена". A failure of either ends the run with its
// exception.
#include <QString>
#include <QStringList>

#include <functional>

class InInvoiceDocument;
class StringList;
class TDM;
class TImportInvoice;

// A VAT value as a whole percent: a fraction strictly between 0 and 1 is multiplied by 100;
// rounded half to even; the absolute value.
int NDSRateFromValue(double Value);

// False when an incoming invoice was already generated from this supplier's invoice with the
// header's number and date (true when the header names no supplier, number or date).
bool CheckGeneratedDocsFromJournal(TDM *dm, const StringList &Header);
// False when a saved incoming invoice of the supplier the header names (found as the
// generation finds it) has the header's number and date as the supplier's (true when the
// header names no known supplier, number or date): the same packet received again.
bool CheckReceivedBefore(TDM *dm, const StringList &Header);

class TInvoiceGeneration
{
public:
    explicit TInvoiceGeneration(TImportInvoice &import);

    // Runs the generation into doc (an incoming-invoice document; a new one is started in it
    // when it has none open for the storage). Returns false when it ended early.
    bool SpButtonImportRegisterClick(InInvoiceDocument *doc);

    QStringList RowErrors;
    // Test hook: called for every row being filled, inside the protected block.
    std::function<void(int row)> OnFillRow;
    // The list of last year's receipts with the same supplier's number (number, this document's
    // ID, supplier), run at the end when "autochecknumdocafterimport" asks; the windows library
    // installs it.
    static std::function<void(const QString &number, qint64 excludeID, qint64 orgID)> CheckDuplicateNumberDoc;

private:
    TImportInvoice &FImport;
};
