// The sending buttons of the outgoing marks list over the stand-in service on 127.0.0.1: their
// enabled states from the sender port, the drop-down defaults, and the direct acceptance of a
// whole invoice and of selected rows with the exchange history it leaves and the reloaded rows.
// The incoming list's notice acceptance and return to circulation through a registered port
// and the window's own dialogs.
#include "CheckMarksInStoragesUnit.h"
#include "TestDirs.h"
#include "CheckMarksOutExternalUnit.h"
#include "ConfirmMDLPWithdrawalUnit.h"
#include "DateEdit.h"
#include "MarkSendRun.h"
#include "MarksListsFixture.h"
#include "ModalSteps.h"
#include "Query702TypeAndODTUnit.h"
#include "ServiceRegistry.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>

// Presses the sending actions of the outgoing and incoming marks lists and checks the requests,
// the exchange history, the log and the rows shown afterwards. The fixture seeds one outgoing
// invoice with two marks; the incoming tests use the base fixture's rows or seed their own
// invoice. A run does not end with the trigger, so each test that sends waits until IsRunning
// turns false before reading results. Answers to questions and handlers for dialogs have to be set
// up before the action is triggered, because the window takes them during the run.
class MarkSendWindow : public MarksLists
{
protected:
    qint64 inv = 0;
    std::vector<qint64> marks;

    void SetUp() override
    {
        MarksLists::SetUp();
        // Drops the settings stored for the outgoing form, so that values left from another run do
        // not change its defaults.
        ini()->EraseSection(QStringLiteral("TCheckMarksOutExternalForm"));
        const MarksSeed s = seed();
        // Our organisation and the buyer get different system ids, SYS-OUR here and SYS-BUY with
        // the buyer's storage below.
        s.Exec(QStringLiteral("update orgs set mdlp_sys_id = 'SYS-OUR' where id = :id"), {Variant(org)});
        const qint64 st = s.Storage(QStringLiteral("P-S"), QString(), org);
        const qint64 buyer = s.Storage(QStringLiteral("P-BUY"), QStringLiteral("SYS-BUY"));
        const qint64 g = s.Goods(QStringLiteral("M9"));
        inv = s.OutInvoice(st, buyer, Reason(QStringLiteral("SALE"), 0));
        const qint64 row = s.OutRow(inv, s.Lot(st, g), g);
        // Both marks hang on the same invoice row and share their first 14 characters; only the
        // remaining 13 differ. Their ids are kept because the outgoing list selects rows by mark
        // id.
        marks = {s.OutMark(row, 0, QStringLiteral("046012345678930000000000001")),
                 s.OutMark(row, 0, QStringLiteral("04601234567893ABCDEFGHIJKLM"))};
    }
    // Loads the list and waits for the load to end, then lets queued events reach the widgets. A
    // failed ASSERT_TRUE leaves only this helper, not the calling test, so callers check the row
    // count or find a row themselves.
    static void Refresh(TMarksListForm &w)
    {
        w.findChild<QAction *>(QStringLiteral("ActionRefresh"))->trigger();
        ASSERT_TRUE(WaitUntil([&] { return !w.IsRunning(); }));
        QApplication::processEvents();
    }
    // Returns the documents sent so far as readable text: each request body is JSON whose
    // "document" field holds the text in base64. Nothing is cleared between runs, so the counts in
    // one test add up.
    QStringList Sent() const
    {
        QStringList out;
        for (const auto &r : service->Requests(QStringLiteral("/api/v1/documents/send"))) {
            const QJsonObject body = QJsonDocument::fromJson(r.Body).object();
            out << QString::fromUtf8(QByteArray::fromBase64(body.value(QStringLiteral("document")).toString().toLatin1()));
        }
        return out;
    }
    // Finds an action by its object name and gives null when there is none, so a misspelt name
    // shows up as a null pointer.
    static QAction *Act(QWidget &w, const char *name) { return w.findChild<QAction *>(QString::fromLatin1(name)); }
};

