// The file catalogue over DB_FILES on a real database.
#include "Codepage.h"
#include "DbFilesStore.h"
#include "IniFile.h"
#include "ServiceRegistry.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Stores entries through a DbFilesStore and checks them from several sides: through the store's
// own readers, through SQL on the same connection, and through python3 and isql for what really
// lies in the database. The fixture prepares the database first and then builds the store on its
// handle, and the tests write mostly through put(). Names are deliberately given in varying
// spellings, because the store normalises them before it looks up a row. The last test gives up
// its store objects before it closes the database and queries the file with isql.
QString u(const char *s) { return QString::fromUtf8(s); }

// The arguments after the script arrive in sys.argv from index 1 on. A non-zero exit code is
// reported with stderr but does not stop the function, so the caller still compares the output.
// Trimming removes the newline that print adds.
QString runPython(const QString &script, const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + args);
    // The process runs asynchronously, so its exit code and output are read after this wait, which
    // is limited to 30 seconds.
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class data_DbFiles : public DbTest
{
protected:
    void SetUp() override
    {
        // The base part has to run first, since the store is constructed from what db() returns.
        DbTest::SetUp();
        store = std::make_unique<DbFilesStore>(db());
    }
    // The defaults store the bytes unpacked and with file age 0. Note the order: this helper takes
    // the packing before the age, while DBFileFromBytes takes the age first.
    void put(const QString &name, const QByteArray &data, TPackType pack = ptNone, DateTime age = 0)
    {
        store->DBFileFromBytes(name, data, age, pack);
    }
    // Returns the column as it is stored, without the unpacking that DBFileToBytes does. The name
    // is normalised and upper-cased to match the upper() in the query: z\zip.txt is looked up as
    // Z\ZIP.TXT.
    QByteArray rawBlob(const QString &name)
    {
        return uib::UIBQueryValueDB(QStringLiteral("select filedata from db_files where upper(filename)=:n"),
                                    {store->DBFileCheckName(name).toUpper()}, db())
            .toBytes();
    }
    // Tells an update of an existing row from an insert of a second one.
    qint64 rowCount()
    {
        return uib::UIBQueryValueDB(QStringLiteral("select count(*) from db_files"), {}, db()).toInt64();
    }
    std::unique_ptr<DbFilesStore> store;
};

TEST_F(data_DbFiles, NamesInAnySpellingAddressOneRow)
{
    struct Case { const char *in, *normal; };
    // Slashes become backslashes, runs of them shrink to one and leading ones go. In "  //x:/y.txt
    // " the outer blanks and the colon go as well, which leaves x\y.txt, while a bar is replaced
    // by an underscore.
    for (const Case &c : {Case{"scripts/a.pas", "scripts\\a.pas"}, Case{"\\scripts\\a.pas", "scripts\\a.pas"},
                          Case{"scripts\\\\a.pas", "scripts\\a.pas"}, Case{"  //x:/y.txt ", "x\\y.txt"},
                          Case{"a|b.txt", "a_b.txt"}})
        EXPECT_EQ(store->DBFileCheckName(u(c.in)), u(c.normal)) << c.in;

    put(QStringLiteral("scripts/a.pas"), "one");
    const qint64 id = store->DBFileID(QStringLiteral("scripts/a.pas"));
    // Without this check, an id of 0 from all the lookups would pass the comparisons below.
    EXPECT_NE(id, 0);
    for (const char *n : {"\\scripts\\a.pas", "scripts\\\\a.pas", "SCRIPTS/A.PAS"}) {
        EXPECT_TRUE(store->DBFileExists(u(n))) << n;
        EXPECT_EQ(store->DBFileID(u(n)), id) << n;
    }
    // storing the name again updates that row
    put(QStringLiteral("\\Scripts\\A.pas"), "second version", ptZLib, 45000.5);
    EXPECT_EQ(store->DBFileID(QStringLiteral("scripts/a.pas")), id);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(store->DBFileToBytes(QStringLiteral("scripts/a.pas")), QByteArray("second version"));
    // The value is a day count with the time as its fraction, so 45000.5 is noon on 15 March 2023.
    EXPECT_DOUBLE_EQ(store->DBFileDT(QStringLiteral("scripts/a.pas")), 45000.5);
    // The caller passes no registration time, so the test can only require a plausible one: day
    // 40000 falls in July 2009.
    EXPECT_GT(store->DBFileREGDT(QStringLiteral("scripts/a.pas")), 40000.0);
}

