/*
 * Drives the ini classes mostly through real files in a temporary folder and compares the bytes
 * left on disk, so line order, line ends, encoding and quoting are pinned along with the values.
 * The fixture sets the process formats and the XDG folders before each test, because dates,
 * fractions and the place of the registry substitute depend on them. Other tests cover the default
 * file, concurrent writes, conversion to lists and packed streams, the counter of unsaved changes
 * and the refusal of entries that would break the text. The packing test needs python3.
 */
#include "Codepage.h"
#include "TestDirs.h"
#include "Exceptions.h"
#include "FormatSettings.h"
#include "IniFile.h"
#include "zvIniUnit.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {
// A file that cannot be opened gives an empty array, the same as an empty file, so compare with
// non-empty bytes when the file has to exist.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion leaves only this helper, not the calling test, and it needs a void return type.
// The file is closed on return, so the bytes are there for the next reader.
void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class foundation_Ini : public ::testing::Test
{
protected:
    // Each test gets a folder of its own, removed together with the fixture.
    QTemporaryDir tmp;
    QString path(const QString &name) const { return tmp.path() + QLatin1Char('/') + name; }
    void SetUp() override
    {
        // Float and date texts are read with these settings, for example "1,5" as 1.5. The folders
        // below are set anew each time because the temporary path differs from test to test.
        SetProcessFormatSettings(RussianFormatSettings());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral("data"))));
    }
};

TEST_F(foundation_Ini, ProfileFileKeepsBytesOrderAndCase)
{
    QString p = path(QStringLiteral("prog.ini"));
    const DateTime d = dt::EncodeDate(2024, 4, 18);
    {
        // The writer goes out of scope before the bytes are compared, so the check does not depend
        // on when it saves.
        TzvIniFile ini(p);
        ini.WriteString(QStringLiteral("common"), QStringLiteral("MainOrg"), QStringLiteral("Тест"));
        ini.WriteDate(QStringLiteral("common"), QStringLiteral("d"), d);
    }
    // The file is in the ANSI code page with CR LF line ends, and WriteDate puts slashes between
    // the parts whatever the process date format is.
    EXPECT_EQ(fileBytes(p), Codepage::toAnsi(QStringLiteral("[common]\r\nMainOrg=Тест\r\nd=18/04/2024\r\n")));

    TzvIniFile ini(p);
    EXPECT_EQ(ini.ReadString(QStringLiteral("COMMON"), QStringLiteral("mainorg"), QString()), QStringLiteral("Тест"));
    EXPECT_EQ(ini.ReadDate(QStringLiteral("common"), QStringLiteral("d"), 0), d);
    // A dotted date, stored here as plain text, must read as the same day as the slashed form.
    ini.WriteString(QStringLiteral("common"), QStringLiteral("old"), QStringLiteral("18.04.2024"));
    EXPECT_EQ(ini.ReadDate(QStringLiteral("common"), QStringLiteral("old"), 0), d);
    // The default stands in for a missing key only. A key that is present but holds no date raises
    // an error.
    EXPECT_EQ(ini.ReadDate(QStringLiteral("common"), QStringLiteral("missing"), 5.0), 5.0);
    EXPECT_THROW(ini.ReadDate(QStringLiteral("common"), QStringLiteral("MainOrg"), 0), EConvertError);

    // rewriting the first key keeps it first; a new key goes last
    ini.WriteString(QStringLiteral("Common"), QStringLiteral("MAINORG"), QStringLiteral("Другая"));
    StringList keys;
    ini.ReadSection(QStringLiteral("common"), keys);
    // The key keeps its first spelling, MainOrg, although the last write named it MAINORG: names
    // are matched without regard to case, and only the value is replaced.
    EXPECT_EQ(keys.toQStringList(), QStringList({QStringLiteral("MainOrg"), QStringLiteral("d"), QStringLiteral("old")}));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("common"), QStringLiteral("D")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("other")));
}

