// The rejected-series register in the database: normalisers, word helpers, the matching, the
// stored lot results, the registration, the type names, service columns and logs.
#include "BadSeriesFixture.h"

namespace {

// Position matters: the text for match type n sits at index n - 1. The wording must equal what
// get_typename_bs returns, since both the TypeNames test and the expected hits are built from it.
const QStringList kTypeNames = {
    QStringLiteral("Код товара, код производителя и серия в браке"),
    QStringLiteral("Код товара и серия в браке"),
    QStringLiteral("Код товара, код производителя и похожая серия в браке"),
    QStringLiteral("Код товара и похожая серия в браке"),
    QStringLiteral("Код товара, код производителя и все серии в браке"),
    QStringLiteral("Похожее наименование (первое слово) и серия в браке"),
    QStringLiteral("Штрихкод и серия в браке"),
    QStringLiteral("Штрихкод и все серии в браке"),
};

QString TypeName(int type) { return kTypeNames.at(type - 1); }

} // namespace

TEST_F(registers_BadSeries, SeriesNormaliserAndStoredNormalForms)
{
    // Letters go to upper case, and blanks and punctuation drop out: "№ 5/1." gives 51. Text made
    // of hyphens alone becomes a single hyphen instead of nothing, while blanks alone give null.
    struct Case { QString in; QString out; } cases[] = {
        {QStringLiteral("ab 12-34"), QStringLiteral("AB1234")},
        {QStringLiteral("все серии"), QStringLiteral("ВСЕСЕРИИ")},
        {QStringLiteral("Все"), QStringLiteral("ВСЕ")},
        {QStringLiteral("-"), QStringLiteral("-")},
        {QStringLiteral("--"), QStringLiteral("-")},
        {QStringLiteral("   "), QStringLiteral("null")},
        {QStringLiteral("№ 5/1."), QStringLiteral("51")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        EXPECT_EQ(Rows(QStringLiteral("select result from get_normalize_series(:s)"), {S(c.in)}),
                  QStringList{c.out});
    }
    const qint64 l = Letter(QStringLiteral("2024-01-10"));
    const qint64 s = Series(l, QStringLiteral("Аспирин-С, табл."), QStringLiteral("ab 12-34"));
    // The expected name comes from the database's own normaliser, so this checks that inserting
    // the series stores the normal form, not what that form looks like.
    const QString goodsNorm = Value(QStringLiteral("select result from get_normalize_name_goods('Аспирин-С, табл.')")).toString();
    EXPECT_EQ(Rows(QStringLiteral("select serianorm, name_norm from bad_series where id = :id"), {V(s)}),
              QStringList{QStringLiteral("AB1234|") + goodsNorm});
    // The normal form has to follow a later change of the series too: x-9 is stored as X9.
    Exec(QStringLiteral("update bad_series set seria = 'x-9' where id = :id"), {V(s)});
    EXPECT_EQ(Value(QStringLiteral("select serianorm from bad_series where id = :id"), {V(s)}).toString(), QStringLiteral("X9"));
}

TEST_F(registers_BadSeries, WordsAndSimilarCount)
{
    // The second argument is a set of separator characters. In "  ab,, cd e " the words begin at
    // characters 3, 8 and 11, counted from 1, and neighbouring separators yield no empty word.
    EXPECT_EQ(Rows(QStringLiteral("select result, result_startpos, result_word_number from get_words(:s, :d)"),
                   {S(QStringLiteral("  ab,, cd e ")), S(QStringLiteral(" ,"))}),
              (QStringList{QStringLiteral("ab|3|1"), QStringLiteral("cd|8|2"), QStringLiteral("e|11|3")}));
    EXPECT_TRUE(Rows(QStringLiteral("select result from get_words(' , ', ' ,')")).isEmpty());

    // With full set, words pair when they are equal; without it a shared beginning is enough, as
    // КАРД for КАРДИО. With norm set, case and the comma stop mattering.
    struct Case { const char *n1; const char *n2; bool full; bool norm; int cnt; } cases[] = {
        {"АСПИРИН КАРДИО", "АСПИРИН КАРДИО", true, false, 2},
        {"АСПИРИН КАРДИО", "АСПИРИН КАРДИО", false, false, 2},
        {"АСПИР КАРД", "АСПИРИН КАРДИО", false, false, 2},
        {"АСПИР КАРД", "АСПИРИН КАРДИО", true, false, 0},
        // neither first word pairs: the count is dropped
        {"ТАБЛ КАРДИО", "ПОРОШОК КАРДИО", false, false, 0},
        // one word may pair with several
        {"КАРД", "КАРДИО КАРДИОМАГНИЛ", false, false, 2},
        {"аспирин, кардио", "АСПИРИН КАРДИО", true, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2 full %3 norm %4").arg(QString::fromUtf8(c.n1), QString::fromUtf8(c.n2)).arg(c.full).arg(c.norm).toStdString());
        EXPECT_EQ(Value(QStringLiteral("select get_similar_cnt(:a, :b, %1, %2) from rdb$database")
                            .arg(c.full ? "true" : "false", c.norm ? "true" : "false"),
                        {S(QString::fromUtf8(c.n1)), S(QString::fromUtf8(c.n2))})
                      .toInt(),
                  c.cnt);
    }
}

TEST_F(registers_BadSeries, TypeNames)
{
    QStringList all;
    for (int i = 1; i <= 8; ++i)
        all << QStringLiteral("%1|%2").arg(i).arg(TypeName(i));
    // Leaving the argument out and passing 0 both list the eight types.
    EXPECT_EQ(Rows(QStringLiteral("select result_type, result_name from get_typename_bs")), all);
    EXPECT_EQ(Rows(QStringLiteral("select result_type, result_name from get_typename_bs(0)")), all);
    EXPECT_EQ(Rows(QStringLiteral("select result_type, result_name from get_typename_bs(7)")), QStringList{all[6]});
    // An unknown number gives one row with type 0 and an empty name, not an empty result.
    EXPECT_EQ(Rows(QStringLiteral("select result_type, result_name from get_typename_bs(9)")), QStringList{QStringLiteral("0|")});
    EXPECT_EQ(Rows(QStringLiteral("select result_type, result_name from get_typename_bs(-1)")), QStringList{QStringLiteral("0|")});
}

// The records are arranged so that a case can reach a given step of the matching, and the expected
// type shows which step answered. Types 7 and 8 go through the barcode, 1 to 5 through goods
// registrations and 6 through the name.
TEST_F(registers_BadSeries, MatchingSteps)
{
    const qint64 jan = Letter(QStringLiteral("2024-01-10"));
    const qint64 feb = Letter(QStringLiteral("2024-02-10"));
    const qint64 prod = Producer(QStringLiteral("Фарм"));
    const qint64 other = Producer(QStringLiteral("Другой"));

    // barcode and exact series, the goods registered too
    const qint64 gBar = Goods(QStringLiteral("Бармаркин"));
    // Both ways in are open here, barcode and registration, so type 7 in the first case shows that
    // the barcode takes precedence over the goods.
    const qint64 sBar = Series(jan, QStringLiteral("Бармаркин"), QStringLiteral("B-1"), S(QStringLiteral("4600000000017")));
    Reg(sBar, gBar, V(prod));
    // synonym group: A and B share group 77, series registered to B only
    const qint64 gA = Goods(QStringLiteral("Группин А"), V(77));
    const qint64 gB = Goods(QStringLiteral("Группин Б"), V(77));
    // Registered to gB alone, so a search by gA can reach it just through group 77.
    const qint64 sGrp = Series(jan, QStringLiteral("Группин"), QStringLiteral("G1"));
    Reg(sGrp, gB, V(prod));
    // similar series
    const qint64 gSim = Goods(QStringLiteral("Симилин"));
    // The stored AB123 lies inside AB12345 and itself contains B12, so both directions of
    // similarity are covered.
    const qint64 sSim = Series(jan, QStringLiteral("Симилин"), QStringLiteral("AB123"));
    Reg(sSim, gSim, V(prod));
    // every series, with a barcode too
    const qint64 gAll = Goods(QStringLiteral("Всесерин"));
    // The words "все серии" stand for the whole output: a search for ZZ9 hits although no such
    // series is stored. Goods alone are not enough for it; the producer or the barcode must fit
    // too.
    const qint64 sAll = Series(jan, QStringLiteral("Всесерин"), QStringLiteral("все серии"), S(QStringLiteral("4601111111111")));
    Reg(sAll, gAll, V(prod));
    // two letters
    const qint64 gTwo = Goods(QStringLiteral("Двоин"));
    // Inserted before the January one, so the February hit comes from the letter's date and not
    // from the order of insertion.
    const qint64 sFeb = Series(feb, QStringLiteral("Двоин"), QStringLiteral("D1"));
    const qint64 sJan = Series(jan, QStringLiteral("Двоин"), QStringLiteral("D1"));
    Reg(sJan, gTwo);
    Reg(sFeb, gTwo);
    // names only (no registrations)
    const qint64 sLong = Series(jan, QStringLiteral("Парацетамоя табл"), QStringLiteral("P1"));
    const qint64 sShort = Series(jan, QStringLiteral("Ношпа"), QStringLiteral("N1"));
    // Shares just "нош" with the searched "ношп". If a four-letter word lost its last letter
    // before the comparison, this series would be hit, and the case expects a miss.
    Series(jan, QStringLiteral("Ношик"), QStringLiteral("N2"));
    const qint64 gLong = Goods(QStringLiteral("Парацетамол 500"));
    const qint64 gNone = Goods(QStringLiteral("Ничего"));

    // "group, another producer" shows the fallback: the producer does not fit, so type 1 gives way
    // to type 2. The last case passes a barcode and series that sBar has, yet expects a miss,
    // because with neither goods nor a name the search finds nothing.
    struct Case { const char *what; Variant goods, producer, seria, name, barcode, gtin; QString expected; } cases[] = {
        {"barcode beats goods", V(gBar), V(prod), S("b1"), N(), S("4600000000017"), N(), Hit(7, sBar, TypeName(7))},
        {"goods without barcode", V(gBar), V(prod), S("b1"), N(), N(), N(), Hit(1, sBar, TypeName(1))},
        {"GTIN less its first character", V(gBar), N(), S("B 1"), N(), N(), S("04600000000017"), Hit(7, sBar, TypeName(7))},
        {"group, no producer", V(gA), N(), S("g1"), N(), N(), N(), Hit(2, sGrp, TypeName(2))},
        {"group, the registration's producer", V(gA), V(prod), S("g1"), N(), N(), N(), Hit(1, sGrp, TypeName(1))},
        {"group, another producer", V(gA), V(other), S("g1"), N(), N(), N(), Hit(2, sGrp, TypeName(2))},
        {"longer searched series, producer", V(gSim), V(prod), S("AB12345"), N(), N(), N(), Hit(3, sSim, TypeName(3))},
        {"longer searched series", V(gSim), N(), S("AB12345"), N(), N(), N(), Hit(4, sSim, TypeName(4))},
        {"shorter searched series, producer", V(gSim), V(prod), S("B12"), N(), N(), N(), Hit(3, sSim, TypeName(3))},
        {"shorter searched series", V(gSim), N(), S("B12"), N(), N(), N(), Hit(4, sSim, TypeName(4))},
        {"every series with producer", V(gAll), V(prod), S("ZZ9"), N(), N(), N(), Hit(5, sAll, TypeName(5))},
        {"every series through the barcode", N(), N(), S("ZZ9"), S("x"), S("4601111111111"), N(), Hit(8, sAll, TypeName(8))},
        {"every series, goods alone", V(gAll), N(), S("ZZ9"), N(), N(), N(), QStringLiteral("0|null|null")},
        {"every series, Null series", V(gAll), V(prod), N(), N(), N(), N(), Hit(5, sAll, TypeName(5))},
        {"the later letter wins", V(gTwo), N(), S("D1"), N(), N(), N(), Hit(2, sFeb, TypeName(2))},
        {"first word of 11 letters by its first 10", V(gLong), N(), S("p1"), N(), N(), N(), Hit(6, sLong, TypeName(6))},
        {"first word of 4 letters whole", N(), N(), S("N1"), S("ношп"), N(), N(), Hit(6, sShort, TypeName(6))},
        {"first word of 4 letters keeps its last letter", N(), N(), S("N2"), S("ношп"), N(), N(), QStringLiteral("0|null|null")},
        {"name alone in lower case", N(), N(), S("p-1"), S("парацетамол"), N(), N(), Hit(6, sLong, TypeName(6))},
        {"nothing matches", V(gNone), V(prod), S("Q1"), S("ничего"), S("123"), S("0123"), QStringLiteral("0|null|null")},
        {"no goods and no name, barcode given", N(), N(), S("b1"), N(), S("4600000000017"), N(), QStringLiteral("0|null|null")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Find(c.goods, c.producer, c.seria, c.name, c.barcode, c.gtin), c.expected);
    }

    // A miss leaves every other result Null and the word count 0; a hit fills the series and
    // its letter.
    EXPECT_EQ(Rows(QStringLiteral("select * from find_in_bad_series(:g, null, 'Q1')"), {V(gNone)}),
              QStringList{QStringLiteral("0|null|null|null|null|null|null|null|null|null|null|null|null|null|0")});
    // The search text b1 is found through the normal form, while the result gives the series as it
    // was entered, B-1. The word count is 0 since goods were matched, not names.
    EXPECT_EQ(Rows(QStringLiteral("select result_name, result_seria, result_barcode, result_param, result_id_letter, "
                                  "cast(result_date_doc_letter as varchar(10)), result_word_count from find_in_bad_series(:g, :p, 'b1')"),
                   {V(gBar), V(prod)}),
              QStringList{QStringLiteral("Бармаркин|B-1|4600000000017|Несоответствие|%1|2024-01-10|0").arg(jan)});
}

TEST_F(registers_BadSeries, WordRule)
{
    const qint64 l = Letter(QStringLiteral("2024-01-10"));
    const qint64 s = Series(l, QStringLiteral("Кардио Магнил Форте"), QStringLiteral("W1"));
    // At 50 percent a three-word name needs 1.5 pairs, which counts as 2. The case "магнил" shows
    // that a one-word name with a single pair is a miss as well.
    SetDbVar(QStringLiteral("bs_find_percent"), V(50));
    struct Case { const char *name; int type; } cases[] = {
        {"кардио магнил форте", 6},   // three words, 2 needed, 3 pair
        {"кардио магнил", 6},         // two pair
        {"кардио таблетки порошок", 0}, // one pairs
        {"магнил", 0},                // one word pairs once: below 2
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Find(N(), N(), S("W1"), S(QString::fromUtf8(c.name))),
                  c.type ? Hit(6, s, TypeName(6)) : QStringLiteral("0|null|null"));
    }
    // A one-word name reaches 2 when its word pairs with two words of the stored name.
    const qint64 s2 = Series(l, QStringLiteral("Дуо Дуолин"), QStringLiteral("W2"));
    EXPECT_EQ(Find(N(), N(), S("W2"), S(QStringLiteral("ДУО"))), Hit(6, s2, TypeName(6)));
}

TEST_F(registers_BadSeries, LiveRule)
{
    const qint64 l = Letter(QStringLiteral("2024-01-10"));
    const qint64 repeal = Letter(QStringLiteral("2024-03-01"), QStringLiteral("Отмена"));
    const qint64 g = Goods(QStringLiteral("Отменин"));
    const qint64 s = Series(l, QStringLiteral("Отменин"), QStringLiteral("R1"));
    Reg(s, g);
    // Shows first that the series is found at all; otherwise the misses below would prove nothing.
    EXPECT_EQ(Find(V(g), N(), S("R1")), Hit(2, s, TypeName(2)));
    // A repeal letter takes the series out of the matching, though its registration and its own
    // letter are unchanged.
    Exec(QStringLiteral("update bad_series set id_bad_s_letters_repeal = :r where id = :s"), {V(repeal), V(s)});
    EXPECT_EQ(Find(V(g), N(), S("R1")), QStringLiteral("0|null|null"));
    Exec(QStringLiteral("insert into bad_series_repeal_check (id, comments) values (:s, 'ok')"), {V(s)});
    EXPECT_EQ(Find(V(g), N(), S("R1")), QStringLiteral("0|null|null")) << "confirmation not needed: repeal wins";
    SetDbVar(QStringLiteral("bs_repeal_need_confirm"), V(1));
    EXPECT_EQ(Find(V(g), N(), S("R1")), Hit(2, s, TypeName(2)));
    Exec(QStringLiteral("delete from bad_series_repeal_check where id = :s"), {V(s)});
    EXPECT_EQ(Find(V(g), N(), S("R1")), QStringLiteral("0|null|null"));
}

TEST_F(registers_BadSeries, SaveCardsBs)
{
    const qint64 l = Letter(QStringLiteral("2024-01-10"));
    const qint64 s = Series(l, QStringLiteral("Лотин"), QStringLiteral("L1"));
    const qint64 g = Goods(QStringLiteral("Лотин"));
    const qint64 card = Card(g, QStringLiteral("L1"));
    // The result tells what happened to the card's row in cards_bs: 1 for inserted, 2 for updated,
    // 0 for unchanged, -1 for deleted. The calls below run in sequence, and their expected results
    // depend on the row left by the call before.
    const QString save = QStringLiteral("select result from save_cards_bs(:c, :s, :t)");
    const QString rowSql = QStringLiteral("select id_bad_series, bs_type, bs_typename from cards_bs where id_cards = :c");

    EXPECT_EQ(Exec(save, {V(card), V(s), V(1)}).toInt(), 1);
    EXPECT_EQ(Rows(rowSql, {V(card)}), QStringList{QStringLiteral("%1|1|%2").arg(s).arg(TypeName(1))});
    EXPECT_EQ(Exec(save, {V(card), V(s), V(1)}).toInt(), 0);
    EXPECT_EQ(Exec(save, {V(card), V(s), V(2)}).toInt(), 2);
    // The stored name follows the type when the call gives no text of its own.
    EXPECT_EQ(Rows(rowSql, {V(card)}), QStringList{QStringLiteral("%1|2|%2").arg(s).arg(TypeName(2))});
    // Series and type are as stored, so the differing text alone is enough for an update.
    EXPECT_EQ(Exec(QStringLiteral("select result from save_cards_bs(:c, :s, 2, 'свой текст')"), {V(card), V(s)}).toInt(), 2);
    // A null series means the card has no match to keep, and its row goes; a second such call
    // finds nothing to delete and gives 0.
    EXPECT_EQ(Exec(save, {V(card), N(), N()}).toInt(), -1);
    EXPECT_TRUE(Rows(rowSql, {V(card)}).isEmpty());
    EXPECT_EQ(Exec(save, {V(card), N(), N()}).toInt(), 0);
    EXPECT_EQ(Exec(save, {N(), V(s), V(1)}).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from cards_bs")).toInt(), 0);

    EXPECT_EQ(Exec(save, {V(card), V(s), V(1)}).toInt(), 1);
    Exec(QStringLiteral("delete from cards where id = :c"), {V(card)});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from cards_bs")).toInt(), 0);
}

TEST_F(registers_BadSeries, RegisterBadSeries)
{
    const qint64 country = Id(QStringLiteral("insert into countries (name) values ('Россия') returning id"));
    const qint64 prod = Producer(QStringLiteral("Фармстандарт"), V(country));
    const qint64 g1 = Goods(QStringLiteral("Регин табл"), N(), V(prod));
    const qint64 l = Letter(QStringLiteral("2024-01-10"));
    // Producer and country are given as text, with no IDs, so the registration has to find the
    // goods and the producer by these names.
    const qint64 s = Id(QStringLiteral("insert into bad_series (id_bad_s_letters, name, form, name_producers, "
                                       "name_countries, seria) values (:l, 'Регин', 'табл', 'Фармстандарт', 'Россия', "
                                       "'S1') returning id"),
                        {V(l)});
    // At 1 goods are tied to their own producer, which is why g1 was created with prod.
    SetDbVar(QStringLiteral("goods_with_producers"), V(1));
    const QString reg = QStringLiteral("select result_count from register_bad_series(:id, :chk)");
    const QString count = QStringLiteral("select count(*) from bad_series_reg where id_bad_series = :id");
    // The number of rows is not fixed by the test, which asks for at least one and for agreement
    // between the returned count and the table. Later steps are measured against n.
    const int n = Exec(reg, {V(s), V(1)}).toInt();
    EXPECT_GE(n, 1);
    EXPECT_EQ(Value(count, {V(s)}).toInt(), n);
    EXPECT_EQ(Rows(QStringLiteral("select distinct id_goods, id_producers from bad_series_reg where id_bad_series = :id"),
                   {V(s)}),
              QStringList{QStringLiteral("%1|%2").arg(g1).arg(prod)});
    // The second argument guards against duplicates: 1 leaves out rows already present and adds
    // nothing, while 0 writes the same number of rows again and makes 2 * n.
    EXPECT_EQ(Exec(reg, {V(s), V(1)}).toInt(), 0);
    EXPECT_EQ(Value(count, {V(s)}).toInt(), n);
    EXPECT_EQ(Exec(reg, {V(s), V(0)}).toInt(), n);
    EXPECT_EQ(Value(count, {V(s)}).toInt(), 2 * n);

    // Without the producer tie a goods without a producer is crossed with the producers found.
    const qint64 g2 = Goods(QStringLiteral("Бинпрод"));
    const qint64 s2 = Id(QStringLiteral("insert into bad_series (id_bad_s_letters, name, name_producers, "
                                        "name_countries, seria) values (:l, 'Бинпрод', 'Фармстандарт', 'Россия', 'S2') "
                                        "returning id"),
                         {V(l)});
    SetDbVar(QStringLiteral("goods_with_producers"), V(0));
    Exec(reg, {V(s2), V(1)});
    EXPECT_TRUE(Rows(QStringLiteral("select id_goods, id_producers, id_countries from bad_series_reg where id_bad_series = :id "
                                    "and id_producers is not null"),
                     {V(s2)})
                    .contains(QStringLiteral("%1|%2|%3").arg(g2).arg(prod).arg(country)));

    // A name the goods search cannot read writes nothing.
    const qint64 s3 = Id(QStringLiteral("insert into bad_series (id_bad_s_letters, name, seria) values (:l, '...', 'S3') "
                                        "returning id"),
                         {V(l)});
    EXPECT_EQ(Exec(reg, {V(s3), V(1)}).toInt(), 0);
    EXPECT_EQ(Value(count, {V(s3)}).toInt(), 0);
}

TEST_F(registers_BadSeries, ServiceColumnsLogsAndKeys)
{
    // The session variable is where the database takes the user from, so it is set before the
    // first insert; 42 must then appear in the record and in its log.
    Exec(QStringLiteral("select rdb$set_context('USER_SESSION', 'ID_DB_USERS', '42') from rdb$database"));
    const qint64 l = Letter(QStringLiteral("2024-01-10"));
    const qint64 s = Series(l, QStringLiteral("Логин"), QStringLiteral("A1"));
    // Before the two storage settings below are made, id_global is simply the ID.
    EXPECT_EQ(Rows(QStringLiteral("select id_db_users, id_global, iif(sid is not null, 1, 0), iif(regdt is not null, 1, 0) from bad_series "
                                  "where id = :id"),
                   {V(s)}),
              QStringList{QStringLiteral("42|%1|1|1").arg(s)});

    // id_global is now the ID times cnt_storages plus stid: ID 10 would give 10 * 3 + 2 = 32. As
    // long as stid stays below cnt_storages and differs between storages, their numbers cannot
    // collide.
    SetDbVar(QStringLiteral("cnt_storages"), V(3));
    SetDbVar(QStringLiteral("stid"), V(2));
    const qint64 s2 = Series(l, QStringLiteral("Логин"), QStringLiteral("A2"));
    EXPECT_EQ(Value(QStringLiteral("select id_global from bad_series where id = :id"), {V(s2)}).toInt64(), s2 * 3 + 2);

    Exec(QStringLiteral("update bad_series set seria = 'A9' where id = :id"), {V(s)});
    // One row although two series were inserted: inserts are not logged. An update logs the old
    // series, with old_id and new_id equal.
    EXPECT_EQ(Rows(QStringLiteral("select old_id, new_id, old_seria, id_db_users from bad_series_logs")),
              QStringList{QStringLiteral("%1|%1|A1|42").arg(s)});
    const qint64 g = Goods(QStringLiteral("Логин"));
    Reg(s, g);
    Exec(QStringLiteral("insert into bad_series_repeal_check (id) values (:s)"), {V(s)});
    Exec(QStringLiteral("delete from bad_series where id = :id"), {V(s)});
    // A delete leaves new_id null and logs the last value, A9, not the first one.
    EXPECT_EQ(Rows(QStringLiteral("select old_id, new_id, old_seria from bad_series_logs where new_id is null")),
              QStringList{QStringLiteral("%1|null|A9").arg(s)});
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_reg")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_repeal_check")).toInt(), 0);
    // The registration removed along with its series leaves a delete entry of its own.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_reg_logs where new_id is null")).toInt(), 1);

    // A series needs a letter that exists: null is refused, and so is an ID with no letter behind
    // it.
    EXPECT_ANY_THROW(Exec(QStringLiteral("insert into bad_series (id_bad_s_letters, seria) values (null, 'X')")));
    EXPECT_ANY_THROW(Exec(QStringLiteral("insert into bad_series (id_bad_s_letters, seria) values (-5, 'X')")));
}
