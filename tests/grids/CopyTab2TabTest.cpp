// Saved variants in their three places, and the copy of rows through a field mapping.
#include "Codepage.h"
#include "CopyTab2Tab.h"
#include "DataSetLoading.h"
#include "DbFilesStore.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "IniFile.h"
#include "MemDataSet.h"
#include "PrivateProgramFolder.h"
#include "RecordingUiPort.h"
#include "ServiceRegistry.h"
#include "SettingsLinks.h"
#include "Tab2TabVariants.h"
#include "FibHelpers.h"
#include "TestDatabase.h"
#include "zvFiles.h"
#include "ThrowsWithText.h"
#include "QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A dataset of string fields with the rows given.
void ctFill(MemDataSet &ds, const QStringList &names, const std::vector<QStringList> &rows, ::DataType type = ftString)
{
    // String fields get 40 characters; other types are defined with size 0.
    for (const QString &n : names)
        ds.GetFieldDefs().Add(n, type, type == ftString ? 40 : 0);
    ds.CreateDataSet();
    for (const QStringList &r : rows) {
        ds.Append();
        // A row may be shorter than the field list, and its remaining fields stay unset; it must
        // not be longer.
        for (int i = 0; i < r.size(); ++i)
            ds.Fields(i)->SetAsString(r[i]);
        ds.Post();
    }
}

// Null is written as "-", which keeps it apart from an empty string. The cursor ends up past the
// last row.
QStringList ctValues(DataSet &ds, const QString &field)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << (ds.FieldByName(field)->IsNull() ? QStringLiteral("-") : ds.FieldByName(field)->AsString());
    return out;
}

QStringList ctTitles(const TCopyTab2TabModel &m)
{
    QStringList out;
    for (const Tab2TabRow &r : m.Rows)
        out << r.Title;
    return out;
}

// The folder is made again after removal because writeLocal() opens files in it, and opening a
// file does not create its folder.
void ctClearDir(const QString &dir)
{
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
}
} // namespace

