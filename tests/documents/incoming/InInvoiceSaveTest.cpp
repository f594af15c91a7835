// Writing an incoming invoice through its saver on the test database: a new invoice stores its
// header, rows, lots, lot prices, marks and block and reopens with the same values; a re-save
// updates what changed; a save that fails half-way stores nothing at all.
#include "InInvoiceFixture.h"
#include "StockService.h"
#include "InInvoiceSaver.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Builds invoices in memory through the document's datasets, runs InInvoiceSaver on them, then
// compares the returned flag, the document's MSGResult and ActiveID, and the tables read back with
// SQL. The helpers share one current document, Doc(), and its current row: NewDocument comes
// first, then AddRow, and AddMark attaches to the row the cursor stands on. Tests whose save must
// leave the tables alone take a Snapshot beforehand and compare it afterwards. The tables of
// refused documents go through Save, which reports each failed check as a text; the failure in the
// middle of writing goes through Write.
class incoming_Save : public InInvoiceTest
{
protected:
    // Leaves the new row current, so a test can go straight on to AddMark or to an Edit of it.
    // Numbers travel as text, the quantity through QUANTITY_STRING, so a price may be spelled
    // "7,5" with a comma. The single price fills both PRICE and PRICE_OUT. The advPrices list is
    // split by semicolons; when it is empty, AdvPricesIn is not assigned at all.
    void AddRow(qint64 goods, const char *qty, const char *price, const char *advPrices = "", bool block = false)
    {
        Doc().TaThis.Append();
        F("ID_GOODS")->SetAsLargeInt(goods);
        F("QUANTITY_STRING")->SetAsString(QString::fromLatin1(qty));
        F("PRICE")->SetAsString(QString::fromLatin1(price));
        F("PRICE_OUT")->SetAsString(QString::fromLatin1(price));
        if (*advPrices)
            F("AdvPricesIn")->SetAsString(QString::fromLatin1(advPrices));
        F("BlockIsEnabled")->SetAsInteger(block ? 1 : 0);
        Doc().TaThis.Post();
    }
    // Ties the mark to the current invoice row by copying that row's IDPRIMARY, which serves as
    // the link while the row has no stored ID yet. Call it right after the AddRow it belongs to:
    // another AddRow moves the cursor, and the mark would then go to the later row.
    void AddMark(const char *barcode)
    {
        const qint64 key = F("IDPRIMARY")->AsLargeInt();
        MemDataSet &m = Doc().CDSMarks;
        m.Append();
        m.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(key);
        m.FieldByName(QStringLiteral("BARCODE"))->SetAsString(QString::fromLatin1(barcode));
        m.Post();
    }
    // Gives the document what a save needs besides rows: storage, supplier and reason. A failed
    // ASSERT_TRUE here returns from this helper only, so the calling test still runs on and may
    // report follow-up failures; look at the first one.
    void NewDocument()
    {
        Doc().IDStorage = S1;
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().IDOrg = P1;
        Doc().SetIDDocReason(R01);
    }
    // Row count and a checksum of every table a save writes.
    QString Snapshot()
    {
        QString r;
        for (const char *t : {"in_invoices", "in_invoices_rows", "cards", "cards_prices_in", "in_invoices_marks",
                              "in_invoices_rows_block", "in_invoices_rows_join"}) {
            // The sum of IDs notices a row replaced by another one while the count stays equal. An
            // empty table has a null sum, and null would swallow the whole concatenation, so
            // coalesce turns it into 0 and the part reads "0:0".
            const QString sql = QStringLiteral("select count(*) || ':' || coalesce(sum(id), 0) from ") + QLatin1String(t);
            r += QLatin1String(t) + QLatin1Char('=') + uib::UIBQueryValueDB(sql, {}, db()).toString() + QLatin1Char(' ');
        }
        return r;
    }
    // The query must have exactly one parameter, whatever its name. Callers may glue a number in
    // with QByteArray; the pointer made from that temporary is valid until the end of the full
    // expression, which is long enough for the call but not for keeping it.
    qint64 Count(const char *sql, qint64 id) { return Value(sql, {id}).toInt64(); }
};