TEST_F(data_DbFiles, SizesListsAndDates)
{
    // A hundred equal bytes shrink under zlib, so the packed size must come out below the original
    // 100.
    put(QStringLiteral("scripts\\a.pas"), QByteArray(100, 'a'), ptZLib);
    put(QStringLiteral("scripts\\b.pas"), QByteArray(50, 'b'));
    put(QStringLiteral("Tab2Tab\\v.XML"), "<x/>");
    put(QStringLiteral("Tab2Tab\\w.xml"), "<y/>");
    put(QStringLiteral("Tab2Tab\\w.xml.bak"), "old");

    EXPECT_EQ(store->DBFileSize(QStringLiteral("scripts\\a.pas")), 100);
    EXPECT_LT(store->DBFileRealSize(QStringLiteral("scripts\\a.pas")), 100); // packed
    // A folder name gives the sum of the unpacked sizes under it: 100 + 50 = 150.
    EXPECT_EQ(store->DBFileSize(QStringLiteral("scripts")), 150);
    EXPECT_EQ(store->DBFileSize(QStringLiteral("nothing")), 0);
    EXPECT_EQ(store->DBFileRealSize(QStringLiteral("nothing")), 0);

    StringList names;
    // The mask ignores case but must cover the whole name, so v.XML and w.xml match and w.xml.bak
    // does not.
    store->DBFileList(QStringLiteral("*.XML"), names);
    EXPECT_EQ(names.toQStringList(), QStringList({u("Tab2Tab\\v.XML"), u("Tab2Tab\\w.xml")}));
    // A blank mask selects everything. The list still holds two names from the call before, so a
    // count of 5 rather than 7 shows that it is cleared first.
    store->DBFileList(QStringLiteral("  "), names);
    EXPECT_EQ(names.Count(), 5);
    // A plain byte-wise sort would put the capital T of Tab2Tab before the small s, so this is not
    // the order used.
    EXPECT_EQ(names[0], u("scripts\\a.pas"));

    auto infos = store->DbFileList(QStringLiteral("scripts*"));
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].Filename, u("scripts\\a.pas"));
    EXPECT_EQ(infos[0].FileSize, 100);
    EXPECT_EQ(infos[0].RealSize, store->DBFileRealSize(QStringLiteral("scripts\\a.pas")));
    EXPECT_EQ(infos[1].RealSize, 50);
    EXPECT_EQ(infos[0].DT, 0); // file age 0 is stored as Null and reads as 0
    EXPECT_GT(infos[0].REGDT, 40000.0);
    EXPECT_EQ(store->DBFileDT(QStringLiteral("scripts\\b.pas")), 0);
}

