// A keyboard-wedge scanner on a workstation whose data folder is new: its keystrokes typed into
// the focused grid of the outgoing invoice, each code then Enter. A code kept on a goods card
// (or in the producers' register) finds the goods' lot: a row of one unit, one unit more on a
// second scan; a code found nowhere says so. Saved, the rows are read back from the database.
#include "OutInvoiceWindowFixture.h"

#include "DeviceService.h"
#include "EventLoopWait.h"
#include "KbScanerFilter.h"
#include "ScannerTyping.h"
#include "zvBarCodeScaner.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>

class outgoing_ScannerKeys : public OutInvoiceWindowTest
{
};

TEST_F(outgoing_ScannerKeys, ScansIntoTheGridOfANewDataFolderAddAndRaiseRows)
{
    InstallKbScanerFilter();
    EXPECT_EQ(GetAppIniFile()->BarCodeScanerType(), TScanerType::stKeyboard);
    ASSERT_TRUE(FDM->Devices().BarCodeScaner()->Active());
    // The codes are typed only on the goods cards, not on their lots; a third one lives in the
    // producers' barcode register of G1.
    Exec("update goods set barcode = '4607001000044' where id = :g", {G1});
    Exec("update goods set barcode = '4607001000051' where id = :g", {G2});
    Exec("insert into producers_barcodes (barcode, id_goods) values ('4607001000075', :g)", {G1});

    TOutInvoiceForm *form = OpenNew(B1);
    auto *grid = form->findChild<TzvDBGrid *>(QStringLiteral("Grid"));
    FMain->activateWindow();
    grid->setFocus();
    ASSERT_TRUE(WaitUntil([grid] { return QApplication::focusWidget() == grid; }, 5000));
    OutInvoiceDocument &doc = form->Document();
    auto rows = [&] {
        QStringList r;
        doc.TaThis.CheckBrowseMode();
        for (doc.TaThis.First(); !doc.TaThis.Eof(); doc.TaThis.Next())
            r << QStringLiteral("%1:%2")
                     .arg(doc.TaThis.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt())
                     .arg(doc.TaThis.FieldByName(QStringLiteral("QUANTITY"))->AsLargeInt());
        return r.join(QLatin1Char(' '));
    };
    const struct
    {
        const char *Code;
        QString Rows;
    } scans[] = {
        {"4607001000044", QStringLiteral("%1:1").arg(L1)},
        {"4607001000044", QStringLiteral("%1:2").arg(L1)},
        {"4607001000051", QStringLiteral("%1:2 %2:1").arg(L1).arg(L2)},
        {"4607001000075", QStringLiteral("%1:3 %2:1").arg(L1).arg(L2)},
    };
    for (const auto &s : scans) {
        SCOPED_TRACE(s.Code);
        scannertyping::Scan(grid, QString::fromLatin1(s.Code));
        EXPECT_EQ(rows(), s.Rows);
    }
    EXPECT_TRUE(Alerts(mtWarning).isEmpty() && Alerts(mtError).isEmpty())
        << (Alerts(mtWarning) + Alerts(mtError)).join(QLatin1Char('\n')).toStdString();

    // A code found nowhere says so, in Russian, and adds nothing.
    scannertyping::Scan(grid, QStringLiteral("4607009999990"));
    EXPECT_TRUE(Shown(mtError, QStringLiteral("Нет в наличии такого товара!"))) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rows(), QStringLiteral("%1:3 %2:1").arg(L1).arg(L2));

    form->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
    ASSERT_NE(doc.ActiveID(), 0) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Value("select list(id_in_invoices_rows || ':' || quantity, ' ') from (select id_in_invoices_rows, quantity "
                    "from out_invoices_rows where id_out_invoices = :i order by id)",
                    {doc.ActiveID()})
                  .toString(),
              QStringLiteral("%1:3 %2:1").arg(L1).arg(L2));
}
