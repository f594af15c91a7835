// Saving a receipt: its documents, rows, marks and coupons written on an attachment of their
// own in one transaction, balances recomputed, the new row IDs written back; a failure in any
// row or document leaves nothing.
#include "CashScriptsFixture.h"
#include "StockService.h"

#include "CashStorage.h"
#include "CashDocSave.h"
#include "ReserveJournal.h"

#include <QProcess>

using namespace Qt::StringLiterals;

// Tests save through the desk or straight through SaveCashDocs and then read the database back.
// What counts as new is measured from lastDoc, so a test that saves several times moves lastDoc
// forward before each save it wants to count alone.
class retail_save : public retail_cash
{
protected:
    void SetUp() override
    {
        retail_cash::SetUp();
        // Two sale reasons let a test build a receipt with one reason or with two, which is what
        // the division into documents goes by. Matching by id makes the statement harmless when
        // the rows already exist.
        for (qint64 r : {5, 7})
            Exec(QStringLiteral("update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) "
                                "values (:id, :code, :name, 1, 1) matching (id)"),
                 {Variant(r), Variant(QStringLiteral("R%1").arg(r)), Variant(QStringLiteral("Продажа %1").arg(r))});
        // The register is off by default, so a save prints nothing and the documents get no
        // register numbers unless a test sets them; tests of printing switch it on.
        desk->Register().SetCheckNotKassa(true);
        // An empty table gives 0, so the first document stored is still counted as new.
        lastDoc = Value(QStringLiteral("select coalesce(max(id), 0) from out_invoices")).toInt64();
    }
    // These settings are changed by single tests and are put back before the base class takes the
    // desk down, so the next test starts from the undivided receipt and journal mode 1.
    void TearDown() override
    {
        dm()->Ini()->SetRosnDivideByOsn(false);
        app->SetCheckRosnJournal(1);
        retail_cash::TearDown();
    }
    // Sorted by ID, so index 0 is the document stored first; tests with a divided receipt rely on
    // that to match documents with reasons.
    QList<qint64> NewDocs()
    {
        QList<qint64> r;
        for (const Variant &v : uib::UIBQueryValuesRowsDB(QStringLiteral("select id from out_invoices where id > :id order by id"),
                                                           {Variant(lastDoc)}, db()))
            r << v.toInt64();
        return r;
    }
    // The balance as an exact fraction, so that half packages compare without rounding. A
    // denominator that reads as 0 stands for whole packages and becomes 1.
    TRational Balance()
    {
        const fb::VarArr v = uib::UIBQueryValuesDB(
            QStringLiteral("select balance, balance_dnmr from in_invoices_rows_reg where id_in_invoices_rows = :l"), {Variant(L)}, db());
        return MakeRational(v.at(0).toInt64(), v.at(1).toInt() == 0 ? 1 : v.at(1).toInt());
    }
    // The highest document ID before the save under test; NewDocs() returns the IDs above it.
    qint64 lastDoc = 0;
};

TEST_F(retail_save, ReceiptStoredAsOneDocumentWithItsRowsAndBalances)
{
    // Read before the save, because the check at the end compares the difference and not a fixed
    // balance.
    const TRational before = Balance();
    Row(100, 5);
    // The last two arguments are the quantity and its denominator: this row sells 1/2 at price 50,
    // the next one 2 whole packages at 30.
    Row(50, 5, 0, 1, 2);
    Row(30, 5, 0, 2, 1);
    // The log keeps growing, so its length is remembered and the later checks read just what this
    // save appended.
    const int mark = CashLog().size();
    ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(u'\n').toStdString();
    const QList<qint64> docs = NewDocs();
    // The rows share reason 5, so the receipt is not split.
    ASSERT_EQ(docs.size(), 1);
    const fb::VarArr h = uib::UIBQueryValuesDB(
        QStringLiteral("select doc_status, id_doc_reasons, id_storage, cash_pay_type, cash_client_type, number_doc, cash_serial_num, "
                       "summary_price, id_orgs from out_invoices where id = :id"),
        {Variant(docs[0])}, db());
    EXPECT_EQ(h[0].toInt(), 1);
    EXPECT_EQ(h[1].toInt64(), 5);
    EXPECT_EQ(h[2].toInt64(), St);
    EXPECT_EQ(h[3].toInt(), 1);
    EXPECT_TRUE(h[4].isNull());
    EXPECT_TRUE(h[5].isNull());
    EXPECT_TRUE(h[6].isNull());
    // 100 for one package, 50 * 1/2 = 25 and 30 * 2 = 60, which makes 185.
    EXPECT_DOUBLE_EQ(h[7].toDouble(), 100 + 25 + 60);
    EXPECT_TRUE(h[8].isNull());
    const Variant rows = uib::UIBQueryValues2DDB(
        QStringLiteral("select quantity, quantity_dnmr from out_invoices_rows where id_out_invoices = :id order by id"), {Variant(docs[0])},
        db());
    // The first index of the result is the column and the second the row, which is why count(2)
    // gives the number of rows.
    ASSERT_EQ(rows.dimCount(), 2);
    QStringList got;
    for (int i = 0; i < rows.count(2); ++i)
        got << rows.at(0, i).toString() + u' ' + (rows.at(1, i).isNull() ? u"-"_s : rows.at(1, i).toString());
    const QString seen = got.join(u'|');
    // A denominator of 1 is stored as null, shown here as "-"; only the half package keeps its 2.
    EXPECT_EQ(seen, QStringLiteral("1 -|1 2|2 -"));
    // The rows take 1 + 1/2 + 2 = 7/2 from the lot.
    EXPECT_TRUE(Balance() == before - MakeRational(7, 2)) << Balance().Numerator << "/" << Balance().Denominator;
    // The new row IDs are in the receipt.
    MemDataSet c;
    // The walk goes over a cloned cursor instead of moving through the receipt's own table.
    c.CloneCursor(desk->Receipt().Table());
    for (c.First(); !c.Eof(); c.Next())
        EXPECT_GT(c.FieldByName(QStringLiteral("ID_NEW"))->AsLargeInt(), 0);
    const QString log = CashLog().mid(mark);
    int at = 0;
    for (const char *line : {"Save:Старт", "SaveCashDoc: шапка", "SaveCashDoc: commit", "Save:Завершено"}) {
        // Each search starts where the line before was found, so a line logged too early is not
        // found and gives -1.
        const int next = log.indexOf(QString::fromUtf8(line), at);
        EXPECT_GE(next, 0) << line;
        // After a miss the old position is kept, so the remaining lines are still checked from a
        // valid place.
        at = std::max(at, next);
    }
}

