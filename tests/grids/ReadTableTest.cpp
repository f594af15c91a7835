// Reading outside table files into in-memory datasets from parameters or saved variants.
#include "Codepage.h"
#include "DbfTable.h"
#include "Encodings.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "MemDataSet.h"
#include "ReadTableUnit.h"
#include "RecordingPortTest.h"
#include "Tab2TabVariants.h"
#include "TestFiles.h"
#include "PrivateProgramFolder.h"
#include "zvDB.h"
#include "zvStringUtils.h"
#include "ThrowsWithText.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// A table of text and numbers written as a DBF of the given header and language driver.
void rtWriteDbf(const QString &path, const QStringList &names, const std::vector<QStringList> &rows, bool foxPro = false,
                int languageDriver = 201)
{
    // Columns are all created as 20-wide text, so a test that needs numbers, dates or memos
    // patches the type bytes in the finished file. A row may be shorter than the name list, which
    // leaves its last fields unset, but must not be longer, since its index picks the field.
    MemDataSet src;
    for (const QString &n : names)
        src.GetFieldDefs().Add(n, ftString, 20);
    src.CreateDataSet();
    for (const QStringList &r : rows) {
        src.Append();
        for (int i = 0; i < r.size(); ++i)
            src.Fields(i)->SetAsString(r[i]);
        src.Post();
    }
    DbfTable::WriteOptions o;
    o.Level = 3;
    o.FoxPro = foxPro;
    // 201 marks the text as Windows-1251 and 101 as CP866.
    o.LanguageDriver = languageDriver;
    DbfTable::WriteFile(path, src, o);
}

void rtWriteParadox(const QString &path)
{
    PX_boot();
    pxdoc_t *doc = PX_new();
    auto *fields = static_cast<pxfield_t *>(std::malloc(2 * sizeof(pxfield_t)));
    fields[0] = {strdup("name"), pxfAlpha, 20, 0};
    fields[1] = {strdup("kol"), pxfNumber, 8, 0};
    ASSERT_GE(PX_create_file(doc, fields, 2, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB), 0);
    for (int i = 0; i < 2; ++i) {
        // A record is 28 bytes: 20 for the text and 8 for the number, which therefore starts at
        // offset 20. The two records hold 5.0 and 6.0.
        std::vector<char> rec(28, 0);
        QByteArray name = Codepage::fromUnicode(QStringLiteral("Строка %1").arg(i + 1), Codepage::Cp1251);
        PX_put_data_alpha(doc, rec.data(), 20, name.data());
        PX_put_data_double(doc, rec.data() + 20, 8, 5.0 + i);
        PX_put_record(doc, rec.data());
    }
    // Closing comes before freeing the document, so the table is finished on disk when the caller
    // reads it.
    PX_close(doc);
    PX_delete(doc);
}

// Opening for writing empties an existing file, so a loop may reuse one name with new contents.
// The file closes on return, and the bytes can be read back at once.
void rtWriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT macros return from the function they stand in, so it has to be void. A failure here
    // ends the helper, and the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList rtNames(DataSet &ds)
{
    QStringList out;
    for (Field *f : ds.FieldList())
        out << f->FieldName();
    return out;
}

// Walks the whole dataset and leaves the cursor at the end; a test that then looks at a certain
// record has to position itself again.
QStringList rtColumn(DataSet &ds, const QString &field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName(field)->AsString();
    return out;
}

} // namespace

// Source files live in the base fixture's folder and private copies in a temporary folder of the
// test's own. Keeping the two apart lets TearDown find a forgotten copy by its name pattern.
class grids_ReadTable : public RecordingPortTest
{
protected:
    // Constructed with the fixture, before SetUp redirects TMPDIR, so this folder itself lies in
    // the original temporary folder.
    QTemporaryDir tmp; // the system temporary folder during the test
    QByteArray savedTmp;
    void SetUp() override
    {
        RecordingPortTest::SetUp();
        UsePrivateProgramFolder();
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    }
    void TearDown() override
    {
        // no private copy is left behind, whatever the case did
        EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral("vex_readtable_*")}, QDir::AllEntries).isEmpty());
        // The environment belongs to the whole process, so the old value goes back before another
        // test runs.
        qputenv("TMPDIR", savedTmp);
        RecordingPortTest::TearDown();
    }
    QString file(const QString &name) const { return dir.filePath(name); }
};

