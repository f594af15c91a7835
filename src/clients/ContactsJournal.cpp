/*
 * Reads contacts with their client, contract, parent contact and done mark into TaThis, and writes
 * changes back by contact ID. BuildSQL turns Filter and Today into one statement and its value
 * list; Load runs it for the whole list, RefreshOne for a single row. After a full load AfterLoad
 * attaches the display handlers, sorts and picks the current row. The writes go straight to the
 * database and leave TaThis as it was, so a caller has to reload or refresh to see their effect.
 * Values pair with placeholders by position, so a statement and its value list must change
 * together.
 */
#include "ContactsJournal.h"

#include "DM.h"
#include "DBCatalog.h"
#include "Exceptions.h"
#include "FbOneCall.h"
#include "JournalRows.h"
#include "WorkScope.h"

#include <cmath>
#include <memory>

namespace {

const QString kContactsCRLF = QStringLiteral("\r\n");

// The fixed columns after the select list's generated part.
const char *const kContactsColumns[] = {
    ",coalesce(ooc.date_end, ooc.date_start+ooc.days_end) as date_end_contract_txt",
    ",cast('' as varchar(20)) as time_contract",
    ",cast(cast(:today as date) - ooc.date_start as integer) as days_start_contract1",
    ",cast(coalesce(ooc.date_end, ooc.date_start+ooc.days_end) - cast(:today as date) as integer) as days_end_contract1",
    ",(select name from db_users where id = c.id_db_users) as name_db_user",
    ",(select name from orgs where id = c.id_manager) as name_manager",
    ",(select name from orgs where id = o.id_manager) as name_manager_org",
    ",(select name from orgs where id = o.id_curator) as name_curator",
    ",(select name from contact_types where id = c.id_contact_types) as name_contact_type",
    ",cc.id as id_result, cc.info_result,cc.type_result,cc.regdt as regdt_result",
    ",o.telephone, o.telephone_mobile, o.telephone_home",
};
// The closing "where 1=1" lets BuildSQL append each condition as " and ..." without tracking which
// comes first. The left joins keep contacts that have no client, contract, parent or mark. A mark
// shares its contact's ID, so cc.id is Null exactly when the contact has no mark.
const char *const kContactsFrom[] = {
    "from contacts c",
    "left join orgs o on o.id = c.id_orgs",
    "left join out_orgs_contracts ooc on ooc.id = c.id_out_orgs_contracts",
    "left join out_orgs_contract_types ooct on ooct.id = ooc.id_out_orgs_contract_types",
    "left join contacts c1 on c1.id = c.id_parent",
    "left join contacts_check cc on cc.id = c.id",
    " where 1=1",
};

// This text and kManagerTextOrg carry no leading " and", because BuildSQL joins them with " or "
// inside brackets. The curator and contact type texts below do carry it and are appended as they
// are.
const QString kManagerTextContact =
    QStringLiteral(" exists(select name from orgs where id = c.id_manager and name containing :name_manager)");
const QString kManagerTextOrg = QStringLiteral(" exists(select name from orgs where id = o.id_manager and name containing :name_manager)");
const QString kCuratorText =
    QStringLiteral(" and exists(select name from orgs where id = o.id_curator  and name containing :name_curator)");
const QString kContactTypeText =
    QStringLiteral(" and exists(select name from contact_types where id = c.id_contact_types  and name containing :name_contact_type)");

// The six placeholders stand in the order in which ContactParams lists its values. Adding or
// moving a column means changing ContactParams, kUpdateSQL and kCopySQL as well.
const QString kInsertSQL = QStringLiteral(
    "insert into Contacts (date_doc,time_doc,id_orgs,id_manager,id_contact_types,info) values  "
    "(:date_doc,:time_doc,:id_orgs,:id_manager,:id_contact_types,:info) returning ID");
// :ID comes last here, which is why Edit appends the ID after the six common values.
const QString kUpdateSQL = QStringLiteral(
    "update Contacts set date_doc = :date_doc,time_doc= :time_doc,id_orgs=:id_orgs,id_manager=:id_manager,"
    "id_contact_types=:id_contact_types,info=:info where id = :ID");
// :ID_parent comes first here, so Copy puts the old contact's ID in front of the six common
// values.
const QString kCopySQL = QStringLiteral(
    "insert into Contacts (id_parent,date_doc,time_doc,id_orgs,id_manager,id_contact_types,info) values  "
    "(:ID_parent,:date_doc,:time_doc,:id_orgs,:id_manager,:id_contact_types,:info) returning ID");
// Matching on ID makes this work for marked and unmarked contacts alike: an existing mark gets the
// new text instead of a second row. The values go in as ID, then text; kInfoResultSQL takes the
// same two in the opposite order.
const QString kMarkSQL = QStringLiteral("update or insert into contacts_check (id,info_result) values (:ID,:info_result) matching (ID)");
const QString kUnmarkSQL = QStringLiteral("delete from contacts_check where id = :ID");
const QString kDeleteSQL = QStringLiteral("delete from contacts where id = :ID");
const QString kInfoSQL = QStringLiteral("update contacts set INFO = :INFO where id = :ID");
const QString kInfoResultSQL =
    QStringLiteral("update or insert into contacts_check (info_result,id) values (:info_result,:ID) matching (ID)");
const QString kMovedText = QStringLiteral("[перенос]");

Variant IdOrNull(qint64 id) { return id != 0 ? Variant(id) : Variant::null(); }
// The trimmed text is what gets stored: "  call back " is written as "call back", and a text of
// blanks alone becomes Null.
Variant TextOrNull(const QString &s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? Variant::null() : Variant(t);
}

// date, time, org, manager, type, info of a contact's statement.
fb::VarArr ContactParams(const TContactValues &v)
{
    // The date loses its time part and the time loses its whole days, so the two columns do not
    // overlap. A TimeDoc of 45000.75 is written as 0.75, that is 18:00.
    return {Variant::fromDateTime(dt::DateOf(v.DateDoc)),
            v.HasTime ? Variant::fromDateTime(v.TimeDoc - std::floor(v.TimeDoc)) : Variant::null(),
            IdOrNull(v.OrgID),
            IdOrNull(v.ManagerID),
            IdOrNull(v.ContactTypeID),
            TextOrNull(v.Info)};
}

// Runs one statement and commits it. If the statement throws, Commit is not reached and the
// exception goes on to the caller.
void RunWrite(const QString &sql, const fb::VarArr &params)
{
    fb::WorkScope scope(DM()->GetDB(), true);
    fb::QueryValue(scope.transaction(), sql, params);
    scope.Commit();
}

// "hh:nn" of a time value (the fraction of a day).
QString HourMinutes(double t)
{
    const double f = t - std::floor(t);
    // Rounding can carry the last half minute of a day up to 1440, and the remainder brings it
    // back into range. 0.75 gives 1080 and so "18:00"; 23:59:40 gives 1439.67, rounds to 1440 and
    // shows as "00:00" rather than "24:00".
    const int minutes = int(std::lround(f * 1440.0)) % 1440;
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool TimeIsZero(const Variant &v)
{
    if (v.isNullOrEmpty())
        return true;
    const double t = v.toDateTime();
    return std::lround((t - std::floor(t)) * 86400.0) % 86400 == 0;
}

} // namespace

// Today can be replaced by the owner, for instance to count the contract days from another date;
// BuildSQL asks it anew each time it runs.
TContactsJournal::TContactsJournal() : Today([] { return dt::Date(); }) {}

// The position in the list is the value of Order, and ApplyOrder tests for 1, so the order of the
// texts matters.
QStringList TContactsJournal::OrderNames() { return {QStringLiteral("Дата/Время"), QStringLiteral("Дата/Время- обратное")}; }

// The position in the list is the value of Filter.Status that BuildSQL compares with 1 and 2; 0
// adds no condition.
QStringList TContactsJournal::StatusNames()
{
    return {QStringLiteral("Все"), QStringLiteral("Не выполненные"), QStringLiteral("Выполненные")};
}

// Builds the text from front to back and collects the values on the way, so a condition and its
// param call must stay together and in the order of the text. With the default filter the only
// value is today's date.
QString TContactsJournal::BuildSQL(bool single, fb::VarArr &params, qint64 id, QStringList *names) const
{
    params.clear();
    QStringList n;
    // Values bind to the distinct names in the order they first appear.
    auto param = [&](const char *name, const Variant &v) {
        // A name that occurs twice takes one value. With both manager boxes ticked :name_manager
        // stands in both conditions, and a second push would shift the values after it.
        if (n.contains(QString::fromLatin1(name)))
            return;
        params.push_back(v);
        n << QString::fromLatin1(name);
    };
    // text_parent, like time_contract in the column list, is an empty placeholder column. It gives
    // the data set a field whose text AfterLoad computes from other fields of the row.
    QString sql = QStringLiteral("select c.*,o.name as name_org") + kContactsCRLF + QStringLiteral(",cast(null as varchar(1)) as text_parent")
                  + kContactsCRLF;
    // The third argument marks the generated columns: AfterLoad reads them as DATE_DOC_parent,
    // TIME_START_contract, ISCOMMON_contract_type and so on. Changing it here breaks those
    // lookups.
    sql += QLatin1Char(',') + DM()->Catalog().GetFieldsSQL(QStringLiteral("CONTACTS"), QStringLiteral("c1"), QStringLiteral("parent"), true) + kContactsCRLF;
    sql += QLatin1Char(',') + DM()->Catalog().GetFieldsSQL(QStringLiteral("OUT_ORGS_CONTRACTS"), QStringLiteral("ooc"), QStringLiteral("contract"), true)
           + kContactsCRLF;
    sql += QLatin1Char(',')
           + DM()->Catalog().GetFieldsSQL(QStringLiteral("OUT_ORGS_CONTRACT_TYPES"), QStringLiteral("ooct"), QStringLiteral("contract_type"), true)
           + kContactsCRLF;
    for (const char *piece : kContactsColumns) {
        sql += QString::fromUtf8(piece) + kContactsCRLF;
        // Two of the columns use :today, but param keeps just the first value. As the select list
        // precedes the conditions, today is the first value of the statement.
        if (QByteArray(piece).contains(":today"))
            param("today", Variant::fromDateTime(dt::DateOf(Today())));
    }
    for (const char *piece : kContactsFrom)
        sql += QString::fromUtf8(piece) + kContactsCRLF;

    const TContactsFilter &f = Filter;
    // Both date limits are inclusive and are cut to whole days before binding.
    if (f.MinDate != 0) {
        sql += QStringLiteral(" and c.date_doc>=:min_date_doc");
        param("min_date_doc", Variant::fromDateTime(dt::DateOf(f.MinDate)));
    }
    if (f.MaxDate != 0) {
        sql += QStringLiteral(" and c.date_doc<=:max_date_doc");
        param("max_date_doc", Variant::fromDateTime(dt::DateOf(f.MaxDate)));
    }
    if (f.ManagerID != 0 || !f.ManagerText.isEmpty()) {
        // A box counts when it is ticked or when the other one is not. Contact alone gives true
        // and false, client alone false and true, both or neither give true and true. At least one
        // is therefore true, and the bracket below cannot end up empty.
        const bool contact = f.CheckManager || !f.CheckManagerOrg;
        const bool org = f.CheckManagerOrg || !f.CheckManager;
        QStringList parts;
        // A chosen ID takes precedence and the typed text is then ignored. The client, curator and
        // contact type filters below follow the same rule.
        if (f.ManagerID != 0) {
            if (contact)
                parts << QStringLiteral(" c.id_Manager = ") + QString::number(f.ManagerID);
            if (org)
                parts << QStringLiteral(" o.id_Manager = ") + QString::number(f.ManagerID);
        } else {
            if (contact) {
                parts << kManagerTextContact;
                param("name_manager", f.ManagerText);
            }
            if (org) {
                parts << kManagerTextOrg;
                param("name_manager", f.ManagerText);
            }
        }
        // The brackets keep the "or" to the manager conditions. Without them a row matching the
        // second one would pass regardless of the other filters.
        sql += QStringLiteral(" and ( ") + parts.join(QStringLiteral(" or ")) + QStringLiteral(")");
    }
    if (f.OrgID != 0) {
        sql += QStringLiteral(" and c.id_orgs = ") + QString::number(f.OrgID);
    } else if (!f.OrgText.isEmpty()) {
        sql += QStringLiteral(" and o.name containing :name_org");
        param("name_org", f.OrgText);
    }
    if (f.CuratorID != 0) {
        sql += QStringLiteral(" and o.id_curator = ") + QString::number(f.CuratorID);
    } else if (!f.CuratorText.isEmpty()) {
        sql += kCuratorText;
        param("name_curator", f.CuratorText);
    }
    if (f.ContactTypeID != 0) {
        sql += QStringLiteral(" and c.id_contact_types = ") + QString::number(f.ContactTypeID);
    } else if (!f.ContactTypeText.isEmpty()) {
        sql += kContactTypeText;
        param("name_contact_type", f.ContactTypeText);
    }
    // Relies on the left join of contacts_check: a Null cc.ID means that no mark row was found.
    if (f.Status == 1)
        sql += QStringLiteral(" and cc.ID is null");
    else if (f.Status == 2)
        sql += QStringLiteral(" and cc.ID is not null");
    // Either limit on the mark's date also drops unmarked contacts, since their regdt is Null and
    // the comparison cannot be true. Together with Status 1 the list is therefore empty. The cast
    // to date lets marks from any hour of the last day count.
    if (f.MinDateCC != 0) {
        sql += QStringLiteral(" and cast(cc.regdt as date)>=:min_date_cc");
        param("min_date_cc", Variant::fromDateTime(dt::DateOf(f.MinDateCC)));
    }
    if (f.MaxDateCC != 0) {
        sql += QStringLiteral(" and cast(cc.regdt as date)<=:max_date_cc");
        param("max_date_cc", Variant::fromDateTime(dt::DateOf(f.MaxDateCC)));
    }
    // The other filters stay in force beside the ID. :id comes last, so its value is the last in
    // the list.
    if (single) {
        sql += QStringLiteral(" and c.id = :id");
        param("id", Variant(id));
    }
    // The names run parallel to params: names[i] belongs to params[i].
    if (names)
        *names = n;
    return sql;
}

// AfterLoad is handed over as a callback, so the moment it runs is up to ReloadJournal.
void TContactsJournal::Load(fb::Transaction *tr, qint64 KeepID)
{
    fb::VarArr params;
    const QString sql = BuildSQL(false, params);
    ReloadJournal(TaThis, tr, sql, params, [&] { AfterLoad(KeepID); });
}

void TContactsJournal::Load(qint64 KeepID)
{
    // The scope is opened for reading, so there is no Commit here, unlike in the writes.
    fb::WorkScope scope(DM()->GetDB(), false);
    Load(scope.transaction(), KeepID);
}

void TContactsJournal::AfterLoad(qint64 KeepID)
{
    if (!TaThis.Active())
        return;
    // The handlers read whichever row of TaThis is current when the text is asked for. They
    // capture this, so the journal has to stay at the same address while they are in use.
    if (Field *f = TaThis.FindField(QStringLiteral("TEXT_PARENT")))
        f->OnGetText = [this](const Field &, bool) {
            return TextParent(TaThis.FieldByName(QStringLiteral("DATE_DOC_parent"))->Value(),
                              TaThis.FieldByName(QStringLiteral("TIME_DOC_parent"))->Value(),
                              TaThis.FieldByName(QStringLiteral("INFO_parent"))->Value());
        };
    if (Field *f = TaThis.FindField(QStringLiteral("TIME_CONTRACT")))
        f->OnGetText = [this](const Field &, bool) {
            return TimeContract(TaThis.FieldByName(QStringLiteral("TIME_START_contract"))->Value(),
                                TaThis.FieldByName(QStringLiteral("TIME_END_contract"))->Value());
        };
    if (Field *f = TaThis.FindField(QStringLiteral("TIME_DOC")))
        f->DisplayFormat = QStringLiteral("hh:nn");
    if (Field *f = TaThis.FindField(QStringLiteral("REGDT_RESULT")))
        f->DisplayFormat = QStringLiteral("dd/mm/yyyy hh:nn");
    if (Field *f = TaThis.FindField(QStringLiteral("ISCOMMON_contract_type")))
        f->DisplayFormat = QStringLiteral("V;; ;");
    if (Field *f = TaThis.FindField(QStringLiteral("SUMMARY_contract")))
        f->DisplayFormat = QStringLiteral(",0.00##;; ;");
    // Sort before positioning, so that First lands on the first row of the chosen order. The
    // search by ID then moves on from there when a row is to be kept.
    ApplyOrder();
    TaThis.First();
    if (KeepID != 0)
        TaThis.Locate(QStringLiteral("ID"), Variant(KeepID));
}

void TContactsJournal::Open(bool RefreshFULL, qint64 ID)
{
    if (RefreshFULL || ID == 0 || !TaThis.Active())
        Load(ID);
    else
        RefreshOne(ID);
}

// ID as the last key gives contacts with the same date and time a fixed order.
void TContactsJournal::ApplyOrder() { ApplyJournalOrder(TaThis, Order == 1, QStringLiteral("DATE_DOC;TIME_DOC;ID")); }

void TContactsJournal::RefreshOne(qint64 ID)
{
    // A single row can only be merged into an open list, so a closed one gets a full load with ID
    // as the row to keep.
    if (!TaThis.Active()) {
        Load(ID);
        return;
    }
    fb::VarArr params;
    const QString sql = BuildSQL(true, params, ID);
    RefreshJournalRow(TaThis, [] { return DM()->CreateFibTransaction(false, false); }, sql, params, ID);
}

// 0 stands for no current row. Passed on to Load it means that no row is to be kept, and Open
// answers it with a full load.
qint64 TContactsJournal::CurrentID() const
{
    if (!TaThis.Active() || TaThis.IsEmpty())
        return 0;
    return TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt();
}

// Looks at the row as it was last read: after MarkDone or RemoveMark the answer changes once the
// row has been refreshed.
bool TContactsJournal::IsDone() const
{
    if (!TaThis.Active() || TaThis.IsEmpty())
        return false;
    return !TaThis.FieldByName(QStringLiteral("ID_RESULT"))->IsNull();
}

// Without a current row the defaults come back: zero dates and IDs, no time and an empty text. A
// Null time leaves HasTime false, and ContactParams turns that back into Null on saving.
TContactValues TContactsJournal::CurrentValues() const
{
    TContactValues v;
    if (!TaThis.Active() || TaThis.IsEmpty())
        return v;
    auto fld = [this](const char *n) { return TaThis.FieldByName(QString::fromLatin1(n)); };
    v.DateDoc = fld("DATE_DOC")->IsNull() ? 0 : fld("DATE_DOC")->AsDateTime();
    v.HasTime = !fld("TIME_DOC")->IsNull();
    v.TimeDoc = v.HasTime ? fld("TIME_DOC")->AsDateTime() : 0;
    v.OrgID = fld("ID_ORGS")->AsLargeInt();
    v.ManagerID = fld("ID_MANAGER")->AsLargeInt();
    v.ContactTypeID = fld("ID_CONTACT_TYPES")->AsLargeInt();
    v.Info = fld("INFO")->AsString();
    return v;
}

// Returns the ID the insert reports, which a caller can hand to Open to show the new row.
qint64 TContactsJournal::Add(const TContactValues &Values)
{
    fb::WorkScope scope(DM()->GetDB(), true);
    const Variant id = fb::QueryValue(scope.transaction(), kInsertSQL, ContactParams(Values));
    scope.Commit();
    return id.toInt64();
}

// Overwrites all six columns, so Values must be complete; a field left at its default clears an
// ID, the time or the text.
void TContactsJournal::Edit(qint64 ID, const TContactValues &Values)
{
    fb::VarArr p = ContactParams(Values);
    p.push_back(Variant(ID));
    RunWrite(kUpdateSQL, p);
}

qint64 TContactsJournal::Copy(qint64 OldID, const TContactValues &Values, bool CloseOld)
{
    fb::WorkScope scope(DM()->GetDB(), true);
    // The mark and the insert below share one scope with a single Commit at the end. Splitting
    // them could leave the old contact closed without a successor.
    if (CloseOld)
        fb::QueryValue(scope.transaction(), kMarkSQL, {Variant(OldID), Variant(kMovedText)});
    fb::VarArr p{Variant(OldID)};
    for (const Variant &v : ContactParams(Values))
        p.push_back(v);
    const Variant id = fb::QueryValue(scope.transaction(), kCopySQL, p);
    scope.Commit();
    return id.toInt64();
}

// A blank result still marks the contact done, since the mark is the row itself and not its text.
// Marking again replaces the earlier text.
void TContactsJournal::MarkDone(qint64 ID, const QString &InfoResult) { RunWrite(kMarkSQL, {Variant(ID), TextOrNull(InfoResult)}); }

// The result text lives in the row of the mark and goes with it.
void TContactsJournal::RemoveMark(qint64 ID) { RunWrite(kUnmarkSQL, {Variant(ID)}); }

void TContactsJournal::Delete(qint64 ID) { RunWrite(kDeleteSQL, {Variant(ID)}); }

void TContactsJournal::SetInfo(qint64 ID, const QString &Info) { RunWrite(kInfoSQL, {TextOrNull(Info), Variant(ID)}); }

// Clearing the text leaves the mark in place with a Null result; RemoveMark is the way to undo it.
void TContactsJournal::SetInfoResult(qint64 ID, const QString &InfoResult)
{
    RunWrite(kInfoResultSQL, {TextOrNull(InfoResult), Variant(ID)});
}

// With "." as separator, 5 March 2024, 14:30 and "call" give "05.03.2024 14:30: call". Without a
// time and a text just "05.03.2024" remains.
QString TContactsJournal::TextParent(const Variant &Date, const Variant &Time, const Variant &Info, const FormatSettings &Fs)
{
    if (Date.isNullOrEmpty())
        return QString();
    int y = 0, m = 0, d = 0;
    dt::DecodeDate(Date.toDateTime(), y, m, d);
    const QChar sep = Fs.DateSeparator;
    QString s = QStringLiteral("%1%2%3%4%5")
                    .arg(d, 2, 10, QLatin1Char('0'))
                    .arg(sep)
                    .arg(m, 2, 10, QLatin1Char('0'))
                    .arg(sep)
                    .arg(y, 4, 10, QLatin1Char('0'));
    if (!TimeIsZero(Time))
        s += QLatin1Char(' ') + HourMinutes(Time.toDateTime());
    const QString info = Info.isNullOrEmpty() ? QString() : Info.toString();
    if (!info.isEmpty())
        s += QStringLiteral(": ") + info;
    return s;
}

// 09:00 and 18:00 give "09:00 - 18:00", a start alone "09:00 - ", an end alone " - 18:00", and
// neither an empty text. A time of 00:00 counts as not set.
QString TContactsJournal::TimeContract(const Variant &Start, const Variant &End)
{
    QString s;
    const bool start = !TimeIsZero(Start);
    if (start)
        s = HourMinutes(Start.toDateTime()) + QStringLiteral(" - ");
    if (!TimeIsZero(End)) {
        if (!start)
            s += QStringLiteral(" - ");
        s += HourMinutes(End.toDateTime());
    }
    return s;
}

TContactsJournal::TClientInfo TContactsJournal::ClientInfo(qint64 OrgID)
{
    TClientInfo r;
    if (OrgID == 0)
        return r;
    const fb::VarArr v = DM()->QueryValues(
        QStringLiteral("select id_manager, telephone, telephone_home, telephone_mobile from orgs where id = :id"), {Variant(OrgID)});
    // Fewer than four values means there is no client row to read, so the result keeps manager 0
    // and no telephones.
    if (v.size() < 4)
        return r;
    r.ManagerID = v[0].isNullOrEmpty() ? 0 : v[0].toInt64();
    QStringList lines;
    // An empty number still takes its line, so the position tells which telephone it is: without a
    // home number the second of the three lines is blank.
    for (size_t i = 1; i < 4; ++i)
        lines << (v[i].isNullOrEmpty() ? QString() : v[i].toString());
    r.Phones = lines.join(QStringLiteral("\r\n"));
    return r;
}
