// The cumulative discount engine on the test database: the ladder walk, the recalculation, and
// the client and sales packages (round trips, the replaced period, refused archives).
#include "RetailFixture.h"

#include "DiscountPercentsEngineUnit.h"
#include "Field.h"
#include "ParadoxTable.h"
#include "TestDatabase.h"
#include "zvZIPUnit.h"
#include "ThrowsWithText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <tuple>

using namespace Qt::StringLiterals;

// The helpers write the tables by plain SQL, so a test can set up any state without going through
// the engine it examines. Packages are written to tmp, which is removed together with the fixture.
class retail_cumulative : public retail
{
protected:
    void SetUp() override
    {
        retail::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no package is written to a
        // folder that was not made.
        ASSERT_TRUE(tmp.isValid());
    }
    // An organisation alone is not a discount client, the is_cash_client mark makes it one. An
    // empty barcode is stored as Null.
    qint64 Client(const QString &name, const QString &barcode = QString())
    {
        const qint64 c = s->Org(name, false);
        Exec(u"update orgs set is_cash_client = 1, barcode = :b where id = :c"_s, {barcode.isEmpty() ? Variant::null() : Variant(barcode), c});
        return c;
    }
    // Replaces the whole ladder, so no step of an earlier one is left. The second percent is ten
    // times the first, which makes a mix-up of the two columns visible.
    void Ladder(std::initializer_list<std::pair<double, double>> steps)
    {
        Exec(u"delete from orgs_discount_bound"_s);
        for (const auto &st : steps)
            Exec(u"insert into orgs_discount_bound (maxground, percent, percent_mg) values (:g, :p, :m)"_s,
                 {st.first, st.second, st.second * 10});
    }
    // Storage 0 and number 0 are stored as Null, for a sum that belongs to no storage or document.
    void Sum(qint64 client, double summ, DateTime date, qint64 storage = 0, int number = 0)
    {
        Exec(u"insert into discount_sum (id_orgs, id_storage, summ, date_doc, number_doc) values (:o, :s, :m, :d, :n)"_s,
             {client, storage ? Variant(storage) : Variant::null(), summ, Variant::fromDateTime(date),
              number ? Variant(number) : Variant::null()});
    }
    void Percents(qint64 client, double percent, double summ)
    {
        // Matching by the client keeps one row for each, so a second call changes the percent
        // instead of adding a row.
        Exec(u"update or insert into orgs_cash_discounts (id_orgs, discount_percent, mg_discount_percent, cash_summary) "
             "values (:o, :p, 0, :s) matching (id_orgs)"_s,
             {client, percent, summ});
    }
    Variant Stored(qint64 client, const char *column)
    {
        // A column name cannot be a parameter and goes into the text. The callers pass literals.
        return Value(u"select %1 from orgs_cash_discounts where id_orgs = :o"_s.arg(QString::fromLatin1(column)), {client});
    }
    QTemporaryDir tmp;
};

