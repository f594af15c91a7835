// The stock-card list: the lots each filter lists on the real database, the keeping of records
// above the maximum prices, the quantity entry with its checks, choosing every balance, the
// per-storage totals and a mark-up typed over the price; the columns of a lot read as the card's
// own computed columns and the quantity function give them.
#include "Field.h"
#include "TaxSummaryUnit.h"
#include "UiPort.h"
#include "MyDBIniFile.h"
#include "NakladFromKart.h"
#include "NakladKartFixture.h"

#include <functional>

namespace {

// Most tests here follow one path: fill a filter, call load, which builds the query and runs it on
// a thread into a MemDataSet, then move to a lot with gotoLot and read its fields. A field gives
// the value of the current record, so gotoLot has to come before each group of reads, and again
// after a Post or a pass over the list. Questions and hints go to port, where a test queues
// answers beforehand and reads the records afterwards.
class stock_NakladFromKart : public NakladKartTest
{
protected:
    // Gathers the hint texts in the order the port recorded them, so first() or value(0) is the
    // earliest and last() the latest.
    QStringList hints() const
    {
        QStringList r;
        for (const UiRecord &h : port->Records(UiRecord::PrepareHint))
            r << h.Text;
        return r;
    }
};

TEST_F(stock_NakladFromKart, EachFilterListsItsLotsAndNeverASoldOutOne)
{
    // The two new lots sit outside the price range of the inherited ones: 200 passes "from 150"
    // and 20 passes "up to 50", while L1, L3 and LT fall between and pass neither. Only live is a
    // vital drug, so it alone separates the two IsLiveNeed cases.
    const qint64 live = addLot(S, 4, 200, 1);
    const qint64 cheap = addLot(U, 3, 20);
    struct Case
    {
        const char *name;
        std::function<void(TNakladFromKartFilter &)> set;
        QList<qint64> expected;
    };
    // L2, which is sold out, appears in no expected list, so every case also checks that it stays
    // away. The quoted name has to give an empty list: if it reached the SQL as text, its "or 1=1"
    // would let lots through.
    const Case cases[] = {
        {"every storage checked: no storage line", [&](TNakladFromKartFilter &F) { F.AllStorages = true; },
         {L1, L3, LT, live, cheap}},
        {"one of the storages", [&](TNakladFromKartFilter &F) { F.Storages = {S}; }, {L1, L3, live}},
        {"two of the storages", [&](TNakladFromKartFilter &F) { F.Storages = {T, U}; }, {LT, cheap}},
        {"only vital drugs", [&](TNakladFromKartFilter &F) { F.AllStorages = true; F.IsLiveNeed = 1; }, {live}},
        {"all but vital drugs", [&](TNakladFromKartFilter &F) { F.AllStorages = true; F.IsLiveNeed = 2; }, {L1, L3, LT, cheap}},
        {"price from 150", [&](TNakladFromKartFilter &F) { F.AllStorages = true; F.MinPrice = Currency::fromInt(150); }, {live}},
        {"price up to 50", [&](TNakladFromKartFilter &F) { F.AllStorages = true; F.MaxPrice = Currency::fromInt(50); }, {cheap}},
        {"not in the register", [&](TNakladFromKartFilter &F) { F.AllStorages = true; F.FilterReestr = 1; },
         {L1, L3, LT, live, cheap}},
        {"with a register price", [&](TNakladFromKartFilter &F) { F.AllStorages = true; F.FilterReestr = 2; }, {}},
        {"goods by name", [&](TNakladFromKartFilter &F) { F.AllStorages = true; F.NameGoods = QStringLiteral(" Анальгин "); },
         {L1, L3, LT}},
        {"goods by ID", [&](TNakladFromKartFilter &F) { F.AllStorages = true; F.IDGoods = G1; }, {L1, L3, LT}},
        {"a name with a quote stays a value", [&](TNakladFromKartFilter &F) { F.AllStorages = true; F.NameGoods = QStringLiteral("' or 1=1 --"); },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TNakladFromKartFilter F;
        // Every case starts from a new filter naming all three storages. The cases that set
        // AllStorages leave this list filled, so they also check that the flag wins over the list.
        F.Storages = {S, T, U};
        c.set(F);
        MemDataSet out;
        ASSERT_TRUE(load(F, out));
        // lots returns the IDs sorted, and QList compares position by position, so the expected
        // IDs need the same order whatever order they have in the table above.
        QList<qint64> expected = c.expected;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lots(out), expected);
        // The query is built a second time just to look at its text. A storage condition may be a
        // plain "in" list or go through TEMP_IDS; either form counts, but one must be there
        // exactly when AllStorages is off.
        const QString sql = BuildNakladFromKartQuery(F, db()).SQL;
        EXPECT_EQ(sql.contains(QLatin1String("i.id_storage in")) || sql.contains(QLatin1String("TEMP_IDS"), Qt::CaseInsensitive),
                  !F.AllStorages);
    }
}

TEST_F(stock_NakladFromKart, WithoutAStorageNothingStarts)
{
    // A new filter has neither AllStorages nor a storage in its list, which is the state that must
    // be refused with a single hint.
    TNakladFromKartFilter F;
    EXPECT_FALSE(NakladFromKartCanStart(F));
    ASSERT_EQ(port->Records(UiRecord::PrepareHint).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::PrepareHint).first().Text, QStringLiteral("Вы не выбрали ни одного склада."));
    EXPECT_EQ(port->Records(UiRecord::PrepareHint).first().Header, QStringLiteral("Операция остановлена"));
}