TEST_F(incoming_Save, NewInvoiceStoresEverythingAndReopensTheSame)
{
    NewDocument();
    // The number is text in the document and is read back from the table as the integer 15 below.
    Doc().NumberDoc = QStringLiteral("15");
    AddRow(G1, "3", "10");
    // Both marks are added before the second AddRow, while the G1 row is current; the query on
    // in_invoices_marks below relies on that and expects two marks under G1.
    AddMark("0104601234567890211111111111111");
    AddMark("0104601234567890212222222222222");
    AddRow(G2, "2", "7,5", "12.5;13", true);

    ASSERT_TRUE(InInvoiceSaver(Doc()).Write()) << Doc().MSGResult.toStdString();
    // ActiveID is 0 until the document has been stored, so a non-zero value shows that the save
    // handed the new header ID back to the document.
    const qint64 id = Doc().ActiveID();
    ASSERT_NE(id, 0);

    EXPECT_EQ(Value("select doc_status from in_invoices where id = :id", {id}).toInt64(), 1);
    EXPECT_EQ(Value("select number_doc from in_invoices where id = :id", {id}).toInt64(), 15);
    EXPECT_EQ(Value("select id_storage from in_invoices where id = :id", {id}).toInt64(), S1);
    EXPECT_EQ(Value("select id_orgs from in_invoices where id = :id", {id}).toInt64(), P1);
    // 3 × 10 + 2 × 7.5 = 45, which also shows that "7,5" was read as seven and a half.
    EXPECT_DOUBLE_EQ(Value("select summary_price from in_invoices where id = :id", {id}).toDouble(), 45.0);
    EXPECT_EQ(Count("select count(*) from in_invoices_rows where id_in_invoices = :id "
                    "and summary_price_manual = 1 and summary_nds_manual = 1", id), 2);
    // Every row owns its lot, and the lot names its row and goods.
    EXPECT_EQ(Count("select count(*) from in_invoices_rows r join cards c on c.id = r.id_cards "
                    "where r.id_in_invoices = :id and c.id_in_invoices_rows = r.id and c.id_goods = r.id_goods", id), 2);
    // Both prices come from the G2 row's "12.5;13"; the G1 row was given no list, so its lot adds
    // none.
    EXPECT_EQ(Count("select count(*) from cards_prices_in p join in_invoices_rows r on r.id_cards = p.id_cards "
                    "where r.id_in_invoices = :id", id), 2);
    EXPECT_EQ(Count("select count(*) from in_invoices_marks m join in_invoices_rows r on r.id = m.id_in_invoices_rows "
                    "where r.id_in_invoices = :id and r.id_goods = " + QByteArray::number(G1), id), 2);
    // The block record has no ID of its own: it is joined by b.id = r.id, sharing the key of its
    // invoice row.
    EXPECT_EQ(Count("select count(*) from in_invoices_rows_block b join in_invoices_rows r on r.id = b.id "
                    "where r.id_in_invoices = :id and r.id_goods = " + QByteArray::number(G2) + " and b.isenabled = 1", id), 1);

    // The document now holds the stored IDs: the rows and marks of a reopened copy match.
    struct RowState { qint64 id, lot, goods, qty; double price; QString adv; };
    // Walks the whole dataset and leaves the cursor at its end, so nothing after it may count on a
    // current row. Keying by ID makes the comparison independent of row order. It also exposes IDs
    // that were not written back: two rows still holding the same ID would collapse into one entry
    // and the sizes would differ.
    auto rows = [](InInvoiceDocument &d) {
        std::map<qint64, RowState> r;
        for (d.TaThis.First(); !d.TaThis.Eof(); d.TaThis.Next()) {
            auto g = [&d](const char *n) { return d.TaThis.FieldByName(QString::fromLatin1(n)); };
            r[g("ID")->AsLargeInt()] = {g("ID")->AsLargeInt(), g("ID_CARDS")->AsLargeInt(), g("ID_GOODS")->AsLargeInt(),
                                        g("QUANTITY")->AsLargeInt(), g("PRICE")->AsFloat(), g("AdvPricesIn")->AsString()};
        }
        return r;
    };
    auto marks = [](InInvoiceDocument &d) {
        std::map<qint64, QString> r;
        for (d.CDSMarks.First(); !d.CDSMarks.Eof(); d.CDSMarks.Next())
            r[d.CDSMarks.FieldByName(QStringLiteral("ID"))->AsLargeInt()] =
                d.CDSMarks.FieldByName(QStringLiteral("BARCODE"))->AsString();
        return r;
    };
    // Taken from the document that was just saved, without reopening it, so what is compared is
    // the IDs and lots that Write put back into the datasets.
    const auto saved = rows(Doc());
    const auto savedMarks = marks(Doc());
    // A second document object on the same connection module, so its values can come only from
    // what it reads itself and not from the state of the first one.
    InInvoiceDocument reopened(FDM.get());
    reopened.OpenInvoice(id, 0);
    ASSERT_TRUE(reopened.IsOpened());
    const auto read = rows(reopened);
    // Equal sizes plus every saved ID found below mean that both sides hold the same set of rows;
    // either check alone would let an extra or a swapped row through.
    ASSERT_EQ(read.size(), saved.size());
    for (const auto &[rowId, s] : saved) {
        SCOPED_TRACE(rowId);
        ASSERT_TRUE(read.count(rowId));
        const RowState &r = read.at(rowId);
        EXPECT_NE(s.lot, 0);
        EXPECT_EQ(r.lot, s.lot);
        EXPECT_EQ(r.goods, s.goods);
        EXPECT_EQ(r.qty, s.qty);
        EXPECT_DOUBLE_EQ(r.price, s.price);
        // Both lists pass through the same CheckCurrencyList call, so they are compared in its
        // form and not by the raw text typed in or read back.
        EXPECT_EQ(TStockService::CheckCurrencyList(r.adv), TStockService::CheckCurrencyList(s.adv));
    }
    EXPECT_EQ(marks(reopened), savedMarks);
}

