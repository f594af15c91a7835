// The summary balances windows and the balances by groups and by storages on the reports seed:
// their runs and totals labels, the generated VAT columns, the reason trees' rules, the
// workstation's storage pin, the category guards, a check of 2,000 goods groups, the labels'
// margins, the storage detail column, the client-side order and a screenshot.
#include "../ReportsFixture.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "BalancesGroupUnit.h"
#include "BalancesStoragesUnit.h"
#include "CheckTreeView.h"
#include "DateEdit.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "GridColumnHelpers.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "SummaryOrgsBalancesUnit.h"
#include "SummaryStoragesBalancesUnit.h"
#include "TreeViewHelperRef.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

// Whole days since 30 December 1899, so 31 March 2024 is 45382. Zero is kept apart by these
// windows to mean no date.
DateTime sbfDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// A label's number without grouping blanks: "1 270,00" -> "1270,00".
QString sbfNumber(QLabel *l)
{
    // Both the no-break and the ordinary space are removed; the decimal comma stays, so expected
    // values are written with it.
    QString t = l->text();
    t.remove(QChar(0xA0)).remove(QLatin1Char(' '));
    return t;
}

// Checks the items of the given IDs as a user would (the parents follow).
void sbfCheck(TTreeViewHelper *h, const QList<qint64> &ids)
{
    // An ID the tree does not have is passed over without a failure, so a wrong ID shows only in
    // what the test checks afterwards. Items already checked stay checked.
    for (qint64 id : ids)
        if (TTreeNode *n = h->FindNode(id, false))
            h->Model()->UserSetCheck(n, true);
}

// The statement the window would run, written into a job of its own kind.
class SbfStoragesProbe : public TSummaryStoragesBalancesForm
{
public:
    QString statement()
    {
        TSummaryStoragesBalancesThread t(true, enUIB);
        // BuildQuery is called directly here and not through Open, so the job is given its VAT
        // rates by hand.
        t.NDSArr = {0, 10, 20};
        BuildQuery(&t);
        return t.SQLText;
    }
};

} // namespace

// Tests start connected to the plain seed. Those that need goods groups call groupsCopy, which
// moves the connection to a copy, and must do so before making their window.
class summaries_ui_Balances : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        connect(seededPath());
    }
    // A copy of the seed with the categories C1 (GA = {G10}, GB = {G20, G0}, and Groups - 2
    // empty groups) and C2 (GX = {G10}); returns the group IDs by name.
    QHash<QString, qint64> groupsCopy(int groups = 2)
    {
        // The groups go into a copy so that the seed the other tests open stays without them.
        const QString path = seededPath(true);
        QHash<QString, qint64> ids;
        auto db = testdb::Attach(path);
        fb::RunOnDatabase(db.get(), true, [&](fb::Transaction *tr) {
            tr->StartTransaction();
            const Variant c1 = fb::QueryValue(tr, "insert into goods_groups_cat (name) values ('C1') returning id", {});
            const Variant c2 = fb::QueryValue(tr, "insert into goods_groups_cat (name) values ('C2') returning id", {});
            // Adds a group to a category, links the named goods to it and records its ID under its
            // name. Goods names are looked up in the seed, so they have to be names it knows.
            auto group = [&](const QString &name, const Variant &cat, const QStringList &goods) {
                const Variant g = fb::QueryValue(tr, "insert into goods_groups (name, id_goods_groups_cat) values (?, ?) returning id",
                                                 {Variant(name), cat});
                ids.insert(name, g.toInt64());
                for (const QString &x : goods)
                    fb::QueryValue(tr, "insert into goods_groups_ref (id_goods, id_goods_groups) values (?, ?) returning id",
                                   {Variant(seed()[x]), g});
            };
            group(QStringLiteral("GA"), c1, {QStringLiteral("G10")});
            group(QStringLiteral("GB"), c1, {QStringLiteral("G20"), QStringLiteral("G0")});
            // G10 is already in GA, so C1 and C2 overlap on the same goods, which gives the
            // two-category case its choice.
            group(QStringLiteral("GX"), c2, {QStringLiteral("G10")});
            // With the default of 2 nothing is added. With 2000 a single server-side block adds
            // 1,998 groups, Z0 to Z1997, instead of one call for each; their IDs are not in the
            // returned hash.
            if (groups > 2)
                fb::QueryValue(tr,
                               "execute block (n integer = ?, cat bigint = ?) returns (k integer) as begin k = 0; "
                               "while (k < n) do begin insert into goods_groups (name, id_goods_groups_cat) values ('Z' || :k, :cat); "
                               "k = k + 1; end suspend; end",
                               {Variant(groups - 2), c1});
            tr->Commit();
        });
        db->Detach();
        // Connected only after the commit and the detach, so windows made from here on find the
        // groups in place.
        connect(path);
        return ids;
    }
};

