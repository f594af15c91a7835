/*
 * These tests load datasets from delimited text, XML packets and Base64, copy them between
 * datasets, and compare what arrives. Each test builds its source in memory or writes it to a
 * temporary folder, runs one loader or copier, and reads the result back as text through rows()
 * and fieldsOf(). Messages shown to the user go to a recording port, which tells a failure that is
 * reported from one that is raised. Besides values, the checks cover field types and sizes, the
 * change log, cursor positions and whether a copy still depends on its source.
 */
#include "DataSetLoading.h"

#include "../data/DataTestUtil.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "MemDataSet.h"
#include "RecordingPortTest.h"
#include "ThrowsWithText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The helpers turn datasets and recorded messages into strings, so that a whole table can be
// compared in one line. The folder dir and the port come from the base class.
class grids_Loading : public RecordingPortTest
{
protected:

    QString write(const QString &name, const QByteArray &bytes)
    {
        QString p = dir.filePath(name);
        QFile f(p);
        // EXPECT is used because ASSERT can't stand in a function that returns a value. The file
        // is closed on return, before the caller reads it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    QString ansiFile(const QString &name, const QString &text) { return write(name, Codepage::toAnsi(text)); }

    // Cells are joined by "|" and Null is spelled out, so "3||2" holds an empty string and
    // "3|<null>|2" a Null. The cursor is left past the last row.
    static QStringList rows(DataSet &ds)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList cells;
            for (int i = 0; i < ds.FieldCount(); ++i)
                cells << (ds.Fields(i)->IsNull() ? QString("<null>") : ds.Fields(i)->AsString());
            out << cells.join('|');
        }
        return out;
    }
    // Gives "NAME:9" for a field NAME of size 9; types without a length show 0.
    static QStringList fieldsOf(DataSet &ds)
    {
        QStringList out;
        for (int i = 0; i < ds.FieldCount(); ++i)
            out << QString("%1:%2").arg(ds.Fields(i)->FieldName()).arg(ds.Fields(i)->Size());
        return out;
    }
    // Selects by kind and gives "caption:text", so "!:Таблица пуста" is a message with the caption
    // "!".
    QStringList messages(TMessageKind kind) const
    {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::Message))
            if (r.MessageKind == kind)
                out << r.Caption + ":" + r.Text;
        return out;
    }

    // The demo table has three rows of ID, NAME and PRICE: 1 with a "b" and 1,5, 2 with x;y and 0,
    // and 3 with an empty name and 2.
    static void demo(MemDataSet &ds) { MakeDemo(ds); }

};

TEST_F(grids_Loading, TextFilesBecomeStringTables)
{
    MemDataSet ds;
    // The file name may come in quotes, and "#59" gives the delimiter by its character code, a
    // semicolon. Inside a quoted cell the semicolon is text and a doubled quote stands for one.
    ASSERT_TRUE(ReadTXT(&ds, '"' + ansiFile("a.csv", "NAME;CODE\r\n\"a;b\"\"c\";1\r\n;2\r\n") + '"', "#59"));
    // A size is the longest raw text of the column plus one, quotes and header included: "a;b""c"
    // takes 8 characters in the file and gives 9, while CODE gets 5 from its 4-letter header.
    EXPECT_EQ(fieldsOf(ds), QStringList({"NAME:9", "CODE:5"}));
    EXPECT_EQ(rows(ds), QStringList({"a;b\"c|1", "<null>|2"}));
    // Loaded rows are the starting state, not pending changes.
    EXPECT_EQ(ds.ChangeCount(), 0);

    // Without a header line the fields are numbered 001, 002, and the first line is data.
    ASSERT_TRUE(ReadTXT(&ds, ansiFile("b.txt", "a\tb\r\n1\t2\r\n"), "\t", false));
    EXPECT_EQ(fieldsOf(ds), QStringList({"001:2", "002:2"}));
    EXPECT_EQ(rows(ds), QStringList({"a|b", "1|2"}));

    // Header texts count for the sizes; a UTF-8 file with its mark; ";," splits at either.
    ASSERT_TRUE(ReadTXT(&ds, write("c.txt", "\xEF\xBB\xBF" "ИМЯ1,ИМЯ2;\r\nабв;где\r\nжзи,клм\r\n"), ";,"));
    // The header ends with a delimiter, but the empty column after it is not created.
    EXPECT_EQ(fieldsOf(ds), QStringList({"ИМЯ1:5", "ИМЯ2:5"}));
    EXPECT_EQ(rows(ds), QStringList({"абв|где", "жзи|клм"}));

    EXPECT_TRUE(ThrowsWithText([&] { ReadTXT(&ds, dir.filePath("missing.txt")); }, QStringLiteral("Файл не найден")));
    try {
        ReadTXT(&ds, dir.filePath("missing.txt"));
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QString("Файл не найден"));
    }

    EXPECT_TRUE(messages(TMessageKind::Warning).isEmpty());
    // The header is expected in the first line, which is empty here. The load returns false with a
    // warning, and the dataset, still open from the load before, ends up closed.
    EXPECT_FALSE(ReadTXT(&ds, ansiFile("empty.txt", "\r\nA;B\r\n1;2\r\n"), ";"));
    EXPECT_EQ(messages(TMessageKind::Warning), QStringList({"!:Таблица пуста"}));
    EXPECT_FALSE(ds.Active());
}

