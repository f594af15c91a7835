// The certificate split of a receipt, goods by stock-card number and receipts for a sum without
// goods.
#include "CashScriptsFixture.h"
#include "StockService.h"

#include "UibHelpers.h"

namespace {

// Each row as "quantity reason" in receipt order (reason 0: none).
QStringList SplitRows(TCashDesk &desk)
{
    // Walks a clone so that the receipt's own current row stays where it is. Each string ends with
    // the lot id, after quantity, denominator and reason.
    QStringList r;
    MemDataSet c;
    c.CloneCursor(desk.Receipt().Table());
    for (c.First(); !c.Eof(); c.Next())
        r << c.FieldByName(QStringLiteral("QUANTITY"))->AsString() + QLatin1Char('/')
                 + c.FieldByName(QStringLiteral("QUANTITY_DNMR"))->AsString() + QLatin1Char(' ')
                 + QString::number(c.FieldByName(QStringLiteral("ID_DOC_REASONS"))->AsLargeInt()) + QLatin1Char(' ')
                 + QString::number(c.FieldByName(QStringLiteral("ID"))->AsLargeInt());
    return r;
}

} // namespace

// Adds reasons 5 and 7 so that the tests can tell rows apart after a split: 5 marks a row that
// came with its own reason, 7 is what the split assigns, and 0 is a row with none.
class retail_split : public retail_cash
{
protected:
    void SetUp() override
    {
        retail_cash::SetUp();
        for (qint64 r : {5, 7})
            Exec(QStringLiteral("update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) "
                                "values (:id, :code, :name, 1, 1) matching (id)"),
                 {Variant(r), Variant(QStringLiteral("R%1").arg(r)), Variant(QStringLiteral("Продажа %1").arg(r))});
        desk->Receipt().SetStopRestoreCashSession(true);
        desk->OpenNaklad();
    }
    void TearDown() override
    {
        // SplitRowKeepsItsLotAndSellsTheWholeQuantity switches this on and does not switch it off;
        // clearing it here also covers a failed ASSERT, which leaves the test early.
        dm()->Ini()->SetRosnDivideByOsn(false);
        retail_cash::TearDown();
    }
};

TEST_F(retail_split, CertificateSplitsTheRows)
{
    // 600 + 300 + 100 with a certificate of 700: the 300 row moves to cash, nothing is split.
    Row(600);
    Row(300);
    Row(100);
    // The second argument is the reason given to what moves to cash. 1000 - 700 = 300 is the
    // amount to move, and one row matches it exactly.
    desk->SaleModes().DivideCashWithSummary(Currency::fromDouble(700), QStringLiteral("7"));
    const QString l = QString::number(L);
    EXPECT_EQ(SplitRows(*desk), (QStringList{QStringLiteral("1/1 0 ") + l, QStringLiteral("1/1 7 ") + l, QStringLiteral("1/1 0 ") + l}));
    // A row with its own reason that moves to cash keeps it; rows that stay lose theirs.
    desk->ActionCancelExecute();
    Row(600, 5);
    Row(300, 5);
    Row(100);
    desk->SaleModes().DivideCashWithSummary(Currency::fromDouble(700), QStringLiteral("7"));
    EXPECT_EQ(SplitRows(*desk), (QStringList{QStringLiteral("1/1 0 ") + l, QStringLiteral("1/1 5 ") + l, QStringLiteral("1/1 0 ") + l}));
    // What one package cannot cover moves as a fraction of six decimals: 50 of 300.
    desk->ActionCancelExecute();
    Row(300);
    Row(100, 5);
    // 400 - 250 = 150 has to move. The row of 100 goes whole and keeps its reason 5; the other 50
    // is cut from the row of 300, so 250 / 300 = 0.833333 of that package stays.
    desk->SaleModes().DivideCashWithSummary(Currency::fromDouble(250), QStringLiteral("7"));
    // The part cut off becomes a new row at the end, on the same lot, with reason 7. The
    // numerators add up to the denominator, 833333 + 166667 = 1000000, so the split neither loses
    // nor gains any of the package.
    EXPECT_EQ(SplitRows(*desk), (QStringList{QStringLiteral("833333/1000000 0 ") + l, QStringLiteral("1/1 5 ") + l,
                                             QStringLiteral("166667/1000000 7 ") + l}));
}

