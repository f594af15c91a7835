/*
 * Builds in-memory tables from plain lists of structs, one posted record for each list element, in
 * list order. Both builders declare the columns first, then create the dataset, and only then
 * append, because the records take their shape from those declarations. The caller owns the
 * returned table through the unique_ptr.
 */
#pragma once
// The datasets callers hand to the EGAIS senders: a cash-desk receipt's rows (PRICE, as the
// cash desk names the price) and the rows of a write-off act. Shared by the tests and the
// benchmark.
#include "MemDataSet.h"

#include <QList>
#include <QString>
#include <memory>

namespace egaisout {

struct Bottle
{
    // The one member without a default, so a bottle must be given its goods ID; Bottle{5} is then
    // complete, with a price of 250 and half a litre.
    qint64 Goods;
    double Price = 250;
    QString Marks = QStringLiteral("22N0000123"), Barcode = QStringLiteral("460123456789");
    double Litres = 0.5;
    QString Name = QStringLiteral("Водка");
};

inline std::unique_ptr<MemDataSet> ReceiptRows(const QList<Bottle> &rows)
{
    auto t = std::make_unique<MemDataSet>();
    t->GetFieldDefs().Add(QStringLiteral("ID_GOODS"), ftLargeint);
    t->GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 100);
    t->GetFieldDefs().Add(QStringLiteral("PRICE"), ftCurrency);
    t->GetFieldDefs().Add(QStringLiteral("BARCODE"), ftString, 50);
    t->GetFieldDefs().Add(QStringLiteral("MARKS_BARCODES"), ftMemo);
    t->GetFieldDefs().Add(QStringLiteral("LITRES"), ftFloat);
    t->CreateDataSet();
    for (const Bottle &b : rows) {
        t->Append();
        t->FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(b.Goods);
        t->FieldByName(QStringLiteral("NAME"))->SetAsString(b.Name);
        t->FieldByName(QStringLiteral("PRICE"))->SetAsFloat(b.Price);
        t->FieldByName(QStringLiteral("BARCODE"))->SetAsString(b.Barcode);
        t->FieldByName(QStringLiteral("MARKS_BARCODES"))->SetAsString(b.Marks);
        t->FieldByName(QStringLiteral("LITRES"))->SetAsFloat(b.Litres);
        t->Post();
    }
    return t;
}

struct WriteOffRow
{
    double Quantity;
    QString BRegId, Code;
    double Summary = -1; // below 0: no value
};

// QUANTITY, BREGID, CODE and, withSummary, SUMMARY.
inline std::unique_ptr<MemDataSet> WriteOffRows(const QList<WriteOffRow> &rows, bool withSummary)
{
    auto t = std::make_unique<MemDataSet>();
    t->GetFieldDefs().Add(QStringLiteral("QUANTITY"), ftFloat);
    t->GetFieldDefs().Add(QStringLiteral("BREGID"), ftString, 50);
    t->GetFieldDefs().Add(QStringLiteral("CODE"), ftString, 50);
    // Without the flag the column does not exist at all, which is a different input from a column
    // that exists but was left unset in some rows.
    if (withSummary)
        t->GetFieldDefs().Add(QStringLiteral("SUMMARY"), ftCurrency);
    t->CreateDataSet();
    for (const WriteOffRow &r : rows) {
        t->Append();
        t->FieldByName(QStringLiteral("QUANTITY"))->SetAsFloat(r.Quantity);
        t->FieldByName(QStringLiteral("BREGID"))->SetAsString(r.BRegId);
        t->FieldByName(QStringLiteral("CODE"))->SetAsString(r.Code);
        // The flag is tested first, as the field can be looked up only if it was declared. A
        // Summary of 0 is written as a real zero, while the default -1 leaves the field untouched.
        if (withSummary && r.Summary >= 0)
            t->FieldByName(QStringLiteral("SUMMARY"))->SetAsFloat(r.Summary);
        t->Post();
    }
    return t;
}

} // namespace egaisout
