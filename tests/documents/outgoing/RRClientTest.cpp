// The disposal registrar's client against a registrar stand-in on 127.0.0.1 (plain http and
// https with the test certificate): addresses, the settings' answers, the time-out on an
// injected clock, the request sent for the marks of an outgoing invoice, the history rows, the
// status poll and what the log keeps.
#include "OutInvoiceFixture.h"

#include "AppDataFolderUnit.h"
#include "DocModelTools.h"
#include "Exceptions.h"
#include "HttpStandIn.h"
#include "LogFileUnit.h"
#include "QStringPrinter.h"
#include "RRClient.h"
#include "TestTlsCertificates.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <atomic>

namespace {

const QString kUser = QStringLiteral("user1:Secret#pw");

class outgoing_RRClient : public OutInvoiceTest
{
protected:
    void SetUp() override
    {
        OutInvoiceTest::SetUp();
        TAppIniFile *ini = GetAppIniFile();
        ini->SetMDLPRRActive(true);
        ini->SetMDLPRRUser(kUser);
        ini->SetMDLPRRAddress(QStringLiteral("localhost:8443"));
        // Records the length of each pause instead of sleeping, so a test can check how often and
        // how long the client would have waited.
        RRClientSeams().Pause = [this](int ms) { Pauses << ms; };
        RRClientSeams().SliceMs = 20;
        // A fixed id lets a test know in advance the polling address and the request_id of the
        // history rows.
        RRClientSeams().NewRequestId = [] { return QStringLiteral("6f1c2a9e-0000-4000-8000-000000000001"); };
        Invoice = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_doc_reasons, id_orgs, doc_status) "
                     "values (15, '2024-03-10', :s, :r, :o, 1) returning id",
                     {S1, R01, B1});
        // Mark hangs every mark on this one row, which in turn needs the id of the invoice stored
        // just above.
        Row = Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr, "
                 "price, nds, summary_price) values (:i, :l, :g, 2, 1, 12, 10, 24) returning id",
                 {Invoice, L1, G1});
    }
    void TearDown() override
    {
        // The Pause hook holds a pointer to this fixture, so it must be gone before the object is
        // destroyed.
        ResetRRClientSeams();
        TAppIniFile *ini = GetAppIniFile();
        ini->SetMDLPRRActive(false);
        ini->SetMDLPRRUser(QStringLiteral("user1:Kib#u5nt"));
        ini->SetMDLPRRAddress(QStringLiteral("localhost:8443"));
        // Only one test creates the flag; for the others the removal finds no file and just
        // returns false, which is ignored.
        QFile::remove(GetProgramDir() + QStringLiteral("DEBUG.flag"));
        OutInvoiceTest::TearDown();
    }
    // An empty sgtin is stored as SQL null, which is how a test gets a mark without one. The
    // defaults of 1 and 1 stand for a whole package; 1 and 2 stand for half of one.
    qint64 Mark(const QString &barcode, const QString &sgtin, int qty = 1, int dnmr = 1)
    {
        return Id("insert into out_invoices_marks (id_out_invoices_rows, barcode, sgtin, quantity, quantity_dnmr) "
                  "values (:r, :b, :s, :q, :d) returning id",
                  {Row, barcode, sgtin.isEmpty() ? Variant::null() : Variant(sgtin), qty, dnmr});
    }
    // "DOC_ADV:OPER_RESULT:OPER_RESULT_TEXT" of the history rows of the request, by DOC_ADV.
    QStringList History()
    {
        QStringList r;
        for (const auto &row : doctools::NamedRows(db(),
                                                   QStringLiteral("select doc_adv, coalesce(oper_result, 0) as res, "
                                                                  "coalesce(oper_result_text, '') as txt from "
                                                                  "out_invoices_marks_io order by doc_adv"),
                                                   {}))
            r << row.value(QStringLiteral("DOC_ADV")).toString() + QLatin1Char(':') + row.value(QStringLiteral("RES")).toString()
                     + QLatin1Char(':') + row.value(QStringLiteral("TXT")).toString();
        return r;
    }
    void Address(const HttpStandIn &peer) { GetAppIniFile()->SetMDLPRRAddress(peer.Url(QStringLiteral("/"))); }

    qint64 Invoice = 0, Row = 0;
    QList<int> Pauses;
};

