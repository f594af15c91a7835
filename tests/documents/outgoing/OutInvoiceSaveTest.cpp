// Saving an outgoing invoice on the test database: what a save writes, what a re-save changes,
// the checks that refuse (and write nothing), a failing save that leaves nothing, the header
// lock, deleting an emptied document, and the last unit of a lot taken by two attachments.
#include "OutInvoiceFixture.h"
#include "StockService.h"
#include "OutInvoiceSaver.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <thread>

namespace {

// Helpers shared by the tests below. A test builds a document in memory through NewDocument,
// AddRow and AddMark, writes it with Save, then reads the result back by SQL, so the expectations
// rest on what is stored rather than on what the document holds.
class outgoing_Save : public OutInvoiceTest
{
protected:
    // A zero reason means R01 and a negative recipient means B1. A recipient of 0 is kept as 0,
    // which gives a sale without a recipient, as in NewDocument(R01, 0).
    void NewDocument(qint64 reason = 0, qint64 org = -1)
    {
        Doc().NoDialog = true;
        Doc().IDStorage = S1;
        Doc().IDDocReason = reason ? reason : R01;
        // Storage and reason are set before NewInvoice and the recipient after it. Moving the
        // recipient above this call would change what is stored: the first test expects
        // id_orgs_accounts to stay null because of this order. A failed assertion here leaves only
        // this helper, not the calling test.
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().IDOrg = org < 0 ? B1 : org;
        if (Doc().IDOrg)
            Doc().OnOrgChosen();
    }
    void AddRow(qint64 lot, TRational q, double price)
    {
        Doc().AddRow(lot, q, Currency::fromDouble(price), false);
    }
    // Attaches a mark to the current row, so call it straight after the AddRow it belongs to, or
    // after moving the cursor to the row. The mark is linked by IDPRIMARY, since a new row has no
    // stored ID before the save.
    void AddMark(const char *sgtin, const Variant &sentType = Variant::null())
    {
        const qint64 key = F("IDPRIMARY")->AsLargeInt();
        MemDataSet &m = Doc().CDSMarks;
        m.Append();
        m.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(key);
        m.FieldByName(QStringLiteral("SGTIN"))->SetAsString(QString::fromLatin1(sgtin));
        m.FieldByName(QStringLiteral("SENT_TYPE"))->SetValue(sentType);
        m.Post();
        // The marks editor keeps the row's count.
        Doc().TaThis.Edit();
        // The test plays the part of the editor here: without this step the row would hold marks
        // while its own count still said none.
        F("MARKS_COUNT")->SetAsInteger(F("MARKS_COUNT")->AsInteger() + 1);
        Doc().TaThis.Post();
    }
    bool Save()
    {
        // A saver is built for the one call and refers to the document in place, so the stored
        // IDs, ActiveID and MSGResult can be read from Doc() afterwards.
        OutInvoiceSaver saver(Doc());
        return saver.SaveInvoice();
    }
    // Row count and a checksum of every table a save writes or moves.
    QString Snapshot()
    {
        // The result is one string, so a test compares the state before and after with a single
        // EXPECT_EQ, and a mismatch prints both states.
        QString r;
        for (const char *t : {"out_invoices", "out_invoices_rows", "out_invoices_marks", "out_invoices_adv_values",
                              "goods_balances_queue", "in_invoices_rows_reg", "db_generators"}) {
            // The count together with the sum of ids shows an added or removed row, and also one
            // row replaced by another with a new id. The sum over an empty table is null and would
            // turn the whole concatenation into null, hence the coalesce.
            const QString sql = QStringLiteral("select count(*) || ':' || coalesce(sum(id), 0) from ") + QLatin1String(t);
            r += QLatin1String(t) + QLatin1Char('=') + uib::UIBQueryValueDB(sql, {}, db()).toString() + QLatin1Char(' ');
        }
        // Counts and ids do not move when a row is updated in place, so the register balances are
        // listed by value, and the next list does the same for each document's total and status.
        r += QStringLiteral("reg=") + Value("select list(balance) from in_invoices_rows_reg").toString();
        r += QStringLiteral(" docs=") + Value("select list(coalesce(summary_price, 0) || '/' || coalesce(doc_status, -1)) from out_invoices").toString();
        return r;
    }
    // Reads the whole part of the register only. A fractional remainder is held with balance_dnmr,
    // so 23/3 reads as 23 here; use this helper where whole units are sold.
    qint64 Balance(qint64 lot)
    {
        return Value("select balance from in_invoices_rows_reg where id_in_invoices_rows = :l", {lot}).toInt64();
    }
};

TEST_F(outgoing_Save, NewInvoiceStoresHeaderRowsAndMarks)
{
    NewDocument();
    Doc().InfoPreq = QStringLiteral("  заявка 5  ");
    // A third of a unit at 10 makes a row sum that has to be rounded: 3.3333. It also leaves the
    // lot with a fractional balance, which is checked further down.
    AddRow(L1, MakeRational(1, 3), 10);
    AddRow(L1, RationalInit(2), 12);
    AddRow(L2, RationalInit(1), 25);
    // Both marks go to the L2 row, the last one added. One carries a SENT_TYPE of 0 and the other
    // a null.
    AddMark("SG1", 0);
    AddMark("SG2");
    // Kept from before the save, to prove that the number given by NewInvoice is the one stored.
    const QString number = Doc().NumberDoc;
    ASSERT_TRUE(Save()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    ASSERT_NE(id, 0);
    EXPECT_FALSE(Doc().DocIsChanged());
    // Reads one column of the saved header. The column name is pasted into the SQL, so pass
    // literals only. The temporary byte array lives until the end of the full expression, which
    // keeps constData() valid during the call.
    auto v = [&](const char *col) {
        return Value((QByteArray("select ") + col + " from out_invoices where id = :id").constData(), {id});
    };
    EXPECT_EQ(v("doc_status").toInt(), 1);
    EXPECT_EQ(v("number_doc").toString(), number);
    EXPECT_EQ(v("id_orgs").toInt64(), B1);
    // The name is stored only for a document without a recipient; with id_orgs filled it stays
    // null. SaleWithoutRecipientKeepsTheTypedName checks the other side.
    EXPECT_TRUE(v("name_org").isNull());
    // The label was typed with spaces around it and is stored trimmed, while the space inside it
    // stays.
    EXPECT_EQ(v("info_preq").toString(), QStringLiteral("заявка 5"));
    EXPECT_EQ(v("id_orgs_agent").toInt64(), M1);
    // The account follows the recipient only when it was set before New (NewOpen).
    EXPECT_TRUE(v("id_orgs_accounts").isNull());
    EXPECT_FALSE(v("time_doc").isNull());
    EXPECT_TRUE(v("number_doc_ext").isNull());
    EXPECT_TRUE(v("id_out_orgs_contracts").isNull());
    EXPECT_TRUE(v("discount_percent").isNull());
    EXPECT_FALSE(v("regdt_created").isNull());
    // The row sums stand as the document computed them (four decimals), and the header total
    // is their sum.
    EXPECT_EQ(Value("select count(*) from out_invoices_rows where id_out_invoices = :id and summary_price_manual = 1 "
                    "and summary_nds_manual = 1", {id}).toInt(), 3);
    // The denominator 3 picks out the row of one third, since the other two rows have whole
    // quantities.
    EXPECT_EQ(Value("select summary_price from out_invoices_rows where id_out_invoices = :id and quantity_dnmr = 3", {id})
                  .toCurrency(), Currency::fromDouble(3.3333));
    // 3.3333 + 24 + 25 = 52.3333, the sum of the already rounded rows.
    EXPECT_EQ(v("summary_price").toCurrency(), Currency::fromDouble(3.3333 + 24 + 25));
    EXPECT_EQ(Value("select count(*) from out_invoices_marks m join out_invoices_rows r on r.id = m.id_out_invoices_rows "
                    "where r.id_out_invoices = :id and r.id_in_invoices_rows = :l", {id, L2}).toInt(), 2);
    // The register follows.
    EXPECT_EQ(Balance(L2), 4);
    // L1 starts at 10 and loses 1/3 and 2: 30/3 - 1/3 - 6/3 = 23/3.
    EXPECT_EQ(Value("select balance || '/' || balance_dnmr from in_invoices_rows_reg where id_in_invoices_rows = :l", {L1})
                  .toString(), QStringLiteral("23/3"));
    // The document holds the stored IDs.
    for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next())
        EXPECT_EQ(Value("select id_out_invoices from out_invoices_rows where id = :r", {F("ID")->Value()}).toInt64(), id);
    // The marks must receive their IDs too, or the document in memory could not be matched with
    // its stored marks on the next save.
    for (Doc().CDSMarks.First(); !Doc().CDSMarks.Eof(); Doc().CDSMarks.Next())
        EXPECT_NE(Doc().CDSMarks.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 0);
}

TEST_F(outgoing_Save, ResaveUpdatesValuesRowsAndMarks)
{
    // Two kinds of additional value are needed because they are stored differently when emptied:
    // typeid 0 is used for a text and typeid 1 for a flag.
    const qint64 text = Id("insert into out_invoices_adv_names (name, typeid) values ('Текст', 0) returning id");
    const qint64 flag = Id("insert into out_invoices_adv_names (name, typeid) values ('Флаг', 1) returning id");
    NewDocument();
    Doc().AdvInfoValues[text] = Variant(QStringLiteral("раз"));
    Doc().AdvInfoValues[flag] = Variant(true);
    AddRow(L1, RationalInit(1), 12);
    AddRow(L2, RationalInit(1), 25);
    AddMark("SG1");
    AddMark("SG2");
    ASSERT_TRUE(Save()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    EXPECT_EQ(Value("select fvalue from out_invoices_adv_values where id_out_invoices = :i and id_out_invoices_adv_names = :n",
                    {id, flag}).toString(), QStringLiteral("1"));
    // The id is remembered so that the edited mark can be looked up by it later. This tells an
    // update in place from a delete followed by an insert.
    const qint64 mark1 = Value("select id from out_invoices_marks where sgtin = 'SG1'").toInt64();

    Doc().OpenInvoice(id, 0);
    Doc().NoDialog = true;
    Doc().IDStorage = G1;   // a stored document keeps its storage
    // An emptied text and a cleared flag look alike but must end differently: the text row is
    // removed, while the flag row stays with the value 0, as the two checks after the save show.
    Doc().AdvInfoValues[text] = Variant(QStringLiteral(""));
    Doc().AdvInfoValues[flag] = Variant(false);
    MemDataSet &m = Doc().CDSMarks;
    for (m.First(); !m.Eof(); m.Next())
        if (m.FieldByName(QStringLiteral("SGTIN"))->AsString() == QLatin1String("SG1")) {
            // The loop is left right after the change, so it does not matter where the cursor
            // stands after Post or, in the next loop, after Delete.
            m.Edit();
            m.FieldByName(QStringLiteral("SGTIN"))->SetAsString(QStringLiteral("SG1X"));
            m.Post();
            break;
        }
    for (m.First(); !m.Eof(); m.Next())
        if (m.FieldByName(QStringLiteral("SGTIN"))->AsString() == QLatin1String("SG2")) {
            m.Delete();
            break;
        }
    ASSERT_TRUE(Save()) << Doc().MSGResult.toStdString();
    // IDStorage was set to G1 before the save, yet the header still has S1.
    EXPECT_EQ(Value("select id_storage from out_invoices where id = :id", {id}).toInt64(), S1);
    EXPECT_EQ(Value("select count(*) from out_invoices_adv_values where id_out_invoices = :i and id_out_invoices_adv_names = :n",
                    {id, text}).toInt(), 0);
    EXPECT_EQ(Value("select fvalue from out_invoices_adv_values where id_out_invoices = :i and id_out_invoices_adv_names = :n",
                    {id, flag}).toString(), QStringLiteral("0"));
    // Found under its old id with the new code, so the mark was updated and not written anew.
    EXPECT_EQ(Value("select sgtin from out_invoices_marks where id = :id", {mark1}).toString(), QStringLiteral("SG1X"));
    EXPECT_EQ(Value("select count(*) from out_invoices_marks where sgtin = 'SG2'").toInt(), 0);

    // A deleted row goes, with its marks.
    Doc().OpenInvoice(id, 0);
    Doc().NoDialog = true;
    Doc().IDStorage = S1;
    Doc().TaThis.First();
    // The L1 row was stored by the saves above, so the search is sure to meet it and needs no Eof
    // check.
    while (F("ID_IN_INVOICES_ROWS")->AsLargeInt() != L1)
        Doc().TaThis.Next();
    Doc().TaThis.Delete();
    ASSERT_TRUE(Save()) << Doc().MSGResult.toStdString();
    EXPECT_EQ(Value("select count(*) from out_invoices_rows where id_out_invoices = :id", {id}).toInt(), 1);
    // The first save took one unit of L1, leaving 9. Removing the row gives the unit back.
    EXPECT_EQ(Balance(L1), 10);
}

// Each case prepares a new document that one check refuses: the message, nothing stored.
TEST_F(outgoing_Save, ChecksRefuseAndStoreNothing)
{
    // The preparation runs on a document that would otherwise save, so each case changes just what
    // its check looks at. The message is compared in full, which proves that this check and not an
    // earlier one refused.
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        QString message;
    };
    const Case cases[] = {
        {"table not open", [this] { this->Doc().CloseInvoice(true); }, QStringLiteral("Таблица в накладной не открыта")},
        {"no storage", [this] { this->Doc().IDStorage = 0; }, QStringLiteral("Необходимо указать склад")},
        {"recipient gone", [this] { this->Doc().IDOrg = 987654; }, QStringLiteral("Неверно выбран получатель (контрагент)!")},
        {"return without recipient",
         [this] {
             // Replaces the recipient after NewDocument has chosen B1. Plain R01 allows a sale
             // without a recipient; R02 here and R04 in the next case do not.
             this->Doc().IDDocReason = this->R02;
             this->Doc().IDOrg = 0;
         },
         QStringLiteral("Необходимо указать получателя (не частное лицо)")},
        {"agent reason without recipient",
         [this] {
             this->Doc().IDDocReason = this->R04;
             this->Doc().IDOrg = 0;
         },
         QStringLiteral("Необходимо указать получателя (не частное лицо)")},
        {"no edit right",
         [this] { this->Doc().CheckPolicy = [](const QString &k) { return k != QLatin1String("OPER:OUT_INVOICES:EDIT"); }; },
         QStringLiteral("У данного пользователя нет доступа к данной операции")},
        {"shipping block", [this] { this->Doc().IDOrg = this->B2; },
         QStringLiteral("Запрещена отгрузка данному контрагенту, накладная не может быть сохранена с данным контрагентом")},
        {"empty", [this] { this->Doc().TaThis.EmptyDataSet(); }, QStringLiteral("Новая накладная пуста, сохранение невозможно!")},
        {"negative",
         [this] {
             // L2 holds 5 units, so a row of 9 would bring it to -4. CannotMinusOstat is off in
             // this case; the strict setting has its own message, seen in
             // TheLastUnitsGoToOneSaveOnly.
             this->Doc().SetInvoiceDateShipping(this->Today());
             this->AddRow(this->L2, RationalInit(9), 25);
         },
         QStringLiteral("Появятся отрицательные остатки")},
        {"quantity the row entry refused and cleared",
         [this] {
             // Must be on before the quantity is typed, because the entry of 99 against the 5
             // units of L2 is what clears QUANTITY. The assertion makes sure the save meets an
             // empty quantity and not 99.
             this->Setting("CannotMinusOstat", QStringLiteral("1"));
             this->AddRow(this->L2, RationalInit(1), 25);
             this->Doc().TaThis.Edit();
             this->F("QUANTITY_STRING")->SetAsString(QStringLiteral("99"));
             this->Doc().TaThis.Post();
             ASSERT_TRUE(this->F("QUANTITY")->IsNull());
         },
         QStringLiteral("Удалите из накладной строки с нулевыми количествами!")},
        {"zero prices",
         [this] {
             // The setting turns the check on. The message counts two positions: the row at 12
             // added before the preparation has a price and is left out.
             this->Setting("ConfirmNullPricesInInvoice", QStringLiteral("1"));
             this->AddRow(this->L1, RationalInit(1), 0);
             this->AddRow(this->L2, RationalInit(1), 0);
         },
         QStringLiteral("Некоторые товары имеют нулевую отпускную цену. Позиций: 2")},
        {"marks under a forbidden reason",
         [this] {
             // The reason is forbidden in the database after the document has already taken it, so
             // the refusal has to come from the save looking the reason up. Marks on a row are
             // enough to trigger it.
             this->Exec("update doc_reasons set mdlp_out_disabled = 1 where id = :id", {this->R01});
             this->AddMark("SGX");
         },
         QStringLiteral("Данное основание в списке запрещенных в отгрузке товаров с марками, сохранение невозможно!")},
        {"marked goods without marks under a forbidden reason",
         [this] {
             // The counterpart without any mark: the ISMARKING flag of the row alone leads to the
             // same refusal, so leaving the marks out does not get the document through.
             this->Exec("update doc_reasons set mdlp_out_disabled = 1 where id = :id", {this->R01});
             this->Doc().TaThis.Edit();
             this->F("ISMARKING")->SetAsInteger(1);
             this->Doc().TaThis.Post();
         },
         QStringLiteral("Данное основание в списке запрещенных в отгрузке товаров с марками, сохранение невозможно!")},
        {"mark-up at the limit",
         [this] {
             // Only the right ending in NEGATIVE_PERCENT is denied, so the other right checks
             // pass. A mark-up of exactly 0 % is already refused, while the first row, sold at 12
             // against 10, has 20 % and is not counted.
             this->Doc().CheckPolicy = [](const QString &k) { return !k.endsWith(QLatin1String("NEGATIVE_PERCENT")); };
             this->AddRow(this->L1, RationalInit(1), 10);   // bought at 10.00: 0 %
         },
         QStringLiteral("Вы не можете сохранять накладные с наценкой <= 0%. Позиций: 1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The database and settings are shared by the cases, so everything a preparation may have
        // altered is put back before a new document is made. A case may then be added or moved
        // without affecting the others.
        doc.reset();
        Setting("ConfirmNullPricesInInvoice", QString());
        Setting("CannotMinusOstat", QString());
        Exec("update doc_reasons set mdlp_out_disabled = 0");
        NewDocument();
        AddRow(L1, RationalInit(1), 12);
        // Taken after NewDocument, so that anything New itself writes is in both snapshots, and
        // before the preparation. The preparations write settings and doc_reasons, which the
        // snapshot does not cover.
        const QString before = Snapshot();
        c.prepare();
        EXPECT_FALSE(Save());
        EXPECT_EQ(Doc().MSGResult, c.message);
        EXPECT_EQ(Snapshot(), before);
        // A refused new document must still count as unsaved, with no ID of its own.
        EXPECT_EQ(Doc().ActiveID(), 0);
    }
}

TEST_F(outgoing_Save, SaleWithoutRecipientKeepsTheTypedName)
{
    NewDocument(R01, 0);
    Doc().NameOrg = QStringLiteral("Иванов И.И.");
    AddRow(L1, RationalInit(1), 12);
    ASSERT_TRUE(Save()) << Doc().MSGResult.toStdString();
    EXPECT_EQ(Value("select name_org from out_invoices where id = :id", {Doc().ActiveID()}).toString(), QStringLiteral("Иванов И.И."));
}

TEST_F(outgoing_Save, OldDocumentsNeedTheRightOrAnAdministrator)
{
    NewDocument();
    AddRow(L1, RationalInit(1), 12);
    ASSERT_TRUE(Save());
    const qint64 id = Doc().ActiveID();
    // The date is moved back by SQL and the document opened afterwards, so the saver meets a
    // stored old document and not an edit of its date.
    Exec("update out_invoices set date_doc = '2024-03-09' where id = :id", {id});
    Doc().OpenInvoice(id, 0);
    Doc().NoDialog = true;
    Doc().CheckPolicy = [](const QString &k) { return !k.endsWith(QLatin1String("OLD_DATE")); };
    // Nothing has been edited since opening, so the document is marked as changed by hand.
    Doc().SetDocIsChanged(true);
    EXPECT_FALSE(Save());
    EXPECT_EQ(Doc().MSGResult, QStringLiteral("Ограничение доступа к старым документам"));
    // The policy still denies the OLD_DATE right; being an administrator is what lets the same
    // document through. The refused attempt has not made the document unusable.
    Doc().IsAdmin = [] { return true; };
    EXPECT_TRUE(Save()) << Doc().MSGResult.toStdString();
}

TEST_F(outgoing_Save, AFailingSaveLeavesNothingAndTheNextOneSucceeds)
{
    // The number is drawn by the save itself, in its transaction.
    Setting("DisableGensInDocs", QStringLiteral("1"));
    NewDocument();
    ASSERT_TRUE(Doc().NumberDoc.isEmpty());
    // The 499 rows of the loop and the one after it make 500. Each lot gets 250 rows of 1/100,
    // which is 2.5 units, so neither L1 with 10 nor L2 with 5 runs short and the trigger is the
    // only cause of failure.
    for (int i = 0; i < 499; ++i)
        AddRow(i % 2 ? L1 : L2, MakeRational(1, 100), 12);
    // Added outside the loop so that it is plainly the last row, the one the trigger refuses and
    // the one AddMark attaches the mark to.
    AddRow(L1, MakeRational(1, 100), 12);
    AddMark("SG500");
    // A test-only trigger refuses the 500th row of a document.
    Exec("create exception E_TEST_500 'пятисотая строка'");
    // The trigger runs before the insert, so it counts the rows already there: at the 500th insert
    // it finds 499 and raises. The failure thus comes as late as possible, with the header and 499
    // rows already written in the transaction.
    Exec("create trigger test_fail_500 for out_invoices_rows active before insert position 50 as begin "
         "if ((select count(*) from out_invoices_rows where id_out_invoices = new.id_out_invoices) >= 499) then "
         "exception E_TEST_500; end");
    const QString before = Snapshot();
    EXPECT_FALSE(Save());
    EXPECT_TRUE(Doc().MSGResult.contains(QStringLiteral("пятисотая строка"))) << Doc().MSGResult.toStdString();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Doc().ActiveID(), 0);
    EXPECT_TRUE(Doc().DocIsChanged());
    EXPECT_EQ(Doc().TaThis.RecordCount(), 500);
    // The save drew a number inside the transaction that was rolled back. Keeping it in the
    // document would show a number that was never stored.
    EXPECT_TRUE(Doc().NumberDoc.isEmpty());
    // A nonzero ID would point to a row that the rollback has removed. The 499 rows written before
    // the failure must be back at 0 so that the second save can insert them again.
    for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next())
        ASSERT_EQ(F("ID")->AsLargeInt(), 0);
    for (Doc().CDSMarks.First(); !Doc().CDSMarks.Eof(); Doc().CDSMarks.Next())
        ASSERT_EQ(Doc().CDSMarks.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 0);

    Exec("drop trigger test_fail_500");
    ASSERT_TRUE(Save()) << Doc().MSGResult.toStdString();
    EXPECT_EQ(Value("select count(*) from out_invoices_rows where id_out_invoices = :id", {Doc().ActiveID()}).toInt(), 500);
    // One header in all: the retry stored the document once and the failed attempt left none
    // behind.
    EXPECT_EQ(Value("select count(*) from out_invoices").toInt(), 1);
    EXPECT_FALSE(Doc().NumberDoc.isEmpty());
    EXPECT_EQ(Value("select number_doc from out_invoices where id = :id", {Doc().ActiveID()}).toString(), Doc().NumberDoc);
}

TEST_F(outgoing_Save, AHeaderLockedElsewhereRefusesAtOnce)
{
    NewDocument();
    AddRow(L1, RationalInit(1), 12);
    ASSERT_TRUE(Save());
    const qint64 id = Doc().ActiveID();
    auto holder = std::unique_ptr<fb::Transaction>(uib::NewUIBTransaction(nullptr, Other(), true, false));
    holder->StartTransaction();
    // The lock is taken from a second attachment and lasts until that transaction ends, so the
    // holder must stay open for the whole of Save below.
    uib::UIBQueryValue(QStringLiteral("select id from out_invoices where id = :id with lock"), {id}, holder.get());
    Doc().SetDocIsChanged(true);
    EXPECT_FALSE(Save());
    EXPECT_EQ(Doc().MSGResult, QStringLiteral("Данный документ с ID = ") + QString::number(id)
                                   + QStringLiteral(" заблокирован другим пользователем!\rВозможно, он сейчас сохраняется.\r"
                                                    "Повторите операцию позже."));
    holder->Rollback();
}

TEST_F(outgoing_Save, AnEmptiedDocumentIsDeleted)
{
    const qint64 name = Id("insert into out_invoices_adv_names (name, typeid) values ('Текст', 0) returning id");
    // A new document without rows is refused as empty, but a stored one that has lost its last row
    // is deleted. So this document is saved first, then opened and emptied.
    NewDocument();
    Doc().AdvInfoValues[name] = Variant(QStringLiteral("раз"));
    AddRow(L2, RationalInit(2), 25);
    AddMark("SG1");
    ASSERT_TRUE(Save());
    const qint64 id = Doc().ActiveID();
    EXPECT_EQ(Balance(L2), 3);
    Doc().OpenInvoice(id, 0);
    Doc().NoDialog = true;
    Doc().TaThis.First();
    Doc().TaThis.Delete();
    // Forgets the messages of the first save, so that the one found below belongs to the deletion.
    FPort->Clear();
    ASSERT_TRUE(Save()) << Doc().MSGResult.toStdString();
    // The document in memory is closed along with the stored one, or a further save would go to an
    // ID that no longer exists.
    EXPECT_EQ(Doc().ActiveID(), 0);
    EXPECT_FALSE(Doc().IsOpened());
    EXPECT_TRUE(Shown(mtInformation, QStringLiteral("Накладная удалена")));
    // The marks and additional values are checked as well as the rows, since nothing in the
    // document points to them once it is gone.
    for (const char *t : {"out_invoices", "out_invoices_rows", "out_invoices_marks", "out_invoices_adv_values"})
        EXPECT_EQ(uib::UIBQueryValueDB(QStringLiteral("select count(*) from ") + QLatin1String(t), {}, db()).toInt(), 0) << t;
    EXPECT_EQ(Balance(L2), 5);
}

// Another save holding the lot's register row: the register update waits for it a few seconds;
// only a row held longer leaves the work queued, with the note and the catch-up timer.
TEST_F(outgoing_Save, ABalanceRowLockedElsewhereIsWaitedForThenANoteAndTheTimerStarts)
{
    // In the first round the row is freed after half a second, well within the wait. In the second
    // nobody frees it until the save has returned. Save must succeed both times: a late register
    // does not undo a stored document.
    for (const bool heldLonger : {false, true}) {
        SCOPED_TRACE(heldLonger ? "held longer than the wait" : "released within the wait");
        doc.reset();
        FPort->Clear();
        NewDocument();
        AddRow(L2, RationalInit(1), 25);
        // Read anew in each round, because the document of the first round stays stored: L2 goes
        // from 5 to 4 and then from 4 to 3.
        const qint64 before = Balance(L2);
        auto holder = std::unique_ptr<fb::Transaction>(uib::NewUIBTransaction(nullptr, Other(), true, false));
        holder->StartTransaction();
        uib::UIBQueryValue(QStringLiteral("select id from in_invoices_rows_reg where id_in_invoices_rows = :id with lock"), {L2},
                           holder.get());
        std::thread release;
        if (!heldLonger)
            release = std::thread([&holder] {
                QThread::msleep(500);
                holder->Rollback();
            });
        ASSERT_TRUE(Save());
        // The thread uses the holder by reference, so it has to finish before the holder is used
        // again or goes out of scope.
        if (release.joinable())
            release.join();
        EXPECT_EQ(Doc().MSGResult.contains(QStringLiteral("Не все остатки удалось изменить в реестрах остатков")), heldLonger);
        EXPECT_EQ(Shown(mtWarning, Doc().MSGResult), heldLonger);
        EXPECT_EQ(FDM->Stock().TimerSetGoodsBalances.isActive(), heldLonger);
        if (heldLonger) {
            EXPECT_EQ(Balance(L2), before) << "the register is behind while the row is held";
            holder->Rollback();
            // The timer is stopped so that the catch-up is done by the direct call on the next
            // line, which can succeed now that the row is free.
            FDM->Stock().TimerSetGoodsBalances.stop();
            EXPECT_TRUE(FDM->Stock().SetGoodsBalances(0, true)) << "the catch-up";
        }
        EXPECT_EQ(Balance(L2), before - 1);
        // An empty queue shows that the work was finished in both rounds, and not merely that the
        // balance happens to be right.
        EXPECT_EQ(Value("select count(*) from goods_balances_queue").toInt(), 0);
    }
}

// Another attachment takes the last units of L2 while this save runs: with CannotMinusOstat
// exactly one of them stores; without it both do.
TEST_F(outgoing_Save, TheLastUnitsGoToOneSaveOnly)
{
    for (const bool strict : {true, false}) {
        SCOPED_TRACE(strict);
        // The second round needs all 5 units of L2 again, so the sales of the first are deleted
        // and the balances brought up to date before a new document is made.
        Exec("delete from out_invoices");
        FDM->Stock().SetGoodsBalances(0, false);
        Setting("CannotMinusOstat", strict ? QStringLiteral("1") : QString());
        doc.reset();
        NewDocument();
        AddRow(L2, RationalInit(5), 25);
        // The other attachment sells all 5 units and holds the lot until it commits.
        auto other = std::unique_ptr<fb::Transaction>(uib::NewUIBTransaction(nullptr, Other(), true, false));
        other->StartTransaction();
        const qint64 h = uib::UIBExecSQLTr(QStringLiteral("insert into out_invoices (date_doc, id_storage, doc_status) values "
                                                          "('2024-03-10', :s, 1) returning id"),
                                           {S1}, other.get())
                             .toInt64();
        uib::UIBExecSQLTr(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, "
                                         "quantity_dnmr, price, nds) values (:h, :l, :g, 5, 1, 25, 20)"),
                          {h, L2, G2}, other.get());
        // The row of the other sale is not committed yet, so this save cannot see it. The lock on
        // the lot is what makes the save wait for the outcome instead of checking a stock of 5
        // that is about to be gone.
        uib::UIBQueryValue(QStringLiteral("select id from in_invoices_rows where id = :id with lock"), {L2}, other.get());
        // The commit comes from a second thread because Save blocks this one. The main thread
        // leaves the transaction alone until the join.
        std::thread commit([&other] {
            QThread::msleep(300);
            other->Commit();
        });
        const bool saved = Save();
        commit.join();
        // Both sales want 5 of 5 units, so together they would bring L2 to -5. The strict round
        // refuses this save and leaves only the other document; the second round accepts the
        // negative balance and stores both.
        EXPECT_EQ(saved, !strict) << Doc().MSGResult.toStdString();
        if (strict) {
            EXPECT_EQ(Doc().MSGResult, QStringLiteral("Запрещены отрицательные остатки!"));
            EXPECT_EQ(Value("select count(*) from out_invoices").toInt(), 1);
        } else {
            EXPECT_EQ(Value("select count(*) from out_invoices").toInt(), 2);
        }
    }
}

