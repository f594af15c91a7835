// The sending runs of both marks lists over the table their load path fills: the checks in
// order with their skip or stop, the questions, the operation date, the 702 and reason
// dialogs, the routine and its arguments, the log, the failure in the middle and the reload.
#include "Exceptions.h"
#include "MarkSendRun.h"
#include "MarksListsFixture.h"

#include <deque>
#include <optional>

namespace {

// Offers every routine, records each call and fails at the n-th one.
struct RecordingSenders : IMdlpSenders
{
    // Calls are recorded before a failure is thrown, so the failed call is in the list too.
    std::vector<MdlpSendCall> Calls;
    // Counts from 1. The comparison runs after the call is stored, when the size is at least 1, so
    // 0 means no failure.
    int ThrowAt = 0;
    bool Offers(MdlpRoutine) const override { return true; }
    QString Send(const MdlpSendCall &c, TMyWait *) override
    {
        Calls.push_back(c);
        if (int(Calls.size()) == ThrowAt)
            throw Exception(QStringLiteral("сбой"));
        // The number is the size of Calls, so a test that clears the list gets doc-1 again for its
        // next call.
        return QStringLiteral("doc-") + QString::number(Calls.size());
    }
};

// One call of the run's log callback, with its two flags kept apart so that tests can tell a
// skipped row from a failure.
struct LogLine
{
    QString Text;
    bool Warning = false, Error = false;
};

} // namespace

// Runs an action of the outgoing list against seeded invoices and keeps what comes out: the calls
// to the senders, the log lines and the number of reloads.
class MarkSend : public MarksLists
{
protected:
    // inv0 leaves from S0 and holds m0. inv1 leaves from S1 and holds m1, m2 and m3, so a run over
    // one of these leaves two other rows of its invoice open.
    qint64 buyer = 0, sale = 0, S0 = 0, inv0 = 0, inv1 = 0, m0 = 0, m1 = 0, m2 = 0, m3 = 0;
    MemDataSet table;
    RecordingSenders senders;
    std::vector<LogLine> log;
    int reloads = 0;

    void SetUp() override
    {
        MarksLists::SetUp();
        const MarksSeed s = seed();
        buyer = s.Id(QStringLiteral("insert into orgs (name, mdlp_sys_id, mdlp_storage_id) values "
                                    "('B', '55555555-5555-4555-8555-555555555555', 'B-PLACE') returning id"));
        // S0 gets no place of activity, unlike the buyer above. That makes m0 the row that fails
        // the place checks, while the marks of inv1 pass them.
        S0 = s.Id(QStringLiteral("insert into orgs (name, is_storage) values ('S0', 1) returning id"));
        // The second argument is the invoice type: 0 for an ordinary document, 1 for a transfer, 2
        // for a return.
        sale = Reason(QStringLiteral("SALE"), 0);
        inv0 = s.OutInvoice(S0, buyer, sale);
        inv1 = s.OutInvoice(S1, buyer, sale);
        m0 = s.OutMark(s.OutRow(inv0, R1, goods), 0, QStringLiteral("04601234567890SX0000000000A"));
        m1 = s.OutMark(s.OutRow(inv1, R1, goods), 0, QStringLiteral("04601234567890SX0000000000B"));
        m2 = s.OutMark(s.OutRow(inv1, R1, goods), 0, QStringLiteral("04601234567890SX0000000000C"));
        m3 = s.OutMark(s.OutRow(inv1, R1, goods), 0, QStringLiteral("04601234567890SX0000000000D"));
    }
    // Fills the table from the database through the list's own query with an empty filter. Load
    // returns an error text, so an empty string means success. A failed assertion leaves this
    // method only, and the caller goes on.
    void Reload()
    {
        table.Close();
        ASSERT_EQ(Load(BuildOutgoingMarksQuery(OutgoingMarksFilter{}, {}), table, QString(),
                       QStringLiteral("TCheckMarksOutExternalForm")),
                  QString());
    }
    // Loads the list only when the table is closed. After a change in the database a test must
    // close the table itself for the new values to reach the rows; otherwise the run works on
    // those loaded before.
    MarkSendSummary Run(const char *action, const QList<qint64> &keys, bool dt = false)
    {
        if (!table.Active())
            Reload();
        QStringList k;
        // A key of the outgoing list is the plain mark id, whereas the incoming list builds its
        // keys from a row and a mark.
        for (qint64 id : keys)
            k << QString::number(id);
        return Go(OutgoingMarkActions(), action, k, dt);
    }
    // Builds the context and runs one action in it. The context lives for this call only, and the
    // callbacks write to the fixture. No dialogs are set here, so actions that need the 702 or
    // reason dialog go through the later fixture.
    MarkSendSummary Go(const std::vector<MarkSendAction> &actions, const char *action, const QStringList &keys, bool dt)
    {
        MarkSendContext c;
        c.Table = &table;
        c.Keys = keys;
        c.DT = dt;
        c.Port = &senders;
        c.Log = [this](const QString &t, bool w, bool e) { log.push_back({t, w, e}); };
        // Counts the request and does not refill the table, so a second run without a close sees
        // the same rows.
        c.Reload = [this] { ++reloads; };
        const MarkSendAction *a = FindMarkAction(actions, QString::fromLatin1(action));
        EXPECT_NE(a, nullptr) << action;
        // An unknown action name is reported above and gives an empty summary, so the test goes on
        // without touching a null pointer.
        return a ? RunMarkSend(*a, c) : MarkSendSummary{};
    }
    QStringList Texts() const
    {
        QStringList t;
        for (const LogLine &l : log)
            t << l.Text;
        return t;
    }
    // Here the messages are ShowHint records. The alert about waiting for the ticket is looked for
    // among them.
    QStringList Alerts() const
    {
        QStringList t;
        for (const UiRecord &r : port->Records(UiRecord::ShowHint))
            t << r.Text;
        return t;
    }
    void Exec(const QString &sql) { seed().Exec(sql); }
};

