// The lot picker window of the lot redistribution: caption, total, the drop-downs kept in the
// local settings, the balance filter reloading, and closing with "Связать" or Esc.
#include "../OutInvoiceFixture.h"
#include "StockService.h"

#include "GetJOinKartUnit.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTimer>

namespace {

class outgoing_JoinKartWindow : public OutInvoiceTest
{
};

TEST_F(outgoing_JoinKartWindow, ChoosingALot)
{
    const qint64 in = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status, date_shipping) "
                         "values (3, '2024-03-02', :s, :r, 1, '2024-03-02') returning id",
                         {S1, R01});
    const qint64 l3 = Lot(in, G1, 0, 10, 12, 10);
    FDM->Stock().SetGoodsBalances(in, true);
    {
        TGetJoinKartForm f;
        f.SetThIDStorage(S1);
        f.SetThID_GOODS(G1);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Карточки товара: ") + QString::number(G1) + QStringLiteral(" : Товар 1"));
        EXPECT_EQ(f.LabKol->text(), QStringLiteral("10"));
        EXPECT_EQ(f.List().TaThis.RecordCount(), 1);
        // "Все" lists the empty lot too.
        f.EditFilterOstat->setCurrentIndex(1);
        EXPECT_EQ(f.List().TaThis.RecordCount(), 2);
        f.EditFilterChoiceOstat->setCurrentIndex(0);
        EXPECT_EQ(f.ActionJoin->shortcut(), QKeySequence(Qt::Key_Return));
        EXPECT_EQ(f.ActionCancel->shortcut(), QKeySequence(Qt::Key_Escape));
        ASSERT_TRUE(f.List().TaThis.Locate(QStringLiteral("ID"), Variant(l3)));
        QTimer::singleShot(0, &f, [&f] { f.ActionJoin->trigger(); });
        EXPECT_EQ(f.exec(), QDialog::Accepted);
        EXPECT_EQ(f.List().TaThis.FieldByName(QStringLiteral("ID"))->AsLargeInt(), l3);
    }
    // Both choices come back; Esc cancels.
    TGetJoinKartForm again;
    EXPECT_EQ(again.EditFilterOstat->currentIndex(), 1);
    EXPECT_EQ(again.EditFilterChoiceOstat->currentIndex(), 0);
    again.SetThID_GOODS(G1);
    QTimer::singleShot(0, &again, [&again] { again.ActionCancel->trigger(); });
    EXPECT_EQ(again.exec(), QDialog::Rejected);
}

} // namespace
