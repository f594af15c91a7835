// Returns at the cash desk: rows taken from sales, the stored incoming invoice with its links to
// the sale rows, the lot balances, the reserve journal, the cheque on the test register and the
// refund on a test card terminal; stock and money checked by isql after the program detached.
#include "CashScriptsFixture.h"
#include "StockService.h"

#include "CashReturn.h"
#include "ReserveJournal.h"
#include "TestDatabase.h"
#include "ThrowsWithText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A terminal that answers a refund and records the amounts it was given.
const char kRefundTerminal[] = R"({ test refund terminal }
var
  Summary, DiscountSummary: Currency;
  ClientCard, CardName, TermNum, MerchantTSN, MerchantBatchNum: string;
  Port: TDevicePort;

procedure RTLCC_ExecuteReturn;
begin
  Port.Write('refund;' + CurrToStr(Summary) + ';' + CurrToStr(DiscountSummary));
  ClientCard := '4276';
  CardName := 'VISA';
  TermNum := 'T1';
  MerchantTSN := '9';
  MerchantBatchNum := '3';
end;

begin
  Port := TDevicePort.Create('serial:/dev/term');
  Port.Open;
end.
)";

} // namespace

class retail_return : public retail_cash
{
protected:
    void SetUp() override
    {
        retail_cash::SetUp();
        // The journal's folder is removed so that a test which counts its lines finds just those
        // it wrote itself.
        QDir(QFileInfo(ReserveJournalFileName()).absolutePath()).removeRecursively();
        Cash = Exec(u"insert into doc_reasons (name, is_cash_reason, invoice_type) values ('продажа', 1, 1) returning id"_s).toInt64();
        Ret = Exec(u"insert into doc_reasons (name, is_cash_reason, invoice_type) values ('возврат', 1, 2) returning id"_s).toInt64();
        // The reason under which returns are stored by default. MissingReasonStopsBeforeTheCheque
        // overrides it with 0.
        dm()->Ini()->SetDefaultOsnovReturn(u"Default"_s, Ret);
        SaleDoc = Exec(u"insert into out_invoices (date_doc, time_doc, id_storage, id_doc_reasons) values (:d, '10:00', :s, :r) "
                       "returning id"_s,
                       {Variant::fromDateTime(Today()), St, Cash})
                      .toInt64();
        Sale = SaleRow(L, 3, 1, 90); // a discounted row: list 100, sold at 90
        // The sale above went in by plain SQL, so the balances are recomputed before a return is
        // made against it.
        ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
        ret = std::make_unique<TCashReturn>();
        ret->CurrStorage = St;
        // A fixed clock: Today() plus half a day is noon, which keeps the date of the stored
        // document predictable.
        ret->Now = [] { return Today() + 0.5; };
        // Opens the return after its storage and clock are set. Without this call
        // SetRowFromOutJournalGoods() throws, as RowsFailTheirChecksBeforeAnything shows.
        ret->ActionNew();
    }
    void TearDown() override
    {
        // The return goes before the base class takes down what it works with. After Isql() the
        // pointer is already empty, and resetting it again does nothing.
        ret.reset();
        retail_cash::TearDown();
    }
    // Adds a row straight to SaleDoc, past the cash desk, and returns its id. The goods are G in
    // each row, so the lot passed in must be a lot of G. The quantity is q/d.
    qint64 SaleRow(qint64 lot, qint64 q, int d, double price)
    {
        return Exec(u"insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, price, "
                    "nds) values (:i, :l, :g, :q, :d, :p, 10) returning id"_s,
                    {SaleDoc, lot, G, q, d, price})
            .toInt64();
    }
    // isql's answer after every attachment of the program is closed.
    QString Isql(const QString &script)
    {
        // The path is taken before anything is closed. Afterwards ret, desk and the data module
        // are gone, so a test calls this last and reads LastSavedID() beforehand.
        const QString db = path();
        ret.reset();
        desk.reset();
        CloseDM();
        // List mode prints each column as a line with its name and value, which is the form Has()
        // looks for.
        return testdb::Isql(db, u"set list on;"_s + script);
    }
    static bool Has(const QString &out, const QString &name, const QString &value)
    {
        // Whitespace must follow the name, so HDR does not match the HDR_OUT line, and the word
        // boundary keeps a value of 1 from matching 10. Names are passed in capitals because
        // Firebird turns unquoted aliases into capitals.
        return out.contains(QRegularExpression(name + u"\\s+"_s + QRegularExpression::escape(value) + u"\\b"_s));
    }
    Currency M(double v) { return Currency::fromDouble(v); }

