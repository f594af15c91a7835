/*
 * Tests the log class in a temporary program profile: where a log goes, how its name is completed,
 * when a large file is set aside, how a line is put together and how scripts reach the class. The
 * constructor settles the file name, makes the folder and checks the size. AddStr then writes a
 * whole line at once, while CreateStr, AddToStr and CloseStr build one in steps. The profile
 * helpers come from the base class of the fixture.
 */
#include "Codepage.h"
#include "Exceptions.h"
#include "LogFileUnit.h"
#include "ScriptRegistry.h"
#include "ServiceRegistry.h"
#include "TempProfile.h"

#include <QFileInfo>
#include <QRegularExpression>

class foundation_Log : public TempProfile
{
protected:
    QString logs() const { return programDir() + QStringLiteral("logs/"); }
    // Logs are stored in the ANSI code page, so Russian text has to be decoded before it is
    // compared.
    QString decoded(const QString &p) const { return Codepage::fromAnsi(fileBytes(p)); }
};

TEST_F(foundation_Log, OversizedLogIsSetAsideAndANewOneStarted)
{
    EXPECT_EQ(GetLogFilesDir(), logs());
    // The file is exactly as long as the limit given below, which shows that reaching the limit is
    // enough to set it aside.
    putFile(logs() + QStringLiteral("StartExit.log"), QByteArray(10000000, 'x'));
    // Number 1 is taken, so the old log must move to StartExit2.log and leave this file alone.
    putFile(logs() + QStringLiteral("StartExit1.log"), "first");
    TLogFile log(QStringLiteral("StartExit"), false, 10000000);
    EXPECT_EQ(log.Filename(), logs() + QStringLiteral("StartExit.log"));
    EXPECT_EQ(QFileInfo(logs() + QStringLiteral("StartExit2.log")).size(), 10000000);
    // The constructor only moves the old log away; the new file appears with the first line.
    EXPECT_FALSE(QFile::exists(logs() + QStringLiteral("StartExit.log")));
    EXPECT_EQ(fileBytes(logs() + QStringLiteral("StartExit1.log")), QByteArray("first"));

    log.AddStr(QStringLiteral("Выход"));
    const QString text = decoded(log.Filename());
    // A line is the time with milliseconds, two blanks, the text, one more blank and CR LF.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  Выход \\r\\n$")).match(text).hasMatch())
        << text.toStdString();
    // Neither the group nor other users may read the log.
    EXPECT_EQ(QFileInfo(log.Filename()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // below the limit, or with CreateNew, the file keeps growing
    TLogFile again(QStringLiteral("StartExit"), false, 10000000);
    again.AddStr(QStringLiteral("2"));
    putFile(logs() + QStringLiteral("big.log"), QByteArray(100, 'x'));
    // The file has 100 bytes against a limit of 10, but true for CreateNew keeps it in use.
    TLogFile big(QStringLiteral("big"), true, 10);
    big.AddStr(QStringLiteral("more"));
    EXPECT_GT(QFileInfo(logs() + QStringLiteral("big.log")).size(), 100);
    EXPECT_FALSE(QFile::exists(logs() + QStringLiteral("big1.log")));
    EXPECT_EQ(decoded(log.Filename()).count(QStringLiteral("\r\n")), 2);
}

TEST_F(foundation_Log, LineIsBuiltInParts)
{
    // A fixed clock makes the time stamp predictable; 42 milliseconds must be padded to .042.
    dt::SetNowForTests(dt::EncodeDateTime(2024, 4, 18, 9, 5, 7, 42));
    TLogFile log(QStringLiteral("parts"));
    EXPECT_EQ(log.CreateStr(QStringLiteral("a")), QStringLiteral("2024.04.18 09:05:07.042  a"));
    // Each step returns the whole line so far, with one blank between the parts. Unlike AddStr,
    // CloseStr leaves no blank at the end of the line.
    EXPECT_EQ(log.AddToStr(QStringLiteral("b")), QStringLiteral("2024.04.18 09:05:07.042  a b"));
    EXPECT_EQ(log.CloseStr(QStringLiteral("c")), QStringLiteral("2024.04.18 09:05:07.042  a b c"));
    // Zero brings back the real clock, which the tests that follow rely on.
    dt::SetNowForTests(0);
    EXPECT_EQ(fileBytes(logs() + QStringLiteral("parts.log")), QByteArray("2024.04.18 09:05:07.042  a b c\r\n"));
}

TEST_F(foundation_Log, NamesAndFolders)
{
    struct Case { QString given, expected; };
    const QString abs = path(QStringLiteral("elsewhere/deep/y.log"));
    // A final dot is no extension, so "a." gets ".log" after it, and neither is a dot in a folder
    // name. An absolute path is used as given.
    const Case cases[] = {
        {QStringLiteral("a."), logs() + QStringLiteral("a..log")},
        {QStringLiteral("trace.txt"), logs() + QStringLiteral("trace.txt")},
        {QStringLiteral("sub.d/x"), logs() + QStringLiteral("sub.d/x.log")},
        {abs, abs},
    };
    for (const Case &c : cases) {
        TLogFile log(c.given);
        EXPECT_EQ(log.Filename(), c.expected);
        // The folder exists before anything is written.
        EXPECT_TRUE(QFileInfo(QFileInfo(c.expected).absolutePath()).isDir()) << c.expected.toStdString();
        log.AddStr(QStringLiteral("x"));
        EXPECT_TRUE(QFile::exists(c.expected));
    }
    EXPECT_EQ(QFileInfo(logs()).permissions() & (QFile::ReadOther | QFile::ExeOther), QFile::Permissions());

    // a file name taken by a folder: the line is dropped quietly
    QDir().mkpath(logs() + QStringLiteral("taken.log"));
    TLogFile taken(QStringLiteral("taken"));
    EXPECT_NO_THROW(taken.AddStr(QStringLiteral("lost")));

    EXPECT_EQ(GetSQLLogFileName(QStringLiteral("journal")), logs() + QStringLiteral("SQL/journal.sql"));
    EXPECT_TRUE(QFileInfo(logs() + QStringLiteral("SQL")).isDir());
    EXPECT_EQ(GetSQLLogFileName(QStringLiteral("q.txt")), logs() + QStringLiteral("SQL/q.txt"));
    const QString absSql = path(QStringLiteral("sqltrace/a"));
    // An absolute name gets no extension, but its folder is still created.
    EXPECT_EQ(GetSQLLogFileName(absSql), absSql);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("sqltrace"))).isDir());
}

