// The database side of price rows: registration by the row trigger, rows that refuse a
// change of content, and the effective price after the header's discount.
#include "PriceFixture.h"

// Each part inserts or updates rows and reads back what the database wrote into them; no
// registration is computed on the C++ side. The goods, producers, glossary entry and outside link
// must exist before the first price row, because registration happens while the row is being
// inserted.
TEST_F(purchasing, RowsRegisterAgainstGoodsProducersGlossaryAndOutsideCatalogue)
{
    const qint64 h = Header(Supplier());
    const qint64 country = Id(QStringLiteral("insert into countries (name) values ('Германия') returning id"));
    const qint64 bayer = Id(QStringLiteral("insert into producers (name, id_countries) values ('Bayer AG', :c) returning id"), {country});
    const qint64 aspirin = Id(QStringLiteral("insert into goods (name, barcode, id_producers) values ('Аспирин-С', '4600001', :p) "
                                             "returning id"),
                              {bayer});
    const qint64 noProducer = Id(QStringLiteral("insert into goods (name) values ('Но-шпа') returning id"));
    const qint64 viaBarcode = Id(QStringLiteral("insert into goods (name) values ('Анальгин') returning id"));
    // The barcode leads to existing goods, but autoregdisabled = 1 must keep it from registering a
    // row. The case below uses a name that matches no goods, so a filled id_goods could only come
    // from this barcode.
    Exec(QStringLiteral("insert into producers_barcodes (barcode, id_goods, autoregdisabled) values ('4600002', :g, 1)"), {viaBarcode});
    const qint64 glossaryGoods = Id(QStringLiteral("insert into goods (name) values ('Цитрамон П') returning id"));
    // The glossary entry is stored already normalised. The row's 'Цитрамон табл.' has to become
    // 'ЦИТРАМОН ТАБЛ' before the two can meet.
    Exec(QStringLiteral("insert into goods_glossary (name, name_producer, name_country, id_goods) "
                        "values ('ЦИТРАМОН ТАБЛ', 'ФАРМСТАНДАРТ', 'РОССИЯ', :g)"),
         {glossaryGoods});
    const qint64 qt = Id(QStringLiteral("insert into goods_qt (name, name_norm) values ('Парацетамол', 'ПАРАЦЕТАМОЛ') returning id"));
    const qint64 paracetamol = Id(QStringLiteral("insert into goods (name) values ('Парацетамол 500') returning id"));
    const qint64 link = Id(QStringLiteral("insert into goods_qt_join (id_goods_qt, id_goods) values (:q, :g) returning id"),
                           {qt, paracetamol});

    // Inside the lambda, country is the country's name as text and hides the outer id of the same
    // name.
    auto row = [&](const Variant &name, const Variant &producer, const Variant &country, const Variant &barcode,
                   const Variant &goodsQt = Variant::null()) {
        return Id(QStringLiteral("insert into prices_rows (id_prices_headers, name_original, name_producer_original, "
                                 "name_country_original, barcode, id_goods_qt) values (:h, :n, :p, :c, :b, :q) returning id"),
                  {h, name, producer, country, barcode, goodsQt});
    };
    // Gives the row's columns as one text joined by '|', with 'null' for SQL null. If the row were
    // not found, value(0) would give an empty string, which differs from none, so a lost row can't
    // pass as an unregistered one.
    auto registration = [&](qint64 id) {
        return Rows(QStringLiteral("select id_goods, id_producers, id_goods_qt_tag from prices_rows where id = :id"), {id}).value(0);
    };
    const QString none = QStringLiteral("null|null|null");
    struct Case
    {
        const char *what;
        // The insert is deferred to the loop, so it runs under the SCOPED_TRACE of its own case.
        std::function<qint64()> make;
        QString want; // ID_GOODS|ID_PRODUCERS|ID_GOODS_QT_TAG
    };
    const Variant null = Variant::null();
    // Two results are easy to misread. A barcode match fills the producer from the goods although
    // the row names none, while the glossary match leaves id_producers null although the row names
    // one. The name ' - ' normalises to nothing but '-', and such a row stays unregistered even
    // with the barcode that registers the first case.
    const Case cases[] = {
        {"barcode of the goods", [&] { return row(QStringLiteral("что угодно"), null, null, QStringLiteral("4600001")); },
         QStringLiteral("%1|%2|0").arg(aspirin).arg(bayer)},
        {"producer barcode kept out of registration", [&] { return row(QStringLiteral("что угодно"), null, null, QStringLiteral("4600002")); },
         none},
        {"glossary entry", [&] { return row(QStringLiteral("Цитрамон табл."), QStringLiteral("Фармстандарт"), QStringLiteral("Россия"), null); },
         QStringLiteral("%1|null|0").arg(glossaryGoods)},
        {"name and producer", [&] { return row(QStringLiteral("аспирин с"), QStringLiteral("BAYER  ag"), QStringLiteral("германия"), null); },
         QStringLiteral("%1|%2|0").arg(aspirin).arg(bayer)},
        {"empty name with a known barcode", [&] { return row(QStringLiteral(" - "), null, null, QStringLiteral("4600001")); }, none},
        {"outside catalogue", [&] { return row(QStringLiteral("Парацетамол таб"), null, null, null, qt); },
         QStringLiteral("%1|null|1").arg(paracetamol)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(registration(c.make()), c.want);
    }

    // A producer named and only goods without producer of that name: the database variable decides.
    for (int withProducers : {1, 0}) {
        SCOPED_TRACE(withProducers);
        // The variable must be set before the insert, since the row is registered at that moment.
        // With 1 the goods without a producer are passed over and coalesce gives 0; with 0 the
        // name alone is enough and the row gets noProducer.
        Exec(QStringLiteral("update db_vars set goods_with_producers = :v"), {withProducers});
        const qint64 id = row(QStringLiteral("НО ШПА"), QStringLiteral("Хиноин"), null, null);
        EXPECT_EQ(Value(QStringLiteral("select coalesce(id_goods, 0) from prices_rows where id = :id"), {id}).toInt64(),
                  withProducers == 1 ? 0 : noProducer);
    }

    // The outside link removed: registering again drops the goods and logs the old registration.
    const qint64 viaQt = row(QStringLiteral("Парацетамол таб"), null, null, null, qt);
    // The row above was inserted while the link still existed, so it starts out registered to
    // paracetamol and has something to lose.
    Exec(QStringLiteral("delete from goods_qt_join where id = :id"), {link});
    // Counted after the insert, so that mid() below leaves only the entries written by the update.
    const qint64 logsBefore = Value(QStringLiteral("select count(*) from prices_rows_logs where id_prices_rows = :id"), {viaQt}).toInt64();
    // Assigning id to itself changes no value but still fires the row's update trigger, which
    // registers the row again.
    Exec(QStringLiteral("update prices_rows set id = id where id = :id"), {viaQt});
    // The goods go, but the tag stays 1.
    EXPECT_EQ(registration(viaQt), QStringLiteral("null|null|1"));
    EXPECT_EQ(Rows(QStringLiteral("select id_goods, id_goods_qt_tag from prices_rows_logs where id_prices_rows = :id"), {viaQt}).mid(int(logsBefore)),
              QStringList{QStringLiteral("%1|1").arg(paracetamol)});

    // The update of id above went through on this same row, so it is the change of name_original
    // that is refused.
    const QString refused = Refusal([&] { Exec(QStringLiteral("update prices_rows set name_original = 'x' where id = :id"), {viaQt}); });
    EXPECT_TRUE(refused.contains(QStringLiteral("Строки прайс-листа не изменяются: меняются только цены и регистрация")))
        << refused.toStdString();
}

// Only the header is updated here, never the row. The discount is a percentage added to the price,
// so a positive one raises it: 100 with 10 gives 110, and with -5 gives 95.
TEST_F(purchasing, EffectivePriceFollowsTheHeadersDiscount)
{
    const qint64 h = Header(Supplier());
    const qint64 id = Id(QStringLiteral("insert into prices_rows (id_prices_headers, name_original, price) values (:h, 'x', 100) "
                                        "returning id"),
                         {h});
    auto discounted = [&] {
        // Read as text, so the comparison is exact and includes the four decimals.
        return Value(QStringLiteral("select cast(price_discount as varchar(20)) from prices_rows where id = :id"), {id}).toString();
    };
    EXPECT_EQ(discounted(), QStringLiteral("100.0000"));
    // 2.346 shows the rounding to two places: 102.346 becomes 102.35. The sequence also shows that
    // each result starts from price and not from the previous result: -5 applied to 110 would give
    // 104.5.
    const std::pair<double, const char *> cases[] = {{10, "110.0000"}, {-5, "95.0000"}, {2.346, "102.3500"}, {0, "100.0000"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        Exec(QStringLiteral("update prices_headers set discount = :d where id = :h"), {c.first, h});
        EXPECT_EQ(discounted(), QString::fromLatin1(c.second));
    }
}

// Punctuation and signs act as blanks, runs of blanks shrink to one and the ends are trimmed. Ё
// becomes Е, yet È and Û keep their accents. When nothing is left, and also for empty or null
// input, the result is '-' and never null.
TEST_F(purchasing, NamesNormaliseToLettersDigitsAndSingleBlanks)
{
    const std::pair<Variant, const char *> cases[] = {
        {QStringLiteral("Аспирин 500"), "АСПИРИН 500"},
        {QStringLiteral("  аспирин-C, (500мг) №10 «ёлка» "), "АСПИРИН C 500МГ 10 ЕЛКА"},
        {QStringLiteral("Crème\tBrûlée®"), "CRÈME BRÛLÉE"},
        {QStringLiteral(" .,- "), "-"},
        {QString(), "-"},
        {Variant::null(), "-"},
    };
    for (const char *proc : {"get_normalize_name", "get_normalize_name_goods", "get_normalize_name_producer", "get_normalize_name_country"})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(proc) + " " + (c.first.isNull() ? std::string("null") : c.first.toString().toStdString()));
            // The procedure name is put into the SQL text because an identifier can't be bound;
            // the tested name is bound, so null arrives as a real SQL null.
            EXPECT_EQ(Value(QStringLiteral("select result from %1(:n)").arg(QString::fromLatin1(proc)), {c.first}).toString(),
                      QString::fromUtf8(c.second));
        }
    // The books keep the normalised names of producers and countries.
    const qint64 p = Id(QStringLiteral("insert into producers (name) values ('Bayer-AG') returning id"));
    // name_norm is read only after this update, so the check fails if the column is filled on
    // insert alone.
    Exec(QStringLiteral("update producers set name = 'Хиноин, ЗАО' where id = :p"), {p});
    EXPECT_EQ(Value(QStringLiteral("select name_norm from producers where id = :p"), {p}).toString(), QStringLiteral("ХИНОИН ЗАО"));
}
