// A second user's first sale: on a database made as "make run" makes it, the administrator makes
// the group "Кассиры" in the groups window and the cashier in the users window, giving him the
// storage he sells from in his card; the database has two storages, so nothing chooses for him.
// The cashier then starts the program in a process of his own, with a data folder of his own that
// holds no settings yet, logs in, opens "Чек розницы", scans the goods with the keyboard-wedge
// scanner a new data folder expects (its keys typed into the receipt), pays and presses "ЧЕК":
// the receipt is stored on his storage under his name, with no administrator at his side.
//
// The cashier's run is the disabled test below, started by the first as a separate process
// (VEX_CASHIER_DB names the database, VEX_CASHIER_PASSWORD_FILE his password's file).
#include "EventLoopWait.h"
#include "GridTyping.h"
#include "LotsSeed.h"
#include "ModalSteps.h"
#include "PrivateProgramFolder.h"
#include "ProgramRun.h"
#include "RecordingUiPort.h"
#include "ScannerTyping.h"
#include "StartupLines.h"
#include "TestDatabase.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "CashUnit.h"
#include "DateTime.h"
#include "DM.h"
#include "StockService.h"
#include "PoliciesUnit.h"
#include "p2RefUserGroupsUnit.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"
#include "p2RefUnit.h"
#include "UiPort.h"
#include "zvComboEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using gridtyping::SendKey;
using gridtyping::TypeText;

// Named, not anonymous: the test files of this folder are built together.
namespace seconduser {

const QString kBarcode = u"4607001234561"_s;
const QString kCashier = u"Кассир Петрова"_s;

template <class W = QWidget>
W *child(QObject *w, const char *name)
{
    W *c = w ? w->findChild<W *>(QLatin1String(name)) : nullptr;
    EXPECT_NE(c, nullptr) << name;
    return c;
}

QWidget *openWindow(TMainVexlagerForm *main, const char *className)
{
    for (QMdiSubWindow *s : main->MdiArea()->subWindowList())
        if (s->widget() && qstrcmp(s->widget()->metaObject()->className(), className) == 0)
            return s->widget();
    return nullptr;
}

QAction *mainAction(TMainVexlagerForm *main, const char *name)
{
    QAction *a = main->Action(QLatin1String(name));
    EXPECT_TRUE(a && a->isVisible() && a->isEnabled()) << name;
    return a;
}

// Chooses the row with the name in the picker that the key Down opens on a reference field.
void pickByKey(QWidget *field, const QString &name)
{
    auto *edit = qobject_cast<TzvComboEdit *>(field);
    ASSERT_NE(edit, nullptr);
    bool picked = false;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        Tp2RefForm *list = d ? d->findChild<Tp2RefForm *>() : nullptr;
        if (!list) {
            if (waited.elapsed() > 10000)
                poll.stop();
            return;
        }
        poll.stop();
        list->Table->FetchAll();
        if (!list->Table->Locate(u"NAME"_s, Variant(name))) {
            d->reject();
            return;
        }
        picked = true;
        list->ActionSelect->trigger();
    });
    poll.start();
    edit->setFocus();
    SendKey(edit, Qt::Key_Down);
    EXPECT_TRUE(picked) << name.toStdString();
}

// A new row of a book window through its card.
void addThroughCard(QWidget *book, const std::function<void(QDialog *)> &fill)
{
    OnModal<QDialog>([&](QDialog *card) {
        fill(card);
        child<QPushButton>(card, "BtnOk")->click();
    });
    child<QAction>(book, "ActionAdd")->trigger();
}

} // namespace seconduser

class app_SecondUser : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previousPort;
    std::unique_ptr<programrun::PrivateHome> home;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        UsePrivateProgramFolder();
        if (FindKnownForm(u"TInInvoiceForm"_s).isEmpty())
            for (const StartupLine &line : kStartup)
                line.call();
        home = std::make_unique<programrun::PrivateHome>(dir.path());
        dt::SetNowForTests(dt::EncodeDate(2026, 3, 10) + 0.5);
        previousPort = SetUiPort(port);
    }
    void TearDown() override
    {
        SetUiPort(previousPort);
        dt::SetNowForTests(0);
        home.reset();
    }
    QString alerts() const
    {
        QStringList r;
        for (const UiRecord &u : port->Records(UiRecord::PrepareHint))
            r << u.Header + u'|' + u.Text;
        return r.join(u'\n');
    }
};

