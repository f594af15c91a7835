// Opening, New and closing an incoming invoice: the header and rows as loaded, numbering at
// New, the not-shipped rule, future balances and the close question.
#include "InInvoiceFixture.h"
#include "StockService.h"
#include "ThrowsWithText.h"

using incoming_Lifecycle = InInvoiceTest;

namespace {
// Takes an incoming invoice through creation, opening, editing and closing, and compares what the
// document holds with the tables and with the recorded alerts and questions. Settings, storage and
// access rules are put in place before the call that reads them, and user answers are queued
// before the question is asked. counterSum adds up all number counters, so a test can see whether
// a number was drawn or given back without knowing which counter was used; an empty table, whose
// sum is null, gives 0. The last test has two documents compete for one import lock.
qint64 counterSum(fb::Database *db)
{
    const Variant v = uib::UIBQueryValueDB(QStringLiteral("select count(*), sum(cast(fvalue as bigint)) from db_generators"), {}, db);
    return v.isArray() ? (v.at(1).isNullOrEmpty() ? 0 : v.at(1).toInt64()) : 0;
}
} // namespace

TEST_F(incoming_Lifecycle, NewDrawsExactlyOneNumber)
{
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    // The total can stand for the drawn number only while no other counter holds a value, as is
    // the case at this point in the test.
    const qint64 first = counterSum(db());
    EXPECT_EQ(Doc().NumberDoc, QString::number(first));
    EXPECT_EQ(Doc().DateDoc, Today());
    EXPECT_EQ(Doc().ActiveID(), 0);
    EXPECT_FALSE(Doc().DocIsChanged());
    // The invoice before, given up unsaved, returned its number: the same one is drawn.
    ASSERT_TRUE(Doc().NewInvoice());
    EXPECT_EQ(counterSum(db()), first);
    EXPECT_EQ(Doc().GetNumberDoc(), first);

    // Without a storage nothing is drawn.
    doc.reset();
    // The document made after the reset has no storage, so NewInvoice must fail before it touches
    // a counter.
    ASSERT_FALSE(Doc().NewInvoice());
    // Only the part after the separator is compared; the title before it is left open.
    EXPECT_TRUE(Alerts(mtWarning).last().endsWith(QStringLiteral("|Перед созданием накладной необходимо указать склад: укажите склад в поле "
                                                                           "«Кому» или в Установках (Администратор → Установки → Общие)")));
    EXPECT_EQ(counterSum(db()), first);

    // Numbers drawn by the save only.
    Setting("DisableGensInDocs", QStringLiteral("1"));
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    // With this setting an empty number on a new document is the expected state, and the counter
    // must stand where it was.
    EXPECT_TRUE(Doc().NumberDoc.isEmpty());
    EXPECT_EQ(counterSum(db()), first);
}

TEST_F(incoming_Lifecycle, NumbersPerReasonStartFromTheDefaultReason)
{
    // The value 0 turns on separate numbering for each reason. A number then cannot be drawn
    // without a reason, so New falls back on the default one and warns about it.
    Setting("SkvozNakladNomerOsnov", QStringLiteral("0"));
    Setting("Defaultosnov", QString::number(R01));
    Doc().IDStorage = S1;
    ASSERT_TRUE(Doc().NewInvoice());
    EXPECT_EQ(Doc().IDDocReason, R01);
    ASSERT_EQ(Alerts(mtWarning).size(), 1);
    EXPECT_TRUE(Alerts(mtWarning)[0].endsWith(
        QStringLiteral("|В программе установлена опция генерации номера накладной раздельно по основаниям\r"
                       "В данном случае программа сгененировала код по основанию по умолчанию\r"
                       "Если это основание не выбрано или оно не устраивает, то смените его \r"
                       "и сгенерируйте номер заново")));
    // With a reason chosen nothing is said.
    ASSERT_TRUE(Doc().NewInvoice());
    // Alerts add up over the test, so a size of 1 means that the second New added none.
    EXPECT_EQ(Alerts(mtWarning).size(), 1);
}

