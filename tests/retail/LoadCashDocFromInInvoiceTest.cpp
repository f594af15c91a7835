// Filling the receipt from an incoming invoice: the search by text and day interval, one row
// per code for marked rows, SGTIN-only codes, invoices without balance, and loading twice.
#include "MarkedGoodsSeed.h"
#include "StockService.h"

#include "LoadCashDocFromInInvoice.h"
#include "MemDataSet.h"
#include "WorkScope.h"

using namespace Qt::StringLiterals;

// Three invoices cover the search and the transfer. X is dated today and has a plain lot and a
// marked one, Y has the same request text but is three days older, and Z has another text and its
// only unit sold.
class retail_from_invoice : public retail_marks
{
protected:
    // The base SetUp has already computed balances once. They are computed again at the end
    // because X, Y, Z and the sale from Z come later.
    void SetUp() override
    {
        retail_marks::SetUp();
        X = Invoice(Today(), u"ЗАКАЗ-77"_s);
        s->NewLot(X, G, 3, 1, 100.004, u"S7"_s, QString(), 60);
        XMed = s->NewLot(X, Med, 2, 1, 250, u"M7"_s, u"4601234567893"_s, 150);
        Exec(u"update cards set gtin = :g, ismarking = 1 where id = :c"_s, {MedGtin(), XMed.Card});
        mark(XMed.Row, MedCode("SER0000000011"), 7);
        // This code has an SGTIN but no barcode, so the transfer has to build the receipt's code
        // from the SGTIN alone.
        Exec(u"insert into in_invoices_marks (id_in_invoices_rows, barcode, sgtin) values (:r, null, :s)"_s,
             {XMed.Row, MedGtin() + u"SER0000000012"_s});
        // Three days back puts Y outside a search of 1 day but inside one of 7.
        Y = Invoice(Today() - 3, u"ЗАКАЗ-77"_s);
        s->NewLot(Y, G, 1, 1, 100, u"S8"_s);
        Z = Invoice(Today(), u"ЗАКАЗ-88"_s);
        const qint64 sold = s->NewLot(Z, G, 1, 1, 100, u"S9"_s).Row;
        // The lot holds one unit and one is sold, so 1 - 1 leaves Z without balance.
        s->Sell(St, Today(), sold, 1, 1);
        ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    }
    // Both dates get the same value and info_reason is fixed, so the callers vary only the date
    // and the request text.
    qint64 Invoice(DateTime date, const QString &preq)
    {
        return Exec(u"insert into in_invoices (date_doc, date_shipping, id_storage, number_doc, info_preq, info_reason) "
                    "values (:d, :d, :s, 5, :p, 'под заказ') returning id"_s,
                    {Variant::fromDateTime(date), St, preq})
            .toInt64();
    }
    // Type 1 matches a part of the text and type 0 the whole of it: "ЗАКАЗ-7" finds X with 1 and
    // nothing with 0.
    TLoadInInvoiceSearch Search(const QString &text, int days = 7, int type = 1)
    {
        TLoadInInvoiceSearch q;
        q.Storage = St;
        q.Text = text;
        q.DayCount = days;
        q.TextType = type;
        return q;
    }
    QList<qint64> Found(const TLoadInInvoiceSearch &q)
    {
        // The IDs keep the order of the query, so comparing with a list also checks the sorting:
        // the older Y is expected ahead of X.
        MemDataSet list;
        fb::WorkScope w(dm()->GetFibDB(), false);
        OpenLoadInInvoiceSearch(w.transaction(), q, Today(), &list);
        QList<qint64> r;
        for (list.First(); !list.Eof(); list.Next())
            r << list.FieldByName(u"ID"_s)->AsLargeInt();
        return r;
    }
    // Searches X's text and transfers X.
    int Transfer(const TLoadInInvoiceSearch &q)
    {
        MemDataSet list, rows;
        fb::WorkScope w(dm()->GetFibDB(), false);
        OpenLoadInInvoiceSearch(w.transaction(), q, Today(), &list);
        // The transfer takes the list together with X's rows, so the list must stand on X first.
        // EXPECT is used because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(list.Locate(u"ID"_s, Variant(X)));
        OpenLoadInInvoiceRows(w.transaction(), X, &rows);
        return TransferInInvoiceToCash({desk->Receipt(), desk->Rows(), desk->Marks(), desk->Head()}, q, list, rows);
    }
    QStringList Receipt()
    {
        // This walks the receipt's own table and leaves its cursor at the end. A row without a
        // code keeps the trailing space, as in "G 3 ", and every goods ID other than G is shown as
        // Med.
        QStringList r;
        MemDataSet &t = desk->Receipt().Table();
        for (t.First(); !t.Eof(); t.Next())
            r << u"%1 %2 %3"_s.arg(t.FieldByName(u"ID_GOODS"_s)->AsLargeInt() == G ? u"G"_s : u"Med"_s)
                     .arg(t.FieldByName(u"QUANTITY"_s)->AsLargeInt())
                     .arg(t.FieldByName(u"MARKS_BARCODES"_s)->AsString());
        return r;
    }

