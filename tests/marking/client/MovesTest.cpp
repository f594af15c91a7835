// The senders of moves between our places, withdrawals, destruction and unpacking: each
// document as the service received it (signature verified by the stand-in), the refusals that
// reach no service, and the package content the unpacking writes.
#include "MarkingFixture.h"

#include "MDLPOutcomeMoves.h"
#include "MarksSeed.h"
#include "SentDocuments.h"
#include "MyDBIniFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Sends are counted by this path, so the reads of box contents that unpacking makes on the same
// service do not change the count.
const QString kMvSend = QStringLiteral("/api/v1/documents/send");
// An SGTIN here has 27 characters: the 14 of GTIN 04601234567893, the one on the seeded card, and
// a serial of 13. The two box codes below have 18.
const QString kMvS1 = QStringLiteral("046012345678930000000000001");
const QString kMvS2 = QStringLiteral("046012345678930000000000002");
const QString kMvBox = QStringLiteral("046012345678901234");
const QString kMvNested = QStringLiteral("046012345678900001");
// The tabs and the line break belong to the constant because expected documents are compared as
// whole strings. %1 takes the time with its offset.
const QString kMvOpDT = QStringLiteral("\t\t<operation_date>%1</operation_date>\r\n");

} // namespace

// Fixture with one transfer from place A to place B, stored both as an incoming and as an outgoing
// invoice. A test calls a sender, compares the last document the service holds with one assembled
// by Doc, and counts the history rows. The helpers below make further invoices for the document
// types that need another reason, receiver or contract.
class marking_moves : public marking_client
{
protected:
    std::unique_ptr<MarksSeed> seed;
    // Row IDs, 0 until SetUp stores them. inRow is also the lot that the outgoing rows made in
    // this fixture refer to.
    qint64 placeA = 0, placeB = 0, goods = 0, inInv = 0, inRow = 0, outInv = 0, outRow = 0, transfer = 0;
    std::vector<qint64> outMarks; // S1, S2, the box

