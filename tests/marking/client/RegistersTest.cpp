// The register reads: paging and bodies as the service received them, our marks and their
// filter, the answers the client refuses, the SSCC hierarchies.
#include "MarkingFixture.h"

#include "MDLPMarkCodes.h"
#include "MDLPRegisters.h"
#include "MarksSeed.h"
#include "MemDataSet.h"
#include "zvWaitUnit1.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const QString kRegFilter = QStringLiteral("/api/v1/reestr/sgtin/filter");
const QString kRegByList = QStringLiteral("/api/v1/reestr/sgtin/sgtins-by-list");
const QString kRegPublic = QStringLiteral("/api/v1/reestr/sgtin/public/sgtins-by-list");
// Eighteen digits, the length the hierarchy calls insist on. The hierarchy test also cuts it to 17
// to get a code that must be refused.
const QString kRegBox = QStringLiteral("046000000000000017");

// Thirteen fixed digits followed by n padded with zeros to thirteen, so regCode(7) is
// "0460123456789" + "0000000000007". The numbers used here are small, so the first 14 characters
// stay "04601234567890" and the entries share one gtin.
QString regCode(int n) { return QStringLiteral("0460123456789%1").arg(n, 13, 10, QLatin1Char('0')); }

// One entry of our register.
QJsonObject regEntry(const QString &sgtin, const QString &sysId = QStringLiteral("P-OUR"), const QString &withdrawal = {})
{
    QJsonObject o{{"sgtin", sgtin}, {"gtin", sgtin.left(14)}, {"status", "in_circulation"}, {"sys_id", sysId},
                  {"batch", "B1"}, {"expiration_date", "2026-05-31T00:00:00Z"}, {"status_date", "2024-03-01T07:00:00Z"}};
    // The key is left out altogether when no type is given, so an entry that was never withdrawn
    // differs from one with an empty type.
    if (!withdrawal.isEmpty())
        o.insert("withdrawal_type", withdrawal);
    return o;
}

// The total is independent of the number of entries, which lets a test announce more than the page
// carries: regPage(500, 0, 100) promises 500 codes and holds codes 0 to 99. With a count of 0 the
// "entries" array is still present, but empty.
QByteArray regPage(int total, int from, int count, const QJsonArray &failed = {})
{
    QJsonArray entries;
    for (int k = from; k < from + count; ++k)
        entries.append(regEntry(regCode(k)));
    QJsonObject o{{"total", total}, {"entries", entries}};
    // A page without failures carries no "failed_entries" key, so ordinary pages also check that
    // the reader does not depend on it.
    if (!failed.isEmpty())
        o.insert("failed_entries", failed);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Reads one column from top to bottom as text, so both the values and the row order can be
// compared. A null comes out as an empty string. The cursor is left past the last row, so call
// First() before reading a single field afterwards.
QStringList regColumn(MemDataSet &ds, const char *name)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(QString::fromLatin1(name))->AsString();
    return out;
}

} // namespace

class marking_registers : public marking_client
{
protected:
    // Built on the connection from db(), so it must not outlive the base fixture's set-up.
    std::unique_ptr<MarksSeed> seed;
    // Filled by the register call: the number the service announced, the rows that passed the
    // filters, and the entries read. They restart with every call, so a second call in one test
    // does not add to the first.
    int total = 0, kept = 0, loaded = 0;
    MemDataSet rows, errors;

    // The base fixture comes first because the seed takes its database and authentication needs
    // its service.
    void SetUp() override
    {
        marking_client::SetUp();
        seed = std::make_unique<MarksSeed>(MarksSeed{db()});
        Authenticate();
    }
    // The seed is released before the base fixture is torn down, the reverse of SetUp.
    void TearDown() override
    {
        seed.reset();
        marking_client::TearDown();
    }
    // The bodies come as exact text in order of arrival, so a test can compare spacing and key
    // order as well as content.
    QStringList Bodies(const QString &path) const
    {
        QStringList out;
        for (const StandInRequest &r : service->Requests(path))
            out << QString::fromUtf8(r.Body);
        return out;
    }
    // The filter is the inside of a JSON object without its braces; the client wraps it. The
    // defaults switch off the selection by withdrawal type and by our marks. Results land in the
    // fixture's counters and in rows and errors.
    void Get(const QString &filter, int withdrawal = 0, bool our = false, int status = 0, TMyWait *wait = nullptr)
    {
        MDLPGetSGTINS(filter, withdrawal, our, wait, total, kept, loaded, &errors, &rows, status, org);
    }
};

