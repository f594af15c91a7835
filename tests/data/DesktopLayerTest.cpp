// The desktop-table layer against independent readers: dBase tables written at several levels
// and code pages read back by python3's dbfread, write-through of table posts, deletes and packs,
// refused values leaving the file byte-identical (cmp), Paradox tables with their primary index.
#include "DateTime.h"
#include "DbfTable.h"
#include "DbfWriter.h"
#include "DesktopTable.h"
#include "DesktopTestUtil.h"
#include "Exceptions.h"
#include "ParadoxTable.h"
#include "ThrowsWithText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace desktoptest;

namespace {

// Writes small dBase and Paradox tables, changes them through TTable or DbfWriter, and compares
// what a fresh reader then finds. MakeGoods() builds the common three-record DBF from rows made
// here, and DbfRead() gives them back as text lines that are compared with kGoodsSeen. Where a
// test needs another program, a separate DbfWriter or a second TTable changes the file behind the
// back of a table that is already open. Values follow the column order NAME, PRICE, QTY, MADE, OK,
// NOTE, CODE, SUM; an empty note becomes null, and sums are raw currency with four decimals, so
// 1234500 is 123.45.
std::vector<Variant> GoodsRow(const QString &name, double price, int qty, int y, int m, int d, const Variant &ok,
                              const QString &note, int code, qint64 sumRaw)
{
    return {Variant(name), Variant(price), Variant(qty), Variant::fromDateTime(dt::EncodeDate(y, m, d)), ok,
            note.isEmpty() ? Variant::null() : Variant(note), Variant(code), Variant(Currency::fromRaw(sumRaw))};
}

// Returns the path of a new table with three records: an ordinary one, one with extreme values and
// one mostly null. The writer is closed on return, so callers can open or replace the file at
// once. Many tests rely on these exact values, so a change here must be matched in kGoodsSeen.
QString MakeGoods(const QString &dir, const QString &name, int level, quint8 language)
{
    std::vector<DbfFieldSpec> specs = GoodsSpecs();
    // Index 5 is NOTE. A memo field at level 25 is 4 bytes wide; the other levels keep the width
    // from GoodsSpecs().
    if (level == 25)
        specs[5].Length = 4;
    const QString path = dir + QLatin1Char('/') + name;
    DbfWriter::Create(path, specs, {level, language});
    DbfWriter w(path);
    w.Append(GoodsRow(QStringLiteral("Аспирин УПСА"), 12.5, 42, 2024, 1, 31, Variant(true), QStringLiteral("Хранить в сухом месте"), -7, 1234500));
    // CODE gets the largest 32-bit integer, the empty note is stored as null, and the raw sum
    // -10000 reads back as -1.0000.
    w.Append(GoodsRow(QStringLiteral("Йод 5% р-р"), 0.01, 0, 1999, 12, 1, Variant(false), QString(), 2147483647, -10000));
    // Built by hand because GoodsRow() cannot pass null for the price, quantity or date. The memo
    // is 16 + 600 = 616 characters long.
    w.Append({Variant(QStringLiteral("Бинт")), Variant::null(), Variant::null(), Variant::null(), Variant::null(),
              Variant(QStringLiteral("Длинная заметка ") + QString(600, QChar(0x0436))), Variant(0), Variant(Currency::fromRaw(0))});
    return path;
}

// One line per record in the form DbfRead() returns: NAME=value pairs joined by bars, NULL for an
// empty value, and four decimals for PRICE and SUM.
const QStringList kGoodsSeen = {
    QStringLiteral("NAME=Аспирин УПСА|PRICE=12.5000|QTY=42|MADE=2024-01-31|OK=T|NOTE=Хранить в сухом месте|CODE=-7|SUM=123.4500"),
    QStringLiteral("NAME=Йод 5% р-р|PRICE=0.0100|QTY=0|MADE=1999-12-01|OK=F|NOTE=NULL|CODE=2147483647|SUM=-1.0000"),
    QStringLiteral("NAME=Бинт|PRICE=NULL|QTY=NULL|MADE=NULL|OK=NULL|NOTE=Длинная заметка ") + QString(600, QChar(0x0436))
        + QStringLiteral("|CODE=0|SUM=0.0000"),
};

} // namespace