TEST_F(foundation_Ini, ProfileFileReadsOtherToolsFiles)
{
    QString p = path(QStringLiteral("bom.ini"));
    // The input has a UTF-8 byte order mark, bare LF line ends, blanks around the key and the
    // value, and values in both kinds of quotes.
    putFile(p, QByteArray("\xEF\xBB\xBF") + QStringLiteral("; comment\n[Раздел]\n  Ключ =  \"Значение с пробелом \" \n\n[b]\nx='1'\n").toUtf8());
    IniFile ini(p);
    // Blanks outside the quotes are dropped, but the one before the closing quote belongs to the
    // value.
    EXPECT_EQ(ini.ReadString(QStringLiteral("раздел"), QStringLiteral("ключ"), QString()), QStringLiteral("Значение с пробелом "));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("b"), QStringLiteral("x"), 0), 1);
    StringList values;
    ini.ReadSectionValues(QStringLiteral("Раздел"), values);
    EXPECT_EQ(values.toQStringList(), QStringList({QStringLiteral("Ключ=Значение с пробелом ")}));
    // a write keeps the comment, the blank line and the file's own encoding
    ini.WriteString(QStringLiteral("b"), QStringLiteral("y"), QStringLiteral("2"));
    // Untouched lines keep their indents and quotes; only their line ends change from LF to CR LF.
    EXPECT_EQ(fileBytes(p), QByteArray("\xEF\xBB\xBF") + QStringLiteral("; comment\r\n[Раздел]\r\n  Ключ =  \"Значение с пробелом \" \r\n\r\n[b]\r\nx='1'\r\ny=2\r\n").toUtf8());

    // a change by another program is seen at the next call
    putFile(p, "[b]\r\nx=7\r\n");
    EXPECT_EQ(ini.ReadString(QStringLiteral("b"), QStringLiteral("x"), QString()), QStringLiteral("7"));
    // Removing the last key leaves the section header in place, and writing an empty string
    // creates both the section and a key with nothing after "=".
    ini.DeleteKey(QStringLiteral("b"), QStringLiteral("x"));
    ini.WriteString(QStringLiteral("c"), QStringLiteral("z"), QString());
    EXPECT_EQ(fileBytes(p), QByteArray("[b]\r\n[c]\r\nz=\r\n"));
    ini.EraseSection(QStringLiteral("B"));
    EXPECT_EQ(fileBytes(p), QByteArray("[c]\r\nz=\r\n"));
}

TEST_F(foundation_Ini, NumbersSplittersAndBooleans)
{
    QString p = path(QStringLiteral("n.ini"));
    putFile(p, Codepage::toAnsi(QStringLiteral("[s]\r\nabc=abc\r\nhex=0x1F\r\nzero=0\r\nbig=9000000000\r\nb1=Нет\r\nb2=yes\r\nf=1,5\r\n")));
    TzvIniFile ini(p);
    const QString s = QStringLiteral("s");
    // ReadInt64 gives 0 for text that is no number and keeps its default for a missing key,
    // whereas ReadInteger below returns its default, 4, for the same text.
    EXPECT_EQ(ini.ReadInt64(s, QStringLiteral("abc"), 7), 0);
    EXPECT_EQ(ini.ReadInt64(s, QStringLiteral("missing"), 7), 7);
    // Nine billion does not fit in 32 bits, so this fails if the value passes through an int on
    // the way.
    EXPECT_EQ(ini.ReadInt64(s, QStringLiteral("big"), 7), Q_INT64_C(9000000000));
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("hex"), 0), 31);
    EXPECT_EQ(ini.ReadInteger(s, QStringLiteral("abc"), 4), 4);
    // The last two arguments are the lower and upper limits, and they apply to the default too:
    // 500 is cut to 300.
    EXPECT_EQ(ini.ReadSplitter(s, QStringLiteral("missing"), 500, 100, 300), 300);
    // A stored 0 becomes 1 even when both limits are 0, so a splitter never comes back with no
    // size.
    EXPECT_EQ(ini.ReadSplitter(s, QStringLiteral("zero"), 500, 0, 0), 1);
    // 50 is raised to the lower limit of 100, and an upper limit of 0 means there is none.
    EXPECT_EQ(ini.ReadSplitter(s, QStringLiteral("missing"), 50, 100, 0), 100);
    EXPECT_FALSE(ini.ReadBool(s, QStringLiteral("b1"), true));
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("b2"), false));
    EXPECT_TRUE(ini.ReadBool(s, QStringLiteral("missing"), true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(s, QStringLiteral("f"), 0), 1.5);
    ini.WriteBool(s, QStringLiteral("w"), true);
    ini.WriteInt64(s, QStringLiteral("i"), -Q_INT64_C(9000000000));
    // The length is given explicitly so the array holds exactly these two bytes. They are stored
    // as hex digits, two for each byte.
    ini.WriteBinaryStream(s, QStringLiteral("bin"), QByteArray("\x01\xAB", 2));
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("w"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("i"), QString()), QStringLiteral("-9000000000"));
    EXPECT_EQ(ini.ReadString(s, QStringLiteral("bin"), QString()), QStringLiteral("01AB"));
    QByteArray bin;
    EXPECT_EQ(ini.ReadBinaryStream(s, QStringLiteral("bin"), bin), 2);
    EXPECT_EQ(bin, QByteArray("\x01\xAB", 2));
}

