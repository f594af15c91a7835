#pragma once
// The report variables both invoices hand to their printed forms the same way: the party blocks
// of an organisation (card, country, city, default account with its bank), the additional
// header fields VARAdvInfo_<ID> by the kind of their editor, the names of reference records and
// a total in Russian words.
#include "AddInfoTypesUnit.h"
#include "Currency.h"
#include "DateTime.h"
#include "Variant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <map>

namespace fb { class Database; }
class DataSet;
class MemDataSet;

using TPrintVariables = QList<QPair<QString, Variant>>;

// The block of party P (ORG, STORAGE, ORG2 ...): VARID_P, VARNAME_P, VARINN_P, VARKPP_P,
// VAROKPO_P, VAROKONH_P, country, city, address and the default account's VARDEFAULT_..._P
// values; the account number itself goes under AccountName. An organisation that is not found
// gives ID 0 and empty texts.
void AddPrintPartyBlock(TPrintVariables &v, fb::Database *db, const QString &P, qint64 Org, const QString &AccountName);

// One VARAdvInfo_<ID> per enabled field of the table of names (in_invoices_adv_names,
// out_invoices_adv_names): a text field's value quoted (PrintQuotedText), a date, a number or a
// Boolean ("1", "True" or a non-zero number).
void AddPrintAdvInfo(TPrintVariables &v, fb::Database *db, const QString &NamesTable, const std::map<qint64, Variant> &Values);

// A text additional field's value as the print shows it: single quotes, inner quotes doubled.
QString PrintQuotedText(const QString &Text);

// The name of a record of a reference table (a checked identifier); empty for 0 or none.
QString PrintRefName(fb::Database *db, const char *Table, qint64 ID);

// VARSUMMARY_INVOICE_IN_WORDS: the total in words as a form prints it, with its kopecks in
// digits and one blank between words ("Шесть тысяч восемьсот восемьдесят рублей 00 копеек").
// The script function MoneyText keeps its own text.
Variant PrintSummaryInWords(Currency Total);

// The sides and papers of an invoice-factura, a goods invoice and a bill, whichever invoice
// prints them: the seller and the buyer, who ships (0: the seller itself, "он же") and who
// receives (0: the buyer), the invoice-factura's number and date, the shipping document's (the
// invoice's own), the payment document's (none: empty number) and the contract
// (out_orgs_contracts or in_orgs_contracts by ContractTable; 0 none).
struct TPrintFormSides
{
    qint64 Seller = 0, Buyer = 0, Shipper = 0, Consignee = 0;
    QString FacturaNumber, ShippingNumber, PaymentNumber;
    DateTime FacturaDate = 0, ShippingDate = 0, PaymentDate = 0;
    qint64 Contract = 0;
    const char *ContractTable = "out_orgs_contracts";
    QString ReasonName; // the basis when no contract is set
};

// The form lines of those sides as texts ready to print, "—" where the database holds no value
// (never a 0 or an empty field): VARFORM_FACTURA_NUMBER, VARFORM_FACTURA_DATE, VARFORM_DOC_DATE;
// VARFORM_SELLER, _ADDRESS, _INN_KPP, _ACCOUNT, _BANK, _BIK, _CORR_ACCOUNT, _HEAD; the same
// for VARFORM_BUYER; VARFORM_SHIPPER and VARFORM_CONSIGNEE (name, address); VARFORM_PAYMENT_DOC
// and VARFORM_SHIPPING_DOC ("№ 27 от 10.03.2024"); VARFORM_BASIS; VARFORM_CURRENCY; and from
// the rows (NDS, SUMMARY_NDS, SUMMARY with VAT) VARFORM_BY_RATE (the VAT and the sum by rate),
// VARFORM_TOTAL, VARFORM_TOTAL_NDS and VARFORM_PURPOSE (the bill's payment purpose).
void AddPrintFormBlocks(TPrintVariables &v, fb::Database *db, const TPrintFormSides &Sides, DataSet *Rows);

// The printed rows' fields that the reference books complete (filled with db, "—" when none):
// UNITS_CODE and UNITS_NAME (the unit of the row's UNITS text), COUNTRY_CODE and COUNTRY_NAME
// (the row's country, else its producer's) and DECLARATION (the customs declaration).
void AddPrintRowDetails(MemDataSet &CDSPrint, fb::Database *db);
// The names of those fields, for the copy that makes them.
QStringList PrintRowDetailFields();
