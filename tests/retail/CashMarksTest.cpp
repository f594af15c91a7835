// Marking codes in the receipt: new rows from codes, codes attached to the current row, the
// refusals of each kind, and the codes stored once by "ЧЕК".
#include "MarkedGoodsSeed.h"
#include "MarkService.h"

#include "UibHelpers.h"

namespace {
// The refusal names the goods of the row that holds the code.
const QString kAlreadyIn = QStringLiteral("Данная марка уже присутствует в чеке\rТовар: Медикамент");
}

TEST_F(retail_marks, NewRowsFromCodes)
{
    TMyDBIniFile *ini = dm()->Ini();
    struct Case
    {
        const char *What;
        std::function<void()> Prepare;
        QString Code;
        bool Added;
        QString Row;  // the new last row: "lot quantity/dnmr codes sgtin"
        QString Hint; // the last alert, when one is expected
    };
    const QString code1 = MedCode("SER0000000001");
    const QString plain27 = MedGtin() + QStringLiteral("SER0000000001");
    const QList<Case> cases = {
        {"a ready medicine code", {}, code1, true,
         QStringLiteral("%1 1/1 %2 %3SER0000000001").arg(LM).arg(code1, MedGtin()), QString()},
        {"the same code again", {}, code1, false, QString(), kAlreadyIn},
        {"a 27-character code is kept with 01 and 21", [&] { desk->ActionCancelExecute(); }, plain27, true,
         QStringLiteral("%1 1/1 %2 %3SER0000000001").arg(LM).arg(code1, MedGtin()), QString()},
        {"tobacco that came in without codes: the first lot with a unit left",
         [&] { desk->ActionCancelExecute(); }, TobaccoCode(1), true, QStringLiteral("%1 1/1 %2 ").arg(LT).arg(TobaccoCode(1)),
         QString()},
        {"acceptance state 3 with MDLPCashOnlyOurMarks",
         [&] {
             desk->ActionCancelExecute();
             ini->SetMDLPCashOnlyOurMarks(true);
         },
         MedCode("SER0000000003"), false, QString(),
         QStringLiteral("Запрещено отпускать марки, имеющие неподходящий статус: 3: ") + MDLPIOStatusText(3)},
        {"a code shorter than 20 characters", [&] { ini->SetMDLPCashOnlyOurMarks(false); }, QStringLiteral("0460620309003012345"),
         false, QString(), QStringLiteral("Требуется 2D-код. Введенный код 0460620309003012345 слишком короткий")},
        {"a code of goods nobody has", {}, QStringLiteral("04999999999999ZZZZZZZZZZ"), false, QString(),
         QStringLiteral("Не найдено данных, связанных с выбранным 2D-кодом")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Prepare)
            c.Prepare();
        const int before = desk->Receipt().Table().RecordCount();
        EXPECT_EQ(desk->Marks().SetMark(c.Code, false), c.Added) << LastHint().toStdString();
        if (c.Added) {
            ASSERT_EQ(desk->Receipt().Table().RecordCount(), before + 1);
            EXPECT_EQ(Rows().last(), c.Row);
        } else {
            EXPECT_EQ(desk->Receipt().Table().RecordCount(), before);
        }
        if (!c.Hint.isEmpty())
            EXPECT_EQ(LastHint(), c.Hint);
    }
    // A sold code that never came in is refused.
    desk->ActionCancelExecute();
    ASSERT_TRUE(desk->Marks().SetMark(TobaccoCode(2), false));
    ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(QLatin1Char('\n')).toStdString();
    desk->ActionCancelExecute();
    EXPECT_FALSE(desk->Marks().SetMark(TobaccoCode(2), false));
    EXPECT_EQ(LastHint(), QStringLiteral("Марка уже продавалась! Отгрузка невозможна."));
}