TEST_F(MarkSendWindow, ButtonsFollowThePortAndRunTheirDefaultItem)
{
    TCheckMarksOutExternalForm w;
    struct Case
    {
        const char *action;
        bool enabled;
    } cases[] = {{"ActionAcceptInvoice", true},      {"ActionAcceptInvoiceDT", true},   {"ActionAccept", true},
                 {"ActionAcceptDT", true},           {"ActionConfirmInvoice", true},    {"ActionConfirmSelectedDT", true},
                 {"ActionRefusal", true},            {"ActionAccept417Invoice", true},  {"ActionAccept417SelectedDT", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        QAction *a = Act(w, c.action);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->isEnabled(), c.enabled);
    }
    auto *accept = w.findChild<QToolButton *>(QStringLiteral("BtnAcceptInvoice"));
    auto *confirm = w.findChild<QToolButton *>(QStringLiteral("BtnConfirmInvoice"));
    ASSERT_TRUE(accept && confirm);
    EXPECT_EQ(accept->text(), QStringLiteral("Акцепт док."));
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_TRUE(confirm->isEnabled());
    // value(1) gives null when the menu is too short, so a missing item fails the comparison
    // instead of reading past the end of the list.
    EXPECT_EQ(accept->menu()->actions().value(1), Act(w, "ActionAcceptInvoiceDT"));
    EXPECT_EQ(w.pmMain->actions().value(0), Act(w, "ActionAccept"));
    EXPECT_TRUE(w.BtnChangeAccept->isEnabled());

    // A click on the button runs its default item: with the table closed it warns and sends nothing.
    int runs = 0;
    // Counts the triggers of the action itself, which shows that the button's click reaches it and
    // not merely that nothing was sent.
    QObject::connect(Act(w, "ActionAcceptInvoice"), &QAction::triggered, &w, [&] { ++runs; });
    accept->click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(MarkSendWindow, TheDirectAcceptanceGoesToTheServiceAndTheListReloads)
{
    auto *w = new TCheckMarksOutExternalForm;
    // A fixed clock lets the log line be compared with its exact time, 01/03/24 10:00:05.
    w->Clock = [] { return QDateTime(QDate(2024, 3, 1), QTime(10, 0, 5)); };
    w->resize(1400, 700);
    w->show();
    w->EditID_INVOICE->setText(QString::number(inv));
    Refresh(*w);
    ASSERT_EQ(w->Table.RecordCount(), 2);

    Act(*w, "ActionAcceptInvoice")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning(); }));
    QApplication::processEvents();
    // The whole invoice travels as one document, although it covers two marks.
    ASSERT_EQ(Sent().size(), 1);
    EXPECT_TRUE(Sent()[0].contains(QStringLiteral("action_id=\"415\"")));
    // The history is kept per mark: one document with two marks leaves two rows.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from out_invoices_marks_io where doc_type = '415'")), 2);
    const QString log = w->MemoLog->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("01/03/24 10:00:05: Отправка акцепта покупателю в накладной: ") + QString::number(inv)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(": Документ создан: "))) << log.toStdString();
    bool ticket = false;
    // Text and header must match in the same hint, so the two are compared together while going
    // through all the hints shown.
    for (const UiRecord &r : port->Records(UiRecord::ShowHint))
        ticket = ticket || (r.Text == QStringLiteral("Дождитесь тикета") && r.Header == QStringLiteral("Документ сформирован и отправлен"));
    EXPECT_TRUE(ticket);
    ASSERT_EQ(w->Table.RecordCount(), 2);
    // The test has not refreshed the list since sending, so these values can only come from the
    // window's own reload after the run.
    for (w->Table.First(); !w->Table.Eof(); w->Table.Next()) {
        EXPECT_EQ(Cell(w->Table, "SENT_TYPE_NAME"), QStringLiteral("Прямой акцепт"));
        EXPECT_EQ(Cell(w->Table, "IO_LAST_DOC_TYPE"), QStringLiteral("415"));
        EXPECT_EQ(Cell(w->Table, "IO_LAST_DOC_TYPE_NAME"), QStringLiteral("Отгрузка ЛП со склада"));
    }
    EXPECT_TRUE(w->grab().save(vex::test::PictureDir() + QStringLiteral("/marks_outgoing_sent.png")));

    // The same two marks selected and accepted row by row: one request each (the question on a
    // requested mark answered OK).
    for (qint64 m : marks)
        w->SetRowSelected(QString::number(m), true);
    // Both marks already have a request from the first part, so the window asks before sending
    // again. The OK answers are queued ahead of the trigger.
    for (int k = 0; k < 4; ++k)
        port->PushAnswer(mrConfirmOk);
    Act(*w, "ActionAccept")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning(); }));
    // One document from the whole invoice plus one for each of the two selected marks makes three.
    EXPECT_EQ(Sent().size(), 3);
    w->close();
    delete w;
}

