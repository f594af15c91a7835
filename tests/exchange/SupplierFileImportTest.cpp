// The unattended import of a supplier file into the register: the reader chosen by the
// supplier's settings and the refusals, the header and row values the register gets, the marks
// lines, the file kept byte for byte as the entry's packet, duplicates, and an entry that breaks
// a constraint leaving nothing behind (read by isql-fb once detached).
#include "ExchangeFixture.h"
#include "Exceptions.h"
#include "MemDataSet.h"
#include "PacketFiles.h"
#include "ParamsImportInvoices.h"
#include "ScriptModules.h"
#include "SupplierFileImport.h"
#include "ThrowsWithText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs ImportInvoice() on files built in a temporary directory and checks what it writes to the
// register's entries, rows and marks. Method() must first store the settings of supplier 7, since
// they decide which reader is used; Packet() or File() then makes the input. Error() turns a
// thrown Exception into its text, which lets successes and refusals share one table of cases. The
// parser of mark lines is tested on its own, without a database. The last test closes its
// connections and counts the records through isql.
const QString kMarkGtin = QStringLiteral("04601234567890");
// 13 characters, which with the 14 digits of kMarkGtin make the 27-character SGTIN expected from a
// full mark code.
const QString kMarkSerial = QStringLiteral("ABC123def4567");

