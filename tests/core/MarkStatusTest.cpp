// The state of a marked package in a lot: the statuses of one table of cases (each on a lot of
// its own), the kinds of code, the request to another instance while the HTTP client is on,
// and the balances of lots whose incoming invoice is not yet shipped in.
#include "StockFixture.h"
#include "StockService.h"
#include "MarkService.h"

#include "AppIniFile.h"
#include "MDLPMarkCodes.h"
#include "MarkStatus.h"
#include "PrivateProgramFolder.h"

#include <optional>

namespace {

// Character 29 is the ASCII group separator, which GS1 codes use to end a field of variable
// length.
const QString GS = QString(QChar(29));
// A drug pack's code: GTIN 04607654321098, the given 13-character serial, the check key and
// the signature (lower-case letters, as scanners give them).
QString DrugCode(const QString &serial, bool separators = true)
{
    const QString sep = separators ? GS : QString();
    // The code is built from prefixed fields: 01 with the 14-digit GTIN, 21 with the serial, then
    // 91 and 92. Without separators the same fields simply run together, so the serial's fixed
    // length of 13 is what still marks its end.
    return QStringLiteral("0104607654321098") + QStringLiteral("21") + serial + sep + QStringLiteral("91EE06") + sep
           + QStringLiteral("92dGVzdA==");
}
// GTIN and serial without their 01 and 21 prefixes, 14 + 13 = 27 characters. It must use the same
// GTIN as DrugCode, or a mark's barcode and sgtin columns would describe different packages.
QString Sgtin(const QString &serial) { return QStringLiteral("04607654321098") + serial; }

class core_MarkStatus : public StockTest
{
protected:
    void SetUp() override
    {
        UsePrivateProgramFolder();
        // The HTTP client starts switched off, so a status is read from the test's own database
        // unless a test turns the client on itself.
        GetAppIniFile()->SetHTTPClientActive(false);
        GetAppIniFile()->SetHTTPClientCanUseDirectAccess(true);
        // The decoder lets a full code be matched with a stored SGTIN. The case of a mark stored
        // as an SGTIN alone but asked by its full code depends on it. TearDown clears it again.
        SetMarkSGTINDecoder(&MDLPMarkToSGTIN);
        StockTest::SetUp();
        FStorage = Org();
        FGoods = Goods();
    }
    void TearDown() override
    {
        GetAppIniFile()->SetHTTPClientActive(false);
        GetAppIniFile()->SetHTTPClientCanUseDirectAccess(true);
        SetMarkSGTINDecoder({});
        StockTest::TearDown();
    }
    // A lot of 5 packages in an incoming invoice, shipped in unless said.
    qint64 Lot(bool shipped = true, qint64 reason = 0)
    {
        // The dates keep a natural order: document five days ago, shipped in four days ago, sold
        // yesterday by OutMark. With shipped false the update below is skipped and the invoice
        // gets no shipping date here.
        const qint64 in = InInvoice(FStorage, Today() - 5, reason);
        if (shipped)
            Exec(QStringLiteral("update in_invoices set date_shipping = :d where id = :id"),
                 {Variant::fromDateTime(Today() - 4), in});
        return InRow(in, FGoods, 5);
    }
    qint64 InMark(qint64 lot, const QString &barcode, const QString &sgtin = QString(), const QString &box = QString(),
                  int ioStatus = 0)
    {
        // Empty strings and a zero ioStatus are stored as null, so a test decides which columns of
        // the mark can match at all. The new mark's id is returned for comparison with ID_MARK.
        return Id(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, barcode, sgtin, boxnumber, io_status) "
                                 "values (:r, :b, :s, :x, :io) returning id"),
                  {lot, barcode.isEmpty() ? Variant::null() : Variant(barcode),
                   sgtin.isEmpty() ? Variant::null() : Variant(sgtin), box.isEmpty() ? Variant::null() : Variant(box),
                   ioStatus ? Variant(qint64(ioStatus)) : Variant::null()});
    }
    // One outgoing row of the lot (in a new outgoing invoice) carrying the mark at that quantity.
    void OutMark(qint64 lot, const QString &barcode, const QString &sgtin, qint64 num, int dnmr)
    {
        // The row's own quantity stays 1/1 whatever the mark carries. A half sale is therefore
        // told by the mark's quantity, 1/2, and not by the row's.
        const qint64 row = OutRow(OutInvoice(FStorage, Today() - 1), lot, 1, 1);
        Exec(QStringLiteral("insert into out_invoices_marks (id_out_invoices_rows, barcode, sgtin, quantity, quantity_dnmr) "
                            "values (:r, :b, :s, :q, :d)"),
             {row, barcode, sgtin.isEmpty() ? Variant::null() : Variant(sgtin), num, qint64(dnmr)});
    }

    qint64 FStorage = 0, FGoods = 0;
};

