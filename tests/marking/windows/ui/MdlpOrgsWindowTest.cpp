// "Организации в МДЛП" against the stand-in: the full-list question, a search with places, the
// binding through the test's organisation pick, the hand-over to a waiting window, a picture.
#include "InterfaceMDLPSelectOrgDestinationUnit.h"
#include "MDLPOrgsUnit.h"
#include "MDLPOurOrgsEditHelper.h"
#include "MDLPOurStoragesUnit.h"
#include "MDLPTrustedOrgsUnit.h"
#include "MarksListForm.h"
#include "MarkingFixture.h"
#include "MarksSeed.h"
#include "OrgLookups.h"
#include "zvDBGridControl.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

namespace {
// A window waiting for an organisation.
class TrustedStandIn : public QWidget, public IInterfaceMDLPSelectOrgDestination
{
public:
    // Reported by IsOpened(), so a test can close the destination for hand-overs while the widget
    // itself stays on screen. Both states count when the organisations window looks for a
    // receiver.
    bool Open = true;
    QString Got;
    qint64 GotOrg = 0;
    bool IsOpened() override { return Open; }
    void MDLPSelectORG(const QString &RegNumber, const QString &Name, qint64 IdOrg) override
    {
        // Number and name are joined into one string, so a single comparison covers both and also
        // shows if they arrive swapped.
        Got = RegNumber + QLatin1Char('|') + Name;
        GotOrg = IdOrg;
    }
};
} // namespace

// Fixture for the windows that talk to the register. The service plays scripted answers per path,
// the port answers questions and records hints, and the organisation pick is replaced by a queue.
// Everything a step will consume must be queued before that step runs.
class MdlpOrgsWindow : public marking_client
{
protected:
    const QString path = QStringLiteral("/api/v1/reestr_partners/filter");
    TSelectOrgDialog previous;
    // Organisation IDs handed out by the replaced pick, front first. An empty queue acts like a
    // user who cancels; such calls still count in pickCalls.
    std::vector<qint64> picks;
    int pickCalls = 0;
    void SetUp() override
    {
        marking_client::SetUp();
        MarksSeed{db()}.Storage(QStringLiteral("ORG-PLACE"), QString(), org);
        // Returns the dialog that was set before, which TearDown needs. The replacement captures
        // this fixture, so it must not stay installed after the test ends.
        previous = SetSelectOrgDialog([this](const TSelectOrgRequest &, qint64 &id) {
            ++pickCalls;
            if (picks.empty())
                return false;
            id = picks.front();
            picks.erase(picks.begin());
            return true;
        });
    }
    void TearDown() override
    {
        // Taken back before the base class cleans up, so the captured fixture can no longer be
        // called.
        SetSelectOrgDialog(previous);
        marking_client::TearDown();
    }
    QByteArray answer() const
    {
        QJsonArray records;
        // Builds six participants with three places each. The number k ends the participant's ID,
        // as in ...000000000001 for k = 1. A place ID is nine zeros, k and p, so k = 1, p = 0
        // gives 00000000010. Tests rely on these patterns when they insert matching organisations.
        for (int k = 0; k < 6; ++k) {
            QJsonObject e{{QStringLiteral("system_subj_id"), QStringLiteral("00000000-0000-4000-8000-0000000000%1").arg(k, 2, 10, QLatin1Char('0'))},
                          {QStringLiteral("inn"), QStringLiteral("77010000%1").arg(k, 2, 10, QLatin1Char('0'))},
                          {QStringLiteral("kpp"), QStringLiteral("770101001")},
                          {QStringLiteral("org_name"), QStringLiteral("ООО \"Фарма-%1\"").arg(k)},
                          {QStringLiteral("ogrn"), QStringLiteral("10277000000%1").arg(k)},
                          {QStringLiteral("entity_type"), 1},
                          {QStringLiteral("federal_subject_code"), QStringLiteral("77")},
                          {QStringLiteral("country_code"), QStringLiteral("643")}};
            QJsonArray branches;
            for (int p = 0; p < 3; ++p)
                branches.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("000000000%1%2").arg(k).arg(p)},
                                            {QStringLiteral("status"), p == 2 ? 2 : 1},
                                            {QStringLiteral("address_resolved"), QJsonObject{{QStringLiteral("address"), QStringLiteral("г. Москва, ул. Складская, д. %1, стр. %2").arg(k).arg(p)},
                                                                                             {QStringLiteral("code"), QStringLiteral("77")}}},
                                            {QStringLiteral("address_fias"), QJsonObject{{QStringLiteral("houseguid"), QStringLiteral("HG-%1-%2").arg(k).arg(p)}}}});
            e.insert(QStringLiteral("branches"), branches);
            records.append(e);
        }
        // The reported count has to stay equal to the loop bound above; change both together.
        return QJsonDocument(QJsonObject{{QStringLiteral("filtered_records_count"), 6}, {QStringLiteral("filtered_records"), records}})
            .toJson(QJsonDocument::Compact);
    }
    static StandInAnswer Page0()
    {
        // A valid answer with no participants, for a search that succeeds but finds nothing.
        return Answer(200, "{\"filtered_records_count\":0,\"filtered_records\":[]}");
    }
    QString lastHint() const
    {
        // The text of the newest hint, or an empty string if there was none, so a missing hint
        // shows up as a plain mismatch.
        const auto r = port->Records(UiRecord::ShowHint);
        return r.isEmpty() ? QString() : r.last().Text;
    }
};

