// The program's command line runs a price-label script over the string and mathematical
// modules: rounded prices, padded columns, amounts in words and a file digest.
#include "MoneyText.h"
#include "TestDirs.h"
#include "ProgramRun.h"
#include "Rounding.h"
#include "zvStringUtils.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

const char *const kNames[] = {"Аспирин", "Бинт стерильный", "Вата", "Глицин", "Дибазол", "Ибупрофен",
                              "Йод", "Корвалол", "Левомеколь", "Мезим", "Но-шпа", "Парацетамол таблетки 500 мг"};

// 200 lines "name;price" with comma decimals.
QString goodsText()
{
    QString text;
    // Whole parts stay below 2000 and the decimals have two digits with a leading zero: i = 8
    // gives "Левомеколь 8;296,04", and i = 100 gives "Дибазол 100;1700,00".
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("%1 %2;%3,%4\r\n").arg(QString::fromUtf8(kNames[i % 12])).arg(i).arg(i * 37 % 2000).arg(i * 13 % 100, 2, 10, QLatin1Char('0'));
    return text;
}

// An outside reference for the script's digest. The tool prints the hash, then spaces and the file
// name, so the part before the first space is the hash.
QString sha256sum(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("sha256sum"), {file});
    p.waitForFinished();
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

class scripting_ProgramPriceLabels : public ::testing::Test
{
protected:
    ScriptProgramRun run;
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(run.Prepare());
        run.WriteFile(QStringLiteral("vexlager.ini"), "[common]\r\nDecimalSeparator=,\r\nShortDateFormat=dd.mm.yyyy\r\n");
        run.WriteFile(QStringLiteral("goods.txt"), Codepage::toAnsi(goodsText()));
    }
    // The label script with the marked line replaced.
    void writeScript(const QString &check)
    {
        QFile f(vex::test::SourceDir(u"/tests/scripting/data/library/price_labels.pas"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // An empty check gives the normal script; otherwise the given statement stands in the
        // marked place and is expected to make the run fail.
        run.WriteFile(QStringLiteral("price_labels.pas"), QString::fromUtf8(f.readAll()).replace(QStringLiteral("{CHECK}"), check).toUtf8());
    }
};
} // namespace

TEST_F(scripting_ProgramPriceLabels, LabelsAndDigestFromTheCommandLine)
{
    ASSERT_NO_FATAL_FAILURE(writeScript(QString()));
    ASSERT_EQ(run.RunScripts({QStringLiteral("price_labels.pas")}), 0) << run.LogLines(QStringLiteral("mainscript.log")).join(QLatin1Char('\n')).toStdString();
    QStringList expected;
    // The expected labels are built from the same goods text by calling the C++ functions
    // directly, so a difference points to what the script gets from its modules or does with them.
    for (const QString &line : goodsText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const Currency price = GetRoundingMoney(Currency::fromDouble(line.section(QLatin1Char(';'), 1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble()), 4);
        expected << StrRPad(line.section(QLatin1Char(';'), 0, 0), 30)
                        + StrLPad(zvCurrToStrF(price, QStringLiteral("."), QString(), QString(), 2), 10) + QLatin1Char(' ')
                        + MoneyText(price.toDouble());
    }
    QStringList got = iconvUtf8(run.dir.filePath(QStringLiteral("labels.txt"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // 200 labels and one closing digest line. The digest is taken off the list so that the rest
    // can be compared with the labels as a whole.
    ASSERT_EQ(got.size(), 201);
    const QString digest = got.takeLast();
    EXPECT_EQ(got, expected);
    // sha256sum prints lower-case hex digits, so the script's digest is lowered before comparing.
    EXPECT_EQ(digest.toLower(), sha256sum(run.dir.filePath(QStringLiteral("goods.txt"))));
}

TEST_F(scripting_ProgramPriceLabels, AFailingCallEndsTheRunWithItsTextInTheLog)
{
    struct Case
    {
        const char *check;
        const char *message;
    };
    // The first statement passes 9 where the message allows 1 to 7; the second calls a method
    // through OLE automation. In both cases the text must reach the log unchanged.
    const Case cases[] = {
        {"GetHashZV(name, 9);", "Параметр SectionsCount в функции GetHashZV должен быть из диапазона 1..7"},
        {"InvokeOLEMethod(1, 'Open', p, [False]);", "OLE-автоматизация недоступна в этой системе: метод Open не вызван"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.check);
        // The cases share one folder, so the old log must go or the message of an earlier case
        // could still be found in it.
        QFile::remove(run.dir.filePath(QStringLiteral("logs/mainscript.log")));
        ASSERT_NO_FATAL_FAILURE(writeScript(QString::fromUtf8(c.check)));
        EXPECT_EQ(run.RunScripts({QStringLiteral("price_labels.pas")}), 1);
        const QString log = run.LogLines(QStringLiteral("mainscript.log")).join(QLatin1Char('\n'));
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.message))) << log.toStdString();
        // The failing statement must stop the script before it writes any labels.
        EXPECT_FALSE(QFile::exists(run.dir.filePath(QStringLiteral("labels.txt"))));
    }
}
