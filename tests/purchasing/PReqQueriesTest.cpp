// The request list's and the lines' queries on the real schema, and the value mapping of the
// two dialogs written through the element.
#include "PReqFixture.h"

namespace {

class purchasing_PReqQueries : public PReqTest
{
protected:
    QStringList listed(tp2RefElementPReq &e, const QStringList &cols)
    {
        return Columns(e.SQLText() + QStringLiteral(" order by z.id"), cols);
    }
};

// Reads one request with the list's own statement, as the element did before it read one
// request's lines once for the count and both sums.
class ListStatementElement : public tp2RefElementPReq
{
public:
    QString RecordSQLText() const override { return SQLText(); }
};

// Every value of the element's current request: name, kind and text, in order.
QStringList valuesOf(const tp2RefElementPReq &e)
{
    QStringList out;
    for (int i = 0; i < e.GetValueCount(); ++i) {
        const Variant v = e.GetValue(i);
        out << QStringLiteral("%1=%2:%3").arg(e.GetValueName(i)).arg(int(v.type())).arg(v.isNull() ? QStringLiteral("null") : v.toString());
    }
    return out;
}

} // namespace

TEST_F(purchasing_PReqQueries, OneRequestReadsAsItsListRow)
{
    const qint64 user = Id(QStringLiteral("insert into db_users (name) values ('Иванов') returning id"));
    // Two lines, one with an original price.
    const qint64 full = Preq(A, HA, true, Storage);
    Exec(QStringLiteral("update out_preq set id_db_users = :u, info = 'срочно' where id = :id"), {user, full});
    Line(full, 0, 2, 10.5);
    const qint64 withOriginal = Line(full, 0, 3, 1.25);
    Exec(QStringLiteral("update out_preq_rows set price_original = 2 where id = :id"), {withOriginal});
    // By hand, not ready, without user, storage or lines.
    const qint64 bare = Preq(B, 0, false);
    Exec(QStringLiteral("update out_preq set id_db_users = null where id = :id"), {bare});
    // A line without a price still counts; the sums take the priced lines only.
    const qint64 unpriced = Preq(B, HB, true);
    Line(unpriced, 0, 4, 7);
    const qint64 noPrice = Line(unpriced, 0, 1, 1);
    Exec(QStringLiteral("update out_preq_rows set price = null where id = :id"), {noPrice});
    // Sent, with the most lines.
    const qint64 sent = Preq(A, 0, true);
    for (int q = 1; q <= 5; ++q)
        Line(sent, 0, q, q * 1.5);
    Exec(QStringLiteral("update out_preq set date_sent = current_timestamp where id = :id"), {sent});

    const struct
    {
        qint64 id;
        const char *counted; // ROWS_COUNT|PREQ_SUM|PREQ_SUM_PR
    } cases[] = {{full, "2|24,75|6"}, {bare, "0|null|null"}, {unpriced, "2|28|null"}, {sent, "5|82,5|null"}, {999999, ""}};
    tp2RefElementPReq e;
    ListStatementElement list;
    for (const auto &c : cases) {
        e.SetIDInt(c.id);
        list.SetIDInt(c.id);
        const QStringList got = valuesOf(e);
        EXPECT_EQ(got, valuesOf(list)) << c.id;
        const QString counted = got.isEmpty() ? QString()
                                              : QStringList{e.AsString(QStringLiteral("ROWS_COUNT")),
                                                            e.IsNull(QStringLiteral("PREQ_SUM")) ? QStringLiteral("null")
                                                                                                   : e.AsString(QStringLiteral("PREQ_SUM")),
                                                            e.IsNull(QStringLiteral("PREQ_SUM_PR")) ? QStringLiteral("null")
                                                                                                      : e.AsString(QStringLiteral("PREQ_SUM_PR"))}
                                                    .join(QLatin1Char('|'));
        EXPECT_EQ(counted, QString::fromLatin1(c.counted)) << c.id;
    }
    // The stored sent date is read back the same way after the element writes it.
    e.SetIDInt(full);
    e.SetDateSent(dt::EncodeDate(2026, 3, 1));
    list.SetIDInt(full);
    EXPECT_EQ(valuesOf(e), valuesOf(list));
    EXPECT_EQ(e.DateSent(), dt::EncodeDate(2026, 3, 1));
}

