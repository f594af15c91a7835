#pragma once
// The report variables both invoices hand to their printed forms the same way: the party blocks
// of an organisation (card, country, city, default account with its bank), the additional
// header fields VARAdvInfo_<ID> by the kind of their editor, the names of reference records and
// a total in Russian words.
#include "AddInfoTypesUnit.h"
#include "Currency.h"
#include "Variant.h"

#include <QList>
#include <QPair>
#include <QString>
#include <map>

namespace fb { class Database; }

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

// VARSUMMARY_INVOICE_IN_WORDS: the total in words with the money routine's default options.
Variant PrintSummaryInWords(Currency Total);
