#pragma once
// The import register: supplier documents kept as the supplier sent them (IMPORT_INVOICES,
// IMPORT_INVOICES_ROWS, IMPORT_INVOICES_MARKS) until they become incoming invoices.
//
// InsertImportInvoice writes one entry — header, rows and their marks — in one write
// transaction and returns the header's ID. Columns are named by the caller and checked
// against the tables' own column lists (an unknown name raises before anything is written);
// every value is bound. Any error rolls the whole entry back, so a row that breaks a
// constraint leaves no header behind. Over a caller's active transaction nothing is committed
// or rolled back: the caller ends it.
#include "Variant.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace fb {
class Database;
class Transaction;
} // namespace fb

using ImportColumnValues = std::vector<std::pair<QString, Variant>>;

struct ImportRegisterMark
{
    QString Barcode;
    QString Sgtin;
    QString BoxNumber;
    bool Refused = false;
};

struct ImportRegisterRow
{
    ImportColumnValues Values;
    std::vector<ImportRegisterMark> Marks;
};

struct ImportRegisterEntry
{
    ImportColumnValues Header;
    std::vector<ImportRegisterRow> Rows;
};

// The columns a caller may write (the service columns and keys are the database's).
const QStringList &ImportInvoiceColumns();
const QStringList &ImportInvoiceRowColumns();

qint64 InsertImportInvoice(fb::Database *db, const ImportRegisterEntry &entry);
qint64 InsertImportInvoice(fb::Transaction *tr, const ImportRegisterEntry &entry);
