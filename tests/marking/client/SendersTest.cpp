// The acceptance, refusal and return senders: every document as the service received it, the
// notes on the marks, the refusals that reach no service.
#include "MarkingFixture.h"

#include "MDLPOutcomeAccept.h"
#include "MDLPOutcomeRefusal.h"
#include "MarksSeed.h"
#include "SentDocuments.h"
#include "MyDBIniFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QString kSendPath = QStringLiteral("/api/v1/documents/send");
// 27 characters: the 14-digit GTIN 04601234567893 followed by a 13-character serial. bare() tells
// packs from boxes by length alone, so this one becomes an sgtin line.
const QString kS1 = QStringLiteral("046012345678930000000000001");
const QString kS2 = QStringLiteral("046012345678930000000000002");
// Exactly 18 characters, the length at which bare() writes sscc instead of sgtin.
const QString kBox = QStringLiteral("046012345678901234");
const QString kOpDT = QStringLiteral("\t\t<operation_date>%1</operation_date>\r\n");

// The amounts match the seeded row: price 110 with 10 percent VAT inside it, so the tax part is
// 110 * 10 / 110 = 10.00. Changing the price or rate in SetUp means changing this text too.
QString sgtinUnion(const QString &code)
{
    return QStringLiteral("\t\t\t<union>\r\n\t\t\t\t<sgtin>%1</sgtin>\r\n\t\t\t\t<cost>110.00</cost>\r\n"
                          "\t\t\t\t<vat_value>10.00</vat_value>\r\n\t\t\t</union>\r\n")
        .arg(code);
}
// An empty detail drops its whole line, not just the text, because the documents are compared
// character by character. A given detail goes inside sscc_detail, five tabs deep, right after the
// sscc.
QString boxUnion(const QString &code, const QString &detail = QString())
{
    return QStringLiteral("\t\t\t<union>\r\n\t\t\t\t<sscc_detail>\r\n\t\t\t\t\t<sscc>%1</sscc>\r\n").arg(code)
           + (detail.isEmpty() ? QString() : QStringLiteral("\t\t\t\t\t") + detail + QStringLiteral("\r\n"))
           + QStringLiteral("\t\t\t\t</sscc_detail>\r\n\t\t\t\t<cost>110.00</cost>\r\n\t\t\t\t<vat_value>10.00</vat_value>\r\n"
                            "\t\t\t</union>\r\n");
}

} // namespace

class marking_senders : public marking_client
{
protected:
    // Held by pointer because it is built from db(), which is asked for only after the base SetUp
    // has run.
    std::unique_ptr<MarksSeed> seed;
    qint64 place = 0, supplier = 0, goods = 0, inInv = 0, inRow = 0, outInv = 0, outRow = 0, buyer = 0;
    // The order is part of the contract: Notes() returns its pairs in this order, and the tests
    // pick the box as index 2.
    std::vector<qint64> inMarks, outMarks; // S1, S2, the box

