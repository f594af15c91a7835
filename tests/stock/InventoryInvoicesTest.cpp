// Applying a counted inventory sheet: the shortages leave on one outgoing invoice from their
// lots, the surpluses come in on one incoming invoice as new lots, both saved by the savers and
// linked to the sheet in one unit of work, after which every lot's balance is the counted one,
// whatever was sold while the sheet was counted; a second run, a sheet still counted, a missing
// reason, a refused save and a failure between the two saves are refusals that write nothing;
// two workstations pressing at once make one pair.
#include "InventoryFixture.h"
#include "InventoryInvoices.h"
#include "InventorySheet.h"
#include "InInvoiceDocument.h"
#include "CashDocSave.h"
#include "MyDBIniFile.h"
#include "Exceptions.h"
#include "FbClient.h"

#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

#include <utility>

namespace {

// The inventory's stock with the clock at the sheet's day; a sheet of storage S (lots L1 with
// 2 and L3 with 7/2) counted as L1 1/2 (a shortage of 3/2), L3 4 (a surplus of 1/2), and a row
// added by hand for goods G2 with nothing booked and 3 counted.
class stock_InventoryInvoices : public InventoryTest
{
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        UserProgram()->SetID(7);
        OutReason = id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) "
                                      "values ('НД', 'Недостача по инвентаризации', 0, 1) returning id"));
        InReason = id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_in) "
                                     "values ('ИЗ', 'Излишки по инвентаризации', 0, 1) returning id"));
        G2 = id(QStringLiteral("insert into goods (code, name, units, nds) values ('G2', 'Бинт стерильный 7х14', 'шт', 10) returning id"));
        TInventorySheet sheet(dm.get());
        InventoryParams p;
        p.IDStorage = S;
        Sheet = sheet.Create(p);
        count(L1, 1, 2);
        count(L3, 4, 1);
        exec(QStringLiteral("insert into inventories_rows (id_inventories, id_goods, name, seria, shelf_life, barcode, id_producers, "
                            "price, nds, price_in, nds_in, balance, balance_real) values (:s, :g, 'Бинт стерильный 7х14', 'Б-77', "
                            "'2027-05-31', '4600000000777', :p, 55.5, 10, 30, 10, 0, 3)"),
             {Variant(Sheet), Variant(G2), Variant(producer)});
        close();
    }
    // Counting over: the sheet's status "Закрыто".
    void close(int status = 1)
    {
        exec(QStringLiteral("update inventories set doc_status = :st where id = :s"), {Variant(status), Variant(Sheet)});
    }
    // A lot's row of the sheet left uncounted.
    void uncount(qint64 lot)
    {
        exec(QStringLiteral("update inventories_rows set balance_real = null, balance_real_dnmr = null "
                            "where id_inventories = :s and id_in_invoices_rows = :l"),
             {Variant(Sheet), Variant(lot)});
    }
    // The lots' balances from the documents, whatever the register holds.
    double nowOf(qint64 lot)
    {
        return value(QStringLiteral("select cast(balance as double precision) / coalesce(nullif(balance_dnmr, 0), 1) "
                                    "from get_balances(:l, cast('3000-01-01' as timestamp))"),
                     {Variant(lot)})
            .toDouble();
    }
    void setReasons(const QString &out, const QString &in)
    {
        dm->Ini()->SetInventarrsOsnov(out);
        dm->Ini()->SetInventarPROsnov(in);
    }
    void count(qint64 lot, qint64 num, int den)
    {
        exec(QStringLiteral("update inventories_rows set balance_real = :n, balance_real_dnmr = :d "
                            "where id_inventories = :s and id_in_invoices_rows = :l"),
             {Variant(num), Variant(den), Variant(Sheet), Variant(lot)});
    }
    // A lot's balance now as "n/d".
    QString balance(qint64 lot)
    {
        return value(QStringLiteral("select balance || '/' || coalesce(balance_dnmr, 1) from get_balances(:l)"), {Variant(lot)})
            .toString();
    }
    double balanceOf(qint64 lot)
    {
        return value(QStringLiteral("select cast(balance as double precision) / coalesce(nullif(balance_dnmr, 0), 1) "
                                    "from get_balances(:l)"),
                     {Variant(lot)})
            .toDouble();
    }
    // Everything the apply writes, as counts.
    QString snapshot()
    {
        return value(QStringLiteral("select (select count(*) from out_invoices) || '/' || (select count(*) from out_invoices_rows) || '/' "
                                    "|| (select count(*) from in_invoices) || '/' || (select count(*) from in_invoices_rows) || '/' "
                                    "|| (select count(*) from inventories_invoices) from rdb$database"))
            .toString();
    }
    qint64 OutReason = 0, InReason = 0, G2 = 0, Sheet = 0;
};