TEST_F(incoming_Save, ResaveUpdatesRowsPricesAndDeletesARemovedRowWithItsLot)
{
    NewDocument();
    AddRow(G1, "3", "10", "12.5;13");
    AddRow(G2, "2", "7,5");
    ASSERT_TRUE(InInvoiceSaver(Doc()).Write()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    ASSERT_TRUE(Doc().FindRecord(QStringLiteral("ID_GOODS"), QString::number(G2)));
    // Lot IDs are read from the dataset after the first save has filled them in, and this one
    // before DeleteRecord, since afterwards no row is left to read it from.
    const qint64 removedLot = F("ID_CARDS")->AsLargeInt();
    ASSERT_TRUE(Doc().DeleteRecord(QStringLiteral("ID_GOODS"), QString::number(G2)));
    ASSERT_TRUE(Doc().FindRecord(QStringLiteral("ID_GOODS"), QString::number(G1)));
    const qint64 keptLot = F("ID_CARDS")->AsLargeInt();
    // The lot holds two prices at this point, 12.5 and 13. The smaller ID is remembered so that
    // the end of the test can tell an update in place from a delete and a fresh insert.
    const qint64 firstPrice = Value("select min(id) from cards_prices_in where id_cards = :c", {keptLot}).toInt64();
    Doc().TaThis.Edit();
    F("AdvPricesIn")->SetAsString(QStringLiteral("14"));
    Doc().TaThis.Post();

    ASSERT_TRUE(InInvoiceSaver(Doc()).Write()) << Doc().MSGResult.toStdString();
    // The second save must write to the same header and not create another document.
    EXPECT_EQ(Doc().ActiveID(), id);
    EXPECT_EQ(Count("select count(*) from in_invoices_rows where id_in_invoices = :id", id), 1);
    EXPECT_EQ(Count("select count(*) from cards where id = :id", removedLot), 0);
    // One price left, the first one kept under its ID with the new value.
    EXPECT_EQ(Count("select count(*) from cards_prices_in where id_cards = :c", keptLot), 1);
    EXPECT_DOUBLE_EQ(Value("select price from cards_prices_in where id = :id", {firstPrice}).toDouble(), 14.0);
    EXPECT_EQ(Value("select doc_status from in_invoices where id = :id", {id}).toInt64(), 1);
}

// A re-save writes every existing lot's prices from its row's list (kept, changed, shortened,
// lengthened, emptied, filled); a lot that a later row shares ends with that row's list,
// written over what the earlier row left.
TEST_F(incoming_Save, ResaveWritesEachLotsPricesFromItsRowsList)
{
    // The two arrays are read in pairs by row index modulo 5: 10 stays, 10;11 becomes 10;13, an
    // empty list gets 15, 10;11;12 shrinks to 10, and 12 is emptied. Keep them the same length,
    // matching the 5 in the index expressions.
    const char *const before[] = {"10", "10;11", "", "10;11;12", "12"};
    const char *const after[] = {"10", "10;13", "15", "10", ""};
    // Twelve rows give the ten in the middle two full rounds of the five pairs, and leave the
    // first and the last free for the shared lot.
    constexpr int kRows = 12;
    NewDocument();
    for (int i = 0; i < kRows; ++i)
        AddRow(i % 2 ? G1 : G2, "1", "5", before[i % 5]);
    ASSERT_TRUE(InInvoiceSaver(Doc()).Write()) << Doc().MSGResult.toStdString();
    // In row order: each row's new list; the last row takes the first row's lot with a list of
    // its own (the first row empties the lot's two prices, the last one writes two again).
    std::vector<qint64> lots;
    int i = 0;
    for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next(), ++i) {
        Doc().TaThis.Edit();
        // By now lots holds the eleven earlier rows, so front() is row 0's lot. Row 0 starts with
        // the price 10 and has its list emptied, then row 11 writes 20;21 to the same lot. The
        // result depends on the rows being written in this order.
        if (i == kRows - 1)
            F("ID_CARDS")->SetAsLargeInt(lots.front());
        F("AdvPricesIn")->SetAsString(QString::fromLatin1(i == 0 ? "" : i == kRows - 1 ? "20;21" : after[i % 5]));
        Doc().TaThis.Post();
        // Read after the lot may have been replaced, so the last entry equals the first one.
        lots.push_back(F("ID_CARDS")->AsLargeInt());
    }
    // Guards the indexing by row number below.
    ASSERT_EQ(lots.size(), size_t(kRows));
    ASSERT_TRUE(InInvoiceSaver(Doc()).Write()) << Doc().MSGResult.toStdString();
    // Returns a lot's prices in ID order joined by semicolons, so the order of the list is checked
    // as well as its values. With no prices the query gives no array, the loop is skipped and the
    // result is an empty string, which is what rows 4 and 9 expect. The second dimension of the
    // Variant runs over records.
    auto stored = [&](qint64 lot) {
        const Variant v = uib::UIBQueryValues2DDB(
            QStringLiteral("select price from cards_prices_in where id_cards = :c order by id"), {lot}, db());
        QStringList r;
        for (int k = 0; v.isArray() && k < v.count(2); ++k)
            r << QString::number(v.at(0, k).toDouble());
        return r.join(QLatin1Char(';'));
    };
    // Skips rows 0 and 11, which share a lot and are checked on their own afterwards.
    for (int k = 1; k < kRows - 1; ++k)
        EXPECT_EQ(stored(lots[size_t(k)]), QString::fromLatin1(after[k % 5])) << "row " << k;
    EXPECT_EQ(stored(lots.front()), QStringLiteral("20;21"));
}

