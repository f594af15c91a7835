/*
 * Loads payments of one direction in a worker thread and condenses them into one row per day.
 * BuildPaySummSQL prepares the statement and its parameters before the thread runs; while rows are
 * fetched, DoGetRecord adds up the total, and after a successful fetch Execute passes the payments
 * to BuildPaySummDays. The payments sit in the thread's return data set, the days in CDS. The
 * remaining functions supply the list of payment kinds and the condition that narrows the payments
 * to one day.
 */
#include "PaySummThread.h"

#include "FbOneCall.h"
#include "FormatSettings.h"
#include "MemDataSet.h"

#include <cmath>

namespace {

// The payment rows; %1 is "OUT" or "IN".
const char *const PaymentsSelect[] = {
    "select a.id,a.date_doc,a.number_doc,a.type_doc,a.id_orgs,a.id_storage,a.id_db_users,a.regdt,a.summary,a.comments",
    ",coalesce((select name from orgs where id = a.id_orgs),coalesce(nm_org,'')||iif(ext_org is not null,' '||ext_org,'')) as NAME_ORG",
    ",coalesce((select name from orgs where id = a.id_storage),coalesce(nm_storage,'')||iif(ext_storage is not null,' '||ext_storage,'')) as NAME_STORAGE",
    ",get_payment_type_doc_name(a.type_doc) as type_doc_name",
    "from %1_payments a",
    "where true",
};

} // namespace

void BuildPaySummSQL(const TPaySummQuery &Q, TDBThread &T)
{
    // The direction only changes the table name, as in OUT_payments or IN_payments; the columns
    // and filters below are shared, so both tables must have them.
    for (const char *l : PaymentsSelect)
        T.AddSQL(QString::fromLatin1(l).replace(QLatin1String("%1"), Q.Outgoing ? QLatin1String("OUT") : QLatin1String("IN")));
    if (Q.MinDate > 0) {
        T.AddSQL(QStringLiteral("and a.date_doc>=:p_mindate"));
        T.SetParam(QStringLiteral("p_mindate"), Variant::fromDateTime(Q.MinDate));
    }
    if (Q.MaxDate > 0) {
        T.AddSQL(QStringLiteral("and a.date_doc<=:p_maxdate"));
        T.SetParam(QStringLiteral("p_maxdate"), Variant::fromDateTime(Q.MaxDate));
    }
    // Item 0 adds no condition and item 1 selects kind 0, so the zero kind stays selectable.
    if (Q.TypeDocItem > 0)
        T.AddSQL(QStringLiteral("and a.type_doc = ") + QString::number(Q.TypeDocItem - 1));
    // The ID takes precedence over the text. Trimming only decides whether the text is blank; it
    // is bound as typed, spaces included.
    if (Q.PayStorageID > 0) {
        T.AddSQL(QStringLiteral("and a.id_STORAGE=") + QString::number(Q.PayStorageID));
    } else if (!Q.PayStorageText.trimmed().isEmpty()) {
        T.AddSQL(QStringLiteral("and exists(select id from orgs where id = a.id_storage and name containing :name_pay_storage)"));
        T.SetParam(QStringLiteral("name_pay_storage"), Variant(Q.PayStorageText));
    }
    // The counterparty tree counts only when neither an ID nor a text is given.
    if (Q.OrgID > 0) {
        T.AddSQL(QStringLiteral("and a.id_orgs = ") + QString::number(Q.OrgID));
    } else if (!Q.OrgText.trimmed().isEmpty()) {
        T.AddSQL(QStringLiteral("and a.id_orgs in (select id from orgs where name containing :name_org)"));
        T.SetParam(QStringLiteral("name_org"), Variant(Q.OrgText));
    } else if (Q.Orgs) {
        T.AddSQL(QStringLiteral("and  ") + Q.Orgs(QStringLiteral("a.id_orgs"), T.IDArr()));
    }
    // An organisation matches through either of its two group fields. The inner parentheses keep
    // the "or" from escaping the id match: without them, any organisation in a checked second
    // group would let every payment through.
    if (Q.OrgGroups)
        T.AddSQL(QStringLiteral("and exists(select id from orgs where id = a.id_orgs and (")
                 + Q.OrgGroups(QStringLiteral("id_orgs_groups"), T.IDArr()) + QStringLiteral(" or ")
                 + Q.OrgGroups(QStringLiteral("id_orgs_groups1"), T.IDArr()) + QStringLiteral("))"));
}

// The list position equals the kind number, which the item filter in BuildPaySummSQL relies on.
// Stopping at the first empty name preserves that, though a kind numbered after a gap is not
// listed.
QStringList PaySummTypeDocNames(fb::Database *DB)
{
    QStringList names;
    fb::RunOnDatabase(DB, false, [&](fb::Transaction *tr) {
        // Kinds are small numbers; the bound keeps a function that never answers empty finite.
        for (int k = 0; k < 1000; ++k) {
            const Variant v = fb::QueryValue(tr, QStringLiteral("select get_payment_type_doc_name(:ID) from db_vars"), {Variant(k)});
            if (v.isNullOrEmpty() || v.toString().trimmed().isEmpty())
                break;
            names << v.toString();
        }
    });
    return names;
}