TEST_F(retail_cumulative, LadderWalkAndRecalculation)
{
    // A step counts from its sum upwards, although the column is called maxground: 10000 and
    // 29999.99 both give 5, exactly 30000 gives 7, and no purchases give 3 by the step at 0.
    Ladder({{0, 3}, {10000, 5}, {30000, 7}});
    struct Case
    {
        const char *Name;
        double Summ;
        double NewPercent;
    } cases[] = {{"A exactly 10000", 10000, 5}, {"B 29999.99", 29999.99, 5}, {"C exactly 30000", 30000, 7}, {"D nothing", 0, 3}};
    QHash<QString, qint64> ids;
    for (const Case &c : cases) {
        ids[QString::fromLatin1(c.Name)] = Client(QString::fromLatin1(c.Name));
        // The client without purchases gets no row in discount_sum at all and must still appear in
        // the table with the first step's percent.
        if (c.Summ)
            Sum(ids[QString::fromLatin1(c.Name)], c.Summ, Today() - 1);
    }
    MemDataSet t;
    GetDiscountPercentsTable(&t, {u"CARD=Карта"_s});
    ASSERT_EQ(t.RecordCount(), 4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(t.Locate(u"NAME"_s, Variant(QString::fromLatin1(c.Name))));
        EXPECT_EQ(t.FieldByName(u"NEW_PERCENT"_s)->AsFloat(), c.NewPercent);
        EXPECT_EQ(t.FieldByName(u"NEW_MG_PERCENT"_s)->AsFloat(), c.NewPercent * 10);
        // Nothing has been stored yet, so there is no current percent beside the new one.
        EXPECT_TRUE(t.FieldByName(u"CURR_PERCENT"_s)->IsNull());
    }
    // The extra column asked for as CARD=Карта appears under a numbered name, counted from 0.
    EXPECT_NE(t.FindField(u"ADV_FIELD_0"_s), nullptr);
    RebuildDiscountPercents();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Stored(ids[QString::fromLatin1(c.Name)], "discount_percent").toDouble(), c.NewPercent);
        EXPECT_EQ(Stored(ids[QString::fromLatin1(c.Name)], "cash_summary").toDouble(), c.Summ);
    }
    // Nothing changed: a second recalculation writes nothing.
    const qint64 logs = Value(u"select count(*) from orgs_cash_discounts_logs"_s).toInt64();
    // The log counts the writes: an update of an unchanged row would add a line to it even though
    // the percents stay equal.
    RebuildDiscountPercents();
    EXPECT_EQ(Value(u"select count(*) from orgs_cash_discounts_logs"_s).toInt64(), logs);
}

TEST_F(retail_cumulative, BelowTheLadderManualClientsAndThePeriod)
{
    TMyDBIniFile *ini = dm()->Ini();
    // There is no step at 0 this time, so a sum below 1000 falls under the ladder and gives no
    // percent of its own.
    Ladder({{1000, 3}, {5000, 10}});
    const qint64 low = Client(u"Низкий"_s), manual = Client(u"Ручной"_s), old = Client(u"Давний"_s);
    // This client has 5 percent and purchases of 500. The recalculation must leave the percent and
    // bring the sum up to date.
    Percents(low, 5, 0);
    Sum(low, 500, Today() - 1);
    Percents(manual, 1, 0);
    // 9000 would reach the step of 10 percent, but the mark keeps the 1 percent given by hand.
    // Only the sum is written for such a client.
    Exec(u"update orgs set discount_manual = 1 where id = :o"_s, {manual});
    Sum(manual, 9000, Today() - 1);
    // With the whole history 6000 + 2000 = 8000 gives 10 percent. With a period of 365 days the
    // purchase of 400 days ago drops out and 2000 gives 3.
    Sum(old, 6000, Today() - 400);
    Sum(old, 2000, Today() - 10);
    struct Case
    {
        int Days;
        double OldPercent;
    } cases[] = {{0, 10}, {365, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Days);
        // 0 days means no limit. The second case runs on the results of the first, so it also
        // shows that a percent can go down, from 10 to 3.
        ini->SetDisc_boundaries_days(c.Days);
        RebuildDiscountPercents();
        EXPECT_EQ(Stored(low, "discount_percent").toDouble(), 5);
        EXPECT_EQ(Stored(low, "cash_summary").toDouble(), 500);
        EXPECT_EQ(Stored(manual, "discount_percent").toDouble(), 1);
        EXPECT_EQ(Stored(manual, "cash_summary").toDouble(), 9000);
        EXPECT_EQ(Stored(old, "discount_percent").toDouble(), c.OldPercent);
    }
    // Puts the setting back to no limit.
    ini->SetDisc_boundaries_days(0);
}