TEST_F(marking_registers, PagesAndBodiesAsTheServiceReceivedThem)
{
    // Three pages of a filter: the start moves by the rows read.
    for (int k = 0; k < 3; ++k)
        service->Script(kRegFilter, Answer(200, regPage(250, k * 100, k < 2 ? 100 : 50)));
    Get(QStringLiteral("\"status\":[\"in_circulation\"]"));
    const QString b = QStringLiteral("{\"filter\":{\"status\":[\"in_circulation\"]},\"start_from\":%1,\"count\":100}");
    // The starts are 0, 100 and 200. After the last page 200 + 50 reaches the announced 250, so
    // there must be no fourth request.
    EXPECT_EQ(Bodies(kRegFilter), (QStringList{b.arg(0), b.arg(100), b.arg(200)}));
    EXPECT_EQ(service->Requests(kRegFilter)[0].Method, QStringLiteral("POST"));
    // With no selection by withdrawal type or by our marks, every entry read is kept, so the three
    // numbers agree.
    EXPECT_EQ(std::tuple(total, kept, loaded), std::tuple(250, 250, 250));
    EXPECT_EQ(rows.RecordCount(), 250);
    rows.First();
    EXPECT_EQ(rows.FieldByName("status_text")->AsString(), MDLPSGTINStatusText("in_circulation"));
    EXPECT_EQ(rows.FieldByName("ID_ORG")->AsLargeInt(), org);
    EXPECT_EQ(rows.FieldByName("expiration_date")->Value().toDateTime(), dt::EncodeDate(2026, 5, 31));

    // A filter naming SGTINs goes to the list method; a page without entries ends the walk.
    service->ClearRequests();
    // The first page announces 500 but holds 100, so the client has to ask again; the empty page
    // that follows must stop it, or it would go on asking for the missing 400.
    service->Script(kRegByList, Answer(200, regPage(500, 0, 100)));
    service->Script(kRegByList, Answer(200, "{\"total\":500,\"entries\":[]}"));
    rows.Close();
    Get(QStringLiteral("\"sgtins\":[\"x\"]"));
    EXPECT_EQ(service->Requests(kRegByList).size(), 2u);
    // The method is chosen from the text of the filter, so the plain filter path must stay
    // untouched here.
    EXPECT_TRUE(service->Requests(kRegFilter).empty());
    EXPECT_EQ(loaded, 100);

    // Failed entries fill the error rows and end the walk after that one request.
    service->ClearRequests();
    QJsonArray failed;
    for (int k = 0; k < 3; ++k)
        failed.append(QJsonObject{{"sgtin", regCode(900 + k)}, {"error_code", "5"}, {"error_desc", "не найден"}});
    // Two entries and three failures under a total of 300. Failures count as read, which gives
    // loaded = 2 + 3 = 5 below.
    service->Script(kRegByList, Answer(200, regPage(300, 0, 2, failed)));
    Get(QStringLiteral("\"sgtins\":[\"y\"]"));
    EXPECT_EQ(service->Requests(kRegByList).size(), 1u);
    EXPECT_EQ(regColumn(errors, "sgtin"), (QStringList{regCode(900), regCode(901), regCode(902)}));
    EXPECT_EQ(regColumn(errors, "error_desc"), (QStringList(3, QStringLiteral("не найден"))));
    EXPECT_EQ(loaded, 5);
}

