// Documents that issue goods from lots: a lot received after the document's date is refused
// before anything is written, whatever document issues it; on or after the receipt it saves.
// The rule holds for plain SQL whatever a document's status, names the issue a receipt may not
// pass, and its two sides take turns on the lot.
#include "CashDocSave.h"
#include "InInvoiceDocument.h"
#include "InInvoiceSaver.h"
#include "InventoryFixture.h"
#include "IssueLots.h"
#include "LogFileUnit.h"
#include "OutInvoiceDocument.h"
#include "OutInvoiceSaver.h"
#include "zvWaitUnit1.h"

#include <QFile>
#include <gtest/gtest.h>
#include <functional>

namespace {

// On the inventory's stock (storage S): lots Early (goods "Ранний", received 2024-03-01) and
// Late (goods "Поздний", received 2024-03-10), a buyer, a sale reason and a return-to-supplier
// reason; the clock at 2024-03-20.
class stock_IssueLots : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        UserProgram()->SetID(7);
        dt::SetNowForTests(dt::EncodeDate(2024, 3, 20) + 0.5);
        Buyer = id(QStringLiteral("insert into orgs (name) values ('Покупатель') returning id"));
        Sale = id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) values ('01', 'Продажа', 0, 1) returning id"));
        Return = id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) values ('02', 'Возврат', 2, 1) returning id"));
        Early = receive(S, dt::EncodeDate(2024, 3, 1), 21, goods(QStringLiteral("Ранний")), 10, 1, QStringLiteral("E1"));
        Late = receive(S, dt::EncodeDate(2024, 3, 10), 22, goods(QStringLiteral("Поздний")), 10, 1, QStringLiteral("L1"));
        updateRegister();
    }
    qint64 goods(const QString &name)
    {
        return id(QStringLiteral("insert into goods (code, name, nds) values (:n, :n, 10) returning id"), {Variant(name)});
    }
    // The documents and rows stored (the number an invoice draws when it is made is not the save's).
    // What a save writes, table by table (count and sum of IDs): the documents and their rows,
    // the balances queue their rows feed, and the registers of marks and payments.
    std::string Snapshot()
    {
        QStringList parts;
        for (const char *table : {"out_invoices", "out_invoices_rows", "goods_balances_queue", "out_invoices_marks", "in_payments"})
            parts << QLatin1String(table) + QLatin1Char(' ')
                         + value(QStringLiteral("select count(*) || ':' || coalesce(sum(id), 0) from ") + QLatin1String(table)).toString();
        return parts.join(QLatin1Char('/')).toStdString();
    }

    // An outgoing invoice of the lots (one unit each) dated date: its error, empty when saved.
    QString SaveInvoice(DateTime date, qint64 reason, const std::vector<qint64> &lots, int lotWaitMs = 10000)
    {
        OutInvoiceDocument doc(dm.get());
        doc.IsAdmin = [] { return false; };
        doc.NoDialog = true;
        doc.IDStorage = S;
        doc.IDDocReason = reason;
        EXPECT_TRUE(doc.NewInvoice());
        doc.IDOrg = Buyer;
        doc.OnOrgChosen();
        doc.DateDoc = date;
        for (qint64 l : lots)
            doc.AddRow(l, RationalInit(1), Currency::fromDouble(12), false);
        OutInvoiceSaver saver(doc);
        saver.LotLockWaitMs = lotWaitMs;
        const bool saved = saver.SaveInvoice();
        const QString msg = doc.MSGResult;
        doc.CloseInvoice(true);
        return saved ? QString() : msg;
    }
    // A cash receipt of the lots (one unit each) on the day: its error, empty when saved.
    QString SaveReceipt(DateTime day, const std::vector<qint64> &lots, int lotWaitMs = 10000, WaitLink *link = nullptr)
    {
        dt::SetNowForTests(day + 0.5);
        TCashDocInput in;
        in.Storage = S;
        in.DocReason = Sale;
        in.CannotMinusOstat = dm->Ini()->CannotMinusOstat();
        in.LotLockWaitMs = lotWaitMs;
        for (qint64 l : lots) {
            TCashDocRow r;
            r.Id = l;
            r.IdGoods = value(QStringLiteral("select id_goods from in_invoices_rows where id = :id"), {Variant(l)}).toInt64();
            r.Quantity = 1;
            r.Price = Currency::fromDouble(12);
            in.Rows << r;
        }
        try {
            SaveCashDoc(in, link);
            return QString();
        } catch (const Exception &e) {
            return e.message();
        }
    }

    qint64 Buyer = 0, Sale = 0, Return = 0, Early = 0, Late = 0;
};

