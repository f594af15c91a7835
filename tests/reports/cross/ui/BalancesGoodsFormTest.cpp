// The goods balances window on the reports seed: a run with its totals, the selection filter,
// the sums warning, incremental search, the capability interfaces, print, kept settings, the
// main window's menu entry and a screenshot over the scaled seed.
#include "../../summaries/ReportsFixture.h"
#include "ShippedLayoutFields.h"
#include "TestDirs.h"

#include "AppIniFile.h"
#include "BalancesGoodsUnit.h"
#include "CheckTreeView.h"
#include "zvComboEdit.h"
#include "FibHelpers.h"
#include "FormatSettings.h"
#include "Formatting.h"
#include "KnownForms.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "RegisterBalancesGoodsUnit.h"
#include "DvigNNUnit.h"
#include "RegisterSummariesUnit.h"
#include "FBUserProgram.h"
#include "ProgramDataModule.h"
#include "ReportFrameUnit.h"
#include "ReportsSeed.h"
#include "SelectionRowsHelper.h"
#include "TaxSummary.h"
#include "TaxSummaryForm.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QToolButton>

namespace {

// Walks the dataset from the first row to the end and joins the asked fields of each row with "|".
// The rows come in the dataset's own order, so comparing the whole list checks the sorting as
// well. The cursor is left at the end: a caller that needs a current row has to position it again.
QStringList rows(MemDataSet *ds, const QStringList &fields)
{
    QStringList out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QStringList r;
        for (const QString &f : fields) {
            Field *x = ds->FieldByName(f);
            // A null gives an empty string, so it can be told from a zero. Numbers go through
            // QString::number, which ignores the Russian format set in SetUp: one and a half is
            // "1.5" here, not "1,5", and ten is plain "10".
            r << (x->IsNull() ? QString() : x->IsFloatField() || x->IsBCDField() ? QString::number(x->AsFloat()) : x->AsString());
        }
        out << r.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// Opens the seeded database for each test and builds the window with known choices. Expected money
// texts are made with FormatFloat under the same process-wide format settings as the window's
// labels, so the two sides can be compared as strings.
class cross_balances_goods_ui : public ReportsTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        ReportsTest::SetUp();
        SetProcessFormatSettings(RussianFormatSettings());
        connect(seededPath());
    }
    // Sets the choices that decide the number and order of rows, because a new window starts with
    // the choices kept by an earlier one. With VAT and storage detail off the seed gives one row
    // per goods: C1, A1, B1. A test that wants a split turns it on itself before Open.
    std::unique_ptr<TBalancesGoodsForm> window()
    {
        auto f = std::make_unique<TBalancesGoodsForm>();
        f->EditOrder->setCurrentIndex(1);
        f->EditFiltOstat->setCurrentIndex(1);
        f->EditDetailNDS->setChecked(false);
        f->EditDetailStorage->setChecked(false);
        return f;
    }
    qint64 id(const char *n) const { return seed()[QString::fromLatin1(n)]; }
};

TEST_F(cross_balances_goods_ui, RunShowsRowsAndTotalsOfTheThread)
{
    auto f = window();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Номенклатурные остатки"));
    EXPECT_EQ(f->EditFiltOstat->currentText(), QStringLiteral("Ненулевые"));
    // With true the call returns after the run has ended, so the result can be checked on the next
    // line without waiting.
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    // The supplier sums add up to 30 + 1040 + 310 = 1380, the figure expected in the label further
    // down.
    EXPECT_EQ(rows(f->ResultDataSet(), {"CODE_GOODS", "BALANCE_DBL", "SUMMARY_SUP"}),
              QStringList({"C1|1.5|30", "A1|10|1040", "B1|6|310"}));
    EXPECT_EQ(ShippedLayoutFields::MissingInReport(*f), "");
    // The window's Totals and the sums held by the summary thread must agree; the calls with -1,
    // -1 return the sums over the whole result.
    EXPECT_EQ(f->thSummary->GetSummaryOut(-1, -1), f->Totals.Out);
    EXPECT_EQ(f->thSummary->GetSummarySup(-1, -1), f->Totals.Sup);
    EXPECT_EQ(f->thSummary->GetSummaryIn(-1, -1), f->Totals.In);
    EXPECT_EQ(f->LabSummaryOut->text(), FormatFloat(QStringLiteral(",#0.00"), 1799));
    EXPECT_EQ(f->LabSummaryIn->text(), FormatFloat(QStringLiteral(",#0.00"), 1380));
    EXPECT_EQ(f->LabCNTCodes->text(), QStringLiteral("3"));

    // Split by storage: the count of distinct goods comes from the rows.
    f->EditDetailStorage->setChecked(true);
    // Changing the box does not alter the open result, so a new run is needed. A1 lies at both
    // storages and now takes two rows, which makes four rows for three goods.
    f->Open(true);
    EXPECT_EQ(f->ResultDataSet()->RecordCount(), 4);
    EXPECT_EQ(f->LabCNTCodes->text(), QStringLiteral("3"));
    // The test of the kept choices is the one that leaves this flag unset and then finds its
    // choices in the next window. The others set it before their window goes.
    f->NotSave = true;
}