TEST_F(MarkSendWindow, IncomingButtonsFollowTheDefaultPort)
{
    TCheckMarksInStoragesForm w;
    // Every scheme the client sends is enabled, the unpacking (912) too.
    const char *actions[] = {"ActionAccept", "ActionAcceptOperDT", "ActionAcceptInvoice", "ActionAcceptInvoiceOperDT",
                             "ActionConfirmInvoice", "ActionConfirmInvoiceDT", "ActionConfirmSelected", "ActionConfirmSelectedDT",
                             "Action702Invoice", "Action702InvoiceDT", "Action702InvoiceType", "Action702Selected",
                             "Action702SelectedDT", "Action702SelectedType", "Action391Invoice", "Action391InvoiceDT",
                             "Action391Selected", "Action391SelectedDT", "ActionRefusal", "ActionRefusalDT", "ActionUNpackSSCC",
                             "ActionUNPACKSSCCDT"};
    for (const char *a : actions) {
        SCOPED_TRACE(a);
        // Stops the test on a missing action, because the next line dereferences the pointer.
        ASSERT_NE(Act(w, a), nullptr);
        EXPECT_TRUE(Act(w, a)->isEnabled());
    }
    EXPECT_TRUE(w.BtnChangeAccept->isEnabled());
    // The tool bar's sending buttons in order, the scheme change before "Разобрать".
    QStringList order;
    // Buttons with a menu are recognised through their tool button widget. The scheme change has
    // no such menu and is matched by its action pointer; whatever else stands on the bar is
    // skipped, so the list keeps the bar's order.
    for (QAction *a : w.ToolBar->actions()) {
        if (auto *b = qobject_cast<QToolButton *>(w.ToolBar->widgetForAction(a)); b && b->menu())
            order << b->text();
        else if (a == w.BtnChangeAccept)
            order << a->text();
    }
    EXPECT_EQ(order, (QStringList{"Акцепт док.", "Акцепт", "702 (док.)", "702 (1)", "Принять док.", "Принять", "Отказ", "391(док.)",
                                  "391(1)", "Смена типа", "Разобрать"}));
    auto *b702 = w.findChild<QToolButton *>(QStringLiteral("Btn702Invoice"));
    ASSERT_NE(b702, nullptr);
    EXPECT_TRUE(b702->isEnabled());
    QStringList items;
    // Object names are compared here, not captions: the plain action comes first, then the choice
    // of kind, then the variant with a date.
    for (QAction *a : b702->menu()->actions())
        items << a->objectName();
    EXPECT_EQ(items, (QStringList{"Action702Invoice", "Action702InvoiceType", "Action702InvoiceDT"}));
    QStringList popup;
    // Only the first three items are pinned; the rest of the popup may change without failing this
    // test.
    for (QAction *a : w.pmMain->actions().mid(0, 3))
        popup << a->text();
    EXPECT_EQ(popup, (QStringList{"Послать обратный акцепт поставщику по выбранной позиции",
                                  "Подтверждение прямого акцепта от поставщика (одна позиция или выделенные) (701)",
                                  "Отказ по выбранной позиции"}));
}

namespace {

// A port that offers every routine and records the calls.
struct EveryRoutine : IMdlpSenders
{
    std::vector<MdlpSendCall> Calls;
    // Saying yes to every routine leaves no sending button disabled for want of a scheme.
    bool Offers(MdlpRoutine) const override { return true; }
    // Keeps the call and answers with an id made from the number of calls held: the first gets
    // doc-1, the second doc-2. Clearing Calls starts the numbering again.
    QString Send(const MdlpSendCall &c, TMyWait *) override
    {
        Calls.push_back(c);
        return QStringLiteral("doc-") + QString::number(Calls.size());
    }
};

} // namespace