TEST_F(incoming_Lifecycle, ANotShippingReasonStartsUnshipped)
{
    Setting("NotShippingInDoc", QStringLiteral("1"));
    // The list takes commas or semicolons, with or without spaces, and an entry may be a reason's
    // code or its id: "01" matches R01, and the number of R02 matches R02. An empty list is not
    // "no reason" but every reason, so R02 starts unshipped there too.
    struct C
    {
        QString list;
        qint64 reason;
        bool shipped;
    } cases[] = {{QStringLiteral("05; 01"), R01, false}, {QStringLiteral("05; 01"), R02, true},
                 {QStringLiteral("07,") + QString::number(R02), R02, false}, {QString(), R02, false}};
    for (const C &c : cases) {
        SCOPED_TRACE(c.list.toStdString() + " / " + std::to_string(c.reason));
        Setting("NotShippingInDocReasons", c.list);
        doc.reset();
        Doc().IDStorage = S1;
        // The reason is set before NewInvoice, because that call decides whether the document
        // starts as shipped.
        Doc().IDDocReason = c.reason;
        ASSERT_TRUE(Doc().NewInvoice());
        EXPECT_EQ(Doc().CheckShipping, c.shipped);
        // Flag and date go together: a shipped document gets today's date, an unshipped one has 0.
        EXPECT_EQ(Doc().DateShipping, c.shipped ? Today() : 0);
    }
}

TEST_F(incoming_Lifecycle, OpeningLoadsHeaderRowsLinksAndPosition)
{
    const qint64 contract = Id("insert into in_orgs_contracts (number_doc, date_doc, comments, id_orgs) values (15, :d, 'поставка', :o) returning id",
                               {Variant::fromDateTime(dt::EncodeDate(2024, 1, 9)), P1});
    const qint64 inv = Invoice();
    Exec("update in_invoices set id_in_orgs_contracts = :c where id = :i", {contract, inv});
    const qint64 r1 = Row(inv, G1, 3, 10, 10);
    const qint64 r2 = Row(inv, G2, 4, 20, 20);
    const qint64 r3 = Row(inv, G1, 5, 30, 10);
    // Each of the three rows has a different state: r1 is blocked, r2 is linked to outgoing row
    // 555, r3 has neither. A link or block loaded onto the wrong row would therefore show.
    Exec("insert into in_invoices_rows_block (id, isenabled) values (:r, 1)", {r1});
    Exec("insert into in_invoices_rows_join (id_in_invoices_rows, id_out_invoices_rows) values (:r, 555)", {r2});
    Doc().OpenInvoice(inv, r3);
    ASSERT_TRUE(Doc().IsOpened()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Doc().TaThis.RecordCount(), 3);
    // r3 is the last row inserted, so a cursor simply left on the first row would not pass.
    EXPECT_EQ(F("ID")->AsLargeInt(), r3) << "positioned on IDRow";
    EXPECT_FALSE(Doc().DocIsChanged());
    EXPECT_EQ(Doc().ActiveID(), inv);
    EXPECT_EQ(Doc().NumberDoc, QStringLiteral("7"));
    EXPECT_EQ(Doc().LabUserName, QStringLiteral("[7]"));
    EXPECT_EQ(Doc().ContractText, QStringLiteral("15 (поставка) от 09.01.2024"));
    struct Want
    {
        qint64 id;
        int quantity, blocked;
        qint64 link;
    } wants[] = {{r1, 3, 1, 0}, {r2, 4, 0, 555}, {r3, 5, 0, 0}};
    for (const Want &w : wants) {
        SCOPED_TRACE(w.id);
        // Rows are looked up by id, so the checks do not depend on the order in which they were
        // loaded.
        ASSERT_TRUE(Doc().FindRecord(QStringLiteral("ID"), QString::number(w.id)));
        // After loading, the old quantity equals the current one; later edits are measured against
        // it.
        EXPECT_EQ(F("QUANTITY_OLD")->AsLargeInt(), w.quantity);
        EXPECT_EQ(F("QUANTITY")->AsLargeInt(), w.quantity);
        EXPECT_EQ(F("BlockIsEnabled")->AsInteger(), w.blocked);
        EXPECT_EQ(F("ID_OUT_INVOICES_ROWS")->AsLargeInt(), w.link);
        EXPECT_EQ(F("CODE_GOODS")->AsString(), w.id == r2 ? QStringLiteral("G2") : QStringLiteral("G1"));
    }
    QString num, date;
    // An invoice on no waybill gives a dash for the number. The row inserted below puts it on
    // waybill 44, and the second call must read that from the database.
    Doc().CheckWaybillInfo(num, date);
    EXPECT_EQ(num, QStringLiteral("-"));
    const qint64 sheet = Id("insert into waybills (number_doc, date_doc) values (44, :d) returning id",
                            {Variant::fromDateTime(dt::EncodeDate(2024, 3, 11))});
    Exec("insert into waybill_rows (id_waybills, id_in_invoices) values (:w, :i)", {sheet, inv});
    Doc().CheckWaybillInfo(num, date);
    EXPECT_EQ(num, QStringLiteral("44"));
    EXPECT_EQ(date, QStringLiteral("11.03.2024"));

    // A missing document leaves none open.
    Doc().OpenInvoice(inv + 1000, 0);
    EXPECT_FALSE(Doc().IsOpened());
    EXPECT_EQ(Doc().ActiveID(), 0);
    EXPECT_EQ(Alerts(mtError).last(),
              QStringLiteral("Возникла ошибка при открытии накладной!|Не найдена накладная с ID=") + QString::number(inv + 1000));
}