TEST_F(stock_NakladFromKart, ThePassFillsTheMarkupsAndMaximaOfEveryRecord)
{
    exec(QStringLiteral("update orgs set first_nacen_type = 0 where id = :s"), {Variant(S)});
    // The storage's type and the setting both go in before load, because load runs the query and
    // takes the current rates at that moment.
    dm->Ini()->SetFirstNacenType(1);
    TNakladFromKartFilter F;
    F.Storages = {S};
    MemDataSet out;
    ASSERT_TRUE(load(F, out));
    gotoLot(out, L1);
    // price 80, sale 100.50 with VAT 20 over a purchase with VAT 10
    const double percent = out.FieldByName(QStringLiteral("PERCENT"))->AsFloat();
    // The expected value comes from the shared mark-up function, called with mark-up type 1, so
    // the test checks which prices, VAT rates and type the pass feeds in, not the formula itself.
    EXPECT_NEAR(percent, CalcMarkupPercentByNacenType(20, 10, Currency::fromDouble(100.5), Currency::fromInt(80)), 1e-9);
    EXPECT_FALSE(out.FieldByName(QStringLiteral("PERCENT_FIRST"))->IsNull());
    // type 0 at the storage: the setting for the mark-up, 0 for the maximum price
    TNakladFromKartRates r;
    r.FirstNacenType = 1;
    EXPECT_EQ(out.FieldByName(QStringLiteral("MAX_PRICE_OUT"))->AsCurrency(),
              GetOutPriceFromFirstPercent(out.FieldByName(QStringLiteral("MAXPERCENT"))->AsFloat(), Currency::fromInt(80), Currency(),
                                          Currency(), Currency(), 20, 10, 0, 0, 0, 0, 0));
}

TEST_F(stock_NakladFromKart, AboveTheMaximumKeepsTheRegisterMaximumOnlyWhenAsked)
{
    // NakladFromKartKeepAboveMax works on a data set of any origin, so three price columns in
    // memory stand for the list and no database is needed.
    MemDataSet ds;
    for (const char *n : {"PRICE_OUT", "MAX_PRICE_OUT", "MAX_PRICE_OUT_REG"})
        ds.GetFieldDefs().Add(QLatin1String(n), ftCurrency);
    ds.CreateDataSet();
    struct Row
    {
        double out, max, maxReg;
    };
    // Only the first row, 100 against 90, is above its own maximum. The second exceeds just the
    // register's 95, which does not count without the option. The third is below 110. In the last
    // both maxima are 0, and 0 means that there is no maximum, not that every price is too high.
    const Row rows[] = {{100, 90, 0}, {100, 0, 95}, {100, 110, 0}, {100, 0, 0}};
    for (const Row &r : rows) {
        ds.Append();
        ds.FieldByName(QStringLiteral("PRICE_OUT"))->SetAsCurrency(Currency::fromDouble(r.out));
        ds.FieldByName(QStringLiteral("MAX_PRICE_OUT"))->SetAsCurrency(Currency::fromDouble(r.max));
        ds.FieldByName(QStringLiteral("MAX_PRICE_OUT_REG"))->SetAsCurrency(Currency::fromDouble(r.maxReg));
        ds.Post();
    }
    MemDataSet with;
    with.CloneCursor(ds);
    with.Open();
    NakladFromKartKeepAboveMax(ds, false);
    EXPECT_EQ(ds.RecordCount(), 1);   // only the record above its own maximum
    // The field is read without moving the cursor, so the pass must also leave the cursor on the
    // record it kept.
    EXPECT_EQ(ds.FieldByName(QStringLiteral("MAX_PRICE_OUT"))->AsCurrency(), Currency::fromInt(90));
}