    // The base SetUp has to come first, because the seeding works on its db() and org. The places
    // precede the invoices that refer to them, and the invoice precedes its rows and marks.
    void SetUp() override
    {
        marking_client::SetUp();
        seed = std::make_unique<MarksSeed>(MarksSeed{db()});
        seed->Exec("update orgs set mdlp_sys_id = 'SYS-OUR' where id = :id", {Variant(org)});
        // Both places belong to the same organisation, as a 431 demands. RefusalsReachNoService
        // moves the receiver to another organisation and expects a refusal.
        placeA = seed->Storage("P-A", QString(), org);
        placeB = seed->Storage("P-B", QString(), org);
        goods = seed->Goods("M1");
        // An invoice_type of 1 is what lets a 431 through: an invoice whose reason was made
        // without it is refused for an unsuitable reason.
        transfer = seed->Id("insert into doc_reasons (name, is_out, invoice_type) values ('Переброс', 1, 1) returning id");
        // The incoming side of a transfer: from place A into place B, the sender's number and date.
        inInv = seed->Id("insert into in_invoices (number_doc, date_doc, id_storage, id_orgs, number_doc_orgs, date_doc_orgs, "
                         "id_doc_reasons) values (1, '2024-02-01', :s, :o, 'N-77', '2024-01-31', :r) returning id",
                         {Variant(placeB), Variant(placeA), Variant(transfer)});
        // A fixed creation time makes the operation date predictable: the documents that derive it
        // from the invoice show this time plus one minute, 10:01:00.
        seed->Exec("update in_invoices set regdt_created = '2024-03-01 10:00:00' where id = :id", {Variant(inInv)});
        const qint64 card = seed->Id("insert into cards (id_goods, ismarking, gtin, seria) values (:g, 1, '04601234567893', "
                                     "'S-1') returning id",
                                     {Variant(goods)});
        inRow = seed->Id("insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, nds, price, quantity, quantity_dnmr) "
                         "values (:i, :g, :c, 10, 110, 3, 1) returning id",
                         {Variant(inInv), Variant(goods), Variant(card)});
        // The incoming row gets the two SGTINs but no box, so a 431 from this side lists two marks
        // where the outgoing side lists three.
        seed->InMark(inRow, 0, 0, kMvS1);
        seed->InMark(inRow, 0, 0, kMvS2);
        // The outgoing side: from place A to place B.
        outInv = seed->OutInvoice(placeA, placeB, transfer);
        seed->Exec("update out_invoices set regdt_created = '2024-03-01 10:00:00' where id = :id", {Variant(outInv)});
        outRow = seed->OutRow(outInv, inRow, goods);
        // The third mark has a null SGTIN and carries its box code alone, which is why the
        // documents report it as an SSCC.
        outMarks = {seed->OutMark(outRow, 0, kMvS1), seed->OutMark(outRow, 0, kMvS2), seed->OutMark(outRow, 0, QString(), kMvBox)};
        Authenticate();
    }
    // The seeder was built on db(), so it is released before the base fixture is taken down.
    void TearDown() override
    {
        seed.reset();
        marking_client::TearDown();
    }
    // Returns the newest document, so a test must read it before it calls the next sender.
    QString Last() const { return lastSentDocument(*service); }
    // The expected document carries the token the service issued to this session, so it can be
    // built only after Authenticate has run.
    QString Doc(const QString &element, const QString &action, const QString &body) const
    {
        return sentDoc(service->IssuedToken(), element, action, body);
    }
    // History rows of a document type on a side.
    int History(bool isOut, const QString &type) const
    {
        // The side picks the table and is therefore put into the text, while the type is bound as
        // a parameter. Rows of all invoices are counted, so the result grows when a test sends the
        // same type again.
        return seed->Value(QStringLiteral("select count(*) from %1_invoices_marks_io where doc_type = :t").arg(isOut ? "out" : "in"),
                           {Variant(type)})
            .toInt();
    }
    qint64 Reason(const QString &columns, const QString &values)
    {
        // Both arguments are pasted in and must start with a comma: ", mdlp_rr" with ", 1" gives
        // the columns (name, is_out, mdlp_rr) and the values ('Основание', 1, 1). Two null strings
        // give a reason with no special flags.
        return seed->Id("insert into doc_reasons (name, is_out" + columns + ") values ('Основание', 1" + values + ") returning id");
    }
    // An outgoing invoice from place A to Receiver with the reason and the three marks (S1 on a
    // row of one third of a package, S2 and the box on a whole one).
    qint64 Invoice(qint64 reason, qint64 receiver)
    {
        const qint64 inv = seed->OutInvoice(placeA, receiver, reason);
        seed->Exec("update out_invoices set regdt_created = '2024-03-01 10:00:00' where id = :id", {Variant(inv)});
        const qint64 third = seed->OutRow(inv, inRow, goods);
        // One over three is the share of the package sold on this row. The 512 and the 531 turn it
        // into a sold_part of 1/3 for S1, while the marks of the other row get no such element.
        seed->Exec("update out_invoices_rows set quantity = 1, quantity_dnmr = 3 where id = :id", {Variant(third)});
        const qint64 whole = seed->OutRow(inv, inRow, goods);
        seed->OutMark(third, 0, kMvS1);
        seed->OutMark(whole, 0, kMvS2);
        seed->OutMark(whole, 0, QString(), kMvBox);
        return inv;
    }
    qint64 Org(const QString &inn, const QString &kpp, const QString &fias)
    {
        // A null QString becomes SQL NULL, whereas an empty but non-null one would be stored as
        // text. The refusal cases leave out the KPP or the FIAS address by passing QString().
        auto v = [](const QString &s) { return s.isNull() ? Variant::null() : Variant(s); };
        return seed->Id("insert into orgs (name, inn, kpp, fias_address) values ('Утилизатор', :i, :k, :f) returning id",
                        {v(inn), v(kpp), v(fias)});
    }
    // A destruction invoice: act values, contract, reason of type 1 and reason 2.
    qint64 Destruction(qint64 receiver, const QString &actDate)
    {
        // The two values, 1 and 2, come back in the 541 as destruction_type and destruction_reason
        // of every mark.
        const qint64 reason = Reason(", mdlp_destruction_type, mdlp_destruction_reason", ", 1, 2");
        const qint64 inv = Invoice(reason, receiver);
        // The number 15 and the date 2024-02-10 differ from the invoice's own 7 and 01.03.2024, so
        // the expected 541 shows that doc_num and doc_date are taken from the contract.
        const qint64 contract =
            seed->Id("insert into out_orgs_contracts (number_doc, date_doc) values (15, '2024-02-10') returning id");
        seed->Exec("update out_invoices set id_out_orgs_contracts = :c where id = :id", {Variant(contract), Variant(inv)});
        // The act number and date are additional fields of the invoice, found by their names. The
        // spaces and angle brackets in the number test trimming and escaping: " A<5> " must arrive
        // as A&lt;5&gt;. The date is passed as text so that a case can store an impossible one.
        for (const auto &[name, value] : {std::pair{QStringLiteral("МДЛП: Номер акта"), QStringLiteral(" A<5> ")},
                                          std::pair{QStringLiteral("МДЛП: Дата акта"), actDate}}) {
            // Each call adds its own pair of name rows, so after two calls the same name exists
            // twice. The value row ties the right one to this invoice.
            const qint64 n = seed->Id("insert into out_invoices_adv_names (name) values (:n) returning id", {Variant(name)});
            seed->Exec("insert into out_invoices_adv_values (id_out_invoices, id_out_invoices_adv_names, fvalue) values (:i, :n, :v)",
                       {Variant(inv), Variant(n), Variant(value)});
        }
        return inv;
    }
};