TEST_F(grids_Loading, TextOptionsShapeTheRows)
{
    MemDataSet ds;
    struct Case
    {
        const char *name;
        const char *text;
        bool fieldNames;
        // A line is skipped when the word occurs anywhere in it, before the header as well as
        // among the rows: "итого 0", "итого;2" and "всего итого" all go.
        const char *missStrings;
        // When true, a line with an empty first cell continues the row above, each cell joined by
        // a space. From x;1 then ;2 then ; the cells grow to "x  " and "1 2 ". The 4-letter
        // headers give size 5, which leaves room for this.
        bool nullF;
        // This many lines are dropped from the top before the header is read.
        int missRows;
        // Reading starts at the first line holding this text, which becomes the header; "B" in
        // quotes finds "b", so case does not matter.
        const char *missRowsTo;
        // The first row with this field empty ends the reading: y has no B, so z is not read
        // either.
        const char *stopField;
        // Expected names and sizes. Repeated names have their last letter moved on (NAME, NAMF,
        // NAMG), a name of 40 characters is cut to 31 while its size stays 41, and the two empty
        // names become 001 and 002.
        const char *fields;
        const char *rows;
    } cases[] = {
        {"continuation", "AAAA;BBBB\r\nx;1\r\n;2\r\n;\r\ny;3\r\n", true, "", true, 0, "", "", "AAAA:5,BBBB:5", "x  |1 2 |y|3"},
        {"stop field", "A;B\r\nx;1\r\ny;\r\nz;3\r\n", true, "", false, 0, "", "B", "A:2,B:2", "x|1"},
        {"miss strings", "итого 0\r\nA;B\r\nx;1\r\nитого;2\r\ny;3\r\nвсего итого\r\n", true, "итого", false, 0, "", "",
         "A:2,B:2", "x|1|y|3"},
        {"same names", "NAME;NAME;NAME\r\n1;2;3\r\n", true, "", false, 0, "", "", "NAME:5,NAMF:5,NAMG:5", "1|2|3"},
        {"long and empty names", "1234567890123456789012345678901234567890;;\"\"\r\n", true, "", false, 0, "", "",
         "1234567890123456789012345678901:41,001:1,002:3", ""},
        {"miss rows", "junk\r\nA;B\r\n1;2\r\n", true, "", false, 1, "", "", "A:2,B:2", "1|2"},
        {"header by text", "title;x\r\n\"b\";a\r\n1;2\r\n", true, "", false, 0, "\"B\"", "", "b:4,a:2", "1|2"},
        {"trailing delimiter", "A;B;\r\n1;2;3\r\n", true, "", false, 0, "", "", "A:2,B:2", "1|2"},
    };
    // One dataset serves all the cases, so each load must also replace the fields left by the one
    // before.
    for (const Case &c : cases) {
        StringList lines;
        lines.SetText(QString::fromUtf8(c.text));
        ASSERT_TRUE(ReadTXTList(&ds, lines, ";", c.fieldNames, QString::fromUtf8(c.missStrings), ConversionTypes::ctNone, c.nullF, 1, false,
                                c.missRows, QString::fromUtf8(c.missRowsTo), c.stopField))
            << c.name;
        EXPECT_EQ(fieldsOf(ds).join(','), QString::fromUtf8(c.fields)) << c.name;
        EXPECT_EQ(rows(ds).join('|'), QString::fromUtf8(c.rows)) << c.name;
    }

    // Lines that all hold the skipped word, and a header text that is nowhere: no table.
    StringList only;
    only.SetText("итого;1\r\nитого;2\r\n");
    EXPECT_FALSE(ReadTXTList(&ds, only, ";", true, "итого"));
    StringList plain;
    plain.SetText("A;B\r\n1;2\r\n");
    EXPECT_FALSE(ReadTXTList(&ds, plain, ";", true, "", ConversionTypes::ctNone, false, 1, false, 0, "nowhere"));
    // One warning for each of the two refused lists; the cases above must have given none.
    EXPECT_EQ(messages(TMessageKind::Warning).size(), 2);

    // A continuation that outgrows its field fails and the failure reaches the caller.
    StringList grow;
    // B is sized 3 by its longest text "22", but joining makes "1 22", which has 4 characters.
    grow.SetText("A;B\r\nx;1\r\n;22\r\n");
    EXPECT_THROW(ReadTXTList(&ds, grow, ";", true, "", ConversionTypes::ctNone, true, 1), EDatabaseError);
}

