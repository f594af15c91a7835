// The distribution, sales-speed and invoice distribution windows offscreen: the rights keys and
// menu items, loading with the checks' warnings, typed quantities and their sums, clearing, a
// script writing quantities, the speed window's empty file, the reports' run and "Накладная",
// and a picture of the distribution window for a person to look at.
#include "../DistributionFixture.h"

#include "ActionCatalogue.h"
#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "InternalTransferStoragesUnit.h"
#include "KnownForms.h"
#include "MyDBIniFile.h"
#include "PrNaklAssignSkladUnit.h"
#include "RSNaklAssignSkladUnit.h"
#include "RegisterStockWindows.h"
#include "RightsGate.h"
#include "ScriptModules.h"
#include "ScriptRegistry.h"
#include "SpeedTovarUnit.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridControl.h"

#include "DateEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Runs the distribution, speed and report windows offscreen against the fixture's database and
// checks what their labels, tables and actions show. A test builds a window, sets its inputs,
// triggers its refresh action and lets waitLoad() pump events until the load ends, and then reads
// the table. Messages to the user land in the fixture's port, where alerts() reads them back, and
// an answer to a question has to be queued there before the action that asks it. The ini file, the
// known forms and the script modules outlive a single window, so they are cleared around the tests
// that touch them.
class stock_DistributionWindow : public DistributionTest
{
protected:
    // Erases the two windows' saved settings so that a choice stored by one test does not reach
    // the next. SpeedWindowWithoutAFile, for example, stores a warehouse under the same section
    // that its window reads.
    void SetUp() override
    {
        DistributionTest::SetUp();
        for (const char *s : {"TInternalTransferStoragesForm", "TSpeedTovarForm"})
            GetAppIniFile()->EraseSection(QLatin1String(s));
    }
    // KeysAndMenuItems registers window classes in a process-wide list. Emptying it here keeps
    // them out of later tests.
    void TearDown() override
    {
        ClearKnownForms();
        DistributionTest::TearDown();
    }
    template <class F>
    static void waitLoad(F *f)
    {
        // The first 20 ms are waited out even when Loading() is false, which gives a load begun
        // through the event loop time to start. A load that ends after 5 ms is thus left at about
        // 20 ms, and one that ends after 400 ms at about 400 ms. After 30 s the wait gives up
        // silently, so callers check Active() afterwards.
        QElapsedTimer t;
        t.start();
        while ((f->Loading() || !t.hasExpired(20)) && !t.hasExpired(30000))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QStringList alerts() const
    {
        // The texts keep the order in which they were raised, and nothing here clears them, so
        // tests may address them by position or count them.
        QStringList r;
        for (const UiRecord &x : port->Records(UiRecord::PrepareHint))
            r << x.Text;
        return r;
    }
    // The window with the donor S0 and S1–S3 checked, loaded.
    void load(TInternalTransferStoragesForm &f)
    {
        f.SetDonorID(S0);
        // This adds checks and removes none, so recipients checked before the call stay checked
        // unless the window itself drops them.
        for (qint64 s : {S1, S2, S3})
            f.StoragesTo->SetChecked(s, csCheckedNormal);
        f.EditOrder->setCurrentIndex(0);
        f.SpButtonRefresh->trigger();
        waitLoad(&f);
        // A fatal assertion leaves just this helper, which therefore has to return void; the
        // calling test goes on.
        ASSERT_TRUE(f.Table.Active());
    }
    // A row is identified by goods and recipient together. A successful call also moves the
    // table's cursor, and TypeQuantity() then writes into that row.
    bool locate(MemDataSet &t, qint64 goods, qint64 storage)
    {
        return t.Locate(QStringLiteral("ID_GOODS;ID_STORAGE1"), Variant::arrayOf({Variant(goods), Variant(storage)}));
    }
};

TEST_F(stock_DistributionWindow, KeysAndMenuItems)
{
    // Starting from an empty module list makes the Contains() check at the end prove that
    // RegisterStockWindows() added the speed module.
    ScriptModuleList::instance().ResetForTests();
    RegisterStockWindows();
    const struct
    {
        const char *action, *key, *cls, *caption;
    } items[] = {
        {"ActionInternalTransferStorages", "OPER:INTERNALTRANSFERSTORAGES", "TInternalTransferStoragesForm",
         "Распределение товара между складами"},
        {"ActionSpeedTovar", "PREQ:SPEEDTOVAR", "TSpeedTovarForm", "Расчет скорости продаж"},
        {"ActionPRNaklAssignSklad", "REPORTS:PRNAKLASSIGNSKLAD", "TPrNaklAssignSkladForm",
         "Распределение товаров накладных по складам (торговым точкам)"},
        {"ActionRSNaklAssignSklad", "REPORTS:RSNAKLASSIGNSKLAD", "TRsNaklAssignSkladForm",
         "Распределение товаров расходных накладных по сгенерированным приходным (возвраты, перебросы, генерация первичных приходов)"},
    };
    for (const auto &i : items) {
        SCOPED_TRACE(i.action);
        const CatalogueRow *row = FindCatalogueAction(QLatin1String(i.action));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->TargetClass, QLatin1String(i.cls));
        EXPECT_FALSE(FindKnownForm(QLatin1String(i.cls)).isEmpty());
        for (const bool holds : {false, true}) {
            UserRights user;
            // An ordinary user who is granted all keys but the tested one, so a change in
            // visibility can come from that key alone.
            user.IsAdmin = [] { return false; };
            user.UserLevel = [] { return 5; };
            const QString key = QLatin1String(i.key);
            user.CheckPolicy = [holds, key](const QString &k) { return k != key || holds; };
            GateInput in;
            in.User = &user;
            in.IsClassRegistered = [](const QString &cls) { return !FindKnownForm(cls).isEmpty(); };
            // With no handler registered, the command has to become visible through its window
            // class.
            in.IsHandlerRegistered = [](const QString &) { return false; };
            EXPECT_EQ(GateAction(*row, in).Visible, holds);
        }
        // Without this flag a key missing from the registry would pass unnoticed, because the loop
        // would compare nothing.
        bool found = false;
        for (const TPolicyRecord &p : PolicyRegistry()) {
            if (p.name != QLatin1String(i.key))
                continue;
            found = true;
            EXPECT_EQ(p.MSG, QString::fromUtf8(i.caption));
            EXPECT_EQ(p.DefaultValue, 1);
            EXPECT_EQ(p.checking, 1);
            EXPECT_EQ(p.indexvalue, 0);
        }
        EXPECT_TRUE(found);
    }
    EXPECT_TRUE(ScriptModuleList::instance().Contains(QStringLiteral("SpeedTovarUnit.Tcallmethodclass")));
    ScriptModuleList::instance().ResetForTests();
}

