// The receipt window's state without the window: creation and "ЧЕК" on the workstation's
// storage, the payment kind of a new receipt, the register section, typing into the grid, the
// row checks on posting and the balances timer.
#include "RetailFixture.h"
#include "StockService.h"

#include "CashStorage.h"
#include "Field.h"

TEST_F(retail, CreationAndNewReceiptFollowTheWorkstationStorage)
{
    TAppIniFile *app = GetAppIniFile();
    struct Case
    {
        const char *What;
        bool WithStorage;
        QString Caption;
        QStringList Hints;
    } cases[] = {
        {"no storage", false, QStringLiteral("Новый чек, Склад: "), {NoStorageText(true)}},
        {"storage S", true, QStringLiteral("Новый чек, Склад: S"), {}},
    };
    // A second storage: with S alone the desk would sell from it unasked.
    s->Org(QStringLiteral("S2"), true);
    // The order of the cases matters: the loop leaves desk working on storage S, and the sale
    // further down is made from it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        // The storage is set before Create(), which already reports a missing one, and the
        // recorded messages are cleared so that Hints() holds this case's alone.
        app->SetCurrentStorage(c.WithStorage ? St : 0);
        ui().Clear();
        desk = std::make_unique<TCashDesk>();
        desk->Create();
        EXPECT_EQ(Hints(), c.Hints);
        // Create() opens no receipt; NewOpen() does, and the caption turns from "Чек розницы" to
        // "Новый чек" with it.
        EXPECT_FALSE(desk->Receipt().ReceiptOpen());
        EXPECT_EQ(desk->Caption, QStringLiteral("Чек розницы, Склад: ") + (c.WithStorage ? QStringLiteral("S") : QString()));
        EXPECT_TRUE(desk->NewOpen());
        EXPECT_TRUE(desk->Receipt().ReceiptOpen());
        EXPECT_EQ(desk->Caption, c.Caption);
        EXPECT_EQ(desk->KassaHint, QStringLiteral("Касса работает автономно либо отключена"));
        EXPECT_EQ(desk->CardsHint, QStringLiteral("Терминал оплаты картами работает автономно либо отключен"));
    }
    // The register in use (the window's last choice) and a card terminal script.
    app->WriteBool(QStringLiteral("TCashForm"), QStringLiteral("CheckNotKassa"), false);
    // CheckNotKassa is a negated setting: false means that the register is in use. The hints are
    // checked on a separate desk created after both settings, and the settings are put back before
    // the sale below, which expects an autonomous register.
    app->SetRTLCreditCardScript(QStringLiteral("cards.pas"));
    TCashDesk active;
    active.Create();
    EXPECT_EQ(active.KassaHint, QStringLiteral("Касса активна!"));
    EXPECT_EQ(active.CardsHint, QStringLiteral("Терминал оплаты картами подключен"));
    app->WriteBool(QStringLiteral("TCashForm"), QStringLiteral("CheckNotKassa"), true);
    app->SetRTLCreditCardScript(QString());

    // A second "ЧЕК" on an open receipt finishes it: stored (the register autonomous), and a
    // new empty receipt is open.
    SetCashSaleReason();
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    // The count is taken just before the receipt is finished and compared as stored + 1, so
    // invoices already in the database do not matter.
    const qint64 stored = Value(QStringLiteral("select count(*) from out_invoices")).toInt64();
    desk->NewOpen();
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from out_invoices")).toInt64(), stored + 1);
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 1);
    // "Отмена чека" logs the rows away and opens an empty receipt.
    desk->ActionCancelExecute();
    EXPECT_TRUE(desk->Receipt().ReceiptOpen());
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 0);
    // An empty table alone would not show that the lot is released; the quantity held per lot has
    // to drop to zero as well.
    EXPECT_TRUE(desk->Receipt().GetQuantityByLot(L) == RationalInit(0));
}