TEST_F(cross_balances_goods_ui, FilterSelectedRowsAndTheSumsWarning)
{
    auto f = window();
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    // Nothing is selected yet, so the filter leaves no rows and zero totals instead of falling
    // back to the full list.
    f->ActionFilterSelected->setChecked(true);
    EXPECT_EQ(f->ResultDataSet()->RecordCount(), 0);
    EXPECT_EQ(f->Totals.Out.raw(), 0);
    f->ActionFilterSelected->setChecked(false);

    MemDataSet *ds = f->ResultDataSet();
    ASSERT_TRUE(ds->Locate(QStringLiteral("CODE_GOODS"), Variant(QStringLiteral("C1"))));
    // Selection is kept by the row's IDPRIMARY as a string and not by its position, so the cursor
    // is needed just to read the key.
    f->Selection->SetSelected(ds->FieldByName(QStringLiteral("IDPRIMARY"))->AsString(), true);
    f->ActionFilterSelected->setChecked(true);
    EXPECT_EQ(ds->RecordCount(), 1);
    // The raw value carries four decimals: 1.5 × 26 = 39, which is 390000. In the same way the
    // full total of 1799 is 17990000 once the filter is off.
    EXPECT_EQ(f->Totals.Out.raw(), 390000);   // 1.5 × 26
    EXPECT_EQ(f->Totals.Sup.raw(), 300000);   // 1.5 × 20
    f->ActionFilterSelected->setChecked(false);
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(f->Totals.Out.raw(), 17990000);

    // Drops alerts collected so far, so that the count of one below belongs to this action alone.
    // The warning is expected because window() switched the VAT detail off.
    FPort->Clear();
    f->ActionSumm->trigger();
    ASSERT_EQ(Alerts(mtWarning).size(), 1);
    EXPECT_TRUE(Alerts(mtWarning).first().contains(
        QStringLiteral("Информация по НДС недоступна, так как не включена детализация по НДС на закладке \"Детализации\".")));
    EXPECT_TRUE(Alerts(mtWarning).first().contains(QStringLiteral("Включите детализацию и повторите запрос.")));
    f->NotSave = true;
}

TEST_F(cross_balances_goods_ui, IncrementalSearchOverTheNameColumn)
{
    auto f = window();
    f->EditDetailStorage->setChecked(true);
    f->EditOrder->setCurrentIndex(0);   // by code: A1 S1, A1 S2, B1, C1
    f->Open(true);
    MemDataSet *ds = f->ResultDataSet();
    // Starts from C1, the last row. The match for "то" is A1, which stands above it, so the search
    // must also reach rows before the current one.
    ds->Last();
    // The search works in the selected column, picked here by its position in the grid. The check
    // of the field name stops the test if the column layout has moved, before a wrong column could
    // give a misleading result.
    f->Grid->SetSelectedIndex(0);
    ASSERT_EQ(f->Grid->SelectedField()->FieldName().toUpper(), QStringLiteral("NAME"));
    f->SearchKey(QChar(u'т'));
    f->SearchKey(QChar(u'о'));
    EXPECT_EQ(f->BufferText->text(), QStringLiteral("то"));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("CODE_GOODS"))->AsString(), QStringLiteral("A1"));
    // Escape empties the typed buffer. Without it the next key would be added to "то" and the
    // search in the balance column would look for the wrong text.
    f->SearchKey(QChar(u'\x1b'));
    EXPECT_EQ(f->BufferText->text(), QString());
    ds->Last();
    f->Grid->SetSelectedIndex(6);
    ASSERT_EQ(f->Grid->SelectedField()->FieldName().toUpper(), QStringLiteral("BALANCE_DBL"));
    // The cursor stands on C1, whose balance of 1.5 begins with the typed digit, and it must be
    // there after the key as well.
    f->SearchKey(QChar(u'1'));
    EXPECT_EQ(ds->FieldByName(QStringLiteral("CODE_GOODS"))->AsString(), QStringLiteral("C1"));
    f->NotSave = true;
}

