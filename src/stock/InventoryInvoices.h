#pragma once
// "Оформить накладные" of an inventory sheet: the counted balances become the books'. The
// shortages (a counted balance below the book one) leave on one outgoing invoice, each row
// from its own lot at the lot's prices; the surpluses (counted above the book balance) come in
// on one incoming invoice, each row a new lot of the sheet row's goods, series, expiry,
// barcode and producer at the row's prices (the purchase price is the row's purchase price
// when "Генерация излишков - использовать в качестве приходной цены цену закупки" is on, else
// its sale price, which is also the price when the row has no purchase price). A row never
// counted (BALANCE_REAL Null) is left alone, as the sheet's totals leave it.
//
// Both invoices are saved through the document savers, so the date, balance and numbering
// rules of any invoice hold; their date is the sheet's, their counterparty the sheet's
// storage, their reasons the database settings InventarrsOsnov (outgoing) and
// InventarPROsnov (incoming), as an ID or, from older settings, a code. The outgoing one is
// saved first; when the incoming one is then refused, the outgoing one is deleted again, so a
// refusal leaves the books as they were. Both are linked to the sheet (INVENTORIES_INVOICES),
// and a sheet with a link is refused with the invoices named. A refusal is left in MSGResult
// (Run false) and shown as a warning unless NoDialog.
#include "DateTime.h"

#include <QString>
#include <functional>

class TDM;
class InInvoiceDocument;
class OutInvoiceDocument;

class TInventoryInvoices
{
public:
    TInventoryInvoices(TDM *dm, qint64 sheet);
    ~TInventoryInvoices();

    bool NoDialog = false;
    // ---- seams: the savers' calls (tests refuse a save through them)
    std::function<bool(OutInvoiceDocument &)> SaveOut;
    std::function<bool(InInvoiceDocument &)> SaveIn;

    // The refusal before anything is written (sheet missing, already applied, nothing to
    // apply, a reason not set), empty when the invoices may be made.
    QString Check();
    // Makes, saves and links the invoices; false with the refusal in MSGResult.
    bool Run();

    QString MSGResult;
    qint64 OutID = 0, InID = 0;   // the invoices Run saved (0: none of that kind)

    // The invoices already made from a sheet, as the refusal names them ("" when none).
    static QString AppliedInvoices(TDM *dm, qint64 sheet);

private:
    TDM *FDM;
    qint64 FSheet;
    qint64 reasonOf(const QString &setting) const;
    bool refuse(const QString &text);
};
