// The import window's model filled from the import register: header keys, rows with our names,
// the unrefused marks as the marks text, unknown IDs, and the write-backs of refused
// quantities and barcodes.
#include "ExchangeFixture.h"
#include "Exceptions.h"
#include "ImportDataset.h"
#include "ImportInvoice.h"
#include "ImportRegister.h"
#include "MemDataSet.h"
#include "PacketFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class exchange_journal : public ExchangeTest
{
protected:
    // An entry of P1 with two rows: the first of G1, PR1 and CE1 with three marks (the second
    // refused), the second unmatched and without marks.
    qint64 Entry()
    {
        ImportRegisterEntry e;
        e.Header = {{"SYSTAG", "AUTO_IMPORT"},
                    {"ID_ORGS", Variant(P1)},
                    {"ID_ORG_EXTERN", "P-77"},
                    {"NAME_ORG", "ООО Поставщик"},
                    {"ID_CONSIGNEE", Variant(S1)},
                    {"NUMBER_DOC", "А-15"},
                    {"DATE_DOC", Variant::fromDateTime(dt::EncodeDate(2026, 3, 1))},
                    {"INFO_PREQ", "заявка 9"}};
        ImportRegisterRow r1;
        r1.Values = {{"NAME", "Аспирин табл."}, {"QUANTITY", 10.0}, {"PRICE", Variant(Currency::fromDouble(12.5))},
                     {"NAME_PRODUCER", "Bayer"}, {"BARCODE", "4600000000001"}};
        r1.Marks = {{"0104600000000001215AAA", "04600000000001AAA", "", false},
                    {"0104600000000001215BBB", "04600000000001BBB", "", true},
                    {"0104600000000001215CCC", "", "123456789012345678", false}};
        ImportRegisterRow r2;
        r2.Values = {{"NAME", "Неизвестный"}, {"QUANTITY", 1.0}};
        e.Rows = {r1, r2};
        const qint64 id = InsertImportInvoice(db(), e);
        // Our codes on the first row, as the registration would set them.
        Exec("update import_invoices_rows set form = 'табл.' where id_import_invoices = :id", {id});
        return id;
    }
};

TEST_F(exchange_journal, RegisterEntryFillsHeaderRowsAndMarks)
{
    // An earlier entry, so that register row IDs and the window's row numbers differ.
    Entry();
    const qint64 id = Entry();
    TImportInvoice imp(FDM.get());
    imp.FHeader.Add("СРОК ОПЛАТЫ=01.04.2026");
    imp.FHeader.Add("Осн.=01");
    imp.FHeader.Add("СЧЕТ-ФАКТУРА=5");
    imp.ImportInvoiceFromJournal(id);
    EXPECT_EQ(imp.IDImportInvoice(), id);
    EXPECT_EQ(imp.FHeader.Values("Поставщик №"), QString::number(P1));
    EXPECT_EQ(imp.FHeader.Values("Поставщик АЛЬТ.КОД"), "P-77");
    EXPECT_EQ(imp.FHeader.Values("№"), "А-15");
    EXPECT_EQ(imp.FHeader.Values("ДАТА"), "01.03.2026");
    EXPECT_EQ(imp.FHeader.Values("Заявка"), "заявка 9");
    for (const char *gone : {"СРОК ОПЛАТЫ", "Осн.", "СЧЕТ-ФАКТУРА", "Склад №"}) {
        SCOPED_TRACE(gone);
        EXPECT_EQ(imp.FHeader.IndexOfName(QString::fromUtf8(gone)), -1);
    }
    EXPECT_EQ(imp.IDStorage, S1);

    MemDataSet &t = imp.Table;
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    EXPECT_FALSE(t.FieldByName("ID_IMPORT_INVOICES_ROWS")->IsNull());
    EXPECT_EQ(t.FieldByName("ID_IMPORT_INVOICES_ROWS")->AsLargeInt(),
              Value("select min(id) from import_invoices_rows where id_import_invoices = :id", {id}).toInt64());
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), "Аспирин табл.");
    EXPECT_EQ(t.FieldByName("Form")->AsString(), "табл.");
    EXPECT_EQ(t.FieldByName("MARKS_BARCODES")->AsString(),
              "0104600000000001215AAA<DELIM>SGTIN:04600000000001AAA\r\n0104600000000001215CCC<DELIM>SSCC:123456789012345678");
    EXPECT_EQ(t.FieldByName("marks_count")->AsInteger(), 2);
    // Codes set in the window bring our names on post.
    t.Edit();
    t.FieldByName("ID_GOODS")->SetAsLargeInt(G1);
    t.FieldByName("ID_PRODUCERS")->SetAsLargeInt(PR1);
    t.FieldByName("ID_CERTIFIERS")->SetAsLargeInt(CE1);
    t.Post();
    EXPECT_EQ(t.FieldByName("NAME_THIS")->AsString(), "Аспирин");
    EXPECT_EQ(t.FieldByName("MNN_THIS")->AsString(), "Ацетилсалициловая кислота");
    EXPECT_EQ(t.FieldByName("MaxPERCENT")->AsInteger(), 25);
    EXPECT_EQ(t.FieldByName("NAME_PRODUCER_THIS")->AsString(), "Байер");
    EXPECT_EQ(t.FieldByName("ID_COUNTRIES")->AsLargeInt(), C1);
    EXPECT_EQ(t.FieldByName("code_country")->AsString(), "DE");
    EXPECT_EQ(t.FieldByName("NAME_CERTIFICATE_THIS")->AsString(), "РОСТЕСТ");
    EXPECT_TRUE(t.FieldByName("NAME_ANALIZE_THIS")->IsNull());
    t.Next();
    EXPECT_TRUE(t.FieldByName("MARKS_BARCODES")->IsNull());
    EXPECT_TRUE(t.FieldByName("marks_count")->IsNull());
    EXPECT_TRUE(t.FieldByName("NAME_THIS")->IsNull());
}

