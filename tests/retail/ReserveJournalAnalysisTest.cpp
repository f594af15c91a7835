// A day of the reserve journal read back and compared with the receipts stored that day.
#include "CashScriptsFixture.h"

#include "ReserveJournal.h"
#include "ReserveJournalAnalysis.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

// Writes a day's journal file, either by saving receipts or line by line, then loads it through
// TReserveJournalAnalysis and checks rows and totals. With comparison on, file lines are paired
// with stored receipt rows, so a changed price and a row absent from the file both show up as
// differences. The tests share one file named after the current day, so the journal folder is
// removed before and after each test. The journal mode is global too and is set back to 1 at the
// end.
class retail_reserve : public retail_cash
{
protected:
    void SetUp() override
    {
        retail_cash::SetUp();
        Exec(u"update or insert into doc_reasons (id, code, name, is_out, is_cash_reason) values (5, 'R5', 'Продажа', 1, 1) "
             "matching (id)"_s);
        // A file left from an earlier run would be appended to and would add days to the list, so
        // the tests start with no folder at all.
        QDir(ReserveJournalFolder()).removeRecursively();
        desk->Register().SetCheckNotKassa(true);
    }
    void TearDown() override
    {
        QDir(ReserveJournalFolder()).removeRecursively();
        app->SetCheckRosnJournal(1);
        retail_cash::TearDown();
    }
    QString Day() const { return dt::ToQDateTime(dt::Now()).toString(u"yyyy_MM_dd"_s); }
    // Index 0 is the header and receipt rows start at 1. Skipping empty parts drops the piece
    // after the last CR LF, so two rows give three lines.
    QStringList FileLines()
    {
        QFile f(ReserveJournalFileName());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return Codepage::fromAnsi(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
    void WriteLines(const QStringList &lines)
    {
        // SetUp removed the folder, and a test may write lines before any receipt has created it
        // again.
        QDir().mkpath(ReserveJournalFolder());
        QFile f(ReserveJournalFileName());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Codepage::toAnsi(lines.join(u"\r\n"_s) + u"\r\n"_s));
    }
    // A new receipt on the storage: rows of (price, quantity, denominator), saved.
    void SaveReceipt(std::initializer_list<std::tuple<double, qint64, int>> rows)
    {
        // A new desk starts without the rows of the previous receipt, but its storage and register
        // flag then have to be set again.
        desk = std::make_unique<TCashDesk>();
        desk->Receipt().SetCurrStorage(St);
        desk->Register().SetCheckNotKassa(true);
        for (const auto &[price, q, d] : rows)
            Row(price, 5, 0, q, d);
        ASSERT_TRUE(desk->Save().SaveInvoice()) << Alerts().join(u'\n').toStdString();
    }
};

TEST_F(retail_reserve, DayComparedWithTheStoredReceipts)
{
    // Mode 1 makes the save write journal lines, mode 0 does not. This is how the second receipt
    // comes to be in the database only.
    app->SetCheckRosnJournal(1);
    SaveReceipt({{100, 2, 1}, {35.5, 1, 2}});
    // A receipt stored without journal lines.
    app->SetCheckRosnJournal(0);
    SaveReceipt({{48, 3, 1}});
    // The receipt just saved has a single row and the newest id, so the maximum is that row.
    const qint64 missingRow = Value(u"select max(id) from out_invoices_rows"_s).toInt64();

    // One line edited to another price.
    QStringList lines = FileLines();
    ASSERT_EQ(lines.size(), 3);
    // Fields used here, counted from 0: 5 is the row id, 7 the quantity, 8 its denominator, 9 the
    // price.
    QStringList edited = lines[1].split(u'\t');
    const qint64 editedRow = edited[5].toLongLong();
    edited[9] = u"90.00"_s;
    lines[1] = edited.join(u'\t');
    WriteLines(lines);

    EXPECT_EQ(ReserveJournalDays(), QStringList{Day()});
    TReserveJournalAnalysis a;
    TReserveAnalysisOptions o;
    o.Compare = true;
    o.Storage = St;
    ASSERT_TRUE(a.Load(Day(), o, db()));
    // Two rows come from the file and one from the database alone.
    ASSERT_EQ(a.Rows.size(), 3u);
    int differing = 0;
    for (const TReserveAnalysisRow &r : a.Rows) {
        differing += r.Differs();
        if (r.Id == editedRow) {
            EXPECT_TRUE(r.Differs());
            // Price is the journal's side and Price1 the stored one. The same suffix separates
            // Amount from Amount1 below.
            EXPECT_EQ(*r.Price, Currency::fromInt(90));
            EXPECT_EQ(*r.Price1, Currency::fromInt(100));
            EXPECT_EQ(r.InvoiceType, u"+"_s);
        }
    }
    EXPECT_EQ(differing, 2); // the edited one and the one the journal lacks
    // A row known only to the database comes after the file's rows, with its journal fields empty.
    const TReserveAnalysisRow &missing = a.Rows.back();
    EXPECT_EQ(missing.Id, missingRow);
    EXPECT_FALSE(missing.Amount.has_value());
    EXPECT_EQ(missing.Amount1String(), u"3"_s);
    EXPECT_EQ(missing.Code, QString::number(G));

    // The totals against sums made apart: SQL over the stored rows, the test over the file.
    const Currency base = Value(u"select sum(r.price * r.quantity / coalesce(nullif(r.quantity_dnmr, 0), 1)) from out_invoices_rows r "
                                "join out_invoices o on o.id = r.id_out_invoices where o.date_doc = :d and o.id_storage = :s"_s,
                                {Variant::fromDateTime(Today()), Variant(St)})
                              .toCurrency();
    Currency journal;
    // Starts at 1 to skip the header. The edited lines in memory are what WriteLines put in the
    // file.
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split(u'\t');
        journal += Currency::fromDouble(f[9].toDouble()) * f[7].toLongLong() / f[8].toLongLong();
    }
    // Stored: 100 * 2 + 35.5 / 2 + 48 * 3 = 361.75. Journal: 90 * 2 + 17.75 = 197.75. The
    // difference is journal minus base, here -164.
    EXPECT_EQ(a.InBase, base);
    EXPECT_EQ(a.InJournal, journal);
    EXPECT_EQ(a.Difference, journal - base);
    EXPECT_EQ(a.InJournal, Currency::fromDouble(90 * 2 + 17.75));

