// The marks editor of one invoice row over an incoming document on the test database: how each
// kind of code joins the list, the refusals and questions, the save into the invoice's marks,
// and, for an outgoing row, the answer of the lot check.
#include "../incoming/InInvoiceFixture.h"
#include "QStringPrinter.h"

#include "MDLPMarkCodes.h"
#include "MarksListEditor.h"
#include "MyDBIniFile.h"

#include <gtest/gtest.h>

namespace {

// Application identifier 01 carries the 14-digit GTIN, 21 the serial and 17 the expiry date, here
// 260101. A serial has no fixed length in this notation, so the group separator must close it;
// without it the 17 group would read as more of the serial.
QString dataMatrix(const QString &gtin, const QString &serial)
{
    return QStringLiteral("01") + gtin + QStringLiteral("21") + serial + QChar(MDLPGroupSeparator) + QStringLiteral("17260101");
}

// The GTIN is the 13-digit barcode below with a leading zero. The pair has to stay in step: a row
// with this barcode accepts codes with this GTIN without a question about other goods.
const QString kMedGtin = QStringLiteral("04601234567890");
const QString kMedBarcode = QStringLiteral("4601234567890");

// Each test works on a fresh incoming document with one goods card per kind of marking. Alerts and
// questions are read back from FPort and sounds from Sounds, so no window or player is needed.
class incoming_MarksEditor : public InInvoiceTest
{
protected:
    void SetUp() override
    {
        InInvoiceTest::SetUp();
        // A goods' kind is decided by these masks over its code, so the codes inserted below have
        // to start with the matching prefix. MED1 falls under MED* and under none of the other
        // three.
        FDM->Ini()->SetFilterNNMed(QStringLiteral("MED*"));
        FDM->Ini()->SetFilterNNTobacco(QStringLiteral("TOB*"));
        FDM->Ini()->SetFilterNNMilk(QStringLiteral("MILK*"));
        FDM->Ini()->SetFilterNNEgais(QStringLiteral("ALC*"));
        Med = Id("insert into goods (code, name, nds) values ('MED1', 'Лекарство', 10) returning id");
        Tob = Id("insert into goods (code, name, nds) values ('TOB1', 'Сигареты', 20) returning id");
        Milk = Id("insert into goods (code, name, nds) values ('MILK1', 'Молоко', 10) returning id");
        Alc = Id("insert into goods (code, name, nds) values ('ALC1', 'Вино', 20) returning id");
        Doc().IDStorage = S1;
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().IDOrg = P1;
        Doc().SetIDDocReason(R01);
    }
    // A row of the goods with that quantity; its IDPRIMARY.
    qint64 GoodsRow(qint64 goods, const char *qty, const QString &barcode = QString())
    {
        // The goods is chosen before the row is put into edit mode, and quantity, price and
        // barcode are then entered as text into the current row. The barcode is written only when
        // given, so an empty argument leaves whatever the goods selection put there.
        Doc().SetIDGoods(goods);
        Doc().TaThis.Edit();
        F("QUANTITY_STRING")->SetAsString(QString::fromLatin1(qty));
        F("PRICE")->SetAsString(QStringLiteral("10"));
        if (!barcode.isEmpty())
            F("BarCode")->SetAsString(barcode);
        Doc().TaThis.Post();
        // Read after Post. This key ties marks to their row, and the tests hand it to the editor
        // and look the row up by it later.
        return F("IDPRIMARY")->AsLargeInt();
    }
    // Opens an editor over the document's own rows and marks. Editors made one after another share
    // those two datasets, so marks saved by one are seen by the next, while unsaved ones stay in
    // that editor's CDS.
    std::unique_ptr<TMarksListEditor> Editor(qint64 goods, qint64 idPrimary, qint64 units, const QString &barcode,
                                             const QString &gtin = QString())
    {
        auto e = std::make_unique<TMarksListEditor>(FDM.get(), TInvoiceProfile::Incoming, Doc().TaThis, Doc().CDSMarks);
        e->PlaySound = [this](const QString &s) { Sounds << s; };
        // The flag is read from the document at the moment the editor asks, not copied here, so
        // the editor follows the document's current mode.
        e->CheckMode = [this] { return Doc().CheckMode; };
        TMarksEditorRow row;
        row.IDPrimary = idPrimary;
        row.ID_GOODS = goods;
        row.Barcode = barcode;
        row.GTIN = gtin;
        // The quantity is a numerator and a denominator; units over 1 means whole packages, and
        // the number of marks is compared with it.
        row.Quantity = {units, 1};
        e->Open(row);
        return e;
    }
    // One column over all marks, joined by a bar. A single mark gives its bare value, and an empty
    // list gives an empty string, as does one mark with an empty field, so callers check
    // MarksCount as well. The walk leaves the cursor at the end.
    QString Column(TMarksListEditor &e, const char *name)
    {
        QStringList r;
        for (e.CDS.First(); !e.CDS.Eof(); e.CDS.Next())
            r << e.CDS.FieldByName(QString::fromLatin1(name))->AsString();
        return r.join(QLatin1Char('|'));
    }
    // An empty string stands for no warning, which lets a table of cases compare it directly with
    // an empty expectation.
    QString LastWarning()
    {
        const QStringList w = Alerts(mtWarning);
        return w.isEmpty() ? QString() : w.last();
    }
    qint64 Med = 0, Tob = 0, Milk = 0, Alc = 0;
    QStringList Sounds;
};

// Every case scans one code into an empty list and looks at the three fields a mark may fill: the
// full code, the SGTIN and the box number.
TEST_F(incoming_MarksEditor, EachKindOfCodeLandsInItsFields)
{
    // Thirteen characters, so that GTIN and serial together make an SGTIN of 14 + 13 = 27. The box
    // code below has 18 digits.
    const QString serial = QStringLiteral("ABCDEFGHIJKLM");
    const QString sscc = QStringLiteral("046012345678901234");
    struct Case
    {
        const char *what;
        qint64 *goods;
        QString barcode, code;
        bool added;
        QString BARCODE, SGTIN, BOXNUMBER, warning;
    };
    // The 14-character code is refused as too short. The three spellings of the box code end as
    // the same 18 digits. The tobacco code is 14 + 7 = 21 characters and is kept whole as SGTIN.
    // The dairy code of 27 draws a warning about the expected 26, yet is still added. The alcohol
    // code fills BARCODE alone.
    const std::vector<Case> cases = {
        {"14 characters", &Med, kMedBarcode, QStringLiteral("01234567890123"), false, {}, {}, {},
         QStringLiteral("Внимание|Слишком маленький код для марки!\r\nОтсканируйте товарную марку")},
        {"bare SGTIN", &Med, kMedBarcode, kMedGtin + serial, true, {}, kMedGtin + serial, {}, {}},
        {"data matrix", &Med, kMedBarcode, dataMatrix(kMedGtin, serial), true, dataMatrix(kMedGtin, serial), kMedGtin + serial, {}, {}},
        {"SSCC 18", &Med, kMedBarcode, sscc, true, {}, {}, sscc, {}},
        {"SSCC 00", &Med, kMedBarcode, QStringLiteral("00") + sscc, true, {}, {}, sscc, {}},
        {"SSCC ]C100", &Med, kMedBarcode, QStringLiteral("]C100") + sscc, true, {}, {}, sscc, {}},
        {"tobacco 21", &Tob, QStringLiteral("4600000000017"), QStringLiteral("04600000000017ABCDEFG"), true, {},
         QStringLiteral("04600000000017ABCDEFG"), {}, {}},
        {"dairy 27", &Milk, kMedBarcode, dataMatrix(kMedGtin, serial), true, dataMatrix(kMedGtin, serial), kMedGtin + serial, {},
         QStringLiteral("Внимание!|Внимание: некорректный SGTIN для молочки, размер = 27, должно быть 26 символов")},
        {"alcohol", &Alc, QStringLiteral("4600000000024"), QStringLiteral("22N0000123456789012345678"), true,
         QStringLiteral("22N0000123456789012345678"), {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new row for each case gives an empty list. The editors are never saved, so the SGTIN
        // that several cases share does not count as held by another row.
        const qint64 p = GoodsRow(*c.goods, "3", c.barcode);
        auto e = Editor(*c.goods, p, 3, c.barcode);
        // Drops what adding the row and opening the editor reported, leaving only the scan's own
        // messages. As this happens in each round, the check after the loop sees the last case
        // alone, so the alcohol case has to stay last.
        FPort->Clear();
        QString code = c.code;
        EXPECT_EQ(e->ScannerEvent(code), c.added);
        EXPECT_EQ(e->MarksCount(), c.added ? 1 : 0);
        // ScannerEvent takes the code by reference: it empties an accepted one and leaves a
        // refused one in place.
        EXPECT_EQ(code.isEmpty(), c.added);
        if (c.added) {
            EXPECT_EQ(Column(*e, "BARCODE"), c.BARCODE);
            EXPECT_EQ(Column(*e, "SGTIN"), c.SGTIN);
            EXPECT_EQ(Column(*e, "BOXNUMBER"), c.BOXNUMBER);
            EXPECT_TRUE(e->IsDataChanged());
        }
        EXPECT_EQ(LastWarning(), c.warning);
        EXPECT_TRUE(FPort->Records(UiRecord::Confirm).isEmpty());
    }
    // The alcohol code was announced for its goods group.
    EXPECT_EQ(Alerts(mtCustom), QStringList{QStringLiteral("Вино-водочные изделия|Марка добавлена в список")});
}

TEST_F(incoming_MarksEditor, DuplicatesAndTheUnitLimitAreRefusedOrAsked)
{
    const qint64 other = GoodsRow(Med, "1", kMedBarcode);
    auto first = Editor(Med, other, 1, kMedBarcode);
    QString held = kMedGtin + QStringLiteral("HELDINOTHER01");
    ASSERT_TRUE(first->ScannerEvent(held));
    // Only a saved mark reaches the invoice's marks, where the second editor can find it under
    // another row.
    ASSERT_TRUE(first->Save());

    const qint64 p = GoodsRow(Med, "3", kMedBarcode);
    auto e = Editor(Med, p, 3, kMedBarcode);
    // Forgets the sounds of the first editor, so the later comparison covers the second editor's
    // scans alone.
    Sounds.clear();
    QString code = kMedGtin + QStringLiteral("SERIAL0000001");
    ASSERT_TRUE(e->ScannerEvent(code));
    // The accepted scan emptied the string, so the same code has to be written again to be a
    // duplicate.
    code = kMedGtin + QStringLiteral("SERIAL0000001");
    EXPECT_FALSE(e->ScannerEvent(code));
    EXPECT_EQ(LastWarning(), QStringLiteral("Внимание|Данный SGTIN уже внесён в текущий список!"));
    code = kMedGtin + QStringLiteral("HELDINOTHER01");
    EXPECT_FALSE(e->ScannerEvent(code));
    EXPECT_EQ(LastWarning(), QStringLiteral("Внимание|Данный SGTIN уже найден в других товарах в накладной!"));
    // Three scans gave exactly two sounds: both kinds of duplicate use the same one, and the
    // accepted scan was silent.
    EXPECT_EQ(Sounds, (QStringList{QStringLiteral("InvoiceMarkDoubleError"), QStringLiteral("InvoiceMarkDoubleError")}));

    // Two more marks bring the list to three on three units. Reaching the limit raises no
    // question; only going past it does.
    for (const char *s : {"SERIAL0000002", "SERIAL0000003"}) {
        code = kMedGtin + QLatin1String(s);
        ASSERT_TRUE(e->ScannerEvent(code));
    }
    // A fourth mark on three units asks: No keeps three, Yes adds it.
    FPort->PushAnswer(2);
    code = kMedGtin + QStringLiteral("SERIAL0000004");
    EXPECT_FALSE(e->ScannerEvent(code));
    FPort->PushAnswer(1);
    // The refusal left the string filled, so the very same code is scanned again and this time
    // accepted.
    EXPECT_TRUE(e->ScannerEvent(code));
    const auto asked = FPort->Records(UiRecord::Confirm);
    // FPort has not been cleared in this test, so two records also show that none of the earlier
    // scans, the duplicates included, asked anything.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Количество марок будет превышать количество единиц товара\r\nПродолжить?"));
    EXPECT_EQ(e->MarksCount(), 4);
    // Four marks stand against a quantity of three.
    EXPECT_TRUE(e->CountersDiffer());

    // A barcode of other goods asks before the mark is taken.
    const qint64 q = GoodsRow(Med, "1", QStringLiteral("4600000000031"));
    // The list is empty and the row has one unit, so neither the duplicate check nor the limit can
    // raise the question. The scanned GTIN 04601234567890 gives the barcode 4601234567890, which
    // is not the row's 4600000000031.
    auto mismatch = Editor(Med, q, 1, QStringLiteral("4600000000031"), QStringLiteral("04600000000031"));
    FPort->Clear();
    FPort->PushAnswer(2);
    code = kMedGtin + QStringLiteral("SERIAL0000009");
    EXPECT_FALSE(mismatch->ScannerEvent(code));
    ASSERT_EQ(FPort->Records(UiRecord::Confirm).size(), 1);
    EXPECT_TRUE(FPort->Records(UiRecord::Confirm).first().Text.startsWith(
        QStringLiteral("Штрихкод в выбираемой позиции (4600000000031) и штрихкод товара (4601234567890),")));
}

TEST_F(incoming_MarksEditor, SavingWritesTheRowAndTheCheckModeQuantity)
{
    const qint64 p = GoodsRow(Med, "3", kMedBarcode);
    // A saved mark of the row and one taken from the buffer.
    Doc().CDSMarks.Append();
    // IDPRIMARY alone links this mark to the row, and the editor must pick it up by that key when
    // it opens.
    Doc().CDSMarks.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(p);
    Doc().CDSMarks.FieldByName(QStringLiteral("SGTIN"))->SetAsString(kMedGtin + QStringLiteral("FROMBUFFER001"));
    // The buffer id has to come through the save unchanged; it is compared again at the end.
    Doc().CDSMarks.FieldByName(QStringLiteral("ID_MARKS_BUFFER"))->SetAsLargeInt(77);
    Doc().CDSMarks.Post();
    // In check mode the row's quantity follows the number of marks. The row starts with 3 and must
    // end with 2.
    Doc().CheckMode = true;
    auto e = Editor(Med, p, 3, kMedBarcode);
    ASSERT_EQ(e->MarksCount(), 1);
    QString code = kMedGtin + QStringLiteral("SERIAL0000001");
    ASSERT_TRUE(e->ScannerEvent(code));
    // Closing with changes: "СТОП" keeps the editor, "Не сохранять" drops them.
    FPort->PushAnswer(2);
    EXPECT_FALSE(e->CheckSaveAndClose());
    EXPECT_TRUE(e->IsDataChanged());
    FPort->PushAnswer(1);
    // Answer 1 saves: the list counts as unchanged afterwards, and the checks below find the
    // result in the document.
    EXPECT_TRUE(e->CheckSaveAndClose());
    EXPECT_FALSE(e->IsDataChanged());

    // F reads the current row, so the row is looked up before its fields are compared.
    ASSERT_TRUE(Doc().TaThis.Locate(QStringLiteral("IDPRIMARY"), Variant(p)));
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 2);
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 2);
    EXPECT_EQ(F("QUANTITY_DNMR")->AsInteger(), 1);
    QStringList marks;
    // The last 13 characters of the SGTIN are the serial behind the 14-digit GTIN. After the slash
    // comes the buffer id, empty for the mark that was scanned by hand.
    for (Doc().CDSMarks.First(); !Doc().CDSMarks.Eof(); Doc().CDSMarks.Next())
        marks << Doc().CDSMarks.FieldByName(QStringLiteral("SGTIN"))->AsString().right(13) + QLatin1Char('/')
                     + Doc().CDSMarks.FieldByName(QStringLiteral("ID_MARKS_BUFFER"))->AsString();
    EXPECT_EQ(marks, (QStringList{QStringLiteral("FROMBUFFER001/77"), QStringLiteral("SERIAL0000001/")}));

    // Deleting the unsaved marks by their keys removes them from the invoice too.
    auto again = Editor(Med, p, 3, kMedBarcode);
    QSet<QString> all;
    // Key describes the record the cursor stands on, hence the walk. Two entries in the set mean
    // that the marks have different keys and can be deleted separately.
    for (again->CDS.First(); !again->CDS.Eof(); again->CDS.Next())
        all << again->Key();
    EXPECT_EQ(all.size(), 2);
    FPort->PushAnswer(1);
    ASSERT_TRUE(again->Delete(all));
    ASSERT_TRUE(again->Save());
    // The invoice held marks of this row only, so zero records means that both are gone, the one
    // from the buffer included.
    EXPECT_EQ(Doc().CDSMarks.RecordCount(), 0);
}

// The row and its marks live in two hand-made datasets holding just the columns used here, and the
// lot's answer comes from a callback, so no outgoing document has to exist in the database.
TEST_F(incoming_MarksEditor, AnOutgoingRowAsksTheLotAboutTheMark)
{
    MemDataSet rows, marks;
    rows.GetFieldDefs().Add(QStringLiteral("IDPRIMARY"), ftLargeint);
    rows.GetFieldDefs().Add(QStringLiteral("ID_IN_INVOICES_ROWS"), ftLargeint);
    rows.GetFieldDefs().Add(QStringLiteral("MARKS_COUNT"), ftInteger);
    rows.CreateDataSet();
    rows.Append();
    rows.FieldByName(QStringLiteral("IDPRIMARY"))->SetAsLargeInt(5);
    // The lot's id. The status callback must be given this 900 and not the row's own key 5.
    rows.FieldByName(QStringLiteral("ID_IN_INVOICES_ROWS"))->SetAsLargeInt(900);
    rows.Post();
    for (const char *n : {"IDPRIMARY", "ID", "ID_INVOICES_ROWS"})
        marks.GetFieldDefs().Add(QLatin1String(n), ftLargeint);
    marks.GetFieldDefs().Add(QStringLiteral("BARCODE"), ftString, 200);
    marks.GetFieldDefs().Add(QStringLiteral("BOXNUMBER"), ftString, 100);
    marks.GetFieldDefs().Add(QStringLiteral("SGTIN"), ftString, 50);
    marks.GetFieldDefs().Add(QStringLiteral("SENT_TYPE"), ftSmallint);
    marks.CreateDataSet();
    // The callback is expected to be consulted on a scan with this setting on.
    FDM->Ini()->SetMDLPNeedCheckMarksOutInvoices(true);

    struct Case
    {
        TMarkStatusType status;
        int answer;   // 0: no question
        bool added;
    };
    // A ready mark joins silently and an unknown one is refused with a warning. The other three
    // statuses leave the choice to the user: answer 1 adds the mark, answer 2 keeps it out.
    const Case cases[] = {{mrsReady, 0, true}, {mrsNotFound, 0, false}, {mrsIsOut, 1, true}, {mrsIsOut, 2, false},
                          {mrsNotShipped, 2, false}, {mrsDisabled, 1, true}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.status));
        TMarksListEditor e(FDM.get(), TInvoiceProfile::Outgoing, rows, marks);
        // Zero and an empty string are values the checks below do not accept, so a scan that never
        // consults the callback fails the test.
        qint64 askedRow = 0;
        QString askedCode;
        e.MarkStatus = [&](qint64 row, const QString &code, TMarkType) {
            askedRow = row;
            askedCode = code;
            TMarkStatus s;
            s.Status = c.status;
            return s;
        };
        e.PlaySound = [](const QString &) {};
        TMarksEditorRow r;
        r.IDPrimary = 5;
        r.ID_GOODS = Med;
        r.Barcode = kMedBarcode;
        // Ten units leave room for the one mark, so the question about too many marks cannot add
        // to the count of questions.
        r.Quantity = {10, 1};
        e.Open(r);
        FPort->Clear();
        if (c.answer)
            FPort->PushAnswer(c.answer);
        // The counter is padded to five digits: OUTMARKS00001 has 8 + 5 = 13 characters, a full
        // serial. Cutting off the first 14 characters then gives the serial for the scanned code.
        const QString sgtin = kMedGtin + QStringLiteral("OUTMARKS%1").arg(++n, 5, 10, QLatin1Char('0'));
        QString code = dataMatrix(kMedGtin, sgtin.mid(14));
        EXPECT_EQ(e.ScannerEvent(code), c.added);
        EXPECT_EQ(askedRow, 900);
        // The callback receives the 27-character SGTIN, although the scan was the longer full
        // code.
        EXPECT_EQ(askedCode, sgtin);
        EXPECT_EQ(FPort->Records(UiRecord::Confirm).size(), c.answer ? 1 : 0);
        if (c.status == mrsNotFound) {
            EXPECT_EQ(LastWarning(), QStringLiteral("Внимание!|Не найдена марка в данной карточке. Отгрузка невозможна!"));
        }
    }
}

