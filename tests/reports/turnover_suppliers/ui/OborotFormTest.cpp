// The turnover sheet window on the reports seed: its result with the totals grid and the lot
// detail, the columns the detail boxes and column choices show, the kept row, the kept settings,
// a stop, print without a result and the screenshot.
#include "ShippedLayoutFields.h"
#include "TurnoverWindowTest.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "DataSource.h"
#include "ShowColumnProperties.h"
#include "DateEdit.h"
#include "MemDataSet.h"
#include "OborotUnit.h"
#include "TreeViewHelperRef.h"
#include "zvDBGridControl.h"
#include "zvWaitUnit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace {

const auto day = TurnoverDay;

// Finds a grid column by its field name, matching case exactly, and gives nullptr when there is
// none. The tests use the result directly, so pass only names the grid has.
TzvColumn *column(TzvDBGrid *grid, const char *field)
{
    for (int i = 0; i < grid->Columns().Count(); ++i)
        if (grid->Columns().Items(i)->FieldName() == QLatin1String(field))
            return grid->Columns().Items(i);
    return nullptr;
}

} // namespace

class turnover_suppliers_ui_Oborot : public TurnoverWindowTest
{
protected:
    // Brings the form to a known state: March 2024, no detail boxes, no additional reasons. A new
    // form can open with choices kept from an earlier one, so tests call this before they rely on
    // row counts or visible columns.
    void period(TOborotForm &f)
    {
        f.EditMinDate->SetDate(day(2024, 3, 1));
        f.EditMaxDate->SetDate(day(2024, 3, 31));
        for (QCheckBox *b : {f.EditDetailKart, f.EditDetailCena, f.EditDetailRS_cena, f.EditDetailSklad, f.EditDetailPost,
                             f.EditDetailProducer, f.CheckNotSuspendCleanData})
            b->setChecked(false);
        f.DocReasons->SetCheckedAll(mctUncheck);
    }
};

TEST_F(turnover_suppliers_ui_Oborot, ResultTotalsKeptRowAndColumns)
{
    TOborotForm f;
    // Set on the forms of these tests except the one whose settings are meant to be kept.
    f.NotSave = true;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Оборотная ведомость по товарам"));
    EXPECT_EQ(f.minimumSize(), QSize(600, 400));
    ASSERT_EQ(f.PageControl->count(), 10);
    EXPECT_EQ(f.PageControl->tabText(1), QStringLiteral("Общие"));
    EXPECT_EQ(f.PageControl->tabText(9), QStringLiteral("Фильтры по кодам"));

    // Has to stay ahead of the first run, since the warning is expected only while no result is
    // open.
    f.SpButtonPrintClick();
    EXPECT_EQ(Alerts(mtWarning), QStringList{QStringLiteral("Внимание|Таблица не открыта!")});

    period(f);
    f.EditOrder->setCurrentIndex(1);
    run(f);
    // This pointer and totals are taken once and read again after later runs, so the test relies
    // on the form refilling the same data set rather than replacing it.
    MemDataSet *ds = f.ResultDataSet();
    EXPECT_EQ(ds->RecordCount(), 3);
    // The missing names are joined into one string, so an empty string means the result has every
    // field the stored layout asks for. On failure the actual field names are printed.
    EXPECT_EQ(ShippedLayoutFields::MissingFields(QStringLiteral("СуммарнаяОборотнаяВедомостьТоваровПоСкладам[Основной]"), *ds).join(u", ").toStdString(), "")
        << ShippedLayoutFields::FieldNames(*ds);
    MemDataSet *totals = f.SummaryDataSet();
    ASSERT_EQ(totals->RecordCount(), 11);
    // The grid is attached to the totals after a finished run; the stop test below expects it
    // detached.
    EXPECT_EQ(f.GridSummary->DataSource()->DataSet(), totals);
    totals->First();
    EXPECT_EQ(TurnoverText(totals->FieldByName(QStringLiteral("SUMMARY_SUP"))), QStringLiteral("1250"));

    // A second refresh on G20 lands on G20 again.
    const qint64 g20 = seed()[QStringLiteral("G20")];
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), Variant(g20)));
    run(f);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("ID"))->AsLargeInt(), g20);

    // The lot box disables the other five and shows the lot columns; prices follow their own boxes.
    f.EditDetailKart->setChecked(true);
    EXPECT_FALSE(f.EditDetailSklad->isEnabled());
    for (const char *c : {"NAME_SUPPLIER", "NAME_STORAGE", "NAME_PRODUCER", "NAME_COUNTRY", "ID_CARDS", "SERIA", "DATE_DOC", "NUMBER_DOC"})
        EXPECT_TRUE(column(f.Grid, c)->Visible()) << c;
    // Checked before and after ticking the box, to show that the lot box alone doesn't bring in a
    // price column.
    EXPECT_FALSE(column(f.Grid, "PRICE_OUT")->Visible());
    f.EditDetailRS_cena->setChecked(true);
    EXPECT_TRUE(column(f.Grid, "PRICE_OUT")->Visible());
    EXPECT_FALSE(column(f.Grid, "PRICE_SUP")->Visible());
    // "Скрыть" hides every VAT column.
    f.EditShowNDS->setCurrentIndex(1);
    // Names are upper-cased first, so the check doesn't depend on how the layout spells them.
    for (int i = 0; i < f.Grid->Columns().Count(); ++i)
        if (f.Grid->Columns().Items(i)->FieldName().toUpper().contains(QLatin1String("NDS")))
            EXPECT_FALSE(f.Grid->Columns().Items(i)->Visible()) << f.Grid->Columns().Items(i)->FieldName().toStdString();
    f.EditShowNDS->setCurrentIndex(0);
    run(f);
    // With the lot box still ticked, goods split into their lots, so the earlier 3 rows become at
    // least 5.
    EXPECT_GE(ds->RecordCount(), 5);
}