TEST_F(retail_cumulative, SalesPackageReplacesTheStoragesPeriod)
{
    const qint64 client = Client(u"Покупатель"_s, u"2000000000011"_s);
    const qint64 there = s->Org(u"Другая аптека"_s, true), third = s->Org(u"Третья"_s, true);
    const DateTime march1 = dt::EncodeDate(2024, 3, 1), march3 = dt::EncodeDate(2024, 3, 3);
    // The one sale of the period: document 15 for 250 at St, the storage the package is made from.
    Exec(u"insert into out_invoices (date_doc, id_storage, id_orgs, number_doc, summary_price) values (:d, :s, :o, 15, 250)"_s,
         {Variant::fromDateTime(march3), St, client});
    // Rows already saved as the other site: one of the period the package no longer has, one
    // before the period, one of another storage.
    Sum(client, 999, march3 + 2, there, 77);
    Sum(client, 111, march1 - 5, there, 1);
    Sum(client, 222, march3, third, 15);
    // The sales are taken from St, but the rows carry the ID of the other storage, under which the
    // import will save them.
    const QString file = ExportDiscountPercentsSummary(tmp.path(), march1, St, there);
    EXPECT_EQ(file, QDir(tmp.path()).filePath(u"disc_org_summ.zip"_s));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray packet;
        ASSERT_TRUE(UnzipStreamToStream(f.readAll(), packet, u"disc_org_summ.cds"_s));
        MemDataSet pkg;
        pkg.LoadFromBytes(packet);
        // The package is sorted by date here, so First and Last below are its earliest and latest
        // rows whatever their order in the file.
        pkg.AddIndex(u"D"_s, u"DATE_DOC"_s);
        pkg.SetIndexName(u"D"_s);
        ASSERT_EQ(pkg.RecordCount(), 3); // marker of 1 March, the invoice, marker of today
        pkg.First();
        // A marker has a date and a storage but no ID. The two markers span the period even on
        // days without sales, so the row of 5 March saved above lies inside it and has to go.
        EXPECT_EQ(pkg.FieldByName(u"DATE_DOC"_s)->AsDateTime(), march1);
        EXPECT_TRUE(pkg.FieldByName(u"ID"_s)->IsNull());
        EXPECT_EQ(pkg.FieldByName(u"ID_STORAGE"_s)->AsLargeInt(), there);
        pkg.Next();
        EXPECT_EQ(pkg.FieldByName(u"SUMM"_s)->AsCurrency(), Currency::fromDouble(250));
        EXPECT_EQ(pkg.FieldByName(u"BARCODE"_s)->AsString(), u"2000000000011"_s);
        pkg.Last();
        EXPECT_EQ(pkg.FieldByName(u"DATE_DOC"_s)->AsDateTime(), Today());
    }
    ImportDiscountPercentsSummary(file, true);
    ImportDiscountPercentsSummary(file, true); // again: the same rows, nothing doubled
    EXPECT_TRUE(ThrowsWithText([&] { ImportDiscountPercentsSummary(tmp.filePath(u"none.zip"_s)); }, QStringLiteral("none.zip не найден.")));

    const QString db = path();
    // The desk goes before the database connection is closed, and the connection before Isql opens
    // the same database from outside. The path is taken while the fixture still has it.
    desk.reset();
    CloseDM();
    // Expected after two imports: one row in the period, the invoice, with 999 gone and the
    // markers not saved as sales. The row before the period and the one of the third storage stay,
    // although the latter has the same date and number as the invoice.
    const QString out = testdb::Isql(
        db, u"set list on; select count(*) as in_period from discount_sum where id_storage = %1 and date_doc >= '2024-03-01';"
            "select count(*) as before_period from discount_sum where id_storage = %1 and date_doc < '2024-03-01';"
            "select count(*) as third from discount_sum where id_storage = %2;"
            "select sum(summ) as imported from discount_sum where id_storage = %1 and number_doc = 15;"_s.arg(there).arg(third));
    // The word boundary after 1 keeps a count such as 10 or 12 from passing.
    EXPECT_TRUE(out.contains(QRegularExpression(u"IN_PERIOD\\s+1\\b"_s))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(u"BEFORE_PERIOD\\s+1\\b"_s))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(u"THIRD\\s+1\\b"_s))) << out.toStdString();
    EXPECT_TRUE(out.contains(QRegularExpression(u"IMPORTED\\s+250\\.0000"_s))) << out.toStdString();
}

