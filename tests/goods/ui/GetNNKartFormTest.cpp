// "Карточки товара:" offscreen over the browser seed: a request through a setter loads through
// the timer with its caption and total, a stopped load followed by a new request loads (the grid
// is attached again), the balance filter and sort are kept, "Ценник" fills the buffer, a scanned
// code gives the lot its barcode after the question, the goods list's F12 opens the window on
// its row, and a picture of the window beside the goods list.
#include "../GoodsFixture.h"
#include "TestDirs.h"
#include "../CardsSeed.h"

#include "AppIniFile.h"
#include "CennikBufferForm.h"
#include "DBThread.h"
#include "GetNNKartForm.h"
#include "NNKartQuery.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "ScannerReceiver.h"
#include "p2RefGoodsUnit.h"
#include "zvDBGridControl.h"
#include "zvWaitUnit1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

class goods_NNKartForm : public goods
{
protected:
    void SetUp() override
    {
        goods::SetUp();
        UsePrivateProgramFolder();
        seed = SeedCards(db(), dm(), Today());
    }
    void TearDown() override
    {
        if (TGetNNKartForm *f = GetNNKartFormInstance())
            delete f;
        goods::TearDown();
    }
    // Waits for the timer's tick and the load.
    static void waitLoaded(TGetNNKartForm &f)
    {
        WaitProcessingEvents([&f] { return f.StartTimer->isActive() || f.IsRunning(); });
    }
    CardsSeedData seed;
};

} // namespace

TEST_F(goods_NNKartForm, SetterLoadsThroughTheTimer)
{
    TGetNNKartForm *f = ShowNNKartForm();
    f->EditNull->setCurrentIndex(3);
    waitLoaded(*f);
    f->SetID_GOODS(seed.Goods[0]);
    EXPECT_TRUE(f->StartTimer->isActive());
    EXPECT_EQ(f->TaThis.RecordCount(), 0) << "nothing loads before the timer's tick";
    waitLoaded(*f);
    ASSERT_TRUE(f->TaThis.Active());
    EXPECT_EQ(f->TaThis.RecordCount(), 4);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Карточки товаров с ID товара: %1 : ТОВАР 00").arg(seed.Goods[0]));
    // Lot 0: 10 received plus 2 and 2 in the other storages; lot 20: 30.
    EXPECT_EQ(f->LabKol->text(), QStringLiteral("44"));
    EXPECT_TRUE(f->GridAttached());
}

TEST_F(goods_NNKartForm, StoppedLoadIsFollowedByTheNextRequest)
{
    TGetNNKartForm *f = ShowNNKartForm();
    f->EditNull->setCurrentIndex(3);
    waitLoaded(*f);
    // Stop as soon as the load's wait window is there.
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, f, [f, &poll] {
        if (auto *w = f->findChild<TMyWait *>()) {
            w->SetStopped(true);
            poll.stop();
        }
    });
    poll.start();
    f->SetID_GOODS(seed.Goods[1]);
    waitLoaded(*f);
    poll.stop();
    EXPECT_FALSE(f->TaThis.Active());
    EXPECT_TRUE(f->GridAttached());
    f->SetID_GOODS(seed.Goods[2]);
    waitLoaded(*f);
    ASSERT_TRUE(f->TaThis.Active());
    EXPECT_EQ(f->TaThis.RecordCount(), 2);
}

TEST_F(goods_NNKartForm, FilterAndSortAreKept)
{
    {
        TGetNNKartForm *f = ShowNNKartForm();
        f->EditNull->setCurrentIndex(2);
        f->EditOrder->setCurrentIndex(1);
        waitLoaded(*f);
        delete f;
    }
    EXPECT_EQ(GetNNKartFormInstance(), nullptr);
    TGetNNKartForm *f = ShowNNKartForm();
    EXPECT_EQ(f->EditNull->currentIndex(), 2);
    EXPECT_EQ(f->EditOrder->currentIndex(), 1);
}

TEST_F(goods_NNKartForm, CennikAndScannedBarcode)
{
    TGetNNKartForm *f = ShowNNKartForm();
    f->EditNull->setCurrentIndex(3);
    f->ThName = QStringLiteral("ТОВАР 03");
    f->SetID_GOODS(seed.Goods[3]);
    waitLoaded(*f);
    ASSERT_EQ(f->TaThis.RecordCount(), 2);
    f->ActionCennik->trigger();
    ASSERT_TRUE(CennikBufferExists());
    EXPECT_EQ(GetCennikBufferForm()->Buffer().TaNN.RecordCount(), 1);
    EXPECT_TRUE(GetCennikBufferForm()->isVisible());
    delete GetCennikBufferForm();

    const qint64 card = f->TaThis.FieldByName(QStringLiteral("ID_CARDS"))->AsLargeInt();
    FPort->PushAnswer(1);
    f->activateWindow();
    f->BarcodeForCurrentLot(QStringLiteral("2000000000015"));
    waitLoaded(*f);
    EXPECT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(Value(QStringLiteral("select barcode from cards where id = :c"), {card}).toString(), QStringLiteral("2000000000015"));
    EXPECT_TRUE(f->TaThis.Active());
}

TEST_F(goods_NNKartForm, GoodsListF12OpensTheLotsOfItsRow)
{
    std::unique_ptr<tP2RefGoodsForm> list(CreateRefForm<tP2RefGoodsForm>(nullptr));
    list->show();
    ASSERT_TRUE(list->Table->LocateID(seed.Goods[5]));
    list->ActionCurrCens->trigger();
    TGetNNKartForm *f = GetNNKartFormInstance();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->CodeType(), int(ctID_GOODS));
    EXPECT_EQ(f->Code(), QString::number(seed.Goods[5]));
    // Moving in the list moves the lot window with it.
    ASSERT_TRUE(list->Table->LocateID(seed.Goods[6]));
    list->TableAfterScroll();
    EXPECT_EQ(f->Code(), QString::number(seed.Goods[6]));
}

// The lot window beside the goods list, for a person to look at: VEX_SCREENSHOT_DIR names the folder.
TEST_F(goods_NNKartForm, PictureBesideTheGoodsList)
{
    const QString dir = vex::test::PictureDir();
    std::unique_ptr<tP2RefGoodsForm> list(CreateRefForm<tP2RefGoodsForm>(nullptr));
    list->resize(700, 600);
    list->move(0, 0);
    list->show();
    ASSERT_TRUE(list->Table->LocateID(seed.Goods[0]));
    list->ActionCurrCens->trigger();
    TGetNNKartForm *f = GetNNKartFormInstance();
    f->EditNull->setCurrentIndex(3);
    f->resize(900, 600);
    f->move(700, 0);
    waitLoaded(*f);
    QApplication::processEvents();
    QImage shot(1600, 600, QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        QPainter p(&shot);
        p.drawPixmap(0, 0, list->grab());
        p.drawPixmap(700, 0, f->grab());
    }
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/lot_list_beside_goods.png")));
}