TEST_F(exchange_journal, UnknownIdAndIdZero)
{
    TImportInvoice imp(FDM.get());
    imp.FHeader.Add("№=1");
    imp.ImportInvoiceFromJournal(0);
    EXPECT_EQ(imp.IDImportInvoice(), 0);
    EXPECT_FALSE(imp.Table.Active());
    EXPECT_EQ(imp.FHeader.Text(), "№=1\r\n");

    const QString text = QStringLiteral("Не найдено накладной с указанным ID = 999 в реестре импортированных накладных");
    imp.ImportInvoiceFromJournal(999);
    EXPECT_EQ(Alerts(mtError), QStringList{"Ошибка|" + text});
    imp.FNoDialog = true;
    try {
        imp.ImportInvoiceFromJournal(999);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), text);
    }
}

TEST_F(exchange_journal, EditsAreWrittenBackOnlyForRegisterRowsWithControlsOn)
{
    const qint64 id = Entry();
    TImportInvoice imp(FDM.get());
    imp.ImportInvoiceFromJournal(id);
    MemDataSet &t = imp.Table;
    t.First();
    const qint64 rowId = t.FieldByName("ID_IMPORT_INVOICES_ROWS")->AsLargeInt();
    auto refused = [&] { return Value("select quantity_refused from import_invoices_rows where id = :id", {rowId}); };
    t.Edit();
    t.FieldByName("QUANTITY_REFUSED")->SetAsFloat(3);
    t.FieldByName("BARCODE")->SetAsString("4600000000002");
    t.Post();
    EXPECT_DOUBLE_EQ(refused().toDouble(), 3.0);
    EXPECT_EQ(Value("select barcode from import_invoices_rows where id = :id", {rowId}).toString(), "4600000000002");

    // With controls disabled nothing is written.
    t.DisableControls();
    t.Edit();
    t.FieldByName("QUANTITY_REFUSED")->SetAsFloat(5);
    t.Post();
    t.EnableControls();
    EXPECT_DOUBLE_EQ(refused().toDouble(), 3.0);

    // A row that did not come from the register writes nothing.
    t.Append();
    t.FieldByName("NAME")->SetAsString("Новая");
    t.FieldByName("QUANTITY_REFUSED")->SetAsFloat(7);
    t.Post();
    EXPECT_EQ(Value("select count(*) from import_invoices_rows where quantity_refused = 7").toInt(), 0);
}

} // namespace

