// Marks of the exchange between databases, the row-version counter and its daily marks, the
// row-count estimate and the small helpers several forms share.
#include "DM.h"

#include "BoxTypeName.h"
#include "FbOneCall.h"
#include "FibHelpers.h"
#include "MemDataSet.h"
#include "PriceDivision.h"
#include "UibHelpers.h"
#include "zvDB.h"

namespace {

// SavePackageSyncTime lists its values in the order of these parameters; a change here has to be
// made there too.
const char SavePackageSyncSQL[] =
    "execute procedure save_package_sync_time  (:package_type,:id_org,:sync_type,:sync_sid, :sync_time)";
// id_org 0 stands for the row without an organisation
const char PackageSyncOrgSQL[] = "select * from sync where package_type = :package_type and id_org = :id_org";
// A separate text is needed because in SQL a comparison with null is never true, so "id_org =
// :id_org" could not find this row.
const char PackageSyncNoOrgSQL[] = "select * from sync where package_type = :package_type and id_org is null";
const char SaveTradeSyncSQL[] = "execute procedure save_trade_sync_time  (:p_name,:sync_time)";
const char TradeSyncSQL[] = "select sync_time from sync_trade where name = :name";
const char SidMarkCountSQL[] = "select count(*) from sid_date where sdate = :prev_date";
// A step of 0 makes gen_id return the counter's current value without advancing it.
const char SidMarkInsertSQL[] =
    "insert into sid_date (sdate, sid) values (:sdate, (select gen_id(gen_super, 0) from rdb$Database))";
const char SidOfDaySQL[] = "select sid from sid_date where sdate = :dt";
// min over no rows still returns one row holding null, which GetSIDForDate turns into 0.
const char SidOfLaterDaySQL[] = "select min(sid) from sid_date where sdate > :dt";
const char MaxSidSQL[] = "select sid from get_max_sid";
const char PrimaryIndexSQL[] =
    "select constr.rdb$index_name from rdb$relations rel join  RDB$RELATION_CONSTRAINTS constr"
    " on constr.rdb$relation_name = rel.rdb$relation_name and constr.rdb$constraint_type = 'PRIMARY KEY'"
    " where rel.RDB$SYSTEM_FLAG = 0 and rel.rdb$relation_name = :TABLENAME";
const char IndexSelectivitySQL[] = "select ind.rdb$statistics from rdb$indices ind where ind.rdb$index_name = :tablename";

// Only sttSended selects the plain columns; every other value of the type selects the confirmed
// ones.
bool confirmedPair(TSyncTimeType t) { return t != sttSended; }

// The mark row of a package type and organisation: the two values of the wanted pair.
VarArr packageSyncPair(fb::Database *db, const QString &PackageType, qint64 id_org, TSyncTimeType t)
{
    MemDataSet row;
    if (id_org != 0)
        uib::UIBReadQueryDB(&row, QString::fromLatin1(PackageSyncOrgSQL), {Variant(PackageType), Variant(id_org)}, db);
    else
        uib::UIBReadQueryDB(&row, QString::fromLatin1(PackageSyncNoOrgSQL), {Variant(PackageType)}, db);
    if (row.IsEmpty())
        return {};
    // The confirmed pair lives in the same row under an "ack_" prefix: ack_sync_sid and
    // ack_sync_time instead of sync_sid and sync_time. Callers rely on the order, number first and
    // time second, and on an empty array for a missing row.
    const QString prefix = confirmedPair(t) ? QStringLiteral("ack_") : QString();
    return {row.FieldByName(prefix + QStringLiteral("sync_sid"))->Value(),
            row.FieldByName(prefix + QStringLiteral("sync_time"))->Value()};
}

} // namespace

void TDM::SavePackageSyncTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType, qint64 Value,
                              DateTime TimeValue)
{
    uib::UIBExecSQL(QString::fromLatin1(SavePackageSyncSQL),
                    {Variant(PackageType), id_org == 0 ? Variant::null() : Variant(id_org), Variant(confirmedPair(SyncTimeType) ? 1 : 0), Variant(Value),
                     Variant::fromDateTime(TimeValue)},
                    FUIBDB);
}

qint64 TDM::GetPackageSyncTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType)
{
    const VarArr pair = packageSyncPair(FUIBDB, PackageType, id_org, SyncTimeType);
    // The test for an empty array comes first, since without a row there is no element 0 to look
    // at. A missing mark and a null one both read as 0.
    return pair.empty() || pair[0].isNullOrEmpty() ? 0 : pair[0].toInt64();
}

DateTime TDM::GetPackageSyncTimeAsDateTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType)
{
    const VarArr pair = packageSyncPair(FUIBDB, PackageType, id_org, SyncTimeType);
    return pair.empty() || pair[1].isNullOrEmpty() ? 0 : pair[1].toDouble();
}

void TDM::SaveSRVTableSyncTime(const QString &p_Name, DateTime Value)
{
    uib::UIBExecSQL(QString::fromLatin1(SaveTradeSyncSQL), {Variant(p_Name), Variant::fromDateTime(Value)}, FUIBDB);
}