// A client dataset goes out as the rows its cursor shows, in its order, exactly as a copy of the
// cursor would: plain, filtered and sorted, and with a calculated field (whose values only a copy
// holds).
TEST_F(grids_Loading, Base64PacketIsTheCopyOfTheCursor)
{
    // The reference result: the rows are first copied to a temporary dataset, and that one is
    // packed. Comparing the texts demands equality to the byte.
    auto viaCopy = [](DataSet *src) {
        MemDataSet tmp;
        ReadDataSet(&tmp, src, {}, {}, {}, {}, false, true);
        return QString::fromLatin1(tmp.SaveToBytes(PacketFormat::Binary).toBase64());
    };
    MemDataSet plain;
    demo(plain);
    EXPECT_EQ(DataSetToBase64(&plain), viaCopy(&plain));

    MemDataSet shown;
    demo(shown);
    // A second row named x;y, so that the filter keeps two rows and the descending index has
    // something to reorder: ID 4 must come before 2. Its PRICE is never set and stays Null.
    shown.Append();
    shown.FieldByName("ID")->SetAsInteger(4);
    shown.FieldByName("NAME")->SetAsString("x;y");
    shown.Post();
    shown.SetFilter({FilterCondition{"NAME", Variant(QStringLiteral("x;y"))}});
    shown.SetFiltered(true);
    shown.AddIndex("DESC", "ID", ixDescending);
    shown.SetIndexName("DESC");
    const QString text = DataSetToBase64(&shown);
    EXPECT_EQ(text, viaCopy(&shown));
    MemDataSet back;
    Base64ToDataSet(text, &back);
    EXPECT_EQ(rows(back), (QStringList{"4|x;y|<null>", "2|x;y|0"}));

    MemDataSet calc;
    // Only A has a definition; TWICE exists just as a calculated field. After the trip it must
    // arrive as an ordinary value, 42 for 21.
    calc.GetFieldDefs().Add("A", ftInteger);
    calc.CreateField("A", ftInteger);
    calc.CreateField("TWICE", ftInteger, 0, fkCalculated);
    calc.OnCalcFields = [](DataSet &d) { d.FieldByName("TWICE")->SetAsInteger(d.FieldByName("A")->AsInteger() * 2); };
    calc.CreateDataSet();
    calc.Append();
    calc.FieldByName("A")->SetAsInteger(21);
    calc.Post();
    Base64ToDataSet(DataSetToBase64(&calc), &back);
    EXPECT_EQ(rows(back), QStringList{"21|42"});
}

