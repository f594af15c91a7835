// The general module through the program's script host: the EAN-13 font text, date arithmetic
// and time zones (under a fixed zone of the test), the shell functions over real processes and
// the refusals of what this system does not have.
#include "FsFuncUnit.h"
#include "MyFastScript.h"
#include "ScriptNames.h"
#include "ScriptRun.h"
#include "TestFiles.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

// Time zone results depend on the process environment, so the fixture replaces TZ for the length
// of each test and puts the former value back afterwards. Expressions are evaluated one by one
// through eval, which fails the test on a script error. The shell test works on a real executable
// written to a temporary directory, passes values in and out through host variables, and compares
// the session list with the output of "who". Calls that this system can't serve are each run in a
// host of their own and must fail with a fixed text.
class scripting_General : public ScriptModulesFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the zone change lies wholly
        // inside it.
        ScriptModulesFixture::SetUp();
        FOldTz = qgetenv("TZ");
        // a zone without daylight saving that needs no zone database: UTC+3
        qputenv("TZ", "MSK-3");
        // The C library keeps the zone it has already read, so tzset is needed for a changed TZ to
        // take effect. The sign in TZ is reversed by POSIX: -3 means three hours ahead of UTC.
        tzset();
    }
    void TearDown() override
    {
        // A null value means TZ was not set at all. It is then removed again, because an empty TZ
        // is not the same as none.
        if (FOldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", FOldTz);
        // The restored zone must be read again too, or later tests in the process would stay on
        // UTC+3.
        tzset();
        ScriptModulesFixture::TearDown();
    }
    QString eval(TMyFastScript &host, const QString &expr)
    {
        const Variant v = host.TfsScript::Evaluate(expr);
        EXPECT_EQ(host.ErrorMsg, QString()) << expr.toStdString();
        return v.toString();
    }
    QByteArray FOldTz;
};

} // namespace

