#pragma once
// A cash receipt order: money taken into the till from a payer, one row of in_payments with
// type_doc 1, written by one "update or insert … matching (ID)". Nothing is checked before the
// save. Texts are stored as Null when empty; the number goes to number_doc when it is a whole
// number other than 0 (else Null) and, as typed, to number_doc_ext (Null when empty); a payer or
// storage typed without a chosen organisation goes to nm_org / nm_storage. The order may be
// filled from an outgoing invoice; it is not bound to that invoice.
//
// Kept texts: four fields per calling window in the local settings (section Section: "ks",
// "kau", "kcn", "osnov" with its line breaks written as "<ENTERSEPARATOR>"). The amount in words
// follows the options of section "SummText" ("Punct", "Digits", "NullKop").
#include "Currency.h"
#include "DateTime.h"

#include <QString>

class CustomIniFile;

struct TSummTextOptions
{
    bool Punct = true, Digits = false, NullKop = false;
    static TSummTextOptions Read(CustomIniFile *ini);
    void Write(CustomIniFile *ini) const;
};

class TPrihOrd
{
public:
    qint64 FThisID = 0;
    QString Section;
    qint64 FID_INVOICE = 0;

    DateTime Date = 0;       // 0: empty
    QString Number;
    qint64 AgentID = 0;
    QString AgentText, DopAgent;
    qint64 StorageID = 0;
    QString StorageText, DopSklad;
    Currency Summa, NDS;
    QString KS, KAU, KCN, Osnov, Pril;
    // From the invoice picked (not stored).
    DateTime DateNakl = 0;
    QString NomNakl;

    // Loads the order, or clears every field for a new one when there is no such order.
    void SetThisID(qint64 ID);
    void Clear();
    // A new order: cleared; unless numbering is off, the next dtInPayment number and today.
    void New(DateTime Today);
    // Stores the order and reloads it; returns its ID.
    qint64 Save(DateTime Now);
    // Fills from an outgoing invoice; a typed "Основание" stays.
    void FillFromOutInvoice(qint64 ID);
    // The kept texts of Section (nothing without a section).
    void Restore(CustomIniFile *ini);
    void SaveTexts(CustomIniFile *ini) const;
};

// The amount in words as the order shows it (currency words on, masculine, no separator).
QString PrihOrdSummText(Currency Value, const TSummTextOptions &Options);

// The statement of the document list for outgoing invoices (dtOutInvoice): the dates as
// :MIN_DATE / :MAX_DATE when given (0: none), the storage filter when StorageID is not 0.
QString GetDocOutInvoicesStatement(bool MinDate, bool MaxDate, qint64 StorageID);