TEST_F(grids_Loading, PacketsTravelAsBase64AndFiles)
{
    MemDataSet demoSet;
    demo(demoSet);
    QString text = DataSetToBase64(&demoSet);
    // The text has to be a single line, without the usual Base64 line breaks.
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_FALSE(text.contains('\r'));
    MemDataSet back;
    Base64ToDataSet(text, &back);
    EXPECT_TRUE(back.GetFieldDefs() == demoSet.GetFieldDefs());
    EXPECT_EQ(rows(back), rows(demoSet));
    // XML packets arrive the same way.
    Base64ToDataSet(QString::fromLatin1(demoSet.SaveToBytes(PacketFormat::Xml).toBase64()), &back);
    EXPECT_EQ(rows(back), rows(demoSet));
    EXPECT_THROW(Base64ToDataSet("not base64!", &back), EConvertError);

    // An imported packet file is never written back.
    QString path = dir.filePath("import.xml");
    demoSet.SaveToFile(path);
    // The file is read anew on each call, so hashes taken before and after the edit reveal any
    // write to it.
    auto sha = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    QByteArray before = sha();
    MemDataSet imported;
    ASSERT_TRUE(ReadXML(&imported, path));
    EXPECT_EQ(imported.FileName, path);
    // FileName still points at the imported file here, so closing with a posted change is the
    // moment when it could be written.
    imported.Edit();
    imported.FieldByName("NAME")->SetAsString("changed");
    imported.Post();
    imported.Close();
    EXPECT_EQ(sha(), before);
    auto waits = port->Records(UiRecord::Wait);
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_EQ(waits.first().Text, QString(" Идет сохранение.."));

    // A cut-off and a missing file both return false with an error message, unlike ReadTXT(),
    // which raises an exception for a missing file.
    EXPECT_FALSE(ReadXML(&imported, write("bad.xml", "<DATAPACKET Version=\"2.0\"><METADATA>")));
    EXPECT_FALSE(ReadXML(&imported, dir.filePath("none.xml")));
    EXPECT_EQ(messages(TMessageKind::Error).size(), 2);
}