TEST_F(purchasing_PReqQueries, ListSumsCountsAndNames)
{
    const qint64 ready = Preq(A, HA, true, Storage);
    const qint64 user = Id(QStringLiteral("insert into db_users (name) values ('Иванов') returning id"));
    Exec(QStringLiteral("update out_preq set id_db_users = :u where id = :id"), {user, ready});
    Line(ready, 0, 2, 10.5);
    const qint64 l2 = Line(ready, 0, 3, 1.25);
    Exec(QStringLiteral("update out_preq_rows set price_original = 2 where id = :id"), {l2});
    // A request by hand, without user, storage or lines.
    const qint64 hand = Preq(B, 0, false);
    Exec(QStringLiteral("update out_preq set id_db_users = null where id = :id"), {hand});

    tp2RefElementPReq e;
    const QStringList got = listed(e, {"ID", "CAN_USE_TEXT", "NAME_USER", "NAME_ORG", "NAME_STORAGE", "ROWS_COUNT", "PREQ_SUM",
                                       "PREQ_SUM_PR", "CODE_PRICES_HEADERS"});
    EXPECT_EQ(got, (QStringList{QStringLiteral("%1|Готова|Иванов|Альфа|Аптека Север|2|24,75|6|HA").arg(ready),
                                QStringLiteral("%1|Не готова|null|Бета|null|0|null|null|null").arg(hand)}))
        << got.join(QLatin1Char('\n')).toStdString();
}

TEST_F(purchasing_PReqQueries, LinesFromCurrentArchivedAndNoPriceRow)
{
    const qint64 goods = Id(QStringLiteral("insert into goods (name, nds, isliveneed) values ('Но-шпа форте', 10, 1) returning id"));
    const qint64 current = PriceRow(HA, QStringLiteral("Аспирин к/р"), 100);
    const qint64 archived = PriceRow(HA, QStringLiteral("Но-шпа"), 50);
    const qint64 preq = Preq(A, HA, true);
    Line(preq, current, 2, 110, QStringLiteral("Аспирин"));
    Line(preq, archived, 1, 55, QString()); // no own name: the goods' name of the archived row shows
    Line(preq, 0, 4, 7, QStringLiteral("Вата"));
    Exec(QStringLiteral("delete from prices_rows where id = :id"), {archived});
    Exec(QStringLiteral("update prices_rows_del set id_goods = :g where id = :id"), {goods, archived});
    Exec(QStringLiteral("update prices_rows set price = 101 where id = :id"), {current});

    tp2RefElementPReq e;
    QString sql = e.SQLTextDetail();
    sql.replace(QStringLiteral(":id"), QString::number(preq));
    const QStringList got = Columns(sql + QStringLiteral(" order by zr.id"), {"NAME1", "ACTUAL", "NAME_GOODS_PR", "PRICE_PR", "ROW_SUM",
                                                                          "ROW_SUM_PR", "NDS", "ISLIVENEED", "PRICE_CODE"});
    EXPECT_EQ(got, (QStringList{QStringLiteral("Аспирин|1|Аспирин к/р|101|220|202|null|null|C1"),
                           QStringLiteral("Но-шпа форте|0|Но-шпа|50|55|50|10|1|C1"),
                           QStringLiteral("Вата|0|null|null|28|null|null|null|null")}))
        << got.join(QLatin1Char('\n')).toStdString();
}

