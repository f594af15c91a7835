// The register of commercial offers and the list of bills for payment on the test database:
// their filters, activity, sums and running totals.
#include "OfferFixture.h"

#include "BillSaveMessages.h"
#include "BillsList.h"
#include "CommercialOfferList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using purchasing_OfferLists = OfferTest;

// The values of one column over a list, joined by ",".
QString listedColumn(MemDataSet &ds, const char *column)
{
    // Leaves the data set at its end, so a caller that reads rows afterwards must start with
    // First(). A null value shows as nothing between two commas, and a list without rows gives an
    // empty string.
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(QLatin1String(column))->AsString();
    return out.join(QLatin1Char(','));
}

} // namespace

TEST_F(purchasing_OfferLists, RegisterFiltersActivityAndSums)
{
    auto offer = [this](const char *date, const Variant &dateEnd, const Variant &days, qint64 client) {
        return Id(QStringLiteral("insert into commercial_offers (id_orgs, id_storage, date_doc, date_end, days_end) "
                                 "values (:o, :s, :d, :e, :n) returning id"),
                  {client, Storage, QString::fromLatin1(date), dateEnd, days});
    };
    // The three offers cover the ways an end is given: by a number of days, not at all, and by a
    // fixed date. Their dates rise with their ids, so the expected lists can be written as ids.
    const qint64 ten = offer("2024-03-01", Variant::null(), 10, Client1);
    const qint64 none = offer("2024-03-02", Variant::null(), Variant::null(), Client2);
    const qint64 later = offer("2024-03-07", QStringLiteral("2024-04-01"), Variant::null(), Client2);
    // The offer without an end gets no lines on purpose; it must still be listed, with a row count
    // of 0.
    for (const qint64 o : {ten, later})
        Exec(QStringLiteral("insert into commercial_offers_rows (id_commercial_offers, name, quantity, quantity_dnmr, price) "
                            "values (:o, 'A', 1, 3, 10.5)"),
             {o});
    // The denominator is left null here, so the quantity counts as a whole 2 and the line is worth
    // 2 * 4 = 8.
    Exec(QStringLiteral("insert into commercial_offers_rows (id_commercial_offers, name, quantity, price) values (:o, 'B', 2, 4)"),
         {ten});

    struct Case
    {
        const char *what;
        TCommercialOfferListFilter filter;
        QString ids;
    };
    // Builds a filter from the defaults and lets the lambda change only the fields its case is
    // about.
    auto f = [](auto set) {
        TCommercialOfferListFilter x;
        set(x);
        return x;
    };
    const QString all = QStringLiteral("%1,%2,%3").arg(ten).arg(none).arg(later);
    // Both date limits include their own day. An offer without an end counts as inactive, so it is
    // missing from both active cases. The chosen client's name does not contain the typed text,
    // which shows that the id alone decides there.
    const Case cases[] = {
        {"all", {}, all},
        {"active on the 10th", f([](auto &x) { x.FilterActive = 1; x.Today = dt::EncodeDate(2024, 3, 10); }),
         QStringLiteral("%1,%2").arg(ten).arg(later)},
        {"active on the 11th", f([](auto &x) { x.FilterActive = 1; x.Today = dt::EncodeDate(2024, 3, 11); }),
         QString::number(later)},
        {"typed client part", f([](auto &x) { x.NameOrgs = QStringLiteral("Здоровье"); }), all},
        {"typed other part", f([this](auto &x) { x.NameOrgs = QStringLiteral("Плюс"); }),
         QStringLiteral("%1,%2").arg(none).arg(later)},
        {"chosen client wins over text", f([this](auto &x) { x.IDOrgs = Client1; x.NameOrgs = QStringLiteral("Плюс"); }),
         QString::number(ten)},
        {"only a last date", f([](auto &x) { x.MaxDate = dt::EncodeDate(2024, 3, 2); }),
         QStringLiteral("%1,%2").arg(ten).arg(none)},
        {"first date, newest first", f([](auto &x) { x.MinDate = dt::EncodeDate(2024, 3, 2); x.Order = 3; }),
         QStringLiteral("%1,%2").arg(later).arg(none)},
        {"typed storage", f([](auto &x) { x.NameStorage = QStringLiteral("нет такой"); }), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemDataSet ds;
        ReadCommercialOfferList(ds, c.filter, db());
        EXPECT_EQ(listedColumn(ds, "ID"), c.ids);
    }

    MemDataSet ds;
    ReadCommercialOfferList(ds, {}, db());
    // The day of the offer counts as the first of its days: 1 March with 10 days ends on 10 March,
    // not 11. That last day is still active, as the cases for the 10th and 11th show.
    EXPECT_EQ(listedColumn(ds, "DATE_END_CALC"), QStringLiteral("10.03.2024,,01.04.2024"));
    EXPECT_EQ(listedColumn(ds, "CNT_ROWS"), QStringLiteral("2,0,1"));
    EXPECT_EQ(listedColumn(ds, "NAME_ORGS"),
              QStringLiteral("Клиника Здоровье,Больница Здоровье Плюс,Больница Здоровье Плюс"));
    double listed = 0;
    for (ds.First(); !ds.Eof(); ds.Next())
        listed += ds.FieldByName(QStringLiteral("SUMMARY"))->AsFloat();
    // The list is summed before the connection is closed; from here on only isql reads the
    // database, giving a sum that does not pass through the program.
    CloseDM();
    const QString shown = testdb::Isql(path(), QStringLiteral("set list on; select sum(price * get_rational_dbl(quantity, "
                                                              "quantity_dnmr, -4)) as total from commercial_offers_rows;"));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("TOTAL\\s+([0-9.]+)")).match(shown);
    ASSERT_TRUE(m.hasMatch()) << shown.toStdString();
    EXPECT_NEAR(listed, m.captured(1).toDouble(), 1e-9);
    // The quantity 1/3 is rounded to four places before it is multiplied: 10.5 * 0.3333 = 3.49965
    // for each of two lines, plus 8, makes 14.9993. Rounding only the product would give 3.5 a
    // line and fail.
    EXPECT_NEAR(listed, 10.5 * 0.3333 * 2 + 8, 1e-9);
}

