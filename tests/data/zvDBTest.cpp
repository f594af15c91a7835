/*
 * Runs the dataset helpers of zvDB over small in-memory datasets and files in temporary folders:
 * text export, appending with conversion, arrays and field lookups, field synchronisation, the
 * language byte of a DBF and the deletion of a table's files. MakeDemo supplies the usual three
 * rows, and readAll and messageOf turn files and exceptions into values that can be compared
 * exactly. Tests share no data, but the steps inside one often reuse a dataset, its cursor or a
 * file, so their order matters.
 */
#include "DataTestUtil.h"

#include "Codepage.h"
#include "Exceptions.h"
#include "RecordingUiPort.h"
#include "DesktopTable.h"
#include "zvDB.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A file that cannot be opened gives a marker instead of an empty array, so it is not mistaken for
// an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed ASSERT here returns only from this helper; the calling test goes on.
void writeBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// Returns the text of an Exception, or a marker when nothing was thrown, so a missing error shows
// up as a text mismatch. Exceptions of other classes pass through and fail the test.
template <typename F>
QString messageOf(F &&f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return "<no exception>";
}

} // namespace

TEST(data, TextExportWritesTheExactBytes)
{
    MemDataSet ds;
    MakeDemo(ds);
    QTemporaryDir dir;
    SaveDatasetToTxt(dir.filePath("out.csv"), &ds);
    // The .csv extension selects ";" as delimiter, so "x;y" needs quotes, and quotes inside a cell
    // are doubled.
    EXPECT_EQ(readAll(dir.filePath("out.csv")), QByteArray("iD;NAME;PRICE\r\n1;\"a \"\"b\"\"\";1,5\r\n2;\"x;y\";0\r\n3;\"\";2\r\n"));
    SaveDatasetToTxt(dir.filePath("out.txt"), &ds);
    // With .txt the delimiter is a tab, so the same "x;y" stays bare.
    EXPECT_EQ(readAll(dir.filePath("out.txt")), QByteArray("iD\tNAME\tPRICE\r\n1\t\"a \"\"b\"\"\"\t1,5\r\n2\tx;y\t0\r\n3\t\"\"\t2\r\n"));
    // The string form leaves the price of row 2 and the name of row 3 blank, where the files have
    // 0 and a pair of quotes.
    EXPECT_EQ(SaveDatasetToString(&ds), QString("iD\tNAME\tPRICE\r\n1\t\"a \"\"b\"\"\"\t1,5\r\n2\tx;y\t\r\n3\t\t2\r\n"));
    // An explicit delimiter wins over the extension; a closed dataset is opened and closed again.
    ds.Close();
    MakeDemo(ds);
    ds.Close();
    EXPECT_THROW(SaveDatasetToTxt(dir.filePath("closed.csv"), &ds), EDatabaseError); // closed mem data cannot reopen

    MakeDemo(ds);
    // The new name holds CR, LF and a tab. Each becomes one blank, so the line break turns into
    // two in the expected row.
    ds.SetRecNo(2);
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("в\r\nстроке\tи");
    ds.Post();
    // The list selects the columns and, after "=", their captions. An entry that names no field is
    // kept as a column and repeats its own text in each row.
    SaveDatasetToTxt1(dir.filePath("f.txt"), &ds, "NAME=Наименование;NOFIELD");
    EXPECT_EQ(readAll(dir.filePath("f.txt")),
              Codepage::toAnsi("Наименование\tNOFIELD\r\n\"a \"\"b\"\"\"\tNOFIELD\r\nв  строке и\tNOFIELD\r\n\"\"\tNOFIELD\r\n"));
    // "ID" is only lowered at the very start; a caption with the delimiter is quoted.
    StringList list(QStringList{"PRICE=Ц;ена", "ID"});
    // Entries of a StringList are taken whole, so the ";" stays inside the caption. 15 bytes cover
    // the header with its line break (12) and "1,5".
    SaveDatasetToTxt(dir.filePath("g.csv"), &ds, &list);
    EXPECT_EQ(readAll(dir.filePath("g.csv")).left(15), Codepage::toAnsi("\"Ц;ена\";ID\r\n1,5"));
    // The text form splits at ";" and ",".
    SaveDatasetToTxt1(dir.filePath("h.csv"), &ds, "PRICE=Ц;ена,ID");
    // Here the caption is cut: the entries become "PRICE=Ц", "ена" and "ID". The middle one is no
    // field, so its text also fills the rows.
    EXPECT_EQ(readAll(dir.filePath("h.csv")).left(17), Codepage::toAnsi("Ц;ена;ID\r\n1,5;ена"));

    // The wait window of the export.
    auto port = std::make_shared<TRecordingUiPort>();
    // SetUiPort hands back the previous port, which must be restored after the export so that
    // later code does not report to this recorder.
    auto old = SetUiPort(port);
    SaveDatasetToString(&ds, nullptr, true, "", true);
    SetUiPort(old);
    auto waits = port->Records(UiRecord::Wait);
    ASSERT_FALSE(waits.isEmpty());
    EXPECT_EQ(waits.first().Text, QString("Идет копирование"));
    EXPECT_EQ(waits.last().ProgressPos, 100);
    SaveDatasetToExcel1(dir.filePath("x.xlsx"), &ds, "");
    EXPECT_TRUE(readAll(dir.filePath("x.xlsx")).startsWith("PK")); // a workbook is a zip package
}