TEST_F(grids_Loading, CopiesKeepValuesAndStructure)
{
    MemDataSet src;
    src.GetFieldDefs().Add("ID", ftLargeint);
    src.GetFieldDefs().Add("NAME", ftString, 10);
    src.GetFieldDefs().Add("Q", ftFloat);
    src.GetFieldDefs().Add("A", ftAutoInc);
    src.CreateDataSet();
    src.Append();
    // This is 2 to the power 53 plus 1, the first whole number a double can't hold. A copy that
    // went through a floating-point value would change its last digit.
    src.FieldByName("ID")->SetAsLargeInt(9007199254740993LL);
    src.FieldByName("NAME")->SetAsString("");
    src.FieldByName("Q")->SetAsFloat(0);
    src.Post();
    src.Append();
    src.FieldByName("ID")->SetAsLargeInt(0);
    src.FieldByName("NAME")->SetAsString("b");
    src.FieldByName("Q")->SetAsFloat(2.5);
    src.Post();

    MemDataSet dst;
    // The fourth argument puts a numbering field in front. The third turns empty strings and zeros
    // into Null, which is why the second row loses its ID 0 and the first its NAME and Q.
    CopyClientDataSet(&dst, &src, true, "N");
    ASSERT_EQ(dst.FieldCount(), 5);
    EXPECT_EQ(dst.Fields(0)->FieldName(), QString("N"));
    EXPECT_EQ(dst.Fields(0)->DataType(), ftAutoInc);
    EXPECT_EQ(dst.FieldByName("ID")->DataType(), ftLargeint);
    // The numbering field is now the autoincrement one, so the source's A becomes a plain integer
    // and keeps its values 1 and 2.
    EXPECT_EQ(dst.FieldByName("A")->DataType(), ftInteger);
    EXPECT_EQ(rows(dst), QStringList({"1|9007199254740993|<null>|<null>|1", "2|<null>|b|2,5|2"}));
    dst.First();
    EXPECT_EQ(dst.FieldByName("ID")->AsLargeInt(), 9007199254740993LL);
    EXPECT_EQ(dst.ChangeCount(), 0);

    // A copy that fails shows the message, or raises when asked to.
    MemDataSet bad;
    // Three characters are too few for the 16-digit ID, so the copy fails on the first row.
    bad.CreateField("ID", ftString, 3);
    CopyClientDataSet(&bad, &src);
    EXPECT_EQ(messages(TMessageKind::Error),
              QStringList({"Ошибка:Не могу сохранить данные\r\n\r\nСообщение: Значение поля ID длиннее 3 символов: \"9007199254740993\""}));
    // The failed row must not leave the dataset in insert state.
    EXPECT_EQ(bad.State(), dsBrowse);
    // The last argument chooses raising over showing the message.
    EXPECT_THROW(CopyClientDataSet(&bad, &src, false, "", false, true), EDatabaseError);

    MemDataSet copy;
    EXPECT_EQ(CopyDataSetToClientDataSet(&copy, &src, true), 2);
    EXPECT_EQ(rows(copy), rows(src));
    // Appending matches by name first, then by position.
    MemDataSet other;
    // X has no namesake in the source and takes the field at its own position, ID; NAME finds its
    // match by name. The fields Q and A are not copied.
    other.GetFieldDefs().Add("X", ftString, 30);
    other.GetFieldDefs().Add("NAME", ftString, 10);
    other.CreateDataSet();
    CopyDataSetToClientDataSet(&other, &src, false, true);
    EXPECT_EQ(rows(other), QStringList({"9007199254740993|", "0|b"}));

    // Here the destination also takes over the structure: its X and NAME give way to the source's
    // four fields.
    EXPECT_TRUE(CopyClientDataSetData(&src, &other));
    EXPECT_EQ(rows(other), rows(src));
    src.Close();
    // A closed source is refused before the destination is touched, so its two rows remain.
    EXPECT_FALSE(CopyClientDataSetData(&src, &other));
    EXPECT_EQ(other.RecordCount(), 2);
}

