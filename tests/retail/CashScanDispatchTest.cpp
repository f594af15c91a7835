// The scan dispatch: one table of codes and what each does to the receipt, and the row that
// waits for its marking code after a scanned medicine.
#include "MarkedGoodsSeed.h"

#include "CashDesk.h"
#include "Formatting.h"

namespace {

// The code as the scanner hands it; what is left of it afterwards.
QString Scan(TCashDesk &desk, const QString &code, bool fromScanner = true)
{
    QString c = code;
    desk.Scan().zvBarCodeScanerReceiverScannerEvent(fromScanner, c);
    return c;
}

Currency RowPrice(TCashDesk &desk)
{
    return desk.Receipt().TaThis.FieldByName(QStringLiteral("PRICE"))->AsCurrency();
}

} // namespace

TEST_F(retail_marks, ScanDispatchTable)
{
    TMyDBIniFile *ini = dm()->Ini();
    app->SetRosnEnterAfterScaner(false);
    Exec(QStringLiteral("insert into discount_barcode (barcode, id_storage, percent, isenabled) values ('2900000000055', :s, -5, 1)"),
         {St});
    const qint64 card = Id(QStringLiteral("insert into orgs (name, barcode, is_cash_client) values ('Клиент', '2800000000017', 1) "
                                          "returning id"));
    const qint64 card2 = Id(QStringLiteral("insert into orgs (name, barcode, is_cash_client) values ('Клиент 2', "
                                           "'2800000000024', 0) returning id"));
    // The second card is also the sale-mode barcode of "Pension": the card wins.
    ini->SetCashBarcode(QStringLiteral("Pension"), QString(), QStringLiteral("2800000000024"));
    ini->SetCashBarcode(QString(), QStringLiteral("BN"), QStringLiteral("2700000000018"));
    const qint64 type = Id(QStringLiteral("insert into discount_coupon_types (name, discount_percent, active_days) "
                                          "values ('Купон', 10, 30) returning id"));
    auto coupon = [&](const QString &guid, int daysAgo, bool used) {
        const qint64 id = Id(QStringLiteral("insert into discount_coupons (guid, id_discount_coupon_types) values (:g, :t) "
                                            "returning id"),
                             {guid, type});
        // The issue moment is written as the coupon book writes it when created.
        Exec(QStringLiteral("update discount_coupons set regdt_created = :d, id_out_invoices_used = :u where id = :id"),
             {Variant::fromDateTime(Today() - daysAgo), used ? Variant(qint64(1)) : Variant::null(), id});
        return id;
    };
    const QString expired = QStringLiteral("11111111-2222-3333-4444-555555555555"),
                  usedCoupon = QStringLiteral("11111111-2222-3333-4444-666666666666"),
                  valid = QStringLiteral("11111111-2222-3333-4444-777777777777");
    coupon(expired, 31, false);
    coupon(usedCoupon, 1, true);
    const qint64 validID = coupon(valid, 2, false);

    Row(100);
    struct Case
    {
        const char *What;
        QString Code;
        std::function<void()> Check;
        QString Hint; // the new last alert; empty: none; "*": not checked
    };
    const QList<Case> cases = {
        {"discount barcode", QStringLiteral("2900000000055"),
         [&] {
             EXPECT_EQ(desk->Percents().ActiveNakladNacenka, -5);
             EXPECT_EQ(RowPrice(*desk), Currency::fromDouble(95));
         },
         QStringLiteral("Применена скидка -5 по штрихкоду")},
        {"the same discount barcode again", QStringLiteral("2900000000055"),
         [&] { EXPECT_EQ(RowPrice(*desk), Currency::fromDouble(95)); }, QString()},
        {"a client's card of a cash client", QStringLiteral("2800000000017"),
         [&] {
             EXPECT_EQ(desk->Head().ClientID, card);
             EXPECT_TRUE(desk->SaleModes().Checked(QStringLiteral("ActionDiskont1")));
         },
         QStringLiteral("*")},
        {"a card that is also a sale-mode barcode", QStringLiteral("2800000000024"),
         [&] {
             EXPECT_EQ(desk->Head().ClientID, card2);
             EXPECT_TRUE(desk->SaleModes().Checked(QStringLiteral("ActionDiskont")));
             EXPECT_FALSE(desk->SaleModes().Checked(QStringLiteral("ActionPension")));
         },
         QStringLiteral("*")},
        {"the cashless sale-mode barcode", QStringLiteral("2700000000018"),
         [&] { EXPECT_TRUE(desk->SaleModes().Checked(QStringLiteral("ActionBeznal"))); }, QStringLiteral("*")},
        {"an expired coupon", expired, [&] { EXPECT_EQ(desk->Head().FDSC_CP_ID_USED, 0); },
         QStringLiteral("Указанный дисконтный купон просрочен: Дата выпуска: ") + DateToStr(Today() - 31)
             + QStringLiteral("\r\nОграничение в днях: 30")},
        {"a used coupon", usedCoupon, [&] { EXPECT_EQ(desk->Head().FDSC_CP_ID_USED, 0); },
         QStringLiteral("Указанный дисконтный купон уже использовался ранее (") + usedCoupon + QLatin1Char(')')},
        {"a valid coupon of 10 %", valid,
         [&] {
             EXPECT_EQ(desk->Head().FDSC_CP_ID_USED, validID);
             EXPECT_EQ(desk->Percents().ActiveNakladNacenka, -10);
         },
         QStringLiteral("Применена скидка -10%\r по скидочному купону (") + valid + QLatin1Char(')')},
        {"a 40-character code that is no coupon goes on as a mark", QStringLiteral("0499999999999912345678901234567890123456"),
         [&] { EXPECT_EQ(desk->Receipt().TaThis.RecordCount(), 1); },
         QStringLiteral("Не найдено данных, связанных с выбранным 2D-кодом")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        const int hints = Hints().size();
        EXPECT_TRUE(Scan(*desk, c.Code).isEmpty());
        c.Check();
        const QStringList h = Hints();
        if (c.Hint == QLatin1String("*"))
            continue;
        if (c.Hint.isEmpty())
            EXPECT_EQ(h.size(), hints) << h.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_EQ(h.isEmpty() ? QString() : h.last(), c.Hint);
    }
    // While the receipt prints, a scan does nothing and is left to others.
    desk->Register().FCashPrinting = 1;
    const int rows = desk->Receipt().TaThis.RecordCount();
    EXPECT_EQ(Scan(*desk, QStringLiteral("4600000000017")), QStringLiteral("4600000000017"));
    EXPECT_EQ(desk->Receipt().TaThis.RecordCount(), rows);
    desk->Register().FCashPrinting = 0;
}

TEST_F(retail_marks, ScannedMedicineWaitsForItsCode)
{
    app->SetRosnEnterAfterScaner(true);
    // The medicine needs a code: its row stays current.
    Scan(*desk, QStringLiteral("4601234567893"));
    ASSERT_EQ(desk->Receipt().TaThis.RecordCount(), 1);
    EXPECT_EQ(F("ID"), LM);
    // Its code fills it, then an empty row waits for the next scan.
    Scan(*desk, MedCode("SER0000000001"));
    EXPECT_EQ(desk->Receipt().TaThis.State(), dsInsert);
    EXPECT_EQ(Rows().first(), QStringLiteral("%1 1/1 %2 %3SER0000000001").arg(LM).arg(MedCode("SER0000000001"), MedGtin()));
    // The next goods scan takes a new row, and again an empty one waits.
    Scan(*desk, QStringLiteral("4600000000017"));
    EXPECT_EQ(desk->Receipt().TaThis.State(), dsInsert);
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.last().startsWith(QString::number(L) + QLatin1Char(' ')));
    // Typed into the grid: the row is added and no empty row follows.
    EXPECT_TRUE(desk->GridTypeIn(QStringLiteral("BARCODE"), QStringLiteral("4608000000019")));
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_EQ(F("ID"), LB);
    EXPECT_NE(desk->Receipt().TaThis.State(), dsInsert);
}
