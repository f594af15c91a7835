// Filling a long invoice reads a row's balances once per change of the row, not once per field,
// so the balance statements grow with the rows; the balances shown stay those of the row.
#include "FbClient.h"
#include "StockService.h"
#include "InInvoiceFixture.h"

using incoming_BalanceReads = InInvoiceTest;

TEST_F(incoming_BalanceReads, FillingReadsEachRowsBalancesOnce)
{
    const qint64 stock = Invoice(3);
    Row(stock, G1, 5, 10, 10);
    FDM->Stock().SetGoodsBalances(stock, false);

    int reads = 0;
    fb::SetTraceHook([&](const QString &sql, const std::vector<Variant> &) {
        reads += sql.contains(QLatin1String("get_row_balances"), Qt::CaseInsensitive);
    });
    struct Fill
    {
        int rows, reads;
    };
    std::vector<Fill> fills{{100, 0}, {400, 0}};
    for (Fill &fill : fills) {
        doc.reset();
        Doc().IDStorage = S1;
        Doc().NewInvoice();
        Doc().IDOrg = P1;
        Doc().SetIDDocReason(R01);
        Doc().SetAutoShowSumma(false);
        reads = 0;
        for (int i = 0; i < fill.rows; ++i) {
            Doc().TaThis.Append();
            F("ID_GOODS")->SetAsLargeInt(i % 2 ? G2 : G1);
            F("QUANTITY_STRING")->SetAsString(QString::number(1 + i % 7));
            F("PRICE")->SetAsString(QStringLiteral("10"));
            F("PRICE_OUT")->SetAsString(QStringLiteral("13"));
            F("SERIA")->SetAsString(QStringLiteral("S") + QString::number(i));
            Doc().TaThis.Post();
        }
        fill.reads = reads;
    }
    for (const Fill &fill : fills) {
        SCOPED_TRACE(fill.rows);
        EXPECT_GT(fill.reads, 0);
        EXPECT_LE(fill.reads, fill.rows) << "more than one read of the balances per row";
    }
    EXPECT_LE(fills[1].reads, 4 * fills[0].reads) << "the reads grow faster than the rows";

    // A row shown reads its own balances; a change of its goods reads those of the new goods.
    Doc().TaThis.First();
    EXPECT_EQ(F("BALANCE_STORAGE")->AsLargeInt(), 5);
    EXPECT_EQ(F("BALANCE_STRING")->AsString(), QStringLiteral("5 / 5 / 0"));
    Doc().TaThis.Edit();
    F("ID_GOODS")->SetAsLargeInt(G2);
    EXPECT_EQ(F("BALANCE_STORAGE")->AsLargeInt(), 0);
    F("ID_GOODS")->SetAsLargeInt(G1);
    EXPECT_EQ(F("BALANCE_STORAGE")->AsLargeInt(), 5);
    Doc().TaThis.Post();
    EXPECT_EQ(F("BALANCE_STORAGE")->AsLargeInt(), 5);
    Doc().TaThis.Next();
    EXPECT_EQ(F("BALANCE_STORAGE")->AsLargeInt(), 0);
    fb::SetTraceHook({});
}
