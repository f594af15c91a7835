// The archive unit against real files: every type packs a tree and unpacks it unchanged (checked
// by the system's own tar and, where installed, 7z and python's zipfile), hostile item names and
// links are refused before anything is written, a stopped pack leaves nothing, 7z volumes join.
#include "SettingsLinks.h"
#include "zvZIPUnit.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <archive.h>
#include <archive_entry.h>

namespace {

// The files below a folder, relative, sorted.
QStringList filesBelow(const QString &dir)
{
    // QDirIterator promises no order, so the list is sorted before it is compared with a fixed
    // one. Hidden files count too, and a folder that does not exist gives an empty list, which the
    // refusal tests rely on.
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Output of a program, or a null string when it is not installed.
QString run(const QString &program, const QStringList &args)
{
    // Callers test isNull() and skip their check when the tool is absent, so these tests also pass
    // on a machine without it. Standard error is appended to the result, so a tool's complaint
    // appears in the message of the failed check.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return QString();
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// An archive built by libarchive directly, for names our writer never produces.
QByteArray rawArchive(bool tar, const QList<std::pair<QString, QByteArray>> &items, const QString &linkName = {})
{
    QByteArray out;
    archive *a = archive_write_new();
    tar ? archive_write_set_format_pax_restricted(a) : archive_write_set_format_zip(a);
    // Without this libarchive pads the end of the output to a full block; with 1 the array ends
    // where the archive's own data ends.
    archive_write_set_bytes_in_last_block(a, 1);
    // The callback gets &out as its client data and appends each block to it. Returning n tells
    // libarchive that the whole block was taken. Blocks may still arrive during
    // archive_write_close, so out must not be read before that call.
    archive_write_open(
        a, &out, nullptr,
        [](archive *, void *c, const void *b, size_t n) -> la_ssize_t {
            static_cast<QByteArray *>(c)->append(static_cast<const char *>(b), qsizetype(n));
            return la_ssize_t(n);
        },
        nullptr);
    for (const auto &[name, data] : items) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, name.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        // The size goes into the header, which a tar stores ahead of the data, so it has to be set
        // before archive_write_header.
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    // The link comes after the regular items and carries no data. Its target lies outside any
    // folder the tests unpack into.
    if (!linkName.isEmpty()) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, linkName.toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, "/etc");
        archive_entry_set_perm(e, 0777);
        archive_write_header(a, e);
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    return out;
}

// Googletest builds a new fixture for each test, so each one starts with its own temporary folder
// and a fresh src tree, and QTemporaryDir deletes both afterwards. Archives and output folders go
// beside src, not into it, so they never become part of the tree being packed.
class foundation_zip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        src = tmp.filePath("src");
        ASSERT_TRUE(vex::test::WriteTestFile(src + "/a.txt", "первый файл\n"));
        // The stop test needs this size as well: it aborts at a progress value strictly between 0
        // and 100, so the file must be large enough to be reported part-way.
        ASSERT_TRUE(vex::test::WriteTestFile(src + "/b.dat", QByteArray(70000, 'b')));
        ASSERT_TRUE(vex::test::WriteTestFile(src + "/sub/c.txt", "третий"));
        ASSERT_TRUE(vex::test::WriteTestFile(src + "/sub/deep/d.txt", QByteArray("d").repeated(1000)));
        // This name fits "*.txt" and is dropped only by the exclusion "skip*", while e.log fits no
        // mask at all, so the two filters are tested separately.
        ASSERT_TRUE(vex::test::WriteTestFile(src + "/skip.txt", "исключён"));
        ASSERT_TRUE(vex::test::WriteTestFile(src + "/e.log", "не по маске"));
    }
    QString path(const QString &name) const { return tmp.filePath(name); }
    // The files the masks "*.txt;*.dat" without "skip*" select, relative to src.
    const QStringList expected{"a.txt", "b.dat", "sub/c.txt", "sub/deep/d.txt"};
    // The list comparison catches missing and extra files; the loop then compares contents byte
    // for byte with the originals in src.
    void expectSameFiles(const QString &dir)
    {
        EXPECT_EQ(filesBelow(dir), expected);
        for (const QString &f : expected)
            EXPECT_EQ(vex::test::ReadTestFile(dir + "/" + f), vex::test::ReadTestFile(src + "/" + f)) << f.toStdString();
    }
    QTemporaryDir tmp;
    QString src;
};

