// The by-storages sales statement with group and price-band detail and the receipts-by-suppliers
// bar chart on a scaled history (20 storages, 2,000 goods, thousands of rows): the totals equal
// independent sums over the document rows, every storage's groups and bands add up to its row
// set, and the pictures a person checks are saved (to VEX_SCREENSHOT_DIR when it is set, else to
// the build folder's screenshots/).
#include "../ReportsFixture.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "DateEdit.h"
#include "FbOneCall.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "GraphUnit.h"
#include "InSummaryGoodsOrgsUnit.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "OutSummaryGoodsStoragesUnit.h"
#include "PrivateProgramFolder.h"
#include "RegisterChartsWindows.h"

#include <QBarCategoryAxis>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QSet>

namespace {

constexpr int kScaledRows = 20000;

// Whole days since 30 December 1899, the zero day of DateTime: 1 January 2023 gives 44927.
DateTime scDay(int y, int m, int d) { return QDate(1899, 12, 30).daysTo(QDate(y, m, d)); }

// The folder is made on each call if it is absent, so a picture can be saved without any earlier
// step.
QString scShots()
{
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = vex::test::BinaryDir(u"/screenshots");
    QDir().mkpath(dir);
    return dir;
}

// Thousands are grouped and two decimals kept, so a sum can be compared with a label's whole text,
// separators included.
QString scMoney(const Variant &v) { return FormatCurr(QStringLiteral(",0.00"), v.toCurrency()); }

} // namespace

// The scaled database is made once for the suite, and each test connects to the same file. The
// tests only read it, so their order does not matter; a test that writes would need a copy of its
// own.
class summaries_ui_ScaledStatements : public ReportsTest
{
protected:
    // GoogleTest runs this once before the suite's first test. The attachment serves only to get
    // the category's ID and is closed before any window connects.
    static void SetUpTestSuite()
    {
        FPath = ScaledReportsSeedCopy(QStringLiteral("scaled_statements.fdb"), kScaledRows);
        auto db = testdb::Attach(FPath);
        FCategory = ScaledGroupsCategory(db.get());
        db->Detach();
    }
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        GetAppIniFile();
        SetProcessFormatSettings(RussianFormatSettings());
        // SetUp runs before every test, while registered forms last for the process. One chart
        // form's name stands for the whole set, so the second test does not register them again.
        if (FindKnownForm(QStringLiteral("TLineGraphForm")).isEmpty())
            RegisterChartsWindows();
        connect(FPath);
    }
    // Uses its own attachment, so the expected value does not pass through the report's connection
    // or code. The statement should give a single value.
    Variant sum(const QString &sql)
    {
        auto db = testdb::Attach(FPath);
        const Variant v = fb::QueryValueDB(db.get(), sql, {});
        db->Detach();
        return v;
    }
    // Static because SetUpTestSuite has no fixture object and GoogleTest makes a new one for each
    // test.
    static QString FPath;
    static qint64 FCategory;
};
QString summaries_ui_ScaledStatements::FPath;
qint64 summaries_ui_ScaledStatements::FCategory = 0;