    // Builds the data from the outside in: organisations, goods, the supplier's invoice with its
    // card, row and marks, then our invoice from that row. Each step needs ids returned by the one
    // before. Authentication closes the setup, and Doc() later writes the token it obtained into
    // session_ui.
    void SetUp() override
    {
        marking_client::SetUp();
        seed = std::make_unique<MarksSeed>(MarksSeed{db()});
        seed->Exec("update orgs set mdlp_sys_id = 'SYS-OUR' where id = :id", {Variant(org)});
        // P-OUR is what the documents carry as subject_id. The place gets an empty system id of
        // its own, while the organisation above it holds SYS-OUR.
        place = seed->Storage("P-OUR", QString(), org);
        supplier = seed->Storage("P-SUP", "SYS-SUP");
        buyer = seed->Storage("P-BUY", "SYS-BUY");
        goods = seed->Goods("M1");
        // The supplier's invoice: its own number and date, written at 10:00.
        inInv = seed->Id("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, number_doc_orgs, date_doc_orgs) "
                         "values (1, '2024-02-01', :s, :o, 'N-77', '2024-01-31') returning id",
                         {Variant(place), Variant(supplier)});
        // A fixed creation time makes the operation date predictable. Whole-invoice documents show
        // it a minute later, 10:00 becoming 10:01:00+03:00, while the 251 and 252 refusals show
        // 10:00:00 unchanged.
        seed->Exec("update in_invoices set regdt_created = '2024-03-01 10:00:00' where id = :id", {Variant(inInv)});
        // The GTIN and series of this card are what a 416 prints in the box detail. The GTIN has
        // 14 digits; the refusal test shortens it to 13 to provoke an error.
        const qint64 card = seed->Id("insert into cards (id_goods, ismarking, gtin, seria, barcode) values (:g, 1, "
                                     "'04601234567893', 'S-1', '4601234567893') returning id",
                                     {Variant(goods)});
        inRow = seed->Id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, nds, price, quantity, quantity_dnmr) "
                         "values (:i, :g, :c, 10, 110, 3, 1) returning id",
                         {Variant(inInv), Variant(goods), Variant(card)});
        // The third argument of InMark is the parent mark, and 0 means none. The box is inserted
        // directly, with a box number and no pack code.
        inMarks = {seed->InMark(inRow, 0, 0, kS1), seed->InMark(inRow, 0, 0, kS2),
                   seed->Id("insert into in_invoices_marks (id_in_invoices_rows, boxnumber) values (:r, :b) returning id",
                            {Variant(inRow), Variant(kBox)})};
        // Our invoice to the buyer from that lot.
        outInv = seed->OutInvoice(place, buyer);
        // The same creation time as the incoming invoice, so both sides expect 10:01 when no
        // received document supplies another date.
        seed->Exec("update out_invoices set regdt_created = '2024-03-01 10:00:00' where id = :id", {Variant(outInv)});
        outRow = seed->OutRow(outInv, inRow, goods);
        outMarks = {seed->OutMark(outRow, 0, kS1), seed->OutMark(outRow, 0, kS2), seed->OutMark(outRow, 0, QString(), kBox)};
        Authenticate();
    }
    // The seed works on the database of the base fixture, so it is let go before the base
    // dismantles that.
    void TearDown() override
    {
        seed.reset();
        marking_client::TearDown();
    }
    // Gives an empty object when fewer than n + 1 documents were sent, so a missing request shows
    // up as a failed comparison and not as an out-of-range access.
    QJsonObject SentBody(size_t n) const
    {
        const auto sends = service->Requests(kSendPath);
        return sends.size() > n ? QJsonDocument::fromJson(sends[n].Body).object() : QJsonObject();
    }
    QString Last() const { return lastSentDocument(*service); }
    QString Doc(const QString &element, const QString &action, const QString &body) const
    {
        return sentDoc(service->IssuedToken(), element, action, body);
    }
    // Zero for the invoice type or the withdrawal reason is stored as null, which makes "not set"
    // distinct from a real value. The 391 test relies on a stored 6 here.
    qint64 Reason(const QString &name, int invoiceType, bool isOut, int withdrawal = 0)
    {
        return seed->Id("insert into doc_reasons (name, is_out, invoice_type, mdlp_withdrawal_reason) values (:n, :o, :t, :w) "
                        "returning id",
                        {Variant(name), Variant(isOut ? 1 : 0), invoiceType ? Variant(invoiceType) : Variant::null(),
                         withdrawal ? Variant(withdrawal) : Variant::null()});
    }
    // (sent_type or -1, history rows of the document with the type) per mark of the side.
    std::vector<std::pair<int, int>> Notes(bool isOut, const QString &docId, const QString &type) const
    {
        std::vector<std::pair<int, int>> out;
        // The side is spliced into the table and column names, so one query text serves both the
        // in_ and out_ tables.
        const QString side = isOut ? QStringLiteral("out") : QStringLiteral("in");
        for (qint64 m : isOut ? outMarks : inMarks) {
            const Variant st = seed->Value("select sent_type from " + side + "_invoices_marks where id = :id", {Variant(m)});
            // Counting by document id and type keeps seeded 601 or 602 rows and earlier sends out
            // of the result. A pair {1, 1} therefore means sent_type 1 and exactly one history row
            // from this very document.
            const int n = seed->Value("select count(*) from " + side + "_invoices_marks_io where id_" + side
                                          + "_invoices_marks = :m and document_id = :d and doc_type = :t",
                                      {Variant(m), Variant(docId), Variant(type)})
                              .toInt();
            out.emplace_back(st.isNull() ? -1 : st.toInt(), n);
        }
        return out;
    }
    // Removes the history and clears the state on both sides, so the next sender meets unmarked
    // goods. Without it the sent_type 1 left by a 416 would still be there when the 702 check
    // expects null, shown as -1.
    void ResetNotes()
    {
        for (const char *t : {"in_invoices_marks_io", "out_invoices_marks_io"})
            seed->Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        seed->Exec("update in_invoices_marks set sent_type = null, io_status = null");
        seed->Exec("update out_invoices_marks set sent_type = null, io_status = null");
    }
};