    qint64 X = 0, Y = 0, Z = 0;
    // The whole lot is kept because SetUp needs both its Card, for the GTIN, and its Row, for the
    // codes.
    LotsSeed::Lot XMed;
};

TEST_F(retail_from_invoice, SearchByTextAndDays)
{
    // Lower-case text must find the upper-case one, and type 0 must ignore the spaces around "
    // заказ-77 ". The text with a quote must be searched as plain data and match nothing, not
    // change the query's condition.
    struct
    {
        TLoadInInvoiceSearch q;
        QList<qint64> found;
    } cases[] = {
        {Search(u"заказ-7"_s, 1), {X}},
        {Search(u"заказ-7"_s, 7), {Y, X}},
        {Search(u"ЗАКАЗ-7"_s, 7, 0), {}},
        {Search(u" заказ-77 "_s, 7, 0), {Y, X}},
        {Search(u"' or 1=1 --"_s, 7), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.q.Text.toStdString());
        EXPECT_EQ(Found(c.q), c.found);
    }
    // Each of the three checks breaks one condition and leaves the others valid, so the message
    // can come from that condition alone.
    TLoadInInvoiceSearch none = Search(u"x"_s);
    none.SearchADV_DOC_REASON = none.SearchInfoPreq = false;
    EXPECT_EQ(CheckLoadInInvoiceSearch(none), u"Не указано ни одно из полей для поиска в приходных документах"_s);
    // Text made only of spaces counts as no text.
    EXPECT_EQ(CheckLoadInInvoiceSearch(Search(u"  "_s)), u"Не указан текст для поиска!"_s);
    TLoadInInvoiceSearch nostore = Search(u"x"_s);
    nostore.Storage = 0;
    EXPECT_EQ(CheckLoadInInvoiceSearch(nostore), u"Не указан склад (торговая точка)!"_s);
}

TEST_F(retail_from_invoice, MarkedRowsGiveOneRowPerCodeAndLoadingTwiceSkipsThem)
{
    // The expected code is the stored SGTIN split again, with "01" before the GTIN and "21" before
    // the serial.
    const QString sgtinOnly = u"01"_s + MedGtin() + u"21SER0000000012"_s;
    // The result is 2 although three receipt rows appear: it agrees with X's two lots, of which
    // the marked one gives a row for each of its two codes.
    EXPECT_EQ(Transfer(Search(u"заказ-77"_s, 1)), 2);
    EXPECT_EQ(Receipt(), (QStringList{u"G 3 "_s, u"Med 1 "_s + MedCode("SER0000000011"), u"Med 1 "_s + sgtinOnly}));
    EXPECT_EQ(desk->Head().EditInfoPreq, u"ЗАКАЗ-77"_s);
    EXPECT_EQ(desk->Head().EditAddInfo, u"под заказ"_s);
    desk->Receipt().Table().Last();
    EXPECT_EQ(desk->Receipt().Table().FieldByName(u"PRICE"_s)->AsCurrency(), Currency::fromInt(250));
    EXPECT_TRUE(Alerts().join(u'\n').contains(u"Перенесено в чек позиций: 2"_s));

    // Clearing the recorded alerts makes the count of 2 below belong to the second load alone.
    ui().Clear();
    EXPECT_EQ(Transfer(Search(u"заказ-77"_s, 1)), 2);
    // The unmarked lot has no code to recognise it by, so it is added again as a separate row,
    // while both codes are refused with one alert each. The result is still 2.
    EXPECT_EQ(Receipt(), (QStringList{u"G 3 "_s, u"Med 1 "_s + MedCode("SER0000000011"), u"Med 1 "_s + sgtinOnly, u"G 3 "_s}));
    EXPECT_EQ(Alerts().join(u'\n').count(u"Данная марка уже присутствует в чеке"_s), 2);
}

// A sold-out invoice still appears in the search, and it is the check on the list's current row
// that refuses it. Both Locate calls are therefore asserted, or the answer could concern another
// invoice.
TEST_F(retail_from_invoice, InvoiceWithoutBalanceCannotBeTransferred)
{
    MemDataSet list;
    fb::WorkScope w(dm()->GetFibDB(), false);
    OpenLoadInInvoiceSearch(w.transaction(), Search(u"заказ"_s, 1), Today(), &list);
    ASSERT_TRUE(list.Locate(u"ID"_s, Variant(Z)));
    EXPECT_FALSE(LoadInInvoiceCanTransfer(list));
    ASSERT_TRUE(list.Locate(u"ID"_s, Variant(X)));
    EXPECT_TRUE(LoadInInvoiceCanTransfer(list));
}

TEST_F(retail_from_invoice, ClosedReceiptTakesTheTextsButNoRows)
{
    // The base SetUp opened the receipt, so it is closed here. The transfer then returns 0 but
    // still copies the request text into the head.
    desk->CloseNaklad();
    EXPECT_EQ(Transfer(Search(u"заказ-77"_s, 1)), 0);
    EXPECT_EQ(desk->Head().EditInfoPreq, u"ЗАКАЗ-77"_s);
    EXPECT_TRUE(Alerts().join(u'\n').contains(u"Не найдено подходящих товаров для переноса в чек."_s));
}