    // Ids of the two reasons, of the sale document and of its first row, which sold 3 of lot L.
    qint64 Cash = 0, Ret = 0, SaleDoc = 0, Sale = 0;
    // Held by pointer so that Isql() and TearDown() can destroy the return before the database is
    // closed.
    std::unique_ptr<TCashReturn> ret;
};

TEST_F(retail_return, AutonomousReturnGoesBackIntoTheLotOfTheSale)
{
    // With the register autonomous, Save() stores the return without running a cheque.
    ret->CheckNotKassa = true;
    ret->SetRowFromOutJournalGoods(MakeRational(1, 1), Sale);
    EXPECT_EQ(ret->TableMain.FieldByName(u"ID_CARDS"_s)->AsLargeInt(), Value(u"select id_cards from in_invoices_rows where id = :l"_s, {L}).toInt64());
    EXPECT_EQ(ret->TableMain.FieldByName(u"NAME"_s)->AsString(), u"G"_s);
    // One piece goes back at the 90 it was sold for, while SummaryOut counts it at the list price
    // of 100.
    EXPECT_EQ(ret->Summary, M(90));
    EXPECT_EQ(ret->SummaryOut, M(100));
    ASSERT_TRUE(ret->Save()) << Alerts().join(u'\n').toStdString();
    EXPECT_TRUE(Writes().isEmpty()) << "no cheque while the register is autonomous";
    // Read now, because Isql() destroys the return.
    const qint64 id = ret->LastSavedID();
    ASSERT_NE(id, 0);
    EXPECT_TRUE(ret->TableMain.IsEmpty()) << "a new return follows the save";

    // The journal: one line of a return (isout 0) for the row, with the sale row.
    QFile j(ReserveJournalFileName());
    ASSERT_TRUE(j.open(QIODevice::ReadOnly));
    const QStringList lines = Codepage::fromAnsi(j.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    // Two lines that are not empty, and the returned row is the second. Columns are counted from
    // 0, so at least 16 are needed to read cols[15].
    ASSERT_EQ(lines.size(), 2);
    const QStringList cols = lines[1].split(u'\t');
    ASSERT_GE(cols.size(), 16);
    EXPECT_EQ(cols[14], QString::number(Sale));
    EXPECT_EQ(cols[15], u"0"_s);

    // The markers are %1 for the saved return, %2 for the sale row and %3 for the lot sold. The
    // register's fields are wrapped in coalesce because joining a null to a string in SQL gives
    // null for the whole; three unset fields read as nullnullnull. The balance is found twice,
    // from the sums of the rows and from get_balances, and both must agree.
    const QString out = Isql(
        u"select doc_status, cast(date_doc as varchar(10)) as dd, iif(id_orgs = id_storage, 'yes', 'no') as org_is_storage, "
        "coalesce(cash_serial_num, 'null') || coalesce(cash_session, 'null') || coalesce(cash_number_doc, 'null') as reg, "
        "summary_price as hdr, summary_price_out as hdr_out from in_invoices where id = %1;"
        "select count(*) as links from in_invoices_rows r join in_invoices_rows_join j on j.id_in_invoices_rows = r.id "
        "where r.id_in_invoices = %1 and j.id_out_invoices_rows = %2 and r.id_cards = (select id_cards from in_invoices_rows where id = %3);"
        "select (select sum(quantity) from in_invoices_rows where id_cards = c.id) - (select sum(o.quantity) from out_invoices_rows o "
        "join in_invoices_rows i on i.id = o.id_in_invoices_rows where i.id_cards = c.id) as sql_balance, "
        "(select sum(b.balance) from in_invoices_rows i, get_balances(i.id) b where i.id_cards = c.id) as proc_balance "
        "from cards c where c.id = (select id_cards from in_invoices_rows where id = %3);"
        "select count(*) as regs from in_invoices_rows r join in_invoices_rows_reg g on g.id_in_invoices_rows = r.id "
        "and g.balance = r.quantity and g.id_storage = (select id_storage from in_invoices where id = %1) where r.id_in_invoices = %1;"
        "select count(*) as queued from goods_balances_queue where id_doc = %1;"_s.arg(id)
            .arg(Sale)
            .arg(L));
    EXPECT_TRUE(Has(out, u"DOC_STATUS"_s, u"1"_s)) << out.toStdString();
    EXPECT_TRUE(Has(out, u"DD"_s, u"2024-03-10"_s)) << out.toStdString();
    // The supplier of a return is the storage itself.
    EXPECT_TRUE(Has(out, u"ORG_IS_STORAGE"_s, u"yes"_s)) << out.toStdString();
    EXPECT_TRUE(Has(out, u"REG"_s, u"nullnullnull"_s)) << out.toStdString();
    EXPECT_TRUE(Has(out, u"HDR"_s, u"90.0000"_s)) << out.toStdString();
    EXPECT_TRUE(Has(out, u"HDR_OUT"_s, u"100.0000"_s)) << out.toStdString();
    EXPECT_TRUE(Has(out, u"LINKS"_s, u"1"_s)) << out.toStdString();
    // 5 received, 3 sold, 1 back.
    EXPECT_TRUE(Has(out, u"SQL_BALANCE"_s, u"3"_s)) << out.toStdString();
    EXPECT_TRUE(Has(out, u"PROC_BALANCE"_s, u"3"_s)) << out.toStdString();
    // The returned lot's balance register is written with the save, nothing left queued.
    EXPECT_TRUE(Has(out, u"REGS"_s, u"1"_s)) << out.toStdString();
    EXPECT_TRUE(Has(out, u"QUEUED"_s, u"0"_s)) << out.toStdString();
}

// Two rows made from one sale row must not be merged or share a link. Together they return 2 of
// the 3 pieces sold.
TEST_F(retail_return, SameSaleRowTwiceGivesTwoRowsEachLinked)
{
    ret->CheckNotKassa = true;
    ret->SetRowFromOutJournalGoods(MakeRational(1, 1), Sale);
    ret->SetRowFromOutJournalGoods(MakeRational(1, 1), Sale);
    ASSERT_TRUE(ret->Save()) << Alerts().join(u'\n').toStdString();
    const qint64 id = ret->LastSavedID();
    const QString out = Isql(u"select count(*) as rows_n, count(distinct j.id) as links from in_invoices_rows r "
                             "join in_invoices_rows_join j on j.id_in_invoices_rows = r.id "
                             "where r.id_in_invoices = %1 and j.id_out_invoices_rows = %2;"_s.arg(id).arg(Sale));
    EXPECT_TRUE(Has(out, u"ROWS_N"_s, u"2"_s)) << out.toStdString();
    EXPECT_TRUE(Has(out, u"LINKS"_s, u"2"_s)) << out.toStdString();
}

TEST_F(retail_return, RowsFailTheirChecksBeforeAnything)
{
    // Never opened with ActionNew(), so it has no document to take the row.
    TCashReturn closed;
    EXPECT_TRUE(ThrowsWithText([&] { closed.SetRowFromOutJournalGoods(MakeRational(1, 1), Sale); }, QStringLiteral("Накладная возврата не открыта!")));
    try {
        // An id that no sale row has. The message carries that id, so it is compared in full.
        ret->SetRowFromOutJournalGoods(MakeRational(1, 1), 987654321);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u"Не найдена строка расхода с ID = 987654321"_s);
    }
    // The failed lookup must not leave a half-filled row in the open return.
    EXPECT_TRUE(ret->TableMain.IsEmpty());
}