std::vector<FilterCondition> PaySummDayFilter(DateTime Day)
{
    return {FilterCondition{QStringLiteral("DATE_DOC"), Variant::fromDateTime(Day), false}};
}

// Payments of 10 and 5 on one day and 7 on the next give two rows: count 2 with sum 15, and count
// 1 with sum 7. Days is closed and redefined first, so it can be refilled.
void BuildPaySummDays(MemDataSet &Payments, MemDataSet &Days)
{
    // Grouping compares a payment only with the day before it in the walk, so this order is
    // required; otherwise one day could get several rows.
    Payments.SetIndexFieldNames(QStringLiteral("DATE_DOC;ID"));
    Days.Close();
    Days.GetFieldDefs().Clear();
    Days.GetFieldDefs().Add(QStringLiteral("DATE_DOC"), ftDate);
    Days.GetFieldDefs().Add(QStringLiteral("DATE_DAY_NAME"), ftString, 20);
    Days.GetFieldDefs().Add(QStringLiteral("CNT"), ftInteger);
    Days.GetFieldDefs().Add(QStringLiteral("SUMMARY"), ftCurrency);
    Days.CreateDataSet();
    Days.SetLogChanges(false);
    Days.SetIndexFieldNames(QStringLiteral("DATE_DOC"));
    const FormatSettings &fs = GetFormatSettings();
    Field *date = Payments.FieldByName(QStringLiteral("DATE_DOC"));
    Field *sum = Payments.FieldByName(QStringLiteral("SUMMARY"));
    Field *dayDate = Days.FieldByName(QStringLiteral("DATE_DOC"));
    Field *cnt = Days.FieldByName(QStringLiteral("CNT"));
    Field *daySum = Days.FieldByName(QStringLiteral("SUMMARY"));
    // The payments come in day order, so a day's row is the one appended last.
    DateTime lastDay = -1;
    for (Payments.First(); !Payments.Eof(); Payments.Next()) {
        // Dropping the time part puts 45000.25 and 45000.75 into the same day, 45000.
        const DateTime day = std::floor(date->AsDateTime());
        // Both branches leave the day row in an editing state, and the shared lines below add the
        // payment and post it.
        if (day == lastDay) {
            Days.Last();
            Days.Edit();
        } else {
            lastDay = day;
            Days.Append();
            dayDate->SetAsDateTime(day);
            Days.FieldByName(QStringLiteral("DATE_DAY_NAME"))->SetAsString(fs.LongDayNames[size_t(dt::DayOfWeek(day) - 1)]);
            cnt->SetAsInteger(0);
            daySum->SetAsCurrency(Currency());
        }
        cnt->SetAsInteger(cnt->AsInteger() + 1);
        daySum->SetAsCurrency(daySum->AsCurrency() + sum->AsCurrency());
        Days.Post();
    }
    // Both cursors go back to the start, since the walk leaves the payments at their end and the
    // days on the last row.
    Payments.First();
    Days.First();
}

// The return data set is given as a plain pointer; FOwnDetail keeps ownership, so the payments
// live no longer than the thread.
TPaySummThread::TPaySummThread()
    : TDBThread(true, enUIB), CDS(std::make_unique<MemDataSet>()), FOwnDetail(std::make_unique<MemDataSet>())
{
    DirectRows = true;
    DisconnectAfterExecute = true;
    SetReturnData(FOwnDetail.get());
}

// Null when the return data set is of another type; Execute then builds no days.
MemDataSet *TPaySummThread::CDSDetail() const { return dynamic_cast<MemDataSet *>(ReturnData()); }

// Defined here because the header only forward-declares MemDataSet, and unique_ptr needs the full
// type to delete it.
TPaySummThread::~TPaySummThread() = default;

// The base class decides first whether the row is kept, so a rejected row does not reach the
// total.
void TPaySummThread::DoGetRecord(DataSet *Sender, bool &CanAdd)
{
    TDBThread::DoGetRecord(Sender, CanAdd);
    if (CanAdd)
        Total += Sender->FieldByName(QStringLiteral("SUMMARY"))->AsCurrency();
}

void TPaySummThread::Execute()
{
    // Reset before fetching, or a second run would add to the first one's total.
    Total = Currency();
    TDBThread::Execute();
    MemDataSet *payments = CDSDetail();
    // After a stop or an error the days and ReturnDblValue are left as they were, while Total may
    // hold the sum of a partial fetch.
    if (Terminated() || !ExceptionMessage().isEmpty() || !payments || !payments->Active())
        return;
    BuildPaySummDays(*payments, *CDS);
    ReturnDblValue = Total.toDouble();
}