// The tests replace process-wide state: the UI port, both dialog callbacks, the shared folder and
// the files service. SetUp() starts from a known state and TearDown() undoes it, so that nothing
// reaches the next test.
class grids_Tab2Tab : public DbTest
{
protected:
    std::shared_ptr<TRecordingUiPort> port;
    std::shared_ptr<IUiPort> oldPort;
    QTemporaryDir shared;
    void SetUp() override
    {
        DbTest::SetUp();
        UsePrivateProgramFolder();
        // The texts and expected values here are in Russian form, such as "1,5" and "31.12.2024".
        SetProcessFormatSettings(RussianFormatSettings());
        port = std::make_shared<TRecordingUiPort>();
        oldPort = SetUiPort(port);
        ctClearDir(Tab2TabLocalDir());
        SetTab2TabSharedDir(QString());
        // Tests put a callback here in place of the dialog: it edits the model as a user would and
        // returns true to accept or false to cancel.
        SetCopyTab2TabDialog(nullptr);
        SetTab2TabPlaceDialog(nullptr);
    }
    void TearDown() override
    {
        SetCopyTab2TabDialog(nullptr);
        SetTab2TabPlaceDialog(nullptr);
        // The store registered by a test is built on db(), so it is withdrawn before
        // DbTest::TearDown() runs.
        ServiceRegistry::instance().Unregister<IDBFilesInterface>();
        SetTab2TabSharedDir(QString());
        SetUiPort(oldPort);
        DbTest::TearDown();
    }
    // The name is appended straight to Tab2TabLocalDir(), which therefore has to end with a
    // separator. The file is closed when f goes out of scope.
    void writeLocal(const QString &name, const QByteArray &text)
    {
        QFile f(Tab2TabLocalDir() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST_F(grids_Tab2Tab, VariantsOfTheThreePlacesAreListedWithTheirMarkers)
{
    MemIniFile ini;
    ini.WriteString("FIELDS", "Цена", "PRICE");
    SaveTab2TabVariant("local", Tab2TabPlace::Local, ini);
    // no shared folder: no common place
    EXPECT_EQ(ListTab2TabVariants(), QStringList{"local"});
    EXPECT_TRUE(ThrowsWithText([&] { SaveTab2TabVariant("c", Tab2TabPlace::Common, ini); }, QStringLiteral("Не указан общий каталог вариантов")));

    SetTab2TabSharedDir(shared.path());
    SaveTab2TabVariant("common", Tab2TabPlace::Common, ini);
    auto store = std::make_shared<DbFilesStore>(db());
    RegisterService<IDBFilesInterface>(store);
    // The return value is the name as the list shows it, marker included. That is the form reading
    // and deleting expect, since the marker tells the place.
    EXPECT_EQ(SaveTab2TabVariant("base", Tab2TabPlace::Database, ini), QStringLiteral("base -(база)"));
    EXPECT_EQ(ListTab2TabVariants(), (QStringList{"base -(база)", "common -(общ)", "local"}));
    // The common place is a Tab2Tab subfolder of the shared folder, and the file itself carries no
    // marker in its name.
    EXPECT_TRUE(QFile::exists(shared.path() + "/Tab2Tab/common.ini"));

    // each reads back from its place; the store's copy is packed
    for (const QString &name : ListTab2TabVariants()) {
        SCOPED_TRACE(name.toStdString());
        StringList lines;
        ASSERT_TRUE(ReadTab2TabVariant(&lines, name));
        // Only the lines of the FIELDS section come back, without the section header.
        EXPECT_EQ(lines.Text(), QStringLiteral("Цена=PRICE\r\n"));
    }
    EXPECT_EQ(fib::FIBQueryValueDB("select packed_type from db_files where filename = :f", {Variant("Tab2Tab\\base.ini")}, db())
                  .toInt(),
              2);
    EXPECT_TRUE(DeleteTab2TabVariant("base -(база)"));
    StringList none;
    EXPECT_FALSE(ReadTab2TabVariant(&none, "base -(база)"));
    // A null destination or an empty name gives false, not an exception.
    EXPECT_FALSE(ReadTab2TabVariant(nullptr, "local"));
    EXPECT_FALSE(ReadTab2TabVariant(&none, ""));
}

TEST_F(grids_Tab2Tab, OldFilesAreConvertedAndUnsafeNamesRefused)
{
    // The old format is a file without extension or section header, in code page 1251.
    writeLocal("old", Codepage::fromUnicode(QStringLiteral("Код=CODE\r\nИмя=NAME\r\n"), Codepage::Cp1251));
    // The listing itself does the conversion, so it has to come before the file checks below:
    // "old" disappears and "old.ini" takes its place, while the listed name stays the same.
    EXPECT_EQ(ListTab2TabVariants(), QStringList{"old"});
    EXPECT_FALSE(QFile::exists(Tab2TabLocalDir() + "old"));
    QFile f(Tab2TabLocalDir() + "old.ini");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("[FIELDS]\r\n"));
    StringList lines;
    ASSERT_TRUE(ReadTab2TabVariant(&lines, "old"));
    EXPECT_EQ(lines.Values("Имя"), "NAME");

    // Going up with either slash, a subfolder, a drive letter, and a path hidden before a place
    // marker: each must raise an exception, not merely return false.
    for (const char *bad : {"..\\x", "../x", "a/b", "c:x", "x\\y -(общ)"}) {
        SCOPED_TRACE(bad);
        try {
            ReadTab2TabVariant(&lines, QString::fromUtf8(bad));
            ADD_FAILURE() << "accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Недопустимое имя варианта"));
        }
    }
}

