// The goods books in the main window: an administrator sees "Производители" and "Товарные
// группы" under "Справочники", and "Изменить" in the goods list opens the card "Товар".
#include "AppIniFile.h"
#include "DM.h"
#include "FBLoginModel.h"
#include "FBUserProgram.h"
#include "MainVexlagerUnit.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "RefFormRegistry.h"
#include "RegisterGoods.h"
#include "RegisterOrgsBooks.h"
#include "RegisterReferences.h"
#include "Startup.h"
#include "TestDatabase.h"
#include "UibHelpers.h"
#include "ActiveProcessUnit.h"
#include "p2EditGoodsUnit.h"
#include "p2RefGoodsUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace {

// The real dialog host whose modal step notes the window and answers Cancel.
class NotingDialogHost : public TRefDialogHostQt
{
public:
    QStringList Shown;
    bool ShowModal(QObject *Form) override
    {
        auto *w = qobject_cast<QWidget *>(Form);
        Shown << QString::fromLatin1(Form->metaObject()->className()) + QLatin1Char(':') + (w ? w->windowTitle() : QString());
        return false;
    }
};

} // namespace

class goods_main : public DbTest
{
protected:
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort;
    std::shared_ptr<NotingDialogHost> host;
    std::unique_ptr<TDM> dm;

    void SetUp() override
    {
        UsePrivateProgramFolder();
        DbTest::SetUp();
        GetAppIniFile()->SetAutoFetch(false);
        previousPort = SetUiPort(port);
        UserProgram()->Clear();
        DropPolicyCaches();
        uib::UIBExecSQLDB(QStringLiteral("insert into db_users_groups (id, name, admins) values (1, 'Администраторы', 1)"), {},
                          db(), true);
        AddProgramUser(db(), QStringLiteral("admin"), QStringLiteral("Zx9-secret"), 1);
        RegisterReferences();
        RegisterOrgsBooks();
        RegisterGoods();
        host = std::make_shared<NotingDialogHost>();
        SetRefDialogHost(host);
    }
    void TearDown() override
    {
        RunDeferredCalls(true);
        SetRefDialogHost(std::make_shared<TRefDialogHostQt>());
        dm.reset();
        UserProgram()->Clear();
        DropPolicyCaches();
        SetUiPort(previousPort);
        DbTest::TearDown();
    }
};

TEST_F(goods_main, AdminSeesTheBooksAndTheListOpensTheCard)
{
    const qint64 item =
        uib::UIBExecSQLDB(QStringLiteral("insert into goods (name) values ('Аспирин') returning id"), {}, db(), true).toInt64();
    ASSERT_TRUE(LoginUser(false, QStringLiteral("admin"), false, QString(), QString(), path(), QStringLiteral("Zx9-secret"), true));
    dm = std::make_unique<TDM>();
    ConnectDataModule(dm.get(), true);

    TMainVexlagerForm form;
    form.show();
    for (const auto &[action, caption] : {std::pair{"ActionProducer", "Производители"}, std::pair{"ActionTovarGroup", "Товарные группы"}}) {
        SCOPED_TRACE(action);
        QAction *a = form.Action(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(caption));
        EXPECT_TRUE(a->isVisible());
    }

    QAction *goods = form.Action(QStringLiteral("ActionSpTovar"));
    ASSERT_NE(goods, nullptr);
    goods->trigger();
    const QList<QMdiSubWindow *> children = form.MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    auto *list = qobject_cast<tP2RefGoodsForm *>(children.first()->widget());
    ASSERT_NE(list, nullptr);
    list->Table->FetchAll();
    ASSERT_TRUE(list->Table->LocateID(item));
    EXPECT_EQ(list->ActionUpdate->text(), QStringLiteral("Изменить"));
    list->ActionUpdate->trigger();
    EXPECT_EQ(host->Shown, QStringList{QStringLiteral("TEditGoodsForm:Товар")});

    for (QMdiSubWindow *s : form.MdiArea()->subWindowList())
        s->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
