// The rows' menu of the incoming invoice window: its choices kept in the workstation's
// settings, the first column for a new row and the search for skipped fields.
#include "InInvoiceWindowFixture.h"

#include "InInvoiceUnit.h"
#include "KnownForms.h"
#include "zvControls.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>

class incoming_RowMenu : public InInvoiceWindowTest
{
protected:
    void SetUp() override
    {
        InInvoiceWindowTest::SetUp();
        GetAppIniFile()->EraseSection(kSection);
    }
    void TearDown() override
    {
        GetAppIniFile()->EraseSection(kSection);
        InInvoiceWindowTest::TearDown();
    }
    static QAction *Item(TInInvoiceForm *f, const char *name) { return f->findChild<QAction *>(QLatin1String(name)); }
    static int Column(TzvDBGrid *grid, const char *field)
    {
        for (int i = 0; i < grid->Columns().Count(); ++i)
            if (grid->Columns()[i]->FieldName() == QLatin1String(field))
                return i;
        return -1;
    }
    const QString kSection = QStringLiteral("TInInvoiceForm");
};

TEST_F(incoming_RowMenu, ChoicesAreReadAtCreationAndWrittenWhenTheWindowGoes)
{
    TAppIniFile *ini = GetAppIniFile();
    ini->WriteBool(kSection, QStringLiteral("CheckInsProducer"), true);
    ini->WriteBool(kSection, QStringLiteral("NDefaultStopPR"), true);
    ini->WriteBool(kSection, QStringLiteral("AutoFields"), true);
    ini->WriteInteger(kSection, QStringLiteral("SORTEDINDEX"), 3);

    TInInvoiceForm *f = NewForm();
    const struct
    {
        const char *item;
        bool checked;
        bool InInvoiceDocument::*flag;
    } restored[] = {
        {"NInsProducer", true, &InInvoiceDocument::NInsProducer},
        {"NInsSertif", false, &InInvoiceDocument::NInsSertif},
        {"NInsAnalize", false, &InInvoiceDocument::NInsAnalize},
        {"NDefaultStopPR", true, &InInvoiceDocument::NDefaultStopPR},
        {"NAutoFields", true, nullptr},
    };
    for (const auto &r : restored) {
        SCOPED_TRACE(r.item);
        ASSERT_NE(Item(f, r.item), nullptr);
        EXPECT_EQ(Item(f, r.item)->isChecked(), r.checked);
        if (r.flag)
            EXPECT_EQ(f->Document().*r.flag, r.checked);
    }
    EXPECT_EQ(f->Document().SortedIndex(), 3);
    QMenu *sort = f->findChild<QMenu *>(QStringLiteral("NSort"));
    ASSERT_NE(sort, nullptr);
    EXPECT_TRUE(sort->actions().at(3)->isChecked());

    // Changed in the menu, kept for the next window.
    Item(f, "NInsProducer")->setChecked(false);
    Item(f, "NInsAnalize")->setChecked(true);
    Item(f, "NDefaultStopPR")->setChecked(false);
    Item(f, "NAutoFields")->setChecked(false);
    EXPECT_TRUE(f->Document().NInsAnalize);
    EXPECT_FALSE(f->Document().NDefaultStopPR);
    sort->actions().at(4)->trigger();
    EXPECT_EQ(f->Document().SortedIndex(), 4);
    delete f;

    EXPECT_FALSE(ini->ReadBool(kSection, QStringLiteral("CheckInsProducer"), true));
    EXPECT_TRUE(ini->ReadBool(kSection, QStringLiteral("CheckInsAnalize"), false));
    EXPECT_FALSE(ini->ReadBool(kSection, QStringLiteral("NDefaultStopPR"), true));
    EXPECT_FALSE(ini->ReadBool(kSection, QStringLiteral("AutoFields"), true));
    EXPECT_EQ(ini->ReadInteger(kSection, QStringLiteral("SORTEDINDEX"), 0), 4);

    // A window of those settings: the default makes a new document unshipped.
    ini->WriteBool(kSection, QStringLiteral("NDefaultStopPR"), true);
    TInInvoiceForm *g = NewForm();
    g->Document().IDStorage = S1;
    ASSERT_TRUE(g->Document().NewInvoice());
    EXPECT_EQ(g->Document().DateShipping, 0);
    g->Document().NoDialog = true;
    delete g;
}

TEST_F(incoming_RowMenu, ANewRowStartsAtTheFirstColumnAndSkippedFieldsAreFound)
{
    const qint64 inv = Invoice();
    // Both lots with the lot's fields the grid shows; the second row without a sale price.
    const qint64 lot1 = Lot(G1), lot2 = Lot(G2);
    Exec("update cards set seria = 'S', shelf_life = '2027-01-01', barcode = '4600000000017', gtin = '04600000000017', "
         "certificate = 'C', price_first = 9");
    Exec("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, nds, price_out, "
         "nds_out) values (:i, :g, :c, 2, 1, 10, 10, 15, 10)",
         {inv, G1, lot1});
    Row(inv, G2, 1, 10, 20, lot2);
    TInInvoiceForm *f = NewForm();
    f->Document().NoDialog = true;
    f->SetID(inv);
    ASSERT_TRUE(f->IsOpened());
    auto *grid = f->findChild<TzvDBGrid *>(QStringLiteral("Grid"));
    ASSERT_NE(grid, nullptr);
    const int name = Column(grid, "NAME"), price = Column(grid, "PRICE_OUT");
    ASSERT_GT(price, 0);
    MemDataSet &rows = f->Document().TaThis;

    // Without the search, moving between rows keeps the column.
    rows.First();
    grid->SetSelectedIndex(name);
    rows.Next();
    EXPECT_EQ(grid->SelectedIndex(), name);

    // With it, a row without a sale price goes to that column; a complete row stays where it is.
    Item(f, "NAutoFields")->setChecked(true);
    rows.First();
    grid->SetSelectedIndex(name);
    EXPECT_EQ(grid->SelectedIndex(), name);
    rows.Next();
    EXPECT_EQ(grid->SelectedIndex(), price);
    rows.First();
    EXPECT_EQ(grid->SelectedIndex(), price);

    // A new row starts at the first column.
    Item(f, "NAutoFields")->setChecked(false);
    grid->SetSelectedIndex(name);
    rows.Append();
    EXPECT_EQ(grid->SelectedIndex(), 0);
    rows.Cancel();
    delete f;
}