TEST_F(stock_DistributionWindow, ChecksTypedQuantitiesClearingAndScripts)
{
    // One window goes through the whole sequence, and the alert positions below depend on that
    // order: the two warnings first, then the message about clearing.
    TInternalTransferStoragesForm f;
    f.show();
    // Zero stands for no donor, so the refresh stops with the first warning.
    f.SetDonorID(0);
    f.SpButtonRefresh->trigger();
    EXPECT_EQ(alerts().value(0), QStringLiteral("Необходимо указать склад-донор (закладка \"Склады\")"));
    f.SetDonorID(S0);
    // The donor is checked as its own recipient. The refresh unchecks it, which leaves no
    // recipients and gives the second warning.
    f.StoragesTo->SetChecked(S0, csCheckedNormal);
    f.SpButtonRefresh->trigger();
    EXPECT_FALSE(f.StoragesTo->IsChecked(S0, csCheckedNormal));
    EXPECT_EQ(alerts().value(1), QStringLiteral("Необходимо указать склады-получатели товара (закладка \"Склады\")"));
    EXPECT_FALSE(f.SpButtonDoNaklad->isEnabled());

    load(f);
    EXPECT_EQ(f.Table.RecordCount(), 33);
    EXPECT_EQ(f.PageControl->currentWidget()->objectName(), QStringLiteral("TabSheetData"));
    ASSERT_TRUE(locate(f.Table, G[0], S2));
    EXPECT_EQ(f.Table.FieldByName(QStringLiteral("BALANCE_DAYS1"))->DisplayText(), QStringLiteral("X"));
    ASSERT_TRUE(locate(f.Table, G[0], S1));
    f.TypeQuantity(QStringLiteral("3/2"));
    // 3/2 of a unit at the price of 10 gives 15,00.
    EXPECT_EQ(f.LabSummary->text(), QStringLiteral("15,00"));
    ASSERT_NE(f.StorageSummaryLabel(S1), nullptr);
    EXPECT_EQ(f.StorageSummaryLabel(S1)->text(), QStringLiteral("15,00"));
    EXPECT_EQ(f.StorageSummaryLabel(S3)->text(), QStringLiteral("0,00"));
    // The label already holds its sum while hidden; the detail action just reveals it.
    EXPECT_FALSE(f.StorageSummaryLabel(S1)->isVisibleTo(&f));
    f.BtnDetailSummary->trigger();
    EXPECT_TRUE(f.StorageSummaryLabel(S1)->isVisibleTo(&f));

    // The clearing asks its question inside trigger(), so the answer must be waiting by then.
    port->PushAnswer(1);
    f.ToolButton1->trigger();
    EXPECT_TRUE(alerts().contains(QStringLiteral("Удалено")));
    EXPECT_EQ(f.LabSummary->text(), QStringLiteral("0,00"));

    // a script writes 2 into every row and its item's name as the text
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("two.pas"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("begin\n  DATASET.First;\n  while not DATASET.Eof do\n  begin\n    DATASET.Edit;\n"
               "    DATASET.FieldByName('QUANTITY').AsInteger := 2;\n"
               "    DATASET.FieldByName('QUANTITY_STRING').AsString := VariantName;\n    DATASET.Post;\n"
               "    DATASET.Next;\n  end;\nend.\n");
    file.close();
    // RunScript() takes the script's path from the item's tooltip, and the item's text reaches the
    // script as VariantName.
    QAction item(QStringLiteral("По два"));
    item.setToolTip(script);
    ScriptModuleList::instance().ResetForTests();
    RegisterScriptModules();
    f.RunScript(&item);
    ScriptModuleList::instance().ResetForTests();
    // Two warnings and the clearing message make three, so neither the load nor the script raised
    // one of its own. On failure the texts are printed.
    EXPECT_EQ(alerts().size(), 3) << alerts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.LabSummary->text(), QStringLiteral("60,00")); // G0 only has a price: 3 rows × 2 × 10
    EXPECT_EQ(f.StorageSummaryLabel(S3)->text(), QStringLiteral("20,00"));
    // Goods without a price add nothing to the sums, so the script's work on them is checked
    // through the text it wrote.
    ASSERT_TRUE(locate(f.Table, G[5], S2));
    EXPECT_EQ(f.Table.FieldByName(QStringLiteral("QUANTITY_STRING"))->AsString(), QStringLiteral("По два"));
}

