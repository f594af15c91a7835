// The rejected-series scan of the summary price list over rows shaped as the merged list's, on a
// register with two letters on one series: rows without series never reach the procedure, every
// rejected result is one finding, Stop keeps the findings so far, the report and its question.
#include "PriceFixture.h"

#include "MultiPriceBadSeriesScan.h"
#include "FbClient.h"
#include "zvWaitUnit1.h"

namespace {

// Every series of the goods with the same series, one result each (the register's procedure
// returns only the best; this body lets one row have several results).
const char *kHead =
    "alter procedure find_in_bad_series (id_goods bigint, id_producer bigint, seria varchar(100), name varchar(1000) = null, "
    "barcode varchar(100) = null, gtin varchar(100) = null) returns (result_isbadseria smallint, result_typename varchar(1000), "
    "result_id_bad_series bigint, result_name varchar(1000), result_form varchar(1000), result_name_producers varchar(1000), "
    "result_name_countries varchar(1000), result_seria varchar(1000), result_barcode varchar(1000), result_param varchar(1000), "
    "result_id_letter bigint, result_name_letter varchar(1000), result_date_doc_letter date, result_date_reg_letter date, "
    "result_word_count smallint) as ";
// The rows come back oldest letter first, so П-1 of January precedes П-2 of February. The match is
// on goods and exact series only; the producer is ignored. A pair without a match runs the loop
// zero times and returns no row.
const char *kAllResults =
    "begin for select 2, 'Серия', bs.id, bs.name, bs.seria, l.name, l.date_doc from bad_series bs "
    "join bad_series_reg r on r.id_bad_series = bs.id join bad_s_letters l on l.id = bs.id_bad_s_letters "
    "where r.id_goods = :id_goods and bs.seria = :seria order by l.date_doc "
    "into :result_isbadseria, :result_typename, :result_id_bad_series, :result_name, :result_seria, :result_name_letter, "
    ":result_date_doc_letter do suspend; end";

} // namespace

// Each test starts with one goods whose series S1 is rejected by two letters, and an empty Main
// that it fills through Add. The scan in S reads Main and leaves its findings in CDSBadSeries,
// which Found turns into text.
class purchasing_BadSeriesScan : public PriceTest
{
protected:
    void SetUp() override
    {
        PriceTest::SetUp();
        G = Id(QStringLiteral("insert into goods (name) values ('Анальгин') returning id"));
        const qint64 l1 = Id(QStringLiteral("insert into bad_s_letters (name, date_doc) values ('П-1', '2024-01-10') returning id"));
        const qint64 l2 = Id(QStringLiteral("insert into bad_s_letters (name, date_doc) values ('П-2', '2024-02-10') returning id"));
        // Each letter gets its own bad_series record with the same series S1, and both are tied to
        // G. One row of G with S1 therefore has two possible results.
        for (qint64 l : {l1, l2}) {
            const qint64 s = Id(QStringLiteral("insert into bad_series (id_bad_s_letters, name, seria) values (:l, 'Анальгин', 'S1') "
                                               "returning id"),
                                {l});
            Exec(QStringLiteral("insert into bad_series_reg (id_bad_series, id_goods) values (:s, :g)"), {s, G});
        }
        for (const char *f : {"ID", "ID_GOODS", "ID_PRODUCERS"})
            Main.GetFieldDefs().Add(QLatin1String(f), ftLargeint);
        Main.GetFieldDefs().Add(QStringLiteral("SERIA"), ftString, 100);
        Main.GetFieldDefs().Add(QStringLiteral("NAME"), ftString, 100);
        Main.GetFieldDefs().Add(QStringLiteral("BARCODE"), ftString, 100);
        Main.GetFieldDefs().Add(QStringLiteral("PREQ_FLD"), ftInteger);
        // The scan writes the finding text here, and that text joins letter, date, series, name
        // and type, so the field is much wider than the others.
        Main.GetFieldDefs().Add(QStringLiteral("BADSERIES"), ftWideString, 500);
        Main.CreateDataSet();
        S = std::make_unique<TMultiPriceBadSeriesScan>(dm()->GetDB());
    }
    // Leaving out goods, or passing a negative one, means G. A zero preq or an empty series leaves
    // its field null instead of storing 0 or an empty string.
    void Add(qint64 id, const QString &seria, int preq = 0, qint64 goods = -1)
    {
        Main.Append();
        Main.FieldByName(QStringLiteral("ID"))->SetAsLargeInt(id);
        Main.FieldByName(QStringLiteral("ID_GOODS"))->SetAsLargeInt(goods < 0 ? G : goods);
        Main.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Анальгин"));
        if (!seria.isEmpty())
            Main.FieldByName(QStringLiteral("SERIA"))->SetAsString(seria);
        if (preq)
            Main.FieldByName(QStringLiteral("PREQ_FLD"))->SetAsInteger(preq);
        Main.Post();
    }
    // One string per finding, "ID|name", in the order of CDSBadSeries. The ID goes through a
    // double printed with six significant digits, which suits the small IDs used here but would
    // not show a seven-digit one exactly.
    QStringList Found()
    {
        QStringList out;
        for (S->CDSBadSeries.First(); !S->CDSBadSeries.Eof(); S->CDSBadSeries.Next())
            out << QString::number(S->CDSBadSeries.FieldByName(QStringLiteral("ID"))->AsFloat()) + QLatin1Char('|')
                       + S->CDSBadSeries.FieldByName(QStringLiteral("name"))->AsString();
        return out;
    }
    int ProcedureCalls = 0;
    // Counts every traced statement that mentions the procedure. Call it after the procedure has
    // been altered, because that statement contains the name too.
    void CountCalls()
    {
        dm()->GetDB()->OnTrace = [this](const QString &sql, const auto &) {
            if (sql.contains(QLatin1String("find_in_bad_series")))
                ++ProcedureCalls;
        };
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it is removed before the base class tears down. The
        // check covers a set-up that ended without a data module.
        if (dm())
            dm()->GetDB()->OnTrace = nullptr;
        PriceTest::TearDown();
    }
    qint64 G = 0;
    MemDataSet Main;
    // Held by pointer because its constructor takes the database, which is available only once the
    // base SetUp has run.
    std::unique_ptr<TMultiPriceBadSeriesScan> S;
};

