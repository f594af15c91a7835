// The cash window as text (focus chain, children, actions, visible texts) stays what it was: once
// as it opens on a new receipt, once with three rows, the pensioner mode and a received sum.
// The expected text is tests/retail/ui/data/cash_window.txt; VEX_WRITE_WINDOW_DUMPS=1 writes it
// from the window instead of comparing (for a deliberate change of the window).
#include "LotsSeed.h"
#include "MainWindowFixture.h"
#include "TestDirs.h"
#include "WidgetDump.h"

#include "CashUnit.h"
#include "FormatSettings.h"
#include "MainVexlagerUnit.h"
#include "StockService.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cmath>

#include "QStringPrinter.h"

// Builds a small shop database, opens the cash window through the main form's action and compares
// its text dump line by line with the stored text. SetUp goes from data to window: goods with
// lots, the current storage, the login, the pension settings, the balances, and only then the main
// form. The test appends both dumps to one string, so the second part shows the same window after
// the receipt has been filled. TearDown destroys the main form before the base fixture is torn
// down.
class retail_window_dump : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        RegisterCashUnit();
        LotsSeed s(db());
        const qint64 st = s.Org(QStringLiteral("Аптека на Садовой"), true);
        const qint64 inv = s.Invoice(st, std::floor(dt::Now()) - 3);
        const struct
        {
            const char *Name, *Barcode;
            double Price;
        } goods[] = {{"Аспирин 500 мг", "4600000000017", 100},
                     {"Бинт стерильный 7x14", "4600000000024", 35.5},
                     {"Витамин C 50 мг", "4600000000031", 48}};
        for (const auto &g : goods) {
            const qint64 id = s.Goods(QString::fromUtf8(g.Name));
            exec(QStringLiteral("update goods set barcode = '%1' where id = %2").arg(QLatin1String(g.Barcode)).arg(id));
            s.NewLot(inv, id, 5, 1, g.Price, QStringLiteral("S1"), QLatin1String(g.Barcode), g.Price * 0.6);
        }
        GetAppIniFile()->SetCurrentStorage(st);
        connectAs(QStringLiteral("admin"), AdminPassword);
        dm->Ini()->SetDefaultOsnov(QStringLiteral("Pension"), QString(), 11);
        dm->Ini()->SetProcentByKey(QStringLiteral("Pension"), QString(), 10);
        // A failed ASSERT leaves SetUp at once and the test body is skipped, so main can still be
        // null when TearDown runs; that is why TearDown checks it.
        ASSERT_TRUE(dm->Stock().SetGoodsBalances(0, false));
        main = std::make_unique<TMainVexlagerForm>(false);
        main->resize(1200, 700);
        main->show();
    }
    void TearDown() override
    {
        if (main) {
            for (QMdiSubWindow *w : main->MdiArea()->subWindowList())
                w->close();
            // No event loop runs here, so deletions posted by the closed windows have to be
            // delivered by hand while the main form still exists.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            main.reset();
        }
        MainWindowTest::TearDown();
    }
    std::unique_ptr<TMainVexlagerForm> main;
};

TEST_F(retail_window_dump, CashWindowAsBeforeOpenAndWithAReceipt)
{
    main->Action(QStringLiteral("ActionRosnOper"))->trigger();
    // value(0) yields null when no window was opened, so the test fails on the check below instead
    // of reading past an empty list.
    QMdiSubWindow *sub = main->MdiArea()->subWindowList().value(0);
    ASSERT_NE(sub, nullptr);
    auto *f = qobject_cast<TCashForm *>(sub->widget());
    ASSERT_NE(f, nullptr);
    QString dump = QStringLiteral("==== a new receipt\n") + vex::test::DumpWidget(f);

    for (const char *code : {"4600000000017", "4600000000024", "4600000000031"})
        f->Desk().Rows().SetBarCode(QLatin1String(code));
    // Puts the cursor on a known row, so that the fraction typed next does not depend on where the
    // scans left it.
    f->Desk().Receipt().Table().First();
    ASSERT_TRUE(f->Desk().GridTypeIn(QStringLiteral("QUANTITY_STRING"), QStringLiteral("3/2")));
    f->findChild<QAction *>(QStringLiteral("ActionPension"))->trigger();
    f->findChild<QLineEdit *>(QStringLiteral("CurrencySum"))->setText(QStringLiteral("500"));
    f->RefreshView();
    dump += QStringLiteral("==== three rows, the pensioner mode, a received sum\n") + vex::test::DumpWidget(f);

    QFile file(vex::test::SourceDir(u"/tests/retail/ui/data/cash_window.txt"));
    // Only the value 1 switches to writing; the test then returns without comparing anything.
    if (qEnvironmentVariableIntValue("VEX_WRITE_WINDOW_DUMPS") == 1) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(dump.toUtf8());
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QStringList expected = QString::fromUtf8(file.readAll()).split(u'\n');
    // value() gives an empty string past the end, so the shorter text is compared as if padded
    // with empty lines.
    const QStringList seen = dump.split(u'\n');
    // The first differing line with its neighbours reads better than two whole dumps.
    for (int i = 0; i < std::max(expected.size(), seen.size()); ++i)
        if (expected.value(i) != seen.value(i)) {
            ADD_FAILURE() << "line " << i + 1 << "\nexpected: " << expected.value(i).toStdString()
                          << "\nseen:     " << seen.value(i).toStdString()
                          << "\nafter:    " << seen.mid(std::max(0, i - 3), 3).join(u'\n').toStdString();
            break;
        }
}