TEST_F(cross_balances_goods_ui, CapabilitiesPrintAndKeptSettings)
{
    RegisterBalancesGoodsUnit();
    // The window is created by its class name, which needs the registration above. The QPointer
    // turns null if the window is destroyed on closing, and the end of the test relies on that to
    // delete it no more than once.
    QPointer<QWidget> w = CreateKnownForm(QStringLiteral("TBalancesGoodsForm"));
    ASSERT_NE(w.data(), nullptr);
    auto *f = qobject_cast<TBalancesGoodsForm *>(w.data());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetIDGoods(), 0);
    FPort->Clear();
    f->SpButtonPrintClick();
    EXPECT_EQ(Alerts(mtWarning), QStringList({QStringLiteral("Внимание|Таблица не открыта!")}));

    // Setting the invoice fills the filter field but starts no run, so the window still shows no
    // result until Open is called.
    dynamic_cast<IInterfaceIDInInvoice *>(f)->SetIDInInvoice(id("IN2"));
    EXPECT_FALSE(f->IsShown());
    EXPECT_EQ(f->EditIDInvoice->text(), QString::number(id("IN2")));
    IInterfaceOpen *o = dynamic_cast<IInterfaceOpen *>(f);
    o->Open(0, 0);
    // The run ends through the main thread's event loop, so it is still opening here.
    EXPECT_TRUE(o->IsOpening());
    EXPECT_FALSE(o->IsOpened());
    // The test has to keep the event loop turning here, otherwise the end of the run would not be
    // delivered and IsOpening would stay true.
    EXPECT_TRUE(WaitFor([&] { return !o->IsOpening(); }));
    ASSERT_TRUE(o->IsOpened());
    EXPECT_EQ(rows(f->ResultDataSet(), {"CODE_GOODS"}), QStringList({"C1", "A1"}));

    // Zero takes the invoice filter off. The goods looked up next are then searched in the full
    // result and not just in the two rows of IN2.
    f->SetIDInInvoice(0);
    f->Open(true);
    IInterfaceIDGoods *g = dynamic_cast<IInterfaceIDGoods *>(f);
    g->SetIDGoods(id("G20"));
    EXPECT_EQ(g->GetIDGoods(), id("G20"));
    // SetIDGoods moves to the row of the goods and GetIDGoods reads the current row. An id that is
    // not in the result leaves the cursor where it was, so G20 is still returned.
    g->SetIDGoods(987654321);
    EXPECT_EQ(g->GetIDGoods(), id("G20"));

    // The kept choices come back in the next window.
    f->EditFiltOstat->setCurrentIndex(3);
    f->EditDetailNDS->setChecked(true);
    f->close();
    // Runs the deletions posted by closing; outside an event loop they would otherwise stay in the
    // queue. The pointer f may be dangling from here on, so the rest uses the QPointer w.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto next = std::make_unique<TBalancesGoodsForm>();
    EXPECT_EQ(next->EditFiltOstat->currentIndex(), 3);
    EXPECT_TRUE(next->EditDetailNDS->isChecked());
    // Puts the usual choices back before closing, so that what is kept for later windows is not
    // the unusual set tried here.
    next->EditFiltOstat->setCurrentIndex(1);
    next->EditDetailNDS->setChecked(false);
    next->close();
    if (w)
        delete w.data();
}

