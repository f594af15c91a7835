// The price-list cross report: rows, best prices, percentages (checked against python3's
// arithmetic), headings, detail by producer and the refusal without lists.
#include "PriceFixture.h"

#include "Field.h"
#include "PricesCross.h"
#include "Rounding.h"

#include <QProcess>
#include <algorithm>

namespace {

// Runs the cross report over three small price lists and compares its rows, flattened to text,
// with prices and percentages worked out beforehand. SetUp fills the lists; Report runs
// TPricesCross into the shared data set CDS and reads it back, so the style and heading checks
// look at whatever the last Report left there. The header ids in A, B and C also form the field
// names: PRICE and PERCENT_PLUS followed by the id. The second test adds forty goods and has
// python3 recompute the percentages.
class PricesCrossTest : public PriceTest
{
protected:
    void SetUp() override
    {
        PriceTest::SetUp();
        // The expected percentages are exact to one decimal, so the rounding mode is pinned before
        // a report runs.
        setDefaultRoundMode(0);
        Exec(QStringLiteral("update db_vars set goods_with_producers = 0"));
        A = Header(Supplier(QStringLiteral("Альфа")), QStringLiteral("A"));
        B = Header(Supplier(QStringLiteral("Бета")), QStringLiteral("B"));
        C = Header(Supplier(QStringLiteral("Гамма")), QString());
        // Goods and producers go in ahead of the price rows, which refer to them by name and carry
        // no ids.
        G1 = Goods(QStringLiteral("Аспирин"));
        G2 = Goods(QStringLiteral("Анальгин"));
        G3 = Goods(QStringLiteral("Цитрамон"));
        P1 = Id(QStringLiteral("insert into producers (name) values ('Завод Один') returning id"));
        P2 = Id(QStringLiteral("insert into producers (name) values ('Завод Два') returning id"));
        Row(A, QStringLiteral("Аспирин"), QString(), 100);
        Row(B, QStringLiteral("Аспирин"), QString(), 100);
        Row(C, QStringLiteral("Аспирин"), QString(), 120);
        Row(C, QStringLiteral("Аспирин"), QString(), 130); // a dearer row of the same list
        // A price of 0 counts as no price: the report shows "-" here and takes 50, not 0, as the
        // best price.
        Row(A, QStringLiteral("Анальгин"), QString(), 0);
        Row(B, QStringLiteral("Анальгин"), QString(), 50);
        Row(C, QStringLiteral("Анальгин"), QString(), 55.55);
        Row(B, QStringLiteral("Цитрамон"), QStringLiteral("Завод Один"), 70);
        Row(B, QStringLiteral("Цитрамон"), QStringLiteral("Завод Два"), 75);
        Row(A, QStringLiteral("Цитрамон"), QStringLiteral("Завод Два"), 80);
        // No goods record has this name, so the unfiltered report must come out without a row for
        // it.
        Row(A, QStringLiteral("Неизвестный"), QString(), 1);
    }
    qint64 Goods(const QString &name) { return Id(QStringLiteral("insert into goods (name) values (:n) returning id"), {name}); }
    void Row(qint64 h, const QString &name, const QString &producer, double price)
    {
        // An empty producer is stored as null, which keeps "no producer named" apart from a
        // producer that is named but unknown.
        Exec(QStringLiteral("insert into prices_rows (id_prices_headers, name_original, name_producer_original, price) "
                            "values (:h, :n, :p, :pr)"),
             {h, name, producer.isEmpty() ? Variant::null() : Variant(producer), price});
    }
    // Each row: name|producer|price A|% A|price B|% B|price C|% C.
    QStringList Report(bool byProducer, const QString &nameFilter = QString())
    {
        TPricesCrossParams p;
        p.Headers = {A, B, C};
        p.DetailByProducer = byProducer;
        p.NameFilter = nameFilter;
        p.Progress = true;
        EXPECT_TRUE(TPricesCross::Run(&CDS, p, nullptr));
        QStringList out;
        for (CDS.First(); !CDS.Eof(); CDS.Next()) {
            QStringList cols{CDS.FieldByName(QStringLiteral("NAME"))->AsString(), CDS.FieldByName(QStringLiteral("NAME_PRODUCER"))->AsString()};
            for (qint64 h : {A, B, C}) {
                Field *pr = CDS.FieldByName(QStringLiteral("PRICE%1").arg(h));
                // A missing price prints as "-" while its percentage prints as 0, so a list
                // without the item gives "-|0".
                cols << (pr->IsNull() ? QStringLiteral("-") : QString::number(pr->AsFloat()));
                cols << QString::number(CDS.FieldByName(QStringLiteral("PERCENT_PLUS%1").arg(h))->AsFloat());
            }
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
    qint64 A = 0, B = 0, C = 0, G1 = 0, G2 = 0, G3 = 0, P1 = 0, P2 = 0;
    MemDataSet CDS;
};

using purchasing_PricesCross = PricesCrossTest;

} // namespace

TEST_F(purchasing_PricesCross, BestPricesPercentagesAndProducers)
{
    // Анальгин: 55.55 / 50 is 11.1% above the best. Аспирин: list C counts with its cheaper row,
    // 120 and not 130, hence 20%. Цитрамон: 80 / 70 gives 14.29, rounded to 14.3.
    EXPECT_EQ(Report(false), (QStringList{QStringLiteral("Анальгин||-|0|50|0|55.55|11.1"), QStringLiteral("Аспирин||100|0|100|0|120|20"),
                                          QStringLiteral("Цитрамон||80|14.3|70|0|-|0")}));
    // Both lists at the lowest price are the best; a missing price never is.
    TCrossStyleInput style;
    // Report leaves the cursor past the last row, and the cell style is taken from the current
    // row, so the row has to be located first.
    CDS.Locate(QStringLiteral("NAME"), Variant(QStringLiteral("Аспирин")));
    for (qint64 h : {A, B, C})
        EXPECT_EQ(PricesCrossCellStyle(CDS, QStringLiteral("PRICE%1").arg(h), style).BestPrice, h != C) << h;
    CDS.Locate(QStringLiteral("NAME"), Variant(QStringLiteral("Анальгин")));
    EXPECT_FALSE(PricesCrossCellStyle(CDS, QStringLiteral("PRICE%1").arg(A), style).BestPrice);
    EXPECT_TRUE(PricesCrossCellStyle(CDS, QStringLiteral("PRICE%1").arg(B), style).Bold);

    // By producer: one row per registered producer, each comparing that producer's rows.
    QStringList byProducer = Report(true, QStringLiteral("Цитрамон"));
    // Both rows share one name, so their order is not part of the check; sorting puts "Завод Два"
    // before "Завод Один".
    byProducer.sort();
    // The best price is found within one producer: 80 is compared with 75 (6.7%), not with the 70
    // that list B asks for the other producer's goods.
    EXPECT_EQ(byProducer,
              (QStringList{QStringLiteral("Цитрамон|Завод Два|80|6.7|75|0|-|0"), QStringLiteral("Цитрамон|Завод Один|-|0|70|0|-|0")}));

    // The filter text is bound, also in the count.
    const QString quote = QStringLiteral("Аспи'рин");
    EXPECT_TRUE(Report(false, quote).isEmpty());
    TPricesCrossParams p;
    p.Headers = {A};
    p.NameFilter = quote;
    EXPECT_FALSE(TPricesCross::CountSQL(p).contains(quote));
    EXPECT_FALSE(TPricesCross::BlockSQL(p).contains(quote));
}

TEST_F(purchasing_PricesCross, PercentagesEqualAPlainRecomputation)
{
    // Random prices in three lists; python3 computes the percentages on its own.
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("Товар %1").arg(i);
        Goods(name);
        QStringList prices;
        for (qint64 h : {A, B, C}) {
            // Prices follow from i and the header id in steps of 0.25: i = 1 with id 2 gives (37 +
            // 22) / 4 + 1 = 15.75. Where i divides by 7 the added 1 is left out, so a zero price
            // is possible there.
            const double price = ((i * 37 + int(h) * 11) % 500) / 4.0 + (i % 7 == 0 ? 0 : 1);
            Row(h, name, QString(), price);
            prices << QString::number(price, 'f', 4);
        }
        lines << prices.join(QLatin1Char(' '));
    }
    // The filter keeps the goods made in SetUp out of the comparison.
    const QStringList ours = Report(false, QStringLiteral("Товар"));
    QStringList oursPct;
    for (const QString &r : ours) {
        const QStringList c = r.split(QLatin1Char('|'));
        // After the split, positions 3, 5 and 7 are the percentages of A, B and C, the same order
        // in which the prices were written to the input lines.
        oursPct << QStringList{c[3], c[5], c[7]}.join(QLatin1Char(' '));
    }
    QProcess py;
    // The script scales prices to whole ten-thousandths, takes the lowest positive one as the base
    // and rounds halves up to 0.1. It strips trailing zeros because QString::number prints 20, not
    // 20.0. Its sort has a constant key and keeps the input order.
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys\nfrom decimal import Decimal, ROUND_HALF_UP\nrows=[l.split() for l in sys.stdin.read().strip().split('\\n')]\n"
                             "rows.sort(key=lambda r: 0)\nfor r in rows:\n"
                             "    p=[int((Decimal(x)*10000).to_integral_value(ROUND_HALF_UP)) for x in r]\n"
                             "    nz=[x for x in p if x>0]\n    b=min(nz) if nz else 0\n"
                             "    out=[]\n    for x in p:\n"
                             "        v=(Decimal(x)/Decimal(b)-1)*100 if b and x>b else Decimal(0)\n"
                             "        v=v.quantize(Decimal('0.1'), ROUND_HALF_UP)\n"
                             "        out.append(('%f' % v).rstrip('0').rstrip('.') if v else '0')\n"
                             "    print(' '.join(out))\n")});
    py.write(lines.join(QLatin1Char('\n')).toUtf8());
    // The script reads its input to the end, so without closing the channel it would wait until
    // the timeout.
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(60000));
    QStringList expected = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    // The report is ordered by name; line i of the input is "Товар i".
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("Товар %1").arg(i);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QStringList want;
    // value() gives an empty string when the script printed too few lines, so that shows up as a
    // mismatch below.
    for (const QString &n : sorted)
        want << expected.value(names.indexOf(n));
    EXPECT_EQ(oursPct, want);
}

TEST_F(purchasing_PricesCross, HeadingsAndTheRefusalWithoutLists)
{
    // Run for its effect on CDS: the columns are derived from the fields this report creates.
    Report(false);
    const auto cols = PricesCrossColumns(CDS, [](qint64 id) { return PricesCrossListCaption(id); });
    QStringList titles;
    for (const auto &c : cols)
        titles << c.Title;
    // List C was made without a name, so its caption falls back to the supplier's. The blank after
    // "Цена" in the B and C titles is part of the comparison.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("A|Цена"), QStringLiteral("A|%+"), QStringLiteral("B|Цена "), QStringLiteral("B|%+"),
                                   QStringLiteral("Гамма|Цена "), QStringLiteral("Гамма|%+")}));
    TPricesCrossParams none;
    EXPECT_EQ(Refusal([&] { TPricesCross::Run(&CDS, none, nullptr); }), TPricesCross::NoListText);
}