TEST_F(retail, NewReceiptTakesTheDefaultPaymentAndDropsDiscountModes)
{
    TAppIniFile *app = GetAppIniFile();
    struct Case
    {
        // Setting 1 gives credit and 2 cashless. Both 0 and 7, which stands for no kind listed
        // here, end in cash, so a new receipt has a payment kind even with an odd stored value.
        int Setting;
        TSaleModeKind Checked;
    } cases[] = {{1, smKredit}, {2, smBeznal}, {0, smNal}, {7, smNal}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Setting);
        app->SetRTLDefaultPayMode(c.Setting);
        // Any open receipt is closed first, because NewOpen() on an open one would finish it. The
        // certificate and pensioner modes and the -30 discount are then set by hand, to prove that
        // the new receipt drops them.
        desk->CloseNaklad();
        desk->Modes().SetChecked(smSert, true);
        desk->Modes().SetChecked(smPension, true);
        desk->Percents().ActiveNakladNacenkaMG = -30;
        desk->NewOpen();
        // All five modes are compared, so the test also fails if a second mode stays checked
        // beside the expected one.
        for (TSaleModeKind m : {smNal, smBeznal, smKredit, smSert, smPension})
            EXPECT_EQ(desk->SaleModes().Checked(m), m == c.Checked) << int(m);
        EXPECT_EQ(desk->Percents().ActiveNakladNacenkaMG, 0);
    }
}