TEST_F(cross_balances_goods_ui, AQueryErrorLeavesAnEmptyClosedResult)
{
    auto f = window();
    // A good run comes first, so the failing one has an old result, labels and totals to clear.
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    // "12a" is not a whole number, so the second run ends in an error. Afterwards the refresh
    // button and the filter field must work again, or the user could not correct the number and
    // retry.
    f->EditNomerNakl->setText(QStringLiteral("12a"));
    FPort->Clear();
    f->Open(true);
    EXPECT_FALSE(f->IsShown());
    const QStringList errors = Alerts(mtError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("Номер внутренней накладной в фильтре указан некорректно (некорректное целое число)")));
    EXPECT_TRUE(f->SpButtonRefresh->isEnabled());
    EXPECT_TRUE(f->EditNomerNakl->isEnabled());
    EXPECT_EQ(f->LabSummaryOut->text(), QString());
    EXPECT_EQ(f->Totals.Out.raw(), 0);
    f->NotSave = true;
}

TEST_F(cross_balances_goods_ui, Screenshot)
{
    // Works on a copy of the seed, because scaling adds data and the other tests count exact rows
    // and sums.
    const QString path = seededPath(true);
    {
        auto db = testdb::Attach(path);
        ScaleReportsSeed(db.get(), 2000);
        // The helper's own connection is closed before the window's one is opened on the same
        // file.
        db->Detach();
    }
    connect(path);
    auto f = window();
    f->resize(1400, 720);
    f->show();
    f->EditDetailStorage->setChecked(true);
    f->EditDetailNDS->setChecked(true);
    f->EditOrder->setCurrentIndex(2);
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    MemDataSet *ds = f->ResultDataSet();
    ds->First();
    // Two steps per pass select the first, third and fifth rows, so the picture shows selected
    // rows next to plain ones.
    for (int i = 0; i < 3; ++i) {
        f->Selection->SetSelected(ds->FieldByName(QStringLiteral("IDPRIMARY"))->AsString(), true);
        ds->Next();
        ds->Next();
    }
    f->ShowSummary();
    f->Grid->viewport()->update();
    // Lets pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    const QString shot = QDir(vex::test::PictureDir()).filePath(QStringLiteral("BalancesGoodsForm.png"));
    EXPECT_TRUE(f->grab().save(shot));
    f->NotSave = true;
    f->hide();
}

TEST_F(cross_balances_goods_ui, MovementOfTheRowAtItsStorage)
{
    // The movement window has to be registered before the action that opens it is triggered.
    RegisterSummariesUnit();
    auto f = window();
    f->EditDetailStorage->setChecked(true);
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    MemDataSet *ds = f->ResultDataSet();
    bool found = false;
    // On a match the loop still executes its Next before it tests found, so the cursor ends up
    // beyond the row sought. The Prior below steps back, and the check for A1 confirms that the
    // right row is current before the action uses it.
    for (ds->First(); !ds->Eof() && !found; ds->Next())
        if (ds->FieldByName(QStringLiteral("ID_STORAGE"))->AsLargeInt() == id("S2"))
            found = true;
    ASSERT_TRUE(found);
    ds->Prior();
    ASSERT_EQ(ds->FieldByName(QStringLiteral("CODE_GOODS"))->AsString(), QStringLiteral("A1"));
    ASSERT_TRUE(f->NdvigNN->isEnabled());
    f->NdvigNN->trigger();
    // The action returns nothing, so the new window is looked up among the application's top-level
    // widgets. It must have received both the goods and the storage of the current row.
    TDvigNNForm *opened = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<TDvigNNForm *>(w))
            opened = d;
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->GetIDGoods(), id("G10"));
    EXPECT_EQ(opened->GetIDStorage(), id("S2"));
    // The opened window starts its own run. It is deleted only after that run has ended.
    ASSERT_TRUE(WaitFor([&] { return !opened->IsOpening(); }));
    opened->NotSave = true;
    delete opened;
    f->NotSave = true;
}

