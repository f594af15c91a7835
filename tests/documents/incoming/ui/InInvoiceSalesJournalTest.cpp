// The incoming invoice's "Журнал продаж": the sales journal opens preset to the invoice's month,
// organisation and storage, and "Выбрать" of half a package adds a return row of that quantity.
#include "InInvoiceWindowFixture.h"

#include "DateEdit.h"
#include "DateTime.h"
#include "GoodsHooks.h"
#include "MemDataSet.h"
#include "OutJournalGoodsUnit.h"
#include "ShippedLayoutPrinting.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>

namespace {

class incoming_SalesJournal : public InInvoiceWindowTest
{
};

} // namespace

TEST_F(incoming_SalesJournal, PresetJournalHandsHalfAPackageBack)
{
    RegisterInInvoiceUnit();
    RegisterOutJournalGoods();
    const TGoodsJournalDialogs saved = GoodsJournalDialogs();
    TGoodsJournalDialogs dialogs = saved;
    ASSERT_TRUE(dialogs.GetQuantityRational) << "installed by the invoice window's registration";
    dialogs.GetQuantityRational = [](TRational, TRational, bool) { return MakeRational(1, 2); };
    SetGoodsJournalDialogs(dialogs);

    // Receipt x made the lot; the customer P1 bought 3 of it from S1 this month.
    const qint64 inv = Invoice();
    const qint64 lot = Lot(G1);
    const qint64 x = Row(inv, G1, 10, 5.0, 10, lot);
    Exec("update cards set id_in_invoices_rows = :x where id = :l", {x, lot});
    const qint64 out = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs) values (1, :d, :s, :o) returning id",
                          {Variant::fromDateTime(dt::Date()), S1, P1});
    // (sold at 12.00 with VAT 20 %: the lot came in at 5.00 and 10 %)
    const qint64 sold = Id("insert into out_invoices_rows (id_out_invoices, id_goods, id_in_invoices_rows, quantity, quantity_dnmr, "
                           "price, nds) values (:o, :g, :x, 3, 1, 12, 20) returning id",
                           {out, G1, x});

    TInInvoiceForm *form = NewForm();
    form->Document().IDStorage = S1;
    ASSERT_TRUE(form->Document().NewInvoice());
    form->Document().IDOrg = P1;
    form->Document().SetIDDocReason(R02);
    auto *button = form->findChild<QToolButton *>(QStringLiteral("SpButtonRSJournal"));
    ASSERT_TRUE(button);
    button->click();
    TOutJournalGoodsForm *journal = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *j = qobject_cast<TOutJournalGoodsForm *>(w))
            journal = j;
    ASSERT_TRUE(journal);
    WaitProcessingEvents([journal] { return journal->IsRunning(); });
    const QDate doc = dt::ToQDate(form->Document().DateDoc);
    EXPECT_EQ(journal->EditMinDate->Date(), dt::FromQDate(QDate(doc.year(), doc.month(), 1)));
    EXPECT_EQ(journal->EditMaxDate->Date(), dt::Date());
    const TOutJournalGoodsFilter f = journal->Filter();
    EXPECT_EQ(f.Org.ID, P1);
    EXPECT_EQ(f.Storage.ID, S1);
    ASSERT_TRUE(journal->IsOpened());
    ASSERT_EQ(journal->MainDS()->RecordCount(), 1);
    ASSERT_TRUE(journal->MainDS()->Locate(QStringLiteral("ID"), Variant(sold)));

    // The journal's "Печать" through the shipped "Журнал продаж" prints only what it hands over.
    {
        ShippedLayoutPrinting shipped({QStringLiteral("Журнал продаж[Основной]")});
        ASSERT_TRUE(shipped.Ready);
        journal->SpButtonPrint->trigger();
        EXPECT_EQ(shipped.Group, QStringLiteral("Журнал продаж"));
        EXPECT_EQ(shipped.HandOverFaults.join(u", ").toStdString(), "") << ShippedLayoutFields::FieldNames(*journal->MainDS());
        EXPECT_FALSE(shipped.Text().contains(QStringLiteral("30.12.1899"))) << shipped.Text().toStdString();
    }
    ASSERT_TRUE(journal->MainDS()->Locate(QStringLiteral("ID"), Variant(sold)));
    journal->ActionEnter->trigger();
    ASSERT_EQ(form->Document().TaThis.RecordCount(), 1);
    auto f2 = [form](const char *name) { return form->Document().TaThis.FieldByName(QString::fromLatin1(name)); };
    EXPECT_EQ(f2("QUANTITY")->AsLargeInt(), 1);
    EXPECT_EQ(f2("QUANTITY_DNMR")->AsInteger(), 2);
    EXPECT_EQ(f2("ID_CARDS")->AsLargeInt(), lot);
    // the return takes the sale's price and VAT rate
    EXPECT_EQ(f2("PRICE")->AsCurrency(), Currency::fromDouble(12));
    EXPECT_EQ(f2("NDS")->AsInteger(), 20);
    EXPECT_EQ(f2("NDS_OUT")->AsInteger(), 20);
    EXPECT_EQ(f2("SUMMARY")->AsCurrency(), Currency::fromDouble(6));
    EXPECT_EQ(f2("SUMMARY_NDS")->AsCurrency(), Currency::fromDouble(1));
    journal->close();
    SetGoodsJournalDialogs(saved);
}
