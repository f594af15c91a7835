#pragma once
// The statements of the two mark-count checks: every row of the incoming (or outgoing)
// invoices with its quantity, its lot's balance and the number of its marks (all of them,
// those with an SGTIN, those with an SSCC), kept when its marks do not match its quantity as
// the chosen item says. The rows are joined to the invoices with an outer join, so an invoice
// without rows shows once, without goods and with 0 marks.
//
// A quantity is compared rounded to a whole number (half a package with one mark matches).
// Typed numbers and codes, the pickers' IDs and the typed invoice ID (read as a 64-bit
// number, 0 when unreadable) all travel as bound parameters.
#include "DateTime.h"
#include "MarksListQuery.h"

#include <QString>

struct CheckCountMarksFilter
{
    bool Outgoing = false;
    DateTime MinDate = 0, MaxDate = 0; // 0: no bound
    qint64 StorageID = 0;              // the storage picker's element, 0 for none
    qint64 MainOrgID = 0;              // our head organisation of the storage
    qint64 OrgID = 0;                  // supplier (incoming) or buyer (outgoing)
    QString NumDoc;                    // "- № накладной внутренний"
    QString NumDocOrg;                 // the supplier's number, or the outgoing "№ накладной доп."
    QString IdInvoice;                 // typed text of "- ID накладной"
    int IsMarking = 1;                 // CheckCountIsMarkingItems
    int MarksCount = 1;                // CheckCountMarksCountItems
    // The outgoing window's reason kinds: transfers, returns, cash receipts, all others.
    bool Transfers = true, Returns = true, CashReceipts = true, OtherReasons = true;
};

extern const char *const CheckCountIsMarkingItems[3];  // "Все", "Метка поставщика", "Без метки поставщика"
extern const char *const CheckCountMarksCountItems[6]; // "Все", "Без марок", …

MarksQuery BuildCheckCountMarksQuery(const CheckCountMarksFilter &F);
