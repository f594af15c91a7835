// Barcodes, marks, the scanner, returns from sales and the search for series in earlier
// receipts, through the incoming document on the test database. Sounds go through the program's
// sound port to a recording player; questions are answered through the recording port.
#include "InInvoiceFixture.h"

#include "Identifiers.h"
#include "InInvoiceSaver.h"
#include "MDLPMarkCodes.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Plays nothing and notes what was asked for, in order, so a test can check which sound a scan
// caused and that no other came with it.
class RecordingSound : public ISoundPort
{
public:
    bool PlaySoundFile(const QString &fileName) override
    {
        // Folder and extension are dropped, so a path ending in InvoiceMarkError.wav is recorded
        // as "InvoiceMarkError", the name the tests compare with.
        played << QFileInfo(fileName).completeBaseName();
        return true;
    }
    QStringList played;
};

// Each name serves as the settings key and as the file name. SetUp and TearDown both walk this
// list, so a sound added here is set and cleared as well.
const char *const kSounds[] = {"InvoiceMarkInserted", "InvoiceMarkError", "InvoiceMarkDoubleError", "InvoiceMarkConfirm"};

// A drug pack's data-matrix code of the GTIN with a 13-character serial.
QString MedMark(const char *gtin14, const char *serial13)
{
    // The parts are 01 and the 14-digit GTIN, 21 and the serial, then the separator and 17 with
    // the expiry date. The serial has no fixed length in GS1 codes, so the separator is what ends
    // it. GTIN and serial together make the SGTIN of 14 + 13 = 27 characters that the tests
    // expect.
    return QStringLiteral("01") + QLatin1String(gtin14) + QStringLiteral("21") + QLatin1String(serial13)
           + QChar(MDLPGroupSeparator) + QStringLiteral("17260101");
}

// Adds sounds and a third goods item to the incoming-document fixture. The sound port and the
// sound settings are global to the program, so whatever SetUp changes there TearDown puts back.
// The helpers work on the current row of the one document that Doc() gives, and several of them
// move it.
class incoming_Barcodes : public InInvoiceTest
{
protected:
    void SetUp() override
    {
        // The base goes first, as the insert of G3 below already needs its database.
        InInvoiceTest::SetUp();
        ASSERT_TRUE(FSoundDir.isValid());
        for (const char *name : kSounds) {
            const QString file = FSoundDir.filePath(QLatin1String(name) + QStringLiteral(".wav"));
            QFile f(file);
            // Opening for writing creates the file, which stays empty: the recording player never
            // reads it.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            GetAppIniFile()->SetSoundFile(QLatin1String(name), file);
        }
        FSound = std::make_shared<RecordingSound>();
        // The port in use before is kept, since TearDown has to return it.
        FPrevSound = SetSoundPort(FSound);
        // The barcode is the GTIN 04601234567890 of the marks below without its leading zero; that
        // is how a mark finds this goods' row.
        G3 = Id("insert into goods (code, name, nds, barcode) values ('G3', 'Товар 3', 10, '4601234567890') returning id");
    }
    void TearDown() override
    {
        SetSoundPort(FPrevSound);
        for (const char *name : kSounds)
            GetAppIniFile()->SetSoundFile(QLatin1String(name), QString());
        InInvoiceTest::TearDown();
    }
    // The storage is set before NewInvoice, the supplier and the reason after it. A reason of 0
    // stands for R01.
    void NewDocument(qint64 reason = 0)
    {
        Doc().IDStorage = S1;
        ASSERT_TRUE(Doc().NewInvoice());
        Doc().IDOrg = P1;
        Doc().SetIDDocReason(reason ? reason : R01);
    }
    // A goods row with that quantity and barcode.
    void AddRow(qint64 goods, const char *qty, const char *barcode = "")
    {
        // Each call ends with a row of its own, posted and current, so a test can go on with Edit
        // to fill more fields of that row.
        Doc().SetIDGoods(goods);
        Doc().TaThis.Edit();
        F("QUANTITY_STRING")->SetAsString(QString::fromLatin1(qty));
        F("PRICE")->SetAsString(QStringLiteral("10"));
        F("PRICE_OUT")->SetAsString(QStringLiteral("12"));
        // Without a barcode the field is not touched at all, so nothing that reacts to a change of
        // it runs.
        if (*barcode)
            F("BarCode")->SetAsString(QString::fromLatin1(barcode));
        Doc().TaThis.Post();
    }
    QString Raised(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }
    // Gives the questions since the port was last cleared, oldest first. Indexes therefore run on
    // through a test: the third question is value(2), whichever scan asked it.
    QStringList Confirms() const
    {
        QStringList r;
        for (const UiRecord &u : FPort->Records(UiRecord::Confirm))
            r << u.Text;
        return r;
    }
    // The marks of the row with that goods, as "barcode|sgtin|box".
    QStringList MarksOf(qint64 goods)
    {
        ([&] { ASSERT_TRUE(Doc().TaThis.Locate(QStringLiteral("ID_GOODS"), Variant(goods))); })();
        // IDPRIMARY ties a mark to its row in memory, before either has a database id. The Locate
        // above leaves this row current, and callers rely on that when they check MARKS_COUNT
        // next.
        const qint64 key = F("IDPRIMARY")->AsLargeInt();
        QStringList r;
        MemDataSet &m = Doc().CDSMarks;
        // The marks of all rows sit in one dataset, so the ones of this row are picked out by key.
        // The walk leaves that dataset at its end.
        for (m.First(); !m.Eof(); m.Next())
            if (m.FieldByName(QStringLiteral("IDPRIMARY"))->AsLargeInt() == key)
                r << m.FieldByName(QStringLiteral("BARCODE"))->AsString() + QLatin1Char('|')
                         + m.FieldByName(QStringLiteral("SGTIN"))->AsString() + QLatin1Char('|')
                         + m.FieldByName(QStringLiteral("BOXNUMBER"))->AsString();
        return r;
    }

