// The data module's part in the exchange between databases: the identity in the exchange
// network, the marks of packages, the row-version counter and its daily marks, the processed
// GUIDs and the processing errors of mail messages.
#include "ExchangeMarks.h"

#include "zvVariants.h"

#include "FbOneCall.h"
#include "FibHelpers.h"
#include "MemDataSet.h"
#include "UibHelpers.h"
#include "zvDB.h"

namespace {

const char SavePackageSyncSQL[] =
    "execute procedure save_package_sync_time  (:package_type,:id_org,:sync_type,:sync_sid, :sync_time)";
// id_org 0 stands for the row without an organisation
const char PackageSyncOrgSQL[] = "select * from sync where package_type = :package_type and id_org = :id_org";
// In SQL a comparison with Null is never true, so "id_org = :id_org" could not find the row
// without an organisation; it needs a text of its own.
const char PackageSyncNoOrgSQL[] = "select * from sync where package_type = :package_type and id_org is null";
const char SaveTradeSyncSQL[] = "execute procedure save_trade_sync_time  (:p_name,:sync_time)";
const char TradeSyncSQL[] = "select sync_time from sync_trade where name = :name";
const char SidMarkCountSQL[] = "select count(*) from sid_date where sdate = :prev_date";
// A step of 0 makes gen_id return the counter's present value without moving it on, so writing a
// mark uses up no row version. rdb$Database has exactly one row, which makes the inner select a
// single value.
const char SidMarkInsertSQL[] =
    "insert into sid_date (sdate, sid) values (:sdate, (select gen_id(gen_super, 0) from rdb$Database))";
const char SidOfDaySQL[] = "select sid from sid_date where sdate = :dt";
// An aggregate over no rows still returns one row, holding Null, so the caller has to test the
// value and not just whether a row came back.
const char SidOfLaterDaySQL[] = "select min(sid) from sid_date where sdate > :dt";
const char MaxSidSQL[] = "select sid from get_max_sid";

// Each value except sttSended counts as confirmed. The same test picks the flag written by
// SavePackageSyncTime and the columns read by packageSyncPair, so both directions stay in step as
// long as they share it.
bool confirmedPair(TSyncTimeType t) { return t != sttSended; }

// The mark row of a package type and organisation: the two values of the wanted pair.
VarArr packageSyncPair(fb::Database *db, const QString &PackageType, qint64 id_org, TSyncTimeType t)
{
    MemDataSet row;
    if (id_org != 0)
        uib::UIBReadQueryDB(&row, QString::fromLatin1(PackageSyncOrgSQL), {Variant(PackageType), Variant(id_org)}, db);
    else
        uib::UIBReadQueryDB(&row, QString::fromLatin1(PackageSyncNoOrgSQL), {Variant(PackageType)}, db);
    // An empty array tells the getters that there is no mark row; they must test for it before
    // indexing.
    if (row.IsEmpty())
        return {};
    // sttSended reads sync_sid and sync_time; the other values read ack_sync_sid and ack_sync_time
    // from the same row.
    const QString prefix = confirmedPair(t) ? QStringLiteral("ack_") : QString();
    // The order matters: GetPackageSyncTime takes element 0 and GetPackageSyncTimeAsDateTime
    // element 1.
    return {row.FieldByName(prefix + QStringLiteral("sync_sid"))->Value(),
            row.FieldByName(prefix + QStringLiteral("sync_time"))->Value()};
}

const char MailErrorSQL[] = "select msg from notify_logs where id_mail_messages = :msgid and NOTIFY_LOG_TYPE = 0";
const char GuidFindSQL[] = "select id, regdt_deleted, comments from GUID_CHECK where GUID = :GUID";
// The returned id becomes the result of GUID_CHECK_ADD_ID.
const char GuidAddSQL[] =
    "insert into GUID_CHECK (GUID,REGDT_DELETED,COMMENTS) values (:GUID,:REGDT_DELETED,:COMMENTS) returning(id)";
const char GuidDeleteSQL[] = "delete from GUID_CHECK where ID = :ID";

} // namespace

void TExchangeMarks::SavePackageSyncTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType, qint64 Value,
                              DateTime TimeValue)
{
    // Organisation 0 is written as Null, which is what the "is null" query of packageSyncPair
    // looks for; a stored 0 would not be found again. The third parameter is 1 for the confirmed
    // pair and 0 for the sent one.
    uib::UIBExecSQL(QString::fromLatin1(SavePackageSyncSQL),
                    {Variant(PackageType), id_org == 0 ? Variant::null() : Variant(id_org), Variant(confirmedPair(SyncTimeType) ? 1 : 0), Variant(Value),
                     Variant::fromDateTime(TimeValue)},
                    FConnections.GetDB());
}

qint64 TExchangeMarks::GetPackageSyncTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType)
{
    const VarArr pair = packageSyncPair(FConnections.GetDB(), PackageType, id_org, SyncTimeType);
    // The test for an empty array must come first, since pair[0] does not exist without a row. A
    // Null mark and a missing row both give 0.
    return pair.empty() || pair[0].isNullOrEmpty() ? 0 : pair[0].toInt64();
}

