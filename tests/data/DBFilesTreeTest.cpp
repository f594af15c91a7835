// The file catalogue as a tree of virtual folders, and the browser's work on it, over the
// catalogue of a real database and real files on disk.
#include "DBFilesTree.h"
#include "DbFilesStore.h"
#include "FormatSettings.h"
#include "RecordingUiPort.h"
#include "TestDatabase.h"
#include "UibHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
// Gives each test a store and a tree over the same database, a recording port in place of the
// current UI port, and a temporary folder for files on disk. The tree shares the store, so files
// written through the store reach it, but its nodes are built by InitRoot().
class data_DBFilesTree : public DbTest
{
protected:
    std::shared_ptr<DbFilesStore> store;
    std::unique_ptr<TDBFilesTree> tree;
    std::shared_ptr<TRecordingUiPort> port = std::make_shared<TRecordingUiPort>();
    std::shared_ptr<IUiPort> previous;
    QTemporaryDir disk;

    void SetUp() override
    {
        // The base class comes first, because the store is made from its database connection.
        DbTest::SetUp();
        previous = SetUiPort(port);
        store = std::make_shared<DbFilesStore>(db());
        tree = std::make_unique<TDBFilesTree>(store);
    }
    void TearDown() override
    {
        SetUiPort(previous);
        DbTest::TearDown();
    }
    // Writes to the catalogue only. Tests that look at nodes call InitRoot() afterwards.
    void put(const QString &name, const QByteArray &data, DateTime age = 0)
    {
        store->DBFileFromBytes(name, data, age, ptNone);
    }
    // Takes a path with forward slashes, makes its missing folders and returns the full path. The
    // file is closed when the function ends, so the data is on disk before the caller uses it.
    QString diskFile(const QString &rel, const QByteArray &data)
    {
        const QString path = disk.filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return path;
    }
    // Reads the list from the store and not from the tree, so it shows what was really saved even
    // when the nodes are out of date.
    QStringList names()
    {
        QStringList out;
        for (const TDBFileInfoREC &r : store->DbFileList(QString()))
            out << r.Filename;
        return out;
    }
    // Returns the texts of one kind in the order they were recorded. They pile up until
    // port->Clear(), so a test that compares the whole list clears the port first when earlier
    // steps left hints.
    QStringList hints(TMsgDlgType kind)
    {
        QStringList out;
        for (const UiRecord &r : port->Records(UiRecord::PrepareHint))
            if (r.HintType == kind)
                out << r.Text;
        return out;
    }
};
} // namespace

TEST_F(data_DBFilesTree, TreeOfFoldersWithTotalsTypesAndLookups)
{
    const DateTime early = dt::EncodeDateTime(2025, 1, 10, 9, 0, 0, 0);
    const DateTime late = dt::EncodeDateTime(2025, 6, 1, 12, 30, 0, 0);
    put(u"reports\\q.fr3"_s, QByteArray(100, 'q'), early);
    put(u"reports\\old\\r.QRSA"_s, QByteArray(50, 'r'), late);
    put(u"scripts\\a.pas"_s, "begin end.", early);
    put(u"noext"_s, "x", early);
    tree->InitRoot();

    TDBFileNode *reports = tree->FindNode(u"REPORTS"_s);
    ASSERT_NE(reports, nullptr);
    EXPECT_FALSE(reports->IsFile);
    EXPECT_EQ(reports->TypeText, u"Виртуальная папка"_s);
    // The totals take in subfolders: q.fr3 with 100 bytes and old\r.QRSA with 50 give 2 files and
    // 150 bytes. The date comes from the deeper file, which is the later one.
    EXPECT_EQ(reports->FileCount, 2);
    EXPECT_EQ(reports->Size, 150);
    EXPECT_DOUBLE_EQ(reports->FileDT, late) << "the latest file date below";
    EXPECT_EQ(tree->Root().FileCount, 4);

    struct Case
    {
        QString name, type;
    };
    for (const Case &c : {Case{u"reports\\q.fr3"_s, u"Отчет FastReport"_s}, Case{u"reports\\old\\r.QRSA"_s, u"Отчет QuickReport"_s},
                          Case{u"scripts\\a.pas"_s, u"Скрипт PAS"_s}, Case{u"noext"_s, QString()}}) {
        SCOPED_TRACE(c.name.toStdString());
        // The lookup ignores case, while FullName must keep the spelling that was stored. The
        // upper-case QRSA checks that the type does not depend on case either, and a name without
        // an extension has an empty type.
        TDBFileNode *n = tree->FindNode(c.name.toUpper());
        ASSERT_NE(n, nullptr);
        EXPECT_TRUE(n->IsFile);
        EXPECT_EQ(n->FullName, c.name);
        EXPECT_EQ(n->TypeText, c.type);
    }
    EXPECT_EQ(TDBFilesTree::FileTypeText(u"x.zip"_s, true), u"ZIP"_s);
    EXPECT_EQ(TDBFilesTree::FileTypeText(u"setup.exe"_s, true), u"Приложение"_s);

    // A created folder with no file is gone after a rebuild.
    tree->AddPathNode(u"empty"_s, false);
    EXPECT_NE(tree->FindNode(u"empty"_s), nullptr);
    tree->InitRoot();
    EXPECT_EQ(tree->FindNode(u"empty"_s), nullptr);

    // The picker's initial folder.
    TDBFileNode *first = tree->FindNodeInFolder(u"Scripts"_s);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FullName, u"scripts\\a.pas"_s);

    QStringList collected; // the tree was rebuilt: the node is found again
    TDBFilesTree::CollectFiles(tree->FindNode(u"reports"_s), collected);
    // The files of the subfolder come before the folder's own, in the order the tree keeps its
    // nodes.
    EXPECT_EQ(collected, (QStringList{u"reports\\old\\r.QRSA"_s, u"reports\\q.fr3"_s}));
}

