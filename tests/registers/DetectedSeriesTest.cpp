// The stock scan, the register of detected series, the scan report's statement, the synonym
// groups and the quarantine register, on a fresh database.
#include "DetectedSeriesFixture.h"
#include "DBCatalog.h"

#include "BadSeriesRepQuery.h"
#include "BadSeriesReport.h"
#include "InInvoicesRowsBlockQuery.h"
#include "ScanBSThread.h"
#include "MyFastScript.h"
#include "ScriptRegistry.h"
#include "SynonimsBrak.h"

#include "MemDataSet.h"
#include "BadSeriesUnit.h"
#include "Exceptions.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// The tests plant goods, lots, letters and balances through the fixture's insert helpers, run one
// unit on that database and compare stored rows or returned text with literals. Threads created
// here are awaited through RunToEnd, so their results must be copied out in OnTerminate before the
// thread object disappears. The table cards_bs links two of the subjects: the scan saves its
// matches there and the report statement reads them. Several tests are sequences in which a later
// expectation depends on rows left by an earlier step, so their steps cannot be reordered.
const QString EmptyLine = QStringLiteral("ВСЕГО: 0 Найдено: 0 Новых: 0 Изменено: 0 Удалено: 0");

// Builds the progress line expected from a scan: lots read, lots matching a bad series, then marks
// inserted, changed and deleted. Counts(2, 1, 1, 0, 1) means two lots read, one matched and newly
// marked, and one old mark removed. The second number also includes matches whose mark was already
// there.
QString Counts(int all, int found, int ins, int upd, int del)
{
    // Each arg call fills the lowest-numbered marker still left, so the calls must stay in the
    // order of the counters.
    return QStringLiteral("ВСЕГО: %1 Найдено: %2 Новых: %3 Изменено: %4 Удалено: %5").arg(all).arg(found).arg(ins).arg(upd).arg(del);
}

} // namespace

// Gives a test two views of one scan: the lines it logged and the marks it left in cards_bs. Both
// matter, because correct counters alone do not prove that the right marks were saved.
class registers_Scan : public registers_Detected
{
protected:
    // The lines of one scan, the last one the return string.
    QStringList Scan(qint64 storage, bool positive, std::function<void(TDBThread *)> tune = {})
    {
        // The thread is created on the heap and not deleted here. RunToEnd takes the disappearance
        // of the object as the end of the work, so t must not be used after that call.
        auto *t = new TScanBSThread(false, false);
        // Storage 0 stands for all storages; another value limits the scan to that storage.
        t->SetParam(QStringLiteral("IDStorage"), Variant(storage));
        t->SetParam(QStringLiteral("OnlyPositiveBalances"), Variant(positive));
        QStringList lines;
        QString error, last;
        // This is the last chance to read the thread's log, error and return string. Captures by
        // reference work because the locals belong to this function, which is still waiting in
        // RunToEnd when the handler runs.
        t->OnTerminate = [&](TDBThread *th) {
            lines = th->Log;
            error = th->ExceptionMessage();
            last = th->ReturnStringValue;
        };
        if (tune)
            tune(t);
        RunToEnd(t);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // The final line is both logged and returned, so the two must agree. value() gives an
        // empty string for an index out of range, so an empty log fails the comparison without an
        // invalid access.
        EXPECT_EQ(last, lines.value(lines.size() - 1));
        return lines;
    }
    // One string per mark in the form card|series|type. Sorting by card makes the result follow
    // the order in which a test created its cards.
    QStringList Marks() { return Rows(QStringLiteral("select id_cards, id_bad_series, bs_type from cards_bs order by id_cards")); }
};