// The fields whose repeats are hidden read as the grid's column titles; titles typed there are
// stored as the columns' fields.
TEST_F(stock_DistributionWindow, HiddenRepeatFieldsReadAsColumnTitles)
{
    TInternalTransferStoragesForm f;
    auto *titles = f.findChild<QLineEdit *>(QStringLiteral("EditHideRepeatTitles"));
    ASSERT_NE(titles, nullptr);
    EXPECT_EQ(titles->text(), QStringLiteral("Код;Наименование;Цена;Ед.;Остаток (донор);Продано (донор);Дней (донор);"
                                             "Скорость (донор);Дней без продаж;ABC"));
    EXPECT_FALSE(f.EditHideRepeatFields->isVisible());
    // Titles and fields correspond by position, ten of each.
    EXPECT_EQ(f.EditHideRepeatFields->text(),
              QStringLiteral("NN;NAME;PRICE;UNITS;BALANCE;QUANTITY_OUT;BALANCE_DAYS;SPEED;DAYS_WITHOUT_OUT;ABC"));
    // Covers lower case, a space after the separator and a comma as separator. The donor's balance
    // title comes back as BALANCE_STRING, although BALANCE is shown under the same title.
    titles->setText(QStringLiteral("наименование; Остаток (донор),Скорость"));
    // setText() does not emit textEdited, which Qt reserves for typing, so the signal is sent by
    // hand.
    emit titles->textEdited(titles->text());
    EXPECT_EQ(f.EditHideRepeatFields->text(), QStringLiteral("NAME;BALANCE_STRING;SPEED1"));
}