DateTime TDM::GetSRVTableSyncTime(const QString &Name)
{
    const Variant v = uib::UIBQueryValueDB(QString::fromLatin1(TradeSyncSQL), {Variant(Name)}, FUIBDB);
    return v.isNullOrEmpty() ? 0 : v.toDouble();
}

void TDM::SaveYesterdaySID() { SaveYesterdaySID(dt::Now()); }

// Stores the row-version counter once per day under yesterday's date. The first call of a day does
// the work; later ones find the mark and leave, so the mark holds the counter as it stood at that
// first call.
void TDM::SaveYesterdaySID(DateTime Now)
{
    // A DateTime counts days, so subtracting 1 goes back one day, and DateOf drops the time: a
    // call at 09:30 on the 5th gives midnight of the 4th. All calls of one day thus ask for the
    // same key.
    const Variant yesterday = Variant::fromDateTime(dt::DateOf(Now - 1));
    // Asked twice: before the insert, and after a failed one to tell a lost race from a real
    // error.
    auto marked = [&] {
        return uib::UIBQueryValueDB(QString::fromLatin1(SidMarkCountSQL), {yesterday}, FUIBDB).toInt64() > 0;
    };
    if (marked())
        return;
    try {
        // A waiting transaction: an insert of the same day by another workstation that is not
        // committed yet decides first.
        fb::Transaction tr(nullptr, FUIBDB);
        uib::SetUIBTransactionParams(&tr, true, false, true);
        uib::UIBExecSQLTransaction(QString::fromLatin1(SidMarkInsertSQL), {yesterday}, &tr);
    } catch (const EDatabaseError &) {
        // Two workstations connecting together both find no mark; the one whose insert loses
        // on the unique date has nothing left to do.
        if (!marked())
            throw;
    }
}

qint64 TDM::GetSIDForDate(DateTime Adate)
{
    // The mark dated the day before holds the counter from which Adate's own changes start: for
    // the 10th, the mark of the 9th is read.
    Variant v = uib::UIBQueryValueDB(QString::fromLatin1(SidOfDaySQL), {Variant::fromDateTime(dt::DateOf(Adate - 1))}, FUIBDB);
    if (v.isNullOrEmpty())
        v = uib::UIBQueryValueDB(QString::fromLatin1(SidOfLaterDaySQL), {Variant::fromDateTime(dt::DateOf(Adate))}, FUIBDB);
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

qint64 TDM::GetMaxSID(fb::Transaction *TR)
{
    // With a transaction given, the value is read inside it, in step with what the caller sees
    // there; otherwise the query runs on FUIBDB by itself.
    const Variant v = TR ? uib::UIBQueryValue(QString::fromLatin1(MaxSidSQL), {}, TR)
                         : uib::UIBQueryValueDB(QString::fromLatin1(MaxSidSQL), {}, FUIBDB);
    return v.isNullOrEmpty() ? 0 : v.toInt64();
}

// Estimates the number of rows without counting them. Index selectivity is 1 divided by the number
// of distinct keys, and primary keys are distinct, so its inverse is the row count: 0.0004 gives
// 2500. The result is -1 when no primary key index is found. The figure is as old as the index
// statistics, unless CheckStatistics has them recomputed first.
qint64 TDM::GetFastTableRecordCount(const QString &TableName, bool CheckStatistics)
{
    qint64 result = -1;
    fb::RunOnDatabase(FUIBDB, true, [&](fb::Transaction *tr) {
        const Variant index = fb::QueryValue(tr, QString::fromLatin1(PrimaryIndexSQL), {Variant(TableName)});
        if (index.isNullOrEmpty())
            return;
        // System tables pad names with blanks, which must go before the name is quoted into a
        // statement.
        const QString indexName = index.toString().trimmed();
        if (CheckStatistics)
            fb::QueryValue(tr, QStringLiteral(" set statistics index ") + fib::QuoteIdentifier(indexName), {});
        const double x = fb::QueryValue(tr, QString::fromLatin1(IndexSelectivitySQL), {Variant(indexName)}).toDouble();
        // A statistic of 0 is reported as 0 rows; dividing by it would give infinity, which cannot
        // be rounded to a count.
        result = x == 0 ? 0 : qRound64(1 / x);
    });
    return result;
}

void TDM::StdMemoFieldGetText(Field *Sender, QString &Text, bool DisplayText)
{
    // With DisplayText false, Text is left as it came.
    if (DisplayText && Sender)
        Text = TClassMemoTExt::TableMemoFieldNoCRGetText(*Sender, DisplayText);
}

// The leading :: picks the free function; without it the method would call itself endlessly. The
// same holds for the next one.
QString TDM::BoxTypeName(int BoxType) { return ::BoxTypeName(BoxType); }
Currency TDM::RoundPriceForDivision(int N, Currency Value) { return ::RoundPriceForDivision(N, Value); }