TEST_F(data_DBFilesTree, AddingGoesToTheTargetOfTheSelection)
{
    put(u"reports\\q.fr3"_s, "q");
    tree->InitRoot();
    const QString a = diskFile(u"x/a.txt"_s, "aaa");

    struct Case
    {
        const char *selected;
        QString target;
    };
    // A selected file stands for the folder it lies in, a folder for itself, and no selection for
    // the root, whose path is empty.
    for (const Case &c : {Case{"reports\\q.fr3", u"reports"_s}, Case{"reports", u"reports"_s}, Case{nullptr, QString()}}) {
        SCOPED_TRACE(c.selected ? c.selected : "nothing");
        EXPECT_EQ(TDBFilesTree::TargetFolder(c.selected ? tree->FindNode(QString::fromUtf8(c.selected)) : nullptr), c.target);
    }
    // The missing path must not stop the other one: it leaves a warning, and a.txt is still
    // stored. The result follows the number of paths passed in, here two.
    EXPECT_EQ(tree->AddFiles(TDBFilesTree::TargetFolder(tree->FindNode(u"reports\\q.fr3"_s)),
                             {a, disk.filePath(u"missing.txt"_s)}),
              2);
    EXPECT_TRUE(names().contains(u"reports\\a.txt"_s));
    EXPECT_EQ(store->DBFileToBytes(u"reports\\a.txt"_s), QByteArray("aaa"));
    EXPECT_EQ(hints(mtWarning), QStringList{u"Файл \""_s + disk.filePath(u"missing.txt"_s) + u"\" не найден"_s});
    EXPECT_EQ(hints(mtCustom),
              QStringList{u"Операция копирования файлов в базу завершена. Скопировано файлов: 2"_s});
}

TEST_F(data_DBFilesTree, FolderImportKeepsOrDropsTheFolderName)
{
    diskFile(u"scripts/a1.pas"_s, "a1");
    diskFile(u"scripts/sub/b1.pas"_s, "b1");
    struct Case
    {
        bool createFolder;
        QStringList stored;
    };
    for (const Case &c : {Case{true, {u"scripts\\a1.pas"_s, u"scripts\\sub\\b1.pas"_s}},
                          Case{false, {u"a1.pas"_s, u"sub\\b1.pas"_s}}}) {
        SCOPED_TRACE(c.createFolder);
        // Emptying the table keeps the files of the first case out of the list checked in the
        // second.
        uib::UIBExecSQLDB(u"delete from db_files"_s, {}, db());
        EXPECT_EQ(tree->AddFolder(QString(), disk.filePath(u"scripts"_s), c.createFolder), 2);
        QStringList got = names();
        got.sort(Qt::CaseInsensitive);
        EXPECT_EQ(got, c.stored);
    }
    // The name is joined from the target folder, the imported folder and the path below it, with
    // slashes turned into backslashes. With false the middle part, here "scripts", is left out.
    EXPECT_EQ(TDBFilesTree::FolderImportName(u"lib"_s, u"scripts"_s, u"sub/b1.pas"_s, true), u"lib\\scripts\\sub\\b1.pas"_s);
}