DateTime TExchangeMarks::GetPackageSyncTimeAsDateTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType)
{
    const VarArr pair = packageSyncPair(FConnections.GetDB(), PackageType, id_org, SyncTimeType);
    return pair.empty() || pair[1].isNullOrEmpty() ? 0 : pair[1].toDouble();
}

void TExchangeMarks::SaveSRVTableSyncTime(const QString &p_Name, DateTime Value)
{
    uib::UIBExecSQL(QString::fromLatin1(SaveTradeSyncSQL), {Variant(p_Name), Variant::fromDateTime(Value)}, FConnections.GetDB());
}

DateTime TExchangeMarks::GetSRVTableSyncTime(const QString &Name)
{
    // A name without a row and a row with an empty time both come back as 0, so callers cannot
    // tell them apart.
    const Variant v = uib::UIBQueryValueDB(QString::fromLatin1(TradeSyncSQL), {Variant(Name)}, FConnections.GetDB());
    return v.isNullOrEmpty() ? 0 : v.toDouble();
}

void TExchangeMarks::SaveYesterdaySID() { SaveYesterdaySID(dt::Now()); }

void TExchangeMarks::SaveYesterdaySID(DateTime Now)
{
    // DateTime counts in days, so subtracting 1 goes back one day, and DateOf drops the time: 10
    // March 14:30 becomes 9 March. The check and the insert share this value and therefore speak
    // of the same row.
    const Variant yesterday = Variant::fromDateTime(dt::DateOf(Now - 1));
    // A function rather than a stored result, because the question is asked again after a failed
    // insert, when the answer may have changed.
    auto marked = [&] {
        return uib::UIBQueryValueDB(QString::fromLatin1(SidMarkCountSQL), {yesterday}, FConnections.GetDB()).toInt64() > 0;
    };
    if (marked())
        return;
    try {
        // A waiting transaction: an insert of the same day by another workstation that is not
        // committed yet decides first.
        fb::Transaction tr(nullptr, FConnections.GetDB());
        uib::SetUIBTransactionParams(&tr, true, false, true);
        uib::UIBExecSQLTransaction(QString::fromLatin1(SidMarkInsertSQL), {yesterday}, &tr);
    } catch (const EDatabaseError &) {
        // Two workstations connecting together both find no mark; the one whose insert loses
        // on the unique date has nothing left to do.
        if (!marked())
            throw;
    }
}

