// The commercial offer: saving and opening on the database, the register lookup, the quantity
// text, the four refusals of saving, a failed save, repricing, copying and the hand-over of rows.
#include "OfferFixture.h"

#include "Exceptions.h"

using purchasing_Offer = OfferTest;

// Follows one offer through its whole life: first save, a save without changes, reopening in a
// second object, a change to one line, and removal of every line.
TEST_F(purchasing_Offer, SavesOpensAndKeepsTheFirstSwitchOffDate)
{
    TCommercialOffer o(db());
    Fill(o, {{QStringLiteral("Мой аспирин"), QStringLiteral("1/2"), 10}, {QStringLiteral("Вата"), QStringLiteral("0,5"), 10}});
    // A line typed with a register barcode: producer price, empty names filled, typed name kept.
    o.Lines[0].BARCODE = QStringLiteral("4601");
    o.Store(0);
    EXPECT_EQ(o.Lines[0].PRICE_FIRST.toCurrency(), Currency::fromDouble(123.45));
    EXPECT_EQ(o.Lines[0].NAME, QStringLiteral("Мой аспирин"));
    EXPECT_EQ(o.Lines[0].FORM, QStringLiteral("таб. 500мг"));
    EXPECT_EQ(o.Lines[0].MNN, QStringLiteral("Ацетилсалициловая кислота"));
    EXPECT_EQ(o.Lines[1].PRICE_FIRST.isNull(), true);
    // Both quantity texts are one half; the amount uses 0.5.
    for (const TOfferLine &l : o.Lines) {
        EXPECT_DOUBLE_EQ(RationalToDouble(l.Quantity), 0.5);
        // Price 10 times one half is 5 on each line, which makes the total of 10 checked below.
        EXPECT_EQ(l.Summary(), Currency::fromInt(5));
    }
    EXPECT_EQ(o.ShowSummary(), Currency::fromInt(10));
    // Saving an inactive offer stamps date_disabled with the current day, here 10.03.2024.
    o.Header.Active = false;
    ASSERT_TRUE(o.SaveDoc());
    EXPECT_EQ(o.FDocIschanged, 0);
    EXPECT_TRUE(Shown().contains(QStringLiteral("Документ сохранен")));
    const qint64 id = o.FActiveID;
    ASSERT_NE(id, 0);
    EXPECT_EQ(Rows(QStringLiteral("select date_disabled, id_orgs, id_storage from commercial_offers where id = :id"), {id}),
              QStringList{QStringLiteral("10.03.2024|%1|%2").arg(Client1).arg(Storage)});
    // The quantity is stored as a numerator and a denominator, just as typed: "1/2" becomes 1 and
    // 2, "0,5" becomes 5 and 10 without being reduced. The coalesce reads a null denominator as 1.
    // Both pairs give 0,5.
    EXPECT_EQ(Rows(QStringLiteral("select name, form, quantity, coalesce(quantity_dnmr, 1), get_rational_dbl(quantity, "
                                  "quantity_dnmr, -4) from commercial_offers_rows where id_commercial_offers = :id order by id"),
                   {id}),
              (QStringList{QStringLiteral("Мой аспирин|таб. 500мг|1|2|0,5"), QStringLiteral("Вата|null|5|10|0,5")}));

    // Saving again without changes rewrites no line.
    const Variant rowLogs = Value(QStringLiteral("select count(*) from commercial_offers_rows_logs"));
    // The row log table serves as a write counter: a line that is written again would add a record
    // to it.
    ASSERT_TRUE(o.SaveDoc());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from commercial_offers_rows_logs")).toInt(), rowLogs.toInt());

    // Opened again later and saved with a change: the first switch-off date stays.
    TCommercialOffer again(db());
    // The day is moved to 20 March, so a date_disabled that was stamped again would differ from 10
    // March.
    again.Today = [] { return dt::EncodeDate(2024, 3, 20); };
    ASSERT_TRUE(again.Open(id));
    EXPECT_FALSE(again.Header.Active);
    ASSERT_EQ(again.Lines.size(), 2u);
    // The text is rebuilt from the stored numerator and denominator.
    EXPECT_EQ(again.Lines[0].QUANTITY_STRING, QStringLiteral("1/2"));
    EXPECT_EQ(again.Lines[0].PRICE_FIRST.toCurrency(), Currency::fromDouble(123.45)); // looked up on opening
    again.Lines[1].PRICE = Variant(Currency::fromInt(12));
    // Assigning to a field of Lines is followed by Store for that index, which is how an edited
    // line is handed to the offer.
    again.Store(1);
    ASSERT_TRUE(again.SaveDoc());
    EXPECT_EQ(Value(QStringLiteral("select date_disabled from commercial_offers where id = :id"), {id}).toString(),
              QStringLiteral("10.03.2024"));
    EXPECT_EQ(Value(QStringLiteral("select count(*) from commercial_offers_rows_logs")).toInt(), rowLogs.toInt() + 1);

    // Every line removed: the offer and its lines go.
    again.DeleteLine(0);
    // Index 0 again, because the second line moved up when the first was removed.
    again.DeleteLine(0);
    // An offer already in the database may be saved empty, and that deletes it. A new one without
    // lines is refused, as SaveRefusals shows.
    ASSERT_TRUE(again.SaveDoc());
    // The document stays open but no longer has an ID, like one that was never saved.
    EXPECT_EQ(again.FActiveID, 0);
    EXPECT_TRUE(again.IsOpened());
    // The data module is closed before a separate isql run reads the file. The two counts are
    // added, so 0 means that neither table has rows left.
    CloseDM();
    const QString left = testdb::Isql(path(), QStringLiteral("set list on; select (select count(*) from commercial_offers) "
                                                             "+ (select count(*) from commercial_offers_rows) as left_rows "
                                                             "from rdb$database;"));
    EXPECT_TRUE(left.contains(QRegularExpression(QStringLiteral("LEFT_ROWS\\s+0")))) << left.toStdString();
}