TEST_F(outgoing_RRClient, AddressesAndSettings)
{
    struct Case
    {
        const char *setting, *url, *address;
    };
    // A bare host gets https, a trailing slash is not doubled, and a scheme already there is
    // recognised in any letter case and kept as written. A full address is returned unchanged
    // whatever the setting, and an empty setting gives an empty address.
    const Case cases[] = {
        {"localhost:8443", "requests", "https://localhost:8443/v1/requests"},
        {"http://10.0.0.5:8080/", "requests", "http://10.0.0.5:8080/v1/requests"},
        {"HTTPS://rv.local", "state", "HTTPS://rv.local/v1/state"},
        {"localhost:8443", "http://127.0.0.1:9/x", "http://127.0.0.1:9/x"},
        {"", "requests", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        GetAppIniFile()->SetMDLPRRAddress(QString::fromLatin1(c.setting));
        EXPECT_EQ(RRAddress(QString::fromLatin1(c.url)), QString::fromLatin1(c.address));
    }
    TRRStatus st;
    // The last case of the loop left the address setting empty, and this call depends on that.
    RRGet(QStringLiteral("settings"), nullptr, 10, st);
    EXPECT_EQ(st.Status, -4);
    EXPECT_EQ(st.TExt, QStringLiteral("Не указан адрес в настройках регистратора выбытия"));
    // Plain http is refused before anything is sent: the password would travel in clear.
    HttpStandIn plain([](const HttpStandInRequest &) { return HttpStandInAnswer(); });
    Address(plain);
    RRGet(QStringLiteral("settings"), nullptr, 10, st);
    EXPECT_EQ(st.Status, -4);
    EXPECT_EQ(st.TExt, QStringLiteral("Регистратор выбытия работает только по защищенному протоколу (https), адрес не принят: ")
                           + plain.Url(QStringLiteral("/v1/settings")));
    EXPECT_TRUE(plain.Requests().empty());
    // The address is still the refused http one, yet the answer changes from -4 to -3: the user is
    // checked before the address.
    GetAppIniFile()->SetMDLPRRUser(QString());
    RRGet(QStringLiteral("settings"), nullptr, 10, st);
    EXPECT_EQ(st.Status, -3);
    // The user is still empty here, so getting -2 instead of -3 shows that the switch is checked
    // first of all.
    GetAppIniFile()->SetMDLPRRActive(false);
    RRGet(QStringLiteral("settings"), nullptr, 10, st);
    EXPECT_EQ(st.Status, -2);
    EXPECT_EQ(st.TExt, QStringLiteral("Регистратор выбытия отключен на данном рабочем месте"));
}

TEST_F(outgoing_RRClient, ATimeOutOfFiveWaitsTenSeconds)
{
    // The answer announces a body but stalls at its start, so the client can only leave through
    // its own time limit.
    HttpStandIn peer([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Body = QByteArray(100, 'x');
        a.StallAfter = 0;
        return a;
    }, GetTestTlsCertificates().ServerCert, GetTestTlsCertificates().ServerKey);
    Address(peer);
    // The first number is the time-out passed in, the second the seconds on the injected clock
    // when the client gives up. Both 5 and 10 end at 11, the first whole second past a limit of
    // ten; 30 ends at 31.
    for (const auto &[timeout, waited] : {std::pair{5, 11}, std::pair{10, 11}, std::pair{30, 31}}) {
        SCOPED_TRACE(timeout);
        // Every look at the clock is one second later.
        std::atomic<qint64> now{0};
        // Returns 1000 on the first look, 2000 on the second and so on, so the time passed depends
        // only on the number of looks, not on the speed of the machine.
        RRClientSeams().TickMs = [&now] { return now.fetch_add(1000) + 1000; };
        TRRStatus st;
        RRGet(QStringLiteral("state"), nullptr, timeout, st);
        EXPECT_EQ(st.Status, -5);
        EXPECT_EQ(st.TExt, QStringLiteral("Не могу дождаться ответа по указанному адресу: ") + peer.Url(QStringLiteral("/v1/state")));
        // The counter divided by 1000 is the number of looks, and the first one only marks the
        // start. A wait of 11 therefore means 12 looks, with the counter at 12000.
        EXPECT_EQ(now.load() / 1000 - 1, waited);
    }
}

TEST_F(outgoing_RRClient, SentMarksAreRecordedAndTheirOutcomesStored)
{
    const auto &certs = GetTestTlsCertificates();
    std::atomic<int> polls{0};
    QByteArray posted;
    HttpStandIn peer(
        [&](const HttpStandInRequest &r) {
            HttpStandInAnswer a;
            if (r.Method == "POST") {
                posted = r.Body;
                a.Status = 201;
                a.Reason = "Created";
                return a;
            }
            // The first poll raises the counter to 1 and is told to wait; the second raises it to
            // 2 and gets the outcomes. The keys 1, 2 and 3 are the places of the marks in the list
            // that was sent.
            a.Body = ++polls < 2 ? QByteArray(R"({"results":{"status":"wait"}})")
                                 : QByteArray(R"({"results":{"status":"done","result":{"mdlpRequestId":"x","marks":{)"
                                              R"("1":{"deviceError":0,"flcError":0},"2":{"deviceError":3,"flcError":0},)"
                                              R"("3":{"deviceError":0,"flcError":2}}}}})");
            return a;
        },
        certs.OtherServerCert, certs.OtherServerKey);
    Address(peer);
    // The flag has to exist before the marks are sent, since the log of that exchange is read at
    // the end of the test. It stays empty: its presence is what counts.
    QFile flag(GetProgramDir() + QStringLiteral("DEBUG.flag"));
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    // Makes sure of the number that the request must carry, whatever the insert in SetUp left
    // there.
    Exec("update out_invoices set number_doc = 15 where id = :id", {Invoice});
    const qint64 m1 = Mark(QStringLiteral("0104601234567890215ABC"), QStringLiteral("046012345678905ABC"));
    // One of two parts of a package: the only mark here that must be sent with a soldPart.
    const qint64 m2 = Mark(QStringLiteral("0104601234567890215ABD"), QStringLiteral("046012345678905ABD"), 1, 2);
    const qint64 m3 = Mark(QStringLiteral("0104601234567890215ABE"), QStringLiteral("046012345678905ABE"));

    ASSERT_NO_THROW(SendMarksToRR({m1, m2, m3}, nullptr));
    // The request: the number, the marks in Base64 and the part sold of the half package.
    const QJsonObject req = QJsonDocument::fromJson(posted).object();
    EXPECT_EQ(req.value(QStringLiteral("rvRequestId")).toString(), QStringLiteral("6f1c2a9e-0000-4000-8000-000000000001"));
    const QJsonObject doc = req.value(QStringLiteral("request")).toObject().value(QStringLiteral("documentOut")).toObject();
    EXPECT_EQ(doc.value(QStringLiteral("number")).toString(), QStringLiteral("15"));
    // The trailing Z means UTC, so the day may be that of the invoice or the next one; the time of
    // day is left open.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2024-03-1[01]T\\d\\d:\\d\\d:\\d\\dZ$"))
                    .match(doc.value(QStringLiteral("date")).toString())
                    .hasMatch());
    const QJsonObject marks = req.value(QStringLiteral("request")).toObject().value(QStringLiteral("marks")).toObject();
    EXPECT_EQ(marks.value(QStringLiteral("1")).toObject().value(QStringLiteral("mark")).toString(),
              QString::fromLatin1(QByteArray("0104601234567890215ABC").toBase64()));
    // The first mark is a whole package, 1 of 1, and for that the field is left out altogether
    // instead of being sent as 1/1.
    EXPECT_FALSE(marks.value(QStringLiteral("1")).toObject().contains(QStringLiteral("soldPart")));
    EXPECT_EQ(marks.value(QStringLiteral("2")).toObject().value(QStringLiteral("soldPart")).toString(), QStringLiteral("1/2"));
    const auto requests = peer.Requests();
    // One POST and two polls, the second of which brought the outcomes.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Target, QByteArray("/v1/requests"));
    // The user setting already has the form name:password, so it is encoded as a whole for Basic
    // authorization.
    EXPECT_EQ(requests[0].Header("Authorization"), "Basic " + kUser.toUtf8().toBase64());
    EXPECT_EQ(requests[1].Target, QByteArray("/v1/requests/6f1c2a9e-0000-4000-8000-000000000001"));
    // Three requests leave two gaps: the short pause of 3 ms comes first, the one of 3000 ms after
    // it.
    EXPECT_EQ(Pauses, (QList<int>{3, 3000}));

    const QStringList h = History();
    ASSERT_EQ(h.size(), 3);
    // The middle number is the stored result: 1 when both error codes are 0, 2 when either is not.
    // The second mark fails on deviceError 3 and the third on flcError 2, and the text goes on
    // with the device's own answer for that mark.
    EXPECT_TRUE(h[0].startsWith(QStringLiteral("1:1:Успешно: {\"deviceError\":0")));
    EXPECT_TRUE(h[1].startsWith(QStringLiteral("2:2:Отсутствует МБ РВ; {\"deviceError\":3")));
    EXPECT_TRUE(h[2].startsWith(QStringLiteral("3:2:Не допустимые символы КМ; {")));
    EXPECT_EQ(Value("select count(*) from out_invoices_marks_io where doc_type = 'РВ' and io_type = 1 and "
                    "request_id = '6f1c2a9e-0000-4000-8000-000000000001'").toInt64(), 3);

    // The log keeps method, address, body and status, never the user's password.
    QFile log(GetLogFilesDir() + QStringLiteral("RRQueryData.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("method: POST"));
    EXPECT_TRUE(text.contains("status: 201"));
    EXPECT_FALSE(text.contains("Secret"));
    // Base64 can be turned straight back into the password, so the encoded form must be absent
    // from the log as well as the plain one.
    EXPECT_FALSE(text.contains(kUser.toUtf8().toBase64()));
}

TEST_F(outgoing_RRClient, RefusalsComeBeforeAnythingIsSent)
{
    std::atomic<int> hits{0};
    HttpStandIn peer([&](const HttpStandInRequest &) {
        ++hits;
        HttpStandInAnswer a;
        a.Status = 201;
        return a;
    }, GetTestTlsCertificates().ServerCert, GetTestTlsCertificates().ServerKey);
    Address(peer);
    const qint64 ok = Mark(QStringLiteral("0104601234567890215ABC"), QStringLiteral("046012345678905ABC"));
    const qint64 bare = Mark(QStringLiteral("0104601234567890215ABF"), QString());
    try {
        // One mark without an SGTIN stops the whole list, the good mark included; the count in the
        // message covers only the marks that lack it.
        SendMarksToRR({ok, bare}, nullptr);
        // FAIL leaves the test function at once, so the steps below run only if this call was
        // refused.
        FAIL() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Невозможно послать данные в РВ, поскольку в части из выбранных позиций (всего: 1) "
                                              "не указан SGTIN товара (процедура SendMarksToRR)"));
    }
    try {
        // The id 999999 belongs to no stored mark, hence 1 missing out of the 2 asked for.
        SendMarksToRR({ok, 999999}, nullptr);
        FAIL() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Невозможно послать данные в РВ, не найдено записей в базе данных: 1 из 2 "
                                              "(процедура SendMarksToRR)"));
    }
    // A mark already sent asks first; No is the silent abort.
    Exec("update out_invoices_marks set io_status = 3 where id = :id", {ok});
    // The answer must be waiting before the call, because the question is asked inside
    // SendMarksToRR.
    FPort->PushAnswer(2);
    EXPECT_THROW(SendMarksToRR({ok}, nullptr), EAbort);
    EXPECT_EQ(hits.load(), 0);
    // The registrar switched off: the unrecognised answer -2 with the request.
    Exec("update out_invoices_marks set io_status = 0 where id = :id", {ok});
    GetAppIniFile()->SetMDLPRRActive(false);
    try {
        SendMarksToRR({ok}, nullptr);
        FAIL() << "no refusal";
    } catch (const Exception &e) {
        // The text of the request stands in the middle of the message, so only its beginning and
        // its end are compared.
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("-2: Неизвестная ошибка (Регистратор выбытия отключен на данном рабочем месте)\r\nТекст запроса: {")));
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(" (процедура SendMarksToRR)")));
    }
    EXPECT_EQ(hits.load(), 0);
}