TEST_F(retail_save, MarksBuyerAndJournalLines)
{
    app->SetCheckRosnJournal(1);
    // The journal is appended to by each save; starting without the file lets the test count its
    // lines.
    QFile::remove(ReserveJournalFileName());
    Row(100, 5, 0, 3, 1);
    desk->Receipt().Table().Edit();
    // Marks are matched by position, one to a line. Three barcodes and two SGTINs pair m1 with s1
    // and m2 with s2, and m3 is stored without an SGTIN.
    desk->Receipt().Table().FieldByName(QStringLiteral("MARKS_BARCODES"))->SetAsString(QStringLiteral("m1\r\nm2\r\nm3"));
    desk->Receipt().Table().FieldByName(QStringLiteral("MARKS_SGTIN"))->SetAsString(QStringLiteral("s1\r\ns2"));
    desk->Receipt().Table().Post();
    Row(40, 5);
    // The edit relies on Row() leaving the table on the row it has just added.
    desk->Receipt().Table().Edit();
    desk->Receipt().Table().FieldByName(QStringLiteral("MARKS_BARCODES"))->SetAsString(QStringLiteral("single"));
    desk->Receipt().Table().Post();
    // A buyer typed as text goes into name_org, while id_orgs stays null.
    desk->Head().EditAgentText = QStringLiteral("Розничный покупатель");
    // The register is off here, so the numbers are set by hand to see that the save copies them
    // into the document.
    desk->Register().SetCashNumbers(QStringLiteral("0001234"), QStringLiteral("17"), 42);
    ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(u'\n').toStdString();
    const QList<qint64> docs = NewDocs();
    ASSERT_EQ(docs.size(), 1);
    const fb::VarArr h = uib::UIBQueryValuesDB(
        QStringLiteral("select name_org, id_orgs, cash_serial_num, cash_session, cash_number_doc from out_invoices where id = :id"),
        {Variant(docs[0])}, db());
    EXPECT_EQ(h[0].toString(), QStringLiteral("Розничный покупатель"));
    EXPECT_TRUE(h[1].isNull());
    EXPECT_EQ(h[2].toString(), QStringLiteral("0001234"));
    EXPECT_EQ(h[3].toString(), QStringLiteral("17"));
    EXPECT_EQ(h[4].toInt(), 42);
    // The nulls are replaced in the query, so a missing SGTIN reads "-" and a missing quantity -1
    // in the joined text.
    const Variant marks = uib::UIBQueryValues2DDB(
        QStringLiteral("select m.barcode, coalesce(m.sgtin, '-'), coalesce(m.quantity, -1), coalesce(m.quantity_dnmr, -1) "
                       "from out_invoices_marks m join out_invoices_rows r on r.id = m.id_out_invoices_rows "
                       "where r.id_out_invoices = :id order by m.id"),
        {Variant(docs[0])}, db());
    QStringList seen;
    for (int i = 0; i < marks.count(2); ++i)
        seen << QStringList{marks.at(0, i).toString(), marks.at(1, i).toString(), marks.at(2, i).toString(),
                            marks.at(3, i).toString()}
                    .join(u' ');
    // Marks of the row with three packages carry the quantity 3; the mark of the other row has
    // none, hence its -1.
    EXPECT_EQ(seen, (QStringList{u"m1 s1 3 -1"_s, u"m2 s2 3 -1"_s, u"m3 - 3 -1"_s, u"single - -1 -1"_s}));

    // Mode 1: one line per row with the stored IDs.
    QFile f(ReserveJournalFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lines end with CR LF; skipping empty parts drops the empty piece after the last one.
    const QStringList lines = Codepage::fromAnsi(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QStringList a = lines[1].split(u'\t');
    ASSERT_EQ(a.size(), 18);
    EXPECT_EQ(a[2].toLongLong(), docs[0]);
    qint64 firstRow = 0;
    MemDataSet c;
    c.CloneCursor(desk->Receipt().Table());
    // The row is recognised by its quantity 3, since its new ID is not known before the save.
    for (c.First(); !c.Eof(); c.Next())
        if (c.FieldByName(u"QUANTITY"_s)->AsLargeInt() == 3)
            firstRow = c.FieldByName(u"ID_NEW"_s)->AsLargeInt();
    // Without this check a receipt and a journal that both held 0 would agree with each other.
    EXPECT_GT(firstRow, 0);
    EXPECT_EQ(a[5].toLongLong(), firstRow);
    EXPECT_EQ(a[15], u"1"_s);
}

// Every journal mode writes one line per row in the receipt's order, however the lines are
// gathered on their way to the disk: mode 1 with the stored row IDs, mode 2 with the document's
// ID only, mode 3 before either exists.
TEST_F(retail_save, JournalLinesOfEveryModeFollowTheRows)
{
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        app->SetCheckRosnJournal(mode);
        // Each mode starts with a new journal, otherwise the lines of the mode before would be
        // counted too.
        QFile::remove(ReserveJournalFileName());
        // SaveInvoice leaves the rows in the receipt, so each mode opens the receipt anew and
        // begins with no rows.
        desk->OpenNaklad();
        lastDoc = Value(QStringLiteral("select coalesce(max(id), 0) from out_invoices")).toInt64();
        // The quantities 1 to 4 differ on purpose: column 7 of the journal then tells which row a
        // line belongs to.
        for (qint64 q : {1, 2, 3, 4})
            Row(10, 5, 0, q, 1);
        ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(u'\n').toStdString();
        const QList<qint64> docs = NewDocs();
        ASSERT_EQ(docs.size(), 1);
        QList<qint64> rowIds;
        MemDataSet c;
        c.CloneCursor(desk->Receipt().Table());
        for (c.First(); !c.Eof(); c.Next())
            rowIds << c.FieldByName(u"ID_NEW"_s)->AsLargeInt();
        QFile f(ReserveJournalFileName());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = Codepage::fromAnsi(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
        // One header and four rows.
        ASSERT_EQ(lines.size(), 5);
        EXPECT_EQ(lines[0], ReserveJournalHeader());
        for (int i = 0; i < 4; ++i) {
            const QStringList a = lines[i + 1].split(u'\t');
            ASSERT_EQ(a.size(), 18);
            EXPECT_EQ(a[7].toLongLong(), i + 1);
            // Mode 3 writes its lines before the document has an ID, so the column holds 0.
            EXPECT_EQ(a[2].toLongLong(), mode == 3 ? 0 : docs[0]);
            // Mode 1 alone knows the row IDs; the other two modes leave 0 here.
            EXPECT_EQ(a[5].toLongLong(), mode == 1 ? rowIds.value(i) : 0);
        }
    }
}

TEST_F(retail_save, AFailureLeavesNoDocumentAndTheReceiptOpen)
{
    Exec(QStringLiteral("create exception e_test_row 'row refused'"));
    // The refusal comes from the database while the rows are being inserted. The row with price
    // 100 passes and the one with 13 fails, so there is already something to roll back.
    Exec(QStringLiteral("create trigger test_out_rows_refuse for out_invoices_rows active before insert position 50 as "
                        "begin if (new.price = 13) then exception e_test_row; end"));
    // Runs at the end of the test even when an ASSERT leaves it early. The trigger goes first,
    // because the exception cannot be dropped while the trigger uses it.
    struct Drop
    {
        std::function<void()> f;
        ~Drop() { f(); }
    } drop{[this] {
        Exec(QStringLiteral("drop trigger test_out_rows_refuse"));
        Exec(QStringLiteral("drop exception e_test_row"));
    }};
    struct Case
    {
        bool divide;
        // With 5 both rows fall into one document. With 7 and the division on there are two
        // documents, and the failure in the second must take the first with it.
        qint64 secondReason;
    } cases[] = {{false, 5}, {true, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.divide);
        dm()->Ini()->SetRosnDivideByOsn(c.divide);
        // Closing and opening again drops the two rows of the case before.
        desk->CloseNaklad();
        desk->OpenNaklad();
        Row(100, 5);
        Row(13, c.secondReason);
        // Alerts are cleared after the receipt is built, so the last one comes from this save.
        ui().Clear();
        EXPECT_FALSE(desk->Save().SaveInvoice());
        EXPECT_TRUE(NewDocs().isEmpty());
        ASSERT_FALSE(Alerts().isEmpty());
        EXPECT_TRUE(Alerts().last().startsWith(QStringLiteral("Ошибка при сохранении чека розницы!|Сохранение чека розницы: ")))
            << Alerts().last().toStdString();
        // Both rows must survive, so that the cashier can try again.
        EXPECT_EQ(desk->Receipt().Table().RecordCount(), 2);
    }
    // With the cause gone the divided receipt gives two documents of one row each.
    desk->Receipt().Table().Last();
    // The trigger is still active; changing the price from 13 to 14 is what lets the row through.
    // The division is still on from the last case.
    desk->Receipt().Table().Edit();
    desk->Receipt().Table().FieldByName(QStringLiteral("PRICE"))->SetAsCurrency(Currency::fromDouble(14));
    desk->Receipt().Table().Post();
    ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(u'\n').toStdString();
    const QList<qint64> docs = NewDocs();
    ASSERT_EQ(docs.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // Documents come in the order of their IDs: the first holds the row with reason 5, the
        // second the one with 7.
        EXPECT_EQ(Value(QStringLiteral("select count(*) from out_invoices_rows where id_out_invoices = :id"), {Variant(docs[i])}).toInt(), 1);
        EXPECT_EQ(Value(QStringLiteral("select id_doc_reasons from out_invoices where id = :id"), {Variant(docs[i])}).toInt64(),
                  i == 0 ? 5 : 7);
    }
}

// The register's numbers of a receipt printed after its save go into every document of it in one
// unit of work: a document refusing them leaves the others without them too, and the log says
// which number was stored.
TEST_F(retail_save, RegisterNumbersGoIntoEveryDocumentOfTheReceiptOrIntoNone)
{
    // Reasons 5 and 7 with the division on give the two documents that the test needs.
    dm()->Ini()->SetRosnDivideByOsn(true);
    Row(100, 5);
    Row(14, 7);
    ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(u'\n').toStdString();
    const QList<qint64> docs = NewDocs();
    ASSERT_EQ(docs.size(), 2);
    // Shows the three numbers as one text with "-" for null, so "- - -" means that nothing was
    // written.
    auto numbers = [&](qint64 doc) {
        const fb::VarArr v = uib::UIBQueryValuesDB(
            QStringLiteral("select cash_serial_num, cash_session, cash_number_doc from out_invoices where id = :id"), {Variant(doc)}, db());
        return ((v[0].isNull() ? u"-"_s : v[0].toString()) + u' ' + (v[1].isNull() ? u"-"_s : v[1].toString()) + u' '
                + (v[2].isNull() ? u"-"_s : v[2].toString()))
            .toStdString();
    };
    Exec(QStringLiteral("create exception e_test_numbers 'numbers refused'"));
    // Created after the save, because the condition names the ID of the second document. The first
    // document would accept the number 13, so it shows whether its update is undone.
    Exec(QStringLiteral("create trigger test_out_numbers_refuse for out_invoices active before update position 50 as "
                        "begin if (new.cash_number_doc = 13 and old.id = %1) then exception e_test_numbers; end")
             .arg(docs[1]));
    struct Drop
    {
        std::function<void()> f;
        ~Drop() { f(); }
    } drop{[this] {
        Exec(QStringLiteral("drop trigger test_out_numbers_refuse"));
        Exec(QStringLiteral("drop exception e_test_numbers"));
    }};
    // The call reports the refusal by throwing instead of returning a result.
    EXPECT_THROW(StoreCashRegisterNumbers(docs, QStringLiteral("0009"), QStringLiteral("3"), 13), Exception);
    for (qint64 doc : docs)
        EXPECT_EQ(numbers(doc), "- - -");
    const int mark = CashLog().size();
    // The trigger looks for 13 alone, so the same documents accept the number 12 while it is still
    // in place.
    StoreCashRegisterNumbers(docs, QStringLiteral("0009"), QStringLiteral("3"), 12);
    for (qint64 doc : docs)
        EXPECT_EQ(numbers(doc), "0009 3 12");
    EXPECT_TRUE(CashLog().mid(mark).contains(QStringLiteral("SaveCashDoc: номер чека кассы: 12")));
}

// A receipt whose rows and sale mode give no reason would be lost to every report by reason:
// the save refuses it, says where the reason is set, and stores it once the reason is set.
TEST_F(retail_save, AReceiptWithoutAReasonIsRefusedUntilTheSaleReasonIsSet)
{
    // Takes the reason away from the sale mode; the rows below are added without one too, so
    // nothing is left to take it from.
    dm()->Ini()->SetDefaultOsnov(QStringLiteral("Default"), QString(), 0);
    Row(100);
    Row(50);
    EXPECT_FALSE(desk->Save().SaveInvoice());
    EXPECT_TRUE(NewDocs().isEmpty());
    ASSERT_FALSE(Alerts().isEmpty());
    // The alert is "header|text", and the text names the settings page, so its wording is checked
    // along with the refusal.
    EXPECT_TRUE(Alerts().last().startsWith(u"Ошибка при сохранении чека розницы!|Не указано основание чека: укажите его в "
                                           "Установки → Документы → Накладные → Чеки ТЗ → Основания для основных операций|"_s))
        << Alerts().last().toStdString();
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 2) << "the receipt stays for the next try";
    // "ЧЕК" with the register on refuses it before the register prints anything.
    desk->Register().SetCheckNotKassa(false);
    ui().Clear();
    // FinishReceipt goes through printing as well, unlike SaveInvoice, so it shows whether the
    // reason is checked early enough.
    desk->Save().FinishReceipt();
    EXPECT_TRUE(NewDocs().isEmpty());
    // An "exec" write is the sign that the register was told to print; there must be none.
    EXPECT_TRUE(Writes(QStringLiteral("exec")).isEmpty()) << Writes().join(u'\n').toStdString();
    EXPECT_TRUE(Alerts().join(u'\n').contains(u"|Не указано основание чека: укажите его в Установки"_s)) << Alerts().join(u'\n').toStdString();
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 2);
    // Off again, so that the successful save below does not depend on the register.
    desk->Register().SetCheckNotKassa(true);

    // The rows still have no reason of their own; the document takes 7 from the sale mode.
    dm()->Ini()->SetDefaultOsnov(QStringLiteral("Default"), QString(), 7);
    ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(u'\n').toStdString();
    const QList<qint64> docs = NewDocs();
    ASSERT_EQ(docs.size(), 1);
    EXPECT_EQ(Value(QStringLiteral("select id_doc_reasons from out_invoices where id = :id"), {Variant(docs[0])}).toInt64(), 7);
    // TearDown() above does not touch this setting, so the test clears it itself.
    dm()->Ini()->SetDefaultOsnov(QStringLiteral("Default"), QString(), 0);
}