TEST_F(MdlpOrgsWindow, SearchBindAndHandOver)
{
    Authenticate();
    const MarksSeed s{db()};
    // Four organisations cover the binding cases: this one already holds the ID of participant k =
    // 1, the next holds the place k = 1, p = 0, the third has a foreign SYS_ID, and the last has
    // no binding at all.
    const qint64 bound = s.Id(QStringLiteral("insert into orgs (name, mdlp_sys_id) values ('Фарма-1 у нас', "
                                             "'00000000-0000-4000-8000-000000000001') returning id"));
    const qint64 place = s.Id(QStringLiteral("insert into orgs (name, mdlp_storage_id) values ('Склад Фарма-1', '00000000010') returning id"));
    const qint64 other = s.Id(QStringLiteral("insert into orgs (name, mdlp_sys_id) values ('Другая', 'SYS-OTHER') returning id"));
    const qint64 plain = s.Id(QStringLiteral("insert into orgs (name) values ('Наш контрагент') returning id"));

    auto *w = new TMDLPOrgsForm;
    w->resize(1500, 700);
    w->show();
    // Sets the organisation of ours for which the window works. The same ID is expected at the
    // end, when a partner is handed over.
    TMDLPOurOrgsEditHelper::GetHelper(w->EditMainOrg, true)->SetID(org);
    EXPECT_FALSE(w->ActionEnterStorage->isVisible());
    EXPECT_TRUE(w->ActionJoin->isEnabled());

    // Every text filter empty: the long-list question; Cancel sends nothing.
    port->PushAnswer(mrCancel);
    w->ActionOpen->trigger();
    EXPECT_TRUE(port->Records(UiRecord::Confirm).last().Text.startsWith(QStringLiteral("Вы запрашиваете полный список контрагентов в МДЛП!")));
    // The cancel must take effect before anything is sent, so the path shows no request at all.
    EXPECT_TRUE(service->Requests(path).empty());

    service->Script(path, Answer(200, answer()));
    // One filled text filter is enough to skip the long-list question, so no answer is queued for
    // this search.
    w->EditINN->setText(QStringLiteral("7701"));
    w->ActionOpen->trigger();
    ASSERT_EQ(service->Requests(path).size(), 1u);
    EXPECT_EQ(w->Search.Orgs.RecordCount(), 6);
    // Locate also makes this participant current. The place list, both joins, the unbinding and
    // the final hand-over below all work on it, so moving the cursor in between would change their
    // subject.
    ASSERT_TRUE(w->Search.Orgs.Locate(QStringLiteral("SYSTEM_SUBJ_ID"), Variant(QStringLiteral("00000000-0000-4000-8000-000000000001")), 0));
    EXPECT_EQ(w->Search.Orgs.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt(), bound);
    // The places of the current organisation only, the bound one named.
    EXPECT_EQ(w->Search.Places.RecordCount(), 3);
    ASSERT_TRUE(w->Search.Places.Locate(QStringLiteral("ID"), Variant(QStringLiteral("00000000010")), 0));
    EXPECT_EQ(w->Search.Places.FieldByName(QStringLiteral("id_orgs"))->AsLargeInt(), place);
    EXPECT_EQ(w->Search.Places.FieldByName(QStringLiteral("status"))->AsString(), QStringLiteral("1- Активен"));
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(MarkingShotDir() + QStringLiteral("mdlp_orgs.png")));

    // Binding an already bound participant: asked first; another MDLP_SYS_ID refused: picked again.
    port->Clear();
    // Traced: the first question, already bound, gets OK and the pick returns other. That one
    // holds SYS-OTHER, so a second question comes; Cancel leads back to the pick, which now
    // returns plain. This makes two questions and two picks.
    picks = {other, plain};
    port->PushAnswer(mrOk);     // already bound: go on
    port->PushAnswer(mrCancel); // "другой SYS_ID": pick again
    // The argument selects what is bound: false the participant through mdlp_sys_id, true the
    // current place through mdlp_storage_id.
    w->Join(false);
    const auto confirms = port->Records(UiRecord::Confirm);
    ASSERT_EQ(confirms.size(), 2);
    EXPECT_TRUE(confirms[0].Text.startsWith(QStringLiteral("Данная организация уже связана с нашей:Фарма-1 у нас")));
    EXPECT_TRUE(confirms[1].Text.startsWith(QStringLiteral("Выбранная организация уже имеет сопоставление с SYS_ID из MDLP: SYS-OTHER")));
    EXPECT_EQ(pickCalls, 2);
    EXPECT_EQ(s.Value(QStringLiteral("select mdlp_sys_id from orgs where id = :id"), {Variant(plain)}).toString(),
              QStringLiteral("00000000-0000-4000-8000-000000000001"));
    EXPECT_EQ(lastHint(), QStringLiteral("Контрагенты: ООО \"Фарма-1\" связан c Наш контрагент"));
    // "Развязать" clears it again.
    port->PushAnswer(mrOk);
    // Needs its own confirmation, pushed just before. The database value must be empty afterwards,
    // which leaves plain free for the next binding.
    w->CancelJoin(false);
    EXPECT_TRUE(s.Value(QStringLiteral("select mdlp_sys_id from orgs where id = :id"), {Variant(plain)}).isNullOrEmpty());
    EXPECT_EQ(lastHint(), QStringLiteral("Контрагенты развязаны: ООО \"Фарма-1\" и Наш контрагент"));

    // A place: MDLP_STORAGE_ID written.
    ASSERT_TRUE(w->Search.Places.Locate(QStringLiteral("ID"), Variant(QStringLiteral("00000000011")), 0));
    // This place, k = 1 and p = 1, is bound to nobody and plain has no place ID yet. No question
    // is expected, so no answer is queued.
    picks = {plain};
    w->Join(true);
    EXPECT_EQ(s.Value(QStringLiteral("select mdlp_storage_id from orgs where id = :id"), {Variant(plain)}).toString(), QStringLiteral("00000000011"));

    // "Выбрать" only while a waiting window is open; the organisation handed over with our ID.
    w->UpdateEnter();
    EXPECT_FALSE(w->ActionEnter->isVisible());
    TrustedStandIn dest;
    // The receiver has to be on screen and report itself open. UpdateEnter() works out the
    // visibility anew, so it is called after each change of the receiver.
    dest.show();
    w->UpdateEnter();
    EXPECT_TRUE(w->ActionEnter->isVisible());
    w->ActionEnter->trigger();
    EXPECT_EQ(dest.Got, QStringLiteral("00000000-0000-4000-8000-000000000001|ООО \"Фарма-1\""));
    // The ID handed over is that of our organisation chosen in EditMainOrg, not that of an
    // organisation bound to the partner.
    EXPECT_EQ(dest.GotOrg, org);
    dest.Open = false;
    w->UpdateEnter();
    EXPECT_FALSE(w->ActionEnter->isVisible());
    w->close();
}

