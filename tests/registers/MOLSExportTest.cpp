// The monitoring file: its lines, number formats, price settings, confirmations and stop.
#include "MOLSFixture.h"

#include "Field.h"
#include "MOLSExport.h"

#include <QProcess>

// Each test seeds report rows in the database, reads them through MOLSReportSQL into a memory data
// set and checks what the export makes of them. Lines stops at the text lines and asks nothing,
// while Write goes through the whole export with its questions and the file. SetUp prepares a
// supplier, a storage and a goods code that fit together, so a row from Lot is exportable until a
// test breaks one of its links. The report date is fixed at 31 March 2024, which gives the year
// and month columns.
class registers_MOLSExport : public registers_MOLS
{
protected:
    qint64 Supplier = 0, Storage = 0, BookId = 0;
    void SetUp() override
    {
        registers_MOLS::SetUp();
        Supplier = Id(QStringLiteral("insert into orgs (name, inn) values ('Поставщик', '7701') returning id"));
        Storage = Id(QStringLiteral("insert into orgs (name, is_storage) values ('Аптека', 1) returning id"));
        // The INN equals the supplier's, and that match is what registers the supplier: its rows
        // get VendorID 9001. A supplier with another INN counts as unregistered.
        Exec(QStringLiteral("insert into stat_orgs (id_stat, name, inn) values (9001, 'П', '7701')"));
        BookId = Book(123456, QStringLiteral("Анальгин"));
    }
    // A registered, marked row of the supplier and storage.
    qint64 Lot(const QString &series, qint64 balance, int dnmr, double priceFirst, double price, double priceOut,
               const Variant &ndsSup = V(10), const Variant &ndsOut = V(10))
    {
        // The exported quantity is balance divided by dnmr, so 1 and 2 give half a package. The
        // row is created already marked, with isselected 1.
        return Id(QStringLiteral("insert into stat_curr (name, id_stat_ext_book, id_orgs, id_storage, isselected, series, "
                                 "first_balance, first_balance_dnmr, price_first, price, price_out, nds_sup, nds_out) values "
                                 "('Анальгин', :b, :o, :s, 1, :ser, :fb, :fd, :pf, :p, :po, :ns, :no) returning id"),
                  {V(BookId), V(Supplier), V(Storage), S(series), V(balance), V(dnmr), Variant(priceFirst), Variant(price),
                   Variant(priceOut), ndsSup, ndsOut});
    }
    QStringList Lines(int nds, const TMOLSFilterItems *filter = nullptr)
    {
        MemDataSet report;
        dm()->ReadQuery(&report, MOLSReportSQL());
        // The filter acts on the data set itself, so it has to run before the lines are built from
        // it.
        if (filter)
            MOLSApplyFilter(report, *filter, true);
        QStringList lines;
        // The first line is the column heading, so one exported row makes two lines.
        EXPECT_TRUE(MOLSExportLines(report, nds, dt::EncodeDate(2024, 3, 31), lines));
        return lines;
    }
    QString Write(const QString &name, int nds)
    {
        MemDataSet report;
        dm()->ReadQuery(&report, MOLSReportSQL());
        const QString path = Work.filePath(name);
        // An empty path stands for a refused or cancelled export, which lets the tests check the
        // outcome with isEmpty().
        return MOLSExport(dm(), &report, nds, dt::EncodeDate(2024, 3, 31), path) ? path : QString();
    }
};