TEST_F(foundation_zip, EveryTypePacksTheTreeAndUnpacksItUnchanged)
{
    struct Case
    {
        const char *name;
        bool sevenZip;
        QStringList listing; // an independent listing: program and arguments; empty = none
    };
    // The pack calls below pass no archive type, so only the file name tells the formats apart.
    // The order matters: the leftover check for a.tar uses the pattern "a.tar*", which would also
    // match a.tar.bz2 if that were packed first.
    const Case cases[] = {
        {"a.zip", false, {"python3", "-m", "zipfile", "-l"}},
        {"a.tar", false, {"tar", "tf"}},
        {"a.tgz", false, {"tar", "tzf"}},
        {"a.tar.bz2", false, {"tar", "tjf"}},
        {"a.7z", true, {"7z", "l"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archiveName = path(c.name);
        if (c.sevenZip)
            SevenZipPackDirectory(archiveName, src, src, "*.txt;*.dat", "skip*");
        else
            ZipDirectory(archiveName, nullptr, QString(), src, "*.txt;*.dat", "skip*");
        ASSERT_TRUE(QFileInfo(archiveName).isFile());
        // no temporary is left beside the archive
        EXPECT_EQ(QDir(tmp.path()).entryList(QStringList{QString(c.name) + "*"}, QDir::Files),
                  QStringList{c.name});

        // mid(1) returns a new list, so appending the archive name leaves the case's own arguments
        // unchanged.
        const QString listing = run(c.listing[0], c.listing.mid(1) << archiveName);
        if (!listing.isNull()) {
            for (const QString &f : expected)
                EXPECT_TRUE(listing.contains(f)) << f.toStdString() << "\n" << listing.toStdString();
            EXPECT_FALSE(listing.contains("skip.txt"));
            EXPECT_FALSE(listing.contains("e.log"));
            // 7z prints the archive's own path in its listing, but that path is beside src and
            // does not contain it, so only a stored absolute name can fail here.
            EXPECT_FALSE(listing.contains(src)); // relative names only
        }

        const QString out = path(QString("out_") + c.name);
        const QString names = c.sevenZip ? SevenZipExtract(archiveName, out) : UnzipFiles(archiveName, nullptr, out);
        // The returned names follow the order inside the archive, which may differ from the sorted
        // expected list.
        QStringList got = names.split(';');
        got.sort();
        EXPECT_EQ(got, expected);
        expectSameFiles(out);
    }
}

TEST_F(foundation_zip, StreamsAndMemory)
{
    // files with a base folder into a stream; an empty mask extracts everything
    QByteArray bytes;
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadWrite);
    ZipFilesToStream(&stream, src + "/a.txt;sub/*.txt", src, true);
    stream.seek(0);
    EXPECT_EQ(UnzipFiles(QString(), &stream, path("all"), QString()), "a.txt;sub/c.txt;sub/deep/d.txt");
    EXPECT_EQ(vex::test::ReadTestFile(path("all/sub/deep/d.txt")), vex::test::ReadTestFile(src + "/sub/deep/d.txt"));

    // one item by name; an absent name leaves the output empty
    QByteArray one;
    // The item is stored as sub/c.txt, so this also checks that a bare file name finds an item
    // inside a folder.
    EXPECT_TRUE(UnzipStreamToStream(bytes, one, "c.txt"));
    EXPECT_EQ(one, "третий");
    QBuffer in(&bytes), out;
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::ReadWrite);
    EXPECT_FALSE(UnzipStreamToStream(&in, &out, "absent.txt"));
    EXPECT_TRUE(out.data().isEmpty());

    // every item into named streams; the stored name is found in any letter case
    TZipStreams list;
    stream.seek(0);
    EXPECT_EQ(UnzipStreamNames(QString(), &stream, list), "a.txt;sub/c.txt;sub/deep/d.txt");
    ASSERT_EQ(list.size(), 3);
    QBuffer data;
    data.setData("DATA");
    data.open(QIODevice::ReadOnly);
    ZipStreamAsFile(QString(), &stream, &data, "data.txt");
    UnzipStreamNames(QString(), &stream, list);
    // The lookup gives a null pointer for an unknown or empty name, so the test has to stop here
    // before the next line dereferences the result.
    ASSERT_TRUE(FindZipStream(list, "DATA.TXT"));
    EXPECT_EQ(FindZipStream(list, "DATA.TXT")->Data, "DATA");
    EXPECT_EQ(FindZipStream(list, "nothing"), nullptr);
    EXPECT_EQ(FindZipStream(list, QString()), nullptr);
}