TEST_F(retail_return, MissingReasonStopsBeforeTheCheque)
{
    // Zero stands for no reason chosen. The reason has to be checked before the register runs,
    // since a printed cheque cannot be taken back by a rollback.
    dm()->Ini()->SetDefaultOsnovReturn(u"Default"_s, 0);
    ret->SetRowFromOutJournalGoods(MakeRational(1, 1), Sale);
    EXPECT_FALSE(ret->Save());
    EXPECT_TRUE(Writes(u"exec"_s).isEmpty()) << "the register stays silent";
    EXPECT_TRUE(Alerts().join(u'\n').contains(u"Не найдено или не указано основание возврата"_s));
    // The row stays in the return, so the save can be repeated once a reason is set.
    EXPECT_EQ(ret->TableMain.RecordCount(), 1);
    // The fixture's own incoming invoice is left out of the count; no other may exist.
    EXPECT_EQ(Value(u"select count(*) from in_invoices where id <> :i"_s, {Inv}).toInt64(), 0);
    EXPECT_EQ(Value(u"select count(*) from in_invoices_rows_join"_s).toInt64(), 0);
}

TEST_F(retail_return, ChequeRunWhoseSaveFailedIsNotRunAgain)
{
    ret->CurrStorage = 987654321; // no such storage: the header is refused
    ret->SetRowFromOutJournalGoods(MakeRational(1, 1), Sale);
    EXPECT_FALSE(ret->Save());
    EXPECT_EQ(Writes(u"exec"_s).size(), 1);
    // The cheque ran and the database then refused the header. The return has to remember this, or
    // the next Save() would refund the same money again.
    EXPECT_TRUE(ret->ChequePending());
    EXPECT_EQ(Value(u"select count(*) from in_invoices_rows_join"_s).toInt64(), 0);

    ret->CurrStorage = St;
    ASSERT_TRUE(ret->Save()) << Alerts().join(u'\n').toStdString();
    // Writes() still holds the first run, so a size of 1 after both saves means that the second
    // one left the register alone.
    EXPECT_EQ(Writes(u"exec"_s).size(), 1) << "no second cheque";
    const qint64 id = ret->LastSavedID();
    const QString out = Isql(u"select cash_serial_num || '/' || cash_session || '/' || cash_number_doc as reg "
                             "from in_invoices where id = %1;"_s.arg(id));
    // The numbers came from the register during the first, failed save, and were kept for the one
    // that succeeded.
    EXPECT_TRUE(Has(out, u"REG"_s, u"0001234/17/42"_s)) << out.toStdString();
}

