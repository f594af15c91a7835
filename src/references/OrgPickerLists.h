#pragma once
// The lists of the organisation pickers: the contracts with customers, the contracts with
// suppliers and the bank accounts of one organisation. Each row holds the picker's columns in grid order, the ID
// first; the organisation is bound as a parameter.
#include "Variant.h"

#include <QString>
#include <vector>

namespace fb { class Database; }

using PickerRows = std::vector<std::vector<Variant>>;

// Contracts with customers (ID, DATE_DOC, NUMBER_DOC, SUMMARY, DATE_START, DATE_END, COMMENTS,
// ID_PUBLIC) of the organisation, every contract when OrgID is 0; newest contract date first.
PickerRows LoadContractsOut(fb::Database *db, qint64 OrgID);
// The contracts with suppliers, of one organisation when OrgID is not 0, newest first (the ID
// is written into the text as a number formatted from its integer value).
QString ContractsInSQL(qint64 OrgID);
// Contracts with suppliers in the columns of LoadContractsOut, by ContractsInSQL.
PickerRows LoadContractsIn(fb::Database *db, qint64 OrgID);
// Bank accounts of the organisation (ID, NAME_BANK, BIK_BANK, ACCOUNT, CORR_ACCOUNT, NAME_CITY,
// COMMENTS); an account without a bank keeps empty bank columns. OrgID 0 lists nothing.
PickerRows LoadOrgAccounts(fb::Database *db, qint64 OrgID);