TEST_F(foundation_Log, FailingWriteThrows)
{
    // This Linux device can be opened but fails each write as if the disk were full. That must
    // raise an error, whereas a file that cannot be opened is skipped quietly, as in the test
    // above.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    const QString full = path(QStringLiteral("full.log"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), full));
    TLogFile log(full);
    EXPECT_THROW(log.AddStr(QStringLiteral("x")), EInOutError);
}

TEST_F(foundation_Log, ScriptBindingIsRecordedAndDispatches)
{
    RegisterLogFileScriptBinding(*GetScriptRegistry());
    const ScriptBinding *b = GetService<ScriptRegistry>()->FindClassBinding(QStringLiteral("TLogFile"));
    ASSERT_NE(b, nullptr);
    const ScriptClassRecord *cls = b->FindClass(QStringLiteral("TLogFile"));
    EXPECT_EQ(cls->parent, QStringLiteral("TObject"));
    QStringList decls;
    for (const ScriptMethodRecord &m : cls->methods)
        decls << m.declaration;
    EXPECT_EQ(decls, QStringList({
        QStringLiteral("constructor Create(const FileName :string; CreateNew :Boolean  =false; MaxFileSize :int64 = 0)"),
        QStringLiteral("function CreateStr(const Mess :string) :string"),
        QStringLiteral("function AddToStr(const Mess :string) :string"),
        QStringLiteral("function AddStr(const Mess :string) :string"),
        QStringLiteral("function CloseStr(const Mess :string) :string"),
    }));
    // Stops here unless there is exactly one function, because the lines below index the list.
    ASSERT_EQ(b->Functions().size(), 1u);
    EXPECT_EQ(b->Functions()[0].declaration, QStringLiteral("function GetLogFilesDir :string"));
    EXPECT_EQ(b->Functions()[0].category, QStringLiteral("CommonUtils(Drontex)"));
    EXPECT_EQ(b->Functions()[0].description, QStringLiteral("Получить имя стандартного каталога логов для приложения"));

    ScriptInstance obj;
    std::vector<Variant> args{Variant(QStringLiteral("script")), Variant(false), Variant(qint64(0))};
    // Create fills the empty instance, and the later calls work on that object.
    b->Call(obj, QStringLiteral("TLogFile"), QStringLiteral("Create"), args);
    ASSERT_TRUE(obj);
    std::vector<Variant> mess{Variant(QStringLiteral("из скрипта"))};
    // Method names are matched without regard to case.
    Variant line = b->Call(obj, QStringLiteral("TLogFile"), QStringLiteral("ADDSTR"), mess);
    EXPECT_TRUE(line.toString().endsWith(QStringLiteral("  из скрипта ")));
    EXPECT_TRUE(decoded(logs() + QStringLiteral("script.log")).endsWith(QStringLiteral("  из скрипта \r\n")));
    // An unknown method gives an empty result rather than an error.
    EXPECT_TRUE(b->Call(obj, QStringLiteral("TLogFile"), QStringLiteral("FOO"), mess).isEmpty());
    ScriptInstance none;
    std::vector<Variant> noArgs;
    // A global function is called with an empty class name and no object.
    EXPECT_EQ(b->Call(none, QString(), QStringLiteral("GETLOGFILESDIR"), noArgs).toString(), logs());
}