TEST_F(retail_return, RowSumsStayUnroundedCurrency)
{
    // A row sold at 100, so the expected sums follow directly from the fractions.
    const qint64 whole = SaleRow(L, 1, 1, 100);
    struct
    {
        TRational q;
        Currency summary;
        QString text;
    } cases[] = {{MakeRational(3, 10), M(30), u"0.3"_s}, {MakeRational(1, 3), Currency::fromRaw(333333), u"1/3"_s}};
    // Currency keeps four decimals, so raw 333333 is 33.3333: a third of 100, not cut to 33.33.
    // The text shows 3/10 as the decimal 0.3, but a third stays 1/3 because it has no exact
    // decimal form.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A new return for each case, so that the totals hold a single row.
        ret->ActionNew();
        ret->SetRowFromOutJournalGoods(c.q, whole);
        EXPECT_EQ(ret->TableMain.FieldByName(u"SUMMARY"_s)->AsCurrency(), c.summary);
        EXPECT_EQ(ret->TableMain.FieldByName(u"QUANTITY_STRING"_s)->AsString(), c.text);
    }
    // A quantity typed in the grid keeps the denominator.
    ret->SetQuantity(2);
    EXPECT_EQ(ret->TableMain.FieldByName(u"SUMMARY"_s)->AsCurrency(), Currency::fromRaw(666667));
    EXPECT_EQ(ret->Summary, Currency::fromRaw(666667));
}

TEST_F(retail_return, CardRefundRunsForItsPaymentKindAndMode)
{
    app->SetRTLCreditCardScript(Script("refund.pas", QString::fromUtf8(kRefundTerminal)));
    // List prices of 110 and 60 against sale prices of 100 and 50: the refund is 150 and the
    // discount 170 - 150 = 20, the two amounts the terminal must receive.
    const qint64 lot110 = s->NewLot(Inv, G, 5, 1, 110, u"S2"_s, QString(), 60).Row;
    const qint64 lot60 = s->NewLot(Inv, G, 5, 1, 60, u"S3"_s, QString(), 30).Row;
    const qint64 a = SaleRow(lot110, 1, 1, 100), b = SaleRow(lot60, 1, 1, 50);
    // Kinds 1, 2 and 3 get a return reason under their own keys; the Default one was set in
    // SetUp().
    for (int kind : {1, 2, 3})
        dm()->Ini()->SetDefaultOsnovReturn(kind == 1 ? u"BN"_s : kind == 2 ? u"BN1"_s : u"Sert"_s, Ret);
    struct
    {
        int kind, mode;
        // Whether the terminal must be asked. Kind 1 refunds in mode 0 and kind 2 in mode 1;
        // swapped, neither does. Kinds 0 and 3 do not reach the terminal in the modes tried here.
        bool refund;
    } cases[] = {{2, 1, true}, {2, 0, false}, {1, 0, true}, {1, 1, false}, {0, 1, false}, {3, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 mode %2").arg(c.kind).arg(c.mode).toStdString());
        // Writes() collects from these records, so they are emptied to see this case alone.
        dev->Records.clear();
        app->SetRTLCreditCardMode(c.mode);
        ret->CheckNotCards = false;
        ret->PayKind = c.kind;
        ret->ActionNew();
        ret->SetRowFromOutJournalGoods(MakeRational(1, 1), a);
        ret->SetRowFromOutJournalGoods(MakeRational(1, 1), b);
        // The cheque step is called without Save(), so no return is stored and the same two sale
        // rows can serve each case.
        ASSERT_TRUE(ret->PrintReturnCash()) << Alerts().join(u'\n').toStdString();
        EXPECT_EQ(Writes(u"refund"_s), c.refund ? QStringList{u"refund;150;20"_s} : QStringList{});
        // The cheque runs in each case, with or without a terminal refund, and carries the payment
        // kind as its third field.
        EXPECT_EQ(Writes(u"exec"_s), QStringList{u"exec;150;%1;;2"_s.arg(c.kind)});
    }
    // ClientCard and CardName as the terminal script set them, joined by a colon. They are still
    // there after the later cases that made no refund.
    EXPECT_TRUE(ret->EditOrgAdvInfo.startsWith(u"4276:VISA"_s));
}