const QString kLate = QStringLiteral("Дата документа 09.03.2024 раньше даты прихода партии 10.03.2024 (товар \"Поздний\"). "
                                     "Измените дату документа или выберите другую партию.");

TEST_F(stock_IssueLots, ALotReceivedAfterTheDocumentsDateIsRefusedBeforeAnythingIsWritten)
{
    const DateTime before = dt::EncodeDate(2024, 3, 9), receipt = dt::EncodeDate(2024, 3, 10), after = dt::EncodeDate(2024, 3, 11);
    struct Case
    {
        const char *name;
        std::function<QString()> save;
        QString error;   // empty: saves
    };
    const Case cases[] = {
        {"invoice before the receipt", [&] { return SaveInvoice(before, Sale, {Late}); }, kLate},
        {"invoice, the late lot after an early one", [&] { return SaveInvoice(before, Sale, {Early, Late, Early}); }, kLate},
        {"invoice on the receipt's day", [&] { return SaveInvoice(receipt, Sale, {Late}); }, QString()},
        {"invoice after the receipt", [&] { return SaveInvoice(after, Sale, {Early, Late}); }, QString()},
        {"return to the supplier before the receipt", [&] { return SaveInvoice(before, Return, {Late}); }, kLate},
        {"return to the supplier on the receipt's day", [&] { return SaveInvoice(receipt, Return, {Late}); }, QString()},
        {"receipt before the receipt", [&] { return SaveReceipt(before, {Early, Late}); },
         QStringLiteral("Сохранение чека розницы: ") + kLate},
        {"receipt on the receipt's day", [&] { return SaveReceipt(receipt, {Late}); }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string was = Snapshot();
        EXPECT_EQ(c.save().toStdString(), c.error.toStdString());
        if (c.error.isEmpty())
            EXPECT_NE(Snapshot(), was);
        else
            EXPECT_EQ(Snapshot(), was) << "something was written";
    }
}

// More distinct lots than one statement's IN list holds (most of them naming no lot), the late
// one last.
TEST_F(stock_IssueLots, ManyLotsAreCheckedInChunks)
{
    std::vector<qint64> lots{Early};
    for (qint64 i = 1; i <= 1600; ++i)
        lots.push_back(Late + 1000 + i);
    lots.push_back(Late);
    fb::StatementSet st;
    std::unique_ptr<fb::Transaction> tr(uib::NewUIBTransaction(nullptr, db(), false, false));
    tr->StartTransaction();
    QString refused;
    try {
        stock::CheckIssueDates(tr.get(), st, dt::EncodeDate(2024, 3, 9), lots);
    } catch (const Exception &e) {
        refused = e.message();
    }
    EXPECT_EQ(refused, kLate);
    EXPECT_NO_THROW(stock::CheckIssueDates(tr.get(), st, dt::EncodeDate(2024, 3, 10), lots));
}

// With balances as a hard limit, a lot another attachment holds longer than the wait fails the
// outgoing save and the cash save with the Russian refusal naming the goods and the lot's
// series, the engine's text going to the lock log, and nothing of either is stored: the file
// read by isql-fb afterwards holds no document.
TEST_F(stock_IssueLots, ALotHeldLongerThanTheWaitFailsBothSavesAndStoresNothing)
{
    dm->Ini()->SetCannotMinusOstat(true);
    QFile::remove(GetLogFilesDir() + QStringLiteral("LotLocks.log"));
    std::unique_ptr<fb::Transaction> holder(uib::NewUIBTransaction(nullptr, Other(), true, false));
    holder->StartTransaction();
    uib::UIBExecSQLTr(QStringLiteral("update in_invoices_rows set price_out = price_out where id = :id"), {Variant(Early)}, holder.get());
    const DateTime day = dt::EncodeDate(2024, 3, 20);
    const std::string was = Snapshot();
    const QString invoice = SaveInvoice(day, Sale, {Early}, 300);
    const QString receipt = SaveReceipt(day, {Early}, 300);
    const QString held = QStringLiteral("Партия товара \"Ранний\" (серия E1) сейчас изменяется на другом рабочем месте. "
                                        "Повторите сохранение через несколько секунд.");
    EXPECT_EQ(invoice, held);
    EXPECT_EQ(receipt, QStringLiteral("Сохранение чека розницы: ") + held);
    QFile log(GetLogFilesDir() + QStringLiteral("LotLocks.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    EXPECT_EQ(lines.count("concurrent transaction number"), 2) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QByteArray::number(Early) + ": ")) << lines.toStdString();
    EXPECT_EQ(Snapshot(), was) << "something was written";
    holder->Rollback();
    holder.reset();
    const qint64 inventorySales = value(QStringLiteral("select count(*) from out_invoices")).toInt64();
    dm.reset();
    CloseAll();
    const QString counted = testdb::Isql(path(), QStringLiteral("set list on; select count(*) as docs from out_invoices;\n"));
    EXPECT_TRUE(counted.simplified().contains(QStringLiteral("DOCS %1").arg(inventorySales))) << counted.toStdString();
}

// The cash desk's saves share one kept attachment: a refused receipt leaves it for the next
// one, and one shut down from outside is replaced by the next save, which stores its receipt.
TEST_F(stock_IssueLots, CashSavesShareOneAttachmentThatALossOnlyReplaces)
{
    std::unique_ptr<TMyWait> wait(new TMyWait(QStringLiteral("Сохранение")));
    const std::shared_ptr<WaitLink> link = wait->Link();
    const DateTime day = dt::EncodeDate(2024, 3, 20), before = dt::EncodeDate(2024, 3, 9);
    auto attachmentOf = [&](const std::vector<qint64> &lots, DateTime on, bool saves) {
        EXPECT_EQ(SaveReceipt(on, lots, 10000, link.get()).isEmpty(), saves);
        return link->AttachmentID();
    };
    const qint64 first = attachmentOf({Early}, day, true);
    ASSERT_NE(first, 0);
    EXPECT_EQ(attachmentOf({Late}, before, false), first) << "a refused receipt gave up the attachment";
    EXPECT_EQ(attachmentOf({Early, Late}, day, true), first);
    uib::UIBExecSQL(QStringLiteral("delete from mon$attachments where mon$attachment_id = :a"), {Variant(first)}, Other());
    const std::string was = Snapshot();
    const qint64 replaced = attachmentOf({Late}, day, true);
    EXPECT_NE(replaced, first);
    EXPECT_NE(Snapshot(), was) << "the receipt after the loss was not stored";
    EXPECT_EQ(attachmentOf({Early}, day, true), replaced);
}

// A document whose status is 2 (being rewritten) counts in every balance as a saved one: moved
// before its lot's receipt by plain SQL it is refused with the rule's text, whatever its status
// and however the statements fall into transactions, and its date stays.
TEST_F(stock_IssueLots, ADocumentOfAnyStatusMovedBeforeItsLotsReceiptIsRefused)
{
    const qint64 sale = id(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, doc_status) "
                                          "values (7, '2024-03-12', :s, 1) returning id"),
                           {Variant(S)});
    exec(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr) "
                        "values (:o, :l, (select id_goods from in_invoices_rows where id = :l), 1, 1)"),
         {Variant(sale), Variant(Late)});
    struct Case
    {
        const char *name;
        int status;
        bool statusCommittedFirst;   // false: the status and the date in one transaction
    };
    const Case cases[] = {
        {"status 2 and the date in one transaction", 2, false},
        {"status 2 committed, the date in the next transaction", 2, true},
        {"status 0", 0, true},
        {"status 1", 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<fb::Transaction> tr(uib::NewUIBTransaction(nullptr, db(), true, false));
        tr->StartTransaction();
        uib::UIBExecSQLTr(QStringLiteral("update out_invoices set doc_status = :st where id = :id"), {Variant(c.status), Variant(sale)},
                          tr.get());
        if (c.statusCommittedFirst) {
            tr->Commit();
            tr->StartTransaction();
        }
        QString refused;
        try {
            uib::UIBExecSQLTr(QStringLiteral("update out_invoices set date_doc = '2024-03-09' where id = :id"), {Variant(sale)}, tr.get());
            tr->Commit();
        } catch (const Exception &e) {
            refused = e.message();
            tr->Rollback();
        }
        EXPECT_EQ(refused, kLate);
        EXPECT_EQ(value(QStringLiteral("select date_doc from out_invoices where id = :id"), {Variant(sale)}).toDateTime(),
                  dt::EncodeDate(2024, 3, 12));
        exec(QStringLiteral("update out_invoices set doc_status = 1, date_doc = '2024-03-12' where id = :id"), {Variant(sale)});
    }
}