TEST_F(purchasing_OfferLists, BillsFiltersAndRunningTotals)
{
    struct Bill
    {
        const char *shipped, *paid, *term;
        std::vector<std::tuple<int, int, double, int>> rows; // quantity, denominator (0: Null), price, VAT
    };
    // The bills differ in what each total takes in. The first is paid and shipped, the second
    // shipped but unpaid and past its term, the third has no dates at all, and the fourth is
    // unpaid with a term still ahead on 10 March.
    const Bill bills[] = {
        {"2024-03-05", "2024-03-06", "2024-03-20", {{3, 0, 10.10, 10}, {1, 2, 99.99, 20}}},
        {"2024-03-09", nullptr, "2024-03-01", {{1, 3, 100, 10}}},
        {nullptr, nullptr, nullptr, {{7, 0, 12.34, 0}, {5, 10, 1.01, 20}}},
        {nullptr, nullptr, "2024-03-15", {{2, 0, 50, 10}}},
    };
    auto orNull = [](const char *s) { return s ? Variant(QString::fromLatin1(s)) : Variant::null(); };
    QJsonArray json;
    int number = 0;
    for (const Bill &b : bills) {
        // Numbers run from 1 to 4 in the order of the table, and the filter cases below name bills
        // by them.
        const qint64 id = Id(QStringLiteral("insert into out_reserve (date_doc, number_doc, id_orgs, id_storage, "
                                            "date_shipment, date_pay, shelf_life) values ('2024-02-01', :n, :o, :s, :sh, "
                                            ":p, :t) returning id"),
                             {++number, Client1, Storage, orNull(b.shipped), orNull(b.paid), orNull(b.term)});
        QJsonArray rows;
        for (const auto &[q, d, price, nds] : b.rows) {
            Exec(QStringLiteral("insert into out_reserve_rows (id_out_reserve, quantity, quantity_dnmr, price, nds) "
                                "values (:b, :q, :d, :p, :n)"),
                 {id, q, d == 0 ? Variant::null() : Variant(d), Currency::fromDouble(price), nds});
            // A denominator of 0 is stored as null in the database but stays 0 in the JSON, where
            // the script's "d or 1" makes it 1.
            rows.append(QJsonArray{q, d, price, nds});
        }
        json.append(QJsonObject{{QStringLiteral("paid"), b.paid != nullptr},
                                {QStringLiteral("shipped"), b.shipped != nullptr},
                                {QStringLiteral("term"), b.term ? QString::fromLatin1(b.term) : QString()},
                                {QStringLiteral("rows"), rows}});
    }
    // The inserts do not name this column, so a value in it must have been filled in by the
    // database.
    EXPECT_GT(Value(QStringLiteral("select count(*) from out_reserve where regdt_created is not null")).toInt(), 0);

    // The five sums recomputed apart from the program.
    const QString script = QStringLiteral(
        "import json,sys\nfrom decimal import Decimal as D, ROUND_HALF_EVEN as E\n"
        "bills=json.load(sys.stdin); t=[D(0)]*5\n"
        "r4=lambda x: x.quantize(D('0.0001'), rounding=E)\n"
        "for b in bills:\n"
        "  s=sum(r4(D(q)/D(d or 1)*D(str(p))) for q,d,p,n in b['rows'])\n"
        "  v=sum(r4(D(q)/D(d or 1)*D(str(p))*D(n)/D(n+100)) for q,d,p,n in b['rows'])\n"
        "  t[0]+=s; t[1]+=v\n"
        "  if not b['paid']: t[2]+=s\n"
        "  if not b['shipped']: t[3]+=s\n"
        "  if not b['paid'] and (b['term']=='' or b['term']<'2024-03-10'): t[4]+=s\n"
        "print(' '.join(str(x) for x in t))\n");
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), script});
    py.write(QJsonDocument(json).toJson());
    // The script reads its input up to the end, so without closing the channel it would wait until
    // the time limit.
    py.closeWriteChannel();
    ASSERT_TRUE(py.waitForFinished(20000));
    const QStringList want = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // If the script fails there is no output to split, and the test stops here before want is
    // indexed.
    ASSERT_EQ(want.size(), 5);

    MemDataSet ds;
    TBillsTotals totals;
    ReadBillsList(ds, {}, db(), totals, dt::EncodeDate(2024, 3, 10));
    // The order must match t[0] to t[4] in the script. Each row is rounded to four places after
    // multiplying: 1/3 * 100 adds 33.3333, not 33.33. The overdue sum takes bill 2 (33.3333) and
    // bill 3 (86.885), because an unpaid bill without a term counts as overdue, and gives
    // 120.2183.
    const Currency got[] = {totals.Summary, totals.SummaryNDS, totals.SummaryPay, totals.SummaryShipment,
                            totals.SummaryProsroch};
    // The expected number is printed with four places and then loses its trailing zeros, to match
    // the plain text of Currency: 186.8850 becomes 186.885.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(got[i].toPlainString(), QString::number(want[i].toDouble(), 'f', 4).remove(QRegularExpression("\\.?0+$")))
            << i;

    struct Case
    {
        const char *what;
        int shipment;
        const char *shipmentDate;
        int pay;
        const char *payDate;
        const char *numbers;
    };
    // With a date, the shipment state is judged as of that day: bill 2, shipped on the 9th, is
    // still active on the 8th but closed when no date is given. The payment limit includes its own
    // day, so bill 1, paid on the 6th, is found by the 6th and not by the 5th.
    const Case cases[] = {
        {"all shipped by the 8th", 0, "2024-03-08", 0, nullptr, "1"},
        {"all", 0, nullptr, 0, nullptr, "1,2,3,4"},
        {"active on the 8th", 1, "2024-03-08", 0, nullptr, "2,3,4"},
        {"active", 1, nullptr, 0, nullptr, "3,4"},
        {"closed by the 8th", 2, "2024-03-08", 0, nullptr, "1"},
        {"closed", 2, nullptr, 0, nullptr, "1,2"},
        {"unpaid", 0, nullptr, 1, nullptr, "2,3,4"},
        {"paid by the 6th", 0, nullptr, 2, "2024-03-06", "1"},
        {"paid by the 5th", 0, nullptr, 2, "2024-03-05", ""},
    };
    // A missing date becomes 0.0, which the filter takes as no limit.
    auto date = [](const char *s) { return s ? dt::FromQDate(QDate::fromString(QString::fromLatin1(s), Qt::ISODate)) : 0.0; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TBillsFilter f;
        f.Shipment = c.shipment;
        f.ShipmentDate = date(c.shipmentDate);
        f.Pay = c.pay;
        f.PayDate = date(c.payDate);
        MemDataSet list;
        TBillsTotals t;
        ReadBillsList(list, f, db(), t, dt::EncodeDate(2024, 3, 10));
        EXPECT_EQ(listedColumn(list, "NUMBER_DOC"), QString::fromLatin1(c.numbers));
    }
    // The bill's rows with goods and the lot's balance.
    MemDataSet rows;
    ReadBillRows(rows, db(), Value(QStringLiteral("select id from out_reserve where number_doc = 3")).toInt64());
    // The decimal sign is a comma, the same as the separator, so this is two values: 7 * 12.34 =
    // 86,38 and 5/10 * 1.01 = 0,505.
    EXPECT_EQ(listedColumn(rows, "SUMMA"), QStringLiteral("86,38,0,505"));
}

