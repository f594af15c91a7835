// The report-manager factory service, the enumeration lists and the data module's catalogue.
#include "DataModule.h"
#include "MemDataSet.h"
#include "RepoManagerService.h"
#include "ServiceRegistry.h"
#include "TestDatabase.h"

TEST(data, RepoManagerFactoryRecordsEachPrint)
{
    // The registry is shared by the whole process, so a factory left by another test would keep
    // the expected exception from being thrown.
    ServiceRegistry::instance().Unregister<IRepoManagerFactory>();
    try {
        GetRepoManagerFactory();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Печать отчетов недоступна"));
    }
    auto factory = RegisterRecordingRepoManagerFactory();
    QObject owner;
    MemDataSet ds;
    {
        // The manager m goes out of scope with this block, while its record is read afterwards
        // through the factory.
        auto m = GetRepoManagerFactory()->create(&owner);
        m->SetGroupName(QString::fromUtf8("Итоговые суммы"));
        m->SetDataSet(&ds);
        m->SetVariable(QStringLiteral("VARCaption"), QStringLiteral("first"));
        m->SetVariable(QStringLiteral("VARCaption"), QStringLiteral("second"));
        m->Execute(0);
    }
    // Creating a manager is enough to add a record; without Execute its Executed list stays empty.
    GetRepoManagerFactory()->create(nullptr);
    auto recs = factory->Records();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0]->Owner, &owner);
    EXPECT_EQ(recs[0]->GroupName, QString::fromUtf8("Итоговые суммы"));
    EXPECT_EQ(recs[0]->MainDataSet, &ds);
    // Both assignments are kept, in order of neither name nor case mattering to the lookup, which
    // returns the later value.
    EXPECT_EQ(recs[0]->Variables.size(), 2u);
    EXPECT_EQ(recs[0]->Variable(QStringLiteral("varcaption")).toString(), QStringLiteral("second"));
    EXPECT_EQ(recs[0]->Executed, std::vector<int>{0});
    EXPECT_TRUE(recs[1]->Executed.empty());
    ServiceRegistry::instance().Unregister<IRepoManagerFactory>();
}

TEST(data, EnumListsAnswerUntilTheDataModuleReadsThem)
{
    ServiceRegistry::instance().Unregister<IDMInterface>();
    // With no data module registered the lists still answer by themselves, ignoring the case of
    // the name. An unknown name gives an empty list.
    EXPECT_EQ(DMGetEnumArr(QStringLiteral("nds")), QStringList({"0", "10", "20"}));
    SetEnumArrValues(QStringLiteral("NDS"), {"0", "10", "18"});
    EXPECT_EQ(DMGetEnumArr(QStringLiteral("nds")), QStringList({"0", "10", "18"}));
    EXPECT_TRUE(DMGetEnumArr(QStringLiteral("unknown")).isEmpty());
    {
        TCustomDM dm;
        dm.RegisterServices();
        // The data module hands out the replaced list with 18, so both ways of asking share the
        // same values.
        EXPECT_EQ(FindDMInterface()->GetEnumArr(QStringLiteral("nds")), QStringList({"0", "10", "18"}));
    }
    // The lists outlive the test, so the values it started with are put back.
    SetEnumArrValues(QStringLiteral("nds"), {"0", "10", "20"});
}

class data_DMFiles : public DbTest
{
};

TEST_F(data_DMFiles, DataModuleRegistersTheCatalogueOfItsDatabase)
{
    ServiceRegistry::instance().Unregister<IDBFilesInterface>();
    {
        TCustomDM dm;
        dm.DatabaseName = path();
        dm.Connect(false);
        dm.RegisterServices();
        auto files = GetDBFilesInterface();
        ASSERT_NE(files, nullptr);
        files->DBFileFromStrings(QStringLiteral("a/b.txt"), StringList({QStringLiteral("x")}), ptZLib, 0);
        // The catalogue finds a file whatever the case of its name and the direction of its
        // slashes.
        EXPECT_TRUE(files->DBFileExists(QStringLiteral("A\\B.TXT")));
    }
    // The service ends with the data module that registered it, and asking for it then gives null,
    // not an exception.
    EXPECT_EQ(GetDBFilesInterface(), nullptr);
}