TEST_F(purchasing_Offer, SaveRefusals)
{
    struct Case
    {
        const char *what;
        // Breaks exactly one condition of an offer that could otherwise be saved, so the message
        // can come only from that condition.
        std::function<void(TCommercialOffer &)> prepare;
        const char *message;
    };
    const Case cases[] = {
        {"closed", [](TCommercialOffer &o) { o.CloseDoc(true); }, "Документ не открыт"},
        {"no date", [](TCommercialOffer &o) { o.Header.DateDoc = 0; }, "Необходимо указать дату документа!"},
        {"no client", [](TCommercialOffer &o) { o.Header.IDOrgs = 0; }, "Необходимо указать покупателя!"},
        {"new and empty", [](TCommercialOffer &o) { o.Lines.clear(); }, "Новый документ пуст. Сохранять нечего!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new offer for each case, so that a cleared field or a closed document does not carry
        // over into the next.
        TCommercialOffer o(db());
        Fill(o, {{QStringLiteral("Бинт"), QStringLiteral("1"), 3}});
        c.prepare(o);
        // The result is dropped on purpose: this empties the list of shown messages, and the check
        // below sees only what SaveDoc reports.
        Shown();
        EXPECT_FALSE(o.SaveDoc());
        EXPECT_EQ(Shown(), QStringList{QString::fromUtf8(c.message)});
    }
    // Checked once after the loop, so it covers all four refusals together.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from commercial_offers")).toInt(), 0);
}

TEST_F(purchasing_Offer, FailedSaveStoresNothingAndKeepsTheWindow)
{
    TCommercialOffer o(db());
    Fill(o, {{QStringLiteral("A"), QStringLiteral("1"), 1}, {QStringLiteral("B"), QStringLiteral("2"), 2},
             {QStringLiteral("C"), QStringLiteral("3"), 3}});
    // The fault sits in the last line, so the header and two good lines come before it. That is
    // what makes the zero counts below prove a rollback.
    o.Lines[2].UNITS = QString(60, QLatin1Char('x')); // longer than the column
    const int changes = o.FDocIschanged;
    // A database error leaves SaveDoc as an exception, whereas the refusals show a message and
    // return false.
    EXPECT_ANY_THROW(o.SaveDoc());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from commercial_offers")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from commercial_offers_rows")).toInt(), 0);
    ASSERT_EQ(o.Lines.size(), 3u);
    // The change counter is not reset by a failed save, so the document still counts as changed.
    EXPECT_EQ(o.FDocIschanged, changes);
    // The IDs handed out during the failed save stay in memory although no row exists under them.
    const qint64 header = o.FActiveID, first = o.Lines[0].ID;
    EXPECT_NE(first, 0);
    // Mended, the next save inserts under the IDs given.
    o.Lines[2].UNITS = QStringLiteral("уп.");
    // This save has to insert even though the IDs are already set. An update by ID would find no
    // rows, and the count of 3 below would fail.
    ASSERT_TRUE(o.SaveDoc());
    EXPECT_EQ(o.FActiveID, header);
    EXPECT_EQ(Value(QStringLiteral("select id_commercial_offers from commercial_offers_rows where id = :id"), {first}).toInt64(), header);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from commercial_offers_rows")).toInt(), 3);
}

