// The receipt window taking goods passed on from an incoming invoice: a new receipt, a row per
// lot at the given price and quantity, and one row per free mark of a marked lot.
#include "LotsSeed.h"
#include "StockService.h"
#include "MainWindowFixture.h"

#include "CashUnit.h"
#include "DateTime.h"
#include "FormatSettings.h"
#include "KnownForms.h"
#include "MainVexlagerUnit.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <cmath>

// Drives the receipt window through the interface it offers to a passing-on source, without the
// source window itself. SetUp seeds one plain lot and one lot for the marked case on the same
// invoice. The test then recalculates balances, opens the main window, has the receipt window made
// by its form name and calls start, append twice and finish in that order. The results are read
// from the receipt's table and head, not from the screen. TearDown must remove the windows before
// the base class closes what they stand on.
class retail_perebros : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        RegisterCashUnit();
        LotsSeed s(db());
        St = s.Org(QStringLiteral("Аптека"), true);
        G = s.Goods(QStringLiteral("Аспирин"));
        M = s.Goods(QStringLiteral("Маркированный"));
        const qint64 inv = s.Invoice(St, std::floor(dt::Now()) - 3);
        L = s.NewLot(inv, G, 5, 1, 100, QStringLiteral("S1")).Row;
        LM = s.NewLot(inv, M, 5, 1, 50, QStringLiteral("S2")).Row;
        GetAppIniFile()->SetCurrentStorage(St);
    }
    void TearDown() override
    {
        if (main) {
            // Closing only posts the deletion of a window that deletes itself on close. The
            // deferred deletes are therefore delivered by hand below, as no event loop runs here,
            // and only then does the main window go.
            for (QMdiSubWindow *w : main->MdiArea()->subWindowList())
                w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            main.reset();
        }
        MainWindowTest::TearDown();
    }
    std::unique_ptr<TMainVexlagerForm> main;
    qint64 St = 0, G = 0, M = 0, L = 0, LM = 0;
};

TEST_F(retail_perebros, ReceiptTakesLotsAndOneRowPerFreeMark)
{
    connectAs(QStringLiteral("admin"), AdminPassword);
    // Runs after the lots are seeded and before any window reads them.
    ASSERT_TRUE(dm->Stock().SetGoodsBalances(0, false));
    main = std::make_unique<TMainVexlagerForm>(false);
    main->show();
    auto *f = qobject_cast<TCashForm *>(CreateKnownForm(QStringLiteral("TCashForm")));
    ASSERT_NE(f, nullptr);
    IInterfacePerebrosTarget *target = f;
    TPerebrosHeader h;
    h.InfoPreq = QStringLiteral("заявка 5");
    ASSERT_TRUE(target->PerebrosStart(true, h));
    TPerebrosRow plain;
    plain.ID = L;
    plain.ID_GOODS = G;
    plain.Price = Currency::fromDouble(99.99);
    plain.NDS = 10;
    plain.Quantity = MakeRational(2, 1);
    target->PerebrosAppendRow(plain);
    // Wanting 3 with 2 marks free: 2 rows of one pack each.
    TPerebrosRow marked = plain;
    // The copy keeps the tax rate of 10 from the plain row; everything that differs is set again.
    marked.ID = LM;
    marked.ID_GOODS = M;
    marked.Price = Currency::fromDouble(50);
    marked.Quantity = MakeRational(3, 1);
    marked.Marked = true;
    marked.Marks = {{QStringLiteral("010460000000001721AAA"), QString(), QString()},
                    {QStringLiteral("010460000000001721BBB"), QString(), QString()}};
    target->PerebrosAppendRow(marked);
    target->PerebrosFinish();
    MemDataSet &t = f->Desk().Receipt().Table();
    // One plain row plus one for each of the two marks makes 3; the third wanted pack gets no row.
    ASSERT_EQ(t.RecordCount(), 3);
    int markRows = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        const qint64 lot = t.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        // Rows are told apart by lot, so the test does not depend on their order.
        if (lot == L) {
            EXPECT_EQ(t.FieldByName(QStringLiteral("PRICE"))->AsCurrency(), Currency::fromDouble(99.99));
            EXPECT_EQ(t.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), 2);
        } else {
            EXPECT_EQ(lot, LM);
            EXPECT_EQ(t.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt(), 1);
            EXPECT_FALSE(t.FieldByName(QStringLiteral("MARKS_BARCODES"))->AsString().isEmpty());
            ++markRows;
        }
    }
    EXPECT_EQ(markRows, 2);
    EXPECT_EQ(f->Desk().Head().EditInfoPreq, QStringLiteral("заявка 5"));
    EXPECT_TRUE(f->isVisible());
}
