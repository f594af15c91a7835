// Filling a route sheet from a standard route and the jobs journal, in processor time, against
// the bare statements fetched in the same run: the candidate list of a route of 200 points with
// a sub-route of 20 more over 50,000 outgoing invoices, 5,000 incoming invoices and 2,000 jobs
// (the list read into memory with its running totals), target 1.3 x; the jobs journal over
// 20,000 jobs of which every fourth sits in a route sheet, target 1.3 x.
#include "BareFetch.h"
#include "BenchSize.h"
#include "BenchDatabase.h"
#include "BestOfThree.h"
#include "FillWaybillFromStd.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "MyDBIniFile.h"
#include "RecordingUiPort.h"
#include "UibHelpers.h"
#include "WayBillJobs.h"
#include "SidesCheck.h"

#include <QCoreApplication>

namespace {

// kOrgs has to stay at 2000 or more: the fill places storages at first_org + 10 * mod(i, 200) + 9,
// which reaches offset 1999. The journal part adds kJournalJobs - kJobs jobs to those already
// there, so kJournalJobs must not be the smaller of the two.
const int kPoints = BenchSize(200, 10), kSubPoints = BenchSize(20, 5), kOrgs = 2000, kOutInvoices = BenchSize(50000, 500), kInInvoices = BenchSize(5000, 100), kJobs = BenchSize(2000, 50), kJournalJobs = BenchSize(20000, 300);

// Parts the pairs into two lists of equal length and order, so names[i] still belongs to
// values[i].
std::pair<QStringList, std::vector<Variant>> split(const std::vector<std::pair<QString, Variant>> &named)
{
    QStringList names;
    std::vector<Variant> values;
    for (const auto &[name, value] : named)
        names << name, values.push_back(value);
    return {names, values};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SetProcessFormatSettings(RussianFormatSettings());
    SetUiPort(std::make_shared<TRecordingUiPort>());
    BenchDatabase base;
    TDM &dm = base.Module();
    fb::Database *db = dm.GetDB();
    // The same value as f.InvoicesTypes below, so that the module's settings and the filter agree.
    dm.Ini()->SetWayBillsInvoicesTypes(2);
    // Organisations 1..kOrgs (every tenth a storage); the route takes the first kPoints, its
    // sub-route the next kSubPoints and ten of the route's own again.
    const qint64 route = uib::UIBExecSQL(QStringLiteral(
        "execute block (orgs integer = ?, points integer = ?, subpoints integer = ?, outs integer = ?, ins integer = ?, jobs integer = ?)\n"
        "returns (r bigint) as\n"
        "  declare i integer = 0; declare first_org bigint; declare s bigint; declare o bigint;\n"
        "begin\n"
        "  while (i < orgs) do begin\n"
        "    i = i + 1;\n"
        "    insert into orgs (name, is_storage) values ('Организация ' || :i, iif(mod(:i, 10) = 0, 1, 0)) returning id into :o;\n"
        "    if (first_org is null) then first_org = o;\n"
        "  end\n"
        "  insert into std_waybills (name) values ('Большой маршрут') returning id into :r;\n"
        "  insert into std_waybills (name) values ('Подмаршрут') returning id into :s;\n"
        "  insert into std_waybillsib (id_std_waybills, id_sibling) values (:r, :s);\n"
        "  i = 0;\n"
        "  while (i < points) do begin\n"
        "    insert into std_waybill_rows (id_std_waybills, id_orgs, row_order) values (:r, :first_org + :i, :i + 1);\n"
        "    i = i + 1;\n"
        "  end\n"
        "  i = 0;\n"
        "  while (i < subpoints + 10) do begin\n"
        "    insert into std_waybill_rows (id_std_waybills, id_orgs, row_order)\n"
        "      values (:s, :first_org + iif(:i < :subpoints, :points + :i, :i - :subpoints), :i + 1);\n"
        "    i = i + 1;\n"
        "  end\n"
        "  i = 0;\n"
        "  while (i < outs) do begin\n"
        "    i = i + 1;\n"
        "    insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_orgs_consignee, summary_price)\n"
        "      values (:i, dateadd(mod(:i, 365) day to date '2023-06-01'), :first_org + 9, :first_org + mod(:i * 7, :orgs),\n"
        "              iif(mod(:i, 5) = 0, :first_org + mod(:i * 13, :orgs), null), 100 + mod(:i, 50));\n"
        "  end\n"
        "  i = 0;\n"
        "  while (i < ins) do begin\n"
        "    i = i + 1;\n"
        "    insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, summary_price)\n"
        "      values (:i, dateadd(mod(:i, 365) day to date '2023-06-01'), :first_org + 10 * mod(:i, 200) + 9, :first_org + 1, 500);\n"
        "  end\n"
        "  i = 0;\n"
        "  while (i < jobs) do begin\n"
        "    i = i + 1;\n"
        "    insert into waybill_jobs (id_storage, date_doc, job_content)\n"
        "      values (:first_org + 10 * mod(:i, 200) + 9, dateadd(mod(:i, 365) day to date '2023-06-01'), 'Задание ' || :i);\n"
        "  end\n"
        "  suspend;\n"
        "end"), {Variant(kOrgs), Variant(kPoints), Variant(kSubPoints), Variant(kOutInvoices), Variant(kInInvoices), Variant(kJobs)}, db)
                             .toInt64();

    // Three months of documents of the route's points, as a dispatcher asks for them.
    FillWaybillFilter f;
    f.IDStdWaybill = route;
    // The fill dates documents from 2023-06-01 to 2024-05-30 by mod(i, 365), so these bounds cut
    // out day offsets 214 to 304, 91 of the 365 days.
    f.MinDate = dt::EncodeDate(2024, 1, 1);
    f.MaxDate = dt::EncodeDate(2024, 3, 31);
    f.InvoicesTypes = 2;
    f.Presence = wpNotSent;
    const auto [names, values] = split(FillWaybillParams(f));
    SameSides("candidates of a 220-point route", BestOfThree("candidates of a 220-point route", 1.3, [&] {
        // Both sides take their statement from the same filter f. A new list is read in each run,
        // and its record count is set against the count fetched bare.
        TFillWaybillCandidates c;
        c.Read(f, db);
        return c.List.RecordCount();
    }, [&] { return FetchBare(db, FillWaybillSQL(f), names, values, QStringLiteral("SUMMA")).first; }));

    // Runs after the candidates are measured, so these jobs and sheets do not touch that result.
    // It adds 18,000 jobs to the 2,000 already there and puts every fourth added one, 4,500 in
    // all, into a sheet of its own. The variable w serves twice: it holds the storage for the
    // jobs, then the id of the new sheet, so the storage has to be selected again before the next
    // job is inserted.
    uib::UIBExecSQL(QStringLiteral(
        "execute block (n integer = ?) as declare i integer = 0; declare w bigint; declare j bigint; begin\n"
        "  select first 1 id from orgs where is_storage = 1 into :w;\n"
        "  while (i < n) do begin i = i + 1;\n"
        "    insert into waybill_jobs (id_storage, date_doc, job_content) values (:w, dateadd(mod(:i, 300) day to date '2023-06-01'), 'Рейс ' || :i)\n"
        "      returning id into :j;\n"
        "    if (mod(:i, 4) = 0) then begin\n"
        "      insert into waybills (date_doc, number_doc, comments) values ('2024-03-01', :i, 'утро') returning id into :w;\n"
        "      insert into waybill_rows (id_waybills, id_waybill_jobs, row_order) values (:w, :j, 1);\n"
        "      select first 1 id from orgs where is_storage = 1 into :w;\n"
        "    end\n"
        "  end end"), {Variant(kJournalJobs - kJobs)}, db);
    // The default filter sets no parameters, hence the empty lists on the bare side.
    const WayBillJobFilter all;
    SameSides("jobs journal of 20,000 jobs", BestOfThree("jobs journal of 20,000 jobs", 1.3, [&] {
        MemDataSet list;
        ReadWayBillJobs(list, all, db);
        return list.RecordCount();
    }, [&] { return FetchBare(db, WayBillJobsSQL(all), {}, {}).first; }));
    dm.Disconnect();
    return SidesExit();
}
