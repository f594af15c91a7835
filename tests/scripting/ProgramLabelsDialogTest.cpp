// The program's automatic batch mode runs a script that builds the label dialog without showing
// it: the question is answered by the automatic mode's port, never waited on.
#include "ProgramRun.h"
#include "TestDirs.h"

#include <QFile>

TEST(scripting_ProgramLabelsDialog, BatchRunFillsTheDialogAndWritesTheBitmapAndResult)
{
    ScriptProgramRun run;
    ASSERT_NO_FATAL_FAILURE(run.Prepare());
    QFile script(vex::test::SourceDir(u"/tests/scripting/data/library/labels_dialog.pas"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    run.WriteFile(QStringLiteral("labels_dialog.pas"), script.readAll());
    // "Полка" is the third of the three variants, and labels.ini names it as the chosen one. The
    // result file must name it again.
    run.WriteFile(QStringLiteral("variants.txt"), Codepage::toAnsi(QStringLiteral("Малый ценник\r\nБольшой ценник\r\nПолка\r\n")));
    run.WriteFile(QStringLiteral("labels.ini"), Codepage::toAnsi(QStringLiteral("[Label]\r\nVariant=Полка\r\nWidth=232\r\nHeight=120\r\n")));

    // The process is started here rather than through RunScripts because that helper does not pass
    // -AUTO, the switch this test is about.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program create its dialog on a machine without a display.
    // HOME points into the temporary folder, so files looked up there do not come from the account
    // running the test.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), run.dir.path());
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(run.dir.path());
    p.start(run.dir.filePath(QStringLiteral("vexlager")),
            {QStringLiteral("-USER"), QStringLiteral("admin"), QStringLiteral("-PASSWORDFILE"), run.passwordFile,
             QStringLiteral("-DATABASE"), run.db, QStringLiteral("-AUTO"), QStringLiteral("-EXIT"),
             QStringLiteral("-SCRIPT"), run.dir.filePath(QStringLiteral("labels_dialog.pas"))});
    ASSERT_TRUE(p.waitForStarted(10000));
    // A dialog that waited for an answer would keep the program running, so it would show up here
    // as a timeout after 60 seconds.
    ASSERT_TRUE(p.waitForFinished(60000)) << "the program did not end";
    // Checked before the exit code because Qt gives a meaningful exit code only for a process that
    // ended normally.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

    QFile result(run.dir.filePath(QStringLiteral("result.txt")));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(Codepage::toUnicode(result.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("2"), QStringLiteral("Полка"), QStringLiteral("7")}));

    // the header as python3's struct reads it: 232 x 120, one bit per pixel
    QProcess py;
    // The 12 bytes from offset 18 hold width and height as 32-bit integers, then planes and bits
    // per pixel as 16-bit ones, all little-endian: "<iiHH". The size must be the 232 by 120 set in
    // labels.ini.
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import struct,sys; d=open(sys.argv[1],'rb').read(30); print(d[:2].decode(), *struct.unpack('<iiHH', d[18:30]))"),
              run.dir.filePath(QStringLiteral("label.bmp"))});
    py.waitForFinished();
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), QStringLiteral("BM 232 120 1 1"));
}