TEST_F(grids_ReadTable, DesktopTablesGetTheIdTheExtraFieldAndTextFields)
{
    struct Case
    {
        const char *name;
        bool foxPro;
        int language;
        // The reading driver passed by the caller. The four cases take different drivers through
        // the same expectations, with both code pages and an upper-case extension among them.
        int driver;
    };
    const Case cases[] = {{"d3_1251.dbf", false, 201, 0}, {"fox_866.dbf", true, 101, 3}, {"d3_866.DBF", false, 101, 10},
                          {"ado.dbf", false, 201, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        rtWriteDbf(file(c.name), {"NAME", "KOL"}, {{"Анальгин", "3"}, {"Бинт", "4"}, {"Йод", ""}}, c.foxPro, c.language);
        MemDataSet ds;
        ASSERT_TRUE(ReadTableFromParams(&ds, file(c.name), QString(), "ID", "DOP", c.driver, 1));
        // The id comes first, the extra field second and the file's own columns after them in file
        // order. The id counts records from 1, and the extra field is created 10 wide.
        EXPECT_EQ(rtNames(ds), (QStringList{"ID", "DOP", "NAME", "KOL"}));
        EXPECT_EQ(rtColumn(ds, "ID"), (QStringList{"1", "2", "3"}));
        EXPECT_EQ(rtColumn(ds, "NAME"), (QStringList{"Анальгин", "Бинт", "Йод"}));
        EXPECT_TRUE(ds.FieldByName("KOL")->IsStringField());
        EXPECT_EQ(ds.FieldByName("DOP")->Size(), 10);
    }

    rtWriteParadox(file("p.db"));
    MemDataSet px;
    // Empty names for the id and the extra field mean that neither is added. The numeric column
    // still arrives as text, 100 wide.
    ASSERT_TRUE(ReadTableFromParams(&px, file("p.db"), QString(), QString(), QString(), 1, 1));
    EXPECT_EQ(rtColumn(px, "name"), (QStringList{"Строка 1", "Строка 2"}));
    EXPECT_TRUE(px.FieldByName("kol")->IsStringField());
    EXPECT_EQ(px.FieldByName("kol")->Size(), 100);
}

// Numbers, dates and logicals read straight as texts show what their typed values show, the
// read without the id (and a decode that reads the typed way) included.
TEST_F(grids_ReadTable, DbfValuesShowTheTextsOfTheirTypedValues)
{
    // Forms that are easy to show differently when the number is never parsed: a plus sign, a
    // negative zero, a decimal comma, leading blanks and zeros, a bare point, digits beyond a
    // double's precision, overflow stars and an empty value.
    const QStringList numbers = {"+1.50", "-0.000", "1,25", " 007.10", "0.0001", "0.00001", "1234567890123456.5",
                                 "*****", "", "12345678901234.5", "123456789012345", "-.5", "5.", "000.000100",
                                 "99999999999999999999", "0.1", "-12.340", "100"};
    std::vector<QStringList> rows;
    // The second column takes the same text when it has no point or comma, trimmed and cut to 9
    // characters, and "12" otherwise. So "123456789012345" gives "123456789", while "1,25" gives
    // "12".
    for (const QString &n : numbers)
        rows.push_back({n, n.contains('.') || n.contains(',') ? QString("12") : n.trimmed().left(9), "20261215", "T"});
    // The last row covers an empty date and an unknown logical, next to a negative whole number.
    rows.push_back({"7", "-5", "", "?"});
    rtWriteDbf(file("n.dbf"), {"F", "I", "D", "L"}, rows);
    {
        // The file was written with text columns, so the types are changed in place. The header
        // takes 32 bytes and each column descriptor 32 more, with the type at byte 11 and the
        // decimals at byte 17 of a descriptor. The fourth column's type is thus at 128 + 11 = 139.
        QFile f(file("n.dbf"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray b = f.readAll();
        b[32 + 11] = 'N'; // F: N(20, 2), a float
        b[32 + 17] = 2;
        b[64 + 11] = 'N'; // I: N(20, 0), still a float by its width
        b[96 + 11] = 'D';
        b[128 + 11] = 'L';
        f.seek(0);
        f.write(b);
    }
    // Integers: N(9, 0) and N(18, 0), in every form a writer might leave them.
    {
        MemDataSet src;
        src.GetFieldDefs().Add("I", ftString, 9);
        src.GetFieldDefs().Add("L", ftString, 18);
        src.CreateDataSet();
        // The first text of a pair goes into the 9-wide column and the second into the 18-wide
        // one. The longest values fill their width exactly, with the minus sign taking one of the
        // places.
        const std::vector<std::pair<QString, QString>> integers = {
            {"0", "0"}, {"-0", "-0"}, {"+5", "+17"}, {"007", "-0042"}, {"  42", "42  "}, {"-12", "-1"},
            {"123456789", "123456789012345678"}, {"-12345678", "-12345678901234567"}, {"000", "+0"},
            {"", "******************"}, {"*********", ""}, {"2147483", "99999999999"}};
        for (const auto &[i, l] : integers) {
            src.Append();
            src.Fields(0)->SetAsString(i);
            src.Fields(1)->SetAsString(l);
            src.Post();
        }
        DbfTable::WriteOptions o;
        o.Level = 3;
        o.LanguageDriver = 201;
        DbfTable::WriteFile(file("i.dbf"), src, o);
        QFile f(file("i.dbf"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray b = f.readAll();
        b[32 + 11] = 'N';
        b[64 + 11] = 'N';
        f.seek(0);
        f.write(b);
    }
    for (const char *name : {"n.dbf", "i.dbf"}) {
        SCOPED_TRACE(name);
        MemDataSet typed;
        // The typed read is the reference: the texts expected below are computed from its values,
        // not written out by hand.
        ASSERT_NO_THROW(DbfTable::ReadFile(file(name), typed));
        // Guards the test's own setup. If the patched header gave another type, the comparison
        // would still run but would no longer cover the float or the integer path.
        ASSERT_EQ(typed.Fields(0)->DataType(), std::string(name) == "i.dbf" ? ftInteger : ftFloat);
        for (const int decode : {1, 0}) {
            SCOPED_TRACE(decode);
            MemDataSet ds;
            ASSERT_TRUE(ReadTableFromParams(&ds, file(name), QString(), decode ? "ID" : "", QString(), 10, decode));
            // With the id present, column k of the typed read is column k + 1 of the other
            // dataset; without it the positions agree.
            const int lead = decode ? 1 : 0;
            ASSERT_EQ(ds.FieldCount(), typed.FieldCount() + lead);
            ASSERT_EQ(ds.RecordCount(), typed.RecordCount());
            // Both cursors move together and only the typed one is tested for the end, which is
            // why the record counts are compared first.
            for (typed.First(), ds.First(); !typed.Eof(); typed.Next(), ds.Next())
                for (int k = 0; k < typed.FieldCount(); ++k) {
                    const Variant v = typed.Fields(k)->Value();
                    // Null and empty values both become an empty text before the conversion, so
                    // neither can show up as some default such as a zero.
                    const QString want = ConversionString(v.isNullOrEmpty() ? QString() : v.toString(), ConversionTypes(decode));
                    EXPECT_EQ(ds.Fields(lead + k)->AsString(), want) << typed.Fields(k)->FieldName().toStdString() << " row "
                                                                     << typed.RecNo();
                    // Equal texts are not enough: a value without content must also be stored as
                    // null, not as an empty string.
                    EXPECT_EQ(ds.Fields(lead + k)->IsNull(), v.isNullOrEmpty());
                }
        }
    }
}

// A Visual FoxPro table marks a null by its column's bit in "_NullFlags", whatever bytes the column
// holds: the read for the grid shows it empty, as the typed read gives it.
TEST_F(grids_ReadTable, AFoxProNullShowsEmptyWhateverItsBytesHold)
{
    QByteArray b(32, '\0');
    b[0] = 0x30;
    b[4] = 2;                          // two records
    // The fixed header, two column descriptors, the terminator byte and the 263 bytes appended
    // after it: 32 + 64 + 1 + 263 = 360. It is stored low byte first, as 104 and then 1, since 360
    // = 256 + 104. Adding a column means changing this sum and the record length too.
    const int headerLength = 32 + 2 * 32 + 1 + 263;
    b[8] = char(headerLength & 0xFF);
    b[9] = char(headerLength >> 8);
    b[10] = 12;                        // the deletion flag, NAME C(10), the flags byte
    b[29] = char(0xC9);                // Windows-1251
    // Offsets count from the start of the record, where byte 0 is the deletion flag. The first
    // column therefore starts at 1, and the flags byte follows its ten characters at 11.
    auto column = [&b](const char *name, char type, int offset, int length, int flags) {
        QByteArray d(32, '\0');
        d.replace(0, int(qstrlen(name)), name);
        d[11] = type;
        d[12] = char(offset);
        d[16] = char(length);
        d[18] = char(flags);
        b += d;
    };
    column("NAME", 'C', 1, 10, 0x02);   // nullable
    // NAME is the only nullable column, so its null mark is the lowest bit of this byte: 1 in the
    // first record and 0 in the second.
    column("_NullFlags", '0', 11, 1, 0x05);
    b += '\x0D';
    b += QByteArray(263, '\0');
    // One blank for "not deleted", ten characters of name and one flags byte make the 12 bytes
    // declared as the record length.
    b += QByteArray(" Aspirin   ") + char(1); // null, though its bytes hold a name
    b += QByteArray(" Bint      ") + char(0);
    b += '\x1A';
    {
        QFile f(file("vfp.dbf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
    MemDataSet typed;
    ASSERT_NO_THROW(DbfTable::ReadFile(file("vfp.dbf"), typed));
    ASSERT_EQ(typed.RecordCount(), 2);
    typed.First();
    EXPECT_TRUE(typed.FieldByName("NAME")->IsNull());
    for (const int decode : {1, 0}) {
        SCOPED_TRACE(decode);
        MemDataSet ds;
        ASSERT_TRUE(ReadTableFromParams(&ds, file("vfp.dbf"), QString(), decode ? "ID" : "", QString(), 10, decode));
        ASSERT_EQ(ds.RecordCount(), 2);
        ds.First();
        EXPECT_EQ(ds.FieldByName("NAME")->AsString(), QString());
        ds.Next();
        // The second record shows that the null bit is looked up per record, and that the padding
        // blanks are dropped from the text.
        EXPECT_EQ(ds.FieldByName("NAME")->AsString(), QString("Bint"));
    }
}

TEST_F(grids_ReadTable, NamesEqualAfterConversionGetTheNextName)
{
    // The hyphen turns into an underscore on reading, so both columns would be called "A_B".
    rtWriteDbf(file("twins.dbf"), {"A-B", "A_B"}, {{"1", "2"}});
    MemDataSet ds;
    ASSERT_TRUE(ReadTableFromParams(&ds, file("twins.dbf"), QString(), QString(), QString(), 0, 1));
    const QStringList names = rtNames(ds);
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0], "A_B");
    // The expected name comes from the function itself, so the test follows its numbering rule
    // instead of fixing one spelling.
    EXPECT_EQ(names[1], NextStr("A_B", 2, 10, 10, lpONlyDigits));
    // The renamed column must still carry the second column's value, not a repeat of the first.
    EXPECT_EQ(rtColumn(ds, names[1]), QStringList{"2"});
}

TEST_F(grids_ReadTable, TextExcelAndPacketFiles)
{
    // The quoted value contains the delimiter, so splitting on semicolons alone would cut it in
    // two and shift the columns.
    rtWriteBytes(file("list.csv"), Codepage::fromUnicode(QStringLiteral("КОД;ИМЯ\r\n1;\"Аспирин; табл\"\r\n2;Бинт\r\n"), Codepage::Cp1251));
    MemDataSet csv;
    ASSERT_TRUE(ReadTableFromParams(&csv, file("list.csv"), QString(), QString(), QString(), 5, 1, 0, false, 0, QString(),
                                    false, ";"));
    EXPECT_EQ(rtColumn(csv, "ИМЯ"), (QStringList{"Аспирин; табл", "Бинт"}));

    // driver 0 reads nothing from a text file
    rtWriteBytes(file("plain.TXT"), "A\tB\r\n1\t2\r\n");
    MemDataSet none;
    // The refusal is a false result with the dataset left closed, not an exception.
    EXPECT_FALSE(ReadTableFromParams(&none, file("plain.TXT"), QString()));
    EXPECT_FALSE(none.Active());

    // data packets by driver 0, in XML and binary form
    MemDataSet packet;
    // One small dataset serves as the source for both packet forms and for the workbook, so the
    // same "7" is expected from three formats.
    packet.GetFieldDefs().Add("N", ftInteger);
    packet.CreateDataSet();
    packet.Append();
    packet.FieldByName("N")->SetAsInteger(7);
    packet.Post();
    packet.SaveToFile(file("p.xml"), PacketFormat::Xml);
    packet.SaveToFile(file("p.cds"), PacketFormat::Binary);
    for (const char *name : {"p.xml", "p.cds"}) {
        SCOPED_TRACE(name);
        MemDataSet ds;
        ASSERT_TRUE(ReadTableFromParams(&ds, file(name), QString()));
        EXPECT_EQ(rtColumn(ds, "N"), QStringList{"7"});
    }

    // a workbook by driver 0 (the built-in reader)
    SaveDatasetToExcel(file("book.xlsx"), &packet);
    MemDataSet book;
    ASSERT_TRUE(ReadTableFromParams(&book, file("book.xlsx"), QString()));
    EXPECT_EQ(rtColumn(book, "N"), QStringList{"7"});
}

TEST_F(grids_ReadTable, AVariantOverridesTheCallersParameters)
{
    MemDataSet packet;
    packet.GetFieldDefs().Add("N", ftInteger);
    packet.CreateDataSet();
    packet.Append();
    packet.FieldByName("N")->SetAsInteger(1);
    packet.Post();
    SaveDatasetToExcel(file("book.xlsx"), &packet);
    // The variant asks for driver 8 while the caller passes 7. The Excel warning appears for 8 and
    // not for 7, so it tells which of the two was obeyed.
    MemIniFile ini;
    ini.WriteInteger("common", "driver", 8);
    SaveTab2TabVariant("xl8", Tab2TabPlace::Local, ini);

    MemDataSet ds;
    // Earlier messages are dropped so that the records searched below come from this one call.
    port->Clear();
    ASSERT_TRUE(ReadTableFromParams(&ds, file("book.xlsx"), "xl8", QString(), QString(), 7));
    bool warned = false;
    for (const UiRecord &r : port->Records())
        warned = warned || r.Text.contains(QStringLiteral("Microsoft Excel недоступен"));
    EXPECT_TRUE(warned);
    // the same call without the variant shows no warning
    port->Clear();
    ASSERT_TRUE(ReadTableFromParams(&ds, file("book.xlsx"), QString(), QString(), QString(), 7));
    for (const UiRecord &r : port->Records())
        EXPECT_FALSE(r.Text.contains(QStringLiteral("Microsoft Excel недоступен")));
    // The variant is saved outside the dataset, so it is deleted to keep it from later tests.
    DeleteTab2TabVariant("xl8");
}

TEST_F(grids_ReadTable, TheHeaderCorrectionChangesOnlyTheCopy)
{
    rtWriteDbf(file("cp.dbf"), {"NAME"}, {{"Йод"}}, false, 201);
    QFile f(file("cp.dbf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    // The same file object is opened again after the load for the comparison, so it has to be
    // closed here.
    f.close();
    MemDataSet ds;
    // 4 is "Русская DOS (866)": the copy is read as CP866 and the source keeps its bytes
    ASSERT_TRUE(ReadTableFromParams(&ds, file("cp.dbf"), QString(), QString(), QString(), 3, 1, 4));
    // The bytes of "Йод" in Windows-1251 are C9 EE E4, which CP866 shows as "╔юф". A changed text
    // therefore proves that the correction reached the read.
    EXPECT_NE(rtColumn(ds, "NAME"), QStringList{"Йод"});
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// A table with a memo file is read from its private copy (not from the bytes read for it), so
// the copy must be whole by then, however large the table.
TEST_F(grids_ReadTable, AMemoTableIsReadFromTheWholeCopy)
{
    // With 31 bytes a record (the deletion flag, 20 and 10) the table is over 1.2 million bytes,
    // so an early read of the copy would have records missing.
    constexpr int kRows = 40000;
    {
        MemDataSet src;
        src.GetFieldDefs().Add("NAME", ftString, 20);
        src.GetFieldDefs().Add("NOTE", ftString, 10); // a memo's block number as text
        src.CreateDataSet();
        for (int i = 0; i < kRows; ++i)
        {
            src.Append();
            src.Fields(0)->SetAsString(QStringLiteral("Строка %1").arg(i + 1));
            // Even indexes point to memo block 1 and odd ones to block 0, which means no memo. The
            // last record, index 39999, thus has a null note and the one before it has the text.
            src.Fields(1)->SetAsString(i % 2 ? QStringLiteral("0") : QStringLiteral("1"));
            src.Post();
        }
        DbfTable::WriteOptions o;
        o.Level = 3;
        o.LanguageDriver = 201;
        DbfTable::WriteFile(file("memo.dbf"), src, o);
    }
    {
        QFile f(file("memo.dbf"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray b = f.readAll();
        b[0] = char(0x83);  // dBase III with a memo file
        b[64 + 11] = 'M';   // NOTE: a memo
        f.seek(0);
        f.write(b);
    }
    // Memo blocks are 512 bytes long. Block 0 is the memo file's header, so block 1 starts at 512,
    // and its text ends with two 1A bytes.
    QByteArray memo(1024, '\0');
    const QByteArray text = Codepage::fromUnicode(QStringLiteral("Хранить в прохладном месте"), Codepage::Cp1251);
    memo.replace(512, text.size() + 2, text + "\x1A\x1A");
    rtWriteBytes(file("memo.dbt"), memo);

    MemDataSet ds;
    ASSERT_TRUE(ReadTableFromParams(&ds, file("memo.dbf"), QString(), "ID", QString(), 10, 1));
    ASSERT_EQ(ds.RecordCount(), kRows);
    // The end of the table is checked because it is what an unfinished copy would lack.
    ds.Last();
    EXPECT_EQ(ds.FieldByName("ID")->AsString(), QString::number(kRows));
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), QStringLiteral("Строка %1").arg(kRows));
    EXPECT_TRUE(ds.FieldByName("NOTE")->IsNull());
    ds.Prior();
    EXPECT_EQ(ds.FieldByName("NOTE")->AsString(), QStringLiteral("Хранить в прохладном месте"));
}

// A private copy that cannot be written stops the load with its error, leaves the destination
// closed (nothing half-read in it) and its folder removed.
TEST_F(grids_ReadTable, ACopyThatCannotBeWrittenStopsTheLoad)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < 20000; ++i)
        rows.push_back({QStringLiteral("Строка %1").arg(i + 1), QString::number(i)});
    rtWriteDbf(file("big.dbf"), {"NAME", "KOL"}, rows);
    ASSERT_GT(QFileInfo(file("big.dbf")).size(), 256 * 1024);
    MemDataSet ds;
    // This successful load leaves the dataset open with 20000 records. Finding it closed at the
    // end then shows that the failed load closed it, not that it was never opened.
    ASSERT_TRUE(ReadTableFromParams(&ds, file("big.dbf"), QString(), QString(), QString(), 10, 1));
    ASSERT_EQ(ds.RecordCount(), 20000);

    // Files may not grow past 64 KB: the write of the copy fails (EFBIG, the signal ignored).
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process. Once ignored, the write returns an error that the
    // program can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise the limit again
    // afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    try {
        ReadTableFromParams(&ds, file("big.dbf"), QString(), QString(), QString(), 10, 1);
    } catch (const Exception &e) {
        error = e.message();
    }
    // The limit and the handler apply to the whole process, so both are restored before the
    // results are checked. The exception is caught above so that control gets here.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(error, QStringLiteral("Не удалось скопировать файл ") + QFileInfo(file("big.dbf")).absoluteFilePath());
    EXPECT_FALSE(ds.Active());
}

// The private copy holds exactly the bytes of the file and of its companions, for its owner only,
// whether the caller keeps the bytes or not, and also from a folder on another file system,
// where the kernel cannot copy from one file to the other directly.
TEST_F(grids_ReadTable, ThePrivateCopyHoldsTheFilesBytesForItsOwnerOnly)
{
    const auto device = [](const QString &path) {
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(0);
    };
    // Returns -1 when the file cannot be examined, a value that equals no real mode, so a missing
    // file fails the comparison.
    const auto mode = [](const QString &path) {
        struct stat st{};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    QTemporaryDir shm(QStringLiteral("/dev/shm/vex_rt_XXXXXX"));
    struct Case
    {
        const char *what;
        QString folder;
        bool keep;
    };
    std::vector<Case> cases = {{"bytes kept", dir.path(), true}, {"copied whole", dir.path(), false}};
    // The sources of the added cases must be on another device than the temporary folder, where
    // the copies are made. Comparing device numbers checks that instead of trusting the path.
    if (shm.isValid() && device(shm.path()) != device(tmp.path())) {
        cases.push_back({"bytes kept, another file system", shm.path(), true});
        cases.push_back({"copied whole, another file system", shm.path(), false});
    } else {
        // Without a second file system the test fails openly rather than passing with half of its
        // cases.
        ADD_FAILURE() << "no second file system: the copy between two of them is not shown";
    }
    // The extra 17 bytes keep the size off any round block length, so a lost tail would show.
    QByteArray table(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (int i = 0; i < table.size(); ++i)
        table[i] = char((i * 7919) >> 3);
    const QByteArray memo = QByteArray(512, '\0') + "\x1A\x1A memo";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QDir folder(c.folder);
        rtWriteBytes(folder.filePath("t.dbf"), table);
        // The companion differs from the table in letter case and must still be copied under its
        // own spelling. The empty index file checks that a length of zero is copied too, and
        // "other.dbf" must stay out.
        rtWriteBytes(folder.filePath("T.DBT"), memo);
        rtWriteBytes(folder.filePath("t.mdx"), QByteArray());
        rtWriteBytes(folder.filePath("other.dbf"), "not a companion");
        QString made;
        {
            // The inner block sets the copy's lifetime: its end destroys the object, and the
            // folder must be gone right after.
            TTableFileCopy copy(folder.filePath("t.dbf"), c.keep);
            if (c.keep) {
                // The bytes are taken before the wait, so a caller can have them without first
                // waiting for the copy on disk.
                EXPECT_EQ(copy.TakeBytes(), table);
            }
            // The folder is examined only after this call; before it the files may still be
            // incomplete.
            copy.WaitWritten();
            made = copy.Folder();
            EXPECT_EQ(mode(made), 0700);
            EXPECT_EQ(copy.FileName(), QDir(made).filePath("t.dbf"));
            // Sorting by name puts capitals first here, which is why "T.DBT" leads the expected
            // list.
            const QStringList names = QDir(made).entryList(QDir::Files, QDir::Name);
            EXPECT_EQ(names, (QStringList{"T.DBT", "t.dbf", "t.mdx"}));
            for (const QString &name : names) {
                SCOPED_TRACE(name.toStdString());
                QFile source(folder.filePath(name)), copied(QDir(made).filePath(name));
                ASSERT_TRUE(source.open(QIODevice::ReadOnly));
                ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
                EXPECT_TRUE(copied.readAll() == source.readAll());
                EXPECT_EQ(mode(copied.fileName()), 0600);
            }
            // a file a reader leaves in the folder goes with it
            if (!c.keep)
                rtWriteBytes(QDir(made).filePath("t.lck"), "lock");
        }
        EXPECT_FALSE(QFileInfo::exists(made));
        // Two cases share each source folder, so the files are removed before the next one writes
        // its own.
        for (const char *name : {"t.dbf", "T.DBT", "t.mdx", "other.dbf"})
            QFile::remove(folder.filePath(name));
    }
}

TEST_F(grids_ReadTable, RefusalsAndMissingFiles)
{
    rtWriteBytes(file("t.txt"), "A\r\n");
    MemDataSet ds;
    try {
        ReadTableFromParams(&ds, file("t.txt"), QString(), QString(), QString(), 4);
        // Reached only when the call returns normally, so a missing exception counts as a failure
        // too.
        ADD_FAILURE() << "driver 4 read";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Текстовые таблицы с файлом описания недоступны в этой системе"));
    }
    try {
        ReadTableFromParams(&ds, file("x.dbf"), QString());
        ADD_FAILURE() << "a missing file read";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл ") + file("x.dbf") + QStringLiteral(" не найден"));
    }
    // The file exists here, so the error can only come from the variant's name, which contains a
    // path step.
    EXPECT_TRUE(ThrowsWithText([&] { ReadTableFromParams(&ds, file("t.txt"), "..\\x"); }, QStringLiteral("Недопустимое имя варианта")));
}

TEST_F(grids_ReadTable, TheDialogRulesFollowTheFile)
{
    struct Case
    {
        int driver;
        const char *file;
        int expected;
    };
    // A driver that suits the kind of file is kept, and another is replaced by the default for
    // that kind. For a DBF file 2 stays 2 but 0 becomes 3; for a workbook 8 stays 8 but 3 becomes
    // 7.
    const Case cases[] = {{0, "a.csv", 5}, {4, "a.txt", 4}, {2, "a.dbf", 2}, {0, "a.dbf", 3}, {8, "a.xlsx", 8},
                          {3, "a.xls", 7}, {5, "a.db", 1},  {7, "a.cds", 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(PreviewDriverForFile(c.driver, c.file), c.expected);
    }
    TReadTableParams p;
    p.FileName = "x.csv";
    // The flags start out set, so finding them false shows that the defaults were really written.
    p.CheckTab = true;
    p.NoHeader = true;
    p.NullF = true;
    SetTextDefaults(p);
    EXPECT_EQ(p.Delimiter, ";");
    EXPECT_FALSE(p.CheckTab);
    EXPECT_FALSE(p.NoHeader);
    EXPECT_FALSE(p.NullF);
    // The same parameters go through again, so the semicolon left by the CSV defaults has to be
    // cleared and the tab switched on.
    p.FileName = "x.txt";
    SetTextDefaults(p);
    EXPECT_TRUE(p.CheckTab);
    EXPECT_TRUE(p.Delimiter.isEmpty());
    // Each delimiter found is listed once: the second semicolon adds nothing, and the blank after
    // the comma is not counted.
    EXPECT_EQ(PreviewDelimiters("a;b, c\t1;2"), QString(";,\t"));
}

// A rejected-series list saved by a spreadsheet program as UTF-8, with and without its mark, and
// the same list in Windows-1251: each read with the choice that fits it, the preview as well.
TEST_F(grids_ReadTable, Utf8AndWindows1251TextFiles)
{
    const QString text = QStringLiteral("Наименование;Серия;Производитель\r\nАмоксициллин;А123;Синтез\r\n");
    struct Case
    {
        const char *Name;
        QByteArray Bytes;
        int Decode;
    } cases[] = {
        {"UTF-8 with its mark, read as UTF-8", "\xEF\xBB\xBF" + text.toUtf8(), 3},
        {"UTF-8 with its mark, no decode", "\xEF\xBB\xBF" + text.toUtf8(), 1},
        {"UTF-8 without a mark, read as UTF-8", text.toUtf8(), 3},
        {"Windows-1251, no decode", Codepage::fromUnicode(text, Codepage::Cp1251), 1},
    };
    // UTF-8 with its mark is read correctly even with decode 1, as the second case shows; without
    // the mark the caller has to choose 3.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        rtWriteBytes(file("bs.csv"), c.Bytes);
        MemDataSet csv;
        ASSERT_TRUE(ReadTableFromParams(&csv, file("bs.csv"), QString(), QString(), QString(), 5, c.Decode, 0, false, 0, QString(),
                                        false, ";"));
        EXPECT_EQ(rtColumn(csv, "Серия"), QStringList{"А123"});
        EXPECT_EQ(rtColumn(csv, "Производитель"), QStringList{"Синтез"});
        // The preview is a separate call with its own parameters, so the decoding is checked there
        // as well.
        TReadTableParams p;
        p.FileName = file("bs.csv");
        p.Driver = 5;
        p.Decode = c.Decode;
        // The preview must begin with the first heading itself, so a byte order mark left in the
        // text would fail here. The column checks above do not touch the first column and could
        // miss it.
        EXPECT_TRUE(ReadTablePreview(p).startsWith(QStringLiteral("Наименование;Серия"))) << ReadTablePreview(p).toStdString();
    }
    // Ties the number 3 used above to its caption in the list of decodings; reordering that list
    // would change what a stored number means.
    EXPECT_EQ(TableDecodeCaptions.value(3), QStringLiteral("UTF-8 -> текст программы"));
}
