#pragma once
// The data module's part in the exchange between databases: the database's identity in the
// exchange network, the register of processed GUIDs, the marks of sent and confirmed packages,
// the row-version counter and its daily marks, and the processing errors of mail messages, on
// UIBDB or the main connection. One per data module (the module's Exchange()), given the
// module's connections and their prepared reads; database errors raise.
#include "DMQueries.h"

class TExchangeMarks
{
public:
    explicit TExchangeMarks(TCustomDM &Connections) : FConnections(Connections) {}

    // ---- identity in the exchange network (read once after every connect)
    qint64 MyID();
    TSTIDTypes MyType();
    TSubscriberProperties FindSubscriber(qint64 ID);
    TSubscriberProperties FindSubscriber(const QString &EMAIL);
    QString MyStringIdentity();
    QString MyName() { return MyStringIdentity(); }
    qint64 CachedMyID() const { return FMyID; }
    // The identity is read again on next use (after every connect).
    void ForgetMyID() { FMyID = -1; }

    // The message of the processing error (a type-0 row) of a mail message; empty when none.
    QString GetMailProcessingError(qint64 MsgId);

    // ---- the register of processed GUIDs
    qint64 GUID_CHECK_FIND_ID(const QString &GUID, DateTime &REGDT_DELETED, QString &COMMENTS);
    bool GUID_CHECK_FIND(const QString &GUID);
    bool GUID_CHECK_FIND(const QString &GUID, DateTime &REGDT_DELETED);
    bool GUID_CHECK_FIND(const QString &GUID, QString &COMMENTS);
    bool GUID_CHECK_FIND(const QString &GUID, DateTime &REGDT_DELETED, QString &COMMENTS);
    // 0 (false) when the GUID is registered already; REGDT_DELETED 0 and empty COMMENTS: Null.
    qint64 GUID_CHECK_ADD_ID(const QString &GUID, DateTime REGDT_DELETED, const QString &COMMENTS);
    bool GUID_CHECK_ADD(const QString &GUID, DateTime REGDT_DELETED, const QString &COMMENTS);
    bool GUID_CHECK_DELETE(const QString &GUID);

    // ---- exchange marks and row versions
    void SavePackageSyncTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType, qint64 Value,
                             DateTime TimeValue);
    // id_org 0 reads the row without an organisation; no row gives 0.
    qint64 GetPackageSyncTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType);
    DateTime GetPackageSyncTimeAsDateTime(const QString &PackageType, qint64 id_org, TSyncTimeType SyncTimeType);
    void SaveSRVTableSyncTime(const QString &p_Name, DateTime Value);
    DateTime GetSRVTableSyncTime(const QString &Name);
    // Makes sure the row-version mark of the day before Now exists (another workstation
    // writing it at the same moment counts as done).
    void SaveYesterdaySID();
    void SaveYesterdaySID(DateTime Now);
    // The first row version of the day Adate: its mark, else the next later one, else 0.
    qint64 GetSIDForDate(DateTime Adate);
    // The highest row version given out so far; TR null: a read transaction of its own.
    qint64 GetMaxSID(fb::Transaction *TR = nullptr);

private:
    TCustomDM &FConnections;
    qint64 FMyID = -1;
    TSTIDTypes FMyType = TSTIDTypes::stNone;
};
