/*
 * Builds services, weekly templates, jobs and participations by plain inserts, so tests can start
 * from rows that did not pass through the editors or the generator. The helpers chain by id: a
 * service's id goes into a template or a job, and a job's id into a participation. An optional
 * performer or client given as 0 is stored as Null. Two small readers turn a query's value into a
 * number and a time into "hh:mm" text for comparison.
 */
#pragma once
// Service jobs on a fresh database: the settlements fixture (clients A and B, one participation
// of A) with a service, its templates and jobs made directly.
#include "SettlementsFixture.h"

class ServiceJobsTest : public SettlementsTest
{
protected:
    qint64 Service(const QString &name, qint64 performer = 0, int price = 0, bool disabled = false)
    {
        return Id(QStringLiteral("insert into service_jobs (name, id_performer, price, isdisabled) values (:n, :p, :pr, :d) returning id"),
                  {name, performer ? Variant(performer) : Variant::null(), Variant(Money(price)), Variant(qint64(disabled ? 1 : 0))});
    }
    // A weekly template; times "hh:mm" or empty for none, duration -1 for none.
    qint64 Tmpl(qint64 service, int weekDay, const char *start, const char *end, int duration = -1, qint64 performer = 0,
                qint64 org = 0, bool autoJournal = true)
    {
        // An empty string becomes Null, which is how a template lacks a start or an end; other
        // text goes to the database as it is.
        auto time = [](const char *t) { return *t ? Variant(QString::fromLatin1(t)) : Variant::null(); };
        return Id(QStringLiteral("insert into service_job_tmpl (id_service_jobs, week_day, time_start, time_end, duration, id_performer,"
                                 " id_orgs, auto_journal) values (:s, :w, :ts, :te, :d, :p, :o, :a) returning id"),
                  {service, Variant(qint64(weekDay)), time(start), time(end), duration >= 0 ? Variant(qint64(duration)) : Variant::null(),
                   performer ? Variant(performer) : Variant::null(), org ? Variant(org) : Variant::null(), Variant(qint64(autoJournal ? 1 : 0))});
    }
    qint64 Job(qint64 service, DateTime date, const Variant &fixedCount = Variant::null())
    {
        return Id(QStringLiteral("insert into service_job_journal (id_service_jobs, date_doc, fixed_clients_count) values (:s, :d, :f) returning id"),
                  {service, Variant::fromDateTime(date), fixedCount});
    }
    qint64 JobClient(qint64 job, qint64 org, int sum)
    {
        return Id(QStringLiteral("insert into service_job_journal_cl (id_service_job_journal, id_orgs, summary) values (:j, :o, :s) returning id"),
                  {job, org, Variant(Money(sum))});
    }
    // Reads a query's single value as an integer, so tests use it for ids as well as for counts.
    qint64 Count(const QString &sql, const fb::VarArr &params = {}) { return Value(sql, params).toInt64(); }
    static QString Hm(DateTime t)
    {
        int h, m, s, ms;
        dt::DecodeTime(t, h, m, s, ms);
        return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
    }
};