TEST_F(stock_InventoryInvoices, ShortagesLeaveSurplusesComeInAndTheBooksEqualTheCount)
{
    // The outgoing reason by its ID, the incoming one as an older setting holds it, by its code.
    setReasons(QString::number(OutReason), QStringLiteral("ИЗ"));
    TInventoryInvoices apply(dm.get(), Sheet);
    apply.NoDialog = true;
    ASSERT_TRUE(apply.Run()) << apply.MSGResult.toStdString();
    ASSERT_NE(apply.OutID, 0);
    ASSERT_NE(apply.InID, 0);

    // The outgoing invoice: one row of L1 at the lot's sale price, dated and reasoned, saved.
    const fb::VarArr out = uib::UIBQueryValuesDB(QStringLiteral("select id_doc_reasons, id_storage, date_doc, doc_status, number_doc "
                                                                "from out_invoices where id = :id"),
                                                 {Variant(apply.OutID)}, db());
    EXPECT_EQ(out[0].toInt64(), OutReason);
    EXPECT_EQ(out[1].toInt64(), S);
    EXPECT_EQ(out[2].toDateTime(), dt::EncodeDate(2024, 3, 10));
    EXPECT_EQ(out[3].toInt64(), 1);
    EXPECT_FALSE(out[4].isNullOrEmpty());
    EXPECT_EQ(value(QStringLiteral("select list(id_in_invoices_rows || ':' || quantity || '/' || coalesce(quantity_dnmr, 1) || ':' || cast(price as numeric(18,2)), ',') "
                                   "from out_invoices_rows where id_out_invoices = :id"),
                    {Variant(apply.OutID)})
                  .toString()
                  .toStdString(),
              QString(QString::number(L1) + QStringLiteral(":3/2:100.50")).toStdString());

    // The incoming invoice: two new lots, the hand row's with its series, expiry, barcode and
    // producer at its prices (purchase price: the sale price, the setting being off), L3's half.
    EXPECT_EQ(value(QStringLiteral("select id_doc_reasons from in_invoices where id = :id"), {Variant(apply.InID)}).toInt64(), InReason);
    const fb::VarArr bandage = uib::UIBQueryValuesDB(
        QStringLiteral("select r.quantity, r.price, r.price_out, c.seria, c.shelf_life, c.barcode, c.id_producers, r.id "
                       "from in_invoices_rows r join cards c on c.id = r.id_cards where r.id_in_invoices = :id and r.id_goods = :g"),
        {Variant(apply.InID), Variant(G2)}, db());
    ASSERT_EQ(bandage.size(), 8u);
    EXPECT_EQ(bandage[0].toInt64(), 3);
    EXPECT_DOUBLE_EQ(bandage[1].toDouble(), 55.5);
    EXPECT_DOUBLE_EQ(bandage[2].toDouble(), 55.5);
    EXPECT_EQ(bandage[3].toString(), QStringLiteral("Б-77"));
    EXPECT_EQ(bandage[4].toDateTime(), dt::EncodeDate(2027, 5, 31));
    EXPECT_EQ(bandage[5].toString(), QStringLiteral("4600000000777"));
    EXPECT_EQ(bandage[6].toInt64(), producer);
    const qint64 half = value(QStringLiteral("select r.id from in_invoices_rows r where r.id_in_invoices = :id and r.id_goods = :g"),
                              {Variant(apply.InID), Variant(G1)})
                            .toInt64();
    ASSERT_NE(half, 0);

    // The books now hold what was counted: L1 1/2, L3 7/2 + 1/2, the bandage 3; L2 stays empty.
    updateRegister();
    EXPECT_DOUBLE_EQ(balanceOf(L1), 0.5);
    EXPECT_DOUBLE_EQ(balanceOf(L3) + balanceOf(half), 4.0);
    EXPECT_DOUBLE_EQ(balanceOf(bandage[7].toInt64()), 3.0);
    EXPECT_DOUBLE_EQ(balanceOf(L2), 0.0);

    // A second run is refused with the two invoices named, and writes nothing.
    const QString was = snapshot();
    TInventoryInvoices again(dm.get(), Sheet);
    again.NoDialog = true;
    EXPECT_FALSE(again.Run());
    const QString outNumber = out[4].toString();
    const QString inNumber = value(QStringLiteral("select number_doc from in_invoices where id = :id"), {Variant(apply.InID)}).toString();
    EXPECT_EQ(again.MSGResult, QStringLiteral("Накладные по этой ведомости уже оформлены: расходная накладная № %1 от 10.03.2024, "
                                              "приходная накладная № %2 от 10.03.2024")
                                   .arg(outNumber, inNumber));
    EXPECT_EQ(snapshot(), was);

    // Deleting the invoices frees the sheet again.
    exec(QStringLiteral("delete from out_invoices where id = :id"), {Variant(apply.OutID)});
    exec(QStringLiteral("delete from in_invoices where id = :id"), {Variant(apply.InID)});
    EXPECT_TRUE(TInventoryInvoices::AppliedInvoices(dm.get(), Sheet).isEmpty());
}