TEST_F(summaries_ui_Balances, SummaryBalancesByStoragesAndBySuppliers)
{
    {
        TSummaryStoragesBalancesForm f;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Суммарные остатки по складам"));
        EXPECT_EQ(f.EditBalances->currentIndex(), 1);
        // The VAT columns carry the rate in their names. The three taken here cover the rates 0,
        // 10 and 20 and different amounts: supplier, difference and sale without VAT.
        for (const char *c : {"NAME_PARENT_ORG", "SUMMARY_NDS0_SUP", "SUMMARY_NDS10_DIFF", "SUMMARY_GOODS_WO_NDS20_OUT"})
            EXPECT_NE(FindGridColumn(f.Grid, QString::fromLatin1(c)), nullptr) << c;
        // Printing before the first run must give a warning, so this has to come before Open.
        f.SpButtonPrint->trigger();
        EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Таблица не открыта!")});
        f.EditMaxDate->SetDate(sbfDay(2024, 3, 31));
        f.Open(true);
        ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
        MemDataSet *ds = f.ResultDataSet();
        EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
        ASSERT_EQ(ds->RecordCount(), 2);
        // Finds the row by storage ID, so the check does not depend on the report's order.
        ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), Variant(seed()[QStringLiteral("S1")])));
        // S1 holds 1170 of the total 1270 below; the remaining 100 is S2's, the amount the pinned
        // window shows in ReasonTreesAndTheStoragePin.
        EXPECT_DOUBLE_EQ(ds->FieldByName(QStringLiteral("SUMMARY_SUP"))->AsFloat(), 1170);
        EXPECT_EQ(sbfNumber(f.LabSummaryIn), QStringLiteral("1270,00"));
        // No date: the register's current balances.
        f.EditMaxDate->SetDate(0);
        // The same window is run again. Its total must move from 1270 to 1380, so a run that kept
        // the old date would be noticed.
        f.Open(true);
        EXPECT_EQ(sbfNumber(f.LabSummaryIn), QStringLiteral("1380,00"));
        f.NotSave = true;
    }
    TSummaryOrgsBalancesForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Суммарные остатки по поставщикам"));
    EXPECT_EQ(FindGridColumn(f.Grid, QStringLiteral("NAME_PARENT_ORG")), nullptr);
    f.EditMaxDate->SetDate(sbfDay(2024, 3, 31));
    f.Open(true);
    ASSERT_TRUE(f.IsShown());
    MemDataSet *ds = f.ResultDataSet();
    QStringList rows;
    for (ds->First(); !ds->Eof(); ds->Next())
        rows << ds->FieldByName(QStringLiteral("NAME"))->AsString() + QLatin1Char('=') +
                    QString::number(ds->FieldByName(QStringLiteral("SUMMARY_SUP"))->AsFloat());
    // Sorted here so that the comparison does not depend on the report's own order.
    rows.sort();
    // 800 + 470 = 1270, the same total the storages window gives for this date: the two reports
    // split one balance in different ways.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Орг SUP1=800"), QStringLiteral("Орг SUP2=470")}));
    f.NotSave = true;
}

