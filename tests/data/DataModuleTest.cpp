// The data module's interfaces, finders and the connections behind them.
#include "DataModule.h"
#include "FakeDBFiles.h"
#include "FibHelpers.h"
#include "ServiceRegistry.h"
#include "TestDatabase.h"
#include "UibHelpers.h"
#include "ThrowsWithText.h"

using namespace fb;

class data_DM : public DbTest
{
};

TEST_F(data_DM, FindersUseTheRegistry)
{
    // The registry is one object for the whole process, so an entry left from elsewhere is removed
    // before null is expected.
    ServiceRegistry::instance().Unregister<IDBFilesInterface>();
    EXPECT_EQ(GetDBFilesInterface(), nullptr);
    auto fake = std::make_shared<FakeDBFiles>();
    RegisterService<IDBFilesInterface>(fake);
    EXPECT_EQ(GetDBFilesInterface().get(), fake.get());
    QObject plain;
    // Given an object, the finder asks that object and does not fall back on the registry: the
    // fake is still registered here, yet the answer is null.
    EXPECT_EQ(GetDBFilesInterface(&plain), nullptr);
    EXPECT_EQ(GetDBFilesInterface(fake.get()).get(), fake.get());
    // Removing the registration does not end the fake, since the local shared pointer still owns
    // it. The calls below go to it directly.
    ServiceRegistry::instance().Unregister<IDBFilesInterface>();

    StringList lines;
    lines.Add(QStringLiteral("a=1"));
    // The leading slash is dropped, the doubled one collapses and slashes become backslashes,
    // giving Grids\T.ini. Lookups and masks ignore case, while the listing keeps the case that was
    // stored.
    fake->DBFileFromStrings(QStringLiteral("/Grids//T.ini"), lines, ptZLib, 0);
    EXPECT_TRUE(fake->DBFileExists(QStringLiteral("grids\\t.INI")));
    StringList names;
    fake->DBFileList(QStringLiteral("grids\\*"), names);
    EXPECT_EQ(names.toQStringList(), QStringList({QStringLiteral("Grids\\T.ini")}));
    EXPECT_TRUE(ThrowsWithText([&] { fake->DBFileCopy(QStringLiteral("none"), QStringLiteral("x"), false); }, QStringLiteral("Файл 'none' не найден в файловой базе")));

    EXPECT_EQ(FindDMInterface(), nullptr);
    {
        // The module lives on the stack inside a block so that its end can be observed: the finder
        // must return null again afterwards, or it would hand out a pointer to a destroyed object.
        TCustomDM dm;
        // These ask the object itself, so they succeed before RegisterServices has been called.
        EXPECT_TRUE(SupportsDMInterface(&dm));
        EXPECT_TRUE(SupportsDMFibInterface(&dm));
        EXPECT_FALSE(SupportsDMInterface(&plain));
        EXPECT_FALSE(SupportsDMFibInterface(nullptr));
        EXPECT_EQ(GetDMFibInterface(&plain), nullptr);
        dm.RegisterServices();
        EXPECT_EQ(FindDMInterface().get(), static_cast<IDMInterface *>(&dm));
        EXPECT_EQ(GetService<IDMFibInterface>().get(), static_cast<IDMFibInterface *>(&dm));
    }
    EXPECT_EQ(FindDMInterface(), nullptr);
    EXPECT_STREQ(IDMInterface::IID, "{371756A5-661B-44D5-8533-D5616DB3F2BA}");
}

TEST_F(data_DM, DataModuleConnectsAndSetsItsParameters)
{
    TCustomDM dm;
    EXPECT_EQ(dm.ClientLibrary, QStringLiteral("libfbclient.so.2"));
    dm.DatabaseName = path();
    dm.Password = QStringLiteral("unused-by-embedded");
    // SetContextParams later passes this number on as ID_DB_USERS.
    dm.FCurrentUserID = 42;
    dm.Connect(false);
    EXPECT_TRUE(dm.GetFibDB()->Connected());
    EXPECT_TRUE(dm.GetDB()->Connected());
    // The two databases of the module are separate attachments to the same file, so session
    // settings made on one are not seen on the other.
    EXPECT_NE(dm.GetFibDB()->AttachmentID(), dm.GetDB()->AttachmentID());

    // The transaction has no owner object, so the pointer must be held here. Locals are destroyed
    // in reverse order, which ends tr and q before dm and its connections.
    std::unique_ptr<Transaction> tr(dm.CreateFibTransaction(nullptr, false, false));
    EXPECT_EQ(tr->DefaultDatabase(), dm.GetFibDB());
    EXPECT_EQ(tr->Params, fib::TransactionParamLines(false, false, false));
    std::unique_ptr<Statement> q(dm.CreateQuery(true, true));
    EXPECT_EQ(q->GetDatabase(), dm.GetDB());
    EXPECT_EQ(q->GetTransaction()->Params, fib::TransactionParamLines(true, true, false));

    dm.SetContextParams(dm.GetDB());
    EXPECT_EQ(uib::GetContextVariable(dm.GetDB(), uib::csSession, QStringLiteral("ID_DB_USERS")).toString(),
              QStringLiteral("42"));
    // The second round uses a new number, the other connection and a transaction in place of a
    // database. A value left over from the first round could not pass.
    dm.FCurrentUserID = 43;
    Transaction onFib(nullptr, dm.GetFibDB());
    dm.SetContextParams(&onFib);
    EXPECT_EQ(fib::GetContextParams(dm.GetFibDB(), 1, QStringLiteral("ID_DB_USERS")).toString(), QStringLiteral("43"));

    // SetLoginParams must fill in everything needed to connect, because Attach is called with no
    // further settings.
    Database fresh;
    dm.SetLoginParams(&fresh);
    EXPECT_EQ(fresh.DatabaseName, path());
    EXPECT_EQ(fresh.Dialect, 3);
    EXPECT_EQ(fresh.CharSet, QStringLiteral("UTF8"));
    fresh.Attach();
    EXPECT_TRUE(fresh.Connected());

    QObject other;
    struct Case
    {
        std::function<void()> call;
        QString message;
    };
    // The calls are wrapped in lambdas so that they throw inside the loop's try block and not
    // while the table is being built. The unknown-type messages name the class of the object
    // passed, hence QObject in the text.
    const Case cases[] = {
        {[&] { dm.SetLoginParams(nullptr); }, QStringLiteral("Не указан параметр базы данных в процедуре SetLoginParams")},
        {[&] { dm.SetLoginParams(&other); }, QStringLiteral("Неизвестный тип базы данных QObject в процедуре SetLoginParams")},
        {[&] { dm.SetContextParams(nullptr); },
         QStringLiteral("Не указан параметр компонента базы данных в процедуре SetContextParams")},
        {[&] { dm.SetContextParams(&other); },
         QStringLiteral("Неизвестный тип компонента базы данных QObject в процедуре SetContextParams")},
    };
    for (const Case &c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.message.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    dm.Disconnect();
    EXPECT_FALSE(dm.GetFibDB()->Connected());
}
