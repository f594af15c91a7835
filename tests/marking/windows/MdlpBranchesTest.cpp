// Our addresses in MDLP against the stand-in: the storages beside the places, the places'
// pages and filter, the available addresses and the registration of a new place.
#include "MarkingFixture.h"
#include "MarksSeed.h"
#include "MdlpBranches.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Feeds MdlpBranches with scripted answers and reads back the requests it sent. Answers for a path
// are scripted before the call that uses them, in the order they are to be served.
class MdlpOurPlaces : public marking_client
{
protected:
    const QString places = QStringLiteral("/api/v1/reestr/branches/filter");
    const QString available = QStringLiteral("/api/v1/reestr/branches/available_branches_addresses");
    const QString registerPath = QStringLiteral("/api/v1/reestr/branches/register");

    // The id is k padded to 14 digits, so 1 gives 00000000000001. The name counts down from 9999,
    // so sorting by name reverses the order of k: place 0 is "Аптека 9999" and place 1 is "Аптека
    // 9998".
    static QJsonObject Place(int k, int status)
    {
        return QJsonObject{{QStringLiteral("id"), QStringLiteral("%1").arg(k, 14, 10, QLatin1Char('0'))},
                           {QStringLiteral("federal_subject_code"), QStringLiteral("77")},
                           {QStringLiteral("federal_subject_name"), QStringLiteral("Москва")},
                           {QStringLiteral("org_name"), QStringLiteral("Аптека %1").arg(9999 - k)},
                           {QStringLiteral("status"), status},
                           {QStringLiteral("address"), QJsonObject{{QStringLiteral("houseguid"), QStringLiteral("HG-%1").arg(k)},
                                                                   {QStringLiteral("address_description"), QStringLiteral("Адрес %1").arg(k)}}}};
    }
    // total is independent of n, so a page can promise more places than it carries; n = 0 gives an
    // empty entries array.
    static StandInAnswer PlacesPage(int total, int from, int n, int status = 1)
    {
        QJsonArray a;
        for (int k = from; k < from + n; ++k)
            a.append(Place(k, status));
        return Answer(200, QJsonDocument(QJsonObject{{QStringLiteral("total"), total}, {QStringLiteral("entries"), a}}).toJson(QJsonDocument::Compact));
    }
    // A body that isn't a JSON object comes out as an empty object, so it shows up as missing keys
    // in the checks, not as a parse error.
    std::vector<QJsonObject> Bodies(const QString &path) const
    {
        std::vector<QJsonObject> out;
        for (const StandInRequest &r : service->Requests(path))
            out.push_back(QJsonDocument::fromJson(r.Body).object());
        return out;
    }
    MarksSeed seed() { return MarksSeed{db()}; }
};

TEST_F(MdlpOurPlaces, StoragesOfTheOrganisation)
{
    const MarksSeed s = seed();
    // The head has is_storage 0 and is still expected in both lists below.
    const qint64 head = s.Id(QStringLiteral("insert into orgs (name, is_storage) values ('Я Головное', 0) returning id"));
    const qint64 mine = s.Storage(QStringLiteral("P1"), QString(), head);
    const qint64 foreign = s.Storage(QStringLiteral("P2"));
    MdlpBranches b;
    b.OrgID = head;
    // Reads whatever is loaded at the moment of the call, so it is called again after each
    // LoadStorages. Being a set, it ignores the order of the records.
    auto ids = [&] {
        QSet<qint64> out;
        for (b.Storages.First(); !b.Storages.Eof(); b.Storages.Next())
            out.insert(b.Storages.FieldByName(QStringLiteral("ID"))->AsLargeInt());
        return out;
    };
    b.LoadStorages(1);
    EXPECT_EQ(ids(), (QSet<qint64>{head, mine}));
    b.LoadStorages(0);
    // Checked by membership, not equality, so other organisations in the database may be listed
    // too.
    EXPECT_TRUE(ids().contains(foreign) && ids().contains(head) && ids().contains(mine));
    // No colon means no named parameter is left in the text for the caller to bind.
    EXPECT_FALSE(MdlpOurStoragesSQL(1, head).contains(QStringLiteral(":")));
}

