// The import of rejected series into the register, its error report and its mail.
#include "BadSeriesFixture.h"

#include "AppIniFile.h"
#include "BadSeriesImport.h"
#include "Codepage.h"
#include "SmtpStandIn.h"
#include "zvWaitUnit1.h"
#include "zvZIPUnit.h"
#include "ThrowsWithText.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// One line of the list to import. Tests fill it by position, so the field order matters; trailing
// fields left out are empty strings, which Fill does not write to the table.
struct PrelimRow
{
    QString Name, Seria, Mess, Form, Producer, Code;
    QString DateLetter; // dd.mm.yyyy or empty
};

// Fill loads Table and Run imports it. The import writes its error marks back into the same Table,
// so a test can inspect them afterwards or run again on the marked rows.
class registers_BadSeriesImport : public registers_BadSeries
{
protected:
    MemDataSet Table;

    // Each call must start from an empty table: the replace test fills three times and expects the
    // faulty row of the second fill to be gone in the third.
    void Fill(const std::vector<PrelimRow> &rows)
    {
        PrepareBadSeriesImportTable(&Table);
        for (const PrelimRow &r : rows) {
            Table.Append();
            // Empty values are skipped, so the field keeps the state it has in a newly appended
            // row instead of receiving an empty string.
            auto set = [&](const char *f, const QString &v) {
                if (!v.isEmpty())
                    Table.FieldByName(QString::fromLatin1(f))->SetAsString(v);
            };
            set("NAME", r.Name);
            set("SERIA", r.Seria);
            set("MESS", r.Mess);
            set("FORM", r.Form);
            set("PRODUCERNAME", r.Producer);
            set("CODE", r.Code);
            set("DATELETTER", r.DateLetter);
            Table.Post();
        }
    }
    // Starts at -1 so that a counter the import leaves unwritten cannot pass for a correct 0.
    struct Counts
    {
        int Added = -1, Deleted = -1, Err = -1;
    };
    Counts Run(bool delOld, bool dates, TMyWait *wf = nullptr)
    {
        Counts c;
        // The import takes its "today" from this function. Fixing it at 4 March 2026 makes the
        // registration date of new letters predictable.
        ImportBadSeries(&Table, delOld, dates, c.Added, c.Deleted, c.Err, wf, [] { return dt::EncodeDate(2026, 3, 4); });
        return c;
    }
    // "name|form|seria|dateseria|letter" of every series, ordered.
    QStringList Stored()
    {
        return Rows(QStringLiteral("select s.name, s.form, s.seria, s.dateseria, l.name from bad_series s join "
                                   "bad_s_letters l on l.id = s.id_bad_s_letters order by s.seria, s.name"));
    }
};

} // namespace

// One source row may hold several series. The Dates flag decides whether a tail is cut off:
// "А1(партия)" is stored as "А1" with a Null date when it is on, and whole when it is off.
TEST_F(registers_BadSeriesImport, PiecesDatesAndCleaning)
{
    struct Case
    {
        const char *Seria;
        bool Dates;
        QStringList Expected; // seria|dateseria per stored series, ordered
    };
    const Case cases[] = {
        {"А1, А2; А3", false, {"А1|null", "А2|null", "А3|null"}},
        {" ,;\t ", false, {}},
        {"А1 от 01.02.23", true, {"А1|2023-02-01"}},
        {"А1(01.02.23)", true, {"А1|2023-02-01"}},
        {"А1(партия)", true, {"А1|null"}},
        {"А1 от 01.02.23", false, {"А1 от 01.02.23|null"}},
        {"А1(партия)", false, {"А1(партия)|null"}},
    };
    // Checks the cutting function directly as well: the two-digit year 23 must be read as 2023.
    EXPECT_EQ(CutBadSeriesDate(QStringLiteral("А1 от 01.02.23"), true).Date, dt::EncodeDate(2023, 2, 1));
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf8(c.Seria).toStdString());
        // Removes the series of the previous case, which would otherwise appear in the select
        // below. The letter stays, so later cases meet an existing "П-1".
        Exec(QStringLiteral("delete from bad_series"));
        Fill({{QStringLiteral("Аспирин®"), QString::fromUtf8(c.Seria), QStringLiteral("П-1"), QStringLiteral("таб 10 мг")}});
        const Counts n = Run(false, c.Dates);
        EXPECT_EQ(n.Err, 0);
        // Added counts stored series, not source rows: "А1, А2; А3" is one row and gives 3, and a
        // text of separators alone gives 0 without being an error.
        EXPECT_EQ(n.Added, c.Expected.size());
        EXPECT_EQ(Rows(QStringLiteral("select seria, cast(dateseria as varchar(10)) from bad_series order by seria")), c.Expected);
        // All pieces of one row must share name, form and letter. With nothing stored the select
        // would have no row, so that case is left out.
        if (!c.Expected.isEmpty())
            EXPECT_EQ(Rows(QStringLiteral("select distinct name, form, id_bad_s_letters from bad_series")).size(), 1);
    }
    // The name without the sign, the form without its spaces.
    EXPECT_EQ(Rows(QStringLiteral("select distinct name, form from bad_series")), QStringList{"Аспирин|таб10мг"});
}

