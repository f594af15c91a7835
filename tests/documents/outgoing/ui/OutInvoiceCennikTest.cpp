// Price tags of the outgoing window (F10): refused for an unsaved invoice; the rows of a saved one
// go into the price-tag buffer as their lots, all of them or the selected one.
#include "OutInvoiceWindowFixture.h"
#include "StockService.h"

#include "CennikBufferForm.h"
#include "InvoicePrintingBase.h"
#include "MemDataSet.h"
#include "ModalSteps.h"
#include "OutInvoicePrintUnit.h"
#include "OutInvoiceSaver.h"
#include "PrintSetupKartForm.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSet>

// Sends the rows of an outgoing invoice to the price-tag buffer and compares the lot ids found
// there with the lots of the rows. An unsaved invoice is refused, so the test saves and reopens it
// before printing. The buffer form stays alive after a print action, so it is deleted between the
// two choices and again in TearDown.
class outgoing_Cennik : public OutInvoiceWindowTest
{
protected:
    void TearDown() override
    {
        if (CennikBufferExists())
            delete GetCennikBufferForm();
        OutInvoiceWindowTest::TearDown();
    }
    // Collecting into a set makes the row order irrelevant; a lot buffered twice would still count
    // once.
    static QSet<qint64> Buffered()
    {
        QSet<qint64> ids;
        MemDataSet &b = GetCennikBufferForm()->Buffer().TaNN;
        for (b.First(); !b.Eof(); b.Next())
            ids << b.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return ids;
    }
};

TEST_F(outgoing_Cennik, SavedRowsGoIntoTheBufferAsTheirLots)
{
    const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                         "values (2, '2024-03-02', :s, :r, 1) returning id",
                         {S1, R01});
    // Another lot of G1, so the buffer must tell lots apart and not just goods.
    const qint64 L3 = Lot(in, G1, 4, 11, 14, 10);
    FDM->Stock().SetGoodsBalances(in, true);
    TOutInvoiceForm *f = OpenNew(B1);
    OutInvoiceDocument &d = f->Document();
    for (const qint64 lot : {L1, L2, L3})
        d.AddRow(lot, RationalInit(1), Currency(), true);
    QAction *cennik = f->findChild<QAction *>(QStringLiteral("ActionPrintCennik"));
    ASSERT_NE(cennik, nullptr);
    EXPECT_EQ(cennik->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(cennik->toolTip(), QStringLiteral("Печать ценников"));
    cennik->trigger();
    EXPECT_TRUE(Shown(mtWarning, QStringLiteral("Необходимо сохранить накладную")));
    EXPECT_FALSE(CennikBufferExists());

    OutInvoiceSaver saver(d);
    ASSERT_TRUE(saver.SaveInvoice()) << d.MSGResult.toStdString();
    f->Open(d.ActiveID(), 0);
    ASSERT_TRUE(f->IsOpened());
    ASSERT_FALSE(d.DocIsChanged());
    // Registered before the trigger, because the modal dialog keeps trigger from returning until
    // it is answered.
    OnModal<TPrintSetupKartForm>([](TPrintSetupKartForm *s) {
        s->RadioAll->setChecked(true);
        s->BtnOK->click();
    });
    cennik->trigger();
    ASSERT_TRUE(CennikBufferExists());
    EXPECT_EQ(Buffered(), (QSet<qint64>{L1, L2, L3}));

    // One selected row with the choice of the selected rows: its lot alone.
    delete GetCennikBufferForm();
    d.TaThis.First();
    d.TaThis.Next();
    const qint64 lot = d.TaThis.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->AsLargeInt();
    // Rows are selected by IDPRIMARY, while the buffer holds the lot id read just above.
    f->SetRowSelected(d.TaThis.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt(), true);
    OnModal<TPrintSetupKartForm>([](TPrintSetupKartForm *s) {
        s->RadioSelected->setChecked(true);
        s->BtnOK->click();
    });
    cennik->trigger();
    ASSERT_TRUE(CennikBufferExists());
    EXPECT_EQ(Buffered(), QSet<qint64>{lot});
}