TEST_F(foundation_Ini, DefaultIniFileIsTheFirstAlive)
{
    // Holds only if no TzvIniFile from an earlier test is still alive, since the default is shared
    // by the whole process.
    ASSERT_EQ(DefaultIniFile(), nullptr);
    auto first = std::make_unique<TzvIniFile>(path(QStringLiteral("a.ini")));
    EXPECT_EQ(DefaultIniFile(), first.get());
    {
        // A later object does not take over while the first one lives, and its end does not clear
        // the default either.
        TzvIniFile second(path(QStringLiteral("b.ini")));
        EXPECT_EQ(DefaultIniFile(), first.get());
    }
    EXPECT_EQ(DefaultIniFile(), first.get());
    // The second object is already gone, so nothing is left to become the default.
    first.reset();
    EXPECT_EQ(DefaultIniFile(), nullptr);
}

TEST_F(foundation_Ini, ThreadsKeepEveryValue)
{
    QString p = path(QStringLiteral("t.ini"));
    TzvIniFile ini(p);
    const DateTime d = dt::EncodeDate(2024, 4, 18);
    std::vector<std::thread> threads;
    // Each thread writes to a section of its own, so no two compete for a key. A missing value
    // would mean that one thread's save overwrote another's. In all 8 * 20 * 3 = 480 entries must
    // survive.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&ini, t, d] {
            QString sec = QStringLiteral("T%1").arg(t);
            for (int i = 0; i < 20; ++i) {
                ini.WriteString(sec, QStringLiteral("s%1").arg(i), QStringLiteral("v%1").arg(i));
                // The thread number sits far above the index: thread 3 at step 4 writes
                // 3000000000004, so a value from the wrong thread or a cut to 32 bits shows at
                // once.
                ini.WriteInt64(sec, QStringLiteral("n%1").arg(i), qint64(t) * 1000000000000 + i);
                ini.WriteDate(sec, QStringLiteral("d%1").arg(i), d + i);
                // The results are ignored; these reads only mix with the writes of the other
                // threads.
                ini.ReadString(sec, QStringLiteral("s0"), QString());
                ini.ReadInt64(sec, QStringLiteral("n0"), -1);
            }
        });
    // All writers must have ended before the checks, and ini, captured by reference, must outlive
    // them.
    for (auto &th : threads)
        th.join();
    // A separate object reads the strings from the file, while the numbers and dates are read
    // through the shared one, so both views have to agree.
    IniFile check(p);
    for (int t = 0; t < 8; ++t) {
        QString sec = QStringLiteral("T%1").arg(t);
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(check.ReadString(sec, QStringLiteral("s%1").arg(i), QString()), QStringLiteral("v%1").arg(i));
            EXPECT_EQ(ini.ReadInt64(sec, QStringLiteral("n%1").arg(i), -1), qint64(t) * 1000000000000 + i);
            EXPECT_EQ(ini.ReadDate(sec, QStringLiteral("d%1").arg(i), 0), d + i);
        }
    }
}