TEST_F(retail, RegisterSectionOfTheSaleModes)
{
    TAppIniFile *app = GetAppIniFile();
    EXPECT_EQ(desk->GetCurrentSection(), 1); // nothing set: never 0
    // The first key is the sale mode and the second narrows it by payment. A cashless pensioner
    // therefore gets 6 from the pair, not 5 from "Pension" or 4 from "BN".
    app->SetOtdelValue(QStringLiteral("Default"), QString(), 3);
    app->SetOtdelValue(QStringLiteral("BN"), QString(), 4);
    app->SetOtdelValue(QStringLiteral("Pension"), QString(), 5);
    app->SetOtdelValue(QStringLiteral("Pension"), QStringLiteral("BN"), 6);
    struct Case
    {
        const char *What;
        bool Beznal, Pension;
        // 0 means that no script has chosen a section; another value wins over the settings, as 9
        // does over the 3 of a cash sale.
        int AdvSection;
        int Section;
    } cases[] = {
        {"cash", false, false, 0, 3},         {"cash, a script's section", false, false, 9, 9},
        {"cashless", true, false, 0, 4},      {"pensioner, cash", false, true, 0, 5},
        {"pensioner, cashless", true, true, 0, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        desk->Modes().SetChecked(smNal, !c.Beznal);
        desk->Modes().SetChecked(smBeznal, c.Beznal);
        desk->Modes().SetChecked(smPension, c.Pension);
        // The choices are read, changed in one field and written back, so the others are kept.
        // Each case writes its own AdvSection, so the 9 does not leak into the cases after it.
        TCashModeState::TScriptChoices script = desk->Modes().ScriptChoices();
        script.AdvSection = c.AdvSection;
        desk->Modes().SetScriptChoices(script);
        EXPECT_EQ(desk->GetCurrentSection(), c.Section);
    }
}

TEST_F(retail, TypingIntoTheGrid)
{
    Exec(QStringLiteral("update goods set code = '1001' where id = :g"), {G});
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    // The cases share one row, and each starts from what the one before left. Num and Dnmr are the
    // quantity expected afterwards: "1/0" is refused and leaves 3/2, "1 1/4" becomes 5/4, and a
    // bare 2 typed into QUANTITY then makes 2/4.
    struct Case
    {
        const char *Column, *Text;
        bool Accepted;
        qint64 Num;
        int Dnmr;
        QStringList Headers;
    } cases[] = {
        {"QUANTITY_STRING", "3/2", true, 3, 2, {}},
        {"QUANTITY_STRING", "1/0", false, 3, 2, {QStringLiteral("Неверно введено количество")}},
        {"QUANTITY_STRING", "1 1/4", true, 5, 4, {}},
        {"QUANTITY", "2", true, 2, 4, {}}, // the numerator over the row's own denominator
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((QString::fromLatin1(c.Column) + QLatin1Char(' ') + QString::fromLatin1(c.Text)).toStdString());
        ui().Clear();
        EXPECT_EQ(desk->GridTypeIn(QString::fromLatin1(c.Column), QString::fromLatin1(c.Text)), c.Accepted);
        EXPECT_EQ(F("QUANTITY"), c.Num);
        EXPECT_EQ(F("QUANTITY_DNMR"), c.Dnmr);
        QStringList headers;
        for (const UiRecord &u : ui().Records(UiRecord::PrepareHint))
            headers << u.Header;
        EXPECT_EQ(headers, c.Headers);
    }
    // The last typed quantity is 2/4 of a package at 100, hence 50.
    EXPECT_EQ(desk->Receipt().ShownSumma(), Currency::fromDouble(50)); // totals follow the typed quantity

    desk->GridTypeIn(QStringLiteral("COMMENTS"), QStringLiteral("  для дома "));
    EXPECT_EQ(S("COMMENTS"), QStringLiteral("для дома"));
    // The text is trimmed before it is stored, and what is blank after that becomes null, not an
    // empty string.
    desk->GridTypeIn(QStringLiteral("COMMENTS"), QStringLiteral("  "));
    EXPECT_TRUE(desk->Receipt().Table().FieldByName(QStringLiteral("COMMENTS"))->IsNull());

    // Searches by name, series and price go through the picker; nothing found warns.
    int picks = 0;
    // The picker is replaced by a counter that answers false, as if nothing was chosen, so the
    // searches are judged by whether it was called.
    desk->Rows().ChooseLots = [&](TLotPicker &) {
        ++picks;
        return false;
    };
    struct Search
    {
        // "g" finds the goods G and "s1" the series S1, so letter case does not matter. A search
        // either calls the picker once or gives its warning, never both.
        const char *Column, *Text;
        int Picks;
        QString Hint;
    } searches[] = {
        {"NAME", "g", 1, {}},
        {"NAME", "НЕТ ТАКОГО", 0, QStringLiteral("Нет в наличии товаров с похожими наименованиями!")},
        {"SERIA", "s1", 1, {}},
        {"SERIA", "ZZ", 0, QStringLiteral("Нет в наличии товаров с такими сериями!")},
        {"PRICE", "100", 1, {}},
        {"PRICE", "77.5", 0, QStringLiteral("Нет в наличии товаров с такими ценами!")},
    };
    for (const Search &c : searches) {
        SCOPED_TRACE((QString::fromLatin1(c.Column) + QLatin1Char(' ') + QString::fromUtf8(c.Text)).toStdString());
        picks = 0;
        ui().Clear();
        desk->GridTypeIn(QString::fromLatin1(c.Column), QString::fromUtf8(c.Text));
        EXPECT_EQ(picks, c.Picks);
        EXPECT_EQ(Hints(), c.Hint.isEmpty() ? QStringList() : QStringList{c.Hint});
    }
}

TEST_F(retail, MarkedGoodsAreNotSplitFromAWholePackage)
{
    dm()->Ini()->SetMDLPNoDivide(true);
    const qint64 m = s->Goods(QStringLiteral("M"));
    Exec(QStringLiteral("update goods set barcode = '4600000000031' where id = :g"), {m});
    // The first lot holds 2/1, whole packages only; the second holds 7/2, three and a half, so one
    // of its packages is already open.
    const qint64 whole = s->NewLot(Inv, m, 2, 1, 80, QStringLiteral("W"), QStringLiteral("4600000000031")).Row;
    const qint64 opened = s->NewLot(Inv, m, 7, 2, 80, QStringLiteral("O"), QStringLiteral("4600000000031")).Row;
    // The marking flag sits on the lots' cards, so it can be set only after both lots exist.
    Exec(QStringLiteral("update cards set ismarking = 1 where id_goods = :g"), {m});
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    struct Case
    {
        const char *What;
        qint64 Lot;
        qint64 Num;
        QStringList Hints;
    } cases[] = {
        {"whole lot", whole, 0, {QStringLiteral("Нельзя фасовать маркированный товар согласно настройкам программы")}},
        {"opened lot", opened, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        desk = std::make_unique<TCashDesk>();
        desk->Receipt().SetCurrStorage(St);
        // The row is built by hand to choose the lot directly, as both lots share a barcode. The
        // ID goes in before SetRecord(), which fills the row from it.
        desk->Receipt().Table().Append();
        desk->Receipt().Table().FieldByName(QStringLiteral("ID"))->SetAsLargeInt(c.Lot);
        desk->Rows().SetRecord();
        desk->Rows().SetQuantity(RationalInit(1));
        desk->Receipt().Table().Post();
        ui().Clear();
        // Half a package is asked for after a whole one was accepted. In the whole lot the refusal
        // takes the row to 0, not back to 1; in the opened lot it becomes 1/2.
        desk->Rows().SetQuantity(MakeRational(1, 2));
        EXPECT_EQ(F("QUANTITY"), c.Num);
        EXPECT_EQ(Hints(), c.Hints);
        EXPECT_TRUE(desk->Receipt().GetQuantityByLot(c.Lot) == MakeRational(c.Num, c.Num ? 2 : 1));
    }
}

TEST_F(retail, BalancesTimerRewritesOnlyRowsWhoseBalancesMoved)
{
    // Two scans of the same barcode make a quantity of 2. They come before the handler is wrapped,
    // so their own edits are not counted.
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    int edits = 0;
    DataSet::Event was = desk->Receipt().Table().BeforeEdit;
    // The wrapper still calls the previous handler, so the table behaves as before while the edits
    // are counted.
    desk->Receipt().Table().BeforeEdit = [&](DataSet &d) {
        ++edits;
        was(d);
    };
    desk->TimerBalancesTimer();
    EXPECT_EQ(edits, 0);

    // Another till sells one package of the lot.
    s->Sell(St, Today(), L, 1, 1);
    // The balances are refreshed after the other till's sale, before the timer is tried.
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    {
        // The scope ends with the block, so the next call of the timer is no longer held back and
        // makes the one edit put off here.
        TCashRegister::PrintingScope printing(desk->Register()); // nothing moves while the receipt prints
        desk->TimerBalancesTimer();
        EXPECT_EQ(edits, 0);
    }
    desk->TimerBalancesTimer();
    EXPECT_EQ(edits, 1);
    // The lot had 5 packages: one sold elsewhere leaves 4, and the 2 in this receipt leave 2 for
    // the future balance. The receipt's own quantity is not touched.
    EXPECT_EQ(F("BALANCE_CARD"), 4);
    EXPECT_EQ(F("BALANCE_FUTURE_CARD"), 2);
    EXPECT_EQ(F("QUANTITY"), 2);
}

TEST_F(retail, NegativeBalanceIsAskedOnce)
{
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    // One package out of 5 leaves 4, so nothing is asked. Raising the quantity to 7 gives 5 - 7 =
    // -2 and brings the question.
    EXPECT_TRUE(desk->CheckOstat());
    desk->Rows().SetQuantity(RationalInit(7));
    EXPECT_EQ(F("BALANCE_FUTURE"), -2);
    // Answer 2 declines, so the first check fails. The second passes without a question, which is
    // why a single answer is enough and only one confirmation is recorded.
    ui().PushAnswer(2);
    EXPECT_FALSE(desk->CheckOstat());
    EXPECT_TRUE(desk->CheckOstat());
    EXPECT_EQ(ui().Records(UiRecord::Confirm).size(), 1);
}

// Where negative balances are forbidden nothing is asked: the receipt is refused at once with the
// goods and the lot, every time it is tried.
TEST_F(retail, ForbiddenNegativeBalanceRefusesAtOnceNamingGoodsAndLot)
{
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    desk->Rows().SetQuantity(RationalInit(7)); // allowed while the setting is off
    ASSERT_EQ(F("BALANCE_FUTURE"), -2);
    // The setting is switched on only after the row has reached -2, so that it is the check of the
    // receipt that meets the shortage.
    dm()->Ini()->SetCannotMinusOstat(true);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_FALSE(desk->CheckOstat());
    }
    EXPECT_TRUE(ui().Records(UiRecord::Confirm).isEmpty());
    const auto messages = ui().Records(UiRecord::Message);
    // One message for each attempt: unlike the question, the refusal is not remembered as already
    // given.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].MessageKind, TMessageKind::Error);
    EXPECT_EQ(messages[0].Text, QStringLiteral("Запрещены отрицательные остатки! Товара \"G\" (серия S1) не хватает для продажи. "
                                               "Уменьшите количество."));
}

TEST_F(retail, PrescriptionPanelFollowsTheRows)
{
    const qint64 r = s->Goods(QStringLiteral("R"));
    // The need for a prescription is a flag of the goods, so the first scan, of the ordinary goods
    // G, leaves the panel hidden.
    Exec(QStringLiteral("update goods set barcode = '4600000000048', isneedrecept = 1 where id = :g"), {r});
    s->NewLot(Inv, r, 3, 1, 20, QStringLiteral("R1"), QStringLiteral("4600000000048"));
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
    EXPECT_FALSE(desk->Head().PanelReceptVisible);
    desk->Rows().SetBarCode(QStringLiteral("4600000000048"));
    EXPECT_TRUE(desk->Head().PanelReceptVisible);
    desk->Receipt().Table().First();
    desk->Rows().SetQuantity(RationalInit(2)); // another row posted: the panel stays
    EXPECT_TRUE(desk->Head().PanelReceptVisible);
    desk->Receipt().Table().Last();
    // Answer 1 agrees to the deletion. The cursor is on the prescription row, and once that is
    // gone only ordinary goods remain, so the panel hides.
    ui().PushAnswer(1);
    desk->Rows().DelRecord();
    EXPECT_FALSE(desk->Head().PanelReceptVisible);
}

TEST_F(retail, PaymentKindAndReasonGroupsOfTheReceipt)
{
    TMyDBIniFile *ini = dm()->Ini();
    ini->SetDefaultOsnov(QStringLiteral("Pension"), QStringLiteral("BN"), 21);
    ini->SetDefaultOsnov(QStringLiteral("BN"), QString(), 22);
    desk->Modes().SetChecked(smNal, false);
    desk->Modes().SetChecked(smBeznal, true);
    struct Case
    {
        // Reason 0 takes the payment kind from the checked mode, here cashless; 21 and 22 are
        // cashless because the settings tie them to "BN". 99 is tied to nothing and counts as
        // cash, though the cashless mode is checked.
        qint64 Reason;
        TTypeClose Kind;
    } cases[] = {{0, tcBeznal}, {21, tcBeznal}, {22, tcBeznal}, {99, tcNal}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Reason);
        EXPECT_EQ(desk->Register().GetTypeClose(c.Reason), c.Kind);
    }
    EXPECT_FALSE(desk->Register().GetIsDisabledFixOsn());
    // The flag is kept per sale mode, and the one for "BN" applies here because the cashless mode
    // is checked.
    ini->SetDisableFixOsn(QStringLiteral("BN"), QString(), true);
    EXPECT_TRUE(desk->Register().GetIsDisabledFixOsn());

    // Empty receipt: one empty group, the receipt's own reason.
    std::unique_ptr<MemDataSet> g = desk->Register().GetReasonTaxGroups(true, false);
    ASSERT_EQ(g->RecordCount(), 1);
    EXPECT_TRUE(g->FieldByName(QStringLiteral("id_doc_reasons"))->IsNull());
    // Rows with reasons 5/tax 1, 5/tax 2 and none: three groups by tax type, two without.
    for (int i = 0; i < 3; ++i) {
        desk->Receipt().Table().Append();
        desk->Receipt().Table().FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(G);
        if (i < 2) {
            desk->Receipt().Table().FieldByName(QStringLiteral("ID_DOC_REASONS"))->SetAsLargeInt(5);
            desk->Receipt().Table().FieldByName(QStringLiteral("TAXTYPE"))->SetAsInteger(i + 1);
        }
        desk->Receipt().Table().Post();
    }
    // By reason and tax type the groups are 5/1, 5/2 and the row with neither. Without the tax
    // type the first two merge, leaving 2, and with the last argument true all rows fall into one
    // group.
    EXPECT_EQ(desk->Register().GetReasonTaxGroups(true, false)->RecordCount(), 3);
    EXPECT_EQ(desk->Register().GetReasonTaxGroups(false, false)->RecordCount(), 2);
    EXPECT_EQ(desk->Register().GetReasonTaxGroups(false, true)->RecordCount(), 1);
}