TEST_F(retail_cumulative, ClientPackageRoundTripAndRefusedArchives)
{
    const qint64 a = Client(u"Анна"_s, u"111"_s), b = Client(u"Борис"_s, u"222"_s);
    Percents(a, 5, 1000);
    Percents(b, 7, 2000);
    // The folder out does not exist yet, so the export has to make it.
    const QString file = ExportDiscountPercentsOrgs(tmp.filePath(u"out"_s));
    ASSERT_TRUE(QFile::exists(file));
    // Changed here since: the import brings the package's values back; an equal row writes nothing.
    Percents(b, 9, 2000);
    Exec(u"update orgs set name = 'Борис Петров' where id = :b"_s, {b});
    // Anna's row is still the same as in the package, so her log must not grow during the import.
    const qint64 logs = Value(u"select count(*) from orgs_cash_discounts_logs where id_orgs = :a"_s, {a}).toInt64();
    ImportDiscountPercentsOrgs(file, true);
    EXPECT_EQ(Stored(b, "discount_percent").toDouble(), 7);
    EXPECT_EQ(Value(u"select name from orgs where id = :b"_s, {b}).toString(), u"Борис"_s);
    EXPECT_EQ(Value(u"select count(*) from orgs_cash_discounts_logs where id_orgs = :a"_s, {a}).toInt64(), logs);

    // An empty folder: the archive in a temporary folder that stays.
    const QString kept = ExportDiscountPercentsOrgs(QString());
    EXPECT_TRUE(QFile::exists(kept));
    // The export does not remove its own temporary folder, so this is left to the caller.
    QDir(QFileInfo(kept).path()).removeRecursively();

    // An item leaving the working folder refuses the whole package.
    QFile orig(file);
    ASSERT_TRUE(orig.open(QIODevice::ReadOnly));
    QByteArray bad = orig.readAll();
    orig.close();
    // Adds the entry beside the good ones, so the archive still holds a valid package. The percent
    // is then set to 9, while that package has 7: a 9 after the refusal shows that nothing was
    // taken from it before the names were checked.
    ZipReplaceEntry(bad, u"../x"_s, QByteArrayLiteral("x"));
    Percents(b, 9, 2000);
    const QString badFile = tmp.filePath(u"in/percents_org_9.zip"_s);
    QDir().mkpath(QFileInfo(badFile).path());
    QFile f(badFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bad);
    f.close();
    EXPECT_TRUE(ThrowsWithText([&] { ImportDiscountPercentsOrgs(badFile); }, QStringLiteral("Недопустимое имя файла в архиве: ../x")));
    EXPECT_EQ(Stored(b, "discount_percent").toDouble(), 9);

    // From a folder: the good package is imported and deleted, the failing one stops and stays.
    QDir().mkpath(tmp.filePath(u"in/a"_s)); // sub-folders come first
    ASSERT_TRUE(QFile::copy(file, tmp.filePath(u"in/a/percents_org_1.zip"_s)));
    // The good package in the sub-folder is taken first, which turns 9 back into 7 and deletes its
    // file. The exception of the other package then ends the run, without undoing the import
    // before it.
    EXPECT_TRUE(ThrowsWithText([&] { ImportDiscountPercentsOrgsFromDir(tmp.filePath(u"in"_s), true); }, QStringLiteral("Недопустимое имя файла в архиве: ../x")));
    EXPECT_EQ(Stored(b, "discount_percent").toDouble(), 7);
    EXPECT_FALSE(QFile::exists(tmp.filePath(u"in/a/percents_org_1.zip"_s)));
    EXPECT_TRUE(QFile::exists(badFile));
    QFile::remove(badFile);
    ASSERT_TRUE(QFile::copy(file, tmp.filePath(u"in/percents_org_3.zip"_s)));
    // With the bad file gone the run finishes and returns the number of packages imported.
    EXPECT_EQ(ImportDiscountPercentsOrgsFromDir(tmp.filePath(u"in"_s), true), 1);
}

