// The reserve journal: the day's file with its header, one line of 18 fields per receipt row in
// Windows-1251 with CR LF, written only in the workstation's mode, and file errors reported.
#include "CashScriptsFixture.h"

#include "ReserveJournal.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using namespace Qt::StringLiterals;

// Drives WriteReserveJournalRows on a receipt and examines the resulting file byte by byte and
// field by field. The method gets a mode number and writes only when the workstation's setting
// equals it, so each test sets that mode first. The journal file lives outside the database and
// survives a test, which is why both set-up and tear-down remove it. One test covers the format
// and appending, the other a file that cannot be opened.
class retail_journal : public retail_cash
{
protected:
    void SetUp() override
    {
        retail_cash::SetUp();
        QFile::remove(ReserveJournalFileName());
        QDir(QFileInfo(ReserveJournalFileName()).absolutePath()).removeRecursively();
    }
    void TearDown() override
    {
        QFile::remove(ReserveJournalFileName());
        app->SetCheckRosnJournal(1);
        retail_cash::TearDown();
    }
    // Reads raw bytes, since the tests check the line ends and the encoding themselves.
    QByteArray Bytes()
    {
        QFile f(ReserveJournalFileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

TEST_F(retail_journal, RowsOfTheReceiptInTheDaysFile)
{
    Row(100, 5);
    Row(35.5, 5, 0, 1, 2);
    desk->Receipt().Table().Edit();
    // The edit lands on the row added last. Its TAB and CR LF would split a field or a line if
    // written as they are. The file is expected to hold one space for the TAB and two for the CR
    // LF.
    desk->Receipt().Table().FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Бинт\tстерильный"));
    desk->Receipt().Table().FieldByName(QStringLiteral("MARKS_BARCODES"))->SetAsString(QStringLiteral("010460\r\n010461"));
    desk->Receipt().Table().Post();
    desk->Percents().ActiveNakladNacenka = -2.5;

    // Another mode writes nothing.
    app->SetCheckRosnJournal(3);
    // A mode that does not match counts as success, not as an error: true is returned and no file
    // appears.
    EXPECT_TRUE(desk->Save().WriteReserveJournalRows(5));
    EXPECT_FALSE(QFileInfo::exists(ReserveJournalFileName()));

    app->SetCheckRosnJournal(5);
    ASSERT_TRUE(desk->Save().WriteReserveJournalRows(5)) << Alerts().join(u'\n').toStdString();
    EXPECT_TRUE(ReserveJournalFileName().endsWith(QStringLiteral("/journal1/") + dt::ToQDateTime(dt::Now()).toString(QStringLiteral("yyyy_MM_dd")) + QStringLiteral(".txt")));
    const QByteArray bytes = Bytes();
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    // The final CR LF is cut off first, so exactly three parts remain and a stray blank line would
    // change the count.
    const QStringList lines = Codepage::fromAnsi(bytes.chopped(2)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], ReserveJournalHeader());
    EXPECT_EQ(lines[0].split(QLatin1Char('\t')).size(), 18);
    const QStringList a = lines[1].split(QLatin1Char('\t')), b = lines[2].split(QLatin1Char('\t'));
    ASSERT_EQ(a.size(), 18);
    ASSERT_EQ(b.size(), 18);
    // The fixture's clock stands at 12:00.
    EXPECT_EQ(a[0], QStringLiteral("12:00:00"));
    // Fields 1 to 9. The -2.5 set on the desk above arrives in field 4, the goods id in field 6.
    EXPECT_EQ(a.mid(1, 9), (QStringList{QString::number(St), u"0"_s, u"0"_s, u"-2.5"_s, u"0"_s, QString::number(G), u"1"_s,
                                        u"1"_s, u"100.00"_s}));
    // Half a package is written as quantity 1 and denominator 2, with the full package price
    // beside it.
    EXPECT_EQ(b.mid(7, 4), (QStringList{u"1"_s, u"2"_s, u"35.50"_s, u"Бинт стерильный"_s}));
    EXPECT_EQ(b[14], QString::number(L));
    EXPECT_EQ(b[15], u"1"_s);
    EXPECT_EQ(b[16], u"010460  010461"_s);

    // Another program reads the Cyrillic name back from Windows-1251.
    QProcess iconv;
    // A separate program does the decoding, so an error shared by both directions of Codepage
    // could not hide here. The test needs iconv on the path.
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1251"), QStringLiteral("-t"), QStringLiteral("UTF-8"),
                                          ReserveJournalFileName()});
    ASSERT_TRUE(iconv.waitForFinished(10000));
    EXPECT_TRUE(QString::fromUtf8(iconv.readAllStandardOutput()).contains(QStringLiteral("\tБинт стерильный\t")));

    // A second write appends without a second header.
    ASSERT_TRUE(desk->Save().WriteReserveJournalRows(5));
    EXPECT_EQ(Codepage::fromAnsi(Bytes()).count(QStringLiteral("regdt\t")), 1);
    // One header and two rows from each of the two writes make five line ends.
    EXPECT_EQ(Codepage::fromAnsi(Bytes()).count(QStringLiteral("\r\n")), 5);
}

TEST_F(retail_journal, FileErrorsAreShownUnderTheirMode)
{
    Row(100, 5);
    app->SetCheckRosnJournal(4);
    // The day's file cannot be made: its name is taken by a folder.
    ASSERT_TRUE(QDir().mkpath(ReserveJournalFileName()));
    ui().Clear();
    // The log may already hold text, so only what is added after this mark is searched.
    const int mark = CashLog().size();
    EXPECT_FALSE(desk->Save().WriteReserveJournalRows(4));
    // Must stop the test when there are no alerts, because last() needs a list that is not empty.
    ASSERT_FALSE(Alerts().isEmpty());
    EXPECT_TRUE(Alerts().last().startsWith(QStringLiteral("Резервный журнал (4)|")));
    EXPECT_TRUE(CashLog().mid(mark).contains(QStringLiteral("Резервный журнал (4): ")));
    // QFile::remove in TearDown does not delete a folder, so the one made above is removed here.
    QDir(ReserveJournalFileName()).removeRecursively();
}
