#pragma once
// A seeded import register for the journal's tests: 30 entries of two suppliers with
// duplicates, deleted and withdrawn entries, EGAIS entries, answers, EDO IDs and statuses, an
// order, invoices generated from two entries (two from entry 2), rows of entry 2 and a source
// packet on entry 1.
#include "ExchangeFixture.h"
#include "ImportInvoicesJournal.h"
#include "zvZIPUnit.h"

#include <QVector>

class JournalTest : public ExchangeTest
{
protected:
    void SetUp() override
    {
        ExchangeTest::SetUp();
        P2 = Id("insert into orgs (name, is_storage) values ('ООО Вторая', 0) returning id");
        for (int i = 1; i <= 30; ++i)
            E << Entry(i);
    }

    // Entry i (1-based); E[i - 1] is its ID.
    qint64 Entry(int i)
    {
        const bool dup = i >= 26; // 26..30: one number, date and supplier
        const qint64 org = dup || i % 2 == 1 ? P1 : P2;
        const QString number = dup ? QStringLiteral("ДУБ-1") : QStringLiteral("N-%1").arg(i);
        const DateTime date = dt::EncodeDate(2026, 3, dup ? 5 : 1 + i % 10);
        const Variant consignee = i % 3 == 0 ? Variant(S1) : Variant::null();
        const Variant deleted = i % 7 == 0 ? Variant::fromDateTime(dt::EncodeDate(2026, 3, 9)) : Variant::null();
        const Variant rejected = i == 5 || i == 10 ? Variant::fromDateTime(dt::EncodeDate(2026, 3, 8)) : Variant::null();
        const bool egais = i % 4 == 0;
        const Variant answered = i % 5 == 0 ? Variant::fromDateTime(dt::EncodeDate(2026, 3, 9)) : Variant::null();
        const Variant answerType = i % 5 == 0 ? Variant(qint64((i / 5) % 5)) : Variant::null();
        const Variant edo = i % 6 == 0 ? Variant(QStringLiteral("EDO-%1").arg(i)) : Variant::null();
        const Variant edoStatus = i == 12 ? Variant(QStringLiteral("Отказ О'Кей")) : (i % 6 == 0 ? Variant(QStringLiteral("Подписан")) : Variant::null());
        const Currency sum = Currency::fromDouble(i * 10.5) + Currency::fromRaw(i);
        return Id("insert into import_invoices (systag, id_orgs, name_org, id_consignee, name_consignee, id_consignee_extern, "
                  "number_doc, date_doc, summary, date_deleted, date_rejected_org, egais_wbregid, answer_dt, answer_type, "
                  "edo_id, edo_status, info_preq, import_dt) values (:st, :o, :no, :c, :nc, :ce, :n, :d, :s, :del, :rej, :wb, "
                  ":a, :at, :edo, :es, :pr, :imp) returning id",
                  {egais ? Variant(QStringLiteral("ЕГАИС")) : Variant(QStringLiteral("AUTO_IMPORT")), Variant(org),
                   Variant(QStringLiteral("Поставщик %1").arg(i)), consignee, Variant(QStringLiteral("Аптека %1").arg(i)),
                   Variant(QStringLiteral("C-%1").arg(i)), Variant(number), Variant::fromDateTime(date), Variant(sum), deleted,
                   rejected, egais ? Variant(QStringLiteral("WB-%1").arg(i)) : Variant::null(), answered, answerType, edo,
                   edoStatus, i == 3 ? Variant(QStringLiteral("заказ 3")) : Variant::null(),
                   Variant::fromDateTime(dt::EncodeDate(2026, 3, 10))});
    }

    // Entries by their 1-based numbers.
    QList<qint64> Ids(std::initializer_list<int> numbers) const
    {
        QList<qint64> r;
        for (int n : numbers)
            r << E[n - 1];
        return r;
    }
    // The IDs of the loaded list in order.
    static QList<qint64> Listed(MemDataSet &t)
    {
        QList<qint64> r;
        for (t.First(); !t.Eof(); t.Next())
            r << t.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return r;
    }
    // Entry numbers of a list of IDs.
    QList<int> Numbers(const QList<qint64> &ids) const
    {
        QList<int> r;
        for (qint64 id : ids)
            r << int(E.indexOf(id)) + 1;
        return r;
    }
    void Invoice(int entry, DateTime created)
    {
        Exec("insert into in_invoices (date_doc, id_orgs, id_import_invoices, regdt_created) values ('2026-03-02', :o, :e, :r)",
             {Variant(P1), Variant(E[entry - 1]), Variant::fromDateTime(created)});
    }

    qint64 P2 = 0;
    QVector<qint64> E;
};