TEST_F(stock_DistributionWindow, PictureOfTheDistribution)
{
    TInternalTransferStoragesForm f;
    f.resize(1400, 640);
    f.show();
    load(f);
    // The sum is 1.5 × 10 + 10 × 10 = 115; the 4 typed for G[2] adds nothing, as it has no price.
    // S3 alone gets 10 × 10 = 100.
    for (const auto &[goods, storage, q] : {std::tuple{G[0], S1, "3/2"}, std::tuple{G[0], S3, "10"}, std::tuple{G[2], S2, "4"}}) {
        ASSERT_TRUE(locate(f.Table, goods, storage));
        f.TypeQuantity(QLatin1String(q));
    }
    f.BtnDetailSummary->trigger();
    // Puts the cursor back on the first row, and the pending events are then handled before the
    // picture is taken.
    f.Table.First();
    QApplication::processEvents();
    EXPECT_EQ(f.LabSummary->text(), QStringLiteral("115,00"));
    EXPECT_EQ(f.StorageSummaryLabel(S3)->text(), QStringLiteral("100,00"));
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    const QImage shot = f.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(dir).filePath(QStringLiteral("stock_distribution.png"))));
}

TEST_F(stock_DistributionWindow, SpeedWindowWithoutAFile)
{
    // The window takes its warehouse from this setting when it is built, so the setting comes
    // first, as does removing that warehouse's file.
    GetAppIniFile()->WriteString(QStringLiteral("TSpeedTovarForm"), QStringLiteral("Sklad"), QString::number(S3));
    QFile::remove(GetSpeedTableName(S3));
    TSpeedTovarForm f;
    EXPECT_EQ(f.StorageID(), S3);
    // A missing file still gives an open table with no rows, and the actions checked below stay
    // disabled.
    ASSERT_TRUE(f.Table.Active());
    EXPECT_EQ(f.Table.RecordCount(), 0);
    EXPECT_EQ(f.LabAll->text(), QStringLiteral("0"));
    for (QAction *a : {f.SpButtonFilter, f.NDvigNN, f.BtnSave, f.SpButtonPrint})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_EQ(f.EditPeriodDays->value(), 90);
    // A value other than the 90 shown at the start, so that reading 45 back proves the saving. The
    // default of 0 would reveal a missing key.
    f.EditPeriodDays->setValue(45);
    f.SaveParams();
    dm->Ini()->UpdateFile();
    EXPECT_EQ(dm->Ini()->ReadInteger(QStringLiteral("SPEEDINFO"), QStringLiteral("perioddays"), 0), 45);
}

TEST_F(stock_DistributionWindow, ReportsRunAndOpenInvoices)
{
    // one incoming invoice passed on to S1 by a transfer
    const qint64 inv = inInvoice(S0, today - 3, 7);
    // Ten pieces at 50 make the invoice total of 500, and the four passed on to S1 make the 200
    // expected in the summary table.
    const qint64 l = lot(inv, G[1], 10, 1, 50);
    exec(QStringLiteral("update in_invoices set summary_price = 500 where id = :i"), {Variant(inv)});
    outRow(outInvoice(S0, today - 1, Variant(RT), Variant(S1)), l, 4);
    TPrNaklAssignSkladForm pr;
    // Triggered before a refresh, the action finds no open table and gives a message instead of an
    // invoice.
    pr.ActionNaklad->trigger();
    EXPECT_TRUE(alerts().contains(QStringLiteral("Таблица не открыта или пуста")));
    pr.EditPRDateFrom->SetDate(today - 3);
    pr.SpButtonRefresh->trigger();
    waitLoad(&pr);
    ASSERT_TRUE(pr.CDS.Active());
    EXPECT_EQ(pr.CDS.RecordCount(), 2);
    EXPECT_EQ(pr.LabSummary->text(), QStringLiteral("500,00"));
    ASSERT_TRUE(pr.CDSSummary.Active());
    EXPECT_EQ(pr.CDSSummary.RecordCount(), 1);
    EXPECT_EQ(pr.CDSSummary.FieldByName(QStringLiteral("SUMMARY"))->Value().toCurrency(), Currency::fromInt(200));

    TRsNaklAssignSkladForm rs;
    EXPECT_TRUE(rs.CheckFilterOnlyInternalDocs->isChecked());
    // The period starts on the day of the transfer, so the transfer falls inside it.
    rs.EditDateFrom->SetDate(today - 1);
    rs.SpButtonRefresh->trigger();
    waitLoad(&rs);
    ASSERT_TRUE(rs.CDS.Active());
    EXPECT_EQ(rs.CDS.RecordCount(), 1); // the transfer to S1, no generated invoice
}