// The scans run one after another on the same stock, and each starts from the marks saved by the
// one before. Cases must therefore keep their order: L1 is new in the first case and unchanged in
// the second only because the first has saved its mark.
TEST_F(registers_Scan, CountsEachLotOnceAndSavesOnlyChanges)
{
    EXPECT_EQ(Scan(0, true), QStringList{EmptyLine}) << "an empty stock";

    const qint64 s1 = Storage(QStringLiteral("Склад 1")), s2 = Storage(QStringLiteral("Склад 2"));
    const qint64 letter = Letter(QStringLiteral("2024-01-10"));
    const qint64 g1 = Goods(QStringLiteral("Аспирин")), g2 = Goods(QStringLiteral("Бинт"));
    const qint64 bad = Series(letter, QStringLiteral("Аспирин"), QStringLiteral("X1"));
    // Ties the bad series to g1 alone. L4 belongs to g2 and has another series, so its planted
    // mark has nothing to support it and the scan must delete it.
    Reg(bad, g1);
    const qint64 in1 = InInvoice(s1), in2 = InInvoice(s2);
    // L1: three incoming rows of one lot in storage 1.
    const qint64 l1 = Card(g1, S(QStringLiteral("X1")));
    // Three rows share the card l1, yet the first case expects one lot read for them: the scan
    // counts cards, not incoming rows.
    for (int i = 0; i < 3; ++i)
        Row(in1, g1, l1, 5, 5);
    // L4: marked by an earlier scan, no longer matching.
    const qint64 l4 = Card(g2, S(QStringLiteral("ZZ")));
    Row(in1, g2, l4, 1, 1);
    Exec(QStringLiteral("select result from save_cards_bs(:c, :s, 1)"), {V(l4), V(bad)});
    // A lot without a series keeps nothing and is never counted.
    Row(in1, g1, Card(g1, N()), 1, 1);
    // L2: storage 2, sold out.
    const qint64 l2 = Card(g1, S(QStringLiteral("X1")));
    // Balance 0 keeps this lot out of the scans limited to positive balances. It first appears in
    // the third case, where that limit is off.
    Row(in2, g1, l2, 1, 0);
    // L5: storage 2, in stock.
    const qint64 l5 = Card(g1, S(QStringLiteral("X1A")));
    // The series X1A differs from the registered X1 but still matches, and its mark gets type 4
    // where the equal series of L1 and L2 get type 2.
    Row(in2, g1, l5, 2, 2);

    struct Case
    {
        const char *what;
        qint64 storage;
        bool positive;
        // A line is expected for each lot whose mark changed, then the final totals. In the first
        // case L1 gives 1, 1, 1, 0, 0 and L4 gives 2, 1, 1, 0, 1; the final line repeats the
        // latter because nothing followed it.
        QStringList lines;
    } cases[] = {
        {"storage 1: L1 new, L4 deleted", s1, true, {Counts(1, 1, 1, 0, 0), Counts(2, 1, 1, 0, 1), Counts(2, 1, 1, 0, 1)}},
        {"every storage: L1 and L4 unchanged give no line, L5 new", 0, true, {Counts(3, 2, 1, 0, 0), Counts(3, 2, 1, 0, 0)}},
        {"balance 0 too: L2 new", 0, false, {Counts(3, 2, 1, 0, 0), Counts(4, 3, 1, 0, 0)}},
        {"nothing changed: the final line alone", 0, false, {Counts(4, 3, 0, 0, 0)}},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since all cases fail on the same source line.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Scan(c.storage, c.positive), c.lines);
    }
    // The marks left after all four scans. L4 is absent because the first scan deleted its mark
    // and no later one restored it.
    EXPECT_EQ(Marks(), (QStringList{QStringLiteral("%1|%2|2").arg(l1).arg(bad), QStringLiteral("%1|%2|2").arg(l2).arg(bad),
                                    QStringLiteral("%1|%2|4").arg(l5).arg(bad)}));
}

