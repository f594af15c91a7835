#pragma once
// Stock lots written as documents write them: incoming invoices with rows, the lot of a primary
// row, later receipts of the same lot, sales through outgoing rows; the balance register is
// then brought up to date by the data module (SetGoodsBalances).
#include "CardsQuery.h"
#include "DataSet.h"
#include "DateTime.h"
#include "Field.h"
#include "MemDataSet.h"
#include "UibHelpers.h"

#include <QList>
#include <algorithm>

class LotsSeed
{
public:
    explicit LotsSeed(fb::Database *db) : FDb(db) {}

    qint64 Id(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBExecSQL(sql, params, FDb).toInt64(); }
    void Exec(const QString &sql, const fb::VarArr &params = {}) { uib::UIBExecSQL(sql, params, FDb); }

    qint64 Org(const QString &name, bool storage, qint64 parent = 0)
    {
        return Id(QStringLiteral("insert into orgs (name, is_storage, id_parent_org) values (:n, :s, :p) returning id"),
                  {name, storage ? 1 : 0, parent ? Variant(parent) : Variant::null()});
    }
    // A goods item, with its ID when given.
    qint64 Goods(const QString &name, const QString &mnn = QString(), qint64 id = 0, const QString &code = QString())
    {
        return Id(QStringLiteral("insert into goods (id, name, mnn, code) values (:id, :n, :m, :c) returning id"),
                  {id ? Variant(id) : Variant::null(), name, mnn.isEmpty() ? Variant::null() : Variant(mnn),
                   code.isEmpty() ? Variant::null() : Variant(code)});
    }
    qint64 Invoice(qint64 storage, DateTime date, qint64 supplier = 0)
    {
        return Id(QStringLiteral("insert into in_invoices (date_doc, id_storage, id_orgs, number_doc) values (:d, :s, :o, 1) "
                                 "returning id"),
                  {Variant::fromDateTime(date), storage, supplier ? Variant(supplier) : Variant::null()});
    }
    struct Lot
    {
        qint64 Row = 0;
        qint64 Card = 0;
    };
    // The primary row of a new lot: Num/Dnmr packages at the sale price.
    Lot NewLot(qint64 invoice, qint64 goods, qint64 num, int dnmr, double priceOut, const QString &seria = QString(),
               const QString &barcode = QString(), double price = 0)
    {
        Lot l;
        l.Card = Id(QStringLiteral("insert into cards (id_goods, seria, barcode) values (:g, :s, :b) returning id"),
                    {goods, seria, barcode});
        l.Row = Receipt(invoice, goods, l.Card, num, dnmr, priceOut, price);
        Exec(QStringLiteral("update cards set id_in_invoices_rows = :r where id = :c"), {l.Row, l.Card});
        return l;
    }
    // A later receipt of an existing lot (a transfer into another storage, say).
    qint64 Receipt(qint64 invoice, qint64 goods, qint64 card, qint64 num, int dnmr, double priceOut, double price = 0)
    {
        return Id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, "
                                 "price, price_out) values (:i, :g, :c, :q, :d, :p, :po) returning id"),
                  {invoice, goods, card, num, dnmr, price, priceOut});
    }
    // Takes Num/Dnmr packages out of a lot row.
    void Sell(qint64 storage, DateTime date, qint64 row, qint64 num, int dnmr)
    {
        const qint64 out = Id(QStringLiteral("insert into out_invoices (date_doc, id_storage) values (:d, :s) returning id"),
                              {Variant::fromDateTime(date), storage});
        Exec(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, quantity_dnmr) "
                            "values (:o, :r, :q, :d)"),
             {out, row, num, dnmr});
    }

private:
    fb::Database *FDb;
};

// The values of one column over the rows, as the dataset holds them (natural order).
inline QStringList ColumnValues(DataSet &ds, const QString &field)
{
    QStringList r;
    for (ds.First(); !ds.Eof(); ds.Next())
        r << ds.FieldByName(field)->AsString();
    return r;
}

// The lot row IDs of the dataset, sorted.
inline QList<qint64> RowIDs(DataSet &ds)
{
    QList<qint64> r;
    for (ds.First(); !ds.Eof(); ds.Next())
        r << ds.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    std::sort(r.begin(), r.end());
    return r;
}