// Needs no database, so it is a plain TEST without the fixture. The results are listed by hand; a
// new TSaveType value is checked only once it gets a row here.
TEST(purchasing_BillSave, EveryResultHasItsMessageAndOutcome)
{
    struct Case
    {
        TSaveType result;
        const char *text;
        bool error, done;
    } cases[] = {
        {stOk, "", false, true},
        {stMinusOstat, "В списке товара появились отрицательные количества на счетах!\rСделайте пересчет остатков!", false, true},
        {stNomKeyViol, "Есть уже счет с данными датой,номером!\rСначала ее нужно удалить!", true, false},
        {stNotAccessUser,
         "Вы не можете внести изменения в данный счет!\rДанный счет исправляется только администратором баз данных\r"
         "или тем пользователем, который его вводил!",
         true, false},
        {stOldDatanotAccessUser, "Вы не можете внести изменения в счет из-за ограничений по дате!", true, false},
        {stNullDATAOrNomer, "Нельзя создать счет, в котором не указана дата, номер, или контрагент!", true, false},
        {stBad, "", false, false},
        {stPartialOstat, "", false, false},
        {stCantLock, "", false, false},
        {stEmpty, "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.result));
        const TBillSaveMessage m = BillSaveMessage(c.result);
        EXPECT_EQ(m.Text, QString::fromUtf8(c.text));
        EXPECT_EQ(m.Error, c.error);
        EXPECT_EQ(m.Done, c.done);
    }
}
