// The data module's services over what they are handed alone: the connections of the data layer
// (no program data module exists, so a service that reached for one fails), one attachment, the
// settings and a sibling.
#include "DBCatalog.h"
#include "DBEvents.h"
#include "DMQueries.h"
#include "ExchangeMarks.h"
#include "HttpLink.h"
#include "MarkService.h"
#include "MarkStatus.h"
#include "NamedLocks.h"
#include "RefLookups.h"
#include "StockService.h"

#include "EventLoopWait.h"
#include "FBUserProgram.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <tuple>

// Runs the services on a bare TCustomDM connection and a settings object built over it, without a
// TDM. Results are mostly read back through a second attachment, so a check passes only when the
// service has committed its work. That attachment also plays the other workstation for locks and
// events. The settings object depends on the connection, which sets the order of creation and
// release.
class core_DMServices : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        FPort = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(FPort);
        UserProgram()->Clear();
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        UserProgram()->SetID(7);
        FConnections = std::make_unique<TCustomDM>();
        // Database and user are filled in before Connect, and the settings object is created only
        // afterwards, over the connected database.
        FConnections->DatabaseName = path();
        FConnections->FCurrentUserID = 7;
        FConnections->Connect(false);
        FIni = std::make_unique<TMyDBIniFile>(FConnections->GetFibDB());
    }
    void TearDown() override
    {
        // The settings object was given the database of FConnections, so it is released first.
        FIni.reset();
        FConnections.reset();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        DbTest::TearDown();
    }
    Variant value(const QString &sql, const fb::VarArr &params = {}) { return uib::UIBQueryValueDB(sql, params, Other()); }

    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::unique_ptr<TCustomDM> FConnections;
    std::unique_ptr<TMyDBIniFile> FIni;
};

TEST_F(core_DMServices, EachWorksOnWhatItIsHandedWithNoDataModule)
{
    ASSERT_EQ(DM(), nullptr);
    TCustomDM &c = *FConnections;

    TExchangeMarks exchange(c);
    EXPECT_TRUE(exchange.GUID_CHECK_ADD(QStringLiteral("G-1"), 0, QStringLiteral("первый")));
    // The repeated call returns false and leaves the stored comment alone: the search below still
    // finds the first text, not the empty one.
    EXPECT_FALSE(exchange.GUID_CHECK_ADD(QStringLiteral("G-1"), 0, QString())) << "registered already";
    QString comments;
    EXPECT_TRUE(exchange.GUID_CHECK_FIND(QStringLiteral("G-1"), comments));
    EXPECT_EQ(comments, QStringLiteral("первый"));
    // An ID of -1 means that no subscriber was found.
    EXPECT_EQ(exchange.FindSubscriber(QStringLiteral("nobody@example.org")).ID, -1);
    EXPECT_TRUE(exchange.GUID_CHECK_DELETE(QStringLiteral("G-1")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from guid_check")).toInt64(), 0) << "committed on another attachment";

    TNamedLocks locks(c.GetDB());
    // The lock is held between attachments: while the first holds "services", the second gets
    // false at once, and it succeeds after the release.
    TNamedLocks otherWorkstation(Other());
    EXPECT_TRUE(locks.LockParam(QStringLiteral("services")));
    EXPECT_FALSE(otherWorkstation.LockParam(QStringLiteral("services")));
    locks.UnLockparam(QStringLiteral("services"), false);
    EXPECT_TRUE(otherWorkstation.LockParam(QStringLiteral("services")));
    otherWorkstation.UnLockparam(QStringLiteral("services"), true);

    TDBCatalog catalog(c);
    EXPECT_TRUE(catalog.TableExists(QStringLiteral("GOODS")));
    catalog.AddEnum(QStringLiteral("SERVICES"), QStringLiteral("один"));
    EXPECT_EQ(catalog.GetEnumArr(QStringLiteral("SERVICES")), QStringList{QStringLiteral("один")});

    TStockService stock(c, FIni.get());
    stock.SetBadSeriesFindPercent(37);
    EXPECT_EQ(stock.BadSeriesFindPercent(), 37);
    EXPECT_EQ(value(QStringLiteral("select bs_find_percent from db_vars")).toInt(), 37);
    // A name that is no column of DB_VARS goes to DB_VARS_EXTENDED, a Boolean as 1.
    c.Set_DB_VARS(QStringLiteral("SERVICES_PROBE"), true);
    EXPECT_EQ(value(QStringLiteral("select fvalue from db_vars_extended where name = 'SERVICES_PROBE'")).toString(),
              QStringLiteral("1"));
    // For an organisation that does not exist, the result falls back to FirstNacenType of the
    // settings.
    EXPECT_EQ(stock.GetFirstNacenTypeFromOrg(999999), FIni->FirstNacenType());

    THttpLink http;
    int lookups = 0;
    std::shared_ptr<TRefLookups> made;
    // The service gets a function instead of a ready object, so the lookups are made at first use.
    // The counter counts requests, not creations, and made keeps the object alive for the
    // reference returned.
    TMarkService marks(c, http, [&]() -> TRefLookups & {
        ++lookups;
        if (!made)
            made = std::make_shared<TRefLookups>(c.GetFibDB(), FIni.get());
        return *made;
    });
    EXPECT_EQ(marks.HasMarks(1), 0);
    EXPECT_FALSE(marks.MDLPDocReasonOutIsDisabled(QStringLiteral("НЕТ")));
    EXPECT_TRUE(marks.MDLPGetMainOrgs().empty());
    // ID_ROW 0 means that the mark was not found.
    EXPECT_EQ(marks.MarkFind(1, QStringLiteral("0104607028393838215ABCDE"), false, mtMark).ID_ROW, 0);
    EXPECT_EQ(lookups, 1) << "the search asks the module's lookups for the reasons switched off";

    std::vector<std::tuple<int, qint64, qint64>> messages;
    TDBEvents events(c.GetDB(), FIni.get(), [&](int m, qint64 w, qint64 l) { messages.emplace_back(m, w, l); });
    // Registered before the event is posted, since a listener is not told of events from before
    // its registration.
    events.Register();
    uib::UIBExecSQL(QStringLiteral("execute block as begin post_event 'Message Sent'; end"), {}, Other());
    ASSERT_TRUE(WaitUntil([&] { return !messages.empty(); }, 20000));
    EXPECT_EQ(messages, (std::vector<std::tuple<int, qint64, qint64>>{{32843, 0, 1}}));
    // The settings it was handed are read anew after another workstation changed them.
    EXPECT_EQ(FIni->FirstNacenType(), 2);
    // Writes through a separate settings object on the other attachment. FIni goes on answering
    // from the value it has read, so it still gives 2 on the next line.
    TMyDBIniFile(Other()).SetFirstNacenType(3);
    EXPECT_EQ(FIni->FirstNacenType(), 2) << "kept until told";
    uib::UIBExecSQL(QStringLiteral("execute block as begin post_event 'ini updated'; end"), {}, Other());
    // The wait lets the event loop run; handling "ini updated" makes FIni read again, and its
    // value turns from 2 to 3. This needs events to be still alive.
    EXPECT_TRUE(WaitUntil([&] { return FIni->FirstNacenType() == 3; }, 20000));
}
