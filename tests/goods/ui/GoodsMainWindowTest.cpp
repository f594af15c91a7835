// The goods books in the main window: an administrator sees "Производители" and "Товарные
// группы" under "Справочники", and "Изменить" in the goods list opens the card "Товар".
#include "MainVexlagerUnit.h"
#include "MainWindowFixture.h"
#include "RefFormRegistry.h"
#include "RegisterGoods.h"
#include "RegisterOrgsBooks.h"
#include "RegisterReferences.h"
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

class goods_main : public MainWindowTest
{
protected:
    std::shared_ptr<NotingDialogHost> host = std::make_shared<NotingDialogHost>();

    void SetUp() override
    {
        MainWindowTest::SetUp();
        RegisterRefDialogHost();
        RegisterOrgsBooks();
        RegisterGoodsBooks();
        SetRefDialogHost(host);
    }
    void TearDown() override
    {
        SetRefDialogHost(std::make_shared<TRefDialogHostQt>());
        MainWindowTest::TearDown();
    }
};

TEST_F(goods_main, AdminSeesTheBooksAndTheListOpensTheCard)
{
    const qint64 item =
        uib::UIBExecSQLDB(QStringLiteral("insert into goods (name) values ('Аспирин') returning id"), {}, db(), true).toInt64();
    connectAs(QStringLiteral("admin"), AdminPassword);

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
