#pragma once
// The list statements of the document dialogs shared by the invoice windows: documents of the
// last year carrying a supplier (or external) number and a dated list of documents of one kind
// (the contracts with suppliers are listed by OrgPickerLists). IDs are written into the text as numbers formatted from
// their integer values; everything else is bound.
#include "DateTime.h"
#include "DocNumbering.h"
#include "OrgPickerLists.h"
#include "Variant.h"

#include <QString>
#include <vector>

namespace fb { class Database; }

// The duplicate-number statement (parameter :dop_par_v the number): in_invoices by
// number_doc_orgs when Incoming, else out_invoices by number_doc_ext. OrgID 0: every
// organisation; ExcludeID 0: no document excluded.
QString DuplicateNumberSQL(bool Incoming, qint64 OrgID, qint64 ExcludeID);
// Its rows (ID, ID_DOC, DATE_DOC, NUMBER_DOC, ID_DOC_REASONS, NAME_DOC_REASONS, ID_STORAGE,
// ID_ORGS, NAME_STORAGE, NAME_ORG, SUMMARY) on db.
std::vector<std::vector<Variant>> FindDuplicateNumbers(fb::Database *db, bool Incoming, const QString &Number,
                                                        qint64 ExcludeID, qint64 OrgID);

// The picker's caption and statement (:dt1, :dt2 the period) for a kind; an empty statement
// for a kind it does not list. StorageID limits the list when not 0 and OnlyStorage.
QString SelectDocCaption(TDocumentType Kind);
QString SelectDocSQL(TDocumentType Kind, qint64 StorageID, bool OnlyStorage);

// The picker's first day: three days before Today, or MinDate when it is after 0 and earlier.
DateTime SelectDocPeriodStart(DateTime Today, DateTime MinDate);