// The senders run one after another on the same database. Each comparison stands directly after
// its call because Last() gives just the newest document, and the invoices made along the way stay
// in place until the end.
TEST_F(marking_moves, MovesAndWithdrawalsAsTheServiceReceivedThem)
{
    // Creation at 10:00:00 plus one minute. The documents further down that expect 10:00:00 take
    // the current time instead, at which the test's clock stands.
    const QString at1001 = kMvOpDT.arg("2024-03-01T10:01:00+03:00");
    // 431 of the outgoing transfer: our place A sends to place B, our number and date.
    QString id = MDLPOutcome431(outInv, false, true, false, false, false);
    EXPECT_EQ(Last(), Doc("move_place", "431",
                          el("subject_id", "P-A") + el("receiver_id", "P-B") + at1001 + el("doc_num", "7")
                              + el("doc_date", "01.03.2024") + bare({kMvS1, kMvS2, kMvBox})));
    // The returned ID is the one stored in the history, with one row for each of the three marks
    // sent.
    EXPECT_EQ(seed->Value("select count(*) from out_invoices_marks_io where doc_type = '431' and document_id = :d", {Variant(id)})
                  .toInt(),
              3);
    // 431 of the incoming side: place A is the sender, the sender's number and date.
    id = MDLPOutcome431(inInv, true, true, false, false, false);
    // The incoming invoice has its own number 1 and date 2024-02-01, but the document must show
    // N-77 and 31.01.2024, the pair the sending side gave it.
    EXPECT_EQ(Last(), Doc("move_place", "431",
                          el("subject_id", "P-A") + el("receiver_id", "P-B") + at1001 + el("doc_num", "N-77")
                              + el("doc_date", "31.01.2024") + bare({kMvS1, kMvS2})));
    EXPECT_EQ(History(false, "431"), 2);

    // 512: the third of a package gets sold_part, the whole one none.
    const qint64 plain = Invoice(Reason(QString(), QString()), placeB);
    MDLPOutcome512(plain, true, false, false, false);
    auto detail512 = [](const QString &tag, const QString &code, const QString &part) {
        // The amounts are per mark and not scaled by the share sold: S1 shows the full 110.00
        // although a third is sold. The tax is contained in the price, 110 * 10 / 110 = 10.00. An
        // empty part drops the sold_part element altogether.
        return QStringLiteral("\t\t\t\t<detail>\r\n") + el(tag.toLatin1().constData(), code, 5) + el("cost", "110.00", 5)
               + el("vat_value", "10.00", 5) + (part.isEmpty() ? QString() : el("sold_part", part, 5))
               + QStringLiteral("\t\t\t\t</detail>\r\n");
    };
    EXPECT_EQ(Last(), Doc("withdrawal_without_kkt", "512",
                          el("subject_id", "P-A") + at1001 + QStringLiteral("\t\t<sales>\r\n\t\t\t<union>\r\n")
                              + el("doc_number", "7", 4) + el("doc_date", "01.03.2024", 4) + detail512("sgtin", kMvS1, "1/3")
                              + detail512("sgtin", kMvS2, QString()) + detail512("sscc", kMvBox, QString())
                              + QStringLiteral("\t\t\t</union>\r\n\t\t</sales>\r\n")));
    EXPECT_EQ(History(true, "512"), 3);

    // 531: SGTINs only, each union on one line, the operation date now.
    MDLPOutcome531(Invoice(Reason(", mdlp_rr", ", 1"), placeB), true, false, false, false);
    // The invoice also holds the box, yet it does not appear here. Unlike the other documents of
    // this test, this one puts doc_date before doc_num.
    EXPECT_EQ(Last(), Doc("health_care", "531",
                          el("subject_id", "P-A") + kMvOpDT.arg("2024-03-01T10:00:00+03:00") + el("doc_date", "01.03.2024")
                              + el("doc_num", "7")
                              + unions("\t\t\t<union><sgtin>" + kMvS1 + "</sgtin><sold_part>1/3</sold_part></union>\r\n"
                                          "\t\t\t<union><sgtin>" + kMvS2 + "</sgtin></union>\r\n")));

    // 541 to a person (12-digit INN) and to a company (INN and KPP); escaped texts.
    auto detail541 = [](const char *tag, const QString &code) {
        // There is no sold_part here, so S1 is written like a whole package although its row holds
        // one third.
        return QStringLiteral("\t\t\t<detail>\r\n") + el(tag, code, 4) + el("destruction_type", "1", 4)
               + el("destruction_reason", "2", 4) + QStringLiteral("\t\t\t</detail>\r\n");
    };
    // The length of the INN decides the form: 12 digits give an fl element with the INN alone, 10
    // digits a ul element that also needs the KPP.
    const struct
    {
        QString inn, kpp, who;
    } parties[] = {{"123456789012", QString(), "<fl><inn>123456789012</inn></fl>"},
                   {"1234567890", "123401001", "<ul><inn>1234567890</inn><kpp>123401001</kpp></ul>"}};
    for (const auto &p : parties) {
        SCOPED_TRACE(p.inn.toStdString());
        // Every turn makes a new organisation, reason, contract and invoice, so the second
        // document owes nothing to the first. The ampersand in the address must arrive as &amp;.
        MDLPOutcome541(Destruction(Org(p.inn, p.kpp, "F&1"), "20.02.2024"), true, false, false, false);
        EXPECT_EQ(Last(), Doc("move_destruction", "541",
                              el("subject_id", "P-A") + at1001 + "\t\t<destruction_org><fias_addr>F&amp;1</fias_addr>" + p.who
                                  + "</destruction_org>\r\n" + el("doc_num", "15") + el("doc_date", "10.02.2024")
                                  + el("act_number", "A&lt;5&gt;") + el("act_date", "20.02.2024")
                                  + unions(detail541("sgtin", kMvS1) + detail541("sgtin", kMvS2) + detail541("sscc", kMvBox))));
    }

    // 552 from a document: SGTINs, then SSCCs, through the list sender; notes on the outgoing marks.
    MDLPOutcome552(Invoice(Reason(", mdlp_withdrawal_type", ", 23"), placeB), true, false, false, false);
    EXPECT_EQ(Last(), Doc("withdrawal", "552",
                          el("subject_id", "P-A") + at1001 + el("doc_num", "7") + el("doc_date", "01.03.2024")
                              + el("withdrawal_type", "23") + bare({kMvS1, kMvS2, kMvBox})));
    EXPECT_EQ(History(true, "552"), 3);

    // 552 by list with one SSCC and no SGTIN; 705 on the incoming marks given.
    const qint64 inMark = seed->Value("select min(id) from in_invoices_marks").toInt64();
    // The caller supplies everything an invoice would otherwise give: number, date, withdrawal
    // type and place. The list of mark IDs is empty, so there are no marks to note. The date 5
    // March goes into doc_date, while the operation date is the current time.
    MDLPOutcome552BySGTINList(org, {}, {kMvBox}, {}, true, dt::EncodeDate(2024, 3, 5), "N<1>", "10", "P-A");
    EXPECT_EQ(Last(), Doc("withdrawal", "552",
                          el("subject_id", "P-A") + kMvOpDT.arg("2024-03-01T10:00:00+03:00") + el("doc_num", "N&lt;1&gt;")
                              + el("doc_date", "05.03.2024") + el("withdrawal_type", "10") + bare({kMvBox})));
    // Codes and mark IDs are separate lists: the codes go into the document, and the one ID leads
    // to the one history row counted below on the incoming side.
    MDLPOutcome705(org, {kMvS1}, {inMark}, false, "P-A");
    EXPECT_EQ(Last(), Doc("not_on_balance", "705", el("subject_id", "P-A") + kMvOpDT.arg("2024-03-01T10:00:00+03:00") + bare({kMvS1})));
    EXPECT_EQ(History(false, "705"), 1);
}

