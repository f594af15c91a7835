// The registrar's marks window on the seeded database: the enabling rule on the registrar
// setting, the marks each command hands on (in table order, the listed ones of an invoice),
// 531 one by one stopping at a failure, and the two commands that send nothing.
#include "CheckMarksOutRRUnit.h"
#include "MarksListsFixture.h"
#include "ServiceRegistry.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Stands in for the sending port: it keeps each call and can fail at a chosen one. ThrowAt counts
// from 1, and its default 0 never matches because the call is stored before the comparison. The
// failing call is therefore in Calls too: with ThrowAt = 3 the list ends with three entries, not
// two.
struct RRFailingPort : IMdlpSenders
{
    std::vector<MdlpSendCall> Calls;
    int ThrowAt = 0;
    bool Offers(MdlpRoutine) const override { return true; }
    QString Send(const MdlpSendCall &c, TMyWait *) override
    {
        Calls.push_back(c);
        if (int(Calls.size()) == ThrowAt)
            throw Exception(QStringLiteral("сбой 531"));
        return QStringLiteral("doc");
    }
};

const char *const kRRCommands[] = {"ActionAcceptInvoice", "ActionAccept", "ActionAccept531Invoice", "ActionAccept531One",
                                   "ActionCheckRequestOne", "ActionRefusal"};

} // namespace

// Seeds an invoice with four marks and opens the window on it. The window's two hooks to the
// registrar are replaced by recorders, so the tests can read what each command hands on.
class RRMarksWindow : public MarksLists
{
protected:
    qint64 inv = 0;
    QStringList marks; // in insertion order
    std::unique_ptr<TCheckMarksOutRRForm> w;
    // One entry per call of a hook: the ids for a sending, or the single value -1 for a status
    // check, which records only that the call took place.
    std::vector<QList<qint64>> handed;

    void SetUp() override
    {
        MarksLists::SetUp();
        const MarksSeed s = seed();
        inv = s.OutInvoice(S1, SUP, Reason(QStringLiteral("RR"), 0, 1));
        // Each mark gets an invoice row of its own. The counter is padded to two digits, so k = 2
        // ends in 02; a later test filters by exactly that SGTIN. The ids are kept as text because
        // SetRowSelected takes its keys so.
        for (int k = 0; k < 4; ++k)
            marks << QString::number(s.OutMark(s.OutRow(inv, R1, goods), 0, QStringLiteral("04601234567890RR000000000%1").arg(k, 2, 10, QLatin1Char('0'))));
        ini()->SetMDLPRRActive(true);
        w = std::make_unique<TCheckMarksOutRRForm>();
        w->SendToRR = [this](const QList<qint64> &ids, TMyWait *) { handed.push_back(ids); };
        w->CheckRRStatus = [this](const QStringList &, TMyWait *) { handed.push_back({-1}); };
        w->resize(1200, 600);
        w->show();
    }
    void TearDown() override
    {
        // The hooks capture this fixture, so the window goes first, while the fixture and its
        // database are still there.
        w.reset();
        ini()->SetMDLPRRActive(false);
        MarksLists::TearDown();
    }
    // Both filter fields are written on every call, so calling it without an argument also removes
    // an SGTIN left by an earlier call.
    void Load(const QString &sgtin = QString())
    {
        w->EditID_INVOICE->setText(QString::number(inv));
        w->EditSGTIN->setText(sgtin);
        w->ActionRefreshExecute();
        ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning(); }));
        QApplication::processEvents();
    }
    void Trigger(const char *name)
    {
        w->findChild<QAction *>(QString::fromLatin1(name))->trigger();
        ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning(); }));
        QApplication::processEvents();
    }
    // Walks the table with its own cursor and leaves it past the last row, so a command that works
    // on the current row should not follow without moving the cursor.
    QList<qint64> TableOrder()
    {
        QList<qint64> ids;
        for (w->Table.First(); !w->Table.Eof(); w->Table.Next())
            ids << w->Table.FieldByName("ID")->AsLargeInt();
        return ids;
    }
    // Collects only the ShowHint records; hints of other kinds, waits and questions do not count
    // as warnings.
    QStringList Warnings() const
    {
        QStringList t;
        for (const UiRecord &r : port->Records(UiRecord::ShowHint))
            t << r.Text;
        return t;
    }
};