TEST_F(retail_save, MalformedDocumentsAreRefusedBeforeWriting)
{
    struct Case
    {
        const char *name;
        // Damages one field of a sound document, so the message can come from that field alone.
        std::function<void(TCashDocInput &)> spoil;
        QString message;
    } cases[] = {
        {"storage", [](TCashDocInput &in) { in.Storage = 0; }, NoStorageText(true)},
        {"goods", [](TCashDocInput &in) { in.Rows[0].IdGoods = 0; }, u"Удалите из чека строки с неверными кодами товара!"_s},
        {"quantity", [](TCashDocInput &in) { in.Rows[0].Quantity = 0; }, u"Удалите из чека строки с нулевыми количествами!"_s},
    };
    Row(100, 5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built afresh from the receipt for each case, so the damage of one case does not reach
        // the next.
        QList<TCashDocInput> inputs = desk->Save().CashDocInputs();
        c.spoil(inputs[0]);
        try {
            // Called directly, past SaveInvoice and its alerts, to catch the exception with its
            // own message.
            SaveCashDocs(inputs);
            // Reached when nothing was thrown; without it a document accepted by mistake would
            // pass this case.
            ADD_FAILURE() << "saved";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Сохранение чека розницы: ") + c.message);
        }
        EXPECT_TRUE(NewDocs().isEmpty());
    }
}