TEST_F(marking_registers, ListsGoInChunksOfFiveHundredAsValidJson)
{
    QStringList codes;
    for (int k = 0; k < 1234; ++k)
        codes << regCode(k);
    // A quote and a backslash would break the body if the codes were pasted in without escaping.
    // Index 7 puts the code in the first chunk, which is examined below.
    codes[7] = QStringLiteral("0460\"quoted\\code");
    // Each chunk is answered by an empty page, which ends its walk at once. The number of requests
    // therefore equals the number of chunks: 500 + 500 + 234 = 1234.
    for (int n : {500, 500, 234})
        service->Script(kRegByList, Answer(200, regPage(n, 0, 0)));
    TMyWait wait(QStringLiteral("МДЛП"), nullptr, nullptr, true);
    // A text of the caller's own, which the call must put back when it finishes.
    wait.SetAdvancedText(QStringLiteral("Было"));
    // Cleared after the caller's text is set, so that text is not among the records and the first
    // line found below comes from the call itself.
    port->Clear();
    MDLPGetSGTINSByList(codes, false, &wait, total, kept, loaded, &errors, &rows, 0, org);
    const auto sent = service->Requests(kRegByList);
    // A fatal check, because sent[0] is indexed further down.
    ASSERT_EQ(sent.size(), 3u);
    std::vector<int> sizes;
    for (const StandInRequest &r : sent) {
        const QJsonObject o = QJsonDocument::fromJson(r.Body).object();
        sizes.push_back(int(o["filter"].toObject()["sgtins"].toArray().size()));
    }
    EXPECT_EQ(sizes, (std::vector<int>{500, 500, 234}));
    // The code with a quote and a backslash reads back as itself.
    const QJsonObject first = QJsonDocument::fromJson(sent[0].Body).object();
    EXPECT_EQ(first["filter"].toObject()["sgtins"].toArray()[7].toString(), codes[7]);
    // The body is also given to a JSON parser outside Qt, so that a leniency of Qt's own reader
    // cannot hide a malformed request.
    QFile body(QFileInfo(path()).absolutePath() + QStringLiteral("/by-list.json"));
    ASSERT_TRUE(body.open(QIODevice::WriteOnly));
    body.write(sent[0].Body);
    // Closing flushes the file; without it the shell could read an incomplete body.
    body.close();
    // json.load raises on malformed input, which makes python3 exit with a non-zero code, so 0
    // means the body was parsed.
    EXPECT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("python3 -c 'import json,sys; json.load(sys.stdin)' < ")
                                                                              + body.fileName()}),
              0);
    // The wait line before the first chunk, and the caller's line back at the end.
    QStringList lines;
    // The same text may be recorded several times in a row, so runs of equal lines are folded into
    // one.
    for (const UiRecord &r : port->Records(UiRecord::Wait))
        if (lines.isEmpty() || lines.back() != r.AdvancedText)
            lines << r.AdvancedText;
    // A fatal check, because front() on an empty list is not allowed.
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("Запрос в нашем реестре по списку SGTIN: 500 из 1234")));
    EXPECT_EQ(lines.front(), QStringLiteral("Запрос в нашем реестре по списку SGTIN: 500 из 1234"));
    EXPECT_EQ(wait.AdvancedText(), QStringLiteral("Было"));

    // Only the withdrawal type asked for is kept, and the wait line says so.
    QJsonArray three{regEntry(regCode(1), "P-OUR", "1"), regEntry(regCode(2), "P-OUR", "2"), regEntry(regCode(3), "P-OUR", "3")};
    service->Script(kRegFilter, Answer(200, QJsonDocument(QJsonObject{{"total", 3}, {"entries", three}}).toJson()));
    rows.Close();
    wait.SetAdvancedText(QString());
    port->Clear();
    // Type 2 is asked for while the page holds types 1, 2 and 3. All three entries are read and
    // one is kept, hence total 3, kept 1, loaded 3.
    Get(QStringLiteral("\"status\":[]"), 2, false, 0, &wait);
    EXPECT_EQ(regColumn(rows, "sgtin"), QStringList{regCode(2)});
    EXPECT_EQ(regColumn(rows, "withdrawal_type_text"), QStringList{MDLPSGTINWithdrawalTypeText(2)});
    EXPECT_EQ(std::tuple(total, kept, loaded), std::tuple(3, 1, 3));
    bool shown = false;
    // The text is built as kept/loaded out of total, here 1/3 of 3. Other wait lines may surround
    // it, so the records are searched instead of compared in order.
    for (const UiRecord &r : port->Records(UiRecord::Wait))
        shown = shown || r.AdvancedText == QStringLiteral("выбрано: 1/3 из 3");
    EXPECT_TRUE(shown);
}