// With no bad series registered nothing changes, so progress shows up by count alone. 1001 lots is
// the smallest stock that separates the two kinds of line: one at the 1000th lot and the final one
// at 1001. With exactly 1000 both would carry the same numbers.
TEST_F(registers_Scan, UnchangedLotsReportOnlyEveryThousandth)
{
    const qint64 in = InInvoice(Storage(QStringLiteral("Склад")));
    const qint64 g = Goods(QStringLiteral("Бинт"));
    // The loop runs inside the server as a single statement, which avoids some three thousand
    // separate inserts. Each pass makes a new card with its own series, S0 to S1000, so the rows
    // count as 1001 lots.
    Exec(QStringLiteral("execute block (inv bigint = :inv, g bigint = :g) as declare i integer = 0; declare c bigint; "
                        "declare r bigint; begin while (i < 1001) do begin "
                        "insert into cards (id_goods, seria) values (:g, 'S' || :i) returning id into :c; "
                        "insert into in_invoices_rows (id_in_invoices, id_goods, id_cards, quantity, quantity_dnmr) "
                        "values (:inv, :g, :c, 1, 1) returning id into :r; "
                        "insert into in_invoices_rows_reg (id_in_invoices_rows, id_goods, balance, balance_dnmr) "
                        "values (:r, :g, 1, 1); i = i + 1; end end"),
         {V(in), V(g)});
    EXPECT_EQ(Scan(0, true), (QStringList{Counts(1000, 0, 0, 0, 0), Counts(1001, 0, 0, 0, 0)}));
}

// A stopped scan still reports what it had counted, but its work must not remain in the database.
// The alert therefore names one new mark while cards_bs is expected to be empty.
TEST_F(registers_Scan, StopAfterTheFirstLineCommitsNothingAndAlertsTheLastLine)
{
    const qint64 s1 = Storage(QStringLiteral("Склад 1"));
    const qint64 bad = Series(Letter(QStringLiteral("2024-01-10")), QStringLiteral("Аспирин"), QStringLiteral("X1"));
    const qint64 g = Goods(QStringLiteral("Аспирин"));
    Reg(bad, g);
    const qint64 in = InInvoice(s1);
    // Card is called in each pass, so these are three separate lots. That leaves two matching lots
    // unread when the stop comes after the first.
    for (int i = 0; i < 3; ++i)
        Row(in, g, Card(g, S(QStringLiteral("X1"))), 1, 1);

    // The helper Scan passes false as the second constructor argument; this case needs true, so
    // the thread is set up here.
    auto *t = new TScanBSThread(false, true);
    t->SetParam(QStringLiteral("IDStorage"), Variant(qint64(0)));
    t->SetParam(QStringLiteral("OnlyPositiveBalances"), Variant(true));
    // Asks for the stop at the first record delivered. A scan that ignored the request would go on
    // to three lots and the alert would not show 1, 1, 1, 0, 0.
    t->OnGetRecord = [](TDBThread *th, DataSet *, bool &) { th->Terminate(); };
    RunToEnd(t);

    QStringList alerts;
    // The port may hold other calls as well, so hints are picked out and joined as header:text for
    // one comparison that covers both parts.
    for (const UiRecord &r : port().Records())
        if (r.Call == UiRecord::PrepareHint)
            alerts << r.Header + QLatin1Char(':') + r.Text;
    EXPECT_TRUE(alerts.contains(QStringLiteral("Процедура завершена:") + Counts(1, 1, 1, 0, 0))) << alerts.join(QLatin1Char('\n')).toStdString();

    // The fixture's own connections are closed before the check. isql then opens the database by
    // its path in a separate session, which sees committed rows and not the pending changes of
    // another transaction.
    ResetDM();
    CloseAll();
    const QString out = testdb::Isql(path(), QStringLiteral("select count(*) as marks from cards_bs;\n"));
    // isql prints the column name in capitals, a row of equals signs and then the value. The word
    // boundary after 0 makes the pattern accept the number zero and not a longer number beginning
    // with it.
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("MARKS\\s+=+\\s+0\\b")))) << out.toStdString();
}

// The marks are read straight after Execute, with no waiting in the test. They can be there only
// if the script call came back after the scan had done its work.
TEST_F(registers_Scan, ScriptProcedureReturnsAfterTheWorkWhenAskedToWait)
{
    const qint64 bad = Series(Letter(QStringLiteral("2024-01-10")), QStringLiteral("Аспирин"), QStringLiteral("X1"));
    const qint64 g = Goods(QStringLiteral("Аспирин"));
    Reg(bad, g);
    const qint64 card = Card(g, S(QStringLiteral("X1")));
    Row(InInvoice(Storage(QStringLiteral("Склад"))), g, card, 1, 1);
    // The module list is shared by the whole process. It is emptied before registration and again
    // at the end, so modules of other tests do not mix with this one.
    ScriptModuleList::instance().ResetForTests();
    RegisterBadSeriesScriptModule();
    {
        // The inner block destroys the script host before the module list is reset below.
        TMyFastScript host;
        host.SetText(QStringLiteral("begin\n  ScanBadSeries_full(true, 0, false, false, true);\nend."));
        ASSERT_TRUE(host.Compile()) << host.ErrorMsg.toStdString();
        host.Execute();
    }
    ScriptModuleList::instance().ResetForTests();
    EXPECT_EQ(Marks(), QStringList{QStringLiteral("%1|%2|2").arg(card).arg(bad)});
}