TEST_F(data_DBFilesTree, RenameCopyAndDeleteRules)
{
    put(u"a.pas"_s, "a");
    put(u"dir\\one.pas"_s, "1");
    put(u"dir\\two.pas"_s, "2");

    // The catalogue ignores case, so a new spelling of the same name exists already.
    EXPECT_FALSE(tree->RenameFile(u"a.pas"_s, u"A.PAS"_s));
    EXPECT_EQ(hints(mtWarning), QStringList{u"Файл с именем \"A.PAS\" существует"_s});
    EXPECT_TRUE(names().contains(u"a.pas"_s));
    EXPECT_TRUE(tree->RenameFile(u"a.pas"_s, u"b.pas"_s));
    EXPECT_TRUE(names().contains(u"b.pas"_s));

    // The rename warning is still recorded, and the next check compares the complete list of
    // warnings.
    port->Clear();
    EXPECT_FALSE(tree->CopyFile(u"b.pas"_s, u"B.pas"_s));
    EXPECT_EQ(hints(mtWarning), QStringList{u"Нельзя копировать файл в самого себя"_s});
    // The answer is queued before the copy that asks for it. After 2 the target keeps its "1";
    // after 1 it holds "a", the content b.pas brought along from a.pas.
    port->PushAnswer(2); // do not replace
    EXPECT_FALSE(tree->CopyFile(u"b.pas"_s, u"dir\\one.pas"_s));
    EXPECT_EQ(store->DBFileToBytes(u"dir\\one.pas"_s), QByteArray("1"));
    port->PushAnswer(1);
    EXPECT_TRUE(tree->CopyFile(u"b.pas"_s, u"dir\\one.pas"_s));
    EXPECT_EQ(store->DBFileToBytes(u"dir\\one.pas"_s), QByteArray("a"));

    // A folder and one of its files selected: the file is counted twice and deleted once.
    tree->InitRoot();
    QStringList collected;
    TDBFilesTree::CollectFiles(tree->FindNode(u"dir"_s), collected);
    TDBFilesTree::CollectFiles(tree->FindNode(u"dir\\two.pas"_s), collected);
    port->Clear();
    // The list holds one.pas, two.pas and two.pas again, which makes 3. The repeated name must not
    // cause an error when its file is already gone.
    EXPECT_EQ(tree->DeleteFiles(collected), 3);
    EXPECT_EQ(hints(mtCustom), QStringList{u"Операция завершена, удалено файлов: 3"_s});
    EXPECT_EQ(names(), QStringList{u"b.pas"_s});
}

TEST_F(data_DBFilesTree, SortingKeepsFoldersFirstBothWays)
{
    put(u"big.txt"_s, QByteArray(500, 'b'));
    put(u"small.txt"_s, QByteArray(5, 's'));
    put(u"zdir\\in.txt"_s, QByteArray(1000, 'z'));
    put(u"adir\\in.txt"_s, QByteArray(1, 'a'));
    tree->InitRoot();
    // Lists the top level only, and reads it anew at each call because Sort() reorders the nodes
    // in place.
    auto order = [this] {
        QStringList out;
        for (const auto &c : tree->Root().Children)
            out << c->Name;
        return out;
    };
    struct Case
    {
        int column;
        bool descending;
        QStringList expected;
    };
    // A folder sorts by the total of its files: adir has 1 byte and zdir 1000, small.txt 5 and
    // big.txt 500. By size zdir would come after big.txt, yet folders stay ahead, and the
    // direction applies within each group.
    const std::vector<Case> cases = {
        {dfcSize, false, {u"adir"_s, u"zdir"_s, u"small.txt"_s, u"big.txt"_s}},
        {dfcSize, true, {u"zdir"_s, u"adir"_s, u"big.txt"_s, u"small.txt"_s}},
        {dfcName, true, {u"zdir"_s, u"adir"_s, u"small.txt"_s, u"big.txt"_s}},
        {dfcName, false, {u"adir"_s, u"zdir"_s, u"big.txt"_s, u"small.txt"_s}},
    };
    for (const Case &c : cases) {
        // The last digit of the trace number is the direction and the digits before it are the
        // column.
        SCOPED_TRACE(c.column * 10 + c.descending);
        tree->Sort(c.column, c.descending);
        EXPECT_EQ(order(), c.expected);
    }
}