TEST_F(turnover_suppliers_ui_Oborot, SettingsSurviveReopeningAndStopKeepsFilters)
{
    const qint64 cash = seed()[QStringLiteral("R_CASH")];
    {
        // Closing may already delete the form. QPointer then becomes null and the delete below
        // does nothing; otherwise that delete frees the form.
        QPointer<TOborotForm> first = new TOborotForm;
        period(*first);
        first->EditOrder->setCurrentIndex(4);
        first->EditStatus->setCurrentIndex(1);
        first->EditDetailSklad->setChecked(true);
        first->EditShowMargin->setCurrentIndex(1);
        first->DocReasons->SetChecked(cash, csCheckedNormal);
        first->show();
        first->close();
        // Deferred deletes normally wait for an event loop, so they are delivered here by hand,
        // before the second form is created.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete first.data();
    }
    TOborotForm f;
    f.NotSave = true;
    // These values match what the first form was given before it closed; this form hasn't been
    // touched yet, so they can only come from the kept settings.
    EXPECT_EQ(f.EditOrder->currentIndex(), 4);
    EXPECT_EQ(f.EditStatus->currentIndex(), 1);
    EXPECT_TRUE(f.EditDetailSklad->isChecked());
    EXPECT_EQ(f.EditShowMargin->currentIndex(), 1);
    EXPECT_EQ(f.DocReasons->GetCheckedIDsAsString(), QString::number(cash));
    EXPECT_NE(f.EditMinDate->Date(), day(2024, 3, 1)) << "the period is not kept";

    // With R_CASH among the additional reasons G10's cash sale shows in OUT_ADV, not in OUT_ALL.
    f.EditMinDate->SetDate(day(2024, 3, 1));
    f.EditMaxDate->SetDate(day(2024, 3, 31));
    // Undoes the kept storage detail and status, which would otherwise affect this run. The kept
    // R_CASH reason stays on purpose, as the next checks depend on it.
    f.EditDetailSklad->setChecked(false);
    f.EditStatus->setCurrentIndex(0);
    run(f);
    MemDataSet *ds = f.ResultDataSet();
    ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), Variant(seed()[QStringLiteral("G10")])));
    EXPECT_EQ(TurnoverText(ds->FieldByName(QStringLiteral("OUT_ADV_QUANTITY_DBL"))), QStringLiteral("1"));
    EXPECT_EQ(TurnoverText(ds->FieldByName(QStringLiteral("OUT_ALL_QUANTITY_DBL"))), QStringLiteral("6"));

    // A stop: no result, the previous totals and the filters stay, the controls are usable.
    QTimer::singleShot(0, &f, [&f] {
        // The timer is queued before Open and fires once Open lets events through, when the wait
        // window can be found as a child of the form. If there is none, nothing is stopped and the
        // checks below fail.
        if (auto *wait = f.findChild<TMyWait *>())
            wait->SetStopped(true);
    });
    f.Open(true);
    EXPECT_FALSE(f.IsShown());
    // The grid loses its data set although the totals themselves still hold the 11 rows of the
    // previous run.
    EXPECT_EQ(f.GridSummary->DataSource()->DataSet(), nullptr);
    EXPECT_EQ(f.SummaryDataSet()->RecordCount(), 11);
    EXPECT_EQ(f.EditMinDate->Date(), day(2024, 3, 1));
    EXPECT_TRUE(f.ToolBar->isEnabled());
}