// ---- the register of detected series

class registers_DetectedReport : public registers_Detected
{
protected:
    // Returns the stored row as one string with a bar between columns and null for missing values.
    // The expected literals depend on this column order. If the ID does not exist, value(0) gives
    // an empty string.
    QString Report(qint64 id)
    {
        return Rows(QStringLiteral("select date_doc, letter, name, seria, name_producer, name_supplier, name_storage, "
                                   "name_country, quantity_in, quantity_in_dnmr, quantity_out, quantity_out_dnmr, comments, "
                                   "id_in, id_out, id_goods, id_storage, id_supplier, id_producer, id_country "
                                   "from bad_series_report where id = :id"),
                    {V(id)})
            .value(0);
    }
};

// IDs, date and texts that are empty become null, while quantities keep their 0. Names are not
// passed to Add: it finds them by ID, and the country comes through the producer.
TEST_F(registers_DetectedReport, AddStoresNullsForEmptyValuesAndLooksNamesUp)
{
    TBadSeriesReportStore store(db());
    const qint64 empty = store.Add(0, 0, QString(), 0, 0, 0, 0, 0, 0, 0, QString(), QString());
    EXPECT_EQ(Report(empty), QStringLiteral("null|null|null|null|null|null|null|null|0|null|0|null|null|null|null|null|null|null|null|null"));

    const qint64 country = Id(QStringLiteral("insert into countries (name) values ('Индия') returning id"));
    const qint64 producer = Producer(QStringLiteral("Фарма"), V(country));
    const qint64 g = Goods(QStringLiteral("Аспирин"));
    const qint64 storage = Storage(QStringLiteral("Аптека"));
    const qint64 supplier = Org(QStringLiteral("Поставщик"));
    // The first two arguments are the denominators. 1 is stored as null and 3 as it is, so the row
    // reads 10|null|2|3: ten whole units in and two thirds out.
    const qint64 full = store.Add(1, 3, QStringLiteral("П-1 от 10.01.2024"), g, storage, supplier, producer, 10, 2,
                                  45306 /* 2024-01-15 */, QStringLiteral("X1"), QStringLiteral("Возврат"));
    EXPECT_EQ(Report(full), QStringLiteral("15.01.2024|П-1 от 10.01.2024|Аспирин|X1|Фарма|Поставщик|Аптека|Индия|10|null|2|3|"
                                           "Возврат|null|null|%1|%2|%3|%4|%5")
                                .arg(g).arg(storage).arg(supplier).arg(producer).arg(country));
}