TEST_F(stock_InventoryInvoices, RefusalsWriteNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(TInventoryInvoices &)> prepare;
        QString refusal;
    };
    const Case cases[] = {
        {"no outgoing reason", [&](TInventoryInvoices &) { setReasons(QString(), QString::number(InReason)); },
         QStringLiteral("Не указано основание для расходных накладных по результатам инвентаризации: укажите его в Установки → Документы → "
                        "Инвентаризация → \"Основание для расходных накладных по результатам инвентаризации\"")},
        {"no incoming reason", [&](TInventoryInvoices &) { setReasons(QString::number(OutReason), QStringLiteral("999999")); },
         QStringLiteral("Не указано основание для приходных накладных по результатам инвентаризации: укажите его в Установки → Документы → "
                        "Инвентаризация → \"Основание для приходных накладных по результатам инвентаризации\"")},
        {"the incoming save refused: the saved outgoing one is deleted again",
         [&](TInventoryInvoices &a) {
             setReasons(QString::number(OutReason), QString::number(InReason));
             a.SaveIn = [](InInvoiceDocument &d, fb::Transaction *) {
                 d.MSGResult = QStringLiteral("отказ");
                 return false;
             };
         },
         // The refusal names the goods, series and quantities it concerns.
         QStringLiteral("Приходная накладная излишков не сохранена: отказ\r\n"
                        "«Анальгин таб. 500мг №10», серия A103: излишек 1/2 (по учету 3 (1/2), по факту 4)\r\n"
                        "«Бинт стерильный 7х14», серия Б-77: излишек 3 (по учету 0, по факту 3)")},
        {"nothing counted differently",
         [&](TInventoryInvoices &) {
             setReasons(QString::number(OutReason), QString::number(InReason));
             exec(QStringLiteral("update inventories_rows set balance_real = balance, balance_real_dnmr = balance_dnmr "
                                 "where id_inventories = :s"),
                  {Variant(Sheet)});
         },
         QStringLiteral("В ведомости нет ни недостач, ни излишков: накладные не нужны")},
    };
    const QString was = snapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TInventoryInvoices apply(dm.get(), Sheet);
        apply.Confirm = false;
        c.prepare(apply);
        apply.Run();
        EXPECT_EQ(apply.MSGResult, c.refusal) << apply.MSGResult.toStdString();
        EXPECT_EQ(snapshot(), was);
        EXPECT_EQ(apply.OutID, 0);
        EXPECT_EQ(apply.InID, 0);
    }
    // Shown as a warning of the sheet when not NoDialog.
    EXPECT_FALSE(port->Records(UiRecord::PrepareHint).isEmpty());
    EXPECT_EQ(port->Records(UiRecord::PrepareHint).last().Header, QStringLiteral("Инвентарная ведомость"));
}