TEST_F(marking_registers, OurMarksAndTheirStatusFilter)
{
    // A storage registered as "P-OUR", one lot of five packs shipped by two invoices, and four
    // codes: received and kept, shipped by a cash reason, shipped by a withdrawal-registrar
    // reason; one not ours. Each shipped code must be found with its own outgoing mark, not with
    // the other invoice's row that did not carry it.
    const qint64 storage = seed->Storage("P-OUR", QString(), org);
    const qint64 goods = seed->Goods("M1");
    const qint64 lot = seed->Lot(storage, goods);
    seed->Exec("update in_invoices_rows set quantity = 5, quantity_dnmr = 1 where id = :id", {Variant(lot)});
    // The two reasons differ in their flags: this one is a cash reason, the next one has mdlp_rr
    // set. Status 4 and status 5 tell the shipped codes apart by these flags.
    const qint64 cash = seed->Id("insert into doc_reasons (code, name, is_out, is_cash_reason) values ('K', 'Чек', 1, 1) returning id");
    const qint64 rr = seed->Id("insert into doc_reasons (code, name, is_out, mdlp_rr) values ('R', 'РВ', 1, 1) returning id");
    // This local kept hides the fixture's counter of the same name inside this test; Get still
    // writes to the counter.
    const QString kept = regCode(1), byCash = regCode(2), byRR = regCode(3), foreign = regCode(4);
    // The foreign code gets no incoming mark, and that absence is what makes it not ours.
    for (const QString &c : {kept, byCash, byRR})
        seed->InMark(lot, 0, 0, c);
    // Each outgoing mark has its own invoice and row, but both rows draw on the same lot. A join
    // by lot alone would attach either invoice to either code.
    seed->OutMark(seed->OutRow(seed->OutInvoice(storage, 0, cash), lot, goods), 0, byCash);
    seed->OutMark(seed->OutRow(seed->OutInvoice(storage, 0, rr), lot, goods), 0, byRR);
    QJsonArray entries{regEntry(kept), regEntry(byCash), regEntry(byRR), regEntry(foreign)};
    const QByteArray page = QJsonDocument(QJsonObject{{"total", 4}, {"entries", entries}}).toJson();

    // The index is the status: 0 everything, 1 not ours, 2 received by us, 3 shipped, 4 shipped by
    // the cash reason, 5 shipped by the registrar reason, 6 received and not shipped. The order
    // within a list is that of the page.
    const std::vector<QStringList> expected = {
        {kept, byCash, byRR, foreign}, {foreign}, {kept, byCash, byRR}, {byCash, byRR}, {byCash}, {byRR}, {kept}};
    for (int status = 0; status <= 6; ++status) {
        SCOPED_TRACE(status);
        // Scripted anew on each pass, since each pass makes its own call. Four entries meet the
        // total of 4, so one answer is enough.
        service->Script(kRegFilter, Answer(200, page));
        rows.Close();
        Get(QStringLiteral("\"status\":[]"), 0, true, status);
        EXPECT_EQ(regColumn(rows, "sgtin"), expected[size_t(status)]);
    }

    // The row of a code shipped by the cash reason, and the lot's balance text.
    service->Script(kRegFilter, Answer(200, page));
    rows.Close();
    Get(QStringLiteral("\"status\":[]"), 0, true, 4);
    rows.First();
    EXPECT_EQ(rows.FieldByName("out_invoices_doc_reason_code")->AsString(), QStringLiteral("K"));
    EXPECT_EQ(rows.FieldByName("out_invoices_doc_reason_iscash")->AsString(), QStringLiteral("V"));
    // A flag that is not set reads as null, while the set one above reads as "V".
    EXPECT_TRUE(rows.FieldByName("out_invoices_doc_reason_mdlp_rr")->IsNull());
    EXPECT_TRUE(rows.FieldByName("in_invoices_text")->AsString().startsWith(QStringLiteral("№ 1 от 2024-02-01 Скл.: ")));
    // The expected text is taken from the database's own functions, so the test does not fix the
    // wording of a balance.
    const QString balance =
        seed->Value("select get_rational_norm_string(balance, balance_dnmr) from get_balances(:r)", {Variant(lot)}).toString();
    // Guards the next comparison, which two empty strings would satisfy.
    EXPECT_FALSE(balance.isEmpty());
    EXPECT_EQ(rows.FieldByName("balance_string")->AsString(), balance);
    EXPECT_EQ(rows.FieldByName("sys_name")->AsString(), QStringLiteral("place"));
}