TEST_F(grids_Tab2Tab, TheDestinationListFollowsTheMappingsRules)
{
    MemDataSet src, dst;
    ctFill(src, {"A", "B", "C"}, {});
    // A hidden source field can't be mapped but can still be filtered by: B is missing from
    // SourceNames and present in FilterNames, which also begins with an empty entry for no filter.
    src.FieldByName("B")->Visible = false;
    ctFill(dst, {"PRICE", "NAME", "QTY"}, {});
    dst.FieldByName("QTY")->SetDisplayLabel("Количество");
    TCopyTab2TabModel m(&src);
    EXPECT_EQ(m.SourceNames, (QStringList{"A", "C"}));
    EXPECT_EQ(m.FilterNames, (QStringList{"", "A", "B", "C"}));
    struct Case
    {
        QStringList mappings;
        QStringList titles;
    };
    // A field without an entry keeps its display label, an entry with text renames it, and an
    // entry with an empty or blank text removes it. In the last case PRICE goes, NAME has no entry
    // and stays, and QTY is shown as "Кол".
    const Case cases[] = {{{}, {"PRICE", "NAME", "Количество"}},
                          {{"PRICE="}, {"NAME", "Количество"}},
                          {{"PRICE=Цена"}, {"Цена", "NAME", "Количество"}},
                          {{"PRICE=  ", "QTY=Кол"}, {"NAME", "Кол"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mappings.join(';').toStdString());
        StringList mappings(c.mappings);
        // The case without mappings passes a null pointer, which stands for no rules at all.
        m.SetDestination(&dst, c.mappings.isEmpty() ? nullptr : &mappings);
        EXPECT_EQ(ctTitles(m), c.titles);
    }
}

TEST_F(grids_Tab2Tab, ValuesAreConvertedByTheDestinationType)
{
    MemDataSet src, dst;
    // Every source value is text, so each conversion below starts from a string.
    ctFill(src, {"N", "D", "T", "F"},
           {{"да", "31.12.2024", "первая", "1,5"}, {" 12 ", "abc", "", "x"}, {"ИСТИНА", "", "третья", ""}});
    dst.GetFieldDefs().Add("NUM", ftInteger);
    dst.GetFieldDefs().Add("DAT", ftDate);
    dst.GetFieldDefs().Add("TXT", ftString, 20);
    dst.GetFieldDefs().Add("FLT", ftFloat);
    dst.CreateDataSet();
    SetCopyTab2TabDialog([](TCopyTab2TabModel &m) {
        // The first argument is the index of the destination row, here in field order NUM, DAT,
        // TXT, FLT; the second is the source field.
        m.SetMapping(0, "N");
        m.SetMapping(1, "D");
        m.SetMapping(2, "T");
        m.SetMapping(3, "F");
        return true;
    });
    ASSERT_TRUE(CopyTab2TabSimple(&src, &dst, nullptr, true));
    // "да" and "ИСТИНА" become 1, and the blanks around " 12 " are ignored.
    EXPECT_EQ(ctValues(dst, "NUM"), (QStringList{"1", "12", "1"}));
    // A text that is no date, like an empty one, becomes Null and does not stop the copy.
    EXPECT_EQ(ctValues(dst, "DAT"), (QStringList{"31.12.2024", "-", "-"}));
    EXPECT_EQ(ctValues(dst, "TXT"), (QStringList{"первая", "-", "третья"}));
    // If the row isn't found the expression gives 0, so the check fails instead of reading a wrong
    // record.
    EXPECT_DOUBLE_EQ(dst.Locate("TXT", Variant("первая")) ? dst.FieldByName("FLT")->AsFloat() : 0, 1.5);
    // without ClearBefore the rows are appended after those present
    ASSERT_TRUE(CopyTab2TabSimple(&src, &dst, nullptr, false));
    EXPECT_EQ(dst.RecordCount(), 6);
}

// A price list read from its delimited file, its quantity column copied into 64-bit and 32-bit
// integer fields: large numbers and barcodes keep every digit; a text that is no whole number
// (hexadecimal, units after the number) or one the field cannot hold fails the copy naming the
// row and the column, and the rows appended so far are taken back.
TEST_F(grids_Tab2Tab, IntegersKeepTheir64BitsAndATextThatIsNoNumberIsRefused)
{
    QTemporaryDir dir;
    // The same file is rewritten for each case, so it is opened with Truncate, and it is closed
    // before ReadTXT() opens it by name.
    auto read = [&](MemDataSet &src, const QByteArray &rows) {
        const QString file = dir.filePath(QStringLiteral("price.csv"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The literal is split after the byte order mark because the "c" of "code" is a
        // hexadecimal digit and would otherwise be taken into the last \x escape.
        f.write("\xEF\xBB\xBF" "code;name;price;qty;date\r\n" + rows);
        f.close();
        ASSERT_TRUE(ReadTXT(&src, file, QStringLiteral(";")));
    };
    auto copy = [&](MemDataSet &src, MemDataSet &dst) {
        port->Clear();
        // A failed copy shows the dialog again. The counter accepts the first showing and cancels
        // the second, without which a refused text would be tried endlessly. It lives in the
        // lambda, so every copy starts from 0.
        SetCopyTab2TabDialog([shown = 0](TCopyTab2TabModel &m) mutable {
            m.SetMapping(0, "qty");
            return ++shown == 1;
        });
        return CopyTab2TabSimple(&src, &dst, nullptr, true);
    };
    {
        MemDataSet src, dst;
        // 5000000000 needs more than 32 bits, -9223372036854775808 is the smallest 64-bit value,
        // and "5,00" passes as 5 because its fraction is zero.
        read(src, "1;A;1,5;5000000000;01.01.2027\r\n2;B;2;4600000000017;\r\n3;C;1;-9223372036854775808;\r\n4;D;1;5,00;\r\n");
        dst.GetFieldDefs().Add("QTY", ftLargeint);
        dst.CreateDataSet();
        ASSERT_TRUE(copy(src, dst));
        EXPECT_EQ(ctValues(dst, "QTY"), (QStringList{"5000000000", "4600000000017", "-9223372036854775808", "5"}));
    }
    struct Case
    {
        const char *what;
        ::DataType type;
        QByteArray rows;
        QString message;
    };
    // Rows are counted from 1 without the header line, so the second data line is "Строка 2".
    // 9223372036854775808 is one more than a 64-bit integer holds and counts as no whole number,
    // while 5000000000 is read correctly and fails only on the size of the field, hence the other
    // message.
    const Case cases[] = {
        {"hexadecimal", ftLargeint, "1;A;1;7;\r\n2;B;1;XCCCCCCCC;\r\n",
         QStringLiteral("Строка 2, столбец \"qty\": \"XCCCCCCCC\" не целое число")},
        {"units after the number", ftLargeint, "1;A;1;12 шт;\r\n", QStringLiteral("Строка 1, столбец \"qty\": \"12 шт\" не целое число")},
        {"a fraction", ftLargeint, "1;A;1;1,5;\r\n", QStringLiteral("Строка 1, столбец \"qty\": \"1,5\" не целое число")},
        {"beyond 64 bits", ftLargeint, "1;A;1;9223372036854775808;\r\n",
         QStringLiteral("Строка 1, столбец \"qty\": \"9223372036854775808\" не целое число")},
        {"beyond a 32-bit field", ftInteger, "1;A;1;1;\r\n2;B;1;5000000000;\r\n",
         QStringLiteral("Строка 2, столбец \"qty\": число 5000000000 не умещается в поле \"QTY\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemDataSet src, dst;
        read(src, c.rows);
        dst.GetFieldDefs().Add("QTY", c.type);
        dst.CreateDataSet();
        EXPECT_FALSE(copy(src, dst));
        // In the cases with two rows the first one is valid and was already appended, so 0 shows
        // that it was removed again.
        EXPECT_EQ(dst.RecordCount(), 0);
        ASSERT_EQ(port->Records(UiRecord::Message).size(), 1u);
        EXPECT_EQ(port->Records(UiRecord::Message)[0].Text, QStringLiteral("Ошибка\r") + c.message);
    }
}

TEST_F(grids_Tab2Tab, CancelLeavesTheDatasetsAsTheyWere)
{
    MemDataSet src, dst;
    ctFill(src, {"A"}, {{"1"}});
    ctFill(dst, {"A"}, {{"old"}});
    // This destination has its fields defined but is not open. The dialog is shown for it too, and
    // after the cancel it must be closed as before.
    MemDataSet closed;
    ctFill(closed, {"A"}, {});
    closed.Close();
    int shown = 0;
    SetCopyTab2TabDialog([&](TCopyTab2TabModel &) {
        ++shown;
        return false;
    });
    QString variant;
    EXPECT_FALSE(CopyTab2Tab(&src, &dst, nullptr, true, variant));
    EXPECT_FALSE(CopyTab2Tab(&src, &closed, nullptr, true, variant));
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(src.Active());
    EXPECT_FALSE(closed.Active());
    ASSERT_TRUE(dst.Active());
    EXPECT_EQ(ctValues(dst, "A"), QStringList{"old"});
    // Controls switched off for the copy must be switched on again on the way out through cancel
    // as well.
    EXPECT_FALSE(dst.ControlsDisabled());
    EXPECT_TRUE(ThrowsWithText([&] { CopyTab2TabSimple(nullptr, &dst, nullptr, true); }, QStringLiteral("Неподходящий источник данных")));
    EXPECT_TRUE(ThrowsWithText([&] { CopyTab2TabSimple(&src, nullptr, nullptr, true); }, QStringLiteral("Неподходящий приемник данных")));
}

TEST_F(grids_Tab2Tab, AChangedMappingIsSavedAfterTheQuestion)
{
    MemDataSet src, dst;
    ctFill(src, {"CODE", "NAME"}, {{"1", "Йод"}});
    ctFill(dst, {"K", "N"}, {});
    MemIniFile ini;
    // A section that the mapping does not use, to show that saving changes the FIELDS entries
    // without dropping the rest.
    ini.WriteString("common", "driver", "5");
    ini.WriteString("FIELDS", "K", "CODE");
    SaveTab2TabVariant("map", Tab2TabPlace::Local, ini);
    SetCopyTab2TabDialog([](TCopyTab2TabModel &m) {
        EXPECT_EQ(m.Rows[0].Source, "CODE"); // restored from the variant
        // Row 1 is the destination field N, which the stored variant leaves unmapped. This change
        // is what leads to the question about saving.
        m.SetMapping(1, "NAME");
        return true;
    });
    // The answer is queued before the copy because the question comes up while CopyTab2Tab() is
    // running.
    port->PushAnswer(1);
    QString variant = "map";
    ASSERT_TRUE(CopyTab2Tab(&src, &dst, nullptr, true, variant));
    EXPECT_EQ(variant, "map");
    ASSERT_EQ(port->Records(UiRecord::Confirm).size(), 1);
    EXPECT_EQ(port->Records(UiRecord::Confirm)[0].Text, QStringLiteral("Сохранить изменения в настройках полей?"));
    MemIniFile back;
    ASSERT_TRUE(LoadTab2TabVariant("map", back));
    EXPECT_EQ(back.ReadString("FIELDS", "N", ""), "NAME");
    EXPECT_EQ(back.ReadString("common", "driver", ""), "5"); // the import's section is kept
    EXPECT_EQ(ctValues(dst, "N"), QStringList{"Йод"});
}

TEST_F(grids_Tab2Tab, AFailedCopyLeavesTheDestinationAsBeforeAndReopensTheDialog)
{
    MemDataSet src, dst;
    ctFill(src, {"A"}, {{"1"}, {"2"}, {"3"}, {"4"}, {"5"}});
    ctFill(dst, {"A"}, {{"kept"}});
    int posted = 0;
    // The hook is set after ctFill(), so the "kept" row is not counted. Rows 1 and 2 go in and the
    // third post fails, leaving two rows to take back.
    dst.BeforePost = [&](DataSet &) {
        if (++posted == 3)
            throw Exception("сбой записи");
    };
    int shown = 0;
    SetCopyTab2TabDialog([&](TCopyTab2TabModel &m) {
        m.SetMapping(0, "A");
        return ++shown == 1;
    });
    // With clear false only the new rows must go; with clear true the removed "kept" row must also
    // come back.
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear);
        // The callbacks hold these counters by reference, so they are reset for each round;
        // otherwise the third post would not be hit again.
        shown = 0;
        posted = 0;
        port->Clear();
        EXPECT_FALSE(CopyTab2TabSimple(&src, &dst, nullptr, clear));
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(ctValues(dst, "A"), QStringList{"kept"});
        ASSERT_EQ(port->Records(UiRecord::Message).size(), 1);
        EXPECT_EQ(port->Records(UiRecord::Message)[0].Text, QStringLiteral("Ошибка\rсбой записи"));
    }
}

TEST_F(grids_Tab2Tab, TheMappingSelectionAndTheFilter)
{
    MemDataSet src;
    ctFill(src, {"CITY", "NAME"}, {{"Омск", "a"}, {"Томск", "b"}, {"Омск", "c"}, {"", "d"}});
    // An entry with "=" is shown by the text after it, one without by its own name.
    StringList targets(QStringList{"ID_GOODS=Товар", "PRICE"});
    StringList result;
    QString fname, fvalue, variant;
    SetCopyTab2TabDialog([](TCopyTab2TabModel &m) {
        EXPECT_EQ(ctTitles(m), (QStringList{"Товар", "PRICE"}));
        // Each city is offered once, after a leading empty entry; the row with an empty CITY adds
        // nothing more.
        EXPECT_EQ(m.FilterValues("CITY"), (QStringList{"", "Омск", "Томск"}));
        m.FilterName = "CITY";
        m.FilterValue = "Омск";
        m.ApplyFilter();
        EXPECT_EQ(m.Source()->RecordCount(), 2);
        // The value is compared as plain text, quote included. No CITY equals it, so the result is
        // empty and not a filter error.
        m.FilterValue = "x' or 1=1";
        m.ApplyFilter();
        EXPECT_EQ(m.Source()->RecordCount(), 0);
        m.FilterValue = "Омск";
        // PRICE is left unmapped and therefore gets no line in the result.
        m.SetMapping(0, "NAME");
        return true;
    });
    ASSERT_TRUE(SelectTab2TabMapping(&src, &targets, result, fname, fvalue, variant));
    EXPECT_EQ(result.Text(), QStringLiteral("ID_GOODS=NAME\r\n"));
    EXPECT_EQ(fname, "CITY");
    EXPECT_EQ(fvalue, "Омск");
}