TEST_F(outgoing_RRClient, AQueuedRequestIsPolledThirtyTimes)
{
    HttpStandIn peer([](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Body = R"({"results":{"status":"wait"}})";
        return a;
    }, GetTestTlsCertificates().ServerCert, GetTestTlsCertificates().ServerKey);
    Address(peer);
    const qint64 m = Mark(QStringLiteral("0104601234567890215ABC"), QStringLiteral("046012345678905ABC"));
    // The history row is written by hand, so the poll is tested without sending. It has no result
    // yet, and request_id ties it to the call below.
    Exec("insert into out_invoices_marks_io (id_out_invoices_marks, io_type, request_id, doc_type, doc_adv) "
         "values (:m, 1, 'R-1', 'РВ', '1')",
         {m});
    CheckMarksRRStatus({QStringLiteral("R-1")}, nullptr);
    EXPECT_EQ(peer.Requests().size(), 30u);
    // One fewer than the polls: the client pauses between them but not after the last one.
    EXPECT_EQ(Pauses.size(), 29);
    // Giving up is stored too: result 3 with the text that the task is still queued, so the row
    // does not stay without an outcome.
    EXPECT_EQ(History(), QStringList{QStringLiteral("1:3:Задание находится в очереди")});
}

} // namespace

// Marks read in batches: a list longer than a batch, in its own order, with a mark named twice,
// gives one entry per name in that order and one history row each; a missing mark beyond the
// first batch is counted once per name.
TEST_F(outgoing_RRClient, ALongListKeepsItsOrderAcrossReadBatches)
{
    QByteArray posted;
    HttpStandIn peer([&](const HttpStandInRequest &r) {
        HttpStandInAnswer a;
        if (r.Method == "POST") {
            posted = r.Body;
            a.Status = 201;
        } else {
            a.Body = R"({"results":{"status":"error","error":{"code":1,"description":"x"}}})";
        }
        return a;
    }, GetTestTlsCertificates().ServerCert, GetTestTlsCertificates().ServerKey);
    Address(peer);
    QList<qint64> ids;
    for (int i = 0; i < 230; ++i)
        ids << Mark(QStringLiteral("01046012345678902100%1").arg(i, 3, 10, QLatin1Char('0')),
                    QStringLiteral("04601234567890%1").arg(i, 3, 10, QLatin1Char('0')));
    // Turns the list against the order in which the marks were stored, so rows taken simply in
    // database order would fail the checks below.
    std::reverse(ids.begin(), ids.end());
    // The mark at index 3 now also stands at index 150, which makes 231 entries. Counted from 1,
    // as in the request, these are places 4 and 151.
    ids.insert(150, ids.at(3));
    try {
        QList<qint64> missing = ids;
        // The second insert, at index 20, moves this one on to 171. The list grows to 233 entries
        // with the unknown id in two distant places, and the message counts both.
        missing.insert(170, 999999);
        missing.insert(20, 999999);
        SendMarksToRR(missing, nullptr);
        FAIL() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Невозможно послать данные в РВ, не найдено записей в базе данных: 2 из 233 "
                                              "(процедура SendMarksToRR)"));
    }
    SendMarksToRR(ids, nullptr);
    const QJsonObject marks =
        QJsonDocument::fromJson(posted).object().value("request").toObject().value("marks").toObject();
    ASSERT_EQ(marks.size(), 231);
    // The first place, both places of the doubled mark and the last one.
    for (int n : {1, 4, 151, 231}) {
        SCOPED_TRACE(n);
        const qint64 id = ids.at(n - 1);
        const QString barcode = Value("select barcode from out_invoices_marks where id = :id", {id}).toString();
        EXPECT_EQ(QByteArray::fromBase64(marks.value(QString::number(n)).toObject().value("mark").toString().toLatin1()),
                  barcode.toLatin1());
        // Filtering by id alone would find two rows for the doubled mark; the place in doc_adv
        // tells them apart.
        EXPECT_EQ(Value("select count(*) from out_invoices_marks_io where id_out_invoices_marks = :id and doc_adv = :n",
                        {id, QString::number(n)})
                      .toInt64(),
                  1);
    }
    // The total also shows that the refused call above wrote no history rows.
    EXPECT_EQ(Value("select count(*) from out_invoices_marks_io").toInt64(), 231);
}

