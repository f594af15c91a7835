// The summary turnover by suppliers window on the reports seed: its rows per lot supplier with the
// totals grid, the transfer and return colours, the kept current row, the additional issues by
// reason, the workstation's storage pin, the statement saved under the class name with the DEBUG
// flag file, and a screenshot over a year of a scaled history.
#include "ShippedLayoutFields.h"
#include "TurnoverWindowTest.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "CheckTreeView.h"
#include "DateEdit.h"
#include "MemDataSet.h"
#include "OborotSummarySuppliersUnit.h"
#include "AppDataFolderUnit.h"
#include "LogFileUnit.h"
#include "TreeViewHelper.h"
#include "zvComboEdit.h"
#include "zvDBGridControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>

namespace {

const auto ossDay = TurnoverDay;
const auto ossText = TurnoverText;

// Leaves exactly the given IDs checked in the tree.
void ossCheck(CheckTreeView *view, const QList<qint64> &ids)
{
    // Each item node is written, listed or not, so marks left by an earlier case are cleared.
    // Nodes that are not items keep their state.
    ForEachNode(view->TreeModel()->Root(), [&](TTreeNode *n) {
        if (n->IsItem())
            n->CheckState = ids.contains(n->Data.ID) ? csCheckedNormal : csUncheckedNormal;
    });
}

} // namespace

class turnover_suppliers_ui_SummaryTurnover : public TurnoverWindowTest
{
protected:
    // NAME | BAL1 | IN_ALL | OUT_ALL | BAL2 | OUT_ADV in supplier prices, per result row.
    static QStringList rows(MemDataSet *ds)
    {
        // Rows come in the dataset's current index order, so comparing the whole list relies on
        // the sort chosen in march(). The loop leaves the cursor at the end: a caller that then
        // reads the current row must move it first.
        QStringList r;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList cells{ds->FieldByName(QStringLiteral("NAME"))->AsString()};
            for (const char *s : {"BAL1", "IN_ALL", "OUT_ALL", "BAL2", "OUT_ADV"})
                cells << ossText(ds->FieldByName(QString::fromLatin1(s) + QStringLiteral("_SUMMARY_SUP")));
            r << cells.join(QLatin1Char('|'));
        }
        return r;
    }
    static void march(TOborotSummarySuppliersForm &f)
    {
        // The expected figures are those of March 2024, and order 1 sorts by supplier name, so
        // SUP1 comes ahead of SUP2. Call this before run().
        f.EditMinDate->SetDate(ossDay(2024, 3, 1));
        f.EditMaxDate->SetDate(ossDay(2024, 3, 31));
        f.EditOrder->setCurrentIndex(1);
    }
};