TEST_F(retail_split, SplitRowKeepsItsLotAndSellsTheWholeQuantity)
{
    auto balance = [&] {
        const fb::VarArr v = uib::UIBQueryValuesDB(
            QStringLiteral("select balance, balance_dnmr from in_invoices_rows_reg where id_in_invoices_rows = :l"), {L}, db());
        return MakeRational(v.at(0).toInt64(), v.at(1).toInt() == 0 ? 1 : v.at(1).toInt());
    };
    const TRational before = balance();
    SetCashSaleReason();
    // 5 packages at 100.00, certificate 250.00: 2.5 under the certificate, 2.5 to cash, one lot.
    Row(100, 0, 0, 5, 1);
    // 250 / 100 = 2.5 packages fit under the certificate. Unlike the 250 of 300 in the test above,
    // this is an exact fraction, and the expected rows carry it in lowest terms as 5/2.
    desk->SaleModes().DivideCashWithSummary(Currency::fromDouble(250), QStringLiteral("7"));
    EXPECT_EQ(SplitRows(*desk), (QStringList{QStringLiteral("5/2 0 %1").arg(L), QStringLiteral("5/2 7 %1").arg(L)}));
    // The last query finds 250 of the 500 under an invoice with reason 7, so this save has to put
    // the two reasons into separate invoices.
    dm()->Ini()->SetRosnDivideByOsn(true);
    desk->Register().SetCheckNotKassa(true);
    ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(before - balance(), RationalInit(5));
    const fb::VarArr in = uib::UIBQueryValuesDB(QStringLiteral("select quantity, quantity_dnmr from in_invoices_rows where id = :l"),
                                               {L}, db());
    // The cast comes before the division because Firebird drops the fraction when it divides
    // integers: two rows of 5/2 would add up to 4 instead of 5. A zero or null denominator counts
    // as 1.
    const Variant sold = Value(QStringLiteral("select sum(cast(quantity as double precision) / coalesce(nullif(quantity_dnmr, 0), 1)) "
                                              "from out_invoices_rows where id_in_invoices_rows = :l"),
                               {L});
    EXPECT_DOUBLE_EQ(in.at(0).toDouble() / std::max(1, in.at(1).toInt()) - sold.toDouble(), RationalToDouble(balance()));
    EXPECT_EQ(Value(QStringLiteral("select sum(r.summary_price) from out_invoices_rows r where r.id_in_invoices_rows = :l"), {L})
                  .toDouble(),
              500.0);
    EXPECT_EQ(Value(QStringLiteral("select sum(r.summary_price) from out_invoices_rows r join out_invoices o on o.id = "
                                   "r.id_out_invoices where r.id_in_invoices_rows = :l and o.id_doc_reasons = 7"),
                    {L})
                  .toDouble(),
              250.0);
}

TEST_F(retail_split, StockCardNumber)
{
    const qint64 card = Value(QStringLiteral("select id_cards from in_invoices_rows where id = :l"), {L}).toInt64();
    // Three packages on the lot let the three entries below use it up exactly. The row is changed
    // by direct SQL, so the balances are set again before anything is entered.
    Exec(QStringLiteral("update in_invoices_rows set quantity = 3 where id = :l"), {L});
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(desk->GridTypeIn(QStringLiteral("ID_CARDS"), QString::number(card)));
    EXPECT_EQ(SplitRows(*desk), QStringList{QStringLiteral("3/1 0 %1").arg(L)});
    // The fourth entry finds the card but nothing left to sell, as all 3 packages are already in
    // the receipt. The hint differs from the one for a card that does not exist.
    desk->Scan().SetCard(QString::number(card));
    EXPECT_EQ(Hints().last(), QStringLiteral("Нет в наличии такого товара или Вы уже выбрали все, что оставалось, в чек!"));
    desk->Scan().SetCard(QStringLiteral("x"));
    EXPECT_EQ(Hints().last(), QStringLiteral("Нет в наличии товаров с данной карточкой"));
    // Alcohol sold under EGAIS: a row per entry.
    desk->ActionCancelExecute();
    Exec(QStringLiteral("update goods set code = 'ALC1' where id = :g"), {G});
    dm()->Ini()->SetFilterNNEgais(QStringLiteral("ALC*"));
    dm()->Ini()->SetEgaisRTL(true);
    desk->Scan().SetCard(QString::number(card));
    desk->Scan().SetCard(QString::number(card));
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 2);
    dm()->Ini()->SetEgaisRTL(false);
    dm()->Ini()->SetFilterNNEgais(QString());
}