TEST_F(MarkSendWindow, IncomingRunsOfARegisteredPortAskTheWindowsDialogs)
{
    TCheckMarksInStoragesForm w;
    w.Clock = [] { return QDateTime(QDate(2024, 3, 1), QTime(10, 0, 5)); };
    w.resize(1400, 700);
    w.show();
    // The port registered later: the states follow at the next load.
    auto senders = std::make_shared<EveryRoutine>();
    RegisterService<IMdlpSenders>(senders);
    // The registry outlives the test, so the port is removed by a destructor. This also works when
    // an ASSERT leaves the test early, and it happens before the window is destroyed, as this
    // object is declared later.
    struct Unregister
    {
        ~Unregister() { ServiceRegistry::instance().Unregister<IMdlpSenders>(); }
    } unregister;
    w.EditID_INVOICE->setText(QString::number(I1));
    Refresh(w);
    for (const char *a : {"Action702Invoice", "Action702InvoiceType", "Action702SelectedDT", "Action391Invoice", "Action391SelectedDT",
                          "ActionAccept", "ActionUNPACKSSCCDT"}) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(Act(w, a)->isEnabled());
    }
    EXPECT_TRUE(w.findChild<QToolButton *>(QStringLiteral("Btn391Selected"))->isEnabled());

    // "702 (1)" by kind over two selected marks: the dialog once, its third item for both.
    w.SetRowSelected(Key(R1, M1), true);
    w.SetRowSelected(Key(R1, M2), true);
    // Starts as true so that the check for false passes only if the dialog really opened and its
    // date edit was disabled.
    bool dateEnabled = true;
    // The handler is set before the trigger because the modal dialog holds up the run until
    // someone presses its button.
    OnModal<TQuery702TypeAndODTForm>([&](TQuery702TypeAndODTForm *d) {
        dateEnabled = d->EditDate->isEnabled();
        d->EditReceiveType->setCurrentIndex(2);
        d->BtnOk->click();
    });
    Act(w, "Action702SelectedType")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !w.IsRunning(); }));
    EXPECT_FALSE(dateEnabled);
    // Two selected marks give two calls, yet the dialog was answered only once.
    ASSERT_EQ(senders->Calls.size(), 2u);
    for (const MdlpSendCall &c : senders->Calls) {
        EXPECT_EQ(c.Routine, MdlpRoutine::In702);
        // The chosen index counts from 0 and the kind sent from 1: index 2 goes out as 3.
        EXPECT_EQ(c.ReceiveType, 3);
        // With the date edit disabled the operation date stays at zero.
        EXPECT_EQ(c.OperDT, DateTime(0));
    }

    // "391(док.)" on the current row: the reason dialog with the text for a delivery, its fourth item.
    senders->Calls.clear();
    // Find makes this mark's row the current one, which the button below works from.
    ASSERT_TRUE(Find(w.Table, Key(R1, M1)));
    QString label;
    OnModal<TMDLPQueryWithdrawalReasonForm>([&](TMDLPQueryWithdrawalReasonForm *d) {
        // The caption is copied while the dialog is open, so it can be compared after the run.
        label = d->LabCap->text();
        d->EditWithdrawalType->setCurrentIndex(3);
        d->BtnOk->click();
    });
    port->PushAnswer(mrConfirmOk); // the mark was never requested
    w.findChild<QToolButton *>(QStringLiteral("Btn391Invoice"))->click();
    ASSERT_TRUE(WaitUntil([&] { return !w.IsRunning(); }));
    EXPECT_EQ(label, QStringLiteral("Основание в приходе не является возвратным,\r\nнеобходимо указать причину вывода из оборота вручную"));
    ASSERT_EQ(senders->Calls.size(), 1u);
    EXPECT_EQ(senders->Calls[0].Routine, MdlpRoutine::In391);
    // The call is for the document, so its ID is that of the invoice and not of the row or the
    // mark, and one call is enough.
    EXPECT_TRUE(senders->Calls[0].ByDocument);
    EXPECT_EQ(senders->Calls[0].ID, I1);
    // The fourth item has index 3 and goes out as the code "4".
    EXPECT_EQ(senders->Calls[0].ReasonCode, QStringLiteral("4"));
    EXPECT_TRUE(w.MemoLog->toPlainText().contains(QStringLiteral("01/03/24 10:00:05: Отправка повторного ввода (391) в МДЛП на накладную: ")));
    EXPECT_TRUE(w.grab().save(vex::test::PictureDir() + QStringLiteral("/marks_incoming_391.png")));
}