TEST_F(foundation_zip, ReplaceEntryKeepsTheOthers)
{
    // The first call gets an empty array and has to create the archive itself.
    QByteArray zip;
    ZipReplaceEntry(zip, "one.xml", "1");
    ZipReplaceEntry(zip, "two.xml", "2");
    ZipReplaceEntry(zip, "three.xml", "3");
    // The name matches two.xml without regard to case. The new entry takes the old one's place in
    // the order but keeps its own spelling, hence one.xml;TWO.xml;three.xml below.
    ZipReplaceEntry(zip, "TWO.xml", "два");
    TZipStreams list;
    QBuffer b(&zip);
    b.open(QIODevice::ReadOnly);
    EXPECT_EQ(UnzipStreamNames(QString(), &b, list), "one.xml;TWO.xml;three.xml");
    EXPECT_EQ(FindZipStream(list, "two.xml")->Data, "два");
    EXPECT_EQ(FindZipStream(list, "three.xml")->Data, "3");
    ASSERT_TRUE(vex::test::WriteTestFile(path("r.zip"), zip));
    const QString listing = run("python3", {"-m", "zipfile", "-l", path("r.zip")});
    // Three names in an independent listing show that the replaced entry is really gone from the
    // archive and not merely hidden by our own reader.
    if (!listing.isNull())
        EXPECT_EQ(listing.count(".xml"), 3) << listing.toStdString();

    EXPECT_EQ(ZipBytesAsFile("x", "Cheque.xml").left(2), "PK");
}

TEST_F(foundation_zip, HostileArchivesAreRefusedWhole)
{
    struct Case
    {
        const char *what;
        bool tar;
        QList<std::pair<QString, QByteArray>> items;
        QString link;
        QString refused;
    };
    // Each archive begins with the harmless good.txt. Code that checked names one at a time while
    // extracting would already have written it, so an empty target proves that all names are
    // checked first.
    const Case cases[] = {
        {"parent step", false, {{"good.txt", "g"}, {"../x", "x"}}, {}, "../x"},
        {"absolute", true, {{"good.txt", "g"}, {"/etc/x", "x"}}, {}, "/etc/x"},
        // the zip reader gives a Windows name with "/"
        {"drive letter in a zip", false, {{"good.txt", "g"}, {"C:\\x", "x"}}, {}, "C:/x"},
        {"drive letter in a tar", true, {{"good.txt", "g"}, {"C:\\x", "x"}}, {}, "C:\\x"},
        {"inner parent step", false, {{"good.txt", "g"}, {"a/../../x", "x"}}, {}, "a/../../x"},
        {"symbolic link", true, {{"good.txt", "g"}}, "link", "link"},
        // Qt takes a leading ":" for a resource path and would write beside the process
        {"resource prefix", false, {{"good.txt", "g"}, {":evil.txt", "x"}}, {}, ":evil.txt"},
        {"resource folder", false, {{"good.txt", "g"}, {":/y.txt", "x"}}, {}, ":/y.txt"},
    };
    const QString cwd = path("cwd");
    QDir().mkpath(cwd);
    const QString before = QDir::currentPath();
    // A name such as ":evil.txt" could land in the process's current folder, so that is pointed at
    // an empty folder where any stray file shows up.
    QDir::setCurrent(cwd);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString archiveName = path(c.tar ? "h.tar" : "h.zip");
        ASSERT_TRUE(vex::test::WriteTestFile(archiveName, rawArchive(c.tar, c.items, c.link)));
        const QString target = path(QString("target_") + c.what);
        try {
            UnzipFiles(archiveName, nullptr, target);
            ADD_FAILURE() << "not refused";
        } catch (const EZipEntryName &e) {
            EXPECT_EQ(e.message().toStdString(), ("Недопустимое имя файла в архиве: " + c.refused).toStdString());
        }
        EXPECT_TRUE(filesBelow(target).isEmpty());
        // Both parent-step names would resolve to this path: target/../x and target/a/../../x each
        // lead to x in the temporary folder.
        EXPECT_FALSE(QFileInfo::exists(path("x")));
        EXPECT_TRUE(filesBelow(cwd).isEmpty());
        QFile::remove(archiveName);
    }
    // The current folder belongs to the whole process, and cwd is deleted with the fixture, so
    // later tests must not be left in it.
    QDir::setCurrent(before);
}