TEST_F(MdlpOurPlaces, PlacesPagesFilterAndBoundStorage)
{
    Authenticate();
    // The code equals the id of place 1, which is how the loaded place is expected to find this
    // organisation.
    const qint64 bound = seed().Storage(QStringLiteral("00000000000001"));
    // 2500 places make pages of 1000, 1000 and qMin(1000, 500) = 500. The third reaches the total,
    // so no fourth request is expected.
    for (int from : {0, 1000, 2000})
        service->Script(places, PlacesPage(2500, from, qMin(1000, 2500 - from)));
    MdlpBranches b;
    b.OrgID = org;
    b.LoadPlaces(true);
    std::vector<int> starts;
    for (const QJsonObject &o : Bodies(places)) {
        // The default of -1 keeps a missing start_from apart from a real 0 on the first page.
        starts.push_back(o.value(QStringLiteral("start_from")).toInt(-1));
        EXPECT_EQ(o.value(QStringLiteral("filter")).toObject(), (QJsonObject{{QStringLiteral("status"), 1}}));
        EXPECT_EQ(o.value(QStringLiteral("count")).toInt(), 1000);
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 1000, 2000}));
    EXPECT_EQ(b.Places.RecordCount(), 2500);
    ASSERT_TRUE(b.Places.Locate(QStringLiteral("ID"), Variant(QStringLiteral("00000000000001")), 0));
    EXPECT_EQ(b.Places.FieldByName(QStringLiteral("id_org"))->AsLargeInt(), bound);
    EXPECT_EQ(b.Places.FieldByName(QStringLiteral("status"))->AsString(), QStringLiteral("Активен"));
    EXPECT_EQ(b.Places.FieldByName(QStringLiteral("address_houseguid"))->AsString(), QStringLiteral("HG-1"));

    // All places: an empty filter object, closed ones "Закрыт"; an empty page ends the loop.
    service->ClearRequests();
    service->Script(places, PlacesPage(5, 0, 2, 2));
    // Two of the promised five places have come, so a second request starts at 2. Its empty page
    // has to stop the loop, since the total of 5 is never reached.
    service->Script(places, PlacesPage(5, 2, 0));
    b.LoadPlaces(false);
    const auto bodies = Bodies(places);
    // An assertion that ends the test, because the lines below index into the requests.
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_TRUE(bodies[0].value(QStringLiteral("filter")).toObject().isEmpty());
    // Compared as raw text because comparing QJsonObject values would not show the order of the
    // keys.
    EXPECT_EQ(QString::fromUtf8(service->Requests(places)[0].Body), QStringLiteral("{\"filter\":{},\"start_from\":0,\"count\":1000}"));
    // The second load replaces the 2500 places of the first instead of adding to them.
    EXPECT_EQ(b.Places.RecordCount(), 2);
    EXPECT_EQ(b.Places.FieldByName(QStringLiteral("status"))->AsString(), QStringLiteral("Закрыт"));
    // Sorted by the organisation's name, not as the pages came.
    b.Places.First();
    // Place 0 came first in the page, but "Аптека 9998" of place 1 sorts before its "Аптека 9999".
    EXPECT_EQ(b.Places.FieldByName(QStringLiteral("ID"))->AsString(), QStringLiteral("00000000000001"));

    // An answer without "total", as written.
    service->Script(places, Answer(200, "{\"entries\":[]}"));
    // The expected message ends with the raw answer, so the error has to carry the body the server
    // sent.
    EXPECT_EQ(Raised([&] { b.LoadPlaces(true); }).second,
              QStringLiteral("Неожиданынй ответ сервера МДЛП при запросе списка мест деятельности (не найден \"total\"): {\"entries\":[]}"));
}

TEST_F(MdlpOurPlaces, AvailableAddressesAndRegistration)
{
    Authenticate();
    // One place, number 7, with the house HG-7. Places are loaded before the available addresses
    // because ourstatus depends on them.
    service->Script(places, PlacesPage(1, 7, 1));
    MdlpBranches b;
    b.OrgID = org;
    b.LoadPlaces(true);
    auto addr = [](const char *id, const char *house) {
        return QJsonObject{{QStringLiteral("address_id"), QLatin1String(id)},
                           {QStringLiteral("resolved_address"), QStringLiteral("Москва, %1").arg(QLatin1String(id))},
                           {QStringLiteral("license_type"), QStringLiteral("1")},
                           {QStringLiteral("inn"), QStringLiteral("7700000000")},
                           {QStringLiteral("address"), QJsonObject{{QStringLiteral("houseguid"), QLatin1String(house)}}}};
    };
    // A2 is served before A1 and both have the same INN, so A1 can come first only through sorting
    // by address.
    service->Script(available, Answer(200, QJsonDocument(QJsonObject{{QStringLiteral("entries"), QJsonArray{addr("A2", "HG-NEW"), addr("A1", "HG-7")}}})
                                               .toJson(QJsonDocument::Compact)));
    b.LoadAvailable();
    ASSERT_EQ(b.Available.RecordCount(), 2);
    EXPECT_EQ(b.Available.FieldByName(QStringLiteral("ID"))->AsString(), QStringLiteral("A1")); // INN, then the address
    ASSERT_TRUE(b.Available.Locate(QStringLiteral("ID"), Variant(QStringLiteral("A1")), 0));
    // A1 has the house HG-7, the same as the loaded place 7, so it is marked as ours. A2 has
    // HG-NEW, which no loaded place has, and its status must be NULL, not an empty text.
    EXPECT_EQ(b.Available.FieldByName(QStringLiteral("ourstatus"))->AsString(), QStringLiteral("Присутствует в нашем списке мест деятельности"));
    ASSERT_TRUE(b.Available.Locate(QStringLiteral("ID"), Variant(QStringLiteral("A2")), 0));
    EXPECT_TRUE(b.Available.FieldByName(QStringLiteral("ourstatus"))->IsNull());
    EXPECT_EQ(service->Requests(available).at(0).Method, QStringLiteral("GET"));

    service->Script(registerPath, Answer(200, "{\"branch_id\":\"00000000000999\"}"));
    EXPECT_EQ(b.Register(QStringLiteral("HG-NEW")), QStringLiteral("00000000000999"));
    ASSERT_EQ(service->Requests(registerPath).size(), 1u);
    // The raw body fixes both the key order and where the house passed to Register goes.
    EXPECT_EQ(QString::fromUtf8(service->Requests(registerPath)[0].Body),
              QStringLiteral("{\"branch_address\":{\"aoguid\":\"00000000-0000-0000-0000-000000000000\",\"houseguid\":\"HG-NEW\"}}"));
    // With no branch_id in a 200 answer, Register has to raise an error quoting the body, not
    // return an empty id.
    service->Script(registerPath, Answer(200, "{}"));
    EXPECT_EQ(Raised([&] { b.Register(QStringLiteral("HG-NEW")); }).second, QStringLiteral("Неожиданный ответ сервера: {}"));
}
