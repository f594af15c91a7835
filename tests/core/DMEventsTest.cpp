// The data module's reactions to database events posted by another workstation.
#include "DMFixture.h"
#include "DBEvents.h"
#include "UibHelpers.h"

// Posts database events from a second attachment and checks how a connected data module answers:
// with a message to all forms or with an alert kept by the recording port. Events arrive
// asynchronously, so each test posts first and then lets the event loop run until the expected
// result shows up or the wait times out.
class core_DMEvents : public DMFixture
{
protected:
    void SetUp() override
    {
        DMFixture::SetUp();
        FDM = Workstation();
    }
    void post(const QString &event)
    {
        // Firebird delivers a posted event only when the posting transaction commits. The name is
        // put into the SQL text as it is, so it must not contain a single quote.
        uib::UIBExecSQL(QStringLiteral("execute block as begin post_event '") + event + QStringLiteral("'; end"), {}, Other());
    }
    TDM *FDM = nullptr;
};

TEST_F(core_DMEvents, ReactionsOfTheEvents)
{
    std::vector<std::tuple<int, qint64, qint64>> messages;
    QObject::connect(FDM, &TDM::MessageToAllForms, [&](int m, qint64 w, qint64 l) { messages.emplace_back(m, w, l); });
    // An empty header marks a case that expects a form message; otherwise an alert is expected and
    // the message field is not compared.
    struct Case { QString event; TMsgDlgType alert; QString header; int sec; std::tuple<int, qint64, qint64> message; };
    const std::vector<Case> cases = {
        {QStringLiteral("TEST_EVENT"), mtCustom, QStringLiteral("Тестовое уведомление получено"), 3, {}},
        {QStringLiteral("Need shutdown"), mtWarning, QStringLiteral("Предупреждение по подключениям"), 3, {}},
        {QStringLiteral("New Message"), mtCustom, QString(), 0, {32843, 1, 0}},
        {QStringLiteral("Incoming Mail"), mtCustom, QString(), 0, {32843, 1, 0}},
        {QStringLiteral("Message Sent"), mtCustom, QString(), 0, {32843, 0, 1}},
        {QStringLiteral("Outgoing Mail"), mtCustom, QString(), 0, {32843, 0, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event.toStdString());
        // Both recordings are emptied before posting, or the wait below would end at once on the
        // result of the previous case.
        FPort->Clear();
        messages.clear();
        post(c.event);
        ASSERT_TRUE(WaitFor([&] { return !messages.empty() || !FPort->Records(UiRecord::PrepareHint).isEmpty(); }));
        if (c.header.isEmpty()) {
            // Compares the whole list, so a second message for the same event would fail too.
            EXPECT_EQ(messages, (std::vector<std::tuple<int, qint64, qint64>>{c.message}));
            continue;
        }
        const UiRecord r = FPort->Records(UiRecord::PrepareHint).first();
        EXPECT_EQ(r.HintType, c.alert);
        EXPECT_EQ(r.Header, c.header);
        EXPECT_EQ(r.Sec, c.sec);
    }
}

TEST_F(core_DMEvents, AFailingReactionBecomesAnAlert)
{
    FDM->Events().RegisterEventHandler(QStringLiteral("TEST_EVENT"),
                              [](const QString &, int) { throw Exception(QStringLiteral("форма закрыта")); });
    post(QStringLiteral("TEST_EVENT"));
    // TEST_EVENT raises its usual alert as well, so two are awaited; the error from the throwing
    // handler is the last one.
    ASSERT_TRUE(WaitFor([&] { return FPort->Records(UiRecord::PrepareHint).size() >= 2; }));
    const UiRecord r = FPort->Records(UiRecord::PrepareHint).last();
    EXPECT_EQ(r.HintType, mtError);
    EXPECT_EQ(r.Header, QStringLiteral("Ошибка при рассылке уведомлений по формам"));
    EXPECT_EQ(r.Text, QStringLiteral("форма закрыта"));
}