// Takes one supplier invoice through 416, 701, 702, 442, 391 and 252 in turn, with ResetNotes()
// between them. Settings changed on the way stay in force unless a step undoes them, so moving a
// block can change what later blocks see.
TEST_F(marking_senders, IncomingDocumentsAsTheServiceReceivedThem)
{
    // Number and date are the supplier's own, N-77 of 2024-01-31, not our 1 of 2024-02-01. The 391
    // further down uses ours instead.
    const QString head416 = el("subject_id", "P-OUR") + el("shipper_id", "P-SUP") + kOpDT.arg("2024-03-01T10:01:00+03:00")
                            + el("doc_num", "N-77") + el("doc_date", "31.01.2024") + el("receive_type", "1")
                            + el("source", "1") + el("contract_type", "1");
    // 416 of the whole invoice.
    QString id = MDLPOutcome416(inInv, true, false, false, true);
    // The comparison covers the full text, so element order, tabs and line ends count as much as
    // the values do.
    EXPECT_EQ(Last(), Doc("receive_order", "416", head416 + unions(sgtinUnion(kS1) + sgtinUnion(kS2) + boxUnion(kBox))));
    EXPECT_EQ(Notes(false, id, "416"), (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {1, 1}}));
    // Checked with the openssl tool against the test CA as well.
    const QJsonObject body = SentBody(0);
    // Receives the output of openssl, printed only if the verification does not return 0.
    QString out;
    EXPECT_EQ(OpenSslVerify(body.value("sign").toString(), QByteArray::fromBase64(body.value("document").toString().toLatin1()), &out), 0)
        << out.toStdString();

    // 416 of the box with the supplier's breakdown flag: the detail line.
    ResetNotes();
    // The flag stays set for the rest of this test, yet the 702 below still expects a box without
    // a detail line: only the 416 is shown to react to it.
    seed->Exec("update orgs set mdlp_416_sscc_adv = 1 where id = :id", {Variant(supplier)});
    // With false as the second argument the id is that of a single mark, here the box; with true
    // it is that of an invoice.
    id = MDLPOutcome416(inMarks[2], false, false, false, false);
    EXPECT_EQ(Last(), Doc("receive_order", "416",
                          head416 + unions(boxUnion(kBox, "<detail><gtin>04601234567893</gtin><series_number>S-1</series_number>"
                                                          "<cost>110.00</cost><vat_value>10.00</vat_value></detail>"))));

    // 701 confirming the supplier's 415: the operation date of the newest 601 plus a minute.
    ResetNotes();
    // Two 601 rows on one mark, with operation times 08:30 and 09:05. The later one must win, and
    // 09:05 plus a minute gives the 09:06 expected below.
    seed->Exec("insert into in_invoices_marks_io (id_in_invoices_marks, io_type, doc_type, document_dt, oper_dt) values "
               "(:m, 2, '601', '2024-03-01 09:00:00', '2024-03-01 08:30:00')",
               {Variant(inMarks[0])});
    seed->Exec("insert into in_invoices_marks_io (id_in_invoices_marks, io_type, doc_type, document_dt, oper_dt) values "
               "(:m, 2, '601', '2024-03-01 09:10:00', '2024-03-01 09:05:00')",
               {Variant(inMarks[0])});
    id = MDLPOutcome701In(inInv, true, false, false, true);
    // Only the first mark has a received 601, but the document still confirms all three under that
    // one date.
    EXPECT_EQ(Last(), Doc("accept", "701",
                          el("subject_id", "P-OUR") + el("counterparty_id", "P-SUP") + kOpDT.arg("2024-03-01T09:06:00+03:00")
                              + bare({kS1, kS2, kBox})));
    // The incoming 701 sets sent_type to 0, where the 416 above set 1.
    EXPECT_EQ(Notes(false, id, "701"), (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}, {0, 1}}));

    // 702: the receive type as given (0 writes 1); a narcotic row is left out.
    const qint64 narcotic = seed->Id("insert into goods (code, name, nds, isnarcotic) values ('N1', 'Н', 10, 1) returning id");
    const qint64 nRow = seed->Id("insert into in_invoices_rows (id_in_invoices, id_goods, nds, price) values (:i, :g, 10, 110) "
                                 "returning id",
                                 {Variant(inInv), Variant(narcotic)});
    // This mark is not added to inMarks, so Notes() never looks at it. Its absence is proved by
    // the document text, which lists just the three usual codes.
    seed->InMark(nRow, 0, 0, QStringLiteral("04601234567893NARCOTIC00001"));
    for (const auto &[given, written] : {std::pair{0, "1"}, std::pair{3, "3"}}) {
        SCOPED_TRACE(given);
        ResetNotes();
        id = MDLPOutcome702(inInv, true, false, false, true, false, 0, given);
        // Here contract_type stands before source, the reverse of the 416, so the header of that
        // document can't be reused.
        EXPECT_EQ(Last(), Doc("posting", "702",
                              el("subject_id", "P-OUR") + el("shipper_id", "P-SUP") + kOpDT.arg("2024-03-01T10:01:00+03:00")
                                  + el("doc_num", "N-77") + el("doc_date", "31.01.2024") + el("receive_type", written)
                                  + el("contract_type", "1") + el("source", "1")
                                  + unions(sgtinUnion(kS1) + sgtinUnion(kS2) + boxUnion(kBox))));
        // A 702 adds a history row to each of the three marks but leaves sent_type null, hence -1
        // beside 1.
        EXPECT_EQ(Notes(false, id, "702"), (std::vector<std::pair<int, int>>{{-1, 1}, {-1, 1}, {-1, 1}}));
    }
    // The extra row goes before the next whole-invoice senders, whose expected bodies know only
    // the three original codes.
    seed->Exec("delete from in_invoices_rows where id = :id", {Variant(nRow)});

    // 442 from an unregistered place.
    ResetNotes();
    id = MDLPOutcome442(inInv, true, false, false, true);
    // Shares the number and date with the 416 but has no receive type, source or contract, and
    // lists bare codes without prices.
    EXPECT_EQ(Last(), Doc("receive_unregistered_order", "442",
                          el("subject_id", "P-OUR") + el("shipper_id", "P-SUP") + kOpDT.arg("2024-03-01T10:01:00+03:00")
                              + el("doc_num", "N-77") + el("doc_date", "31.01.2024") + bare({kS1, kS2, kBox})));
    EXPECT_EQ(Notes(false, id, "442"), (std::vector<std::pair<int, int>>{{-1, 1}, {-1, 1}, {-1, 1}}));

    // 391: the reason of the outgoing invoice that returned the goods ("2"), or the one given ("1").
    const qint64 back = seed->OutInvoice(place, supplier, Reason("Возврат", 2, true, 6));
    // Ties the supplier's row to the row of a return invoice. Through this link the sender can
    // find withdrawal reason 6 when the caller gives none.
    seed->Exec("insert into in_invoices_rows_join (id_in_invoices_rows, id_out_invoices_rows) values (:i, :o)",
               {Variant(inRow), Variant(seed->OutRow(back, inRow, goods))});
    // An empty argument takes 6 from the linked invoice and writes reason_return 2; a given 4 is
    // used as it stands and writes 1.
    for (const auto &[given, reason, returned] : {std::tuple{"", "6", "2"}, std::tuple{"4", "4", "1"}}) {
        SCOPED_TRACE(given);
        ResetNotes();
        id = MDLPOutcome391(inInv, true, QString::fromLatin1(given), false, false, true);
        // Number 1 and 01.02.2024 are our own numbering of the invoice. The box is left out, as
        // only the two single packs are returned to circulation.
        EXPECT_EQ(Last(), Doc("return_to_circulation", "391",
                              el("subject_id", "P-OUR") + kOpDT.arg("2024-03-01T10:01:00+03:00") + el("withdrawal_reason", reason)
                                  + el("doc_date", "01.02.2024") + el("doc_num", "1") + el("reason_return", returned)
                                  + bare({kS1, kS2})));
        // The box was not in the document, so it has neither a state nor a history row: {-1, 0}.
        EXPECT_EQ(Notes(false, id, "391"), (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {-1, 0}}));
    }

    // 252 for one mark: the reason in the document and in the history row.
    ResetNotes();
    id = MDLPOutcome252(inMarks[1], QStringLiteral("Бой & брак"));
    // The ampersand must be escaped in the XML, while the history row checked next keeps the
    // reason as typed.
    EXPECT_EQ(Last(), Doc("refusal_receiver", "252",
                          el("subject_id", "P-OUR") + kOpDT.arg("2024-03-01T10:00:00+03:00") + el("shipper_id", "P-SUP")
                              + el("reason", "Бой &amp; брак") + bare({kS2})));
    EXPECT_EQ(seed->Value("select oper_text from in_invoices_marks_io where document_id = :d", {Variant(id)}).toString(),
              QStringLiteral("Бой & брак"));
    // Only the second mark was refused. Its neighbours on the same row stay untouched, and even
    // the refused one gets no sent_type.
    EXPECT_EQ(Notes(false, id, "252"), (std::vector<std::pair<int, int>>{{-1, 0}, {-1, 1}, {-1, 0}}));
}