TEST_F(core_MarkStatus, StatusOfAMarkInItsLot)
{
    // Nearly every case puts this same code into a fresh lot, and the lots of earlier cases stay
    // in the database. A status that looked beyond the lot asked about would pick up their sales,
    // so "blocked row" would no longer give 0/1.
    const QString code = DrugCode(QStringLiteral("SERIAL0000001"));
    const QString sgtin = Sgtin(QStringLiteral("SERIAL0000001"));
    const QString other = DrugCode(QStringLiteral("SERIAL0000002"));
    const qint64 disabledReason = Id(QStringLiteral("insert into doc_reasons (code, name) values ('ЗАПР', 'r') returning id"));
    // The setting names the reason by its code, while Lot takes the id. Lots made with the default
    // reason 0 are not affected.
    dm()->Ini()->SetDisabledPROsnov(QStringLiteral("ЗАПР"));

    struct Case
    {
        const char *what;
        // Called inside the loop, so a lot is created just before its status is asked.
        std::function<qint64()> arrange; // the lot asked about
        QString ask;
        TMarkStatusType want;
        const char *quantityOut; // "n/d", compared by value
        bool markFound;
    };
    const Case cases[] = {
        {"ready", [&] { const qint64 l = Lot(); InMark(l, code, sgtin); return l; },
         code, mrsReady, "0/1", true},
        {"invoice not shipped in, though a part left",
         [&] {
             // Half of the package is sold, yet 0/1 is expected: for an invoice not shipped in,
             // the outgoing marks are not reported.
             const qint64 l = Lot(false);
             InMark(l, code, sgtin);
             OutMark(l, code, sgtin, 1, 2);
             return l;
         },
         code, mrsNotShipped, "0/1", true},
        {"sold", [&] { const qint64 l = Lot(); InMark(l, code, sgtin); OutMark(l, code, sgtin, 1, 1); return l; },
         code, mrsIsOut, "1/1", true},
        {"half sold", [&] { const qint64 l = Lot(); InMark(l, code, sgtin); OutMark(l, code, sgtin, 1, 2); return l; },
         code, mrsReadyPartial, "1/2", true},
        {"halves in two other outgoing invoices",
         [&] {
             // The sales add up across invoices: 1/2 + 1/2 = 1/1, which turns a partly sold
             // package into a sold one.
             const qint64 l = Lot();
             InMark(l, code, sgtin);
             OutMark(l, code, sgtin, 1, 2);
             OutMark(l, code, sgtin, 1, 2);
             return l;
         },
         code, mrsIsOut, "1/1", true},
        {"an outgoing mark of quantity 0 is a whole package",
         [&] { const qint64 l = Lot(); InMark(l, code, sgtin); OutMark(l, code, sgtin, 0, 0); return l; },
         code, mrsIsOut, "1/1", true},
        {"another code shipped from the lot does not count",
         [&] {
             // Both codes share a GTIN and differ in the serial's last digit, so a match on the
             // goods alone would wrongly report a sale.
             const qint64 l = Lot();
             InMark(l, code, sgtin);
             InMark(l, other);
             OutMark(l, other, QString(), 1, 1);
             return l;
         },
         code, mrsReady, "0/1", true},
        {"blocked row",
         [&] {
             const qint64 l = Lot();
             InMark(l, code, sgtin);
             Exec(QStringLiteral("insert into in_invoices_rows_block (id, isenabled) values (:id, 1)"), {l});
             return l;
         },
         code, mrsDisabled, "0/1", true},
        {"receipt reason switched off",
         [&] { const qint64 l = Lot(true, disabledReason); InMark(l, code, sgtin); return l; },
         code, mrsDisabled, "0/1", true},
        {"unknown in the lot", [&] { const qint64 l = Lot(); InMark(l, other); return l; },
         code, mrsNotFound, "0/1", false},
        {"the mark is in another lot",
         [&] { InMark(Lot(), code, sgtin); const qint64 l = Lot(); InMark(l, other); return l; },
         code, mrsNotFound, "0/1", false},
        {"scanned without separators, stored with them",
         [&] { const qint64 l = Lot(); InMark(l, code); return l; },
         DrugCode(QStringLiteral("SERIAL0000001"), false), mrsReady, "0/1", true},
        {"stored as an SGTIN alone, sold under its full code",
         [&] { const qint64 l = Lot(); InMark(l, QString(), sgtin); OutMark(l, code, QString(), 1, 1); return l; },
         code, mrsIsOut, "1/1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 lot = c.arrange();
        const TMarkStatus s = dm()->Marks().MarkStatus(lot, c.ask, mtMark, false);
        EXPECT_EQ(s.Status, c.want);
        const QStringList q = QString::fromLatin1(c.quantityOut).split(QLatin1Char('/'));
        // The text is split into numerator and denominator, so "1/2" becomes MakeRational(1, 2).
        EXPECT_TRUE(s.QUANTITY_OUT == MakeRational(q[0].toLongLong(), q[1].toInt()))
            << RatText(s.QUANTITY_OUT).toStdString() << " against " << c.quantityOut;
        // The lot asked about comes back even when no mark is found; ID_MARK tells whether there
        // was one, also for disabled and unshipped lots.
        EXPECT_EQ(s.ID_ROW, lot);
        EXPECT_EQ(s.ID_MARK != 0, c.markFound);
    }
}

TEST_F(core_MarkStatus, KindsOfCodeFindTheirColumn)
{
    const QString code = DrugCode(QStringLiteral("SERIAL0000003"));
    const QString sgtin = Sgtin(QStringLiteral("SERIAL0000003"));
    const QString box = QStringLiteral("046076543210980001");
    const qint64 lot = Lot();
    // One mark fills barcode, sgtin and box number together, so a miss below comes from the kind
    // of code asked and not from missing data.
    const qint64 mark = InMark(lot, code, sgtin, box, 4);
    struct Case
    {
        const char *what;
        QString ask;
        TMarkType kind;
        qint64 wantMark;
    };
    const Case cases[] = {
        {"full code", code, mtMark, mark},
        {"full code in lower case", code.toLower(), mtMark, mark},
        {"SGTIN", sgtin, mtSGTIN, mark},
        {"SGTIN asked as a box", sgtin, mtSSCC, 0},
        {"box", box, mtSSCC, mark},
        {"box asked as an SGTIN", box, mtSGTIN, 0},
        {"empty code", QString(), mtMark, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TMarkStatus s = dm()->Marks().MarkStatus(lot, c.ask, c.kind, false);
        EXPECT_EQ(s.ID_MARK, c.wantMark);
        // The lot is shipped in and nothing is sold from it, so a mark that is found must be
        // ready.
        EXPECT_EQ(s.Status, c.wantMark ? mrsReady : mrsNotFound);
        EXPECT_EQ(s.IO_STATUS, c.wantMark ? 4 : 0);
    }
    EXPECT_EQ(dm()->Marks().MarkStatus(0, code, mtMark, false).Status, mrsNotFound) << "row 0";
    // A server thread's call reads on an attachment of its own and gives the same answer.
    const TMarkStatus own = dm()->Marks().MarkStatus(lot, code, mtMark, true);
    EXPECT_EQ(own.ID_MARK, mark);
    EXPECT_EQ(own.Status, mrsReady);
}

TEST_F(core_MarkStatus, WithTheHttpClientOnTheRequestFailsAndDirectAccessDecides)
{
    const QString code = DrugCode(QStringLiteral("SERIAL0000004"));
    const qint64 lot = Lot();
    const qint64 mark = InMark(lot, code);
    GetAppIniFile()->SetHTTPClientActive(true);
    // No server is named: the request fails in the client.
    GetAppIniFile()->SetHTTPClientHost(QString());
    for (const bool direct : {true, false}) {
        SCOPED_TRACE(direct ? "direct access allowed" : "no direct access");
        // Drops the records of the previous pass, so the counts of one alert and one hint below
        // apply to this pass alone.
        FPort->Clear();
        GetAppIniFile()->SetHTTPClientCanUseDirectAccess(direct);
        const TMarkStatus s = dm()->Marks().MarkStatus(lot, code, mtMark, false);
        const QStringList alerts = Alerts(mtError);
        // An assertion rather than an expectation, because front() below needs a non-empty list.
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_TRUE(alerts.front().startsWith(QStringLiteral("Запрос серверу|Ошибка в HttpClientQueryData: "))) << alerts.front().toStdString();
        const auto hints = FPort->Records(UiRecord::PrepareHint);
        ASSERT_EQ(hints.size(), 1);
        EXPECT_EQ(hints.front().Sec, 10);
        // After the failed request the local mark is used if direct access is allowed; otherwise
        // the answer is "not found" although the mark is in the database.
        EXPECT_EQ(s.ID_MARK, direct ? mark : 0);
        EXPECT_EQ(s.Status, direct ? mrsReady : mrsNotFound);
        EXPECT_EQ(s.ID_ROW, lot);
    }
}

TEST_F(core_MarkStatus, BalancesOfALotNotShippedIn)
{
    const qint64 in = InInvoice(FStorage, Today() - 5);
    const qint64 lot = InRow(in, FGoods, 5);
    // Replaces the quantity 5 by the fraction 7/2 before the balances are set, so that they are
    // calculated from 3.5 packages.
    Exec(QStringLiteral("update in_invoices_rows set quantity = 7, quantity_dnmr = 2 where id = :id"), {lot});
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(in, true));
    const qint64 out = OutInvoice(FStorage, Today() - 1);
    // Half a package goes out: 7/2 - 1/2 = 3/1, the balance expected below.
    OutRow(out, lot, 1, 2);
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(out, true));
    // The columns are numerator and denominator pairs, and read() relies on this order.
    const QString sql = QStringLiteral("select balance, balance_dnmr, balance_nsh, balance_nsh_dnmr, balance_in_nsh, "
                                       "balance_in_nsh_dnmr from get_balances(:id)");
    auto read = [&] {
        const fb::VarArr v = uib::UIBQueryValuesDB(sql, {lot}, db());
        QStringList parts;
        // Steps through the values two at a time, giving one "n/d" part per pair.
        for (size_t i = 0; i + 1 < v.size(); i += 2)
            parts << QString::number(v[i].toInt64()) + QLatin1Char('/') + QString::number(v[i + 1].toInt64());
        return parts.join(QLatin1Char(' '));
    };
    EXPECT_EQ(read(), QStringLiteral("3/1 3/1 7/2")) << "not shipped in: the balance and the received quantity";
    // Just the date changes, with no further SetGoodsBalances call. The balance stays 3/1 while
    // both not-shipped figures fall to zero, written 0/1.
    Exec(QStringLiteral("update in_invoices set date_shipping = :d where id = :id"), {Variant::fromDateTime(Today()), in});
    EXPECT_EQ(read(), QStringLiteral("3/1 0/1 0/1")) << "shipped in";
}

} // namespace