TEST_F(turnover_suppliers_ui_SummaryTurnover, SuppliersTotalsColoursAndKeptRow)
{
    TOborotSummarySuppliersForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Суммарная оборотная ведомость товаров по поставщикам"));
    EXPECT_EQ(f.CheckNotSuspendCleanData->text(), QStringLiteral("Не отображать поставщиков с пустыми данными"));
    EXPECT_EQ(f.EditOrder->itemText(1), QStringLiteral("Наименование поставщика"));
    f.SpButtonPrintClick();
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Таблица не открыта!")});

    march(f);
    run(f);
    MemDataSet *ds = f.ResultDataSet();
    // Opening balance plus receipts less issues gives the closing balance: 1250 + 250 - 700 = 800
    // for SUP1 and 0 + 470 - 0 = 470 for SUP2.
    EXPECT_EQ(rows(ds), (QStringList{"Орг SUP1|1250|250|700|800|", "Орг SUP2|0|470|0|470|"}));
    EXPECT_EQ(ShippedLayoutFields::MissingFields(QStringLiteral("СуммарнаяОборотнаяВедомостьТоваровПоСкладам[Основной]"), *ds).join(u", ").toStdString(), "")
        << ShippedLayoutFields::FieldNames(*ds);
    EXPECT_NE(ds->FindField(QStringLiteral("IN_SUMMARY_NDS10_SUP")), nullptr);   // the enumeration's rates
    MemDataSet *totals = f.SummaryDataSet();
    // The totals add up both suppliers: receipts 250 + 470 = 720, closing balance 800 + 470 =
    // 1270. The opening balance and the issues equal SUP1's own, since SUP2 has 0 in both.
    ASSERT_EQ(totals->RecordCount(), 11);
    QStringList sums;
    for (totals->First(); !totals->Eof(); totals->Next())
        sums << totals->FieldByName(QStringLiteral("NAME"))->AsString() + QLatin1Char('=') + ossText(totals->FieldByName(QStringLiteral("SUMMARY_SUP")));
    EXPECT_TRUE(sums.contains(QStringLiteral("Остаток входящий=1250")));
    EXPECT_TRUE(sums.contains(QStringLiteral("Приходы итого=720")));
    EXPECT_TRUE(sums.contains(QStringLiteral("Расходы итого=700")));
    EXPECT_TRUE(sums.contains(QStringLiteral("Остаток исходящий=1270")));

    // Transfer columns navy, return columns maroon; the same for the totals rows.
    struct Cell { const char *field; TColor colour; };
    // TColor keeps blue in the high byte and red in the low one, hence 0x800000 is navy and
    // 0x000080 maroon. The plain receipts column must leave the font at the 0 it starts with.
    for (const Cell &c : {Cell{"IN_TR_SUMMARY_SUP", 0x800000}, Cell{"OUT_RET_SUMMARY_OUT", 0x000080}, Cell{"IN_SUMMARY_SUP", 0}}) {
        SCOPED_TRACE(c.field);
        CellFont font;
        font.Color = 0;
        TColor bg = 0;
        f.Grid->OnGetCellParams(f.Grid, ds->FieldByName(QString::fromLatin1(c.field)), font, bg, false);
        EXPECT_EQ(font.Color, c.colour);
    }
    for (const Cell &c : {Cell{"IN_TR", 0x800000}, Cell{"OUT_RET", 0x000080}, Cell{"IN", 0}}) {
        SCOPED_TRACE(c.field);
        // The same NAME field is passed for all three rows, so the colour can only come from the
        // row under the cursor; Locate has to precede the handler call.
        ASSERT_TRUE(totals->Locate(QStringLiteral("DATA_TYPE"), Variant(QString::fromLatin1(c.field))));
        CellFont font;
        font.Color = 0;
        TColor bg = 0;
        f.GridSummary->OnGetCellParams(f.GridSummary, totals->FieldByName(QStringLiteral("NAME")), font, bg, false);
        EXPECT_EQ(font.Color, c.colour);
    }

    // A refresh finds the current supplier again.
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), Variant(seed()[QStringLiteral("SUP2")])));
    // SUP2 is second by name, so a refresh that merely went back to the top would land on SUP1 and
    // fail. The test goes on using ds, so the form must refill the same dataset object.
    run(f);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed()[QStringLiteral("SUP2")]);
    // "Наименование поставщика" and the descending closing balance.
    f.EditOrder->setCurrentIndex(3);
    // No run() follows the change of order: choosing it switches the index of the rows already
    // loaded. SUP1 then leads with 800 against 470.
    EXPECT_EQ(ds->IndexName(), QStringLiteral("BAL2_SUMMARY_DESC"));
    ds->First();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), seed()[QStringLiteral("SUP1")]);
    f.NotSave = true;
}

TEST_F(turnover_suppliers_ui_SummaryTurnover, AdditionalIssuesFollowTheCheckedReasons)
{
    TOborotSummarySuppliersForm f;
    march(f);
    auto *reasons = f.findChild<CheckTreeView *>(QStringLiteral("ListDocReasons"));
    ASSERT_NE(reasons, nullptr);
    struct Case { const char *name; QList<qint64> ids; bool all; const char *sup1; };
    // Only a partial choice of reasons fills the last column. The cash sale reason shows 100, a
    // part of the 700 issued, and the other sums do not move; with no reason or all of them
    // checked the column stays empty.
    const Case cases[] = {{"none", {}, false, "Орг SUP1|1250|250|700|800|"},
                          {"all", {}, true, "Орг SUP1|1250|250|700|800|"},
                          {"cash sales", {seed()[QStringLiteral("R_CASH")]}, false, "Орг SUP1|1250|250|700|800|100"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.all)
            f.DocReasons->SetCheckedAll(mctCheck);
        else
            ossCheck(reasons, c.ids);
        run(f);
        EXPECT_EQ(rows(f.ResultDataSet()).value(0), QString::fromUtf8(c.sup1));
    }
    f.NotSave = true;
}

