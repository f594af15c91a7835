// The program's command line runs an import script over the engine library's classes.
#include "ProgramRun.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// 1,000 lines "code;name;price;qty" with Cyrillic names and comma decimals, as the fixtures
// expect them (five code letters, twelve names).
QByteArray supplierFile(bool badPrice)
{
    const char *const names[] = {"Аспирин", "Бинт стерильный", "Вата", "Глицин", "Дибазол", "Ибупрофен",
                                 "Йод", "Корвалол", "Левомеколь", "Мезим", "Но-шпа", "Парацетамол"};
    QString text;
    for (int i = 0; i < 1000; ++i) {
        const QChar letter = QLatin1Char("ABCDE"[i % 5]);
        // Runs from 0 to 150 in steps of 25, so from 100 on it carries one into the whole part.
        // For i = 5 it is 125, which makes the price 5 + 1 and 25 hundredths: "6,25".
        const int quarters = (i % 7) * 25;
        QString price = QString::number(i % 97 + quarters / 100);
        // Whole prices get no decimals, and one trailing zero is dropped: i = 2 gives "2,5", not
        // "2,50", and i = 4 gives "5".
        if (quarters % 100)
            price += QLatin1Char(',') + QString::number(quarters % 100).rightJustified(2, QLatin1Char('0')).remove(QRegularExpression(QStringLiteral("0$")));
        // The bad price sits in the middle of the file, so the import has read 500 good lines
        // before it fails.
        if (badPrice && i == 500)
            price = QStringLiteral("abc");
        // For i = 5 the line is "A0005;Ибупрофен;6,25;6".
        text += QStringLiteral("%1%2;%3;%4;%5\r\n").arg(letter).arg(i, 4, 10, QLatin1Char('0')).arg(QString::fromUtf8(names[i % 12]), price).arg(i % 13 + 1);
    }
    return Codepage::toAnsi(text);
}

// Returns an empty text when the file cannot be opened.
QString fixture(const char *name)
{
    QFile f(vex::test::SourceDir(u"/tests/scripting/data/library/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class scripting_ProgramImport : public ::testing::Test
{
protected:
    ScriptProgramRun run;
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(run.Prepare());
        // the workstation's settings: comma decimals, as the supplier's file has them
        run.WriteFile(QStringLiteral("vexlager.ini"), "[common]\r\nDecimalSeparator=,\r\nShortDateFormat=dd.mm.yyyy\r\n");
        // The script is passed by its bare name, and RunScripts uses this folder as the working
        // directory, so the copy has to lie here.
        QFile::copy(vex::test::SourceDir(u"/tests/scripting/data/library/import_summary.pas"), run.dir.filePath(QStringLiteral("import_summary.pas")));
    }
};
} // namespace

TEST_F(scripting_ProgramImport, ImportScriptSummarisesASupplierFileFromTheCommandLine)
{
    run.WriteFile(QStringLiteral("supplier.txt"), supplierFile(false));
    EXPECT_EQ(run.RunScripts({QStringLiteral("import_summary.pas")}), 0) << run.LogLines(QStringLiteral("mainscript.log")).join(QLatin1Char('\n')).toStdString();
    // Reading the results through iconv keeps the comparison independent of the project's own
    // Codepage conversion, which produced the input.
    EXPECT_EQ(iconvUtf8(run.dir.filePath(QStringLiteral("summary.ini"))), fixture("import_summary.ini.expected"));
    EXPECT_EQ(iconvUtf8(run.dir.filePath(QStringLiteral("names.txt"))), fixture("import_names.txt.expected"));
}

TEST_F(scripting_ProgramImport, AnUnreadablePriceEndsTheRunWithTheConversionErrorInTheLog)
{
    run.WriteFile(QStringLiteral("supplier.txt"), supplierFile(true));
    EXPECT_EQ(run.RunScripts({QStringLiteral("import_summary.pas")}), 1);
    const QStringList log = run.LogLines(QStringLiteral("mainscript.log"));
    // Exactly one line is expected: the error is logged once and nothing else is. The assertion
    // also guards log[0] below.
    ASSERT_EQ(log.size(), 1) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("'abc' не является правильным числом"))) << log[0].toStdString();
    // The failure must come before any result is written, so no partial summary is left behind.
    EXPECT_FALSE(QFile::exists(run.dir.filePath(QStringLiteral("summary.ini"))));
}
