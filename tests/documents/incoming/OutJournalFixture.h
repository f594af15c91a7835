#pragma once
// The outgoing journal's data on the incoming test base: 40 outgoing invoices over storages S1
// and S2, rows at the VAT rates 10 and 20 (listed in the "nds" enumeration) and 0 (outside it),
// drawn from three lots (accounting and purchase 10/20/5, sale 12/25/6); invoice 40 is a sale to a private person (no
// organisation); invoices 3 and 4 are in route sheet 77; invoice 5 is paid (IN_PAYMENT_JOINS).
// Invoice k: date 2024-03-01 + k % 10, storage S1 for odd k, buyer B2 when k % 3 = 0 else B1,
// user 8 when k % 5 = 0 else 7, not shipped when k % 4 = 0, an invoice-factura when k % 6 = 0,
// time 08:00 + k minutes; rows: G1 (k % 3 + 1) × 11.00 at 10 %, for even k one G2 × 24.00 at
// 20 %, for k % 5 = 0 two G3 × 6.00 at 0 %.
// Base is the incoming test fixture or one derived from it (the window fixture).
#include "InInvoiceFixture.h"

template <class Base>
class OutJournalData : public Base
{
public:
    using Base::G1;
    using Base::G2;
    using Base::S1;
    using Base::Exec;
    using Base::Id;
    using Base::Value;
    using Base::Invoice;
    using Base::FDM;
    using Base::db;

protected:
    void SetUp() override
    {
        Base::SetUp();
        Exec("insert into enums (name, fvalues) values ('nds', '10;20')");
        S2 = Id("insert into orgs (name, is_storage) values ('Склад 2', 1) returning id");
        B1 = Id("insert into orgs (name, inn) values ('Покупатель 1', '7701000001') returning id");
        B2 = Id("insert into orgs (name) values ('Покупатель 2') returning id");
        U8 = Id("insert into db_users (name) values ('Петров') returning id");
        G3 = Id("insert into goods (code, name, nds) values ('G3', 'Товар 3', 0) returning id");
        RS = Id("insert into doc_reasons (code, name, invoice_type, is_out) values ('01', 'Продажа', 0, 1) returning id");
        // The lots are received before the first sale: no row issues a lot before its receipt.
        const qint64 in = Invoice(1);
        Exec("update in_invoices set date_doc = '2024-03-01' where id = :i", {in});
        L10 = LotRow(in, G1, 10, 12, 10);
        L20 = LotRow(in, G2, 20, 25, 20);
        L0 = LotRow(in, G3, 5, 6, 0);
        for (int k = 1; k <= 40; ++k)
            Out.push_back(OutInvoice(k));
        WB = Id("insert into waybills (number_doc, date_doc) values (77, '2024-03-05') returning id");
        for (int k : {3, 4})
            Exec("insert into waybill_rows (id_waybills, id_out_invoices) values (:w, :i)", {WB, Out[k - 1]});
        Pay = Id("insert into in_payments (number_doc, date_doc, id_storage, type_doc, id_orgs, summary) "
                 "values ('1', '2024-03-06', :s, 0, :o, 10) returning id",
                 {S1, B1});
        Exec("insert into in_payment_joins (id_in_payments, id_out_invoices_rows, summary) values (:p, "
             "(select min(id) from out_invoices_rows where id_out_invoices = :i), 10)",
             {Pay, Out[4]});
    }

    // An incoming row with its own lot (the lot's purchase price is the row's price).
    qint64 LotRow(qint64 invoice, qint64 goods, double price, double priceOut, int nds)
    {
        const qint64 card = Id("insert into cards (id_goods) values (:g) returning id", {goods});
        const qint64 row = Id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, "
                              "price_out, nds, nds_out) values (:i, :g, :c, 1000, 1, :p, :po, :n, :n) returning id",
                              {invoice, goods, card, price, priceOut, nds});
        Exec("update cards set id_in_invoices_rows = :r where id = :c", {row, card});
        return row;
    }

    static DateTime DateOf(int k) { return dt::EncodeDate(2024, 3, 1) + k % 10; }

    qint64 OutInvoice(int k)
    {
        const DateTime d = DateOf(k);
        const bool priv = k == 40;
        const qint64 id = Id("insert into out_invoices (number_doc, date_doc, time_doc, id_storage, id_orgs, name_org, id_doc_reasons, "
                             "date_shipping, id_db_users, number_fact, pay_deadline, doc_status) values (:n, :d, :t, :s, :o, :no, :r, "
                             ":sh, :u, :f, :pd, 0) returning id",
                             {k, Variant::fromDateTime(d), Variant::fromDateTime((8 * 60 + k) / 1440.0), k % 2 ? S1 : S2,
                              priv ? Variant::null() : Variant(k % 3 == 0 ? B2 : B1),
                              priv ? Variant(QStringLiteral("Иванов И.И.")) : Variant::null(), RS,
                              k % 4 == 0 ? Variant::null() : Variant::fromDateTime(d), k % 5 == 0 ? U8 : 7,
                              k % 6 == 0 ? Variant(k) : Variant::null(), Variant::fromDateTime(d + 3)});
        OutRow(id, G1, k % 3 + 1, 11, 10, L10);
        if (k % 2 == 0)
            OutRow(id, G2, 1, 24, 20, L20);
        if (k % 5 == 0)
            OutRow(id, G3, 2, 6, 0, L0);
        Exec("update out_invoices set doc_status = 1 where id = :i", {id});
        return id;
    }
    qint64 OutRow(qint64 invoice, qint64 goods, int qty, double price, int nds, qint64 lot)
    {
        return Id("insert into out_invoices_rows (id_out_invoices, id_goods, id_in_invoices_rows, quantity, quantity_dnmr, price, nds) "
                  "values (:i, :g, :l, :q, 1, :p, :n) returning id",
                  {invoice, goods, lot, qty, price, nds});
    }
    // The invoice numbers a hand-written statement over out_invoices i selects.
    QList<int> Numbers(const QString &where, const fb::VarArr &params = {})
    {
        QList<int> out;
        for (const Variant &v : uib::UIBQueryValuesRowsDB(QStringLiteral("select i.number_doc from out_invoices i where ") + where
                                                              + QStringLiteral(" order by i.number_doc"),
                                                          params, db()))
            out << v.toInt();
        return out;
    }

public:
    qint64 S2 = 0, B1 = 0, B2 = 0, U8 = 0, G3 = 0, RS = 0, L10 = 0, L20 = 0, L0 = 0, WB = 0, Pay = 0;
    std::vector<qint64> Out;
};

using OutJournalTest = OutJournalData<InInvoiceTest>;