TEST_F(MarkSend, TheInvoiceAcceptanceSendsOneDocumentOrEndsWithoutReload)
{
    MarkSendSummary s = Run("ActionAcceptInvoice", {m1});
    // The single key m1 only points to its invoice: the call carries inv1 as ID and ByDocument is
    // set, so m2 and m3 go with it.
    ASSERT_EQ(senders.Calls.size(), 1u);
    EXPECT_EQ(senders.Calls[0].Routine, MdlpRoutine::Out415);
    EXPECT_TRUE(senders.Calls[0].ByDocument);
    EXPECT_EQ(senders.Calls[0].ID, inv1);
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("Отправка акцепта покупателю в накладной: ") + QString::number(inv1),
                                    QStringLiteral("Документ создан: doc-1")}));
    EXPECT_TRUE(Alerts().contains(QStringLiteral("Дождитесь тикета")));
    EXPECT_EQ(reloads, 1);

    // A failed check on the current row: no call, no reload.
    log.clear();
    // m0 belongs to the invoice from S0, which has no place of activity. The counts below still
    // include the first run, so 1 means that nothing was added.
    s = Run("ActionAcceptInvoice", {m0});
    EXPECT_TRUE(s.Ended);
    EXPECT_EQ(senders.Calls.size(), 1u);
    EXPECT_EQ(reloads, 1);

    // An unregistered buyer's place goes to 441.
    Exec(QStringLiteral("update orgs set mdlp_notregistered = 1, mdlp_storage_id = null where id = ") + QString::number(buyer));
    // The list has to be loaded again, or the run would still see the buyer as registered.
    table.Close();
    log.clear();
    s = Run("ActionAccept", {m1});
    ASSERT_EQ(senders.Calls.size(), 2u);
    // Although started by the row action, this case is logged with the invoice number. Calls was
    // not cleared, so it is the second entry.
    EXPECT_EQ(senders.Calls[1].Routine, MdlpRoutine::Out441);
    EXPECT_EQ(Texts().first(),
              QStringLiteral("Отправка акцепта на незарегистрированное место деятельности в накладной: ") + QString::number(inv1));
    // The default port offers every scheme of the client.
    for (MdlpRoutine r : {MdlpRoutine::In416, MdlpRoutine::In701, MdlpRoutine::In702, MdlpRoutine::In391, MdlpRoutine::In252,
                          MdlpRoutine::In431, MdlpRoutine::In912, MdlpRoutine::Out415, MdlpRoutine::Out441, MdlpRoutine::Out701,
                          MdlpRoutine::Out251, MdlpRoutine::Out417, MdlpRoutine::Out431, MdlpRoutine::Out512,
                          MdlpRoutine::Out531, MdlpRoutine::Out541, MdlpRoutine::Out552})
        EXPECT_TRUE(MdlpSenders().Offers(r)) << MdlpRoutineCode(r).toStdString();
}

TEST_F(MarkSend, AFailureInTheMiddleEndsTheRunWithoutReload)
{
    // The second of three rows fails: m1 has gone out by then, and m3 must not be tried.
    senders.ThrowAt = 2;
    const MarkSendSummary s = Run("ActionConfirmSelected", {m1, m2, m3});
    EXPECT_TRUE(s.Error);
    // The failed call is counted as well, because it is recorded before the throw. Two entries
    // therefore mean one document created and one failure.
    ASSERT_EQ(senders.Calls.size(), 2u);
    EXPECT_EQ(senders.Calls[0].ID, m1);
    EXPECT_EQ(senders.Calls[1].ID, m2);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().Text, QStringLiteral("Ошибка: сбой"));
    // In the outgoing list the failure line is checked for its warning flag; the incoming test
    // further down checks the error flag.
    EXPECT_TRUE(log.back().Warning);
    EXPECT_EQ(reloads, 0);
}

TEST_F(MarkSend, KeysGoneSinceTheLoadAreSkippedSilently)
{
    // The calls follow the order of the keys, not that of the table, hence m3 before m1. The
    // unknown key leaves no line in the log. m2 remains open, but with several keys the question
    // about other rows is not asked.
    Run("ActionConfirmSelected", {m3, 999999999, m1});
    ASSERT_EQ(senders.Calls.size(), 2u);
    EXPECT_EQ(senders.Calls[0].ID, m3);
    EXPECT_EQ(senders.Calls[1].ID, m1);
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("Отправка подтверждения обратного акцепта на строку: ") + QString::number(m3),
                                    QStringLiteral("Документ создан: doc-1"),
                                    QStringLiteral("Отправка подтверждения обратного акцепта на строку: ") + QString::number(m1),
                                    QStringLiteral("Документ создан: doc-2")}));
    EXPECT_EQ(reloads, 1);
}