TEST_F(data_DBFilesTree, ExportStaysInsideTheChosenFolder)
{
    put(u"reports\\q.fr3"_s, "q");
    put(u"top.txt"_s, "t");
    // Names the catalogue itself would never make, written straight into the table.
    for (const QString &bad : {u"..\\evil.txt"_s, u"sub\\..\\..\\evil2.txt"_s})
        uib::UIBExecSQLDB(u"insert into db_files(filename,filesize,packed_type,filedata) values (:n, 4, 0, :d)"_s,
                          {bad, QByteArray("evil")}, db());
    // The export folder lies inside another temporary one, so a file that got out would land where
    // the test looks for it, and would be removed with the rest.
    QTemporaryDir outer;
    const QString target = outer.filePath(u"export"_s);
    QDir().mkpath(target);
    const QStringList all{u"reports\\q.fr3"_s, u"top.txt"_s, u"..\\evil.txt"_s, u"sub\\..\\..\\evil2.txt"_s};
    // A refused name is skipped with a warning and does not end the export: of the four names two
    // are written, and only those are counted.
    EXPECT_EQ(tree->ExportFiles(all, target), 2);
    EXPECT_TRUE(QFile::exists(target + u"/reports/q.fr3"_s));
    EXPECT_TRUE(QFile::exists(target + u"/top.txt"_s));
    EXPECT_FALSE(QFile::exists(outer.filePath(u"evil.txt"_s)));
    EXPECT_FALSE(QFile::exists(outer.filePath(u"evil2.txt"_s)));
    EXPECT_EQ(hints(mtWarning), (QStringList{u"Файл ..\\evil.txt пропущен: недопустимое имя"_s,
                                             u"Файл sub\\..\\..\\evil2.txt пропущен: недопустимое имя"_s}));
    EXPECT_EQ(hints(mtCustom), QStringList{u"Операция завершена, скопировано файлов: 2"_s});

    struct Case
    {
        QString name;
        bool safe;
    };
    // No value means refused. A leading slash or backslash and a drive letter are refused, and so
    // is a single dot between separators, though it would not leave the folder. Three dots are an
    // ordinary name, so the check has to compare whole path parts and not just look for dots.
    for (const Case &c : {Case{u"a\\b.txt"_s, true}, Case{u"\\root.txt"_s, false}, Case{u"C:\\x.txt"_s, false},
                          Case{u"/etc/passwd"_s, false}, Case{u"a\\.\\b"_s, false}, Case{u"..."_s, true}}) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(TDBFilesTree::ExportPath(target, c.name).has_value(), c.safe);
    }
}

TEST_F(data_DBFilesTree, DisplayTexts)
{
    // The separators are set explicitly, so the expected texts do not rest on the defaults. The
    // settings belong to the whole process and are put back at the end for the tests that follow.
    FormatSettings fs = RussianFormatSettings();
    fs.ThousandSeparator = QLatin1Char(' ');
    fs.DateSeparator = QLatin1Char('.');
    fs.TimeSeparator = QLatin1Char(':');
    const FormatSettings before = GetFormatSettings();
    SetProcessFormatSettings(fs);
    // Zero stands for no value and gives an empty text, for sizes and dates alike. The separator
    // appears from the fourth digit on: 999 stays as it is, 1234567 becomes "1 234 567".
    EXPECT_EQ(TDBFilesTree::SizeText(0), QString());
    EXPECT_EQ(TDBFilesTree::SizeText(1234567), u"1 234 567"_s);
    EXPECT_EQ(TDBFilesTree::SizeText(999), u"999"_s);
    EXPECT_EQ(TDBFilesTree::DateText(0), QString());
    EXPECT_EQ(TDBFilesTree::DateText(dt::EncodeDateTime(2025, 6, 1, 12, 30, 0, 0)), u"01.06.2025 12:30"_s);
    SetProcessFormatSettings(before);
}