TEST_F(retail_split, SumWithoutGoods)
{
    // The register writes what it is given.
    // The register writes what it is given (the port takes no Cyrillic: the default name is
    // written as "default").
    Script("sum.pas", QStringLiteral(
                          "var Summary: Currency; DOC_TYPE_CLOSE: Integer; TAXTYPE: Integer; IsReturn: Boolean; Dataset: TDataSet;\n"
                          "  ResultSerialNumber, ResultSessionNumber: string; ResultDocumentNumber: Integer; Port: TDevicePort;\n"
                          "function CASH_Execute: Boolean;\nvar n: string;\nbegin\n  Dataset.First;\n"
                          "  n := 'other';\n  if Dataset.FieldByName('NAME').AsString = 'товары' then n := 'default';\n"
                          "  Port.Write('row;' + n + ';' + Dataset.FieldByName('QUANTITY_STRING').AsString"
                          " + ';' + CurrToStr(Dataset.FieldByName('PRICE').AsCurrency) + ';' + Dataset.FieldByName('SECTION').AsString"
                          " + ';' + Dataset.FieldByName('TAXTYPE').AsString + ';' + IntToStr(DOC_TYPE_CLOSE) + ';' + BoolToStr(IsReturn, True) + ';'"
                          " + IntToStr(Dataset.RecordCount));\n  Result := True;\nend;\n"
                          "procedure CASH_CancelCheck;\nbegin\nend;\n"
                          "begin\n  Port := TDevicePort.Create('serial:/dev/kkm');\n  Port.Open;\nend.\n"));
    app->SetCashScriptName(dir.filePath(QStringLiteral("sum.pas")));
    // A script that is already loaded would stay in use, so it is freed to make the next register
    // call load sum.pas.
    FreeMainCashScript();
    app->SetCashTaxTypeDefault(3);
    app->SetKKMNullCheckName(QString());
    // The register is connected (a new receipt reads the window's last state).
    app->WriteBool(QStringLiteral("TCashForm"), QStringLiteral("CheckNotKassa"), false);
    // This row stands for a receipt in progress: a successful sum without goods clears it, and the
    // unchanged count of invoices shows that it was not saved as a sale.
    Row(40);
    const qint64 outBefore = Value(QStringLiteral("select count(*) from out_invoices")).toInt64();
    QList<TCashRegister::TSumWithoutGoods> answers;
    TCashRegister::TSumWithoutGoods zero;
    TCashRegister::TSumWithoutGoods entry;
    entry.Sum = Currency::fromDouble(150);
    entry.Section = 2;
    entry.CheckType = 1;
    entry.TaxTypeNum = 1;
    // One run of the action takes both answers: the zero sum is refused with a hint and the
    // question comes again, then 150 goes through.
    answers << zero << entry;
    // Holds answers by reference, so an entry added later in the test is seen. An empty list
    // returns false, which acts as Cancel in the last step.
    desk->Register().AskSumWithoutGoods = [&](TCashRegister::TSumWithoutGoods &e) {
        if (answers.isEmpty())
            return false;
        e = answers.takeFirst();
        return true;
    };
    desk->Register().ActionSummaWithoutTovarExecute();
    EXPECT_TRUE(Hints().contains(QStringLiteral("Нельзя пробить нулевую сумму"))) << Alerts().join(QLatin1Char('\n')).toStdString();
    // The fields are name, quantity 1, price 150, section 2, tax type 3, closing type, return flag
    // and row count 1. The single line also proves that the zero sum was not sent to the device.
    EXPECT_EQ(Writes(QStringLiteral("row;")).join(QLatin1Char('|')), QStringLiteral("row;default;1;150;2;3;%1;False;1").arg(int(tcBeznal))) << Alerts().join(QLatin1Char('\n')).toStdString() << CashLog().right(2000).toStdString();
    EXPECT_TRUE(desk->Receipt().Table().Active());
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_invoices")).toInt64(), outBefore);
    // The return prints as one and leaves the flag off.
    answers << entry;
    desk->Register().ActionVozvratWithoutTovarExecute();
    EXPECT_EQ(Writes(QStringLiteral("row;")).last().toStdString(), QStringLiteral("row;default;1;150;2;3;%1;True;1").arg(int(tcBeznal)).toStdString());
    EXPECT_FALSE(desk->Register().IsVozvrat());
    // Cancel keeps the receipt.
    Row(40);
    desk->Register().ActionSummaWithoutTovarExecute();
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 1);
}