TEST_F(MarkSend, QuestionsAndTheOperationDate)
{
    // One row of an invoice with other open rows: Q4, declined.
    MarkSendSummary s = Run("ActionConfirmSelected", {m1});
    // No answer was queued, and the port treats that as a refusal. The question appears because m2
    // and m3 of the same invoice are open and not selected.
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::Confirm)[0].Text,
              QStringLiteral("Имеются другие записи по этой накладной.\r\nВы уверены, что хотите сделать запрос по одной этой записи?"));
    EXPECT_TRUE(senders.Calls.empty());
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Запрос остановлен пользователем")});
    // A refusal sets Stopped, while a failed check of an invoice action sets Ended.
    EXPECT_TRUE(s.Stopped);
    // The three rows together: no question.
    port->Clear();
    Run("ActionConfirmSelected", {m1, m2, m3});
    EXPECT_TRUE(port->Records(UiRecord::Confirm).isEmpty());
    // The declined run added no calls, so the three here all belong to this run although the list
    // was not cleared.
    EXPECT_EQ(senders.Calls.size(), 3u);

    // A requested mark: Q1; OK sends it.
    Exec(QStringLiteral("update out_invoices_marks set io_status = 2 where id = ") + QString::number(m1));
    // io_status is read with the list, so without this close the run would not see the mark as
    // requested.
    table.Close();
    port->Clear();
    senders.Calls.clear();
    // One answer is enough: m1 is still a single row of its invoice, but only the question about
    // the repeated request is asked.
    port->PushAnswer(mrConfirmOk);
    Run("ActionAccept", {m1});
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::Confirm)[0].Text, QStringLiteral("Запрос уже посылался для выбранного товара\r\nПродолжить?"));
    EXPECT_EQ(senders.Calls.size(), 1u);

    // The date of the per-row acceptance: asked for every row, prefilled with the previous answer.
    port->Clear();
    senders.Calls.clear();
    const DateTime d1 = dt::EncodeDateTime(2024, 3, 2, 9, 30, 0, 0), d2 = dt::EncodeDateTime(2024, 3, 3, 9, 30, 0, 0);
    // The first member of an answer is 1 for OK and 0 for cancel; the second is the date entered.
    port->PushAnswer(UiAnswer{1, d1, 0, {}});
    port->PushAnswer(UiAnswer{1, d2, 0, {}});
    Run("ActionAccept", {m2, m3}, true);
    const auto queries = port->Records(UiRecord::Query);
    ASSERT_EQ(queries.size(), 2);
    EXPECT_EQ(queries[0].Query_.Label, QStringLiteral("Укажите дату и время операции (локальные)"));
    // The second dialog opens with the date given in the first, yet each row is sent with its own
    // answer: m2 with 2 March and m3 with 3 March.
    EXPECT_EQ(queries[1].Query_.Date1, d1);
    ASSERT_EQ(senders.Calls.size(), 2u);
    EXPECT_EQ(senders.Calls[0].OperDT, d1);
    EXPECT_EQ(senders.Calls[1].OperDT, d2);
}

// The incoming list's runs over invoice I1 of the seed (an ordinary delivery from SUP to S1).
class IncomingSend : public MarkSend
{
protected:
    // Unlike Run, this reloads the list every time, so a change made with Exec just before is seen
    // without closing the table by hand.
    MarkSendSummary In(const char *action, const QStringList &keys, bool dt = false)
    {
        table.Close();
        EXPECT_EQ(Load(IncomingMarksFilter{}, table), QString());
        return Go(IncomingMarkActions(), action, keys, dt);
    }
    // Resets what a run leaves behind, so one test can hold several runs. ThrowAt and the database
    // keep their values. With Calls empty, both ThrowAt and the document numbers count from 1
    // again.
    void Clear()
    {
        senders.Calls.clear();
        log.clear();
        reloads = 0;
        port->Clear();
    }
    // Changes the kind of the whole invoice I1 by giving it another reason. M1, M2 and M3 then all
    // count as rows of a transfer, a return or a delivery.
    void SetReason(qint64 why)
    {
        Exec(QStringLiteral("update in_invoices set id_doc_reasons = %1 where id = %2").arg(why).arg(I1));
    }
};

