// A keyboard-wedge scanner on a workstation whose data folder is new, counting an inventory
// sheet: its keystrokes typed into the focused grid, each code then Enter, reach the window's
// scanner receiver and count one pack each on the row of the code's lot, with no button
// pressed and nothing typed into a box. The code is kept on the goods card only.
#include "../CountingFixture.h"

#include "DeviceService.h"
#include "EventLoopWait.h"
#include "InventarUnit.h"
#include "KbScanerFilter.h"
#include "ScannerTyping.h"
#include "zvBarCodeScaner.h"
#include "zvDBGridControl.h"

#include <QApplication>
#include <QDialog>

class stock_ScannerKeys : public CountingTest
{
protected:
    void SetUp() override
    {
        CountingTest::SetUp();
        GetAppIniFile()->EraseSection(QStringLiteral("TInventarForm"));
        FSavedExecDialog = TInventarForm::ExecDialog();
        // A dialog would mean a scan took a detour through a prompt: recorded and cancelled.
        TInventarForm::ExecDialog() = [this](QDialog *d) {
            dialogs << QString::fromLatin1(d->metaObject()->className());
            d->reject();
            return int(QDialog::Rejected);
        };
        InstallKbScanerFilter();
    }
    void TearDown() override
    {
        TInventarForm::ExecDialog() = FSavedExecDialog;
        CountingTest::TearDown();
    }
    QStringList dialogs;
    std::function<int(QDialog *)> FSavedExecDialog;
};

TEST_F(stock_ScannerKeys, ThreeScansTypedIntoTheGridCountThreePacks)
{
    EXPECT_EQ(GetAppIniFile()->BarCodeScanerType(), TScanerType::stKeyboard);
    ASSERT_TRUE(dm->Devices().BarCodeScaner()->Active());
    // A second goods item whose code is typed on its card only: its lot carries none.
    const qint64 g2 = id(QStringLiteral("insert into goods (code, name, units, barcode) values ('G2', 'Цитрамон таб. №10', 'уп', "
                                        "'4607001000044') returning id"));
    const qint64 lot = receive(S, dt::EncodeDate(2024, 3, 1), 21, g2, 5, 1, QStringLiteral("C201"));
    const qint64 card = value(QStringLiteral("select id_cards from in_invoices_rows where id = :r"), {Variant(lot)}).toInt64();
    exec(QStringLiteral("update cards set barcode = null where id = :c"), {Variant(card)});
    const qint64 other = row(2, 1, -1, 1, 10, QStringLiteral("4601234567890"));
    const qint64 counting = row(5, 1, -1, 1, 10, QString(), card, g2);
    exec(QStringLiteral("update inventories_rows set id_in_invoices_rows = :l where id = :r"), {Variant(lot), Variant(counting)});

    GetAppIniFile()->WriteInt64(QStringLiteral("TInventarForm"), QStringLiteral("ID"), sheetId);
    auto f = std::make_unique<TInventarForm>();
    f->PageControl->setCurrentWidget(f->TabData);
    f->resize(1280, 720);
    f->show();
    f->activateWindow();
    f->Grid->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == f->Grid; }, 5000));
    const QStringList expected{QStringLiteral("1/1"), QStringLiteral("2/1"), QStringLiteral("3/1")};
    for (const QString &after : expected) {
        SCOPED_TRACE(after.toStdString());
        scannertyping::Scan(f->Grid, QStringLiteral("4607001000044"));
        EXPECT_EQ(counted(counting), after);
    }
    EXPECT_EQ(counted(other), QStringLiteral("null")) << "another goods' row is left alone";
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join(QLatin1Char(' ')).toStdString();

    // A code found nowhere says so, in Russian.
    scannertyping::Scan(f->Grid, QStringLiteral("4607009999990"));
    EXPECT_TRUE(alerts().join(QLatin1Char('\n')).contains(QStringLiteral("4607009999990"))) << alerts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(counted(counting), QStringLiteral("3/1"));
}