    qint64 G3 = 0;
    // The folder lives as long as the fixture and removes itself with the sound files.
    QTemporaryDir FSoundDir;
    std::shared_ptr<RecordingSound> FSound;
    std::shared_ptr<ISoundPort> FPrevSound;
};

TEST_F(incoming_Barcodes, ScannedAndTypedBarcodesFindTheirGoods)
{
    const qint64 pr = Id("insert into producers (name) values ('Завод') returning id");
    Exec("insert into producers_barcodes (id_goods, id_producers, barcode) values (:g, :p, '4600000000017')", {G2, pr});
    // One barcode in both books: scanning takes the goods', typing the producer barcode's.
    Exec("update goods set barcode = '4600000000024' where id = :g", {G1});
    Exec("insert into producers_barcodes (id_goods, id_producers, barcode) values (:g, :p, '4600000000024')", {G2, pr});
    NewDocument();

    // A code that is in no book: a warning, the error sound and no goods.
    Doc().SetBarcode(QStringLiteral("4609999999999"));
    EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Внимание|Штрихкод не найден в справочнике товаров и реестре цен"));
    EXPECT_EQ(FSound->played, QStringList{QStringLiteral("InvoiceMarkError")});
    EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), 0);
    // Drops the row that the failed scan may have left open, so the cases below start from their
    // own Append.
    Doc().TaThis.Cancel();

    // The code 4600000000024 is in both books and shows the two orders: scanned, it gives G1 and
    // no producer; typed, it gives G2 with its producer. A code found in one book only gives the
    // same goods either way.
    const struct
    {
        const char *code;
        bool typed;
        qint64 goods, producer;
    } cases[] = {
        {"4601234567890", false, G3, 0},  {"4600000000017", false, G2, pr}, {"4600000000024", false, G1, 0},
        {"4600000000024", true, G2, pr},  {"4600000000017", true, G2, pr},  {"04601234567890", true, G3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.typed ? " typed" : " scanned"));
        Doc().TaThis.Append();
        if (c.typed) {
            F("BarCode")->SetAsString(QString::fromLatin1(c.code));
            Doc().TaThis.Post();
        } else {
            // A scan finishes the row itself, while the typed branch needs its own Post. The check
            // for dsBrowse below covers both.
            Doc().SetBarcode(QString::fromLatin1(c.code));
        }
        EXPECT_EQ(Doc().TaThis.State(), dsBrowse);
        EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), c.goods);
        EXPECT_EQ(F("ID_PRODUCERS")->AsLargeInt(), c.producer);
        // The expected text comes from CorrectBarCode: 04601234567890 is kept as 4601234567890,
        // and the 13-digit codes stay as they are.
        EXPECT_EQ(F("BarCode")->AsString(), CorrectBarCode(QString::fromLatin1(c.code), false, false, false, false))
            << "a typed code loses the leading zero of a 14-character code";
    }
    EXPECT_TRUE(Doc().DocIsChanged());

    // A row that has goods only takes the barcode.
    const int rows = Doc().TaThis.RecordCount();
    // The last case left a row of G3 current. This code is in no book, yet there is no warning: on
    // a row with goods it replaces the barcode and is not looked up.
    Doc().SetBarcode(QStringLiteral("4601111111116"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), rows);
    EXPECT_EQ(F("BarCode")->AsString(), QStringLiteral("4601111111116"));
    EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), G3);
    EXPECT_EQ(Alerts(mtCustom).value(0), QStringLiteral("Штрихкод|Штрихкод установлен в текущей строке"));
}

