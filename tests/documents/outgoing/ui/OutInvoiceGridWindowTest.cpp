// The outgoing window's rows grid offscreen: the shared selection items over the document's
// marks, the order items, the painted colours, lots typed into the lot cell, and a screenshot.
#include "../OutInvoiceFixture.h"

#include "InvoicePromptTyping.h"
#include "InvoiceCellEditor.h"
#include "InvoiceGridCommands.h"
#include "OutInvoiceUnit.h"
#include "SelectionRowsHelper.h"
#include "zvControls.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <QMainWindow>
#include <QMdiArea>

namespace {

class outgoing_GridWindow : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        FMain = new QMainWindow;
        FMain->resize(1400, 800);
        FMain->show();
        SetMainForm(FMain);
        Form = new TOutInvoiceForm;
        Form->resize(1400, 800);
        Form->show();
        OutInvoiceDocument &d = Form->Document();
        d.NoDialog = true;
        d.IDStorage = S1;
        d.IDDocReason = R01;
        d.IDOrg = B1;
        ASSERT_TRUE(d.NewOpen());
        Form->SetIDStorage(S1);
        Form->SetIDORG(B1);
        Form->SetCaption();
    }
    void TearDown() override
    {
        Form->Document().NoDialog = true;
        SetMainForm(nullptr);
        delete Form;
        delete FMain;
        OutInvoiceTest::TearDown();
    }
    QAction *Item(const char *n) { return Form->findChild<QAction *>(QLatin1String(n)); }
    TzvDBGrid *Grid() { return Form->findChild<TzvDBGrid *>(QStringLiteral("Grid")); }
    void Column(const char *field)
    {
        for (int i = 0; i < Grid()->Columns().Count(); ++i)
            if (Grid()->Columns()[i]->FieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return Grid()->SetSelectedIndex(i);
        FAIL() << field;
    }
    QMainWindow *FMain = nullptr;
    TOutInvoiceForm *Form = nullptr;
};

} // namespace