// Destination.Data := Source.Data: the destination holds what the source's packet would load,
// whether the source's rows are copied whole (every value already of its field's kind) or value
// by value, keeps its own change log setting and its conditions, and stands alone afterwards.
TEST_F(grids_Loading, CopiedDataIsWhatItsPacketLoads)
{
    using Rows = std::vector<std::vector<Variant>>;
    struct Case
    {
        const char *what;
        // Runs before the source is filled and may alter the definitions, the rows or the
        // destination. The column numbers used in the cases follow the order of the definitions
        // below, for instance 3 for I4, 5 for R8 and 11 for M.
        std::function<void(FieldDefs &, Rows &, MemDataSet &)> change;
    };
    const Case cases[] = {
        {"every kind as stored", [](FieldDefs &, Rows &, MemDataSet &) {}},
        {"a large integer in an integer field", [](FieldDefs &, Rows &r, MemDataSet &) { r[0][3] = Variant(qint64(5)); }},
        {"an integer in a float field", [](FieldDefs &, Rows &r, MemDataSet &) { r[2][5] = Variant(3); }},
        {"an empty value", [](FieldDefs &, Rows &r, MemDataSet &) { r[1][1] = Variant(); }},
        {"a byte string in a memo field",
         [](FieldDefs &, Rows &r, MemDataSet &) { r[2][11] = Variant(QByteArray("m\xd0\xb5", 3)); }},
        {"a text in a blob field", [](FieldDefs &, Rows &r, MemDataSet &) { r[0][12] = Variant(QStringLiteral("т")); }},
        {"an autoincrement field",
         [](FieldDefs &d, Rows &r, MemDataSet &) {
             // A 14th column holding 41, 42 and 43, so the next number given out has to be 44.
             d.Add("N", ftAutoInc);
             for (size_t i = 0; i < r.size(); ++i)
                 r[i].push_back(Variant(int(41 + i)));
         }},
        {"a destination without a change log", [](FieldDefs &, Rows &, MemDataSet &dst) { dst.SetLogChanges(false); }},
        {"a destination with conditions",
         [](FieldDefs &, Rows &, MemDataSet &dst) { dst.SetFilter({{"S", Variant(QStringLiteral("x")), false}}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FieldDefs defs;
        defs.Add("S", ftString, 10, true);
        defs.Add("WS", ftWideString, 5);
        defs.Add("I2", ftSmallint);
        defs.Add("I4", ftInteger);
        defs.Add("I8", ftLargeint);
        defs.Add("R8", ftFloat);
        defs.Add("CUR", ftCurrency);
        defs.Add("BCD", ftBCD, 4).Precision = 18;
        defs.Add("D", ftDate);
        defs.Add("DT", ftDateTime);
        defs.Add("B", ftBoolean);
        defs.Add("M", ftMemo);
        defs.Add("BL", ftBlob);
        // The first row has values that are easily damaged, such as quotes, a line break, a zero
        // byte and the largest 32-bit integer. The second is Null except for S, set below. The
        // third has zeros and empty values, which must not turn into Null.
        Rows rows = {{Variant(QStringLiteral("Пр\"ив")), Variant(QStringLiteral("ü€")), Variant(-7), Variant(2147483647),
                      Variant(qint64(9007199254740993LL)), Variant(0.1), Variant(Currency::fromRaw(-12345)),
                      Variant(Currency::fromRaw(5)), Variant::fromDateTime(45000), Variant::fromDateTime(45000.25),
                      Variant(true), Variant(QStringLiteral("a\r\nb")), Variant(QByteArray("\x00\x01", 2))},
                     std::vector<Variant>(13, Variant::null()),
                     {Variant(QStringLiteral("x")), Variant(QStringLiteral("w")), Variant(1), Variant(-3), Variant(qint64(0)),
                      Variant(-2.5), Variant(Currency::fromRaw(0)), Variant(Currency::fromRaw(1)), Variant::fromDateTime(2),
                      Variant::fromDateTime(1.5), Variant(false), Variant(QString()), Variant(QByteArray())}};
        rows[1][0] = Variant(QStringLiteral("n"));
        MemDataSet dst;
        c.change(defs, rows, dst);
        MemDataSet src;
        src.AssignData(defs, rows);
        src.SetIndexFieldNames(QStringLiteral("I4")); // the copy keeps the stored order
        // Taken after the case's change, so a switched-off log or an added condition must still be
        // there after the copy.
        const bool logs = dst.LogChanges();
        const size_t conditions = dst.Filter().size();
        // -1 would mean that AfterOpen never ran. 3 shows that the handler already sees all the
        // rows when it is called.
        int seenAtOpen = -1;
        dst.AfterOpen = [&](DataSet &ds) { seenAtOpen = ds.RecordCount(); };
        ASSERT_TRUE(CopyClientDataSetData(&src, &dst));
        // The reference: the same source loaded through its packet, which the copy must match in
        // definitions, values, types and saved bytes.
        MemDataSet packet;
        packet.SetData(src.Data());
        // ASSERT here and on the count, because the loop below steps through both datasets
        // together and addresses fields by index.
        ASSERT_TRUE(dst.GetFieldDefs() == packet.GetFieldDefs());
        ASSERT_EQ(dst.RecordCount(), 3);
        for (dst.First(), packet.First(); !packet.Eof(); dst.Next(), packet.Next())
            for (int i = 0; i < packet.FieldCount(); ++i) {
                const Variant x = dst.Fields(i)->Value(), y = packet.Fields(i)->Value();
                // The type is compared too, so an integer 3 left as it was in the float field
                // would be noticed.
                EXPECT_TRUE(x.identical(y) && x.type() == y.type()) << packet.Fields(i)->FieldName().toStdString();
            }
        EXPECT_EQ(dst.SaveToBytes(), packet.SaveToBytes());
        EXPECT_EQ(seenAtOpen, 3);
        EXPECT_EQ(dst.LogChanges(), logs);
        EXPECT_EQ(dst.Filter().size(), conditions);
        EXPECT_EQ(dst.ChangeCount(), 0);
        // the copy stands alone, and counts on from the rows it got
        dst.First();
        dst.Edit();
        dst.FieldByName("S")->SetAsString(QStringLiteral("new"));
        dst.Post();
        dst.Append();
        dst.FieldByName("S")->SetAsString(QStringLiteral("added"));
        dst.Post();
        EXPECT_EQ(src.RecordCount(), 3);
        for (src.First(); !src.Eof(); src.Next())
            EXPECT_NE(src.FieldByName("S")->AsString(), QStringLiteral("new"));
        // Only the autoincrement case has this field. The cursor is still on the row just
        // appended.
        if (Field *n = dst.FindField(QStringLiteral("N")))
            EXPECT_EQ(n->AsInteger(), 44);
    }
}

TEST_F(grids_Loading, ReadDataSetAddsFieldsAndChecksFirst)
{
    MemDataSet src;
    demo(src);
    MemDataSet dst;
    demo(dst);
    // Moves to the last row so that the checks after the failure can show that the position was
    // kept.
    dst.Last();
    try {
        // A field name without a type. The lists are checked before the destination is touched, so
        // it stays open with its three rows.
        ReadDataSet(&dst, &src, {"EXTRA"});
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QString("В списке типов полей должен быть хотя бы один элемент"));
    }
    EXPECT_TRUE(dst.Active());
    EXPECT_EQ(dst.RecordCount(), 3);
    EXPECT_EQ(dst.RecNo(), 3);

    src.SetRecNo(2);
    ReadDataSet(&dst, &src, {"CHECKED", "NOTE"}, {ftBoolean, ftString}, {}, {0, 15});
    // The copy leaves the source on its first row and does not return to row 2, where it stood.
    EXPECT_EQ(src.RecNo(), 1);
    EXPECT_EQ(fieldsOf(dst), QStringList({"ID:0", "NAME:20", "PRICE:0", "CHECKED:0", "NOTE:15"}));
    // The added fields come out Null in each row, while the empty NAME of row 3 stays an empty
    // string.
    EXPECT_EQ(rows(dst), QStringList({"1|a \"b\"|1,5|<null>|<null>", "2|x;y|0|<null>|<null>", "3||2|<null>|<null>"}));
    dst.First();
    dst.Edit();
    dst.FieldByName("CHECKED")->SetAsBoolean(true);
    dst.Post();
    // A posted edit leaves the count at 0, so the destination does not log changes.
    EXPECT_EQ(dst.ChangeCount(), 0);

    // Refreshing the current record keeps an edit going; in browse state nothing changes.
    dst.Edit();
    dst.FieldByName("NOTE")->SetAsString("note");
    // Posts the record and goes back to editing, so the Cancel() that follows no longer loses the
    // note.
    RefreshCurrentRecord(&dst);
    EXPECT_EQ(dst.State(), dsEdit);
    dst.Cancel();
    EXPECT_EQ(dst.FieldByName("NOTE")->AsString(), QString("note"));
    RefreshCurrentRecord(&dst);
    EXPECT_EQ(dst.State(), dsBrowse);

    src.SetFilter({{"ID", Variant(1)}});
    src.SetFiltered(true);
    EXPECT_EQ(src.RecordCount(), 1);
    // The count ignores the filter: 3 rows, although the dataset itself shows 1.
    EXPECT_EQ(CloneRecordCount(&src), 3);

    // The dot and the slash become underscores, while spaces and Cyrillic letters stay.
    EXPECT_EQ(FieldNameFromText("a.b/c д_е f"), QString("a_b_c д_е f"));
    MemDataSet pic;
    pic.GetFieldDefs().Add("S", ftString, 5);
    pic.GetFieldDefs().Add("B", ftBlob);
    pic.CreateDataSet();
    try {
        // A string field can't hold a picture, so it is refused by its type; the dataset has no
        // rows at this point.
        LoadImageFromField(pic.FieldByName("S"), "", false, ptNone);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QString("Неподходящий тип поля в функции LoadImageFromField"));
    }
}