TEST_F(retail, AlcoholNeedsAMarkAndIsRefusedOutsideTheSaleHours)
{
    TMyDBIniFile *ini = dm()->Ini();
    // The new code matches the mask "ALC*" set below, and that makes the goods count as alcohol.
    Exec(QStringLiteral("update goods set code = 'ALC1' where id = :g"), {G});
    ini->SetEgaisRTL(true);
    ini->SetFilterNNEgais(QStringLiteral("ALC*"));
    ini->SetEgaisMinTime(dt::EncodeTime(10, 0, 0, 0));
    ini->SetEgaisMaxTime(dt::EncodeTime(22, 0, 0, 0));
    struct Case
    {
        int Hour;
        // Outside the hours the row is still added, but with quantity 0: 12 lies between 10 and
        // 22, 23 does not.
        qint64 Quantity;
        QStringList Hints;
    } cases[] = {
        // Alcohol under the alcohol register needs a marking code on every row.
        {12, 1, {QStringLiteral("Требуется ввод марки для данной позиции: G")}},
        {23, 0,
         {QStringLiteral("Требуется ввод марки для данной позиции: G"),
          QStringLiteral("Запрещены продажи вино-водочных товаров, а также пива в это время")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Hour);
        // The clock is set before the desk is created and the barcode scanned, so the sale is
        // judged by this case's hour.
        SetTime(c.Hour, 0);
        desk = std::make_unique<TCashDesk>();
        desk->Receipt().SetCurrStorage(St);
        ui().Clear();
        desk->Rows().SetBarCode(QStringLiteral("4600000000017"));
        ASSERT_EQ(desk->Receipt().Table().RecordCount(), 1);
        EXPECT_EQ(F("QUANTITY"), c.Quantity);
        EXPECT_EQ(Hints(), c.Hints);
    }
    ini->SetEgaisRTL(false);
}