TEST_F(registers_DetectedReport, StoredRowsUpdateByIDOrInsertAndDelete)
{
    TBadSeriesReportStore store(db());
    MemDataSet row;
    // The table is still empty here; the query serves to give the data set the fields that a
    // stored row needs.
    dm()->ReadQuery(&row, BadSeriesReportListSQL(false, false));
    row.Append();
    row.Post();
    // The row has no ID, so StoreRow inserts it and returns the new one.
    const qint64 id = store.StoreRow(row);
    EXPECT_GT(id, 0) << "an empty new row gets its ID";
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_report")).toInt(), 1);

    row.Edit();
    // The ID is put into the row by the test. With it the next StoreRow finds the existing record
    // and updates it instead of adding a second.
    row.FieldByName(QStringLiteral("ID"))->SetValue(Variant(id));
    row.FieldByName(QStringLiteral("NAME"))->SetValue(S(QStringLiteral("Бинт")));
    // A denominator of 0 must reach the table as null, the same rule that Add follows.
    row.FieldByName(QStringLiteral("QUANTITY_IN_DNMR"))->SetValue(Variant(qint32(0)));
    row.Post();
    EXPECT_EQ(store.StoreRow(row), id) << "a row with an existing ID is updated";
    EXPECT_EQ(Rows(QStringLiteral("select id, name, quantity_in_dnmr from bad_series_report")),
              QStringList{QStringLiteral("%1|Бинт|null").arg(id)});
    // The change is logged under the old ID. The deletion below leaves a log row too, recognised
    // by its null new_id.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_report_logs where old_id = :id"), {V(id)}).toInt(), 1);

    store.Delete(id);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_report")).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from bad_series_report_logs where new_id is null")).toInt(), 1);

    // A producer without a country gives an empty name, not an error.
    EXPECT_EQ(store.ProducerCountry(Producer(QStringLiteral("Без страны"))).Name, QString());
    // The first flag adds the lower date bound and the second, off here, adds nothing. The
    // constant condition 1=1 lets every bound begin with "and".
    EXPECT_EQ(BadSeriesReportListSQL(true, false),
              QStringLiteral("select a.* from bad_series_report a where 1=1 and date_doc >= :dt_min order by date_doc,id"));
}

// ---- the scan report