    // Without comparison: the file only, no difference.
    o.Compare = false;
    // The same object is loaded again, so this also shows that Load drops the earlier rows and
    // difference.
    ASSERT_TRUE(a.Load(Day(), o, db()));
    EXPECT_EQ(a.Rows.size(), 2u);
    EXPECT_EQ(a.Difference, Currency());
}

// A damaged line still gives a row: fields that can be read are kept, the others stay empty. The
// extra TAB cuts the first name after its first word, the second line ends before its price, and
// the third has letters for its id and quantity.
TEST_F(retail_reserve, DamagedLinesAndMissingDays)
{
    // A TAB inside the name, a short line, a bad number, a half package.
    WriteLines({ReserveJournalHeader(),
                u"10:00:00\t1\t0\t0\t0\t0\t7\t1\t2\t35.50\tБинт\tстерильный\t0\t0\tS\t0\t1\t\t0"_s,
                u"10:01:00\t1\t0\t0\t0\t0\t8\t1"_s,
                u"10:02:00\t1\t0\t0\t0\tabc\t9\tx\t1\t12.00\tВата"_s});
    TReserveJournalAnalysis a;
    ASSERT_TRUE(a.Load(Day(), {}, db()));
    ASSERT_EQ(a.Rows.size(), 3u);
    TRational half{1, 2};
    EXPECT_EQ(a.Rows[0].AmountString(), RationalToString(half, false));
    EXPECT_EQ(*a.Rows[0].Amount, 1);
    EXPECT_EQ(*a.Rows[0].AmountDnmr, 2);
    EXPECT_EQ(a.Rows[0].Name, u"Бинт"_s);
    EXPECT_EQ(a.Rows[1].Code, u"8"_s);
    EXPECT_FALSE(a.Rows[1].Price.has_value());
    EXPECT_FALSE(a.Rows[2].Id.has_value());
    EXPECT_FALSE(a.Rows[2].Amount.has_value());
    EXPECT_EQ(a.Rows[2].Name, u"Вата"_s);
    // Only the first line has both quantity and price: 35.50 * 1 / 2 = 17.75. The others add
    // nothing.
    EXPECT_EQ(a.InJournal, Currency::fromDouble(17.75));

    ui().Clear();
    const QString path = ReserveJournalFolder() + u"/2020_01_01.txt"_s;
    // The object still holds three rows from the load above, so the empty list below proves that a
    // failed load clears them.
    EXPECT_FALSE(a.Load(u"2020_01_01"_s, {}, db()));
    EXPECT_EQ(Hints(), QStringList{u"Не могу найти файл "_s + QDir::toNativeSeparators(path)});
    EXPECT_TRUE(a.Rows.empty());
    // Only files of the journal folder.
    ui().Clear();
    EXPECT_FALSE(a.Load(u"../cashtmp/x"_s, {}, db()));
    EXPECT_EQ(Hints().size(), 1);
}