TEST_F(stock_InventoryInvoices, TheBooksEqualTheCountWhateverWasSoldMeanwhile)
{
    // L1 found empty (book 2), L3 counted 3 (book 7/2 when the sheet was made); then, before the
    // apply, the desk sells one of L1 and half of L3.
    setReasons(QString::number(OutReason), QString::number(InReason));
    count(L1, 0, 1);
    count(L3, 3, 1);
    exec(QStringLiteral("delete from inventories_rows where id_inventories = :s and id_goods = :g"), {Variant(Sheet), Variant(G2)});
    sell(S, dt::EncodeDate(2024, 3, 10), L1, 1, 1);
    sell(S, dt::EncodeDate(2024, 3, 10), L3, 1, 2);
    TInventoryInvoices apply(dm.get(), Sheet);
    apply.NoDialog = true;
    ASSERT_TRUE(apply.Run()) << apply.MSGResult.toStdString();
    EXPECT_NE(apply.OutID, 0);
    EXPECT_EQ(apply.InID, 0) << "L3's count equals its books now";
    EXPECT_EQ(value(QStringLiteral("select list(id_in_invoices_rows || ':' || quantity, ',') from out_invoices_rows "
                                   "where id_out_invoices = :id"),
                    {Variant(apply.OutID)})
                  .toString(),
              QString::number(L1) + QStringLiteral(":1"));
    EXPECT_DOUBLE_EQ(nowOf(L1), 0.0);
    EXPECT_DOUBLE_EQ(nowOf(L3), 3.0);
}