TEST_F(app_SecondUser, ACashierSellsOnHisFirstLoginWithoutTheAdministrator)
{
    const QString db = dir.filePath(u"vexlager.fdb"_s);
    const QString adminPassword = u"Admin-1-pass"_s;
    programrun::CreateProgramDatabase(db, dir.filePath(u"admin.password"_s), adminPassword);
    ASSERT_FALSE(HasFatalFailure());

    // The pharmacy's stock before the cashier's day: two storages, goods on the second.
    qint64 first = 0, second = 0;
    {
        auto other = testdb::Attach(db);
        LotsSeed seed(other.get());
        first = seed.Org(u"Аптека №1"_s, true);
        second = seed.Org(u"Аптека №2"_s, true);
        const qint64 goods = seed.Goods(u"Парацетамол таб. 500 мг №10"_s);
        seed.Exec(u"update goods set barcode = :b where id = :g"_s, {seconduser::kBarcode, goods});
        seed.NewLot(seed.Invoice(second, dt::Now() - 3), goods, 10, 1, 40, u"ПА0125"_s, seconduser::kBarcode, 25);
    }

    // The administrator: the group, the cashier with his password, group and storage.
    programrun::RunAsMain(db, adminPassword, [&](TMainVexlagerForm *main) {
        ASSERT_TRUE(DM()->Stock().SetGoodsBalances(0, false));
        seconduser::mainAction(main, "ActionUserGroups")->trigger();
        QWidget *groups = seconduser::openWindow(main, "Tp2RefUserGroupsForm");
        ASSERT_NE(groups, nullptr);
        seconduser::addThroughCard(groups, [](QDialog *card) {
            TypeText(seconduser::child<QLineEdit>(card, "EditName"), u"Кассиры"_s);
            if (!seconduser::child<QCheckBox>(card, "EditIsEnabled")->isChecked())
                seconduser::child<QCheckBox>(card, "EditIsEnabled")->click();
        });
        // Its rules in the rights window: the cash desk's receipt, nothing more.
        auto *groupList = qobject_cast<Tp2RefUserGroupsForm *>(groups);
        ASSERT_NE(groupList, nullptr);
        groupList->Table->FetchAll();
        ASSERT_TRUE(groupList->Table->Locate(u"NAME"_s, Variant(u"Кассиры"_s)));
        groupList->TableAfterScroll();
        OnModal<TPoliciesForm>([](TPoliciesForm *rules) {
            auto *tree = seconduser::child<QTreeWidget>(rules, "Tree");
            const QList<QTreeWidgetItem *> found = tree->findItems(u"Чек розницы"_s, Qt::MatchExactly | Qt::MatchRecursive, 0);
            ASSERT_EQ(found.size(), 1);
            found.first()->setCheckState(0, Qt::Checked);
            rules->BtnOk->click();
        });
        groupList->ActionEditProperties->trigger();
        groups->parentWidget()->close();

        seconduser::mainAction(main, "ActionUsers")->trigger();
        QWidget *users = seconduser::openWindow(main, "Tp2RefUsersForm");
        ASSERT_NE(users, nullptr);
        seconduser::addThroughCard(users, [](QDialog *card) {
            TypeText(seconduser::child<QLineEdit>(card, "EditName"), seconduser::kCashier);
            TypeText(seconduser::child<QLineEdit>(card, "EditPassword"), u"Kassa-7-pass"_s);
            auto *needed = seconduser::child<QLabel>(card, "LabStorageNeeded");
            ASSERT_NE(needed, nullptr);
            EXPECT_FALSE(needed->isVisible()) << "no group yet";
            seconduser::pickByKey(seconduser::child(card, "EditID_USERS_GROUPS"), u"Кассиры"_s);
            // A cashier's group: the card says the storage is needed, and lets it be saved without.
            EXPECT_TRUE(needed->isVisible());
            EXPECT_TRUE(seconduser::child<QPushButton>(card, "BtnOk")->isEnabled());
            seconduser::pickByKey(seconduser::child(card, "EditID_STORAGE"), u"Аптека №2"_s);
            EXPECT_FALSE(needed->isVisible());
            if (!seconduser::child<QCheckBox>(card, "EditIsEnabled")->isChecked())
                seconduser::child<QCheckBox>(card, "EditIsEnabled")->click();
        });
        users->parentWidget()->close();
        programrun::Settle();
    }, [this] { return alerts(); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(GetAppIniFile()->CurrentStorage(), 0) << "the administrator chose no storage of his own";

    // The cashier, in a process and a data folder of his own.
    const QString passwordFile = dir.filePath(u"cashier.password"_s);
    {
        QFile f(passwordFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Kassa-7-pass\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QProcess cashier;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"VEX_CASHIER_DB"_s, db);
    env.insert(u"VEX_CASHIER_PASSWORD_FILE"_s, passwordFile);
    env.remove(u"XDG_DATA_HOME"_s);
    cashier.setProcessEnvironment(env);
    cashier.setProcessChannelMode(QProcess::MergedChannels);
    cashier.start(QCoreApplication::applicationFilePath(),
                  {u"--gtest_filter=app_SecondUser.DISABLED_TheCashiersSession"_s, u"--gtest_also_run_disabled_tests"_s});
    ASSERT_TRUE(cashier.waitForFinished(300000));
    const QString out = QString::fromUtf8(cashier.readAll());
    EXPECT_EQ(cashier.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(u"[  PASSED  ] 1 test"_s)) << out.toStdString();

    // The stored receipt: on the cashier's storage, under his name.
    auto other = testdb::Attach(db);
    const VarArr sale = uib::UIBQueryValuesDB(
        u"select count(*), min(o.id_storage), min(u.name) from out_invoices o left join db_users u on u.id = o.id_db_users"_s, {},
        other.get());
    ASSERT_EQ(sale.size(), 3u);
    EXPECT_EQ(sale[0].toInt(), 1);
    EXPECT_EQ(sale[1].toInt64(), second);
    EXPECT_NE(sale[1].toInt64(), first);
    EXPECT_EQ(sale[2].toString(), seconduser::kCashier);
}

// The cashier's first login: run only by the test above, in a process of its own.
TEST_F(app_SecondUser, DISABLED_TheCashiersSession)
{
    const QString db = qEnvironmentVariable("VEX_CASHIER_DB");
    QFile f(qEnvironmentVariable("VEX_CASHIER_PASSWORD_FILE"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString password = QString::fromUtf8(f.readAll()).trimmed();
    EXPECT_EQ(GetAppIniFile()->CurrentStorage(), 0) << "a data folder with no settings yet";
    programrun::RunAsMain(db, password, [&](TMainVexlagerForm *main) {
        seconduser::mainAction(main, "ActionRosnOper")->trigger();
        auto *cash = qobject_cast<TCashForm *>(seconduser::openWindow(main, "TCashForm"));
        ASSERT_NE(cash, nullptr) << alerts().toStdString();
        cash->parentWidget()->showMaximized();
        programrun::Settle();
        ASSERT_TRUE(cash->Desk().Receipt().ReceiptOpen()) << alerts().toStdString();
        cash->Grid()->setFocus();
        WaitUntil([cash] { return QApplication::focusWidget() == cash->Grid(); }, 3000);
        // The pack's barcode as the keyboard-wedge scanner of the new data folder types it.
        scannertyping::Scan(cash->Grid(), seconduser::kBarcode);
        programrun::Settle();
        cash->Desk().Receipt().Table().CheckBrowseMode();
        ASSERT_EQ(cash->Desk().Receipt().Table().RecordCount(), 1) << alerts().toStdString();
        TypeText(seconduser::child<QLineEdit>(cash, "CurrencySum"), u"100"_s);
        seconduser::child<QAction>(cash, "ActionNew")->trigger();
        programrun::Settle();
        EXPECT_EQ(cash->Desk().Receipt().Table().RecordCount(), 0) << alerts().toStdString();
        cash->parentWidget()->close();
        programrun::Settle();
    }, [this] { return alerts(); }, true, seconduser::kCashier);
}