TEST_F(foundation_zip, SizeLimitAndDamage)
{
    QByteArray zip = ZipBytesAsFile(QByteArray(3 << 20, '\0'), "zeros.bin");
    QBuffer b(&zip);
    b.open(QIODevice::ReadOnly);
    EXPECT_THROW(UnzipFiles(QString(), &b, path("lim"), "*.*", {}, atZip, nullptr, {}, 1 << 20), EZipTooLarge);
    EXPECT_TRUE(filesBelow(path("lim")).isEmpty());
    // The limit applies to unpacked bytes: 3145728 exceeds 1 << 20 (1048576) but fits 4 << 20
    // (4194304). The same buffer is read again without a seek, so a refusal must leave it usable.
    EXPECT_EQ(UnzipFiles(QString(), &b, path("lim"), "*.*", {}, atZip, nullptr, {}, 4 << 20), "zeros.bin");

    // in memory the limit counts the bytes of all items as they are read
    QByteArray two = ZipBytesAsFile(QByteArray(600 << 10, 'a'), "a.bin");
    // Each item is 614400 bytes and passes a limit of 1048576 alone; only their sum, 1228800,
    // exceeds it.
    ZipReplaceEntry(two, "b.bin", QByteArray(600 << 10, 'b'));
    struct Case
    {
        QByteArray *archive;
        // The limit is inclusive: 3 << 20 and 1200 << 10 equal the unpacked totals exactly and are
        // accepted. Zero means no limit.
        qint64 limit;
        bool refused;
    } cases[] = {{&zip, 1 << 20, true}, {&zip, 3 << 20, false}, {&two, 1 << 20, true}, {&two, 1200 << 10, false}, {&two, 0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        QBuffer in(c.archive);
        in.open(QIODevice::ReadOnly);
        TZipStreams list;
        // A leftover element shows that the list is cleared in both outcomes: it must be empty
        // after a refusal, and hold just the archive's one or two items after success.
        list << std::make_shared<TZipStream>();
        if (c.refused) {
            EXPECT_THROW(UnzipStreamNames(QString(), &in, list, nullptr, {}, atZip, c.limit), EZipTooLarge);
            EXPECT_TRUE(list.isEmpty());
        } else {
            EXPECT_FALSE(UnzipStreamNames(QString(), &in, list, nullptr, {}, atZip, c.limit).isEmpty());
            EXPECT_EQ(list.size(), c.archive == &zip ? 1 : 2);
        }
    }

    ASSERT_TRUE(vex::test::WriteTestFile(path("text.zip"), "это не архив"));
    try {
        UnzipFiles(path("text.zip"), nullptr, path("t"));
        ADD_FAILURE() << "no refusal";
    } catch (const EZipDamaged &e) {
        EXPECT_TRUE(e.NotAnArchive());
    }
    QByteArray none;
    // Unlike UnzipFiles above, which throws EZipDamaged, this in-memory call reports junk by
    // returning false.
    EXPECT_FALSE(UnzipStreamToStream(QByteArray("junk"), none));
}

TEST_F(foundation_zip, WritingReadOnlyTypesIsRefused)
{
    for (TArchiveType t : {atCab, atSpannedZip, atSelfExtZip}) {
        SCOPED_TRACE(ArchiveTypeName(t).toStdString());
        QBuffer b;
        b.open(QIODevice::ReadWrite);
        try {
            ZipFilesToStream(&b, src + "/a.txt", src, false, t);
            ADD_FAILURE() << "not refused";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), "Запись архивов этого типа не поддерживается: " + ArchiveTypeName(t));
        }
    }
}

