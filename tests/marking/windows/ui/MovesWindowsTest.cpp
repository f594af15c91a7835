// The four lists of moves, destruction, write-offs and withdrawals outside the cash register as
// windows: captions and sending buttons by object name; the whole-invoice move sent to the
// stand-in service on 127.0.0.1 and the list reloaded (with its picture); the incoming list's
// unpacking sent through the default port.
#include "CheckMarksInStoragesUnit.h"
#include "CheckMarksOutDestructionUnit.h"
#include "CheckMarksOutInternalUnit.h"
#include "CheckMarksOutWithdrawalUnit.h"
#include "CheckMarksOutWithdrawalWOKKTUnit.h"
#include "MarksListsFixture.h"

#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <memory>

namespace {

// Each posted body is JSON whose "document" field holds the XML in base64, so the helper undoes
// both layers and returns the texts in the order of the requests. A body that is not JSON yields
// an empty string rather than being dropped, so the size of the list stays the number of requests
// sent.
QStringList movesSent(const MdlpStandIn &service)
{
    QStringList out;
    for (const auto &r : service.Requests(QStringLiteral("/api/v1/documents/send"))) {
        const QJsonObject body = QJsonDocument::fromJson(r.Body).object();
        out << QString::fromUtf8(QByteArray::fromBase64(body.value(QStringLiteral("document")).toString().toLatin1()));
    }
    return out;
}

// Reloads the list and returns once it can be read. Triggering the action only starts the load, so
// the helper polls IsRunning and then lets queued events through. It has to return void because
// ASSERT_TRUE leaves the function with a plain return; on a timeout that ends the helper and marks
// the test as failed.
void movesRefresh(TMarksListForm &w)
{
    w.findChild<QAction *>(QStringLiteral("ActionRefresh"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !w.IsRunning(); }));
    QApplication::processEvents();
}

} // namespace

class MovesWindows : public MarksLists
{
};

TEST_F(MovesWindows, EachListHasItsCaptionAndTwoSendingButtons)
{
    // Each case holds a factory rather than a window, so a window is built only in its own pass
    // and the unique_ptr destroys it before the next one is made.
    const struct
    {
        std::function<TMarksListForm *()> make;
        const char *caption, *invoiceButton, *rowButton;
    } cases[] = {
        {[] { return new TCheckMarksOutInternalForm; }, "Марки в расходных документах (перебросы)", "Переброс док.", "Переброс"},
        {[] { return new TCheckMarksOutDestructionForm; }, "Марки в расходных документах для уничтожения", "Передача", "Передача 1"},
        {[] { return new TCheckMarksOutWithdrawalForm; }, "Марки в расходных документах (списания)", "Списание док.", "Списание"},
        {[] { return new TCheckMarksOutWithdrawalWOKKTForm; }, "Марки в расходных документах, отличных от кассового чека",
         "Отправка док.", "Отправка"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        std::unique_ptr<TMarksListForm> w(c.make());
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.caption));
        auto *inv = w->findChild<QToolButton *>(QStringLiteral("BtnAcceptInvoice"));
        auto *row = w->findChild<QToolButton *>(QStringLiteral("BtnAccept"));
        ASSERT_TRUE(inv && row);
        EXPECT_EQ(inv->text(), QString::fromUtf8(c.invoiceButton));
        EXPECT_EQ(row->text(), QString::fromUtf8(c.rowButton));
        // The windows are neither shown nor loaded here, so the four actions have to be enabled
        // straight from the constructor. The result of findChild is dereferenced at once: a
        // renamed action ends the test with a crash, not with a failed expectation.
        for (const char *a : {"ActionAcceptInvoice", "ActionAcceptInvoiceDT", "ActionAccept", "ActionAcceptDT"})
            EXPECT_TRUE(w->findChild<QAction *>(QString::fromLatin1(a))->isEnabled()) << a;
        EXPECT_EQ(w->findChild<QAction *>(QStringLiteral("BtnChangeAccept")), nullptr);
    }
}

