#pragma once
// Customer requests on the test database (clock 2024-03-10): customers "ООО Ромашка" (C1) and
// "Ромашка Плюс" (C2), one goods item with a producer and its country, and three requests:
//   P1 (C1, 2024-03-01, term 2024-03-05, open): 2 × 100 fixed to a lot and 1/2 × 50 not fixed
//      (SUMMA 225, SUMMA_CARDS 200); shipped 2 on 2024-03-05 and 1/2 on 2024-03-08; one
//      additional value; phone "+7-900".
//   P2 (C2, 2024-03-02, closed 2024-03-04): 3 × 10 fixed (SUMMA 30), nothing shipped.
//   P3 (C1, 2024-03-03): no rows.
#include "PriceFixture.h"

class PreqIncomeTest : public PriceTest
{
protected:
    void SetUp() override
    {
        PriceTest::SetUp();
        C1 = Id(QStringLiteral("insert into orgs (name) values ('ООО Ромашка') returning id"));
        C2 = Id(QStringLiteral("insert into orgs (name) values ('Ромашка Плюс') returning id"));
        const qint64 country = Id(QStringLiteral("insert into countries (name) values ('Индия') returning id"));
        Producer = Id(QStringLiteral("insert into producers (name, id_countries) values ('Завод', :c) returning id"), {country});
        Goods = Id(QStringLiteral("insert into goods (name) values ('Аспирин') returning id"));
        AdvName = Id(QStringLiteral("insert into in_preq_adv_names (name) values ('Курьер') returning id"));
        P1 = Request(C1, D(2024, 3, 1), QStringLiteral("+7-900"));
        Exec(QStringLiteral("update in_preq set pay_deadline = '2024-03-05' where id = :id"), {P1});
        R1 = Row(P1, 2, 0, 100, 555);
        R2 = Row(P1, 1, 2, 50, 0);
        Exec(QStringLiteral("insert into in_preq_adv_values (id_in_preq, id_in_preq_adv_names, fvalue) values (:p, :n, 'Иван')"),
             {P1, AdvName});
        Ship(R1, D(2024, 3, 5), 2, 1);
        Ship(R2, D(2024, 3, 8), 1, 2);
        P2 = Request(C2, D(2024, 3, 2), QStringLiteral("+7-911"));
        Exec(QStringLiteral("update in_preq set date_close = '2024-03-04' where id = :id"), {P2});
        Row(P2, 3, 1, 10, 556);
        P3 = Request(C1, D(2024, 3, 3), QString());
    }

    static DateTime D(int y, int m, int d) { return dt::EncodeDate(y, m, d); }
    qint64 Request(qint64 org, DateTime date, const QString &phone)
    {
        return Id(QStringLiteral("insert into in_preq (id_orgs, date_doc, number_doc, phone, name) "
                                 "values (:o, :d, :n, :ph, 'заявка') returning id"),
                  {org, Variant::fromDateTime(date), ++FNumber, phone.isEmpty() ? Variant::null() : Variant(phone)});
    }
    // dnmr 0 writes an empty denominator; lot 0 leaves the row not fixed.
    qint64 Row(qint64 preq, qint64 q, int dnmr, double price, qint64 lot)
    {
        return Id(QStringLiteral("insert into in_preq_rows (id_in_preq, id_goods, id_producers, quantity, quantity_dnmr, "
                                 "price, id_in_invoices_rows) values (:p, :g, :pr, :q, :d, :c, :l) returning id"),
                  {preq, Goods, Producer, q, dnmr == 0 ? Variant::null() : Variant(dnmr), price,
                   lot == 0 ? Variant::null() : Variant(lot)});
    }
    // An outgoing invoice of that date with one row serving the request row.
    void Ship(qint64 preqRow, DateTime date, qint64 q, int dnmr)
    {
        const qint64 inv = Id(QStringLiteral("insert into out_invoices (date_doc) values (:d) returning id"),
                              {Variant::fromDateTime(date)});
        Exec(QStringLiteral("insert into out_invoices_rows (id_out_invoices, quantity, quantity_dnmr, id_in_preq_rows) "
                            "values (:i, :q, :d, :r)"),
             {inv, q, dnmr, preqRow});
    }

public:
    qint64 C1 = 0, C2 = 0, Producer = 0, Goods = 0, AdvName = 0, P1 = 0, P2 = 0, P3 = 0, R1 = 0, R2 = 0;

private:
    int FNumber = 0;
};