TEST_F(incoming_Save, ResaveKeepsUnchangedMarksAndDeletesARemovedOne)
{
    NewDocument();
    AddRow(G1, "2", "10");
    AddMark("0104601234567890214444444444444");
    AddMark("0104601234567890215555555555555");
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    // The reference is used again after the save for nothing but its dataset; the IDs needed later
    // are copied out as plain numbers before the row is deleted.
    MemDataSet &m = Doc().CDSMarks;
    ASSERT_TRUE(m.Locate(QStringLiteral("BARCODE"), Variant(QStringLiteral("0104601234567890214444444444444"))));
    const qint64 kept = m.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    ASSERT_TRUE(m.Locate(QStringLiteral("BARCODE"), Variant(QStringLiteral("0104601234567890215555555555555"))));
    const qint64 removed = m.FieldByName(QStringLiteral("ID"))->AsLargeInt();
    m.Delete();

    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    // Looking up the old ID, and not the barcode, shows that the unchanged mark was left in its
    // record and not deleted and inserted anew.
    EXPECT_EQ(Value("select barcode from in_invoices_marks where id = :id", {kept}).toString(),
              QStringLiteral("0104601234567890214444444444444"));
    EXPECT_EQ(Count("select count(*) from in_invoices_marks where id = :id", removed), 0);
    // The total of one rules out a second copy of the kept mark under a new ID.
    EXPECT_EQ(Count("select count(*) from in_invoices_marks m join in_invoices_rows r on r.id = m.id_in_invoices_rows "
                    "where r.id_in_invoices = :id", Doc().ActiveID()), 1);
}