TEST_F(foundation_zip, StopLeavesNoArchiveAndNoTemporary)
{
    ASSERT_TRUE(vex::test::WriteTestFile(path("big/zeros.bin"), QByteArray(200 << 20, '\0')));
    int reports = 0;
    TZipEvents events;
    // The first report lets the work go on and the second stops it. A final count of 2 shows that
    // nothing was reported after the stop.
    events.OnArchiveProgress = [&](int, bool &abort) { abort = ++reports == 2; };
    EXPECT_THROW(ZipFilesToFile(path("big.zip"), path("big/zeros.bin"), path("big"), false, nullptr, events), EAbort);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(QDir(tmp.path()).entryList(QStringList{"big.zip*"}, QDir::Files), QStringList());

    // and extraction: the item being written is not left half-written
    ZipFilesToFile(path("small.zip"), src + "/b.dat", src, false);
    reports = 0;
    // The old handler would still abort at its second report, so it is removed to make the item
    // handler the only cause of the stop.
    events.OnArchiveProgress = {};
    // Aborting strictly between 0 and 100 stops the work while the output file is partly written,
    // which is the state that must be cleaned up.
    events.OnArchiveItemProgress = [&](const QString &, int percent, bool &abort) { abort = percent > 0 && percent < 100; };
    EXPECT_THROW(UnzipFiles(path("small.zip"), nullptr, path("stopped"), {}, {}, atUnknown, nullptr, events), EAbort);
    EXPECT_TRUE(filesBelow(path("stopped")).isEmpty());
}

TEST_F(foundation_zip, SevenZipVolumesPasswordAndMissingArchive)
{
    QByteArray noise;
    quint32 x = 12345;
    for (int i = 0; i < 300000; ++i) {
        // The unsigned product wraps modulo 2^32, giving the same noise on every run. The top byte
        // is taken because the low bits of such a generator repeat after short periods.
        x = x * 1103515245u + 12345u;
        noise.append(char(x >> 24));
    }
    ASSERT_TRUE(vex::test::WriteTestFile(path("vol/noise.bin"), noise));
    ASSERT_TRUE(vex::test::WriteTestFile(path("vol/t.txt"), "текст"));
    // Noise barely compresses, so about 300000 bytes in volumes of 100000 must reach .003 and
    // cannot need .005. Whether .004 exists is left unchecked.
    SevenZipPackFiles(path("a.7z"), path("vol/noise.bin") + ";" + path("vol/t.txt"), path("vol"), 100000);
    EXPECT_FALSE(QFileInfo::exists(path("a.7z")));
    EXPECT_TRUE(QFileInfo::exists(path("a.7z.001")));
    EXPECT_TRUE(QFileInfo::exists(path("a.7z.003")));
    EXPECT_FALSE(QFileInfo::exists(path("a.7z.005")));
    EXPECT_LE(QFileInfo(path("a.7z.001")).size(), 100000);
    const QString test = run("7z", {"t", path("a.7z.001")});
    if (!test.isNull())
        EXPECT_TRUE(test.contains("Everything is Ok")) << test.toStdString();
    // Only the first volume is named; the others have to be found from it.
    EXPECT_EQ(SevenZipExtract(path("a.7z.001"), path("vol_out")), "noise.bin;t.txt");
    EXPECT_EQ(vex::test::ReadTestFile(path("vol_out/noise.bin")), noise);
    EXPECT_EQ(vex::test::ReadTestFile(path("vol_out/t.txt")), "текст");

    try {
        SevenZipPackFiles(path("p.7z"), path("vol/t.txt"), QString(), 0, "secret");
        ADD_FAILURE() << "not refused";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Архивы 7z с паролем не поддерживаются в этой системе");
    }
    EXPECT_FALSE(QFileInfo::exists(path("p.7z")));
    try {
        SevenZipExtract(path("none.7z"), path("none"));
        ADD_FAILURE() << "not refused";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "Архив " + path("none.7z") + " не найден");
    }
    // A missing archive must be noticed before the output folder is created.
    EXPECT_FALSE(QFileInfo::exists(path("none")));

    SetSevenZipLibraryPath("/opt/7zip");
    EXPECT_EQ(SevenZipLibraryPath(), "/opt/7zip/7z.dll");
    // The path outlives this call, so it is reset to the default, a bare file name without a
    // folder, for whatever runs next in the process.
    SetSevenZipLibraryPath(QString());
    EXPECT_EQ(SevenZipLibraryPath(), "7z.dll");
}

} // namespace
