#pragma once
// Client contracts on a fresh database, dated from the server's CURRENT_DATE (the journal's
// statements compare with it): contracts with their terms, freezes, visits, payments and
// rows of the goods and service lists. The program's date is set to the server's.
#include "SettlementsFixture.h"

#include <cmath>

class ContractsJournalTest : public SettlementsTest
{
protected:
    void SetUp() override
    {
        SettlementsTest::SetUp();
        Exec(QStringLiteral("delete from out_orgs_contracts"));
        Today = std::floor(Value(QStringLiteral("select current_date from rdb$database")).toDateTime());
        dt::SetNowForTests(Today + 0.5);
    }

    struct TContractRow
    {
        qint64 Org = 0;
        int StartDays = -30; // DATE_START relative to today; 1000 for none
        int EndDays = 1000;  // DATE_END relative to today; 1000 for none
        int Term = 0;        // DAYS_END; 0 for none
        int64_t Sum = 0;
        int Visits = -1;     // VISITORS_COUNT; -1 for none
        int DeadlineDays = 1000;
        qint64 Type = 0;
        QString Number = QStringLiteral("1");
        int DocDays = -40;   // DATE_DOC relative to today
        int MdlpContractType = 0;
    };
    static Variant DayOr(double today, int days)
    {
        return days == 1000 ? Variant::null() : Variant::fromDateTime(today + days);
    }
    qint64 Contract(const TContractRow &r)
    {
        return Id(QStringLiteral("insert into out_orgs_contracts (id_orgs, date_doc, number_doc, date_start, date_end, days_end, summary,"
                                 " visitors_count, pay_deadline, id_out_orgs_contract_types, mdlp_contract_type)"
                                 " values (:o, :dd, :n, :ds, :de, :t, :s, :v, :pd, :ct, :mc) returning id"),
                  {r.Org, Variant::fromDateTime(Today + r.DocDays), r.Number, DayOr(Today, r.StartDays), DayOr(Today, r.EndDays),
                   r.Term ? Variant(qint32(r.Term)) : Variant::null(), Money(r.Sum), r.Visits >= 0 ? Variant(qint32(r.Visits)) : Variant::null(),
                   DayOr(Today, r.DeadlineDays), r.Type ? Variant(r.Type) : Variant::null(),
                   r.MdlpContractType ? Variant(qint32(r.MdlpContractType)) : Variant::null()});
    }
    qint64 Freeze(qint64 contract, int startDays, int days)
    {
        return Id(QStringLiteral("insert into out_orgs_contracts_sleep (id_out_orgs_contracts, date_start, days) values (:c, :d, :n) returning id"),
                  {contract, Variant::fromDateTime(Today + startDays), qint32(days)});
    }
    // A finished visit ending at noon of the day.
    void Visit(qint64 org, int endDays)
    {
        Exec(QStringLiteral("insert into visitors (id_orgs, dt_start, dt_end) values (:o, :s, :e)"),
             {org, Variant::fromDateTime(Today + endDays + 0.4), Variant::fromDateTime(Today + endDays + 0.5)});
    }
    qint64 Service(const QString &name) { return Id(QStringLiteral("insert into service_jobs (name) values (:n) returning id"), {name}); }
    qint64 ServiceRow(qint64 contract, qint64 service, int quantity, int64_t price = 100)
    {
        return Id(QStringLiteral("insert into out_orgs_spec_sj (id_out_orgs_contracts, id_service_jobs, price, quantity) values (:c, :s, :p, :q)"
                                 " returning id"),
                  {contract, service, Money(price), quantity ? Variant(qint32(quantity)) : Variant::null()});
    }
    // Participants of one service job counted against a service row.
    void UseServiceRow(qint64 org, qint64 row, int times)
    {
        const qint64 job = Id(QStringLiteral("insert into service_job_journal (date_doc) values (:d) returning id"), {Variant::fromDateTime(Today)});
        for (int i = 0; i < times; ++i)
            Exec(QStringLiteral("insert into service_job_journal_cl (id_service_job_journal, id_orgs, id_out_orgs_spec_sj) values (:j, :o, :r)"),
                 {job, org, row});
    }
    qint64 GoodsRow(qint64 contract, const QString &barcode)
    {
        return Id(QStringLiteral("insert into out_orgs_spec (id_out_orgs_contracts, barcode, price) values (:c, :b, 10) returning id"),
                  {contract, barcode});
    }
    qint64 Count(const QString &sql, const fb::VarArr &params = {}) { return Value(sql, params).toInt64(); }

    double Today = 0;
};