TEST_F(retail_save, CheckCommandFinishesTheReceiptInTheLoggedOrder)
{
    Row(100, 5);
    Row(50, 5, 0, 1, 2);
    Row(30, 5, 0, 2, 1);
    const int mark = CashLog().size();
    // The same action as the "ЧЕК" button: it checks, saves and then opens the next receipt.
    desk->ActionNewExecute();
    ASSERT_EQ(NewDocs().size(), 1) << Alerts().join(u'\n').toStdString();
    // After a stored receipt the desk is ready for the next one, open and without rows.
    EXPECT_TRUE(desk->Receipt().ReceiptOpen());
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 0);
    const QString log = CashLog().mid(mark);
    int at = 0;
    for (const char *line : {"Старт", "Проверка скидок", "Проверка модификаторов", "Проверка атрибутов", "Сохранение в базе",
                             "Save:Старт", "SaveCashDoc: шапка", "SaveCashDoc: commit", "Save:Завершено", "Финиш"}) {
        const int next = log.indexOf(QString::fromUtf8(line), at);
        // A missing line gives -1, which is below any position, so both a lost line and a line out
        // of order fail here.
        EXPECT_GE(next, at) << line;
        at = std::max(at, next);
    }
    // With no receipt open "ЧЕК" opens one and writes nothing to the cash log.
    desk->CloseNaklad();
    // Taken after the receipt is closed, so whatever closing may log is not counted.
    const int mark2 = CashLog().size();
    desk->ActionNewExecute();
    EXPECT_TRUE(desk->Receipt().ReceiptOpen());
    EXPECT_EQ(CashLog().size(), mark2);
}

TEST_F(retail_save, PrintedButNotSavedIsSavedLaterWithoutASecondPrint)
{
    desk->Register().SetCheckNotKassa(false);
    Exec(QStringLiteral("create exception e_test_row2 'row refused'"));
    Exec(QStringLiteral("create trigger test_out_rows_refuse2 for out_invoices_rows active before insert position 50 as "
                        "begin if (new.price = 13) then exception e_test_row2; end"));
    // Shared by reference between the call in the middle of the test and the guard, so the trigger
    // and the exception are dropped once whichever comes first.
    bool dropped = false;
    auto drop = [&] {
        if (dropped)
            return;
        dropped = true;
        Exec(QStringLiteral("drop trigger test_out_rows_refuse2"));
        Exec(QStringLiteral("drop exception e_test_row2"));
    };
    // Covers an early exit before the explicit drop; after that drop it does nothing.
    struct Drop
    {
        std::function<void()> f;
        ~Drop() { f(); }
    } guard{drop};
    Row(13, 5);
    // The register prints first, then the database refuses the row with price 13.
    desk->ActionNewExecute();
    EXPECT_TRUE(NewDocs().isEmpty());
    EXPECT_EQ(Writes(QStringLiteral("exec")).size(), 1);
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 1);
    // This state tells the next "ЧЕК" that the paper is already out.
    EXPECT_TRUE(desk->Register().PartlyPrinted());
    drop();
    desk->ActionNewExecute();
    const QList<qint64> docs = NewDocs();
    ASSERT_EQ(docs.size(), 1) << Alerts().join(u'\n').toStdString();
    // The number comes from the first print: it was kept while the receipt waited and is stored
    // with it now.
    EXPECT_EQ(Value(QStringLiteral("select cash_serial_num from out_invoices where id = :id"), {Variant(docs[0])}).toString(),
              QStringLiteral("0001234"));
    // Still one print after two commands, so the buyer gets no second cheque.
    EXPECT_EQ(Writes(QStringLiteral("exec")).size(), 1);
    EXPECT_FALSE(desk->Register().PartlyPrinted());
}