TEST_F(marking_senders, OutgoingDocumentsAsTheServiceReceivedThem)
{
    // 417 on a return to the supplier: bare lines, no prices.
    seed->Exec("update out_invoices set id_doc_reasons = :r where id = :id", {Variant(Reason("Возврат", 2, true)), Variant(outInv)});
    QString id = MDLPOutcome417(outInv, true, false, false, true);
    // The receiver is the organisation on the invoice, P-BUY. Being a return depends on the
    // invoice's reason, which was attached just before.
    EXPECT_EQ(Last(), Doc("move_return", "417",
                          el("subject_id", "P-OUR") + el("receiver_id", "P-BUY") + kOpDT.arg("2024-03-01T10:01:00+03:00")
                              + el("doc_num", "7") + el("doc_date", "01.03.2024") + bare({kS1, kS2, kBox})));
    EXPECT_EQ(Notes(true, id, "417"), (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}, {0, 1}}));
    // Takes the return reason off again, so the documents below are made from an ordinary sale.
    seed->Exec("update out_invoices set id_doc_reasons = null where id = :id", {Variant(outInv)});

    // 701 confirming the buyer's 416: the received 602 gives the operation date.
    ResetNotes();
    // The operation time is 08:00, so the 701 must carry 08:01 and not the 10:01 that the
    // invoice's creation time would give.
    seed->Exec("insert into out_invoices_marks_io (id_out_invoices_marks, io_type, doc_type, document_dt, oper_dt) values "
               "(:m, 2, '602', '2024-03-01 08:10:00', '2024-03-01 08:00:00')",
               {Variant(outMarks[0])});
    id = MDLPOutcome701Out(outInv, true, false, false, true, false);
    EXPECT_EQ(Last(), Doc("accept", "701",
                          el("subject_id", "P-OUR") + el("counterparty_id", "P-BUY") + kOpDT.arg("2024-03-01T08:01:00+03:00")
                              + bare({kS1, kS2, kBox})));
    // The outgoing 701 sets sent_type to 1, while the incoming one sets 0: the value depends on
    // the side, not on the document type alone.
    EXPECT_EQ(Notes(true, id, "701"), (std::vector<std::pair<int, int>>{{1, 1}, {1, 1}, {1, 1}}));

    // 441 to an unregistered buyer: a private entrepreneur by INN, then a receiver with an MDLP id.
    const QString head441 = el("subject_id", "P-OUR") + kOpDT.arg("2024-03-01T10:01:00+03:00");
    const QString tail441 = el("contract_type", "1") + el("doc_num", "7") + el("doc_date", "01.03.2024")
                            + unions(sgtinUnion(kS1) + sgtinUnion(kS2) + boxUnion(kBox));
    // With both MDLP ids gone the INN is all that identifies the buyer. Its 12 digits make it an
    // individual, written under fl, and the missing KPP is accepted.
    seed->Exec("update orgs set mdlp_storage_id = null, mdlp_sys_id = null, mdlp_notregistered = 1, inn = '770102030405', "
               "kpp = null where id = :id",
               {Variant(buyer)});
    ResetNotes();
    id = MDLPOutcome441(outInv, true, false, false, true);
    EXPECT_EQ(Last(), Doc("move_unregistered_order", "441",
                          head441 + "\t\t<receiver_info>\r\n\t\t\t<receiver_inn><fl><inn>770102030405</inn></fl></receiver_inn>\r\n"
                                    "\t\t</receiver_info>\r\n" + tail441));
    EXPECT_EQ(Notes(true, id, "441"), (std::vector<std::pair<int, int>>{{-1, 1}, {-1, 1}, {-1, 1}}));
    // Once a system id exists it takes the place of the INN inside receiver_info, although the INN
    // is still stored.
    seed->Exec("update orgs set mdlp_sys_id = 'SYS-BUY' where id = :id", {Variant(buyer)});
    ResetNotes();
    MDLPOutcome441(outInv, true, false, false, true);
    EXPECT_EQ(Last(), Doc("move_unregistered_order", "441",
                          head441 + "\t\t<receiver_info>\r\n\t\t\t<receiver_id>SYS-BUY</receiver_id>\r\n\t\t</receiver_info>\r\n"
                              + tail441));
    // The 251 below writes P-BUY as receiver_id, so the buyer has to be registered again first.
    seed->Exec("update orgs set mdlp_storage_id = 'P-BUY', mdlp_notregistered = 0 where id = :id", {Variant(buyer)});

    // 251 for one mark.
    ResetNotes();
    id = MDLPOutcome251(outMarks[2], QStringLiteral("Пересорт"));
    // The refusal names the box, so bare() yields an sscc line, and the date is the creation time
    // without the added minute.
    EXPECT_EQ(Last(), Doc("refusal_sender", "251",
                          el("subject_id", "P-OUR") + kOpDT.arg("2024-03-01T10:00:00+03:00") + el("receiver_id", "P-BUY")
                              + el("reason", "Пересорт") + bare({kBox})));
    EXPECT_EQ(seed->Value("select oper_text from out_invoices_marks_io where document_id = :d", {Variant(id)}).toString(),
              QStringLiteral("Пересорт"));
    EXPECT_EQ(Notes(true, id, "251"), (std::vector<std::pair<int, int>>{{-1, 0}, {-1, 0}, {-1, 1}}));
}