TEST(data, DbfWriterLevelsAndCodePagesReadByDbfread)
{
    QTemporaryDir dir;
    // Level and language go into the writer, and version is the byte the header must then carry.
    // The two level 4 tables share 0x8B, so the version follows the level and not the language.
    struct Case
    {
        const char *file;
        int level;
        quint8 language;
        quint8 version;
    };
    const Case cases[] = {{"l4.dbf", 4, 0xC9, 0x8B}, {"l25.dbf", 25, 0xC9, 0x30}, {"dos.dbf", 4, 0x26, 0x8B}, {"l3.dbf", 3, 0xC9, 0x83}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = MakeGoods(dir.path(), QString::fromLatin1(c.file), c.level, c.language);
        const DbfTable::Header h = DbfTable::ReadHeader(path);
        EXPECT_EQ(h.Version, c.version);
        EXPECT_EQ(h.LanguageDriver, c.language);
        // The lines are joined so that one comparison covers the whole table and a failure prints
        // it in full.
        EXPECT_EQ(DbfRead(path).join(QLatin1Char(0x0A)).toStdString(), kGoodsSeen.join(QLatin1Char(0x0A)).toStdString());
        // our own reader gives the same values, memo included
        TTable t;
        t.TableName = path;
        t.Open();
        ASSERT_EQ(t.RecordCount(), 3);
        EXPECT_EQ(t.FieldByName("NAME")->AsString(), QStringLiteral("Аспирин УПСА"));
        EXPECT_EQ(t.FieldByName("NOTE")->AsString(), QStringLiteral("Хранить в сухом месте"));
        EXPECT_EQ(t.FieldByName("SUM")->AsCurrency().raw(), 1234500);
        t.Last();
        // The full 616 characters show that the long memo is not cut off.
        EXPECT_EQ(t.FieldByName("NOTE")->AsString().size(), 616);
    }
    // an unknown language byte and level 7 of a rewrite are refused
    EXPECT_TRUE(ThrowsWithText([&] { DbfWriter::Create(dir.filePath("bad.dbf"), GoodsSpecs(), {4, 0x99}); }, QStringLiteral("Таблица DBF повреждена: неизвестный байт драйвера языка 0x99")));
    EXPECT_TRUE(ThrowsWithText([&] { DbfWriter::Rewrite(dir.filePath("l4.dbf"), 7); }, QStringLiteral("Уровень 7 таблиц dBase не поддерживается в этой системе")));
}