TEST_F(incoming_Barcodes, DataMatrixMarksJoinTheirRowOnce)
{
    NewDocument();
    AddRow(G3, "5", "4601234567890");
    AddRow(G1, "2");
    // G1 has to be current here, or the scan below could not show that the mark moves to the row
    // of G3.
    ASSERT_EQ(Doc().GetIDGoods(), G1);
    FSound->played.clear();

    // The GTIN has 14 digits and the row's barcode 13; they match once the leading zero is left
    // out.
    const QString m1 = MedMark("04601234567890", "1234567890123");
    Doc().SetBarcode(m1);
    EXPECT_EQ(Doc().GetIDGoods(), G3) << "the mark's GTIN names the other row";
    // The SGTIN is the GTIN followed by the serial. The part after the last bar is the box number,
    // empty for a single pack.
    EXPECT_EQ(MarksOf(G3), QStringList{m1 + QStringLiteral("|046012345678901234567890123|")});
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 1);
    EXPECT_EQ(FSound->played, QStringList{QStringLiteral("InvoiceMarkInserted")});
    EXPECT_EQ(Alerts(mtCustom).value(0),
              QStringLiteral("Маркировканные мед.изделия|Марка добавлена к списку марок для штрихкода: 4601234567890"));

    // Away from the row again, so that the repeated scan has to bring it back.
    Doc().TaThis.Locate(QStringLiteral("ID_GOODS"), Variant(G1));
    Doc().SetBarcode(m1);
    EXPECT_EQ(Doc().GetIDGoods(), G3) << "the row of the mark becomes current";
    EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Внимание|Марка уже введена в накладную!"));
    EXPECT_EQ(FSound->played.value(1), QStringLiteral("InvoiceMarkDoubleError"));
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 1);

    // The same pack written with another expiry is the same SGTIN.
    Doc().SetBarcode(QStringLiteral("0104601234567890211234567890123") + QChar(MDLPGroupSeparator) + QStringLiteral("17270101"));
    // The code as a whole is new, so the check for a repeated mark does not catch it; the equal
    // SGTIN does, with a warning of its own.
    EXPECT_EQ(Alerts(mtWarning).value(1), QStringLiteral("Внимание|Данный SGTIN уже введен в накладную!"));

    // With the first mark these four make five, which equals the quantity. No question comes yet,
    // because the count is compared before a mark is added: the fifth scan still finds 4 against
    // 5.
    for (const char *serial : {"0000000000002", "0000000000003", "0000000000004", "0000000000005"})
        Doc().SetBarcode(MedMark("04601234567890", serial));
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 5);
    EXPECT_TRUE(Confirms().isEmpty());
    // A sixth mark on a row of five asks; refused, nothing changes.
    Doc().SetBarcode(MedMark("04601234567890", "0000000000006"));
    // Now 5 marks stand against 5 units, so the scan asks. No answer was queued, and the port then
    // counts as refusing.
    EXPECT_EQ(Confirms().value(0), QStringLiteral("Количество введенный в данную позицию марок больше или равно количеству "
                                                  "единиц.\r\nВы хотите продолжить ввод марок в данную позицию?"));
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 5);
    EXPECT_EQ(MarksOf(G3).size(), 5);
    // Queues a yes for the next question, so the same scan now goes through and the row ends with
    // more marks than units.
    FPort->PushAnswer(1);
    Doc().SetBarcode(MedMark("04601234567890", "0000000000006"));
    EXPECT_EQ(F("MARKS_COUNT")->AsInteger(), 6);
}