TEST_F(RRMarksWindow, CommandsFollowTheRegistrarSetting)
{
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Марки в расходных документах для регистратора выбытия"));
    // The setting is changed before the reload, and the actions are compared after it, so both
    // directions are checked on the same open window.
    for (const bool active : {false, true}) {
        SCOPED_TRACE(active);
        ini()->SetMDLPRRActive(active);
        Load();
        ASSERT_EQ(w->Table.RecordCount(), 4);
        for (const char *a : kRRCommands)
            EXPECT_EQ(w->findChild<QAction *>(QString::fromLatin1(a))->isEnabled(), active) << a;
    }
}

TEST_F(RRMarksWindow, TheRegistrarGetsTheChosenOrTheListedMarks)
{
    Load();
    const QList<qint64> order = TableOrder();
    // Three selected rows, chosen out of table order: handed in table order.
    for (const QString &m : {marks[3], marks[0], marks[1]})
        w->SetRowSelected(m, true);
    Trigger("ActionAccept");
    ASSERT_EQ(handed.size(), 1u);
    QList<qint64> expected;
    // The ids are taken from the table and not from marks, since insertion order need not be the
    // table's. Leaving out marks[2], the one not selected, gives the expected list.
    for (qint64 id : order)
        if (id != marks[2].toLongLong())
            expected << id;
    EXPECT_EQ(handed[0], expected);

    // The list cut to one SGTIN: the whole invoice hands the listed mark only; the selection is emptied.
    Load(QStringLiteral("04601234567890RR00000000002"));
    // The other three marks still belong to the invoice but are not listed. If the command went by
    // the invoice instead of the list, four ids would be handed on.
    ASSERT_EQ(w->Table.RecordCount(), 1);
    w->SetRowSelected(marks[2], true);
    Trigger("ActionAcceptInvoice");
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1], QList<qint64>{marks[2].toLongLong()});
    EXPECT_TRUE(w->SelectedKeys().isEmpty());
}

TEST_F(RRMarksWindow, WriteOffOneByOneStopsAtTheFirstFailure)
{
    auto p = std::make_shared<RRFailingPort>();
    // Four marks are selected and the third call fails, so a fourth call would show that the run
    // did not stop.
    p->ThrowAt = 3;
    RegisterService<IMdlpSenders>(p);
    // The destructor also runs when an ASSERT leaves the test early, so the fake port does not
    // stay registered for later tests.
    struct Unregister
    {
        ~Unregister() { ServiceRegistry::instance().Unregister<IMdlpSenders>(); }
    } unregister;
    Load();
    for (const QString &m : marks)
        w->SetRowSelected(m, true);
    // The answer must be queued before the command, which asks for confirmation during its run.
    port->PushAnswer(mrConfirmOk);
    Trigger("ActionAccept531One");
    ASSERT_EQ(p->Calls.size(), 3u);
    // The order is read only now, after the run has reloaded the list; the comparison relies on
    // the reload giving the same rows in the same order.
    const QList<qint64> order = TableOrder();
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(p->Calls[k].Routine, MdlpRoutine::Out531);
        EXPECT_FALSE(p->Calls[k].ByDocument);
        EXPECT_EQ(p->Calls[k].ID, order[int(k)]);
    }
    EXPECT_TRUE(w->MemoLog->toPlainText().contains(QStringLiteral("Ошибка: сбой 531")));
    EXPECT_EQ(w->Table.RecordCount(), 4); // reloaded
}