TEST_F(marking_registers, AnswersTheClientRefuses)
{
    // One malformed answer with the error it must raise. The name goes into the trace so a failure
    // tells which case it was.
    struct Case
    {
        const char *name;
        bool isPublic;
        QByteArray answer;
        QString message; // the raw answer follows
    };
    const QString p = QStringLiteral("Ошибка (MDLPGetSGTINS): ");
    // A total of 1e10 exceeds the largest 32-bit int, 2147483647, and is refused just like a
    // missing one. Elements are counted from zero: in the sixth case the object is element 0 and
    // the number 7 is element 1.
    const std::vector<Case> cases = {
        {"not an object", false, "[1,2]", p + "Неожиданный ответ сервера МДЛП:\r\n"},
        {"no total", false, "{\"entries\":[]}", p + "Неожиданный ответ сервера МДЛП(JSONPair): \r\n"},
        {"total beyond an int", false, "{\"total\":1e10,\"entries\":[]}", p + "Неожиданный ответ сервера МДЛП(JSONPair): \r\n"},
        {"no entries", false, "{\"total\":1}", p + "Неожиданный ответ сервера МДЛП(не найден \"entries\"):\r\n"},
        {"entries not an array", false, "{\"total\":1,\"entries\":{}}",
         p + "Неожиданный ответ сервера МДЛП (\"entries\" не является массивом):\r\n"},
        {"element 1 not an object", false, "{\"total\":2,\"entries\":[{\"sgtin\":\"a\"},7]}",
         p + "Неожиданный тип элемента 1 в массиве \"entries\": \r\n"},
        {"public entry without prod_name", true,
         "{\"entries\":[{\"sgtin\":\"a\",\"sell_name\":\"s\",\"prod_d_name\":\"d\"}]}",
         "Ошибка (MDLPGetSGTINSPublic): Неожиданный ответ сервера (не найден PROD_NAME): \r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rows.Close();
        service->Script(c.isPublic ? kRegPublic : kRegFilter, Answer(200, c.answer));
        // Raised hands back the class and the text of the exception, so both can be compared.
        const auto [cls, msg] = Raised([&] {
            if (c.isPublic)
                MDLPGetSGTINSPublic({QStringLiteral("a")}, &rows, nullptr, nullptr, nullptr, org);
            else
                Get(QStringLiteral("\"status\":[]"));
        });
        EXPECT_EQ(cls, QStringLiteral("EMDLP"));
        // The whole text is compared, including the raw answer at its end, which is what support
        // would need to see what the service sent.
        EXPECT_EQ(msg, c.message + QString::fromUtf8(c.answer));
        // The row being filled was cancelled.
        EXPECT_EQ(rows.State(), dsBrowse);
    }
}

TEST_F(marking_registers, PublicRegisterRowsAndNames)
{
    // The storage is registered under the same identifier as the branch_id of the entry below;
    // this match lets the row show a name from our own organisations.
    const qint64 place = seed->Storage("00000000012345", QString(), org);
    seed->Exec("update orgs set name = 'Аптека 1' where id = :id", {Variant(place)});
    const QJsonObject full{{"sgtin", regCode(1)},   {"sscc", kRegBox},         {"batch", "B1"},
                           {"prod_name", "P"},       {"sell_name", "S"},        {"prod_d_name", "D"},
                           {"prod_form_name", "F"},  {"reg_date", "2020-01-02"}, {"reg_number", "ЛП-1"},
                           {"drug_code", "7"},       {"reg_holder", "H"},       {"status", "in_circulation"},
                           {"emission_type", "1"},   {"branch_id", "00000000012345"}};
    QString raw;
    MemDataSet failed;
    // The failures are plain strings here, not objects with an error code as in our register's
    // answers, and the code alone must reach the failed rows.
    service->Script(kRegPublic, Answer(200, QJsonDocument(QJsonObject{{"entries", QJsonArray{full}},
                                                                      {"failed_entries", QJsonArray{regCode(9)}}})
                                                .toJson(QJsonDocument::Compact)));
    MDLPGetSGTINSPublic({regCode(1), regCode(9)}, &rows, nullptr, &raw, &failed, org);
    // Unlike the requests to our register, this body has no start_from or count.
    EXPECT_EQ(QString::fromUtf8(service->Requests(kRegPublic)[0].Body),
              "{\"filter\":{\"sgtins\":[\"" + regCode(1) + "\",\"" + regCode(9) + "\"]}}");
    ASSERT_EQ(rows.RecordCount(), 1);
    rows.First();
    EXPECT_EQ(rows.FieldByName("MDLP_ID")->AsString(), QStringLiteral("00000000012345"));
    EXPECT_EQ(rows.FieldByName("NAME_ORG_LIST")->AsString(), QStringLiteral("Аптека 1"));
    EXPECT_EQ(rows.FieldByName("SERIA")->AsString(), QStringLiteral("B1"));
    EXPECT_EQ(regColumn(failed, "sgtin"), QStringList{regCode(9)});
    EXPECT_TRUE(raw.contains(QStringLiteral("failed_entries")));
    // An empty list is an error, not a request for everything.
    EXPECT_EQ(Raised([&] { MDLPGetSGTINSPublic({}, &rows); }).second,
              QStringLiteral("Ошибка (MDLPGetSGTINSPublic): Не указан список SGTIN, для которых требуется сделать запрос"));
}

TEST_F(marking_registers, SSCCHierarchies)
{
    MemDataSet boxes, packs, up, down;
    // Codes refused before any request.
    const std::vector<std::pair<QString, QString>> refused = {
        {kRegBox.left(17), "Некорректный SSCC (длина должна составлять 18 символов), запрос невозможен"},
        {QStringLiteral("ABCDEFGHIJKLMNOPQR"), "Некорректный SSCC (должны быть только цифры), запрос невозможен"},
        {QString(18, QLatin1Char('0')), "Некорректный SSCC (должны быть только цифры), запрос невозможен"},
        {QStringLiteral("  "), "Не указан SSCC, для которого требуется сделать запрос"},
    };
    // Drops the requests recorded so far, so that the emptiness check after the loop speaks of the
    // refused codes alone.
    service->ClearRequests();
    // Both calls must refuse the same codes with the same text, differing in the method name.
    // Eighteen zeros have the right length yet get the digits message, and two blanks count as no
    // code, not as one of the wrong length.
    for (const auto &[code, text] : refused) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(Raised([&] { MDLPGetSSCCDown(code, &boxes, &packs, nullptr, &up, org); }).second,
                  "Ошибка (MDLPGetSSCCDown): " + text);
        EXPECT_EQ(Raised([&] { MDLPGetSSCCDownPublic(code, &up, &down, nullptr, org); }).second,
                  "Ошибка (MDLPGetSSCCDownPublic): " + text);
    }
    EXPECT_TRUE(service->Requests().empty());

    // Our hierarchy: "up" from the last element to the first, "down" without the box asked for.
    const qint64 place = seed->Storage("00000000000077");
    seed->Exec("update orgs set name = 'Склад 77' where id = :id", {Variant(place)});
    auto box = [](const QString &sscc, const QString &subj) {
        return QJsonObject{{"sscc", sscc}, {"release_date", "2024-01-10T09:00:00Z"}, {"system_subj_id", subj}};
    };
    // SYS-X belongs to no organisation of ours, so its name stays empty. The box asked for stands
    // first in "down" and must not appear among the boxes.
    const QJsonObject hierarchy{
        {"up", QJsonArray{box("046000000000000100", "00000000000077"), box("046000000000000200", "SYS-X")}},
        {"down", QJsonArray{box(kRegBox, "00000000000077"), box("046000000000000300", "00000000000077")}}};
    const QString base = "/api/v1/reestr/sscc/" + kRegBox;
    service->Script(base + "/hierarchy", Answer(200, QJsonDocument(hierarchy).toJson()));
    QJsonArray sgtins;
    for (int k = 0; k < 100; ++k)
        sgtins.append(QJsonObject{{"sgtin", regCode(k)}, {"status", "in_circulation"}, {"source_type", "9"}, {"sys_id", "00000000000077"}});
    // A total of 150 with 100 entries makes the client ask for a second page, which is answered by
    // the 404 below.
    service->Script(base + "/sgtins", Answer(200, QJsonDocument(QJsonObject{{"total", 150}, {"entries", sgtins}}).toJson()));
    service->Script(base + "/sgtins", Answer(404));
    MDLPGetSSCCDown(kRegBox, &boxes, &packs, nullptr, &up, org);
    EXPECT_EQ(regColumn(up, "SSCC"), (QStringList{"046000000000000200", "046000000000000100"}));
    EXPECT_EQ(regColumn(up, "NAME_ORG_LIST"), (QStringList{"", "Склад 77"}));
    EXPECT_EQ(regColumn(boxes, "SSCC"), QStringList{"046000000000000300"});
    EXPECT_EQ(packs.RecordCount(), 100); // the 404 of the second page kept the first
    packs.First();
    // An unknown code is shown with a question mark, so it stays visible in the row.
    EXPECT_EQ(packs.FieldByName("SOURCE_TYPE_TEXT")->AsString(), QStringLiteral("9: ?"));
    EXPECT_EQ(packs.FieldByName("NAME_ORG_LIST")->AsString(), QStringLiteral("Склад 77"));
    const QStringList pages = Bodies(base + "/sgtins");
    EXPECT_EQ(pages, (QStringList{"{\"filter\":{},\"start_from\": 0,\"count\":100}", "{\"filter\":{},\"start_from\": 100,\"count\":100}"}));

    // The public hierarchy, three levels deep: parents first, each box with its children count.
    auto pack = [](const QString &sgtin, const QString &sscc) {
        return QJsonObject{{"sgtin", sgtin}, {"sscc", sscc}, {"expiration_date", "2026-01-01"}, {"status", "in_circulation"},
                           {"gtin", sgtin.left(14)}, {"batch", "B"}};
    };
    // The "childs" array may mix boxes and packs; a pack is recognisable by its sgtin.
    auto node = [](const QString &sscc, const QJsonArray &childs) {
        return QJsonObject{{"sscc", sscc}, {"packing_date", "2024-01-01T10:00:00Z"}, {"owner_organization_name", "O"},
                           {"owner_id", "00000000000077"}, {"childs", childs}};
    };
    const QJsonObject downTree = node(kRegBox, {node("046000000000000301", {pack(regCode(1), "046000000000000301"),
                                                                            pack(regCode(2), "046000000000000301")}),
                                                node("046000000000000302", {})});
    const QJsonObject upTree = node("046000000000000999", {node(kRegBox, {})});
    service->Script(base + "/full-hierarchy", Answer(200, QJsonDocument(QJsonObject{{"up", upTree}, {"down", downTree}}).toJson()));
    MDLPGetSSCCDownPublic(kRegBox, &up, &down, nullptr, org);
    // Each branch is finished before the next begins: the root, box 301, its two packs, then box
    // 302. A pack's row repeats the SSCC of the box it lies in.
    EXPECT_EQ(regColumn(down, "SSCC"), (QStringList{kRegBox, "046000000000000301", "046000000000000301", "046000000000000301",
                                                    "046000000000000302"}));
    EXPECT_EQ(regColumn(down, "SGTIN"), (QStringList{"", "", regCode(1), regCode(2), ""}));
    EXPECT_EQ(regColumn(down, "SSCC_PARENT"), (QStringList{"", kRegBox, "046000000000000301", "046000000000000301", kRegBox}));
    // Direct children are counted: the root has 2, although four elements lie below it. A pack has
    // no count, while an empty box has 0.
    EXPECT_EQ(regColumn(down, "CHILD_CNT"), (QStringList{"2", "2", "", "", "0"}));
    // This name is looked up among our organisations by owner_id; the next column keeps the
    // owner's name as the service gave it.
    EXPECT_EQ(regColumn(up, "NAME_ORG_LIST"), (QStringList{"Склад 77", "Склад 77"}));
    EXPECT_EQ(regColumn(up, "MDLP_NAME"), (QStringList{"O", "O"}));

    // A 404 of the public hierarchy ends it quietly.
    service->Script(base + "/full-hierarchy", Answer(404));
    // Raised gives an empty text when nothing was thrown.
    EXPECT_EQ(Raised([&] { MDLPGetSSCCDownPublic(kRegBox, &up, &down, nullptr, org); }).second, QString());
    EXPECT_EQ(MDLPFinancingSourceText("9"), QStringLiteral("9: ?"));
    EXPECT_EQ(MDLPFinancingSourceText("2"), QStringLiteral("Средства федерального бюджета"));
}