// A receipt moved past an issue from its lot names the issue by its number; a cash receipt
// (no number of its own) by its cash-desk number, and one without either by its code.
TEST_F(stock_IssueLots, AReceiptMovedPastAnIssueNamesTheIssueByItsNumber)
{
    struct Case
    {
        Variant number, cashNumber;
        const char *named;   // %1: the issue's ID
    };
    const Case cases[] = {
        {Variant(5), Variant::null(), "документ № 5"},
        {Variant::null(), Variant(17), "чек № 17"},
        {Variant(6), Variant(18), "документ № 6"},
        {Variant::null(), Variant::null(), "документ с кодом %1"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString goodsName = QStringLiteral("Товар %1").arg(++n);
        SCOPED_TRACE(goodsName.toStdString());
        const qint64 lot = receive(S, dt::EncodeDate(2024, 3, 1), 40 + n, goods(goodsName), 5, 1, QString());
        const qint64 issue = id(QStringLiteral("insert into out_invoices (number_doc, cash_number_doc, date_doc, id_storage, doc_status) "
                                               "values (:n, :c, '2024-03-05', :s, 1) returning id"),
                                {c.number, c.cashNumber, Variant(S)});
        exec(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr) "
                            "values (:o, :l, (select id_goods from in_invoices_rows where id = :l), 1, 1)"),
             {Variant(issue), Variant(lot)});
        QString refused;
        try {
            exec(QStringLiteral("update in_invoices set date_doc = '2024-03-08' where id = (select id_in_invoices from in_invoices_rows "
                                "where id = :l)"),
                 {Variant(lot)});
        } catch (const Exception &e) {
            refused = e.message();
        }
        EXPECT_EQ(refused, QStringLiteral("Дата прихода 08.03.2024 позже даты расхода партии товара \"%1\", код партии %2 (%3 от 05.03.2024). "
                                          "Измените дату прихода или сначала дату расхода.")
                               .arg(goodsName)
                               .arg(lot)
                               .arg(QString::fromUtf8(c.named).replace(QStringLiteral("%1"), QString::number(issue))));
    }
}