qint64 TExchangeMarks::GetSIDForDate(DateTime Adate)
{
    // SaveYesterdaySID files the counter under the day before the one on which it runs, so the
    // start of a day is found under the previous date: for 10 March the mark of 9 March is read.
    Variant v = uib::UIBQueryValueDB(QString::fromLatin1(SidOfDaySQL), {Variant::fromDateTime(dt::DateOf(Adate - 1))}, FConnections.GetDB());
    if (v.isNullOrEmpty())
        v = uib::UIBQueryValueDB(QString::fromLatin1(SidOfLaterDaySQL), {Variant::fromDateTime(dt::DateOf(Adate))}, FConnections.GetDB());
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

qint64 TExchangeMarks::GetMaxSID(fb::Transaction *TR)
{
    const Variant v = TR ? uib::UIBQueryValue(QString::fromLatin1(MaxSidSQL), {}, TR)
                         : uib::UIBQueryValueDB(QString::fromLatin1(MaxSidSQL), {}, FConnections.GetDB());
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}


qint64 TExchangeMarks::MyID()
{
    // -1 means not read yet, and ForgetMyID puts it back. A missing STID is kept as 0, which
    // differs from -1 and so is not read again; FindSubscriber takes that 0 for the main database.
    if (FMyID == -1)
        FMyID = AsInt64(FConnections.GET_DB_VARS(QStringLiteral("STID")), 0);
    return FMyID;
}

TSTIDTypes TExchangeMarks::MyType()
{
    MyID();
    return FMyType;
}

// A nonzero ID is looked up in STID_STORAGES, while 0 describes the main database, built from
// fixed values and the main_address variable without a table row. An ID that is not found raises
// nothing: the result is then a TSubscriberProperties as its defaults leave it.
TSubscriberProperties TExchangeMarks::FindSubscriber(qint64 ID)
{
    TSubscriberProperties r;
    if (ID != 0) {
        const VarArr row = FConnections.UIB().QueryValues(
            QStringLiteral("select id, isdisabled, zentar_mail, regdt From STID_STORAGES where id = :id"), {ID}, nullptr);
        if (!row.empty()) {
            r.ID = AsInt64(row[0], -1);
            // The column says disabled and the field says enabled, hence the comparison with 0.
            // Null is read as 0, so such a storage counts as enabled.
            r.Enabled = AsInteger(row[1], 0) == 0;
            r.main_mail = AsString(row[2]);
            r.regdt = row[3].isNullOrEmpty() ? 0 : row[3].toDateTime();
            r.DBType = TSTIDTypes::stStorage;
            r.TypeCode = QStringLiteral("STOR");
        }
        return r;
    }
    r.ID = 0;
    r.Name = QStringLiteral("Peloria2");
    r.Enabled = true;
    // A failure to read the address must not lose the rest of the description, so it only leaves
    // the mail address empty.
    try {
        r.main_mail = AsString(FConnections.GET_DB_VARS(QStringLiteral("main_address")));
    } catch (...) {
        r.main_mail.clear();
    }
    r.regdt = dt::EncodeDate(2011, 1, 1);
    r.DBType = TSTIDTypes::stMain;
    r.TypeCode = QStringLiteral("MAIN");
    return r;
}

TSubscriberProperties TExchangeMarks::FindSubscriber(const QString &EMAIL)
{
    // Trimming and upper case make the comparison with the main address independent of letter case
    // and of blanks around the given address.
    const QString mail = EMAIL.trimmed().toUpper();
    // A blank address or one that is not found is passed on as -1 and not as 0, because 0 would
    // return the main database.
    if (mail.isEmpty())
        return FindSubscriber(qint64(-1));
    if (mail == AsString(FConnections.GET_DB_VARS(QStringLiteral("main_address"))).toUpper())
        return FindSubscriber(qint64(0));
    const Variant id = FConnections.QueryValue(QStringLiteral("select id From subscriber where zentar_mail = :email"), {EMAIL}, nullptr);
    if (id.isNullOrEmpty())
        return FindSubscriber(qint64(-1));
    return FindSubscriber(id.toInt64());
}

QString TExchangeMarks::MyStringIdentity() { return FindSubscriber(MyID()).Name; }

QString TExchangeMarks::GetMailProcessingError(qint64 MsgId)
{
    return uib::UIBQueryValueDB(QString::fromLatin1(MailErrorSQL), {Variant(MsgId)}, FConnections.GetDB()).toString();
}

// ---------------------------------------------------------------------------------------------
// GUID register

qint64 TExchangeMarks::GUID_CHECK_FIND_ID(const QString &GUID, DateTime &REGDT_DELETED, QString &COMMENTS)
{
    // Both outputs are reset before the query, so a GUID that is not found leaves 0 and an empty
    // text instead of the caller's old values. The result 0 means not found, and the
    // GUID_CHECK_FIND overloads rest on that.
    REGDT_DELETED = 0;
    COMMENTS.clear();
    const VarArr row = uib::UIBQueryValuesDB(QString::fromLatin1(GuidFindSQL), {Variant(GUID)}, FConnections.GetDB());
    if (row.empty())
        return 0;
    REGDT_DELETED = row[1].isNullOrEmpty() ? 0 : row[1].toDouble();
    COMMENTS = row[2].toString();
    return row[0].toInt64();
}

bool TExchangeMarks::GUID_CHECK_FIND(const QString &GUID)
{
    DateTime d;
    QString c;
    return GUID_CHECK_FIND_ID(GUID, d, c) != 0;
}

bool TExchangeMarks::GUID_CHECK_FIND(const QString &GUID, DateTime &REGDT_DELETED)
{
    QString c;
    return GUID_CHECK_FIND_ID(GUID, REGDT_DELETED, c) != 0;
}

bool TExchangeMarks::GUID_CHECK_FIND(const QString &GUID, QString &COMMENTS)
{
    DateTime d;
    return GUID_CHECK_FIND_ID(GUID, d, COMMENTS) != 0;
}

bool TExchangeMarks::GUID_CHECK_FIND(const QString &GUID, DateTime &REGDT_DELETED, QString &COMMENTS)
{
    return GUID_CHECK_FIND_ID(GUID, REGDT_DELETED, COMMENTS) != 0;
}

qint64 TExchangeMarks::GUID_CHECK_ADD_ID(const QString &GUID, DateTime REGDT_DELETED, const QString &COMMENTS)
{
    if (GUID_CHECK_FIND(GUID))
        return 0;
    // Null stands for "no date" and "no comment" in the table; GUID_CHECK_FIND_ID turns them back
    // into 0 and an empty text, so the values survive the round trip.
    return FConnections.ExecSQL(QString::fromLatin1(GuidAddSQL),
                   {Variant(GUID), REGDT_DELETED == 0 ? Variant::null() : Variant::fromDateTime(REGDT_DELETED),
                    COMMENTS.isEmpty() ? Variant::null() : Variant(COMMENTS)}, nullptr)
        .toInt64();
}

bool TExchangeMarks::GUID_CHECK_ADD(const QString &GUID, DateTime REGDT_DELETED, const QString &COMMENTS)
{
    return GUID_CHECK_ADD_ID(GUID, REGDT_DELETED, COMMENTS) != 0;
}

bool TExchangeMarks::GUID_CHECK_DELETE(const QString &GUID)
{
    DateTime d;
    QString c;
    // The row is deleted by its id, so it is looked up first; that lookup also supplies the false
    // for a GUID that is not registered.
    const qint64 id = GUID_CHECK_FIND_ID(GUID, d, c);
    if (id == 0)
        return false;
    FConnections.ExecSQL(QString::fromLatin1(GuidDeleteSQL), {Variant(id)}, nullptr);
    return true;
}