// Runs a table of calls that must raise an exact message and leave both the service and the
// history untouched, then one refusal that does need a status request. The outgoing side and the
// incoming side share the same reset at the top of the loop.
TEST_F(marking_senders, RefusalsReachNoService)
{
    // A mark whose parent is the first pack. It belongs to the same row, yet asking for it alone
    // must end in "no suitable marks".
    const qint64 child = seed->InMark(inRow, 0, inMarks[0], QStringLiteral("04601234567893CHILD00000001"));
    // prepare spoils the data for one case, send makes the call, and message is the complete
    // expected text, ids and lengths included.
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        std::function<QString()> send;
        QString message;
    };
    // Some cases also fix the order of checks: the 251 with a blank reason names a mark that does
    // not exist, and the complaint must be about the reason. Two spaces count as empty.
    const std::vector<Case> cases = {
        {"416: a GTIN of 13 digits",
         [&] {
             // The GTIN is printed only in the box detail, so the supplier's flag must be on for
             // its length to matter.
             seed->Exec("update orgs set mdlp_416_sscc_adv = 1 where id = :id", {Variant(supplier)});
             seed->Exec("update cards set gtin = '4601234567893'");
         },
         [&] { return MDLPOutcome416(inMarks[2], false, false, false, false); },
         "Ошибка (MDLPOutCome416): Указанный GTIN для SSCC имеет неверную длину (13)"},
        {"416: one mark with a parent", [] {}, [&] { return MDLPOutcome416(child, false, false, false, false); },
         "Ошибка (MDLPOutCome416): Не найдено подходящих марок для указанной строки с ID=" + QString::number(child)},
        {"416: a mark that does not exist", [] {}, [&] { return MDLPOutcome416(999999, false, false, false, false); },
         "Ошибка (MDLPOutCome416): Не найденa в марках запись с ID=999999"},
        {"417: not a return", [] {}, [&] { return MDLPOutcome417(outInv, true, false, false, true); },
         "Ошибка (MDLPOutcome417): Невозможно послать возврат поставщику, поскольку эта накладная имеет не подходящее основание"},
        {"441: a legal entity without KPP",
         [&] {
             // Ten digits make the buyer a legal entity, for which a KPP is required; the 12-digit
             // INN in the outgoing test passes without one.
             seed->Exec("update orgs set mdlp_storage_id = null, mdlp_sys_id = null, mdlp_notregistered = 1, inn = '7701020304', "
                        "kpp = null where id = :id",
                        {Variant(buyer)});
         },
         [&] { return MDLPOutcome441(outInv, true, false, false, true); },
         "Ошибка (MDLPOutCome441): Не указан КПП для юр.лица с ИНН: 7701020304"},
        {"441: a registered buyer", [] {}, [&] { return MDLPOutcome441(outInv, true, false, false, true); },
         "Ошибка (MDLPOutCome441): Адрес покупателя не указан как не зарегистрированный в МДЛП"},
        {"391: no reason anywhere", [] {}, [&] { return MDLPOutcome391(inInv, true, QString(), false, false, true); },
         "Ошибка (MDLPOutCome391): Не найдено данных по \"причине вывода из оборота\" в расходных накладных. "
         "См.справочник оснований, поле \"Причина вывода из оборота\""},
        {"251: an empty reason for a mark that does not exist", [] {}, [&] { return MDLPOutcome251(999999, QStringLiteral("  ")); },
         "Ошибка (MDLPOutCome251): Не указано основание отказа"},
        {"252: a transfer", [&] {
             // A reason with invoice type 1 turns the invoice into a transfer, whose goods can't
             // be refused with a 252.
             seed->Exec("update in_invoices set id_doc_reasons = :r where id = :id", {Variant(Reason("Перемещение", 1, false)), Variant(inInv)});
         },
         [&] { return MDLPOutcome252(inMarks[0], QStringLiteral("x")); },
         "Ошибка (MDLPOutCome252): Невозможно послать запрос на отмену, поскольку это товар накладной возврата или переброса"},
        {"702: our place without an MDLP id", [&] { seed->Exec("update orgs set mdlp_storage_id = null where id = :id", {Variant(place)}); },
         [&] { return MDLPOutcome702(inInv, true, false, false, true, false, 0, 0); },
         "Ошибка (MDLPOutCome702): Не найден ID нашей организации у склада-получателя"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the invoices as made.
        seed->Exec("update orgs set mdlp_416_sscc_adv = 0, mdlp_storage_id = 'P-SUP' where id = :id", {Variant(supplier)});
        seed->Exec("update orgs set mdlp_storage_id = 'P-BUY', mdlp_sys_id = 'SYS-BUY', mdlp_notregistered = 0 where id = :id",
                   {Variant(buyer)});
        seed->Exec("update orgs set mdlp_storage_id = 'P-OUR' where id = :id", {Variant(place)});
        seed->Exec("update cards set gtin = '04601234567893'");
        seed->Exec("update in_invoices set id_doc_reasons = null where id = :id", {Variant(inInv)});
        c.prepare();
        // Cleared after prepare and just before the call, so the requests of the authentication in
        // SetUp are not counted.
        service->ClearRequests();
        const auto [cls, msg] = Raised([&] { c.send(); });
        EXPECT_EQ(cls, QStringLiteral("EMDLP"));
        EXPECT_EQ(msg, c.message);
        // No path is given, so this covers requests of every kind, not only sent documents.
        EXPECT_TRUE(service->Requests().empty());
        // Nothing in the loop deletes history, so a zero here also vouches for the cases already
        // run.
        EXPECT_EQ(seed->Value("select count(*) from in_invoices_marks_io").toInt()
                      + seed->Value("select count(*) from out_invoices_marks_io").toInt(),
                  0);
    }

    // 701 outgoing with the status check: one SGTIN is in circulation at another place.
    seed->Exec("update orgs set mdlp_storage_id = 'P-OUR' where id = :id", {Variant(place)});
    // The first pack is held under our own system id, the second under a foreign one. Only the
    // second may appear in the error.
    QJsonArray entries{QJsonObject{{"sgtin", kS1}, {"status", "in_realization"}, {"sys_id", "SYS-OUR"}},
                       QJsonObject{{"sgtin", kS2}, {"status", "in_realization"}, {"sys_id", "00000000000999"}}};
    service->Script("/api/v1/reestr/sgtin/sgtins-by-list",
                    Answer(200, QJsonDocument(QJsonObject{{"total", 2}, {"entries", entries}}).toJson()));
    service->ClearRequests();
    // The last argument turns the status check on; the same call in the outgoing test passes false
    // and sends straight away.
    const auto [cls, msg] = Raised([&] { MDLPOutcome701Out(outInv, true, false, false, true, true); });
    EXPECT_EQ(msg.toStdString(), QString("Ошибка (MDLPOutcome701Out): Ошибки при проверке статусов SGTIN:\r\n" + kS2
                       + ": неверный SYS_ID: 00000000000999: в запросе: P-OUR").toStdString());
    EXPECT_TRUE(service->Requests(kSendPath).empty());
    // One list request covers both packs, and the document itself is never sent.
    EXPECT_EQ(service->Requests("/api/v1/reestr/sgtin/sgtins-by-list").size(), 1u);
}