TEST_F(cross_balances_goods_ui, FullDetailAndTheWorkstationStoragePin)
{
    // "Полная максимальная детализация" splits by everything and locks the four boxes.
    {
        auto f = window();
        f->NotSave = true;
        f->EditEachNakl->setChecked(true);
        for (QCheckBox *c : {f->EditDetailStorage, f->EditDetailNDS, f->EditDetailPriceOut, f->EditDetailPriceIn})
            EXPECT_FALSE(c->isEnabled());
        f->Open(true);
        ASSERT_TRUE(f->IsShown());
        // A1 lies at both storages, so it gives more than one row; every split column is filled.
        EXPECT_EQ(rows(f->ResultDataSet(), {"CODE_GOODS"}).count(QStringLiteral("A1")) > 1, true);
        EXPECT_NE(f->ResultDataSet()->FindField(QStringLiteral("CNT_ID_GOODS")), nullptr);
        f->EditEachNakl->setChecked(false);
        EXPECT_TRUE(f->EditDetailStorage->isEnabled());
    }
    // A workstation bound to S2 sees S2 only, and cannot change the storage filters.
    TAppIniFile *ini = GetAppIniFile();
    ini->SetCurrentStorage(id("S2"));
    // The constructor reads the pin, so the flag has to be on before the window is built. It is
    // switched off straight afterwards, ahead of the checks, so that a failed one cannot leave
    // later windows pinned; this window keeps its S2 regardless.
    ini->SetUseOnlyCurrentStorage(true);
    TBalancesGoodsForm f;
    f.NotSave = true;
    ini->SetUseOnlyCurrentStorage(false);
    EXPECT_FALSE(f.EditStorage->isEnabled());
    EXPECT_FALSE(f.ListStorages->isEnabled());
    EXPECT_FALSE(f.ListParentOrgs->isEnabled());
    EXPECT_TRUE(f.ListStoragesFirst->isEnabled());
    EXPECT_EQ(f.Params().Storage.ID, id("S2"));
    f.EditDetailStorage->setChecked(true);
    f.Open(true);
    ASSERT_TRUE(f.IsShown());
    // Of the four rows of the storage split only A1 lies at S2, so a single row remains.
    EXPECT_EQ(rows(f.ResultDataSet(), {"NAME_STORAGE", "CODE_GOODS"}), QStringList({QStringLiteral("Орг S2|A1")}));
}

TEST_F(cross_balances_goods_ui, RowColoursOfTheSelectionAndTheBalance)
{
    TAppIniFile *ini = GetAppIniFile();
    // Six different values are used, so that a mix-up between text and background or between two
    // states would show in the comparison.
    ini->SetColorSelected(0x00112233);
    ini->SetColorSelectedBG(0x00445566);
    ini->SetColorMinusOstat(0x00000099);
    ini->SetColorMinusOstatBG(0x00AABBCC);
    ini->SetColorNullOstat(0x00777777);
    ini->SetColorNullOstatBG(0x00DDEEFF);
    auto f = window();
    f->NotSave = true;
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    MemDataSet *ds = f->ResultDataSet();
    // B1 goes below zero and A1 to zero; C1 and B1 are selected.
    const std::pair<const char *, double> balances[] = {{"B1", -2.0}, {"A1", 0.0000001}};
    for (const auto &[code, balance] : balances) {
        ASSERT_TRUE(ds->Locate(QStringLiteral("CODE_GOODS"), Variant(QString::fromLatin1(code))));
        ds->Edit();
        ds->FieldByName(QStringLiteral("BALANCE_DBL"))->SetAsFloat(balance);
        ds->Post();
    }
    for (const char *code : {"C1", "B1"}) {
        ASSERT_TRUE(ds->Locate(QStringLiteral("CODE_GOODS"), Variant(QString::fromLatin1(code))));
        f->Selection->SetSelected(ds->FieldByName(QStringLiteral("IDPRIMARY"))->AsString(), true);
    }
    const struct
    {
        const char *code;
        TColor font, background;
    } cases[] = {
        {"C1", 0x00112233, 0x00445566},   // selected
        {"B1", 0x00000099, 0x00AABBCC},   // selected, the balance's colours on top
        {"A1", 0x00777777, 0x00DDEEFF},   // zero after rounding
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(ds->Locate(QStringLiteral("CODE_GOODS"), Variant(QString::fromLatin1(c.code))));
        // The handler receives the font and background by reference and changes them. Starting
        // from the plain window colours means that a state it does not handle shows up as a
        // mismatch. It is asked about the NAME column, so the colours must cover more than the
        // balance cell.
        CellFont font;
        font.Font = f->Grid->font();
        font.Color = clWindowText;
        TColor bg = clWindow;
        f->Grid->OnGetCellParams(f->Grid, ds->FieldByName(QStringLiteral("NAME")), font, bg, false);
        EXPECT_EQ(font.Color, c.font);
        EXPECT_EQ(bg, c.background);
        EXPECT_FALSE(font.Font.bold());
    }
}

