// The user-menu files: reading by the prolog's encoding, writing in windows-1251 (checked with
// iconv and python's XML reader), the four sources in order over a folder and the file store of
// a real database, and the admission rule.
#include "Codepage.h"
#include "DbFilesStore.h"
#include "Exceptions.h"
#include "PrivateProgramFolder.h"
#include "SettingsLinks.h"
#include "TestDatabase.h"
#include "UserMenu.h"
#include "TestDirs.h"
#include "ThrowsWithText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
// Builds menu trees in memory and sends them through WriteUserMenu and ReadUserMenu, or reads
// hand-written XML, and compares whole entries. Text encoding is the recurring risk: the files are
// written in windows-1251 but read in several encodings, so outside programs confirm the bytes.
// The last part writes menus to a shared folder and to the file store of a test database and loads
// them back as one ordered list. The shared folder is a process-wide setting which that fixture
// sets and clears around each test. This helper fills in an entry, with empty texts and FreeScript
// true unless told otherwise.
TUserMenuEntry entry(const QString &name, const QString &script = {}, const QString &proc = {},
                     const QString &groups = {}, bool freeScript = true, std::vector<TUserMenuEntry> items = {})
{
    return TUserMenuEntry{name, script, proc, groups, freeScript, std::move(items)};
}
// Takes the names of the given level only; nested Items are not visited.
QStringList namesOf(const std::vector<TUserMenuEntry> &items)
{
    QStringList out;
    for (const TUserMenuEntry &e : items)
        out << e.Name;
    return out;
}
} // namespace

TEST(scripting_UserMenu, CommandAndAdmissionRules)
{
    // Script and procedure are joined with a question mark, and without a procedure the mark is
    // left out too. Brackets in the script name pass through unchanged.
    EXPECT_EQ(entry(u"Счет"_s, u"Счет[Копия].fr3"_s, u"preview"_s).Command(), u"Счет[Копия].fr3?preview"_s);
    EXPECT_EQ(entry(u"x"_s, u"a.pas"_s).Command(), u"a.pas"_s);

    struct Case
    {
        const char *what;
        bool keyAllowed;
        qint64 group;
        QString groups;
        bool admitted;
    };
    // Both ';' and ',' separate groups, and the parts are compared as they stand: "1, 2" splits
    // into "1" and " 2", so group 1 matches while group 2 does not. Trimming the parts would admit
    // people whom such a list keeps out today. An empty list admits everyone, but only when the
    // key is allowed, as the last row shows.
    const std::vector<Case> cases = {
        {"no groups: everyone", true, 5, QString(), true},
        {"1;2 admits 1", true, 1, u"1;2"_s, true},
        {"1;2 admits 2", true, 2, u"1;2"_s, true},
        {"1;2 refuses 3", true, 3, u"1;2"_s, false},
        {"1, 2 admits 1", true, 1, u"1, 2"_s, true},
        {"1, 2 refuses 2: the blank stays", true, 2, u"1, 2"_s, false},
        {"1,2 admits 2", true, 2, u"1,2"_s, true},
        {"a refused key wins over the groups", false, 1, u"1;2"_s, false},
        {"a refused key without groups", false, 1, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AdmitUserMenuEntry(c.keyAllowed, c.group, c.groups), c.admitted);
    }
}

