// The data module's settings and numbering: the change event between workstations, the
// after-connect refresh of the pricing snapshot and the grid layout location, and the
// numbering methods.
#include "DM.h"
#include "DocNumbering.h"

#include "AppDataFolderUnit.h"
#include "FBUserProgram.h"
#include "FibHelpers.h"
#include "GridLayoutList.h"
#include "RecordingUiPort.h"
#include "ServiceRegistry.h"
#include "Rounding.h"
#include "TaxSummaryUnit.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>

// Connects one or two data modules to the same database and checks what their settings and
// numbering do outside the object itself: in another module, in process-wide state and in stored
// counters. Each call of Connected adds a module that plays a workstation. Connecting and changing
// settings write to globals such as the tax settings and the layout folder, so TearDown puts these
// back once the modules are gone.
class core_DMSettings : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        FPort = std::make_shared<TRecordingUiPort>();
        FPrev = SetUiPort(FPort);
    }
    void TearDown() override
    {
        // The modules go first, while the user data and the port they were connected with are
        // still in place.
        FDMs.clear();
        UserProgram()->Clear();
        SetUiPort(FPrev);
        setDefaultRoundMode(0);
        setTaxSettings(TaxSettings());
        applyGridSaverParams(0);
        DbTest::TearDown();
    }
    TDM *Connected()
    {
        // User name and database are set before Connect, which takes no such arguments here.
        UserProgram()->SetUserName(QStringLiteral("SYSDBA"));
        UserProgram()->SetDatabaseName(path());
        auto dm = std::make_unique<TDM>();
        dm->Connect(false);
        FDMs.push_back(std::move(dm));
        return FDMs.back().get();
    }
    void store(const QString &section, const QString &ident, const QString &text)
    {
        // Section and ident are stored in upper case, so "common" becomes "COMMON". A row with the
        // same pair is overwritten rather than doubled.
        fib::FibExecSQLDB(QStringLiteral("update or insert into ini (fsection, ident, fvalue) values (upper(:s), upper(:i), :v) "
                                         "matching (fsection, ident)"),
                          {section, ident, text}, db());
    }

    std::shared_ptr<TRecordingUiPort> FPort;
    std::shared_ptr<IUiPort> FPrev;
    std::vector<std::unique_ptr<TDM>> FDMs;
};

TEST_F(core_DMSettings, AnotherWorkstationReadsTheChangeOnceTheEventArrives)
{
    TDM *a = Connected();
    TDM *b = Connected();
    // This read matters beyond its value: b has now seen 2, so the 4 awaited below has to replace
    // a value already read.
    EXPECT_EQ(b->Ini()->CenaDigits(), 2);
    a->Ini()->SetCenaDigits(4);
    QElapsedTimer t;
    t.start();
    int seen = b->Ini()->CenaDigits();
    // Notifications are handled only while events are processed, so the loop pumps them and asks b
    // again until it sees 4 or 30 s have passed.
    while (seen != 4 && t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        seen = b->Ini()->CenaDigits();
    }
    ASSERT_EQ(seen, 4) << "the event did not reach the other workstation within 30 s";
}

TEST_F(core_DMSettings, ConnectRefreshesThePricingSnapshotAndTheLayoutLocation)
{
    // Resets the snapshot, so that the 3 checked below can only come from connecting.
    setTaxSettings(TaxSettings());
    // Both settings are written straight to the table before a module exists, so Connect has to
    // pick them up by itself.
    store(QStringLiteral("common"), QStringLiteral("FirstNacenType"), QStringLiteral("3"));
    store(QStringLiteral("common"), QStringLiteral("gridsaverparams"), QStringLiteral("3"));
    TDM *dm = Connected();
    EXPECT_EQ(taxSettings()->FirstNacenType, 3);
    EXPECT_EQ(LayoutBaseFolder, LayoutFolderName);
    EXPECT_TRUE(LayoutPerUser);

    // The setter takes effect at once, without a new connection. Value 3 gave the shared layout
    // folder per user, 1 gives the local data folder per user, and 0 turns the per-user part off.
    dm->Ini()->SetGridSaverParams(1);
    EXPECT_EQ(LayoutBaseFolder, GetAppLocalDataFolder());
    EXPECT_TRUE(LayoutPerUser);
    dm->Ini()->SetGridSaverParams(0);
    EXPECT_FALSE(LayoutPerUser);
    dm->Ini()->SetNacenType(2);
    EXPECT_EQ(taxSettings()->NacenType, 2);
    EXPECT_TRUE(FPort->Records(UiRecord::PrepareHint).isEmpty());
}