TEST_F(cross_balances_goods_ui, SelectingOverTheListWhileShowingOnlySelectedRows)
{
    auto f = window();
    f->NotSave = true;
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    MemDataSet *ds = f->ResultDataSet();
    ASSERT_TRUE(ds->Locate(QStringLiteral("CODE_GOODS"), Variant(QStringLiteral("C1"))));
    f->Selection->SetSelected(ds->FieldByName(QStringLiteral("IDPRIMARY"))->AsString(), true);
    f->ActionFilterSelected->setChecked(true);
    ASSERT_EQ(ds->RecordCount(), 1);
    // Finds a menu item by its object name among the children of the grid's popup menu; a wrong
    // name gives null, which the loop checks before triggering.
    auto item = [&](const char *name) { return f->PMGrid->findChild<QAction *>(QString::fromLatin1(name)); };
    // Each item works over every row of the result, and the filter and totals follow the new selection.
    const struct
    {
        const char *item;
        QStringList codes;
        qint64 out;
    } cases[] = {
        {"NInvertSel", {"A1", "B1"}, 17990000 - 390000},
        {"NSelAll", {"C1", "A1", "B1"}, 17990000},
        {"NUnselAll", {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        FPort->Clear();
        ASSERT_NE(item(c.item), nullptr);
        item(c.item)->trigger();
        EXPECT_TRUE(f->ActionFilterSelected->isChecked());
        EXPECT_EQ(rows(ds, {"CODE_GOODS"}), c.codes);
        EXPECT_EQ(f->Totals.Out.raw(), c.out);
        EXPECT_TRUE(Alerts(mtWarning).isEmpty());
    }
    // Select all keeps the current row; switching the filter goes to the first row.
    f->ActionFilterSelected->setChecked(false);
    ASSERT_TRUE(ds->Locate(QStringLiteral("CODE_GOODS"), Variant(QStringLiteral("B1"))));
    item("NSelAll")->trigger();
    EXPECT_EQ(ds->FieldByName(QStringLiteral("CODE_GOODS"))->AsString(), QStringLiteral("B1"));
    EXPECT_EQ(f->Selection->SelectionCount(), 3);
    f->ActionFilterSelected->setChecked(true);
    // RecNo counts from one. The cursor was on B1 before the filter was switched, so this shows
    // that it really moved.
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->RecordCount(), 3);
    ASSERT_TRUE(ds->Locate(QStringLiteral("CODE_GOODS"), Variant(QStringLiteral("B1"))));
    f->ActionFilterSelected->setChecked(false);
    EXPECT_EQ(ds->RecNo(), 1);
}

TEST_F(cross_balances_goods_ui, TotalsOfTheRunStandUntilTheFilterCountsThemAgain)
{
    auto f = window();
    f->NotSave = true;
    f->Open(true);
    ASSERT_TRUE(f->IsShown());
    const QString before = f->LabSummaryOut->text();
    EXPECT_EQ(before, FormatFloat(QStringLiteral(",#0.00"), 1799));
    // A changed sale price of C1 (1.5 at 26) shows only once the rows are counted again.
    MemDataSet *ds = f->ResultDataSet();
    ASSERT_TRUE(ds->Locate(QStringLiteral("CODE_GOODS"), Variant(QStringLiteral("C1"))));
    ds->Edit();
    // Raising the price from 26 to 36 adds 1.5 × 10 = 15, so a fresh count gives 1814 in place of
    // 1799.
    ds->FieldByName(QStringLiteral("PRICE_OUT"))->SetAsFloat(36);
    ds->Post();
    // The first argument asks for a new count and the second for the labels. Here the labels are
    // written from the old sums; the call below counts anew and leaves the labels alone. SetFilter
    // does both.
    f->ShowSummary(false, true);
    EXPECT_EQ(f->LabSummaryOut->text(), before);
    EXPECT_EQ(f->thSummary->GetSummaryOut().raw(), 17990000);
    f->ShowSummary(true, false);
    EXPECT_EQ(f->thSummary->GetSummaryOut().raw(), 18140000);
    EXPECT_EQ(f->LabSummaryOut->text(), before);
    f->SetFilter(false);
    EXPECT_EQ(f->LabSummaryOut->text(), FormatFloat(QStringLiteral(",#0.00"), 1814));
    // The label gives the markup over the purchase sum and the difference: 1814 / 1380 is about
    // 31.45 percent more, or 434 in money.
    EXPECT_EQ(f->LabPercents->text(), QStringLiteral("(") + FormatFloat(QStringLiteral("0.##"), (1814.0 / 1380.0 - 1) * 100)
                                          + QStringLiteral("%) ") + FormatFloat(QStringLiteral(",#0.00"), 1814 - 1380));

    // The totals window, once shown, is filled again with the labels.
    f->ActionSumm->trigger();
    TTaxSummaryForm *w = SummaryForm(f->thSummary);
    ASSERT_NE(w, nullptr);
    // Reads the grand total row of the totals window. If that row is missing the result is -1,
    // which matches no expected sum and so fails the comparison.
    auto windowTotal = [w] {
        return w->CDS.Locate(QStringLiteral("name"), Variant(QStringLiteral("ИТОГО:")))
                   ? w->CDS.FieldByName(QStringLiteral("SummaryOut"))->AsFloat()
                   : -1.0;
    };
    EXPECT_DOUBLE_EQ(windowTotal(), 1814);
    ASSERT_TRUE(ds->Locate(QStringLiteral("CODE_GOODS"), Variant(QStringLiteral("C1"))));
    ds->Edit();
    // Another ten on the price adds 15 again: 1814 + 15 = 1829.
    ds->FieldByName(QStringLiteral("PRICE_OUT"))->SetAsFloat(46);
    ds->Post();
    f->SetFilter(false);
    EXPECT_DOUBLE_EQ(windowTotal(), 1829);
    ShowSummary(f->thSummary, false);
}

TEST_F(cross_balances_goods_ui, ScriptsDropDownOfTheDatabaseSection)
{
    // The program's data module holds the database-wide settings.
    const QString previous = UserProgram()->DatabaseName();
    UserProgram()->SetDatabaseName(seededPath());
    std::shared_ptr<void> dm = MakeProgramDataModule(seededPath());
    CustomIniFile *ini = ReportDatabaseIni();
    ASSERT_NE(ini, nullptr);
    ini->WriteString(QStringLiteral("ostatform_scripts"), QStringLiteral("Выгрузка"), QStringLiteral("export.pas // Ctrl+E"));
    ini->WriteString(QStringLiteral("ostatform_scripts"), QStringLiteral("Заказ"), QStringLiteral("order.pas"));
    auto f = window();
    f->NotSave = true;
    // The menu has been filled while the window was built, so the section can go at once. It lies
    // in the database and would otherwise give later windows these two entries.
    ini->EraseSection(QStringLiteral("ostatform_scripts"));
    ASSERT_NE(f->ToolButtonScripts, nullptr);
    EXPECT_EQ(f->ToolButtonScripts->text(), QStringLiteral("Скрипты"));
    EXPECT_EQ(f->ToolButtonScripts->toolTip(), QStringLiteral("Пользовательские скрипты"));
    ASSERT_NE(f->ToolButtonScripts->menu(), nullptr);
    QStringList captions;
    for (QAction *a : f->ToolButtonScripts->menu()->actions())
        if (!a->isSeparator())
            captions << a->text().toUpper();   // the database keeps its keys in capitals
    captions.sort();
    EXPECT_EQ(captions, QStringList({QStringLiteral("ВЫГРУЗКА"), QStringLiteral("ЗАКАЗ")}));
    // The window goes before the data module whose settings it was built from.
    f.reset();
    dm.reset();
    UserProgram()->SetDatabaseName(previous);
}