TEST(data, DbfTablePostsWriteThroughAndRefusedValueLeavesFile)
{
    QTemporaryDir dir;
    const QString path = MakeGoods(dir.path(), QStringLiteral("goods.dbf"), 4, 0xC9);
    TTable t1;
    // The folder comes from DatabaseName, and with the dBase type the bare name goods finds
    // goods.dbf. The second table below names the same file by its full path.
    t1.DatabaseName = dir.path();
    t1.TableName = QStringLiteral("goods");
    t1.TableType = ttDBase;
    t1.Open();
    // Open() leaves the cursor on the first record, so this edits the aspirin row.
    t1.Edit();
    t1.FieldByName("NAME")->SetAsString(QStringLiteral("Анальгин"));
    t1.FieldByName("NOTE")->SetAsString(QStringLiteral("Новая заметка"));
    t1.Post();
    t1.Append();
    t1.FieldByName("NAME")->SetAsString(QStringLiteral("Новый товар"));
    t1.FieldByName("QTY")->SetAsInteger(5);
    t1.Post();

    // The first table is still open here, so whatever this one reads was written by the posts
    // themselves and not by a close.
    TTable t2;
    t2.TableName = path;
    t2.Open();
    ASSERT_EQ(t2.RecordCount(), 4);
    EXPECT_EQ(t2.FieldByName("NAME")->AsString(), QStringLiteral("Анальгин"));
    EXPECT_EQ(t2.FieldByName("NOTE")->AsString(), QStringLiteral("Новая заметка"));
    t2.Last();
    EXPECT_EQ(t2.FieldByName("NAME")->AsString(), QStringLiteral("Новый товар"));
    // The appended record goes to the end of the file: three from MakeGoods() plus one.
    EXPECT_EQ(t2.FileRecNo(), 4u);
    EXPECT_EQ(DbfRead(path).size(), 4);

    // A number too wide for N(5,0) is refused and the file stays byte for byte.
    QFile::copy(path, dir.filePath("before.dbf"));
    t1.First();
    t1.Edit();
    t1.FieldByName("QTY")->SetAsInteger(123456);
    try {
        t1.Post();
        FAIL() << "a too-wide number was written";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Значение не помещается в поле QTY"));
    }
    // The refused values are dropped before the files are compared, so the check also shows that
    // cancelling writes nothing.
    t1.Cancel();
    EXPECT_TRUE(SameBytes(path, dir.filePath("before.dbf")));

    // A delete marks the record; pack drops it: dbfread no longer sees it.
    t1.First();
    t1.Delete();
    // The record is only marked at this point, and dbfread leaves marked records out: 4 - 1 = 3.
    EXPECT_EQ(DbfRead(path).size(), 3);
    t1.Close();
    t1.PackTable();
    // The count in the header includes marked records, so 3 here proves that the record is really
    // gone from the file.
    EXPECT_EQ(DbfTable::ReadHeader(path).RecordCount, 3u);
    const QStringList seen = DbfRead(path);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("NAME=Йод")));
    // Zap empties it, the structure stays.
    t1.EmptyTable();
    EXPECT_TRUE(DbfRead(path).isEmpty());
    EXPECT_EQ(DbfTable::ReadHeader(path).Columns.size(), 8u);
}

TEST(data, DbfTableTellsItsOwnPostsFromAnotherProgramsChanges)
{
    QTemporaryDir dir;
    const QString path = MakeGoods(dir.path(), QStringLiteral("goods.dbf"), 4, 0xC9);
    TTable t;
    t.TableName = path;
    t.Open();
    t.Edit();
    t.FieldByName("QTY")->SetAsInteger(7);
    t.Post();
    EXPECT_FALSE(t.RefreshIfChanged()) << "its own post taken for another program's change";

    // another program appends a record
    {
        // This writer goes straight to the file without the open table knowing, and its scope ends
        // before the table is asked.
        DbfWriter other(path);
        other.Append(GoodsRow(QStringLiteral("Вата"), 3, 1, 2024, 2, 1, Variant(true), QString(), 1, 0));
    }
    EXPECT_TRUE(t.RefreshIfChanged());
    EXPECT_EQ(t.RecordCount(), 4);

    // another program replaces the table by a rename over it: re-read, and later posts reach the new file
    const QString fresh = MakeGoods(dir.path(), QStringLiteral("fresh.dbf"), 4, 0xC9);
    // The C function is used because QFile::rename does not replace an existing file. The path now
    // leads to a different file, and the table must notice this and not go on with the old one.
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_TRUE(t.RefreshIfChanged());
    // The new file has three records again, without the one appended above.
    ASSERT_EQ(t.RecordCount(), 3);
    t.First();
    t.Edit();
    t.FieldByName("NAME")->SetAsString(QStringLiteral("Анальгин"));
    t.Post();
    EXPECT_TRUE(DbfRead(path).value(0).startsWith(QStringLiteral("NAME=Анальгин|"))) << DbfRead(path).value(0).toStdString();
    EXPECT_FALSE(t.RefreshIfChanged());
}