// Each case must raise its message before anything is sent. The cases share one database that is
// not reset between them, so their order matters: the second one first undoes the change of the
// first.
TEST_F(marking_moves, RefusalsReachNoService)
{
    const qint64 other = AddOrg("SYS-OTHER", "c2", "x");
    const qint64 foreign = seed->Storage("P-F", QString(), other);
    // Used twice: with P-A to make both places equal, and then with P-B to restore the receiver.
    const QString equalPlace = QStringLiteral("update orgs set mdlp_storage_id = :p where id = :id");
    const struct Case
    {
        const char *name;
        std::function<QString()> send;
        // May hold %1, which the loop replaces with the ID of the reason that the case creates.
        QString message;
        bool plainException = false;
    } cases[] = {
        {"431 equal places",
         [&] {
             seed->Exec(equalPlace, {Variant("P-A"), Variant(placeB)});
             return MDLPOutcome431(outInv, false, true, false, false, false);
         },
         "Ошибка (MDLPOutCome431): Совпадает ID склада-отправителя и ID склада-получателя."},
        {"431 two organisations",
         [&] {
             // With the place ID restored, the receiver's organisation is the one thing left that
             // differs from a valid transfer.
             seed->Exec(equalPlace, {Variant("P-B"), Variant(placeB)});
             seed->Exec("update out_invoices set id_orgs = :o where id = :id", {Variant(foreign), Variant(outInv)});
             return MDLPOutcome431(outInv, false, true, false, false, false);
         },
         "Ошибка (MDLPOutCome431): ID организации в складах отправителя и получателя не совпадают."},
        {"431 not a transfer",
         [&] { return MDLPOutcome431(Invoice(Reason(QString(), QString()), placeB), false, true, false, false, false); },
         "Ошибка (MDLPOutCome431): Эта накладная имеет не подходящее основание"},
        {"531 without the registrar flag",
         [&] {
             // The message names this reason, so it must be the first one the case creates; the
             // loop worked out its ID beforehand.
             const qint64 r = Reason(QString(), QString());
             return MDLPOutcome531(Invoice(r, placeB), true, false, false, false) + QString::number(r);
         },
         "Ошибка (MDLPOutCome531): Не указан основание: %1 не помечено как основание для регистраторов выбытия, отправка 531 схемы невозможна"},
        {"541 act date 31.02",
         [&] { return MDLPOutcome541(Destruction(Org("123456789012", QString(), "F"), "31.02.2024"), true, false, false, false); },
         "Ошибка (MDLPOutCome541): Доп.поле \"Дата акта\" в накладной имеет неверный формат даты. Исправьте тип поля для хранения"},
        {"541 without FIAS",
         [&] { return MDLPOutcome541(Destruction(Org("123456789012", QString(), QString()), "20.02.2024"), true, false, false, false); },
         "Ошибка (MDLPOutCome541): У контрагента не указан адрес ФИАС"},
        {"541 10-digit INN without KPP",
         [&] { return MDLPOutcome541(Destruction(Org("1234567890", QString(), "F"), "20.02.2024"), true, false, false, false); },
         "Ошибка (MDLPOutCome541): Не указан КПП для юр.лица с ИНН: 1234567890"},
        {"552 withdrawal type 0",
         [&] {
             // A withdrawal type of 0 counts as not given and is refused, whereas 23 in the test
             // above goes through.
             const qint64 r = Reason(", mdlp_withdrawal_type", ", 0");
             return MDLPOutcome552(Invoice(r, placeB), true, false, false, false) + QString::number(r);
         },
         "Ошибка (MDLPOutCome552): Не указан тип списания для основания: %1"},
        {"552 list empty", [&] { return MDLPOutcome552BySGTINList(org, {}, {}, {1}, true, 0, "1", "10", "P-A"); },
         "Ошибка (MDLPOutCome552): Список марок пуст", true},
        {"705 empty", [&] { return MDLPOutcome705(org, {}, {1}, true, "P-A"); }, "Ошибка (MDLPOutCome705): Список марок пуст", true},
    };
    // The requests are not cleared between cases, so a request made by one case would also fail
    // the check in those after it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reason IDs named in the message are those the case created next.
        const qint64 nextReason = seed->Value("select gen_id(gen_doc_reasons_id, 0) + 1 from rdb$database").toInt64();
        // The generator is read above with a step of 0, which leaves it unchanged, and this must
        // happen before the call: with a current value of 12, the case's reason gets 13 and the
        // message must name 13.
        const auto [cls, msg] = Raised([&] { c.send(); });
        // The ID is filled in only where the text has a %1, since QString::arg warns about a
        // string without a place marker.
        EXPECT_EQ(msg, c.message.contains("%1") ? c.message.arg(nextReason) : c.message);
        EXPECT_EQ(cls, c.plainException ? QStringLiteral("Exception") : QStringLiteral("EMDLP"));
        EXPECT_TRUE(service->Requests().empty());
    }
}