TEST_F(foundation_Ini, RegistryStandInLivesInConfigFolder)
{
    {
        // With false as the second argument the name is a registry key, not a file path.
        TzvIniFile reg(QStringLiteral("Software\\Drontex\\/opt/x/prog"), false);
        reg.WriteString(QStringLiteral("Main"), QStringLiteral("k"), QStringLiteral("v"));
    }
    // Each backslash and slash of the key becomes an underscore, so the "\/" in the middle gives
    // two of them.
    QString file = path(QStringLiteral("config/Drontex/registry/Software_Drontex__opt_x_prog.ini"));
    EXPECT_EQ(fileBytes(file), QByteArray("[Main]\r\nk=v\r\n"));
    RegistryIni again(QStringLiteral("Software\\Drontex\\/opt/x/prog"));
    // FileName returns the key as it was given, not the path of the file behind it.
    EXPECT_EQ(again.FileName(), QStringLiteral("Software\\Drontex\\/opt/x/prog"));
    EXPECT_EQ(again.ReadString(QStringLiteral("main"), QStringLiteral("K"), QString()), QStringLiteral("v"));
}

TEST_F(foundation_Ini, StringsToIniLeavesExactlyTheList)
{
    QString p = path(QStringLiteral("s.ini"));
    // Neither [old] nor the key b of [keep] is in the list below, so both have to go.
    putFile(p, "[old]\r\na=1\r\n[keep]\r\nb=2\r\n");
    IniFile ini(p);
    // The blanks around "=" and the empty line do not reach the file.
    StringList list(QStringList({QStringLiteral("[keep]"), QStringLiteral("c = 3"), QStringLiteral(""), QStringLiteral("[new]"), QStringLiteral("d=4")}));
    StringsToIni(ini, list);
    EXPECT_EQ(fileBytes(p), QByteArray("[keep]\r\nc=3\r\n[new]\r\nd=4\r\n"));
    StringList back;
    IniToStrings(ini, back);
    EXPECT_EQ(back.toQStringList(), QStringList({QStringLiteral("[keep]"), QStringLiteral("c=3"), QStringLiteral("[new]"), QStringLiteral("d=4")}));

    MemIniFile mem;
    StringsToIni(mem, list);
    // The list still holds the lines read from the file; they must be replaced, not added to.
    IniToStrings(mem, back);
    // The memory version puts an empty line after each section, which the file version above does
    // not.
    EXPECT_EQ(back.toQStringList(), QStringList({QStringLiteral("[keep]"), QStringLiteral("c=3"), QString(), QStringLiteral("[new]"), QStringLiteral("d=4"), QString()}));
}