// The reading of an answer needs no database: the names come from whoever asks.
TEST(marking_register_pages, AnswersAreReadWithTheNamesOfTheCaller)
{
    // Stands in for the database lookup: P-NONE is unknown and yields null, any other identifier
    // yields a name joined to it by the separator the reader passes in.
    struct CallerNames : MDLPRegisterNames
    {
        QStringList asked;
        Variant Names(Column Of, const QString &Id, const QString &Separator) override
        {
            asked << QString::number(Of) + QLatin1Char(':') + Id;
            return Id == QStringLiteral("P-NONE") ? Variant::null() : Variant(QStringLiteral("Аптека") + Separator + Id);
        }
    } names;
    MemDataSet rows, errors;
    MDLPDefineSGTINSDataSet(rows);
    MDLPDefineSGTINSErrorDataSet(errors);
    // Three kinds of entry: one our marks accept, one they refuse, and one without an sgtin.
    QJsonArray entries{regEntry(regCode(1)), regEntry(regCode(2), QStringLiteral("P-NONE")), regEntry(QString(), QStringLiteral("P-NONE"))};
    const QByteArray page = QJsonDocument(QJsonObject{{"total", 9}, {"entries", entries},
                                                      {"failed_entries", QJsonArray{QJsonObject{{"sgtin", "X"}, {"error_code", "4"}}}}})
                                .toJson(QJsonDocument::Compact);
    int total = 0, kept = 0, loaded = 0;
    QStringList ours;
    // The 5 is the organisation, which comes back in ID_ORG. The callback decides whether an entry
    // is ours and is asked with its sgtin and system identifier.
    const bool last = MDLPReadSGTINSPage(QString::fromUtf8(page), 0, 5, names, &rows, &errors, total, kept, loaded,
                                         [&](const QString &sgtin, const QString &sysId) {
                                             ours << sgtin + QLatin1Char('@') + sysId;
                                             return sysId == QStringLiteral("P-OUR");
                                         });
    // One failed entry in a page of 100 ends the walk; the row our marks refused is not kept.
    EXPECT_TRUE(last);
    // Loaded is 3 entries + 1 failure = 4. Kept is 2: the first entry, which the callback
    // accepted, and the third, for which it was not asked.
    EXPECT_EQ(std::tuple(total, kept, loaded), std::tuple(9, 2, 4));
    EXPECT_EQ(ours, (QStringList{regCode(1) + QStringLiteral("@P-OUR"), regCode(2) + QStringLiteral("@P-NONE")}));
    // The second kept row is the entry without an sgtin; its unknown owner gives a null name, read
    // here as empty.
    EXPECT_EQ(regColumn(rows, "sys_name"), (QStringList{QStringLiteral("Аптека; P-OUR"), QString()}));
    EXPECT_EQ(regColumn(rows, "ID_ORG"), (QStringList{QStringLiteral("5"), QStringLiteral("5")}));
    EXPECT_EQ(regColumn(errors, "error_code"), QStringList{QStringLiteral("4")});

    MemDataSet up, down;
    MDLPDefinePublicHierarchyDataSets(up, down);
    // The inner box has no "childs" key at all, which leaves its CHILD_CNT empty; an empty array
    // would give 0.
    const QJsonObject node{{"sscc", kRegBox}, {"packing_date", "2024-03-01T10:00:00Z"}, {"owner_id", "17"},
                           {"owner_organization_name", "Склад"},
                           {"childs", QJsonArray{QJsonObject{{"sscc", "046000000000000024"},
                                                             {"packing_date", "2024-03-01T10:00:00Z"},
                                                             {"owner_id", "P-NONE"},
                                                             {"owner_organization_name", "Склад"}}}}};
    // The root is read with an empty parent. The inner box then gets the root's SSCC as its
    // parent.
    ParseSSCCHierarchyNode(node, &up, QString(), QString(), names);
    EXPECT_EQ(regColumn(up, "SSCC_PARENT"), (QStringList{QString(), kRegBox}));
    EXPECT_EQ(regColumn(up, "NAME_ORG_LIST"), (QStringList{QStringLiteral("Аптека; 17"), QString()}));
    EXPECT_EQ(regColumn(up, "CHILD_CNT"), (QStringList{QStringLiteral("1"), QString()}));
}