TEST_F(MarkSendWindow, TheReverseAcceptanceOfAnIncomingInvoiceGoesToTheService)
{
    // An invoice of our storage (its organisation signs) from the supplier, two marks at 110.
    const MarksSeed s = seed();
    // The sender's system id is set here as well, since this fixture's outgoing set-up is not what
    // this test relies on.
    s.Exec(QStringLiteral("update orgs set mdlp_sys_id = 'SYS-OUR' where id = :id"), {Variant(org)});
    const qint64 st = s.Storage(QStringLiteral("P-IN"), QString(), org);
    const qint64 in = Invoice(st, SUP, reason, 42);
    const qint64 row = Row(in, goods, 1);
    s.Exec(QStringLiteral("update in_invoices_rows set price = 110 where id = :id"), {Variant(row)});
    // Two marks on one row, so that one document can be told from one document per mark.
    const qint64 m1 = Mark(row, QStringLiteral("046012345678930000000000011"), QString(), QString(), 0);
    const qint64 m2 = Mark(row, QStringLiteral("046012345678930000000000012"), QString(), QString(), 0);

    auto *w = new TCheckMarksInStoragesForm;
    w->Clock = [] { return QDateTime(QDate(2024, 3, 1), QTime(10, 0, 5)); };
    w->resize(1400, 700);
    w->show();
    w->EditID_INVOICE->setText(QString::number(in));
    Refresh(*w);
    ASSERT_EQ(w->Table.RecordCount(), 2);
    ASSERT_TRUE(Act(*w, "ActionAcceptInvoice")->isEnabled());
    Act(*w, "ActionAcceptInvoice")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning(); }));
    QApplication::processEvents();
    const QStringList sent = Sent();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].contains(QStringLiteral("<receive_order action_id=\"416\">")));
    // The id given to the document is read from the history of the first mark. The count below
    // then requires both marks to carry it, which shows that they went out together.
    const QString id = s.Value(QStringLiteral("select max(document_id) from in_invoices_marks_io where id_in_invoices_marks = :m"),
                               {Variant(m1)})
                           .toString();
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from in_invoices_marks_io where doc_type = '416' and document_id = '") + id + "'"), 2);
    const QString log = w->MemoLog->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Документ создан: ") + id)) << log.toStdString();
    ASSERT_EQ(w->Table.RecordCount(), 2);
    for (w->Table.First(); !w->Table.Eof(); w->Table.Next())
        EXPECT_EQ(Cell(w->Table, "SENT_TYPE_NAME"), QStringLiteral("Обратный акцепт"));
    // The second mark is needed in the database but its id is not used, so this only keeps the
    // compiler quiet.
    Q_UNUSED(m2);
    // A picture for a person to look at: VEX_SCREENSHOT_DIR names the folder.
    const QString dir = qEnvironmentVariable("VEX_SCREENSHOT_DIR");
    // Without the variable the folder name is empty and the picture is skipped.
    if (!dir.isEmpty()) {
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(QStringLiteral("marks_incoming_416.png")), "PNG"));
    }

    // A transfer row in a 416 run (from another storage of the same organisation) goes to the
    // move between our places; that organisation has no credentials, so nothing is sent.
    const qint64 transfer = Reason(QStringLiteral("TR"), 1);
    // The second storage sits under the parent H and has its own place id, which makes the
    // delivery a move inside one organisation.
    const qint64 s2 = s.Id(QStringLiteral("insert into orgs (name, is_storage, id_parent_org, mdlp_storage_id) values ('S2', 1, :h, "
                                          "'S2-PLACE') returning id"),
                           {Variant(H)});
    // The base fixture's invoice is turned into a transfer from that storage. This has to happen
    // before the refresh, because the window works on the rows it loaded.
    s.Exec(QStringLiteral("update in_invoices set id_doc_reasons = :r, id_orgs = :o where id = :id"),
           {Variant(transfer), Variant(s2), Variant(I1)});
    w->EditID_INVOICE->setText(QString::number(I1));
    Refresh(*w);
    ASSERT_TRUE(Find(w->Table, Key(R1, M1)));
    // Queued before the trigger, so that the questions on marks never requested do not stop the
    // run.
    port->PushAnswer(mrConfirmOk);
    port->PushAnswer(mrConfirmOk);
    Act(*w, "ActionAcceptInvoice")->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning(); }));
    // The name in the log line shows which path the row took: the 431 move, not the 416 acceptance
    // the button stands for.
    EXPECT_TRUE(w->MemoLog->toPlainText().contains(QStringLiteral("Ошибка (MDLPOutCome431): ")))
        << w->MemoLog->toPlainText().toStdString();
    // Still the one document from the first part of the test, as the requests were not cleared.
    EXPECT_EQ(Sent().size(), 1);
    w->close();
    delete w;
}