TEST_F(summaries_ui_Balances, ReasonTreesAndTheStoragePin)
{
    {
        SbfStoragesProbe f;
        // Every first-receipt reason checked still filters; every secondary one checked does not.
        f.FDocReasonsFirst->SetCheckedAll(mctCheck);
        f.FDocReasonsLast->SetCheckedAll(mctCheck);
        const QString sql = f.statement();
        // The two trees filter different columns: first-receipt reasons go by
        // cards.id_doc_reasons, secondary ones by ii.id_doc_reasons. That is how one statement
        // shows which of them took part.
        EXPECT_TRUE(sql.contains(QStringLiteral("cards.id_doc_reasons"))) << sql.toStdString();
        EXPECT_FALSE(sql.contains(QStringLiteral("ii.id_doc_reasons"))) << sql.toStdString();
        sbfCheck(f.FDocReasonsLast, {seed()[QStringLiteral("R_IN")]});
        // Everything is unchecked first, so that R_IN is the only secondary reason left checked. A
        // partial choice must bring the condition back.
        f.FDocReasonsLast->SetCheckedAll(mctUncheck);
        sbfCheck(f.FDocReasonsLast, {seed()[QStringLiteral("R_IN")]});
        EXPECT_TRUE(f.statement().contains(QStringLiteral("ii.id_doc_reasons")));
        f.NotSave = true;
    }
    TAppIniFile *ini = GetAppIniFile();
    // Set before the window is made, since its storage controls are expected to be disabled as
    // soon as it is constructed.
    ini->SetUseOnlyCurrentStorage(true);
    ini->SetCurrentStorage(seed()[QStringLiteral("S2")]);
    TSummaryStoragesBalancesForm f;
    EXPECT_FALSE(f.EditStorage->isEnabled());
    EXPECT_FALSE(f.ListStorages->isEnabled());
    f.EditMaxDate->SetDate(sbfDay(2024, 3, 31));
    f.Open(true);
    ASSERT_TRUE(f.IsShown());
    // Only S2 is left although no storage was picked in the window: the pin itself must narrow the
    // rows.
    ASSERT_EQ(f.ResultDataSet()->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(f.ResultDataSet()->FieldByName(QStringLiteral("SUMMARY_SUP"))->AsFloat(), 100);
    // The settings object comes from GetAppIniFile and does not belong to this test, so the pin is
    // taken off again.
    ini->SetUseOnlyCurrentStorage(false);
    ini->SetCurrentStorage(0);
    f.NotSave = true;
}

TEST_F(summaries_ui_Balances, GroupsCategoryGuardsAndLabels)
{
    const auto ids = groupsCopy();
    TBalancesGroupForm f;
    f.EditDate->SetDate(sbfDay(2024, 3, 31));
    f.CheckRSFirstDay->setChecked(true);
    struct Case { const char *name; QList<qint64> groups; const char *warning; };
    const Case cases[] = {
        {"no category", {}, "Внимание|Необходимо выбрать хотя бы одну категорию групп на закладке \"Товарные группы\""},
        {"two categories", {ids[QStringLiteral("GA")], ids[QStringLiteral("GX")]},
         "Внимание|В данном отчете нельзя выбирать группы более чем из одной категории"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The alerts are compared as a whole list, so a warning left from the previous case would
        // fail this one.
        FPort->Clear();
        // Both cases use one window, so the earlier choice is cleared before the new one is made.
        f.FGoodsGroups->SetCheckedAll(mctUncheck);
        sbfCheck(f.FGoodsGroups, c.groups);
        f.Open(true);
        // The guards are tried before any successful run, while no table has yet been shown in
        // this window.
        EXPECT_FALSE(f.IsShown());
        EXPECT_EQ(Alerts(mtWarning), QStringList{QString::fromUtf8(c.warning)});
    }
    f.FGoodsGroups->SetCheckedAll(mctUncheck);
    sbfCheck(f.FGoodsGroups, {ids[QStringLiteral("GA")], ids[QStringLiteral("GB")]});
    f.Open(true);
    ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    // One row per group: GA with G10, and GB with G20 and G0. Together they make the 1270 that the
    // storages report gives for the same date.
    EXPECT_EQ(f.ResultDataSet()->RecordCount(), 2);
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
    EXPECT_EQ(sbfNumber(f.LabBalanceSummaryIn), QStringLiteral("1270,00"));
    EXPECT_EQ(sbfNumber(f.LabOutInvSummaryOut), QStringLiteral("925,00"));
    EXPECT_EQ(sbfNumber(f.LabOutInvQuantity), QStringLiteral("8"));
    // A block's margin and percent follow its sale and supplier labels.
    f.SetLabelValue(f.LabInInvSummaryOut, 150);
    // The margin is 150 - 120 = 30. The percent is taken on the supplier amount, 30 / 120 = 25; on
    // the sale amount it would be 20.
    f.SetLabelValue(f.LabInInvSummaryIn, 120);
    EXPECT_EQ(sbfNumber(f.LabInInvMarginSummary), QStringLiteral("30,00"));
    EXPECT_EQ(sbfNumber(f.LabInInvMarginPercent), QStringLiteral("25"));
    // No supplier amount: the percent is 0, which the label's ",#.#" shows as blank.
    f.SetLabelValue(f.LabInInvSummaryIn, 0);
    EXPECT_EQ(sbfNumber(f.LabInInvMarginPercent), QString());
    // With the supplier amount at 0 the margin is the whole sale amount, 150 - 0.
    EXPECT_EQ(sbfNumber(f.LabInInvMarginSummary), QStringLiteral("150,00"));
    // The storage column follows the detail switch.
    TzvColumn *storage = FindGridColumn(f.Grid, QStringLiteral("name_storage"));
    ASSERT_NE(storage, nullptr);
    EXPECT_FALSE(storage->Visible());
    EXPECT_FALSE(f.CheckDetailFullPercents->isEnabled());
    f.CheckDetailStorages->setChecked(true);
    EXPECT_TRUE(storage->Visible());
    EXPECT_TRUE(f.CheckDetailFullPercents->isEnabled());
    f.NotSave = true;
}

TEST_F(summaries_ui_Balances, TwoThousandGroupsChecked)
{
    const auto ids = groupsCopy(2000);
    TBalancesGroupForm f;
    f.EditDate->SetDate(sbfDay(2024, 3, 31));
    f.FGoodsGroups->SetCheckedAll(mctUncheck);
    // Every group of C1: GA, GB and 1,998 empty ones.
    TTreeNode *c1 = nullptr;
    // Categories are the root's direct children. The node is found by name because groupsCopy
    // returns the IDs of groups only.
    for (const auto &n : f.FGoodsGroups->Model()->Root()->Children)
        if (n->Data.Name == QLatin1String("C1"))
            c1 = n.get();
    ASSERT_NE(c1, nullptr);
    // Checking the category as a user would passes the check down to its groups.
    f.FGoodsGroups->Model()->UserSetCheck(c1, true);
    // The count is of groups alone, 2 + 1,998; the category's own node is not in it.
    EXPECT_EQ(f.FGoodsGroups->CheckedCount(), 2000);
    f.Open(true);
    ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    // The empty groups give no rows, so the result and the total are those of GA and GB alone.
    EXPECT_EQ(f.ResultDataSet()->RecordCount(), 2);
    EXPECT_EQ(sbfNumber(f.LabBalanceSummaryIn), QStringLiteral("1270,00"));
    f.NotSave = true;
}

TEST_F(summaries_ui_Balances, StoragesOrderAndScreenshot)
{
    TBalancesStoragesForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Товарные остатки, продажи и приходы по складам"));
    // The storage and its parent organisation come first, and the group column is absent, unlike
    // in the balances by groups.
    EXPECT_EQ(f.Grid->Columns().Items(0)->FieldName(), QStringLiteral("name_storage"));
    EXPECT_EQ(f.Grid->Columns().Items(1)->FieldName(), QStringLiteral("name_parent_org"));
    EXPECT_EQ(FindGridColumn(f.Grid, QStringLiteral("name_goods_groups")), nullptr);
    f.EditDate->SetDate(sbfDay(2024, 3, 31));
    f.CheckRSDays->setChecked(true);
    f.EditRSDays->setValue(30);
    f.EditOrder->setCurrentIndex(0);
    f.Open(true);
    ASSERT_TRUE(f.IsShown()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    MemDataSet *ds = f.ResultDataSet();
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
    EXPECT_EQ(ds->IndexFieldNames(), QStringLiteral("NAME_STORAGE"));
    // The order is changed with no second Open: the data set already loaded gets a new index,
    // storages within their parent organisation.
    f.EditOrder->setCurrentIndex(1);
    EXPECT_EQ(ds->IndexFieldNames(), QStringLiteral("NAME_PARENT_ORG;NAME_STORAGE"));
    EXPECT_EQ(sbfNumber(f.LabBalanceSummaryIn), QStringLiteral("1270,00"));

    f.resize(1300, 600);
    f.show();
    f.PageControl->setCurrentIndex(0);
    // Lets the resize, the change of tab and the painting take effect before the picture is taken.
    QCoreApplication::processEvents();
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(dir);
    EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/BalancesStoragesForm.png")));
    TSummaryStoragesBalancesForm s;
    s.resize(1300, 600);
    s.show();
    s.EditMaxDate->SetDate(sbfDay(2024, 3, 31));
    s.Open(true);
    s.PageControl->setCurrentIndex(0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s.grab().save(dir + QStringLiteral("/SummaryStoragesBalancesForm.png")));
    s.NotSave = true;
    f.NotSave = true;
}