TEST_F(MovesWindows, TheWholeMoveGoesToTheServiceAndTheListReloads)
{
    // Two places of the fixture's organisation, which signs; one transfer with two marks.
    const MarksSeed s = seed();
    s.Exec(QStringLiteral("update orgs set mdlp_sys_id = 'SYS-OUR' where id = :id"), {Variant(org)});
    const qint64 from = s.Storage(QStringLiteral("P-FROM"), QString(), org);
    const qint64 to = s.Storage(QStringLiteral("P-TO"), QString(), org);
    const qint64 inv = s.OutInvoice(from, to, Reason(QStringLiteral("TR"), 1));
    const qint64 row = s.OutRow(inv, R1, goods);
    // Both marks hang on the same invoice row. That is why the list must show two records, while
    // the service must still get a single document for the whole invoice.
    s.OutMark(row, 0, QStringLiteral("046012345678930000000000021"));
    s.OutMark(row, 0, QStringLiteral("046012345678930000000000022"));

    auto *w = new TCheckMarksOutInternalForm;
    // The fixed clock keeps whatever the window takes from Clock independent of the day the test
    // runs.
    w->Clock = [] { return QDateTime(QDate(2024, 3, 1), QTime(10, 0, 5)); };
    w->resize(1400, 700);
    w->show();
    // The invoice number has to be in its field before the reload, which uses it to narrow the
    // list to the two marks seeded above.
    w->EditID_INVOICE->setText(QString::number(inv));
    movesRefresh(*w);
    ASSERT_EQ(w->Table.RecordCount(), 2);

    w->findChild<QToolButton *>(QStringLiteral("BtnAcceptInvoice"))->click();
    // The click returns while the sending is still going on. Requests, log and table are read only
    // after the run has ended and its queued events have been handled.
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning(); }));
    QApplication::processEvents();
    const QStringList sent = movesSent(*service);
    // One document is expected for two marks; a document per mark would give 2. If the count
    // differs, the window's log is printed, since it tells what the run did.
    ASSERT_EQ(sent.size(), 1) << w->MemoLog->toPlainText().toStdString();
    EXPECT_TRUE(sent[0].contains(QStringLiteral("<move_place action_id=\"431\">")));
    EXPECT_TRUE(sent[0].contains(QStringLiteral("<subject_id>P-FROM</subject_id>")));
    EXPECT_TRUE(sent[0].contains(QStringLiteral("<receiver_id>P-TO</receiver_id>")));
    EXPECT_TRUE(w->MemoLog->toPlainText().contains(QStringLiteral("Отправка запроса на переброс в накладной: ") + QString::number(inv)));
    // Reloaded: both rows show the move as their last document.
    ASSERT_EQ(w->Table.RecordCount(), 2);
    // The loop moves the table's own cursor, and Cell reads the row the cursor stands on. The
    // count is asserted first because an empty table would pass the loop without checking
    // anything.
    for (w->Table.First(); !w->Table.Eof(); w->Table.Next())
        EXPECT_EQ(Cell(w->Table, "IO_LAST_DOC_TYPE"), QStringLiteral("431"));
    EXPECT_TRUE(w->grab().save(MarkingShotDir() + QStringLiteral("marks_out_internal_431.png"), "PNG"));
    w->close();
    delete w;
}

TEST_F(MovesWindows, TheIncomingListUnpacksABox)
{
    // The head organisation H signs with the fixture's credentials.
    const MarksSeed s = seed();
    // The credentials are copied inside the database by subselects, so the test never handles
    // their values. The parameter :o occurs twice in the text but is given once; the values follow
    // as org for :o and H for :h.
    s.Exec(QStringLiteral("update orgs set mdlp_client_id = (select mdlp_client_id from orgs where id = :o), mdlp_client_secret = "
                          "(select mdlp_client_secret from orgs where id = :o) where id = :h"),
           {Variant(org), Variant(H)});
    ini()->SetMDLPThumbprint(H, certs().RsaThumbprint);
    const QString base = QStringLiteral("/api/v1/reestr/sscc/") + sscc3;
    // Both answers must be scripted before the unpacking is triggered, as it asks the service
    // about the box. The hierarchy names the box itself under "down" and nothing under "up", so
    // the box lies in no larger one.
    service->Script(base + "/hierarchy",
                    Answer(200, QJsonDocument(QJsonObject{{"up", QJsonArray{}},
                                                          {"down", QJsonArray{QJsonObject{{"sscc", sscc3},
                                                                                          {"release_date", "2024-01-10T09:00:00Z"},
                                                                                          {"system_subj_id", "S1-PLACE"}}}}})
                                    .toJson()));
    // The box holds one mark, with "total" matching the single entry. This is the mark that the
    // final count expects under M3.
    service->Script(base + "/sgtins",
                    Answer(200, QJsonDocument(QJsonObject{{"total", 1},
                                                          {"entries", QJsonArray{QJsonObject{{"sgtin", "046012345678930000000000031"},
                                                                                             {"sys_id", "S1-PLACE"}}}}})
                                    .toJson()));

    auto *w = new TCheckMarksInStoragesForm;
    w->resize(1400, 700);
    w->show();
    w->EditID_INVOICE->setText(QString::number(I1));
    movesRefresh(*w);
    ASSERT_TRUE(Find(w->Table, Key(R1, M3)));
    w->findChild<QAction *>(QStringLiteral("ActionUNpackSSCC"))->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !w->IsRunning(); }));
    const QStringList sent = movesSent(*service);
    // The two look-ups of the box go to other addresses and are not counted here; only what was
    // posted to the sending address is.
    ASSERT_EQ(sent.size(), 1) << w->MemoLog->toPlainText().toStdString();
    EXPECT_TRUE(sent[0].contains(QStringLiteral("<unit_unpack action_id=\"912\">")));
    EXPECT_TRUE(sent[0].contains(QStringLiteral("<sscc>") + sscc3 + QStringLiteral("</sscc>")));
    // The box's content now hangs under it.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from in_invoices_marks where id_parent = ") + QString::number(M3)), 1);
    w->close();
    delete w;
}