TEST_F(MdlpOrgsWindow, TrustedPartnersTakeAHandedOverPartner)
{
    Authenticate();
    const QString filter = QStringLiteral("/api/v1/reestr/trusted_partners/filter");
    // Builds a list of n partners with the IDs T-0, T-1 and so on; the total always agrees with
    // the number of entries.
    auto list = [](int n) {
        QJsonArray a;
        for (int k = 0; k < n; ++k)
            a.append(QJsonObject{{QStringLiteral("sys_id"), QStringLiteral("T-%1").arg(k)}, {QStringLiteral("org_name"), QStringLiteral("Партнёр %1").arg(k)}});
        return Answer(200, QJsonDocument(QJsonObject{{QStringLiteral("total"), n}, {QStringLiteral("entries"), a}}).toJson(QJsonDocument::Compact));
    };
    auto *w = new TMDLPTrustedOrgsForm;
    w->show();
    TMDLPOurOrgsEditHelper::GetHelper(w->EditMainOrg, true)->SetID(org);
    // Before its list is loaded the window does not count as open, so it cannot be offered as a
    // receiver.
    EXPECT_FALSE(w->IsOpened());
    // Opening sends two requests, the partners and then the places of the first one. Both answers
    // have to be scripted before the trigger.
    service->Script(filter, list(2));
    service->Script(path, Answer(200, answer())); // the places of the first partner
    w->ActionOpen->trigger();
    EXPECT_TRUE(w->IsOpened());
    EXPECT_EQ(w->Trusted.Partners.RecordCount(), 2);
    EXPECT_EQ(w->Trusted.Places.RecordCount(), 3);
    // A freshly built organisations window must find the open trusted window by itself, without a
    // call to UpdateEnter() from the test.
    EXPECT_EQ(TMDLPOrgsForm().ActionEnter->isVisible(), true);

    // Binding the current partner from its grid's menu, and a place's binding removed.
    const MarksSeed s{db()};
    const qint64 ours = s.Id(QStringLiteral("insert into orgs (name) values ('Партнёр у нас') returning id"));
    // The ID 00000000001 is place p = 1 of participant k = 0 in answer(), the record whose places
    // are shown here.
    const qint64 shop = s.Id(QStringLiteral("insert into orgs (name, mdlp_storage_id) values ('Аптека партнёра', '00000000001') returning id"));
    picks = {ours};
    w->findChild<QAction *>(QStringLiteral("NJoin"))->trigger();
    EXPECT_EQ(s.Value(QStringLiteral("select mdlp_sys_id from orgs where id = :id"), {Variant(ours)}).toString(), QStringLiteral("T-0"));
    EXPECT_EQ(lastHint(), QStringLiteral("Контрагенты: Партнёр 0 связан c Партнёр у нас"));
    // The current row carries the new binding at once; no further partner list was scripted for
    // this step.
    EXPECT_EQ(w->Trusted.Partners.FieldByName(QStringLiteral("ID_ORGS"))->AsLargeInt(), ours);
    service->Script(path, Answer(200, answer())); // the places again, now with our storage bound
    // The storage was added after the places had been loaded, so they are fetched again by hand to
    // pick up the binding.
    w->showPlaces();
    ASSERT_TRUE(w->Trusted.Places.Locate(QStringLiteral("ID"), Variant(QStringLiteral("00000000001")), 0));
    EXPECT_EQ(w->Trusted.Places.FieldByName(QStringLiteral("id_orgs"))->AsLargeInt(), shop);
    port->PushAnswer(mrOk);
    w->findChild<QAction *>(QStringLiteral("NCancelJoinStorages"))->trigger();
    EXPECT_TRUE(s.Value(QStringLiteral("select mdlp_storage_id from orgs where id = :id"), {Variant(shop)}).isNullOrEmpty());
    EXPECT_EQ(lastHint(), QStringLiteral("Адрес: г. Москва, ул. Складская, д. 0, стр. 1 отсвязан от Аптека партнёра"));
    // The binding must vanish from the loaded row as well as from the database, without another
    // request for the places.
    EXPECT_TRUE(w->Trusted.Places.FieldByName(QStringLiteral("id_orgs"))->IsNull());

    // A listed partner from a window of another organisation: three questions, then the POST.
    port->Clear();
    for (int k = 0; k < 3; ++k)
        port->PushAnswer(mrOk);
    service->Script(QStringLiteral("/api/v1/reestr/trusted_partners/add"), Answer(200, "{}"));
    service->Script(filter, list(2));
    // The reload after the POST also asks for the places of the partner it lands on. The empty
    // page makes that search come back without a participant.
    service->Script(path, Page0());
    // T-1 is already in the list and org + 1 is not the organisation set in this window, so the
    // hand-over has to pass all its questions before anything is sent.
    w->MDLPSelectORG(QStringLiteral("T-1"), QStringLiteral("Партнёр 1"), org + 1);
    EXPECT_EQ(port->Records(UiRecord::Confirm).size(), 3);
    ASSERT_EQ(service->Requests(QStringLiteral("/api/v1/reestr/trusted_partners/add")).size(), 1u);
    // The cursor must end on the partner handed over, not on T-0, the first row of the reloaded
    // list.
    EXPECT_EQ(MarksCell(w->Trusted.Partners, QStringLiteral("SYS_ID")), QStringLiteral("T-1"));
    // The register finds no such participant: the error, no places.
    bool notFound = false;
    // Matches by the beginning of the text and looks through the whole record, because this hint
    // need not be the only one or the last one.
    for (const UiRecord &r : port->Records(UiRecord::ShowHint))
        notFound = notFound || r.Text.startsWith(QStringLiteral("Не найдена запись "));
    EXPECT_TRUE(notFound);
    EXPECT_EQ(w->Trusted.Places.RecordCount(), 0);

    // Removing: the row goes at once.
    port->PushAnswer(mrOk);
    service->Script(QStringLiteral("/api/v1/reestr/trusted_partners/delete"), Answer(200, "{}"));
    // Drops the requests made so far, so the check below speaks for the deletion alone: two
    // partners become one without the list being fetched again.
    service->ClearRequests();
    w->ActionDelete->trigger();
    EXPECT_EQ(w->Trusted.Partners.RecordCount(), 1);
    EXPECT_TRUE(service->Requests(filter).empty());
    w->close();
}