TEST_F(retail_save, CheckCommandRefusals)
{
    TMyDBIniFile *ini = dm()->Ini();
    // G is alcohol for the alcohol filter; the register (mock) is used only where a case says so.
    Exec(u"update goods set code = 'ALC1' where id = :g"_s, {G});
    ini->SetFilterNNEgais(u"ALC*"_s);
    // Puts back the settings that the cases change, before each case and after the last one. The
    // storage, the received sum and the payment modes are not covered here; the loop restores
    // those.
    auto reset = [&] {
        SetTime(12, 0);
        ini->SetEgaisRTL(false);
        ini->SetEgaisMaxTime(0);
        ini->SetCashMessagesAuto(false);
        ini->SetBlockNotInfoPreqFromInfoPreqIn(false);
        desk->Save().ShowCashMessagesAuto = {};
        desk->Register().SetCheckNotKassa(true);
    };
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString expected; // an alert "header|text" prefix, "box:" + a message box text, or "log:" + a cash log line
    } cases[] = {
        {"zero quantity", [&] { desk->Receipt().Table().Edit(); desk->Receipt().Table().FieldByName(u"QUANTITY"_s)->SetAsLargeInt(0); desk->Receipt().Table().Post(); },
         u"box:Удалите из чека строки с нулевыми количествами!"_s},
        {"no storage", [&] { desk->Receipt().SetCurrStorage(0); }, u"Ошибка сохранения|"_s},
        {"received below the total", [&] { desk->Head().ReceivedSum = Currency::fromDouble(50); },
         u"|Сумма \"получено\" меньше суммы чека, операция остановлена"_s},
        {"certificate without a sum",
         [&] {
             // Leaves the certificate as the sole payment mode. The received sum is still empty,
             // which this mode does not accept.
             for (const auto &m : desk->Modes())
                 desk->Modes().SetChecked(m.Kind, m.Kind == smSert);
         },
         u"|Сумма \"получено\" не указана, операция остановлена"_s},
        {"mark missing", [&] { desk->Receipt().Table().Edit(); desk->Receipt().Table().FieldByName(u"NeedMark"_s)->SetAsBoolean(true); desk->Receipt().Table().Post(); },
         u"box:Не на все позиции введены марки!"_s},
        {"alcohol after the sale hours",
         [&] {
             // Sales end at 23:00 and the clock stands at 23:30, so the alcohol row is refused.
             ini->SetEgaisMaxTime(dt::EncodeTime(23, 0, 0, 0));
             SetTime(23, 30);
         },
         u"|Запрещены продажи вино-водочных товаров, а также пива в это время|10"_s},
        {"alcohol register without its exchange module",
         [&] {
             // The register must be on for this check; reset() has switched it off.
             ini->SetEgaisRTL(true);
             desk->Register().SetCheckNotKassa(false);
         },
         u"Ошибка при работе с модулем ЕГАИС (сохранение чека)|Обмен с ЕГАИС не подключен|10"_s},
        {"request lot in an ordinary receipt",
         [&] {
             ini->SetBlockNotInfoPreqFromInfoPreqIn(true);
             desk->Receipt().Table().Edit();
             desk->Receipt().Table().FieldByName(u"info_preq"_s)->SetAsString(u"Заявка 1"_s);
             desk->Receipt().Table().Post();
         },
         u"log:Остановлено по проверкам заявок"_s},
        {"receipt notifications stop it",
         [&] {
             ini->SetCashMessagesAuto(true);
             // The answer 2 stops the receipt; further down 0 lets it go on.
             desk->Save().ShowCashMessagesAuto = [](qint64) { return 2; };
         },
         u"log:Остановлено по дополнительным сообщениям"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        desk->CloseNaklad();
        // Set before the receipt is opened, since one of the cases leaves the desk with no
        // storage.
        desk->Receipt().SetCurrStorage(St);
        desk->Head().ReceivedSum = Currency();
        // Cash alone is checked again, because the certificate case changes the modes.
        for (const auto &m : desk->Modes())
            desk->Modes().SetChecked(m.Kind, m.Kind == smNal);
        desk->OpenNaklad();
        Row(100, 5);
        // Comes after Row(), because several cases edit the row that the table stands on.
        c.arrange();
        // Messages caused by the preparation are dropped, so the checks see those of "ЧЕК" alone.
        ui().Clear();
        const int mark = CashLog().size();
        desk->ActionNewExecute();
        // Whatever the reason for the refusal, nothing is stored, the row stays and the register
        // prints nothing.
        EXPECT_TRUE(NewDocs().isEmpty());
        EXPECT_EQ(desk->Receipt().Table().RecordCount(), 1);
        EXPECT_TRUE(Writes(u"exec"_s).isEmpty());
        // Both prefixes, "log:" and "box:", are four characters long, hence mid(4).
        if (c.expected.startsWith(u"log:"_s)) {
            EXPECT_TRUE(CashLog().mid(mark).contains(c.expected.mid(4))) << CashLog().mid(mark).toStdString();
        } else if (c.expected.startsWith(u"box:"_s)) {
            ASSERT_FALSE(ui().Records(UiRecord::Message).isEmpty());
            EXPECT_EQ(ui().Records(UiRecord::Message).last().Text, c.expected.mid(4));
        } else {
            bool found = false;
            // A text that starts with "|" is looked for anywhere, so the alert's header does not
            // matter; other texts must match from the header on.
            for (const QString &a : Alerts())
                found = found || (c.expected.startsWith(u'|') ? a.contains(c.expected) : a.startsWith(c.expected));
            EXPECT_TRUE(found) << Alerts().join(u'\n').toStdString();
        }
    }
    reset();
    ini->SetFilterNNEgais(QString());
    // Notifications seen once are not asked again for the same receipt: the next "ЧЕК" saves it.
    ini->SetCashMessagesAuto(true);
    int shown = 0;
    // The first call stops the receipt and a second one would let it pass, so the counter shows
    // whether it was asked again.
    desk->Save().ShowCashMessagesAuto = [&](qint64) { return ++shown == 1 ? 2 : 0; };
    desk->CloseNaklad();
    // No receipt is open at this point, so this "ЧЕК" just opens one.
    desk->ActionNewExecute();
    Row(100, 5);
    desk->ActionNewExecute();
    EXPECT_TRUE(NewDocs().isEmpty());
    desk->ActionNewExecute();
    EXPECT_EQ(NewDocs().size(), 1) << Alerts().join(u'\n').toStdString();
    // The second "ЧЕК" saved the receipt without calling the notifications at all.
    EXPECT_EQ(shown, 1);
    reset();
}

TEST_F(retail_save, NegativeBalancesRefuseTheSaveWhenForbidden)
{
    Row(100, 5);
    // More than the lot holds, as another workstation's sale would leave it.
    QList<TCashDocInput> inputs = desk->Save().CashDocInputs();
    // Changed in the prepared document and not in the receipt, so the receipt's own checks of the
    // quantity do not come in the way.
    inputs[0].Rows[0].Quantity = 6;
    struct Case
    {
        // The refused case comes first: it must leave the balance as it was, and the same document
        // is then stored with the rule off.
        bool forbidden;
        bool stored;
    } cases[] = {{true, false}, {false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.forbidden);
        inputs[0].CannotMinusOstat = c.forbidden;
        lastDoc = Value(QStringLiteral("select coalesce(max(id), 0) from out_invoices")).toInt64();
        try {
            SaveCashDocs(inputs);
            // Reached only without an exception, so it fails when a forbidden document was stored;
            // the check in the handler covers the opposite mistake.
            EXPECT_TRUE(c.stored);
        } catch (const Exception &e) {
            EXPECT_FALSE(c.stored);
            EXPECT_EQ(e.message(), u"Сохранение чека розницы: Запрещены отрицательные остатки!"_s);
        }
        EXPECT_EQ(NewDocs().size(), c.stored ? 1 : 0);
    }
}