// Adds a stored package mark to the incoming row and scripts what the service answers about the
// contents of a box. The tests compare the rows written under that package, the documents sent and
// the history.
class marking_unpack : public marking_moves
{
protected:
    qint64 package = 0;
    const QString base = "/api/v1/reestr/sscc/" + kMvBox;

    void SetUp() override
    {
        marking_moves::SetUp();
        // The stored package mark with its lot values, and S1 already stored without a box.
        package = seed->Id("insert into in_invoices_marks (id_in_invoices_rows, boxnumber, gtin, seria, price, summary_nds) "
                           "values (:r, :b, '04601234567893', 'S-1', 110, 10) returning id",
                           {Variant(inRow), Variant(kMvBox)});
        // S2 is removed and S1 stays, so a single run covers both paths: S2 has to be inserted,
        // while the existing row of S1 has to be attached to the package.
        seed->Exec("delete from in_invoices_marks where sgtin = :s", {Variant(kMvS2)});
    }
    // The service's contents of the box: two SGTINs and one nested box.
    void ScriptContents(const QString &box)
    {
        // An unpacking reads two answers, the box hierarchy and the list of its SGTINs. The tests
        // script both again before every further run.
        const QString path = "/api/v1/reestr/sscc/" + box;
        auto boxRow = [](const QString &sscc) {
            return QJsonObject{{"sscc", sscc}, {"release_date", "2024-01-10T09:00:00Z"}, {"system_subj_id", "SUBJ-BOX"}};
        };
        // The list of lower boxes starts with the box itself. Only the nested one may turn into a
        // child row, otherwise the package would hang under itself.
        service->Script(path + "/hierarchy", Answer(200, QJsonDocument(QJsonObject{{"up", QJsonArray{}},
                                                                                    {"down", QJsonArray{boxRow(box), boxRow(kMvNested)}}})
                                                             .toJson()));
        // The first entry has the newer operation, 09:30 UTC, which is 12:30 at +03:00 and gives
        // an operation date of 12:31. Its subject SUBJ-1 must win over SUBJ-BOX of the box rows.
        const QJsonArray entries{
            QJsonObject{{"sgtin", kMvS1}, {"status", "in_circulation"}, {"sys_id", "SUBJ-1"}, {"last_tracing_op_date", "2024-02-21T09:30:00Z"}},
            QJsonObject{{"sgtin", kMvS2}, {"status", "in_circulation"}, {"sys_id", "SUBJ-2"}, {"last_tracing_op_date", "2024-02-20T08:00:00Z"}}};
        service->Script(path + "/sgtins", Answer(200, QJsonDocument(QJsonObject{{"total", 2}, {"entries", entries}}).toJson()));
    }
    // The first column of every row of a statement.
    QStringList Column(const QString &sql, const std::vector<std::pair<const char *, qint64>> &params = {})
    {
        QStringList out;
        fb::RunOnDatabase(db(), false, [&](fb::Transaction *tr) {
            fb::Statement q(nullptr, tr);
            q.SetSQL(sql);
            for (const auto &[name, value] : params)
                q.SetParam(QLatin1String(name), Variant(value));
            q.Execute();
            // An empty result skips the loop, and a failed Next ends it after the last row. The
            // cursor is closed while the transaction is still open.
            while (!q.Eof() && q.HasRow()) {
                out << q.Value(0).toString();
                if (!q.Next())
                    break;
            }
            q.closeCursor();
        });
        return out;
    }
    // Per mark of the row: its code, box, gtin, seria, price, and whether it hangs under the package.
    QStringList Marks()
    {
        // Every nullable column goes through coalesce, because joining a NULL with || would make
        // the whole line NULL. The package row is left out, and ordering by ID puts S1 first, as
        // it was stored before the package, then the rows that unpacking inserted.
        return Column("select coalesce(sgtin, '-') || ' ' || coalesce(boxnumber, '-') || ' ' || coalesce(gtin, '-') || ' ' || "
                      "coalesce(seria, '-') || ' ' || coalesce(cast(cast(price as integer) as varchar(20)), '-') || ' ' || "
                      "iif(id_parent = :p, 'child', '-') from in_invoices_marks where id_in_invoices_rows = :r and id <> :p order by id",
                      {{"p", package}, {"r", inRow}});
    }
    // Covers all incoming marks, so comparing two snapshots shows whether a run touched any row's
    // time stamp.
    QStringList RegDTs() { return Column("select cast(regdt as varchar(40)) from in_invoices_marks order by id"); }
};