TEST_F(IncomingSend, RoutingByDocumentKindAndCodes)
{
    // Two rows selected, the first from a supplier without a place: skipped with a warning.
    const MarksSeed s = seed();
    // With a name alone the organisation has neither a system id nor a place, which is what the
    // check of the supplier looks for.
    const qint64 bare = s.Id(QStringLiteral("insert into orgs (name) values ('NOPLACE') returning id"));
    const qint64 i0 = Invoice(S1, bare, reason, 2);
    const qint64 r0 = Row(i0, goods, 1);
    // This local m0 is an incoming mark and hides the outgoing m0 of the fixture.
    const qint64 m0 = Mark(r0, QStringLiteral("046012345678905ZZZZZZZZZZZZ"), QString(), QStringLiteral("Z"), 0);
    // The row without a place comes first on purpose: a call for M1 proves that the run went on
    // after the skip.
    In("ActionAccept", {Key(r0, m0), Key(R1, M1)});
    ASSERT_EQ(senders.Calls.size(), 1u);
    EXPECT_EQ(senders.Calls[0].Routine, MdlpRoutine::In416);
    EXPECT_EQ(senders.Calls[0].ID, M1);
    EXPECT_FALSE(senders.Calls[0].ByDocument);
    EXPECT_EQ(log[0].Text, QStringLiteral("Невозможно послать запрос на обратный акцепт, поскольку не найден ID адреса для нашего "
                                          "контрагента в системе МДЛП"));
    EXPECT_TRUE(log[0].Warning);
    EXPECT_EQ(reloads, 1);

    // A row with both an SGTIN and an SSCC: refused by 416, 701 and 252.
    Exec(QStringLiteral("update in_invoices_marks set boxnumber = '%1' where id = %2").arg(sscc3).arg(M1));
    // M1 now has a box number next to its SGTIN, while M2 has its SGTIN alone. Each action must
    // therefore warn about M1 and send M2.
    for (const char *a : {"ActionAccept", "ActionConfirmSelected", "ActionRefusal"}) {
        SCOPED_TRACE(a);
        Clear();
        port->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("причина")});
        In(a, {Key(R1, M1), Key(R1, M2)});
        EXPECT_TRUE(log[0].Text.endsWith(QStringLiteral("поскольку указан SGTIN, извлеченный нами из SSCC"))) << log[0].Text.toStdString();
        ASSERT_EQ(senders.Calls.size(), 1u);
        EXPECT_EQ(senders.Calls[0].ID, M2);
    }
    // The refusal is the last of the three actions, so after the loop Calls still holds its call
    // with the text entered.
    EXPECT_EQ(senders.Calls[0].RefusalText, QStringLiteral("причина"));

    // 912: a row with an SGTIN is refused; the SSCC row passes its package and organisation.
    Clear();
    // The rule is the reverse of the one above: M3 has only an SSCC and is sent, and M1 is turned
    // away because its SGTIN is filled.
    In("ActionUNpackSSCC", {Key(R1, M1), Key(R1, M3)});
    EXPECT_EQ(log[0].Text, QStringLiteral("Для запуска разагрегации необходимо выбрать строку с SSCC, а не с SGTIN (в строке должен быть "
                                          "SSCC, а SGTIN должен быть пуст)"));
    ASSERT_EQ(senders.Calls.size(), 1u);
    EXPECT_EQ(senders.Calls[0].SSCC, sscc3);
    EXPECT_EQ(senders.Calls[0].IdOrg, H);

    // A transfer inside one enterprise goes to 431 with the incoming flag; between two it is refused.
    SetReason(Reason(QStringLiteral("TR"), 1));
    // With this id the supplier and the receiver count as one enterprise, which is the condition
    // for a transfer.
    Exec(QStringLiteral("update orgs set mdlp_sys_id = '11111111-1111-4111-8111-111111111111' where id = %1").arg(SUP));
    Clear();
    In("ActionAccept", {Key(R1, M1), Key(R1, M2)});
    // M1 still has both an SGTIN and an SSCC, yet both rows are sent: the transfer does not apply
    // the check that stopped 416, 701 and 252.
    ASSERT_EQ(senders.Calls.size(), 2u);
    EXPECT_EQ(senders.Calls[0].Routine, MdlpRoutine::In431);
    // Tells the sender that the transfer is seen from the receiving side.
    EXPECT_TRUE(senders.Calls[0].IncomingDoc);
    EXPECT_EQ(log[0].Text, QStringLiteral("Отправка переброса на строку: ") + QString::number(M1));
    // A different organisation id is enough to turn the same transfer into a refusal.
    Exec(QStringLiteral("update orgs set mdlp_sys_id = '33333333-3333-4333-8333-333333333333' where id = %1").arg(SUP));
    Clear();
    In("ActionAccept", {Key(R1, M1)});
    EXPECT_TRUE(senders.Calls.empty());
    EXPECT_EQ(log[0].Text, QStringLiteral("Невозможно послать запрос на переброс, ID организации разные в МДЛП, а переросы возможны "
                                          "только внутри одного предприятия"));
    // A return.
    SetReason(Reason(QStringLiteral("RET"), 2));
    // The invoice is now a return, and the acceptance is refused because of this kind before
    // anything is sent.
    Clear();
    In("ActionAccept", {Key(R1, M1)});
    EXPECT_TRUE(senders.Calls.empty());
    EXPECT_EQ(log[0].Text, QStringLiteral("Невозможно послать запрос документа этого типа"));
}

TEST_F(IncomingSend, InvoiceActionsQuestionsAndFailures)
{
    // "Акцепт док." on a delivery row: 416 by document.
    In("ActionAcceptInvoice", {Key(R1, M1)});
    // By invoice one key is enough, and there is no question about the other rows, because the
    // document covers them all.
    ASSERT_EQ(senders.Calls.size(), 1u);
    EXPECT_TRUE(senders.Calls[0].ByDocument);
    EXPECT_EQ(senders.Calls[0].ID, I1);
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("Отправка обратного акцепта в МДЛП на накладную: ") + QString::number(I1),
                                    QStringLiteral("Документ создан: doc-1")}));
    // 701 by invoice: reloaded without the document line and the alert.
    Clear();
    In("ActionConfirmInvoice", {Key(R1, M1)});
    // The exact list matters: it holds one line, without "Документ создан", although the call went
    // through and the list is reloaded.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Отправка подтверждения прямого акцепта в МДЛП на накладную: ") + QString::number(I1)});
    EXPECT_FALSE(Alerts().contains(QStringLiteral("Дождитесь тикета")));
    EXPECT_EQ(reloads, 1);

    // One row of an invoice with other open rows: the question; declined, nothing is sent.
    Clear();
    In("ActionAccept", {Key(R1, M1)});
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_TRUE(senders.Calls.empty());
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Запрос остановлен пользователем")});

    // A refusal over three rows, the reason cancelled at the first: asked again at the second, then kept.
    Clear();
    // The queue holds a cancel and then a reason. M1 meets the cancel and is skipped, M2 asks
    // again and gets the reason, M3 takes it over: two dialogs and two calls for three rows.
    port->PushAnswer(UiAnswer{0, 0, 0, {}});
    port->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("брак")});
    // M3 had only an SSCC. With an SGTIN and no box it becomes a row of the same sort as M1 and
    // M2.
    Exec(QStringLiteral("update in_invoices_marks set sgtin = '046012345678905QQQQQQQQQQQQ', boxnumber = null where id = %1").arg(M3));
    In("ActionRefusal", {Key(R1, M1), Key(R1, M2), Key(R1, M3)});
    const auto queries = port->Records(UiRecord::Query);
    ASSERT_EQ(queries.size(), 2);
    EXPECT_EQ(queries[0].Query_.Caption, QStringLiteral("Укажите причину отказа"));
    ASSERT_EQ(senders.Calls.size(), 2u);
    // The second call is the one for M3, which was never asked, so this shows that the reason is
    // kept.
    EXPECT_EQ(senders.Calls[1].RefusalText, QStringLiteral("брак"));

    // A failure at the second of three rows: an error line and alert, the third row not sent, no reload.
    Clear();
    // Clear has emptied Calls, so the failure falls on the second row of this run, whatever was
    // sent before.
    senders.ThrowAt = 2;
    const MarkSendSummary r = In("ActionConfirmSelected", {Key(R1, M1), Key(R1, M2), Key(R1, M3)});
    EXPECT_TRUE(r.Error);
    EXPECT_EQ(senders.Calls.size(), 2u);
    EXPECT_EQ(log.back().Text, QStringLiteral("Ошибка: сбой"));
    EXPECT_TRUE(log.back().Error);
    // The row sent before the failure does not bring a reload either.
    EXPECT_EQ(reloads, 0);
}