TEST_F(retail_save, EgaisChequeStoredZipped)
{
    Row(100, 5);
    QList<TCashDocInput> inputs = desk->Save().CashDocInputs();
    inputs[0].EgaisRTL = true;
    inputs[0].EgaisSign = u"SIGN-1"_s;
    inputs[0].EgaisURL = u"https://egais.example/1"_s;
    inputs[0].EgaisChequeData = u"<Cheque name=\"Водка\"/>"_s;
    // A second document that differs only in its empty cheque text: it must be stored with a null
    // archive, not with an empty one.
    inputs << inputs[0];
    inputs[1].EgaisChequeData.clear();
    const QList<TCashDocResult> r = SaveCashDocs(inputs);
    // Results are matched by position: r[0] belongs to the document with the cheque and r[1] to
    // the one without.
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(Value(u"select fsign from out_invoices_egais where id = :id"_s, {Variant(r[0].NewID)}).toString(), u"SIGN-1"_s);
    EXPECT_TRUE(Value(u"select packdata from out_invoices_egais where id = :id"_s, {Variant(r[1].NewID)}).isNull());
    // Another program opens the archive: one entry "Cheque.xml" with the text in UTF-8.
    const QByteArray zip = Value(u"select packdata from out_invoices_egais where id = :id"_s, {Variant(r[0].NewID)}).toBytes();
    QTemporaryDir tmp;
    const QString file = tmp.filePath(u"p.zip"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(zip);
    // Closed before the other program starts, so that the whole archive is on the disk.
    f.close();
    QProcess py;
    // Needs python3 on the machine. The script prints the entry names, a colon and the content, so
    // an extra entry or a wrong encoding shows in one comparison.
    py.start(u"python3"_s, {u"-c"_s, u"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                      "sys.stdout.buffer.write(('|'.join(z.namelist()) + ':').encode() + z.read('Cheque.xml'))"_s,
                            file});
    // Also false when the program could not be started, so a missing python3 ends the test here.
    ASSERT_TRUE(py.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()), u"Cheque.xml:<Cheque name=\"Водка\"/>"_s)
        << py.readAllStandardError().toStdString();
}