// Two workstations saving new invoices of one storage at once never share a number: with the
// counters the number is drawn at New, with DisableGensInDocs inside each save's transaction.
TEST_F(outgoing_Save, TwoConcurrentSaversNeverShareANumber)
{
    for (const bool disableGens : {false, true}) {
        SCOPED_TRACE(disableGens ? "DisableGensInDocs" : "counters");
        Setting("DisableGensInDocs", disableGens ? QStringLiteral("1") : QStringLiteral("0"));
        Exec("delete from out_invoices");
        std::vector<std::unique_ptr<OutInvoiceDocument>> docs;
        std::vector<std::unique_ptr<OutInvoiceSaver>> savers;
        // All the documents are made here, one after another, and only the writing runs in
        // parallel. They draw 1/100 of L1 each, 1 unit per round, so stock does not get in the
        // way.
        for (int i = 0; i < 100; ++i) {
            auto d = std::make_unique<OutInvoiceDocument>(FDM.get());
            d->IsAdmin = [] { return false; };
            d->NoDialog = true;
            d->IDStorage = S1;
            d->IDDocReason = R01;
            ASSERT_TRUE(d->NewInvoice());
            // Shows which way of numbering is at work: without counters the number must still be
            // missing at this point.
            EXPECT_EQ(d->NumberDoc.isEmpty(), disableGens);
            d->IDOrg = B1;
            d->OnOrgChosen();
            d->AddRow(L1, MakeRational(1, 100), Currency::fromDouble(12), false);
            // The saver keeps working on the document after the pointer is moved into the list,
            // because moving a unique_ptr does not move the object it owns.
            savers.push_back(std::make_unique<OutInvoiceSaver>(*d));
            docs.push_back(std::move(d));
        }
        // Each thread writes through an attachment of its own, as two workstations would.
        auto a = testdb::Attach(path()), b = testdb::Attach(path());
        std::atomic<int> failed{0};
        auto work = [&](fb::Database *att, int first) {
            // One thread takes the even documents and the other the odd ones, so no document or
            // saver is touched by both. Failures are only counted here; the messages are reported
            // after the joins.
            for (int i = first; i < 100; i += 2)
                if (!savers[size_t(i)]->Write(att))
                    ++failed;
        };
        std::thread t1(work, a.get(), 0), t2(work, b.get(), 1);
        t1.join();
        t2.join();
        EXPECT_EQ(failed.load(), 0);
        for (const auto &d : docs)
            if (!d->MSGResult.isEmpty())
                ADD_FAILURE() << d->MSGResult.toStdString();
        EXPECT_EQ(Value("select count(*) from out_invoices").toInt64(), 100);
        // The total of 100 alone would not reveal a shared number; the distinct count does.
        EXPECT_EQ(Value("select count(distinct number_doc) from out_invoices").toInt64(), 100);
        // The savers refer to the documents, so they go first.
        savers.clear();
        for (auto &d : docs)
            d->CloseInvoice(true);
    }
}

} // namespace