TEST_F(stock_NakladFromKart, AboveTheMaximumWithTheRegisterOption)
{
    MemDataSet ds;
    for (const char *n : {"PRICE_OUT", "MAX_PRICE_OUT", "MAX_PRICE_OUT_REG"})
        ds.GetFieldDefs().Add(QLatin1String(n), ftCurrency);
    ds.CreateDataSet();
    // Both records cost 100 and have no maximum of their own, so only the register's value can
    // keep them. 100 is above 95 and stays; the record with 0 goes, since 0 is no limit for the
    // register's maximum either.
    for (double maxReg : {95.0, 0.0}) {
        ds.Append();
        ds.FieldByName(QStringLiteral("PRICE_OUT"))->SetAsCurrency(Currency::fromInt(100));
        ds.FieldByName(QStringLiteral("MAX_PRICE_OUT"))->SetAsCurrency(Currency());
        ds.FieldByName(QStringLiteral("MAX_PRICE_OUT_REG"))->SetAsCurrency(Currency::fromDouble(maxReg));
        ds.Post();
    }
    NakladFromKartKeepAboveMax(ds, true);
    ASSERT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(QStringLiteral("MAX_PRICE_OUT_REG"))->AsCurrency(), Currency::fromInt(95));
}

TEST_F(stock_NakladFromKart, TypedQuantitiesPassTheirChecksInOrder)
{
    // Incoming 10 less 7 sold leaves a balance of 3. A typed 5 is then above the balance but
    // within the incoming quantity, and 11 is above both, which lets the cases tell the two checks
    // apart.
    const qint64 three = addLot(S, 10, 100);
    sell(S, dt::EncodeDate(2024, 3, 5), three, 7, 1);
    const qint64 one = addLot(S, 1, 100);
    updateRegister();
    TNakladFromKartFilter F;
    F.Storages = {S};
    MemDataSet out;
    ASSERT_TRUE(load(F, out));
    struct Case
    {
        const char *name;
        qint64 lot;
        QString typed;
        // When true, a quantity above the balance is refused with a warning. When false, the user
        // is asked and may keep it.
        bool cannotMinus;
        int confirmAnswer;     // -1: no question expected
        bool accepted;
        QString warning;
        QString kept;          // TH_QUANTITY_STRING afterwards
    };
    // The order of the checks shows in the row with 11: it is above the balance as well and asking
    // is allowed, yet no question comes, because the check against the incoming quantity refuses
    // it first. A refusal by the user's own answer gives no warning text.
    const Case cases[] = {
        {"a fraction of a balance of 1", one, QStringLiteral("1/2"), true, -1, true, QString(), QStringLiteral("1/2")},
        {"above the balance, not allowed", three, QStringLiteral("5"), true, -1, false,
         QStringLiteral("Нельзя указать больше, чем есть в остатке!"), QStringLiteral("5")},
        {"above the balance, asked and kept", three, QStringLiteral("5"), false, mrOk, true, QString(), QStringLiteral("5")},
        {"above the balance, refused", three, QStringLiteral("5"), false, mrCancel, false, QString(), QStringLiteral("5")},
        {"above the incoming quantity", three, QStringLiteral("11"), false, -1, false, QStringLiteral("Нельзя указать больше, чем приход!"),
         QStringLiteral("11")},
        {"negative", three, QStringLiteral("-1"), false, -1, false, QStringLiteral("Нельзя указать отрицательное количество!"),
         QStringLiteral("-1")},
    };
    // The list is loaded once for all cases, so a lot still holds the text left by the case
    // before. A new case shows that its text was kept only if it types something different from
    // its predecessor on the same lot.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the earlier records lets the hint and the question count below belong to this
        // case alone.
        port->Clear();
        gotoLot(out, c.lot);
        // An answer is queued only where a question is expected, and before the call, since the
        // question is asked inside it.
        if (c.confirmAnswer >= 0)
            port->PushAnswer(c.confirmAnswer);
        int rounds = 0;
        // The callback plays the dialog and leaves the text as it is. The first round presses Ok;
        // if the entry is refused the dialog opens again with the same text, and the second round
        // presses Cancel, which ends the loop with false. Without that second key a refusal would
        // repeat for ever.
        const bool accepted = NakladQuantityEntry(
            out, QStringLiteral("TH_QUANTITY_STRING"), c.typed,
            [&rounds](QString &) { return ++rounds == 1 ? TNakladEntryKey::Ok : TNakladEntryKey::Cancel; }, c.cannotMinus);
        EXPECT_EQ(accepted, c.accepted);
        // value(0) gives an empty string when no hint was recorded, which matches the empty
        // warning of the accepted and the user-refused cases.
        EXPECT_EQ(hints().value(0), c.warning);
        EXPECT_EQ(port->Records(UiRecord::Confirm).size(), c.confirmAnswer >= 0 ? 1 : 0);
        // An entry can end with the record still being edited. It is posted before the cursor
        // moves, so that the text read back is the stored one.
        if (out.State() != dsBrowse)
            out.Post();
        gotoLot(out, c.lot);
        EXPECT_EQ(out.FieldByName(QStringLiteral("TH_QUANTITY_STRING"))->AsString(), c.kept);
        EXPECT_EQ(rounds, accepted ? 1 : 2);   // a refusal opens the dialog again
    }
    // The entry "1/2" from the first case is still on this lot and must have been split into
    // numerator 1 and denominator 2.
    gotoLot(out, one);
    EXPECT_EQ(out.FieldByName(QStringLiteral("TH_QUANTITY"))->AsLargeInt(), 1);
    EXPECT_EQ(out.FieldByName(QStringLiteral("TH_QUANTITY_DNMR"))->AsInteger(), 2);
    // Down moves the cursor after an accepted entry
    gotoLot(out, one);
    const int at = out.RecNo();
    ASSERT_TRUE(NakladQuantityEntry(out, QStringLiteral("TH_QUANTITY"), QStringLiteral("1"),
                                    [](QString &) { return TNakladEntryKey::Down; }, true));
    // On the last record there is nothing below, so the cursor is expected to stay where it is.
    EXPECT_EQ(out.RecNo(), at + 1 <= out.RecordCount() ? at + 1 : at);
}

