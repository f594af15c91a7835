// The "Отделить:" panel under the incoming grid and the refresh button of the totals.
#include "InInvoiceWindowFixture.h"

#include "Formatting.h"
#include "InvoiceRowsEdit.h"

#include <QAction>
#include <QLabel>

class incoming_SplitPanel : public InInvoiceWindowTest
{
};

// The panel shows the share marked for splitting off (2 at 10.50), hides at 0; with the
// automatic totals off only "Пересчитать остатки и суммы" brings the labels up to date.
TEST_F(incoming_SplitPanel, TheSplitSumShowsAndTheRefreshButtonRecomputes)
{
    const qint64 id = Invoice();
    Row(id, G1, 5, 10.5, 10);
    TInInvoiceForm *f = NewForm();
    f->SetID(id);
    ASSERT_TRUE(f->IsOpened());
    auto *panel = f->findChild<QWidget *>(QStringLiteral("PanelDivInvoice"));
    auto *sum = f->findChild<QLabel *>(QStringLiteral("LabSumDivInvoice"));
    QAction *refresh = f->findChild<QAction *>(QStringLiteral("SpButtonRefrOstat"));
    ASSERT_TRUE(panel && sum && refresh);
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Пересчитать остатки и суммы"));
    EXPECT_TRUE(panel->isHidden());
    f->SetAutoShowSumma(false);
    InInvoiceDocument &d = f->Document();
    for (const int div : {2, 0}) {
        MarkDivInvoice(d.TaThis, div);
        EXPECT_EQ(panel->isHidden(), div != 0) << "unchanged until refreshed, " << div;
        refresh->trigger();
        EXPECT_EQ(panel->isHidden(), div == 0) << div;
        if (div)
            EXPECT_TRUE(sum->text().startsWith(FormatFloat(QStringLiteral("0.00"), 21.0))) << sum->text().toStdString();
    }
}