TEST_F(turnover_suppliers_ui_SummaryTurnover, WorkstationsStorageAndTheDebugStatement)
{
    // The form is already pinned to its storage once constructed, so both settings come first.
    // They are put back before the one assertion in this test that can end it early.
    TAppIniFile *ini = GetAppIniFile();
    ini->SetUseOnlyCurrentStorage(true);
    ini->SetCurrentStorage(seed()[QStringLiteral("S2")]);
    // An empty file is enough, since its presence is what matters; it must exist before the form
    // runs its query.
    const QString flag = GetProgramDir() + QStringLiteral("DEBUG.flag");
    QFile(flag).open(QIODevice::WriteOnly);
    {
        TOborotSummarySuppliersForm f;
        EXPECT_FALSE(f.EditStorage->isEnabled());
        EXPECT_FALSE(f.findChild<CheckTreeView *>(QStringLiteral("ListStorages"))->isEnabled());
        EXPECT_FALSE(f.findChild<CheckTreeView *>(QStringLiteral("ListStorageGroups"))->isEnabled());
        EXPECT_EQ(f.Storages->GetCheckedIDsAsString(), QString::number(seed()[QStringLiteral("S2")]));
        march(f);
        // With S2 alone SUP1 goes 0 + 200 - 100 = 100, and SUP2 has no row at all.
        run(f);
        // Only S2's documents: the transfer in, the cash sale, the lot left there.
        EXPECT_EQ(rows(f.ResultDataSet()), QStringList{"Орг SUP1|0|200|100|100|"});
        f.NotSave = true;
    }
    ini->SetUseOnlyCurrentStorage(false);
    ini->SetCurrentStorage(0);
    QFile::remove(flag);
    QFile file(GetSQLLogFileName(QStringLiteral("TOborotSummarySuppliersForm")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const bool saved = file.readAll().contains("for select cards.id_orgs as ID");
    EXPECT_TRUE(saved);
}

TEST_F(turnover_suppliers_ui_SummaryTurnover, ScreenshotOverAYearOfAScaledHistory)
{
    const QString path = ScaledReportsSeedCopy(QStringLiteral("scaled_turnover_suppliers.fdb"), 20000);
    // The old data module goes before the database name changes, and the new one is built on the
    // scaled copy before the form is created, so that the form reads the large history.
    FTDM.reset();
    UserProgram()->SetDatabaseName(path);
    FTDM = MakeProgramDataModule(path);
    TOborotSummarySuppliersForm f;
    f.resize(1400, 700);
    f.show();
    f.EditMinDate->SetDate(ossDay(2023, 1, 1));
    f.EditMaxDate->SetDate(ossDay(2023, 12, 31));
    run(f);
    ASSERT_EQ(f.ResultDataSet()->RecordCount(), 1);
    // A year of the history: receipts of ten lots of 10 at 10 per pair of documents, half issued.
    const double in = f.ResultDataSet()->FieldByName(QStringLiteral("IN_ALL_SUMMARY_SUP"))->AsFloat();
    const double out = f.ResultDataSet()->FieldByName(QStringLiteral("OUT_ALL_SUMMARY_SUP"))->AsFloat();
    // Without this check an empty year would pass the next one, because 0 * 2 equals 0.
    EXPECT_GT(in, 0);
    EXPECT_DOUBLE_EQ(out * 2, in);
    f.PageControl->setCurrentIndex(0);
    QCoreApplication::processEvents();
    QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir(vex::test::BinaryDir()).filePath(QStringLiteral("screenshots"));
    // Saving an image does not create missing folders, so the path is made first.
    QDir().mkpath(dir);
    EXPECT_TRUE(f.grab().save(dir + QStringLiteral("/OborotSummarySuppliersForm_year.png")));
    f.NotSave = true;
    f.hide();
}