TEST_F(RRMarksWindow, StatusSendsNothingWithoutARequest)
{
    Load();
    // Drops what the load recorded, so the warning found below comes from the command.
    port->Clear();
    Trigger("ActionCheckRequestOne");
    EXPECT_TRUE(Warnings().contains(QStringLiteral("Запрос по данной позиции не отправлялся или имеет неподходящий тип (не отправка в РВ)")));
    EXPECT_TRUE(handed.empty());

    // A mark sent to the registrar whose request has an answer: the question, declined.
    seed().Exec(QStringLiteral("update out_invoices_marks set sent_type = 3"));
    // Neither statement has a where clause, so all four marks get a request with an answer and it
    // does not matter which row is current.
    seed().Exec(QStringLiteral("insert into out_invoices_marks_io (id_out_invoices_marks, io_type, doc_type, request_id, oper_result) "
                               "select id, 1, 'РВ', 'req-1', 1 from out_invoices_marks"));
    // The table still holds the rows read before the update, so it has to be loaded again.
    Load();
    port->PushAnswer(mrConfirmNo);
    Trigger("ActionCheckRequestOne");
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_TRUE(port->Records(UiRecord::Confirm)[0].Text.startsWith(QStringLiteral("Ответ по данной позиции уже был получен.")));
    EXPECT_TRUE(handed.empty());
    // The same question, now accepted, reaches the status hook, which adds its one entry to
    // handed.
    port->PushAnswer(mrConfirmOk);
    Trigger("ActionCheckRequestOne");
    EXPECT_EQ(handed.size(), 1u);
}

// "Отказ" logs one line per chosen row still in the list, in table order, under its wait
// window, sends nothing anywhere and loads the list again; on an empty list it only warns.
TEST_F(RRMarksWindow, RefusalLogsTheChosenRowsAndSendsNothing)
{
    // ThrowAt stays 0, so this port never fails. It is registered only to prove that Calls remains
    // empty.
    auto p = std::make_shared<RRFailingPort>();
    RegisterService<IMdlpSenders>(p);
    struct Unregister
    {
        ~Unregister() { ServiceRegistry::instance().Unregister<IMdlpSenders>(); }
    } unregister;
    Load();
    const QList<qint64> order = TableOrder();
    for (const QString &m : {marks[3], marks[0], marks[1]})
        w->SetRowSelected(m, true);
    // A mark added meanwhile shows after the reload.
    const MarksSeed s = seed();
    // Added after the load and the selection, so it must not be logged, yet it raises the count
    // after the reload from 4 to 5.
    s.OutMark(s.OutRow(inv, R1, goods), 0, QStringLiteral("04601234567890RR00000000009"));
    port->Clear();
    Trigger("ActionRefusal");
    QStringList expected;
    for (qint64 id : order)
        if (id != marks[2].toLongLong())
            expected << QStringLiteral("Отправка запроса отмены на строку: ") + QString::number(id);
    QStringList logged;
    // Each line is cut from the phrase onwards, so anything the log puts before it does not affect
    // the comparison. Lines without the phrase are skipped.
    for (const QString &line : w->MemoLog->toPlainText().split(QLatin1Char('\n')))
        if (const qsizetype at = line.indexOf(QStringLiteral("Отправка запроса отмены")); at >= 0)
            logged << line.mid(at).trimmed();
    EXPECT_EQ(logged, expected);
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
    int top = -1;
    // Only wait records with this text and a visible progress bar are looked at. The maximum of 3
    // is the number of chosen rows, and top starts at -1, so the check below also fails if no such
    // record was made.
    for (const UiRecord &r : port->Records(UiRecord::Wait))
        if (r.Text == QStringLiteral("Идет отправка запроса отмены в РВ") && r.VisibleProgress) {
            EXPECT_EQ(r.ProgressMax, 3);
            top = std::max(top, r.ProgressPos);
        }
    EXPECT_EQ(top, 3);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(p->Calls.empty());
    EXPECT_EQ(w->Table.RecordCount(), 5);

    // An empty list: the table's own warning and nothing logged.
    Load(QStringLiteral("нет такой марки"));
    ASSERT_EQ(w->Table.RecordCount(), 0);
    // The action is disabled on an empty list, so the test calls Refusal directly to reach the
    // warning.
    EXPECT_FALSE(w->ActionRefusal->isEnabled());
    const QString before = w->MemoLog->toPlainText();
    port->Clear();
    w->Refusal();
    EXPECT_EQ(Warnings(), QStringList{QStringLiteral("Таблица пуста")});
    EXPECT_EQ(w->MemoLog->toPlainText(), before);
}
