// The script functions of the rejected-series module in the program's batch mode.
#include "ProgramRun.h"

// Covers the path from a script file on disk through the batch run to a log file, where the client
// test runs its script inside the test process.
TEST(registers_BadSeriesProgram, BatchScriptWritesTheTypeNameToALog)
{
    ScriptProgramRun run;
    // A fatal failure inside Prepare would end just that function; the macro ends the test too.
    ASSERT_NO_FATAL_FAILURE(run.Prepare());
    run.WriteFile(QStringLiteral("bad_series.pas"),
                  Codepage::toAnsi(QStringLiteral("var L: TLogFile;\r\nbegin\r\n"
                                                  "  L := TLogFile.Create(GetLogFilesDir + 'bad_series.log');\r\n"
                                                  "  L.AddStr(GetBadSeriesTypeName(7) + ' / ' + IntToStr(GetBadSeriesTypeCount));\r\n"
                                                  "  L.Free;\r\nend.\r\n")));
    EXPECT_EQ(run.RunScripts({run.dir.filePath(QStringLiteral("bad_series.pas"))}), 0)
        << run.LogLines(QStringLiteral("mainscript.log")).join(QLatin1Char('\n')).toStdString();
    const QStringList lines = run.LogLines(QStringLiteral("bad_series.log"));
    // Must come before last(), which needs a non-empty list.
    ASSERT_FALSE(lines.isEmpty()) << run.LogLines(QStringLiteral("mainscript.log")).join(QLatin1Char('\n')).toStdString();
    // Compares the end of the line, so text the log puts in front does not matter.
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("Штрихкод и серия в браке / 8"))) << lines.last().toStdString();
}