TEST_F(IncomingSend, ChecksSkipOrStopTheRun)
{
    // Two rows selected, the first from a storage (outgoing) or a supplier (incoming) without a
    // place of activity.
    const qint64 bare = seed().Id(QStringLiteral("insert into orgs (name) values ('NOPLACE') returning id"));
    // The invoice comes from the organisation without a place, so its row fails the check and I1's
    // row passes it.
    const qint64 r0 = Row(Invoice(S1, bare, reason, 2), goods, 1);
    const qint64 n0 = Mark(r0, QStringLiteral("046012345678905ZZZZZZZZZZZZ"), QString(), QStringLiteral("Z"), 0);
    // One action over two rows, the first of which fails the place check. With calls at 1 the bad
    // row is skipped and the good one sent. With 0 the first failure stops the run, although the
    // second row is in order.
    struct Case
    {
        const char *action;
        size_t calls;
        const char *line;
        bool incoming = false;
    } cases[] = {
        {"ActionAccept", 1, "Невозможно послать запрос на обратный акцепт, поскольку не найден ID адреса для нашего контрагента в системе МДЛП",
         true},
        {"ActionAccept", 0, "Невозможно послать акцепт покупателю, поскольку не найден ID адреса для отправляющего склада в системе МДЛП"},
        {"ActionRefusal", 1, "Невозможно послать запрос отмены, поскольку не найден ID адреса для нашего контрагента в системе МДЛП"},
        {"ActionAccept417Selected", 0,
         "Невозможно послать акцепт на возврат поставщику, поскольку не найден ID адреса для отправляющего склада в системе МДЛП"},
        {"ActionConfirmSelected", 1,
         "Невозможно послать подтверждение обратного акцепта, поскольку не найден ID адреса для нашего контрагента в системе МДЛП"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        senders.Calls.clear();
        log.clear();
        reloads = 0;
        // Only the refusal asks for a text; without an answer it would count as cancelled and no
        // row would be sent.
        if (QLatin1String(c.action) == QLatin1String("ActionRefusal"))
            port->PushAnswer(UiAnswer{1, 0, 0, QStringLiteral("отказ")});
        table.Close(); // each run loads its own list
        // Each list puts its failing row first: n0 from the supplier without a place, or m0 from
        // the storage without one.
        const MarkSendSummary s = c.incoming ? In(c.action, {Key(r0, n0), Key(R1, M1)}) : Run(c.action, {m0, m1});
        ASSERT_EQ(senders.Calls.size(), c.calls);
        if (c.calls) {
            EXPECT_EQ(senders.Calls[0].ID, c.incoming ? M1 : m1);
            EXPECT_FALSE(senders.Calls[0].ByDocument);
            // No date was requested, so the call carries zero instead of the current time.
            EXPECT_EQ(senders.Calls[0].OperDT, DateTime(0));
        }
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].Text, QString::fromUtf8(c.line));
        EXPECT_TRUE(log[0].Warning);
        // Neither a skipped row nor a stopped run counts as an error; that flag is for a sender
        // that throws.
        EXPECT_FALSE(s.Error);
        EXPECT_EQ(reloads, 1); // a stopped run reloads too
    }
    // The log still holds the last case, the outgoing confirmation. Its first line is the warning
    // about m0, so the rest must be the two lines for m1.
    EXPECT_EQ(Texts().mid(1), (QStringList{QStringLiteral("Отправка подтверждения обратного акцепта на строку: ") + QString::number(m1),
                                           QStringLiteral("Документ создан: doc-1")}));
}