namespace {

// The request-label rules: each setting with a header label and a lot label that it refuses
// warns naming the goods, and the save refuses with "Проверка интернет-заявки".
TEST_F(outgoing_Save, RequestLabelsMustMatch)
{
    struct Case
    {
        const char *setting;
        const char *header, *lot;
        QString warning;
    } cases[] = {
        {"Blockinfopreqfromnotinfopreqin", "З1", "",
         QStringLiteral("Нельзя выбирать товар без метки \"Заявка\" в накладную с меткой \"Заявка\": Товар 1")},
        {"Blockdifferentinfopreq", "З1", "З2",
         QStringLiteral("Нельзя в накладную с меткой \"Заявка\" выбирать товар с отличающейся пометкой \"Заявка\" : Товар 1")},
        {"Blocknotinfopreqfrominfopreqin", "", "З2",
         QStringLiteral("Нельзя выбирать товар с меткой \"Заявка\" в обычную накладную: Товар 1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        for (const char *k : {"Blockinfopreqfromnotinfopreqin", "Blockdifferentinfopreq", "Blocknotinfopreqfrominfopreqin"})
            Setting(k, QString());
        // The label belongs to the incoming invoice and must be in place before AddRow, since the
        // row's INFO_PREQ, read below, comes from the lot.
        Exec("update in_invoices set info_preq = :p", {QString::fromUtf8(c.lot)});
        doc.reset();
        NewDocument();
        Doc().InfoPreq = QString::fromUtf8(c.header);
        AddRow(L1, RationalInit(1), 12);
        // Allowed while the setting is off.
        EXPECT_TRUE(Doc().CheckInfoPreq(F("INFO_PREQ")->AsString(), F("NAME")->AsString(), true));
        // Turned on only after the row is in the document, so the refusal comes from the check
        // made by the save and not from adding the row.
        Setting(c.setting, QStringLiteral("1"));
        FPort->Clear();
        EXPECT_FALSE(Save());
        EXPECT_EQ(Doc().MSGResult, QStringLiteral("Проверка интернет-заявки"));
        EXPECT_TRUE(Shown(mtWarning, c.warning));
        EXPECT_EQ(Value("select count(*) from out_invoices").toInt(), 0);
    }
}

} // namespace

namespace {

// A script after the save that cannot run leaves the save done, with a note.
TEST_F(outgoing_Save, AFailingAfterSaveScriptIsANote)
{
    // The script runs once the document is stored, so a name that cannot be found is enough to
    // make that last step fail without touching the save.
    FDM->Ini()->WriteString(QStringLiteral("outinvoice"), QStringLiteral("ScriptAfterSave"), QStringLiteral("no_such_script.pas"));
    NewDocument();
    AddRow(L1, RationalInit(1), 12);
    ASSERT_TRUE(Save());
    EXPECT_NE(Doc().ActiveID(), 0);
    // MSGResult can thus hold text although Save returned true; a caller has to go by the return
    // value. Only the beginning is compared, as the cause that follows depends on the script
    // engine.
    EXPECT_TRUE(Doc().MSGResult.startsWith(QStringLiteral("Ошибка исполнения скрипта, запускаемого после сохранения накладной: ")))
        << Doc().MSGResult.toStdString();
    EXPECT_TRUE(Alerts(mtWarning).last().startsWith(QStringLiteral("Нефатальная ошибка|")));
    EXPECT_EQ(Value("select count(*) from out_invoices where doc_status = 1").toInt(), 1);
}

} // namespace

// Alternative-group pricing required for the listed reasons: refused (2) or asked (any other
// value, refused unasked without dialogs); the list's items are compared as written.
TEST_F(outgoing_Save, AlternativeGroupPricingRequiredForListedReasons)
{
    const QString refused = QStringLiteral("Необходимо произвести расценку по альт.группам и фикс.ценам, сохранение невозможно!");
    const QString notAsked = QStringLiteral("Не произведена расценка по альт.группам и фикс.ценам.");
    struct Case
    {
        const char *control, *reasons;
        bool priced;
        QString message;   // empty: saved
    };
    // The list may be separated by semicolons or commas, and the reason need not come first. An
    // item with a leading space does not match "01", so that document is saved. Control 0 switches
    // the check off, and a document already priced passes even with 2.
    const Case cases[] = {
        {"0", "01", false, QString()},          {"2", "02;01", false, refused}, {"2", "03,01", false, refused},
        {"1", "01", false, notAsked},           {"2", "01", true, QString()},   {"2", "02;03", false, QString()},
        {"2", " 01", false, QString()},         {"2", "", false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 [%2] %3").arg(QLatin1String(c.control), QLatin1String(c.reasons)).arg(c.priced).toStdString());
        FDM->Ini()->WriteString(QStringLiteral("ininvoices"), QStringLiteral("nacaltgrcontrol"), QLatin1String(c.control));
        FDM->Ini()->WriteString(QStringLiteral("ininvoices"), QStringLiteral("nacaltgrcontrolosnout"), QLatin1String(c.reasons));
        doc.reset();
        NewDocument(R01);
        AddRow(L1, RationalInit(1), 12);
        // Stands in for the pricing itself: the flag is all the save looks at in these cases.
        Doc().NacAltGrChecked = c.priced;
        const QString before = Snapshot();
        EXPECT_EQ(Save(), c.message.isEmpty()) << Doc().MSGResult.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(Doc().MSGResult, c.message);
            EXPECT_EQ(Snapshot(), before);
        }
    }
}

// A stored sale moved to an earlier day in the same save that removes its row of a lot received
// after that day saves: the saver writes the earlier date last, after the row is gone. The same
// move by SQL through a rewrite (status 2) that keeps the row is refused at once: a document
// being rewritten counts in the balances as a saved one.
TEST_F(outgoing_Save, ASaleMovedBeforeALotItDropsInTheSameSaveIsStored)
{
    // The dates carry the test: L1 was received on 01.03 and this lot on 08.03. Moving the sale to
    // 05.03 is therefore possible for the L1 row but not while the row of the new lot is still
    // there.
    const qint64 later = Id("insert into in_invoices (number_doc, date_doc, id_storage, id_doc_reasons, doc_status) "
                            "values (2, '2024-03-08', :s, :r, 1) returning id",
                            {S1, R01});
    const qint64 g3 = Id("insert into goods (code, name, nds) values ('G3', 'Товар 3', 10) returning id");
    const qint64 l3 = Lot(later, g3, 4, 10, 12, 10);
    // Puts the new lot into the register, so that there is a balance to sell from.
    FDM->Stock().SetGoodsBalances(later, true);
    NewDocument();
    AddRow(L1, RationalInit(1), 12);
    AddRow(l3, RationalInit(1), 12);
    ASSERT_TRUE(Save()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    Doc().OpenInvoice(id, 0);
    Doc().NoDialog = true;
    Doc().IsAdmin = [] { return true; };
    for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next())
        if (F("ID_IN_INVOICES_ROWS")->AsLargeInt() == l3)
            break;
    // The loop stops on the row of the later lot. Without this check a missed search would go on
    // to delete with the cursor at the end.
    ASSERT_FALSE(Doc().TaThis.Eof());
    Doc().TaThis.Delete();
    // Both changes are made in memory and reach the database in one save. Writing the date first
    // would meet the stored row of the lot received on 08.03.
    Doc().DateDoc = dt::EncodeDate(2024, 3, 5);
    ASSERT_TRUE(Save()) << Doc().MSGResult.toStdString();
    EXPECT_EQ(Value("select date_doc from out_invoices where id = :i", {id}).toDateTime(), dt::EncodeDate(2024, 3, 5));
    EXPECT_EQ(Value("select count(*) from out_invoices_rows where id_out_invoices = :i", {id}).toInt64(), 1);

    // A rewrite by SQL that moves the sale before its remaining lot's receipt (01.03).
    std::unique_ptr<fb::Transaction> tr(uib::NewUIBTransaction(nullptr, db(), true, false));
    tr->StartTransaction();
    // The status is changed in the same transaction as the date, so the refusal below is given to
    // a document already under rewrite.
    uib::UIBExecSQLTr(QStringLiteral("update out_invoices set doc_status = 2 where id = :i"), {id}, tr.get());
    QString refusal;
    try {
        // 28.02 is before 01.03, when L1 came in. The exception is expected from this very
        // statement, before any commit; if none came, refusal would stay empty and the check below
        // would fail.
        uib::UIBExecSQLTr(QStringLiteral("update out_invoices set date_doc = '2024-02-28' where id = :i"), {id}, tr.get());
    } catch (const Exception &e) {
        refusal = e.message();
    }
    // Takes back the status change too, so the document is left as the save stored it, dated
    // 05.03.
    tr->Rollback();
    EXPECT_TRUE(refusal.contains(QStringLiteral("Дата документа 28.02.2024 раньше даты прихода партии 01.03.2024 (товар \"Товар 1\")")))
        << refusal.toStdString();
    EXPECT_EQ(Value("select date_doc from out_invoices where id = :i", {id}).toDateTime(), dt::EncodeDate(2024, 3, 5));
}