// A packet's rows take our names from their codes, rows of one code alike; what a read found is
// not kept: a name changed before the next read shows in it, and a code typed after a read
// takes its own name.
TEST_F(exchange_journal, PacketRowsTakeOurNamesOfTheirCodesReadAfresh)
{
    const qint64 g2 = Id("insert into goods (code, name, nds) values ('G2', 'Бинт', 10) returning id");
    QTemporaryDir dir;
    const QString file = dir.filePath("p.zip");
    const QString rows = QStringLiteral("NAME\tID_GOODS\tID_PRODUCERS\tID_CERTIFIERS\tID_CERTIFIERS_ANALIZE\r\n"
                                        "a\t%1\t%3\t%4\t%4\r\nb\t%2\t\t\t\r\nc\t%1\t%3\t\t%4\r\nd\t999999\t\t\t\r\n")
                             .arg(G1)
                             .arg(g2)
                             .arg(PR1)
                             .arg(CE1);
    packets::WriteZip(file, {{"header.txt", packets::ToCp1251("№=1\n")}, {"naklad.txt", packets::ToCp1251(rows)}});
    TImportInvoice imp(FDM.get());
    imp.FNoDialog = true;
    auto names = [&] {
        QStringList out;
        MemDataSet &t = imp.Table;
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList row;
            for (const char *f : {"NAME_THIS", "NAME_PRODUCER_THIS", "NAME_CERTIFICATE_THIS", "NAME_ANALIZE_THIS"})
                row << t.FieldByName(QLatin1String(f))->AsString();
            out << row.join('|');
        }
        return out;
    };
    imp.ImportInvoiceFromPeloriaPackage(file);
    EXPECT_EQ(names(), QStringList({"Аспирин|Байер|РОСТЕСТ|РОСТЕСТ", "Бинт|||", "Аспирин|Байер||РОСТЕСТ", "|||"}));
    Exec("update goods set name = 'Аспирин С' where id = :id", {G1});
    Exec("update certifiers set name = 'ЦС' where id = :id", {CE1});
    CreateImportDataset(imp.Table);
    imp.ImportInvoiceFromPeloriaPackage(file);
    EXPECT_EQ(names(), QStringList({"Аспирин С|Байер|ЦС|ЦС", "Бинт|||", "Аспирин С|Байер||ЦС", "|||"}));
    Exec("update goods set name = 'Бинт 2' where id = :id", {g2});
    imp.Table.Last();
    imp.Table.Edit();
    imp.Table.FieldByName("ID_GOODS")->SetAsLargeInt(g2);
    imp.Table.Post();
    EXPECT_EQ(imp.Table.FieldByName("NAME_THIS")->AsString(), "Бинт 2");
}

// The marks count the dataset shows: one mark a CR LF line of a text that is not blank; a lone CR
// or LF does not part lines, blank lines count as lines.
TEST(exchange_marks_text, CountsTheCrLfLinesOfATextThatIsNotBlank)
{
    const struct
    {
        const char16_t *text;
        int count;
    } cases[] = {
        {u"", 0},
        {u" \t\r\n \r\n", 0},
        {u"A", 1},
        {u"A\r\nB\r\nC", 3},
        {u"A\r\n", 2},
        {u"\r\n\r\nA", 3},
        {u"A\nB\rC", 1},
        {u"A\r\r\nB", 2},
        {u"A\r", 1},
        {u"  A\r\n\r\nB  ", 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarksCount(QString::fromUtf16(c.text)), c.count) << QString::fromUtf16(c.text).toStdString();
}

// The dataset's count follows the text of the row it stands on: while a row is typed, after
// posting, moving between rows of different texts and clearing one.
TEST(exchange_marks_text, TheCountFollowsTheCurrentRowsText)
{
    MemDataSet t;
    CreateImportDataset(t);
    Field *marks = t.FieldByName(QStringLiteral("MARKS_BARCODES"));
    auto count = [&] { return t.FieldByName(QStringLiteral("marks_count"))->AsVariant(); };
    t.Append();
    marks->SetAsString(QStringLiteral("A\r\nB"));
    EXPECT_EQ(count().toInt(), 2);
    marks->SetAsString(QStringLiteral("A\r\nB\r\nC"));
    EXPECT_EQ(count().toInt(), 3);
    t.Post();
    t.Append();
    marks->SetAsString(QStringLiteral("D"));
    t.Post();
    t.Append();
    t.Post();
    const struct
    {
        int row, count; // 0: Null
    } rows[] = {{1, 3}, {2, 1}, {3, 0}, {1, 3}, {3, 0}, {2, 1}};
    for (const auto &r : rows) {
        t.SetRecNo(r.row);
        if (r.count)
            EXPECT_EQ(count().toInt(), r.count) << r.row;
        else
            EXPECT_TRUE(count().isNull()) << r.row;
    }
    t.First();
    t.Edit();
    marks->Clear();
    EXPECT_TRUE(count().isNull());
    t.Post();
    EXPECT_TRUE(count().isNull());
}
