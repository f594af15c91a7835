// The MDLP participants' register against the stand-in: the filter members as sent, the page
// loop, the rows built from the answers, the binding checks and updates read back.
#include "MarkingFixture.h"
#include "MarksSeed.h"
#include "MdlpPartners.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

// Runs the participants' register search, the binding helpers and the trusted partners list
// against scripted answers and a seeded database. Answers are queued per path before a call and
// the recorded requests are read after it, so the tests can check both what went out and which
// rows came back. The tests that reach the service call Authenticate first, while the binding test
// works on the database alone. Recorded requests pile up within a test until ClearRequests, so a
// check of page starts needs a clear before each new run.
class MdlpPartnersRegister : public marking_client
{
protected:
    // Used both to script answers and to read requests. The trusted partners test needs it too,
    // because LoadPlaces looks a partner up in this same register.
    const QString path = QStringLiteral("/api/v1/reestr_partners/filter");

    // A page of the register: count total, the given elements.
    static StandInAnswer Page(int total, const QJsonArray &records)
    {
        // The total is independent of the array's length. A test can announce 25 and hand over ten
        // elements or none, and that difference is what steers the page loop.
        return Answer(200, QJsonDocument(QJsonObject{{QStringLiteral("filtered_records_count"), total},
                                                     {QStringLiteral("filtered_records"), records}})
                               .toJson(QJsonDocument::Compact));
    }
    // Numbering starts at from, so pages can be joined without repeats: Partners(20, 5) gives
    // SYS-20 to SYS-24 with inn 7700000020 to 7700000024.
    static QJsonArray Partners(int from, int n)
    {
        QJsonArray a;
        for (int k = from; k < from + n; ++k)
            a.append(QJsonObject{{QStringLiteral("system_subj_id"), QStringLiteral("SYS-%1").arg(k)},
                                 {QStringLiteral("inn"), QStringLiteral("77%1").arg(k, 8, 10, QLatin1Char('0'))}});
        return a;
    }
    // Lists the start_from of each recorded search in sending order. A missing or non-numeric
    // member becomes -1, which cannot be mistaken for a real first page at 0.
    std::vector<int> StartsFrom() const
    {
        std::vector<int> out;
        for (const StandInRequest &r : service->Requests(path))
            out.push_back(QJsonDocument::fromJson(r.Body).object().value(QStringLiteral("start_from")).toInt(-1));
        return out;
    }
    // Lets a parser other than Qt's judge the body: json.load raises on malformed text and Python
    // then exits with a non-zero code. The machine running the tests needs python3 on its path.
    static bool ValidJson(const QByteArray &body)
    {
        QProcess p;
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import json,sys; json.load(sys.stdin)")});
        p.write(body);
        // json.load reads standard input to its end, so without closing the channel the process
        // would wait until the timeout.
        p.closeWriteChannel();
        p.waitForFinished(20000);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    MarksSeed seed() { return MarksSeed{db()}; }
};

TEST_F(MdlpPartnersRegister, FilterMembersAsSent)
{
    Authenticate();
    // One filter and what it must turn into: members is the exact text expected between the braces
    // of the filter object, text the expected value of the flag that MdlpPartnersFilterMembers
    // sets.
    struct Case
    {
        const char *name;
        MdlpPartnersFilter filter;
        QString members;
        bool text;
    };
    // The type is a choice in the filter, not the code that is sent: 1 goes out as 1, but 4 goes
    // out as 8.
    auto f = [](const QString &sys, const QString &name, int type) {
        MdlpPartnersFilter x;
        x.SysID = sys;
        x.OrgName = name;
        x.RegEntityType = type;
        return x;
    };
    // SysID is trimmed and then chosen by its form: 14 digits become branch_id, a UUID becomes
    // system_subj_id. The flag is true once an identifier or a name is given and stays false for a
    // type alone. The comparison is by character, so the space after the colon of reg_entity_type
    // counts as well.
    const Case cases[] = {
        {"digits: a place", f(QStringLiteral(" 46012345678901 "), {}, 0), QStringLiteral("\"branch_id\":\"46012345678901\""), true},
        {"a UUID: a participant", f(QStringLiteral("00000000-0000-4000-8000-00000000bbbb"), {}, 0),
         QStringLiteral("\"system_subj_id\":\"00000000-0000-4000-8000-00000000bbbb\""), true},
        {"a quote in a name", f({}, QStringLiteral("ООО \"Ромашка\" \\ 1"), 0),
         QStringLiteral("\"org_name\":\"ООО \\\"Ромашка\\\" \\\\ 1\""), true},
        {"a resident", f({}, QStringLiteral("A"), 1), QStringLiteral("\"org_name\":\"A\",\"reg_entity_type\": 1"), true},
        {"a foreign counterparty only", f({}, {}, 4), QStringLiteral("\"reg_entity_type\": 8"), false},
        {"nothing", f({}, {}, 0), QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a function that leaves the flag
        // untouched fails the case.
        bool text = !c.text;
        const QString members = MdlpPartnersFilterMembers(c.filter, &text);
        EXPECT_EQ(members, c.members);
        EXPECT_EQ(text, c.text);
        service->ClearRequests();
        // A total of 0 with no elements ends the search after one request, which the size check
        // below relies on.
        service->Script(path, Page(0, {}));
        MdlpPartnersSearch s;
        s.OrgID = org;
        s.Run(members);
        const auto sent = service->Requests(path);
        // An assertion rather than an expectation, because the next lines index the first request.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_TRUE(ValidJson(sent[0].Body)) << sent[0].Body.toStdString();
        // The members are placed in the body unchanged, and the first page asks for 10 elements
        // from 0. An empty member text still leaves a well-formed empty filter object.
        EXPECT_EQ(QString::fromUtf8(sent[0].Body),
                  QStringLiteral("{\"filter\":{") + c.members + QStringLiteral("},\"start_from\":0,\"count\":10}"));
    }
}

TEST_F(MdlpPartnersRegister, PagesUntilTheCountOrAnEmptyPage)
{
    Authenticate();
    MdlpPartnersSearch s;
    s.OrgID = org;
    // The page sizes come out as 10, 10 and 5: at 20 only 25 - 20 = 5 elements remain.
    for (int from : {0, 10, 20})
        service->Script(path, Page(25, Partners(from, qMin(10, 25 - from))));
    s.Run(QStringLiteral("\"inn\":\"77\""));
    // The third page brings the rows to 25 and so meets the count. A loop that stopped only on an
    // empty page would also have asked from 30.
    EXPECT_EQ(StartsFrom(), (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(s.Orgs.RecordCount(), 25);
    EXPECT_EQ(s.ShownText(), QStringLiteral("Выведено позиций: 25 из 25"));

    // A page without elements below the count ends the loop with the rows read.
    service->ClearRequests();
    // The same search object is run again. Ten rows at the end, not 35, show that Run drops the
    // rows of the previous search.
    service->Script(path, Page(25, Partners(0, 10)));
    service->Script(path, Page(25, {}));
    s.Run(QStringLiteral("\"inn\":\"77\""));
    EXPECT_EQ(StartsFrom(), (std::vector<int>{0, 10}));
    EXPECT_EQ(s.Orgs.RecordCount(), 10);

    // A broken answer: its text in the error, the rows read before kept.
    service->ClearRequests();
    service->Script(path, Page(25, Partners(0, 10)));
    // The status is 200 and the JSON is valid, so the error has to come from the check for the
    // missing array and not from the transport.
    service->Script(path, Answer(200, "{\"filtered_records_count\":25}"));
    const auto [cls, msg] = Raised([&] { s.Run(QString()); });
    EXPECT_EQ(msg, QStringLiteral("Неожиданный ответ сервера МДЛП при поиске организации (не найден \"filtered_records\"):\r\n"
                                  "{\"filtered_records_count\":25}"));
    EXPECT_EQ(s.Orgs.RecordCount(), 10);
    // The first number follows the rows held and the second the announced count, so a search that
    // broke off shows that it is incomplete.
    EXPECT_EQ(s.ShownText(), QStringLiteral("Выведено позиций: 10 из 25"));
}

TEST_F(MdlpPartnersRegister, RowsFromTheAnswer)
{
    Authenticate();
    // Shares its mdlp_sys_id with the second record below. It must exist before the search, since
    // the row takes the ID and name of our organisation while it is being built.
    const qint64 ours = seed().Id(QStringLiteral("insert into orgs (name, mdlp_sys_id) values ('Наш поставщик', 'SYS-B') returning id"));
    // Carries the identifier of the first branch, so a place can be matched to its own
    // organisation apart from the one matched by participant.
    const qint64 store = seed().Id(QStringLiteral("insert into orgs (name, mdlp_storage_id) values ('Склад поставщика', "
                                                  "'00000000000123') returning id"));
    // The first record has only the foreign members: no inn, ogrn or org_name, so those columns
    // must be filled from their substitutes. The second has the domestic ones, a date wrapped in
    // an object and two branches, the latter carrying nothing but an identifier and a status.
    QJsonArray records{
        QJsonObject{{QStringLiteral("system_subj_id"), QStringLiteral("SYS-A")},
                    {QStringLiteral("itin"), QStringLiteral("IT-1")},
                    {QStringLiteral("regnum"), QStringLiteral("R-77")},
                    {QStringLiteral("regdate"), QStringLiteral("2020-01-02")},
                    {QStringLiteral("counterparty_name"), QStringLiteral("Foreign Ltd")},
                    {QStringLiteral("counterparty_address"), QJsonObject{{QStringLiteral("country_code"), QStringLiteral("DE")},
                                                                         {QStringLiteral("postal_code"), QStringLiteral("10115")}}}},
        QJsonObject{{QStringLiteral("system_subj_id"), QStringLiteral("SYS-B")},
                    {QStringLiteral("inn"), QStringLiteral("7701234567")},
                    {QStringLiteral("kpp"), QStringLiteral("770101001")},
                    {QStringLiteral("org_name"), QStringLiteral("ООО Б")},
                    {QStringLiteral("ogrn"), QStringLiteral("1027700000000")},
                    {QStringLiteral("last_name"), QStringLiteral("Иванов")},
                    {QStringLiteral("op_date"), QJsonObject{{QStringLiteral("$date"), QStringLiteral("2019-05-01")}}},
                    {QStringLiteral("branches"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("00000000000123")},
                                            {QStringLiteral("status"), 1},
                                            {QStringLiteral("address_resolved"),
                                             QJsonObject{{QStringLiteral("address"), QStringLiteral("Москва, ул. Тверская, 1")},
                                                         {QStringLiteral("code"), QStringLiteral("77")}}},
                                            {QStringLiteral("address_fias"), QJsonObject{{QStringLiteral("houseguid"), QStringLiteral("HG-1")}}}},
                                QJsonObject{{QStringLiteral("id"), QStringLiteral("00000000000124")}, {QStringLiteral("status"), 2}}}}},
    };
    service->Script(path, Page(2, records));
    MdlpPartnersSearch s;
    s.OrgID = org;
    s.Run(QStringLiteral("\"inn\":\"77\""));
    ASSERT_EQ(s.Orgs.RecordCount(), 2);
    // Reads the row the cursor stands on and turns null into an empty string, so a comparison with
    // an empty string accepts either.
    auto cell = [](DataSet &d, const char *f) {
        Field *x = d.FieldByName(QLatin1String(f));
        return x->IsNull() ? QString() : x->AsString();
    };
    // Locate moves the cursor to the row that the following cells are read from. It is asserted
    // because after a miss they would describe some other row; it also keeps the checks
    // independent of row order.
    ASSERT_TRUE(s.Orgs.Locate(QStringLiteral("SYSTEM_SUBJ_ID"), Variant(QStringLiteral("SYS-A")), 0));
    EXPECT_EQ(cell(s.Orgs, "INN"), QStringLiteral("IT-1"));
    // With no ogrn in the record, the column is put together from regnum and regdate.
    EXPECT_EQ(cell(s.Orgs, "OGRN"), QStringLiteral("R-77 от 2020-01-02"));
    // The address parts are appended to the name with labels, and only those present in the answer
    // appear: here the country and the postal code.
    EXPECT_EQ(cell(s.Orgs, "ORG_NAME"), QStringLiteral("Foreign Ltd,КодСТР:DE,ПочтИнд:10115"));
    EXPECT_EQ(cell(s.Orgs, "ID_ORGS"), QString());
    ASSERT_TRUE(s.Orgs.Locate(QStringLiteral("SYSTEM_SUBJ_ID"), Variant(QStringLiteral("SYS-B")), 0));
    EXPECT_EQ(cell(s.Orgs, "KPP"), QStringLiteral("770101001"));
    EXPECT_EQ(cell(s.Orgs, "ORG_NAME"), QStringLiteral("ООО Б"));
    EXPECT_EQ(cell(s.Orgs, "LAST_NAME"), QStringLiteral("Иванов"));
    // The inner $date value is taken out of its wrapper object.
    EXPECT_EQ(cell(s.Orgs, "OP_DATE"), QStringLiteral("2019-05-01"));
    EXPECT_EQ(cell(s.Orgs, "ID_ORGS"), QString::number(ours));
    EXPECT_EQ(cell(s.Orgs, "NAME_ORGS"), QStringLiteral("Наш поставщик"));
    // Both places come from the branches of SYS-B; SYS-A has no such member and adds none.
    ASSERT_EQ(s.Places.RecordCount(), 2);
    ASSERT_TRUE(s.Places.Locate(QStringLiteral("ID"), Variant(QStringLiteral("00000000000123")), 0));
    // Status 1 gets a wording after its number, while status 2 below stays a bare number.
    EXPECT_EQ(cell(s.Places, "status"), QStringLiteral("1- Активен"));
    EXPECT_EQ(cell(s.Places, "address"), QStringLiteral("Москва, ул. Тверская, 1"));
    EXPECT_EQ(cell(s.Places, "houseguid"), QStringLiteral("HG-1"));
    // Each place row repeats its participant's identifier, which ties it to a row of Orgs.
    EXPECT_EQ(cell(s.Places, "system_subj_id"), QStringLiteral("SYS-B"));
    // Matched by mdlp_storage_id, so this is the store and not the organisation bound to SYS-B
    // itself.
    EXPECT_EQ(cell(s.Places, "id_orgs"), QString::number(store));
    ASSERT_TRUE(s.Places.Locate(QStringLiteral("ID"), Variant(QStringLiteral("00000000000124")), 0));
    EXPECT_EQ(cell(s.Places, "status"), QStringLiteral("2"));
}

TEST_F(MdlpPartnersRegister, BindingQuestionsAndUpdates)
{
    const MarksSeed sd = seed();
    // The four organisations differ in what they already hold: a participant ID, a differing
    // participant ID and INN, only a parent, and nothing. Each question should arise from just one
    // of these facts.
    const qint64 head = sd.Id(QStringLiteral("insert into orgs (name, mdlp_sys_id) values ('Головное', 'SYS-H') returning id"));
    const qint64 other = sd.Id(QStringLiteral("insert into orgs (name, mdlp_sys_id, inn) values ('Другая', 'SYS-X', '500') returning id"));
    const qint64 branch = sd.Id(QStringLiteral("insert into orgs (name, id_parent_org) values ('Филиал', :h) returning id"), {Variant(head)});
    const qint64 plain = sd.Id(QStringLiteral("insert into orgs (name) values ('Чистая') returning id"));

    // With nothing stored there is nothing to contradict, so the binding goes ahead unasked.
    EXPECT_EQ(MdlpOrgJoinQuestions(plain, QStringLiteral("SYS-A"), QStringLiteral("700")), QStringList());
    // Each stored value that differs gives its own question, the participant ID before the INN:
    // SYS-X against SYS-A, then 500 against 700.
    EXPECT_EQ(MdlpOrgJoinQuestions(other, QStringLiteral("SYS-A"), QStringLiteral("700")),
              (QStringList{QStringLiteral("Выбранная организация уже имеет сопоставление с SYS_ID из MDLP: SYS-X\r\nИ он отличается от нашего: SYS-A\r\nПродолжить?"),
                           QStringLiteral("Выбранная организация имеет ИНН, отличный от ИНН контрагента в MDLP: 500\r\nИ он отличается от нашего: 700\r\nПродолжить?")}));
    EXPECT_EQ(MdlpOrgJoinQuestions(branch, QStringLiteral("SYS-A"), QString()),
              QStringList{QStringLiteral("Выбранная организация имеет головное предприятие: Головное\r\nПродолжить?")});
    // A parent alone is no reason to ask when binding a place. The question appears only if the
    // parent's participant ID differs from that of the place's owner, as SYS-H and SYS-A do next.
    EXPECT_EQ(MdlpPlaceJoinQuestions(branch, QStringLiteral("SYS-H")), QStringList());
    EXPECT_EQ(MdlpPlaceJoinQuestions(branch, QStringLiteral("SYS-A")),
              QStringList{QStringLiteral("Выбранная организация имеет головное предприятие: Головное\r\nИ его sys_id отличается sys_id "
                                         "предприятия для адреса в МДЛП: SYS-H\r\n и SYS-A\r\nПродолжить?")});
    EXPECT_EQ(MdlpAlreadyBoundQuestion(QStringLiteral("Другая")),
              QStringLiteral("Данная организация уже связана с нашей:Другая\r\nВы действительно хотите продолжить?"));

    // A column name cannot be a bound parameter, so it is joined into the statement from a
    // literal, while the ID is bound.
    auto column = [&](const char *c, qint64 id) { return sd.Value(QStringLiteral("select ") + QLatin1String(c) + QStringLiteral(" from orgs where id = :id"), {Variant(id)}); };
    // The returned name does not prove the update, so the column is read back from the database
    // after each join.
    EXPECT_EQ(MdlpJoinOrg(plain, QStringLiteral("SYS-A")), QStringLiteral("Чистая"));
    EXPECT_EQ(column("mdlp_sys_id", plain).toString(), QStringLiteral("SYS-A"));
    EXPECT_EQ(MdlpJoinPlace(branch, QStringLiteral("00000000000123")), QStringLiteral("Филиал"));
    EXPECT_EQ(column("mdlp_storage_id", branch).toString(), QStringLiteral("00000000000123"));
    MdlpCancelJoinOrg(plain);
    MdlpCancelJoinPlace(branch);
    // Accepts null as well as an empty string: what matters is that the binding is gone.
    EXPECT_TRUE(column("mdlp_sys_id", plain).isNullOrEmpty());
    EXPECT_TRUE(column("mdlp_storage_id", branch).isNullOrEmpty());

    // Even a single identifier travels in an array, and quotes inside it are escaped: SYS-"1"
    // becomes SYS-\"1\".
    EXPECT_EQ(MdlpTrustedPartnersBody(QStringLiteral("SYS-\"1\"")), QStringLiteral("{\"trusted_partners\":[\"SYS-\\\"1\\\"\"]}"));
}

TEST_F(MdlpPartnersRegister, TrustedPartnersListAddAndRemove)
{
    Authenticate();
    const QString filter = QStringLiteral("/api/v1/reestr/trusted_partners/filter");
    // This list names its members differently from the register, total and entries with sys_id, so
    // it needs its own page builder.
    auto trusted = [](int total, int from, int n) {
        QJsonArray a;
        for (int k = from; k < from + n; ++k)
            a.append(QJsonObject{{QStringLiteral("sys_id"), QStringLiteral("T-%1").arg(k)},
                                 {QStringLiteral("inn"), QStringLiteral("%1").arg(k)},
                                 {QStringLiteral("org_name"), QStringLiteral("Партнёр %1").arg(k)}});
        return Answer(200, QJsonDocument(QJsonObject{{QStringLiteral("total"), total}, {QStringLiteral("entries"), a}}).toJson(QJsonDocument::Compact));
    };
    // The pages hold 50, 50 and 20 partners, and the loop stops once 120 rows are read.
    for (int from : {0, 50, 100})
        service->Script(filter, trusted(120, from, qMin(50, 120 - from)));
    MdlpTrustedPartners t;
    t.OrgID = org;
    t.Load();
    std::vector<int> starts;
    for (const StandInRequest &r : service->Requests(filter))
        starts.push_back(QJsonDocument::fromJson(r.Body).object().value(QStringLiteral("start_from")).toInt(-1));
    EXPECT_EQ(starts, (std::vector<int>{0, 50, 100}));
    EXPECT_EQ(t.Partners.RecordCount(), 120);

    // A partner the register does not find: the error, an empty place list.
    service->Script(path, Page(0, {}));
    // The search by identifier finds no record, which is an error here, whereas the register
    // search simply shows an empty list.
    const auto [cls, msg] = Raised([&] { t.LoadPlaces(QStringLiteral("T-5")); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Не найдена запись Неожиданный ответ сервера МДЛП при поиске организации (Неверное кол-во запи): \r\n")))
        << msg.toStdString();
    EXPECT_EQ(t.Places.RecordCount(), 0);
    // Both sides are compared as parsed objects, so member order and spacing do not matter, unlike
    // in the exact body checks above.
    EXPECT_EQ(QJsonDocument::fromJson(service->Requests(path).back().Body).object().value(QStringLiteral("filter")).toObject(),
              (QJsonObject{{QStringLiteral("system_subj_id"), QStringLiteral("T-5")}, {QStringLiteral("reg_entity_type"), 1}}));

    // Handing over a listed partner from a window of another organisation: three questions.
    const QStringList q = t.AddQuestions(QStringLiteral("T-7"), QStringLiteral("Партнёр 7"), org + 1);
    ASSERT_EQ(q.size(), 3);
    EXPECT_TRUE(q[0].startsWith(QStringLiteral("Наши организации, по которым выполняются действия, не совпадают")));
    EXPECT_EQ(q[1], QStringLiteral("Вы хотите добавить организацию: Партнёр 7 (T-7)\r\nв список доверенных?"));
    EXPECT_EQ(q[2], QStringLiteral("Организация уже имеется в списке доверенных.\r\nПродолжить?"));
    EXPECT_EQ(t.AddQuestions(QStringLiteral("NEW"), QStringLiteral("Новый"), org).size(), 1);

    // Adding posts the one number and reloads on it.
    service->ClearRequests();
    // One page with all 121 rows already meets the total, so the reload needs a single request.
    service->Script(filter, trusted(121, 0, 121));
    service->Script(QStringLiteral("/api/v1/reestr/trusted_partners/add"), Answer(200, "{}"));
    t.Add(QStringLiteral("T-120"));
    const auto add = service->Requests(QStringLiteral("/api/v1/reestr/trusted_partners/add"));
    ASSERT_EQ(add.size(), 1u);
    EXPECT_EQ(add[0].Body, QByteArray("{\"trusted_partners\":[\"T-120\"]}"));
    // T-120 is the last of 121 rows, so finding it current shows that Add placed the cursor there
    // after the reload.
    EXPECT_EQ(t.Partners.FieldByName(QStringLiteral("SYS_ID"))->AsString(), QStringLiteral("T-120"));

    // Removing deletes the row at once, without a reload.
    service->ClearRequests();
    service->Script(QStringLiteral("/api/v1/reestr/trusted_partners/delete"), Answer(200, "{}"));
    // Works on the row Add left current. Moving the cursor in between would remove another
    // partner.
    t.DeleteCurrent();
    ASSERT_EQ(service->Requests(QStringLiteral("/api/v1/reestr/trusted_partners/delete")).size(), 1u);
    EXPECT_EQ(service->Requests(QStringLiteral("/api/v1/reestr/trusted_partners/delete"))[0].Body, QByteArray("{\"trusted_partners\":[\"T-120\"]}"));
    EXPECT_TRUE(service->Requests(filter).empty());
    // One less than the 121 reloaded rows, taken from the table itself since no list request was
    // made.
    EXPECT_EQ(t.Partners.RecordCount(), 120);
    EXPECT_FALSE(t.Partners.Locate(QStringLiteral("SYS_ID"), Variant(QStringLiteral("T-120")), 0));
}
