// The check of maximum sale prices as a window: a run over lots of a storage of its own typed
// into the storage field, the kept switches, the grid menu and the screenshot a person checks
// (to VEX_SCREENSHOT_DIR when it is set, else to the build folder's screenshots/).
#include "../MaxPriceSeed.h"
#include "../ReportsFixture.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "CheckBadFirstCenaUnit.h"
#include "FormatSettings.h"
#include "PrivateProgramFolder.h"
#include "zvComboEdit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>

class summaries_ui_CheckBadFirstCena : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
    }
};

TEST_F(summaries_ui_CheckBadFirstCena, ListsTheLotsAboveTheirMaximumAndKeepsItsSwitches)
{
    const QString path = seededPath(true);
    SeedMaxPriceLots(path);
    connect(path);
    MaxPriceTaxScope tax;
    {
        auto *w = new TCheckBadFirstCenaForm;   // freed when closed
        TCheckBadFirstCenaForm &f = *w;
        // The grid's menu: the receipt document first, then select all and none.
        QStringList menu;
        for (QAction *a : f.PMGrid->actions())
            if (a->isVisible())
                menu << a->text();
        EXPECT_EQ(menu, (QStringList{QStringLiteral("Открыть приходную накладную"), QStringLiteral("Выделить все"),
                                     QStringLiteral("Снять все выделения")}));
        // Opening a document without a result only warns.
        f.ActionOpenInvoice->trigger();
        ASSERT_EQ(Alerts(mtWarning).size(), 1);
        EXPECT_TRUE(Alerts(mtWarning).first().endsWith(QStringLiteral("Таблица не открыта")));

        f.EditSklad->setText(QStringLiteral("проверки цен"));
        f.CheckOnlyMoreThanMaxPriceReg->setChecked(true);
        f.EditSort->setCurrentIndex(2);
        f.SpButtonOpen->trigger();
        ASSERT_TRUE(WaitFor([&] { return !f.IsRunning(); }));
        ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(f.ResultDataSet()->RecNo(), 1);   // after a refresh the first row is current
        EXPECT_EQ(ReportRowTexts(f.ResultDataSet(), {"NAME_GOODS", "PRICE_OUT", "MAXPRICE_OUT"}),
                  (QStringList{QStringLiteral("обычный выше|130|120"), QStringLiteral("жнвлс выше|126|125"),
                               QStringLiteral("наркотик выше|161|160"), QStringLiteral("реестр выше|120|0")}));
        EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
        EXPECT_EQ(f.ResultDataSet()->FieldByName(QStringLiteral("ISLIVENEED_GOODS"))->DisplayFormat, QStringLiteral("ЖВ;; ;"));
        EXPECT_EQ(f.ResultDataSet()->FieldByName(QStringLiteral("MAXPERCENT"))->DisplayFormat, QStringLiteral(",0.#;; ;"));
        f.resize(1400, 500);
        f.show();
        QApplication::processEvents();
        QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
        if (dir.isEmpty())
            dir = vex::test::BinaryDir(u"/screenshots");
        QDir().mkpath(dir);
        EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/check_max_sale_prices.png")));
        f.close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The kept switches come back in a new window; the storage does not.
    TCheckBadFirstCenaForm again;
    again.NotSave = true;
    EXPECT_TRUE(again.CheckOnlyMoreThanMaxPriceReg->isChecked());
    EXPECT_EQ(again.EditSort->currentIndex(), 2);
    EXPECT_TRUE(again.EditSklad->text().isEmpty());
}