TEST_F(turnover_suppliers_ui_Oborot, ScreenshotWithLotDetail)
{
    TOborotForm f;
    f.NotSave = true;
    period(f);
    f.EditDetailKart->setChecked(true);
    // VAT and margin choices can be kept from an earlier form, so both are set explicitly to keep
    // the picture the same from run to run.
    f.EditShowNDS->setCurrentIndex(0);
    f.EditShowMargin->setCurrentIndex(0);
    f.show();
    f.resize(1400, 700);
    run(f);
    f.PageControl->setCurrentIndex(0);
    // Lets pending layout and paint events run after the page switch, before the window is
    // grabbed.
    QCoreApplication::processEvents();
    const QString shot = QDir(vex::test::PictureDir()).filePath(QStringLiteral("OborotForm.png"));
    // Checks only that the picture was written; its content isn't compared with anything.
    EXPECT_TRUE(f.grab().save(shot));
    f.hide();
}

TEST_F(turnover_suppliers_ui_Oborot, StoragePinAndTotalsColours)
{
    const qint64 s2 = seed()[QStringLiteral("S2")];
    TAppIniFile *ini = GetAppIniFile();
    // Both settings have to be in place before the form is created, because the checks below
    // expect the pin to be picked up during construction.
    ini->SetCurrentStorage(s2);
    ini->SetUseOnlyCurrentStorage(true);
    TOborotForm f;
    f.NotSave = true;
    // Switched off again before the first check, so a failing one can't leave other tests pinned.
    // The form stays pinned regardless.
    ini->SetUseOnlyCurrentStorage(false);
    EXPECT_EQ(f.Storages->GetCheckedIDsAsString(), QString::number(s2));
    EXPECT_FALSE(f.findChild<QWidget *>(QStringLiteral("ListStorages"))->isEnabled());
    EXPECT_FALSE(f.findChild<QWidget *>(QStringLiteral("ListStorageGroups"))->isEnabled());
    EXPECT_TRUE(f.findChild<QWidget *>(QStringLiteral("ListSuppliers"))->isEnabled());

    // Pinned to S2 the sheet lists G10's transfer there; the totals draw transfers navy, returns maroon.
    period(f);
    run(f);
    EXPECT_EQ(f.ResultDataSet()->RecordCount(), 1);
    MemDataSet *totals = f.SummaryDataSet();
    // The loop moves the data set itself, so the current record is the row being drawn when the
    // handler is called.
    for (totals->First(); !totals->Eof(); totals->Next()) {
        const QString kind = totals->FieldByName(QStringLiteral("DATA_TYPE"))->AsString();
        SCOPED_TRACE(kind.toStdString());
        CellFont font;
        // Font and background start from 0 for each row, so a colour can't carry over from the row
        // before, and a kind without its own colour has to stay 0.
        font.Color = 0;
        TColor background = 0;
        // Calls the grid's handler directly, so colours are checked without painting or reading
        // pixels.
        f.GridSummary->OnGetCellParams(f.GridSummary, totals->FieldByName(QStringLiteral("NAME")), font, background, false);
        // TColor keeps blue in the high byte and red in the low one: 0x800000 is navy and 0x000080
        // maroon, the reverse of the usual RGB notation.
        const TColor expected = kind.endsWith(QLatin1String("_TR")) ? 0x800000 : kind.endsWith(QLatin1String("_RET")) ? 0x000080 : 0;
        EXPECT_EQ(font.Color, expected);
    }
}
