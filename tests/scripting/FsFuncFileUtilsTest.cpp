// The file module through the program's script host: path parts as a table, file handles over a
// real file (UTF-16 buffers, seeking, the exclusive lock), copies and moves that never replace
// unasked, the clean-up rules and the failures scripts see.
#include "Codepage.h"
#include "DateTime.h"
#include "FsFuncUnit.h"
#include "MyFastScript.h"
#include "ScriptNames.h"
#include "ScriptRun.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using scripting_FileUtils = ScriptModulesFixture;

// Single expressions go through eval, which also requires an empty error message and turns an
// empty result into <empty>, so a call that returns nothing differs from one that returns ''.
// Longer sequences run as whole scripts whose variables are read back afterwards, and expected
// errors are compared as the class and text that ScriptFailure reports. What the scripts leave on
// disk is checked byte for byte with readAll. The tests work in temporary directories, and in the
// copy test the cases depend on the files left by the cases before them.
QString eval(TMyFastScript &host, const QString &expr)
{
    const Variant v = host.TfsScript::Evaluate(expr);
    EXPECT_EQ(host.ErrorMsg, QString()) << expr.toStdString();
    return v.isEmpty() ? QStringLiteral("<empty>") : v.toString();
}

// A file that can't be opened gives <missing> instead of an empty array, so a lost file is not
// mistaken for an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST_F(scripting_FileUtils, PathPartsAndTests)
{
    TMyFastScript host;
    struct Case { const char *expr, *expected; };
    // Both separators are understood, even mixed in one path. A root keeps its separator: the
    // directory of C:\a.txt is C:\, since C: alone would mean the current directory of that drive.
    // A dot in a directory name starts no extension, so 'dir.x/name' has none and ChangeFileExt
    // appends to it. GetRelativePath returns the target unchanged when the base is empty or on
    // another drive. 'C:dir' is not relative because it names a drive.
    const Case cases[] = {
        {"ExtractFilePath('C:\\dir\\a.txt')", "C:\\dir\\"},
        {"ExtractFilePath('/srv/data/a.txt')", "/srv/data/"},
        {"ExtractFileDir('C:\\dir\\a.txt')", "C:\\dir"},
        {"ExtractFileDir('C:\\a.txt')", "C:\\"},
        {"ExtractFileDir('/a.txt')", "/"},
        {"ExtractFileDrive('C:\\dir\\a.txt')", "C:"},
        {"ExtractFileDrive('\\\\srv\\share\\dir\\a.txt')", "\\\\srv\\share"},
        {"ExtractFileDrive('/srv/a.txt')", ""},
        {"ExtractFileName('dir/sub\\a.b.txt')", "a.b.txt"},
        {"ExtractFileExt('dir.x/a.b.txt')", ".txt"},
        {"ExtractFileExt('dir.x/name')", ""},
        {"ExtractFileNameWithoutExt('dir/a.b.txt')", "a.b"},
        {"ChangeFileExt('dir.x/name', '.pas')", "dir.x/name.pas"},
        {"ChangeFileExt('a.txt', '')", "a"},
        {"ChangeFilePath('C:\\old\\a.txt', 'D:\\new')", "D:\\new\\a.txt"},
        {"ChangeFilePath('/old/a.txt', '/new/')", "/new/a.txt"},
        {"ChangeFilePath('/old/a.txt', '/new')", "/new/a.txt"},
        {"GetRelativePath('/srv/data', '/srv/data')", "."},
        {"GetRelativePath('/srv/data', '/srv/data/in/a.txt')", "in/a.txt"},
        {"GetRelativePath('/srv/data', '/srv/other')", "../other"},
        {"GetRelativePath('', '/srv/x')", "/srv/x"},
        {"GetRelativePath('C:\\a', 'D:\\b')", "D:\\b"},
        {"GetRelativePath('/srv', '')", "."},
        {"IsRelativePath('dir\\a.txt')", "True"},
        {"IsRelativePath('\\dir\\a.txt')", "False"},
        {"IsRelativePath('C:dir')", "False"},
        {"IsFullPath('/srv/a')", "True"},
        {"MatchesMask('Report.FR3', '*.fr3')", "True"},
        {"MatchesMask('a.txt', 'b?.txt')", "False"},
        {"CorrectFilename('\"a:b*c.txt\"')", "a_b_c.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(eval(host, QString::fromUtf8(c.expr)), QString::fromUtf8(c.expected));
    }
}

TEST_F(scripting_FileUtils, HandlesReadWriteSeekAndLock)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("h.bin"));
    TMyFastScript host;
    host.SetVariable(QStringLiteral("f"), QStringLiteral("String"), Variant(f));
    // The variable f holds the path until the final Format replaces it with the results, so the
    // files must be opened before that. The third argument of FileSeek is the origin: 2 counts
    // from the end, which returns the size 8, and 0 goes back to the start. Mode $10 takes the
    // file exclusively, so the second such open gives -1, while the plain open with mode 0 still
    // succeeds beside it and reads the size.
    RunScriptText(host, QStringLiteral(
        "var h, h2, h3, w1, w2, size, pos: Integer; r1, r2: string; r3: Variant;\n"
        "begin\n"
        "  h := FileCreate(f);\n"
        "  w1 := FileWrite(h, 'abc', 6);\n"
        "  w2 := FileWrite(h, 'xyz', 2);\n"
        "  size := FileSeek(h, 0, 2);\n"
        "  pos := FileSeek(h, 0, 0);\n"
        "  r1 := FileRead(h, 10);\n"
        "  r3 := FileRead(h, 10);\n"
        "  FileClose(h);\n"
        "  h := FileOpen(f, $10);\n"
        "  h2 := FileOpen(f, $10);\n"
        "  h3 := FileOpen(f, 0);\n"
        "  r2 := IntToStr(FileSize(h3)) + ' ' + IntToStr(Ord(VarIsEmpty(r3)));\n"
        "  FileClose(h); FileClose(h3);\n"
        "  f := Format('%d %d %d %d %s|%s %d %d', [w1, w2, size, pos, r1, r2, Ord(h > 0), h2]);\n"
        "end."));
    // "xyz" with length 2 writes only the first character; the second read is at the end.
    EXPECT_EQ(host.GetVariable(QStringLiteral("f")).toString(), QStringLiteral("6 2 8 0 abcx|8 1 1 -1"));
    // Each character takes two bytes, low byte first. The length 8 is given because the literal
    // contains zero bytes, at the first of which QByteArray would otherwise stop.
    EXPECT_EQ(readAll(f), QByteArray("a\0b\0c\0x\0", 8));

    // One byte is asked from an empty string, so the length is checked against the buffer and the
    // write is refused.
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("var h: Integer; begin h := FileCreate('%1'); FileWrite(h, '', 1); end.")
                                      .arg(dir.filePath(QStringLiteral("e.bin")))),
              QStringLiteral("ERangeError: Range check error"));
    EXPECT_EQ(ScriptFailure(host, QStringLiteral("begin ForceDirectories(''); end.")),
              QStringLiteral("EInOutError: Unable to create directory"));
    // The scripts just above failed on the first host. These checks take a new one, as eval also
    // requires an empty error message.
    TMyFastScript fresh;
    EXPECT_EQ(eval(fresh, QStringLiteral("FileOpen('%1', 0)").arg(dir.filePath(QStringLiteral("none")))), QStringLiteral("-1"));
    // The result counts bytes written, not UTF-16 units: in code page 866 the two letters take one
    // byte each, 86 and F1.
    EXPECT_EQ(eval(fresh, QStringLiteral("FileWriteString(FileCreate('%1'), 'Жё', wst866)").arg(dir.filePath(QStringLiteral("s.txt")))),
              QStringLiteral("2"));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("s.txt"))), QByteArray("\x86\xF1"));
}