TEST_F(incoming_Barcodes, BoxCodesAndOtherLongCodesAskOrAreRefused)
{
    NewDocument();
    AddRow(G1, "3");
    // 00 and the 18 digits of the box number, 20 characters in all.
    const QString sscc = QStringLiteral("00") + QStringLiteral("146012345678901234");
    Doc().SetBarcode(sscc);
    // This question is about the box code itself: the row has no marks yet and room for three.
    EXPECT_EQ(Confirms().value(0), QStringLiteral("Добавить данный SSCC в текущую строку?"));
    EXPECT_TRUE(MarksOf(G1).isEmpty()) << "refused";
    FPort->PushAnswer(1);
    Doc().SetBarcode(sscc);
    // The whole code is kept as the barcode, the SGTIN stays empty, and the box number is the code
    // without its leading 00.
    EXPECT_EQ(MarksOf(G1), QStringList{sscc + QStringLiteral("||146012345678901234")});

    // A medicine mark whose GTIN no row has asks before it joins the current row.
    const QString med = MedMark("04607777777775", "ABCDEFGHIJKLM");
    // No row has this GTIN, so the scan asks before using the current row. It is the third
    // question, after the two about the box code, and with no answer queued it is refused.
    Doc().SetBarcode(med);
    EXPECT_TRUE(Confirms().value(2).startsWith(QStringLiteral("Введенная марка опознана как мед.изделие")));
    EXPECT_EQ(MarksOf(G1).size(), 1);

    // Anything else long belongs to no marked goods here.
    FSound->played.clear();
    // Neither a box code nor a drug mark. It is turned away with a warning and the error sound,
    // and the row keeps its single mark.
    Doc().SetBarcode(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    EXPECT_EQ(Alerts(mtWarning).value(0),
              QStringLiteral("Внимание|Марка не опознана как принадлежащая товарам, подлежащим маркировке, ввести невозможно."));
    EXPECT_EQ(FSound->played, QStringList{QStringLiteral("InvoiceMarkError")});
    EXPECT_EQ(MarksOf(G1).size(), 1);
}

// Scans whose GTIN is no 14 digits or whose serial is cut short are no drug marks: they join no
// row, not even the row of the goods whose barcode their digits resemble.
TEST_F(incoming_Barcodes, BrokenMarksJoinNoRow)
{
    // The barcode is the GTIN 04607028394287 of the valid code without the leading zero, so a
    // broken code that was read loosely could land on this row.
    const qint64 goods = Id("insert into goods (code, name, nds, barcode) values ('G7', 'Товар 7', 10, '4607028394287') returning id");
    NewDocument();
    AddRow(goods, "5", "4607028394287");
    struct Case
    {
        const char *file;
        bool joins;
    };
    // The one mark that joins comes last, because the checks for the others need the row without
    // marks. The file with the 11-character serial is expected to be refused, whatever its name
    // says.
    const Case cases[] = {
        {"mark_gtin_with_plus_sign.txt", false},
        {"mark_gtin_hex.txt", false},
        {"mark_gtin_blank.txt", false},
        {"mark_serial_11_chars_accepted.txt", false},
        {"mark_ok_reference.txt", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(vex::test::SourceDir(u"/tests/marking/client/data/") + QLatin1String(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The whole file is the scan, so a line end in it would count as part of the code. The
        // joined mark must keep this text unchanged.
        const QString code = QString::fromLatin1(f.readAll());
        // Alerts and sounds start afresh for each file, so value(0) below is the warning of this
        // scan and not of an earlier one.
        FPort->Clear();
        FSound->played.clear();
        Doc().SetBarcode(code);
        if (c.joins) {
            EXPECT_EQ(MarksOf(goods), QStringList{code + QStringLiteral("|0460702839428712345ABCDEFGH|")});
            EXPECT_EQ(FSound->played, QStringList{QStringLiteral("InvoiceMarkInserted")});
        } else {
            EXPECT_TRUE(MarksOf(goods).isEmpty());
            EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Внимание|Марка не опознана как принадлежащая товарам, "
                                                                 "подлежащим маркировке, ввести невозможно."));
            EXPECT_EQ(FSound->played, QStringList{QStringLiteral("InvoiceMarkError")});
        }
    }
}

TEST_F(incoming_Barcodes, CompareModeCountsScansOnTheirRows)
{
    NewDocument();
    // In this mode a scan counts on a row that is already there. With no rows it only warns, and
    // adds none.
    Doc().CheckMode = true;
    Doc().SetBarcode(QStringLiteral("4601234567890"));
    EXPECT_EQ(Alerts(mtWarning).value(0), QStringLiteral("Внимание|Таблица пуста, режим сравнения невозможен"));
    EXPECT_EQ(Doc().TaThis.RecordCount(), 0);

    // The quantity of 2 sets the limit that the three scans below go over.
    AddRow(G3, "2", "4601234567890");
    AddRow(G1, "1", "4600000000017");
    Doc().TaThis.First();
    for (int k = 0; k < 3; ++k)
        Doc().SetBarcode(QStringLiteral("4601234567890"));
    ASSERT_TRUE(Doc().TaThis.Locate(QStringLiteral("ID_GOODS"), Variant(G3)));
    EXPECT_EQ(F("QUANTITY_CHECK")->AsLargeInt(), 3);
    // mid(1) skips the warning about the empty table. Scans one and two stay within the quantity;
    // the third warns but is counted too, hence 3 above.
    EXPECT_EQ(Alerts(mtWarning).mid(1),
              QStringList{QStringLiteral("Сравнение|Количество позиций больше отмеченного в накладной")})
        << "the third scan only";

    // A barcode no row has: the picker's row takes it.
    Doc().TaThis.Locate(QStringLiteral("ID_GOODS"), Variant(G1));
    const qint64 g1Row = F("IDPRIMARY")->AsLargeInt();
    // The picker returns the key of the G1 row while the G3 row is current, so the document has to
    // go to the row picked.
    Doc().TaThis.First();
    Doc().ChooseRow = [&] { return g1Row; };
    Doc().SetBarcode(QStringLiteral("4609999999999"));
    ASSERT_TRUE(Doc().TaThis.Locate(QStringLiteral("ID_GOODS"), Variant(G1)));
    // The row's former barcode moves to BarcodeCheck and the scanned one takes its place, so the
    // old code is not lost. The scan counts as one on this row.
    EXPECT_EQ(F("BarcodeCheck")->AsString(), QStringLiteral("4600000000017"));
    EXPECT_EQ(F("BarCode")->AsString(), QStringLiteral("4609999999999"));
    EXPECT_EQ(F("QUANTITY_CHECK")->AsLargeInt(), 1);
    Doc().NoDialog = true;
    // ChooseRow is still set, but with NoDialog it is not used, and the count stays at 1.
    Doc().SetBarcode(QStringLiteral("4608888888888"));
    EXPECT_EQ(F("QUANTITY_CHECK")->AsLargeInt(), 1) << "no picker without dialogs";
}

TEST_F(incoming_Barcodes, ScannerSetsTheSupplierByItsInternalCode)
{
    const qint64 p2 = Id("insert into orgs (name, is_storage, barcode) values ('Поставщик 2', 0, '2990000000013') returning id");
    NewDocument();
    qint64 told = 0;
    // Notes whom the document reports, to show that the callback gets the same id that IDOrg
    // takes.
    Doc().OnSupplierScanned = [&](qint64 id) { told = id; };
    QString code = QStringLiteral("2990000000013");
    EXPECT_TRUE(Doc().ScannerEvent(code));
    // The code is passed by reference and comes back empty once the event has used it.
    EXPECT_TRUE(code.isEmpty());
    EXPECT_EQ(Doc().IDOrg, p2);
    EXPECT_EQ(Doc().NameOrg, QStringLiteral("Поставщик 2"));
    EXPECT_EQ(told, p2);
    // The supplier's code ends with the supplier and starts no goods row. The same event, given a
    // goods barcode below, does.
    EXPECT_EQ(Doc().TaThis.RecordCount(), 0);
    code = QStringLiteral("4601234567890");
    EXPECT_TRUE(Doc().ScannerEvent(code));
    EXPECT_EQ(Doc().GetIDGoods(), G3);
}

TEST_F(incoming_Barcodes, BarcodesComeUpFromTheProducerBook)
{
    const qint64 pr = Id("insert into producers (name) values ('Завод') returning id");
    // Two kinds of entry: G1 with a producer, and G2 recorded without one. The rows below meet
    // both, and the third row meets neither.
    Exec("insert into producers_barcodes (id_goods, id_producers, barcode) values (:g, :p, '4600000000017')", {G1, pr});
    Exec("insert into producers_barcodes (id_goods, id_producers, barcode) values (:g, null, '4600000000024')", {G2});
    NewDocument();
    AddRow(G1, "1");
    Doc().TaThis.Edit();
    F("ID_PRODUCERS")->SetAsLargeInt(pr);
    Doc().TaThis.Post();
    AddRow(G2, "1");
    AddRow(G1, "1");   // without the producer: no barcode
    Doc().TaThis.First();
    // Nothing is selected, so only the first row is filled.
    Doc().BarcodesFromProducers();
    EXPECT_EQ(F("BarCode")->AsString(), QStringLiteral("4600000000017"));
    Doc().TaThis.Next();
    EXPECT_EQ(F("BarCode")->AsString(), QString()) << "only the current row without a selection";
    // Selects the rows by IDPRIMARY, which also works for rows not yet saved.
    for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next())
        Doc().SelectedRows.insert(F("IDPRIMARY")->AsLargeInt());
    // The last row is made current so that the RecNo check can show that filling the selection
    // does not move the document.
    Doc().TaThis.Last();
    Doc().BarcodesFromProducers();
    QStringList got;
    for (Doc().TaThis.First(); !Doc().TaThis.Eof(); Doc().TaThis.Next())
        got << F("BarCode")->AsString();
    // The goods and the producer must both agree. G2 without a producer fits the entry without
    // one; the second G1 row has no producer, so the entry of G1 does not fit it.
    EXPECT_EQ(got, (QStringList{QStringLiteral("4600000000017"), QStringLiteral("4600000000024"), QString()}));
    EXPECT_EQ(Doc().TaThis.RecNo(), 3) << "the row stays";
}

// Choosing a lot for a row without a barcode brings the producer book's barcode of the row's
// goods and producer when the setting says so; a row without a producer takes none (not even
// one recorded without a producer), and a row's own barcode stays.
TEST_F(incoming_Barcodes, ALotBringsTheBarcodeOfTheRowsGoodsAndProducer)
{
    const qint64 pr = Id("insert into producers (name) values ('Завод') returning id");
    Exec("insert into producers_barcodes (id_goods, id_producers, barcode) values (:g, :p, '4600000000017')", {G1, pr});
    Exec("insert into producers_barcodes (id_goods, id_producers, barcode) values (:g, null, '4600000000024')", {G2});
    struct Case
    {
        const char *setting;
        qint64 goods;
        bool producer;
        const char *own, *expected;
    };
    // The third case is where this differs from BarcodesFromProducers: G2 has an entry without a
    // producer, which that call takes but choosing a lot does not.
    const Case cases[] = {
        {"1", G1, true, "", "4600000000017"}, {"1", G1, false, "", ""},
        {"1", G2, false, "", ""},             {"1", G1, true, "4601234567890", "4601234567890"},
        {"0", G1, true, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.setting << " goods " << c.goods << " producer " << c.producer << " own " << c.own);
        // Set before the document is made, and afresh for each case, as the last case needs it
        // off. A new document for each case keeps it to one row.
        Setting("GenBarcodeWithBPList", QString::fromLatin1(c.setting));
        NewDocument();
        AddRow(c.goods, "1", c.own);
        Doc().TaThis.Edit();
        if (c.producer)
            F("ID_PRODUCERS")->SetAsLargeInt(pr);
        // Setting the lot is what starts the search for a barcode, so the producer has to be in
        // the row by then.
        F("ID_CARDS")->SetAsLargeInt(Lot(c.goods));
        Doc().TaThis.Post();
        EXPECT_EQ(F("BarCode")->AsString(), QString::fromLatin1(c.expected));
    }
}

// Adds nothing to the fixture; it gives the tests about returns and series a suite name of their
// own.
class incoming_Returns : public incoming_Barcodes
{
};

TEST_F(incoming_Returns, ASoldRowComesBackAsARowOfItsOwnOnTheSameLot)
{
    // No document is open yet, and this is refused before the sales row is looked up.
    EXPECT_EQ(Raised([&] { Doc().SetRowFromOutJournalGoods(MakeRational(1, 1), 1); }),
              QStringLiteral("Накладная возврата не открыта!"));
    // Receipt X made lot L; sales row R sold from X, sales row R0 has no receipt.
    const qint64 inv = Invoice();
    const qint64 lot = Lot(G1);
    const qint64 x = Row(inv, G1, 10, 5.0, 10, lot);
    // Makes X the receipt that created the lot. The returned row must find it through this link,
    // and saving must not move the link.
    Exec("update cards set id_in_invoices_rows = :x, seria = 'S7' where id = :l", {x, lot});
    Exec("update in_invoices_rows set price_out = 7 where id = :x", {x});
    const qint64 out = Id("insert into out_invoices (number_doc, date_doc, id_storage, id_orgs) values (1, :d, :s, :o) returning id",
                          {Variant::fromDateTime(Today()), S1, P1});
    // Three units were sold from X, so the return of two below is a part of the sale.
    const qint64 r = Id("insert into out_invoices_rows (id_out_invoices, id_goods, id_in_invoices_rows, quantity, quantity_dnmr) "
                        "values (:o, :g, :x, 3, 1) returning id",
                        {out, G1, x});
    const qint64 r0 = Id("insert into out_invoices_rows (id_out_invoices, id_goods, quantity, quantity_dnmr) "
                         "values (:o, :g, 1, 1) returning id",
                         {out, G1});
    // The invoice, quantity and lot of X as one text, compared again after the save to show that
    // the return leaves the earlier receipt as it was.
    const QString before = Value("select id_in_invoices || ':' || quantity || ':' || id_cards from in_invoices_rows where id = :x", {x}).toString();

    NewDocument(R02);
    EXPECT_EQ(Raised([&] { Doc().SetRowFromOutJournalGoods(MakeRational(1, 1), r0); }),
              QStringLiteral("Не указана ссылка на приход в данной строке расхода с ID = ") + QString::number(r0));
    EXPECT_EQ(Raised([&] { Doc().SetRowFromOutJournalGoods(MakeRational(1, 1), 99999); }),
              QStringLiteral("Не найдена строка расхода с ID = 99999"));
    // Both refusals come before a row is added.
    EXPECT_EQ(Doc().TaThis.RecordCount(), 0);

    Doc().SetRowFromOutJournalGoods(MakeRational(2, 1), r);
    ASSERT_EQ(Doc().TaThis.RecordCount(), 1);
    // ID 0 marks the row as not stored yet. It shares the lot of X and points to it in ID_SUP, but
    // it must not take over its ID, or saving would overwrite the receipt.
    EXPECT_EQ(F("ID")->AsLargeInt(), 0);
    EXPECT_EQ(F("ID_CARDS")->AsLargeInt(), lot);
    EXPECT_EQ(F("ID_SUP")->AsLargeInt(), x) << "the first receipt of the lot";
    EXPECT_EQ(F("SERIA")->AsString(), QStringLiteral("S7"));
    EXPECT_EQ(F("QUANTITY")->AsLargeInt(), 2);
    EXPECT_EQ(F("ID_GOODS")->AsLargeInt(), G1);
    EXPECT_EQ(F("NUMBER_DOC_SUP")->AsInteger(), 7);
    // Changes the number of the new document to 99; the returned row keeps 7.
    Doc().NumberDocChanged(QStringLiteral("99"));
    EXPECT_EQ(F("NUMBER_DOC_SUP")->AsInteger(), 7) << "a returned row keeps the receipt it came from";
    Doc().TaThis.Edit();
    F("PRICE")->SetAsString(QStringLiteral("5"));
    F("PRICE_OUT")->SetAsString(QStringLiteral("7"));
    Doc().TaThis.Post();

    Doc().NoDialog = true;
    ASSERT_TRUE(Doc().SaveInvoice()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    // The new invoice has one row, so this finds it without knowing its id.
    const qint64 row = Value("select id from in_invoices_rows where id_in_invoices = :id", {id}).toInt64();
    EXPECT_NE(row, x);
    EXPECT_EQ(Value("select id_cards from in_invoices_rows where id = :r", {row}).toInt64(), lot);
    // The link to the sales row is kept in a table of its own, apart from the link to the lot.
    EXPECT_EQ(Value("select id_out_invoices_rows from in_invoices_rows_join where id_in_invoices_rows = :r", {row}).toInt64(), r);
    EXPECT_EQ(Value("select id_in_invoices || ':' || quantity || ':' || id_cards from in_invoices_rows where id = :x", {x}).toString(),
              before);
    EXPECT_EQ(Value("select id_in_invoices_rows from cards where id = :l", {lot}).toInt64(), x)
        << "the lot stays with the receipt that made it";
    EXPECT_DOUBLE_EQ(Value("select price from cards where id = :l", {lot}).toDouble(), 5.0);
}

TEST_F(incoming_Returns, SeriesAreFoundInEarlierReceiptsAndTheirAttributesCopied)
{
    const qint64 pr = Id("insert into producers (name) values ('Завод') returning id");
    const qint64 c1 = Id("insert into certifiers (name) values ('Орган') returning id");
    // Two earlier receipts of G1 series "A1" from the producer; the later one is found.
    const qint64 inv = Invoice(3);
    // Both rows belong to the same invoice and differ in CERT0 and CERT1, so the certificate shows
    // later which of them was taken.
    qint64 rows[2] = {};
    for (int k = 0; k < 2; ++k) {
        const qint64 lot = Lot(G1);
        rows[k] = Row(inv, G1, 1, 5.0, 10, lot);
        Exec("update cards set id_in_invoices_rows = :r, seria = 'A1', id_producers = :p, certificate = :c, "
             "id_certifiers = :ce, reg_number = 'RN' where id = :l",
             {rows[k], pr, QStringLiteral("CERT%1").arg(k), c1, lot});
    }
    NewDocument();
    // Without rows there is nothing to search for, and the result is 0 rather than an error.
    EXPECT_EQ(Doc().FindSeriaInOtherReceipts(true), 0);

    AddRow(G1, "1");
    Doc().TaThis.Edit();
    F("SERIA")->SetAsString(QStringLiteral("A1"));
    F("REG_NUMBER")->SetAsString(QStringLiteral("MINE"));
    Doc().TaThis.Post();
    AddRow(G1, "1");   // no series
    AddRow(G2, "1");
    Doc().TaThis.Edit();
    F("SERIA")->SetAsString(QStringLiteral("A1"));   // another goods' series
    Doc().TaThis.Post();

    // With true the producer has to agree as well, and this row has none yet.
    EXPECT_EQ(Doc().FindSeriaInOtherReceipts(true), 0) << "the row has no producer";
    // The result counts the document's rows that were found, not the matches: two receipts fit the
    // first row, and it counts as one. The row without a series and the G2 row do not count.
    EXPECT_EQ(Doc().FindSeriaInOtherReceipts(false), 1);
    Doc().TaThis.First();
    // The search writes its find into the FS fields of the row, and the later receipt row wins.
    EXPECT_EQ(F("FSID_DOC_DETAIL")->AsLargeInt(), rows[1]);
    EXPECT_EQ(F("FSID_DOC")->AsLargeInt(), inv);
    EXPECT_EQ(F("FSNUMBER_DOC")->AsInteger(), 3);
    EXPECT_EQ(F("FSDATE_DOC")->AsDateTime(), Today());
    Doc().TaThis.Edit();
    F("ID_PRODUCERS")->SetAsLargeInt(pr);
    Doc().TaThis.Post();
    EXPECT_EQ(Doc().FindSeriaInOtherReceipts(true), 1);

    // Copies from the receipt the search has found, so it has to come after
    // FindSeriaInOtherReceipts. Only empty fields are filled: the certificate arrives, while MINE
    // is not replaced by RN.
    Doc().CopySeriaAttributes();
    Doc().TaThis.First();
    EXPECT_EQ(F("CERTIFICATE")->AsString(), QStringLiteral("CERT1"));
    EXPECT_EQ(F("ID_CERTIFIERS")->AsLargeInt(), c1);
    EXPECT_EQ(F("REG_NUMBER")->AsString(), QStringLiteral("MINE")) << "a filled field stays";
    Doc().TaThis.Next();
    EXPECT_EQ(F("CERTIFICATE")->AsString(), QString()) << "a row without a found series";
    // 0 here means that nothing was found for the row.
    EXPECT_EQ(F("FSID_DOC_DETAIL")->AsLargeInt(), 0);
}

TEST_F(incoming_Barcodes, ANewInvoiceFromThreeSourcesIsSavedWithItsMarks)
{
    NewDocument();
    Doc().NoDialog = true;
    AddRow(G1, "3");
    Doc().TaThis.Append();   // the user's new empty row takes the scan
    // On the posted row of G1 this scan would only replace the barcode. The empty row from Append
    // is what lets it bring in G3.
    Doc().SetBarcode(QStringLiteral("4601234567890"));
    ASSERT_EQ(Doc().GetIDGoods(), G3);
    Doc().TaThis.Edit();
    F("QUANTITY_STRING")->SetAsString(QStringLiteral("2"));
    F("PRICE")->SetAsString(QStringLiteral("20"));
    F("PRICE_OUT")->SetAsString(QStringLiteral("25"));
    Doc().TaThis.Post();
    // Two marks for a quantity of 2, so neither scan goes over the limit that asks a question.
    Doc().SetBarcode(MedMark("04601234567890", "0000000000001"));
    Doc().SetBarcode(MedMark("04601234567890", "0000000000002"));
    AddRow(G2, "4");
    Doc().TaThis.Edit();
    // Two prices in one text; saving splits them at the semicolon into the two records counted in
    // cards_prices_in.
    F("AdvPricesIn")->SetAsString(QStringLiteral("12.5;13"));
    F("BlockIsEnabled")->SetAsInteger(1);
    Doc().TaThis.Post();

    ASSERT_TRUE(Doc().SaveInvoice()) << Doc().MSGResult.toStdString();
    const qint64 id = Doc().ActiveID();
    // Binds the id of the saved invoice to the one parameter that each of these queries has.
    auto count = [&](const char *sql) { return Value(sql, {id}).toInt64(); };
    EXPECT_EQ(count("select count(*) from in_invoices_rows where id_in_invoices = :id"), 3);
    // The join goes both ways: the row names its lot and the lot names the row. Three therefore
    // means that each row made a lot of its own.
    EXPECT_EQ(count("select count(*) from in_invoices_rows r join cards c on c.id = r.id_cards "
                    "where r.id_in_invoices = :id and c.id_in_invoices_rows = r.id"), 3);
    EXPECT_EQ(count("select count(*) from in_invoices_marks m join in_invoices_rows r on r.id = m.id_in_invoices_rows "
                    "where r.id_in_invoices = :id and r.id_goods = " + QByteArray::number(G3)),
              2);
    EXPECT_EQ(count("select count(*) from cards_prices_in p join in_invoices_rows r on r.id_cards = p.id_cards "
                    "where r.id_in_invoices = :id"),
              2);
    EXPECT_EQ(count("select count(*) from in_invoices_rows_block b join in_invoices_rows r on r.id = b.id "
                    "where r.id_in_invoices = :id"),
              1);
    EXPECT_EQ(Value("select c.barcode from in_invoices_rows r join cards c on c.id = r.id_cards "
                    "where r.id_in_invoices = :id and r.id_goods = :g", {id, G3}).toString(),
              QStringLiteral("4601234567890"));
    // Quantity times purchase price over the rows: 3 x 10 for G1, 2 x 20 for G3 and 4 x 10 for G2,
    // together 110.
    EXPECT_EQ(Value("select summary_price from in_invoices where id = :id", {id}).toDouble(), 30.0 + 40.0 + 40.0);
}

} // namespace