// The two sides of the rule take turns on the lot. While another workstation's open transaction
// moves a receipt to a later day, a sale from its lot is refused in Russian as held (outgoing
// saver and cash desk after their wait, plain SQL at once); once the move is committed, by the
// rule. While another workstation's sale from a lot is open, moving the lot's receipt is refused
// as held (plain SQL, the incoming saver after its wait); once the sale is committed, by the rule
// naming it. A row the incoming saver writes held elsewhere is refused in Russian too, the
// engine's English text going to the lock log only. Nothing refused is stored.
TEST_F(stock_IssueLots, AnIssueAndAReceiptMovedPastItTakeTurnsOnTheLot)
{
    QFile::remove(GetLogFilesDir() + QStringLiteral("LotLocks.log"));
    const qint64 income = id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) values ('10', 'Приход', 0, 0) returning id"));
    auto receiptOf = [&](qint64 lot) { return value(QStringLiteral("select id_in_invoices from in_invoices_rows where id = :l"), {Variant(lot)}).toInt64(); };
    exec(QStringLiteral("update in_invoices set id_orgs = :o, id_doc_reasons = :r"), {Variant(Buyer), Variant(income)});
    const DateTime day = dt::EncodeDate(2024, 3, 20);
    auto sqlSale = [&](qint64 lot) {
        const qint64 out = id(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, doc_status) values (9, '2024-03-20', :s, 1) "
                                             "returning id"),
                              {Variant(S)});
        try {
            exec(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, quantity_dnmr) "
                                "values (:o, :l, (select id_goods from in_invoices_rows where id = :l), 1, 1)"),
                 {Variant(out), Variant(lot)});
            return QString();
        } catch (const Exception &e) {
            return e.message();
        }
    };
    auto sqlMove = [&](qint64 lot, const char *date) {
        try {
            exec(QStringLiteral("update in_invoices set date_doc = :d where id = :i"), {Variant(QString::fromLatin1(date)), Variant(receiptOf(lot))});
            return QString();
        } catch (const Exception &e) {
            return e.message();
        }
    };
    auto saverMove = [&](qint64 lot, DateTime date) {
        InInvoiceDocument doc(dm.get());
        doc.NoDialog = true;
        doc.IsAdmin = [] { return true; };
        doc.OpenInvoice(receiptOf(lot), 0);
        doc.DateDoc = date;
        InInvoiceSaver saver(doc);
        saver.LotLockWaitMs = 300;
        const bool saved = saver.Save();
        const QString msg = doc.MSGResult;
        doc.CloseInvoice(true);
        return saved ? QString() : msg;
    };
    const QString lateHeld = QStringLiteral("Партия товара \"Поздний\" (серия L1) сейчас изменяется на другом рабочем месте. "
                                            "Повторите сохранение через несколько секунд.");
    {
        // Late's receipt moved to the 25th in another workstation's open transaction.
        std::unique_ptr<fb::Transaction> mover(uib::NewUIBTransaction(nullptr, Other(), true, false));
        mover->StartTransaction();
        uib::UIBExecSQLTr(QStringLiteral("update in_invoices set date_doc = '2024-03-25' where id = :i"), {Variant(receiptOf(Late))},
                          mover.get());
        const std::string was = Snapshot();
        EXPECT_EQ(SaveInvoice(day, Sale, {Late}, 300), lateHeld);
        EXPECT_EQ(SaveReceipt(day, {Late}, 300), QStringLiteral("Сохранение чека розницы: ") + lateHeld);
        EXPECT_EQ(Snapshot(), was) << "something was written";
        EXPECT_EQ(sqlSale(Late), lateHeld);
        mover->Commit();
        const QString rule = QStringLiteral("Дата документа 20.03.2024 раньше даты прихода партии 25.03.2024 (товар \"Поздний\"). "
                                            "Измените дату документа или выберите другую партию.");
        EXPECT_EQ(SaveInvoice(day, Sale, {Late}, 300), rule);
        EXPECT_EQ(sqlSale(Late), rule);
    }
    {
        // A sale from Early open in another workstation's transaction.
        std::unique_ptr<fb::Transaction> seller(uib::NewUIBTransaction(nullptr, Other(), true, false));
        seller->StartTransaction();
        const qint64 out = uib::UIBExecSQLTr(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, doc_status) "
                                                            "values (31, '2024-03-05', :s, 1) returning id"),
                                             {Variant(S)}, seller.get())
                               .toInt64();
        uib::UIBExecSQLTr(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                         "quantity_dnmr) values (:o, :l, (select id_goods from in_invoices_rows where id = :l), 1, 1)"),
                          {Variant(out), Variant(Early)}, seller.get());
        const QString earlyHeld = QStringLiteral("Партия товара \"Ранний\" (серия E1) сейчас изменяется на другом рабочем месте. "
                                                 "Повторите сохранение через несколько секунд.");
        EXPECT_EQ(sqlMove(Early, "2024-03-08"), earlyHeld);
        EXPECT_EQ(saverMove(Early, dt::EncodeDate(2024, 3, 8)), earlyHeld);
        seller->Commit();
        const QString rule = QStringLiteral("Дата прихода 08.03.2024 позже даты расхода партии товара \"Ранний\" серии E1 (документ № 31 "
                                            "от 05.03.2024). Измените дату прихода или сначала дату расхода.");
        EXPECT_EQ(sqlMove(Early, "2024-03-08"), rule);
        EXPECT_EQ(saverMove(Early, dt::EncodeDate(2024, 3, 8)), rule);
        EXPECT_EQ(value(QStringLiteral("select date_doc from in_invoices where id = :i"), {Variant(receiptOf(Early))}).toDateTime(),
                  dt::EncodeDate(2024, 3, 1));
    }
    {
        // Early's card held by another workstation while the incoming saver writes it.
        std::unique_ptr<fb::Transaction> holder(uib::NewUIBTransaction(nullptr, Other(), true, false));
        holder->StartTransaction();
        uib::UIBExecSQLTr(QStringLiteral("update cards set seria = seria where id = (select id_cards from in_invoices_rows where id = :l)"),
                          {Variant(Early)}, holder.get());
        EXPECT_EQ(saverMove(Early, dt::EncodeDate(2024, 3, 2)),
                  QStringLiteral("Строки или партии документа сейчас изменяются на другом рабочем месте. Повторите сохранение через "
                                 "несколько секунд."));
        holder->Rollback();
        EXPECT_EQ(saverMove(Early, dt::EncodeDate(2024, 3, 2)), QString());
    }
    QFile log(GetLogFilesDir() + QStringLiteral("LotLocks.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("concurrent transaction number"));
}

} // namespace
