// An invoice's rows into the price-tag buffer: the options asked once (all rows preselected),
// mode 2 skipping rows without a future balance, prescription goods skipped when asked, and with
// the buffer open and no kept choice the selected rows, or the current row, added without asking.
#include "../GoodsFixture.h"
#include "../CardsSeed.h"

#include "CennikBufferFill.h"
#include "CennikBufferForm.h"
#include "Field.h"
#include "MemDataSet.h"
#include "ModalSteps.h"
#include "PrintSetupKartForm.h"
#include "PrivateProgramFolder.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

namespace {

// Builds an in-memory invoice of four lots from the card seed and runs it through
// FillCennikBufferFromInvoice, then compares the IDs that reached the price-tag buffer. One test
// answers the options dialog through a modal handler; the other opens the buffer first, so the
// rows go in with no dialog handled. The fixture owns the rows, and each fill only gets a pointer
// to them.
class goods_CennikFill : public goods
{
protected:
    void SetUp() override
    {
        goods::SetUp();
        UsePrivateProgramFolder();
        seed = SeedCards(db(), dm(), Today());
        rows.GetFieldDefs().Add(QStringLiteral("ID"), ftLargeint);
        rows.GetFieldDefs().Add(QStringLiteral("IDPRIMARY"), ftLargeint);
        rows.GetFieldDefs().Add(QStringLiteral("BALANCE_FUTURE"), ftLargeint);
        rows.GetFieldDefs().Add(QStringLiteral("ISRECEPTED"), ftSmallint);
        rows.CreateDataSet();
        // Lots 1..4: lot 2 without a future balance, lot 3 on prescription.
        for (int i = 1; i <= 4; ++i) {
            rows.Append();
            // ID is the seeded row that the buffer is checked by, while IDPRIMARY is just 1 to 4
            // and is what selections and Locate go by.
            rows.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(seed.Lots[i].Row);
            rows.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(i);
            rows.FieldByName(QStringLiteral("BALANCE_FUTURE"))->SetAsLargeInt(i == 2 ? 0 : 5);
            rows.FieldByName(QStringLiteral("ISRECEPTED"))->SetAsInteger(i == 3 ? 1 : 0);
            rows.Post();
        }
    }
    void TearDown() override
    {
        // Asked first because GetCennikBufferForm is also what opens the buffer, and the form is
        // deleted before the base fixture is torn down.
        if (CennikBufferExists())
            delete GetCennikBufferForm();
        goods::TearDown();
    }
    // Walks the whole buffer and moves its cursor; being a set, the result ignores row order and
    // repeats.
    QSet<qint64> added() const
    {
        QSet<qint64> ids;
        MemDataSet &b = GetCennikBufferForm()->Buffer().TaNN;
        for (b.First(); !b.Eof(); b.Next())
            ids << b.FieldByName(QStringLiteral("ID"))->AsLargeInt();
        return ids;
    }
    TCennikFillRows invoiceRows(const QSet<qint64> &selected = {})
    {
        TCennikFillRows r;
        r.Rows = &rows;
        r.AnySelected = !selected.isEmpty();
        // The set is captured by copy, since the parameter may be a temporary that is gone by the
        // time the fill calls this.
        r.IsSelected = [selected](const DataSet &d) { return selected.contains(d.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt()); };
        return r;
    }
    CardsSeedData seed;
    MemDataSet rows;
};

} // namespace

TEST_F(goods_CennikFill, ModeTwoSkipsRowsWithoutFutureBalanceAndPrescriptionGoods)
{
    bool preselectedAll = false;
    // Must be registered before the fill, which does not return until the dialog is answered.
    OnModal<TPrintSetupKartForm>([&](TPrintSetupKartForm *d) {
        preselectedAll = d->RadioAll->isChecked() && d->RadioSelected->isEnabled();
        d->RadioBalance->setChecked(true);
        d->CheckOnlyNotRecepted->setChecked(true);
        d->BtnOK->click();
    });
    TCennikFillState state;
    FillCennikBufferFromInvoice(invoiceRows(), state, true);
    EXPECT_TRUE(preselectedAll);
    // Lot 2 drops out for its zero future balance and lot 3 for ISRECEPTED 1, leaving 1 and 4.
    EXPECT_EQ(added(), (QSet<qint64>{seed.Lots[1].Row, seed.Lots[4].Row}));
    EXPECT_EQ(state.PrintKartResult, 0);
    EXPECT_TRUE(GetCennikBufferForm()->isVisible());
}

TEST_F(goods_CennikFill, OpenBufferTakesSelectedOrCurrentRowsWithoutAsking)
{
    GetCennikBufferForm();
    TCennikFillState state;
    FillCennikBufferFromInvoice(invoiceRows({2, 3}), state, true);
    EXPECT_EQ(added(), (QSet<qint64>{seed.Lots[2].Row, seed.Lots[3].Row}));
    // With nothing selected the fill takes the cursor's row, so lot 4 joins the 2 and 3 already
    // there.
    ASSERT_TRUE(rows.Locate(QStringLiteral("IDPRIMARY"), Variant(qint64(4))));
    FillCennikBufferFromInvoice(invoiceRows(), state, true);
    EXPECT_EQ(added(), (QSet<qint64>{seed.Lots[2].Row, seed.Lots[3].Row, seed.Lots[4].Row}));
    EXPECT_EQ(rows.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt(), 4) << "the current row stays";
}