TEST_F(retail_save, CheckCommandIssuesACouponThroughItsScript)
{
    desk->Register().SetCheckNotKassa(false);
    // The receipt of 100 is above this type's minimum of 50, so the sum does not stand in the way
    // of a coupon.
    Exec(u"insert into discount_coupon_types (name, min_summary) values ('Купон 5%', 50)"_s);
    const qint64 type = Value(u"select max(id) from discount_coupon_types"_s).toInt64();
    // Coupons are issued only when the coupon script is set; the script sees the coupon's GUID and
    // the type's columns.
    const QString ok = Script("coupon.pas", u"var\n  VarDSC_CP_GUID, VarDSC_CP_T_NAME: string;\n  VarDSC_CP_T_ID: Integer;\n  Seen: string;\nbegin\n"
                                             "  Seen := VarDSC_CP_GUID + ';' + VarDSC_CP_T_NAME + ';' + IntToStr(VarDSC_CP_T_ID);\nend."_s);
    // Stands for a coupon printer that fails; the receipt itself must not suffer from it.
    const QString broken = Script("coupon_fails.pas", u"begin\n  raise Exception.Create('no paper');\nend."_s);
    struct Case
    {
        const char *name;
        QString script;
        bool issued;
    } cases[] = {{"no coupon script", QString(), false}, {"coupon printed", ok, true}, {"coupon script fails", broken, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app->SetCashDiscountCouponsPrintScript(c.script);
        // The script held for this kind is released after the setting changes, so a case does not
        // run the one of the case before.
        FreeCashScript(TCashScriptKind::DiscountCouponsPrint);
        lastDoc = Value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
        ui().Clear();
        // Needs no OpenNaklad(): the "ЧЕК" of the case before has left an empty receipt open.
        Row(100, 5);
        desk->ActionNewExecute();
        const QList<qint64> docs = NewDocs();
        // The receipt is printed and saved whatever happens to the coupon.
        ASSERT_EQ(docs.size(), 1) << Alerts().join(u'\n').toStdString();
        // Disabled coupons are left out, so a coupon that was written and then disabled after a
        // failed print counts as not issued.
        const fb::VarArr coupons = uib::UIBQueryValuesRowsDB(
            u"select guid from discount_coupons where id_out_invoices_gen = :d and id_discount_coupon_types = :t and isdisabled = 0"_s,
            {Variant(docs[0]), Variant(type)}, db());
        EXPECT_EQ(coupons.size(), c.issued ? 1u : 0u) << Alerts().join(u'\n').toStdString();
        if (c.script == ok && !coupons.empty()) {
            const QString guid = coupons[0].toString();
            // 32 hexadecimal digits and 4 hyphens, without braces.
            EXPECT_EQ(guid.size(), 36);
            // The script saw the same GUID that is stored, along with the name and ID of the
            // coupon type.
            EXPECT_EQ(CashVariableText(*HoldCashScript(TCashScriptKind::DiscountCouponsPrint), u"Seen"_s),
                      guid + u";Купон 5%;"_s + QString::number(type));
        }
        if (c.script == broken) {
            ASSERT_FALSE(Alerts().isEmpty());
            EXPECT_TRUE(Alerts().last().startsWith(u"Ошибка при печати скидочного купона|"_s)) << Alerts().last().toStdString();
            EXPECT_TRUE(CashLog().contains(u"Ошибка при печати скидочного купона:"_s));
        }
        // The coupon fields are forgotten at the end of every "ЧЕК".
        EXPECT_TRUE(desk->Head().FDSC_CP_GUID_GENERATED.isEmpty());
        // Left over, these values could tie the coupon of one receipt to the next.
        EXPECT_EQ(desk->Head().FDSC_CP_T_ID_GENERATED, 0);
    }
    app->SetCashDiscountCouponsPrintScript(QString());
}

TEST_F(retail_save, CancelDropsTheReceiptAndOpensAnEmptyOne)
{
    app->SetCheckRosnUserLog(true);
    const QString path = GetLogFilesDir() + u"cashuserlog.log"_s;
    // The log is counted from nothing, one line for each of the three rows.
    QFile::remove(path);
    Row(100, 5);
    Row(50, 5, 0, 1, 2);
    Row(30, 7, 0, 2, 1);
    // The lot is taken by 1 + 1/2 + 2 = 7/2, whatever the reason of each row.
    ASSERT_TRUE(desk->Receipt().GetQuantityByLot(L) == MakeRational(7, 2));
    const int mark = CashLog().size();
    desk->ActionCancelExecute();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = Codepage::toUnicode(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    for (const QString &l : lines)
        EXPECT_EQ(l.split(u'\t').value(2), u"отмена чека"_s) << l.toStdString();
    EXPECT_TRUE(desk->Receipt().ReceiptOpen());
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 0);
    // The cancelled rows no longer hold anything of the lot.
    EXPECT_TRUE(desk->Receipt().GetQuantityByLot(L) == RationalInit(0));
    EXPECT_TRUE(NewDocs().isEmpty());
    // Opening the new receipt is not a finished receipt: the cash log is untouched.
    EXPECT_EQ(CashLog().size(), mark);
}

TEST_F(retail_save, CheckCommandAnnouncesTheAlcoholSaleHoursWhenTheyChange)
{
    TMyDBIniFile *ini = dm()->Ini();
    struct Case
    {
        int hour;
        double from, to;
        // The cases form a chain, as an announcement depends on what the case before left: at 23
        // the ban is announced, a second 23 says nothing, 12 announces that sales are allowed, and
        // 13 is silent again.
        QStringList alerts; // "text|seconds" of the alerts after "ЧЕК"
    } cases[] = {
        // No hours set: allowed, and nothing is said.
        {12, 0, 0, {}},
        {23, 10, 22, {u"Внимание! Торговля вино-водочными продуктами запрещена|10"_s}},
        {23, 10, 22, {}},
        {12, 10, 22, {u"Торговля вино-водочными продуктами разрешена|10"_s}},
        {13, 10, 22, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hour);
        ini->SetEgaisMinTime(dt::EncodeTime(int(c.from), 0, 0, 0));
        ini->SetEgaisMaxTime(dt::EncodeTime(int(c.to), 0, 0, 0));
        SetTime(c.hour, 0);
        // With the receipt closed "ЧЕК" merely opens a new one, so the announcement does not
        // depend on a sale.
        desk->CloseNaklad();
        ui().Clear();
        desk->ActionNewExecute();
        QStringList egais;
        // Other alerts are passed over; section() from field 1 cuts the header off and leaves
        // "text|seconds".
        for (const QString &a : Alerts())
            if (a.contains(u"Торговля вино-водочными"_s))
                egais << a.section(u'|', 1);
        EXPECT_EQ(egais, c.alerts);
    }
    // Both hours at 0 mean that no limit is set, as in the first case.
    ini->SetEgaisMinTime(0);
    ini->SetEgaisMaxTime(0);
}

TEST_F(retail_save, BeerIsPrintedAndSavedWhileOtherAlcoholWaitsForTheAlcoholRegister)
{
    TMyDBIniFile *ini = dm()->Ini();
    desk->Register().SetCheckNotKassa(false);
    const qint64 vodka = s->Goods(u"V"_s);
    // The vodka needs a lot of its own, since the row below is switched to both its goods and its
    // lot.
    const qint64 lotV = s->NewLot(Inv, vodka, 5, 1, 300, u"V1"_s, u"4600000000031"_s).Row;
    // Run after the lot is added, so that the balances take it in before it is sold.
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    Exec(u"update goods set code = 'BEER1' where id = :g"_s, {G});
    Exec(u"update goods set code = 'ALC1' where id = :g"_s, {Variant(vodka)});
    ini->SetFilterNNEgais(u"ALC*"_s);
    ini->SetFilterNNEgaisBeer(u"BEER*"_s);
    ini->SetEgaisRTL(true);
    Row(100, 5);
    // With false beer is left out of the count, with true it is included: the same row gives 0 and
    // 1.
    EXPECT_EQ(desk->Save().GoodsEgaisCnt(false), 0);
    EXPECT_EQ(desk->Save().GoodsEgaisCnt(true), 1);
    desk->ActionNewExecute();
    EXPECT_EQ(NewDocs().size(), 1) << Alerts().join(u'\n').toStdString();
    EXPECT_EQ(Writes(u"exec"_s).size(), 1);
    // Vodka needs the alcohol register's cheque, which cannot be sent: neither printed nor saved.
    lastDoc = Value(u"select coalesce(max(id), 0) from out_invoices"_s).toInt64();
    // Row() adds the beer; the edit then turns it into vodka by changing the goods and the lot
    // together, as a lot belongs to one kind of goods.
    Row(100, 5);
    desk->Receipt().Table().Edit();
    desk->Receipt().Table().FieldByName(u"ID_GOODS"_s)->SetAsLargeInt(vodka);
    desk->Receipt().Table().FieldByName(u"ID"_s)->SetAsLargeInt(lotV);
    desk->Receipt().Table().Post();
    EXPECT_EQ(desk->Save().GoodsEgaisCnt(false), 1);
    desk->ActionNewExecute();
    EXPECT_TRUE(NewDocs().isEmpty());
    // The one print is that of the beer receipt above.
    EXPECT_EQ(Writes(u"exec"_s).size(), 1);
    EXPECT_EQ(desk->Receipt().Table().RecordCount(), 1);
    EXPECT_TRUE(CashLog().contains(u"Ошибка при работе с модулем ЕГАИС (сохранение чека): Обмен с ЕГАИС не подключен"_s));
    ini->SetEgaisRTL(false);
    ini->SetFilterNNEgais(QString());
    ini->SetFilterNNEgaisBeer(QString());
}

// The register prints before the receipt's documents are stored, or after them when the
// database says so; either way the documents carry the register's numbers. Printed after the
// save, a register that fails leaves the stored receipt open with its rows fixed, and "ЧЕК"
// then only prints it and writes the numbers: the receipt is never stored twice.
TEST_F(retail_save, RegisterPrintsBeforeOrAfterTheSaveAsTheDatabaseSays)
{
    desk->Register().SetCheckNotKassa(false);
    struct Case
    {
        bool after;
        // Texts of the cash log in the order in which they must appear for this setting.
        const char *first, *second;
    };
    const auto numbers = [&](qint64 doc) {
        const fb::VarArr h = uib::UIBQueryValuesDB(
            QStringLiteral("select cash_serial_num, cash_session, cash_number_doc from out_invoices where id = :id"), {Variant(doc)}, db());
        return h[0].toString() + u'/' + h[1].toString() + u'/' + h[2].toString();
    };
    for (const Case &c : {Case{false, "Печать чека", "Save:Старт"}, Case{true, "Save:Старт", "Печать чека"}}) {
        SCOPED_TRACE(c.after);
        dm()->Ini()->SetSaveInCashAfterSaveInBase(c.after);
        lastDoc = Value(QStringLiteral("select coalesce(max(id), 0) from out_invoices")).toInt64();
        // The register's records are dropped, so the count of prints below belongs to this pass.
        dev->Records.clear();
        Row(100, 5);
        const int mark = CashLog().size();
        desk->Save().FinishReceipt();
        const QList<qint64> docs = NewDocs();
        ASSERT_EQ(docs.size(), 1) << Alerts().join(u'\n').toStdString();
        EXPECT_EQ(numbers(docs[0]), u"0001234/17/42"_s);
        EXPECT_EQ(Writes(QStringLiteral("exec")).size(), 1);
        EXPECT_EQ(desk->Receipt().Table().RecordCount(), 0);
        const QString log = CashLog().mid(mark);
        // Checked apart from the order: a missing first line would be -1, and the comparison after
        // it would then pass by mistake.
        EXPECT_GE(log.indexOf(QString::fromUtf8(c.first)), 0);
        EXPECT_GT(log.indexOf(QString::fromUtf8(c.second)), log.indexOf(QString::fromUtf8(c.first))) << log.toStdString();
    }

    // The paper runs out: printed first, nothing is stored; printed after, the receipt is stored
    // without numbers and waits for the register.
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after);
        dm()->Ini()->SetSaveInCashAfterSaveInBase(after);
        lastDoc = Value(QStringLiteral("select coalesce(max(id), 0) from out_invoices")).toInt64();
        // Makes the register's script fail at printing until the variable is emptied again.
        HoldCashScript(TCashScriptKind::Register)->SetVariable(QStringLiteral("FailReason"), Variant(QStringLiteral("5")));
        dev->Records.clear();
        ui().Clear();
        Row(100, 5);
        desk->Save().FinishReceipt();
        EXPECT_EQ(desk->Receipt().Table().RecordCount(), 1);
        EXPECT_TRUE(Writes(QStringLiteral("exec")).isEmpty());
        if (!after) {
            EXPECT_TRUE(NewDocs().isEmpty());
            // Nothing is stored in this order, so the receipt is simply dropped to give the next
            // pass an empty one.
            desk->CloseNaklad();
            desk->OpenNaklad();
            continue;
        }
        ASSERT_EQ(NewDocs().size(), 1);
        // Three nulls read as empty texts, which leaves the two slashes.
        EXPECT_EQ(numbers(NewDocs()[0]), u"//"_s);
        EXPECT_TRUE(Alerts().join(u'\n').contains(TCashRegister::SavedNotPrintedText())) << Alerts().join(u'\n').toStdString();
        // Its rows cannot change.
        ui().Clear();
        desk->Receipt().Table().First();
        // A change now would make the paper differ from the stored document, so the call throws
        // and the alert says why.
        EXPECT_ANY_THROW(desk->Rows().SetQuantity(2, 1));
        EXPECT_TRUE(Alerts().join(u'\n').contains(TCashRegister::SavedNotPrintedText()));
        // With the paper back "ЧЕК" prints it, writes the numbers and stores nothing more.
        LoadedCashScript(TCashScriptKind::Register)->SetVariable(QStringLiteral("FailReason"), Variant(QString()));
        // The document from the failed attempt is reused: the count stays at 1 and its empty
        // numbers are filled in.
        desk->Save().FinishReceipt();
        ASSERT_EQ(NewDocs().size(), 1);
        EXPECT_EQ(numbers(NewDocs()[0]), u"0001234/17/42"_s);
        EXPECT_EQ(Writes(QStringLiteral("exec")).size(), 1);
        EXPECT_EQ(desk->Receipt().Table().RecordCount(), 0);
        EXPECT_FALSE(desk->Register().PartlyPrinted());
    }
    // Printing before the save is put back for the tests that follow.
    dm()->Ini()->SetSaveInCashAfterSaveInBase(false);
}