TEST_F(summaries_ui_ScaledStatements, ByStoragesWithGroupsAndBands)
{
    TOutSummaryGoodsStoragesForm f;
    f.EditMinDate->SetDate(scDay(2023, 1, 1));
    f.EditMaxDate->SetDate(scDay(2023, 12, 31));
    const int item = f.CheckDetail->findData(QVariant(FCategory));
    // findData gives -1 for a category that is not offered, and the first entry is refused too.
    ASSERT_GT(item, 0);
    f.CheckDetail->setCurrentIndex(item);
    ASSERT_TRUE(f.CheckDetailNNGrP->isEnabled());
    f.CheckDetailNNGrP->setChecked(true);
    f.Open(true);
    ASSERT_TRUE(f.IsShown());

    // The whole year's sales, summed apart from the report (the period is 2023).
    const Variant sales = sum(QStringLiteral("select sum(r.price * r.quantity / coalesce(r.quantity_dnmr, 1)) from out_invoices_rows r "
                                             "join out_invoices i on i.id = r.id_out_invoices where i.date_doc between '2023-01-01' and '2023-12-31'"));
    // Quantities are fractions in the query above, a null quantity_dnmr counting as 1: price 50,
    // quantity 3 and quantity_dnmr 10 make 50 * 3 / 10 = 15.
    EXPECT_EQ(f.LabSummaryOut->text(), scMoney(sales));

    // Rows per storage, group and band: both groups appear, every row names one, and the rows of
    // each storage add up to that storage's sales.
    DataSet *ds = f.ResultDataSet();
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(f), "");
    QSet<QString> groups;
    QHash<QString, Currency> byStorage;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        groups.insert(ds->FieldByName(QStringLiteral("name_goods_groups"))->AsString());
        // Sums are keyed by the storage's name, as the check query groups by o.name, so both sides
        // would merge storages of one name alike.
        byStorage[ds->FieldByName(QStringLiteral("name"))->AsString()] += ds->FieldByName(QStringLiteral("summary_out"))->AsCurrency();
    }
    // Comparing whole sets also catches a row with no group, which would add an empty name.
    EXPECT_EQ(groups, (QSet<QString>{QStringLiteral("Группа 1"), QStringLiteral("Группа 2")}));
    // The loop below goes through the query's storages, so a storage found only in the report
    // would show up here and not there.
    EXPECT_EQ(byStorage.size(), 20);
    auto db = testdb::Attach(FPath);
    MemDataSet perStorage;
    fb::RunOnDatabase(db.get(), false, [&perStorage](fb::Transaction *tr) {
        fb::ReadQuery(&perStorage, tr,
                       QStringLiteral("select o.name, sum(r.price * r.quantity / coalesce(r.quantity_dnmr, 1)) from out_invoices_rows r "
                                      "join out_invoices i on i.id = r.id_out_invoices join orgs o on o.id = i.id_storage "
                                      "where i.date_doc between '2023-01-01' and '2023-12-31' group by o.name"),
                       {});
    });
    // The rows are already held in perStorage, so the loop can run after the database is detached.
    db->Detach();
    for (perStorage.First(); !perStorage.Eof(); perStorage.Next()) {
        const QString name = perStorage.Fields(0)->AsString();
        SCOPED_TRACE(name.toStdString());
        // A storage the report left out gives a default amount here and fails against its real
        // sum. Comparing as text puts both amounts in the failure message.
        EXPECT_EQ(byStorage.value(name).toPlainString(), perStorage.Fields(1)->AsCurrency().toPlainString());
    }

    f.resize(1400, 700);
    f.show();
    // Pending layout and paint events are handled before the window is grabbed.
    QApplication::processEvents();
    EXPECT_TRUE(f.grab().save(scShots() + QStringLiteral("/summary_sales_by_storages_groups.png")));
    f.NotSave = true;
}

TEST_F(summaries_ui_ScaledStatements, ReceiptsBySuppliersAndStoragesBarChart)
{
    TInSummaryGoodsOrgsForm f;
    f.EditMinDate->SetDate(scDay(2023, 1, 1));
    f.EditMaxDate->SetDate(scDay(2023, 12, 31));
    f.CheckDetail->setCurrentIndex(2);   // "Поставщики, склады"
    f.Open(true);
    ASSERT_TRUE(f.IsShown());
    const Variant bought = sum(QStringLiteral("select sum(r.price * r.quantity / coalesce(r.quantity_dnmr, 1)) from in_invoices_rows r "
                                              "join in_invoices i on i.id = r.id_in_invoices where i.date_doc between '2023-01-01' and '2023-12-31'"));
    EXPECT_EQ(f.LabSummaryIn->text(), scMoney(bought));
    EXPECT_EQ(f.ResultDataSet()->RecordCount(), 20);

    f.EditOrder->setCurrentIndex(2);   // by purchase sum, descending
    f.SpeedButtonGr->trigger();
    TGraphForm *chart = nullptr;
    // The action hands back no pointer to the chart, so it is looked for among the visible
    // top-level windows by class name. The static_cast depends on THorBarGraphForm being derived
    // from TGraphForm.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("THorBarGraphForm"))
            chart = static_cast<TGraphForm *>(w);
    ASSERT_NE(chart, nullptr);
    // One bar per row: twenty storages of the one supplier.
    QBarCategoryAxis *axis = nullptr;
    // Keeps the first vertical axis that is a category axis; the cast gives null for other kinds,
    // and the search goes on.
    for (QAbstractAxis *a : chart->Chart()->axes(Qt::Vertical))
        axis = axis ? axis : qobject_cast<QBarCategoryAxis *>(a);
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->categories().size(), 20);
    chart->resize(1000, 700);
    QApplication::processEvents();
    EXPECT_TRUE(chart->grab().save(scShots() + QStringLiteral("/receipts_by_suppliers_storages_bar_chart.png")));
    chart->close();
    // Deferred deletions otherwise wait for the event loop, which does not run here. The chart
    // pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f.NotSave = true;
}