TEST_F(incoming_Lifecycle, FutureBalancesFollowTheEditedQuantity)
{
    const qint64 inv = Invoice(7, Today());
    const qint64 lot = Lot(G1);
    const qint64 row = Row(inv, G1, 10, 10, 10, lot);
    // Row and lot refer to each other: the row needs the lot's id when it is inserted, so the
    // lot's reference to the row can only be filled in afterwards.
    Exec("update cards set id_in_invoices_rows = :r where id = :l", {row, lot});
    const qint64 out = Id("insert into out_invoices (date_doc, id_storage) values (:d, :s) returning id", {Variant::fromDateTime(Today()), S1});
    Exec("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, quantity, quantity_dnmr) values (:o, :r, 3, 1)", {out, row});
    // The receipt is booked before the sale, so the lot holds 10 before 3 are taken from it; 10 -
    // 3 gives the balance of 7 expected below.
    ASSERT_TRUE(FDM->Stock().SetGoodsBalances(inv, true));
    ASSERT_TRUE(FDM->Stock().SetGoodsBalances(out, true));
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened()) << Alerts(mtError).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(F("BALANCE_CARDS")->AsLargeInt(), 7);
    EXPECT_EQ(F("BALANCE_FUTURE_CARDS")->AsLargeInt(), 7) << "unchanged document";
    EXPECT_EQ(F("BALANCE_STRING")->AsString(), QStringLiteral("7 / 7 / 7"));
    Doc().TaThis.Edit();
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("2"));
    Doc().TaThis.Post();
    // The future balance is the present one plus the change in quantity: 7 + (2 - 10) = -1. It is
    // shown as negative, not cut off at 0, which tells the user that more was sold than the edited
    // receipt brings in.
    EXPECT_EQ(F("BALANCE_FUTURE_CARDS")->AsLargeInt(), -1);
    EXPECT_EQ(F("BALANCE_FUTURE")->AsLargeInt(), -1);
    EXPECT_TRUE(Doc().DocIsChanged());
    // Not shipped: the future is the present.
    Doc().DateShipping = 0;
    // An Edit and Post without any change makes the row recalculate with the cleared shipping
    // date. The quantity is still 2, yet the future balance returns to 7.
    Doc().TaThis.Edit();
    Doc().TaThis.Post();
    EXPECT_EQ(F("BALANCE_FUTURE_CARDS")->AsLargeInt(), 7);
}