TEST_F(foundation_Ini, PackedStreamsAreZlib)
{
    const QString py = QStringLiteral("python3");
    // ours unpacked by python
    QBuffer packed;
    packed.open(QIODevice::ReadWrite);
    StringToPackedStream(QStringLiteral("abc"), packed, 9);
    // The stream is rewound after packing, so it can be read at once. PackedStreamToIni further
    // down gets its stream straight from the packer in the same way.
    EXPECT_EQ(packed.pos(), 0);
    QProcess proc;
    proc.start(py, {QStringLiteral("-c"), QStringLiteral("import sys,zlib; sys.stdout.buffer.write(zlib.decompress(sys.stdin.buffer.read()))")});
    ASSERT_TRUE(proc.waitForStarted());
    proc.write(packed.data());
    // Python reads its input to the end, so without closing the channel it would go on waiting and
    // never finish.
    proc.closeWriteChannel();
    ASSERT_TRUE(proc.waitForFinished());
    EXPECT_EQ(proc.readAllStandardOutput(), QByteArray("abc"));

    // python's packed by us
    QProcess pack;
    // The bytes are compressed from cp1251 text, so unpacking must decode them as ANSI rather than
    // UTF-8.
    pack.start(py, {QStringLiteral("-c"), QStringLiteral("import sys,zlib; sys.stdout.buffer.write(zlib.compress('Привет'.encode('cp1251'), 6))")});
    ASSERT_TRUE(pack.waitForFinished());
    QBuffer src;
    src.setData(pack.readAllStandardOutput());
    src.open(QIODevice::ReadOnly);
    EXPECT_EQ(UnpackStreamToString(src), QStringLiteral("Привет"));

    EXPECT_THROW(UnpackBytes(QByteArray("not zlib")), EInOutError);
    // The first eight bytes start a valid stream that breaks off. It must raise an error, not
    // return the part that could be unpacked.
    EXPECT_THROW(UnpackBytes(PackBytes(QByteArray(1000, 'x'), 9).left(8)), EInOutError);

    // ini -> packed -> ini
    QString p = path(QStringLiteral("p.ini"));
    IniFile ini(p);
    ini.WriteString(QStringLiteral("Раздел"), QStringLiteral("a"), QStringLiteral("Значение"));
    ini.WriteString(QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("1"));
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    IniToPackedStream(ini, stream, 6);
    MemIniFile mem;
    PackedStreamToIni(stream, mem);
    StringList a, b;
    IniToStrings(ini, a);
    MemIniFile viaIni;
    // The file's lines go through a second memory ini so that both lists get the same layout,
    // empty lines included, before they are compared.
    StringsToIni(viaIni, a);
    viaIni.GetStrings(a);
    mem.GetStrings(b);
    EXPECT_EQ(a.toQStringList(), b.toQStringList());
    EXPECT_EQ(mem.ReadString(QStringLiteral("раздел"), QStringLiteral("A"), QString()), QStringLiteral("Значение"));
}

namespace {
// Opens the protected change counter to the tests; the constructors are inherited unchanged.
class CountedIni : public TzvIniFile
{
public:
    using TzvIniFile::TzvIniFile;
    int changes() const { return FChangeCNT; }
};
} // namespace

