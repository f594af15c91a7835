// Applying a counted inventory sheet: the shortages leave on one outgoing invoice from their
// lots, the surpluses come in on one incoming invoice as new lots, both saved by the savers and
// linked to the sheet, after which every lot's balance is the counted one; a second run, a
// missing reason and a refused save are refusals that write nothing.
#include "InventoryFixture.h"
#include "InventoryInvoices.h"
#include "InventorySheet.h"
#include "InInvoiceDocument.h"
#include "MyDBIniFile.h"

#include <gtest/gtest.h>

namespace {

// The inventory's stock with the clock at the sheet's day; a sheet of storage S (lots L1 with
// 2 and L3 with 7/2) counted as L1 1/2 (a shortage of 3/2), L3 4 (a surplus of 1/2), and a row
// added by hand for goods G2 with nothing booked and 3 counted.
class stock_InventoryInvoices : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        UserProgram()->SetID(7);
        OutReason = id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) "
                                      "values ('НД', 'Недостача по инвентаризации', 0, 1) returning id"));
        InReason = id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_in) "
                                     "values ('ИЗ', 'Излишки по инвентаризации', 0, 1) returning id"));
        G2 = id(QStringLiteral("insert into goods (code, name, units, nds) values ('G2', 'Бинт стерильный 7х14', 'шт', 10) returning id"));
        TInventorySheet sheet(dm.get());
        InventoryParams p;
        p.IDStorage = S;
        Sheet = sheet.Create(p);
        count(L1, 1, 2);
        count(L3, 4, 1);
        exec(QStringLiteral("insert into inventories_rows (id_inventories, id_goods, name, seria, shelf_life, barcode, id_producers, "
                            "price, nds, price_in, nds_in, balance, balance_real) values (:s, :g, 'Бинт стерильный 7х14', 'Б-77', "
                            "'2027-05-31', '4600000000777', :p, 55.5, 10, 30, 10, 0, 3)"),
             {Variant(Sheet), Variant(G2), Variant(producer)});
    }
    void setReasons(const QString &out, const QString &in)
    {
        dm->Ini()->SetInventarrsOsnov(out);
        dm->Ini()->SetInventarPROsnov(in);
    }
    void count(qint64 lot, qint64 num, int den)
    {
        exec(QStringLiteral("update inventories_rows set balance_real = :n, balance_real_dnmr = :d "
                            "where id_inventories = :s and id_in_invoices_rows = :l"),
             {Variant(num), Variant(den), Variant(Sheet), Variant(lot)});
    }
    // A lot's balance now as "n/d".
    QString balance(qint64 lot)
    {
        return value(QStringLiteral("select balance || '/' || coalesce(balance_dnmr, 1) from get_balances(:l)"), {Variant(lot)})
            .toString();
    }
    double balanceOf(qint64 lot)
    {
        return value(QStringLiteral("select cast(balance as double precision) / coalesce(nullif(balance_dnmr, 0), 1) "
                                    "from get_balances(:l)"),
                     {Variant(lot)})
            .toDouble();
    }
    // Everything the apply writes, as counts.
    QString snapshot()
    {
        return value(QStringLiteral("select (select count(*) from out_invoices) || '/' || (select count(*) from out_invoices_rows) || '/' "
                                    "|| (select count(*) from in_invoices) || '/' || (select count(*) from in_invoices_rows) || '/' "
                                    "|| (select count(*) from inventories_invoices) from rdb$database"))
            .toString();
    }
    qint64 OutReason = 0, InReason = 0, G2 = 0, Sheet = 0;
};