TEST_F(incoming_Save, FailedSaveStoresNothing)
{
    // Taken before the document is even created, so anything stored along the way would show.
    const QString before = Snapshot();
    NewDocument();
    AddRow(G1, "3", "10", "12.5");
    AddMark("0104601234567890213333333333333");
    // The second row names goods that are gone: its insert fails after the header, the first
    // row, its lot, price and mark were written.
    AddRow(G2, "1", "5");
    Doc().TaThis.Edit();
    // Goods are replaced after AddRow, by an ID far beyond G2 that names no goods. Write is called
    // directly because Save reports missing goods through a check of its own, as the "vanished
    // goods" case further down shows, and the failing insert is what this test needs.
    F("ID_GOODS")->SetAsLargeInt(G2 + 100000);
    Doc().TaThis.Post();

    EXPECT_FALSE(InInvoiceSaver(Doc()).Write());
    EXPECT_FALSE(Doc().MSGResult.isEmpty());
    // The header was inserted and then undone, so the document must not keep its ID; with a stale
    // one the next save would look for a header that does not exist.
    EXPECT_EQ(Doc().ActiveID(), 0);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(incoming_Save, ChecksRefuseAndStoreNothing)
{
    struct Case
    {
        const char *name;
        // Breaks exactly one thing in a document that is otherwise fit to be saved, so the message
        // compared below names the check that refused it.
        std::function<void(InInvoiceDocument &)> spoil;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"rows not open", [](InInvoiceDocument &d) { d.TaThis.Close(); }, "Таблица в накладной не открыта"},
        {"no storage", [](InInvoiceDocument &d) { d.IDStorage = 0; }, "Необходимо указать склад"},
        {"supplier naming no row", [](InInvoiceDocument &d) { d.IDOrg = 999999; }, "Неверно выбран поставщик!"},
        {"no reason", [](InInvoiceDocument &d) { d.IDDocReason = 0; }, "Необходимо указать основание в накладной!"},
        {"no edit right",
         [](InInvoiceDocument &d) {
             // Denies the edit key alone and grants every other one, so the refusal can come only
             // from that right.
             d.CheckPolicy = [](const QString &key) { return key != QLatin1String("OPER:IN_INVOICES:EDIT"); };
         },
         "У данного пользователя нет доступа к данной операции"},
        {"empty new document", [](InInvoiceDocument &d) { d.TaThis.EmptyDataSet(); },
         "Новая накладная пуста, сохранение невозможно!"},
        {"vanished goods",
         [](InInvoiceDocument &d) {
             d.TaThis.Edit();
             // The same number appears at the end of the expected message; change both together.
             d.TaThis.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(987654321);
             d.TaThis.Post();
         },
         "Не найден товар в справочнике с кодом ID = 987654321"},
        {"row without a quantity",
         [](InInvoiceDocument &d) {
             d.TaThis.Edit();
             // Clearing makes the quantity null, not 0, and the row is still refused with the text
             // about zero quantities.
             d.TaThis.FieldByName(QStringLiteral("QUANTITY"))->Clear();
             d.TaThis.Post();
         },
         "Удалите из накладной строки с нулевыми количествами!"},
    };
    // One snapshot serves all cases, since none of them may store anything.
    const QString before = Snapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the document of the previous case, so that its closed dataset, changed policy or
        // missing storage does not carry over.
        doc.reset();
        NewDocument();
        AddRow(G1, "1", "10");
        c.spoil(Doc());
        EXPECT_FALSE(InInvoiceSaver(Doc()).Save());
        EXPECT_EQ(Doc().MSGResult, QString::fromUtf8(c.message));
        EXPECT_EQ(Snapshot(), before);
    }
}