TEST_F(incoming_Lifecycle, ClosingAChangedDocument)
{
    const qint64 inv = Invoice();
    Row(inv, G1, 3, 10, 10);
    Doc().OpenInvoice(inv, 0);
    ASSERT_TRUE(Doc().IsOpened());
    Doc().TaThis.Edit();
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("9"));
    Doc().TaThis.Post();
    ASSERT_TRUE(Doc().DocIsChanged());

    // "Отменить" keeps the document.
    FPort->PushAnswer(5);
    EXPECT_FALSE(Doc().CloseInvoice(false));
    EXPECT_TRUE(Doc().IsOpened());
    ASSERT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(FPort->Records(UiRecord::Confirm)[0].Text, QStringLiteral("Сохранить изменения в накладной?"));
    // Without the edit right the save refuses, and a failed save keeps the document open.
    Doc().CheckPolicy = [](const QString &key) { return key != QLatin1String("OPER:IN_INVOICES:EDIT"); };
    FPort->PushAnswer(1);
    EXPECT_FALSE(Doc().CloseInvoice(false));
    EXPECT_TRUE(Doc().IsOpened());
    EXPECT_EQ(Alerts(mtError).value(0),
              QStringLiteral("Ошибка при сохранении накладной|У данного пользователя нет доступа к данной операции"));

    // NoDialog discards without a question.
    Doc().NoDialog = true;
    EXPECT_TRUE(Doc().CloseInvoice(false));
    EXPECT_FALSE(Doc().IsOpened());
    EXPECT_EQ(FPort->Records(UiRecord::Confirm).size(), 2) << "no further question";
    // The stored quantity is still 3: neither the refused save nor the discarded changes reached
    // the table.
    EXPECT_EQ(Value("select quantity from in_invoices_rows where id_in_invoices = :i", {inv}).toInt64(), 3);

    // OK saves the changed document, then closes it.
    Doc().NoDialog = false;
    Doc().CheckPolicy = [](const QString &) { return true; };
    // Closing discarded the edit, so the document is opened again and changed anew before the save
    // is tried with full rights.
    Doc().OpenInvoice(inv, 0);
    Doc().TaThis.Edit();
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("9"));
    Doc().TaThis.Post();
    FPort->PushAnswer(1);
    EXPECT_TRUE(Doc().CloseInvoice(false)) << Doc().MSGResult.toStdString();
    EXPECT_FALSE(Doc().IsOpened());
    EXPECT_EQ(Value("select quantity from in_invoices_rows where id_in_invoices = :i", {inv}).toInt64(), 9);
}

TEST_F(incoming_Lifecycle, TheImportLockIsHeldByOneDocument)
{
    // Without an import id there is nothing to lock, and the call must throw instead of taking a
    // lock on 0.
    EXPECT_TRUE(ThrowsWithText([&] { Doc().LockImportInvoice(); }, QStringLiteral("Не указан ID импортируемой накладной")));
    Doc().IDImportInvoice = 42;
    Doc().LockImportInvoice();
    // The competing document gets a data module and connection of its own, as another running
    // import would have. It is declared before the document that uses it, so it is also destroyed
    // after it.
    auto secondDM = std::make_unique<TDM>();
    secondDM->Connect(false);
    InInvoiceDocument second(secondDM.get());
    second.IDImportInvoice = 42;
    try {
        second.LockImportInvoice();
        ADD_FAILURE() << "the lock is held";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Импортируемая накладная с ID :42 уже заблокирована другой процедурой импорта"));
    }
    Doc().UnlockImportInvoice();
    // The same id can be locked as soon as its holder lets go, which shows that the refusal came
    // from the lock and not from the id.
    EXPECT_NO_THROW(second.LockImportInvoice());
    second.UnlockImportInvoice();
}