TEST_F(stock_InventoryInvoices, ShortagesLeaveSurplusesComeInAndTheBooksEqualTheCount)
{
    // The outgoing reason by its ID, the incoming one as an older setting holds it, by its code.
    setReasons(QString::number(OutReason), QStringLiteral("ИЗ"));
    TInventoryInvoices apply(dm.get(), Sheet);
    apply.NoDialog = true;
    ASSERT_TRUE(apply.Run()) << apply.MSGResult.toStdString();
    ASSERT_NE(apply.OutID, 0);
    ASSERT_NE(apply.InID, 0);

    // The outgoing invoice: one row of L1 at the lot's sale price, dated and reasoned, saved.
    const fb::VarArr out = uib::UIBQueryValuesDB(QStringLiteral("select id_doc_reasons, id_storage, date_doc, doc_status, number_doc "
                                                                "from out_invoices where id = :id"),
                                                 {Variant(apply.OutID)}, db());
    EXPECT_EQ(out[0].toInt64(), OutReason);
    EXPECT_EQ(out[1].toInt64(), S);
    EXPECT_EQ(out[2].toDateTime(), dt::EncodeDate(2024, 3, 10));
    EXPECT_EQ(out[3].toInt64(), 1);
    EXPECT_FALSE(out[4].isNullOrEmpty());
    EXPECT_EQ(value(QStringLiteral("select list(id_in_invoices_rows || ':' || quantity || '/' || coalesce(quantity_dnmr, 1) || ':' || cast(price as numeric(18,2)), ',') "
                                   "from out_invoices_rows where id_out_invoices = :id"),
                    {Variant(apply.OutID)})
                  .toString()
                  .toStdString(),
              QString(QString::number(L1) + QStringLiteral(":3/2:100.50")).toStdString());

    // The incoming invoice: two new lots, the hand row's with its series, expiry, barcode and
    // producer at its prices (purchase price: the sale price, the setting being off), L3's half.
    EXPECT_EQ(value(QStringLiteral("select id_doc_reasons from in_invoices where id = :id"), {Variant(apply.InID)}).toInt64(), InReason);
    const fb::VarArr bandage = uib::UIBQueryValuesDB(
        QStringLiteral("select r.quantity, r.price, r.price_out, c.seria, c.shelf_life, c.barcode, c.id_producers, r.id "
                       "from in_invoices_rows r join cards c on c.id = r.id_cards where r.id_in_invoices = :id and r.id_goods = :g"),
        {Variant(apply.InID), Variant(G2)}, db());
    ASSERT_EQ(bandage.size(), 8u);
    EXPECT_EQ(bandage[0].toInt64(), 3);
    EXPECT_DOUBLE_EQ(bandage[1].toDouble(), 55.5);
    EXPECT_DOUBLE_EQ(bandage[2].toDouble(), 55.5);
    EXPECT_EQ(bandage[3].toString(), QStringLiteral("Б-77"));
    EXPECT_EQ(bandage[4].toDateTime(), dt::EncodeDate(2027, 5, 31));
    EXPECT_EQ(bandage[5].toString(), QStringLiteral("4600000000777"));
    EXPECT_EQ(bandage[6].toInt64(), producer);
    const qint64 half = value(QStringLiteral("select r.id from in_invoices_rows r where r.id_in_invoices = :id and r.id_goods = :g"),
                              {Variant(apply.InID), Variant(G1)})
                            .toInt64();
    ASSERT_NE(half, 0);

    // The books now hold what was counted: L1 1/2, L3 7/2 + 1/2, the bandage 3; L2 stays empty.
    updateRegister();
    EXPECT_DOUBLE_EQ(balanceOf(L1), 0.5);
    EXPECT_DOUBLE_EQ(balanceOf(L3) + balanceOf(half), 4.0);
    EXPECT_DOUBLE_EQ(balanceOf(bandage[7].toInt64()), 3.0);
    EXPECT_DOUBLE_EQ(balanceOf(L2), 0.0);

    // A second run is refused with the two invoices named, and writes nothing.
    const QString was = snapshot();
    TInventoryInvoices again(dm.get(), Sheet);
    again.NoDialog = true;
    EXPECT_FALSE(again.Run());
    const QString outNumber = out[4].toString();
    const QString inNumber = value(QStringLiteral("select number_doc from in_invoices where id = :id"), {Variant(apply.InID)}).toString();
    EXPECT_EQ(again.MSGResult, QStringLiteral("Накладные по этой ведомости уже оформлены: расходная накладная № %1 от 10.03.2024, "
                                              "приходная накладная № %2 от 10.03.2024")
                                   .arg(outNumber, inNumber));
    EXPECT_EQ(snapshot(), was);

    // Deleting the invoices frees the sheet again.
    exec(QStringLiteral("delete from out_invoices where id = :id"), {Variant(apply.OutID)});
    exec(QStringLiteral("delete from in_invoices where id = :id"), {Variant(apply.InID)});
    EXPECT_TRUE(TInventoryInvoices::AppliedInvoices(dm.get(), Sheet).isEmpty());
}

TEST_F(stock_InventoryInvoices, RefusalsWriteNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(TInventoryInvoices &)> prepare;
        QString refusal;
    };
    const Case cases[] = {
        {"no outgoing reason", [&](TInventoryInvoices &) { setReasons(QString(), QString::number(InReason)); },
         QStringLiteral("Не указано основание для расходных накладных по результатам инвентаризации: укажите его в Установки → Документы → "
                        "Инвентаризация → \"Основание для расходных накладных по результатам инвентаризации\"")},
        {"no incoming reason", [&](TInventoryInvoices &) { setReasons(QString::number(OutReason), QStringLiteral("999999")); },
         QStringLiteral("Не указано основание для приходных накладных по результатам инвентаризации: укажите его в Установки → Документы → "
                        "Инвентаризация → \"Основание для приходных накладных по результатам инвентаризации\"")},
        {"the incoming save refused: the saved outgoing one is deleted again",
         [&](TInventoryInvoices &a) {
             setReasons(QString::number(OutReason), QString::number(InReason));
             a.SaveIn = [](InInvoiceDocument &d) {
                 d.MSGResult = QStringLiteral("отказ");
                 return false;
             };
         },
         QStringLiteral("Приходная накладная излишков не сохранена: отказ")},
        {"nothing counted differently",
         [&](TInventoryInvoices &) {
             setReasons(QString::number(OutReason), QString::number(InReason));
             exec(QStringLiteral("update inventories_rows set balance_real = balance, balance_real_dnmr = balance_dnmr "
                                 "where id_inventories = :s"),
                  {Variant(Sheet)});
         },
         QStringLiteral("В ведомости нет ни недостач, ни излишков: накладные не нужны")},
    };
    const QString was = snapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TInventoryInvoices apply(dm.get(), Sheet);
        c.prepare(apply);
        apply.Run();
        EXPECT_EQ(apply.MSGResult, c.refusal);
        EXPECT_EQ(snapshot(), was);
        EXPECT_EQ(apply.OutID, 0);
        EXPECT_EQ(apply.InID, 0);
    }
    // Shown as a warning of the sheet when not NoDialog.
    EXPECT_FALSE(port->Records(UiRecord::PrepareHint).isEmpty());
    EXPECT_EQ(port->Records(UiRecord::PrepareHint).last().Header, QStringLiteral("Инвентарная ведомость"));
}

} // namespace