TEST_F(outgoing_GridWindow, SelectionOrderAndColours)
{
    OutInvoiceDocument &d = Form->Document();
    d.AddRow(L2, RationalInit(1), Currency::fromInt(25), false);
    d.AddRow(L1, RationalInit(2), Currency::fromInt(12), false);
    d.AddRow(L1, RationalInit(1), Currency::fromInt(12), false);
    d.TaThis.Last();
    d.TaThis.Edit();
    d.TaThis.FieldByName(QStringLiteral("isfloatbarcode"))->SetAsInteger(1);
    d.TaThis.Post();

    const struct
    {
        const char *item;
        int count;
    } steps[] = {{"ActionSelAll", 3}, {"NSelNone", 0}, {"NSelect", 1}, {"NSelInvert", 2}, {"NSelNone", 0},
                 {"NSelectAllFloatBarcodes", 1}};
    d.TaThis.First();
    for (const auto &s : steps) {
        SCOPED_TRACE(s.item);
        Item(s.item)->trigger();
        EXPECT_EQ(Form->SelectedCount(), s.count);
        EXPECT_EQ(int(d.SelectedRows.size()), s.count);
        EXPECT_EQ(Form->Selection()->SelectionCount(), s.count);
    }
    // Weight goods join an existing selection.
    d.TaThis.First();
    Item("NSelect")->trigger();
    Item("NSelectAllFloatBarcodes")->trigger();
    EXPECT_EQ(Form->SelectedCount(), 2);
    Item("NFilterSelected")->trigger();
    EXPECT_EQ(d.TaThis.RecordCount(), 2);
    Item("NFilterSelected")->trigger();

    // The order: "По наименованию" really sorts the grid's rows.
    Item("NSIName")->trigger();
    d.TaThis.First();
    EXPECT_EQ(d.TaThis.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Товар 1"));
    EXPECT_TRUE(Item("NSIName")->isChecked());

    // A row without a lot shows NOTCARD's colours on its price.
    GetAppIniFile()->SetColorNotKart(0x00654321u);
    d.TaThis.Edit();
    d.TaThis.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->Clear();
    const QStringList names = CellRuleNames(TInvoiceProfile::Outgoing, TInvoiceRowView(d.TaThis), QStringLiteral("PRICE"),
                                            Form->GridCommands()->Context);
    d.TaThis.Cancel();
    EXPECT_TRUE(names.contains(QStringLiteral("NOTCARD")));
}

TEST_F(outgoing_GridWindow, LotNumbersTypedIntoTheLotCell)
{
    OutInvoiceDocument &d = Form->Document();
    d.AddRow(L2, RationalInit(1), Currency::fromInt(25), false);
    TInvoiceCellEditor *e = Form->CellEditor();
    QString typed;
    e->Prompt = [&](const celledit::TCellPlan &plan, TCellPromptResult &r) {
        EXPECT_TRUE(plan.WholeNumber);
        r.Text = typed;
        r.LastKey = 13;
        return true;
    };
    Column("ID_CARDS");
    QChar key = QLatin1Char('z');
    e->EditGridField(key);
    EXPECT_EQ(key, QLatin1Char('z'));   // a letter opens nothing
    typed = Value("select id_cards from in_invoices_rows where id = :r", {L1}).toString();
    key = QLatin1Char('1');
    e->EditGridField(key);
    EXPECT_EQ(d.TaThis.RecordCount(), 2);
    EXPECT_TRUE(d.TaThis.Locate(QStringLiteral("ID_IN_INVOICES_ROWS"), Variant(L1)));
}

// "25" typed into a cell through its real prompt: the key that opens the prompt is its first
// character, so the prompt holds "25" and every column's entry is read back in the row (25, or
// what the column's rule makes of it). The prompts that would look goods or lots up are
// cancelled after typing and leave the row as it was.
TEST_F(outgoing_GridWindow, TypedDigitsAllReachThePrompt)
{
    OutInvoiceDocument &d = Form->Document();
    d.AddRow(L2, RationalInit(1), Currency::fromInt(25), false);
    gridtyping::TypeIntoEachPrompt(Form->CellEditor(), Grid(), d.TaThis,
                                   {
                                       {"PERCENT_FIRST", true, "PRICE_OUT", 0},   // the lot has no producer's price
                                       {"PERCENT", true, "PRICE_OUT", 31.25},    // 25 more than the price 25
                                       {"PERCENT_RP", true, "PRICE_OUT", 0},     // no register price: the base is 0
                                       {"ADVPERCENT", true, "PRICE", 0},         // 25 more than the sale price 0
                                       {"PRICE_WITHOUT_NDS", true, "PRICE_WITHOUT_NDS", 25},
                                       {"PRICE_OUT_WITHOUT_NDS", true, "PRICE_OUT_WITHOUT_NDS", 25},
                                       {"SUMMARY_WITHOUT_NDS", true, "SUMMARY_WITHOUT_NDS_OUT", 25},
                                       {"SUMMARY", true, "SUMMARY", 25},
                                       {"PRICE_FIRST_WITH_NDS", true, "PRICE_FIRST_WITH_NDS", 25},
                                       {"PRICE_OUT_DNMR", true, "PRICE_OUT_DNMR", 25},
                                       {"BARCODE", true, "BARCODE", -1},
                                       {"QUANTITY_STRING", true, "QUANTITY_STRING", -1},
                                       {"CODE_GOODS", false, nullptr, 0},
                                       {"ID_CARDS", false, nullptr, 0},
                                       {"NAME", false, nullptr, 0},
                                       {"ID_GOODS", false, nullptr, 0},
                                   });
}

// A new invoice, not saved: the labels under the grid show the sum of the rows after each row
// that comes in and after a quantity typed into a row.
TEST_F(outgoing_GridWindow, TotalsFollowEachRowOfANewInvoice)
{
    OutInvoiceDocument &d = Form->Document();
    ASSERT_EQ(d.ActiveID(), 0);
    auto shown = [this](const char *label) {
        QString t = Form->findChild<QLabel *>(QLatin1String(label))->text();
        t.remove(QRegularExpression(QStringLiteral("[^0-9,.-]")));
        return t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    };
    auto rowsSum = [&d] {
        double sum = 0;
        const int at = d.TaThis.RecNo();
        for (d.TaThis.First(); !d.TaThis.Eof(); d.TaThis.Next())
            sum += d.TaThis.FieldByName(QStringLiteral("SUMMARY"))->AsFloat();
        d.TaThis.SetRecNo(at);
        return sum;
    };
    const struct
    {
        qint64 Lot;
        int Quantity;
        int Price;
        double Total, Units;
    } rows[] = {{L1, 2, 12, 24, 2}, {L2, 1, 25, 49, 3}, {L1, 3, 12, 85, 6}};
    for (const auto &r : rows) {
        d.AddRow(r.Lot, RationalInit(r.Quantity), Currency::fromInt(r.Price), false);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(rowsSum(), r.Total);
        EXPECT_DOUBLE_EQ(shown("LabSumma"), r.Total);
        EXPECT_DOUBLE_EQ(shown("LabSummaKol"), r.Units);
    }
    // A quantity typed into the first row: 5 × 12 instead of 2 × 12.
    d.TaThis.First();
    EXPECT_EQ(gridtyping::TypeIntoPrompt(Grid(), QStringLiteral("QUANTITY_STRING"), QStringLiteral("5")), QStringLiteral("5"));
    d.TaThis.CheckBrowseMode();
    EXPECT_DOUBLE_EQ(rowsSum(), 121);
    EXPECT_DOUBLE_EQ(shown("LabSumma"), 121);
    EXPECT_DOUBLE_EQ(shown("LabSummaKol"), 9);
    EXPECT_EQ(d.ActiveID(), 0);
}

TEST_F(outgoing_GridWindow, Screenshot)
{
    OutInvoiceDocument &d = Form->Document();
    d.AddRow(L1, RationalInit(2), Currency::fromInt(12), false);
    d.AddRow(L2, RationalInit(1), Currency::fromInt(25), false);
    d.AddRow(L1, RationalInit(0), Currency::fromInt(12), false);
    d.AddRow(L2, RationalInit(1), Currency::fromInt(15), false);   // under the purchase price
    d.TaThis.First();
    Item("NSelect")->trigger();
    QApplication::processEvents();
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR", QDir::tempPath());
    EXPECT_TRUE(Form->grab().save(dir + QStringLiteral("/d7-outgoing-grid.png")));
}