TEST_F(retail_marks, CodesOnTheCurrentRow)
{
    // A medicine half sold before: its row gets the half left, with the notice.
    AddLot(LM);
    EXPECT_TRUE(desk->Receipt().Table().FieldByName(QStringLiteral("NeedMark"))->AsBoolean());
    ASSERT_TRUE(desk->Marks().SetMark(MedCode("SER0000000002"), true)) << LastHint().toStdString();
    EXPECT_EQ(Rows().last(), QStringLiteral("%1 1/2 %2 %3SER0000000002").arg(LM).arg(MedCode("SER0000000002"), MedGtin()));
    EXPECT_EQ(LastHint(), QStringLiteral("Данный 2D-код отгружался частично, выбрано оставшееся количество"));
    // The row has its code now; a second one is refused, and the same code on another row too.
    EXPECT_FALSE(desk->Marks().SetMark(MedCode("SER0000000001"), true));
    EXPECT_EQ(LastHint(), QStringLiteral("В данной строке уже введена марка"));
    AddLot(LM);
    EXPECT_FALSE(desk->Marks().SetMark(MedCode("SER0000000002"), true));
    EXPECT_EQ(LastHint(), kAlreadyIn);
    // A code the row's lot never received.
    EXPECT_FALSE(desk->Marks().SetMark(QStringLiteral("01") + MedGtin() + QStringLiteral("21SER0000000099"), true));
    EXPECT_EQ(LastHint(), QStringLiteral("Не найдена марка в данной позиции. Продажа невозможна!\rТовар: Медикамент"));
    // Dairy: a code of other goods is refused by its barcode; its own code is accepted.
    AddLot(LK);
    EXPECT_FALSE(desk->Marks().SetMark(QStringLiteral("0104601111111116") + QStringLiteral("21MILK000000009"), true));
    EXPECT_EQ(LastHint(), QStringLiteral("Введенная марка содержит штрихкод, не совпадающий со штрихкодом в чеке. Уточните данные"));
    EXPECT_TRUE(desk->Marks().SetMark(MilkCode(), true)) << LastHint().toStdString();
    // Tobacco without incoming codes: a code of its GTIN is sold once from the row's lot.
    AddLot(LT);
    EXPECT_TRUE(desk->Marks().SetMark(TobaccoCode(3), true)) << LastHint().toStdString();
    EXPECT_EQ(Rows().last(), QStringLiteral("%1 1/1 %2 ").arg(LT).arg(TobaccoCode(3)));
}

TEST_F(retail_marks, SupplementNeedsACodeOnlyOnAMarkedLot)
{
    TMyDBIniFile *ini = dm()->Ini();
    for (bool onlyMarked : {false, true}) {
        SCOPED_TRACE(onlyMarked ? "FilterNNBadNeedIsMarking on" : "off");
        ini->SetFilterNNBadNeedIsMarking(onlyMarked);
        AddLot(LB);
        EXPECT_EQ(desk->Receipt().Table().FieldByName(QStringLiteral("NeedMark"))->AsBoolean(), !onlyMarked);
        EXPECT_EQ(desk->Marks().GoodsBadCNT(), onlyMarked ? 2 : 1);
    }
    EXPECT_EQ(desk->Marks().GoodsTobaccoCNT(), 0);
    EXPECT_EQ(desk->Marks().GoodsMilkCNT(), 0);
}

TEST_F(retail_marks, SavedReceiptHoldsEachCodeOnce)
{
    ASSERT_TRUE(desk->Marks().SetMark(MedCode("SER0000000001"), false));
    ASSERT_TRUE(desk->Marks().SetMark(TobaccoCode(4), false));
    ASSERT_TRUE(desk->Marks().SetMark(MilkCode(), false));
    ASSERT_EQ(desk->Receipt().Table().RecordCount(), 3);
    ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(QLatin1Char('\n')).toStdString();
    for (const QString &code : {MedCode("SER0000000001"), TobaccoCode(4), MilkCode()}) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(Value(QStringLiteral("select count(*) from out_invoices_marks m join out_invoices_rows r on r.id = "
                                       "m.id_out_invoices_rows join out_invoices o on o.id = r.id_out_invoices "
                                       "where o.id_storage = :s and m.barcode = :b"),
                        {St, code})
                      .toInt64(),
                  1);
        EXPECT_TRUE(dm()->Marks().MarkFindInOutInvoices(St, code));
    }
}