TEST_F(stock_NakladFromKart, ChoosingAllTakesTheLesserOfBalanceAndIncoming)
{
    const qint64 seven = addLot(S, 5, 100);   // incoming 5, balance raised to 7 below
    // The other edge: this lot gets a negative balance below.
    const qint64 minus = addLot(S, 2, 100);
    updateRegister();
    TNakladFromKartFilter F;
    F.Storages = {S};
    MemDataSet out;
    ASSERT_TRUE(load(F, out));
    // Changes the balance in the loaded list only, not in the database, so it has to run after
    // load and before the choice.
    auto setBalance = [&](qint64 lot, qint64 b) {
        gotoLot(out, lot);
        out.Edit();
        out.FieldByName(QStringLiteral("BALANCE"))->SetAsLargeInt(b);
        out.Post();
    };
    setBalance(seven, 7);
    setBalance(minus, -3);
    port->PushAnswer(mrOk);
    ASSERT_TRUE(NakladChooseAll(out));
    // Lot by lot: balance 7 with incoming 5 gives 5; balance -3 gives 0, as a negative quantity is
    // never chosen; L1 gives its whole balance of 2; L3 gives 7/2, written here as the decimal 3.5
    // and not in the "3 (1/2)" form of BALANCE_STRING.
    const std::pair<qint64, QString> expected[] = {{seven, QStringLiteral("5")}, {minus, QStringLiteral("0")}, {L1, QStringLiteral("2")},
                                                   {L3, QStringLiteral("3.5")}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.first);
        gotoLot(out, e.first);
        EXPECT_EQ(out.FieldByName(QStringLiteral("TH_QUANTITY_STRING"))->AsString(), e.second);
    }
    EXPECT_EQ(hints().last(), QStringLiteral("Все остатки перенесены в поле \"выбрать\""));
}