// A row made from an outgoing row is checked against that row's lot: a transfer or a return
// must stay on it, a purchase must not take it; the goods must still exist. One table over the
// reason, the row's lot and the goods, each case on a new document.
TEST_F(incoming_Save, RowsFromOutgoingRowsAreCheckedAgainstTheirSourceLots)
{
    // The reason's ID is generated, so it is kept here and used both for the outgoing invoice and
    // for the incoming ones under test.
    const qint64 r03 = Id("insert into doc_reasons (code, name, invoice_type, is_out) values ('03', 'Перемещение', 1, 1) "
                          "returning id");
    // Two lots of the same goods: a mismatch in the cases is then about the lot only, never about
    // the goods.
    const qint64 source = Lot(G1), other = Lot(G1);
    // The source lot is reached in two steps: the outgoing row names this incoming row in
    // id_in_invoices_rows, and this row names the lot.
    const qint64 inRow = Row(Invoice(), G1, 5, 10, 10, source);
    const qint64 out = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, doc_status) "
                          "values (5, :d, :s, :o, :r, 1) returning id",
                          {Variant::fromDateTime(Today()), S1, P1, r03});
    const qint64 outRow = Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, price, nds) "
                             "values (:o, :r, :g, 1, 10, 10) returning id",
                             {out, inRow, G1});
    const QString secondary = QStringLiteral("Неверные номера карточек во вторичном приходе: они должны повторять номера "
                                             "карт, с которых они сгенерированы");
    const QString primary = QStringLiteral("Неверные номера карточек в первичном приходе: повторяют номера карт, с которых "
                                           "они сгенерированы");
    struct Case
    {
        const char *name;
        qint64 reason, lot, goods, outRow;
        QString message;   // empty: saved
    };
    // The first five cases turn around one comparison, the row's lot against the source lot, and
    // the purchase reason inverts its outcome. With outRow + 1000 there is no outgoing row and so
    // no source lot to compare with, and even a transfer on another lot is saved.
    const Case cases[] = {
        {"transfer on the source lot", r03, source, G1, outRow, QString()},
        {"transfer on another lot", r03, other, G1, outRow, secondary},
        {"return on another lot", R02, other, G1, outRow, secondary},
        {"purchase on the source lot", R01, source, G1, outRow, primary},
        {"purchase on another lot", R01, other, G1, outRow, QString()},
        {"transfer from a vanished outgoing row", r03, other, G1, outRow + 1000, QString()},
        {"vanished goods", r03, source, 987654321, outRow, QStringLiteral("Не найден товар в справочнике с кодом ID = 987654321")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        doc.reset();
        NewDocument();
        Doc().SetIDDocReason(c.reason);
        // The row is first made with valid goods and then edited, because AddRow sets neither the
        // lot nor the link to the outgoing row.
        AddRow(G1, "1", "10");
        Doc().TaThis.Edit();
        F("ID_GOODS")->SetAsLargeInt(c.goods);
        F("ID_CARDS")->SetAsLargeInt(c.lot);
        F("ID_OUT_INVOICES_ROWS")->SetAsLargeInt(c.outRow);
        Doc().TaThis.Post();
        const bool saved = InInvoiceSaver(Doc()).Save();
        // An empty message stands for success, so one field gives both expectations: the returned
        // flag here and the exact text below.
        EXPECT_EQ(saved, c.message.isEmpty());
        EXPECT_EQ(Doc().MSGResult, c.message);
    }
}