// Another program's change made after the table was read is seen by the next refresh even when
// the table posted or deleted a record of its own in between (its own write stamps the file anew).
TEST(data, DbfTableSeesAnotherProgramsChangeMadeBeforeItsOwnWrite)
{
    // The steps run in this order: the table is opened, the other program writes, our table
    // writes, and the refresh must still report a change. If our own write simply recorded the new
    // file state as known, the earlier foreign change would be lost from view.
    struct Case
    {
        const char *what;
        // UpdateFields counts records from 1 and columns from 0, so (2, {{0, ...}}) changes NAME
        // in the second record.
        std::function<void(const QString &)> other; // what the other program does
        std::function<void(TTable &)> ours;          // then our own write
        // Starts from three: an update keeps 3, the foreign append makes 4, and our delete leaves
        // 2.
        int records;                                 // records seen after the refresh
    } cases[] = {
        {"an update, then our post", [](const QString &p) { DbfWriter(p).UpdateFields(2, {{0, Variant(QStringLiteral("Вата"))}}); },
         [](TTable &t) {
             // Our edit is on the first record while the other program touched the second or added
             // a new one, so the two changes do not meet in one record.
             t.First();
             t.Edit();
             t.FieldByName("QTY")->SetAsInteger(7);
             t.Post();
         },
         3},
        {"an append, then our post", [](const QString &p) { DbfWriter(p).Append(GoodsRow(QStringLiteral("Вата"), 3, 1, 2024, 2, 1, Variant(true), QString(), 1, 0)); },
         [](TTable &t) {
             t.First();
             t.Edit();
             t.FieldByName("QTY")->SetAsInteger(7);
             t.Post();
         },
         4},
        {"an update, then our delete", [](const QString &p) { DbfWriter(p).UpdateFields(2, {{0, Variant(QStringLiteral("Вата"))}}); },
         [](TTable &t) {
             // Deletes the third record, so the second one with the foreign name must survive.
             t.Last();
             t.Delete();
         },
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = MakeGoods(dir.path(), QStringLiteral("goods.dbf"), 4, 0xC9);
        TTable t;
        t.TableName = path;
        t.Open();
        c.other(path);
        c.ours(t);
        EXPECT_TRUE(t.RefreshIfChanged());
        ASSERT_EQ(t.RecordCount(), c.records);
        QStringList names;
        for (t.First(); !t.Eof(); t.Next())
            names << t.FieldByName("NAME")->AsString();
        // The name written by the other program must show up after the refresh in all three cases.
        EXPECT_TRUE(names.contains(QStringLiteral("Вата"))) << names.join(',').toStdString();
        // and afterwards the table's own writes are its own again
        t.First();
        t.Edit();
        t.FieldByName("QTY")->SetAsInteger(9);
        t.Post();
        EXPECT_FALSE(t.RefreshIfChanged());
    }
}

// A post writes the columns whose values the edit changed and only those: a column set to the
// value it held and the columns only read keep what another program wrote there meanwhile.
TEST(data, DbfTablePostWritesOnlyTheColumnsItChanged)
{
    QTemporaryDir dir;
    const QString path = MakeGoods(dir.path(), QStringLiteral("goods.dbf"), 4, 0xC9);
    TTable t;
    t.TableName = path;
    t.Open();
    {
        DbfWriter other(path);
        // Changes NAME and CODE in the first record after the table has read it, so the table now
        // holds old values for both.
        other.UpdateFields(1, {{0, Variant(QStringLiteral("Аспирин"))}, {6, Variant(8)}});
    }
    t.Edit();
    // This is the value the table already holds, so it does not count as a change and the foreign
    // name stays in the file.
    t.FieldByName("NAME")->SetAsString(QStringLiteral("Аспирин УПСА"));
    t.FieldByName("QTY")->SetAsInteger(43);
    // The table still shows its old -7 although the file has 8; reading the field must not cause
    // it to be written back.
    EXPECT_EQ(t.FieldByName("CODE")->AsInteger(), -7);
    t.Post();
    // QTY is the only column that comes from our post (42 became 43); NAME and CODE are the other
    // program's.
    EXPECT_EQ(DbfRead(path).value(0), QStringLiteral("NAME=Аспирин|PRICE=12.5000|QTY=43|MADE=2024-01-31|OK=T|NOTE=Хранить в "
                                                     "сухом месте|CODE=8|SUM=123.4500"));
    // The post does not re-read the record, so the table goes on showing its own name while the
    // file has another.
    EXPECT_EQ(t.FieldByName("NAME")->AsString(), QStringLiteral("Аспирин УПСА"));
    EXPECT_EQ(t.FieldByName("QTY")->AsInteger(), 43);
}

// Changed columns that follow one another in the record may go out together; a column between
// two changed ones that the edit left alone keeps what another program wrote there meanwhile,
// whatever the order the changed values come in.
TEST(data, DbfTablePostOfSeveralColumnsKeepsTheColumnsBetweenThem)
{
    using Edits = std::vector<std::pair<const char *, Variant>>;
    struct Case
    {
        const char *what;
        // Column numbers from 0, as UpdateFields takes them. In the first case the other program
        // sets QTY (2) to 8 while we change PRICE (1) and MADE (3); one write from 1 through 3
        // would put the old 42 back.
        std::vector<std::pair<int, Variant>> other; // what another program writes into the record first
        // Fields by name, in the order they are set. The memo case sets CODE, NOTE and OK, which
        // are columns 6, 5 and 4, so they form one run only once they are sorted.
        Edits ours;                                 // then our post
        const char *seen;                           // the record as dbfread sees it afterwards
    } cases[] = {
        {"two columns around another program's one", {{2, Variant(8)}},
         {{"PRICE", Variant(13.75)}, {"MADE", Variant::fromDateTime(dt::EncodeDate(2024, 2, 29))}},
         "NAME=Аспирин УПСА|PRICE=13.7500|QTY=8|MADE=2024-02-29|OK=T|NOTE=Хранить в сухом месте|CODE=-7|SUM=123.4500"},
        {"a run of four columns, another program's after it", {{6, Variant(5)}},
         {{"PRICE", Variant(1.0)}, {"QTY", Variant(3)}, {"MADE", Variant::fromDateTime(dt::EncodeDate(2023, 5, 1))}, {"OK", Variant(false)}},
         "NAME=Аспирин УПСА|PRICE=1.0000|QTY=3|MADE=2023-05-01|OK=F|NOTE=Хранить в сухом месте|CODE=5|SUM=123.4500"},
        {"the first and the last column, set in reverse order", {{1, Variant(99.99)}},
         {{"SUM", Variant(Currency::fromRaw(5000))}, {"NAME", Variant(QStringLiteral("Анальгин"))}},
         "NAME=Анальгин|PRICE=99.9900|QTY=42|MADE=2024-01-31|OK=T|NOTE=Хранить в сухом месте|CODE=-7|SUM=0.5000"},
        {"a memo inside a run", {{2, Variant(8)}},
         {{"CODE", Variant(11)}, {"NOTE", Variant(QStringLiteral("Новая заметка"))}, {"OK", Variant(false)}},
         "NAME=Аспирин УПСА|PRICE=12.5000|QTY=8|MADE=2024-01-31|OK=F|NOTE=Новая заметка|CODE=11|SUM=123.4500"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = MakeGoods(dir.path(), QStringLiteral("goods.dbf"), 4, 0xC9);
        TTable t;
        t.TableName = path;
        t.Open();
        // Runs between Open() and Edit(), so the table's copy of this column is already out of
        // date when it posts.
        DbfWriter(path).UpdateFields(1, c.other);
        t.Edit();
        for (const auto &[name, value] : c.ours)
            t.FieldByName(name)->SetValue(value);
        t.Post();
        const QStringList seen = DbfRead(path);
        EXPECT_EQ(seen.value(0), QString::fromUtf8(c.seen));
        // The next record must be untouched, which would show a write that runs past the end of
        // the first.
        EXPECT_EQ(seen.value(1), kGoodsSeen[1]);
    }
    // the writer itself, given the values out of the columns' order
    QTemporaryDir dir;
    const QString path = MakeGoods(dir.path(), QStringLiteral("goods.dbf"), 4, 0xC9);
    // Given as 3, 2, 1, 6, 4, the columns make a run from 1 to 4 and a separate 6. NOTE (5) lies
    // between them and must keep its memo.
    DbfWriter(path).UpdateFields(1, {{3, Variant::fromDateTime(dt::EncodeDate(2000, 1, 2))}, {2, Variant(6)}, {1, Variant(7.5)}, {6, Variant(1)}, {4, Variant(false)}});
    EXPECT_EQ(DbfRead(path).value(0), QStringLiteral("NAME=Аспирин УПСА|PRICE=7.5000|QTY=6|MADE=2000-01-02|OK=F|NOTE=Хранить в сухом месте|CODE=1|SUM=123.4500"));
}

TEST(data, DbfWriteDropsProductionIndexAndTextTablesAreRefused)
{
    QTemporaryDir dir;
    const QString path = MakeGoods(dir.path(), QStringLiteral("idx.dbf"), 4, 0xC9);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Byte 28 of the DBF header is the flag for a production index, which ReadHeader() reports
        // below as ProductionIndex.
        f.seek(28);
        f.write("\x01", 1);
    }
    QFile mdx(dir.filePath("idx.mdx"));
    ASSERT_TRUE(mdx.open(QIODevice::WriteOnly));
    // The content does not matter to this test, which looks just at whether the file exists.
    mdx.write(QByteArray(1024, '\0'));
    mdx.close();
    // Makes sure the flag was set beforehand, so that its absence later is the work of the post.
    EXPECT_TRUE(DbfTable::ReadHeader(path).ProductionIndex);
    TTable t;
    t.TableName = path;
    t.Open();
    t.Edit();
    t.FieldByName("QTY")->SetAsInteger(1);
    t.Post();
    // After the post the index would no longer match the data. Flag and file have to go together,
    // because a set flag without its .mdx makes other programs look for a missing index.
    EXPECT_FALSE(DbfTable::ReadHeader(path).ProductionIndex);
    EXPECT_FALSE(QFile::exists(dir.filePath("idx.mdx")));

    TTable txt;
    txt.TableName = dir.filePath("a.txt");
    // Creates an empty file, so the refusal cannot be put down to a missing one.
    QFile(dir.filePath("a.txt")).open(QIODevice::WriteOnly);
    try {
        txt.Open();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Текстовые таблицы с файлом описания недоступны в этой системе"));
    }
}

TEST(data, ParadoxTableKeyAndWriteThrough)
{
    QTemporaryDir dir;
    TTable t;
    t.DatabaseName = dir.path();
    t.TableName = QStringLiteral("goods.db");
    FieldDefs &d = t.GetFieldDefs();
    d.Add(QStringLiteral("CODE"), ftInteger);
    d.Add(QStringLiteral("NAME"), ftString, 30);
    d.Add(QStringLiteral("NOTE"), ftMemo);
    // An index without a name over CODE; the two true values make it primary and unique, as the
    // definitions read back at the end confirm.
    t.IndexDefs.push_back({QString(), QStringLiteral("CODE"), QString(), true, true});
    // The fields and the index have to be defined before this call. It creates the files but the
    // table still has to be opened.
    t.CreateTable();
    ASSERT_TRUE(QFile::exists(dir.filePath("goods.db")));
    t.Open();
    for (int i = 1; i <= 3; ++i) {
        t.Append();
        t.FieldByName("CODE")->SetAsInteger(i);
        t.FieldByName("NAME")->SetAsString(QStringLiteral("Товар %1").arg(i));
        t.FieldByName("NOTE")->SetAsString(QStringLiteral("Мемо %1 ").arg(i) + QString(100, QChar(0x044B)));
        t.Post();
    }
    t.First();
    // Removes the record with code 1, so the table opened later must start at code 2.
    t.Delete();
    t.Close();
    // The primary index lives in its own .px file beside the table.
    EXPECT_TRUE(QFile::exists(dir.filePath("goods.px")));

    TTable again;
    again.TableName = dir.filePath("goods.db");
    again.Open();
    ASSERT_EQ(again.RecordCount(), 2);
    EXPECT_EQ(again.FieldByName("CODE")->AsInteger(), 2);
    EXPECT_EQ(again.FieldByName("NAME")->AsString(), QStringLiteral("Товар 2"));
    // The memo must still belong to its own row after the row before it was deleted.
    EXPECT_TRUE(again.FieldByName("NOTE")->AsString().startsWith(QStringLiteral("Мемо 2 ы")));
    const std::vector<TIndexDef> idx = again.ReadIndexDefs();
    ASSERT_EQ(idx.size(), 1u);
    EXPECT_TRUE(idx[0].Primary && idx[0].Unique);
    EXPECT_EQ(idx[0].Fields, QStringLiteral("CODE"));
    EXPECT_TRUE(idx[0].Name.isEmpty());
}

// A Paradox table is written whole from the rows it read. Another program's change since the
// read would be overwritten by the next post or delete: the write is refused, the file keeps the
// other change, and after a refresh the same write goes through with both changes kept.
TEST(data, ParadoxTableNeverWritesOverAnotherProgramsChange)
{
    // Gives an independent table object with its own copy of the rows, so a second one can play
    // the other program.
    auto open = [](const QString &dir) {
        auto t = std::make_unique<TTable>();
        t->TableName = dir + QStringLiteral("/goods.db");
        t->Open();
        return t;
    };
    // Moves the cursor to the end, so it is used on freshly opened tables and not on the one under
    // test.
    auto names = [](TTable &t) {
        QStringList n;
        for (t.First(); !t.Eof(); t.Next())
            n << t.FieldByName("NAME")->AsString();
        return n.join(',');
    };
    struct Case
    {
        const char *what;
        // Runs twice per case: first it must be refused, then succeed after the refresh. It
        // therefore positions the cursor itself and must not depend on anything left from the
        // first run.
        std::function<void(TTable &)> ours;
        const char *after; // the file's names once ours went through
    } cases[] = {
        {"an edit",
         [](TTable &t) {
             // Our change is to the third row and the foreign one to the first. It is refused all
             // the same, since the whole table would be written from the old rows.
             t.Last();
             t.Edit();
             t.FieldByName("NAME")->SetAsString(QStringLiteral("Бинт"));
             t.Post();
         },
         "Вата,Товар 2,Бинт"},
        {"an append",
         [](TTable &t) {
             // Code 4 is added again on the second run, which works because the refused append
             // left nothing in the file.
             t.Append();
             t.FieldByName("CODE")->SetAsInteger(4);
             t.FieldByName("NAME")->SetAsString(QStringLiteral("Бинт"));
             t.Post();
         },
         "Вата,Товар 2,Товар 3,Бинт"},
        {"a delete",
         [](TTable &t) {
             t.Last();
             t.Delete();
         },
         "Вата,Товар 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        {
            // The scope ends the creating table before the two competing ones are opened.
            TTable t;
            t.DatabaseName = dir.path();
            t.TableName = QStringLiteral("goods.db");
            t.GetFieldDefs().Add(QStringLiteral("CODE"), ftInteger);
            t.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 30);
            t.IndexDefs.push_back({QString(), QStringLiteral("CODE"), QString(), true, true});
            t.CreateTable();
            t.Open();
            for (int i = 1; i <= 3; ++i) {
                t.Append();
                t.FieldByName("CODE")->SetAsInteger(i);
                t.FieldByName("NAME")->SetAsString(QStringLiteral("Товар %1").arg(i));
                t.Post();
            }
        }
        // Opened before the other table posts, so it holds the first row under its old name.
        auto ours = open(dir.path());
        {
            auto other = open(dir.path());
            other->First();
            other->Edit();
            other->FieldByName("NAME")->SetAsString(QStringLiteral("Вата"));
            other->Post();
        }
        try {
            c.ours(*ours);
            // Records the failure without leaving the test, so the checks after it still run.
            ADD_FAILURE() << "the write went through";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Таблица %1 изменена другой программой: обновите её и повторите изменение")
                                       .arg(dir.path() + QStringLiteral("/goods.db")));
        }
        // A refused post can leave the edit or append open, while a delete opens none, so the
        // cancel depends on the state.
        if (ours->State() != dsBrowse)
            ours->Cancel();
        // Read by a fresh table: the foreign name is there and nothing of ours is.
        EXPECT_EQ(names(*open(dir.path())), QStringLiteral("Вата,Товар 2,Товар 3"));

        // Needed before the retry: it loads the foreign change, so the whole-table write that
        // follows contains both.
        EXPECT_TRUE(ours->RefreshIfChanged());
        c.ours(*ours);
        EXPECT_EQ(names(*open(dir.path())), QString::fromUtf8(c.after));
        EXPECT_FALSE(ours->RefreshIfChanged()) << "its own write is not taken for another's";
    }
}