// The service accepts the document, then the database refuses the third note. Notes already
// written for the first two marks must disappear with it, and the error must still tell the user
// the document id.
TEST_F(marking_senders, AFailedNoteLeavesNoMarkNoted)
{
    service->Always(kSendPath, Answer(200, "{\"document_id\":\"accepted-9\"}"));
    uib::UIBExecSQL("create exception e_senders_test 'history refused'", {}, dm->GetFibDB());
    // The counter lives in the Firebird transaction context: null becomes 1, then 2, and the third
    // insert raises. It reaches 3 only if all the notes are written in one transaction, which is
    // the very thing under test.
    uib::UIBExecSQL("create trigger in_invoices_marks_io_test for in_invoices_marks_io before insert as "
                    "declare n integer; begin "
                    "n = coalesce(cast(rdb$get_context('USER_TRANSACTION', 'N') as integer), 0) + 1; "
                    "rdb$set_context('USER_TRANSACTION', 'N', n); "
                    "if (n = 3) then exception e_senders_test; end",
                    {}, dm->GetFibDB());
    const auto [cls, msg] = Raised([&] { MDLPOutcome416(inInv, true, false, false, true); });
    EXPECT_EQ(cls, QStringLiteral("EMDLP"));
    // Only the beginning is compared, since the rest is the database's own error text.
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Ошибка (MDLPOutCome416): Документ принят МДЛП (ID документа: accepted-9), "
                                              "но отметки марок не сохранены: ")))
        << msg.toStdString();
    EXPECT_EQ(seed->Value("select count(*) from in_invoices_marks_io").toInt(), 0);
    // The state on the marks has to be rolled back together with the history rows, or a mark would
    // look sent with no record of it.
    EXPECT_EQ(seed->Value("select count(*) from in_invoices_marks where sent_type is not null").toInt(), 0);
}