TEST_F(purchasing_PReqQueries, HeaderDialogMapping)
{
    const qint64 preq = Preq(A, HA, true, Storage);
    tp2RefElementPReq e;
    e.SetIDInt(preq);
    TPReqHeaderDialog d = e.HeaderToDialog();
    EXPECT_EQ(d.ID_ORGS, A);
    EXPECT_EQ(d.ID_STORAGE, Storage);
    EXPECT_TRUE(d.CAN_USE);
    EXPECT_EQ(d.DATE_DOC, dt::DateOf(Now()));

    // No supplier: refused before anything is written.
    d.ID_ORGS = 0;
    d.NUMBER_DOC = QStringLiteral("изменено");
    EXPECT_EQ(Refusal([&] { e.DialogToHeader(d); }), QStringLiteral("Необходимо указать поставщика"));
    EXPECT_EQ(e.AsString(QStringLiteral("NUMBER_DOC")), QStringLiteral("N%1").arg(preq));

    // Emptied date, number and comment and no storage are stored as Null.
    d.ID_ORGS = B;
    d.NUMBER_DOC.clear();
    d.DATE_DOC = 0;
    d.ID_STORAGE = 0;
    d.CAN_USE = false;
    e.DialogToHeader(d);
    e.Update();
    EXPECT_EQ(Rows(QStringLiteral("select number_doc, date_doc, info, id_orgs, id_storage, can_use from out_preq where id = :id"), {preq}),
              QStringList{QStringLiteral("null|null|null|%1|null|0").arg(B)});
}

TEST_F(purchasing_PReqQueries, LineDialogMappingKeepsABoundLine)
{
    const qint64 row = PriceRow(HA, QStringLiteral("Аспирин к/р"), 100);
    const qint64 preq = Preq(A, HA, true);
    const qint64 bound = Line(preq, row, 2, 110, QStringLiteral("Аспирин к/р"));
    Exec(QStringLiteral("update out_preq_rows set name_producer = 'Завод', name_country = 'Россия' where id = :id"), {bound});
    const qint64 producer = Id(QStringLiteral("insert into producers (name) values ('Байер') returning id"));

    tp2RefElementPReq e;
    e.SetIDInt(preq);
    e.SetIDIntDetail(bound);
    TPReqLineDialog d = e.LineToDialog();
    EXPECT_EQ(d.ID_PRICES_ROWS, row);
    EXPECT_EQ(d.GoodsText, QStringLiteral("Аспирин к/р"));
    EXPECT_EQ(d.QUANTITY, 2);
    EXPECT_EQ(d.PRICE, Currency::fromInt(110));
    // Everything changed in the dialog; only quantity, price, comment and shelf life are saved.
    d.GoodsText = QStringLiteral("Другое");
    d.ID_PRODUCERS = producer;
    d.Country = QStringLiteral("Германия");
    d.QUANTITY = 5;
    d.PRICE = Currency::fromDouble(99.5);
    d.COMMENTS = QStringLiteral("срочно");
    d.SHELF_LIFE = dt::EncodeDate(2026, 1, 1);
    e.DialogToLine(d);
    e.UpdateDetail();
    const QString cols = QStringLiteral("select name, id_producers, name_country, quantity, price, comments, shelf_life, id_goods "
                                        "from out_preq_rows where id = :id");
    EXPECT_EQ(Rows(cols, {bound}), QStringList{QStringLiteral("Аспирин к/р|null|Россия|5|99,5|срочно|01.01.2026|null")});

    // A line by hand: the typed name becomes the name without goods; an empty country is Null.
    TPReqLineDialog hand;
    hand.GoodsText = QStringLiteral("Бинт стерильный");
    hand.ID_PRODUCERS = producer;
    hand.ProducerText = QStringLiteral("Байер");
    hand.QUANTITY = 1;
    hand.PRICE = Currency::fromInt(3);
    e.ClearValuesDetail();
    e.DialogToLine(hand);
    e.SetValueDetail(QStringLiteral("ID_OUT_PREQ"), Variant(preq));
    e.InsertDetail();
    EXPECT_EQ(Rows(cols, {e.IDIntDetail()}),
              QStringList{QStringLiteral("Бинт стерильный|%1|null|1|3|null|null|null").arg(producer)});
}