TEST_F(stock_InventoryInvoices, RowsNeverCountedAreWrittenOffOrKeptAsTheUserAnswers)
{
    // L1 counted as booked, L3 never counted; the hand row's goods counted 3 as before.
    setReasons(QString::number(OutReason), QString::number(InReason));
    count(L1, 2, 1);
    uncount(L3);
    struct Case
    {
        const char *name;
        int answer;          // 1 "Списать как недостачу", 5 "Оставить как есть", 2 "Отмена"
        bool applied;
        double l3After;
    };
    const Case cases[] = {
        {"cancelled", 2, false, 3.5},
        {"kept", 5, true, 3.5},
        {"written off", 1, true, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        port->Clear();
        port->PushAnswer(c.answer);   // the rows never counted
        if (c.applied)
            port->PushAnswer(1);      // "Оформить"
        TInventoryInvoices apply(dm.get(), Sheet);
        EXPECT_EQ(apply.Run(), c.applied) << apply.MSGResult.toStdString();
        const QList<UiRecord> asked = port->Records(UiRecord::Confirm);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_TRUE(asked.first().Text.startsWith(QStringLiteral("1 строка не пересчитана: списать её остаток как недостачу")))
            << asked.first().Text.toStdString();
        if (c.applied) {
            ASSERT_EQ(asked.size(), 2);
            EXPECT_TRUE(asked.last().Text.contains(QStringLiteral("Бинт стерильный 7х14"))) << asked.last().Text.toStdString();
        }
        EXPECT_DOUBLE_EQ(nowOf(L3), c.l3After);
        EXPECT_DOUBLE_EQ(nowOf(L1), 2.0);
        // Free the sheet for the next answer.
        exec(QStringLiteral("delete from out_invoices where id in (select id_out_invoices from inventories_invoices where id_inventories = :s)"),
             {Variant(Sheet)});
        exec(QStringLiteral("delete from in_invoices where id in (select id_in_invoices from inventories_invoices where id_inventories = :s)"),
             {Variant(Sheet)});
    }
}

// The question's words agree with the number of rows.
TEST(stock_InventoryUncounted, QuestionAgreesWithTheNumber)
{
    const struct
    {
        int n;
        const char *start;
    } cases[] = {
        {1, "1 строка не пересчитана: списать её остаток"},   {2, "2 строки не пересчитаны: списать их остаток"},
        {4, "4 строки не пересчитаны: списать их остаток"},   {5, "5 строк не пересчитаны: списать их остаток"},
        {11, "11 строк не пересчитаны: списать их остаток"},  {12, "12 строк не пересчитаны: списать их остаток"},
        {21, "21 строка не пересчитана: списать её остаток"}, {22, "22 строки не пересчитаны: списать их остаток"},
        {111, "111 строк не пересчитаны: списать их остаток"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        const QString q = TInventoryInvoices::UncountedQuestion(c.n);
        EXPECT_TRUE(q.startsWith(QString::fromUtf8(c.start))) << q.toStdString();
        EXPECT_TRUE(q.endsWith(QStringLiteral(" остаток как недостачу или оставить как есть?")));
    }
}

TEST_F(stock_InventoryInvoices, ASurplusComesInAtItsLotsPurchasePriceWhenTheSettingIsOn)
{
    setReasons(QString::number(OutReason), QString::number(InReason));
    exec(QStringLiteral("delete from inventories_rows where id_inventories = :s and id_goods = :g"), {Variant(Sheet), Variant(G2)});
    count(L1, 2, 1);
    // The sheet's copy of the purchase price differs from the lot's: the lot's own is taken.
    exec(QStringLiteral("update inventories_rows set price_in = 70 where id_inventories = :s"), {Variant(Sheet)});
    for (const auto &[purchase, price] : {std::pair{true, 80.0}, std::pair{false, 100.5}}) {
        SCOPED_TRACE(purchase);
        dm->Ini()->SetInventarZakupINPR(purchase);
        TInventoryInvoices apply(dm.get(), Sheet);
        apply.NoDialog = true;
        ASSERT_TRUE(apply.Run()) << apply.MSGResult.toStdString();
        EXPECT_DOUBLE_EQ(value(QStringLiteral("select price from in_invoices_rows where id_in_invoices = :i"), {Variant(apply.InID)})
                             .toDouble(),
                         price);
        exec(QStringLiteral("delete from in_invoices where id = :i"), {Variant(apply.InID)});
    }
}

TEST_F(stock_InventoryInvoices, ASheetStillCountedIsRefusedWithItsStatusNamed)
{
    setReasons(QString::number(OutReason), QString::number(InReason));
    const QString was = snapshot();
    for (const auto &[status, name] : {std::pair{0, "Создание"}, std::pair{2, "Редактирование ранее сохраненной"}}) {
        SCOPED_TRACE(name);
        close(status);
        TInventoryInvoices apply(dm.get(), Sheet);
        apply.NoDialog = true;
        EXPECT_FALSE(apply.Run());
        EXPECT_EQ(apply.MSGResult, QStringLiteral("Ведомость в состоянии «%1»: пересчет не закончен. Закончите его, выберите статус "
                                                  "«Закрыто» и нажмите «Оформить накладные» снова")
                                       .arg(QString::fromUtf8(name)));
        EXPECT_EQ(snapshot(), was);
    }
}

TEST_F(stock_InventoryInvoices, AFailureAfterTheFirstSaveLeavesNoInvoiceAndTheSheetApplicable)
{
    setReasons(QString::number(OutReason), QString::number(InReason));
    const QString was = snapshot();
    {
        TInventoryInvoices apply(dm.get(), Sheet);
        apply.NoDialog = true;
        apply.AfterFirstSave = [] { throw Exception(QStringLiteral("сбой после первой накладной")); };
        EXPECT_FALSE(apply.Run());
        EXPECT_EQ(apply.MSGResult, QStringLiteral("сбой после первой накладной"));
        EXPECT_EQ(apply.OutID, 0);
    }
    EXPECT_EQ(snapshot(), was);
    EXPECT_DOUBLE_EQ(nowOf(L1), 2.0);
    TInventoryInvoices again(dm.get(), Sheet);
    again.NoDialog = true;
    ASSERT_TRUE(again.Run()) << again.MSGResult.toStdString();
    EXPECT_DOUBLE_EQ(nowOf(L1), 0.5);
}

// Another workstation applies the sheet while this one presses: this one waits for it and is
// then told the sheet is applied; a press while the other holds the sheet too long is refused.
TEST_F(stock_InventoryInvoices, TwoWorkstationsPressingAtOnceMakeOnePair)
{
    setReasons(QString::number(OutReason), QString::number(InReason));
    fb::Database *other = Other();
    std::unique_ptr<fb::Transaction> holder(uib::NewUIBTransaction(nullptr, other, true, false));
    holder->StartTransaction();
    uib::UIBQueryValue(QStringLiteral("select id from inventories where id = :s with lock"), {Variant(Sheet)}, holder.get());
    {
        TInventoryInvoices apply(dm.get(), Sheet);
        apply.NoDialog = true;
        apply.LockWaitMs = 300;
        EXPECT_FALSE(apply.Run());
        EXPECT_EQ(apply.MSGResult, QStringLiteral("Ведомость оформляется на другом рабочем месте; повторите через несколько секунд"));
    }
    // The other workstation's apply ends (its write-off stored and linked) while this one waits.
    const qint64 theirs = uib::UIBExecSQLTr(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, doc_status) "
                                                           "values (77, '2024-03-10', :s, 1) returning id"),
                                            {Variant(S)}, holder.get())
                              .toInt64();
    uib::UIBExecSQLTr(QStringLiteral("insert into inventories_invoices (id_inventories, id_out_invoices) values (:s, :o)"),
                      {Variant(Sheet), Variant(theirs)}, holder.get());
    // The other workstation commits only once this one is waiting for the sheet.
    QSemaphore waiting;
    std::unique_ptr<QThread> commit(QThread::create([&] {
        EXPECT_TRUE(waiting.tryAcquire(1, 60000)) << "the apply never waited for the sheet";
        holder->Commit();
    }));
    commit->start();
    TInventoryInvoices apply(dm.get(), Sheet);
    apply.NoDialog = true;
    bool signalled = false;
    apply.LockBusy = [&] {
        if (!std::exchange(signalled, true))
            waiting.release();
    };
    EXPECT_FALSE(apply.Run());
    commit->wait();
    EXPECT_TRUE(signalled) << "the sheet was never found held";
    EXPECT_TRUE(apply.MSGResult.startsWith(QStringLiteral("Накладные по этой ведомости уже оформлены: расходная накладная № 77 от 10.03.2024")))
        << apply.MSGResult.toStdString();
    EXPECT_EQ(value(QStringLiteral("select count(*) from inventories_invoices where id_inventories = :s"), {Variant(Sheet)}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("select count(*) from in_invoices")).toInt(), 4) << "the four receipts of the fixture only";
    // The database itself refuses a second invoice of one kind for a sheet.
    EXPECT_THROW(exec(QStringLiteral("insert into inventories_invoices (id_inventories, id_out_invoices) values (:s, :o)"),
                      {Variant(Sheet), Variant(theirs)}),
                 Exception);
}

