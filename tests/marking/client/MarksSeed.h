/*
 * Builds stock data for the tests with plain inserts and hands back the ID of each new row, which
 * the caller passes on to the next insert. Storage and goods come first, and a lot ties them
 * together. Incoming marks hang on the lot, while outgoing marks hang on a row that needs both an
 * outgoing invoice and a lot. States are written as given, without going through the exchange
 * rules under test.
 */
#pragma once
// Stock documents with marks written straight into the test database, for the marks'
// exchange history and the senders.
#include "FbOneCall.h"
#include "UibHelpers.h"

#include <QString>

struct MarksSeed
{
    // Borrowed from the caller: the struct neither opens nor closes it, so it must stay connected
    // while the seed is in use.
    fb::Database *Db;

    Variant Exec(const QString &sql, const fb::VarArr &params = {}) const { return uib::UIBExecSQL(sql, params, Db); }
    // Takes the result of the statement as the ID, so an insert passed here needs its "returning
    // id".
    qint64 Id(const QString &sql, const fb::VarArr &params = {}) const { return Exec(sql, params).toInt64(); }
    // Zero means "not set" and becomes NULL, so a state of 0 given to InMark or OutMark is stored
    // as NULL.
    static Variant Opt(int v) { return v ? Variant(v) : Variant::null(); }
    static Variant Opt(qint64 v) { return v ? Variant(v) : Variant::null(); }
    // Only a null string becomes NULL; an empty one that is not null is stored as it is.
    static Variant Text(const QString &s) { return s.isNull() ? Variant::null() : Variant(s); }

    qint64 Storage(const QString &place, const QString &sysId = QString(), qint64 parent = 0) const
    {
        return Id(QStringLiteral("insert into orgs (name, is_storage, mdlp_storage_id, mdlp_sys_id, id_parent_org) "
                                 "values ('place', 1, :p, :s, :par) returning id"),
                  {Text(place), Text(sysId), Opt(parent)});
    }
    qint64 Goods(const QString &code = QStringLiteral("G1")) const
    {
        return Id(QStringLiteral("insert into goods (code, name, nds) values (:c, 'Товар', 10) returning id"), {Variant(code)});
    }
    // An incoming row (a lot) with its card; ismarking as given.
    qint64 Lot(qint64 storage, qint64 goods, int ismarking = 1) const
    {
        // Every call creates its own invoice and card, so two lots never share them.
        const qint64 inv = Id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage) values (1, "
                                             "'2024-02-01', :s) returning id"),
                              {Variant(storage)});
        const qint64 card =
            Id(QStringLiteral("insert into cards (id_goods, ismarking) values (:g, :m) returning id"), {Variant(goods), Variant(ismarking)});
        return Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, nds) values (:i, :g, :c, "
                                 "10) returning id"),
                  {Variant(inv), Variant(goods), Variant(card)});
    }
    // The parent is the ID of another incoming mark, such as the box this one is packed in.
    qint64 InMark(qint64 row, int ioStatus, qint64 parent = 0, const QString &sgtin = QString()) const
    {
        return Id(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, sgtin, io_status, id_parent) values "
                                 "(:r, :s, :st, :p) returning id"),
                  {Variant(row), Text(sgtin), Opt(ioStatus), Opt(parent)});
    }
    // The price is passed as text and converted by the database, which avoids rounding through a
    // floating-point value.
    qint64 OutRow(qint64 invoice, qint64 lot, qint64 goods, const QString &price = QStringLiteral("110"), int nds = 10) const
    {
        return Id(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                 "quantity_dnmr, price, nds) values (:o, :l, :g, 1, 1, :p, :n) returning id"),
                  {Variant(invoice), Variant(lot), Variant(goods), Variant(price), Variant(nds)});
    }
    qint64 OutMark(qint64 row, int ioStatus, const QString &sgtin = QString(), const QString &sscc = QString(),
                   int sentType = -1) const
    {
        // The sent type does not go through Opt because 0 is a real value here; a negative number
        // stands for NULL.
        return Id(QStringLiteral("insert into out_invoices_marks (id_out_invoices_rows, sgtin, boxnumber, io_status, "
                                 "sent_type) values (:r, :s, :b, :st, :t) returning id"),
                  {Variant(row), Text(sgtin), Text(sscc), Opt(ioStatus), sentType < 0 ? Variant::null() : Variant(sentType)});
    }
    qint64 OutInvoice(qint64 storage, qint64 buyer, qint64 reason = 0) const
    {
        return Id(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons) "
                                 "values (7, '2024-03-01', :s, :o, :r) returning id"),
                  {Variant(storage), Opt(buyer), Opt(reason)});
    }
    Variant Value(const QString &sql, const fb::VarArr &params = {}) const { return uib::UIBQueryValueDB(sql, params, Db); }
};
