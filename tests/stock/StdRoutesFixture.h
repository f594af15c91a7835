#pragma once
// Route sheets' fixture plus two standard routes: R1 with the points A (1), B (2) and the
// storage C (3) and the sub-route R2; R2 with the points C (1) and the storage D (2). Outgoing
// invoices OA1 (to A, 05.03), OA2 (to A with consignee B, 06.03), OA3 (to A, 07.03, already in
// another route sheet), OC (to X with consignee C, 06.03) and OLD (to A, 01.02); the incoming
// invoice IC into C (06.03); the jobs JD1 (06.03) and JD2 (08.03) for D; a Boolean outgoing
// field "Срочно" (OA1 on, OA2 off) and a text field "Примечание" (OA2 "хрупкое", OA1 empty).
#include "WayBillFixture.h"

class StdRoutesTest : public WayBillTest
{
protected:
    void SetUp() override
    {
        WayBillTest::SetUp();
        A = org(QStringLiteral("Аптека Альфа"));
        B = org(QStringLiteral("Аптека Бета"));
        C = org(QStringLiteral("Склад Вега"), true);
        D = org(QStringLiteral("Точка Дельта"), true);
        X = org(QStringLiteral("ООО Икс"));
        R1 = route(QStringLiteral("R1"));
        R2 = route(QStringLiteral("R2"));
        PA = point(R1, A, 1);
        PB = point(R1, B, 2);
        PC = point(R1, C, 3);
        PC2 = point(R2, C, 1);
        PD = point(R2, D, 2);
        SIB = newId(QStringLiteral("insert into std_waybillsib (id_std_waybills, id_sibling) values (:r, :s) returning id"),
                    {Variant(R1), Variant(R2)});
        OA1 = outDoc(301, A, 0, day(3, 5), 100);
        OA2 = outDoc(302, A, B, day(3, 6), 200);
        OA3 = outDoc(303, A, 0, day(3, 7), 300);
        OC = outDoc(304, X, C, day(3, 6), 50);
        OLD = outDoc(305, A, 0, day(2, 1), 999);
        IC = newId(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, summary_price) "
                                  "values (401, '2024-03-06', :s, :o, 150) returning id"),
                   {Variant(C), Variant(Supplier)});
        JD1 = job(D, day(3, 6), QStringLiteral("Забрать тару"));
        JD2 = job(D, day(3, 8), QStringLiteral("Отвезти документы"));
        Urgent = newId(QStringLiteral("insert into out_invoices_adv_names (name, typeid) values ('Срочно', 1) returning id"));
        Note = newId(QStringLiteral("insert into out_invoices_adv_names (name, typeid) values ('Примечание', 0) returning id"));
        adv(OA1, Urgent, QStringLiteral("1"));
        adv(OA2, Urgent, QStringLiteral("0"));
        adv(OA1, Note, QString());
        adv(OA2, Note, QStringLiteral("хрупкое"));
        OtherSheet = newId(QStringLiteral("insert into waybills (number_doc, date_doc, id_std_waybills) values (9, '2024-03-07', :r) returning id"),
                           {Variant(R1)});
        exec(QStringLiteral("insert into waybill_rows (id_waybills, id_out_invoices) values (:w, :o)"), {Variant(OtherSheet), Variant(OA3)});
    }

    static DateTime day(int m, int d) { return dt::EncodeDate(2024, m, d); }
    qint64 route(const QString &name)
    {
        return newId(QStringLiteral("insert into std_waybills (name) values (:n) returning id"), {Variant(name)});
    }
    qint64 point(qint64 r, qint64 o, int order)
    {
        return newId(QStringLiteral("insert into std_waybill_rows (id_std_waybills, id_orgs, row_order) values (:r, :o, :n) returning id"),
                     {Variant(r), Variant(o), Variant(order)});
    }
    qint64 outDoc(int number, qint64 customer, qint64 consignee, DateTime date, double sum)
    {
        return newId(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_orgs_consignee, summary_price) "
                                    "values (:n, :d, :s, :o, :k, :p) returning id"),
                     {Variant(number), Variant::fromDateTime(date), Variant(S), Variant(customer), consignee ? Variant(consignee) : Variant::null(),
                      Variant(sum)});
    }
    qint64 job(qint64 storage, DateTime date, const QString &text)
    {
        return newId(QStringLiteral("insert into waybill_jobs (id_storage, date_doc, job_content) values (:s, :d, :t) returning id"),
                     {Variant(storage), Variant::fromDateTime(date), Variant(text)});
    }
    void adv(qint64 doc, qint64 field, const QString &text)
    {
        exec(QStringLiteral("insert into out_invoices_adv_values (id_out_invoices, id_out_invoices_adv_names, fvalue) values (:d, :n, :v)"),
             {Variant(doc), Variant(field), Variant(text)});
    }

    qint64 A = 0, B = 0, C = 0, D = 0, X = 0, R1 = 0, R2 = 0, PA = 0, PB = 0, PC = 0, PC2 = 0, PD = 0, SIB = 0;
    qint64 OA1 = 0, OA2 = 0, OA3 = 0, OC = 0, OLD = 0, IC = 0, JD1 = 0, JD2 = 0, Urgent = 0, Note = 0, OtherSheet = 0;
};