TEST_F(registers_BadSeriesImport, SecondRunAddsNothingAndLettersAreReused)
{
    // Made with a date other than the 01.01.2024 of the row that names it, so overwriting the
    // letter's dates would be noticed.
    const qint64 old = Letter(QStringLiteral("2020-05-06"), QStringLiteral("П-7"));
    // The trailing spaces in the name and the tab in the producer must not make the second run
    // take the row for a new one.
    Fill({{QStringLiteral("Аспирин  "), QStringLiteral("A1"), QStringLiteral("П-7"), QString(), QStringLiteral("Завод\t1"),
           QStringLiteral("FN1"), QStringLiteral("01.01.2024")},
          {QStringLiteral("Бинт"), QStringLiteral("B2"), QStringLiteral("П-8"), QString(), QString(), QString(),
           QStringLiteral("02.01.2024")}});
    EXPECT_EQ(Run(false, true).Added, 2);
    // Runs on the same table without refilling, so both rows meet the series stored by the first
    // run.
    const Counts second = Run(false, true);
    EXPECT_EQ(second.Added, 0);
    EXPECT_EQ(second.Err, 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series")).toInt(), 2);
    // The existing letter keeps its dates; the new one has the row's date and today.
    EXPECT_EQ(Rows(QStringLiteral("select id, cast(date_doc as varchar(10)), cast(date_reg as varchar(10)) from bad_s_letters where name = 'П-7'")),
              QStringList{QStringLiteral("%1|2020-05-06|2020-05-06").arg(old)});
    // The row's 02.01.2024 is day first, hence 2 January; the registration date comes from the
    // fixed day in Run.
    EXPECT_EQ(Rows(QStringLiteral("select cast(date_doc as varchar(10)), cast(date_reg as varchar(10)) from bad_s_letters where name = 'П-8'")),
              QStringList{"2024-01-02|2026-03-04"});
}

TEST_F(registers_BadSeriesImport, MissingValuesMarkRowsAndRunGoesOn)
{
    // Three rows lack the name, the series and the letter in turn; the fourth is complete and must
    // be stored although those before it failed.
    Fill({{QString(), QStringLiteral("A1"), QStringLiteral("П")},
          {QStringLiteral("Бинт"), QString(), QStringLiteral("П")},
          {QStringLiteral("Бинт"), QStringLiteral("A1"), QString()},
          {QStringLiteral("Бинт"), QStringLiteral("A1"), QStringLiteral("П")}});
    const Counts n = Run(false, false);
    EXPECT_EQ(n.Err, 3);
    EXPECT_EQ(n.Added, 1);
    QStringList marks;
    // Just the first 20 characters of each message are compared. The good row has neither mark nor
    // message, which leaves the bare "|".
    for (Table.First(); !Table.Eof(); Table.Next())
        marks << Table.FieldByName(QStringLiteral("NOTOK"))->AsString() + QLatin1Char('|') +
                     Table.FieldByName(QStringLiteral("EXCEPTMESSAGE"))->AsString().left(20);
    EXPECT_EQ(marks, (QStringList{"1|Не указано наименова", "1|Не указана серия", "1|Не указан номер пись", "|"}));
    // A second run keeps the marks and stores nothing twice.
    EXPECT_EQ(Run(false, false).Added, 0);
    // Read before the cursor is moved, so this also expects the run to leave the table on the
    // unmarked last row. First() then goes to a marked one.
    EXPECT_EQ(Table.FieldByName(QStringLiteral("NOTOK"))->AsString(), QString());
    Table.First();
    EXPECT_EQ(Table.FieldByName(QStringLiteral("NOTOK"))->AsInteger(), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series")).toInt(), 1);
}

TEST_F(registers_BadSeriesImport, ReplaceModeDeletesUnlistedOnlyWhenNothingFailedOrStopped)
{
    // The series OLD1 under this letter is in none of the lists below, so it is the one that
    // replace mode may delete.
    const qint64 letter = Letter(QStringLiteral("2020-01-01"), QStringLiteral("Старое"));
    Series(letter, QStringLiteral("Старый"), QStringLiteral("OLD1"));
    Fill({{QStringLiteral("Бинт"), QStringLiteral("B1"), QStringLiteral("П")}});

    // Stopped: nothing deleted.
    TMyWait wait(QStringLiteral("Идет перенос данных"), nullptr, nullptr, true);
    // The stop is set before the import begins, as if the user had already cancelled it. A list
    // cut short cannot show which series are really unlisted, so deletion must not happen.
    wait.SetStopped(true);
    Counts n = Run(true, false, &wait);
    EXPECT_EQ(n.Deleted, 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series where seria = 'OLD1'")).toInt(), 1);

    // A failed row: nothing deleted either.
    Fill({{QStringLiteral("Бинт"), QStringLiteral("B1"), QStringLiteral("П")}, {QString(), QStringLiteral("X"), QStringLiteral("П")}});
    // The valid row B1 does not help: one failed row is enough to hold back the deletion of the
    // whole run.
    n = Run(true, false);
    EXPECT_EQ(n.Err, 1);
    EXPECT_EQ(n.Deleted, 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series where seria = 'OLD1'")).toInt(), 1);

    // Clean run: the unlisted series goes, the letters stay.
    Fill({{QStringLiteral("Бинт"), QStringLiteral("B1"), QStringLiteral("П")}});
    n = Run(true, false);
    EXPECT_EQ(n.Err, 0);
    // Exactly one: OLD1 goes, while B1 is kept because the list names it.
    EXPECT_EQ(n.Deleted, 1);
    EXPECT_EQ(Rows(QStringLiteral("select seria from bad_series")), QStringList{"B1"});
    // Two letters remain, the old one and "П", although the old letter has lost its last series.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_s_letters")).toInt(), 2);
}

TEST_F(registers_BadSeriesImport, ClosedTableIsRefused)
{
    // Non-zero start values show that the counters are reset even when the import throws.
    int a = 5, d = 5, e = 5;
    // Not passed through PrepareBadSeriesImportTable, so it has not been opened.
    MemDataSet closed;
    try {
        ImportBadSeries(&closed, false, false, a, d, e);
        // Reached just when nothing was thrown; it fails the test and leaves it.
        FAIL();
    } catch (const Exception &ex) {
        EXPECT_EQ(ex.message(), QStringLiteral("Таблица не открыта"));
    }
    EXPECT_EQ(a + d + e, 0);
}

TEST_F(registers_BadSeriesImport, ReportIsZippedCsvMailedAndRemoved)
{
    // One row without a name and one good row, so that the report has something to leave out.
    Fill({{QString(), QStringLiteral("A1"), QStringLiteral("П")}, {QStringLiteral("Бинт"), QStringLiteral("A1"), QStringLiteral("П")}});
    Run(false, false);
    Table.SetFilter({});
    // Lets through the rows marked with 1. The good row has an empty NOTOK, which is tested first
    // so that it is not converted to a number. The filter stays on for both reports below.
    Table.OnFilterRecord = [](const DataSet &ds, const DataRow &r) { const Variant v = ds.RowValue(r, QStringLiteral("NOTOK"));
        return !v.isNullOrEmpty() && v.toInt() == 1;
    };
    Table.SetFiltered(true);

    // Declared outside the block because the path is needed after the report files are gone.
    QString folder;
    SmtpStandIn smtp;
    QTemporaryDir iniDir;
    TAppIniFile ini(iniDir.filePath(QStringLiteral("t.ini")));
    ini.WriteString(QStringLiteral("internet"), QStringLiteral("smtpserver"), QStringLiteral("127.0.0.1"));
    ini.WriteInteger(QStringLiteral("internet"), QStringLiteral("smtpport"), smtp.Port());
    ini.WriteString(QStringLiteral("internet"), QStringLiteral("mymailaddress"), QStringLiteral("shop@x.ru"));
    {
        // The result owns the temporary folder: leaving this block removes the folder with the zip
        // in it, so reading and mailing have to happen inside.
        const TBadSeriesReportFiles files = WriteBadSeriesReport(&Table);
        folder = files.Folder->path();
        // Neither the group nor others may have read permission on the folder.
        EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(UnzipFileToStream(files.ZipFile, &out, QStringLiteral("report_bad_series.csv")));
        const QByteArray csv = out.data();
        // The text is in the ANSI code page with CRLF line ends. Skipping empty parts drops the
        // piece after a final line break.
        const QStringList lines = Codepage::fromAnsi(csv).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The header and the one marked row; a third line would mean that the filter was ignored.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("IDPRIMARY;CODE;NAME;"), Qt::CaseInsensitive)) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("Не указано наименование товара")));
        SendBadSeriesReport(files.ZipFile, QStringLiteral("qa@x.ru"), &ini);
    }
    EXPECT_FALSE(QDir(folder).exists());
    const auto msgs = smtp.Messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].Rcpts, QList<QByteArray>{"qa@x.ru"});
    EXPECT_TRUE(msgs[0].Data.contains("report_bad_series.zip"));

    // A refusing server: the error reaches the caller.
    smtp.Refuse("bad@x.ru");
    // A new report is needed because the first was removed with its block. It must stay alive
    // until the sending below has finished.
    const TBadSeriesReportFiles files = WriteBadSeriesReport(&Table);
    // The server's 550 reply has to show in the error text rather than being swallowed.
    EXPECT_TRUE(ThrowsWithText([&] { SendBadSeriesReport(files.ZipFile, QStringLiteral("bad@x.ru"), &ini); }, QStringLiteral("RCPT failed: 550")));
}