TEST_F(data_DbFiles, MissingAndClashingNamesRaiseBeforeAnyChange)
{
    put(QStringLiteral("a.txt"), "A");
    put(QStringLiteral("b.txt"), "B");
    // Returns an empty string when nothing is thrown, which differs from the expected texts, so a
    // call that wrongly succeeds fails its comparison.
    auto message = [&](const std::function<void()> &f) {
        try {
            f();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    };
    // The message quotes the normalised name, so "/no/such.txt" and "no/such.txt" give the same
    // text.
    const QString missing = u("Файл 'no\\such.txt' не найден в файловой базе");
    EXPECT_EQ(message([&] { store->DBFileDelete(QStringLiteral("/no/such.txt")); }), missing);
    EXPECT_EQ(message([&] { store->DBFileToBytes(QStringLiteral("no/such.txt")); }), missing);
    EXPECT_EQ(message([&] { store->DBFileDT(QStringLiteral("no/such.txt")); }), missing);
    EXPECT_EQ(message([&] { store->DBFileCopy(QStringLiteral("no/such.txt"), QStringLiteral("c.txt"), true); }), missing);
    EXPECT_EQ(message([&] { store->DBFileRename(QStringLiteral("no/such.txt"), QStringLiteral("c.txt")); }), missing);
    // With false as the last argument an existing target is refused; the same copy with true
    // replaces it further down.
    EXPECT_EQ(message([&] { store->DBFileCopy(QStringLiteral("a.txt"), QStringLiteral("/b.txt"), false); }),
              u("Файл с предлагаемым именем b.txt уже существует"));
    // The clash with b.txt is found regardless of case, yet the message keeps the spelling that
    // was asked for.
    EXPECT_EQ(message([&] { store->DBFileRename(QStringLiteral("a.txt"), QStringLiteral("B.TXT")); }),
              u("Файл с предлагаемым именем B.TXT уже существует"));
    // The refused calls must leave both rows and the content of the would-be target as they were.
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(store->DBFileToBytes(QStringLiteral("b.txt")), QByteArray("B"));

    store->DBFileCopy(QStringLiteral("a.txt"), QStringLiteral("b.txt"), true);
    EXPECT_EQ(store->DBFileToBytes(QStringLiteral("b.txt")), QByteArray("A"));
    store->DBFileRename(QStringLiteral("b.txt"), QStringLiteral("dir/c.txt"));
    EXPECT_FALSE(store->DBFileExists(QStringLiteral("b.txt")));
    EXPECT_EQ(store->DBFileToBytes(QStringLiteral("dir\\c.txt")), QByteArray("A"));
    store->DBFileDelete(QStringLiteral("a.txt"));
    EXPECT_EQ(rowCount(), 1);
}

TEST_F(data_DbFiles, PackedFilesOtherProgramsCanRead)
{
    QTemporaryDir dir;
    // The text is 8 + 2000 = 2008 bytes long, the number both Python scripts must print.
    const QByteArray text = QByteArray("line 1\r\n") + QByteArray(2000, 'x');
    put(QStringLiteral("z\\zip.txt"), text, ptZip);
    put(QStringLiteral("z\\zlib.txt"), text, ptZLib);
    EXPECT_EQ(store->DBFileToBytes(QStringLiteral("z\\zip.txt")), text);
    EXPECT_EQ(store->DBFileToBytes(QStringLiteral("z\\zlib.txt")), text);

    for (const char *name : {"zip.txt", "zlib.txt"}) {
        // The file object ends with each pass of the loop, which flushes and closes the blob
        // before Python opens it.
        QFile f(dir.filePath(u(name) + QStringLiteral(".blob")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rawBlob(QStringLiteral("z\\") + u(name)));
    }
    EXPECT_EQ(runPython(QStringLiteral("import sys,zipfile;z=zipfile.ZipFile(sys.argv[1]);"
                                       "print(len(z.namelist()), len(z.read(z.namelist()[0])))"),
                        {dir.filePath(QStringLiteral("zip.txt.blob"))}),
              QStringLiteral("1 2008"));
    // By default zlib.decompress accepts just a plain zlib stream, so a length prefix such as the
    // one qCompress adds would make it fail.
    EXPECT_EQ(runPython(QStringLiteral("import sys,zlib;print(len(zlib.decompress(open(sys.argv[1],'rb').read())))"),
                        {dir.filePath(QStringLiteral("zlib.txt.blob"))}),
              QStringLiteral("2008"));

    // an archive without an item cannot be unpacked
    uib::UIBExecSQLDB(QStringLiteral("update db_files set filedata=:d where upper(filename)='Z\\ZIP.TXT'"),
                      {QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')}, db());
    // The update replaced the data but not the packing type, so the store still tries to unpack it
    // as a zip.
    try {
        store->DBFileToBytes(QStringLiteral("z\\zip.txt"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), u("Не удалось распаковать содержимое файла"));
    }
}

TEST_F(data_DbFiles, FilesStringsAndInis)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src.txt"));
    {
        // The inner scope closes the file, so its bytes are on disk before the store reads them.
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    store->DBFileFromFile(QStringLiteral("f/src.txt"), src, ptZip);
    // No age is passed to DBFileFromFile, so the date must come from the file itself.
    EXPECT_GT(store->DBFileDT(QStringLiteral("f/src.txt")), 40000.0);
    const QString out = dir.filePath(QStringLiteral("deep/er/out.txt"));
    // The folders deep and er do not exist yet; the call has to create them.
    store->DBFileToFile(QStringLiteral("f/src.txt"), out);
    QFile o(out);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    EXPECT_EQ(o.readAll(), QByteArray("abc"));

    StringList lines({u("Колонка=1"), u("b=2")});
    store->DBFileFromStrings(QStringLiteral("Grids\\T.ini"), lines, ptZLib, 0);
    // Text is stored in the code page, not in UTF-8, and the last line gets a CR LF too.
    EXPECT_EQ(store->DBFileToBytes(QStringLiteral("Grids\\T.ini")), Codepage::fromUnicode(u("Колонка=1\r\nb=2\r\n")));
    StringList back;
    store->DBFileToStrings(QStringLiteral("grids/t.ini"), back);
    EXPECT_EQ(back.toQStringList(), lines.toQStringList());
    // a byte-order mark selects the encoding
    put(QStringLiteral("utf8.txt"), QByteArray("\xEF\xBB\xBF") + u("Ёж").toUtf8());
    store->DBFileToStrings(QStringLiteral("utf8.txt"), back);
    // The mark itself is not part of the text, and the two lines read before are gone from the
    // list.
    EXPECT_EQ(back[0], u("Ёж"));

    MemIniFile ini;
    ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), u("значение"));
    store->DBFileFromIni(QStringLiteral("Tab2Tab\\v.ini"), ini, ptZLib, 0);
    MemIniFile ini2;
    store->DBFileToIni(QStringLiteral("tab2tab/V.INI"), ini2);
    EXPECT_EQ(ini2.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), u("значение"));
}

TEST_F(data_DbFiles, RegisteredStoreIsFoundAndIsqlSeesTheRows)
{
    auto reg = DbFilesStore::Register(db());
    EXPECT_EQ(GetDBFilesInterface().get(), static_cast<IDBFilesInterface *>(reg.get()));
    GetDBFilesInterface()->DBFileFromStrings(QStringLiteral("scripts/x.pas"), StringList({QStringLiteral("begin end.")}),
                                             ptNone, 0);
    // The registry entry and both store objects go before CloseAll(), so no store is left on a
    // closed database.
    ServiceRegistry::instance().Unregister<IDBFilesInterface>();
    reg.reset();
    store.reset();
    // a lost database answers "not there" for existence checks
    DbFilesStore orphan(nullptr);
    EXPECT_FALSE(orphan.DBFileExists(QStringLiteral("scripts/x.pas")));
    CloseAll();
    const QString out = testdb::Isql(path(), QStringLiteral("set list on; select filename, filesize, packed_type, "
                                                            "fileage from db_files;"));
    EXPECT_TRUE(out.contains(QStringLiteral("scripts\\x.pas"))) << out.toStdString();
    // "begin end." has 10 characters and its line end adds 2, hence 12.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("FILESIZE\\s+12")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("FILEAGE\\s+<null>")))) << out.toStdString();
}