// The registrar's own certificate is taken at its first use and held from then on: a device at
// that address showing another certificate is refused before anything is sent.
TEST_F(outgoing_RRClient, TheDeviceCertificateIsPinnedAtItsFirstUse)
{
    const auto &certs = GetTestTlsCertificates();
    auto answer = [](const HttpStandInRequest &) {
        HttpStandInAnswer a;
        a.Body = "{\"status\":\"ok\"}";
        return a;
    };
    HttpStandIn first(answer, certs.OtherServerCert, certs.OtherServerKey);
    HttpStandIn second(answer, certs.ServerCert, certs.ServerKey);
    TAppIniFile *ini = GetAppIniFile();
    auto key = [](const HttpStandIn &peer) { return QStringLiteral("127.0.0.1:") + QString::number(peer.Port()); };
    // A pin left under one of these ports would turn the first connection into a comparison, so
    // the test starts with none.
    ini->EraseSection(QStringLiteral("RRCertificates"));

    Address(first);
    TRRStatus st;
    RRGet(QStringLiteral("state"), nullptr, 5, st);
    EXPECT_EQ(st.Status, 200);
    const QString pinned = ini->ReadString(QStringLiteral("RRCertificates"), key(first), QString());
    // SHA-256 gives 32 bytes, which make 64 hex digits.
    EXPECT_EQ(pinned.size(), 64) << "the SHA-256 fingerprint in hex";
    RRGet(QStringLiteral("state"), nullptr, 5, st);
    EXPECT_EQ(st.Status, 200) << "the same certificate again";

    // another certificate where the pinned one was: refused, nothing reaches the device
    ini->WriteString(QStringLiteral("RRCertificates"), key(second), pinned);
    Address(second);
    RRGet(QStringLiteral("state"), nullptr, 5, st);
    // A time-out gives -5 as well, so it is the text that tells the two apart.
    EXPECT_EQ(st.Status, -5);
    EXPECT_EQ(st.TExt, QStringLiteral("Регистратор выбытия предъявил другой сертификат, чем при первом подключении, соединение отклонено: ")
                           + second.Url(QStringLiteral("/v1/state")));
    EXPECT_TRUE(second.Requests().empty());
    // The refusal must not replace the pin, or the next attempt would accept the other
    // certificate.
    EXPECT_EQ(ini->ReadString(QStringLiteral("RRCertificates"), key(second), QString()), pinned);
    ini->EraseSection(QStringLiteral("RRCertificates"));
}