// Marked goods: the shortage leaves with the codes the count did not find, the surplus comes in
// with the codes found beyond the book.
TEST_F(stock_InventoryInvoices, MarkedGoodsLeaveWithTheCodesNotFoundAndComeInWithTheCodesScanned)
{
    setReasons(QString::number(OutReason), QString::number(InReason));
    exec(QStringLiteral("update inventories_rows set balance_real = 1, balance_real_dnmr = null "
                        "where id_inventories = :s and id_in_invoices_rows = :l"),
         {Variant(Sheet), Variant(L1)});
    const qint64 l1Row = value(QStringLiteral("select id from inventories_rows where id_inventories = :s and id_in_invoices_rows = :l"),
                               {Variant(Sheet), Variant(L1)})
                             .toInt64();
    const qint64 handRow =
        value(QStringLiteral("select id from inventories_rows where id_inventories = :s and id_goods = :g"), {Variant(Sheet), Variant(G2)})
            .toInt64();
    const QString found = QStringLiteral("0104600000000011215FOUND"), missing = QStringLiteral("0104600000000011215MISSING"),
                  extra = QStringLiteral("0104600000000777215EXTRA");
    const QString mark = QStringLiteral("insert into inventories_marks (id_inventories_rows, barcode, sgtin, balance_part, "
                                        "balance_real_part) values (:r, :b, :g, :p, :rp)");
    exec(mark, {Variant(l1Row), Variant(found), Variant(found.mid(2, 14) + QStringLiteral("FOUND")), Variant(1), Variant(1)});
    exec(mark, {Variant(l1Row), Variant(missing), Variant(missing.mid(2, 14) + QStringLiteral("MISSING")), Variant(1), Variant::null()});
    exec(mark, {Variant(handRow), Variant(extra), Variant::null(), Variant::null(), Variant(1)});
    TInventoryInvoices apply(dm.get(), Sheet);
    apply.NoDialog = true;
    ASSERT_TRUE(apply.Run()) << apply.MSGResult.toStdString();
    EXPECT_EQ(value(QStringLiteral("select list(m.barcode) from out_invoices_marks m join out_invoices_rows r on r.id = m.id_out_invoices_rows "
                                   "where r.id_out_invoices = :o"),
                    {Variant(apply.OutID)})
                  .toString(),
              missing);
    EXPECT_EQ(value(QStringLiteral("select list(m.barcode) from in_invoices_marks m join in_invoices_rows r on r.id = m.id_in_invoices_rows "
                                   "where r.id_in_invoices = :i and r.id_goods = :g"),
                    {Variant(apply.InID), Variant(G2)})
                  .toString(),
              extra);
}

