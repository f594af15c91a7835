/*
 * Builds a storage with marked goods on top of the cash desk fixture and gives the tests helpers
 * to make codes, add rows and read the receipt back. SetUp goes in dependency order: goods with
 * codes that the filters recognise, lots, the codes of those lots, an earlier half sale, then
 * balances, and last an open receipt. The tests refer to the seeded lots through the row IDs it
 * stores. TearDown puts the changed settings back before the base fixture closes down.
 */
#pragma once
// Marked goods in the receipt tests' storage: a medicine lot with three codes that came in (one
// free, one half sold, one whose acceptance is at state 3), a tobacco lot that came in without
// codes, a dairy lot with one free code, and a dietary supplement that needs a code only on a
// marked lot. The kinds are goods-code filters ("TOB*", "MLK*", "BAD*").
#include "CashScriptsFixture.h"
#include "StockService.h"

#include "MDLPMarkCodes.h"
#include "MarkStatus.h"

// Tests derive from this class directly or through another fixture, and a derived SetUp that adds
// lots has to compute the balances again.
class retail_marks : public retail_cash
{
protected:
    // The 14 digits are the lot's 13-digit barcode 4601234567893 with a zero in front.
    static QString MedGtin() { return QStringLiteral("04601234567893"); }
    // Follows the GS1 layout, 01 before the GTIN and 21 before the serial: SER0000000001 gives
    // 010460123456789321SER0000000001.
    static QString MedCode(const char *serial) { return QStringLiteral("01") + MedGtin() + QStringLiteral("21") + QString::fromLatin1(serial); }
    // Tobacco codes carry no 01 and 21 prefixes: the GTIN comes first and the rest follows
    // directly. The number n makes the codes differ.
    static QString TobaccoCode(int n) { return QStringLiteral("04606203090030") + QStringLiteral("Ab%1-cdEF8005123456").arg(n); }
    static QString MilkCode() { return QStringLiteral("0104607000000013") + QStringLiteral("21MILK000000001"); }