// A document of many rows from outgoing rows has its source lots and goods read ahead, with the
// rows of the outgoing document of its first linked row (at most twice its own rows): every row
// must still get the answer of its own reads. Four rows: from the first and the last row of a
// twelve-row transfer (the last beyond what is read ahead), from another transfer, and from a
// vanished outgoing row; each case moves one of them off its lot or changes the reason or goods.
TEST_F(incoming_Save, ManyRowsFromOutgoingRowsAreEachCheckedAgainstTheirOwnSourceLot)
{
    const qint64 r03 = Id("insert into doc_reasons (code, name, invoice_type, is_out) values ('03', 'Перемещение', 1, 1) "
                          "returning id");
    const qint64 receipt = Invoice();
    // Made first, so that no lot has the ID of a row.
    const qint64 other = Lot(G1);
    auto transfer = [&](int number) {
        return Id("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs, id_doc_reasons, doc_status) "
                  "values (:n, :d, :s, :o, :r, 1) returning id",
                  {number, Variant::fromDateTime(Today()), S1, P1, r03});
    };
    struct Source
    {
        qint64 outRow, lot, goods;
    };
    // Makes a complete chain of its own for each call: a lot, an incoming row holding it, and an
    // outgoing row pointing at that incoming row. No two sources share a lot, so an answer taken
    // from the wrong row shows up as a mismatch.
    auto source = [&](qint64 out, qint64 goods) {
        const qint64 lot = Lot(goods);
        const qint64 inRow = Row(receipt, goods, 5, 10, 10, lot);
        return Source{Id("insert into out_invoices_rows (id_out_invoices, id_in_invoices_rows, id_goods, quantity, price, nds) "
                         "values (:o, :r, :g, 1, 10, 10) returning id",
                         {out, inRow, goods}),
                      lot, goods};
    };
    const qint64 big = transfer(5);
    std::vector<Source> bigRows;
    // Even rows get G1 and odd rows G2, so the first source has G1 and the twelfth G2. With four
    // rows in the document the limit described above is eight, which leaves the twelfth out.
    for (int i = 0; i < 12; ++i)
        bigRows.push_back(source(big, i % 2 ? G2 : G1));
    const Source first = bigRows.front(), last = bigRows.back(), elsewhere = source(transfer(6), G1);
    // The outgoing row ID is far past the rows made here, and the lot is a real one, so only the
    // link is broken.
    const Source vanished{bigRows.back().outRow + 1000, Lot(G1), G1};
    const QString secondary = QStringLiteral("Неверные номера карточек во вторичном приходе: они должны повторять номера "
                                             "карт, с которых они сгенерированы");
    const QString primary = QStringLiteral("Неверные номера карточек в первичном приходе: повторяют номера карт, с которых "
                                           "они сгенерированы");
    struct Case
    {
        const char *name;
        qint64 reason;
        // An index into the rows array below: 0 is the big transfer's first row, 1 its last, 2 the
        // row from the other transfer, 3 the one with the vanished link.
        int moved;          // the row put on another lot (-1: none)
        qint64 goodsOfRow2; // the goods of the row from the other transfer
        QString message;    // empty: saved
    };
    // The purchase with row 0 moved is still refused, since rows 1 and 2 stay on their source
    // lots: one offending row is enough. Moving row 3 changes nothing, as it has no source lot to
    // differ from.
    const Case cases[] = {
        {"every row on its source lot", r03, -1, G1, QString()},
        {"the first transfer's first row moved", r03, 0, G1, secondary},
        {"the row beyond the read-ahead moved", r03, 1, G1, secondary},
        {"the other transfer's row moved", r03, 2, G1, secondary},
        {"the vanished row's lot changed", r03, 3, G1, QString()},
        {"a purchase keeps the source lots", R01, -1, G1, primary},
        {"a purchase with one row moved off its source lot", R01, 0, G1, primary},
        {"vanished goods on the other transfer's row", r03, -1, 987654321,
         QStringLiteral("Не найден товар в справочнике с кодом ID = 987654321")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        doc.reset();
        NewDocument();
        Doc().SetIDDocReason(c.reason);
        // Built anew for each case because the third row takes its goods from the case; the other
        // three are the same every time.
        const Source rows[] = {first, last, {elsewhere.outRow, elsewhere.lot, c.goodsOfRow2}, vanished};
        for (int i = 0; i < 4; ++i) {
            AddRow(G1, "1", "10");
            Doc().TaThis.Edit();
            F("ID_GOODS")->SetAsLargeInt(rows[i].goods);
            F("ID_CARDS")->SetAsLargeInt(i == c.moved ? other : rows[i].lot);
            F("ID_OUT_INVOICES_ROWS")->SetAsLargeInt(rows[i].outRow);
            Doc().TaThis.Post();
        }
        const bool saved = InInvoiceSaver(Doc()).Save();
        EXPECT_EQ(saved, c.message.isEmpty());
        EXPECT_EQ(Doc().MSGResult, c.message);
    }
}

TEST_F(incoming_Save, RemovingAllRowsDeletesTheDocumentAndItsOwnLotsOnly)
{
    NewDocument();
    AddRow(G1, "3", "10", "12.5");
    AddRow(G2, "2", "7,5");
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    ASSERT_TRUE(Doc().FindRecord(QStringLiteral("ID_GOODS"), QString::number(G1)));
    const qint64 ownLot = F("ID_CARDS")->AsLargeInt();
    // A secondary receipt elsewhere still uses the second row's lot.
    ASSERT_TRUE(Doc().FindRecord(QStringLiteral("ID_GOODS"), QString::number(G2)));
    const qint64 sharedLot = F("ID_CARDS")->AsLargeInt();
    const qint64 other = Invoice(8);
    // Added after the first save and before the rows are removed, so the lot is in use by two
    // invoices when the saver decides what to delete.
    Row(other, G2, 1, 7.5, 20, sharedLot);

    Doc().SelectedRows.clear();
    ASSERT_TRUE(Doc().DeleteRecord(QStringLiteral("ID_GOODS"), QString::number(G1)));
    ASSERT_TRUE(Doc().DeleteRecord(QStringLiteral("ID_GOODS"), QString::number(G2)));
    // A stored document left without rows is deleted and the save succeeds, whereas a new document
    // without rows is refused in ChecksRefuseAndStoreNothing.
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    // With the header gone the document goes back to having no ID.
    EXPECT_EQ(Doc().ActiveID(), 0);
    EXPECT_EQ(Count("select count(*) from in_invoices where id = :id", id), 0);
    EXPECT_EQ(Count("select count(*) from in_invoices_rows where id_in_invoices = :id", id), 0);
    EXPECT_EQ(Count("select count(*) from cards where id = :id", ownLot), 0);
    EXPECT_EQ(Count("select count(*) from cards where id = :id", sharedLot), 1);
}

TEST_F(incoming_Save, HeaderHeldByAnotherAttachmentIsRefusedAtOnce)
{
    NewDocument();
    AddRow(G1, "3", "10");
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    const QString before = Snapshot();

    // The lock has to be taken over another connection, in a transaction that stays open: "with
    // lock" holds the record until that transaction ends. The rollback comes only after Save
    // returns, on the same thread, so a saver that waited for the lock would never let this test
    // finish.
    auto holder = std::unique_ptr<fb::Transaction>(uib::NewUIBTransaction(nullptr, Other(), true, false));
    holder->StartTransaction();
    uib::UIBQueryValue(QStringLiteral("select id from in_invoices where id = :id with lock"), {id}, holder.get());
    AddRow(G2, "1", "5");
    EXPECT_FALSE(InInvoiceSaver(Doc()).Save());
    EXPECT_EQ(Doc().MSGResult, QStringLiteral("Данный документ с ID = ") + QString::number(id)
                                   + QStringLiteral(" заблокирован другим пользователем!\r\rВозможно, он сейчас "
                                                    "сохраняется.\rПовторите операцию позже."));
    holder->Rollback();
    EXPECT_EQ(Snapshot(), before);
    // The stored document still exists, so the refused save must leave its ID in place for a later
    // attempt.
    EXPECT_EQ(Doc().ActiveID(), id);
}

TEST_F(incoming_Save, HeaderDeletedMeanwhileIsRefused)
{
    NewDocument();
    AddRow(G1, "3", "10");
    ASSERT_TRUE(InInvoiceSaver(Doc()).Save()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    // Rows are deleted before the header they refer to.
    Exec("delete from in_invoices_rows where id_in_invoices = :id", {id});
    Exec("delete from in_invoices where id = :id", {id});
    // Taken after the deletions, so the comparison shows whether the refused save brought a header
    // or rows back.
    const QString before = Snapshot();

    Doc().TaThis.Edit();
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("4"));
    Doc().TaThis.Post();
    EXPECT_FALSE(InInvoiceSaver(Doc()).Save());
    EXPECT_EQ(Doc().MSGResult, QStringLiteral("Данный документ с ID = ") + QString::number(id)
                                   + QStringLiteral(" не найден в базе!\r\rВозможно, он был кем-то удален только "
                                                    "что.\rСохранение невозможно"));
    EXPECT_EQ(Snapshot(), before);
}

} // namespace