TEST_F(scripting_FileUtils, WholeFilesCopiesMovesAndCleanUp)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // One-letter files make the later checks easy to read: the content tells which file a copy
    // came from, and a directory size equals the number of files counted.
    ASSERT_TRUE(vex::test::WriteTestFile(d + QStringLiteral("/a.txt"), "A"));
    ASSERT_TRUE(vex::test::WriteTestFile(d + QStringLiteral("/b.txt"), "B"));
    QDir().mkpath(d + QStringLiteral("/sub/deep"));
    ASSERT_TRUE(vex::test::WriteTestFile(d + QStringLiteral("/sub/deep/c.txt"), "C"));
    TMyFastScript host;
    struct Case { QString expr, expected; };
    // The quote is opened here and closed inside each expression after the rest of the path, so
    // %1/sub' becomes a complete script string.
    const QString q = QStringLiteral("'") + d;
    // The order matters. Copying a.txt into sub creates sub/a.txt, which then blocks both moves,
    // even the one called with True. b.txt is overwritten by a.txt and renamed to c.txt; d.txt is
    // created, refused a second time and deleted. When GetDirSize runs, a.txt, c.txt, sub/a.txt
    // and sub/deep/c.txt remain with one byte each, hence 4. Deleting sub comes last because
    // earlier cases need its files.
    const Case cases[] = {
        {QStringLiteral("FileExists(%1/sub')").arg(q), QStringLiteral("False")},
        {QStringLiteral("DirectoryExists(%1\\sub')").arg(q), QStringLiteral("True")},
        {QStringLiteral("FileExists(%1\\sub\\deep\\c.txt')").arg(q), QStringLiteral("True")},
        // a copy into a folder keeps its name; an existing target is kept unless asked
        {QStringLiteral("FileCopy(%1/a.txt', %1/sub')").arg(q), QStringLiteral("True")},
        {QStringLiteral("FileCopy(%1/a.txt', %1/b.txt')").arg(q), QStringLiteral("False")},
        {QStringLiteral("FileCopy(%1/a.txt', %1/b.txt', True)").arg(q), QStringLiteral("True")},
        {QStringLiteral("MoveFile(%1/b.txt', %1/sub/a.txt')").arg(q), QStringLiteral("False")},
        {QStringLiteral("FileMove(%1/b.txt', %1/sub/a.txt', True)").arg(q), QStringLiteral("False")},
        {QStringLiteral("RenameFile(%1/b.txt', %1/c.txt')").arg(q), QStringLiteral("True")},
        {QStringLiteral("CopyFile(%1/c.txt', %1/d.txt', True)").arg(q), QStringLiteral("True")},
        {QStringLiteral("CopyFile(%1/c.txt', %1/d.txt', True)").arg(q), QStringLiteral("False")},
        // deleting a name that is no file says nothing
        {QStringLiteral("FileDelete(%1/none.txt')").arg(q), QStringLiteral("<empty>")},
        {QStringLiteral("DeleteFile(%1/sub')").arg(q), QStringLiteral("<empty>")},
        {QStringLiteral("FileDelete(%1/d.txt')").arg(q), QStringLiteral("True")},
        {QStringLiteral("ClearAndDelDirs(%1', 0)").arg(q), QStringLiteral("False")},
        {QStringLiteral("GetFileSize(%1/sub/deep/c.txt')").arg(q), QStringLiteral("1")},
        {QStringLiteral("GetFileSize(%1/none')").arg(q), QStringLiteral("-1")},
        {QStringLiteral("GetDirSize(%1', '*.txt')").arg(q), QStringLiteral("4")},
        {QStringLiteral("FormatDateTime('yyyy', FileDateToDateTime(FileAge(%1/a.txt')))").arg(q),
         QString::number(QFileInfo(d + QStringLiteral("/a.txt")).lastModified().date().year())},
        {QStringLiteral("FileAge(%1/none')").arg(q), QStringLiteral("-1")},
        {QStringLiteral("DeleteDir(%1\\sub')").arg(q), QStringLiteral("True")},
        {QStringLiteral("DirectoryExists(%1/sub')").arg(q), QStringLiteral("False")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr.toStdString());
        EXPECT_EQ(eval(host, c.expr), c.expected);
    }
    // c.txt began as b.txt with the content B, so the A proves that the copy with True replaced it
    // before the rename.
    EXPECT_EQ(readAll(d + QStringLiteral("/c.txt")), QByteArray("A"));
    EXPECT_EQ(readAll(d + QStringLiteral("/a.txt")), QByteArray("A"));

    // Whole-file text: written in the ANSI code page, read back one byte per character.
    host.SetVariable(QStringLiteral("p"), QStringLiteral("String"), Variant(d + QStringLiteral("/t.txt")));
    // The variable p brings the path in and takes the length out. The text has 7 characters and
    // each is one byte in the ANSI code page, so the length read back is 7.
    RunScriptText(host, QStringLiteral("begin StringToFile(p, 'Счёт №1'); p := IntToStr(Length(FileToString(p))); end."));
    EXPECT_EQ(host.GetVariable(QStringLiteral("p")).toString(), QStringLiteral("7"));
    EXPECT_EQ(readAll(d + QStringLiteral("/t.txt")), Codepage::fromUnicode(QStringLiteral("Счёт №1"), Codepage::Cp1251));
    // The comparison covers just the class and the start of the message, so the rest of the text
    // may vary.
    const QString failure = ScriptFailure(host, QStringLiteral("begin FileToString('%1/none.txt'); end.").arg(d));
    EXPECT_TRUE(failure.startsWith(QStringLiteral("EFOpenError: Не удается открыть файл"))) << failure.toStdString();
}