TEST_F(stock_NakladFromKart, TotalsPerStorageLeaveOutZeroSumsAndShowTheLoadedPrice)
{
    const qint64 atU = addLot(U, 3, 20);
    TNakladFromKartFilter F;
    F.AllStorages = true;
    F.Storages = {S, T, U};
    MemDataSet out;
    ASSERT_TRUE(load(F, out));
    auto choose = [&](qint64 lot, const QString &q) {
        gotoLot(out, lot);
        // SetNakladChosen is called between Edit and Post, unlike SetNakladPriceOut and
        // SetNakladPercent, which this file calls on a record that is not being edited.
        out.Edit();
        SetNakladChosen(out, ParseStringToRational(q));
        out.Post();
    };
    // The caller passes the number format in. A fixed two decimals with a comma keeps the expected
    // texts the same under any locale.
    const auto fmt = [](Currency c) { return QString::number(c.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); };
    choose(L1, QStringLiteral("1/2"));   // 100.50 / 2 = 50.25
    choose(atU, QStringLiteral("2"));    // 40.00
    // Storage T is in the list too, but nothing is chosen there, so it gets no entry.
    EXPECT_EQ(NakladTotalsText(out, fmt), QStringLiteral("Скл:%1: 50,25, Скл:%2: 40,00").arg(S).arg(U));
    // a changed price adds the sum at the loaded price
    gotoLot(out, atU);
    // Two packs at the new 25 make 50,00 and at the loaded 20 make 40,00, hence "50,00/40,00".
    // Storage S keeps a single sum because its price has not changed.
    SetNakladPriceOut(out, Currency::fromInt(25), TNakladFromKartRates());
    EXPECT_EQ(NakladTotalsText(out, fmt), QStringLiteral("Скл:%1: 50,25, Скл:%2: 50,00/40,00").arg(S).arg(U));
    // With nothing chosen any more, S drops out of the text instead of showing 0,00.
    choose(L1, QStringLiteral("0"));
    EXPECT_EQ(NakladTotalsText(out, fmt), QStringLiteral("Скл:%1: 50,00/40,00").arg(U));
}

TEST_F(stock_NakladFromKart, AMarkupOverThePurchasePriceIsRoundedAndRecomputed)
{
    TNakladFromKartFilter F;
    F.Storages = {S};
    MemDataSet out;
    ASSERT_TRUE(load(F, out));
    gotoLot(out, L1);
    TNakladRounding r;   // the first variant: kopecks
    SetNakladPercent(out, QStringLiteral("PERCENT"), 10, r, TNakladFromKartRates());
    // 80 plus 10 percent is 88, which rounding to kopecks leaves as it is.
    EXPECT_EQ(out.FieldByName(QStringLiteral("PRICE_OUT"))->AsCurrency(), Currency::fromInt(88));
    // PERCENT is worked out again from the rounded price and both VAT rates, so it is compared
    // with the function's result and not with the typed 10.
    EXPECT_NEAR(out.FieldByName(QStringLiteral("PERCENT"))->AsFloat(),
                CalcMarkupPercentByNacenType(20, 10, Currency::fromInt(88), Currency::fromInt(80)), 1e-9);
    // The call must post its own change: the caller did not open an edit and should not find one
    // open.
    EXPECT_EQ(out.State(), dsBrowse);
}