    void SetUp() override
    {
        retail_cash::SetUp();
        SetCashSaleReason();
        SetMarkSGTINDecoder(&MDLPMarkToSGTIN);
        TMyDBIniFile *ini = dm()->Ini();
        // The masks match the goods codes given below: TOB1, MLK1 and BAD1 each fall under one
        // filter, and MED1 under none.
        ini->SetFilterNNTobacco(QStringLiteral("TOB*"));
        ini->SetFilterNNMilk(QStringLiteral("MLK*"));
        ini->SetFilterNNBad(QStringLiteral("BAD*"));
        Med = goodsWithCode("Медикамент", "MED1");
        Tob = goodsWithCode("Сигареты", "TOB1");
        Milk = goodsWithCode("Молоко", "MLK1");
        Bad = goodsWithCode("БАД", "BAD1");
        const qint64 inv = s->Invoice(St, Today() - 3);
        // The base fixture's invoice Inv gets its shipping date here too, together with the new
        // one.
        Exec(QStringLiteral("update in_invoices set date_shipping = date_doc where id in (:a, :b)"), {inv, Inv});
        const LotsSeed::Lot med = s->NewLot(inv, Med, 3, 1, 200, QStringLiteral("M1"), QStringLiteral("4601234567893"), 150);
        LM = med.Row;
        Exec(QStringLiteral("update cards set gtin = :g, ismarking = 1 where id = :c"), {MedGtin(), med.Card});
        mark(LM, MedCode("SER0000000001"), 7);
        mark(LM, MedCode("SER0000000002"), 7);
        // The third code differs from the first two only in its io_status.
        mark(LM, MedCode("SER0000000003"), 3);
        // Half of the second unit was sold before.
        const qint64 out = Id(QStringLiteral("insert into out_invoices (date_doc, id_storage) values (:d, :s) returning id"),
                              {Variant::fromDateTime(Today() - 1), St});
        // The quantity is the fraction 1/2, so 3 - 1/2 leaves two and a half units in the lot.
        const qint64 outRow = Id(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, "
                                                "quantity_dnmr) values (:o, :r, 1, 2) returning id"),
                                 {out, LM});
        // The same fraction is stored for the code itself, which leaves it half sold and not used
        // up.
        Exec(QStringLiteral("insert into out_invoices_marks (id_out_invoices_rows, barcode, sgtin, quantity, quantity_dnmr) "
                            "values (:r, :b, :s, 1, 2)"),
             {outRow, MedCode("SER0000000002"), MedGtin() + QStringLiteral("SER0000000002")});
        // No mark() call follows for this lot, so its goods are tobacco by the filter but have no
        // codes on record.
        LT = s->NewLot(inv, Tob, 5, 1, 180, QStringLiteral("T1"), QStringLiteral("4606203090030"), 150).Row;
        const LotsSeed::Lot milk = s->NewLot(inv, Milk, 2, 1, 90, QStringLiteral("K1"), QStringLiteral("4607000000013"), 70);
        LK = milk.Row;
        mark(LK, MilkCode(), 7);
        LB = s->NewLot(inv, Bad, 4, 1, 300, QStringLiteral("B1"), QStringLiteral("4608000000019"), 200).Row;
        // Balances come after the lots and the earlier sale so that they take both into account.
        ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
        // Set before OpenNaklad so that it is already in force when the receipt opens.
        desk->Receipt().SetStopRestoreCashSession(true);
        desk->OpenNaklad();
    }
    // The last two settings are not touched by SetUp. They are reset for tests that switch them
    // on, so that the next test starts without them.
    void TearDown() override
    {
        TMyDBIniFile *ini = dm()->Ini();
        ini->SetFilterNNTobacco(QString());
        ini->SetFilterNNMilk(QString());
        ini->SetFilterNNBad(QString());
        ini->SetFilterNNBadNeedIsMarking(false);
        ini->SetMDLPCashOnlyOurMarks(false);
        retail_cash::TearDown();
    }
    // The goods kind is chosen by the code column, which the goods are given here after they are
    // created.
    qint64 goodsWithCode(const char *name, const char *code)
    {
        const qint64 g = s->Goods(QString::fromUtf8(name));
        Exec(QStringLiteral("update goods set code = :c where id = :g"), {QString::fromLatin1(code), g});
        return g;
    }
    // The SGTIN is the decoded GTIN and serial joined without prefixes, for example
    // 04601234567893SER0000000001. The batch and expiry are decoded but not stored.
    void mark(qint64 row, const QString &code, int io)
    {
        QString gtin, serial, batch, expiry;
        MDLPDecodeMarkMed(code, gtin, serial, batch, expiry);
        Exec(QStringLiteral("insert into in_invoices_marks (id_in_invoices_rows, barcode, sgtin, io_status) values (:r, :b, :s, :io)"),
             {row, code, gtin + serial, io});
    }
    // The lot, quantity and codes of every row, in receipt order.
    QStringList Rows()
    {
        QStringList r;
        MemDataSet c;
        // A cloned cursor walks the rows, so the receipt's current row stays where the test left
        // it.
        c.CloneCursor(desk->Receipt().Table());
        for (c.First(); !c.Eof(); c.Next()) {
            auto f = [&c](const char *n) { return c.FieldByName(QString::fromLatin1(n))->AsString(); };
            // One unit without a code reads as the lot ID, "1/1" and two trailing spaces, because
            // the separators stay when the code and the SGTIN are empty.
            r << f("ID") + QLatin1Char(' ') + f("QUANTITY") + QLatin1Char('/') + f("QUANTITY_DNMR") + QLatin1Char(' ')
                     + f("MARKS_BARCODES") + QLatin1Char(' ') + f("MARKS_SGTIN");
        }
        return r;
    }
    QString LastHint()
    {
        const QStringList h = Hints();
        // last() must not be called on an empty list, so no hints give an empty string.
        return h.isEmpty() ? QString() : h.last();
    }
    // A row of the lot added as the cashier picks it (no code yet).
    void AddLot(qint64 lot)
    {
        desk->Receipt().Table().Append();
        // The lot ID goes in first, as SetRecord takes no argument and works on the row being
        // added. Post comes last and stores the row with its quantity of one.
        desk->Receipt().Table().FieldByName(QStringLiteral("ID"))->SetAsLargeInt(lot);
        desk->Rows().SetRecord();
        desk->Rows().SetQuantity(RationalInit(1));
        desk->Receipt().Table().Post();
    }

    qint64 Med = 0, Tob = 0, Milk = 0, Bad = 0, LM = 0, LT = 0, LK = 0, LB = 0;
};