TEST_F(purchasing_Offer, Repricing)
{
    struct Case
    {
        const char *what;
        double percent;
        int rounding;
        TRepriceScope scope;
        bool filter;
        std::vector<double> want; // prices of lines 0..2 after (line 1 current, lines 0 and 2 marked)
        const char *message;
    };
    const Case cases[] = {
        {"current only", 10, 0, rsCurrent, false, {100, 22, 30}, "Переоценка проведена"},
        {"all under the filter", 10, 0, rsAll, true, {110, 20, 33}, "Переоценка проведена"},
        {"marked", -10, 0, rsMarked, false, {90, 20, 27}, "Переоценка проведена"},
        {"zero refused", 0, 0, rsAll, false, {100, 20, 30}, "Укажите ненулевую надбавку либо скидку"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCommercialOffer o(db());
        Fill(o, {{QStringLiteral("A"), QStringLiteral("1"), 100}, {QStringLiteral("B"), QStringLiteral("1"), 20},
                 {QStringLiteral("C"), QStringLiteral("1"), 30}});
        o.ToggleMark(0);
        o.ToggleMark(2);
        // The current line is not one of the marked ones, so the scopes rsCurrent and rsMarked
        // cannot pass for each other.
        o.Current = 1;
        o.FilterMarked = c.filter;
        Shown();
        o.Reprice(c.percent, c.rounding, c.scope);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(o.Lines[i].PRICE.toCurrency(), Currency::fromDouble(c.want[i])) << i;
        // Repricing several lines must not move the current one.
        EXPECT_EQ(o.Current, 1);
        EXPECT_EQ(Shown(), QStringList{QString::fromUtf8(c.message)});
    }
    // A rounding variant rounds up: 10.01 + 10 % = 11.011 goes to the next step.
    StringList variants;
    GetRoundingMoneyVariants(variants);
    TCommercialOffer o(db());
    Fill(o, {{QStringLiteral("A"), QStringLiteral("1"), 10.01}});
    // Starts at 1 because variant 0 is the unrounded case used in the table above.
    for (int v = 1; v < int(variants.Count()); ++v) {
        // Reprice overwrites the price, so without this reset each variant would add 10 % to the
        // result of the one before.
        o.Lines[0].PRICE = Variant(Currency::fromDouble(10.01));
        o.Reprice(10, v, rsAll);
        const Currency got = o.Lines[0].PRICE.toCurrency();
        EXPECT_GE(got, Currency::fromDouble(11.011)) << variants[v].toStdString();
        // The expected value rounds the finished product 11.011, so rounding has to come after the
        // percentage and not before it.
        EXPECT_EQ(got, GetRoundingMoney(Currency::fromDouble(11.011), v, true)) << variants[v].toStdString();
    }
}

TEST_F(purchasing_Offer, CopyAndHandOver)
{
    TCommercialOffer o(db());
    Fill(o, {{QStringLiteral("A"), QStringLiteral("2"), 5}});
    o.Header.DaysEnd = 10;
    o.Header.IDManager = Manager;
    o.Header.Active = false;
    TCommercialOffer copy(db());
    Shown();
    // An offer without a stored record can be neither copied nor printed. Each refusal shows its
    // own text, and the two differ only in the exclamation mark.
    EXPECT_FALSE(o.CopyTo(copy));
    EXPECT_FALSE(o.CanPrint());
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("Необходимо сначала сохранить документ!"),
                                    QStringLiteral("Необходимо сначала сохранить документ")}));
    ASSERT_TRUE(o.SaveDoc());
    // Moves the stored date to 1 March, so the copy's 10 March can only be the current day and not
    // the date of the source.
    Exec(QStringLiteral("update commercial_offers set date_doc = '2024-03-01'"));
    ASSERT_TRUE(o.Open(o.FActiveID));
    EXPECT_TRUE(o.CanPrint());
    Shown();
    // The source is switched off. If the copy took over that state, Active would come out false
    // below.
    copy.Header.Active = true;
    ASSERT_TRUE(o.CopyTo(copy));
    EXPECT_EQ(Shown(), QStringList{QStringLiteral("Операция клонирования завершена")});
    EXPECT_EQ(copy.FActiveID, 0);
    EXPECT_EQ(copy.Header.DateDoc, dt::EncodeDate(2024, 3, 10));
    EXPECT_EQ(copy.Header.DaysEnd, 10);
    EXPECT_EQ(copy.Header.IDOrgs, Client1);
    EXPECT_EQ(copy.Header.IDManager, Manager);
    // The storage is not carried over, unlike the client, the manager and the number of days.
    EXPECT_EQ(copy.Header.IDStorage, 0);
    EXPECT_TRUE(copy.Header.Active);
    ASSERT_EQ(copy.Lines.size(), 1u);
    // Line IDs are cleared together with FActiveID, so saving the copy creates records of its own
    // and leaves the source's alone.
    EXPECT_EQ(copy.Lines[0].ID, 0);
    EXPECT_EQ(copy.Lines[0].NAME, QStringLiteral("A"));
    EXPECT_GT(copy.FDocIschanged, 0);

    // Hand-over from the state drug register: only empty fields, unit and VAT defaults.
    TCommercialOffer h(db());
    Fill(h, {{QStringLiteral("Свой"), QStringLiteral("1"), 1}});
    // The false asks for the current line instead of a new one. Its typed name stays, and its
    // empty form takes "р-р".
    h.AddRowFromGRLS(QStringLiteral("Чужой"), QStringLiteral("р-р"), false, QStringLiteral("Завод"), QStringLiteral("Россия"),
                     QStringLiteral("Москва"), QStringLiteral("МНН"), QStringLiteral("ЛС-1"));
    EXPECT_EQ(h.Lines[0].NAME, QStringLiteral("Свой"));
    EXPECT_EQ(h.Lines[0].FORM, QStringLiteral("р-р"));
    EXPECT_EQ(h.Lines[0].UNITS, QStringLiteral("уп."));
    EXPECT_EQ(h.Lines[0].NDS.toInt(), 10);
    // With true a second line is added, and the empty arguments leave its fields empty.
    h.AddRowFromGRLS(QStringLiteral("Новый"), {}, true, {}, {}, {}, {}, {});
    EXPECT_EQ(h.Lines.size(), 2u);
    EXPECT_EQ(h.Lines[1].FORM, QString());
    // From the producer price register: an empty table gets a line even without NewRow.
    TCommercialOffer p(db());
    p.Open(0);
    Shown();
    // Open(0) started a new document without lines, so there is no current line to fill and one is
    // created.
    p.SetRowFromProducerReestr(false, QStringLiteral("4602"));
    ASSERT_EQ(p.Lines.size(), 1u);
    EXPECT_EQ(p.Lines[0].NAME, QStringLiteral("Нурофен"));
    EXPECT_EQ(p.Lines[0].PRICE_FIRST.toCurrency(), Currency::fromInt(50));
    // Now a line exists, so it is filled instead of a second one being added. 4601 is another
    // product, yet the name Нурофен stays because it is not empty.
    p.SetRowFromProducerReestr(false, QStringLiteral("4601"));
    EXPECT_EQ(p.Lines.size(), 1u);
    EXPECT_EQ(p.Lines[0].NAME, QStringLiteral("Нурофен"));
    // The two texts show which way was taken: first a line added, then a selected line filled.
    EXPECT_EQ(Shown(), (QStringList{QStringLiteral("Товар из реестра цен добавлен в коммерческое предложение"),
                                    QStringLiteral("Данные из реестра цен добавлены в выбранную строку в коммерческом предложении")}));
    // A GTIN alone finds its register line.
    p.Lines[0].BARCODE.clear();
    p.Lines[0].GTIN = QStringLiteral("04600000000017");
    // The name is emptied as well, since the lookup fills only empty fields and Нурофен would
    // otherwise stay.
    p.Lines[0].NAME.clear();
    p.Store(0);
    EXPECT_EQ(p.Lines[0].NAME, QStringLiteral("Анальгин"));
    p.CloseDoc(true);
    // On a closed document both hand-over methods throw, whereas SaveDoc shows a message and
    // returns false.
    for (auto call : {std::function<void()>([&] { p.SetRowFromProducerReestr(true, QStringLiteral("1")); }),
                      std::function<void()>([&] { p.AddRowFromGRLS({}, {}, true, {}, {}, {}, {}, {}); })}) {
        try {
            call();
            // ADD_FAILURE lets the loop go on to the second call, where FAIL would leave the test.
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Таблица не открыта!"));
        }
    }
}