TEST_F(scripting_General, BarcodesAndDates)
{
    TMyFastScript host;
    struct Case { const char *expr, *expected; };
    // With twelve digits the check digit is computed: for 400638133393 the odd places sum to 20
    // and the even ones to 23, and 20 + 3 * 23 = 89 leaves 1. A wrong thirteenth digit is
    // replaced, so the text still ends in b, the sign for 1. Short input is filled with zeros on
    // the left, and a letter gives an empty string. IncDate takes days, months, years and stops at
    // the end of a shorter month. The counting functions drop fractions and ignore the order of
    // the dates: a day and a half gives 1.
    const Case cases[] = {
        // EAN-13 for barcode fonts: first digit, six by the parity of the first, guard, six, end
        {"GZCodeEAN13_A('400638133393')", "4AKGDSL*dddjdb+"},
        {"GZCodeEAN13_A('4006381333932')", "4AKGDSL*dddjdb+"},
        {"GZCodeEAN13_A('12345')", "0AAAAAA*bcdefh+"},
        {"GZCodeEAN13_A('12A45')", ""},
        {"BarcodeAdd13('400638133393')", "4006381333931"},
        {"FormatDateTime('dd.mm.yyyy', IncDate(EncodeDate(2024, 1, 31), 0, 1, 0))", "29.02.2024"},
        {"FormatDateTime('dd.mm.yyyy', IncDate(EncodeDate(2024, 3, 15), 0, -13, 0))", "15.02.2023"},
        {"FormatDateTime('dd.mm.yyyy', IncDate(EncodeDate(2024, 3, 15), 2, 0, 1))", "17.03.2025"},
        {"FormatDateTime('dd.mm.yyyy hh:nn:ss.zzz', IncTime(EncodeDate(2024, 3, 15), 25, 30, 15, 5))", "16.03.2024 01:30:15.005"},
        {"FloatToStr(MonthsBetween1(EncodeDate(2024, 3, 1), EncodeDate(2024, 4, 15)))", "1,5"},
        {"FloatToStr(MonthsBetween1(EncodeDate(2024, 4, 15), EncodeDate(2024, 3, 1)))", "1,5"},
        {"FloatToStr(MonthsBetween1(EncodeDate(2024, 1, 31), EncodeDate(2024, 3, 1)))", "1"},
        {"IntToStr(YearsBetween(EncodeDate(2020, 3, 1), EncodeDate(2024, 2, 29)))", "3"},
        {"IntToStr(MonthsBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 3, 1)))", "1"},
        {"IntToStr(DaysBetween(EncodeDate(2024, 3, 2) + 0.5, EncodeDate(2024, 3, 1)))", "1"},
        {"IntToStr(HoursBetween(EncodeDate(2024, 3, 2), EncodeDate(2024, 3, 1)))", "24"},
        {"IntToStr(DayOfTheWeek(EncodeDate(2024, 3, 17)))", "7"},
        {"IntToStr(DayOfTheWeek(EncodeDate(2024, 3, 18)))", "1"},
        {"IntToStr(HourOf(EncodeDate(2024, 3, 18) + 0.75))", "18"},
        // time zones under UTC+3
        {"FormatDateTime('dd.mm.yyyy hh:nn', LocalDateTimeToUTC(EncodeDate(2024, 3, 18) + 0.5))", "18.03.2024 09:00"},
        {"FormatDateTime('dd.mm.yyyy hh:nn', UTCToLocalDateTime(EncodeDate(2024, 3, 18) + 0.5))", "18.03.2024 15:00"},
        {"FloatToStr(LocalDateTimeOffset)", "3"},
        {"FormatDateTime('dd.mm.yyyy hh:nn:ss', GMTToLocalDateTime('Sun, 06 Nov 1994 08:49:37 GMT'))", "06.11.1994 11:49:37"},
        {"FormatDateTime('dd.mm.yyyy hh:nn:ss', GMTToLocalDateTime('Sunday, 06-Nov-94 08:49:37 GMT'))", "06.11.1994 11:49:37"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(eval(host, QString::fromUtf8(c.expr)), QString::fromUtf8(c.expected));
    }
}

TEST_F(scripting_General, ShellFunctions)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("exit7.sh"));
    // The exit code 7 is easy to tell from success and from a common failure code, and the file
    // written to the first argument proves that the argument arrived.
    ASSERT_TRUE(vex::test::WriteTestFile(script, "#!/bin/sh\necho done > \"$1\"\nexit 7\n"));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The variable is set in this process, where the script's GetEnvironmentVariable must find it,
    // with Cyrillic letters to check the conversion.
    qputenv("VEX_TEST_GENERAL", "значение");
    TMyFastScript host;
    host.SetVariable(QStringLiteral("s"), QStringLiteral("String"), Variant(script));
    host.SetVariable(QStringLiteral("out"), QStringLiteral("String"), Variant(dir.filePath(QStringLiteral("out.txt"))));
    host.SetVariable(QStringLiteral("r"), QStringLiteral("String"), Variant(QString()));
    // The test's own process is used for the module list because it certainly exists while the
    // script runs.
    host.SetVariable(QStringLiteral("pid"), QStringLiteral("String"), Variant(QString::number(::getpid())));
    // The four digits in the result are ok, okMissing, okProcs and okMods. 1011 therefore means
    // that ShellExecAndWait succeeds although the program exits with 7, and that a missing program
    // gives False instead of an exception.
    RunScriptText(host, QStringLiteral(
        "var l, m: TStringList; code: Cardinal; ok, okMissing, okProcs, okMods: Boolean;\n"
        "begin\n"
        "  code := FileExecuteWait(s + ' ' + out, esHidden);\n"
        "  ok := ShellExecAndWait(s, out + '2');\n"
        "  okMissing := ShellExecAndWait(s + '.none');\n"
        "  l := TStringList.Create; m := TStringList.Create;\n"
        "  okProcs := RunningProcessesList(l, False);\n"
        "  okMods := LoadedModulesList(m, StrToInt(pid), False);\n"
        "  r := IntToStr(code) + ' ' + IntToStr(Ord(ok)) + IntToStr(Ord(okMissing)) + IntToStr(Ord(okProcs)) + IntToStr(Ord(okMods))\n"
        "       + ' ' + GetEnvironmentVariable('VEX_TEST_GENERAL') + ' ' + IntToStr(Ord(m.Count > 0)) + ' ' + SysErrorMessage(2);\n"
        "  l.Free; m.Free;\n"
        "end."));
    qunsetenv("VEX_TEST_GENERAL");
    EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toString(), QStringLiteral("7 1011 значение 1 No such file or directory"));
    // out.txt comes from FileExecuteWait with one command line, out.txt2 from ShellExecAndWait
    // with the parameters passed separately.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out.txt"))));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out.txt2"))));

    // The login sessions are those the system's own "who" lists.
    QProcess who;
    who.start(QStringLiteral("who"), {});
    ASSERT_TRUE(who.waitForFinished(10000));
    QStringList users;
    for (const QString &line : QString::fromLocal8Bit(who.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        users << line.section(QLatin1Char(' '), 0, 0);
    // The entry 'old' must not survive, which shows that the list is cleared before it is filled.
    RunScriptText(host, QStringLiteral("var l: TStringList; begin l := TStringList.Create; l.Add('old'); "
                                       "GetUserSessionList(False, True, l); r := l.Text; l.Free; end."));
    // Whole lists are compared, so the order counts and a user with two sessions must appear
    // twice.
    EXPECT_EQ(host.GetVariable(QStringLiteral("r")).toString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), users);

    struct Refusal { const char *call, *text; };
    const Refusal refusals[] = {
        {"LoadLibrary('x.dll')", "Загрузка DLL-библиотек недоступна в этой системе"},
        {"SendKeys('abc', True)", "Эмуляция клавиатуры и активация окон других программ недоступны в этой системе"},
        {"AppActivate('Окно')", "Эмуляция клавиатуры и активация окон других программ недоступны в этой системе"},
        {"MagWmiGetOneQ('a', 'b', r)", "WMI недоступен в этой системе"},
        {"ShellExecEx(s, '', 'print')", "Действие print недоступно в этой системе"},
    };
    for (const Refusal &f : refusals) {
        SCOPED_TRACE(f.call);
        // A new host for each refusal keeps one failed script from influencing the next; s and r
        // are declared since some of the calls use them.
        TMyFastScript other;
        other.SetVariable(QStringLiteral("s"), QStringLiteral("String"), Variant(script));
        other.SetVariable(QStringLiteral("r"), QStringLiteral("String"), Variant(QString()));
        EXPECT_EQ(ScriptFailure(other, QStringLiteral("begin %1; end.").arg(QString::fromUtf8(f.call))),
                  QStringLiteral("Exception: ") + QString::fromUtf8(f.text));
    }
}

TEST_F(scripting_General, RegisteredInOrder)
{
    QStringList functions;
    for (const QString &l : ScriptModuleShare(QString::fromLatin1(FsFuncUnitGeneralModuleName)))
        if (l.contains(QLatin1Char('\t')))
            functions << l;
    // the date functions the engine already offers stay the engine's
    EXPECT_GE(functions.size(), 30);
    // A range is enough here because the number of functions depends on how many names the engine
    // has already taken.
    EXPECT_LE(functions.size(), 51);
    EXPECT_EQ(functions.first(), QStringLiteral("function GZCodeEAN13_A(Const S : String): String\tBarcodes(Drontex)\t"
                                                "Returns Code String for barcode Code EAN13"));
    EXPECT_EQ(functions.last(), QStringLiteral("procedure GetUserSessionList(OnlyActive: Boolean; OnlyNotEmpty: Boolean; List: TStrings)"
                                               "\tShell(Drontex)\tВернуть список имен сессий в системе"));
}
