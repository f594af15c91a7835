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
    return desk.Receipt().Table().FieldByName(QStringLiteral("PRICE"))->AsCurrency();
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
             EXPECT_TRUE(desk->SaleModes().Checked(smDiskont1));
         },
         QStringLiteral("*")},
        {"a card that is also a sale-mode barcode", QStringLiteral("2800000000024"),
         [&] {
             EXPECT_EQ(desk->Head().ClientID, card2);
             EXPECT_TRUE(desk->SaleModes().Checked(smDiskont));
             EXPECT_FALSE(desk->SaleModes().Checked(smPension));
         },
         QStringLiteral("*")},
        {"the cashless sale-mode barcode", QStringLiteral("2700000000018"),
         [&] { EXPECT_TRUE(desk->SaleModes().Checked(smBeznal)); }, QStringLiteral("*")},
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
         [&] { EXPECT_EQ(desk->Receipt().Table().RecordCount(), 1); },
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
    TCashRegister::PrintingScope printing(desk->Register());
    const int rows = desk->Receipt().Table().RecordCount();
    EXPECT_EQ(Scan(*desk, QStringLiteral("4600000000017")), QStringLiteral("4600000000017"));
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), rows);
}

TEST_F(retail_marks, ScannedMedicineWaitsForItsCode)
{
    app->SetRosnEnterAfterScaner(true);
    // The medicine needs a code: its row stays current.
    Scan(*desk, QStringLiteral("4601234567893"));
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
    EXPECT_EQ(F("ID"), LM);
    // Its code fills it, then an empty row waits for the next scan.
    Scan(*desk, MedCode("SER0000000001"));
    EXPECT_EQ(desk->Receipt().Table().State(), dsInsert);
    EXPECT_EQ(Rows().first(), QStringLiteral("%1 1/1 %2 %3SER0000000001").arg(LM).arg(MedCode("SER0000000001"), MedGtin()));
    // The next goods scan takes a new row, and again an empty one waits.
    Scan(*desk, QStringLiteral("4600000000017"));
    EXPECT_EQ(desk->Receipt().Table().State(), dsInsert);
    const QStringList rows = Rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.last().startsWith(QString::number(L) + QLatin1Char(' ')));
    // Typed into the grid: the row is added and no empty row follows.
    EXPECT_TRUE(desk->GridTypeIn(QStringLiteral("BARCODE"), QStringLiteral("4608000000019")));
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_EQ(F("ID"), LB);
    EXPECT_NE(desk->Receipt().Table().State(), dsInsert);
}

namespace {
const QChar kDispatchGS(29);
// A drug pack's whole DataMatrix as the scanner reads it: with its group separators, or with
// them dropped as many keyboard-wedge scanners do.
QString FullMedCode(const QString &shortCode, bool separators)
{
    const QString gs = separators ? QString(kDispatchGS) : QString();
    return shortCode + gs + QStringLiteral("91EE06") + gs + QStringLiteral("92")
           + QStringLiteral("dGVzdCBjcnlwdG8gdGFpbCBvZiBmb3J0eS1mb3VyIGNo").left(44);
}
} // namespace

TEST_F(retail_marks, DataMatrixScansSellTheirPacks)
{
    app->SetRosnEnterAfterScaner(false);
    const QString sgtin1 = MedGtin() + QStringLiteral("SER0000000001");
    const QString inTheReceipt = QStringLiteral("Данная марка уже присутствует в чеке\rТовар: Медикамент");
    struct Case
    {
        const char *What;
        std::function<void()> Prepare;
        QString Code;
        int Rows;     // the receipt's rows afterwards
        QString Last; // the last row afterwards ("lot quantity codes sgtin"); empty: not checked
        QString Hint; // the new last alert; empty: none
    };
    const QList<Case> cases = {
        // The whole code (83 characters and more) is no discount barcode and no client card.
        {"a DataMatrix with separators on an empty receipt", {}, FullMedCode(MedCode("SER0000000001"), true), 1,
         QStringLiteral("%1 1/1 %2 %3").arg(LM).arg(FullMedCode(MedCode("SER0000000001"), true), sgtin1), QString()},
        {"the same pack without separators", {}, FullMedCode(MedCode("SER0000000001"), false), 1, QString(), inTheReceipt},
        {"the same pack by its short code", {}, MedCode("SER0000000001"), 1, QString(), inTheReceipt},
        {"the same pack by GTIN and serial", {}, sgtin1, 1, QString(), inTheReceipt},
        {"a DataMatrix without separators fills the row its EAN-13 added",
         [&] {
             desk->ActionCancelExecute();
             Scan(*desk, QStringLiteral("4601234567893"));
         },
         FullMedCode(MedCode("SER0000000001"), false), 1,
         QStringLiteral("%1 1/1 %2 %3").arg(LM).arg(FullMedCode(MedCode("SER0000000001"), true), sgtin1), QString()},
        {"a pack of other goods on the row that waits for a medicine's",
         [&] {
             desk->ActionCancelExecute();
             Scan(*desk, QStringLiteral("4601234567893"));
         },
         FullMedCode(QStringLiteral("0104607000000013") + QStringLiteral("21SER0000000001"), true), 1,
         QStringLiteral("%1 1/1  ").arg(LM),
         QStringLiteral("Марка другого товара: строка ожидает марку товара \"Медикамент\"")},
        // The short code the engine once refused in English: a pack nobody received.
        {"a short code of a pack that never came in", [&] { desk->ActionCancelExecute(); },
         MedCode("SER0000000099"), 0, QString(), QStringLiteral("Не найдено данных, связанных с выбранным 2D-кодом")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Prepare)
            c.Prepare();
        const int hints = Hints().size();
        EXPECT_TRUE(Scan(*desk, c.Code).isEmpty());
        const QStringList h = Hints();
        if (c.Hint.isEmpty())
            EXPECT_EQ(h.size(), hints) << h.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_EQ(h.size() > hints ? h.last() : QString(), c.Hint) << h.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(desk->Receipt().Table().RecordCount(), c.Rows);
        if (!c.Last.isEmpty() && c.Rows > 0)
            EXPECT_EQ(Rows().last(), c.Last);
    }
    // Sold, the pack is refused on the next receipt by name, whatever form its code comes in.
    desk->ActionCancelExecute();
    Scan(*desk, FullMedCode(MedCode("SER0000000001"), true));
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
    ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Value(QStringLiteral("select m.sgtin from out_invoices_marks m join out_invoices_rows r on r.id = "
                                   "m.id_out_invoices_rows join out_invoices o on o.id = r.id_out_invoices where "
                                   "o.id_storage = :s and m.sgtin = :g"),
                    {St, sgtin1})
                  .toString(),
              sgtin1);
    for (bool separators : {true, false}) {
        SCOPED_TRACE(separators ? "sold, with separators" : "sold, without");
        desk->ActionCancelExecute();
        Scan(*desk, FullMedCode(MedCode("SER0000000001"), separators));
        EXPECT_EQ(desk->Receipt().Table().RecordCount(), 0);
        EXPECT_EQ(Hints().last(), QStringLiteral("Марка уже продавалась! Отгрузка невозможна.\rТовар: Медикамент"));
    }
}