TEST_F(registers_MOLSExport, FileIsWindows1251WithCrLfAndTheServiceFormats)
{
    Lot(QStringLiteral("Серия \"А\""), 1, 2, 0.5, 0.5, 12);
    // This links the storage to a point of sale, whose id_stat 4242 becomes the last column,
    // SrcOrg.
    Exec(QStringLiteral("insert into stat_storages (name, ischecked, id_orgs, id_stat) values ('Т', 1, :o, 4242)"), {V(Storage)});
    const QString path = Write(QString::fromLatin1(MOLSExportFileName), 3);
    ASSERT_FALSE(path.isEmpty());
    QProcess iconv;
    // An outside converter decodes the file, so an encoding mistake in the export cannot be hidden
    // by the same mistake in the test.
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP1251"), QStringLiteral("-t"), QStringLiteral("UTF-8"), path});
    ASSERT_TRUE(iconv.waitForFinished());
    // The quantity drops its leading zero (.50) while prices keep it (0.50). Quotes inside the
    // series are not doubled, and the heading ends with a semicolon where the row does not.
    EXPECT_EQ(QString::fromUtf8(iconv.readAllStandardOutput()),
              QStringLiteral("DrugID;Segment;Year;Month;Series;TotDrugQN;MnfPrice;PrcPrice;RtlPrice;Funds;VendorID;Remark;SrcOrg;\r\n"
                             "123456;1;2024;3;\"Серия \"А\"\";.50;0.50;0.50;12.00;0.00;9001;;4242\r\n"));
    EXPECT_EQ(FileBytes(path).left(6), QByteArray("DrugID"));
    EXPECT_EQ(AlertTexts(mtInformation),
              QStringList{QStringLiteral("Файл ") + path + QStringLiteral(" сохранен.\rОстается принять его на сайте ") +
                          QString::fromLatin1(MOLSHostName)});
}

TEST_F(registers_MOLSExport, PriceSettingsChooseTheColumns)
{
    // Producer 100, purchase 200, sale 300; purchase VAT 10, sale VAT 20.
    Lot(QStringLiteral("S"), 12, 1, 100, 200, 300, V(10), V(20));
    // Setting 0 adds purchase VAT to the producer price: 100 becomes 110. Settings 1 and 2 take 10
    // percent off the purchase price, 200 to 180, and 1 also takes 20 percent off the sale price,
    // 300 to 240. Setting 3 passes the stored prices through.
    const char *expected[4] = {"12.00;110.00;200.00;300.00", "12.00;100.00;180.00;240.00", "12.00;100.00;180.00;300.00",
                               "12.00;100.00;200.00;300.00"};
    for (int nds = 0; nds < 4; ++nds) {
        SCOPED_TRACE(nds);
        const QStringList lines = Lines(nds);
        ASSERT_EQ(lines.size(), 2);
        // section() counts from 0, so 5 to 8 are the quantity and the producer, purchase and sale
        // prices.
        EXPECT_EQ(lines[1].section(QLatin1Char(';'), 5, 8), QString::fromLatin1(expected[nds]));
        // No storage point: SrcOrg 0.
        EXPECT_TRUE(lines[1].endsWith(QStringLiteral(";9001;;0")));
    }
    // Without a purchase VAT rate setting 0 gives an empty producer price with VAT: 0.
    Exec(QStringLiteral("update stat_curr set nds_sup = null"));
    EXPECT_EQ(Lines(0)[1].section(QLatin1Char(';'), 6, 6), QStringLiteral("0.00"));
}

TEST_F(registers_MOLSExport, NumberFormatsRoundHalfAwayFromZero)
{
    // The binary value of 2.675 lies slightly below the half, so rounding it directly would give
    // 2.67; the expected 2.68 demands rounding by the decimal value. A negative quantity loses its
    // zero too: -0.5 gives -.50.
    struct Case
    {
        double V;
        const char *Qty, *Price;
    } cases[] = {{0.5, ".50", "0.50"}, {12, "12.00", "12.00"}, {0, ".00", "0.00"}, {2.675, "2.68", "2.68"},
                 {0.005, ".01", "0.01"}, {1234567.891, "1234567.89", "1234567.89"}, {-0.5, "-.50", "-0.50"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.V);
        EXPECT_EQ(MOLSFormat2(c.V, false), QString::fromLatin1(c.Qty));
        EXPECT_EQ(MOLSFormat2(c.V, true), QString::fromLatin1(c.Price));
    }
}