class exchange_supplier_import : public ExchangeTest
{
protected:
    // Must match the id inserted in SetUp(); the expected error texts also spell it out as 7.
    qint64 Org7 = 7;
    void SetUp() override
    {
        // The base fixture has to be ready first, because the insert below needs its database.
        ExchangeTest::SetUp();
        InitScripting();
        Exec("insert into orgs (id, name) values (7, 'Поставщик 7')");
    }
    void TearDown() override
    {
        DoneScripting();
        ExchangeTest::TearDown();
    }
    // Replaces the import settings of supplier 7, so a test can switch readers between imports. An
    // empty script or variant and a false packet flag leave no method to choose.
    void Method(const QString &script, const QString &variant, bool packet)
    {
        TImportInvoicesParams p;
        p.Script = script;
        p.Variant = variant;
        p.PeloriaPeloria = packet;
        WriteImportInvoicesParams(FDM.get(), Org7, p);
    }
    // A packet with the header lines and the tab-separated rows (the first line names the columns).
    QString Packet(const QString &name, const QString &header, const QStringList &rows)
    {
        const QString path = FDir.filePath(name);
        // Both parts are encoded as cp1251. The rows get CRLF endings, including the last one,
        // while the header keeps the line ends it was given. A list holding just the column line
        // therefore makes a packet without data rows.
        packets::WriteZip(path, {{"header.txt", packets::ToCp1251(header)}, {"naklad.txt", packets::ToCp1251(rows.join("\r\n") + "\r\n")}});
        return path;
    }
    QString File(const QString &name, const QByteArray &bytes)
    {
        QFile f(FDir.filePath(name));
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The local QFile closes as the function returns, so the bytes are on disk before the
        // caller uses the path.
        return f.fileName();
    }
    // Returns an empty string when the import succeeds. An exception of a type other than
    // Exception is not caught and fails the test.
    QString Error(qint64 org, const QString &file)
    {
        try {
            ImportInvoice(FDM.get(), org, file);
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }
    int Entries() { return Value("select count(*) from import_invoices").toInt(); }
    QTemporaryDir FDir;
};

TEST(exchange_supplier_marks, LinesGiveCodeSgtinAndBox)
{
    struct Case
    {
        QString line, code, sgtin, box;
    };
    const QString dm = "01" + kMarkGtin + "21" + kMarkSerial;
    // The full code is "01", 14 digits, "21" and the serial; its SGTIN is the digits and serial
    // without the two prefixes. A bare 18-digit line is both the code and the box number. In lines
    // split by <DELIM> the first part is the code, the others go by their prefix, "sgtin:" is
    // accepted in lower case, and spaces after the colon are dropped.
    const Case cases[] = {
        {"SGTIN: 0460ABC ", "", "0460ABC", ""},
        {"123456789012345678", "123456789012345678", "", "123456789012345678"},
        {dm, dm, kMarkGtin + kMarkSerial, ""},
        {"CODE1<DELIM>sgtin: S1<DELIM>SSCC:B1", "CODE1", "S1", "B1"},
        {"CODE2<DELIM>SSCC: 123456789012345678", "CODE2", "", "123456789012345678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const ImportRegisterMark m = ParseImportMarkLine(c.line);
        EXPECT_EQ(m.Barcode, c.code);
        EXPECT_EQ(m.Sgtin, c.sgtin);
        EXPECT_EQ(m.BoxNumber, c.box);
    }
}

TEST_F(exchange_supplier_import, MethodChoiceAndRefusals)
{
    const QString packet = Packet("p.zip", "№=1\n", {"NAME\tQUANTITY\tPRICE", "Аспирин\t3\t12,5"});
    // Only the column line, so the reader succeeds but yields no rows.
    const QString empty = Packet("e.zip", "№=2\n", {"NAME\tQUANTITY\tPRICE"});
    // The script ignores the file and adds its own lines, so the stored name tells which reader
    // ran. The expected "Бинт 7" means VariantName is 7 here, although the variant setting is
    // empty.
    const QString script = File("s.pas", "begin\n  Data.Add('NAME'#9'QUANTITY'#9'PRICE');\n"
                                         "  Data.Add('Бинт ' + VariantName + #9'2'#9'5');\nend.");
    const QString missing = FDir.filePath("none.zip");
    struct Case
    {
        const char *what;
        QString script, variant;
        bool packet;
        qint64 org;
        QString file, error, name;
    };
    // An empty error marks a case that must succeed, and then the name is compared too. The second
    // case sets both a script and the packet flag, and the script wins.
    const Case cases[] = {
        {"packet", "", "", true, 7, packet, "", "Аспирин"},
        {"script before packet", script, "", true, 7, packet, "", "Бинт 7"},
        {"no method", "", "", false, 7, packet, "Не определен способ импорта файла для контрагента: 7", ""},
        {"no file", "", "", true, 7, missing, "Не найден файл: " + missing, ""},
        {"no supplier", "", "", true, 99, packet, "Не найден контрагент: 99", ""},
        {"no rows", "", "", true, 7, empty, "Принимаемый набор данных пуст, импорт невозможен. Контрагент: 7, файл: " + empty, ""},
        {"variant not loaded", "", "нет такого", false, 7, File("v.txt", "a\tb\r\n1\t2\r\n"),
         "Не могу загрузить накладную из файла настроек: нет такого", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Method(c.script, c.variant, c.packet);
        // Counted anew for each case, because successful imports stay in the register: a success
        // adds one entry and a refusal adds none.
        const int before = Entries();
        EXPECT_EQ(Error(c.org, c.file), c.error);
        EXPECT_EQ(Entries(), before + (c.error.isEmpty() ? 1 : 0));
        if (c.error.isEmpty())
            EXPECT_EQ(Value("select first 1 r.name from import_invoices_rows r order by r.id desc").toString(), c.name);
    }
}

TEST_F(exchange_supplier_import, HeaderAndRowValues)
{
    Method("", "", true);
    const qint64 consignee = Id("insert into orgs (name, is_storage) values ('Аптека 5', 1) returning id");
    // Links the supplier's code A5 to the pharmacy; through it the consignee code in the packet
    // header becomes id_consignee.
    Exec("insert into orgs_codes (id_orgs_internal, id_orgs_external, code) values (:i, 7, 'A5')", {consignee});
    // The header has no date and no consignor, and gives codes for both supplier and storage; the
    // storage code S-CODE is the one expected in id_org_extern. Row 2 is mostly zeros to show what
    // becomes null.
    const QString file = Packet("values.zip",
                                "№=77\nПоставщик АЛЬТ.КОД=P-CODE\nСклад АЛЬТ.КОД=S-CODE\nГРУЗОПОЛУЧАТЕЛЬ АЛЬТ.КОД=A5\n"
                                "Поставщик наименование=ООО Поставщик\n",
                                {"NAME\tQUANTITY\tPRICE\tSUMMARY\tAdv_Price_In2\tAdv_Price_In5\tNDS\tSERIA\tISMARKING",
                                 "Аспирин\t3\t12,5\t0\t4,5\t7\t10\tS1\t1", "Бинт\t1\t0\t100\t0\t0\t0\t\t0"});
    const qint64 id = ImportInvoice(FDM.get(), Org7, file);
    auto head = [&](const char *column) {
        // A column name cannot be a bound parameter, so it is put into the text, while the id is
        // bound.
        return Value(QStringLiteral("select %1 from import_invoices where id = :id").arg(column).toUtf8().constData(), {id});
    };
    EXPECT_EQ(head("systag").toString(), "AUTO_IMPORT");
    EXPECT_EQ(head("date_doc").toDateTime(), dt::EncodeDate(2026, 3, 10)); // no date anywhere: today
    // Row 1 has a zero SUMMARY, so price times quantity is used, 37.5; row 2 has no price and its
    // own 100 is taken.
    EXPECT_EQ(head("summary").toCurrency(), Currency::fromDouble(137.5));  // 12.5 × 3 + 100
    EXPECT_EQ(head("number_doc").toString(), "77");
    EXPECT_EQ(head("id_org_extern").toString(), "S-CODE");
    EXPECT_EQ(head("name_org").toString(), "ООО Поставщик");
    EXPECT_EQ(head("id_consignee").toInt64(), consignee);
    EXPECT_TRUE(head("id_consignor").isNull());
    EXPECT_TRUE(head("org_adv").isNull());

    // n counts from 1 in order of id, and "rows n to n" picks that single row. The one arg(n)
    // fills both places of %2.
    auto row = [&](const char *column, int n) {
        return Value(QStringLiteral("select %1 from import_invoices_rows where id_import_invoices = :id order by id rows %2 to %2")
                         .arg(column)
                         .arg(n)
                         .toUtf8()
                         .constData(),
                     {id});
    };
    // The filled Adv_Price_In columns are joined by ";" with two decimals and a comma; the missing
    // numbers between 2 and 5 leave no gaps.
    EXPECT_EQ(row("adv_prices_in", 1).toString(), "4,50;7,00");
    EXPECT_EQ(row("nds", 1).toInt(), 10);
    EXPECT_EQ(row("ismarking", 1).toInt(), 1);
    EXPECT_EQ(row("seria", 1).toString(), "S1");
    EXPECT_TRUE(row("price", 2).isNull()); // 0 is stored as null
    EXPECT_TRUE(row("nds", 2).isNull());
    EXPECT_TRUE(row("seria", 2).isNull());
    EXPECT_TRUE(row("adv_prices_in", 2).isNull());
    // Unlike price and VAT, a zero marking flag is stored as 0 and not as null.
    EXPECT_EQ(row("ismarking", 2).toInt(), 0);
    EXPECT_DOUBLE_EQ(row("quantity", 2).toDouble(), 1.0);
}

TEST_F(exchange_supplier_import, DuplicatesPacketAndAllOrNothing)
{
    Method("", "", true);
    const QString file = Packet("twice.zip", "№=5\nДАТА=01.03.2026\n",
                                {"NAME\tQUANTITY\tPRICE\tMARKS_BARCODES", "Аспирин\t2\t10\t123456789012345678",
                                 "Бинт\t1\t5\tSGTIN:" + kMarkGtin + kMarkSerial});
    const qint64 first = ImportInvoice(FDM.get(), Org7, file);
    // A repeated file is not refused: it gets an entry of its own, and duplicates_cnt on that
    // entry counts the one before it.
    const qint64 second = ImportInvoice(FDM.get(), Org7, file);
    EXPECT_NE(first, second);
    EXPECT_EQ(Value("select duplicates_cnt from import_invoices where id = :id", {second}).toInt(), 1);
    EXPECT_EQ(Value("select date_doc from import_invoices where id = :id", {first}).toDateTime(), dt::EncodeDate(2026, 3, 1));
    // The 18-digit mark had no prefix in the file, yet it must be found by its box number.
    EXPECT_EQ(Value("select count(*) from import_invoices_marks m join import_invoices_rows r on r.id = m.id_import_invoices_rows "
                    "where r.id_import_invoices = :id and m.boxnumber = '123456789012345678'",
                    {first})
                  .toInt(),
              1);

    // The stored packet unpacks, by python3's zipfile, to the very file under its own name.
    const QByteArray packdata = Value("select packdata from import_invoices where id = :id", {first}).toBytes();
    // The stored packet is a zip around the supplier's file, which is itself a zip here. One
    // extraction must therefore give back twice.zip, not its contents.
    const QString stored = File("stored.zip", packdata);
    QDir(FDir.path()).mkdir("out");
    packets::RunPython("import sys, zipfile; zipfile.main(['-e', sys.argv[1], sys.argv[2]])", {stored, FDir.filePath("out")});
    QFile original(file), unpacked(FDir.filePath("out/twice.zip"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
    EXPECT_EQ(unpacked.readAll(), original.readAll());

    // A mark's SGTIN longer than its column: no entry, no rows, no marks.
    const QString bad = Packet("bad.zip", "№=6\n", {"NAME\tQUANTITY\tMARKS_BARCODES", "Аспирин\t1\tSGTIN:" + QString(60, 'X')});
    EXPECT_TRUE(ThrowsWithText([&] { ImportInvoice(FDM.get(), Org7, bad); }, QStringLiteral("Значение параметра SGTIN длиннее 50 символов (60)")));
    // The connections are closed before isql opens the database, so it counts what was really
    // committed.
    FDM.reset();
    CloseAll();
    const QString isql = testdb::Isql(path(), "set heading off;\nselect '#' || count(*) from import_invoices;\n"
                                              "select '#' || count(*) from import_invoices_rows;\n"
                                              "select '#' || count(*) from import_invoices_marks;\n");
    // Two good imports of a two-row file give 2 entries and 2 × 2 = 4 rows; the failed one must
    // not raise these counts. The "#" sets the counts apart from other output.
    EXPECT_TRUE(isql.contains("#2") && isql.contains("#4")) << isql.toStdString();
}

} // namespace