class registers_ScanReport : public registers_Detected
{
protected:
    TBadSeriesRepStatement Build(const TBadSeriesRepFilter &f)
    {
        // The builder gets its field lists through a callback, so it needs no data module of its
        // own; here the real catalog answers.
        return BuildBadSeriesRepStatement(f, [this](const QString &t, const QString &a, const QString &s) {
            return dm()->Catalog().GetFieldsSQL(t, a, s, true);
        });
    }
    // The rows of the statement as the window's thread reads them.
    void Run(const TBadSeriesRepFilter &f, MemDataSet &out)
    {
        // The thread is given a pointer to st.IDArr, so st must live until RunToEnd returns.
        TBadSeriesRepStatement st = Build(f);
        auto *t = new TDBThread(true, enUIB);
        // Rows land in the caller's data set, which must also outlive the thread.
        t->SetReturnData(&out);
        t->AddSQL(st.SQL);
        for (const auto &p : st.Params)
            t->SetParam(p.first, p.second);
        t->IDArr().Add(&st.IDArr);
        QString error;
        t->OnTerminate = [&error](TDBThread *th) { error = th->ExceptionMessage(); };
        RunToEnd(t);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    QStringList Column(MemDataSet &ds, const QString &names)
    {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList cols;
            for (const QString &n : names.split(QLatin1Char(',')))
                cols << (ds.FieldByName(n)->IsNull() ? QStringLiteral("null") : ds.FieldByName(n)->AsString());
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_F(registers_ScanReport, KindsDatesAndSortsShapeTheStatement)
{
    TBadSeriesRepFilter f;
    f.Types.fill(false);
    // EXPECT_THROW checks the type alone. The inner catch compares the message and rethrows, so
    // that the outer check still sees the exception.
    EXPECT_THROW(
        {
            try {
                Build(f);
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Необходимо указать хотя бы один из типов соответствий брака"));
                throw;
            }
        },
        Exception);
    // Types is indexed from 0 while bs_type starts at 1, so index 7 selects type 8.
    f.Types[7] = true;
    EXPECT_EQ(BadSeriesRepTypesCondition(f), QStringLiteral("and (cbs.bs_type = 8)"));
    f.Types[0] = true;
    EXPECT_EQ(BadSeriesRepTypesCondition(f), QStringLiteral("and (cbs.bs_type = 1 or cbs.bs_type = 8)"));

    f.MaxDateBS = 45306;
    TBadSeriesRepStatement st = Build(f);
    EXPECT_TRUE(st.SQL.contains(QStringLiteral("and bsl.date_doc<=:p_maxdbs")));
    EXPECT_FALSE(st.SQL.contains(QStringLiteral("bsl.date_doc>=")));
    // Only the upper date is set, so the statement has one parameter. A parameter without its
    // condition, or the reverse, would break the query.
    ASSERT_EQ(st.Params.size(), 1u);
    EXPECT_EQ(st.Params[0].first, QStringLiteral("p_maxdbs"));
    EXPECT_TRUE(st.SQL.contains(QStringLiteral("b.\"ID_STORAGE\" as \"ID_STORAGE_INVOICE\"")));
    // With no other reasons chosen the column stays in the result as a constant 0, so readers of
    // the rows find it in either case.
    EXPECT_TRUE(st.SQL.contains(QStringLiteral("cast(0 as tdbl) as quantity_dbl_other")));

    const char *orders[] = {"order by bsl.date_doc", "order by bs.name", "order by goods.name", "order by goods.code"};
    for (int i = 0; i < 4; ++i) {
        f.Order = i;
        // The position in the array is the value of Order. The sort must be the last clause, hence
        // endsWith.
        EXPECT_TRUE(Build(f).SQL.endsWith(QString::fromLatin1(orders[i]))) << i;
    }
    // Storage IDs are written into the text as a list and not passed as parameters. The value 2
    // for CheckIsChecked leaves out cards listed in cards_checked.
    f.Storages = {5, 7};
    f.CheckIsChecked = 2;
    st = Build(f);
    EXPECT_TRUE(st.SQL.contains(QStringLiteral("and b.id_storage in (5,7)"))) << st.SQL.toStdString();
    EXPECT_TRUE(st.SQL.contains(QStringLiteral("and cards.id not in (select id from cards_checked)")));
}

// Follows one lot from its marks through the report to a row in the register. Of 10 units received
// 3 were returned, 2 written off and 1 sold, which leaves the balance of 4.
TEST_F(registers_ScanReport, RowsPerMatchWithReturnsAndOtherMeasuresAndTheHandOver)
{
    const qint64 storage = Storage(QStringLiteral("Аптека")), supplier = Org(QStringLiteral("Поставщик"));
    const qint64 producer = Producer(QStringLiteral("Фарма"));
    const qint64 l1 = Letter(QStringLiteral("2024-01-10"), QStringLiteral("П-1")), l2 = Letter(QStringLiteral("2024-03-10"), QStringLiteral("П-2"));
    const qint64 g = Goods(QStringLiteral("Аспирин"));
    const qint64 b1 = Series(l1, QStringLiteral("Аспирин"), QStringLiteral("X1")), b2 = Series(l2, QStringLiteral("Аспирин"), QStringLiteral("X1"));
    const qint64 card = Card(g, S(QStringLiteral("X1")), V(producer));
    const qint64 row = Row(InInvoice(storage, QStringLiteral("2024-02-01"), V(supplier)), g, card, 10, 4);
    // The lot matched by two series.
    Exec(QStringLiteral("insert into cards_bs (id_cards, id_bad_series, bs_type) values (:c, :s, 2)"), {V(card), V(b1)});
    // The second mark on the same card must give a second report row with the same quantities, not
    // a doubled sum.
    Exec(QStringLiteral("insert into cards_bs (id_cards, id_bad_series, bs_type) values (:c, :s, 8)"), {V(card), V(b2)});
    // Outgoing: 3 returned, 2 written off, 1 sold.
    const qint64 ret = Id(QStringLiteral("insert into doc_reasons (name, invoice_type) values ('Возврат', 2) returning id"));
    // Write-off and sale have the same invoice_type, so the type cannot tell them apart. The
    // write-off is counted because its ID is put into OtherReasons below.
    const qint64 off = Id(QStringLiteral("insert into doc_reasons (name, invoice_type) values ('Списание', 1) returning id"));
    const qint64 sale = Id(QStringLiteral("insert into doc_reasons (name, invoice_type) values ('Продажа', 1) returning id"));
    const std::pair<qint64, qint64> outs[] = {{ret, 3}, {off, 2}, {sale, 1}};
    // Raised before use, so the documents are 101 for the return, 102 for the write-off and 103
    // for the sale. The expected lists have no 103.
    int number = 100;
    for (const auto &o : outs) {
        const qint64 doc = Id(QStringLiteral("insert into out_invoices (number_doc, date_doc, id_doc_reasons) values (:n, '2024-02-05', :r) "
                                             "returning id"),
                              {V(++number), V(o.first)});
        Exec(QStringLiteral("insert into out_invoices_rows (id_out_invoices, id_goods, id_in_invoices_rows, quantity, quantity_dnmr) "
                            "values (:d, :g, :r, :q, 1)"),
             {V(doc), V(g), V(row), V(o.second)});
    }

    TBadSeriesRepFilter f;
    f.OtherReasons = {off};
    MemDataSet ds;
    Run(f, ds);
    EXPECT_EQ(Column(ds, QStringLiteral("NAME_BSL,QUANTITY_DBL,QUANTITY_DBL_RETURN,QUANTITY_DBL_OTHER,RS_LIST,ISSELECTED")),
              (QStringList{QStringLiteral("П-1|10|3|2|101 (Возврат), 102 (Списание)|0"),
                           QStringLiteral("П-2|10|3|2|101 (Возврат), 102 (Списание)|0")}));

    f.Types.fill(false);
    f.Types[7] = true;
    // Both letters are later than this date, so the missing row of П-1 is due to the type filter
    // alone.
    f.MinDateBS = 45300; // 2024-01-09: both letters
    MemDataSet only8;
    Run(f, only8);
    EXPECT_EQ(Column(only8, QStringLiteral("NAME_BSL")), QStringList{QStringLiteral("П-2")});

    // The hand-over takes its values from the current record, so the data set must be placed on a
    // row first.
    only8.First();
    const TBadSeriesRepHandOver h = BadSeriesRepHandOver(only8, QString());
    TBadSeriesReportStore store(db());
    const qint64 id = store.Add(h.DnmrIn, h.DnmrOut, h.Letter, h.IDGoods, h.IDStorage, h.IDSupplier, h.IDProducer, h.QuantityIn,
                                h.QuantityOut, 45306, h.Seria, h.Comments);
    // The outgoing quantity is the sum 3 + 2 = 5 of returns and chosen reasons, without the sale.
    // The letter text joins number and date.
    EXPECT_EQ(Rows(QStringLiteral("select letter, name, seria, name_producer, name_supplier, name_storage, quantity_in, quantity_out, "
                                  "quantity_out_dnmr, comments from bad_series_report where id = :id"),
                   {V(id)}),
              QStringList{QStringLiteral("П-2 от 10.03.2024|Аспирин|X1|Фарма|Поставщик|Аптека|10|5|null|101 (Возврат), 102 (Списание)")});
}

// ---- synonyms

TEST_F(registers_Detected, SynonymGroupsFormMoveAndEmpty)
{
    const qint64 a = Goods(QStringLiteral("Аспирин 10")), b = Goods(QStringLiteral("Аспирин 20")), c = Goods(QStringLiteral("Аспирин 30"));
    // Starts in group 900 as its sole member, which later shows that a move empties the old group.
    const qint64 other = Goods(QStringLiteral("Анальгин"), V(900));
    const QString list = QString::fromLatin1(SynonimsBrakListSQL);
    auto names = [&](qint64 group) {
        QStringList out;
        // The list statement is wrapped as a subquery, and its named parameter becomes a question
        // mark bound to the single value passed.
        for (const QString &r : Rows(QStringLiteral("select name from (%1)").arg(list).replace(QStringLiteral(":id_group"), QStringLiteral("?")), {V(group)}))
            out << r;
        return out;
    };
    TSynonimsBrak s(db());
    s.SetThisNN(a);
    // Group 0 means that the goods has no synonyms yet. Adding the first one creates a group
    // holding both.
    EXPECT_EQ(s.ThisGroup(), 0);
    EXPECT_EQ(s.Caption(), QStringLiteral("Синонимы к: Аспирин 10 (%1)").arg(a));
    EXPECT_TRUE(names(s.ThisGroup()).isEmpty());

    s.Add({b});
    ASSERT_NE(s.ThisGroup(), 0);
    EXPECT_EQ(names(s.ThisGroup()), (QStringList{QStringLiteral("Аспирин 10"), QStringLiteral("Аспирин 20")}));

    s.Add({c, other});
    EXPECT_EQ(names(s.ThisGroup()).size(), 4) << "a goods of another group moves";
    EXPECT_TRUE(names(900).isEmpty());

    s.Remove(a);
    EXPECT_EQ(s.ThisGroup(), 0) << "removing the goods itself empties its list";
    // Goods without a group must not show up as synonyms of one another, so the list for group 0
    // is empty.
    EXPECT_TRUE(names(s.ThisGroup()).isEmpty());
}

// ---- quarantine

TEST_F(registers_Detected, QuarantineFiltersToggleAndLog)
{
    // The three rows differ in storage, balance and state: r1 is north, 5 left, blocked; r2 south,
    // 0 left, blocked; r3 south, 2 left, released. Each filter below therefore picks a different
    // set, apart from the full list.
    const qint64 north = Storage(QStringLiteral("Северная аптека")), south = Storage(QStringLiteral("Южная аптека"));
    const qint64 g = Goods(QStringLiteral("Аспирин"));
    const qint64 r1 = Row(InInvoice(north), g, Card(g, S(QStringLiteral("A"))), 5, 5);
    const qint64 r2 = Row(InInvoice(south), g, Card(g, S(QStringLiteral("B"))), 5, 0);
    const qint64 r3 = Row(InInvoice(south), g, Card(g, S(QStringLiteral("C"))), 5, 2);
    Exec(QStringLiteral("insert into in_invoices_rows_block (id, isenabled) values (:a, 1)"), {V(r1)});
    Exec(QStringLiteral("insert into in_invoices_rows_block (id, isenabled) values (:a, 1)"), {V(r2)});
    Exec(QStringLiteral("insert into in_invoices_rows_block (id, isenabled) values (:a, 0)"), {V(r3)});

    auto ids = [&](const TInInvoicesRowsBlockFilter &f) {
        const TInInvoicesRowsBlockStatement st = BuildInInvoicesRowsBlockStatement(f);
        fb::VarArr params;
        // Names are dropped and the values go over as a plain list, so the builder must give its
        // parameters in the order the statement expects them.
        for (const auto &p : st.Params)
            params.push_back(p.second);
        QStringList out;
        for (const QString &r : Rows(QStringLiteral("select id from (%1) order by id").arg(st.SQL), params))
            out << r;
        return out;
    };
    auto str = [](qint64 v) { return QString::number(v); };
    struct Case
    {
        const char *what;
        TInInvoicesRowsBlockFilter f;
        QStringList want;
    };
    // The cases copy these filters, so the fields must be set before the array is built. Setting
    // Status to 0 removes the default limit to blocked rows and lets the other condition act
    // alone.
    TInInvoicesRowsBlockFilter blocked, all, released, unsold, typed, chosen;
    all.Status = 0;
    released.Status = 2;
    unsold.Status = 0;
    unsold.Balances = 1;
    typed.Status = 0;
    typed.StorageText = QStringLiteral("Южная");
    chosen.Status = 0;
    chosen.IDStorage = north;
    const Case cases[] = {
        {"the initial filter: blocked only", blocked, {str(r1), str(r2)}},
        {"every row", all, {str(r1), str(r2), str(r3)}},
        {"released", released, {str(r3)}},
        {"unsold", unsold, {str(r1), str(r3)}},
        {"part of a storage name", typed, {str(r2), str(r3)}},
        {"a chosen storage", chosen, {str(r1)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ids(c.f), c.want);
    }

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The first toggle turns the planted 1 into 0 and returns the new state with its time.
    const TInInvoicesRowsBlockState st = ToggleInInvoicesRowsBlock(db(), r1);
    EXPECT_EQ(st.IsEnabled.toInt(), 0);
    EXPECT_FALSE(st.RegDT.isNullOrEmpty());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_invoices_rows_block_logs where old_id = :id and old_isenabled = 1 "
                                   "and new_id = :id"),
                    {V(r1)})
                  .toInt(),
              1);
    EXPECT_EQ(ToggleInInvoicesRowsBlock(db(), r1).IsEnabled.toInt(), 1);
    // Two toggles, two log rows: the three inserts at the start must leave none.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from in_invoices_rows_block_logs")).toInt(), 2);
    (void)before;
}
