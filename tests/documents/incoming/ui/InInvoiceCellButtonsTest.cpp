// The edit buttons of the incoming grid's cells: the barcode editor on BarCode, the goods search
// on ID_GOODS (a stored row becomes a new row on a new lot), the rejected-series search on
// SERIA; and the supplier's contract text put into the free text of a new document.
#include "InInvoiceWindowFixture.h"
#include "RefLookups.h"

#include "BarCodeDialogUnit.h"
#include "GoodsHooks.h"
#include "InvoiceGridCommands.h"
#include "ModalSteps.h"
#include "zvDBGridColumns.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>

class incoming_CellButtons : public InInvoiceWindowTest
{
protected:
    // The cell of the field becomes the current one (a column is added when the grid lacks it)
    // and its edit button is pressed.
    static void Press(TInInvoiceForm *f, const char *field)
    {
        auto *g = f->findChild<TzvDBGrid *>(QStringLiteral("Grid"));
        int at = -1;
        for (int i = 0; i < g->Columns().Count(); ++i)
            if (g->Columns()[i]->FieldName().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                at = i;
        if (at < 0) {
            g->Columns().Add()->SetFieldName(QLatin1String(field));
            at = g->Columns().Count() - 1;
        }
        g->SetSelectedIndex(at);
        f->GridCommands()->GridEditButtonClick();
    }
};

TEST_F(incoming_CellButtons, TheBarcodeEditorWritesOnOkAndKeepsOnCancel)
{
    const qint64 inv = Invoice();
    Row(inv, G1, 3, 10, 10);
    TInInvoiceForm *f = NewForm();
    f->Open(inv, 0);
    ASSERT_TRUE(f->IsOpened());
    Field *bar = f->Document().TaThis.FieldByName(QStringLiteral("BarCode"));
    QString kept;
    for (const bool ok : {true, false}) {
        QString shown, edited;
        OnModal<TBarCodeDialogForm>([&](TBarCodeDialogForm *d) {
            shown = d->EditBAR->text();
            d->EditBAR->setText(ok ? QStringLiteral("4600000000017") : QStringLiteral("4600000000024"));
            edited = d->EditBAR->text();
            d->findChild<QPushButton *>(ok ? QStringLiteral("SpButtonDo") : QStringLiteral("BtnExit"))->click();
        });
        Press(f, "BarCode");
        ASSERT_FALSE(edited.isEmpty());
        if (ok) {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(bar->AsString(), edited);
            kept = edited;
        } else {
            EXPECT_EQ(shown, kept);
            EXPECT_EQ(bar->AsString(), kept);
        }
    }
}

// Other goods on a stored row: after the save the invoice holds one row with the new goods on
// a new lot, and neither the old row nor its lot is left.
TEST_F(incoming_CellButtons, OtherGoodsMakeTheStoredRowANewLot)
{
    const qint64 inv = Invoice();
    const qint64 lot = Lot(G1);
    const qint64 row = Row(inv, G1, 3, 10, 10, lot);
    Exec("update cards set id_in_invoices_rows = :r where id = :c", {row, lot});
    TInInvoiceForm *f = NewForm();
    f->Open(inv, 0);
    ASSERT_TRUE(f->IsOpened());
    QStringList asked;
    f->FindGoodsCode = [&](const QString &name, const QString &placeCap, const QString &price) {
        asked << name << price;
        return G2;
    };
    Press(f, "ID_GOODS");
    EXPECT_EQ(asked.value(0), QStringLiteral("Товар 1"));
    EXPECT_TRUE(f->Document().DocIsChanged());
    EXPECT_NE(f->Document().TaThis.State(), dsEdit);
    f->findChild<QAction *>(QStringLiteral("ActionSave"))->trigger();
    EXPECT_FALSE(f->Document().DocIsChanged()) << f->Document().MSGResult.toStdString();
    EXPECT_EQ(Value("select count(*) from in_invoices_rows where id_in_invoices = :i", {inv}).toInt(), 1);
    EXPECT_EQ(Value("select count(*) from in_invoices_rows where id = :r", {row}).toInt(), 0);
    EXPECT_EQ(Value("select count(*) from cards where id = :c", {lot}).toInt(), 0);
    const qint64 newLot = Value("select id_cards from in_invoices_rows where id_in_invoices = :i", {inv}).toInt64();
    EXPECT_NE(newLot, 0);
    EXPECT_NE(newLot, lot);
    EXPECT_EQ(Value("select id_goods from in_invoices_rows where id_in_invoices = :i", {inv}).toInt64(), G2);
    EXPECT_EQ(Value("select id_goods from cards where id = :c", {newLot}).toInt64(), G2);
    f->Document().NoDialog = true;
}

TEST_F(incoming_CellButtons, TheSeriesButtonSearchesTheRejectedSeries)
{
    QStringList searched;
    auto prev = SetSearchInBadSeriesHook([&](bool, bool, const QString &seria, qint64, qint64 goods) {
        searched << seria + QLatin1Char('/') + QString::number(goods);
    });
    const qint64 inv = Invoice();
    const qint64 lot = Id("insert into cards (id_goods, seria) values (:g, 'S-7') returning id", {G1});
    Row(inv, G1, 3, 10, 10, lot);
    TInInvoiceForm *f = NewForm();
    f->Open(inv, 0);
    ASSERT_TRUE(f->IsOpened());
    Press(f, "SERIA");
    EXPECT_EQ(searched, QStringList{QStringLiteral("S-7/%1").arg(G1)});
    SetSearchInBadSeriesHook(prev);
}

// With CheckInOrgAdv a new document takes the supplier's contract text; not without it, and
// never a stored document.
TEST_F(incoming_CellButtons, TheSuppliersContractTextGoesIntoTheFreeText)
{
    const QString text = QStringLiteral("Договор № 5 от 01.02.2024");
    FDM->RefLookups().Orgs.SetOrgAdvVal(P1, QStringLiteral("dogovor"), text);
    const struct
    {
        bool on, stored;
        bool taken;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << c.stored);
        Setting("CheckInOrgAdv", c.on ? QStringLiteral("1") : QStringLiteral("0"));
        InInvoiceDocument &d = Doc();
        d.InfoOrg.clear();
        if (c.stored)
            d.OpenInvoice(Invoice(), 0);
        else
            d.FActiveID = 0;
        d.SupplierChosen(P1);
        EXPECT_EQ(d.InfoOrg, c.taken ? text : QString());
        d.CloseInvoice(true);
    }
}