TEST_F(scripting_FileUtils, RegisteredInOrderWithTheirTexts)
{
    const QStringList share = ScriptModuleShare(QStringLiteral("TcallmethodclassFileUtils"));
    QStringList functions;
    // In these lists a function has its declaration, category and description separated by tabs,
    // while a type line has no tab, so the tab picks out the functions.
    for (const QString &l : share)
        if (l.contains(QLatin1Char('\t')))
            functions << l;
    // The size is asserted rather than expected because first() and last() below need a list that
    // is not empty.
    ASSERT_EQ(functions.size(), 55);
    EXPECT_EQ(functions.first(), QStringLiteral("function IsFullPath(const PathName :string) :boolean\tFileUtils(Drontex)\t"
                                                "Данный путь является полным"));
    EXPECT_EQ(functions.last(), QStringLiteral("function CanExclusiveOpen(const FileName :string) :Boolean\tFileUtils(Drontex)\t"
                                               "Проверить файл на возможность эксклюзивного открытия. Если не существует, то false"));
    EXPECT_TRUE(share.contains(QStringLiteral("type TNameType = (ntRandomNumber, ntNumber, ntSysDateTime, ntGUID)")));
    EXPECT_TRUE(share.contains(QStringLiteral("type TFileWriteStringTypes = (wstUnicode, wstUTF8, wstASCII, wst866, wstKoi8)")));
}