// Needs no database, because ReestrSearchLines works only on the line and the ticked items it is
// given.
TEST(purchasing_OfferReestr, SearchLinesFollowTheTickedItems)
{
    TOfferLine l;
    l.NAME = QStringLiteral("Аспирин");
    l.MNN = QStringLiteral("Ацетилсалициловая кислота");
    // Spaces only: a ticked producer must count as empty here.
    l.NAME_PRODUCER = QStringLiteral("  ");
    l.REG_NUMBER = QStringLiteral("П N0001");
    using Lines = std::vector<std::pair<int, QString>>;
    struct Case
    {
        const char *name;
        // The flags stand for name, non-proprietary name, producer and registration number, in
        // that order. Left at their defaults, only the name is ticked.
        TReestrSearchItems items;
        Lines lines;
    } cases[] = {
        {"by default the name alone", {}, {{1, l.NAME}}},
        {"every item; a blank producer leaves its line", {true, true, true, true}, {{1, l.NAME}, {3, l.MNN}, {5, l.REG_NUMBER}}},
        {"none ticked", {false, false, false, false}, {}},
        {"the non-proprietary name and the number", {false, true, false, true}, {{3, l.MNN}, {5, l.REG_NUMBER}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each item keeps its fixed line number, 1, 3 or 5. Skipping the blank producer does not
        // move the registration number up from 5.
        EXPECT_EQ(ReestrSearchLines(l, c.items), c.lines);
    }
}