// A marked pack sold at the cash desk after the sheet was made and before it is applied: its code
// left with the receipt, so the write-off carries only the code still missing from the shelf.
TEST_F(stock_InventoryInvoices, AMarkSoldAtTheCashDeskDuringTheCountIsNotWrittenOffAgain)
{
    setReasons(QString::number(OutReason), QString::number(InReason));
    exec(QStringLiteral("delete from inventories_rows where id_inventories = :s and id_goods = :g"), {Variant(Sheet), Variant(G2)});
    uncount(L3);
    count(L1, 0, 1);
    const qint64 l1Row = value(QStringLiteral("select id from inventories_rows where id_inventories = :s and id_in_invoices_rows = :l"),
                               {Variant(Sheet), Variant(L1)})
                             .toInt64();
    const QString onShelf = QStringLiteral("0104600000000011215SHELF01"), sold = QStringLiteral("0104600000000011215SOLD001");
    // The sold pack's code first: as many codes leave as packs, in the order they were counted.
    for (const QString &code : {sold, onShelf})
        exec(QStringLiteral("insert into inventories_marks (id_inventories_rows, barcode, sgtin, balance_part) values (:r, :b, :g, 1)"),
             {Variant(l1Row), Variant(code), Variant(code.mid(2, 14) + code.mid(18))});
    // The sale at the desk, with its pack's code, while the sheet waits.
    const qint64 sale = id(QStringLiteral("insert into doc_reasons (code, name, invoice_type, is_out) values ('01', 'Продажа', 0, 1) "
                                          "returning id"));
    TCashDocInput in;
    in.Storage = S;
    in.DocReason = sale;
    TCashDocRow r;
    r.Id = L1;
    r.IdGoods = G1;
    r.Quantity = 1;
    r.Price = Currency::fromDouble(12);
    r.MarksBarcodes = sold;
    r.MarksSgtin = sold.mid(2, 14) + sold.mid(18);
    in.Rows << r;
    SaveCashDoc(in);
    ASSERT_DOUBLE_EQ(nowOf(L1), 1.0);

    TInventoryInvoices apply(dm.get(), Sheet);
    apply.NoDialog = true;
    apply.UncountedRows = TInventoryInvoices::Uncounted::Keep;
    ASSERT_TRUE(apply.Run()) << apply.MSGResult.toStdString();
    EXPECT_EQ(value(QStringLiteral("select list(m.barcode) from out_invoices_marks m join out_invoices_rows r on r.id = m.id_out_invoices_rows "
                                   "where r.id_out_invoices = :o"),
                    {Variant(apply.OutID)})
                  .toString(),
              onShelf);
    EXPECT_DOUBLE_EQ(nowOf(L1), 0.0);
}