// A receipt that empties a lot sets the goods list's current price of its goods anew from the
// lots still in stock (the highest sale price: in the storage and in all storages) when the
// database says so; a receipt that leaves the lot something, or the setting off, keeps it.
TEST_F(retail_save, AnEmptiedLotSetsTheGoodsListPriceFromTheLotsLeft)
{
    // Another lot of the same goods in the same storage, 3 packages at 120. The next one has 1 at
    // 110, and the second storage holds 2 at 150.
    const qint64 l2 = s->NewLot(Inv, G, 3, 1, 120).Row;
    const qint64 l4 = s->NewLot(Inv, G, 1, 1, 110).Row;
    const qint64 st2 = s->Org(QStringLiteral("S2"), true);
    s->NewLot(s->Invoice(st2, Today() - 3), G, 2, 1, 150);
    ASSERT_TRUE(dm()->Stock().SetGoodsBalances(0, false));
    ASSERT_GT(l4, 0);
    // 77 is the price of none of the lots added here, so a price that was set anew cannot be
    // mistaken for the old one.
    Exec(QStringLiteral("update goods_registries set price_current = 77 where id_goods = :g"), {Variant(G)});
    // The price in the storage St and, after the slash, the one without a storage, which stands
    // for all of them. rdb$database has a single row, so both come back in one result.
    const auto prices = [&] {
        const fb::VarArr v = uib::UIBQueryValuesDB(
            QStringLiteral("select (select price_current from goods_registries where id_goods = :g and id_storage = :s), "
                           "(select price_current from goods_registries where id_goods = :g2 and id_storage is null) "
                           "from rdb$database"),
            {Variant(G), Variant(St), Variant(G)}, db());
        return v[0].toString() + u'/' + v[1].toString();
    };
    ASSERT_EQ(prices(), u"77/77"_s);
    struct Case
    {
        const char *name;
        bool recount;
        // The lot to sell from and how many packages of it.
        qint64 lot, quantity;
        QString prices;
    } cases[] = {
        {"lot not emptied", true, L, 1, u"77/77"_s},
        {"setting off", false, l2, 3, u"77/77"_s},
        {"lot emptied", true, L, 4, u"110/150"_s},
    };
    // The order of the cases matters. The second sells out the lot at 120 with the setting off;
    // when the third empties L, the storage has only the lot at 110 left, and 150 is the highest
    // price over all storages.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dm()->Ini()->SetCenaCheckAfterSaveDoc(c.recount);
        Row(100, 5, 0, c.quantity);
        desk->Receipt().Table().Edit();
        // Row() fills in the usual lot; it is replaced here by the lot of the case.
        desk->Receipt().Table().FieldByName(QStringLiteral("ID"))->SetAsLargeInt(c.lot);
        desk->Receipt().Table().Post();
        ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(u'\n').toStdString();
        EXPECT_EQ(prices(), c.prices);
        // SaveInvoice keeps the rows, so the receipt is closed and opened to leave them out of the
        // next case.
        desk->CloseNaklad();
        desk->OpenNaklad();
    }
    dm()->Ini()->SetCenaCheckAfterSaveDoc(true);
}