TEST_F(MdlpOrgsWindow, OurAddressesBindAndRegister)
{
    Authenticate();
    const QString places = QStringLiteral("/api/v1/reestr/branches/filter"), avail = QStringLiteral("/api/v1/reestr/branches/available_branches_addresses");
    // This place and the available address below share houseguid HG-77 and the address text, so
    // the window can report the address as already among our places. The storage inserted next
    // carries the same place ID and is thereby bound to it.
    const QByteArray placeAnswer = "{\"total\":1,\"entries\":[{\"id\":\"00000000000077\",\"federal_subject_code\":\"77\",\"federal_subject_name\":"
                                   "\"Москва\",\"org_name\":\"org\",\"status\":\"1\",\"address\":{\"houseguid\":\"HG-77\",\"address_description\":"
                                   "\"Москва, 77\"}}]}";
    const QByteArray availAnswer = "{\"entries\":[{\"address_id\":\"A-77\",\"resolved_address\":\"Москва, 77\",\"license_type\":\"1\","
                                   "\"inn\":\"7700\",\"address\":{\"houseguid\":\"HG-77\"}}]}";
    const qint64 store = MarksSeed{db()}.Storage(QStringLiteral("00000000000077"), QString(), org);
    auto *w = new TMDLPOurStoragesForm;
    w->show();
    TMDLPOurOrgsEditHelper::GetHelper(w->EditMainOrg, true)->SetID(org);
    w->EditStoragesFilter->setCurrentIndex(1);
    // Each load of this window takes one answer for the places and one for the available
    // addresses, so they are scripted in pairs.
    service->Script(places, Answer(200, placeAnswer));
    service->Script(avail, Answer(200, availAnswer));
    w->ActionOpen->trigger();
    // Puts the storage list on our storage. The place list has a single row, so both current rows
    // now belong to the same pair, which the join below depends on.
    ASSERT_TRUE(w->Branches.Storages.Locate(QStringLiteral("ID"), Variant(store), 0));
    EXPECT_EQ(w->Branches.Places.FieldByName(QStringLiteral("id_org"))->AsLargeInt(), store);
    EXPECT_EQ(MarksCell(w->Branches.Available, QStringLiteral("ourstatus")), QStringLiteral("Присутствует в нашем списке мест деятельности"));

    // Bound to the same place: asked to remove; refused: asked to bind.
    port->Clear();
    // Refusing to remove the binding leads on to the offer to bind. Refusing that as well leaves
    // the pair as it was, ready for the next part.
    port->PushAnswer(mrCancel);
    port->PushAnswer(mrCancel);
    w->ActionJoin->trigger();
    const auto asked = port->Records(UiRecord::Confirm);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Точки сопоставлены друг с другом!\r\nУбрать привязку?"));
    EXPECT_TRUE(asked[1].Text.startsWith(QStringLiteral("Согласовать:\r\n")));

    // An address already among our places: asked twice, then the one POST; the window reloads.
    port->Clear();
    port->PushAnswer(mrOk);
    port->PushAnswer(mrOk);
    w->TabSetMDLP->setCurrentIndex(1);
    service->Script(QStringLiteral("/api/v1/reestr/branches/register"), Answer(200, "{\"branch_id\":\"00000000000078\"}"));
    // The reload answer is made from the first one: the total becomes 2, and the closing brackets,
    // which occur once at the end, are replaced by a second entry followed by the same brackets.
    // If the closing part of placeAnswer changes, this replacement finds nothing.
    QByteArray withNew = placeAnswer;
    withNew.replace("\"total\":1", "\"total\":2");
    withNew.replace("}}]}", "}},{\"id\":\"00000000000078\",\"federal_subject_code\":\"77\",\"federal_subject_name\":\"Москва\","
                            "\"org_name\":\"abc\",\"status\":\"1\",\"address\":{\"houseguid\":\"HG-78\",\"address_description\":"
                            "\"Москва, 78\"}}]}");
    // Queued before the action, because the reload happens inside it, right after the successful
    // POST.
    service->Script(places, Answer(200, withNew));
    service->Script(avail, Answer(200, availAnswer));
    w->ActionAddStorage->trigger();
    EXPECT_EQ(port->Records(UiRecord::Confirm).size(), 2);
    const auto reg = service->Requests(QStringLiteral("/api/v1/reestr/branches/register"));
    ASSERT_EQ(reg.size(), 1u);
    // Compares the whole body, so field order matters too. The available address supplies a
    // houseguid only, yet aoguid must be sent along with it.
    EXPECT_EQ(reg[0].Body, QByteArray("{\"branch_address\":{\"aoguid\":\"00000000-0000-0000-0000-000000000000\",\"houseguid\":\"HG-77\"}}"));
    bool created = false;
    for (const UiRecord &r : port->Records(UiRecord::ShowHint))
        created = created || r.Text == QStringLiteral("Создано место деятельности, ID=00000000000078");
    EXPECT_TRUE(created);
    // One request from the first opening and one from the reload after registering.
    EXPECT_EQ(service->Requests(places).size(), 2u);
    // Sorted by the organisation's name; the new place, bound to none of our storages, in navy.
    ASSERT_EQ(w->Branches.Places.RecordCount(), 2);
    // The new entry has the name abc and the old one org, so sorting by name puts 00000000000078
    // first although it came second in the answer.
    w->Branches.Places.First();
    EXPECT_EQ(MarksCell(w->Branches.Places, QStringLiteral("ID")), QStringLiteral("00000000000078"));
    CellFont font;
    TColor bg = clWindow;
    // The colour handler is called directly, without a column; the current row of the place list
    // decides the result. This row has no storage of ours, hence navy.
    w->GridMDLP->OnGetCellParams(w->GridMDLP, nullptr, font, bg, false);
    EXPECT_EQ(font.Color, clNavy);
    w->Branches.Places.Next();
    // Set back by hand because the previous call left navy in font. The handler must leave this
    // colour alone for the bound place.
    font.Color = clBlack;
    w->GridMDLP->OnGetCellParams(w->GridMDLP, nullptr, font, bg, false);
    EXPECT_EQ(font.Color, clBlack);
    // Back to the first tab before the picture is taken, since the registration part had switched
    // to the second.
    w->TabSetMDLP->setCurrentIndex(0);
    w->resize(1300, 650);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(MarkingShotDir() + QStringLiteral("mdlp_our_places.png")));
    w->close();
}