TEST_F(MarkSend, DocumentKindIsReadFreshForEveryRun)
{
    // The list stays loaded while the sale's reason turns into a transfer, a return and back.
    Reload();
    // Alters the type of the reason itself. The invoices and the loaded rows stay as they are, so
    // a run sees the new kind only if it asks the database again.
    const auto setType = [&](int t) { Exec(QStringLiteral("update doc_reasons set invoice_type = %1 where id = %2").arg(t).arg(sale)); };
    // The same action appears with several types, so a kind remembered from an earlier run would
    // give the wrong outcome. For example, the confirmation is refused for 1 and 2 and then sends
    // two rows for 0.
    struct Case
    {
        int invoiceType;
        const char *action;
        size_t calls;
        const char *line; // the first log line
    } cases[] = {
        {1, "ActionConfirmSelected", 0,
         "Невозможно послать подтверждение обратного акцепта, поскольку это товар накладной возврата или переброса"},
        {2, "ActionConfirmSelected", 0,
         "Невозможно послать подтверждение обратного акцепта, поскольку это товар накладной возврата или переброса"},
        {0, "ActionConfirmSelected", 2, "Отправка подтверждения обратного акцепта на строку: "},
        {2, "ActionAccept417Selected", 2, "Отправка акцепта покупателю в строке: "},
        {1, "ActionAccept417Selected", 0, "Невозможно послать запрос на возврат, поскольку это товар не из накладной возврата"},
        {0, "ActionAccept417Selected", 0, "Невозможно послать запрос на возврат, поскольку это товар не из накладной возврата"},
        {2, "ActionConfirmInvoice", 0, "Невозможно послать подтверждение, поскольку это товар накладной возврата или переброса"},
        {2, "ActionAccept417Invoice", 1, "Отправка акцепта поставщику в накладной: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((QString::fromLatin1(c.action) + QString::number(c.invoiceType)).toStdString());
        setType(c.invoiceType);
        senders.Calls.clear();
        log.clear();
        reloads = 0;
        port->Clear();
        // The table is not closed between the cases, so Run keeps the rows loaded at the start.
        // Two keys are given, hence two calls for a row action and one for an invoice action.
        const MarkSendSummary s = Run(c.action, {m1, m2});
        ASSERT_EQ(senders.Calls.size(), c.calls);
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(log[0].Text.startsWith(QString::fromUtf8(c.line))) << log[0].Text.toStdString();
        // When nothing is sent the first line is the reason, marked as a warning; otherwise it
        // announces the sending and is not.
        EXPECT_EQ(log[0].Warning, c.calls == 0);
        // A row action goes on after a skipped row and reloads; an invoice check ends the action.
        EXPECT_EQ(reloads, s.Ended ? 0 : 1);
    }
    // These checks use the calls of the last case, since the lists are cleared at the start of a
    // round: the return by invoice gives one document for inv1.
    EXPECT_EQ(senders.Calls[0].Routine, MdlpRoutine::Out417);
    EXPECT_TRUE(senders.Calls[0].ByDocument);
    EXPECT_EQ(senders.Calls[0].ID, inv1);
}

namespace {

// The windows' dialogs answered from queues: a receive type (or cancel) for the 702 dialog,
// with the date it sets when it may; a reason code (or cancel).
struct ScriptedDialogs : IMarkSendDialogs
{
    // An entry without a value is a cancel, and so is an empty queue. A test that queues nothing
    // thus shows what happens when the user closes the dialog.
    std::deque<std::optional<int>> Types;
    DateTime Date = 0;
    std::deque<std::optional<QString>> Reasons;
    std::vector<bool> Editable;   // per 702 dialog shown
    QStringList Captions;         // per reason dialog shown
    // Answers the 702 dialog from the queue. On a cancel both output arguments keep their values
    // and the result is false.
    bool Query702TypeAndODT(int &ReceiveType, DateTime &OperDT, bool DateEditable) override
    {
        // Noted before the answer is looked at, so cancelled dialogs are counted as well.
        Editable.push_back(DateEditable);
        const std::optional<int> a = Types.empty() ? std::nullopt : Types.front();
        // front and pop_front are undefined on an empty deque, so both are guarded.
        if (!Types.empty())
            Types.pop_front();
        if (!a)
            return false;
        ReceiveType = *a;
        // When the date may not be edited, the caller's value stays; a run without a date
        // therefore still sends zero.
        if (DateEditable)
            OperDT = Date;
        return true;
    }
    bool QueryWithdrawalReason(QString &Code, const QString &Caption) override
    {
        Captions << Caption;
        const std::optional<QString> a = Reasons.empty() ? std::nullopt : Reasons.front();
        if (!Reasons.empty())
            Reasons.pop_front();
        // A cancel clears the code and returns false, so the caller must look at the result: an
        // empty code alone does not tell a cancel.
        Code = a.value_or(QString());
        return a.has_value();
    }
};

} // namespace

// The notice acceptance 702 and the return to circulation 391 of the incoming list.
class NoticeAndReturnSend : public IncomingSend
{
protected:
    ScriptedDialogs dialogs;
    // Hides the In of the base class to hand over the scripted dialogs and the type flag. The list
    // is loaded anew for each run here too.
    MarkSendSummary In(const char *action, const QStringList &keys, bool dt = false, bool type = false)
    {
        table.Close();
        EXPECT_EQ(Load(IncomingMarksFilter{}, table), QString());
        MarkSendContext c;
        c.Table = &table;
        c.Keys = keys;
        c.DT = dt;
        c.Type = type;
        // The run gets the address of the fixture's member. Clear assigns a new value to it and
        // does not move it, so the address remains valid.
        c.Dialogs = &dialogs;
        c.Port = &senders;
        c.Log = [this](const QString &t, bool w, bool e) { log.push_back({t, w, e}); };
        c.Reload = [this] { ++reloads; };
        const MarkSendAction *a = FindMarkAction(IncomingMarkActions(), QString::fromLatin1(action));
        EXPECT_NE(a, nullptr) << action;
        return a ? RunMarkSend(*a, c) : MarkSendSummary{};
    }
    // Also drops the queued answers and the recorded dialogs, so answers must be queued after this
    // call and not before it.
    void Clear()
    {
        IncomingSend::Clear();
        dialogs = ScriptedDialogs{};
    }
    // The whole invoice I1. In the seed M1 and M2 have an SGTIN, and M3 has an SSCC alone.
    QStringList all() const { return {Key(R1, M1), Key(R1, M2), Key(R1, M3)}; }
};

TEST_F(NoticeAndReturnSend, The702DialogOncePerRunAndTheReceiveType)
{
    const DateTime when = dt::EncodeDateTime(2024, 3, 7, 11, 0, 0, 0);
    // The two flags are independent: neither shows no dialog, type alone shows it with the date
    // locked, dt shows it with the date open. The expected number of dialogs is at most one per
    // run unless the first is cancelled.
    struct Case
    {
        const char *name;
        bool dt, type;
        std::vector<std::optional<int>> answers;
        size_t shown;
        int receiveType;
        bool dated;
    } cases[] = {
        {"plain", false, false, {}, 0, 0, false},
        {"kind, cancelled at the first row", false, true, {std::nullopt, 3}, 2, 3, false},
        {"dated", true, false, {2}, 1, 2, true},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        for (const auto &a : c.answers)
            dialogs.Types.push_back(a);
        // Set in all cases, though only the dated one may use it; in the others the calls must
        // still carry zero.
        dialogs.Date = when;
        In("Action702Selected", all(), c.dt, c.type);
        EXPECT_EQ(dialogs.Editable.size(), c.shown);
        for (bool e : dialogs.Editable)
            EXPECT_EQ(e, c.dt);
        // A cancelled dialog skips its row; the rows after the one confirmed are not asked again.
        const std::vector<qint64> expected = c.answers.size() > 1 && !c.answers[0] ? std::vector<qint64>{M2, M3} : std::vector<qint64>{M1, M2, M3};
        // The answers {cancel, 3} leave M2 and M3, both with type 3. The empty list and {2} leave
        // all three rows. The length is tested first, as the empty list has no first answer.
        ASSERT_EQ(senders.Calls.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(senders.Calls[k].Routine, MdlpRoutine::In702);
            EXPECT_EQ(senders.Calls[k].ID, expected[k]);
            EXPECT_FALSE(senders.Calls[k].ByDocument);
            EXPECT_EQ(senders.Calls[k].ReceiveType, c.receiveType);
            // In the dated case one answer has to reach all three calls, because the dialog is not
            // shown again.
            EXPECT_EQ(senders.Calls[k].OperDT, c.dated ? when : DateTime(0));
        }
        // Two expected calls occur only in the cancelled case, whose first line is the stop for
        // M1.
        if (expected.size() == 2) {
            EXPECT_EQ(log[0].Text, QStringLiteral("Запрос остановлен пользователем"));
            EXPECT_TRUE(log[0].Warning);
        }
        // M2 is sent in each of the three cases, so its line can be looked for without regard to
        // the case.
        EXPECT_TRUE(Texts().contains(QStringLiteral("Отправка уведомительного акцепта 702 на строку: ") + QString::number(M2)));
        EXPECT_EQ(reloads, 1);
    }

    // By invoice: the question on a mark never requested, the dialog, one document.
    Clear();
    // The two answers go to different places: the OK to the port's question and the type to the
    // 702 dialog.
    port->PushAnswer(mrConfirmOk);
    dialogs.Types = {1};
    In("Action702Invoice", {Key(R1, M1)}, false, true);
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::Confirm)[0].Text,
              QStringLiteral("Запрос еще не посылался для выбранного товара.\r\nРекомендуется сделать попытку послать обычный запрос.\r\nПродолжить?"));
    ASSERT_EQ(senders.Calls.size(), 1u);
    EXPECT_TRUE(senders.Calls[0].ByDocument);
    EXPECT_EQ(senders.Calls[0].ID, I1);
    EXPECT_EQ(senders.Calls[0].ReceiveType, 1);
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("Отправка уведомительного акцепта 702 в МДЛП на накладную: ") + QString::number(I1),
                                    QStringLiteral("Документ создан: doc-1")}));
    EXPECT_TRUE(Alerts().contains(QStringLiteral("Дождитесь тикета")));
    // Cancelled there, the action ends without a call and without a reload.
    Clear();
    port->PushAnswer(mrConfirmOk);
    // Clear has emptied the type queue, so the dialog counts as cancelled. The question was
    // confirmed first, which shows that the dialog comes after it.
    const MarkSendSummary s = In("Action702Invoice", {Key(R1, M1)}, true);
    EXPECT_TRUE(s.Ended);
    EXPECT_EQ(dialogs.Editable, std::vector<bool>{true});
    EXPECT_TRUE(senders.Calls.empty());
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Запрос остановлен пользователем")});
    EXPECT_EQ(reloads, 0);
}