TEST(scripting_UserMenu, ReadsByThePrologsEncodingAndAnyLetterCase)
{
    // Element and attribute names come in mixed case, and the nested elements are called x and y,
    // so an entry is known by its place in the tree and not by its tag. The first nested entry is
    // a separator because its name is "-".
    const QString body = u"<usrmenu><ITEM NAME=\"Отчёты\" script=\"r.pas\" PROC=\"Run\" AccessGroups=\"1\" freescript=\"0\">"
                         u"<x Name=\"-\"/><y Name=\"Итоги\" Script=\"t.pas\"/></ITEM><item Name=\"Б\"/></usrmenu>"_s;
    struct Case
    {
        const char *what;
        QByteArray data;
    };
    // Without a prolog the text is taken as UTF-8. In the last case the byte order mark and the
    // prolog disagree and the mark must win: the body really is UTF-8, so following the prolog
    // would garble the Russian names.
    const std::vector<Case> cases = {
        {"windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + Codepage::fromUnicode(body, Codepage::Cp1251)},
        {"utf-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body.toUtf8()},
        {"no prolog", body.toUtf8()},
        {"utf-8 with a mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?>" + body.toUtf8()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<TUserMenuEntry> items = ReadUserMenu(c.data);
        // The size checks are ASSERTs because the lines after them index into the vectors.
        ASSERT_EQ(items.size(), 2u);
        const TUserMenuEntry &e = items[0];
        EXPECT_EQ(e.Name, u"Отчёты"_s);
        EXPECT_EQ(e.Script, u"r.pas"_s);
        EXPECT_EQ(e.Proc, u"Run"_s);
        EXPECT_EQ(e.AccessGroups, u"1"_s);
        EXPECT_FALSE(e.FreeScript);
        ASSERT_EQ(e.Items.size(), 2u);
        EXPECT_TRUE(e.Items[0].IsSeparator());
        EXPECT_EQ(e.Items[1].Name, u"Итоги"_s);
        EXPECT_TRUE(e.Items[1].FreeScript) << "missing FreeScript is true";
        EXPECT_EQ(items[1].Name, u"Б"_s);
    }
    // Position 34 is the end of the wrong end tag: 9 characters of <usrmenu>, 15 of the item tag
    // and 10 of </usrmenu>.
    EXPECT_TRUE(ThrowsWithText([&] { ReadUserMenu("<usrmenu><item Name=\"a\"></usrmenu>"); },
                               QStringLiteral("текст не является правильно составленным XML (строка 1, позиция 34)")));
    {
        // a user-menu file whose end tag is not the open one: in Russian with its place
        QFile f(vex::test::SourceDir(u"/tests/scripting/data/usermenu_tag_mismatch.xml"_s));
        // This one is read from the source tree, so the test needs the sources at hand when it
        // runs.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bad = f.readAll();
        EXPECT_TRUE(ThrowsWithText([&] { ReadUserMenu(bad); },
                                   QStringLiteral("текст не является правильно составленным XML (строка 1, позиция 52)")));
    }
    // a menu file declaring an entity is refused before it expands, whatever "]" its DOCTYPE holds
    QByteArray entity = "<?xml version=\"1.0\"?><!DOCTYPE usrmenu [<!-- ] --><!ENTITY a \"" + QByteArray(4000, 'x') + "\">]><usrmenu>";
    // Each of the 200 items refers to the entity 200 times, so expanding 4000 characters per
    // reference would give 160 million. The refusal has to come from the declaration itself,
    // before any reference is resolved. The "]" inside the comment stands before the declaration,
    // so a search that stops at the first "]" would miss it.
    for (int i = 0; i < 200; ++i)
        entity += "<item Name=\"" + QByteArray("&a;").repeated(200) + "\"/>";
    entity += "</usrmenu>";
    EXPECT_TRUE(ThrowsWithText([&] { ReadUserMenu(entity); }, QStringLiteral("В XML недопустимы объявления сущностей (DOCTYPE)")));
}

TEST(scripting_UserMenu, WrittenFileReadsBackWithIconvAndPython)
{
    // The values cover what can go wrong in writing: an ampersand that needs escaping, letters and
    // quotes that windows-1251 has, a tick mark it lacks, a nested level and a separator.
    const std::vector<TUserMenuEntry> menu = {
        entry(u"Документы"_s, u"docs.pas"_s, u"Main"_s, u"1;2"_s, true,
              {entry(u"Счёт «копия» & Co"_s, u"Счет[Копия].fr3"_s, u"preview"_s, u"1, 2"_s, false), entry(u"-"_s)}),
        entry(u"Знак ✓ вне 1251"_s, u"/usr/bin/true"_s),
    };
    const QByteArray data = WriteUserMenu(menu);
    EXPECT_TRUE(data.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>"));
    // Compares the trees including nested entries. The tick mark can survive a windows-1251 file
    // only as a character reference, so the writer must produce one and not a question mark.
    EXPECT_EQ(ReadUserMenu(data), menu) << "a round trip keeps every value, the character 1251 lacks too";

    QTemporaryDir dir;
    const QString file = dir.filePath(u"m.xml"_s);
    {
        // The inner block closes the file, which flushes it, before the other programs open it by
        // name.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QProcess iconv;
    iconv.start(u"iconv"_s, {u"-f"_s, u"WINDOWS-1251"_s, u"-t"_s, u"UTF-8"_s, file});
    ASSERT_TRUE(iconv.waitForFinished(20000));
    // iconv exits with an error on a byte it cannot convert, so zero means the file can be read as
    // windows-1251 throughout.
    ASSERT_EQ(iconv.exitCode(), 0) << iconv.readAllStandardError().toStdString();
    const QByteArray utf8 = iconv.readAllStandardOutput();
    EXPECT_TRUE(QString::fromUtf8(utf8).contains(u"Name=\"Документы\""_s));

    // Python reads the file by its own prolog: element names, attribute order and values.
    QProcess py;
    // Prints one line per element with its depth, counted from 0 below the root, and joins the
    // attributes in file order, so a changed order or letter case fails the comparison as well.
    py.start(u"python3"_s,
             {u"-c"_s,
              u"import sys, xml.etree.ElementTree as ET\n"
              "root = ET.parse(sys.argv[1]).getroot()\n"
              "def walk(e, depth):\n"
              "    for c in e:\n"
              "        print(depth, c.tag, '|'.join(k + '=' + v for k, v in c.attrib.items()))\n"
              "        walk(c, depth + 1)\n"
              "print(root.tag)\n"
              "walk(root, 0)\n"_s,
              file});
    ASSERT_TRUE(py.waitForFinished(20000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Fixes the written form: true is -1 and false is 0, empty attributes are written and not left
    // out, and a separator carries the full set too. The group list "1, 2" keeps its blank, which
    // matters because the admission rule compares with it.
    EXPECT_EQ(lines, (QStringList{
                         u"usrmenu"_s,
                         u"0 item Name=Документы|Script=docs.pas|proc=Main|accessgroups=1;2|FreeScript=-1"_s,
                         u"1 item Name=Счёт «копия» & Co|Script=Счет[Копия].fr3|proc=preview|accessgroups=1, 2|FreeScript=0"_s,
                         u"1 item Name=-|Script=|proc=|accessgroups=|FreeScript=-1"_s,
                         u"0 item Name=Знак ✓ вне 1251|Script=/usr/bin/true|proc=|accessgroups=|FreeScript=-1"_s,
                     }));
}

class scripting_UserMenuSources : public DbTest
{
protected:
    QTemporaryDir shared;
    std::unique_ptr<DbFilesStore> store;
    void SetUp() override
    {
        // The menu file names are derived from the program file's name, so this decides the names
        // the test expects.
        UsePrivateProgramFolder(); // the program file is "vexlager"
        DbTest::SetUp();
        // The folder is passed with its closing slash, and UserMenuFolder is expected to give it
        // back in that form.
        SetUserMenuSharedDir(shared.path() + u"/"_s);
        // Made after the base set-up, because it works on the database that db() returns.
        store = std::make_unique<DbFilesStore>(db());
    }
    void TearDown() override
    {
        // Clears the setting, which would otherwise still name this test's temporary folder after
        // that folder is gone.
        SetUserMenuSharedDir(QString());
        DbTest::TearDown();
    }
};

TEST_F(scripting_UserMenuSources, FourSourcesInOrderFromFolderAndStore)
{
    // Sources 0 and 1 are files in the shared folder, 2 and 3 are entries in the database store.
    // The checks below rely on this order.
    const std::vector<TUserMenuSource> sources = UserMenuSources();
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0].FileName, u"vexlager.usrmenu.xml"_s);
    EXPECT_EQ(sources[1].FileName, u"vexlager.usrmenu1.xml"_s);
    EXPECT_EQ(sources[2].Key(), u"Пользовательское меню(база)"_s);
    EXPECT_EQ(UserMenuFolder(), shared.path() + u"/"_s);

    // Only the second file and the first store entry exist at first.
    WriteUserMenuSource(sources[1], store.get(), WriteUserMenu({entry(u"file1"_s, u"a.pas"_s)}));
    // The source decides where the data goes. This one lands in the store as vexlager.usrmenu.xml,
    // the same name as file source 0, and the two do not collide: the load below still finds
    // source 0 empty.
    WriteUserMenuSource(sources[2], store.get(), WriteUserMenu({entry(u"store"_s, u"b.pas"_s)}));
    EXPECT_TRUE(QFile::exists(shared.filePath(u"vexlager.usrmenu1.xml"_s)));
    EXPECT_TRUE(store->DBFileExists(u"vexlager.usrmenu.xml"_s));
    auto loaded = LoadUserMenuEntries(store.get(), nullptr);
    // A source that does not exist still gets its place, with no entries, so an index in the
    // result matches the index in UserMenuSources.
    ASSERT_EQ(loaded.size(), 4u);
    EXPECT_TRUE(loaded[0].Entries.empty());
    EXPECT_EQ(namesOf(loaded[1].Entries), QStringList{u"file1"_s});
    EXPECT_EQ(namesOf(loaded[2].Entries), QStringList{u"store"_s});
    EXPECT_TRUE(loaded[3].Entries.empty());

    // The first source is written after the second, yet its entries must come first: the order
    // follows the list of sources and not the time of writing.
    WriteUserMenuSource(sources[0], store.get(), WriteUserMenu({entry(u"file"_s), entry(u"file-b"_s)}));
    WriteUserMenuSource(sources[3], store.get(), WriteUserMenu({entry(u"store1"_s)}));
    QStringList all;
    for (const TUserMenuSourceEntries &s : LoadUserMenuEntries(store.get(), nullptr))
        all += namesOf(s.Entries);
    EXPECT_EQ(all, (QStringList{u"file"_s, u"file-b"_s, u"file1"_s, u"store"_s, u"store1"_s}));
    // Without the store only the files count.
    all.clear();
    // A null store is allowed and means that database entries are skipped; the file entries keep
    // their order.
    for (const TUserMenuSourceEntries &s : LoadUserMenuEntries(nullptr, nullptr))
        all += namesOf(s.Entries);
    EXPECT_EQ(all, (QStringList{u"file"_s, u"file-b"_s, u"file1"_s}));
}