// The cash desk is saving a sale from a counted lot when the apply starts: the apply waits for
// the sale and counts it, so the books still equal the count.
TEST_F(stock_InventoryInvoices, ASaleBeingSavedWhenTheApplyStartsIsCountedInIt)
{
    setReasons(QString::number(OutReason), QString::number(InReason));
    exec(QStringLiteral("delete from inventories_rows where id_inventories = :s and id_goods = :g"), {Variant(Sheet), Variant(G2)});
    count(L1, 1, 1);
    count(L3, 3, 1);
    std::unique_ptr<fb::Transaction> desk(uib::NewUIBTransaction(nullptr, Other(), true, false));
    desk->StartTransaction();
    uib::UIBQueryValue(QStringLiteral("select id from in_invoices_rows where id = :l with lock"), {Variant(L1)}, desk.get());
    const qint64 sale = uib::UIBExecSQLTr(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_storage, doc_status) "
                                                         "values (5, '2024-03-10', :s, 1) returning id"),
                                          {Variant(S)}, desk.get())
                            .toInt64();
    uib::UIBExecSQLTr(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity) values (:o, :l, 1)"),
                      {Variant(sale), Variant(L1)}, desk.get());
    // The desk commits only once the apply is waiting for its lot.
    QSemaphore waiting;
    std::unique_ptr<QThread> commit(QThread::create([&] {
        EXPECT_TRUE(waiting.tryAcquire(1, 60000)) << "the apply never waited for the sale";
        desk->Commit();
    }));
    commit->start();
    TInventoryInvoices apply(dm.get(), Sheet);
    apply.NoDialog = true;
    bool signalled = false;
    apply.LockBusy = [&] {
        if (!std::exchange(signalled, true))
            waiting.release();
    };
    const bool ok = apply.Run();
    commit->wait();
    EXPECT_TRUE(signalled) << "the lot was never found held";
    ASSERT_TRUE(ok) << apply.MSGResult.toStdString();
    EXPECT_DOUBLE_EQ(nowOf(L1), 1.0);
    EXPECT_DOUBLE_EQ(nowOf(L3), 3.0);
}

} // namespace