TEST_F(NoticeAndReturnSend, RoutingOf702And391ByDocumentKindAndCodes)
{
    // A mark taken out of a package (SGTIN and SSCC): 702 refuses it, 391 sends it.
    Exec(QStringLiteral("update in_invoices_marks set boxnumber = '%1' where id = %2").arg(sscc3).arg(M1));
    dialogs.Reasons = {QStringLiteral("2"), QStringLiteral("2")};
    In("Action702Selected", {Key(R1, M1), Key(R1, M2)});
    EXPECT_EQ(log[0].Text, QStringLiteral("Невозможно послать уведомительный запрос схемы 702, поскольку указан SGTIN, извлеченный нами из SSCC"));
    // The refusal concerns the row only: M2 with its SGTIN alone is still sent.
    ASSERT_EQ(senders.Calls.size(), 1u);
    EXPECT_EQ(senders.Calls[0].ID, M2);
    Clear();
    // Clear has dropped the earlier answers. The invoice is a delivery, for which 391 asks a
    // reason for each row, so two are needed.
    dialogs.Reasons = {QStringLiteral("2"), QStringLiteral("2")};
    In("Action391Selected", {Key(R1, M1), Key(R1, M2)});
    ASSERT_EQ(senders.Calls.size(), 2u);
    EXPECT_EQ(senders.Calls[0].ID, M1);

    // Both reasons are inserted once ahead of the loop, and the cases only switch I1 between them.
    const qint64 transferWhy = Reason(QStringLiteral("TR"), 1), returnWhy = Reason(QStringLiteral("RET"), 2);
    // By rows 702 refuses both transfers and returns, but by invoice a return is sent. The message
    // also differs: "для документа" by rows and "на документ" by invoice.
    struct Case
    {
        const char *name;
        int invoiceType;
        const char *action;
        const char *line; // empty: sent
    } cases[] = {
        {"transfer, 702 by rows", 1, "Action702Selected", "Невозможно послать уведомительный запрос для документа этого типа"},
        {"return, 702 by rows", 2, "Action702Selected", "Невозможно послать уведомительный запрос для документа этого типа"},
        {"transfer, 702 by invoice", 1, "Action702Invoice", "Невозможно послать уведомительный запрос на документ этого типа"},
        {"return, 702 by invoice", 2, "Action702Invoice", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetReason(c.invoiceType == 1 ? transferWhy : returnWhy);
        Clear();
        // M1 is left out because it has both codes and would be refused by rows for that reason,
        // whatever the kind of the document.
        In(c.action, {Key(R1, M2), Key(R1, M3)});
        if (*c.line) {
            EXPECT_TRUE(senders.Calls.empty());
            EXPECT_EQ(log[0].Text, QString::fromUtf8(c.line));
        } else {
            ASSERT_EQ(senders.Calls.size(), 1u);
            EXPECT_EQ(senders.Calls[0].Routine, MdlpRoutine::In702);
        }
    }
}

TEST_F(NoticeAndReturnSend, TheReasonOf391ForEveryRowThatIsNotAReturn)
{
    // A delivery: asked for every row before its checks; a cancel skips its row, M3 (an SSCC
    // alone) is refused after its reason.
    dialogs.Reasons = {QStringLiteral("4"), std::nullopt, QStringLiteral("5")};
    const DateTime when = dt::EncodeDateTime(2024, 3, 8, 9, 0, 0, 0);
    port->PushAnswer(UiAnswer{1, when, 0, {}});
    In("Action391Selected", all(), true);
    // Three dialogs for one call: unlike the 702 type, a reason given is not carried over to the
    // next rows.
    EXPECT_EQ(dialogs.Captions.size(), 3);
    for (const QString &c : dialogs.Captions)
        EXPECT_EQ(c, QStringLiteral("Основание в приходе не является возвратным,\r\nнеобходимо указать причину вывода из оборота вручную"));
    ASSERT_EQ(senders.Calls.size(), 1u);
    EXPECT_EQ(senders.Calls[0].Routine, MdlpRoutine::In391);
    EXPECT_EQ(senders.Calls[0].ID, M1);
    EXPECT_EQ(senders.Calls[0].ReasonCode, QStringLiteral("4"));
    EXPECT_EQ(senders.Calls[0].OperDT, when);
    // The order of the lines ties each outcome to its row: M1 sent with its document, M2 stopped
    // by the cancel, M3 refused for lack of an SGTIN.
    EXPECT_EQ(Texts().mid(0, 4),
              (QStringList{QStringLiteral("Отправка повторного ввода (391) на строку: ") + QString::number(M1),
                           QStringLiteral("Документ создан: doc-1"), QStringLiteral("Запрос остановлен пользователем"),
                           QStringLiteral("Невозможно послать запрос схемы 391, поскольку не указан SGTIN или SSCC")}));
    // The date of the dated variant: once per run.
    EXPECT_EQ(port->Records(UiRecord::Query).size(), 1);
    EXPECT_EQ(reloads, 1);

    // A return: no dialog, the code empty.
    SetReason(Reason(QStringLiteral("RET"), 2));
    // A return already explains why the goods come back, so no answers are queued. A dialog would
    // be cancelled here and its row lost.
    Clear();
    In("Action391Selected", {Key(R1, M1), Key(R1, M2)});
    EXPECT_TRUE(dialogs.Captions.isEmpty());
    ASSERT_EQ(senders.Calls.size(), 2u);
    EXPECT_TRUE(senders.Calls[1].ReasonCode.isEmpty());

    // By invoice: the reason opens the action; cancelled, it ends without a call or a reload.
    SetReason(reason);
    // The invoice is a delivery again, so the reason is needed once more.
    Clear();
    const MarkSendSummary s = In("Action391Invoice", {Key(R1, M1)});
    EXPECT_TRUE(s.Ended);
    EXPECT_EQ(dialogs.Captions.size(), 1);
    // The question about the request was never reached, so the reason comes before it in the order
    // of the action.
    EXPECT_TRUE(port->Records(UiRecord::Confirm).isEmpty());
    EXPECT_TRUE(senders.Calls.empty());
    EXPECT_EQ(reloads, 0);
    Clear();
    // Now both answers are there, the reason for the dialog and the OK for the question, and the
    // single document for I1 goes out.
    dialogs.Reasons = {QStringLiteral("10")};
    port->PushAnswer(mrConfirmOk);
    In("Action391Invoice", {Key(R1, M1)});
    ASSERT_EQ(senders.Calls.size(), 1u);
    EXPECT_TRUE(senders.Calls[0].ByDocument);
    EXPECT_EQ(senders.Calls[0].ID, I1);
    EXPECT_EQ(senders.Calls[0].ReasonCode, QStringLiteral("10"));
    EXPECT_EQ(Texts().first(), QStringLiteral("Отправка повторного ввода (391) в МДЛП на накладную: ") + QString::number(I1));
    EXPECT_EQ(reloads, 1);
}