TEST_F(purchasing_BadSeriesScan, RowsWithSeriesGetEveryRejectedResult)
{
    Exec(QString::fromUtf8(kHead) + QString::fromUtf8(kAllResults));
    Add(1, QString());
    Add(2, QStringLiteral("S1"));
    Add(3, QStringLiteral("S2"));
    CountCalls();
    // The result counts findings, not rows: row 2 gives two, while row 3 with S2 is looked up and
    // gives none.
    EXPECT_EQ(S->Scan(Main), 2);
    EXPECT_EQ(ProcedureCalls, 2); // the row without series is never sent
    const QString first = QStringLiteral("П-1 / 10.01.2024 / S1 / Анальгин / Серия"),
                  second = QStringLiteral("П-2 / 10.02.2024 / S1 / Анальгин / Серия");
    // The name of a later finding carries the earlier ones of the same row before it, joined with
    // "; ".
    EXPECT_EQ(Found(), (QStringList{QStringLiteral("2|") + first, QStringLiteral("2|") + first + QStringLiteral("; ") + second}));
    // BADSERIES takes the row's first finding; the list is back on its first row.
    EXPECT_EQ(Main.FieldByName(QStringLiteral("ID"))->AsLargeInt(), 1);
    // Locate moves Main, so the check that the scan returned to the first row has to come before
    // it.
    ASSERT_TRUE(Main.Locate(QStringLiteral("ID"), Variant(qint64(2))));
    EXPECT_EQ(Main.FieldByName(QStringLiteral("BADSERIES"))->AsString(), first);
    ASSERT_TRUE(Main.Locate(QStringLiteral("ID"), Variant(qint64(3))));
    EXPECT_TRUE(Main.FieldByName(QStringLiteral("BADSERIES"))->IsNull());
}

TEST_F(purchasing_BadSeriesScan, OrderedRowsOnlyAndStop)
{
    Add(1, QStringLiteral("S1"));
    Add(2, QStringLiteral("S1"), 3);
    Add(3, QStringLiteral("S1"), 2);
    // kHead is not used in this test, so the procedure stays as the database was created with it.
    CountCalls();
    // The register's own procedure: one result per row, the newest letter.
    EXPECT_EQ(S->Scan(Main, {QStringLiteral("PREQ_FLD")}), 2);
    EXPECT_EQ(ProcedureCalls, 2);
    EXPECT_TRUE(Found().value(0).startsWith(QStringLiteral("2|П-2 / 10.02.2024 / S1 / Анальгин"))) << Found().value(0).toStdString();

    // The counter keeps adding up across scans, so it starts again for the second one.
    ProcedureCalls = 0;
    // Stopping at row 3 still leaves two calls and two findings, from rows 1 and 2. The callback
    // therefore runs before the row's own lookup, and rows are numbered from 1.
    S->OnRow = [](TMyWait *w, int row) {
        if (row == 3 && w)
            w->SetStopped(true);
    };
    // Without a field list row 1 is scanned too, although it has no PREQ_FLD.
    EXPECT_EQ(S->Scan(Main), 2);
    EXPECT_TRUE(S->Stopped());
    EXPECT_EQ(ProcedureCalls, 2);
}

TEST_F(purchasing_BadSeriesScan, ReportsAndAsksForTheFilter)
{
    Add(1, QStringLiteral("S9"));
    // With nothing found there is only the hint, and the result is false.
    EXPECT_FALSE(S->ScanAndReport(Main));
    EXPECT_EQ(FPort->Records(UiRecord::PrepareHint).last().Text,
              QStringLiteral("Сканирование завершено, забракованных позиций не выявлено"));

    Add(2, QStringLiteral("S1"));
    // The answer is queued beforehand because the question is asked inside ScanAndReport. Answer 1
    // makes it return true.
    FPort->PushAnswer(1);
    EXPECT_TRUE(S->ScanAndReport(Main));
    const UiRecord warn = FPort->Records(UiRecord::PrepareHint).last();
    EXPECT_EQ(warn.Text, QStringLiteral("Сканирование завершено, найдено 1 позиций"));
    EXPECT_EQ(warn.Header, QStringLiteral("Забраковка"));
    EXPECT_EQ(warn.Sec, 360);
    EXPECT_EQ(FPort->Records(UiRecord::Confirm).last().Text, QStringLiteral("Отфильтровать найденные позиции?"));
}

TEST_F(purchasing_BadSeriesScan, AFailingProcedureIsReportedWithItsHeader)
{
    // Firebird accepts this body and raises the division by zero only when the procedure runs, so
    // the error comes up in the middle of the scan.
    Exec(QString::fromUtf8(kHead) + QStringLiteral("begin result_isbadseria = 1 / 0; suspend; end"));
    Add(1, QStringLiteral("S1"));
    // The exception does not leave ScanAndReport: it becomes a hint, and the result is false as it
    // is when nothing is found.
    EXPECT_FALSE(S->ScanAndReport(Main));
    const UiRecord e = FPort->Records(UiRecord::PrepareHint).last();
    EXPECT_EQ(e.Header, QStringLiteral("Сканирование забракованных серий"));
    // An error hint carries 60 seconds, the report of findings 360.
    EXPECT_EQ(e.Sec, 60);
}