// A drug pack's code as scanners send it (separators as character 29, dropped, behind the
// scanner's prefix) joins the list in one stored form; the question about other goods is asked
// only when the code's GTIN is none of the values the row's goods is known by, and names them.
TEST_F(incoming_MarksEditor, ScannedFormsOfAPackAndTheQuestionAboutOtherGoods)
{
    const QString gs = QString(QChar(MDLPGroupSeparator));
    // Group 91 with four characters and group 92 with 44. The separator between them is one of the
    // two a full code has; the other stands before 91.
    const QString tail = QStringLiteral("91EE06") + gs + QStringLiteral("92") + QString(44, QLatin1Char('k'));
    auto pack = [&](const char *serial, bool separators) {
        // Without separators both are gone and the groups run together, so they can be told apart
        // only by their lengths. The removal works on a copy, since tail itself is the expected
        // ending later.
        const QString t = separators ? gs + tail : QString(tail).remove(gs);
        return QStringLiteral("01") + kMedGtin + QStringLiteral("21") + QLatin1String(serial) + t;
    };
    const QString other = QStringLiteral("4600000000031");
    struct Case
    {
        const char *what;
        QString rowBarcode, rowGtin, cardBarcode, producerBarcode; // what the row's goods is known by
        QString scan;
        QString prefix; // the scanner's prefix setting
        int answer;     // the question's answer; 0: no question asked
        bool added;
        QString question; // the beginning of the question
    };
    // One matching value is enough: in the case of the lot's GTIN both barcodes belong to other
    // goods, yet nothing is asked. With no value at all there is nothing to compare. For the
    // declined case only a card barcode is given, and the GTIN in the question is that barcode
    // with a leading zero.
    const std::vector<Case> cases = {
        // The lot carries no codes of its own, the goods card does: nothing to ask.
        {"card barcode, separators", {}, {}, kMedBarcode, {}, pack("AAAAAAAAAAAA1", true), {}, 0, true, {}},
        {"card barcode, no separators", {}, {}, kMedBarcode, {}, pack("AAAAAAAAAAAA2", false), {}, 0, true, {}},
        {"card barcode, symbology prefix set", {}, {}, kMedBarcode, {}, QStringLiteral("]d2") + pack("AAAAAAAAAAAA3", false),
         QStringLiteral("]d2"), 0, true, {}},
        {"producers' register", {}, {}, {}, kMedBarcode, pack("AAAAAAAAAAAA4", true), {}, 0, true, {}},
        {"the lot's GTIN", other, kMedGtin, other, {}, pack("AAAAAAAAAAAA5", true), {}, 0, true, {}},
        {"nothing known of the goods", {}, {}, {}, {}, pack("AAAAAAAAAAAA6", true), {}, 0, true, {}},
        // Other goods: asked, with the values compared.
        {"card of other goods, declined", {}, {}, other, {}, pack("AAAAAAAAAAAA7", true), {}, 2, false,
         QStringLiteral("Штрихкод в выбираемой позиции (4600000000031) и штрихкод товара (4601234567890),\r\nа также GTIN "
                        "(04600000000031) и GTIN товара (04601234567890) - не совпадают")},
        {"lot of other goods, accepted", other, QStringLiteral("04600000000031"), {}, {}, pack("AAAAAAAAAAAA8", false), {}, 1,
         true, QStringLiteral("Штрихкод в выбираемой позиции (4600000000031) и штрихкод товара (4601234567890),")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own goods, so the card and register values of one case cannot answer
        // for another. The code still falls under the MED* mask.
        const qint64 goods = Id("insert into goods (code, name, nds) values ('MED2', 'Лекарство 2', 10) returning id");
        if (!c.cardBarcode.isEmpty())
            Exec("update goods set barcode = :b where id = :g", {c.cardBarcode, goods});
        if (!c.producerBarcode.isEmpty())
            Exec("insert into producers_barcodes (id_goods, barcode) values (:g, :b)", {goods, c.producerBarcode});
        // Three filler characters guarantee that positions 0 to 2 exist. An empty prefix becomes
        // -1, -1, -1, and ]d2 becomes 93, 100, 50.
        const QString prefix = c.prefix + QString(3, QChar(0xFFFF));
        auto code = [](QChar ch) { return ch.unicode() == 0xFFFF ? qint16(-1) : qint16(ch.unicode()); };
        GetAppIniFile()->SetBarCodeHeader(code(prefix[0]), code(prefix[1]), code(prefix[2]));
        const qint64 p = GoodsRow(goods, "3", c.rowBarcode);
        auto e = Editor(goods, p, 3, c.rowBarcode, c.rowGtin);
        FPort->Clear();
        if (c.answer)
            FPort->PushAnswer(c.answer);
        QString scanned = c.scan;
        EXPECT_EQ(e->ScannerEvent(scanned), c.added);
        const auto asked = FPort->Records(UiRecord::Confirm);
        ASSERT_EQ(asked.size(), c.answer ? 1 : 0);
        if (c.answer)
            EXPECT_TRUE(asked.first().Text.startsWith(c.question)) << asked.first().Text.toStdString();
        if (c.added) {
            // The serial starts after the scanner's prefix and 18 characters: 01, the 14 digits
            // and 21. With ]d2 that is position 21.
            const QString serial = c.scan.mid(c.prefix.size() + 18, 13);
            EXPECT_EQ(Column(*e, "SGTIN"), kMedGtin + serial);
            // The stored form has both separators and no scanner prefix, whichever way the code
            // was scanned.
            EXPECT_EQ(Column(*e, "BARCODE"), QStringLiteral("01") + kMedGtin + QStringLiteral("21") + serial + gs + tail);
        }
        Exec("delete from producers_barcodes where id_goods = :g", {goods});
        // Frees the code MED2 for the goods of the next case.
        Exec("update goods set code = 'MED2-' || id where id = :g", {goods});
    }
    // The prefix is an application setting and not part of the document, so it is put back to none
    // for whatever runs next.
    GetAppIniFile()->SetBarCodeHeader(-1, -1, -1);
}

} // namespace