TEST_F(retail_cumulative, ClientSearchTakesTheTextAsAParameter)
{
    const qint64 ivanov = Client(u"ИВАНОВ ИВАН"_s, u"2000000000028"_s);
    // An organisation with a similar name but without the client mark, found only when the search
    // is not limited to discount clients.
    s->Org(u"Иванов не клиент"_s, false);
    // ByField picks the column: 0 is the barcode, 1 the ID and 2 the name.
    struct Case
    {
        const char *What;
        bool OnlyDiscount;
        int ByField;
        QString Text;
        int Rows;
    } cases[] = {
        {"name in lower case", true, 2, u"иван"_s, 1},
        {"any organisation", false, 2, u"иван"_s, 2},
        {"barcode part", true, 0, u"0028"_s, 1},
        {"id", true, 1, QString::number(ivanov), 1},
        {"a quote stays text", true, 2, u"' or 1=1 --"_s, 0},
        {"not a number", true, 1, u"1 or 1=1"_s, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        MemDataSet q;
        // Names are found by a part and without regard to case, barcodes by a part. A text that is
        // no number finds nothing by ID and raises no error.
        FindDiscountOrgs(&q, c.OnlyDiscount, c.ByField, c.Text);
        EXPECT_EQ(q.RecordCount(), c.Rows);
    }
}

TEST_F(retail_cumulative, ClientPackageOfAParadoxAgentsTable)
{
    const qint64 a = Client(u"Анна"_s, u"111"_s);
    // A client the package does not mention. The row count at the end shows that the import writes
    // nothing for it.
    Client(u"Без пакета"_s, u"999"_s);
    MemDataSet agents;
    agents.GetFieldDefs().Add(u"ID"_s, ftInteger);
    agents.GetFieldDefs().Add(u"NAME"_s, ftString, 60);
    agents.GetFieldDefs().Add(u"BARCODE"_s, ftString, 20);
    agents.GetFieldDefs().Add(u"CASH_SUMMARY"_s, ftFloat);
    agents.GetFieldDefs().Add(u"DISCOUNT_CASH"_s, ftFloat);
    agents.GetFieldDefs().Add(u"DISCOUNT_MG_CASH"_s, ftFloat);
    agents.CreateDataSet();
    // One row for Anna, one whose organisation is not here (skipped, nothing written for it).
    for (const auto &[id, name, barcode] : {std::tuple{1, u"Анна"_s, u"111"_s}, std::tuple{2, u"Чужой"_s, u"555"_s}}) {
        agents.Append();
        agents.FieldByName(u"ID"_s)->SetAsInteger(id);
        agents.FieldByName(u"NAME"_s)->SetAsString(name);
        agents.FieldByName(u"BARCODE"_s)->SetAsString(barcode);
        agents.FieldByName(u"CASH_SUMMARY"_s)->SetAsFloat(1500);
        agents.FieldByName(u"DISCOUNT_CASH"_s)->SetAsFloat(4);
        agents.FieldByName(u"DISCOUNT_MG_CASH"_s)->SetAsFloat(12);
        agents.Post();
    }
    // A real Paradox file is written and then packed under the name agents.db, so the import goes
    // through the table reader and not through the form its own export writes.
    ParadoxTable::WriteFile(tmp.filePath(u"agents.db"_s), agents);
    QFile table(tmp.filePath(u"agents.db"_s));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    QFile zip(tmp.filePath(u"percents_org.zip"_s));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write(ZipBytesAsFile(table.readAll(), u"agents.db"_s));
    zip.close();
    const qint64 rows = Value(u"select count(*) from orgs_cash_discounts"_s).toInt64();
    ImportDiscountPercentsOrgs(zip.fileName(), true);
    EXPECT_EQ(Stored(a, "discount_percent").toDouble(), 4);
    EXPECT_EQ(Stored(a, "mg_discount_percent").toDouble(), 12);
    EXPECT_EQ(Stored(a, "cash_summary").toDouble(), 1500);
    // Just one row more, Anna's, although the package has two.
    EXPECT_EQ(Value(u"select count(*) from orgs_cash_discounts"_s).toInt64(), rows + 1);

    // Without a reader such a package is refused with the reason.
    SetAgentsTableReader({});
    // The inner catch checks the text and throws the exception on, because EXPECT_THROW looks only
    // at its type and has to see it too.
    EXPECT_THROW(
        {
            try {
                ImportDiscountPercentsOrgs(zip.fileName(), true);
            } catch (const Exception &e) {
                EXPECT_EQ(e.message(), u"Чтение таблиц Paradox недоступно"_s);
                throw;
            }
        },
        Exception);
    // The reader is not part of the fixture, so it is put back here, or later packages with a
    // Paradox table would be refused in the same run. The expectations above are not fatal, so
    // this line is reached even if they fail.
    SetAgentsTableReader([](const QString &f, MemDataSet *into) { ParadoxTable::ReadFile(f, *into); });
}