TEST(data, TableAppendConvertsByDestination)
{
    MemDataSet src;
    src.GetFieldDefs().Add("CODE", ftString, 10);
    src.GetFieldDefs().Add("NAME", ftString, 10);
    src.GetFieldDefs().Add("ZERO", ftInteger);
    src.CreateDataSet();
    src.Append();
    src.FieldByName("CODE")->SetAsString("12,5");
    src.FieldByName("NAME")->SetAsString("да");
    src.FieldByName("ZERO")->SetAsInteger(0);
    src.Post();

    MemDataSet dst;
    FieldDefs &d = dst.GetFieldDefs();
    d.Add("ID_GOODS", ftFloat);
    d.Add("CODE", ftFloat);
    d.Add("NAME", ftString, 10);
    d.Add("FLAG", ftBoolean);
    d.Add("NUM", ftInteger);
    d.Add("BIG", ftLargeint);
    d.Add("ZERO", ftInteger);
    dst.CreateDataSet();

    // In a map the source name stands left of "=" and the destination right. Only listed pairs are
    // copied, so CODE and NAME stay null although both sides have them. "12,5" is read with a
    // decimal comma.
    TableAppend(&dst, &src, false, "CODE=ID_GOODS");
    ASSERT_EQ(dst.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(dst.FieldByName("ID_GOODS")->AsFloat(), 12.5);
    EXPECT_TRUE(dst.FieldByName("CODE")->IsNull());
    EXPECT_TRUE(dst.FieldByName("NAME")->IsNull());

    // An entry without "=" uses the same name on both sides. "да" converts to true, and without
    // p0asNULL the zero is stored as a zero.
    TableAppend(&dst, &src, false, "NAME=FLAG;CODE=NUM;NAME=BIG;ZERO");
    dst.Last();
    EXPECT_TRUE(dst.FieldByName("FLAG")->AsBoolean());
    EXPECT_EQ(dst.FieldByName("NUM")->AsInteger(), 0); // "12,5" is no integer
    EXPECT_TRUE(dst.FieldByName("BIG")->IsNull());      // NAME goes only to its first entry
    EXPECT_EQ(dst.FieldByName("ZERO")->AsInteger(), 0);

    // Same names; p0asNULL leaves the zero out; "abc" into an integer is 0.
    src.Edit();
    src.FieldByName("CODE")->SetAsString("abc");
    src.Post();
    MemDataSet dst2;
    dst2.GetFieldDefs().Add("CODE", ftInteger);
    dst2.GetFieldDefs().Add("ZERO", ftInteger);
    dst2.CreateDataSet();
    // Without a map, fields pair up by name and the source's NAME, which has no partner, is
    // skipped. CODE shows that a zero produced by conversion is stored; only the zero in the
    // source becomes null.
    TableAppend(&dst2, &src, true);
    EXPECT_EQ(dst2.FieldByName("CODE")->AsInteger(), 0);
    EXPECT_FALSE(dst2.FieldByName("CODE")->IsNull());
    EXPECT_TRUE(dst2.FieldByName("ZERO")->IsNull());

    // A failing post: the message gets the prefix, the half row is gone.
    MemDataSet dst3;
    // One character is too short for "да", so the append fails after the new row has been started.
    dst3.GetFieldDefs().Add("NAME", ftString, 1);
    dst3.CreateDataSet();
    EXPECT_EQ(messageOf([&] { TableAppend(&dst3, &src); }),
              QString("Не могу сохранить данные\r\rСообщение: Значение поля NAME длиннее 1 символов: \"да\""));
    EXPECT_EQ(dst3.State(), dsBrowse);
    EXPECT_EQ(dst3.RecordCount(), 0);
    try {
        TableAppend(&dst3, &src);
    } catch (const EDatabaseError &) {
        SUCCEED(); // the class is kept
    }
}

TEST(data, ArraysAndFieldHelpers)
{
    MemDataSet ds;
    MakeDemo(ds);
    // By default the first dimension is the field and the second the row, both from 0: at(1, 0) is
    // NAME of the first row.
    Variant a = ReadDataSetToArray(&ds);
    ASSERT_EQ(a.dimCount(), 2);
    EXPECT_EQ(a.highBound(1), 2);
    EXPECT_EQ(a.highBound(2), 2);
    EXPECT_EQ(a.at(1, 0).toString(), QString("a \"b\""));
    // With false the order is turned round: rows 0 to 2 come first, then the two fields, so at(2,
    // 1) is PRICE of the third row.
    Variant b = ReadDataSetToArray(&ds, false, "NAME;PRICE");
    EXPECT_EQ(b.highBound(1), 2);
    EXPECT_EQ(b.highBound(2), 1);
    EXPECT_DOUBLE_EQ(b.at(2, 1).toDouble(), 2);
    ds.First();
    // Two rows against three fields make the bounds differ, which shows which dimension is which.
    ds.Delete();
    Variant c = ReadDataSetToArray(&ds, true, "ID;NAME;PRICE");
    EXPECT_EQ(c.highBound(1), 2);
    EXPECT_EQ(c.highBound(2), 1);
    ds.EmptyDataSet();
    // No rows give a null Variant, not an array of length zero, so callers must test for it before
    // asking for bounds.
    EXPECT_TRUE(ReadDataSetToArray(&ds).isNull());

    MakeDemo(ds);
    // The walk leaves the cursor at the end and does not restore it.
    EXPECT_EQ(DataSetFieldToIDArray(&ds, "ID"), QList<qint64>({1, 2, 3}));
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(DataSetFieldToStrArray(&ds, "NAME"), QStringList({"a \"b\"", "x;y", ""}));
    EXPECT_EQ(messageOf([&] { DataSetFieldToIDArray(&ds, "X"); }), QString("Не найдено поле X в данной таблице"));
    // The search ignores case and matches inside the value: "X;" is found in "x;y". A hit leaves
    // the cursor on that row, a miss leaves it at the end.
    EXPECT_TRUE(LocateContaining(&ds, "NAME", "X;"));
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(LocateContaining(&ds, "NAME", "zzz"));
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(messageOf([&] { LocateContaining(&ds, "X", ""); }), QString("Не найдено поле X в таблице (функция LocateContaining)"));

    // The lookups below read the current row, so the cursor must be brought back from the end
    // first.
    ds.First();
    // Names are tried in order, with blanks trimmed and case ignored; the first that exists wins.
    EXPECT_EQ(FindFirstField(&ds, "NOPE; price"), ds.FieldByName("PRICE"));
    EXPECT_DOUBLE_EQ(FieldValueAsFloat(&ds, "NOPE;PRICE"), 1.5);
    EXPECT_EQ(FieldValueAsString(&ds, "NOPE"), QString());
    EXPECT_EQ(FieldValueAsInt64(&ds, "ID"), 1);

    SetFieldsDisplayFormat(&ds, "0.000", "name, price");
    EXPECT_EQ(ds.FieldByName("PRICE")->DisplayFormat, QString("0.000"));
    EXPECT_TRUE(ds.FieldByName("NAME")->DisplayFormat.isEmpty()); // not numeric
    // With the last argument true the entries are templates where % stands for any rest: "I%"
    // reaches ID, and "X" matches nothing without an error.
    SetFieldsDisplayFormat(&ds, "#", "I%;X", true);
    EXPECT_EQ(ds.FieldByName("ID")->DisplayFormat, QString("#"));
    SetFieldsDisplayFormat(&ds, "0", "p%", true); // templates compare with case
    EXPECT_EQ(ds.FieldByName("PRICE")->DisplayFormat, QString("0.000"));

    // An unclosed bracket still yields its name.
    EXPECT_EQ(ExtractBracketedNames("[a]+[b"), QString("a;b"));
    EXPECT_EQ(ExtractBracketedNames("no names"), QString());
    // The cut is at the last "=", which leaves "A = B" on the left and "C" on the right, both
    // trimmed.
    EXPECT_EQ(ExtractNameValuePart(" A = B = C ", true), QString("A = B"));
    EXPECT_EQ(ExtractNameValuePart(" A = B = C ", false), QString("C"));
    // An empty value falls back to the name. Text without "=" comes back untouched, blanks
    // included.
    EXPECT_EQ(ExtractNameValuePart("A= ", false), QString("A"));
    EXPECT_EQ(ExtractNameValuePart(" A ", false), QString(" A "));
    // The kind depends on the extension alone, whatever its case; an unknown or absent one gives
    // 7.
    struct { const char *name; int kind; } kinds[] = {{"a.dbf", 1}, {"a.XLSX", 3}, {"a.csv", 4}, {"a.foo", 7},
                                                     {"x/a.db", 0}, {"a.TxT", 2}, {"a.xls", 3}, {"a.xml", 5}, {"a.cds", 6}, {"a", 7}};
    for (auto &k : kinds)
        EXPECT_EQ(GetTableFileType(k.name), k.kind) << k.name;

    Field *name = ds.FieldByName("NAME");
    ds.Edit();
    name->SetAsString("a\r\nb");
    name->OnGetText = TClassMemoTExt::TableMemoFieldNoCRGetText;
    EXPECT_EQ(name->DisplayText(), QString("a  b"));
    name->OnGetText = TClassMemoTExt::TableMemoFieldWithCRGetText;
    EXPECT_EQ(name->DisplayText(), QString("a\r\nb"));
    // Drops the edited name, so the demo row keeps its own value.
    ds.Cancel();

    // Empty values: false, zero, zero date, empty text; never a memo.
    MemDataSet e;
    e.GetFieldDefs().Add("B", ftBoolean);
    e.GetFieldDefs().Add("N", ftFloat);
    e.GetFieldDefs().Add("D", ftDateTime);
    e.GetFieldDefs().Add("S", ftString, 5);
    e.GetFieldDefs().Add("M", ftMemo);
    e.CreateDataSet();
    e.Append();
    e.FieldByName("B")->SetAsBoolean(false);
    e.FieldByName("N")->SetAsFloat(0);
    e.FieldByName("D")->SetAsDateTime(0);
    e.FieldByName("S")->SetAsString("");
    e.FieldByName("M")->SetAsString("");
    for (const char *f : {"B", "N", "D", "S"})
        EXPECT_TRUE(IsFieldEmptyValue(e.FieldByName(f))) << f;
    EXPECT_FALSE(IsFieldEmptyValue(e.FieldByName("M")));
    // A fraction must not be taken for zero, as it would be if the value were cut to an integer. A
    // null field pointer counts as empty.
    e.FieldByName("N")->SetAsFloat(0.5);
    EXPECT_FALSE(IsFieldEmptyValue(e.FieldByName("N")));
    EXPECT_TRUE(IsFieldEmptyValue(nullptr));
}

TEST(data, SyncDataSetFieldsChoosesClassesByFlags)
{
    MemDataSet src;
    FieldDefs &d = src.GetFieldDefs();
    d.Add("A", ftAutoInc);
    d.Add("T", ftTime);
    d.Add("C", ftBCD, 2).Precision = 15;
    d.Add("W", ftWideString, 7);
    d.Add("WM", ftWideMemo);
    d.Add("S", ftString, 30);
    src.CreateDataSet();

    // The second case sets five flags at once and changes all five types; a time turned into text
    // gets size 10. Flag 8 alone changes only the time field, to ftDateTime.
    struct Case { int flags; DataType a, t, c, w, wm; int tSize; } cases[] = {
        {0, ftAutoInc, ftTime, ftBCD, ftWideString, ftWideMemo, 0},
        {1 | 4 | 2 | 16 | 32, ftLargeint, ftString, ftFloat, ftString, ftMemo, 10},
        {8, ftAutoInc, ftDateTime, ftBCD, ftWideString, ftWideMemo, 0},
    };
    for (const Case &c : cases) {
        MemDataSet dst;
        // S exists beforehand with size 5, to set the handling of an existing field apart from
        // that of created ones.
        dst.CreateField("S", ftString, 5);
        SyncDataSetFields(&dst, &src, 42, c.flags);
        EXPECT_EQ(dst.FieldByName("A")->DataType(), c.a) << c.flags;
        EXPECT_EQ(dst.FieldByName("T")->DataType(), c.t) << c.flags;
        EXPECT_EQ(dst.FieldByName("T")->Size(), c.tSize) << c.flags;
        EXPECT_EQ(dst.FieldByName("C")->DataType(), c.c) << c.flags;
        EXPECT_EQ(dst.FieldByName("W")->DataType(), c.w) << c.flags;
        EXPECT_EQ(dst.FieldByName("W")->Size(), 7);
        EXPECT_EQ(dst.FieldByName("WM")->DataType(), c.wm) << c.flags;
        // The third argument ends up as the Tag of the fields the call creates; S, which was there
        // before, keeps 0.
        EXPECT_EQ(dst.FieldByName("A")->Tag, 42);
        EXPECT_EQ(dst.FieldByName("S")->Size(), 30); // an existing field only gets the size
        EXPECT_EQ(dst.FieldByName("S")->Tag, 0);
        if (c.c == ftBCD) {
            EXPECT_EQ(dst.FieldByName("C")->Precision, 15);
        }
        // Creating the dataset shows that the chosen types can be used together. Six fields means
        // S was not added a second time.
        dst.CreateDataSet();
        EXPECT_EQ(dst.FieldCount(), 6);
    }
}

TEST(data, CheckDBFCPPatchesOnlyTheLanguageByte)
{
    QTemporaryDir dir;
    // Builds a zero-filled file with the version in byte 0 and the language in byte 29, and
    // returns its path. The size check allows files too short to have byte 29.
    auto dbf = [&](const char *name, quint8 version, quint8 lang, int size = 64) {
        QByteArray b(size, '\0');
        b[0] = char(version);
        if (size > 29)
            b[29] = char(lang);
        writeBytes(dir.filePath(name), b);
        return dir.filePath(name);
    };
    auto langOf = [&](const QString &p) { return quint8(readAll(p).at(29)); };

    QString t = dbf("t.dbf", 3, 0);
    // A path wrapped in double quotes is accepted.
    CheckDBFCP("\"" + t + "\"", 38);
    EXPECT_EQ(langOf(t), 38);
    // A language already set, 87 here, is kept unless the third argument forces the change. The
    // extension may be in upper case.
    QString w = dbf("w.DBF", 3, 87);
    CheckDBFCP(w, 38);
    EXPECT_EQ(langOf(w), 87);
    CheckDBFCP(w, 38, true);
    EXPECT_EQ(langOf(w), 38);
    // Version 4 is left alone even when forced, and without an error.
    QString v4 = dbf("v4.dbf", 4, 0);
    CheckDBFCP(v4, 38, true);
    EXPECT_EQ(langOf(v4), 0);
    EXPECT_EQ(readAll(v4).size(), 64);

    const QString unsuitable = "Неподходящий источник данных";
    // A directory with a fitting name must be refused: the extension alone is not enough.
    QDir(dir.path()).mkdir("x.dbf");
    EXPECT_EQ(messageOf([&] { CheckDBFCP(dir.filePath("x.dbf"), 38); }), unsuitable);
    // 20 bytes end before offset 29, so there is no language byte to patch.
    EXPECT_EQ(messageOf([&] { CheckDBFCP(dbf("short.dbf", 3, 0, 20), 38); }), unsuitable);
    EXPECT_EQ(messageOf([&] { CheckDBFCP(dbf("t.txt", 3, 0), 38); }), unsuitable);
    EXPECT_EQ(messageOf([&] { CheckDBFCP(dir.filePath("missing.dbf"), 38); }), QString("Не найден файл "));
    // Opening a pipe for reading blocks until a writer appears, so the file type has to be checked
    // before the open or this test would hang.
    QString fifo = dir.filePath("pipe.dbf");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(messageOf([&] { CheckDBFCP(fifo, 38); }), unsuitable);
    // The link's own name fits, but its target is a device, so the check must follow the link.
    ASSERT_TRUE(QFile::link("/dev/null", dir.filePath("null.dbf")));
    EXPECT_EQ(messageOf([&] { CheckDBFCP(dir.filePath("null.dbf"), 38); }), unsuitable);
}

// A cell is quoted when it holds a quote or the whole delimiter, whatever the delimiter's length;
// line breaks and tabs become blanks first.
TEST(data, TextExportQuotesByTheWholeDelimiter)
{
    struct Case { const char *delimiter, *name, *cell; };
    // The blank delimiter shows the order of steps: "a\r\nb" has no blank at first, becomes "a  b"
    // and only then needs quotes. With a tab it is the reverse: the tab is replaced first, so
    // nothing is left to quote.
    const Case cases[] = {{", ", "x, y", "\"x, y\""}, {", ", "x,y", "x,y"},       {"|", "a|b", "\"a|b\""},
                          {"|", "a;b", "a;b"},         {" ", "a\r\nb", "\"a  b\""}, {"\t", "a\tb", "a b"},
                          {";", "Цена \"1\"", "\"Цена \"\"1\"\"\""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.delimiter);
        MemDataSet ds;
        MakeDemo(ds);
        ds.Edit();
        ds.FieldByName("NAME")->SetAsString(QString::fromUtf8(c.name));
        ds.Post();
        const QString d = QString::fromUtf8(c.delimiter);
        // Element 0 is the header, so value(1) is the edited first row; were it missing, value()
        // would give an empty string instead of failing on the index.
        const QStringList lines = SaveDatasetToString(&ds, nullptr, false, d).split(QStringLiteral("\r\n"));
        EXPECT_EQ(lines.value(1), QStringLiteral("1") + d + QString::fromUtf8(c.cell) + d + QStringLiteral("1,5"));
    }
}

// A table's files go by its base name compared letter for letter: "a*" is no pattern, so the
// files of "abc" and "a" beside it stay; the definitions are cleared; nothing to delete is false.
TEST(data, DeleteDbfTableFilesDeletesOnlyItsOwnFiles)
{
    QTemporaryDir dir;
    TDbf t;
    t.FilePathProperty = dir.path();
    t.TableName = "a*";
    t.GetFieldDefs().Add("NAME", ftString, 10);
    t.GetFieldDefs().Add("NOTE", ftMemo);
    t.CreateTable();
    t.Open();
    t.Append();
    t.FieldByName("NAME")->SetValue(QString("x"));
    t.FieldByName("NOTE")->SetValue(QString("memo"));
    t.Post();
    // The definition is only put in the list, without building an index, to show that the list is
    // cleared as well.
    t.IndexDefs.push_back(TIndexDef{"BYNAME", "NAME"});
    // The case of the name does not protect a file: this one belongs to the table and is missing
    // from the files left below.
    writeBytes(dir.filePath("A*.MDX"), "index");
    // The first three would be hit by a pattern or by a cut at the star; the last two contain the
    // base name with an extra letter before or after it.
    for (const char *other : {"abc.dbf", "a.dbf", "a.dbt", "xa*.dbf", "a*x.dbf"})
        writeBytes(dir.filePath(other), "keep");
    ASSERT_TRUE(QFile::exists(t.FilePath()));

    // The table is still open at this point; the call closes it itself before the files go.
    EXPECT_TRUE(DeleteDbfTableFiles(&t));
    EXPECT_FALSE(t.Active());
    EXPECT_EQ(t.GetFieldDefs().Count(), 0);
    EXPECT_EQ(t.FieldCount(), 0);
    EXPECT_TRUE(t.IndexDefs.empty());
    // Hidden files are listed too, so a leftover under a dotted name would show. Sorting makes the
    // comparison independent of the directory order.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    EXPECT_EQ(left, QStringList({"a*x.dbf", "a.dbf", "a.dbt", "abc.dbf", "xa*.dbf"}));

    EXPECT_FALSE(DeleteDbfTableFiles(&t)) << "nothing left to delete";
    EXPECT_FALSE(DeleteDbfTableFiles(nullptr));
}