TEST_F(foundation_Ini, ChangesAreCountedUntilSaved)
{
    CountedIni ini(path(QStringLiteral("c.ini")));
    ini.WriteString(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("1"));
    ini.WriteInteger(QStringLiteral("s"), QStringLiteral("b"), 2);
    ini.WriteDate(QStringLiteral("s"), QStringLiteral("d"), 45000);
    ini.WriteInt64(QStringLiteral("s"), QStringLiteral("i"), 3);
    ini.DeleteKey(QStringLiteral("s"), QStringLiteral("a"));
    // Five calls that change the content leave the counter at 3, so it is not a plain count of
    // calls. UpdateFile brings it back to 0.
    EXPECT_EQ(ini.changes(), 3);
    ini.UpdateFile();
    EXPECT_EQ(ini.changes(), 0);

    ini.EraseSection(QStringLiteral("s"));
    auto *timer = new QTimer;
    timer->setInterval(1);
    ini.SetAutoSaveTimer(timer);
    timer->start();
    // The timer fires only while events are processed, hence the call in the loop. The wait ends
    // as soon as the counter is 0, or after 200 rounds of 5 ms, about a second.
    for (int i = 0; i < 200 && ini.changes() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(ini.changes(), 0);
}

// An entry the ini text cannot hold would be read back as other lines: a value with a line break
// as another key or section, a key with "=" as another key. Every store that keeps ini text
// refuses it and leaves its content as it was.
TEST_F(foundation_Ini, EntriesThatWouldBreakTheTextAreRefused)
{
    const QString p = path(QStringLiteral("inj.ini"));
    putFile(p, "[A]\r\nk=old\r\n");
    const QByteArray before = fileBytes(p);
    // The key " [B]" counts as beginning with a bracket despite its blank, because blanks before a
    // key are skipped on reading and the line would become a section header.
    struct Case
    {
        const char *what;
        QString section, key, value;
    } cases[] = {
        {"value with CR LF and a section", QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v\r\n[B]\r\nz=1")},
        {"value with LF", QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v\nz=1")},
        {"value with CR", QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v\rz=1")},
        {"key with =", QStringLiteral("A"), QStringLiteral("a=b"), QStringLiteral("v2")},
        {"key with LF", QStringLiteral("A"), QStringLiteral("a\nz"), QStringLiteral("1")},
        {"key beginning with [", QStringLiteral("A"), QStringLiteral(" [B]"), QStringLiteral("1")},
        {"key beginning with ;", QStringLiteral("A"), QStringLiteral(";x"), QStringLiteral("1")},
        {"section with CR LF", QStringLiteral("A]\r\n[B"), QStringLiteral("z"), QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The object lives in a block of its own so that anything it might save on destruction
            // is on disk before the bytes are compared.
            CountedIni ini(p);
            EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException);
            // A refused write must not count as a change, or a later save would be started for
            // nothing.
            EXPECT_EQ(ini.changes(), 0);
            EXPECT_EQ(ini.ReadString(QStringLiteral("B"), QStringLiteral("z"), QStringLiteral("none")), QStringLiteral("none"));
            EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), QString()), QStringLiteral("old"));
        }
        EXPECT_EQ(fileBytes(p), before);

        MemIniFile mem;
        mem.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("old"));
        EXPECT_THROW(mem.WriteString(c.section, c.key, c.value), EIniFileException);
        StringList text;
        mem.GetStrings(text);
        EXPECT_EQ(text.toQStringList(), QStringList({QStringLiteral("[A]"), QStringLiteral("k=old"), QString()}));
    }
    // The writes of the case the fuzzer found, as its file gives them: each is refused.
    QFile found(vex::test::SourceDir(u"/tests/foundation/data/fuzz/ini/value_crlf_and_key_eq.txt"));
    ASSERT_TRUE(found.open(QIODevice::ReadOnly));
    const QString foundText = QString::fromUtf8(found.readAll());
    // Matches calls with three quoted arguments, none of which may contain a quote.
    QRegularExpression call(QStringLiteral(R"re(WriteString\("([^"]*)","([^"]*)","([^"]*)"\))re"));
    // The data file spells line breaks as a backslash and a letter; they become real control
    // characters here.
    auto unescape = [](QString s) { return s.replace(QLatin1String("\\r"), QLatin1String("\r")).replace(QLatin1String("\\n"), QLatin1String("\n")); };
    int calls = 0;
    for (auto m = call.globalMatch(foundText); m.hasNext(); ++calls) {
        const QRegularExpressionMatch w = m.next();
        SCOPED_TRACE(w.captured(0).toStdString());
        EXPECT_THROW(IniFile(p).WriteString(unescape(w.captured(1)), unescape(w.captured(2)), unescape(w.captured(3))),
                     EIniFileException);
        EXPECT_EQ(fileBytes(p), before);
    }
    // Without this count the loop would pass silently if the pattern matched nothing.
    EXPECT_EQ(calls, 2);

    // A plain try block is used because the message is checked too: it must name the key, the
    // section and the reason.
    try {
        IniFile(p).WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v\r\n[B]\r\nz=1"));
        ADD_FAILURE() << "no error";
    } catch (const EIniFileException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Нельзя записать в ini-файл значение ключа \"k\" раздела [A]: значение не может "
                                              "содержать перевод строки"));
    }

    // Ordinary entries, "=" and brackets inside values included, are written as before.
    {
        TzvIniFile ini(p);
        // Reading splits a line at the first "=", so further ones in the value do no harm. A
        // bracket is refused only at the start of a key, which lets "ключ]" through.
        ini.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("a=b [c]; d"));
        ini.WriteString(QStringLiteral("A"), QStringLiteral("ключ]"), QStringLiteral(" x "));
        ini.WriteString(QStringLiteral("B"), QStringLiteral("z"), QString());
    }
    EXPECT_EQ(fileBytes(p), Codepage::toAnsi(QStringLiteral("[A]\r\nk=a=b [c]; d\r\nключ]= x \r\n[B]\r\nz=\r\n")));
}