TEST_F(core_DMSettings, NumbersThroughTheDataModule)
{
    TDM *dm = Connected();
    dm->Ini()->SetRefrNakladNomer(rnMonth);
    const DateTime date = dt::EncodeDate(2024, 3, 10);
    EXPECT_EQ(dm->Numbering().GetNewDocNumber(nullptr, dtOutInvoice, 5, date, 1), QStringLiteral("1"));
    EXPECT_EQ(dm->Numbering().GetNewDocNumber(nullptr, dtOutInvoice, 5, date, 1), QStringLiteral("2"));
    // The counter's name is built from the arguments: 10 March 2024 with monthly numbering gives
    // "m:3", and the 5 gives "stor:5". Reading with false does not advance it: it shows 2, and the
    // next document gets 3.
    EXPECT_EQ(dm->Numbering().GetDBGenerator(QStringLiteral("GEN_DOCS_1_m:3_stor:5"), false), QStringLiteral("2"));

    // In the caller's saving transaction on the second connection.
    fb::Transaction *tr = dm->CreateTransaction(true, false);
    tr->StartTransaction();
    EXPECT_EQ(dm->Numbering().GetNewDocNumber(tr, dtOutInvoice, 5, date, 1), QStringLiteral("3"));
    // The call ends the transaction it was handed, so a caller must start it again before further
    // work in it.
    EXPECT_FALSE(tr->Active());

    dm->Numbering().SetDBGenerator(QStringLiteral("X"), QStringLiteral("9"));
    // The name is a mask with % as wildcard: the document counters go, X stays. A counter that no
    // longer exists reads as an empty string.
    dm->Numbering().ClearDBGenerator(QStringLiteral("GEN_DOCS_%"), true);
    EXPECT_EQ(dm->Numbering().GetDBGenerator(QStringLiteral("GEN_DOCS_1_m:3_stor:5"), false), QString());
    EXPECT_EQ(dm->Numbering().GetDBGenerator(QStringLiteral("X"), false), QStringLiteral("9"));

    // Clearing the document counters is for administrators only.
    dm->Numbering().GetNewDocNumber(nullptr, dtWayBill, 0, date, 0);
    TFBUserProgram *user = UserProgram();
    user->SetUserGroup(12);
    user->SetUserLevel(2);
    // Group 12 with level 2 is refused: the counter keeps its 1 and an alert says why. With group
    // 0 and level 0 the same call clears it, while X, not a document counter, survives.
    dm->Numbering().ClearGens();
    EXPECT_EQ(dm->Numbering().GetDBGenerator(QStringLiteral("GEN_DOCS_10_y:2024"), false), QStringLiteral("1"));
    user->SetUserGroup(0);
    user->SetUserLevel(0);
    dm->Numbering().ClearGens();
    EXPECT_EQ(dm->Numbering().GetDBGenerator(QStringLiteral("GEN_DOCS_10_y:2024"), false), QString());
    EXPECT_EQ(dm->Numbering().GetDBGenerator(QStringLiteral("X"), false), QStringLiteral("9"));
    QStringList texts;
    for (const UiRecord &r : FPort->Records(UiRecord::PrepareHint))
        texts << r.Text;
    // The full list of alerts, in order: one refusal and one completion. The numbering calls
    // before them raised none.
    EXPECT_EQ(texts, QStringList({QStringLiteral("Функция доступна только администраторам."), QStringLiteral("Операция завершена")}));
}

TEST_F(core_DMSettings, TheProgramsSettingsObjectIsSharedWithLowerUnits)
{
    TDM *first = Connected();
    // A second module must not take over the registration, hence its result is not needed.
    Connected();
    // The first data module is the program's: its settings object serves the lower units,
    // and only while it lives.
    EXPECT_EQ(GetService<TMyDBIniFileBase>().get(), first->Ini());
    // Destroying the modules also withdraws the settings object, so lower units get null
    // afterwards and have to allow for it.
    FDMs.clear();
    EXPECT_EQ(GetService<TMyDBIniFileBase>(), nullptr);
}