TEST_F(marking_unpack, UnpackingWritesTheContentOnceAndSendsEachTime)
{
    ScriptContents(kMvBox);
    QString id = MDLPUnpack912(org, kMvBox, false);
    // The operation date is the newest tracing date plus a minute; the subject the first SGTIN's.
    EXPECT_EQ(Last(), Doc("unit_unpack", "912",
                          el("subject_id", "SUBJ-1") + kMvOpDT.arg("2024-02-21T12:31:00+03:00") + el("sscc", kMvBox)));
    // Both SGTINs carry the box number and the lot values of the package. The nested box has
    // neither GTIN, series nor price, but it hangs under the package too. S1 appears once, so its
    // row was reused.
    const QStringList content{kMvS1 + " " + kMvBox + " 04601234567893 S-1 110 child",
                              kMvS2 + " " + kMvBox + " 04601234567893 S-1 110 child",
                              "- " + kMvNested + " - - - child"};
    EXPECT_EQ(Marks(), content);
    EXPECT_EQ(seed->Value("select count(*) from in_invoices_marks_io where doc_type = '912' and id_in_invoices_marks = :m",
                          {Variant(package)})
                  .toInt(),
              1);
    EXPECT_EQ(History(false, "912"), 1); // the package only

    // A second run writes nothing and sends again.
    const QStringList stamps = RegDTs();
    // Longer than a second, so that a row rewritten by the second run would show a different time
    // stamp.
    QThread::msleep(1100);
    ScriptContents(kMvBox);
    MDLPUnpack912(org, kMvBox, false);
    EXPECT_EQ(service->Requests(kMvSend).size(), 2u);
    EXPECT_EQ(Marks(), content);
    EXPECT_EQ(RegDTs(), stamps);

    // WithoutDB with no stored package: sent, no history.
    const QString loose = QStringLiteral("046012345678909999");
    ScriptContents(loose);
    MDLPUnpack912(org, loose, true);
    EXPECT_EQ(service->Requests(kMvSend).size(), 3u);
    // The two rows come from the two runs on the stored box; the loose one added none.
    EXPECT_EQ(History(false, "912"), 2);

    // Without it: refused after the contents were read, nothing sent.
    ScriptContents(loose);
    // The flag is now false, so a package mark must exist. The number of sends stays at 3, which
    // shows that the check comes before the upload.
    EXPECT_EQ(Raised([&] { MDLPUnpack912(org, loose, false); }).second,
              "Ошибка (MDLPUnpack912): Не найдено в приходных накладных марок с указанным SSCC, разагрегация невозможна");
    EXPECT_EQ(service->Requests(kMvSend).size(), 3u);
}

// The content is written and kept before the document goes out, so a refused upload leaves S1, S2
// and the nested box under the package. The history row depends on the upload and is missing.
TEST_F(marking_unpack, AFailedUploadLeavesTheContentWritten)
{
    ScriptContents(kMvBox);
    service->Always(kMvSend, Answer(500, "{}"));
    const auto [cls, msg] = Raised([&] { MDLPUnpack912(org, kMvBox, false); });
    // Only the prefix is compared, because the rest of the text comes from the failed request.
    EXPECT_TRUE(msg.startsWith("Ошибка (MDLPUnpack912): ")) << msg.toStdString();
    EXPECT_EQ(Marks().size(), 3);
    EXPECT_EQ(History(false, "912"), 0);
}