// A lot moved to another storage (its card's first receipt is another invoice, of a supplier),
// a lot of a storage whose markup type is its head organisation's, whole and fractional
// quantities: every such column of the list as the card's computed columns, the storages' look-ups
// and GET_RATIONAL_NORM_STRING give it.
TEST_F(stock_NakladFromKart, ALotsFirstReceiptNamesAndQuantityTextsReadAsTheCardAndFunctionGiveThem)
{
    const qint64 supplier = id(QStringLiteral("insert into orgs (name) values ('Поставщик-Фарм') returning id"));
    const qint64 buyer = id(QStringLiteral("insert into orgs (name) values ('Отправитель') returning id"));
    // L1's own invoice gets the supplier. As this is the card's first receipt, the supplier should
    // appear in the columns ending in _F for every lot on that card, the moved one included.
    exec(QStringLiteral("update in_invoices set id_orgs = :o where id = (select id_in_invoices from in_invoices_rows where id = :l)"),
         {Variant(supplier), Variant(L1)});
    const qint64 head = id(QStringLiteral("insert into orgs (name, first_nacen_type, first_perc_formula_gnvls) values ('Сеть', 2, 1) returning id"));
    // U has no mark-up type or formula of its own, so its lots should show the head organisation's
    // 2 and 1.
    exec(QStringLiteral("update orgs set id_parent_org = :h where id = :u"), {Variant(head), Variant(U)});
    // L1's card moved to U: a row of its own on the card, on an invoice from another organisation.
    const qint64 moved = [&] {
        // The fixture's ship() ran in SetUp and does not reach an invoice added later, so this one
        // brings its own shipping date.
        const qint64 inv = id(QStringLiteral("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, date_shipping) "
                                             "values (77, '2024-03-10', :s, :o, '2024-03-10') returning id"),
                              {Variant(U), Variant(buyer)});
        // Copying id_cards from L1 puts the new row on the same card, while its price, VAT and
        // organisation differ from the first receipt's. A column read from the wrong one of the
        // two rows then shows a different value. The quantity is 25/10, that is 2.5.
        return id(QStringLiteral("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr, price, "
                                 "price_out, nds, nds_out) select :i, id_goods, id_cards, 25, 10, 95, 130, 20, 20 from in_invoices_rows "
                                 "where id = :l returning id"),
                  {Variant(inv), Variant(L1)});
    }();
    const qint64 whole = addLot(U, 6, 120);
    updateRegister();

    TNakladFromKartFilter F;
    F.Storages = {S, U};
    MemDataSet out;
    ASSERT_TRUE(load(F, out));
    // These names and the select list below match position by position. A new column goes into
    // both at the same place: the size check further down notices a missing one, but not a swapped
    // pair.
    const char *const columns[] = {"ID_ORGS_F",        "NAME_ORGS",      "NAME_ORGS_F",       "ID_IN_INVOICES_F", "PRICE",
                                   "NDS",              "DATE_DOC_F",     "QUANTITY_STRING",   "BALANCE_STRING",   "FIRST_NACEN_TYPE",
                                   "FIRST_PERC_FORMULA_GNVLS"};
    const QString expectedSQL = QStringLiteral(
        "select cards.id_orgs, (select name from orgs where id = i.id_orgs), (select name from orgs where id = cards.id_orgs), "
        "(select id_in_invoices from in_invoices_rows where id = cards.id_in_invoices_rows), cards.price, cards.nds, cards.date_doc, "
        "get_rational_norm_string(ir.quantity, ir.quantity_dnmr), get_rational_norm_string(bal.balance, bal.balance_dnmr), "
        "coalesce(st.first_nacen_type, (select first_nacen_type from orgs where id = st.id_parent_org)), "
        "coalesce(st.first_perc_formula_gnvls, (select first_perc_formula_gnvls from orgs where id = st.id_parent_org)) "
        "from in_invoices_rows ir join in_invoices i on i.id = ir.id_in_invoices join orgs st on st.id = i.id_storage "
        "left join cards on cards.id = ir.id_cards left join in_invoices_rows_reg bal on bal.id_in_invoices_rows = ir.id "
        "where ir.id = :l");
    struct Case
    {
        const char *name;
        qint64 lot;
        // Null for the supplier means that the first receipt's invoice names no organisation, so
        // NAME_ORGS_F is expected to be empty.
        const char *quantity, *balance, *supplier;
    };
    // The moved lot shows that the text follows the stored fraction and not just the value: its
    // quantity 25/10 reads "2.5", while its balance, the same amount, reads "2 (1/2)".
    const Case cases[] = {
        {"a lot of its supplier", L1, "2", "2", "Поставщик-Фарм"},
        {"a fraction on hand", L3, "5 (1/2)", "3 (1/2)", nullptr},
        {"the lot moved to a storage of a head organisation", moved, "2.5", "2 (1/2)", "Поставщик-Фарм"},
        {"a lot of its own at that storage", whole, "6", "6", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gotoLot(out, c.lot);
        const fb::VarArr expected = uib::UIBQueryValuesDB(expectedSQL, {Variant(c.lot)}, db());
        ASSERT_EQ(expected.size(), std::size(columns));
        for (size_t k = 0; k < std::size(columns); ++k) {
            SCOPED_TRACE(columns[k]);
            Field *f = out.FieldByName(QLatin1String(columns[k]));
            // The field must be null exactly when the database gives null or an empty string, so
            // both count as "no value" on the expected side.
            EXPECT_EQ(f->IsNull(), expected[k].isNullOrEmpty());
            if (!f->IsNull() && !expected[k].isNullOrEmpty())
                EXPECT_EQ(f->AsString(), expected[k].toString());
        }
        // The loop compares the list with the database function, so a change in that function
        // would move both sides together. These literal texts hold the wording itself in place.
        EXPECT_EQ(out.FieldByName(QStringLiteral("QUANTITY_STRING"))->AsString(), QString::fromUtf8(c.quantity));
        EXPECT_EQ(out.FieldByName(QStringLiteral("BALANCE_STRING"))->AsString(), QString::fromUtf8(c.balance));
        EXPECT_EQ(out.FieldByName(QStringLiteral("NAME_ORGS_F"))->AsString(), c.supplier ? QString::fromUtf8(c.supplier) : QString());
    }
    // For the moved lot the two organisation columns part: NAME_ORGS comes from its own invoice,
    // while NAME_ORGS_F, checked in the loop, still names the supplier of the first receipt.
    gotoLot(out, moved);
    EXPECT_EQ(out.FieldByName(QStringLiteral("NAME_ORGS"))->AsString(), QStringLiteral("Отправитель"));
    EXPECT_EQ(out.FieldByName(QStringLiteral("FIRST_NACEN_TYPE"))->AsInteger(), 2);
}

// The register's price of each lot while the register's look-up is on (by barcode here) and off:
// the column and both register filters.
TEST_F(stock_NakladFromKart, TheRegisterPriceShowsAndFiltersOnlyWhileItsLookUpIsOn)
{
    const qint64 price = id(QStringLiteral("insert into registry_prices (name, barcode, date_start, price, reg_date, order_number) "
                                           "values ('Анальгин', '4601234567890', '2024-01-01', 37.5, '2023-12-20', 'П-1') returning id"));
    exec(QStringLiteral("update db_vars set checkreestronlyforliveneed = 0"));
    struct Case
    {
        int algorithm;
        double price;
        bool found;
    };
    // Only algorithm 2 is expected to find the price; 0 and 5 both leave the look-up without a
    // result.
    for (const Case &c : {Case{2, 37.5, true}, Case{0, 0.0, false}, Case{5, 0.0, false}}) {
        SCOPED_TRACE(c.algorithm);
        exec(QStringLiteral("update db_vars set registrypricesalgorithm = :a"), {Variant(c.algorithm)});
        TNakladFromKartFilter F;
        F.Storages = {S, T};
        MemDataSet out;
        ASSERT_TRUE(load(F, out));
        // The look-up adds columns and must not change which lots are listed. All three are lots
        // of the same goods, so one register price applies to each of them.
        EXPECT_EQ(lots(out), (QList<qint64>{L1, L3, LT}));
        gotoLot(out, L1);
        // Without a match the price reads as 0, so it is the null ID_RP that tells "not found"
        // from a price.
        EXPECT_DOUBLE_EQ(out.FieldByName(QStringLiteral("PRICE_RP"))->AsFloat(), c.price);
        EXPECT_EQ(out.FieldByName(QStringLiteral("ID_RP"))->IsNull(), !c.found);
        if (c.found) {
            EXPECT_EQ(out.FieldByName(QStringLiteral("ID_RP"))->AsLargeInt(), price);
            EXPECT_EQ(out.FieldByName(QStringLiteral("REG_DATE_RP"))->AsDateTime(), dt::EncodeDate(2023, 12, 20));
        }
        for (const int filter : {1, 2}) {
            SCOPED_TRACE(filter);
            F.FilterReestr = filter;
            MemDataSet only;
            ASSERT_TRUE(load(F, only));
            // Filter 2 wants lots with a register price and filter 1 those without. All three lots
            // are listed when the price is found under 2 or not found under 1; the other two
            // combinations give an empty list.
            EXPECT_EQ(lots(only), (c.found) == (filter == 2) ? (QList<qint64>{L1, L3, LT}) : QList<qint64>{});
        }
    }
}

} // namespace