TEST_F(registers_MOLSExport, UnregisteredRowsAskTwiceAndAreLeftOut)
{
    Lot(QStringLiteral("OK"), 1, 1, 1, 1, 1);
    const qint64 noCode = Lot(QStringLiteral("NOCODE"), 1, 1, 1, 1, 1);
    // Without a goods code the row falls to the first question.
    Exec(QStringLiteral("update stat_curr set id_stat_ext_book = null where id = :id"), {V(noCode)});
    const qint64 otherOrg = Id(QStringLiteral("insert into orgs (name, inn) values ('Другой', '5000') returning id"));
    const qint64 noOrg = Lot(QStringLiteral("NOORG"), 1, 1, 1, 1, 1);
    // INN 5000 has no entry in stat_orgs, so this row passes the first check and falls to the
    // second.
    Exec(QStringLiteral("update stat_curr set id_orgs = :o where id = :id"), {V(otherOrg), V(noOrg)});
    const qint64 unmarked = Lot(QStringLiteral("UNMARKED"), 1, 1, 1, 1, 1);
    // An unmarked row is outside the report altogether, which is why the first question speaks of
    // 3 records and not 4.
    Exec(QStringLiteral("update stat_curr set isselected = 0 where id = :id"), {V(unmarked)});
    // Cancel at the first question, then at the second, then OK to both.
    Ui->PushAnswer(2);
    // Answers are queued before the call that uses them. Cancelling the first question means the
    // second is not asked.
    EXPECT_TRUE(Write(QStringLiteral("a.csv"), 3).isEmpty());
    Ui->PushAnswer(1);
    Ui->PushAnswer(2);
    EXPECT_TRUE(Write(QStringLiteral("b.csv"), 3).isEmpty());
    QStringList asked;
    for (const UiRecord &r : Ui->Records(UiRecord::Confirm))
        asked << r.Text;
    // One question from the first attempt and two from the second; asked[1] is the first question
    // again.
    ASSERT_EQ(asked.size(), 3);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Не все товары прошли регистрацию. Невозможно передать 1 записей в отчете из 3 "
                                                   "записей всего.\r\rПродолжить экспорт без этих записей?")));
    // The total is 2 here because the row without a code has already been taken out of the 3.
    EXPECT_EQ(asked[2], QStringLiteral("Не все поставщики зарегистрированы. Невозможно передать 1 записей в отчете из 2 "
                                       "зарегистрированных всего.\r\rПродолжить экспорт без этих записей?"));
    Ui->PushAnswer(1);
    Ui->PushAnswer(1);
    const QString path = Write(QStringLiteral("c.csv"), 3);
    ASSERT_FALSE(path.isEmpty());
    // Latin-1 is enough for this check, since only the line count and an ASCII series are looked
    // at.
    const QStringList lines = QString::fromLatin1(FileBytes(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"OK\"")));
}

TEST_F(registers_MOLSExport, FilteredRowsAreNotWrittenAndStopWritesNoFile)
{
    Lot(QStringLiteral("SHOWN"), 1, 1, 1, 1, 1);
    const qint64 hidden = Lot(QStringLiteral("HIDDEN"), 1, 1, 1, 1, 1);
    // The sale price of 1 now exceeds the limit of 0.5; the other row has no limit set.
    Exec(QStringLiteral("update stat_curr set max_price_out = 0.5 where id = :id"), {V(hidden)});
    TMOLSFilterItems withoutExcess;
    // The other two conditions are switched off so that the price limit alone decides which row
    // goes.
    withoutExcess.Registered = TMOLSFilterItems::Off;
    withoutExcess.Selected = TMOLSFilterItems::Off;
    withoutExcess.MaxPrice = TMOLSFilterItems::Second;
    const QStringList lines = Lines(3, &withoutExcess);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(QStringLiteral("SHOWN")));
    MemDataSet report;
    dm()->ReadQuery(&report, MOLSReportSQL());
    QStringList stopped;
    // The callback asks to stop at once: the function returns false and leaves no partial lines a
    // caller could write out.
    EXPECT_FALSE(MOLSExportLines(report, 3, dt::EncodeDate(2024, 3, 31), stopped, [] { return true; }));
    EXPECT_TRUE(stopped.isEmpty());
    // An empty report warns before anything else.
    MemDataSet empty;
    // The data set was never opened, and the export must cope with that by a warning instead of
    // reading fields.
    EXPECT_FALSE(MOLSExport(dm(), &empty, 3, dt::EncodeDate(2024, 3, 31), Work.filePath(QStringLiteral("e.csv"))));
    EXPECT_EQ(AlertTexts(mtWarning), QStringList{QStringLiteral("Отчет не открыт, либо пуст")});
    EXPECT_FALSE(QFile::exists(Work.filePath(QStringLiteral("e.csv"))));
}
